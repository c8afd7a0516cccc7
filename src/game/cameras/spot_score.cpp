#include "game/cameras/spot_score.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/visuals/physics/physics_types.h"
#include "game/world/landscape.h"
#include "game/world/world.h"
#include "kernel/sys.h"
#include "qrncore/math/ypr.h"

namespace quarn {

namespace {

// A squashed animal (lying flat) still has this height for its spots' distances.
constexpr float LEAST_HEIGHT = 0.05f;
// A small animal's spots are placed this far under SMALL_HIGHEST: the ground under the
// eye and the animal's feet move on.
constexpr float SMALL_HEADROOM = 0.15f;
// A small animal's spot over ground that rises too high comes nearer by this share of its
// distance, up to this many times.
constexpr float SMALL_NEARER_SHARE = 0.8f;
constexpr int SMALL_NEARER_TRIES = 3;

// The k-th of a sequence of draws that spreads evenly over [0, 1) from the first
// (an additive recurrence by the inverse powers of the plastic number's kin): the
// probes of one search cover the ring of spots around the animal rather than clump
// where a poor random source repeats itself.
constexpr float SPREAD_STEPS[] = {0.8566749f, 0.7338919f, 0.6287067f, 0.5385973f};
float spread_draw(float first, int k, int axis) {
    const float d = first + float(k) * SPREAD_STEPS[axis];
    return d - std::floor(d);
}

// The direction a turned toward b by no more than most (radians); both of unit length.
vec3_t turned_toward(const vec3_t &a, const vec3_t &b, float most) {
    const float angle = std::acos(std::clamp(dot(a, b), -1.0f, 1.0f));
    if (!(angle > most) || !(std::sin(angle) > 1e-6f)) return b;
    vec3_t out = a * (std::sin(angle - most) / std::sin(angle)) + b * (std::sin(most) / std::sin(angle));
    normalize(out);
    return out;
}

}  // namespace

// A flying animal's size is its span: seen from below, behind or ahead, its wings are
// what reads.
void spot_finder_t::scale(spot_settings_t &s, const filmed_animal_t &animal, float fov) {
    const float reach = animal.reach();
    const float measure = animal.is_flying() ? reach : animal.height();
    const float size = std::max(measure, LEAST_HEIGHT) / filmed_animal_t::REFERENCE_HEIGHT;
    if (!(fov > 0.0f)) fov = lens_t::NO_DATA_FOV;
    s.distance_scale = size * std::tan(REFERENCE_FOV * 0.5f * DEG_TO_RAD) / std::tan(fov * 0.5f * DEG_TO_RAD);
    // A long, low animal (a bear on all fours) is scaled by its length too: its nearest
    // spots keep it off the lens (LENS_SHARE of its length off its box, about half its
    // length from its middle), where most of the ring around it would be ruled out.
    s.distance_scale = std::max(s.distance_scale, (picture_judge_t::LENS_SHARE + 0.5f) * reach / s.min_distance);
    s.height_scale = std::min(size, 1.0f);
}

bool spot_finder_t::real_change(const vec3_t &eye, float size) const {
    if (!m_leaving) return true;
    const vec3_t &middle = m_judge.animal().middle();
    vec3_t a = m_from.eye - middle, b = eye - middle;
    a.y = b.y = 0.0f;
    if (normalize(a) > 0.0f && normalize(b) > 0.0f &&
        std::acos(std::clamp(dot(a, b), -1.0f, 1.0f)) >= NEW_ANGLE * DEG_TO_RAD)
        return true;
    return size >= NEW_SIZE * m_from.size || size * NEW_SIZE <= m_from.size;
}

bool spot_finder_t::along_line(const vec3_t &line, const vec3_t &middle, const vec3_t &eye, float angle, bool ahead) {
    vec3_t from = eye - middle;
    from.y = 0.0f;
    if (!(normalize(from) > 0.0f)) return true;
    return dot(from, line) * (ahead ? 1.0f : -1.0f) >= std::cos(angle * DEG_TO_RAD);
}

float spot_finder_t::facing(const quat_t &look, const vec3_t &direction) {
    return dot(direction, look.rotate(vec3_t{1.0f, 0.0f, 0.0f})) > 0.0f ? 1.0f : -1.0f;
}

// As the shot's aim frames the animal from the spot.
bool spot_finder_t::keeps_line(const vec3_t &eye) const {
    if (!m_leaving) return true;
    const vec3_t &middle = m_judge.animal().middle();
    if (along_line(m_from.heading, middle, eye, TAIL_ANGLE, false)) return false;
    if (m_from.side == 0.0f || along_line(m_from.heading, middle, eye, NEUTRAL_ANGLE, true)) return true;
    const quat_t look = aimed_look(eye, m_aim, m_lens.fov);
    return facing(look, m_from.heading) == m_from.side && facing(look, m_from.line) == m_from.side;
}

bool spot_finder_t::tail_to_tail(const vec3_t &eye) const {
    return m_leaving && m_from.tail && along_line(m_from.heading, m_judge.animal().middle(), eye, TAIL_ANGLE, false);
}

float spot_finder_t::size_from(const vec3_t &eye) const {
    const filmed_animal_t &animal = m_judge.animal();
    const placement_t camera(eye, aimed_look(eye, animal.middle(), 0.0f));
    return cut_size(picture_extent(camera, m_lens.fov, m_lens.aspect, m_lens.near_distance, animal.bounds().corners,
                                   animal.bounds().count),
                    animal.is_flying());
}

float spot_finder_t::crowd_fault(float cover) {
    return std::clamp((cover - CROWD_FREE) / (CROWD_FULL - CROWD_FREE), 0.0f, 1.0f);
}

float spot_score_t::worth() const {
    using f = spot_finder_t;
    return 1.0f - f::weight(RANK_ANIMAL) * tight - f::weight(RANK_LENS) * lens - f::weight(RANK_LEVEL) * level -
           f::weight(RANK_PICTURE) * picture - f::CROWD_WEIGHT * crowd - f::BEHIND_WEIGHT * behind -
           f::CUT_WEIGHT * (float(opening_hidden) + float(passed_near));
}

bool spot_score_t::keeps() const { return lost >= spot_finder_t::THROUGHOUT && close >= spot_finder_t::THROUGHOUT; }

bool spot_score_t::good() const {
    return keeps() && !crosses && !(tight > 0.0f) && worth() >= spot_finder_t::GOOD_WORTH;
}

bool spot_finder_t::beats(const spot_score_t &probe, float probe_side, const spot_score_t &best, float best_side) {
    const bool probe_holds = !probe.crosses && probe.keeps(), best_holds = !best.crosses && best.keeps();
    if (probe_holds != best_holds) return probe_holds;
    const float probe_held = std::min(probe.lost, probe.close), best_held = std::min(best.lost, best.close);
    if (probe_held != best_held) return probe_held > best_held;
    if (probe.lost != best.lost) return probe.lost > best.lost;
    return probe.worth() + probe_side > best.worth() + best_side;
}

// The probes of a pass drawn on the other side of the line are turned over it, so that
// a cut that must keep its side probes as many spots as any; one that may cross it
// where the animal would be lost probes all round from the SIDE_PASSES-th pass on.
float spot_finder_t::on_side(float yaw, int pass) const {
    if (!m_leaving || m_from.side == 0.0f || (m_lost && pass >= SIDE_PASSES)) return yaw;
    if (facing(aimed_look(yaw_direction(yaw), vec3_t{}, 0.0f), m_from.heading) == m_from.side) return yaw;
    ypr_t heading;
    heading.set_direction(m_from.heading);
    return 2.0f * heading.yaw - yaw;
}

float spot_finder_t::side_worth(const vec3_t &eye) const {
    if (!m_leaving) return 0.0f;
    const vec3_t &middle = m_judge.animal().middle();
    const auto side = [&](const vec3_t &p) {
        return (m_from.heading.z * (p.x - middle.x) - m_from.heading.x * (p.z - middle.z)) > 0.0f;
    };
    return side(eye) == side(m_from.eye) ? SIDE_WORTH : 0.0f;
}

float spot_finder_t::eye_height(float draw) const {
    const float height = (draw * m_settings.height_range + m_settings.min_height) * m_settings.height_scale;
    return std::max(height, std::min(m_settings.min_height, LEAST_EYE_HEIGHT));
}

// Over the grass a small animal is seen from a little above: the eye stands as high
// over the animal's middle as the drawn slope of the look asks at that distance (the
// rise over its middle, whatever the ground under the eye).
float spot_finder_t::small_eye_height(float distance, float draw, bool steep) {
    const float slope = steep ? between(SMALL_LOOK_HIGH, picture_judge_t::SMALL_LOOK_STEEP, draw)
                              : between(SMALL_LOOK_LOW, SMALL_LOOK_HIGH, draw);
    return distance * slope;
}

// A spot at a yaw within yaw_spread of the animal's heading and a distance (the
// settings' times the distance scale), dropped onto the ground and raised by min_height
// plus a share of the height range (both times the height scale), all spread from the
// pick's draws. Spots lie ahead of the animal more often than not, where it walks into
// the camera or past a tree. A probe that the animal, going on at its pace, passes
// nearer than NEAR_SHARE × the nearest distance within MIN_NEAR_SHOT_TIME seconds, that
// looks at it more steeply than its steepest look (high up a slope above it), or that
// opens on an end of it behind the map, is not preferred. Probes rank by their score
// (beats: how long the picture keeps the animal, then its worth): the first preferred
// one good over all of HOLD_TIME is taken, else the best. While none is good through
// SURE_TIME and preferred, further passes of SPOT_TRIES probe all round the animal (the
// way ahead lies behind trees, another animal stands beside it), all round nearer, for
// a small animal (it stands in a thick tuft) all round from higher up, looking down
// more steeply, and then again so with further draws, up to SMALL_PASSES passes for a
// small animal (whose spots the grass about it makes scarce) and PASSES for another. A
// small animal's probe that does not see it over the blades through SURE_TIME rises by
// the least of SIGHT_RISES that sees it longer, no higher than SMALL_HIGHEST over the
// ground. Around an animal over open water or beyond the map's edge no probe may ever
// find ground, so the picking gives up after SPOT_TRIES probes.
bool spot_finder_t::pick_spot(vec3_t &eye, float &raise, float &lift, spot_score_t &best) const {
    const filmed_animal_t &animal = m_judge.animal();
    const vec3_t position = animal.position();
    const float heading = animal.heading();
    bool found = false;
    float best_side = 0.0f;
    const int passes = animal.is_small() ? SMALL_PASSES : PASSES;
    const float draws[3] = {sys_rand(), sys_rand(), sys_rand()};
    bool ground = false;
    for (int i = 0; i < passes * SPOT_TRIES; ++i) {
        // Passes beyond the fourth probe all round again, as the second, the third or
        // the fourth does, with further draws of the spread.
        const int pass =
            i / SPOT_TRIES < 4 ? i / SPOT_TRIES : (i / SPOT_TRIES % 2 == 0 ? 1 : (animal.is_small() ? 3 : 2));
        if (i % SPOT_TRIES == 0 && i > 0 &&
            (!ground || (found && best.keeps() && !best.crosses && best.worth() >= ENOUGH_WORTH)))
            break;
        const float spread = pass == 0 ? m_settings.yaw_spread : 180.0f;
        const float yaw = on_side(heading + (2.0f * spread_draw(draws[0], i, 0) - 1.0f) * spread, i / SPOT_TRIES);
        const float near = pass == 2 ? NEARER_SHARE * m_settings.min_distance : m_settings.min_distance;
        const float distance =
            between(near, pass == 2 ? m_settings.min_distance : m_settings.max_distance, spread_draw(draws[1], i, 1)) *
            m_settings.distance_scale;
        vec3_t spot = position + yaw_direction(yaw) * distance;
        float spot_raise = 0.0f, spot_lift = 0.0f;
        if (!place_eye(spot, spread_draw(draws[2], i, 2), spot_raise, spot_lift, pass == 3)) continue;
        ground = true;
        // No cut goes to nearly the picture it leaves, nor across the line but where the
        // animal would be lost.
        if (!real_change(spot, size_from(spot)) || tail_to_tail(spot)) continue;
        const bool crosses = !keeps_line(spot);
        if (crosses && (!m_lost || (found && !best.crosses && best.keeps()))) continue;
        const float side = side_worth(spot);
        // A probe worth no more than the best that keeps the animal cannot win.
        const float beat = found && best.keeps() && best.crosses == crosses ? best.worth() + best_side - side : -FLT_MAX;
        spot_score_t s = score(spot, false, true, beat);
        s.crosses = crosses;
        // A small animal in the grass is looked at from as little higher as sees it over
        // the blades.
        for (const float rise : SIGHT_RISES) {
            if (!animal.is_small() || (s.keeps() && !(s.picture > 0.0f))) break;
            const vec3_t higher = spot + vec3_t{0.0f, rise, 0.0f};
            if (!m_judge.level_enough(higher, animal.middle(), position.y) || !real_change(higher, size_from(higher)))
                break;
            spot_score_t h = score(higher, false, true, beat);
            h.crosses = crosses;
            if (beats(h, side, s, side)) {
                spot = higher, spot_raise += rise, s = h;
                break;
            }
        }
        if (!found || beats(s, side, best, best_side))
            eye = spot, raise = spot_raise, lift = spot_lift, best = s, best_side = side, found = true;
        if (best.good()) break;
    }
    return found;
}

// A ground-based animal's eye stands on the ground below the point, raised by an eye
// height drawn now (raise) and lifted over the grass there (lift). A flying animal's
// stands in the air level with its middle or a little above or below it, no lower
// than the least eye height over the ground.
bool spot_finder_t::place_eye(vec3_t &spot, float draw, float &raise, float &lift, bool steep) const {
    const filmed_animal_t &animal = m_judge.animal();
    const vec3_t &middle = animal.middle();
    world_u *world = scene_world();
    physics_ray_hit_t hit;
    const bool ground = world && world->find_ground(hit, spot, world_u::MASK_GROUND);
    lift = 0.0f;
    if (animal.is_flying()) {
        raise = (draw - FLY_LEVEL) * FLY_RISE_SHARE * across_ground(spot, middle);
        spot.y = middle.y + raise;
        if (ground) spot.y = std::max(spot.y, hit.position.y + eye_height(0.0f));
        return true;
    }
    if (!ground) return false;
    if (animal.is_small()) {
        // Level with the animal over the slope: the eye's height is its rise over the
        // animal's middle, kept over the ground under it; higher up a slope than the
        // animal, the spot stands too high and is not taken (level_enough). A rise that
        // would stand the eye over SMALL_HIGHEST keeps its slope from nearer, as near as
        // the spot may be; nearer than that the rise is what SMALL_HIGHEST allows.
        const float top = animal.position().y + picture_judge_t::SMALL_HIGHEST - SMALL_HEADROOM - middle.y;
        float across = across_ground(spot, middle);
        const float slope = across > 0.0f ? small_eye_height(across, draw, steep) / across : 0.0f;
        const float nearest = NEARER_SHARE * m_settings.min_distance * m_settings.distance_scale;
        const auto nearer = [&](float to) {
            vec3_t from = spot - middle;
            from.y = 0.0f;
            spot = middle + from * (to / across);
            across = to;
            return world->find_ground(hit, spot, world_u::MASK_GROUND);
        };
        if (across * slope > top && slope > 0.0f && std::max(top / slope, nearest) < across &&
            !nearer(std::max(top / slope, nearest)))
            return false;
        // Ground that rises between the animal and the spot stands the eye too high:
        // nearer, it rises less.
        for (int k = 0;
             k < SMALL_NEARER_TRIES && hit.position.y + eye_height(0.0f) > middle.y + top && across > nearest; ++k)
            if (!nearer(std::max(nearest, across * SMALL_NEARER_SHARE))) return false;
        const float rise = std::min(across * slope, std::max(top, 0.0f));
        raise = std::max(middle.y + rise - hit.position.y, eye_height(0.0f));
    } else {
        raise = eye_height(draw);
    }
    spot = hit.position + vec3_t{0.0f, raise, 0.0f};
    lift = std::max(picture_judge_t::grass_clearance(hit.position, {}) - spot.y, 0.0f);
    spot.y += lift;
    return true;
}

float spot_finder_t::clearance(const vec3_t &spot) const {
    const filmed_animal_t &animal = m_judge.animal();
    const vec3_t from = animal.position();
    float nearest = FLT_MAX;
    for (float t = 0.0f; t <= MIN_NEAR_SHOT_TIME + 1e-3f; t += filmed_animal_t::WAY_STEP)
        nearest = std::min(nearest, across_ground(spot, from + animal.way_shift(t)));
    return nearest;
}

bool spot_finder_t::too_steep(const vec3_t &spot) const {
    const vec3_t &middle = m_judge.animal().middle();
    return std::fabs(middle.y - spot.y) > m_judge.steepest_rise(across_ground(spot, middle));
}

float spot_finder_t::riding_raise(const filmed_animal_t &animal, float height, float ground, float least) {
    return animal.is_small() ? std::max(animal.middle().y + height - ground, least) : height;
}

bool spot_finder_t::riding_eye(const ride_t &ride, float sight_lift, vec3_t &out, float &lift) const {
    const filmed_animal_t &animal = m_judge.animal();
    vec3_t eye = animal.position() + yaw_direction(ride.yaw) * ride.distance;
    physics_ray_hit_t hit;
    world_u *world = scene_world();
    const bool ground = world && world->find_ground(hit, eye, world_u::MASK_GROUND);
    lift = 0.0f;
    if (animal.is_flying()) {
        eye.y = animal.middle().y + ride.height;
        if (ground) eye.y = std::max(eye.y, hit.position.y + eye_height(0.0f));
    } else if (ground) {
        const float raise = riding_raise(animal, ride.height, hit.position.y, eye_height(0.0f));
        const vec3_t move = animal.way_shift(LIFT_AHEAD);
        lift = std::max(picture_judge_t::grass_clearance(hit.position, move) - hit.position.y - raise, 0.0f);
        eye = hit.position + vec3_t{0.0f, raise + lift + sight_lift, 0.0f};
    } else {
        return false;
    }
    out = eye;
    return true;
}

// The shot's draws for a riding offset (side, yaw, distance, height), again while the
// offset does not hold the animal for HOLD_TIME; ranked as pick_spot ranks its probes
// (one looking at the animal from too steep above or below only when no other holds
// it), all round the animal when none of the first holds it now.
bool spot_finder_t::pick_ride(ride_t &best, spot_score_t &best_score) const {
    const filmed_animal_t &animal = m_judge.animal();
    const float heading = animal.heading();
    bool found = false;
    float best_side = 0.0f;
    const float draws[4] = {sys_rand(), sys_rand(), sys_rand(), sys_rand()};
    for (int i = 0; i < 2 * SPOT_TRIES; ++i) {
        if (i == SPOT_TRIES && found && best_score.keeps() && !best_score.crosses && best_score.worth() >= ENOUGH_WORTH)
            break;
        const float spread = i < SPOT_TRIES ? m_settings.yaw_spread : 180.0f;
        const float draw = spread_draw(draws[0], i, 0);
        const float side = draw < 0.5f ? -1.0f : (draw > 0.5f ? 1.0f : 0.0f);
        ride_t ride;
        ride.yaw = on_side(spread_draw(draws[1], i, 1) * spread * side + heading, i / SPOT_TRIES);
        ride.distance = between(m_settings.min_distance, m_settings.max_distance, spread_draw(draws[2], i, 2)) *
                        m_settings.distance_scale;
        const float height = spread_draw(draws[3], i, 3);
        ride.height = animal.is_flying() ? (height - FLY_LEVEL) * FLY_RISE_SHARE * ride.distance
                      : animal.is_small() ? small_eye_height(ride.distance, height)
                                          : eye_height(height);
        float lift = 0.0f;
        vec3_t eye;
        if (!riding_eye(ride, 0.0f, eye, lift)) continue;
        // No cut goes to nearly the picture it leaves, nor across the line but where the
        // animal would be lost.
        if (!real_change(eye, size_from(eye)) || tail_to_tail(eye)) continue;
        const bool crosses = !keeps_line(eye);
        if (crosses && (!m_lost || (found && !best_score.crosses && best_score.keeps()))) continue;
        const float side_bonus = side_worth(eye);
        const float beat = found && best_score.keeps() && best_score.crosses == crosses
                               ? best_score.worth() + best_side - side_bonus
                               : -FLT_MAX;
        spot_score_t s = score(eye, true, true, beat);
        s.crosses = crosses;
        if (!found || beats(s, side_bonus, best_score, best_side)) {
            best_score = s, best_side = side_bonus, found = true;
            best = ride;
        }
        if (best_score.good()) break;
    }
    return found;
}

float spot_finder_t::seen_again(const vec3_t &eye, bool rides, float after, float within) const {
    const filmed_animal_t &animal = m_judge.animal();
    vec3_t points[filmed_animal_t::BODY_SIGHT];
    for (float t = after + HOLD_FINE; t <= within + 1e-3f; t += HOLD_FINE) {
        const uint32_t count = animal.body_points(points, t);
        const vec3_t at = rides ? eye + animal.way_shift(t) : eye;
        if (m_judge.hidden_share(at, points, count, t) <= picture_judge_t::HIDDEN_SHARE) return t;
    }
    return FLT_MAX;
}

// Sampled every HOLD_FINE seconds up to SURE_TIME (a tuft the animal passes hides it for
// less than a second), then every HOLD_STEP seconds, each sample standing for the time
// to the next (the last for HOLD_STEP): the animal's bounds where its way takes it
// (along its trail, turned as the trail turns), the eye with them when it rides, else
// keeping up with it as a fixed spot does, looked at straight from the eye; the other
// animals moved on along their ways. Between samples the look at it from a fixed spot
// turns no faster than the eye follows.
spot_score_t spot_finder_t::score(const vec3_t &eye, bool rides, bool opening, float beat) const {
    const filmed_animal_t &animal = m_judge.animal();
    const lens_t &l = m_lens;
    spot_score_t s;
    s.lost = THROUGHOUT;
    float reach = FLT_MAX;  // a fixed spot's, from the first sample on
    vec3_t points[filmed_animal_t::BODY_SIGHT];
    vec3_t corners[posed_bounds_t::MAX_BOXES * posed_bounds_t::BOX_CORNERS];
    vec3_t look;  // a fixed spot's, turned no faster than the view may turn
    float last_t = 0.0f;
    float back_in_sight = -FLT_MAX;  // where the spot held sees past a hiding, once foreseen
    const float feet = animal.position().y;
    const float step = animal.step();
    if (opening && !rides) {
        const float nearest = NEAR_SHARE * m_settings.min_distance * m_settings.distance_scale;
        s.passed_near = clearance(eye) < nearest;
    }
    const auto next_time = [](float t) {
        return t < SURE_TIME - 1e-3f ? t + HOLD_FINE : std::floor(t / HOLD_STEP + 1.0f) * HOLD_STEP;
    };
    for (float t = 0.0f; t <= HOLD_TIME + 1e-3f; t = next_time(t)) {
        const float weight = (std::min(next_time(t), THROUGHOUT) - t) / THROUGHOUT;
        const vec3_t shift = animal.way_shift(t);
        const vec3_t middle = animal.moved_point(animal.middle(), t);
        const vec3_t at = rides ? eye + shift : within_reach(eye, middle, reach);
        vec3_t straight = middle - at;
        normalize(straight);
        if (rides || t == 0.0f) look = straight;
        else look = turned_toward(look, straight, SPOT_TURN_SHARE * MAX_TURN_RATE * DEG_TO_RAD * (t - last_t));
        last_t = t;
        const placement_t camera(at, aimed_look(at, middle, 0.0f));
        const uint32_t corner_count = animal.moved_corners(corners, t);
        const picture_extent_t extent = picture_extent(camera, l.fov, l.aspect, l.near_distance, corners, corner_count);
        if (t == 0.0f) s.size = extent.size_share();
        const uint32_t count = animal.body_points(points, t);
        const picture_judge_t::body_sight_t sight = m_judge.body_sight(at, points, count, t);
        // The animal lost: every later moment is. A spot held sees its animal past what
        // it only passes behind (cut_decision_t::PASSING_HIDE): that hides part of the
        // picture, but loses nothing; a spot to cut to should not open on such a hiding.
        const bool hidden = sight.hidden_share() > picture_judge_t::HIDDEN_SHARE;
        const bool out = !extent.within(1.0f) || extent.size_share() < picture_judge_t::MIN_SHARE ||
                         m_judge.in_lens(at, t, 1.0f) || (opening && t == 0.0f && m_judge.in_lens(at, step, 1.0f));
        // A spot to cut to should keep the whole lens margin over the first second,
        // within which no other cut may come to leave an animal there.
        if (opening && t < cut_decision_t::CUT_GAP && s.close > t &&
            (m_judge.in_lens(at, t, picture_judge_t::LENS_SHARE) ||
             (t == 0.0f && m_judge.in_lens(at, step, picture_judge_t::LENS_SHARE))))
            s.close = t;
        if (hidden && !out && !opening && !(t < back_in_sight))
            back_in_sight = seen_again(rides ? eye : at, rides, t, t + cut_decision_t::PASSING_HIDE);
        const bool passing = hidden && !out && !opening && t < back_in_sight && back_in_sight < FLT_MAX;
        if (out || (hidden && !passing)) {
            s.lost = t;
            break;
        }
        bool tight = !extent.within(picture_judge_t::FRAME_SHARE) || extent.size_share() < picture_judge_t::RESPOT_SHARE;
        bool lens = !m_judge.lens_clear(at, t, true) || !picture_judge_t::out_of_grass(at);
        bool level = !m_judge.level_enough(at, middle, feet + shift.y);
        bool covered = !sight.in_sight() || !sight.uncovered();
        // The edges as the shot's aim frames them (the aim sets the animal off the middle
        // of the picture by more than the margins), and from a fixed spot as the look
        // turned no faster than the view frames them: the view trails an animal going
        // past, and a companion beside it comes across the edge.
        const placement_t aimed(at, aimed_look(at, animal.moved_point(m_aim, t), l.fov));
        bool edge = !m_judge.edges_clear(aimed, l, t, EDGE_HOLD_INNER, EDGE_HOLD_OUTER);
        // A companion nearer the lens weighs by how much of the picture it covers: legs
        // across the edge little, a body filling a sixth of the picture much.
        const float cover = m_judge.crowding(aimed, l, t);
        if (!rides && t > 0.0f) {
            const placement_t turned(at, aimed_look(at, at + look, 0.0f));
            edge = edge || !m_judge.edges_clear(turned, l, t, EDGE_HOLD_INNER, EDGE_HOLD_OUTER);
            // A turn faster than the eye follows.
            lens = lens || !picture_extent(turned, l.fov, l.aspect, l.near_distance, corners, corner_count)
                                .within(picture_judge_t::FRAME_SHARE);
        }
        if (t == 0.0f) {
            if (!rides) reach = across_ground(eye, middle) * extent.size_share() / picture_judge_t::FOLLOW_SHARE;
            level = level || (opening && too_steep(at));
            // The first frame asks a frame's step ahead too, the body SIGHT_AHEAD on and
            // the lens LENS_AHEAD on.
            const float soon = std::max(step, picture_judge_t::SIGHT_AHEAD);
            const vec3_t at_soon = rides ? at + animal.way_shift(soon) : at;
            animal.body_points(points, soon);
            const picture_judge_t::body_sight_t sight_soon = m_judge.body_sight(at_soon, points, count, soon);
            tight = tight || !picture_extent(camera, l.fov, l.aspect, l.near_distance, animal.bounds().corners,
                                             animal.bounds().count, animal.way_shift(step))
                                  .within(picture_judge_t::FRAME_SHARE);
            lens = lens || !m_judge.lens_clear(at, step) || !m_judge.lens_clear(at, picture_judge_t::LENS_AHEAD);
            covered = covered || !sight_soon.in_sight() || !sight_soon.uncovered();
            // A cut should open on the whole animal: its legs not behind a rise of the
            // ground, its back not under a crown, its hindquarters not behind a tree.
            vec3_t ends[filmed_animal_t::OPENING_POINTS];
            for (uint32_t i = 0, n = opening ? animal.opening_points(ends) : 0; i < n && !s.opening_hidden; ++i)
                s.opening_hidden = !m_judge.sees(at, ends[i], false);
        }
        // Seen over its tail: the eye within BEHIND_ANGLE of straight behind it.
        vec3_t tail = -yaw_direction(animal.heading() + animal.way_turn(t));
        vec3_t from = at - middle;
        tail.y = from.y = 0.0f;
        const bool behind = normalize(from) > 0.0f && normalize(tail) > 0.0f &&
                            dot(from, tail) > std::cos(BEHIND_ANGLE * DEG_TO_RAD);
        s.tight += weight * float(tight);
        s.lens += weight * float(lens);
        s.level += weight * float(level);
        s.picture += weight * (float(edge) * std::clamp(cover / CROWD_FULL, EDGE_LEAST, 1.0f) + float(covered));
        s.crowd += weight * crowd_fault(cover);
        s.behind += weight * float(behind);
        // The worth only falls as the seconds go on.
        if (s.worth() <= beat) break;
    }
    return s;
}

}  // namespace quarn
