// A bullet that strikes the world: dust or spray thrown up by the surface's substance,
// a hit or ricochet sound, a bullet mark, and a push on loose bodies.
#include <cmath>

#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/visuals/effects/bits.h"
#include "game/visuals/physics/physics_body.h"
#include "game/visuals/physics/physics_shape.h"
#include "game/world/landscape.h"
#include "game/world/particle_emitter.h"
#include "game/world/plant.h"
#include "game/world/world.h"
#include "game/one_shot_sound.h"
#include "kernel/sound/sound.h"
#include "kernel/sound/sound_unit.h"
#include "kernel/sys.h"

namespace quarn {

namespace {

constexpr const char *SOUND_WOOD = "/sound/weapon/pro_bullet_wood.ogg";
constexpr const char *SOUND_HIT = "/sound/weapon/pro_bullet_hit.ogg";
constexpr const char *SOUND_RICOCHET_2 = "/sound/weapon/pro_bullet_ricochet_v2.ogg";
constexpr const char *SOUND_RICOCHET_4 = "/sound/weapon/pro_bullet_ricochet_v4.ogg";
constexpr const char *MARK_KIND = "bullet_mark";
// Sound flags and tag of the impact one-shots, and their gain.
constexpr uint32_t SOUND_FLAGS = 1;
constexpr int32_t SOUND_TAG = 10;
constexpr float SOUND_GAIN = 0.9f;
// The point query of a terrain hit widens the point by this on every slab.
constexpr float TERRAIN_MARGIN = 0.1f;

// Sends impacts to the running scene.
class scene_impacts_t : public world_impact_sink_t {
public:
    bool trigger_emitter(const char *name, const placement_t &placement) override;
    void play_sound(const char *path, const vec3_t &position) override {
        base_ctrl_u *ctrl = get_current_ctrl();
        // With no current controller the sound still plays, at the plain rate 1.0; otherwise the
        // controller gives the rate, so the sound follows the scene's time scale.
        play_one_shot_sound(path, {.flags = SOUND_FLAGS,
                                   .tag = SOUND_TAG,
                                   .volume = SOUND_GAIN,
                                   .rate = ctrl ? ctrl->get_sound_time_scale(1.0f) : 1.0f,
                                   .position = position});
    }
    // The mark is dropped silently when there is no controller, when it has no bits, or when the
    // kind is not found (a negative index). The kind is looked up by name for each mark, so no
    // index outlives its scene.
    void add_mark(const vec3_t &position, const vec3_t &normal) override {
        base_ctrl_u *ctrl = get_current_ctrl();
        bits_t *bits = ctrl ? ctrl->get_bits() : nullptr;
        if (!bits) return;
        const int32_t kind = bits->find_decal_kind(MARK_KIND);
        if (kind >= 0) bits->add_decal(kind, position, normal, nullptr, 1.0f, false);
    }
};

// The qualified call reaches the namespace's free function; without the qualifier the member of
// the same name would be found and call itself without end.
bool scene_impacts_t::trigger_emitter(const char *name, const placement_t &placement) {
    return quarn::trigger_emitter(name, placement);
}

}  // namespace

world_impact_sink_t &world_scene_impacts() {
    static scene_impacts_t impacts;
    return impacts;
}

// Null means that the substance throws nothing, as for 0 to 2, 6, 8 and those above 16;
// spawn_throw_emitter() then returns false without asking the sink.
const char *throw_emitter_name(int32_t substance) {
    switch (substance) {
    case 3: return "emitter.throw.snow";
    case 4: return "emitter.throw.meadow";
    case 5: return "emitter.throw.grass";
    case 7: return "emitter.throw.leaves";
    case 9:
    case 11: return "emitter.throw.dirt";
    case 10: return "emitter.throw.sand";
    case 12: return "emitter.throw.mud_dry";
    case 13: return "emitter.throw.gravel";
    case 14: return "emitter.throw.rock";
    case 15: return "emitter.throw.metal";
    case 16: return "emitter.throw.water";
    default: return nullptr;
    }
}

// The random number matters only for 13 to 15, where exactly 0.5 still gives the v4 ricochet. It
// is passed in, so the result depends on the arguments alone.
const char *bullet_hit_sound(int32_t substance, float random) {
    switch (substance) {
    case 13:
    case 14:
    case 15: return random > 0.5f ? SOUND_RICOCHET_2 : SOUND_RICOCHET_4;
    case 3:
    case 4:
    case 5:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12: return SOUND_HIT;
    default: return SOUND_WOOD;  // below 3, above 15, 6 and 8
    }
}

// Substance 0 is also what a terrain query without a triangle leaves, so such a hit gets no mark
// and no emitter, yet it still sounds, as wood.
bool takes_bullet_mark(int32_t substance) {
    return substance != 0 && substance != 1 && substance != world_u::WATER_SUBSTANCE;
}

bool world_u::spawn_throw_emitter(const vec3_t &position, const vec3_t &normal, int32_t substance) {
    const char *name = throw_emitter_name(substance);
    if (!name) return false;
    placement_t placement;
    placement.position = position;
    placement.rotation = quat_t();
    // The emitter is turned by the surface normal, so its throw follows the slope that was hit.
    placement.rotation.set_cartes(normal);
    return get_impact_sink().trigger_emitter(name, placement);
}

void world_u::play_bullet_hit_sound(const vec3_t &position, int32_t substance) {
    // Drawn for every substance, also where the choice ignores it, so each call takes one random
    // number.
    const float random = sys_rand();
    get_impact_sink().play_sound(bullet_hit_sound(substance, random), position);
}

void world_u::add_bullet_mark(const vec3_t &position, const vec3_t &normal, int32_t substance) {
    if (takes_bullet_mark(substance)) get_impact_sink().add_mark(position, normal);
}

// Group, shape and some of the normals come from m_last_shot_hit, so that must still describe this
// shot when the call is made. Loose bodies are pushed first; the effects follow by collision
// group.
void world_u::on_hit(const vec3_t &h, projectile_u *, shot_record_t &record, const placement_t &shot, const vec3_t &) {
    // Without a stored hit there is nothing to react to.
    physics_shape_t *shape = m_last_shot_hit.shape;
    if (!shape) return;
    const int group = shape->get_collision_group();
    const vec3_t o = shot.position;

    if (group == GROUP_BODIES) {
        // A push along the shot, shortened for heavy bodies; a shape of no body has no
        // mass to push.
        if (physics_body_t *body = shape->get_owner()) {
            const float m = body->get_mass();
            vec3_t dir = h - o;
            const float len = length(dir);
            // A shot that starts at the hit point has no direction, and a mass of zero would
            // divide by zero below.
            if (len > 0.0f && m > 0.0f) {
                dir = dir / len;
                const float limit = PUSH_LIMIT * std::sqrt(m);
                // dir has length 1 here, so the test is m > PUSH_LIMIT * sqrt(m), and a shortened
                // push has length PUSH_LIMIT / sqrt(m). A body of mass 4 * PUSH_LIMIT * PUSH_LIMIT
                // is thus pushed with 0.5, while one up to PUSH_LIMIT * PUSH_LIMIT gets the full
                // 1.
                if (m * length(dir) > limit) dir = dir / length(dir) * (limit / m);
                body->add_force_at_position(dir, h);
            }
        }
    }

    switch (group) {
    case GROUP_TERRAIN: {
        landscape_triangle_query_t query;
        query.point = h;
        m_landscape->query_triangles_point(query, landscape_volume_t::of_point(h, TERRAIN_MARGIN));
        // Without a triangle the query keeps substance 0 and the normal (0, 1, 0).
        add_bullet_mark(h, query.normal, query.surface_kind);
        spawn_throw_emitter(h, query.normal, query.surface_kind);
        play_bullet_hit_sound(h, query.surface_kind);
        break;
    }
    // Water takes a fixed emitter instead of one chosen by substance, and gets neither mark nor
    // sound here.
    case GROUP_WATER: {
        placement_t placement;
        placement.position = h;
        placement.rotation = quat_t();
        placement.rotation.set_cartes(m_last_shot_hit.normal);
        get_impact_sink().trigger_emitter(WATER_EMITTER, placement);
        break;
    }
    case GROUP_OBJECTS: {
        auto *unit = static_cast<unit_base_t *>(shape->get_user_data());
        // The user data must point to a unit_base_t, as the cast from it is unchecked; a shape
        // without any counts as a plain object.
        const int32_t s = unit && unit_cast<plant_inst_u>(unit) ? PLANT_SUBSTANCE : OBJECT_SUBSTANCE;
        add_bullet_mark(h, read_shot_record(record).normal, s);
        spawn_throw_emitter(h, m_last_shot_hit.normal, s);
        play_bullet_hit_sound(h, s);
        break;
    }
    // The push was given above; a loose body gets no mark and no emitter.
    case GROUP_BODIES:
        get_impact_sink().play_sound(BODY_HIT_SOUND, h);
        break;
    default:
        break;
    }
}

}  // namespace quarn
