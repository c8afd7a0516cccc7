#include "game/ai/animals/animal_target.h"

#include <algorithm>
#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ai/animals/animal_base.h"
#include "game/ai/animals/animal_hookup.h"
#include "game/ai/mind/ai_world.h"
#include "game/ai/animals/animal_model_inst.h"
#include "game/ai/animals/ground_pitch.h"
#include "game/ai/animals/ragdoll.h"
#include "game/game_data.h"
#include "game/game_rows.h"
#include "game/round/target_spawners.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/scene/scene_object.h"
#include "game/scene/target_list.h"
#include "game/ui/ingame/animal_hud.h"
#include "game/visuals/physics/physics_scene.h"
#include "game/world/landscape.h"
#include "game/world/trail_follower.h"
#include "game/world/world.h"
#include "kernel/sound/sound_unit.h"
#include "kernel/sys.h"
#include "qrncore/math/matrix.h"
#include "qrncore/math/scalar.h"
#include "qrncore/numerics/randomizer.h"
#include "qrncore/system/messages.h"

namespace quarn {

QRN_UNIT_DEFINE(animal_target_u, "animal_target",
                QRN_ATTR(trail_follower, UNIT_ATTR_OWNER, "trail_follower"),
                QRN_ATTR(animal_model, UNIT_ATTR_OWNER, "animal_model"));

namespace {

// The clock a fall is measured against: hold and countdown start here, so that
// hold − countdown is the time since the death (finite, unlike the largest float,
// against which a step of the countdown is lost).
constexpr float FALL_CLOCK = 1000.0f;
// A surface colour byte of this value is full light; the probe's colour is preset so.
constexpr float COLOUR_FULL = 127.5f;
constexpr float GROUND_TINT_SHARE = 0.45f;
// The trail gaits as the segment kind holds them (-1: none).
constexpr int32_t KIND_WALK = ANIMAL_WALK;
constexpr int32_t KIND_GALLOP = ANIMAL_GALLOP;
constexpr int32_t KIND_ATTACK = ANIMAL_ATTACK_HUNTER;
// The standing behaviours are drawn from the spawn's seed plus this.
constexpr uint32_t IDLE_SEED = 333u;
// The radius of an animal of the AI world whose body tells none.
constexpr float AI_ANIMAL_RADIUS = 1.0f;
// One too near gives way to an elder unless that one is this share of the spacing
// behind it.
constexpr float YIELD_BEHIND = 0.25f;
// Points of a walk tested against each animal near it.
constexpr int32_t PATH_SAMPLES = 16;
constexpr float FIRST_STEP = 0.01f;


world_u *current_world() {
    base_ctrl_u *ctrl = get_current_ctrl();
    return ctrl ? ctrl->get_world() : nullptr;
}

// c of the surface colour: its first byte against full light, at most 1.
float light_of(const ground_probe_t &probe) { return std::min(float(probe.ground_colour[0]) / COLOUR_FULL, 1.0f); }

void preset_colour(ground_probe_t &probe) {
    probe.ground_colour[0] = probe.ground_colour[1] = probe.ground_colour[2] = 127;
    probe.ground_colour[3] = 255;
}

// Another animal on the ground, as one that keeps apart sees it.
struct neighbour_t {
    vec3_t position;
    float radius;
    bool still;  // standing, lying or dying: it makes no way
    float age;   // seconds on the ground: the elder has the way
};

// Every other animal of the scene on the ground: the round's animals (and any other
// animal target) that have entered and are not sinking, and the AI world's animals.
template <class F>
void for_each_neighbour(const animal_target_u *self, F &&visit) {
    base_ctrl_u *ctrl = get_current_ctrl();
    if (!ctrl) return;
    for (hit_receiver_t *receiver : ctrl->get_targets()) {
        const auto *other = dynamic_cast<const animal_target_u *>(receiver);
        if (!other || other == self || !other->has_entered()) continue;
        const animal_target_u::state_id_t state = other->get_state();
        const animal_model_inst_u *model = other->get_model();
        if (!model || state == animal_target_u::STATE_SINKING) continue;
        visit(neighbour_t{other->get_placement().position, model->get_scaled_radius(),
                          other->is_standing() || state != animal_target_u::STATE_RUNNING, other->get_age()});
    }
    ai_world_t *world = ctrl->get_ai_navigation();
    for (uint32_t i = 0, n = world ? world->get_animal_count() : 0; i < n; ++i) {
        const ai_animal_t *animal = world->get_animal(i);
        if (!animal || animal->is_removed()) continue;
        const auto *body = dynamic_cast<const animal_base_t *>(animal);
        const float radius = body && body->get_radius() > 0.0f ? body->get_radius() : AI_ANIMAL_RADIUS;
        visit(neighbour_t{animal->get_position(), radius, true, FLT_MAX});
    }
}

// The right of a heading over the ground.
vec3_t right_of(const vec3_t &forward) { return vec3_t{-forward.z, 0.0f, forward.x}; }

}  // namespace

// ---- life ----

void animal_target_u::on_construct() {
    m_states[STATE_RUNNING] = state_t(this, &animal_target_u::enter_running, &animal_target_u::update_running, nullptr);
    m_states[STATE_DYING_ON_GROUND] = state_t(this, nullptr, &animal_target_u::update_dying, nullptr);
    m_states[STATE_FALLING] = state_t(this, &animal_target_u::enter_falling, &animal_target_u::update_falling, nullptr);
    m_states[STATE_KNOCKED_DOWN] =
        state_t(this, &animal_target_u::enter_knocked_down, &animal_target_u::update_knocked_down, nullptr);
    m_states[STATE_WAITING] = state_t(this, &animal_target_u::enter_waiting, &animal_target_u::update_waiting, nullptr);
    m_states[STATE_SETTLING] = state_t(this, &animal_target_u::enter_settling, &animal_target_u::update_settling,
                                       &animal_target_u::leave_settling);
    m_states[STATE_SINKING] = state_t(this, nullptr, &animal_target_u::update_sinking, nullptr);
    m_machine.set_next(&m_states[STATE_RUNNING]);
    m_hud = animal_hud_u::create(get_system());
}

void animal_target_u::on_destroy() {
    // Shots must not find a target that is gone.
    leave_target_list();
    // The model goes first, while everything its last notices may touch is still here.
    animal_model.reset();
    m_hud.reset();
    release_run_sound();
    m_runtime.reset();
    m_death_zone.reset();
    m_label = "";
}

// A copy would share nothing it needs (the model instance refuses copies): targets are
// made by spawn only.
bool animal_target_u::_clone_finish(unit_base_t *) {
    error("[animal] An animal target cannot be copied; spawn another on its trail");
    return false;
}

owner_ptr_ret_t<animal_target_u> animal_target_u::spawn(animal_model_desc_u *desc, trail_u *trail, const char *label,
                                                        uint32_t seed) {
    owner_ptr_t<animal_target_u> target(animal_target_u::create());
    if (!target) return {};
    if (!target->set_up(desc, trail, seed)) return {};  // the holder disposes of it
    target->set_label(label);
    return owner_ptr_ret_t<animal_target_u>(target);
}

bool animal_target_u::set_up(animal_model_desc_u *desc, trail_u *trail, uint32_t seed) {
    if (!desc) {
        error("[animal] An animal target needs an animal model description");
        return false;
    }
    trail_follower = create_trail_follower(trail);
    if (!trail_follower) {
        error("[animal] An animal target needs a trail of two nodes or more");
        return false;
    }
    animal_model = animal_model_inst_u::create(desc, 1.0f, seed, this);
    if (!animal_model) return false;  // logged by the instance
    m_runtime = desc->get_runtime();
    for (uint32_t i = 0; i < IDLE_COUNT; ++i) m_idles[i] = desc->find_behavior(IDLE_BEHAVIORS[i]);
    m_idle_random = randomizer_t(seed + IDLE_SEED);
    const game_data_t *data = get_game_data();
    m_max_hit_points = 1;
    if (data && data->expert) {
        // A description of no hit points is one that a hit kills.
        m_max_hit_points = std::max<uint32_t>(desc->hit_points, 1u);
        if (has_trophy() && m_max_hit_points < UINT32_MAX) ++m_max_hit_points;
    }
    m_hit_points = m_max_hit_points;
    if (animal_hud_u *hud = get_hud()) hud->set_health(m_hit_points, m_max_hit_points);
    m_placement = get_follower()->get_placement();
    return true;
}

void animal_target_u::set_label(const char *text) {
    if (!text || !*text) return;
    m_label = text;
    if (animal_hud_u *hud = get_hud()) {
        hud->set_bonus_text(text);
        hud->set_bonus_marked(true);
    }
}

// ---- parts ----

animal_model_inst_u *animal_target_u::get_model() const { return unit_cast<animal_model_inst_u>(animal_model.get()); }

trail_follower_u *animal_target_u::get_follower() const { return unit_cast<trail_follower_u>(trail_follower.get()); }

animal_hud_u *animal_target_u::get_hud() const { return unit_cast<animal_hud_u>(m_hud.get()); }

void animal_target_u::close_windows() {
    if (animal_hud_u *hud = get_hud()) hud->close_window();
}

animal_runtime_u *animal_target_u::get_runtime() const { return unit_cast<animal_runtime_u>(m_runtime.get()); }

uint32_t animal_target_u::get_points() const {
    const animal_model_inst_u *model = get_model();
    return model ? model->get_trophy_score() : 0;
}

bool animal_target_u::is_dangerous() const {
    const animal_model_inst_u *model = get_model();
    return model && model->is_dangerous();
}

bool animal_target_u::is_ambient() const {
    const animal_model_inst_u *model = get_model();
    return model && model->is_ambient();
}

bool animal_target_u::has_trophy() const {
    const animal_model_inst_u *model = get_model();
    return model && model->has_monster_trophy();
}

bool animal_target_u::reached_trail_end() const {
    const trail_follower_u *follower = get_follower();
    return follower && follower->is_at_end();
}

bool animal_target_u::is_model_busy() const {
    const animal_model_inst_u *model = get_model();
    return model && model->is_visible();
}

bool animal_target_u::is_finished_dying() const {
    return m_machine.is_in(&m_states[STATE_WAITING]) || m_machine.is_in(&m_states[STATE_SINKING]);
}

animal_target_u::state_id_t animal_target_u::get_state() const {
    for (int32_t i = 0; i < STATE_COUNT; ++i)
        if (m_machine.is_in(&m_states[i])) return state_id_t(i);
    return STATE_NONE;
}

animal_target_u::state_id_t animal_target_u::get_next_state() const {
    for (int32_t i = 0; i < STATE_COUNT; ++i)
        if (m_machine.get_next() == &m_states[i]) return state_id_t(i);
    return STATE_NONE;
}

const char *animal_target_u::state_name(state_id_t state) {
    static const char *const names[STATE_COUNT] = {"running", "dying on ground", "falling", "knocked down",
                                                   "waiting", "settling", "sinking"};
    return state >= 0 && state < STATE_COUNT ? names[state] : "none";
}

float animal_target_u::slow_down_pace(float r) {
    if (r < SLOW_DOWN_TURN) {
        const float u = r / SLOW_DOWN_TURN;
        return (1.0f - u) + SLOW_DOWN_PACE * u;
    }
    const float u = (r - SLOW_DOWN_TURN) / (1.0f - SLOW_DOWN_TURN);
    return SLOW_DOWN_PACE * (1.0f - u) + u;
}

void animal_target_u::join_target_list() {
    base_ctrl_u *ctrl = get_current_ctrl();
    if (!ctrl || ctrl->get_targets().contains(this)) return;
    if (!ctrl->get_targets().add(this)) error("[animal] The scene's target list takes no more targets");
}

void animal_target_u::leave_target_list() {
    if (base_ctrl_u *ctrl = get_current_ctrl()) ctrl->get_targets().remove(this);
}

// ---- frames ----

void animal_target_u::update(float dt) {
    m_machine.update(dt);
    m_countdown -= dt;
}

void animal_target_u::draw() {
    animal_model_inst_u *model = get_model();
    if (!model || !m_entered) return;
    model->set_placement(m_placement);
    model->draw(m_tint_level);
    base_ctrl_u *ctrl = get_current_ctrl();
    if (animal_hud_u *hud = get_hud(); hud && ctrl)
        hud->update_position(m_placement.position + vec3_t{0.0f, MARKER_HEIGHT, 0.0f}, ctrl->get_camera_packet(0));
    if (!model->is_ground_based()) return;
    // The shadow lies on the ground: its y along the ground's normal, its z along the
    // animal's heading, turned a quarter about its x so the quad faces up.
    vec3_t n = m_ground_normal;
    if (!(normalize(n) > 0.5f)) n = {0.0f, 1.0f, 0.0f};  // no ground found yet
    const vec3_t f = m_placement.rotation.rotate(vec3_t{0.0f, 0.0f, 1.0f});
    vec3_t x = cross(n, f);
    if (!(normalize(x) > 0.0f)) return;  // heading straight up or down: no ground plane
    const vec3_t z = normalized(cross(x, n));
    quat_t ground;
    ground.set_matrix(map_to_orthonormal_base(x, n, z));
    quat_t quarter;
    quarter.set_axis_angle(vec3_t{1.0f, 0.0f, 0.0f}, HALF_PI_F);
    quat_t turned = ground * quarter;
    turned.normalize();
    model->draw_shadow(placement_t(m_placement.position, turned));
}

// ---- placement ----

void animal_target_u::place() {
    const animal_model_inst_u *model = get_model();
    if (model && model->is_ground_based()) place_on_ground();
    else place_on_follower();
}

placement_t animal_target_u::walk_placement() const {
    placement_t at = get_follower()->get_placement();
    if (m_side == 0.0f && m_veer == 0.0f) return at;
    const vec3_t forward = at.rotation.get_cartes();
    vec3_t right = right_of(forward);
    if (!(normalize(right) > 0.0f)) return at;  // a trail straight up or down has no side
    at.position += right * m_side;
    if (m_veer != 0.0f) at.rotation.set_cartes(normalized(forward + right * m_veer));
    return at;
}

void animal_target_u::place_on_ground() {
    const trail_follower_u *follower = get_follower();
    const animal_model_inst_u *model = get_model();
    world_u *world = current_world();
    if (!follower || !model || !world) return;
    const placement_t at = walk_placement();
    const vec3_t o = at.rotation.rotate(vec3_t{0.0f, 0.0f, -model->get_scaled_radius()});
    const vec3_t up{0.0f, GROUND_LOOK_HEIGHT, 0.0f};
    physics_ray_hit_t back;
    if (!world->find_ground(back, at.position - o + up, world_u::MASK_TERRAIN)) return;
    ground_probe_t front;
    preset_colour(front);
    if (!world->get_ground_probe(front, at.position + o + up)) return;
    const vec3_t &a = back.position;
    const vec3_t &b = front.ground_hit.position;
    m_placement.position = (a + b) * 0.5f;
    // Along the ground, but no steeper than a body holds itself.
    const vec3_t heading = body_heading_on_ground(a, b);
    if (length_squared(heading) > 0.0f) m_placement.rotation.set_cartes(heading);
    m_ground_normal = front.ground_hit.normal;
    const float c = light_of(front);
    m_tint_target = c + (1.0f - c) * GROUND_TINT_SHARE;
}

void animal_target_u::place_on_follower() {
    const trail_follower_u *follower = get_follower();
    if (!follower) return;
    m_placement = walk_placement();
    world_u *world = current_world();
    // The probe finds the ground itself: without ground it fails, and nothing changes.
    ground_probe_t probe;
    preset_colour(probe);
    if (!world || !world->get_ground_probe(probe, m_placement.position)) return;
    m_ground_normal = probe.ground_hit.normal;
    m_tint_target = (light_of(probe) + 1.0f) * 0.5f;
}

// ---- the walk ----

void animal_target_u::advance(float s) {
    animal_model_inst_u *model = get_model();
    trail_follower_u *follower = get_follower();
    if (!model || !follower) return;
    const bool running = m_machine.is_in(&m_states[STATE_RUNNING]);
    const bool standing = running && m_standing;
    float step = s;
    if (!standing && m_slow_down.remaining > 0.0f && (m_segment_kind == KIND_WALK || m_segment_kind == KIND_GALLOP))
        step = s * slow_down_pace(m_slow_down.get_elapsed_relative());
    // Held back by another: the gait's legs slow with its pace over the ground.
    if (running && !standing) step *= m_pace;
    model->animate(step);
    // A standing animal's motions take it nowhere.
    const float d = standing ? (model->take_root_motion(), 0.0f) : -model->take_root_motion();
    follower->advance(d);
    if (running && d > 0.0f) {
        // Toward its side as it walks, the body turned the way it goes.
        const float before = m_side;
        const float room = SIDE_RATE * d;
        m_side += std::clamp(m_side_target - m_side, -room, room);
        const float veer = (m_side - before) / d;
        m_veer += (veer - m_veer) * std::min(VEER_EASE * s, 1.0f);
        if (std::fabs(m_veer) < 1e-3f && m_side == m_side_target) m_veer = 0.0f;
    }
    const float t = std::min(2.0f * s, 1.0f);
    m_tint_level = t * m_tint_target + (1.0f - t) * m_tint_level;
    update_run_sound(s);
    m_slow_down.remaining -= s;
    // A frame of no time has no speed: the last one stays.
    if (s > 0.0f) m_speed = (m_speed + d / s) * 0.5f;
}

void animal_target_u::update_run_sound(float s) {
    m_run_volume_target = m_segment_kind == KIND_GALLOP && !m_standing ? 1.0f : 0.0f;
    if (!m_machine.is_in(&m_states[STATE_RUNNING])) {
        release_run_sound();
        return;
    }
    animal_runtime_u *runtime = get_runtime();
    if (!runtime) return;
    base_ctrl_u *ctrl = get_current_ctrl();
    const float time_scale = ctrl ? ctrl->get_sound_time_scale(1.0f) : 1.0f;
    if (m_run_sound < 0 && ctrl) {
        const scene_object_t *player = ctrl->get_player();
        const vec3_t to_player = player ? player->get_position() - m_placement.position : vec3_t{FLT_MAX, 0.0f, 0.0f};
        if (length_squared(to_player) < RUN_SOUND_RANGE2) {
            m_run_sound = runtime->take_run_sound_slot();
            if (sound_u *sound = runtime->get_run_sound(m_run_sound)) {
                sound->set_position(m_placement.position.x, m_placement.position.y, m_placement.position.z);
                sound->attributes.volume = 0.0f;
                sound->attributes.min_distance = RUN_SOUND_MIN_DISTANCE;
                sound->attributes.max_distance = RUN_SOUND_MAX_DISTANCE;
                sound->set_rate(time_scale);
                m_run_volume = 0.0f;
                sound->play();
            }
        }
    }
    // A slot whose sound the kernel could not make stays silent.
    sound_u *sound = runtime->get_run_sound(m_run_sound);
    if (!sound) return;
    const float t = std::min(std::max(s, 0.0f), 1.0f);
    m_run_volume = (1.0f - t) * m_run_volume + t * m_run_volume_target;
    sound->set_position(m_placement.position.x, m_placement.position.y, m_placement.position.z);
    sound->attributes.volume = m_run_volume * RUN_SOUND_GAIN;
    sound->set_rate(time_scale);
    sound->set_flag(sound_u::CHANGED, true);
}

void animal_target_u::release_run_sound() {
    if (m_run_sound < 0) return;
    if (animal_runtime_u *runtime = get_runtime()) runtime->release_run_sound_slot(m_run_sound);
    m_run_sound = -1;
}

void animal_target_u::play_segment(int32_t kind, bool force) {
    animal_model_inst_u *model = get_model();
    // Trails are data: a gait the animals do not know plays nothing.
    if (!model || kind < KIND_WALK || kind > KIND_ATTACK) return;
    model->play_behavior(uint32_t(kind), force, 0);
}

// ---- standing and keeping apart ----

bool animal_target_u::can_stand() const {
    for (int32_t idle : m_idles)
        if (idle >= 0) return true;
    return false;
}

void animal_target_u::start_standing() {
    animal_model_inst_u *model = get_model();
    if (!model || !can_stand()) return;
    m_standing = true;
    for (int32_t idle : m_idles)
        if (idle >= 0) {
            model->play_behavior_index(idle, true, 0);
            return;
        }
}

void animal_target_u::stop_standing() {
    m_standing = false;
    play_segment(m_segment_kind, true);
}

void animal_target_u::play_idle() {
    animal_model_inst_u *model = get_model();
    int32_t choices[IDLE_COUNT];
    uint32_t n = 0;
    for (int32_t idle : m_idles)
        if (idle >= 0) choices[n++] = idle;
    if (model && n > 0) model->play_behavior_index(choices[m_idle_random.rand_u(n)], false, 0);
}

float animal_target_u::remaining_trail() const {
    const trail_follower_u *follower = get_follower();
    const trail_u *trail = follower ? follower->get_trail() : nullptr;
    if (!trail || follower->is_at_end()) return 0.0f;
    float left = follower->get_segment_length() - follower->get_distance();
    for (uint32_t i = follower->get_segment() + 1; i < trail->get_segment_count(); ++i)
        left += trail->get_segment(i).length();
    return std::max(left, 0.0f);
}

bool animal_target_u::crowded_at_start() const {
    const trail_follower_u *follower = get_follower();
    const animal_model_inst_u *model = get_model();
    if (!follower || !model) return false;
    const vec3_t start = follower->get_placement().position;
    bool crowded = false;
    for_each_neighbour(this, [&](const neighbour_t &other) {
        vec3_t v = other.position - start;
        v.y = 0.0f;
        // Room to walk off at its pace at once.
        if (length(v) < (1.0f + SLOW_ZONE) * KEEP_APART * (model->get_scaled_radius() + other.radius)) crowded = true;
    });
    return crowded;
}

// A walk of travel x ahead along the trail's heading moves min(x · SIDE_RATE, |shift|)
// toward the side. It meets another where, for the first x, both its distance along
// and its distance across fall within the spacing, closer than they are now: an
// animal that is already too near may still walk away from it, never further in.
float animal_target_u::way_toward(float side, float reach, way_t &way) const {
    const animal_model_inst_u *model = get_model();
    const float radius = model ? model->get_scaled_radius() : 0.0f;
    const vec3_t here = m_placement.position;
    const vec3_t right = right_of(m_forward);
    const float shift = side - m_side;
    way = way_t{};
    for_each_neighbour(this, [&](const neighbour_t &other) {
        const float keep = KEEP_APART * (radius + other.radius);
        vec3_t v = other.position - here;
        v.y = 0.0f;
        const float along = dot(v, m_forward), across = dot(v, right);
        const float from = std::max(0.0f, along - keep), to = std::min(reach, along + keep);
        if (from > to || from >= way.travel) return;
        const float now = std::max(std::fabs(along), std::fabs(across));
        // Too near already, and not behind: the younger gives way to the elder (of
        // equal age, to the one further west, then south), which walks on.
        const bool elder = other.age > m_age ||
                           (other.age == m_age && (other.position.x < here.x ||
                                                   (other.position.x == here.x && other.position.z < here.z)));
        if (now < keep && elder && along > -YIELD_BEHIND * keep) {
            way.travel = 0.0f;
            way.keep = keep;
            way.still = other.still;
            way.across = across;
            return;
        }
        for (int32_t k = 0; k <= PATH_SAMPLES; ++k) {
            // The first step counts too: one that comes nearer with it is met at once.
            const float x = k == 0 ? std::min(from + FIRST_STEP, to) : from + (to - from) * float(k) / float(PATH_SAMPLES);
            if (x >= way.travel) break;
            const float moved = std::copysign(std::min(x * SIDE_RATE, std::fabs(shift)), shift);
            const float gap = std::max(std::fabs(along - x), std::fabs(across - moved));
            if (gap < keep && gap < now) {
                way.travel = x;
                way.keep = keep;
                way.still = other.still;
                way.across = across;
                break;
            }
        }
    });
    if (way.travel == FLT_MAX) return 1.0f;
    return std::clamp(way.travel / (SLOW_ZONE * way.keep), 0.0f, 1.0f);
}

void animal_target_u::keep_apart() {
    const trail_follower_u *follower = get_follower();
    const animal_model_inst_u *model = get_model();
    if (!follower || !model || !can_stand()) return;
    if (follower->is_at_end()) {
        // Where its trail ends it waits, and leaves only out of sight.
        if (!m_standing) start_standing();
        return;
    }
    vec3_t forward = follower->get_placement().rotation.get_cartes();
    forward.y = 0.0f;
    if (normalize(forward) > 0.0f) m_forward = forward;
    const float body = 2.0f * model->get_scaled_radius();
    // As far ahead as it looks to pass one that stands (a spacing between bodies of
    // its own size), but not past its trail's end.
    const float reach = std::min(KEEP_APART * body * (1.0f + SIDE_LOOK), remaining_trail());
    way_t way;
    float pace = way_toward(m_side_target, reach, way);
    if (way.travel < FLT_MAX && way.still) {
        // One stands in the way: the nearest free place beside the trail, first on
        // the side away from it.
        const float away = way.across > 0.0f ? -1.0f : 1.0f;
        float best = FLT_MAX;
        for (int32_t k = -SIDE_PLACES; k <= SIDE_PLACES; ++k) {
            const float side = float(k) * body;
            const float cost = std::fabs(side - m_side) + (float(k) * away < 0.0f ? 0.01f : 0.0f);
            way_t free_way;
            if (cost < best && side != m_side_target && way_toward(side, reach, free_way) >= 1.0f &&
                free_way.travel == FLT_MAX) {
                best = cost;
                m_side_target = side;
            }
        }
        if (best < FLT_MAX) pace = way_toward(m_side_target, reach, way);
    } else if (m_side_target != 0.0f) {
        // Back to the trail once its line is free.
        way_t back;
        if (way_toward(0.0f, reach, back) >= 1.0f && back.travel == FLT_MAX) {
            m_side_target = 0.0f;
            pace = 1.0f;
        }
    }
    m_pace = pace;
    if (!m_standing && pace < STOP_PACE) start_standing();
    else if (m_standing && pace >= GO_PACE) stop_standing();
}

// ---- states ----

void animal_target_u::enter_running() {
    if (!crowded_at_start()) enter_ground();
}

void animal_target_u::enter_ground() {
    m_entered = true;
    place();
    const trail_follower_u *follower = get_follower();
    m_segment_kind = follower ? follower->get_behavior() : -1;
    play_segment(m_segment_kind, false);
    join_target_list();
}

void animal_target_u::update_running(float s) {
    if (!m_entered) {
        if (crowded_at_start()) return;
        enter_ground();
    }
    m_age += s;
    place();
    keep_apart();
    advance(s);
    const trail_follower_u *follower = get_follower();
    const int32_t previous = m_segment_kind;
    const int32_t kind = follower ? follower->get_behavior() : previous;
    if (!m_standing && uint32_t(kind) > uint32_t(previous)) play_segment(kind, true);
    m_segment_kind = kind;
    if (!is_dangerous()) return;
    if (hunt_ctrl_u *hunt = hunt_ctrl_u::current())
        hunt->warn_danger(m_placement.position.x, m_placement.position.y, m_placement.position.z,
                          kind == KIND_ATTACK);
    if (previous != KIND_ATTACK)
        if (animal_runtime_u *runtime = get_runtime())
            runtime->play_oneshot(animal_runtime_u::SOUND_ANIMAL, m_placement.position);
}

void animal_target_u::update_dying(float s) {
    place_on_ground();
    advance(s);
}

void animal_target_u::enter_falling() { m_hold = m_countdown = FALL_CLOCK; }

void animal_target_u::update_falling(float s) {
    advance(s);
    const float since_death = m_hold - std::max(m_countdown, 0.0f);
    m_placement.position.y -= s * since_death * GRAVITY;
    world_u *world = current_world();
    physics_ray_hit_t ground;
    if (!world || !world->find_ground(ground, m_placement.position, world_u::MASK_TERRAIN)) {
        m_machine.set_next(&m_states[STATE_WAITING]);
        return;
    }
    if (m_placement.position.y > ground.position.y) return;
    m_placement.position.y = ground.position.y;
    if (m_segment_kind == -1) m_machine.set_next(&m_states[STATE_WAITING]);
}

void animal_target_u::enter_knocked_down() {
    m_hold = m_countdown = KNOCKED_DOWN_TIME;
    animal_model_inst_u *model = get_model();
    model->set_placement(m_placement);
    ragdoll_u *ragdoll = model->set_ragdoll(true) ? model->get_ragdoll() : nullptr;
    if (!ragdoll) {
        // A ragdoll that does not load or fit (logged by the model): the animal dies
        // as if no ragdoll had been chosen.
        start_animated_death();
        return;
    }
    const vec3_t heading = m_placement.rotation.get_cartes();
    ragdoll->add_velocity(heading * m_speed, vec3_t{0.0f, 0.0f, 0.0f});
    world_u *world = current_world();
    physics_scene_t *scene = world ? world->get_physics_scene() : nullptr;
    const float step = scene && scene->get_step_time() > 0.0f ? scene->get_step_time() : 1.0f / 30.0f;
    vec3_t direction = m_hit_direction;
    float strength = HEAVY_RAGDOLL_PUSH;
    if (ragdoll->get_total_mass() < LIGHT_RAGDOLL_MASS) {
        direction.y = std::fabs(direction.y);
        strength = LIGHT_RAGDOLL_PUSH;
    }
    ragdoll->apply_hit(direction * (strength / step), m_hit_position);
}

void animal_target_u::update_knocked_down(float s) {
    animal_model_inst_u *model = get_model();
    if (!model->is_ragdoll_active()) return;  // fell back to an animated death
    model->animate(s);
    world_u *world = current_world();
    physics_scene_t *scene = world ? world->get_physics_scene() : nullptr;
    if (scene && scene->get_gravity().y > 0.0f) m_hold = m_countdown = KNOCKED_DOWN_TIME;
    if (m_countdown <= 0.0f) m_machine.set_next(&m_states[STATE_SETTLING]);
}

void animal_target_u::enter_waiting() { m_hold = m_countdown = WAIT_TIME; }

void animal_target_u::update_waiting(float) {
    if (m_countdown <= 0.0f) m_machine.set_next(&m_states[STATE_SINKING]);
}

void animal_target_u::enter_settling() { m_hold = m_countdown = SETTLE_TIME; }

void animal_target_u::update_settling(float s) {
    get_model()->animate(s);
    if (m_countdown <= 0.0f) m_machine.set_next(&m_states[STATE_SINKING]);
}

void animal_target_u::leave_settling() { get_model()->set_ragdoll(false); }

void animal_target_u::update_sinking(float s) {
    m_placement.position.y -= s * SINK_SPEED;
    m_sink_progress += s * SINK_SPEED;
}

// ---- behaviour events ----

void animal_target_u::notify(uint32_t kind, zba_value_t value, uint32_t channel) {
    switch (kind) {
        case ZBA_NOTICE_INFO: {
            const char *text = value.text ? value.text : "";
            animal_runtime_u *runtime = get_runtime();
            if (strcmp(text, "drop") == 0) {
                if (runtime) runtime->play_oneshot(animal_runtime_u::SOUND_DROP, m_placement.position);
            } else if (strcmp(text, "animal") == 0) {
                if (runtime) runtime->play_oneshot(animal_runtime_u::SOUND_ANIMAL, m_placement.position);
            } else if (strcmp(text, "skill_start") == 0) {
                m_skill = true;
            } else if (strcmp(text, "skill_end") == 0) {
                m_skill = false;
            }
            break;
        }
        case ZBA_NOTICE_RELEASED:
            if (channel == 0) m_skill = false;
            break;
        case ZBA_NOTICE_ENDED:
            if (channel != 0) break;
            m_skill = false;
            if (m_machine.is_in(&m_states[STATE_DYING_ON_GROUND])) {
                m_machine.set_next(&m_states[STATE_WAITING]);
            } else if (m_machine.is_in(&m_states[STATE_FALLING])) {
                m_segment_kind = -1;
            } else if (m_standing) {
                play_idle();
            } else {
                play_segment(m_segment_kind, false);
            }
            break;
        default: break;
    }
}

// ---- shots ----

bool animal_target_u::intersect(shot_record_t &record, vec3_t &hit_point, const placement_t &shot,
                                const vec3_t &end) {
    animal_model_inst_u *model = get_model();
    if (!model) return false;
    model_hit_t hit;
    if (!model->intersect(hit, m_placement, shot.position, end)) return false;
    static_assert(sizeof hit <= sizeof record.bytes, "a model hit fits a shot record");
    memcpy(record.bytes, &hit, sizeof hit);
    hit_point = placement_scale_t(m_placement.position, model->get_scale(), m_placement.rotation)
                    .from_local_space(hit.point);
    return true;
}

void animal_target_u::on_hit(const vec3_t &hit_point, projectile_u *, shot_record_t &record, const placement_t &shot,
                             const vec3_t &end) {
    const vec3_t &start = shot.position;
    m_hit_direction = normalized(end - start);
    m_hit_position = hit_point;
    // A hit that killed changes the state only at the next update: until then later
    // hits find it dying, not running.
    if (!m_machine.is_in(&m_states[STATE_RUNNING]) || m_killed) return;
    animal_model_inst_u *model = get_model();
    if (!model) return;
    const placement_scale_t place(m_placement.position, model->get_scale(), m_placement.rotation);
    animal_part_u *zone = model->find_hit_zone(place.to_local_space(start), place.to_local_space(end));
    hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    if (zone && zone->immune) {
        if (hunt) hunt->on_bad_shot(&record, zone);
        return;
    }
    animal_hud_u *hud = get_hud();
    if (model->get_gender() == animal_model_desc_u::GENDER_MALE && !zone && m_hit_points > 1) {
        --m_hit_points;
        if (hud) {
            hud->set_health(m_hit_points, m_max_hit_points);
            hud->set_bonus_marked(true);
        }
        if (hunt) hunt->on_hit(&record, nullptr);
        model->play_behavior(ANIMAL_HIT, true, 1);
        m_slow_down.remaining = m_slow_down.total;
        return;
    }

    m_killed = true;
    m_standing = false;
    m_death_zone = zone;
    release_run_sound();
    if (hud) hud->set_bonus_marked(false);
    if (!m_label.is_empty() && (!hunt || !hunt->give_bonus(m_label.c_str()))) warning(BONUS_REFUSED, m_label.c_str());
    if (model->get_gender() != animal_model_desc_u::GENDER_MALE) {
        if (hunt) hunt->on_illegal_shot(&record);
    } else if (hunt) {
        hunt->on_kill(this, zone, m_skill, length(hit_point - start));
    }
    float r = 1.0f;
    if (zone) r = sys_rand();
    const bool room = hunt && hunt->get_ragdolls_alive() < hunt->get_ragdoll_total_limit();
    const bool ragdoll = model->has_ragdoll() &&
                         (m_skill || (room && (!zone || r < RAGDOLL_CHANCE || zone->get_behavior_code() < 0)));
    if (ragdoll) {
        m_machine.set_next(&m_states[STATE_KNOCKED_DOWN]);
        return;
    }
    start_animated_death();
}

void animal_target_u::start_animated_death() {
    animal_model_inst_u *model = get_model();
    m_machine.set_next(&m_states[model->is_ground_based() ? STATE_DYING_ON_GROUND : STATE_FALLING]);
    const auto *zone = unit_cast<animal_part_u>(m_death_zone.get());
    int32_t code = zone ? zone->get_behavior_code() : -1;
    // No zone, or a zone that names no death of its own: one of the three deaths.
    if (code < 0) {
        base_ctrl_u *ctrl = get_current_ctrl();
        randomizer_t own(0);
        randomizer_t &random = ctrl ? ctrl->get_random() : own;
        code = int32_t(ANIMAL_HEADSHOT + random.rand_u(3));
    }
    model->play_behavior(uint32_t(code), true, 0);
}

// ---- the rounds' spawner ----

owner_ptr_ret_t<target_u> animal_target_u::spawn_for_round(unit_base_t *description, trail_u *trail,
                                                          const char *bonus, uint32_t random_value) {
    auto *desc = unit_cast<animal_model_desc_u>(description);
    if (!desc) {
        error("[animal] The round names a unit of class '%s' as an animal: nothing is spawned",
              description ? description->get_descriptor()->class_name->c_str() : "none");
        return {};
    }
    return spawn(desc, trail, bonus, random_value);
}

}  // namespace quarn

GAME_MODULE_ROWS(animal_targets, quarn::game_class_row(quarn::animal_target_u::unit_descriptor),
                 quarn::game_factory_row(quarn::ANIMAL_TARGET_SPAWNER, &quarn::animal_target_u::spawn_for_round));
