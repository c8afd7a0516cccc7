#pragma once
// weapon_rifle_u (unit type "weapon_rifle"): the hunter's rifle (docs/weapons.md).
// Over the weapon it runs the action states of firing, cycling, reloading, the
// specials and aiming, casts the shot through the scene's targets, drops the casing,
// draws the rifle and its muzzle flash and starts the muzzle smoke.
//
// Action states (0 when no sequence runs); "end" is the end of the behaviour the
// animation instance reports:
//   1  "fire"/"i_fire" plays            end: 2
//   2  shot done                        next update: 4
//   4  cycle the action                 update: "reload"/"i_reload" and 5, or ready
//                                       at once when the model has none
//   5  cycling plays                    end: ready
//   6  refill asked                     next update: "open"/"i_open", 7
//   7  magazine open, loading           end: the load step
//   8  closing                          end: ready (the crosshair back from the hip)
//   9  "special"/"i_special" plays      end: last-fire-and-load: ready, clip full;
//                                       dry-fire: 4
//   10 "i_raise" plays                  end: ready at the eye
//   11 "i_lower" plays                  end: ready at the hip
//
// At the eye the rifle's sight lies on the view's axis ("i_raise" brings it there).
// A rifle with a telescopic sight names it: "sight_model", the eyepiece and reticle
// drawn before the eye in place of the rifle while the sight is at the eye, and
// "sight_zoom", its magnification, which the hunter's view takes on meanwhile, and
// "sight_eyepiece", where the eyepiece's back face lies in the rifle's model and its
// radius, which keep the sight at the eye while the rifle moves to or from it and
// would show the eyepiece in the view (docs/weapons.md). A rifle with open
// sights names none of them: its model shows them.
#include <cstdint>

#include "game/weapons/weapon.h"
#include "qrncore/geometry/placement.h"
#include "qrncore/math/matrix.h"

namespace quarn {

class model_object_u;

class weapon_rifle_u : public weapon_u {
    QRN_UNIT_CLASS(weapon_rifle_u, weapon_u);

public:
    static constexpr float FLASH_TIME = 0.06f;
    static constexpr float SHOT_LENGTH = 1000.0f;
    // The bone that carries the whole rifle; its pose puts the sight at the eye.
    static constexpr const char *ROOT_BONE = "root";

    bool raise() override;
    void lower() override;
    void poll_input() override;
    void set_input_disabled(bool disabled) override;
    void draw() override;
    void update(float dt) override;
    // The weapon's load, then the flash model ("flash_model not found") and its
    // packets, and the sight model's when there is one. A sight_zoom below 1 (or not
    // a number) fails ("sight_zoom must be 1 or more").
    bool load() override;
    void set_aim(bool aim) override;
    void fire() override;
    void reload() override;
    void notify(uint32_t kind, zba_value_t value, uint32_t channel) override;

    // ---- reading ----
    uint32_t get_action() const { return m_action; }
    uint32_t get_queued_aim() const { return m_queued_aim; }
    float get_fov_offset() const { return m_fov_offset; }
    float get_flash_time() const { return m_flash_time; }
    bool is_drawn() const { return m_drawn; }
    bool is_crosshair_held() const { return m_crosshair_held; }
    model_object_u *get_flash_model() const;
    model_object_u *get_sight_model() const;
    // The sight is at the eye: the rifle holds it there or, moving to or from the eye
    // (or off it to refill the magazine), the rifle drawn as it stands would show its
    // eyepiece in its view.
    bool is_sight_at_eye() const;
    // The sight model is drawn in place of the rifle: a telescopic sight at the eye.
    bool is_sight_drawn() const;
    // sight_zoom while the sight is at the eye, else 1.
    float get_sight_zoom() const override;
    // The item's fov and the offset the aim gives it: fov + fov_modif while the sight
    // is drawn, else fov + the offset the root motion of the way to the eye has made.
    float get_first_person_fov() const override;
    // Where the last shot went: its start, its end, the hit point (the origin when
    // nothing was hit) and whether a receiver took it.
    const placement_t &get_last_shot() const { return m_last_shot; }
    const vec3_t &get_last_shot_end() const { return m_last_shot_end; }
    const vec3_t &get_last_hit_point() const { return m_last_hit_point; }
    bool last_shot_hit() const { return m_last_shot_hit; }
    // Tests and tools: an animation instance made elsewhere (create_on) takes the
    // place of the model's.
    void adopt_animation(c_item_ptr_t item) { m_zba_inst = std::move(item); }

    owner_ptr_t<unit_base_t> flash_model;  // model_object_u
    owner_ptr_t<unit_base_t> sight_model;  // model_object_u, or null for open sights
    float sight_zoom = 1.0f;
    // x, y, z: the middle of the eyepiece's back face in the rifle's model; w: its
    // radius (0: no eyepiece, the sight is off the eye as soon as the rifle moves).
    vec4_t sight_eyepiece{0.0f, 0.0f, 0.0f, 0.0f};

private:
    void on_destroy();
    // End of an animation in action 7 ("open"/"i_open" and every "load").
    void load_step();
    void end_of_behavior();
    // The root motion of the last frame of "i_raise" or "i_lower" comes in after the
    // end that set the field of view: it is let go, not taken by the next animation
    // at the eye.
    void drop_root_motion();
    void cast_shot();
    void eject_casing(const placement_t &view);
    void start_muzzle_smoke(const placement_t &view);
    // The eyepiece, where the root bone's pose and the rifle's placement put it, lies
    // at least in part in the rifle's view.
    bool eyepiece_in_view() const;
    // Where the rifle is drawn in the camera's space (the view's rotation only): at
    // its offset, turned by its offset rotation, swayed about its muzzle.
    placement_t placement_in_view(const quat_t &view_rotation) const;
    // The rotation of the controller's active view; none without one.
    static quat_t view_rotation();
    // The root bone's pose in the rifle's model; false without a model or that bone.
    bool root_pose(mat4_t &out) const;
    // The sight model before the eye, turned with the view.
    void draw_sight(model_object_u *sight, const quat_t &view_rotation);
    void set_action_ready() {
        state = STATE_READY;
        m_action = 0;
    }

    uint32_t m_action = 0;
    int32_t m_root_bone = -1;
    uint32_t m_queued_aim = 0;
    float m_fov_offset = 0.0f;
    bool m_crosshair_held = false;
    bool m_drawn = false;
    float m_flash_time = -1.0f;
    r_parameter_array_t m_flash_packets;
    owner_ptr_t<fw4pp_model_u> m_flash_packet;
    r_parameter_array_t m_sight_packets;
    owner_ptr_t<fw4pp_model_u> m_sight_packet;
    placement_t m_last_shot;
    vec3_t m_last_shot_end{0.0f, 0.0f, 0.0f};
    vec3_t m_last_hit_point{0.0f, 0.0f, 0.0f};
    bool m_last_shot_hit = false;
};

}  // namespace quarn
