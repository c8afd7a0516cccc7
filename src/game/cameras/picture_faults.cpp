#include "game/cameras/picture_faults.h"

#include <algorithm>
#include <cmath>

#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/world/landscape.h"
#include "game/world/world.h"
#include "qrncore/math/ypr.h"

namespace quarn {

namespace {

// Above and below the eye, the plants whose tops it must clear.
constexpr float GRASS_COLUMN = 5.0f;

uint32_t at_least(float share, uint32_t n) { return uint32_t(std::ceil(share * float(n) - 1e-4f)); }

}  // namespace

world_u *scene_world() {
    base_ctrl_u *ctrl = get_current_ctrl();
    return ctrl ? ctrl->get_world() : nullptr;
}

vec3_t yaw_direction(float yaw) { return ypr_t(yaw, 0.0f, 0.0f).get_direction(); }

float across_ground(const vec3_t &a, const vec3_t &b) { return std::hypot(b.x - a.x, b.z - a.z); }

vec3_t within_reach(const vec3_t &eye, const vec3_t &point, float reach) {
    vec3_t across = point - eye;
    across.y = 0.0f;
    const float d = length(across);
    return d > reach ? eye + across * ((d - reach) / d) : eye;
}

bool picture_extent_t::within(float share) const {
    return in_front && left >= -share && right <= share && bottom >= -share && top <= share;
}

picture_extent_t picture_extent(const placement_t &camera, float fov, float aspect, float near_distance,
                                const vec3_t *points, uint32_t count, const vec3_t &shift) {
    picture_extent_t e;
    if (count == 0) return e;
    const float tangent = std::tan(fov * 0.5f * DEG_TO_RAD);
    e.left = e.bottom = FLT_MAX;
    e.right = e.top = -FLT_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        // Camera space: x to the right, y up, looking along -z.
        const vec3_t local = camera.rotation.inverse_rotate(points[i] + shift - camera.position);
        const float depth = -local.z;
        if (!(depth > near_distance)) return picture_extent_t{};
        const float x = local.x / (depth * tangent), y = local.y * aspect / (depth * tangent);
        e.left = std::min(e.left, x), e.right = std::max(e.right, x);
        e.bottom = std::min(e.bottom, y), e.top = std::max(e.top, y);
    }
    e.in_front = true;
    return e;
}

// Looking straight at p from a point, the frame is turned by yaw and pitch in proportion
// to the field of view, so the animal sits off the centre by a share of the frame. The
// turn is added to the look's yaw and pitch, so the horizon stays level.
quat_t aimed_look(const vec3_t &from, const vec3_t &p, float fov, float aside) {
    ypr_t look;
    look.set_direction(p - from);
    look.yaw += AIM_YAW_SHARE * fov + aside;
    look.pitch += AIM_PITCH_SHARE * fov;
    look.roll = 0.0f;
    quat_t rotation;
    rotation.set(look);
    return rotation;
}

bool picture_judge_t::body_sight_t::in_sight() const {
    if (map_any) return false;
    if (body == 0) return true;
    if (small && blades_whole >= at_least(HIDDEN_SHARE, body)) return false;
    return blades < at_least(COVER_SHARE, body);
}

bool picture_judge_t::body_sight_t::uncovered() const { return body == 0 || float(animals) < COVER_SHARE * float(body); }

picture_judge_t::body_sight_t picture_judge_t::body_sight(const vec3_t &eye, const vec3_t *points, uint32_t count,
                                                          float t) const {
    body_sight_t sight;
    sight.small = m_animal.is_small();
    bool map[filmed_animal_t::BODY_SIGHT] = {};
    count = std::min(count, filmed_animal_t::BODY_SIGHT);
    if (world_u *world = scene_world()) sight.map_any = world->sight_blocked_lines(eye, points, count, map) > 0;
    const uint32_t body = count > 0 ? count - 1 : 0;
    sight.body = body;
    if (body == 0) return sight;
    bool animal[filmed_animal_t::BODY_SIGHT] = {}, blades[filmed_animal_t::BODY_SIGHT] = {},
         whole[filmed_animal_t::BODY_SIGHT] = {};
    sight.animals = m_around.covered_points(eye, points, body, t, animal);
    // The plants it stands in (their boxes meet its own, where the points are) are the
    // grass that hides it as it hides it from the hunter.
    aabox_t box = m_animal.bounds().get_box();
    const vec3_t shift = points[body] - m_animal.middle();
    box = aabox_t(box.min + shift, box.max + shift);
    if (sight.small) sight.blades_whole = lens_surroundings_t::bladed_lines(eye, points, body, UINT32_MAX, &box, whole);
    const float standing = STANDING_SHARE * m_animal.reach();
    vec3_t short_of[filmed_animal_t::BODY_SIGHT];
    uint32_t index[filmed_animal_t::BODY_SIGHT];
    uint32_t n = 0;
    for (uint32_t i = 0; i < body; ++i) {
        const vec3_t to = points[i] - eye;
        const float d = length(to);
        if (d > standing) index[n] = i, short_of[n++] = eye + to * ((d - standing) / d);
    }
    bool crossed[filmed_animal_t::BODY_SIGHT] = {};
    sight.blades = lens_surroundings_t::bladed_lines(eye, short_of, n, UINT32_MAX, &box, crossed);
    for (uint32_t k = 0; k < n; ++k) blades[index[k]] = crossed[k];
    for (uint32_t i = 0; i < body; ++i) sight.hidden += map[i] || animal[i] || (sight.small ? whole[i] : blades[i]);
    return sight;
}

bool picture_judge_t::in_lens(const vec3_t &eye, float t, float share, bool sources) const {
    const aabox_t own = m_animal.bounds().get_box();
    const vec3_t shift = m_animal.way_shift(t);
    if (lens_surroundings_t::box_distance(eye, aabox_t(own.min + shift, own.max + shift)) <
        share * lens_surroundings_t::box_reach(own))
        return true;
    return !m_around.clear_of(eye, t, share, sources);
}

// Each other animal nearer the lens than the filmed one (moved on t seconds), seen
// through the lens: f(its corners in the picture, their count, whether one lies at or
// before the near plane); f returning false stops the walk.
template <class F>
void picture_judge_t::for_nearer(const placement_t &camera, const lens_t &l, float t, F &&f) const {
    const float own = length(m_animal.middle() + m_animal.way_shift(t) - camera.position);
    const float tangent = std::tan(l.fov * 0.5f * DEG_TO_RAD);
    constexpr uint32_t MOST = posed_bounds_t::MAX_BOXES * posed_bounds_t::BOX_CORNERS;
    float xs[MOST], ys[MOST];
    for (uint32_t k = 0; k < m_around.get_count(); ++k) {
        const lens_surroundings_t::neighbour_t &n = m_around.get(k);
        const vec3_t move = n.moved(t);
        if (!(length(n.box.get_center() + move - camera.position) < own)) continue;
        bool behind = false;
        uint32_t count = 0;
        for (uint32_t i = 0; i < n.bounds.count; ++i) {
            const vec3_t local = camera.rotation.inverse_rotate(n.bounds.corners[i] + move - camera.position);
            const float depth = -local.z;
            if (!(depth > l.near_distance)) {
                behind = true;
                continue;
            }
            xs[count] = local.x / (depth * tangent), ys[count++] = local.y * l.aspect / (depth * tangent);
        }
        if (!f(xs, ys, count, behind)) return;
    }
}

bool picture_judge_t::edges_clear(const placement_t &camera, const lens_t &l, float t, float inner, float outer) const {
    bool clear = true;
    for_nearer(camera, l, t, [&](const float *xs, const float *ys, uint32_t count, bool behind) {
        bool inside = false, within = true;
        float left = FLT_MAX, right = -FLT_MAX, bottom = FLT_MAX, top = -FLT_MAX;
        for (uint32_t i = 0; i < count; ++i) {
            const float x = xs[i], y = ys[i];
            left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
            inside = inside || (std::fabs(x) < outer && std::fabs(y) < outer);
            within = within && std::fabs(x) <= inner && std::fabs(y) <= inner;
        }
        const bool overlaps = !behind && left < outer && right > -outer && bottom < outer && top > -outer;
        clear = !((overlaps || inside) && (behind || !within));
        return clear;
    });
    return clear;
}

// A box with a corner at the lens covers what it may: the whole picture, taken so.
float picture_judge_t::crowding(const placement_t &camera, const lens_t &l, float t) const {
    float most = 0.0f;
    for_nearer(camera, l, t, [&](const float *xs, const float *ys, uint32_t count, bool behind) {
        if (behind) {
            most = 1.0f;
            return false;
        }
        float left = 1.0f, right = -1.0f, bottom = 1.0f, top = -1.0f;
        for (uint32_t i = 0; i < count; ++i)
            left = std::min(left, xs[i]), right = std::max(right, xs[i]), bottom = std::min(bottom, ys[i]),
            top = std::max(top, ys[i]);
        const float across = std::max(std::min(right, 1.0f) - std::max(left, -1.0f), 0.0f);
        const float up = std::max(std::min(top, 1.0f) - std::max(bottom, -1.0f), 0.0f);
        most = std::max(most, across * up * 0.25f);
        return true;
    });
    return most;
}

bool picture_judge_t::level_enough(const vec3_t &eye, const vec3_t &middle, float feet) const {
    if (m_animal.is_flying()) return true;
    const float across = across_ground(eye, middle);
    if (eye.y - middle.y > steepest_rise(across) + 1e-4f) return false;
    return !m_animal.is_small() || eye.y - feet <= SMALL_HIGHEST;
}

float picture_judge_t::steepest_rise(float across) const {
    return across * (m_animal.is_small() ? SMALL_LOOK_STEEP : STEEPEST_LOOK);
}

bool picture_judge_t::lens_clear(const vec3_t &eye, float t, bool sources) const {
    return !in_lens(eye, t, LENS_SHARE, sources);
}

bool picture_judge_t::clear_line(const vec3_t &eye, const vec3_t &point) {
    world_u *world = scene_world();
    return !world || !world->sight_blocked(eye, point);
}

bool picture_judge_t::sees(const vec3_t &eye, const vec3_t &point, bool grass) const {
    if (!clear_line(eye, point)) return false;
    return !grass || !m_animal.is_small() || !lens_surroundings_t::blade_on_line(eye, point);
}

bool picture_judge_t::body_in_sight(const vec3_t &eye, const vec3_t *points, uint32_t count) const {
    world_u *world = scene_world();
    if (world && world->sight_blocked(eye, points, count)) return false;
    const uint32_t body = count > 0 ? std::min(count - 1, filmed_animal_t::BODY_SIGHT - 1) : 0;
    if (body == 0) return true;
    // The plants it stands in (their boxes meet its own, where the points are) are the
    // grass that hides it as it hides it from the hunter.
    aabox_t box = m_animal.bounds().get_box();
    const vec3_t shift = count > body ? points[body] - m_animal.middle() : vec3_t{};
    box = aabox_t(box.min + shift, box.max + shift);
    if (m_animal.is_small() &&
        lens_surroundings_t::bladed_lines(eye, points, body, at_least(HIDDEN_SHARE, body), &box) >=
            at_least(HIDDEN_SHARE, body))
        return false;
    const float standing = STANDING_SHARE * m_animal.reach();
    vec3_t short_of[filmed_animal_t::BODY_SIGHT];
    uint32_t n = 0;
    for (uint32_t i = 0; i < body; ++i) {
        const vec3_t to = points[i] - eye;
        const float d = length(to);
        if (d > standing) short_of[n++] = eye + to * ((d - standing) / d);
    }
    const uint32_t covered = at_least(COVER_SHARE, body);
    return lens_surroundings_t::bladed_lines(eye, short_of, n, covered, &box) < covered;
}

// The middle (the last point) is no part of the share: another animal before it alone
// covers no fifth of the body.
bool picture_judge_t::body_uncovered(const vec3_t &eye, const vec3_t *points, uint32_t count, float t) const {
    const uint32_t body = count > 0 ? count - 1 : 0;
    return body == 0 || float(m_around.covered_points(eye, points, body, t)) < COVER_SHARE * float(body);
}

bool picture_judge_t::out_of_grass(const vec3_t &eye) {
    return lens_surroundings_t::out_of_grass(eye, GRASS_TEST_SHARE * GRASS_MARGIN);
}

float picture_judge_t::grass_clearance(const vec3_t &ground, const vec3_t &move) {
    return lens_surroundings_t::grass_clearance(ground, move, GRASS_MARGIN, GRASS_COLUMN);
}

}  // namespace quarn
