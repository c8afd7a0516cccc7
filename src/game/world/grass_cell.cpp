/*
 * Grows one square cell of grass on the terrain, keeps its plants in memory for sight and
 * collision queries, and queues it for drawing. generate gathers the ground triangles whose
 * centroids lie in the cell, sorts them by substance and lets a placer scatter the plants of each
 * matching set, one batch per run of equal material. The vertices and indices stay in the cell
 * after that: the buffer fill functions copy from them and the segment tests read them. Plants are
 * then sorted into a grid of bins, which the box and segment queries walk. Obstacles must be
 * collected before generate is called, since triangles and plants are tested against them.
 */
#include "game/world/grass_cell.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "game/visuals/models/model_template.h"
#include "game/world/body.h"
#include "game/world/grass.h"
#include "game/world/landscape.h"
#include "game/world/plant.h"
#include "game/world/segment_box.h"
#include "game/world/world.h"
#include "kernel/gfx/gfx.h"
#include "outside/qrnshared/r_queue.h"
#include "qrncore/math/matrix.h"
#include "qrncore/numerics/random_mt.h"
#include "qrncore/system/messages.h"

namespace quarn {

// ---- obstacles ----

bool grass_obstacles_t::add(const vec3_t &centre, float inner, float outer) {
    // A full list refuses the obstacle, and collect ignores that answer, so whatever comes after
    // the limit has no effect on the grass.
    if (m_count >= MAX_OBSTACLES) return false;
    m_list[m_count++] = {centre, inner, outer};
    return true;
}

// Bodies get equal inner and outer radii, which leaves them no fading band, while plants get a
// band whose outer radius follows their shadow size. Within each chunk bodies are added before
// plants, so they take their places in the limited list first.
void grass_obstacles_t::collect(landscape_u &landscape, const aabox_t &box) {
    clear();
    array_dyn_t<landscape_chunk_u *> chunks;
    landscape.find_chunks(box, chunks);
    for (landscape_chunk_u *chunk : chunks) {
        for (uint32_t i = 0; i < chunk->get_body_count(); ++i) {
            const vec3_t p = chunk->get_body(i)->get_placement().position;
            if (box.intersects(sphere_t(p, BODY_REACH))) add(p, BODY_RADIUS, BODY_RADIUS);
        }
        for (uint32_t i = 0; i < chunk->get_plant_count(); ++i) {
            plant_inst_u *plant = chunk->get_plant(i);
            const vec3_t p = plant->get_placement().position;
            if (!box.intersects(sphere_t(p, BODY_REACH))) continue;
            const plant_desc_u *desc = plant->get_plant_desc();
            // Without a description the outer radius is 0: such a plant can make a triangle
            // TOUCHING, but it cannot yield INSIDE or FADING.
            add(p, PLANT_INNER, PLANT_OUTER_FACTOR * (desc ? desc->get_shadow_size().x : 0.0f));
        }
    }
}

// Sorts a sphere by how it lies against the obstacles, comparing squared distances so that a root
// is taken only for fading. With inner 1, outer 3 and a radius of 0.5, a distance below 0.5 is
// INSIDE, below 2.5 FADING, below 3.5 TOUCHING, and beyond that CLEAR. The first obstacle that
// gives INSIDE or FADING ends the search; TOUCHING lets it go on. fade is left unwritten for
// TOUCHING and CLEAR.
grass_obstacles_t::result_t grass_obstacles_t::test(const vec3_t &centre, float radius, float *fade) const {
    bool touching = false;
    for (uint32_t i = 0; i < m_count; ++i) {
        const grass_obstacle_t &o = m_list[i];
        const float d2 = length_squared(centre - o.centre);
        // The plain comparison of the radii has to come first, because squaring loses the sign:
        // with outer 1 and radius 5 the difference of -4 would square to 16 and accept a sphere
        // that cannot fit.
        if (radius < o.outer && d2 < (o.outer - radius) * (o.outer - radius)) {
            if (o.inner > radius && d2 < (o.inner - radius) * (o.inner - radius)) {
                if (fade) *fade = 1.0f;
                return INSIDE;
            }
            const float d = std::sqrt(d2), span = o.outer - o.inner;
            // Full strength up to the inner radius, then a straight fall to 0 at the outer one:
            // inner 1, outer 3 and distance 2 give 0.5. A band without width gives 1 and avoids
            // dividing by zero.
            if (fade) *fade = d < o.inner || !(span > 0.0f) ? 1.0f : 1.0f - std::min(1.0f, (d - o.inner) / span);
            return FADING;
        }
        if (d2 < (o.outer + radius) * (o.outer + radius)) touching = true;
    }
    return touching ? TOUCHING : CLEAR;
}

// ---- buffers ----

namespace {

constexpr uint64_t POSITION_BYTES = 12, NORMAL_BYTES = 12, UV_BYTES = 8, COLOUR_BYTES = 4;
constexpr uint64_t VERTEX_BYTES = POSITION_BYTES + NORMAL_BYTES + UV_BYTES + COLOUR_BYTES;

// Where each stream of a batch of n vertices starts, from the batch's start.
uint64_t stream_offset(uint32_t stream, uint64_t n) {
    // The streams of a batch lie one after another instead of interleaved. For 100 vertices the
    // positions start at 0, the normals at 1200, the texture coordinates at 2400 and the colours
    // at 3200. fill_vertices writes by the same offsets, so the two must change together.
    switch (stream) {
        case R_STREAM_POSITION: return 0;
        case R_STREAM_NORMAL: return POSITION_BYTES * n;
        case R_STREAM_TEXCOORD: return (POSITION_BYTES + NORMAL_BYTES) * n;
        default: return (POSITION_BYTES + NORMAL_BYTES + UV_BYTES) * n;  // colours
    }
}

// Relies on batch_for having stored the cell as owner and the batch's place in the list as piece.
// Batches are appended and not reordered, so the index holds until teardown.
const grass_cell_u::batch_t &batch_of(const r_stream_source_t *source) {
    return static_cast<const grass_cell_u *>(source->owner)->get_batch(source->piece);
}

bool locate_vertices(const r_stream_source_t *source, uint32_t stream, r_stream_location_t *out) {
    if (stream != R_STREAM_POSITION && stream != R_STREAM_NORMAL && stream != R_STREAM_TEXCOORD &&
        stream != R_STREAM_COLOUR)
        return false;
    const grass_cell_u::batch_t &b = batch_of(source);
    out->buffer = b.owner->get_vertex_buffer();
    // A batch of 50 vertices that starts at vertex 100 begins at byte 3600, and its normals 600
    // bytes later, at 4200.
    out->offset = VERTEX_BYTES * b.first_vertex + stream_offset(stream, b.vertex_count);
    out->address = nullptr;
    return true;
}

bool locate_indices(const r_stream_source_t *source, uint32_t stream, r_stream_location_t *out) {
    if (stream != R_STREAM_INDEX) return false;
    const grass_cell_u::batch_t &b = batch_of(source);
    out->buffer = b.owner->get_index_buffer();
    out->offset = 2ull * b.first_index;
    out->address = nullptr;
    return true;
}

uint32_t count_vertices(const r_stream_source_t *source) { return batch_of(source).vertex_count; }
uint32_t count_indices(const r_stream_source_t *source) { return batch_of(source).index_count; }

}  // namespace

// Each pointer is tested because batch_for can fail halfway and leave a batch in the list with
// some of its packets null. The proto goes before the packets and the material it was given.
grass_cell_u::batch_t::~batch_t() {
    if (proto) gfx_free_proto(proto);
    if (vertex_packet) vertex_packet->release();
    if (index_packet) index_packet->release();
    if (material) material->release_ref();
}

grass_cell_u::~grass_cell_u() { teardown(); }

void grass_cell_u::on_destroy() { teardown(); }

// Runs from the destructor, from on_destroy and at the start of each generate, so it must bear
// being repeated: the buffer pointers are nulled and the lists emptied, and nothing is released
// twice.
void grass_cell_u::teardown() {
    gfx_free_buffer(m_vertex_buffer);
    gfx_free_buffer(m_index_buffer);
    m_vertex_buffer = m_index_buffer = nullptr;
    for (batch_t *b : m_batches) delete b;
    m_batches.clear();
    m_vertices.clear();
    m_indices.clear();
    m_plants.clear();
    for (uint32_t &b : m_bin_start) b = 0;
    m_plant_reach = 0.0f;
    m_plants_box.set_void();
}

// Only the last batch can be reused, because a batch owns one unbroken range of the vertex and
// index arrays. Materials asked for in the order A, A, B, A therefore make three batches. Null
// means that memory or a render object could not be had.
grass_cell_u::batch_t *grass_cell_u::batch_for(c_item_t *material, grass_u &grass) {
    if (!m_batches.is_empty() && m_batches[m_batches.get_count() - 1]->material == material)
        return m_batches[m_batches.get_count() - 1];
    batch_t *b = new batch_t;
    if (!b || !m_batches.append(b)) {
        delete b;
        return nullptr;
    }
    b->owner = this;
    b->position = m_batches.get_count() - 1;
    b->material = material;
    // Balanced by release_ref in the batch's destructor.
    if (material) material->add_ref();
    // The batch starts where the arrays end now. This holds as long as new vertices and indices go
    // to the last batch alone.
    b->first_vertex = m_vertices.get_count();
    b->first_index = m_indices.get_count();
    b->vertex_source = {&locate_vertices, &count_vertices, &count_indices, this, b->position};
    b->index_source = {&locate_indices, &count_vertices, &count_indices, this, b->position};
    b->vertex_packet = gfx_alloc_packet();
    b->index_packet = gfx_alloc_packet();
    b->proto = gfx_alloc_proto();
    // The unfinished batch stays in m_batches, where teardown deletes it; deleting it here would
    // leave a dangling pointer in the list.
    if (!b->vertex_packet || !b->index_packet || !b->proto) return nullptr;
    b->proto->set_vpacket(0, b->vertex_packet);
    b->proto->set_ipacket(b->index_packet);
    b->proto->set_material(material);
    // The proto keeps a pointer to the grass's own packet array, so that array must outlive the
    // batch.
    b->proto->parameters = &grass.get_packets();
    return b;
}

// Call it once all plants are placed, as the sizes come from the final counts. When either buffer
// is missing both are given up: the cell then draws nothing, but its plants can still be queried.
bool grass_cell_u::alloc_buffers() {
    const uint64_t vertex_bytes = VERTEX_BYTES * m_vertices.get_count(), index_bytes = 2ull * m_indices.get_count();
    m_vertex_buffer = gfx_alloc_buffer(4, uint32_t(vertex_bytes));
    m_index_buffer = gfx_alloc_buffer(8, uint32_t(index_bytes));
    if (!m_vertex_buffer || !m_index_buffer) {
        error("[game] No render buffers for a grass cell of %u vertices", m_vertices.get_count());
        gfx_free_buffer(m_vertex_buffer);
        gfx_free_buffer(m_index_buffer);
        m_vertex_buffer = m_index_buffer = nullptr;
        return false;
    }
    // The fill functions copy from the cell's arrays, which must still match the sizes above
    // whenever a fill runs.
    gfx_buffer_set_fill(m_vertex_buffer, &fill_vertices, this);
    gfx_buffer_set_fill(m_index_buffer, &fill_indices, this);
    for (batch_t *b : m_batches) {
        // The packets receive the addresses of sources inside the batch. Batches are allocated
        // singly and listed by pointer, so growth of the list does not move them.
        b->vertex_packet->set_buffer(R_PACKET_MODEL, &b->vertex_source);
        b->index_packet->set_buffer(R_PACKET_MODEL_INDEX16, &b->index_source);
    }
    return true;
}

void grass_cell_u::queue_render() {
    if (!m_vertex_buffer || !m_index_buffer) return;
    // A batch is opened before it is known whether any plant will stand, so it may be empty and is
    // then passed over.
    for (batch_t *b : m_batches)
        if (b->vertex_count) gfx_queue_proto(b->proto);
}

void grass_cell_u::fill_vertices(r_buffer_t *buffer, void *memory) {
    const auto *cell = static_cast<const grass_cell_u *>(buffer->owner);
    uint8_t *out = static_cast<uint8_t *>(memory);
    // A buffer too small for all the vertices is left unwritten rather than filled in part.
    if (VERTEX_BYTES * cell->m_vertices.get_count() > buffer->size) return;
    for (const batch_t *b : cell->m_batches) {
        const uint64_t n = b->vertex_count;
        uint8_t *at = out + VERTEX_BYTES * b->first_vertex;
        for (uint64_t v = 0; v < n; ++v) {
            const vertex_t &x = cell->m_vertices[b->first_vertex + uint32_t(v)];
            memcpy(at + stream_offset(R_STREAM_POSITION, n) + POSITION_BYTES * v, &x.position, POSITION_BYTES);
            memcpy(at + stream_offset(R_STREAM_NORMAL, n) + NORMAL_BYTES * v, &x.normal, NORMAL_BYTES);
            memcpy(at + stream_offset(R_STREAM_TEXCOORD, n) + UV_BYTES * v, &x.uv, UV_BYTES);
            memcpy(at + stream_offset(R_STREAM_COLOUR, n) + COLOUR_BYTES * v, &x.colour, COLOUR_BYTES);
        }
    }
}

void grass_cell_u::fill_indices(r_buffer_t *buffer, void *memory) {
    const auto *cell = static_cast<const grass_cell_u *>(buffer->owner);
    const uint64_t bytes = 2ull * cell->m_indices.get_count();
    if (bytes && bytes <= buffer->size) memcpy(memory, cell->m_indices.get_data(), bytes);
}

// ---- generation ----

uint32_t grass_cell_u::seed_of(int32_t x, int32_t z) {
    // The product is taken in 64 bits, so a far cell cannot overflow before the cast wraps the
    // sum: (2, -5) gives 55 and (-1, 0) gives 4294967266. The same cell gets the same seed each
    // time, so it regrows from the same random sequence.
    const uint32_t pattern = uint32_t(int64_t(x) * grass_u::CELL_SIZE + z);
    // Seed 0 would leave the generator's state all zero: every draw 0, every plant on
    // its triangle's first corner.
    return pattern ? pattern : DEFAULT_SEED;
}

namespace {

struct candidate_t {
    vec3_t corners[3];
    vec3_t normal;
    int32_t substance;
    int32_t triangle;
    landscape_chunk_piece_u *piece;
    // Spares plants on triangles clear of every obstacle the test for each plant.
    bool near_obstacle;
};

struct collector_t {
    aabox_t box;
    const grass_obstacles_t *obstacles;
    array_dyn_t<candidate_t> *out;
    // The triangle callback returns nothing, so running out of memory is noted here and read after
    // the walk.
    bool failed = false;
};

// The triangle's sphere: the circumcentre of its corners seen from above, at the mean
// height of the first and third corners, reaching to its farthest corner (the centroid
// when the corners lie on one line seen from above).
sphere_t triangle_sphere(const vec3_t c[3]) {
    const float bx = c[1].x - c[0].x, bz = c[1].z - c[0].z, cx = c[2].x - c[0].x, cz = c[2].z - c[0].z;
    // Twice the cross product of two edges seen from above, near 0 when the corners lie on a line.
    // Corners at (0, 0), (4, 0) and (0, 4) in x and z give d = 32 and the centre (2, 2).
    const float d = 2.0f * (bx * cz - bz * cx);
    vec3_t centre;
    if (std::fabs(d) > 1e-12f) {
        const float b2 = bx * bx + bz * bz, c2 = cx * cx + cz * cz;
        centre = {c[0].x + (cz * b2 - bz * c2) / d, 0.5f * (c[0].y + c[2].y), c[0].z + (bx * c2 - cx * b2) / d};
    } else {
        centre = (c[0] + c[1] + c[2]) * (1.0f / 3.0f);
    }
    float r2 = 0.0f;
    // Distances are measured with height, so the sphere holds all three corners on steep ground
    // too.
    for (int k = 0; k < 3; ++k) r2 = std::max(r2, length_squared(c[k] - centre));
    return sphere_t(centre, std::sqrt(r2));
}

void collect_triangle(void *context, const landscape_walk_triangle_t &t) {
    auto &c = *static_cast<collector_t *>(context);
    if (!t.piece || int32_t(t.piece->get_high_substance()) == world_u::WATER_SUBSTANCE) return;
    const vec3_t centroid = (t.corners[0] + t.corners[1] + t.corners[2]) * (1.0f / 3.0f);
    // The centroid decides which cell a triangle belongs to; testing for mere overlap would grow
    // plants twice on triangles that cross a border. Plants may therefore stand slightly outside
    // the cell's box.
    if (!c.box.contains(centroid)) return;
    const sphere_t s = triangle_sphere(t.corners);
    const grass_obstacles_t::result_t r = c.obstacles->test(s.center, s.radius);
    // The whole triangle lies within an obstacle's inner radius, so no plant could stand on it.
    // Triangles partly covered are kept and tested plant by plant.
    if (r == grass_obstacles_t::INSIDE) return;
    candidate_t k;
    for (int i = 0; i < 3; ++i) k.corners[i] = t.corners[i];
    k.normal = t.normal;
    k.substance = int32_t(t.piece->get_low_substance());
    k.triangle = t.triangle;
    k.piece = t.piece;
    k.near_obstacle = r != grass_obstacles_t::CLEAR;
    if (!c.out->append(k)) c.failed = true;
}

vec3_t transform_point(const mat4_t &m, const vec3_t &p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

vec3_t transform_normal(const mat4_t &m, const vec3_t &n) {
    // The translation is left out because a normal is a direction, and normalizing takes the
    // plant's size out again.
    vec3_t r{m.at(0, 0) * n.x + m.at(0, 1) * n.y + m.at(0, 2) * n.z,
             m.at(1, 0) * n.x + m.at(1, 1) * n.y + m.at(1, 2) * n.z,
             m.at(2, 0) * n.x + m.at(2, 1) * n.y + m.at(2, 2) * n.z};
    normalize(r);
    return r;
}

// A grey level of a plant: 0.47 to 0.50 of full.
uint32_t grey(random_mt_t &random) { return uint32_t((random.rand_f() * 0.03f + 0.47f) * 255.0f); }

}  // namespace

// Places one property's plants over a run of candidates.
struct grass_placer_t {
    grass_cell_u &cell;
    grass_u &grass;
    const grass_obstacles_t &obstacles;
    // Shared by all properties of one substance, so the order and number of draws in place decide
    // where every later plant stands. An added or removed draw changes the look of whole cells.
    random_mt_t &random;

    // False only without memory.
    bool place(grass_property_u &property, const candidate_t *run, uint32_t count);
};

// For each triangle, works out a plant count from density and area, picks random points, and
// appends one transformed copy of the model piece per accepted point. It returns true as well when
// the property has no usable model or the batch is full, so that the other properties still grow.
bool grass_placer_t::place(grass_property_u &property, const candidate_t *run, uint32_t count) {
    const model_template_u *model = property.get_template();
    const int32_t piece_index = property.get_first_piece();
    if (!model || !model->is_loaded() || piece_index < 0 || uint32_t(piece_index) >= model->get_piece_count())
        return true;
    const model_piece_t &piece = model->get_piece(uint32_t(piece_index));
    grass_cell_u::batch_t *batch = cell.batch_for(property.get_material(), grass);
    if (!batch) return false;
    const float setting = grass_density();
    const vec3_t &viewer = grass.get_viewer();

    for (uint32_t i = 0; i < count; ++i) {
        const candidate_t &k = run[i];
        const vec3_t &a = k.corners[0], &b = k.corners[1], &c = k.corners[2];
        landscape_chunk_piece_u *ground = k.piece;
        // Pieces of several layers whose lowest grows plants and whose highest does
        // not: plants only where a growing layer dominates.
        const bool check_layers = ground->get_layer_count() >= 2 && ground->get_low_substance() <= 8 &&
                                  ground->get_high_substance() >= 9;
        if (k.substance >= grass_u::GAME_SUBSTANCE_COUNT) {
            error("[game] substance idx %u bigger than GAME_SUBSTANCE_COUNT", uint32_t(k.substance));
            continue;
        }

        mat4_t align = mat4_t::identity();
        if (property.m_align != grass_property_u::ALIGN_vertical) {
            // Any other alignment leans the plant only partly with the slope: on a 45 degree slope
            // the blend is about (0.42, 0.82, 0), a lean of some 27 degrees.
            const vec3_t up = property.m_align == grass_property_u::ALIGN_surface
                                  ? k.normal
                                  : k.normal * 0.6f + vec3_t{0.0f, 0.4f, 0.0f};
            vec3_t right = cross(vec3_t{0.0f, 0.0f, 1.0f}, up);
            // right vanishes when up points along the z axis, and no base can be built from it.
            // The negated comparison also skips a triangle whose normal is not a number.
            if (!(length_squared(right) > vec_traits_t<float>::EPSILON)) continue;
            vec3_t third = cross(right, up);
            normalize(right);
            normalize(third);
            align = map_to_orthonormal_base(right, up, third);
        }

        // Distance is taken from the triangle's first corner to the viewer at the time of
        // generation, so the plants of a kept cell do not thicken as the viewer comes closer.
        const float density = property.density_at(k.normal, length_squared(a - viewer), setting);
        // Half the length of the cross product is the triangle's area: perpendicular edges of 3
        // and 4 give 6.
        const uint32_t plants = property.take_count(density, 0.5f * length(cross(b - a, c - a)));

        for (uint32_t n = 0; n < plants; ++n) {
            float u = random.rand_f(), w = random.rand_f();
            // Points in the far half of the square are folded back into the triangle, which keeps
            // them evenly spread without drawing again: (0.8, 0.7) becomes (0.2, 0.3).
            if (u + w > 1.0f) {
                u = 1.0f - u;
                w = 1.0f - w;
            }
            const vec3_t p = a + (b - a) * u + (c - a) * w;
            // A rejected point is not replaced, so the count is an upper limit. The same holds for
            // the obstacle test below.
            if (check_layers && ground->get_layer_substance(uint32_t(k.triangle), u, w) > 8) continue;
            // With radius 0 this asks whether the point itself lies within an inner radius. Plants
            // in the fading band are kept.
            if (k.near_obstacle && obstacles.test(p, 0.0f) == grass_obstacles_t::INSIDE) continue;
            // A variability of 0.2 and a scale of 1 give sizes from 0.8 to 1.2.
            const float size =
                (1.0f + (random.rand_f() - 0.5f) * property.m_scale_variability * 2.0f) * property.m_scale;
            const float turn = (random.rand_f() * 2.0f - 1.0f) * property.m_yaw_range + property.m_yaw;

            mat4_t m;
            matrix_pair_set_translate(&m, nullptr, p);
            if (property.m_align != grass_property_u::ALIGN_vertical) mult_matrix_matrix(&m, align, m);
            matrix_rotate_left(&m, ypr_t(turn, 0.0f, 0.0f));
            matrix_scale_left(&m, {size, size, size});

            const sphere_t &part = property.get_part_sphere();
            const sphere_t s(p + part.center, part.radius * size);
            if (batch->has_sphere) batch->sphere.enlarge(s);
            else batch->sphere = s, batch->has_sphere = true;

            // Indices are 16 bits wide and count from the batch's first vertex, which bounds how
            // many vertices a batch can address. The rest of this property's run is dropped, and
            // true lets generation go on.
            if (batch->vertex_count + piece.vertex_count > grass_cell_u::MAX_BATCH_VERTICES) {
                warning("[game] too many vertexes/plants in grass block - some plants will be omitted");
                return true;
            }
            const uint32_t g1 = grey(random), g2 = grey(random), g3 = grey(random);
            const float kf = landscape_chunk_piece_u::light_share(
                landscape_chunk_piece_u::light_byte(ground->get_colour(uint32_t(k.triangle), u, w)));
            // Ground light moves the level from 25.5 in full shade to 204 in full light; a share
            // of 0.5 gives 114.75, cut to 114. The clamp below turns a value that is not a number
            // into 0.
            const float lf = 25.5f * (1.0f - kf) + 204.0f * kf;
            const uint32_t light = lf >= 255.0f ? 255u : lf > 0.0f ? uint32_t(lf) : 0u;
            // Opaque, with each grey scaled by the light: 120 at light 204 becomes 96. The three
            // channels are drawn separately, which gives every plant a slight tint.
            const uint32_t colour = 0xFF000000u | (g1 * light / 255u) << 16 | (g2 * light / 255u) << 8 | (g3 * light / 255u);

            // Reserving room for the whole plant here is what allows the appends below to go
            // unchecked and keeps a plant from being stored in part.
            if (!cell.m_vertices.request_capacity(cell.m_vertices.get_count() + piece.vertex_count) ||
                !cell.m_indices.request_capacity(cell.m_indices.get_count() + piece.index_count))
                return false;
            grass_cell_u::plant_t plant;
            plant.box.set_void();
            // The batch's indices count from its first vertex.
            plant.base_vertex = batch->first_vertex;
            plant.first_index = cell.m_indices.get_count();
            plant.index_count = piece.index_count;
            for (uint32_t v = 0; v < piece.vertex_count; ++v) {
                grass_cell_u::vertex_t out;
                out.position = transform_point(m, piece.positions[v]);
                out.normal = transform_normal(m, piece.normals ? piece.normals[v] : vec3_t{0.0f, 1.0f, 0.0f});
                out.uv = piece.texcoords ? piece.texcoords[v] : vec2_t{};
                out.colour = colour;
                cell.m_vertices.append(out);
                plant.box.enlarge(out.position);
            }
            if (piece.vertex_count && !cell.m_plants.append(plant)) return false;
            // Shifts the piece's indices past the plants already in the batch: in a batch of
            // 8-vertex plants, the second adds 8. The batch's vertex count must therefore grow
            // only after this loop.
            for (uint32_t x = 0; x < piece.index_count; ++x)
                cell.m_indices.append(uint16_t(piece.indices[x] + batch->vertex_count));
            batch->vertex_count += piece.vertex_count;
            batch->index_count += piece.index_count;
        }
    }
    return true;
}

// Rebuilds the cell from nothing. False means memory ran out while growing or copying; a cell
// where nothing grows is a success, and so is one whose render buffers could not be had.
bool grass_cell_u::generate(grass_u &grass, landscape_u &landscape, int32_t x, int32_t z,
                            const grass_obstacles_t &obstacles) {
    teardown();
    m_x = x;
    m_z = z;
    m_mean_normal = {0.0f, 0.0f, 0.0f};
    m_sphere = sphere_t();

    // The plants grow into the grass's scratch arrays, whose storage stays from cell
    // to cell: grown here, a cell's arrays would move to new storage a dozen times
    // on their way to the hundreds of kilobytes a near cell holds, every step fresh
    // memory to fault in. The cell then takes one copy of what it holds.
    array_dyn_t<vertex_t> &vertices = grass.scratch_vertices();
    array_dyn_t<uint16_t> &indices = grass.scratch_indices();
    vertices.clear();
    indices.clear();
    std::swap(m_vertices, vertices);
    std::swap(m_indices, indices);
    const bool grown = grow_plants(grass, landscape, obstacles);
    // Swapped back before the result is looked at, so the grass gets its scratch storage back on
    // failure too.
    std::swap(m_vertices, vertices);
    std::swap(m_indices, indices);
    if (!grown || !m_vertices.append_array(vertices) || !m_indices.append_array(indices)) return false;

    if (m_vertices.is_empty()) return true;
    // Reorders the plant records alone. Vertices and indices stay put, so the ranges of batches
    // and plants remain valid.
    bin_plants();
    bool first_sphere = true;
    for (const batch_t *b : m_batches) {
        if (!b->has_sphere || !b->vertex_count) continue;
        // The first sphere is copied, since enlarging the default one could draw in a place where
        // nothing grows.
        if (first_sphere) m_sphere = b->sphere, first_sphere = false;
        else m_sphere.enlarge(b->sphere);
    }
    alloc_buffers();
    return true;
}

// ---- what stands where ----

namespace {

static_assert(grass_cell_u::BINS * grass_cell_u::BIN_SIZE == grass_u::CELL_SIZE, "the bins cover the cell");

// The bin of a coordinate on one axis of a cell whose box starts at low, held to the
// cell's bins (a plant may reach a little over the cell's edge).
int32_t bin_of(float coordinate, float low) {
    // For a cell starting at -15, a coordinate of -16 falls into bin 0 and one of 15.5 into the
    // last bin.
    const int32_t b = int32_t(std::floor((coordinate - low) / float(grass_cell_u::BIN_SIZE)));
    return std::clamp(b, 0, grass_cell_u::BINS - 1);
}

// The segment p0 + t·(p1 − p0), t in [0, 1], against the triangle (both faces).
bool segment_meets_triangle(const vec3_t &p0, const vec3_t &p1, const vec3_t &a, const vec3_t &b, const vec3_t &c) {
    // Solves for the point where the segment's line crosses the triangle's plane: u and v are its
    // shares along the two edges from a, and t its place on the segment. Each test leaves as soon
    // as one of them is out of range.
    const vec3_t d = p1 - p0, e1 = b - a, e2 = c - a;
    const vec3_t h = cross(d, e2);
    const float det = dot(e1, h);
    // The segment runs parallel to the triangle, or the triangle has no area; dividing by det
    // would give meaningless values.
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const vec3_t s = p0 - a;
    const float u = dot(s, h) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const vec3_t q = cross(s, e1);
    const float v = dot(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = dot(e2, q) * inv;
    return t >= 0.0f && t <= 1.0f;
}

}  // namespace

// A counting sort of the plants by the bin of their box's middle. Afterwards bin b holds the
// plants from m_bin_start[b] up to, but not including, m_bin_start[b + 1]; counts of 2, 0 and 3
// give starts 0, 2, 2 and 5.
void grass_cell_u::bin_plants() {
    const aabox_t cell = grass_u::cell_box(m_x, m_z);
    const uint32_t n = m_plants.get_count();
    array_dyn_t<plant_t> sorted;
    array_dyn_t<uint32_t> bins;
    if (!sorted.request_capacity(n) || !bins.request_capacity(n)) {
        // Without memory every plant stays in the first bin, which every query walks.
        m_plant_reach = float(grass_u::CELL_SIZE);
        m_plants_box.set_void();
        for (const plant_t &p : m_plants) m_plants_box.enlarge(p.box);
        for (uint32_t &b : m_bin_start) b = 0;
        m_bin_start[BINS * BINS] = n;
        // Bin 0 runs from 0 to n and every later bin from n to n, which makes those empty.
        for (uint32_t i = 1; i < BINS * BINS; ++i) m_bin_start[i] = n;
        return;
    }
    uint32_t counts[BINS * BINS] = {};
    m_plant_reach = 0.0f;
    m_plants_box.set_void();
    for (const plant_t &p : m_plants) {
        m_plants_box.enlarge(p.box);
        const vec3_t middle = p.box.get_center();
        const uint32_t bin = uint32_t(bin_of(middle.z, cell.min.z) * BINS + bin_of(middle.x, cell.min.x));
        bins.append(bin);
        ++counts[bin];
        // The largest half width of any plant on x or z. Since a plant is filed under its middle
        // alone, queries must widen their box by this much to find those that lean in from a
        // neighbouring bin.
        m_plant_reach = std::max({m_plant_reach, 0.5f * (p.box.max.x - p.box.min.x), 0.5f * (p.box.max.z - p.box.min.z)});
    }
    uint32_t first = 0;
    for (uint32_t b = 0; b < BINS * BINS; ++b) {
        m_bin_start[b] = first;
        first += counts[b];
    }
    m_bin_start[BINS * BINS] = first;
    // A moving copy of the starts, so that m_bin_start itself stays as the queries need it.
    uint32_t next[BINS * BINS];
    for (uint32_t b = 0; b < BINS * BINS; ++b) next[b] = m_bin_start[b];
    // Fills every slot first, because the next loop writes them by index and out of order. The
    // room was reserved above.
    for (uint32_t i = 0; i < n; ++i) sorted.append(plant_t{});
    for (uint32_t i = 0; i < n; ++i) sorted[next[bins[i]]++] = m_plants[i];
    std::swap(m_plants, sorted);
}

template <class F>
bool grass_cell_u::for_plants_near(const aabox_t &box, F f) const {
    // Hands f every plant in the bins the widened box covers, not just those that meet it, so f
    // must test the plant's own box. The result is false when f stopped the walk.
    if (m_plants.is_empty()) return true;
    if (!box.intersects(m_plants_box)) return true;
    const aabox_t cell = grass_u::cell_box(m_x, m_z);
    const float reach = m_plant_reach;
    // With a reach of 1 and a box starting at x = 10, the bins are searched from x = 9, which
    // finds a plant with its middle at 9.2 whose blades reach 10.2.
    const int32_t x0 = bin_of(box.min.x - reach, cell.min.x), x1 = bin_of(box.max.x + reach, cell.min.x);
    const int32_t z0 = bin_of(box.min.z - reach, cell.min.z), z1 = bin_of(box.max.z + reach, cell.min.z);
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x) {
            const uint32_t bin = uint32_t(z * BINS + x);
            for (uint32_t i = m_bin_start[bin]; i < m_bin_start[bin + 1]; ++i)
                if (!f(m_plants[i])) return false;
        }
    return true;
}

bool grass_cell_u::plant_meets_box(const aabox_t &box) const {
    // The callback stops at the first plant that meets the box, so a walk cut short means yes,
    // hence the outer negation.
    return !for_plants_near(box, [&](const plant_t &p) { return !p.box.intersects(box); });
}

float grass_cell_u::tallest_plant_in_box(const aabox_t &box) const {
    float tallest = 0.0f;
    for_plants_near(box, [&](const plant_t &p) {
        // Takes the plant's full height, even when just a part of it lies in the box.
        if (p.box.intersects(box)) tallest = std::max(tallest, p.box.max.y - p.box.min.y);
        return true;
    });
    return tallest;
}

bool grass_cell_u::plant_on_segment(const plant_t &p, const vec3_t &p0, const vec3_t &p1) const {
    // The cheap box test spares most triangle tests, which read the vertices kept in the cell.
    if (!segment_meets_box(p0, p1 - p0, p.box)) return false;
    // Written as i + 2 < count so that a plant without indices runs no step and an incomplete last
    // triangle is ignored.
    for (uint32_t i = 0; i + 2 < p.index_count; i += 3) {
        const uint32_t k = p.first_index + i;
        if (segment_meets_triangle(p0, p1, m_vertices[p.base_vertex + m_indices[k]].position,
                                   m_vertices[p.base_vertex + m_indices[k + 1]].position,
                                   m_vertices[p.base_vertex + m_indices[k + 2]].position))
            return true;
    }
    return false;
}

bool grass_cell_u::blade_on_segment(const vec3_t &p0, const vec3_t &p1) const {
    bool crossed = false;
    return mark_bladed(p0, &p1, 1, &crossed, 1) > 0;
}

// Entries of crossed that are already true are skipped and not counted, so the caller must
// initialize the array and can pass it from cell to cell to gather results. The return value
// counts the segments newly marked here.
uint32_t grass_cell_u::mark_bladed(const vec3_t &p0, const vec3_t *p1, uint32_t count, bool *crossed,
                                   uint32_t enough, const aabox_t *apart) const {
    // One box around the whole fan lets the bins be walked once for all segments instead of once
    // for each.
    aabox_t span(p0, p0);
    for (uint32_t i = 0; i < count; ++i) span.enlarge(p1[i]);
    uint32_t marked = 0;
    for_plants_near(span, [&](const plant_t &p) {
        if (!p.box.intersects(span) || (apart && p.box.intersects(*apart))) return true;
        for (uint32_t i = 0; i < count; ++i)
            if (!crossed[i] && plant_on_segment(p, p0, p1[i])) crossed[i] = true, ++marked;
        // Looked at between plants, so a single plant that crosses several segments can carry the
        // count past enough.
        return marked < enough;
    });
    return marked;
}

// Gathers the candidate triangles, groups them by substance and places each group's properties. It
// writes to m_vertices and m_indices, which generate has swapped for the scratch arrays by then.
// False means memory ran out.
bool grass_cell_u::grow_plants(grass_u &grass, landscape_u &landscape, const grass_obstacles_t &obstacles) {
    const int32_t x = m_x, z = m_z;
    const aabox_t box = grass_u::cell_box(x, z);
    array_dyn_t<candidate_t> candidates;
    collector_t collector{box, &obstacles, &candidates};
    landscape.walk_triangles(landscape_volume_t::of_box(box.min, box.max), &collect_triangle, &collector);
    if (collector.failed) return false;
    if (candidates.is_empty()) return true;

    // Stable, so that a cell comes out the same from the same terrain.
    std::stable_sort(candidates.get_data(), candidates.get_data() + candidates.get_count(),
                     [](const candidate_t &l, const candidate_t &r) { return l.substance < r.substance; });
    for (const candidate_t &k : candidates) m_mean_normal += k.normal;
    // A plain average that is not normalized, so it is shorter than 1 on uneven ground. The return
    // above for an empty list keeps the division valid.
    m_mean_normal = m_mean_normal * (1.0f / float(candidates.get_count()));

    random_mt_t random;
    grass_placer_t placer{*this, grass, obstacles, random};
    const uint32_t count = candidates.get_count();
    for (uint32_t first = 0; first < count;) {
        uint32_t end = first + 1;
        while (end < count && candidates[end].substance == candidates[first].substance) ++end;
        // A substance without a set grows nothing, and its run of triangles is passed over.
        if (grass_set_u *set = grass.set_for(candidates[first].substance)) {
            // Seeding anew for each substance keeps its plants independent of how many numbers the
            // substances before it used.
            random.seed(grass_cell_u::seed_of(x, z));
            for (uint32_t p = 0; p < set->get_property_count(); ++p)
                if (grass_property_u *property = set->get_property(p))
                    if (!placer.place(*property, &candidates[first], end - first)) return false;
        }
        first = end;
    }
    return true;
}

}  // namespace quarn
