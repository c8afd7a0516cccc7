/*
 * Keeps a snapshot of the animals around the camera and answers spatial questions from it,
 * alongside stateless queries to the scene's grass. A refresh rebuilds the neighbour and trail
 * start arrays, and the const queries then read them without touching the scene again. Each
 * neighbour's bounds stay as they were measured; a question about a later moment shifts them by
 * the neighbour's predicted move. Answers are therefore only as fresh as the last refresh, which
 * also supplies the positions that the next one derives velocities from.
 */
#include "game/cameras/lens_surroundings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/ai/animals/animal_base.h"
#include "game/ai/animals/animal_model_inst.h"
#include "game/ai/animals/animal_target.h"
#include "game/ai/mind/ai_animal.h"
#include "game/ai/mind/ai_world.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/round/round_logic.h"
#include "game/round/trail_use.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/visuals/models/posed_bounds.h"
#include "game/world/environment.h"
#include "game/world/grass.h"
#include "game/world/trail.h"

namespace quarn {

namespace {

// Null without an environment; the grass queries below then answer as if no plant stood anywhere.
grass_u *scene_grass() {
    environment_u *environment = get_current_environment();
    return environment ? environment->get_grass() : nullptr;
}

}  // namespace

float lens_surroundings_t::box_distance(const vec3_t &eye, const aabox_t &box) {
    float d2 = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // At most one of the two differences is positive, and inside the slab both are negative,
        // so 0 wins. For a box from 0 to 2, an eye at 5 is 3 off and an eye at 1 is 0 off.
        const float off = std::max({box.min[axis] - eye[axis], eye[axis] - box.max[axis], 0.0f});
        d2 += off * off;
    }
    return std::sqrt(d2);
}

float lens_surroundings_t::box_reach(const aabox_t &box) {
    // A void box has no meaningful max - min, so it is answered before the subtraction.
    if (box.is_void()) return 0.0f;
    const vec3_t size = box.max - box.min;
    return std::max({size.x, size.y, size.z});
}

// The scene's animals: the AI world's and the round's targets in the scene's target
// list (a hunt's round holds them on its trails). Only those within range of the
// subject or the eye are measured (their posed bounds), at most MAX_NEIGHBOURS of them.
void lens_surroundings_t::refresh(const void *self, const vec3_t &subject, const vec3_t &eye, float range,
                                  float step, float fallback_height) {
    struct was_t {
        const void *who;
        vec3_t position;
    } previous[MAX_NEIGHBOURS];
    // The old positions must be copied out before the count is reset, because the loop below
    // writes new neighbours into the same slots.
    const uint32_t previous_count = m_count;
    for (uint32_t i = 0; i < previous_count; ++i) previous[i] = {m_neighbours[i].who, m_neighbours[i].position};
    m_count = 0;
    m_source_count = 0;
    base_ctrl_u *ctrl = get_current_ctrl();
    // Leaving here keeps the lists empty, so the next refresh finds no earlier positions and
    // measures no velocities either.
    if (!ctrl || !self) return;
    const float range2 = range * range;
    const auto consider = [&](const void *who, const animal_target_u *target, const vec3_t &position,
                              const auto &measure) {
        // Places go first come, first served, not by nearness: the AI world's animals are offered
        // first, and once the array is full the round's targets are dropped.
        if (who == self || m_count >= MAX_NEIGHBOURS) return;
        if (length_squared(position - subject) > range2 && length_squared(position - eye) > range2) return;
        posed_bounds_t bounds;
        // A slot is taken only after measuring succeeds, so an animal without bounds leaves no
        // half-filled entry.
        if (!measure(bounds) || bounds.is_empty()) return;
        neighbour_t &n = m_neighbours[m_count++];
        n.who = who;
        n.position = position;
        n.bounds = bounds;
        n.box = bounds.get_box();
        n.reach = box_reach(n.box);
        n.velocity = {};
        // An animal not held at the last refresh, or a step of 0, keeps zero velocity; an AI
        // animal's way is then zero at all times.
        for (uint32_t i = 0; i < previous_count && step > 0.0f; ++i)
            if (previous[i].who == who) n.velocity = (position - previous[i].position) * (1.0f / step);
        // Both branches store moves relative to the position now, not places in the world, so they
        // can be added straight to the box.
        for (uint32_t k = 0; k < WAY_POINTS; ++k)
            n.way[k] = target ? target->get_placement_ahead(WAY_TIMES[k]).position - position : n.velocity * WAY_TIMES[k];
    };
    if (ai_world_t *animals = ctrl->get_ai_navigation())
        for (uint32_t i = 0; i < animals->get_animal_count(); ++i) {
            ai_animal_t *animal = animals->get_animal(i);
            if (!animal) continue;
            consider(animal, nullptr, animal->get_position(), [&](posed_bounds_t &out) {
                if (auto *body = dynamic_cast<animal_base_t *>(animal); body && body->get_posed_bounds(out))
                    return true;
                const vec3_t feet = animal->get_position();
                const float half = fallback_height * 0.5f;
                // The box is already in world coordinates, hence the identity matrix. A fallback
                // height of 1.8 gives 0.9 to each side of the feet and 1.8 upwards.
                return out.add(aabox_t(feet - vec3_t{half, 0.0f, half}, feet + vec3_t{half, fallback_height, half}),
                               mat4_t::identity());
            });
        }
    // With a controller that is no hunt the round stays null, the trail count is 0 and only AI
    // animals are gathered.
    auto *hunt = unit_cast<hunt_ctrl_u>(ctrl);
    round_logic_u *round = hunt ? hunt->get_round() : nullptr;
    for (uint32_t t = 0, trails = round ? round->get_trail_count() : 0; t < trails; ++t) {
        const trail_use_u *use = round->get_trail(t);
        const trail_u *trail = use ? use->get_trail() : nullptr;
        // The start counts whether or not the trail has animals now; starts beyond MAX_SOURCES are
        // dropped in trail order.
        if (trail && trail->get_node_count() > 0 && m_source_count < MAX_SOURCES) {
            const vec3_t &start = trail->get_position(0);
            if (length_squared(start - subject) <= range2 || length_squared(start - eye) <= range2)
                m_sources[m_source_count++] = start;
        }
        for (uint32_t a = 0, n = use ? use->get_animal_count() : 0; a < n; ++a) {
            auto *target = unit_cast<animal_target_u>(use->get_animal(a));
            animal_model_inst_u *model = target ? target->get_model() : nullptr;
            // A trail can hold targets that are not in the scene; those must not count as standing
            // before the lens.
            if (!model || !ctrl->get_targets().contains(target)) continue;
            consider(target, target, target->get_placement().position,
                     [&](posed_bounds_t &out) { return model->get_posed_bounds(out); });
        }
    }
}

vec3_t lens_surroundings_t::neighbour_t::moved(float t) const {
    if (!(t > 0.0f)) return {};
    // Before the first sample the move grows evenly from zero: at 0.125 s it is half of way[0].
    if (t <= WAY_TIMES[0]) return way[0] * (t / WAY_TIMES[0]);
    for (uint32_t k = 1; k < WAY_POINTS; ++k)
        if (t <= WAY_TIMES[k] || k + 1 == WAY_POINTS) {
            // Past the last time the share exceeds 1 and extends the last stretch: at 4 s it is (4
            // - 2) / (3 - 2) = 2, giving way[3] plus twice the step from way[3] to way[4].
            const float share = (t - WAY_TIMES[k - 1]) / (WAY_TIMES[k] - WAY_TIMES[k - 1]);
            return way[k - 1] + (way[k] - way[k - 1]) * share;
        }
    return way[WAY_POINTS - 1];
}

bool lens_surroundings_t::clear_of(const vec3_t &eye, float t, float share, bool sources) const {
    // An animal coming onto its trail stands about its start, its feet on the ground.
    const vec3_t half{0.5f * SOURCE_REACH, 0.0f, 0.5f * SOURCE_REACH};
    for (uint32_t i = 0; sources && i < m_source_count; ++i)
        if (box_distance(eye, aabox_t(m_sources[i] - half, m_sources[i] + half + vec3_t{0.0f, SOURCE_REACH, 0.0f})) <
            share * SOURCE_REACH)
            return false;
    for (uint32_t i = 0; i < m_count; ++i) {
        const neighbour_t &n = m_neighbours[i];
        const vec3_t move = n.moved(t);
        // Each neighbour is judged by its own length: with a share of 0.5, one 2 long must be at
        // least 1 from the eye.
        if (box_distance(eye, aabox_t(n.box.min + move, n.box.max + move)) < share * n.reach) return false;
    }
    return true;
}

uint32_t lens_surroundings_t::covered_points(const vec3_t &eye, const vec3_t *points, uint32_t count, float t,
                                             bool *covered_out) const {
    // All count entries are cleared before any return, so points beyond MAX_POINTS read as
    // uncovered rather than keeping stale marks.
    for (uint32_t i = 0; covered_out && i < count; ++i) covered_out[i] = false;
    if (count == 0) return 0;
    aabox_t lines(eye, eye);
    for (uint32_t i = 0; i < count; ++i) lines.enlarge(points[i]);
    uint32_t covered = 0;
    bool hidden[MAX_POINTS] = {};
    const uint32_t asked = std::min(count, MAX_POINTS);
    // Stops once every asked point is hidden; a point behind several animals is counted once.
    for (uint32_t k = 0; k < m_count && covered < asked; ++k) {
        const neighbour_t &n = m_neighbours[k];
        const vec3_t move = n.moved(t);
        if (!aabox_t(n.box.min + move, n.box.max + move).intersects(lines)) continue;
        // The animal moved on is the lines moved back.
        for (uint32_t i = 0; i < asked; ++i)
            if (!hidden[i] && n.bounds.segment_meets(eye - move, points[i] - move)) hidden[i] = true, ++covered;
    }
    for (uint32_t i = 0; covered_out && i < asked; ++i) covered_out[i] = hidden[i];
    return covered;
}

bool lens_surroundings_t::out_of_grass(const vec3_t &eye, float margin) {
    const grass_u *grass = scene_grass();
    const vec3_t box{margin, margin, margin};
    // The test volume is a cube around the eye, so the margin holds along each axis, not as a
    // radius.
    return !grass || !grass->plant_meets_box(aabox_t(eye - box, eye + box));
}

// Ahead on a slope the plants stand higher or lower, but no taller.
float lens_surroundings_t::grass_clearance(const vec3_t &ground, const vec3_t &move, float margin, float column) {
    const grass_u *grass = scene_grass();
    if (!grass) return -FLT_MAX;
    const vec3_t ahead = ground + move;
    const vec3_t box{margin, column, margin};
    // The move may point either way along an axis, so the corners are sorted by component before
    // the box is widened.
    const float tallest = grass->tallest_plant_in_box(aabox_t(v_min(ground, ahead) - box, v_max(ground, ahead) + box));
    // The plant's height is added to the ground under the eye: ground at 10, a plant of 0.6 and a
    // margin of 0.2 give 10.8. The -FLT_MAX answer loses to any real height when the larger is
    // taken.
    return tallest > 0.0f ? ground.y + tallest + margin : -FLT_MAX;
}

bool lens_surroundings_t::blade_on_line(const vec3_t &from, const vec3_t &to) {
    const grass_u *grass = scene_grass();
    return grass && grass->blade_on_segment(from, to);
}

uint32_t lens_surroundings_t::bladed_lines(const vec3_t &from, const vec3_t *to, uint32_t count, uint32_t enough,
                                          const aabox_t *apart, bool *crossed) {
    const grass_u *grass = scene_grass();
    if (!grass) {
        // Without grass nothing else would write the marks, so they are cleared here for callers
        // that read them.
        for (uint32_t i = 0; crossed && i < count; ++i) crossed[i] = false;
        return 0;
    }
    return grass->bladed_segments(from, to, count, enough, apart, crossed);
}

}  // namespace quarn
