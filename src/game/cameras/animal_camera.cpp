#include "game/cameras/animal_camera.h"

#include <algorithm>
#include <cmath>

#include "game/ai/animals/animal_model_inst.h"
#include "game/ai/animals/animal_target.h"
#include "game/ai/mind/ai_animal.h"
#include "game/game_data.h"
#include "game/process/game_process.h"
#include "game/process/viewport.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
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

}  // namespace

animal_camera_t::~animal_camera_t() { stop(); }

void animal_camera_t::stop() {
    if (is_following())
        if (game_data_t *data = get_game_data()) data->fov = m_saved_fov;
    m_target = nullptr;
    m_round_target = nullptr;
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
    // Nothing is known of the animal's pace until it has been seen over an update.
    m_last_subject = subject_position();
    m_velocity = {};
    new_shot(false);
}

vec3_t animal_camera_t::subject_position() const {
    return m_target ? m_target->get_position() : m_round_target->get_placement().position;
}

quat_t animal_camera_t::subject_rotation() const {
    return m_target ? m_target->get_rotation() : m_round_target->get_placement().rotation;
}

vec3_t animal_camera_t::subject_head() const {
    if (!m_target) return subject_body();
    vec3_t head;
    m_target->get_head_offset(&head);
    return head;
}

// An animal of the AI world stands on its feet: half-way to its head. A target's model
// keeps the sphere around its body from its last draw (none before the first).
vec3_t animal_camera_t::subject_body() const {
    if (m_target) return (m_target->get_position() + subject_head()) * 0.5f;
    const animal_model_inst_u *model = m_round_target->get_model();
    if (model && model->get_world_sphere().radius > 0.0f) return model->get_world_sphere().center;
    return m_round_target->get_placement().position;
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
    // A zooming shot leaves the field of view narrowed: every other kind films with the
    // saved one again.
    game_data_t *data = get_game_data();
    if (data && m_shot_kind != SHOT_ZOOMING) data->fov = m_saved_fov;
    switch (m_shot_kind) {
    case SHOT_TRACKING:
        pick_spot();
        aim(get_aim_point(), m_saved_fov);
        break;
    case SHOT_ZOOMING:
        m_zoom_fov = m_saved_fov;
        pick_spot();
        zoom_step(0.0f);
        break;
    default: {
        const float yaw = yaw_of(subject_rotation());
        const float side = ride_side(sys_rand());
        m_ride_yaw = sys_rand() * yaw_spread * side + yaw;
        m_ride_distance = between(min_distance, max_distance, sys_rand());
        m_ride_height = sys_rand() * m_height_range + min_height;
        ride_step();
        break;
    }
    }
    if (flash) flash_cut();
    m_placement = placement_t(m_shot_position, m_shot_rotation);
    m_framed = holds_animal();
    m_shot_time = 0.0f;
    m_hidden_time = 0.0f;
    m_shot_length = between(shot_min_time, shot_max_time, sys_rand());
    ++m_shot_count;
    base_ctrl_u *ctrl = get_current_ctrl();
    environment_u *environment = ctrl ? ctrl->get_environment() : nullptr;
    sun_u *sun = environment ? environment->get_sun() : nullptr;
    // The sun's direction is the yaw -azimuth (sun_u::recompute): the camera's bearing
    // is its yaw turned the other way.
    if (sun) sun->set_azimuth(SUN_OFFSET - yaw_of(m_shot_rotation));
    refresh_frustum();
}

void animal_camera_t::flash_cut() {
    if (base_ctrl_u *ctrl = get_current_ctrl()) ctrl->flash_color(CUT_FLASH_COLOUR, -1.0f, CUT_FLASH_FADE_OUT);
}

vec3_t animal_camera_t::get_aim_point() const { return subject_body(); }

vec3_t head_animal_camera_t::get_aim_point() const { return subject_head(); }

// A spot at a random yaw within yaw_spread of the animal's heading and a random
// distance, dropped onto the ground and raised by min_height plus a random share of
// the height range. Spots lie ahead of the animal more often than not: one on its way
// would have it walk (or run) into the camera within a second or two, so a spot it
// passes nearer than NEAR_SHARE × min_distance within MIN_NEAR_SHOT_TIME seconds is
// passed over while the probes last, and the clearest of them taken at the end. Around
// an animal over open water or beyond the map's edge no probe may ever find ground, so
// the picking gives up after SPOT_TRIES probes: the camera then keeps the spot it had,
// or, for the first shot of an animal, stands min_height above the animal.
void animal_camera_t::pick_spot() {
    world_u *world = scene_world();
    const vec3_t position = subject_position();
    const float heading = yaw_of(subject_rotation());
    const float clear_distance = NEAR_SHARE * min_distance;
    bool found = false;
    vec3_t best;
    float best_clearance = 0.0f;
    for (int i = 0; i < SPOT_TRIES; ++i) {
        const float yaw = heading + (2.0f * sys_rand() - 1.0f) * yaw_spread;
        const float distance = between(min_distance, max_distance, sys_rand());
        const vec3_t candidate = position + yaw_direction(yaw) * distance;
        physics_ray_hit_t hit;
        if (!world || !world->find_ground(hit, candidate, world_u::MASK_GROUND)) continue;
        const float clear = clearance(hit.position);
        if (!found || clear > best_clearance) best = hit.position, best_clearance = clear;
        found = true;
        if (clear >= clear_distance) break;
    }
    if (found) {
        m_shot_position = best + vec3_t{0.0f, sys_rand() * m_height_range + min_height, 0.0f};
        m_has_spot = true;
        return;
    }
    if (!m_has_spot) m_shot_position = position + vec3_t{0.0f, min_height, 0.0f};
    m_has_spot = true;
}

float animal_camera_t::clearance(const vec3_t &spot) const {
    const vec3_t from = subject_position();
    const float dx = spot.x - from.x, dz = spot.z - from.z;
    const float vx = m_velocity.x, vz = m_velocity.z;
    const float speed2 = vx * vx + vz * vz;
    float t = speed2 > 0.0f ? (dx * vx + dz * vz) / speed2 : 0.0f;
    t = std::clamp(t, 0.0f, MIN_NEAR_SHOT_TIME);
    return std::hypot(dx - vx * t, dz - vz * t);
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

void animal_camera_t::zoom_step(float dt) {
    const float k = dt * 0.5f;
    m_zoom_fov = std::max((1.0f - k) * m_zoom_fov + k * ZOOM_LIMIT, ZOOM_LIMIT);
    if (game_data_t *data = get_game_data()) data->fov = m_zoom_fov;
    aim(get_aim_point(), m_zoom_fov);
}

// The offset is fixed in the world (yaw and distance from the animal's position), so the
// camera rides along as the animal moves; over ground it holds ride_height above it.
void animal_camera_t::ride_step() {
    m_shot_position = subject_position() + yaw_direction(m_ride_yaw) * m_ride_distance;
    physics_ray_hit_t hit;
    world_u *world = scene_world();
    if (world && world->find_ground(hit, m_shot_position, world_u::MASK_GROUND))
        m_shot_position = hit.position + vec3_t{0.0f, m_ride_height, 0.0f};
    aim(get_aim_point(), m_saved_fov);
}

// Clear when the world has nothing on the segment from the shot toward the animal,
// stopping SIGHT_SHORTFALL short of it (the animal's own body is no obstacle). A camera
// standing on the animal sees it.
bool animal_camera_t::line_of_sight() const {
    world_u *world = scene_world();
    if (!world) return true;
    const vec3_t to_animal = subject_position() - m_shot_position;
    const float distance = length(to_animal);
    if (!(distance > 0.0f)) return true;
    const float reach = std::max(distance - SIGHT_SHORTFALL, MIN_SIGHT);
    physics_ray_hit_t hit;
    return !world->trace_segment_filtered(hit, m_shot_position, m_shot_position + to_animal * (reach / distance),
                                          world_u::MASK_GROUND);
}

void animal_camera_t::update(float dt) {
    // A target out of the scene's target list may be gone already: the list is asked
    // by its address alone.
    if (m_round_target) {
        base_ctrl_u *ctrl = get_current_ctrl();
        if (!ctrl || !ctrl->get_targets().contains(static_cast<hit_receiver_t *>(m_round_target))) stop();
    }
    if (!is_following()) return;
    const vec3_t now = subject_position();
    if (dt > 0.0f) m_velocity = (now - m_last_subject) * (1.0f / dt);
    m_last_subject = now;
    const vec3_t spot = m_shot_position;
    switch (m_shot_kind) {
    case SHOT_TRACKING: aim(get_aim_point(), m_saved_fov); break;
    case SHOT_ZOOMING: zoom_step(dt); break;
    default: ride_step(); break;
    }
    m_hidden_time += dt;
    m_sight_countdown -= dt;
    if (m_sight_countdown < 0.0f) {
        m_sight_countdown = SIGHT_CHECK_INTERVAL;
        if (line_of_sight()) m_hidden_time = 0.0f;
    }
    m_shot_time += dt;
    const float distance = length(now - m_shot_position);
    const bool too_near = distance < NEAR_SHARE * min_distance && m_shot_time >= MIN_NEAR_SHOT_TIME;
    if (m_hidden_time > HIDDEN_LIMIT || too_near || m_shot_time > m_shot_length) {
        new_shot(true);
        return;
    }
    // The camera rides along with a spot that moves with the animal and moves toward
    // the spot slowly, but looks at the animal from where it is: trailing a riding spot,
    // or aimed from a spot it has not reached yet, a walking animal would come too near
    // or leave the frame.
    m_placement.position += m_shot_position - spot;
    m_placement.position = lerp(m_placement.position, m_shot_position, std::min(dt * MOVE_RATE, 1.0f));
    const float fov = m_shot_kind == SHOT_ZOOMING ? m_zoom_fov : m_saved_fov;
    turn_toward(look_at(m_placement.position, get_aim_point(), fov), dt, fov);
    // An animal that came too near for the frame, or slipped out of it, is filmed anew
    // at once. A shot that never held it (a spot kept over open water, right above the
    // animal) runs its course: cutting again and again would only flash.
    if (holds_animal()) m_framed = true;
    else if (m_framed) {
        new_shot(true);
        return;
    }
    refresh_frustum();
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

void animal_camera_t::get_frame_points(vec3_t out[3]) const {
    out[0] = subject_position();
    out[1] = subject_body();
    out[2] = subject_head();
}

bool animal_camera_t::in_frame(const placement_t &camera, float fov, float aspect, float near_distance,
                               const vec3_t &p, float share) {
    // Camera space: x to the right, y up, looking along -z.
    const vec3_t local = camera.rotation.inverse_rotate(p - camera.position);
    const float depth = -local.z;
    if (!(depth > near_distance)) return false;
    const float across = std::tan(fov * 0.5f * DEGREES) * depth * share;
    return std::fabs(local.x) <= across && std::fabs(local.y) * aspect <= across;
}

float animal_camera_t::frame_aspect() {
    if (const game_process_t *process = get_game_process()) {
        const viewport_t &scene = process->get_scene_viewport();
        if (scene.width() > 0.0f && scene.height() > 0.0f) return scene.aspect();
    }
    return layout_viewports(DEFAULT_SCREEN_WIDTH, DEFAULT_SCREEN_HEIGHT, 1.0f).scene.aspect();
}

bool animal_camera_t::holds_animal() const {
    const game_data_t *data = get_game_data();
    const float fov = data ? data->view_fov() : (m_shot_kind == SHOT_ZOOMING ? m_zoom_fov : m_saved_fov);
    const float near_distance = data ? data->near_plane : 0.0f;
    const float aspect = frame_aspect();
    vec3_t points[3];
    get_frame_points(points);
    for (const vec3_t &p : points)
        if (!in_frame(m_placement, fov, aspect, near_distance, p, FRAME_SHARE)) return false;
    return true;
}

void animal_camera_t::refresh_frustum() {
    if (const game_data_t *data = get_game_data()) data->apply_view(m_frustum);
    m_frustum.update(m_placement.position, m_placement.rotation);
}

}  // namespace quarn
