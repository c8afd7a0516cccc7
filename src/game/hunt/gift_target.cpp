/*
 * Drops a party gift or coin in front of the player and carries it through its short life. place
 * finds the landing point, copies the model and connects its packets, and only then leaves the
 * finished state, so a target whose placing failed does nothing in update or draw. After that
 * update moves, spins and scales it, while intersect and on_hit let a shot cut its life short.
 * m_state decides what each of these may do, and m_time counts from the last change of state.
 */
#include "game/hunt/gift_target.h"

#include <cmath>
#include <cstring>

#include "game/game_data.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/hunt/hunter.h"
#include "game/scene/current_ctrl.h"
#include "game/scene/scene_view.h"
#include "game/visuals/models/model_geom.h"
#include "game/visuals/models/model_hit.h"
#include "game/visuals/models/model_object.h"
#include "game/visuals/physics/physics_scene.h"
#include "game/world/trail.h"
#include "game/world/landscape.h"
#include "game/world/world.h"
#include "outside/visbase/camera.h"
#include "qrncore/geometry/frustum.h"
#include "qrncore/numerics/randomizer.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_system.h"

namespace quarn {

QRN_UNIT_DEFINE(gift_target_u, "gift_target");

namespace {

constexpr float PI = 3.14159265f;
// The scene's packets the target is drawn with: the main camera, the fog, light 3
// (index 2).
constexpr uint32_t TARGET_CAMERA = 0;
constexpr uint32_t TARGET_LIGHT = 2;
constexpr float LEVEL_EPSILON = 1e-6f;

bool in_coin_round() {
    const game_data_t *data = get_game_data();
    return data && data->is_party_mode() && data->party_round == gift_target_u::COIN_ROUND;
}

// The growth of an arriving or shot target: 2 (1 − g²).
float swell(float g) { return 2.0f * (1.0f - g * g); }

}  // namespace

model_object_u *gift_target_u::get_model() const { return unit_cast<model_object_u>(m_model.get()); }

// The view direction is flattened and brought back to length 1, so the point lies at the camera's
// own height. Draws of 0.5 and 0.5 give 65 units straight ahead. The distance is drawn before the
// angle; swapping them would move the drop for a given random value.
bool gift_target_u::pick_drop(const placement_t &camera, uint32_t random_value, vec3_t &point) {
    vec3_t heading = camera.rotation.get_cartes();
    heading.y = 0.0f;
    const float level = length(heading);
    if (!(level > LEVEL_EPSILON)) return false;
    heading = heading * (1.0f / level);
    randomizer_t random(random_value + SEED_OFFSET);
    const float distance = NEAREST + DISTANCE_RANGE * random.rand();
    const float angle = random.rand() * (PI / 4.0f) - PI / 8.0f;
    quat_t turn;
    turn.set_axis_angle({0.0f, 1.0f, 0.0f}, angle);
    point = camera.position + turn.rotate(heading) * distance;
    return true;
}

owner_ptr_ret_t<gift_target_u> gift_target_u::spawn(trail_u *trail, const char *gift, uint32_t random_value) {
    // The local owner releases the new target when placing fails.
    owner_ptr_t<gift_target_u> target(create());
    if (!target || !target->place(trail, gift, random_value)) return {};
    return owner_ptr_ret_t<gift_target_u>(target);
}

bool gift_target_u::place(trail_u *trail, const char *gift, uint32_t random_value) {
    if (!trail || !trail->is_alive()) return false;
    m_gift = gift ? gift : "";
    hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    world_u *world = hunt ? hunt->get_world() : nullptr;
    if (!world) return false;
    // The player's eye (the intro's camera never drops gifts: the rounds wait for it).
    const scene_view_t *view = hunt->get_hunter();
    if (!view) view = hunt->get_view();
    if (!view) return false;
    const placement_t camera = view->get_placement();

    vec3_t drop;
    if (!pick_drop(camera, random_value, drop)) return false;
    physics_ray_hit_t hit;
    if (!world->find_ground(hit, drop, world_u::MASK_GROUND)) return false;
    m_ground = hit.position;
    // Something between the eye and the ground point: the gift lands there, in sight.
    if (world->trace_segment(hit, camera.position, m_ground, SIGHT_MASK)) m_ground = hit.position;

    // Settled once here: on_hit goes by this flag, not by the round being played when the shot
    // lands.
    m_coin = in_coin_round();
    const char *model_name = m_coin ? COIN_MODEL : TARGET_MODEL;
    auto *source = unit_cast<model_object_u>(unit_system_t::find_unit(model_name));
    if (!source || !source->is_alive()) {
        error("[game] No gift model '%s': the gift target is not placed", model_name);
        return false;
    }
    // The packets, materials and matrix set below belong to this one target, so it works on a copy
    // and not on the shared unit.
    m_model = owner_ptr_t<unit_base_t>(source->clone());
    model_object_u *model = get_model();
    m_model_packet = fw4pp_model_u::create(get_system());
    if (!model || !model->get_geom() || !m_model_packet) {
        error("[game] The gift model '%s' could not be copied: the gift target is not placed", model_name);
        return false;
    }
    const sphere_t box_sphere = model->get_geom()->get_bounding_sphere(-1);
    // The sphere is centred on the origin the target spins about, so it holds the model at every
    // turn and needs only moving and scaling. A box sphere of radius 2 whose centre is 1 off gives
    // radius 3.
    m_sphere = sphere_t({0.0f, 0.0f, 0.0f}, length(box_sphere.center) + box_sphere.radius);

    // The array is filled before the materials are applied with it and the model is given it.
    m_packets.set(FW_SLOT_CAMERA, hunt->get_camera_packet(TARGET_CAMERA));
    m_packets.set(FW_SLOT_MODEL, m_model_packet.get());
    m_packets.set(FW_SLOT_FOG, hunt->get_fog_packet());
    m_packets.set(FW_SLOT_LIGHT, hunt->get_light_packet(TARGET_LIGHT));
    model_packets_for_all_t all(&m_packets);
    model->apply_materials(&all);
    model->set_packets(&m_packets, m_model_packet.get());
    model->set_placement_mode(MODEL_PLACE_BY_MATRIX);

    // The velocity is still zero here, so this is a free fall of about 1.4 s, far longer than the
    // 0.3 s of growing.
    m_position = m_ground + vec3_t{0.0f, DROP_HEIGHT, 0.0f};
    m_scale = START_SCALE;
    m_state = STATE_ARRIVING;
    m_time = 0.0f;
    return true;
}

void gift_target_u::update(float dt) {
    if (m_state == STATE_FINISHED) return;
    quat_t spin;
    // Half a turn a second at scale 1, faster or slower with the scale left by the previous
    // update.
    spin.set_axis_angle({0.0f, 1.0f, 0.0f}, PI * dt * m_scale);
    m_rotation = m_rotation * spin;
    if (m_model_packet) m_model_packet->set_matrix_and_inverse(get_scaled_placement());
    m_time += dt;

    // A hit target stops in the air and shrinks where it was struck.
    if (m_state != STATE_HIT) {
        m_position += m_velocity * dt;
        m_velocity.y -= GRAVITY * dt;
    }

    switch (m_state) {
        case STATE_ARRIVING: {
            const float t = m_time < GROW_TIME ? m_time / GROW_TIME : 1.0f;
            // The argument runs from -1 to 0.7, so the scale starts at 0, peaks at 2 about 0.18 s
            // in and settles at 1.02.
            m_scale = swell(0.7f * t - (1.0f - t));
            // Only the height chosen in place counts as ground; the world is not asked again.
            if (m_position.y <= m_ground.y) {
                // The full landing speed, about 14 units a second, is turned straight up. The
                // target would need some 2.9 s to come down again but is gone after about 2.3 s,
                // so no second landing is handled.
                m_velocity = {0.0f, length(m_velocity), 0.0f};
                m_time = 0.0f;
                m_state = STATE_BOUNCED;
            }
            break;
        }
        case STATE_BOUNCED:
            if (m_time > STAY_TIME) {
                m_time = 0.0f;
                m_state = STATE_VANISHING;
            }
            break;
        case STATE_VANISHING:
            if (m_time > SHRINK_TIME) {
                m_state = STATE_FINISHED;
            } else {
                const float t = m_time / SHRINK_TIME;
                // Halfway through, the scale is 0.505; it ends at START_SCALE, not at 0.
                m_scale = 1.0f - t + START_SCALE * t;
            }
            break;
        case STATE_HIT:
            if (m_time > SHRINK_TIME) {
                m_state = STATE_FINISHED;
            } else {
                const float t = m_time / SHRINK_TIME;
                // The arrival's curve run backwards: from 1.02 up through 2 and down to 0, so a
                // shot target swells before it goes.
                m_scale = swell(0.7f * (1.0f - t) - t);
            }
            break;
        default:
            break;
    }
}

void gift_target_u::draw() {
    model_object_u *model = get_model();
    if (!model || m_state == STATE_FINISHED) return;
    const sphere_t world_sphere(m_position, m_sphere.radius * m_scale);
    base_ctrl_u *ctrl = get_current_ctrl();
    scene_view_t *view = ctrl ? ctrl->get_view() : nullptr;
    const frustum_t *frustum = view ? view->get_frustum() : nullptr;
    // The sphere is already in world coordinates, hence the identity matrix when there is no view
    // frustum to ask.
    const bool visible =
        frustum ? frustum->intersects(world_sphere) : gfx_sphere_visible(world_sphere, mat4_t::identity());
    if (!visible) return;
    model->set_draw_matrix(get_scaled_placement().compute_matrix());
    model->draw();
}

bool gift_target_u::intersect(shot_record_t &record, vec3_t &hit_point, const placement_t &shot, const vec3_t &end) {
    // This relies on the order of state_t: vanishing, hit and finished all lie at or above this
    // value.
    if (m_state >= STATE_VANISHING) return false;
    model_object_u *model = get_model();
    if (!model) return false;
    // The shot is brought into the target's unscaled space, so the sphere and model are tested at
    // their own size. At scale 2, a point 2 units from the target lies 1 unit away there. The
    // sphere spares the triangle test for shots that pass wide.
    const placement_scale_t place = get_scaled_placement();
    const vec3_t start = place.to_local_space(shot.position);
    const vec3_t stop = place.to_local_space(end);
    if (!m_sphere.intersects(start, stop)) return false;
    model_hit_t hit;
    if (!model->intersect_segment(start, stop, hit)) return false;
    static_assert(sizeof hit == sizeof record.bytes, "a model hit fills the shot record");
    // The record keeps the hit point in the target's space; only hit_point is turned back into
    // world coordinates.
    memcpy(record.bytes, &hit, sizeof hit);
    hit_point = place.from_local_space(hit.point);
    return true;
}

void gift_target_u::on_hit(const vec3_t &hit_point, projectile_u *, shot_record_t &record, const placement_t &shot,
                           const vec3_t &) {
    // Set before the hunt is looked up, so the target shrinks away and refuses further shots even
    // when no hunt is current.
    m_state = STATE_HIT;
    m_time = 0.0f;
    hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    if (!hunt) return;
    if (m_coin) {
        hunt->on_kill(this, nullptr, false, length(hit_point - shot.position));
        return;
    }
    if (game_data_t *data = get_game_data()) {
        // The log takes the time played: a limit of 60 with 12 left gives 48. Time below 0 counts
        // as 0, so the result never passes the limit.
        const float left = hunt->get_time_left() > 0.0f ? hunt->get_time_left() : 0.0f;
        data->log_gift_hit(m_gift.c_str(), hunt->get_time_limit() - left);
    }
    hunt->on_hit(&record, nullptr);
    hunt->play_voiceover_named(VOICE, true);
}

void gift_target_u::on_destroy() {
    // The array refers to the model packet, so it is emptied before that packet is released.
    m_packets.clear();
    m_model_packet.reset();
    m_model.reset();
}

// Hands the gift over as a plain target_u, the type this spawner returns; a failed spawn passes on
// as null.
owner_ptr_ret_t<target_u> spawn_gift_target(trail_u *trail, const char *gift, uint32_t random_value) {
    owner_ptr_t<gift_target_u> target(gift_target_u::spawn(trail, gift, random_value));
    return owner_ptr_ret_t<target_u>(target);
}

}  // namespace quarn
