/*
 * Generates grass in square cells around a viewer, keeps them in m_cells and draws those near the
 * camera. update_cells makes or refreshes the cells in reach, draw queues kept cells that are in
 * view, and the plant queries ask kept cells without making new ones. m_cells is ordered by last
 * use, with the oldest at the front, where a full list drops its cell. A density change only
 * raises a flag; the next draw then discards the cells and regenerates them around the last
 * viewer.
 */
#include "game/world/grass.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/game_rows.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/visuals/models/model_template.h"
#include "game/world/landscape.h"
#include "game/world/landscape_scene.h"
#include "game/world/map_scene.h"
#include "kernel/console/cvars.h"
#include "outside/qrnshared/cvar.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

constinit const unit_attr_t<UNIT_ATTR_OWNER_ARRAY> set_domain{{&grass_set_u::unit_descriptor, 0}};
constinit const unit_attr_t<UNIT_ATTR_OWNER_ARRAY> model_domain{{&model_template_u::unit_descriptor, 0}};

bool density_changed = false;

// Viewers beyond this on x or z have no cell index an int32 holds.
constexpr float VIEWER_LIMIT = 1073741824.0f;

// The squared xz distance from v to the centre of cell (x, z).
float centre_distance_squared(const vec3_t &v, int32_t x, int32_t z) {
    const float dx = v.x - float(x) * float(grass_u::CELL_SIZE), dz = v.z - float(z) * float(grass_u::CELL_SIZE);
    return dx * dx + dz * dz;
}

// Calls f(x, z) for every cell within range of the viewer, row by row.
template <class F>
void for_cells_around(const vec3_t &v, F f) {
    // The square of CELL_RANGE cells is only a bound, and the distance to each cell's centre
    // decides. CELL_RANGE therefore has to be wide enough for REACH, or cells within reach are
    // missed.
    const int32_t cx = grass_u::cell_index(v.x), cz = grass_u::cell_index(v.z);
    for (int32_t x = cx - grass_u::CELL_RANGE; x <= cx + grass_u::CELL_RANGE; ++x)
        for (int32_t z = cz - grass_u::CELL_RANGE; z <= cz + grass_u::CELL_RANGE; ++z)
            if (centre_distance_squared(v, x, z) <= grass_u::REACH * grass_u::REACH) f(x, z);
}

}  // namespace

QRN_UNIT_DEFINE(grass_cell_u, "grass_cell");
QRN_UNIT_DEFINE(grass_u, "grass", QRN_ATTR(m_sets, UNIT_ATTR_OWNER_ARRAY, "sets", &set_domain),
                QRN_ATTR(m_models, UNIT_ATTR_OWNER_ARRAY, "models", &model_domain));

GAME_MODULE_ROWS(grass, game_class_row(grass_property_u::unit_descriptor),
                 game_class_row(grass_set_u::unit_descriptor), game_class_row(grass_cell_u::unit_descriptor),
                 game_class_row(grass_u::unit_descriptor));

void grass_set_density_changed() { density_changed = true; }

bool grass_density_change_pending() { return density_changed; }

float grass_density() {
    const cvar_t *v = cvar_get("g_grass_density");
    const float d = v ? v->get_float() : 0.0f;
    // A missing variable and NaN both read as 0, which the callers take as grass switched off.
    return std::isnan(d) ? 0.0f : d;
}

// ---- grid ----

int32_t grass_u::cell_index(float coordinate, int32_t size, int32_t offset) {
    // Truncating division: index 0 reaches from -29 up to 30.
    return (int32_t(std::floor(coordinate)) + offset) / size;
}

aabox_t grass_u::cell_box(int32_t x, int32_t z) {
    // Cells are centred on multiples of CELL_SIZE, so cell (0, 0) spans half a cell to each side
    // of the origin, and half of CELL_HEIGHT above and below y = 0.
    const vec3_t centre{float(x) * float(CELL_SIZE), 0.0f, float(z) * float(CELL_SIZE)};
    const vec3_t half{0.5f * float(CELL_SIZE), 0.5f * float(CELL_HEIGHT), 0.5f * float(CELL_SIZE)};
    return aabox_t(centre - half, centre + half);
}

bool grass_u::viewer_usable(const vec3_t &v) {
    // NaN on x or z fails the comparison by itself, so only y needs the finite test. Passing this
    // check is what keeps the later conversions from float to int32 in range.
    return std::isfinite(v.y) && std::fabs(v.x) < VIEWER_LIMIT && std::fabs(v.z) < VIEWER_LIMIT;
}

// ---- life ----

grass_u::~grass_u() { teardown(); }

void grass_u::on_construct() {
    // No set for any substance until the load (a copy keeps none either).
    for (int32_t &s : m_substance_to_set) s = -1;
}

void grass_u::on_destroy() { teardown(); }

// Runs from on_destroy and again from the destructor, so each step must bear repeating; m_listed
// guards the list removal. Leaving the list comes first, before the cells and packets go.
void grass_u::teardown() {
    if (m_listed) {
        if (base_ctrl_u *ctrl = get_current_ctrl()) ctrl->remove_list_object(this);
        m_listed = false;
    }
    release_cells();
    m_scratch_vertices = array_dyn_t<grass_cell_u::vertex_t>();
    m_scratch_indices = array_dyn_t<uint16_t>();
    m_own_packet.reset();
    m_packets.clear();
}

bool grass_u::_call_post_load() {
    if (!unit_t::_call_post_load()) return false;
    for (int32_t &s : m_substance_to_set) s = -1;
    for (uint32_t i = 0; i < m_sets.get_count(); ++i) {
        grass_set_u *set = get_set(i);
        if (!set) continue;
        // An unknown name fails the set's own load, which reports it.
        const int32_t substance = set->resolve_substance();
        if (substance < 0) continue;
        // When two sets name the same substance, the later one in the array wins.
        if (substance < GAME_SUBSTANCE_COUNT) m_substance_to_set[substance] = int32_t(i);
        else warning("[grass_u] invalid substance index for '%s'", set->m_substance.c_str());
    }
    base_ctrl_u *ctrl = get_current_ctrl();
    if (ctrl && !m_listed) m_listed = ctrl->add_list_object(this);
    m_own_packet = create_fw4pp_model_unit();
    landscape_fill_scene_slots(m_packets);
    // The second light, not the sun: the grass is lit by the scene's ground light.
    m_packets.set(FW_SLOT_LIGHT, ctrl ? ctrl->get_light_packet(1) : nullptr);
    m_packets.set(FW_SLOT_MODEL, m_own_packet.get());
    return true;
}

grass_set_u *grass_u::get_set(uint32_t i) const { return unit_cast<grass_set_u>(m_sets[i].get()); }

grass_set_u *grass_u::set_for(int32_t substance) const {
    // Bounds are checked here, so any substance number may be passed; one without a set gives
    // null.
    if (substance < 0 || substance >= GAME_SUBSTANCE_COUNT || m_substance_to_set[substance] < 0) return nullptr;
    return get_set(uint32_t(m_substance_to_set[substance]));
}

landscape_u *grass_u::get_landscape() const {
    if (m_landscape) return m_landscape;
    world_link_t *world = map_current_world();
    return world ? world->get_landscape() : nullptr;
}

// ---- cells ----

grass_cell_u *grass_u::find_cell(int32_t x, int32_t z) const {
    // Searched from the end, where the most recently used cells sit.
    for (uint32_t i = m_cells.get_count(); i-- > 0;) {
        grass_cell_u *c = m_cells[i].get();
        if (c && c->get_x() == x && c->get_z() == z) return c;
    }
    return nullptr;
}

void grass_u::release_cells() { m_cells.clear(); }

grass_cell_u *grass_u::obtain_cell(landscape_u &landscape, int32_t x, int32_t z) {
    for (uint32_t i = m_cells.get_count(); i-- > 0;) {
        grass_cell_u *c = m_cells[i].get();
        if (!c || c->get_x() != x || c->get_z() != z) continue;
        // Most recently used: to the end.
        owner_ptr_t<grass_cell_u> held = std::move(m_cells[i]);
        m_cells.remove(i);
        if (held->is_alive()) {
            grass_cell_u *kept = held.get();
            if (m_cells.append(std::move(held))) return kept;
            return nullptr;
        }
        break;  // a dead cell is made anew
    }
    const aabox_t box = cell_box(x, z);
    m_obstacles.collect(landscape, box);
    // Makes room by dropping the least recently used cell. MAX_CELLS has to be at least the number
    // of cells in reach, or one pass of update_cells would throw out cells it has just made.
    if (m_cells.get_count() >= MAX_CELLS) m_cells.remove(0);
    owner_ptr_t<grass_cell_u> cell(grass_cell_u::create());
    if (!cell || !cell->generate(*this, landscape, x, z, m_obstacles)) return nullptr;
    grass_cell_u *made = cell.get();
    if (!m_cells.append(std::move(cell))) return nullptr;
    return made;
}

void grass_u::update_cells(const vec3_t &viewer) {
    if (!(grass_density() > 0.0f) || !viewer_usable(viewer)) return;
    landscape_u *landscape = get_landscape();
    if (!landscape) return;
    // Remembered for draw, which regenerates around this place after a density change. A cell that
    // fails below is reported and the others are still tried.
    m_viewer = viewer;
    m_has_viewer = true;
    for_cells_around(viewer, [&](int32_t x, int32_t z) {
        if (!obtain_cell(*landscape, x, z)) error("[game] unable to generate vegetation block");
    });
}

// ---- what an eye meets ----

// A cell's plants stand on the triangles whose middles lie in its box: they reach a
// triangle's size (and a plant's) beyond it.
constexpr float CELL_OVERHANG = 5.0f;

// Returns false only when f returned false and so ended the walk; true means each cell found was
// visited, or that there was nothing to ask.
template <class F>
bool grass_u::for_cells_meeting(const aabox_t &box, F f) const {
    if (!(grass_density() > 0.0f) || m_cells.is_empty() || box.is_void() || !viewer_usable(box.min) ||
        !viewer_usable(box.max))
        return true;
    // Floors after a shift of half a cell, because cells are centred on multiples of CELL_SIZE: a
    // coordinate of half a cell gives 1, minus half a cell gives 0, and anything just below that
    // gives -1.
    const auto index = [](float c) { return int32_t(std::floor((c + 0.5f * float(CELL_SIZE)) / float(CELL_SIZE))); };
    const int32_t x0 = index(box.min.x - CELL_OVERHANG), x1 = index(box.max.x + CELL_OVERHANG);
    const int32_t z0 = index(box.min.z - CELL_OVERHANG), z1 = index(box.max.z + CELL_OVERHANG);
    // A query spans a few cells at most; a longer one walks the kept cells instead.
    if (int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) > int64_t(m_cells.get_count())) {
        // With 20 kept cells and a range of 5 by 5, 25 exceeds 20, so 20 range tests replace 25
        // searches of the list.
        for (const owner_ptr_t<grass_cell_u> &c : m_cells)
            if (c && c->is_alive() && c->get_x() >= x0 && c->get_x() <= x1 && c->get_z() >= z0 &&
                c->get_z() <= z1 && !f(*c))
                return false;
        return true;
    }
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t z = z0; z <= z1; ++z)
            if (const grass_cell_u *c = find_cell(x, z); c && c->is_alive() && !f(*c)) return false;
    return true;
}

bool grass_u::plant_meets_box(const aabox_t &box) const {
    // The callback answers false at the first hit, which stops the walk and makes it return false;
    // the outer negation turns that into true.
    return !for_cells_meeting(box, [&](const grass_cell_u &c) { return !c.plant_meets_box(box); });
}

bool grass_u::blade_on_segment(const vec3_t &p0, const vec3_t &p1) const { return bladed_segments(p0, &p1, 1, 1) > 0; }

uint32_t grass_u::bladed_segments(const vec3_t &p0, const vec3_t *p1, uint32_t count, uint32_t enough,
                                  const aabox_t *apart, bool *crossed_out) const {
    constexpr uint32_t MOST = 64;  // segments asked at once; further ones are not asked
    bool mine[MOST] = {};
    // Cleared over the caller's full count, before it is cut to 64, so the entries of segments
    // that are not asked read false.
    if (crossed_out)
        for (uint32_t i = 0; i < count; ++i) crossed_out[i] = false;
    bool *crossed = crossed_out ? crossed_out : mine;
    count = std::min(count, MOST);
    aabox_t span(p0, p0);
    for (uint32_t i = 0; i < count; ++i) span.enlarge(p1[i]);
    uint32_t marked = 0;
    for_cells_meeting(span, [&](const grass_cell_u &c) {
        // Each cell is asked only for what is still lacking: with enough = 3 and 2 marked by the
        // first cell, the next is asked for 1. The walk stops once marked reaches enough, so the
        // unsigned difference cannot wrap.
        marked += c.mark_bladed(p0, p1, count, crossed, enough - marked, apart);
        return marked < enough;
    });
    return marked;
}

float grass_u::tallest_plant_in_box(const aabox_t &box) const {
    float tallest = 0.0f;
    for_cells_meeting(box, [&](const grass_cell_u &c) {
        tallest = std::max(tallest, c.tallest_plant_in_box(box));
        // Goes on through all the cells, since a later one may hold a taller plant; 0 means none
        // was found.
        return true;
    });
    return tallest;
}

void grass_u::update(float) {}

void grass_u::draw() {
    // Done before the early returns, so no cell keeps last frame's mark when nothing is drawn.
    // There is no null test because obtain_cell appends only cells that exist.
    for (owner_ptr_t<grass_cell_u> &c : m_cells) c->set_drawn(false);
    if (density_changed) {
        // Thrown away even while grass is off, so that nothing made for the old
        // setting lingers.
        density_changed = false;
        release_cells();
        // With the density at 0 this returns at once and the list stays empty.
        if (m_has_viewer) update_cells(m_viewer);
    }
    if (!(grass_density() > 0.0f) || m_cells.is_empty()) return;
    vec3_t camera;
    if (!landscape_camera_position(camera) || !viewer_usable(camera)) return;
    for_cells_around(camera, [&](int32_t x, int32_t z) {
        // find_cell leaves the order of the list alone, so being drawn does not count as a use; a
        // cell not yet generated is skipped.
        grass_cell_u *cell = find_cell(x, z);
        if (!cell || !cell->is_alive() || !map_sphere_in_view(cell->get_sphere())) return;
        cell->set_drawn(true);
        cell->queue_render();
    });
}

}  // namespace quarn
