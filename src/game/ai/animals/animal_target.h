#pragma once
// animal_target_u (unit type "animal_target"): an animal that runs along a map trail as
// a target of a round (docs/animal-targets.md). It owns a trail follower that moves it,
// an animal model instance that shows and animates it (and whose behaviours it
// listens to), and a HUD marker with its health and bonus. As a target it is the hit
// receiver through which a shot reaches an animal: it tests the shot against its
// model, decides by hit zone between a bad shot, a wound, an illegal kill and a kill,
// and dies animated or as a ragdoll, then sinks out of sight.
//
// States: running (the first), dying on ground, falling, knocked down, waiting,
// settling, sinking. The round code makes targets through the animal spawner row
// (spawn), updates and draws them each frame and removes them once is_finished.
#include <cstdint>

#include "game/ai/mind/state_machine.h"
#include "game/ai/zba/zba_inst.h"
#include "game/scene/target.h"
#include "qrncore/numerics/randomizer.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/system/timers.h"
#include "qrncore/units/unit_ptr.h"

namespace quarn {

class animal_hud_u;
class animal_model_desc_u;
class animal_model_inst_u;
class animal_part_u;
class animal_runtime_u;
class trail_follower_u;
class trail_u;

class animal_target_u : public target_u, public zba_listener_t {
    QRN_UNIT_CLASS(animal_target_u, target_u);

public:
    using state_t = owner_state_t<animal_target_u>;

    // ---- constants ----
    // A wound slows the walk and the gallop for this long (seconds) ...
    static constexpr float SLOW_DOWN_TIME = 5.0f;
    // ... to this share of the pace, reached at this share of the time.
    static constexpr float SLOW_DOWN_PACE = 0.7f;
    static constexpr float SLOW_DOWN_TURN = 0.3f;
    // Placement: the ground is looked for from this high above the body's ends.
    static constexpr float GROUND_LOOK_HEIGHT = 2.0f;
    // The marker stands this high above the animal's position.
    static constexpr float MARKER_HEIGHT = 2.0f;
    static constexpr float GRAVITY = 9.81f;
    // Seconds in the knocked-down state (again while gravity points up), waiting
    // after an animated death, and settling after a ragdoll.
    static constexpr float KNOCKED_DOWN_TIME = 4.0f;
    static constexpr float WAIT_TIME = 2.0f;
    static constexpr float SETTLE_TIME = 2.0f;
    // Sinking: metres and progress a second; expired at this progress (10 s).
    static constexpr float SINK_SPEED = 0.5f;
    static constexpr float EXPIRED_PROGRESS = 5.0f;
    // The push of a bullet on a ragdoll (times the direction, over one physics step):
    // light ragdolls are thrown, and never into the ground.
    static constexpr float LIGHT_RAGDOLL_MASS = 20.0f;
    static constexpr float LIGHT_RAGDOLL_PUSH = 120.0f;
    static constexpr float HEAVY_RAGDOLL_PUSH = 30.0f;
    // With a zone hit, a draw below this prefers a ragdoll.
    static constexpr float RAGDOLL_CHANCE = 0.3f;
    // The run sound: taken within this distance of the player (squared), heard from
    // its minimum to its maximum distance, at this share of its level.
    static constexpr float RUN_SOUND_RANGE2 = 1600.0f;
    static constexpr float RUN_SOUND_MIN_DISTANCE = 5.0f;
    static constexpr float RUN_SOUND_MAX_DISTANCE = 40.0f;
    static constexpr float RUN_SOUND_GAIN = 0.8f;
    static constexpr const char *BONUS_REFUSED = "Bonus '%s' was prevented from activation.";
    // Keeping apart (docs/animal-targets.md, "Standing and spacing"): the middles of
    // two animals' bodies keep KEEP_APART times the sum of their scaled radii apart
    // over the ground. One with another in its way slows from SLOW_ZONE spacings
    // before it; below STOP_PACE of its gait's pace it stops and stands, for
    // STAND_AT_LEAST seconds or more, and walks on once its way is free for a
    // SLOW_ZONE spacing.
    static constexpr float KEEP_APART = 1.0f;
    static constexpr float SLOW_ZONE = 0.5f;
    static constexpr float STOP_PACE = 0.75f;
    static constexpr float STAND_AT_LEAST = 1.0f;
    // It looks LOOK_AHEAD of its own body lengths ahead along its trail. One that
    // stands in that way is passed beside it: the walker moves SIDE_RATE to a side
    // for every unit it walks (all of its walk once its trail has ended) to the
    // nearest free place of up to SIDE_PLACES body lengths to either side of its
    // trail, and back to the trail once that is free.
    static constexpr float LOOK_AHEAD = 4.0f;
    static constexpr float SIDE_RATE = 0.8f;
    static constexpr int32_t SIDE_PLACES = 3;
    // The body turns toward the way it goes at this rate (a second).
    static constexpr float TURN_EASE = 4.0f;
    // The standing behaviours of the animals' files, in this order of choice: the
    // first when it stops, then one at random as each ends (a species' file that has
    // none keeps its gait and takes no part in the spacing).
    static constexpr uint32_t IDLE_COUNT = 3;
    static constexpr const char *IDLE_BEHAVIORS[IDLE_COUNT] = {"stand", "stand_look", "stand_graze"};

    // A new target in the default unit system on the trail (at its start), its model
    // made from the description with the seed and listened to, its label set; null
    // (logged, nothing left) when the follower or the model cannot be made.
    static owner_ptr_ret_t<animal_target_u> spawn(animal_model_desc_u *desc, trail_u *trail, const char *label,
                                                  uint32_t seed);
    // The rounds' animal spawner (the module's row ANIMAL_TARGET_SPAWNER): spawn with
    // the trail use's description, which must be an animal model description (logged
    // and null otherwise).
    static owner_ptr_ret_t<target_u> spawn_for_round(unit_base_t *description, trail_u *trail, const char *bonus,
                                                     uint32_t random_value);

    // ---- target_u ----
    placement_t get_placement() const override { return m_placement; }
    // The trophy score of the model (its antlers' rewards, else the description's).
    uint32_t get_points() const override;
    bool is_dangerous() const override;
    bool is_ambient() const override;
    // A monster trophy: the first antler set is marked so.
    bool has_trophy() const override;
    // The state machine, then the countdown falls by dt.
    void update(float dt) override;
    // The model with its tint, the marker 2 above the animal through the scene's main
    // camera, and the blob shadow of a ground-based animal.
    void draw() override;
    // Expired, or at the trail's end out of the hunter's sight (is_trail_finished).
    bool is_finished() const override { return is_expired() || is_trail_finished(); }
    // The marker's window goes at once, without its fade.
    void close_windows() override;

    // ---- hit_receiver_t ----
    // The shot from the shot placement's position to end against the model (its
    // bounding sphere, then its pieces), in every state: the model's hit record goes
    // into the shot record, the world point of the hit into hit_point.
    bool intersect(shot_record_t &record, vec3_t &hit_point, const placement_t &shot, const vec3_t &end) override;
    bool is_animal() override { return true; }
    // The hit decision (docs/animal-targets.md); only a running animal that no hit has
    // killed yet is affected.
    void on_hit(const vec3_t &hit_point, projectile_u *projectile, shot_record_t &record, const placement_t &shot,
                const vec3_t &end) override;

    // ---- zba_listener_t ----
    void notify(uint32_t kind, zba_value_t value, uint32_t channel) override;

    // ---- the round code's tests ----
    bool is_finished_dying() const;
    // Sunk for 10 s.
    bool is_expired() const { return m_sink_progress >= EXPIRED_PROGRESS; }
    // The follower stands at the trail's end.
    bool reached_trail_end() const;
    // Where its walk will have taken it t seconds on, going on at its speed along its
    // trail (the way it walks is the trail's, so a bend ahead is known, not guessed):
    // its placement moved as the follower would move and turned as the trail turns.
    // Where it stands (standing, not running, at its trail's end) it stays.
    placement_t get_placement_ahead(float t) const;
    // The model was in the view at its last draw.
    bool is_model_busy() const;
    // At the trail's end and, at its last update there, out of sight (in_sight).
    bool is_trail_finished() const { return reached_trail_end() && !m_seen; }
    // Whether the hunter sees the animal where it stands (or, waiting at its trail's
    // start, would stand on entering): its body in the current view (within the view's
    // far plane, where the fog closes) and not hidden from the view's eye by the land
    // or the woods (animal_model_inst_u::hidden_from). It enters and leaves only out
    // of sight. The lines of sight are traced again only once the eye or the body's
    // middle has moved SIGHT_MOVED or more.
    bool in_sight();
    static constexpr float SIGHT_MOVED = 0.2f;
    // Stands in place (at its trail's end, or waiting for another to make way),
    // playing its standing behaviours.
    bool is_standing() const { return m_standing; }
    // On the ground of the scene. A new target comes only out of the hunter's sight
    // (in_sight) and waits unseen (not drawn, not in the target list) while its place
    // is seen. Where its trail's start is taken by one that stands there it enters
    // beside it; while one that walks off is too near, it waits.
    bool has_entered() const { return m_entered; }
    // Seconds it has waited unseen at its trail's start (for room or out of sight).
    float get_waited() const { return m_waited; }
    // Keeps apart from the others: a ground-based animal whose file has standing
    // behaviours.
    bool keeps_apart() const;
    // The share of its gait's pace it walks at (keeping apart), 0 while standing.
    float get_pace() const { return m_standing ? 0.0f : m_pace; }
    // Where it walks from its trail (over the ground, in the world).
    const vec3_t &get_offset() const { return m_offset; }
    // How far that is to the right of where the trail runs (negative: left), and how
    // far it is going to.
    float get_side() const;
    float get_side_target() const { return m_side_target; }
    // The middle of its body over the ground (y 0) where its walk stands now: what
    // the others keep apart from.
    const vec3_t &get_middle() const { return m_middle; }
    // The model's visible flag.
    bool is_visible() const { return is_model_busy(); }

    // An empty label changes nothing; otherwise it is the bonus the animal carries,
    // shown on its marker, which is marked.
    void set_label(const char *text);

    // ---- state, for the hunt and tests ----
    enum state_id_t : int32_t {
        STATE_NONE = -1,
        STATE_RUNNING = 0,
        STATE_DYING_ON_GROUND,
        STATE_FALLING,
        STATE_KNOCKED_DOWN,
        STATE_WAITING,
        STATE_SETTLING,
        STATE_SINKING,
        STATE_COUNT
    };
    // The current state (STATE_NONE before the first update).
    state_id_t get_state() const;
    // The state asked for, taken at the next update.
    state_id_t get_next_state() const;
    static const char *state_name(state_id_t state);
    // A hit has killed it (the state may still read running until the next update).
    bool is_killed() const { return m_killed; }
    int32_t get_segment_kind() const { return m_segment_kind; }
    uint32_t get_hit_points() const { return m_hit_points; }
    uint32_t get_max_hit_points() const { return m_max_hit_points; }
    bool get_skill() const { return m_skill; }
    float get_speed() const { return m_speed; }
    float get_sink_progress() const { return m_sink_progress; }
    float get_countdown() const { return m_countdown; }
    float get_tint_level() const { return m_tint_level; }
    const expire_timer_t &get_slow_down() const { return m_slow_down; }
    const vec3_t &get_ground_normal() const { return m_ground_normal; }
    int32_t get_run_sound_slot() const { return m_run_sound; }
    const char *get_label() const { return m_label.c_str(); }
    animal_model_inst_u *get_model() const;
    trail_follower_u *get_follower() const;
    animal_hud_u *get_hud() const;
    animal_runtime_u *get_runtime() const;
    // The pace of the animation at a share r (0..1) of the slow-down: 1 → 0.7 until
    // 0.3, then back to 1.
    static float slow_down_pace(float r);

    // Attributes: the owned follower and model.
    owner_ptr_t<unit_base_t> trail_follower;  // trail_follower_u
    owner_ptr_t<unit_base_t> animal_model;    // animal_model_inst_u

protected:
    void on_construct();
    void on_destroy();
    bool _clone_finish(unit_base_t *target);

private:
    bool set_up(animal_model_desc_u *desc, trail_u *trail, uint32_t seed);

    // The states' operations.
    void enter_running();
    void update_running(float s);
    void update_dying(float s);
    void enter_falling();
    void update_falling(float s);
    void enter_knocked_down();
    void update_knocked_down(float s);
    void enter_waiting();
    void update_waiting(float s);
    void enter_settling();
    void update_settling(float s);
    void leave_settling();
    void update_sinking(float s);

    // Placement of a ground-based animal (on its two ground points) or of another one
    // (on the follower), with the ground normal and the tint target.
    void place();
    void place_on_ground();
    void place_on_follower();
    // Animation, the walk along the trail, the tint, the run sound and the speed.
    void advance(float s);
    // Keeping apart (animal_target_spacing.cpp): the pace, standing or walking on,
    // and the place beside the trail to walk to.
    void keep_apart(float s);
    // The walk of d along the trail and toward the place beside it, unless it would
    // come too near another (then it stands); the body turns the way it goes.
    void walk(float d, float s);
    // How far it can walk toward the place `side` (to the side first when `aside`)
    // before it comes nearer than the spacing to another, looking `reach` ahead
    // (FLT_MAX: free).
    struct way_t {
        float travel = 3.4028234663852886e38f;
        float keep = 1.0f;   // the spacing to the one met
        bool still = false;  // that one makes no way of its own
        vec3_t at{0.0f, 0.0f, 0.0f};  // where it stands
    };
    way_t look_ahead(float side, bool aside, float reach) const;
    // Its offset from the trail after a walk of x toward the place `side` to its
    // right (on a slant, or to the side first when `aside`), with `remaining` of its
    // trail left; along: how far along the trail that walk went.
    vec3_t offset_after(float x, float side, bool aside, float remaining, float &along) const;
    // The middle of the body over the ground for the follower's placement and an
    // offset.
    vec3_t middle_of(const placement_t &follow, const vec3_t &offset) const;
    // A move of the body's middle from `from` to `to` comes nearer to another than
    // the spacing (an animal already too near may still move away).
    bool comes_too_near(const vec3_t &from, const vec3_t &to) const;
    // At its trail's start: where it enters (true: offset set), or it waits.
    bool find_entry();
    // Enters where find_entry places it when the hunter does not see that place;
    // false while it waits.
    bool try_enter();
    bool can_stand() const;
    // The follower's placement moved to the animal's place beside it and turned the
    // way it goes.
    placement_t walk_placement() const;
    void enter_ground();
    void start_standing();
    void stop_standing();
    void play_idle();
    void update_run_sound(float s);
    void release_run_sound();
    // Plays a trail segment's behaviour (0-3) on channel 0; other kinds play nothing.
    void play_segment(int32_t kind, bool force);
    // Starts the death without a ragdoll: the zone's behaviour, or a random death when
    // the zone names none.
    void start_animated_death();
    void join_target_list();
    void leave_target_list();

    state_t m_states[STATE_COUNT];
    owner_state_machine_t<animal_target_u> m_machine;

    placement_t m_placement;
    vec3_t m_ground_normal{0.0f, 0.0f, 0.0f};
    float m_tint_level = 1.0f;
    float m_tint_target = 1.0f;
    int32_t m_segment_kind = -1;
    float m_hold = 0.0f;
    float m_countdown = 0.0f;
    float m_sink_progress = 0.0f;
    owner_ptr_t<unit_base_t> m_hud;      // animal_hud_u
    mstring_dyn_t m_label;
    ref_ptr_t<unit_base_t> m_runtime;    // animal_runtime_u
    uint32_t m_hit_points = 1;
    uint32_t m_max_hit_points = 1;
    int32_t m_run_sound = -1;
    float m_run_volume = 0.0f;
    float m_run_volume_target = 0.0f;
    bool m_skill = false;
    vec3_t m_hit_direction{0.0f, 0.0f, 0.0f};
    vec3_t m_hit_position{0.0f, 0.0f, 0.0f};
    expire_timer_t m_slow_down{SLOW_DOWN_TIME, 0.0f};
    float m_speed = 0.0f;
    bool m_killed = false;
    // Standing and keeping apart.
    bool m_entered = false;
    bool m_standing = false;
    // Seen at its last update at its trail's end (it may leave once not).
    bool m_seen = true;
    // The last lines of sight: from that eye to that middle of the body, hidden.
    bool m_sight_known = false;
    bool m_hidden = false;
    vec3_t m_sight_eye{0.0f, 0.0f, 0.0f};
    vec3_t m_sight_at{0.0f, 0.0f, 0.0f};
    float m_waited = 0.0f;
    float m_stood = 0.0f;  // seconds since it last stopped
    float m_pace = 1.0f;
    vec3_t m_offset{0.0f, 0.0f, 0.0f};
    float m_side_target = 0.0f;
    // It steps to that place before it walks on along its trail.
    bool m_aside = false;
    // The trail's segment that place was taken on.
    uint32_t m_segment = 0;
    vec3_t m_middle{0.0f, 0.0f, 0.0f};
    // How far (radians, to the right) the body turns off its trail's heading.
    float m_turn = 0.0f;
    int32_t m_idles[IDLE_COUNT] = {-1, -1, -1};
    randomizer_t m_idle_random;
    // The zone of the killing hit (none: no zone) for the animated death.
    ref_ptr_t<unit_base_t> m_death_zone;  // animal_part_u
};

}  // namespace quarn
