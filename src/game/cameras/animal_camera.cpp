#include "game/cameras/animal_camera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/ai/animals/animal_base.h"
#include "game/ai/animals/animal_model_inst.h"
#include "game/ai/animals/animal_target.h"
#include "game/ai/mind/ai_animal.h"
#include "game/game_data.h"
#include "game/process/game_process.h"
#include "game/process/viewport.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/scene/game_ctrl.h"
#include "game/visuals/physics/physics_types.h"
#include "game/world/environment.h"
#include "game/world/landscape.h"
#include "game/world/sun.h"
#include "game/world/world.h"
#include "kernel/sys.h"
#include "qrncore/math/ypr.h"

namespace quarn {

namespace {

world_u *scene_world() {
    base_ctrl_u *ctrl = get_current_ctrl();
    return ctrl ? ctrl->get_world() : nullptr;
}

float yaw_of(const quat_t &rotation) { return rotation.get_ypr().yaw; }

// The horizontal direction of a yaw (degrees).
vec3_t yaw_direction(float yaw) { return ypr_t(yaw, 0.0f, 0.0f).get_direction(); }

// a at draw 0, b at draw 1; exactly a when both are equal.
float between(float a, float b, float draw) { return a + draw * (b - a); }

constexpr float DEGREES = 0.017453292f;  // radians in a degree
// Halvings of the turn between the eased look and the look straight at the animal
// by which fit_look finds the least turn that frames it.
constexpr int FIT_STEPS = 8;
// The held turn keeps the animal's bounds within this share of the picture.
constexpr float IN_PICTURE_SHARE = 0.97f;
// A squashed animal (lying flat) still has this height for its spots' distances.
constexpr float LEAST_HEIGHT = 0.05f;
// A flying animal's eye stands level with its middle or up to this share of its
// distance above or below it: (draw − FLY_LEVEL) × FLY_RISE_SHARE.
constexpr float FLY_LEVEL = 0.3f;
constexpr float FLY_RISE_SHARE = 0.4f;
// The eye inside the grass: within this share of GRASS_MARGIN of a plant's box (the
// lift keeps the whole margin).
constexpr float GRASS_TEST_SHARE = 0.8f;
// Above and below the eye, the plants whose tops it must clear.
constexpr float GRASS_COLUMN = 5.0f;
// The lift falls back by this share of its rise rate once the plants are passed.
constexpr float LIFT_FALL_SHARE = 0.25f;
// A small animal's spots are placed this far under SMALL_HIGHEST: the ground under the
// eye and the animal's feet move on.
constexpr float SMALL_HEADROOM = 0.15f;
// A small animal's spot over ground that rises too high comes nearer by this share of its
// distance, up to this many times.
constexpr float SMALL_NEARER_SHARE = 0.8f;
constexpr int SMALL_NEARER_TRIES = 3;
// Where a small animal's eye may rise no further over the blades, it looks from these
// offsets across the line of sight and glides to the first that sees the animal at
// SIDE_STEP_SPEED a second (a slow pan), never more than SIDE_STEP_MOST aside of its
// spot since the cut.
constexpr float SIDE_STEPS[] = {0.3f, -0.3f, 0.6f, -0.6f};
constexpr float SIDE_STEP_MOST = 0.6f;
constexpr float SIDE_STEP_SPEED = 1.5f;
// A step aside moves the eye by this much at a time, at most STEP_ASIDE_TRIES times.
constexpr float STEP_ASIDE_STEP = 0.25f;
constexpr int STEP_ASIDE_TRIES = 64;

// The eye moved across the ground toward the point until it is no farther than reach
// from it; unmoved when it is nearer.
vec3_t within_reach(const vec3_t &eye, const vec3_t &point, float reach) {
    vec3_t across = point - eye;
    across.y = 0.0f;
    const float d = length(across);
    return d > reach ? eye + across * ((d - reach) / d) : eye;
}

float across_ground(const vec3_t &a, const vec3_t &b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The k-th of a sequence of draws that spreads evenly over [0, 1) from the first
// (an additive recurrence by the inverse powers of the plastic number's kin): the
// probes of one search cover the ring of spots around the animal rather than clump
// where a poor random source repeats itself.
constexpr float SPREAD_STEPS[] = {0.8566749f, 0.7338919f, 0.6287067f, 0.5385973f};
float spread_draw(float first, int k, int axis) {
    const float d = first + float(k) * SPREAD_STEPS[axis];
    return d - std::floor(d);
}

// How a probed spot ranks. What counts is how long its picture stays good: the animal
// held and the whole picture clean (good, the lesser of the hold and its clean part). One
// good through SURE_TIME ranks above one that is not, a preferred one above one that is
// not. Between equals the longer good part decides, then the longer hold: a spot that
// keeps the animal longer but shows it from above at once is worse than one whose clean
// picture lasts until the next cut may come.
constexpr int BEST_RANK = 3;
int spot_rank(float good, bool preferred) { return good >= animal_camera_t::SURE_TIME ? 2 + (preferred ? 1 : 0) : 0; }
// Whether a probe of that rank, good part and hold beats the best so far.
bool beats(int rank, float good, float hold, int best_rank, float best_good, float best_hold) {
    if (rank != best_rank) return rank > best_rank;
    if (good != best_good) return good > best_good;
    return hold > best_hold;
}

// The direction a turned toward b by no more than most (radians); both of unit length.
vec3_t turned_toward(const vec3_t &a, const vec3_t &b, float most) {
    const float angle = std::acos(std::clamp(dot(a, b), -1.0f, 1.0f));
    if (!(angle > most) || !(std::sin(angle) > 1e-6f)) return b;
    vec3_t out = a * (std::sin(angle - most) / std::sin(angle)) + b * (std::sin(most) / std::sin(angle));
    normalize(out);
    return out;
}

quat_t between_looks(const quat_t &from, const quat_t &to, float t) {
    quat_t q;
    q.slerp_generic(from, to, t);
    q.normalize();
    return q;
}

}  // namespace

animal_camera_t::~animal_camera_t() { stop(); }

void animal_camera_t::stop() {
    if (is_following())
        if (game_data_t *data = get_game_data()) data->fov = m_saved_fov;
    m_target = nullptr;
    m_round_target = nullptr;
}

// The round lets an animal at its trail's end go as soon as no eye sees it: filmed, a
// flying one would hang there in the sky for good (over the map's corner).
void animal_camera_t::let_go() {
    stop();
    auto *game = dynamic_cast<game_ctrl_u *>(get_current_ctrl());
    if (!game || game->get_view() != this) return;
    flash_cut();
    m_cut_age = 0.0f;
    game->pop_view(this);
}

void animal_camera_t::follow(ai_animal_t *animal, float height_range) {
    stop();
    m_target = animal;
    start(height_range);
}

void animal_camera_t::follow_target(animal_target_u *target, float height_range) {
    stop();
    m_round_target = target;
    start(height_range);
}

void animal_camera_t::start(float height_range) {
    if (!is_following()) return;
    m_height_range = height_range;
    game_data_t *data = get_game_data();
    m_saved_fov = data ? data->fov : NO_DATA_FOV;
    m_has_spot = false;
    // A round's target tells its pace along its trail, which it walks the way it
    // faces; of another animal nothing is known until it has been seen over an update.
    m_last_subject = subject_position();
    m_velocity = {};
    if (m_round_target) {
        vec3_t heading = subject_rotation().get_cartes();
        heading.y = 0.0f;
        if (normalize(heading) > 0.0f) m_velocity = heading * m_round_target->get_speed();
    }
    m_step = 0.0f;
    m_lift = 0.0f;
    m_look_again = 0.0f;
    m_around.forget();
    measure_subject();
    predict_way();
    refresh_neighbours();
    new_shot(false);
}

vec3_t animal_camera_t::subject_position() const {
    return m_target ? m_target->get_position() : m_round_target->get_placement().position;
}

quat_t animal_camera_t::subject_rotation() const {
    return m_target ? m_target->get_rotation() : m_round_target->get_placement().rotation;
}

vec3_t animal_camera_t::subject_head() const {
    if (!m_target) return m_middle;
    vec3_t head;
    m_target->get_head_offset(&head);
    return head;
}

// A round's target and a live animal of the AI world tell their posed bounds. Any
// other animal (or one without a model) is taken for one REFERENCE_HEIGHT high
// standing at its position, as wide as it is high, its head point inside.
void animal_camera_t::measure_subject() {
    bool measured = false;
    m_flying = false;
    if (m_round_target) {
        animal_model_inst_u *model = m_round_target->get_model();
        m_flying = model && !model->is_ground_based();
        measured = model && model->get_posed_bounds(m_bounds);
    } else if (auto *body = dynamic_cast<animal_base_t *>(m_target)) {
        measured = body->get_posed_bounds(m_bounds);
    }
    if (!measured) {
        const vec3_t feet = subject_position();
        const float half = REFERENCE_HEIGHT * 0.5f;
        aabox_t box(feet - vec3_t{half, 0.0f, half}, feet + vec3_t{half, REFERENCE_HEIGHT, half});
        box.enlarge(subject_head());
        m_bounds.clear();
        m_bounds.add(box, mat4_t::identity());
    }
    const aabox_t box = m_bounds.get_box();
    m_middle = box.get_center();
    m_subject_height = box.max.y - box.min.y;
}

// A flying animal's size is its span: seen from below, behind or ahead, its wings are
// what reads.
void animal_camera_t::scale_spots() {
    const float measure = m_flying ? lens_surroundings_t::box_reach(m_bounds.get_box()) : m_subject_height;
    const float size = std::max(measure, LEAST_HEIGHT) / REFERENCE_HEIGHT;
    const float fov = m_shot_fov > 0.0f ? m_shot_fov : NO_DATA_FOV;
    m_distance_scale = size * std::tan(REFERENCE_FOV * 0.5f * DEGREES) / std::tan(fov * 0.5f * DEGREES);
    // A long, low animal (a bear on all fours) is scaled by its length too: its nearest
    // spots keep it off the lens (LENS_SHARE of its length off its box, about half its
    // length from its middle), where most of the ring around it would be ruled out.
    const float reach = lens_surroundings_t::box_reach(m_bounds.get_box());
    m_distance_scale = std::max(m_distance_scale, (LENS_SHARE + 0.5f) * reach / min_distance);
    m_height_scale = std::min(size, 1.0f);
}

float animal_camera_t::eye_height(float draw) const {
    const float height = (draw * m_height_range + min_height) * m_height_scale;
    return std::max(height, std::min(min_height, LEAST_EYE_HEIGHT));
}

// Over the grass a small animal is seen from a little above: the eye stands as high
// over the animal's middle as the drawn slope of the look asks at that distance (the
// rise over its middle, whatever the ground under the eye).
float animal_camera_t::small_eye_height(float distance, float draw, bool steep) const {
    const float slope = steep ? between(SMALL_LOOK_HIGH, SMALL_LOOK_STEEP, draw) : between(SMALL_LOOK_LOW, SMALL_LOOK_HIGH, draw);
    return distance * slope;
}

animal_camera_t::lens_t animal_camera_t::lens() const {
    lens_t l;
    const game_data_t *data = get_game_data();
    l.fov = data ? data->view_fov() : (m_shot_kind == SHOT_ZOOMING ? m_zoom_fov : m_shot_fov);
    l.near_distance = data ? data->near_plane : 0.0f;
    l.aspect = frame_aspect();
    return l;
}

float animal_camera_t::ride_side(float draw) {
    if (draw < 0.5f) return -1.0f;
    if (draw > 0.5f) return 1.0f;
    return 0.0f;
}

void animal_camera_t::new_shot(bool flash) {
    base_ctrl_u *ctrl = get_current_ctrl();
    begin_shot(ctrl ? ctrl->get_random().rand_u(SHOT_KINDS) : SHOT_TRACKING, flash);
}

void animal_camera_t::begin_shot(uint32_t kind, bool flash) {
    if (!is_following()) return;
    m_shot_kind = kind < SHOT_KINDS ? kind : SHOT_TRACKING;
    measure_subject();
    // A zooming shot leaves the field of view narrowed: every shot starts with the
    // saved one again, or for a small animal with the longer lens.
    m_shot_fov = is_small() ? m_saved_fov * SMALL_LENS_SHARE : m_saved_fov;
    m_zoom_limit = is_small() ? ZOOM_LIMIT * SMALL_LENS_SHARE : ZOOM_LIMIT;
    if (game_data_t *data = get_game_data()) data->fov = m_shot_fov;
    m_zoom_fov = m_shot_fov;
    scale_spots();
    // The rise over the blades is the old spot's: a new one is probed without it.
    m_sight_lift = 0.0f;
    switch (m_shot_kind) {
    case SHOT_TRACKING:
    case SHOT_ZOOMING: {
        vec3_t eye;
        float lift = 0.0f, raise = 0.0f;
        const float hold = pick_spot(eye, raise, lift);
        // A cut to a spot that does not hold the animal now is worse than none: the
        // camera keeps the spot it stands on while that holds it.
        if (hold == 0.0f && m_has_spot && hold_time(m_placement.position, false) > 0.0f)
            m_shot_position = m_placement.position;
        else if (hold >= 0.0f) m_shot_position = eye, m_spot_raise = raise, m_lift = lift;
        // With no ground around the animal (open water, beyond the map's edge) the
        // camera keeps the spot it had, or stands over the animal for its first shot.
        else if (!m_has_spot) m_shot_position = subject_position() + vec3_t{0.0f, eye_height(0.0f), 0.0f};
        m_has_spot = true;
        if (m_shot_kind == SHOT_ZOOMING) zoom_step(0.0f);
        else aim(get_aim_point(), m_shot_fov);
        break;
    }
    default: {
        const float good = std::min(pick_ride(), m_pick_clean);
        // An offset that keeps no clean picture through SURE_TIME (the animal's way runs
        // through the grass or past a companion) gives way to a tracking shot's spot
        // that keeps one longer.
        if (good < SURE_TIME) {
            const vec3_t position = m_shot_position;
            const quat_t rotation = m_shot_rotation;
            const float clean = m_pick_clean, lift = m_lift;
            vec3_t eye;
            float spot_lift = 0.0f, raise = 0.0f;
            if (std::min(pick_spot(eye, raise, spot_lift), m_pick_clean) > good) {
                m_shot_kind = SHOT_TRACKING;
                m_shot_position = eye, m_spot_raise = raise, m_lift = spot_lift;
                aim(get_aim_point(), m_shot_fov);
            } else {
                m_shot_position = position, m_shot_rotation = rotation, m_pick_clean = clean, m_lift = lift;
            }
        }
        m_has_spot = true;
        break;
    }
    }
    m_shot_time = 0.0f;
    m_hidden_time = 0.0f;
    m_reframe_wait = 0.0f;
    m_shot_length = between(shot_min_time, shot_max_time, sys_rand());
    ++m_shot_count;
    cut(flash);
}

void animal_camera_t::cut(bool flash) {
    if (flash) flash_cut();
    m_cut_age = 0.0f;
    m_sight_lift = 0.0f;
    m_side_shift = {};
    m_placement = placement_t(m_shot_position, fit_look(m_shot_position, m_shot_rotation, lens()));
    ++m_cut_count;
    environment_u *environment = get_current_environment();
    sun_u *sun = environment ? environment->get_sun() : nullptr;
    // The sun's direction is the yaw -azimuth (sun_u::recompute): the camera's bearing
    // is its yaw turned the other way.
    if (sun) sun->set_azimuth(SUN_OFFSET - yaw_of(m_placement.rotation));
    refresh_frustum();
}

void animal_camera_t::flash_cut() {
    if (base_ctrl_u *ctrl = get_current_ctrl()) ctrl->flash_color(CUT_FLASH_COLOUR, -1.0f, CUT_FLASH_FADE_OUT);
}

vec3_t animal_camera_t::get_aim_point() const { return m_middle; }

vec3_t head_animal_camera_t::get_aim_point() const { return subject_head(); }

// A spot at a yaw within yaw_spread of the animal's heading and a distance (the
// settings' times the distance scale), dropped onto the ground and raised by min_height
// plus a share of the height range (both times the height scale), all spread from the
// pick's draws. Spots lie ahead of the animal more often than not, where it walks into
// the camera or past a tree. A probe that the animal, going on at its pace, passes
// nearer than NEAR_SHARE × the nearest distance within MIN_NEAR_SHOT_TIME seconds, that
// looks at it more steeply than STEEPEST_LOOK (high up a slope above it; a small
// animal's SMALL_LOOK_STEEP), or that opens on an end of it behind the map, is not
// preferred. Probes rank by how long their picture stays good (spot_rank): the first
// preferred one good over all of HOLD_TIME is taken, else the best. While none is good
// through SURE_TIME and preferred, further passes of SPOT_TRIES probe all round the
// animal (the way ahead lies behind trees, another animal stands beside it), all round
// nearer, for a small animal (it stands in a thick tuft) all round from higher up,
// looking down more steeply, and then again so with further draws, up to SMALL_PASSES
// passes for a small animal (whose spots the grass about it makes scarce) and PASSES
// for another. A small animal's probe that does not see it over the blades through
// SURE_TIME rises by the least of SIGHT_RISES that sees it longer, no higher than
// SMALL_HIGHEST over the ground. Around an animal over open water or beyond the map's
// edge no probe may ever find ground, so the picking gives up after SPOT_TRIES probes:
// -1, eye untouched (as when an animal stands at every probe).
float animal_camera_t::pick_spot(vec3_t &eye, float &raise, float &lift) {
    const vec3_t position = subject_position();
    const float heading = yaw_of(subject_rotation());
    const float nearest = NEAR_SHARE * min_distance * m_distance_scale;
    float best_hold = -1.0f, best_good = -1.0f;
    int best_rank = -1;
    const int passes = is_small() ? SMALL_PASSES : PASSES;
    const float draws[3] = {sys_rand(), sys_rand(), sys_rand()};
    bool ground = false;
    for (int i = 0; i < passes * SPOT_TRIES; ++i) {
        // Passes beyond the fourth probe all round again, as the second, the third or
        // the fourth does, with further draws of the spread.
        const int pass = i / SPOT_TRIES < 4 ? i / SPOT_TRIES : (i / SPOT_TRIES % 2 == 0 ? 1 : (is_small() ? 3 : 2));
        if (i % SPOT_TRIES == 0 && i > 0 && (!ground || best_rank == BEST_RANK)) break;
        const float spread = pass == 0 ? yaw_spread : 180.0f;
        const float yaw = heading + (2.0f * spread_draw(draws[0], i, 0) - 1.0f) * spread;
        const float near = pass == 2 ? NEARER_SHARE * min_distance : min_distance;
        const float distance = between(near, pass == 2 ? min_distance : max_distance, spread_draw(draws[1], i, 1)) * m_distance_scale;
        vec3_t spot = position + yaw_direction(yaw) * distance;
        float spot_raise = 0.0f, spot_lift = 0.0f;
        if (!place_eye(spot, spread_draw(draws[2], i, 2), spot_raise, spot_lift, pass == 3)) continue;
        ground = true;
        // A spot in an animal is never taken, whatever else holds.
        if (!lens_clear(spot, 0.0f) || !lens_clear(spot, m_step)) continue;
        const bool preferred = clearance(spot) >= nearest && !too_steep(spot) && level_enough(spot, m_middle, position.y);
        // Nothing less than the best can win: its hold is not worth testing.
        if (best_rank == BEST_RANK && !preferred) continue;
        float clean = 0.0f;
        float hold = hold_time(spot, false, true, HOLD_TIME, &clean);
        bool opens = !m_opening_hidden;
        // A small animal in the grass is looked at from as little higher as sees it over
        // the blades.
        for (const float rise : SIGHT_RISES) {
            if (!is_small() || hold >= SURE_TIME) break;
            const vec3_t higher = spot + vec3_t{0.0f, rise, 0.0f};
            if (!level_enough(higher, m_middle, position.y)) break;
            float higher_clean = 0.0f;
            if (const float h = hold_time(higher, false, true, HOLD_TIME, &higher_clean);
                std::min(h, higher_clean) > std::min(hold, clean) || (h > hold && higher_clean >= clean)) {
                spot = higher, spot_raise += rise, hold = h, clean = higher_clean, opens = !m_opening_hidden;
                break;
            }
        }
        // The whole picture clean while it holds: another animal not cut by the frame's
        // edge, the look level, the turn one the eye follows.
        const float good = std::min(hold, clean);
        const int r = spot_rank(good, preferred && opens);
        if (beats(r, good, hold, best_rank, best_good, best_hold))
            eye = spot, raise = spot_raise, lift = spot_lift, best_hold = hold, best_good = good, best_rank = r,
            m_pick_clean = clean;
        if (r == BEST_RANK && good > HOLD_TIME) break;
    }
    return best_hold;
}

// A ground-based animal's eye stands on the ground below the point, raised by an eye
// height drawn now (raise) and lifted over the grass there (lift). A flying animal's
// stands in the air level with its middle or a little above or below it, no lower
// than the least eye height over the ground.
bool animal_camera_t::place_eye(vec3_t &spot, float draw, float &raise, float &lift, bool steep) const {
    world_u *world = scene_world();
    physics_ray_hit_t hit;
    const bool ground = world && world->find_ground(hit, spot, world_u::MASK_GROUND);
    lift = 0.0f;
    if (m_flying) {
        raise = (draw - FLY_LEVEL) * FLY_RISE_SHARE * across_ground(spot, m_middle);
        spot.y = m_middle.y + raise;
        if (ground) spot.y = std::max(spot.y, hit.position.y + eye_height(0.0f));
        return true;
    }
    if (!ground) return false;
    if (is_small()) {
        // Level with the animal over the slope: the eye's height is its rise over the
        // animal's middle, kept over the ground under it; higher up a slope than the
        // animal, the spot stands too high and is not taken (level_enough). A rise that
        // would stand the eye over SMALL_HIGHEST keeps its slope from nearer, as near as
        // the spot may be; nearer than that the rise is what SMALL_HIGHEST allows.
        const float top = subject_position().y + SMALL_HIGHEST - SMALL_HEADROOM - m_middle.y;
        float across = across_ground(spot, m_middle);
        const float slope = across > 0.0f ? small_eye_height(across, draw, steep) / across : 0.0f;
        const float nearest = NEARER_SHARE * min_distance * m_distance_scale;
        const auto nearer = [&](float to) {
            vec3_t from = spot - m_middle;
            from.y = 0.0f;
            spot = m_middle + from * (to / across);
            across = to;
            return world->find_ground(hit, spot, world_u::MASK_GROUND);
        };
        if (across * slope > top && slope > 0.0f && std::max(top / slope, nearest) < across &&
            !nearer(std::max(top / slope, nearest)))
            return false;
        // Ground that rises between the animal and the spot stands the eye too high:
        // nearer, it rises less.
        for (int k = 0; k < SMALL_NEARER_TRIES && hit.position.y + eye_height(0.0f) > m_middle.y + top && across > nearest;
             ++k)
            if (!nearer(std::max(nearest, across * SMALL_NEARER_SHARE))) return false;
        const float rise = std::min(across * slope, std::max(top, 0.0f));
        raise = std::max(m_middle.y + rise - hit.position.y, eye_height(0.0f));
    } else {
        raise = eye_height(draw);
    }
    spot = hit.position + vec3_t{0.0f, raise, 0.0f};
    lift = std::max(grass_clearance(hit.position, {}) - spot.y, 0.0f);
    spot.y += lift;
    return true;
}

float animal_camera_t::clearance(const vec3_t &spot) const {
    const vec3_t from = subject_position();
    float nearest = FLT_MAX;
    for (float t = 0.0f; t <= MIN_NEAR_SHOT_TIME + 1e-3f; t += WAY_STEP)
        nearest = std::min(nearest, across_ground(spot, from + way_shift(t)));
    return nearest;
}

// The shot's draws for a riding offset (side, yaw, distance, height), again while the
// offset does not hold the animal for HOLD_TIME; ranked as pick_spot ranks its probes
// (one looking at the animal from too steep above or below only when no other holds
// it), all round the animal when none of the first holds it now.
float animal_camera_t::pick_ride() {
    const float heading = yaw_of(subject_rotation());
    float best_hold = -1.0f, best_good = -1.0f;
    int best_rank = -2;
    float best[3] = {};
    const float draws[4] = {sys_rand(), sys_rand(), sys_rand(), sys_rand()};
    for (int i = 0; i < 2 * SPOT_TRIES; ++i) {
        if (i == SPOT_TRIES && best_rank == BEST_RANK) break;
        const float spread = i < SPOT_TRIES ? yaw_spread : 180.0f;
        const float side = ride_side(spread_draw(draws[0], i, 0));
        m_ride_yaw = spread_draw(draws[1], i, 1) * spread * side + heading;
        m_ride_distance = between(min_distance, max_distance, spread_draw(draws[2], i, 2)) * m_distance_scale;
        const float height = spread_draw(draws[3], i, 3);
        m_ride_height = m_flying    ? (height - FLY_LEVEL) * FLY_RISE_SHARE * m_ride_distance
                        : is_small() ? small_eye_height(m_ride_distance, height)
                                     : eye_height(height);
        ride_step(0.0f, true);
        // An offset in an animal comes last of all.
        const bool in_lens = !lens_clear(m_shot_position, 0.0f) || !lens_clear(m_shot_position, m_step);
        float clean = 0.0f;
        const float hold = in_lens ? 0.0f : hold_time(m_shot_position, true, true, HOLD_TIME, &clean);
        const bool level = !too_steep(m_shot_position) && level_enough(m_shot_position, m_middle, subject_position().y);
        const float good = std::min(hold, clean);
        const int r = in_lens ? -1 : spot_rank(good, level && !m_opening_hidden);
        if (beats(r, good, hold, best_rank, best_good, best_hold)) {
            best_hold = hold, best_good = good, best_rank = r, m_pick_clean = clean;
            best[0] = m_ride_yaw, best[1] = m_ride_distance, best[2] = m_ride_height;
        }
        if (r == BEST_RANK && good > HOLD_TIME) break;
    }
    m_ride_yaw = best[0], m_ride_distance = best[1], m_ride_height = best[2];
    ride_step(0.0f, true);
    return best_hold;
}

bool animal_camera_t::too_steep(const vec3_t &spot) const {
    return std::fabs(m_middle.y - spot.y) > steepest_rise(across_ground(spot, m_middle));
}

// Sampled every HOLD_FINE seconds up to SURE_TIME (a tuft the animal passes hides it for
// less than a second), then every HOLD_STEP seconds: the animal's bounds where its way
// takes it (along its trail, turned as the trail turns), the eye with them when it
// rides, looked at straight from the eye; the other animals moved on along their ways.
// At every sample the whole picture is asked: the animal framed and large enough, in
// sight, no animal at the lens, none nearer cut by the frame's edge, the look level
// enough; between samples the look at it from a fixed spot turns no faster than the
// eye follows.
float animal_camera_t::hold_time(const vec3_t &eye, bool rides, bool opening, float until, float *clean) {
    const lens_t l = lens();
    float clean_until = until + HOLD_STEP;
    if (clean) *clean = clean_until;
    // The picture's faults (another animal cut by the edge, the look from above, a turn
    // faster than the eye follows) end the clean part of the hold, not the hold.
    const auto unclean = [&](float t) {
        clean_until = std::min(clean_until, t);
        if (clean) *clean = clean_until;
    };
    float reach = FLT_MAX;  // a fixed spot's, from the first sample on
    vec3_t points[BODY_SIGHT];
    vec3_t corners[posed_bounds_t::MAX_BOXES * posed_bounds_t::BOX_CORNERS];
    vec3_t look;  // a fixed spot's, turned no faster than the view may turn
    float last_t = 0.0f;
    m_opening_hidden = false;
    const float feet = subject_position().y;
    for (float t = 0.0f; t <= until + 1e-3f; t = t < SURE_TIME - 1e-3f ? t + HOLD_FINE : std::floor(t / HOLD_STEP + 1.0f) * HOLD_STEP) {
        const vec3_t shift = way_shift(t);
        const vec3_t middle = moved_point(m_middle, t);
        const vec3_t at = rides ? eye + shift : within_reach(eye, middle, reach);
        // From a fixed spot the look follows the animal no faster than the view may turn
        // (a riding eye goes along and hardly turns): an animal that runs past near the
        // spot leaves that frame.
        vec3_t straight = middle - at;
        normalize(straight);
        if (rides || t == 0.0f) look = straight;
        else look = turned_toward(look, straight, SPOT_TURN_SHARE * MAX_TURN_RATE * DEGREES * (t - last_t));
        last_t = t;
        const placement_t camera(at, look_at(at, middle, 0.0f));
        const uint32_t corner_count = moved_corners(corners, t);
        const picture_extent_t extent = picture_extent(camera, l.fov, l.aspect, l.near_distance, corners, corner_count);
        if (!extent.within(FRAME_SHARE) || extent.size_share() < RESPOT_SHARE) return t;
        const uint32_t count = body_points(points, t);
        if (!lens_clear(at, t) || !out_of_grass(at) || !body_uncovered(at, points, count, t) ||
            !body_in_sight(at, points, count))
            return t;
        if (clean_until > t) {
            const placement_t turned(at, look_at(at, at + look, 0.0f));
            // The edges as the shot's aim frames them (the aim sets the animal off the
            // middle of the picture by more than the margins), and from a fixed spot as
            // the look turned no faster than the view frames them: the view trails an
            // animal going past, and a companion beside it comes across the edge.
            const placement_t aimed(at, look_at(at, moved_point(get_aim_point(), t), l.fov));
            if (!level_enough(at, middle, feet + shift.y) || !edges_clear(aimed, l, t, EDGE_HOLD_INNER, EDGE_HOLD_OUTER) ||
                (!rides && t > 0.0f && !edges_clear(turned, l, t, EDGE_HOLD_INNER, EDGE_HOLD_OUTER)) ||
                !picture_extent(turned, l.fov, l.aspect, l.near_distance, corners, corner_count).within(FRAME_SHARE))
                unclean(t);
        }
        if (t > 0.0f) continue;
        // Each frame asks a frame's step ahead too, the body SIGHT_AHEAD on and the lens
        // LENS_AHEAD on: a spot that fails there now would be left again at the next
        // frame.
        const vec3_t step = way_shift(m_step);
        if (!lens_clear(at, m_step) || !lens_clear(at, LENS_AHEAD) ||
            !picture_extent(camera, l.fov, l.aspect, l.near_distance, m_bounds.corners, m_bounds.count, step)
                 .within(FRAME_SHARE))
            return t;
        const float soon = std::max(m_step, SIGHT_AHEAD);
        const vec3_t at_soon = rides ? at + way_shift(soon) : at;
        body_points(points, soon);
        if (!body_uncovered(at_soon, points, count, soon) || !body_in_sight(at_soon, points, count)) return t;
        // A cut should open on the whole animal: its legs not behind a rise of the
        // ground, its back not under a crown, its hindquarters not behind a tree. Spots
        // that do are preferred (m_opening_hidden); on a steep slope or among the spruces
        // of a trail's start none may, and a spot whose picture holds is then better than
        // the fault of the picture it would leave.
        vec3_t ends[4];
        for (uint32_t i = 0, n = opening ? opening_points(ends) : 0; i < n && !m_opening_hidden; ++i)
            m_opening_hidden = !sees(at, ends[i], false);
        if (!rides) reach = across_ground(eye, middle) * extent.size_share() / FOLLOW_SHARE;
    }
    return until + HOLD_STEP;
}

void animal_camera_t::predict_way() {
    const placement_t now = m_round_target ? m_round_target->get_placement() : placement_t(subject_position(), subject_rotation());
    const float yaw_now = yaw_of(now.rotation);
    for (uint32_t k = 0; k < WAY_SAMPLES; ++k) {
        const float t = float(k) * WAY_STEP;
        way_point_t &w = m_way[k];
        if (m_round_target) {
            const placement_t ahead = m_round_target->get_placement_ahead(t);
            w.shift = ahead.position - now.position;
            float turn = yaw_of(ahead.rotation) - yaw_now;
            turn -= 360.0f * std::floor((turn + 180.0f) / 360.0f);
            w.turn = turn;
        } else {
            w.shift = m_velocity * t;
            w.turn = 0.0f;
        }
    }
}

vec3_t animal_camera_t::way_shift(float t) const {
    if (!(t > 0.0f)) return {};
    const float at = t / WAY_STEP;
    const uint32_t k = std::min(uint32_t(at), WAY_SAMPLES - 2);
    return m_way[k].shift + (m_way[k + 1].shift - m_way[k].shift) * (at - float(k));
}

float animal_camera_t::way_turn(float t) const {
    if (!(t > 0.0f)) return 0.0f;
    const float at = t / WAY_STEP;
    const uint32_t k = std::min(uint32_t(at), WAY_SAMPLES - 2);
    if (at >= float(WAY_SAMPLES - 1)) return m_way[WAY_SAMPLES - 1].turn;
    return m_way[k].turn + (m_way[k + 1].turn - m_way[k].turn) * (at - float(k));
}

vec3_t animal_camera_t::moved_point(const vec3_t &p, float t) const {
    const vec3_t shift = way_shift(t);
    const float turn = way_turn(t);
    if (turn == 0.0f) return p + shift;
    const vec3_t pivot = subject_position();
    const vec3_t off = p - pivot;
    // A turn of the yaw by a about the vertical through the animal's position, the way
    // its heading (ypr_t's direction) turns.
    const vec3_t heading = yaw_direction(turn);
    const vec3_t ahead = yaw_direction(0.0f);
    const float c = dot(heading, ahead);
    const float sn = ahead.x * heading.z - ahead.z * heading.x;
    const vec3_t turned{c * off.x - sn * off.z, off.y, sn * off.x + c * off.z};
    return pivot + turned + shift;
}

uint32_t animal_camera_t::moved_corners(vec3_t *out, float t) const {
    for (uint32_t i = 0; i < m_bounds.count; ++i) out[i] = moved_point(m_bounds.corners[i], t);
    return m_bounds.count;
}

bool animal_camera_t::edges_clear(const placement_t &camera, const lens_t &l, float t, float inner, float outer) const {
    const float own = length(m_middle + way_shift(t) - camera.position);
    const float tangent = std::tan(l.fov * 0.5f * DEGREES);
    for (uint32_t k = 0; k < m_around.get_count(); ++k) {
        const lens_surroundings_t::neighbour_t &n = m_around.get(k);
        const vec3_t move = n.moved(t);
        if (!(length(n.box.get_center() + move - camera.position) < own)) continue;
        bool behind = false, inside = false, within = true;
        float left = FLT_MAX, right = -FLT_MAX, bottom = FLT_MAX, top = -FLT_MAX;
        for (uint32_t i = 0; i < n.bounds.count; ++i) {
            const vec3_t local = camera.rotation.inverse_rotate(n.bounds.corners[i] + move - camera.position);
            const float depth = -local.z;
            if (!(depth > l.near_distance)) {
                behind = true;
                continue;
            }
            const float x = local.x / (depth * tangent), y = local.y * l.aspect / (depth * tangent);
            left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
            inside = inside || (std::fabs(x) < outer && std::fabs(y) < outer);
            within = within && std::fabs(x) <= inner && std::fabs(y) <= inner;
        }
        const bool overlaps = !behind && left < outer && right > -outer && bottom < outer && top > -outer;
        if ((overlaps || inside) && (behind || !within)) return false;
    }
    return true;
}

bool animal_camera_t::level_enough(const vec3_t &eye, const vec3_t &middle, float feet) const {
    if (m_flying) return true;
    const float across = across_ground(eye, middle);
    if (eye.y - middle.y > steepest_rise(across) + 1e-4f) return false;
    return !is_small() || eye.y - feet <= SMALL_HIGHEST;
}

void animal_camera_t::cap_turn(const quat_t &from, float dt) {
    if (!(m_cut_age > 0.0f) || !(dt > 0.0f)) return;
    const float cosine = std::min(std::fabs(from.dot(m_placement.rotation)), 1.0f);
    const float turn = 2.0f * std::acos(cosine);
    const float most = MAX_TURN_RATE * dt * DEGREES;
    if (!(turn > most)) return;
    const quat_t wanted = m_placement.rotation;
    m_placement.rotation.slerp_generic(from, wanted, most / turn);
    m_placement.rotation.normalize();
    // The animal stays whole in the picture all the same: where the held turn would cut
    // it by the frame's edge, the view turns on just as far as keeps it in (a swing the
    // spots are picked to spare, never a lost animal).
    const lens_t l = lens();
    const vec3_t ahead = way_shift(m_step);
    const auto fits = [&](const quat_t &look) {
        const placement_t camera(m_placement.position, look);
        for (const vec3_t &shift : {vec3_t{}, ahead})
            if (!picture_extent(camera, l.fov, l.aspect, l.near_distance, m_bounds.corners, m_bounds.count, shift)
                     .within(IN_PICTURE_SHARE))
                return false;
        return true;
    };
    if (fits(m_placement.rotation) || !fits(wanted)) return;
    const quat_t held = m_placement.rotation;
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < FIT_STEPS; ++i) {
        const float mid = 0.5f * (lo + hi);
        (fits(between_looks(held, wanted, mid)) ? hi : lo) = mid;
    }
    m_placement.rotation = between_looks(held, wanted, hi);
}

uint32_t animal_camera_t::opening_points(vec3_t *out) const {
    const vec3_t up{0.0f, OPEN_SIGHT_SHARE * m_subject_height, 0.0f};
    out[0] = m_middle - up;
    out[1] = m_middle + up;
    vec3_t heading = subject_rotation().get_cartes();
    heading.y = 0.0f;
    if (!(normalize(heading) > 0.0f)) return 2;
    float front = 0.0f, back = 0.0f;
    for (uint32_t i = 0; i < m_bounds.count; ++i) {
        const float along = dot(m_bounds.corners[i] - m_middle, heading);
        front = std::max(front, along), back = std::min(back, along);
    }
    out[2] = m_middle + heading * (OPEN_SIGHT_SHARE * 2.0f * front);
    out[3] = m_middle + heading * (OPEN_SIGHT_SHARE * 2.0f * back);
    return 4;
}

// Looking straight at p from a point, the frame is turned by yaw and pitch in proportion
// to the field of view, so the animal sits off the centre by a share of the frame. The
// turn is added to the look's yaw and pitch, so the horizon stays level.
quat_t animal_camera_t::look_at(const vec3_t &from, const vec3_t &p, float fov) {
    ypr_t look;
    look.set_direction(p - from);
    look.yaw += AIM_YAW_SHARE * fov;
    look.pitch += AIM_PITCH_SHARE * fov;
    look.roll = 0.0f;
    quat_t rotation;
    rotation.set(look);
    return rotation;
}

void animal_camera_t::aim(const vec3_t &p, float fov) { m_shot_rotation = look_at(m_shot_position, p, fov); }

// The lens closes only as far as the frame, looked at straight from where the camera
// stands and from its spot, still holds the whole animal: one standing near the spot
// would otherwise be zoomed out of the frame. An animal that comes nearer opens it
// again, as far as the frame needs (found by halving), up to the shot's own.
void animal_camera_t::zoom_step(float dt) {
    const lens_t l = lens();
    const vec3_t ahead = way_shift(m_step);
    const auto holds_at = [&](float fov) {
        for (const vec3_t &eye : {m_placement.position, m_shot_position}) {
            const placement_t camera(eye, look_at(eye, m_middle + ahead * 0.5f, 0.0f));
            for (const vec3_t &shift : {vec3_t{}, ahead})
                if (!picture_extent(camera, fov, l.aspect, l.near_distance, m_bounds.corners, m_bounds.count, shift)
                         .within(FRAME_SHARE))
                    return false;
        }
        return true;
    };
    // Nor does it close so far that another animal nearer the lens, wholly in the
    // picture, comes across its edge.
    const auto edges_at = [&](float fov) {
        return edges_clear(m_placement, lens_t{fov, l.aspect, l.near_distance}, m_step, EDGE_HOLD_INNER, EDGE_HOLD_OUTER);
    };
    const float k = dt * 0.5f;
    const float closer = std::max((1.0f - k) * m_zoom_fov + k * m_zoom_limit, m_zoom_limit);
    if (closer < m_zoom_fov && holds_at(closer) && (edges_at(closer) || !edges_at(m_zoom_fov))) {
        m_zoom_fov = closer;
    } else if (dt > 0.0f && m_zoom_fov < m_shot_fov && !holds_at(m_zoom_fov)) {
        float lo = m_zoom_fov, hi = m_shot_fov;
        if (holds_at(hi))
            for (int i = 0; i < FIT_STEPS; ++i) {
                const float mid = 0.5f * (lo + hi);
                (holds_at(mid) ? hi : lo) = mid;
            }
        m_zoom_fov = hi;
    }
    if (game_data_t *data = get_game_data()) data->fov = m_zoom_fov;
    aim(get_aim_point(), m_zoom_fov);
}

// The offset is fixed in the world (yaw and distance from the animal's position), so the
// camera rides along as the animal moves; over ground it holds ride_height above it,
// lifted over the grass on its way (at once for a probe), and a flying animal's
// camera rides ride_height above its middle.
void animal_camera_t::ride_step(float dt, bool at_once) {
    m_shot_position = subject_position() + yaw_direction(m_ride_yaw) * m_ride_distance;
    physics_ray_hit_t hit;
    world_u *world = scene_world();
    const bool ground = world && world->find_ground(hit, m_shot_position, world_u::MASK_GROUND);
    if (m_flying) {
        m_shot_position.y = m_middle.y + m_ride_height;
        if (ground) m_shot_position.y = std::max(m_shot_position.y, hit.position.y + eye_height(0.0f));
    } else if (ground) {
        // A small animal's riding eye keeps its rise over the animal's middle, over
        // the ground under it.
        const float raise =
            is_small() ? std::max(m_middle.y + m_ride_height - hit.position.y, eye_height(0.0f)) : m_ride_height;
        m_shot_position = hit.position + vec3_t{0.0f, raise, 0.0f};
        m_shot_position.y = lifted(hit.position, raise, way_shift(LIFT_AHEAD), dt, at_once) + m_sight_lift;
    }
    aim(get_aim_point(), m_shot_fov);
}

float animal_camera_t::lifted(const vec3_t &ground, float raise, const vec3_t &move, float dt, bool at_once) {
    const float need = std::max(grass_clearance(ground, move) - ground.y - raise, 0.0f);
    if (at_once) m_lift = need;
    else if (need > m_lift) m_lift = std::min(need, m_lift + LIFT_RATE * dt);
    else m_lift = std::max(need, m_lift - LIFT_FALL_SHARE * LIFT_RATE * dt);
    return ground.y + raise + m_lift;
}

bool animal_camera_t::clear_line(const vec3_t &eye, const vec3_t &point) {
    world_u *world = scene_world();
    return !world || !world->sight_blocked(eye, point);
}

bool animal_camera_t::frames_animal(const placement_t &camera, const lens_t &l) const {
    for (const vec3_t &shift : {vec3_t{}, way_shift(m_step)}) {
        const picture_extent_t extent =
            picture_extent(camera, l.fov, l.aspect, l.near_distance, m_bounds.corners, m_bounds.count, shift);
        if (!extent.within(FRAME_SHARE) || extent.size_share() < RESPOT_SHARE) return false;
    }
    return true;
}

// The aim's offsets and the eased look's lag may push a large animal's bounds out of
// the frame: the look then turns toward the one straight at the middle of the bounds,
// as far as it takes (found by halving the turn). When even that look does not hold
// them, the animal is too near for the frame from here, and the camera reframes.
quat_t animal_camera_t::fit_look(const vec3_t &eye, const quat_t &rotation, const lens_t &l) const {
    const vec3_t ahead = way_shift(m_step);
    auto fits = [&](const quat_t &look) {
        const placement_t camera(eye, look);
        for (const vec3_t &shift : {vec3_t{}, ahead})
            if (!picture_extent(camera, l.fov, l.aspect, l.near_distance, m_bounds.corners, m_bounds.count, shift)
                     .within(FRAME_SHARE))
                return false;
        return true;
    };
    if (fits(rotation)) return rotation;
    const quat_t straight = look_at(eye, m_middle + ahead * 0.5f, 0.0f);
    if (!fits(straight)) return straight;
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < FIT_STEPS; ++i) {
        const float mid = 0.5f * (lo + hi);
        (fits(between_looks(rotation, straight, mid)) ? hi : lo) = mid;
    }
    return between_looks(rotation, straight, hi);
}

// The share falls about as the distance grows: the spot moves across the ground toward
// the animal by as much as brings it back to FOLLOW_SHARE, and stays its height above
// the ground there (lifted over the grass on its way), or for a flying animal its
// height above the animal's middle.
void animal_camera_t::keep_up(const lens_t &l, float dt) {
    const float share =
        picture_extent(m_placement, l.fov, l.aspect, l.near_distance, m_bounds.corners, m_bounds.count).size_share();
    if (!(share > 0.0f)) return;
    const float across = across_ground(m_shot_position, m_middle);
    vec3_t moved = m_shot_position;
    if (share < FOLLOW_SHARE) {
        moved = within_reach(m_shot_position, m_middle, across * share / FOLLOW_SHARE);
    } else if (!m_flying && across > 0.0f && !level_enough(m_shot_position, m_middle, subject_position().y)) {
        // An animal that came near below the eye is looked down on too steeply: the
        // spot backs away across the ground until the look is level enough again.
        const float rise = m_shot_position.y - m_middle.y;
        const float wanted = rise / (is_small() ? SMALL_LOOK_STEEP : STEEPEST_LOOK);
        vec3_t away = m_shot_position - m_middle;
        away.y = 0.0f;
        if (wanted > across) moved = m_shot_position + away * ((wanted - across) / across);
    }
    if (across_ground(moved, m_shot_position) <= 0.0f) return;
    // No faster than the animal goes: the camera glides after it, never jumps.
    const float most = (KEEP_UP_SHARE * std::hypot(m_velocity.x, m_velocity.z) + KEEP_UP_SPEED) * dt;
    moved = m_shot_position + (moved - m_shot_position) * std::min(1.0f, most / std::max(across_ground(m_shot_position, moved), 1e-6f));
    physics_ray_hit_t hit;
    world_u *world = scene_world();
    const bool ground = world && world->find_ground(hit, moved, world_u::MASK_GROUND);
    if (m_flying) {
        moved.y = m_middle.y + m_spot_raise;
        if (ground) moved.y = std::max(moved.y, hit.position.y + eye_height(0.0f));
    } else if (ground) {
        moved.y = lifted(hit.position, m_spot_raise, way_shift(LIFT_AHEAD), dt, false);
    }
    m_placement.position += moved - m_shot_position;
    m_shot_position = moved;
}

bool animal_camera_t::reframe(float beat, bool picture) {
    if (m_reframe_wait > 0.0f || m_cut_age < CUT_GAP) return false;
    const vec3_t position = m_shot_position;
    const quat_t rotation = m_shot_rotation;
    const float ride[3] = {m_ride_yaw, m_ride_distance, m_ride_height};
    const float lift = m_lift, sight_lift = m_sight_lift;
    scale_spots();
    m_sight_lift = 0.0f;
    // A zooming shot's new spot opens on the shot's own lens and closes again from
    // there: its distances are those of that lens, and a large animal overflows the
    // narrowed one from most of them.
    const float zoom = m_zoom_fov;
    const auto set_zoom = [&](float fov) {
        m_zoom_fov = fov;
        if (game_data_t *data = get_game_data()) data->fov = fov;
    };
    if (m_shot_kind == SHOT_ZOOMING) set_zoom(m_shot_fov);
    bool found = false;
    // For a fault of the picture alone (or one known to come) only a spot whose picture
    // stays clean longer is worth the cut.
    const auto better = [&](float hold) { return picture ? std::min(hold, m_pick_clean) > beat : hold > beat; };
    const auto spot = [&] {
        vec3_t eye;
        float raise = 0.0f, spot_lift = 0.0f;
        if (!better(pick_spot(eye, raise, spot_lift))) return false;
        m_shot_position = eye;
        m_spot_raise = raise;
        m_lift = spot_lift;
        aim(get_aim_point(), m_shot_kind == SHOT_ZOOMING ? m_zoom_fov : m_shot_fov);
        return true;
    };
    // Where no offset of a riding shot holds the picture, a spot of a tracking shot may
    // (the way ahead runs behind a tree or past a companion): the shot goes on as one.
    if (m_shot_kind == SHOT_RIDING) {
        found = better(pick_ride());
        if (!found && spot()) found = true, m_shot_kind = SHOT_TRACKING;
    } else {
        found = spot();
    }
    if (!found) {
        m_shot_position = position;
        m_shot_rotation = rotation;
        m_ride_yaw = ride[0], m_ride_distance = ride[1], m_ride_height = ride[2];
        m_lift = lift;
        m_sight_lift = sight_lift;
        if (m_shot_kind == SHOT_ZOOMING) set_zoom(zoom);
        m_reframe_wait = REFRAME_PAUSE;
        return false;
    }
    cut(true);
    return true;
}

void animal_camera_t::update(float dt) {
    // A target out of the scene's target list may be gone already: the list is asked
    // by its address alone. A land animal at its trail's end waits there and is filmed
    // on; a flying one cannot wait in the air, and the round lets it go only unseen: it
    // is let go once the cut before is CUT_GAP old.
    if (m_round_target) {
        base_ctrl_u *ctrl = get_current_ctrl();
        if (!ctrl || !ctrl->get_targets().contains(static_cast<hit_receiver_t *>(m_round_target)) ||
            (m_flying && m_round_target->reached_trail_end() && m_cut_age + dt >= CUT_GAP))
            let_go();
    }
    if (!is_following()) return;
    const vec3_t eye_before = m_placement.position, middle_before = m_middle;
    const quat_t look_before = m_placement.rotation;
    m_cut_age += dt;
    const vec3_t now = subject_position();
    if (dt > 0.0f) {
        m_velocity = (now - m_last_subject) * (1.0f / dt);
        m_step = dt;
    }
    m_last_subject = now;
    measure_subject();
    predict_way();
    refresh_neighbours();
    const vec3_t spot = m_shot_position;
    switch (m_shot_kind) {
    case SHOT_TRACKING: aim(get_aim_point(), m_shot_fov); break;
    case SHOT_ZOOMING: zoom_step(dt); break;
    default: ride_step(dt, false); break;
    }
    // A fixed spot's eye that finds itself among the blades rises over them.
    if (m_shot_kind != SHOT_RIDING && !m_flying && !out_of_grass(m_shot_position)) {
        physics_ray_hit_t hit;
        world_u *world = scene_world();
        if (world && world->find_ground(hit, m_shot_position, world_u::MASK_GROUND))
            m_shot_position.y = std::max(m_shot_position.y, lifted(hit.position, m_spot_raise, {}, dt, false));
    }
    // The camera rides along with a spot that moves with the animal and moves toward
    // the spot slowly, but looks at the animal from where it is: trailing a riding spot,
    // or aimed from a spot it has not reached yet, a walking animal would come too near
    // or leave the frame.
    m_placement.position += m_shot_position - spot;
    m_placement.position = lerp(m_placement.position, m_shot_position, std::min(dt * MOVE_RATE, 1.0f));
    const float fov = m_shot_kind == SHOT_ZOOMING ? m_zoom_fov : m_shot_fov;
    turn_toward(look_at(m_placement.position, get_aim_point(), fov), dt, fov);
    const lens_t l = lens();
    m_placement.rotation = fit_look(m_placement.position, m_placement.rotation, l);
    // No faster than the eye follows: an animal the held turn loses from the frame is
    // reframed (below) rather than swung after.
    cap_turn(look_before, dt);
    if (m_shot_kind != SHOT_RIDING) keep_up(l, dt);
    // The body is looked at a little ahead (SIGHT_AHEAD; the animal moves on after the
    // camera in the same frame), from where the eye will be then: nothing of the map,
    // no blade and no other animal before it; the eye rises over blades on the way.
    // Its middle seen a frame's step ahead (a small animal's over the blades too)
    // keeps the shot going.
    // The body as the frame shows it (the animal moves on after the camera in the same
    // frame) and a little ahead.
    body_view_t views[2];
    const float times[2] = {m_step, std::max(m_step, SIGHT_AHEAD)};
    for (int i = 0; i < 2; ++i) {
        const vec3_t ahead = way_shift(times[i]);
        views[i].eye = m_placement.position + (m_shot_kind == SHOT_RIDING ? ahead : vec3_t{});
        views[i].count = body_points(views[i].points, times[i]);
    }
    bool body_seen = true;
    if (m_flying) {
        for (const body_view_t &v : views) body_seen = body_seen && body_in_sight(v.eye, v.points, v.count);
    } else {
        const float before = m_placement.position.y;
        body_seen = lift_over_blades(views, 2, dt);
        // The rise moved the eye.
        for (body_view_t &v : views) v.eye.y += m_placement.position.y - before;
    }
    bool uncovered = true;
    for (int i = 0; i < 2; ++i) uncovered = uncovered && body_uncovered(views[i].eye, views[i].points, views[i].count, times[i]);
    const vec3_t eye = m_placement.position;
    const bool seen = sees(eye, m_middle + way_shift(m_step), true);
    m_hidden_time = seen ? 0.0f : m_hidden_time + dt;
    m_shot_time += dt;
    m_reframe_wait -= dt;
    const float distance = length(now - m_shot_position);
    const bool too_near =
        distance < NEAR_SHARE * min_distance * m_distance_scale && m_shot_time >= MIN_NEAR_SHOT_TIME;
    if ((m_hidden_time > HIDDEN_LIMIT || too_near || m_shot_time > m_shot_length) && m_cut_age >= CUT_GAP) {
        new_shot(true);
        return;
    }
    // Nothing comes into the lens: no animal as it stands, a frame's step on or a
    // little further along its way, and no plant.
    // The whole picture: no animal nearer than the filmed one cut by the frame's edge,
    // the look from near the animal's own eye level.
    const bool lens_ok = lens_clear(eye, 0.0f) && lens_clear(eye, m_step) && lens_clear(eye, LENS_AHEAD);
    const bool holds = body_seen && uncovered && frames_animal(m_placement, l) && lens_ok && out_of_grass(eye);
    const bool clean = edges_clear(m_placement, l, m_step, EDGE_INNER, EDGE_OUTER) &&
                       level_enough(eye, m_middle, subject_position().y);
    // What fails within the cut gap is known from the animals' ways: such a spot is left
    // as soon as the gap allows, for one that holds (and keeps its picture clean) longer.
    float beat = 0.0f;
    bool known = false;
    m_look_again -= dt;
    if (holds && clean && m_look_again <= 0.0f && m_cut_age >= CUT_GAP && m_reframe_wait <= 0.0f) {
        m_look_again = LOOK_AGAIN;
        float clean_for = 0.0f;
        const float soon = std::min(hold_time(eye, m_shot_kind == SHOT_RIDING, false, CUT_GAP, &clean_for), clean_for);
        if (soon <= CUT_GAP) known = true, beat = soon;
    }
    if ((!holds || !clean || known) && reframe(beat, holds)) return;
    // An animal at the lens now is stepped away from at once; one that comes there
    // LENS_AHEAD on, glided away from.
    // Within CUT_GAP of the cut before, a step that would jump (a cut) glides instead, as
    // far as a frame takes it without reading as a jump.
    if (!lens_clear(eye, 0.0f) || !lens_clear(eye, m_step)) step_aside(m_cut_age < CUT_GAP ? STEP_ASIDE_GLIDE : FLT_MAX);
    else if (!lens_ok) step_aside(STEP_ASIDE_SPEED * dt);
    glide_from(eye_before, middle_before);
    cap_turn(look_before, dt);
    refresh_frustum();
}

// Between cuts the eye moves no more than STEP_ASIDE_GLIDE a frame beyond what its
// animal moved: a larger move reads as a cut, and the next cut would come soon after.
void animal_camera_t::glide_from(const vec3_t &eye_before, const vec3_t &middle_before) {
    if (!(m_cut_age > 0.0f)) return;
    const vec3_t beyond = (m_placement.position - eye_before) - (m_middle - middle_before);
    const float moved = length(beyond);
    if (!(moved > STEP_ASIDE_GLIDE)) return;
    const vec3_t back = beyond * (STEP_ASIDE_GLIDE / moved - 1.0f);
    m_placement.position += back;
    m_shot_position += back;
    m_placement.rotation = fit_look(m_placement.position, m_placement.rotation, lens());
}

// ---- what stands at the lens ----

void animal_camera_t::refresh_neighbours() {
    const void *self = m_target ? static_cast<const void *>(m_target) : static_cast<const void *>(m_round_target);
    m_around.refresh(is_following() ? self : nullptr, is_following() ? subject_position() : vec3_t{},
                     m_placement.position, NEIGHBOUR_RANGE, m_step, REFERENCE_HEIGHT);
}

bool animal_camera_t::lens_clear(const vec3_t &eye, float t) const {
    const aabox_t own = m_bounds.get_box();
    const vec3_t shift = way_shift(t);
    if (lens_surroundings_t::box_distance(eye, aabox_t(own.min + shift, own.max + shift)) < LENS_SHARE * lens_surroundings_t::box_reach(own)) return false;
    return m_around.clear_of(eye, t, LENS_SHARE);
}

// The eye is moved straight away from the nearest box that comes into the lens, across
// the ground, as far as keeps every animal off; the spot (a riding shot's offset) goes
// with it.
void animal_camera_t::step_aside(float most) {
    const vec3_t eye = m_placement.position;
    aabox_t worst = m_bounds.get_box();
    float worst_gap = lens_surroundings_t::box_distance(eye, worst) - LENS_SHARE * lens_surroundings_t::box_reach(worst);
    for (uint32_t i = 0; i < m_around.get_count(); ++i) {
        const lens_surroundings_t::neighbour_t &n = m_around.get(i);
        const float gap = lens_surroundings_t::box_distance(eye, n.box) - LENS_SHARE * n.reach;
        if (gap < worst_gap) worst_gap = gap, worst = n.box;
    }
    vec3_t away = eye - worst.get_center();
    away.y = 0.0f;
    if (!(normalize(away) > 0.0f)) {
        away = -m_placement.rotation.get_cartes();
        away.y = 0.0f;
        if (!(normalize(away) > 0.0f)) return;
    }
    vec3_t moved = eye;
    const float ahead = most < FLT_MAX ? LENS_AHEAD : m_step;
    for (int i = 0; i < STEP_ASIDE_TRIES && !(lens_clear(moved, 0.0f) && lens_clear(moved, ahead)); ++i)
        moved += away * STEP_ASIDE_STEP;
    if (length(moved - eye) > most) moved = eye + away * most;
    // Over the ground the eye keeps its height above it.
    world_u *world = scene_world();
    physics_ray_hit_t below, there;
    if (world && world->find_ground(below, eye, world_u::MASK_GROUND) &&
        world->find_ground(there, moved, world_u::MASK_GROUND))
        moved.y += there.position.y - below.position.y;
    vec3_t delta = moved - eye;
    // A glide keeps to its pace up a slope too.
    if (most < FLT_MAX && length(delta) > most) delta *= most / length(delta);
    moved = eye + delta;
    m_placement.position = moved;
    m_shot_position += delta;
    // Only a step unbounded by a glide's pace may cut: a glide held to exactly
    // STEP_ASIDE_GLIDE measures a hair over it.
    if (most == FLT_MAX && length(delta) > STEP_ASIDE_GLIDE) {
        flash_cut();
        m_cut_age = 0.0f;
        ++m_cut_count;
    }
    if (m_shot_kind == SHOT_RIDING) {
        const vec3_t offset = m_shot_position - subject_position();
        m_ride_distance = std::hypot(offset.x, offset.z);
        ypr_t bearing;
        bearing.set_direction(vec3_t{offset.x, 0.0f, offset.z});
        if (m_ride_distance > 0.0f) m_ride_yaw = bearing.yaw;
    }
    m_placement.rotation = fit_look(m_placement.position, m_placement.rotation, lens());
}

float animal_camera_t::steepest_rise(float across) const {
    return across * (is_small() ? SMALL_LOOK_STEEP : STEEPEST_LOOK);
}

// Tried from the eye as it stands: the least rise of SIGHT_RISES over it that clears the
// blades, or one SIGHT_RISES step lower while nothing is in the way there. The eye moves
// toward the height chosen at SIGHT_RISE_RATE, and the spot and the camera with it.
bool animal_camera_t::lift_over_blades(const body_view_t *views, uint32_t view_count, float dt) {
    const auto clear_from = [&](float rise) {
        for (uint32_t i = 0; i < view_count; ++i)
            if (!body_in_sight(views[i].eye + vec3_t{0.0f, rise, 0.0f}, views[i].points, views[i].count)) return false;
        return true;
    };
    const vec3_t &eye = views[0].eye;
    float highest = m_middle.y + steepest_rise(across_ground(eye, m_middle)) - (eye.y - m_sight_lift);
    if (is_small()) highest = std::min(highest, subject_position().y + SMALL_HIGHEST - (eye.y - m_sight_lift));
    const bool seen = clear_from(0.0f);
    if (seen && !(m_sight_lift > 0.0f)) return true;
    float target = m_sight_lift;
    if (!seen) {
        bool cleared = false;
        for (const float rise : SIGHT_RISES) {
            if (m_sight_lift + rise > highest) break;
            if (clear_from(rise)) {
                target = m_sight_lift + rise;
                cleared = true;
                break;
            }
        }
        // A small animal's eye that may rise no further looks past the blades from a
        // little aside, gliding there no faster than the view follows.
        if (!cleared && is_small() && dt > 0.0f && side_step(views, view_count, dt)) return true;
    } else if (m_sight_lift > 0.0f) {
        const float lower = std::min(SIGHT_RISES[0], m_sight_lift);
        if (clear_from(-lower)) target = m_sight_lift - lower;
    }
    const float rate = SIGHT_RISE_RATE * dt;
    const float lift = target > m_sight_lift ? std::min(target, m_sight_lift + rate)
                                             : std::max(target, m_sight_lift - LIFT_FALL_SHARE * rate);
    const float delta = lift - m_sight_lift;
    m_sight_lift = lift;
    m_shot_position.y += delta;
    m_placement.position.y += delta;
    return delta == 0.0f ? seen : clear_from(delta);
}

bool animal_camera_t::side_step(const body_view_t *views, uint32_t view_count, float dt) {
    vec3_t across = views[0].eye - m_middle;
    across = vec3_t{-across.z, 0.0f, across.x};
    if (!(normalize(across) > 0.0f)) return false;
    for (const float side : SIDE_STEPS) {
        const vec3_t shift = across * side;
        if (length(m_side_shift + shift) > SIDE_STEP_MOST + 1e-3f) continue;
        bool clear = true;
        for (uint32_t i = 0; i < view_count && clear; ++i)
            clear = body_in_sight(views[i].eye + shift, views[i].points, views[i].count);
        if (!clear || !out_of_grass(views[0].eye + shift) || !lens_clear(views[0].eye + shift, 0.0f) ||
            !lens_clear(views[0].eye + shift, LENS_AHEAD))
            continue;
        const float most = SIDE_STEP_SPEED * dt;
        const vec3_t step = std::fabs(side) > most ? shift * (most / std::fabs(side)) : shift;
        m_shot_position += step;
        m_placement.position += step;
        m_side_shift += step;
        return std::fabs(side) <= most;
    }
    return false;
}

bool animal_camera_t::out_of_grass(const vec3_t &eye) {
    return lens_surroundings_t::out_of_grass(eye, GRASS_TEST_SHARE * GRASS_MARGIN);
}

float animal_camera_t::grass_clearance(const vec3_t &ground, const vec3_t &move) {
    return lens_surroundings_t::grass_clearance(ground, move, GRASS_MARGIN, GRASS_COLUMN);
}

bool animal_camera_t::sees(const vec3_t &eye, const vec3_t &point, bool grass) const {
    if (!clear_line(eye, point)) return false;
    return !grass || !is_small() || !lens_surroundings_t::blade_on_line(eye, point);
}

uint32_t animal_camera_t::body_points(vec3_t *out, float t) const {
    uint32_t n = m_bounds.body_points(out);
    out[n++] = m_middle;
    for (uint32_t i = 0; i < n; ++i) out[i] = moved_point(out[i], t);
    return n;
}

bool animal_camera_t::body_in_sight(const vec3_t &eye, const vec3_t *points, uint32_t count) const {
    world_u *world = scene_world();
    if (world && world->sight_blocked(eye, points, count)) return false;
    const uint32_t body = count > 0 ? std::min(count - 1, BODY_SIGHT - 1) : 0;
    if (body == 0) return true;
    const auto at_least = [](float share, uint32_t n) { return uint32_t(std::ceil(share * float(n) - 1e-4f)); };
    // The plants it stands in (their boxes meet its own, where the points are) are the
    // grass that hides it as it hides it from the hunter.
    aabox_t box = m_bounds.get_box();
    const vec3_t shift = count > body ? points[body] - m_middle : vec3_t{};
    box = aabox_t(box.min + shift, box.max + shift);
    if (is_small() && lens_surroundings_t::bladed_lines(eye, points, body, at_least(HIDDEN_SHARE, body), &box) >=
                          at_least(HIDDEN_SHARE, body))
        return false;
    const float standing = STANDING_SHARE * lens_surroundings_t::box_reach(m_bounds.get_box());
    vec3_t short_of[BODY_SIGHT];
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
bool animal_camera_t::body_uncovered(const vec3_t &eye, const vec3_t *points, uint32_t count, float t) const {
    const uint32_t body = count > 0 ? count - 1 : 0;
    return body == 0 || float(m_around.covered_points(eye, points, body, t)) < COVER_SHARE * float(body);
}

// The look is eased, so that the frame does not shake with the head, but its lag is
// bounded: eased alone (3 dt a frame) it trails an animal crossing near the camera by
// more than half the frame.
void animal_camera_t::turn_toward(const quat_t &look, float dt, float fov) {
    const quat_t turned = m_placement.rotation;
    m_placement.rotation.slerp_generic(turned, look, std::min(dt * TURN_RATE, 1.0f));
    m_placement.rotation.normalize();
    const float cosine = std::min(std::fabs(m_placement.rotation.dot(look)), 1.0f);
    const float lag = 2.0f * std::acos(cosine);
    const float max_lag = MAX_LAG_SHARE * fov * DEGREES;
    if (lag > max_lag) {
        const quat_t eased = m_placement.rotation;
        m_placement.rotation.slerp_generic(look, eased, max_lag / lag);
        m_placement.rotation.normalize();
    }
}

bool animal_camera_t::picture_extent_t::within(float share) const {
    return in_front && left >= -share && right <= share && bottom >= -share && top <= share;
}

animal_camera_t::picture_extent_t animal_camera_t::picture_extent(const placement_t &camera, float fov, float aspect,
                                                                  float near_distance, const vec3_t *points,
                                                                  uint32_t count, const vec3_t &shift) {
    picture_extent_t e;
    if (count == 0) return e;
    const float tangent = std::tan(fov * 0.5f * DEGREES);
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

float animal_camera_t::frame_aspect() {
    if (const game_process_t *process = get_game_process()) {
        const viewport_t &scene = process->get_scene_viewport();
        if (scene.width() > 0.0f && scene.height() > 0.0f) return scene.aspect();
    }
    return layout_viewports(DEFAULT_SCREEN_WIDTH, DEFAULT_SCREEN_HEIGHT, 1.0f).scene.aspect();
}

void animal_camera_t::refresh_frustum() {
    if (const game_data_t *data = get_game_data()) data->apply_view(m_frustum);
    m_frustum.update(m_placement.position, m_placement.rotation);
}

}  // namespace quarn
