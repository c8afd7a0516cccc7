/*
 * Moves a spawned animal along its trail, lets shots wound or kill it, and carries the body
 * through its death until it sinks. A state machine drives it: a kill leads from running either to
 * an animated death on the ground or in the air, then waiting and sinking, or to a ragdoll that
 * settles and then sinks. The states share m_placement, which is drawn and shot at, one countdown,
 * and m_segment_kind, the gait in play. Behaviour notices from the model chain one gait to the
 * next and end the animated deaths. An animal must be set up before its first update.
 */
#include "game/ai/animals/animal_target.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "game/ai/animals/animal_hookup.h"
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
#include "game/scene/scene_view.h"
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
#include "qrncore/math/ypr.h"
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
// The share of the missing light given back to animals on the ground. A colour byte of 64 gives c
// = 0.50, and the tint aims at 0.50 + 0.50 × 0.45 = 0.73.
constexpr float GROUND_TINT_SHARE = 0.45f;
// The trail gaits as the segment kind holds them (-1: none).
constexpr int32_t KIND_WALK = ANIMAL_WALK;
constexpr int32_t KIND_GALLOP = ANIMAL_GALLOP;
constexpr int32_t KIND_ATTACK = ANIMAL_ATTACK_HUNTER;
// The standing behaviours are drawn from the spawn's seed plus this.
constexpr uint32_t IDLE_SEED = 333u;

// Null while no controller is current, so callers test the result before they look for ground or
// physics.
world_u *current_world() {
    base_ctrl_u *ctrl = get_current_ctrl();
    return ctrl ? ctrl->get_world() : nullptr;
}

// c of the surface colour: its first byte against full light, at most 1.
float light_of(const ground_probe_t &probe) { return std::min(float(probe.ground_colour[0]) / COLOUR_FULL, 1.0f); }

// 127 / 127.5 is 0.996, so a probe that leaves the colour as it was gives practically full light.
void preset_colour(ground_probe_t &probe) {
    probe.ground_colour[0] = probe.ground_colour[1] = probe.ground_colour[2] = 127;
    probe.ground_colour[3] = 255;
}

}  // namespace

// ---- life ----

void animal_target_u::on_construct() {
    // The three functions of a state are enter, update and leave, and a null one means nothing to
    // do. The machine is asked about states by their address in m_states, so these entries must
    // stay where they are for the life of the target.
    m_states[STATE_RUNNING] = state_t(this, &animal_target_u::enter_running, &animal_target_u::update_running, nullptr);
    m_states[STATE_DYING_ON_GROUND] = state_t(this, nullptr, &animal_target_u::update_dying, nullptr);
    m_states[STATE_FALLING] = state_t(this, &animal_target_u::enter_falling, &animal_target_u::update_falling, nullptr);
    m_states[STATE_KNOCKED_DOWN] =
        state_t(this, &animal_target_u::enter_knocked_down, &animal_target_u::update_knocked_down, nullptr);
    m_states[STATE_WAITING] = state_t(this, &animal_target_u::enter_waiting, &animal_target_u::update_waiting, nullptr);
    m_states[STATE_SETTLING] = state_t(this, &animal_target_u::enter_settling, &animal_target_u::update_settling,
                                       &animal_target_u::leave_settling);
    m_states[STATE_SINKING] = state_t(this, nullptr, &animal_target_u::update_sinking, nullptr);
    // Running is only queued here and is entered by the first update, which leaves spawn time to
    // give the target its follower and model first.
    m_machine.set_next(&m_states[STATE_RUNNING]);
    m_hud = animal_hud_u::create(get_system());
}

void animal_target_u::on_destroy() {
    // Shots must not find a target that is gone.
    leave_target_list();
    // The model goes first, while everything its last notices may touch is still here.
    animal_model.reset();
    m_hud.reset();
    // Giving back the sound slot goes through the runtime, so this comes before m_runtime is
    // reset.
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

// Makes a target ready for its first update, or returns an empty pointer if it cannot be created
// or set up. The animal is not in the world yet: it joins the target list only once it has found
// an entry out of sight.
owner_ptr_ret_t<animal_target_u> animal_target_u::spawn(animal_model_desc_u *desc, trail_u *trail, const char *label,
                                                        uint32_t seed) {
    owner_ptr_t<animal_target_u> target(animal_target_u::create());
    if (!target) return {};
    if (!target->set_up(desc, trail, seed)) return {};  // the holder disposes of it
    target->set_label(label);
    return owner_ptr_ret_t<animal_target_u>(target);
}

// The order matters: has_trophy asks the model, so the hit points are worked out after the model
// exists, and the first placement comes from the follower. A false return leaves the target half
// built, for the caller to dispose of.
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
    // Outside expert mode one hit kills. In expert mode the description decides, with one more for
    // a trophy animal: 3 hit points become 4, and 0 become 1 and then 2.
    m_max_hit_points = 1;
    if (data && data->expert) {
        // A description of no hit points is one that a hit kills.
        m_max_hit_points = std::max<uint32_t>(desc->hit_points, 1u);
        // The upper bound keeps the extra point from wrapping the count round to 0.
        if (has_trophy() && m_max_hit_points < UINT32_MAX) ++m_max_hit_points;
    }
    m_hit_points = m_max_hit_points;
    if (animal_hud_u *hud = get_hud()) hud->set_health(m_hit_points, m_max_hit_points);
    // A starting value that holds until place succeeds, since place_on_ground changes nothing when
    // it finds no ground.
    m_placement = get_follower()->get_placement();
    return true;
}

// The label is the name of the bonus the hunt is asked to give when the animal is killed. A null
// or empty text keeps the label as it is and leaves the display unmarked.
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

// Busy means here that the model reports itself visible.
bool animal_target_u::is_model_busy() const {
    const animal_model_inst_u *model = get_model();
    return model && model->is_visible();
}

// Settling does not count, so a ragdoll is finished only when it starts to sink, while an animated
// death is finished from waiting on.
bool animal_target_u::is_finished_dying() const {
    return m_machine.is_in(&m_states[STATE_WAITING]) || m_machine.is_in(&m_states[STATE_SINKING]);
}

// Foretells where the animal will be after t at its present speed. At speed 4 and t = 0.5 it looks
// 2 along the trail, or 1.2 if only that much remains. Only the follower's change of position and
// yaw is added to the present placement, so the sideways offset, the height above the trail and
// the pitch carry over. An animal that stands, has no speed or is not running gets its present
// placement.
placement_t animal_target_u::get_placement_ahead(float t) const {
    const trail_follower_u *follower = get_follower();
    if (!follower || m_standing || !(t > 0.0f) || !(m_speed > 0.0f) || get_state() != STATE_RUNNING) return m_placement;
    const float d = std::min(m_speed * t, follower->get_remaining());
    if (!(d > 0.0f)) return m_placement;
    const placement_t &now = follower->get_placement();
    const placement_t ahead = follower->get_placement_ahead(d);
    placement_t out = m_placement;
    out.position += ahead.position - now.position;
    ypr_t turned = m_placement.rotation.get_ypr();
    turned.yaw += ahead.rotation.get_ypr().yaw - now.rotation.get_ypr().yaw;
    out.rotation.set(turned);
    return out;
}

// Gives STATE_NONE while the machine is in none of the states, as before the first update.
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

// Maps the elapsed share r of a slow-down, from 0 to 1, to a pace. The pace falls in a straight
// line from 1 to SLOW_DOWN_PACE at r = SLOW_DOWN_TURN, then climbs back to 1 at r = 1. Both
// branches give SLOW_DOWN_PACE at the turn, so the gait does not jump. Halfway to the turn the
// pace is (1 + SLOW_DOWN_PACE) / 2.
float animal_target_u::slow_down_pace(float r) {
    if (r < SLOW_DOWN_TURN) {
        const float u = r / SLOW_DOWN_TURN;
        return (1.0f - u) + SLOW_DOWN_PACE * u;
    }
    const float u = (r - SLOW_DOWN_TURN) / (1.0f - SLOW_DOWN_TURN);
    return SLOW_DOWN_PACE * (1.0f - u) + u;
}

// Joining twice does no harm, as a target already in the list is left alone. A full list is only
// logged, and the animal walks on.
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
    // The countdown is lowered after the state has run, so a state tests the time that was left at
    // the end of the last update, and a countdown set on entry already loses this dt.
    m_machine.update(dt);
    m_countdown -= dt;
    // Where its trail ends it leaves once out of sight (is_trail_finished).
    if (reached_trail_end()) m_seen = in_sight();
}

// Tells whether the hunter could see the animal at m_placement, so the placement must be current.
// The view is tested on each call, but the answer on whether the land hides the animal is kept
// until the eye or the body has moved by SIGHT_MOVED. try_enter uses this to hold back an entry,
// and update uses it at the trail's end.
bool animal_target_u::in_sight() {
    animal_model_inst_u *model = get_model();
    if (!model) return false;
    const sphere_t body = model->world_sphere_at(m_placement);
    if (!animal_model_inst_u::in_current_view(body)) return false;
    base_ctrl_u *ctrl = get_current_ctrl();
    const scene_view_t *view = ctrl ? ctrl->get_view() : nullptr;
    world_u *world = ctrl ? ctrl->get_world() : nullptr;
    // No eye to look from, or no land to hide behind: in the view is in sight.
    if (!view || !world) return true;
    const vec3_t eye = view->get_placement().position;
    const float moved2 = SIGHT_MOVED * SIGHT_MOVED;
    if (!m_sight_known || length_squared(eye - m_sight_eye) >= moved2 ||
        length_squared(body.center - m_sight_at) >= moved2) {
        m_hidden = model->hidden_from(*world, eye, m_placement);
        m_sight_known = true;
        m_sight_eye = eye;
        m_sight_at = body.center;
    }
    return !m_hidden;
}

// Nothing shows before the entry, though m_placement may already hold a trial place. The model
// learns its placement here, since the states change only m_placement.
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
    // A found normal has length 1 and an unset one 0, so 0.5 tells them apart. The negated test
    // also catches a length that is not a number.
    if (!(normalize(n) > 0.5f)) n = {0.0f, 1.0f, 0.0f};  // no ground found yet
    const vec3_t f = m_placement.rotation.rotate(vec3_t{0.0f, 0.0f, 1.0f});
    // Two cross products lay the heading into the ground plane: x is level with the ground across
    // the animal, and z is the heading without its part along n. With n = (0, 1, 0) and f = (0, 0,
    // 1), x is (1, 0, 0) and z is (0, 0, 1) again.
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

// Stands the animal on two ground points, one scaled radius behind the walk placement and one
// ahead of it, forward being -z. It is put at their midpoint: ground at 10 behind and 11 ahead
// gives a height of 10.5. m_placement is written only after both looks have succeeded, so a miss
// keeps the whole last placement.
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
    // A heading of no length gives no direction, so the last rotation stays.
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
    // Plays s of animation and moves the follower by the distance the legs covered, which keeps
    // feet and ground together. m_placement does not change here: the states that walk on the
    // ground read the follower's new position at their next placing.
    animal_model_inst_u *model = get_model();
    trail_follower_u *follower = get_follower();
    if (!model || !follower) return;
    const bool running = m_machine.is_in(&m_states[STATE_RUNNING]);
    const bool standing = running && m_standing;
    float step = s;
    // A wounded animal slows only in the walk and the gallop; other gaits keep their pace. Outside
    // the running state m_slow_down still acts, but m_pace does not.
    if (!standing && m_slow_down.remaining > 0.0f && (m_segment_kind == KIND_WALK || m_segment_kind == KIND_GALLOP))
        step = s * slow_down_pace(m_slow_down.get_elapsed_relative());
    // Held back by another: the gait's legs slow with its pace over the ground.
    if (running && !standing) step *= m_pace;
    // Animating comes first because it produces the root motion taken below. That motion runs
    // along -z, so it is negated: -0.05 moves the animal 0.05 forward along the trail.
    model->animate(step);
    // A standing animal's motions take it nowhere.
    const float motion = -model->take_root_motion();
    const float d = standing ? 0.0f : motion;
    // Only a running animal that keeps apart from others goes through walk; a dying one is simply
    // carried along the trail by its death animation.
    if (running && keeps_apart()) walk(d, s);
    else follower->advance(d);
    m_middle = middle_of(follower->get_placement(), m_offset);
    // The tint moves towards its target by twice the step as a share: a step of 0.1 covers 20% of
    // the gap, and one of 0.5 or more reaches the target at once.
    const float t = std::min(2.0f * s, 1.0f);
    m_tint_level = t * m_tint_target + (1.0f - t) * m_tint_level;
    update_run_sound(s);
    m_slow_down.remaining -= s;
    // A frame of no time has no speed: the last one stays. An animal that sets off from
    // rest goes at its first step's pace at once, not at half of it.
    if (s > 0.0f) m_speed = m_speed > 0.0f ? (m_speed + d / s) * 0.5f : d / s;
}

// Takes a run sound slot once the player is within range, then keeps it and fades its volume with
// the gait. The slot is held when the player moves away or the animal stands, and is given back
// when the animal stops running or is destroyed.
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
        // Without a player the squared distance overflows to infinity, which is never within
        // range, so no slot is taken.
        const vec3_t to_player = player ? player->get_position() - m_placement.position : vec3_t{FLT_MAX, 0.0f, 0.0f};
        if (length_squared(to_player) < RUN_SOUND_RANGE2) {
            m_run_sound = runtime->take_run_sound_slot();
            if (sound_u *sound = runtime->get_run_sound(m_run_sound)) {
                sound->set_position(m_placement.position.x, m_placement.position.y, m_placement.position.z);
                // The sound starts silent and is faded in by the blend below, so it does not burst
                // in at full volume.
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
    // Blends by s as a share: with steps of 0.1 and a target of 1, the volume goes 0, 0.1, 0.19. A
    // step of 1 or more lands on the target.
    m_run_volume = (1.0f - t) * m_run_volume + t * m_run_volume_target;
    sound->set_position(m_placement.position.x, m_placement.position.y, m_placement.position.z);
    sound->attributes.volume = m_run_volume * RUN_SOUND_GAIN;
    sound->set_rate(time_scale);
    sound->set_flag(sound_u::CHANGED, true);
}

// The slot number -1 means none, so calling this again after a release does nothing.
void animal_target_u::release_run_sound() {
    if (m_run_sound < 0) return;
    if (animal_runtime_u *runtime = get_runtime()) runtime->release_run_sound_slot(m_run_sound);
    m_run_sound = -1;
}

void animal_target_u::play_segment(int32_t kind, bool force) {
    animal_model_inst_u *model = get_model();
    // Trails are data: a gait the animals do not know plays nothing.
    if (!model || kind < KIND_WALK || kind > KIND_ATTACK) return;
    // The gait number is itself the behaviour number. It plays on channel 0, whose end notice
    // starts the next gait.
    model->play_behavior(uint32_t(kind), force, 0);
}

// ---- states ----

void animal_target_u::enter_running() { try_enter(); }

// Looks for an entry and places the animal there on trial, because in_sight judges m_placement. On
// false the animal stays out of the world, and update_running tries again in each update.
bool animal_target_u::try_enter() {
    if (!find_entry()) return false;
    place();
    // Nothing comes into being before the hunter's eyes: the entry stays due.
    if (in_sight()) return false;
    enter_ground();
    return true;
}

// The animal joins the target list only here, so no shot finds it while its entry is due. The gait
// is stored before it is played, because the end notice repeats m_segment_kind.
void animal_target_u::enter_ground() {
    m_entered = true;
    const trail_follower_u *follower = get_follower();
    if (follower) m_middle = middle_of(follower->get_placement(), m_offset);
    m_segment_kind = follower ? follower->get_behavior() : -1;
    play_segment(m_segment_kind, false);
    join_target_list();
}

// Placing comes before advancing, so the animal is put where the follower arrived in the last
// update, and keep_apart works with that placement before the step is taken.
void animal_target_u::update_running(float s) {
    if (!m_entered) {
        m_waited += s;
        if (!try_enter()) return;
    }
    place();
    keep_apart(s);
    advance(s);
    const trail_follower_u *follower = get_follower();
    const int32_t previous = m_segment_kind;
    const int32_t kind = follower ? follower->get_behavior() : previous;
    // Only a gait of a higher number cuts in at once; a lower one waits until the present
    // behaviour ends and notify plays m_segment_kind. The comparison is unsigned, so a previous -1
    // counts as 4294967295 and nothing cuts in after it, while a new -1 passes the test but is
    // turned away by play_segment.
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

// No countdown ends this state: it lasts until the death behaviour ends on channel 0 and notify
// queues waiting.
void animal_target_u::update_dying(float s) {
    place_on_ground();
    advance(s);
}

void animal_target_u::enter_falling() { m_hold = m_countdown = FALL_CLOCK; }

// The speed of the fall grows with the time since the death: at 0.5 since the death, a step of
// 0.02 drops the body by 0.01 × GRAVITY. Where there is no terrain to land on, the body goes
// straight to waiting.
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
    // notify sets the gait to -1 when the death behaviour ends. Until then a body that has landed
    // is held at ground height and plays its death to the end.
    if (m_segment_kind == -1) m_machine.set_next(&m_states[STATE_WAITING]);
}

// Hands the body to the ragdoll with the animal's own motion and the push of the last hit. The
// model must exist, which on_hit has checked before it chose this state.
void animal_target_u::enter_knocked_down() {
    m_hold = m_countdown = KNOCKED_DOWN_TIME;
    animal_model_inst_u *model = get_model();
    // The states move only m_placement, so the model is brought up to date before the ragdoll is
    // switched on.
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
        // A light body is thrown upwards even by a shot from above: a direction with y = -0.4
        // pushes with y = 0.4.
        direction.y = std::fabs(direction.y);
        strength = LIGHT_RAGDOLL_PUSH;
    }
    // Dividing by the physics step keeps strength times step constant: with a step of 1/30 the
    // factor is 30 × strength, and with 1/60 it is 60 × strength.
    ragdoll->apply_hit(direction * (strength / step), m_hit_position);
}

void animal_target_u::update_knocked_down(float s) {
    animal_model_inst_u *model = get_model();
    if (!model->is_ragdoll_active()) return;  // fell back to an animated death
    model->animate(s);
    world_u *world = current_world();
    physics_scene_t *scene = world ? world->get_physics_scene() : nullptr;
    // While gravity points upwards the countdown starts afresh in each update, so a floating body
    // does not settle until gravity pulls down again.
    if (scene && scene->get_gravity().y > 0.0f) m_hold = m_countdown = KNOCKED_DOWN_TIME;
    if (m_countdown <= 0.0f) m_machine.set_next(&m_states[STATE_SETTLING]);
}

void animal_target_u::enter_waiting() { m_hold = m_countdown = WAIT_TIME; }

void animal_target_u::update_waiting(float) {
    if (m_countdown <= 0.0f) m_machine.set_next(&m_states[STATE_SINKING]);
}

// The ragdoll keeps moving for SETTLE_TIME more. It is switched off on leaving this state, before
// sinking starts to lower m_placement.
void animal_target_u::enter_settling() { m_hold = m_countdown = SETTLE_TIME; }

void animal_target_u::update_settling(float s) {
    get_model()->animate(s);
    if (m_countdown <= 0.0f) m_machine.set_next(&m_states[STATE_SINKING]);
}

void animal_target_u::leave_settling() { get_model()->set_ragdoll(false); }

// The last state: nothing is queued after it. m_sink_progress adds up the depth sunk so far,
// whatever height the body started from.
void animal_target_u::update_sinking(float s) {
    m_placement.position.y -= s * SINK_SPEED;
    m_sink_progress += s * SINK_SPEED;
}

// ---- behaviour events ----

void animal_target_u::notify(uint32_t kind, zba_value_t value, uint32_t channel) {
    // Channel 0 carries the gaits, idles and deaths, while the flinch from a hit plays on channel
    // 1. Only channel 0 may therefore end the skill window or lead on to another behaviour or
    // state.
    switch (kind) {
        case ZBA_NOTICE_INFO: {
            const char *text = value.text ? value.text : "";
            animal_runtime_u *runtime = get_runtime();
            if (strcmp(text, "drop") == 0) {
                if (runtime) runtime->play_oneshot(animal_runtime_u::SOUND_DROP, m_placement.position);
            } else if (strcmp(text, "animal") == 0) {
                if (runtime) runtime->play_oneshot(animal_runtime_u::SOUND_ANIMAL, m_placement.position);
            } else if (strcmp(text, "skill_start") == 0) {
                // While m_skill is set, a kill is reported to the hunt as a skill shot and may use
                // a ragdoll even beyond the hunt's limit.
                m_skill = true;
            } else if (strcmp(text, "skill_end") == 0) {
                m_skill = false;
            }
            break;
        }
        case ZBA_NOTICE_RELEASED:
            // A behaviour cut off before its skill_end would otherwise leave the skill window
            // open.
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
                // A change to a gait of a lower number takes effect here, as the segment's present
                // kind is played and not the one that has just ended.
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
    // The model's hit is kept as raw bytes in the shot record, which is later handed to on_hit and
    // from there to the hunt. The point itself is returned in world space, scaled and turned as
    // the animal stands.
    memcpy(record.bytes, &hit, sizeof hit);
    hit_point = placement_scale_t(m_placement.position, model->get_scale(), m_placement.rotation)
                    .from_local_space(hit.point);
    return true;
}

void animal_target_u::on_hit(const vec3_t &hit_point, projectile_u *, shot_record_t &record, const placement_t &shot,
                             const vec3_t &end) {
    const vec3_t &start = shot.position;
    // Direction and point are stored before any early return. A further hit before the next update
    // thus replaces them, and enter_knocked_down pushes the ragdoll with the latest one.
    m_hit_direction = normalized(end - start);
    m_hit_position = hit_point;
    // A hit that killed changes the state only at the next update: until then later
    // hits find it dying, not running.
    if (!m_machine.is_in(&m_states[STATE_RUNNING]) || m_killed) return;
    animal_model_inst_u *model = get_model();
    if (!model) return;
    // The shot's line is taken into the model's own unscaled space, where the hit zones are
    // tested.
    const placement_scale_t place(m_placement.position, model->get_scale(), m_placement.rotation);
    animal_part_u *zone = model->find_hit_zone(place.to_local_space(start), place.to_local_space(end));
    hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    if (zone && zone->immune) {
        if (hunt) hunt->on_bad_shot(&record, zone);
        return;
    }
    animal_hud_u *hud = get_hud();
    // Only a male hit outside every zone can survive, and only with more than one point left: with
    // 3 points, two such hits leave 1 and the third kills. A hit in a zone that is not immune
    // kills at once, as does any such hit on an animal that is not male.
    if (model->get_gender() == animal_model_desc_u::GENDER_MALE && !zone && m_hit_points > 1) {
        --m_hit_points;
        if (hud) {
            hud->set_health(m_hit_points, m_max_hit_points);
            hud->set_bonus_marked(true);
        }
        if (hunt) hunt->on_hit(&record, nullptr);
        model->play_behavior(ANIMAL_HIT, true, 1);
        // A new hit starts the slow-down from its beginning, even if the last one is still
        // running.
        m_slow_down.remaining = m_slow_down.total;
        return;
    }

    m_killed = true;
    m_standing = false;
    // The zone is kept because the animated death may be chosen later, when enter_knocked_down
    // finds no ragdoll to use.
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
    // A number is drawn only for a hit in a zone, since a hit outside one does not depend on
    // chance.
    if (zone) r = sys_rand();
    const bool room = hunt && hunt->get_ragdolls_alive() < hunt->get_ragdoll_total_limit();
    // The model must have a ragdoll. A skill shot then always uses it. Otherwise the hunt must
    // have room for one more, and the hit must lie outside every zone, win the draw against
    // RAGDOLL_CHANCE, or be in a zone that names no death of its own. Without a hunt there is no
    // room.
    const bool ragdoll = model->has_ragdoll() &&
                         (m_skill || (room && (!zone || r < RAGDOLL_CHANCE || zone->get_behavior_code() < 0)));
    if (ragdoll) {
        m_machine.set_next(&m_states[STATE_KNOCKED_DOWN]);
        return;
    }
    start_animated_death();
}

// Called by on_hit, or from enter_knocked_down when the ragdoll fails, where it replaces the state
// to come. The death plays on channel 0, as its end notice moves the body on.
void animal_target_u::start_animated_death() {
    animal_model_inst_u *model = get_model();
    m_machine.set_next(&m_states[model->is_ground_based() ? STATE_DYING_ON_GROUND : STATE_FALLING]);
    const auto *zone = unit_cast<animal_part_u>(m_death_zone.get());
    int32_t code = zone ? zone->get_behavior_code() : -1;
    // No zone, or a zone that names no death of its own: one of the three deaths.
    if (code < 0) {
        base_ctrl_u *ctrl = get_current_ctrl();
        // Without a controller the draw comes from a generator seeded with 0, so it picks the same
        // death each time.
        randomizer_t own(0);
        randomizer_t &random = ctrl ? ctrl->get_random() : own;
        code = int32_t(ANIMAL_HEADSHOT + random.rand_u(3));
    }
    model->play_behavior(uint32_t(code), true, 0);
}

// ---- the rounds' spawner ----

owner_ptr_ret_t<target_u> animal_target_u::spawn_for_round(unit_base_t *description, trail_u *trail,
                                                          const char *bonus, uint32_t random_value) {
    // The round hands over a unit of any class, so it is checked before use. The bonus name
    // becomes the label, and the random value the seed.
    auto *desc = unit_cast<animal_model_desc_u>(description);
    if (!desc) {
        error("[animal] The round names a unit of class '%s' as an animal: nothing is spawned",
              description ? description->get_descriptor()->class_name->c_str() : "none");
        return {};
    }
    return spawn(desc, trail, bonus, random_value);
}

}  // namespace quarn

// Besides the class, this registers spawn_for_round under ANIMAL_TARGET_SPAWNER, the name by which
// the rounds get at it.
GAME_MODULE_ROWS(animal_targets, quarn::game_class_row(quarn::animal_target_u::unit_descriptor),
                 quarn::game_factory_row(quarn::ANIMAL_TARGET_SPAWNER, &quarn::animal_target_u::spawn_for_round));
