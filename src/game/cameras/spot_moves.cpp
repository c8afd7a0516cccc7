#include "game/cameras/spot_moves.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/game_data.h"
#include "game/visuals/physics/physics_types.h"
#include "game/world/landscape.h"
#include "game/world/world.h"
#include "qrncore/math/ypr.h"

namespace quarn {

namespace {

// Halvings of a turn or a lens by which the least that frames the animal is found.
constexpr int FIT_STEPS = 8;
// The lift falls back by this share of its rise rate once the plants are passed.
constexpr float LIFT_FALL_SHARE = 0.25f;
// Where the eye may rise no further over what stands before the body, it looks from
// these offsets across the line of sight (times SIDE_STEP, or SIDE_STEP_SHARE of its
// distance from the animal where that is more) and glides to the first that sees the
// whole body at SIDE_STEP_SPEED a second (or SIDE_STEP_SHARE of the distance: a slow
// pan), never further aside of its spot since the cut than the farthest offset.
constexpr float SIDE_STEPS[] = {1.0f, -1.0f, 2.0f, -2.0f};
constexpr float SIDE_STEP = 0.3f;
constexpr float SIDE_STEP_SHARE = 0.05f;
constexpr float SIDE_STEP_SPEED = 1.5f;
// A step aside is found by this much at a time, at most STEP_ASIDE_TRIES times, along
// STEP_ASIDE_WAYS bearings.
constexpr float STEP_ASIDE_STEP = 0.25f;
constexpr int STEP_ASIDE_TRIES = 64;
constexpr int STEP_ASIDE_WAYS = 8;

quat_t between_looks(const quat_t &from, const quat_t &to, float t) {
    quat_t q;
    q.slerp_generic(from, to, t);
    q.normalize();
    return q;
}

// The rotation turned from from toward to by no more than most (radians); to itself
// when it is nearer.
quat_t held_toward(const quat_t &from, const quat_t &to, float most) {
    const float cosine = std::min(std::fabs(from.dot(to)), 1.0f);
    const float turn = 2.0f * std::acos(cosine);
    if (!(turn > most)) return to;
    quat_t held;
    held.slerp_generic(from, to, most / turn);
    held.normalize();
    return held;
}

}  // namespace

void spot_moves_t::aim() {
    m_rig.shot_rotation = aimed_look(m_rig.shot_position, m_aim, m_rig.aim_fov(), m_rig.aim_shift);
}

void spot_moves_t::frame_companions(const lens_t &l, float dt) {
    const filmed_animal_t &animal = m_judge.animal();
    const vec3_t &eye = m_rig.placement.position;
    const float fov = m_rig.aim_fov();
    const float step = animal.step();
    const auto clear_at = [&](float aside) {
        const placement_t camera(eye, aimed_look(eye, m_aim, fov, aside));
        return m_judge.edges_clear(camera, l, step, picture_judge_t::EDGE_INNER, picture_judge_t::EDGE_OUTER) &&
               picture_extent(camera, l.fov, l.aspect, l.near_distance, animal.bounds().corners, animal.bounds().count,
                              animal.way_shift(step))
                   .within(picture_judge_t::FRAME_SHARE);
    };
    float target = m_rig.aim_shift;
    if (clear_at(0.0f)) {
        target = 0.0f;
    } else if (!clear_at(m_rig.aim_shift)) {
        for (const float share : AIM_SHIFTS)
            if (clear_at(share * fov)) {
                target = share * fov;
                break;
            }
    }
    const float most = AIM_SHIFT_RATE * fov * dt;
    m_rig.aim_shift += std::clamp(target - m_rig.aim_shift, -most, most);
}

// The look is eased, so that the frame does not shake with the head, but its lag is
// bounded: eased alone (3 dt a frame) it trails an animal crossing near the camera by
// more than half the frame.
void spot_moves_t::turn_toward(const quat_t &look, float dt, float fov) {
    quat_t &rotation = m_rig.placement.rotation;
    const quat_t turned = rotation;
    rotation.slerp_generic(turned, look, std::min(dt * TURN_RATE, 1.0f));
    rotation.normalize();
    const float cosine = std::min(std::fabs(rotation.dot(look)), 1.0f);
    const float lag = 2.0f * std::acos(cosine);
    const float max_lag = MAX_LAG_SHARE * fov * DEG_TO_RAD;
    if (lag > max_lag) {
        const quat_t eased = rotation;
        rotation.slerp_generic(look, eased, max_lag / lag);
        rotation.normalize();
    }
}

// The aim's offsets and the eased look's lag may push a large animal's bounds out of
// the frame: the look then turns toward the one straight at the middle of the bounds,
// as far as it takes (found by halving the turn). When even that look does not hold
// them, the animal is too near for the frame from here.
quat_t spot_moves_t::fit_look(const vec3_t &eye, const quat_t &rotation, const lens_t &l) const {
    const filmed_animal_t &animal = m_judge.animal();
    const vec3_t ahead = animal.way_shift(animal.step());
    auto fits = [&](const quat_t &look) {
        const placement_t camera(eye, look);
        for (const vec3_t &shift : {vec3_t{}, ahead})
            if (!picture_extent(camera, l.fov, l.aspect, l.near_distance, animal.bounds().corners,
                                animal.bounds().count, shift)
                     .within(picture_judge_t::FRAME_SHARE))
                return false;
        return true;
    };
    if (fits(rotation)) return rotation;
    const quat_t straight = aimed_look(eye, animal.middle() + ahead * 0.5f, 0.0f);
    if (!fits(straight)) return straight;
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < FIT_STEPS; ++i) {
        const float mid = 0.5f * (lo + hi);
        (fits(between_looks(rotation, straight, mid)) ? hi : lo) = mid;
    }
    return between_looks(rotation, straight, hi);
}

bool spot_moves_t::bounds_within(const quat_t &look, const lens_t &l, float share) const {
    const filmed_animal_t &animal = m_judge.animal();
    const placement_t camera(m_rig.placement.position, look);
    return picture_extent(camera, l.fov, l.aspect, l.near_distance, animal.bounds().corners, animal.bounds().count,
                          animal.way_shift(animal.step()))
        .within(share);
}

quat_t spot_moves_t::straight_look() const {
    const filmed_animal_t &animal = m_judge.animal();
    return aimed_look(m_rig.placement.position, animal.middle() + animal.way_shift(animal.step()), 0.0f);
}

// The turn that may keep the animal is the one toward the look straight at it.
bool spot_moves_t::held_turn_frames(const vec3_t &eye, const quat_t &from, const lens_t &l, float dt,
                                    float cut_age) const {
    if (!(cut_age > 0.0f) || !(dt > 0.0f)) return true;
    const filmed_animal_t &animal = m_judge.animal();
    const quat_t straight = aimed_look(eye, animal.middle() + animal.way_shift(animal.step()), 0.0f);
    const quat_t look = held_toward(from, straight, MAX_TURN_RATE * dt * DEG_TO_RAD);
    const picture_extent_t e = picture_extent(placement_t(eye, look), l.fov, l.aspect, l.near_distance,
                                              animal.bounds().corners, animal.bounds().count, animal.way_shift(animal.step()));
    return e.within(1.0f) && e.size_share() >= picture_judge_t::MIN_SHARE;
}

void spot_moves_t::cap_turn(const quat_t &from, const lens_t &l, float dt, float cut_age) {
    if (!(cut_age > 0.0f) || !(dt > 0.0f)) return;
    quat_t &rotation = m_rig.placement.rotation;
    const quat_t wanted = rotation;
    const float most = MAX_TURN_RATE * dt * DEG_TO_RAD;
    rotation = held_toward(from, wanted, most);
    // The animal stays whole in the picture all the same: where the held turn would cut
    // it by the frame's edge, it turns toward the animal instead, and where that too
    // falls short, on just as far as keeps it in (a swing the spots are picked to spare,
    // never a lost animal).
    const auto fits = [&](const quat_t &look) { return bounds_within(look, l, IN_PICTURE_SHARE); };
    if (fits(rotation) || !fits(wanted)) return;
    if (const quat_t toward = held_toward(from, straight_look(), most); fits(toward)) {
        rotation = toward;
        return;
    }
    const quat_t held = rotation;
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < FIT_STEPS; ++i) {
        const float mid = 0.5f * (lo + hi);
        (fits(between_looks(held, wanted, mid)) ? hi : lo) = mid;
    }
    rotation = between_looks(held, wanted, hi);
}

// The share falls about as the distance grows: the spot moves across the ground toward
// the animal by as much as brings it back to FOLLOW_SHARE, and stays its height above
// the ground there (lifted over the grass on its way), or for a flying animal its
// height above the animal's middle.
void spot_moves_t::keep_up(const lens_t &l, float dt) {
    const filmed_animal_t &animal = m_judge.animal();
    const vec3_t &middle = animal.middle();
    vec3_t &spot = m_rig.shot_position;
    const float share = picture_extent(m_rig.placement, l.fov, l.aspect, l.near_distance, animal.bounds().corners,
                                       animal.bounds().count)
                            .size_share();
    if (!(share > 0.0f)) return;
    const float across = across_ground(spot, middle);
    vec3_t moved = spot;
    bool lower = false;
    if (share < picture_judge_t::FOLLOW_SHARE) {
        moved = within_reach(spot, middle, across * share / picture_judge_t::FOLLOW_SHARE);
    } else if (!animal.is_flying() && across > 0.0f && !m_judge.level_enough(spot, middle, animal.position().y)) {
        // An animal that came near below the eye is looked down on too steeply: the
        // spot backs away across the ground, and the eye comes down as far as it may,
        // until the look is level enough again.
        const float rise = spot.y - middle.y;
        const float wanted =
            rise / (animal.is_small() ? picture_judge_t::SMALL_LOOK_STEEP : picture_judge_t::STEEPEST_LOOK);
        vec3_t away = spot - middle;
        away.y = 0.0f;
        if (wanted > across) moved = spot + away * ((wanted - across) / across);
        lower = m_rig.spot_raise > m_rig.least_eye_height;
    }
    if (lower) m_rig.spot_raise = std::max(m_rig.least_eye_height, m_rig.spot_raise - LIFT_RATE * dt);
    if (!lower && across_ground(moved, spot) <= 0.0f) return;
    // No faster than the animal goes: the camera glides after it, never jumps.
    const vec3_t &velocity = animal.velocity();
    const float most = (KEEP_UP_SHARE * std::hypot(velocity.x, velocity.z) + KEEP_UP_SPEED) * dt;
    moved = spot + (moved - spot) * std::min(1.0f, most / std::max(across_ground(spot, moved), 1e-6f));
    physics_ray_hit_t hit;
    world_u *world = scene_world();
    const bool ground = world && world->find_ground(hit, moved, world_u::MASK_GROUND);
    if (animal.is_flying()) {
        moved.y = middle.y + m_rig.spot_raise;
        if (ground) moved.y = std::max(moved.y, hit.position.y + m_rig.least_eye_height);
    } else if (ground) {
        moved.y = lifted(hit.position, m_rig.spot_raise, animal.way_shift(spot_finder_t::LIFT_AHEAD), dt, false) +
                  m_rig.sight_lift;
    }
    m_rig.placement.position += moved - spot;
    spot = moved;
}

float spot_moves_t::lifted(const vec3_t &ground, float raise, const vec3_t &move, float dt, bool at_once) {
    const float need = std::max(picture_judge_t::grass_clearance(ground, move) - ground.y - raise, 0.0f);
    float &lift = m_rig.lift;
    if (at_once) lift = need;
    else if (need > lift) lift = std::min(need, lift + LIFT_RATE * dt);
    else lift = std::max(need, lift - LIFT_FALL_SHARE * LIFT_RATE * dt);
    return ground.y + raise + lift;
}

void spot_moves_t::rise_from_grass(float dt) {
    if (m_rig.shot_kind == camera_rig_t::SHOT_RIDING || m_judge.animal().is_flying() ||
        picture_judge_t::out_of_grass(m_rig.shot_position))
        return;
    physics_ray_hit_t hit;
    world_u *world = scene_world();
    if (world && world->find_ground(hit, m_rig.shot_position, world_u::MASK_GROUND))
        m_rig.shot_position.y = std::max(m_rig.shot_position.y, lifted(hit.position, m_rig.spot_raise, {}, dt, false));
}

bool spot_moves_t::clear_from(const body_view_t *views, uint32_t view_count, const vec3_t &shift, uint32_t what) const {
    for (uint32_t i = 0; i < view_count; ++i) {
        const vec3_t eye = views[i].eye + shift;
        if (((what & CLEAR_SIGHT) && !m_judge.body_in_sight(eye, views[i].points, views[i].count)) ||
            ((what & CLEAR_ANIMALS) && !m_judge.body_uncovered(eye, views[i].points, views[i].count, views[i].t)))
            return false;
    }
    return true;
}

void spot_moves_t::move_spot(const vec3_t &step) {
    m_rig.shot_position += step;
    m_rig.placement.position += step;
    if (m_rig.shot_kind != camera_rig_t::SHOT_RIDING) return;
    // A riding eye moved keeps its new offset from the animal.
    const vec3_t offset = m_rig.shot_position - m_judge.animal().position();
    m_rig.ride.distance = std::hypot(offset.x, offset.z);
    ypr_t bearing;
    bearing.set_direction(vec3_t{offset.x, 0.0f, offset.z});
    if (m_rig.ride.distance > 0.0f) m_rig.ride.yaw = bearing.yaw;
}

// Tried from the eye as it stands: the least rise of SIGHT_RISES over it that clears the
// map and the blades, or one SIGHT_RISES step lower while nothing is in the way there.
// The eye moves toward the height chosen at SIGHT_RISE_RATE, and the spot and the camera
// with it. Another animal before the body is passed by gliding aside, never by craning
// to look down over it: one near the lens would fill the picture's lower edge, the
// filmed animal small beyond it.
bool spot_moves_t::lift_over_blades(const body_view_t *views, uint32_t view_count, float dt) {
    const filmed_animal_t &animal = m_judge.animal();
    const vec3_t &middle = animal.middle();
    float &sight_lift = m_rig.sight_lift;
    const auto clear_at = [&](float rise) {
        return clear_from(views, view_count, vec3_t{0.0f, rise, 0.0f}, CLEAR_SIGHT);
    };
    const vec3_t &eye = views[0].eye;
    float highest = middle.y + m_judge.steepest_rise(across_ground(eye, middle)) - (eye.y - sight_lift);
    if (animal.is_small())
        highest = std::min(highest, animal.position().y + picture_judge_t::SMALL_HIGHEST - (eye.y - sight_lift));
    const bool seen = clear_at(0.0f);
    const bool others_clear = !seen || clear_from(views, view_count, {}, CLEAR_ANIMALS);
    if (!others_clear && dt > 0.0f) side_step(views, view_count, dt);
    if (seen && !(sight_lift > 0.0f)) return others_clear;
    float target = sight_lift;
    if (!seen) {
        bool cleared = false;
        for (const float rise : spot_finder_t::SIGHT_RISES) {
            if (sight_lift + rise > highest) break;
            if (clear_at(rise)) {
                target = sight_lift + rise;
                cleared = true;
                break;
            }
        }
        // An eye that may rise no further looks past from a little aside, gliding there
        // no faster than the view follows (a riding eye goes with its offset; a small
        // animal's looks aside however it films).
        if (!cleared && dt > 0.0f && (animal.is_small() || m_rig.shot_kind != camera_rig_t::SHOT_RIDING) &&
            side_step(views, view_count, dt))
            return true;
    } else if (sight_lift > 0.0f) {
        const float lower = std::min(spot_finder_t::SIGHT_RISES[0], sight_lift);
        if (clear_at(-lower)) target = sight_lift - lower;
    }
    const float rate = SIGHT_RISE_RATE * dt;
    const float lift =
        target > sight_lift ? std::min(target, sight_lift + rate) : std::max(target, sight_lift - LIFT_FALL_SHARE * rate);
    const float delta = lift - sight_lift;
    sight_lift = lift;
    m_rig.shot_position.y += delta;
    m_rig.placement.position.y += delta;
    return clear_from(views, view_count, vec3_t{0.0f, delta, 0.0f}, CLEAR_SIGHT | CLEAR_ANIMALS);
}

bool spot_moves_t::side_step(const body_view_t *views, uint32_t view_count, float dt) {
    vec3_t across = views[0].eye - m_judge.animal().middle();
    const float distance = std::hypot(across.x, across.z);
    across = vec3_t{-across.z, 0.0f, across.x};
    if (!(normalize(across) > 0.0f)) return false;
    const float unit = std::max(SIDE_STEP, SIDE_STEP_SHARE * distance);
    const float farthest = unit * SIDE_STEPS[2];
    for (const float side : SIDE_STEPS) {
        const vec3_t shift = across * (side * unit);
        if (length(m_rig.side_shift + shift) > farthest + 1e-3f) continue;
        if (!clear_from(views, view_count, shift) || !picture_judge_t::out_of_grass(views[0].eye + shift) ||
            !m_judge.lens_clear(views[0].eye + shift, 0.0f) ||
            !m_judge.lens_clear(views[0].eye + shift, picture_judge_t::LENS_AHEAD))
            continue;
        const float most = std::max(SIDE_STEP_SPEED, SIDE_STEP_SHARE * distance) * dt;
        const float aside = std::fabs(side) * unit;
        const vec3_t step = aside > most ? shift * (most / aside) : shift;
        move_spot(step);
        m_rig.side_shift += step;
        return aside <= most;
    }
    return false;
}

// The offsets tried, nearest first: (aside, back) in the side step's units across the
// line of sight and away from the animal along it.
constexpr float CROWD_WAYS[][2] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f},  {2.0f, 0.0f},  {-2.0f, 0.0f},
                                   {1.0f, 1.0f}, {-1.0f, 1.0f}, {0.0f, 2.0f},  {3.0f, 0.0f},  {-3.0f, 0.0f},
                                   {2.0f, 2.0f}, {-2.0f, 2.0f}, {0.0f, 4.0f},  {4.0f, 0.0f},  {-4.0f, 0.0f}};
// A glide past a crowding companion takes the eye no farther from its spot since the
// cut than this many side step units.
constexpr float CROWD_REACH = 4.0f;

void spot_moves_t::clear_crowd(const body_view_t *views, uint32_t view_count, const lens_t &l, float dt) {
    const filmed_animal_t &animal = m_judge.animal();
    if (!(dt > 0.0f) || animal.is_flying()) return;
    const float step = animal.step();
    const vec3_t eye = m_rig.placement.position;
    const float fov = m_rig.aim_fov();
    const auto look_from = [&](const vec3_t &at) { return placement_t(at, aimed_look(at, m_aim, fov, m_rig.aim_shift)); };
    if (!(m_judge.crowding(look_from(eye), l, step) > spot_finder_t::CROWD_FREE)) return;
    const vec3_t &middle = animal.middle();
    vec3_t back = eye - middle;
    back.y = 0.0f;
    const float distance = normalize(back);
    if (!(distance > 0.0f)) return;
    const vec3_t across{-back.z, 0.0f, back.x};
    const float unit = std::max(SIDE_STEP, SIDE_STEP_SHARE * distance);
    world_u *world = scene_world();
    physics_ray_hit_t below, there;
    const bool ground = world && world->find_ground(below, eye, world_u::MASK_GROUND);
    for (const auto &way : CROWD_WAYS) {
        vec3_t shift = across * (way[0] * unit) + back * (way[1] * unit);
        if (length(m_rig.side_shift + shift) > CROWD_REACH * unit + 1e-3f) continue;
        // Over the ground the eye keeps its height above it.
        if (ground && world->find_ground(there, eye + shift, world_u::MASK_GROUND))
            shift.y = there.position.y - below.position.y;
        const vec3_t at = eye + shift;
        const placement_t camera = look_from(at);
        if (m_judge.crowding(camera, l, step) > spot_finder_t::CROWD_FREE || !picture_judge_t::out_of_grass(at) ||
            !m_judge.lens_clear(at, 0.0f) || !m_judge.lens_clear(at, picture_judge_t::LENS_AHEAD) ||
            !m_judge.level_enough(at, middle, animal.position().y) || !clear_from(views, view_count, shift))
            continue;
        // Backed away no farther than the dolly lets it stay.
        if (picture_extent(camera, l.fov, l.aspect, l.near_distance, animal.bounds().corners, animal.bounds().count)
                .size_share() < picture_judge_t::FOLLOW_SHARE)
            continue;
        const float most = glide_speed() * dt, far = length(shift);
        const vec3_t move = far > most ? shift * (most / far) : shift;
        move_spot(move);
        m_rig.side_shift += move;
        return;
    }
}

float spot_moves_t::glide_speed() const {
    const float across = across_ground(m_rig.placement.position, m_judge.animal().middle());
    return std::min(STEP_ASIDE_SPEED, spot_finder_t::SPOT_TURN_SHARE * MAX_TURN_RATE * DEG_TO_RAD * across);
}

// The eye glides across the ground the shortest way out of every animal's lens: away
// from the nearest box, or along one of STEP_ASIDE_WAYS bearings round it where that is
// shorter (between two animals, straight away from one may lead into the other's), the
// way it went before where that is about as short, so that it does not swing back and
// forth between them. The spot (a riding shot's offset) goes with it.
float spot_moves_t::step_aside(float most, const lens_t &l) {
    const filmed_animal_t &animal = m_judge.animal();
    const lens_surroundings_t &around = m_judge.around();
    const vec3_t eye = m_rig.placement.position;
    aabox_t worst = animal.bounds().get_box();
    float worst_gap = lens_surroundings_t::box_distance(eye, worst) -
                      picture_judge_t::LENS_SHARE * lens_surroundings_t::box_reach(worst);
    for (uint32_t i = 0; i < around.get_count(); ++i) {
        const lens_surroundings_t::neighbour_t &n = around.get(i);
        const float gap = lens_surroundings_t::box_distance(eye, n.box) - picture_judge_t::LENS_SHARE * n.reach;
        if (gap < worst_gap) worst_gap = gap, worst = n.box;
    }
    vec3_t away = eye - worst.get_center();
    away.y = 0.0f;
    if (!(normalize(away) > 0.0f)) {
        away = -m_rig.placement.rotation.get_cartes();
        away.y = 0.0f;
        if (!(normalize(away) > 0.0f)) return FLT_MAX;
    }
    const float ahead = picture_judge_t::LENS_AHEAD;
    // How far the way leads before the eye is clear; FLT_MAX when it never is.
    const auto clear_after = [&](const vec3_t &way) {
        vec3_t moved = eye;
        for (int i = 0; i <= STEP_ASIDE_TRIES; ++i, moved += way * STEP_ASIDE_STEP)
            if (m_judge.lens_clear(moved, 0.0f) && m_judge.lens_clear(moved, ahead)) return float(i) * STEP_ASIDE_STEP;
        return FLT_MAX;
    };
    vec3_t best = away;
    float shortest = clear_after(away);
    const vec3_t across{-away.z, 0.0f, away.x};
    for (int k = 1; k < STEP_ASIDE_WAYS; ++k) {
        const float angle = 2.0f * 3.14159265f * float(k) / float(STEP_ASIDE_WAYS);
        const vec3_t way = away * std::cos(angle) + across * std::sin(angle);
        if (const float d = clear_after(way); d < shortest) shortest = d, best = way;
    }
    if (normalize(m_rig.aside_way) > 0.0f && clear_after(m_rig.aside_way) <= shortest + STEP_ASIDE_STEP)
        best = m_rig.aside_way;
    m_rig.aside_way = best;
    vec3_t moved = eye + best * std::min(shortest < FLT_MAX ? shortest : most, most);
    // Over the ground the eye keeps its height above it.
    world_u *world = scene_world();
    physics_ray_hit_t below, there;
    if (world && world->find_ground(below, eye, world_u::MASK_GROUND) &&
        world->find_ground(there, moved, world_u::MASK_GROUND))
        moved.y += there.position.y - below.position.y;
    vec3_t delta = moved - eye;
    // A glide keeps to its pace up a slope too.
    if (length(delta) > most) delta *= most / length(delta);
    move_spot(delta);
    m_rig.placement.rotation = fit_look(m_rig.placement.position, m_rig.placement.rotation, l);
    return shortest;
}

// Between cuts the eye moves no more than STEP_ASIDE_GLIDE a frame beyond what its
// animal moved: a larger move reads as a cut, and the next cut would come soon after.
void spot_moves_t::glide_from(const vec3_t &eye_before, const vec3_t &middle_before, const lens_t &l,
                              float cut_age) {
    if (!(cut_age > 0.0f)) return;
    const vec3_t beyond = (m_rig.placement.position - eye_before) - (m_judge.animal().middle() - middle_before);
    const float moved = length(beyond);
    if (!(moved > STEP_ASIDE_GLIDE)) return;
    const vec3_t back = beyond * (STEP_ASIDE_GLIDE / moved - 1.0f);
    m_rig.placement.position += back;
    m_rig.shot_position += back;
    m_rig.placement.rotation = fit_look(m_rig.placement.position, m_rig.placement.rotation, l);
}

// The lens closes only as far as the frame, looked at straight from where the camera
// stands and from its spot, still holds the whole animal with room about it
// (ZOOM_SHARE): one standing near the spot would otherwise be zoomed out of the frame,
// and one filling it to its edges reads cramped. An animal that comes nearer than the
// frame holds opens it again, as far as gives it that room (found by halving), up to
// the shot's own.
void spot_moves_t::zoom_step(const lens_t &l, float dt) {
    const filmed_animal_t &animal = m_judge.animal();
    const vec3_t ahead = animal.way_shift(animal.step());
    // Closing, the room is kept under the shot's aim, which sets the animal off the
    // middle of the picture; opening, the frame only has to hold it looked at straight.
    const auto holds_at = [&](float fov, float share) {
        const bool aimed = share < picture_judge_t::FRAME_SHARE;
        for (const vec3_t &eye : {m_rig.placement.position, m_rig.shot_position}) {
            const placement_t camera(eye, aimed ? aimed_look(eye, m_aim + ahead * 0.5f, fov, m_rig.aim_shift)
                                                : aimed_look(eye, animal.middle() + ahead * 0.5f, 0.0f));
            for (const vec3_t &shift : {vec3_t{}, ahead})
                if (!picture_extent(camera, fov, l.aspect, l.near_distance, animal.bounds().corners,
                                    animal.bounds().count, shift)
                         .within(share))
                    return false;
        }
        return true;
    };
    // Nor does it close so far that another animal nearer the lens, wholly in the
    // picture, comes across its edge.
    const auto edges_at = [&](float fov) {
        return m_judge.edges_clear(m_rig.placement, lens_t{fov, l.aspect, l.near_distance}, animal.step(),
                                   spot_finder_t::EDGE_HOLD_INNER, spot_finder_t::EDGE_HOLD_OUTER);
    };
    float &zoom = m_rig.zoom_fov;
    const float k = dt * 0.5f;
    const float closer = std::max((1.0f - k) * zoom + k * m_rig.zoom_limit, m_rig.zoom_limit);
    if (closer < zoom && holds_at(zoom, ZOOM_SHARE) && (edges_at(closer) || !edges_at(zoom))) {
        // As far toward the step's lens as leaves the animal its room (found by halving).
        float lo = closer, hi = zoom;
        if (holds_at(lo, ZOOM_SHARE)) hi = lo;
        else
            for (int i = 0; i < FIT_STEPS; ++i) {
                const float mid = 0.5f * (lo + hi);
                (holds_at(mid, ZOOM_SHARE) ? hi : lo) = mid;
            }
        zoom = hi;
    } else if (dt > 0.0f && zoom < m_rig.shot_fov && !holds_at(zoom, picture_judge_t::FRAME_SHARE)) {
        float lo = zoom, hi = m_rig.shot_fov;
        if (holds_at(hi, ZOOM_SHARE))
            for (int i = 0; i < FIT_STEPS; ++i) {
                const float mid = 0.5f * (lo + hi);
                (holds_at(mid, ZOOM_SHARE) ? hi : lo) = mid;
            }
        zoom = hi;
    }
    if (game_data_t *data = get_game_data()) data->fov = zoom;
    aim();
}

// Round the animal toward the nearest bearing whose eye looks at it from its own level,
// no faster than ORBIT_RATE: a riding eye over a hillside above the animal comes round
// to the slope's side rather than cut.
void spot_moves_t::orbit_to_level(float dt) {
    const filmed_animal_t &animal = m_judge.animal();
    if (animal.is_flying() || !(dt > 0.0f)) return;
    const auto level_at = [&](float yaw) {
        vec3_t eye = animal.position() + yaw_direction(yaw) * m_rig.ride.distance;
        physics_ray_hit_t hit;
        world_u *world = scene_world();
        if (!world || !world->find_ground(hit, eye, world_u::MASK_GROUND)) return false;
        eye.y = hit.position.y + spot_finder_t::riding_raise(animal, m_rig.ride.height, hit.position.y,
                                                             m_rig.least_eye_height);
        return m_judge.level_enough(eye, animal.middle(), animal.position().y);
    };
    if (level_at(m_rig.ride.yaw)) return;
    for (const float step : ORBIT_STEPS)
        for (const float side : {1.0f, -1.0f})
            if (level_at(m_rig.ride.yaw + side * step)) {
                m_rig.ride.yaw += side * std::min(step, ORBIT_RATE * dt);
                return;
            }
}

// The offset is fixed in the world (yaw and distance from the animal's position), so the
// camera rides along as the animal moves; over ground it holds the ride's height above
// it, lifted over the grass on its way (at once for a probe), and a flying animal's
// camera rides that height above its middle.
void spot_moves_t::ride_step(float dt, bool at_once) {
    const filmed_animal_t &animal = m_judge.animal();
    vec3_t &spot = m_rig.shot_position;
    spot = animal.position() + yaw_direction(m_rig.ride.yaw) * m_rig.ride.distance;
    physics_ray_hit_t hit;
    world_u *world = scene_world();
    const bool ground = world && world->find_ground(hit, spot, world_u::MASK_GROUND);
    if (animal.is_flying()) {
        spot.y = animal.middle().y + m_rig.ride.height;
        if (ground) spot.y = std::max(spot.y, hit.position.y + m_rig.least_eye_height);
    } else if (ground) {
        const float raise =
            spot_finder_t::riding_raise(animal, m_rig.ride.height, hit.position.y, m_rig.least_eye_height);
        spot = hit.position + vec3_t{0.0f, raise, 0.0f};
        spot.y = lifted(hit.position, raise, animal.way_shift(spot_finder_t::LIFT_AHEAD), dt, at_once) + m_rig.sight_lift;
    }
    aim();
}

}  // namespace quarn
