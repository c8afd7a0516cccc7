#pragma once
// animal_camera_t: films one animal like a nature documentary. It cuts between random
// shots of three kinds, each shot_min_time to shot_max_time seconds long:
// - SHOT_TRACKING: fixed on a spot near the animal, turning to follow it;
// - SHOT_ZOOMING: fixed on a spot, the field of view closing from the saved one toward
//   ZOOM_LIMIT;
// - SHOT_RIDING: riding along at a fixed offset in the world from the animal.
//
// The camera ties four things together, each in a file of its own:
// - picture_faults.h: what can be wrong with the picture, each fault with its rank;
// - spot_score.h: where to stand next, spots judged over the animals' ways ahead;
// - spot_moves.h: how the camera moves within a spot to mend its picture;
// - cut_decision.h: when the spot is left for another, and when a shot ends.
// What it knows of the animal it films is filmed_animal_t's, of the animals and the
// grass about its lens lens_surroundings_t's. No cut comes within CUT_GAP of the one
// before; at every cut the sun moves behind the camera: its azimuth (a compass
// bearing, which turns the other way from a yaw) becomes the camera's bearing +
// SUN_OFFSET.
//
// The shot kind is drawn from the scene's random source, every other draw from the
// kernel's (sys_rand). The camera is a scene object (updatable_t) and a scene view; the
// plain camera aims at the middle of the animal's bounds, head_animal_camera_t at its
// head point. It films an animal of the AI world or a round's target.
// It reaches the scene through the current controller: the world's ground and sight
// queries, the environment's sun, the colour flash; and the session's game data for the
// field of view, which it saves when following begins and gives back when it stops.
#include <cstdint>
#include <functional>

#include "game/cameras/cut_decision.h"
#include "game/cameras/filmed_animal.h"
#include "game/cameras/lens_surroundings.h"
#include "game/cameras/picture_faults.h"
#include "game/cameras/spot_moves.h"
#include "game/cameras/spot_score.h"
#include "game/game_alloc.h"
#include "game/scene/scene_view.h"
#include "game/scene/updatable.h"
#include "qrncore/geometry/frustum.h"
#include "qrncore/geometry/placement.h"

namespace quarn {

class ai_animal_t;
class animal_target_u;

class animal_camera_t : public updatable_t, public scene_view_t {
public:
    QRN_GAME_ALLOC

    static constexpr uint32_t SHOT_TRACKING = camera_rig_t::SHOT_TRACKING;
    static constexpr uint32_t SHOT_ZOOMING = camera_rig_t::SHOT_ZOOMING;
    static constexpr uint32_t SHOT_RIDING = camera_rig_t::SHOT_RIDING;
    static constexpr uint32_t SHOT_KINDS = camera_rig_t::SHOT_KINDS;

    static constexpr float ZOOM_LIMIT = spot_moves_t::ZOOM_LIMIT;
    static constexpr float REFERENCE_HEIGHT = filmed_animal_t::REFERENCE_HEIGHT;
    static constexpr float MIN_SHARE = picture_judge_t::MIN_SHARE;
    static constexpr float LENS_SHARE = picture_judge_t::LENS_SHARE;
    static constexpr float MAX_TURN_RATE = spot_moves_t::MAX_TURN_RATE;
    static constexpr float CUT_GAP = cut_decision_t::CUT_GAP;
    // Degrees between the view's heading and the sun's, seen from above.
    static constexpr float SUN_OFFSET = 150.0f;
    // A small animal is filmed through a longer lens, this share of the saved field of
    // view (its zoom closes toward this share of ZOOM_LIMIT): from farther off, where
    // the eye stands over the grass and out of the way of the animals around it.
    static constexpr float SMALL_LENS_SHARE = 0.35f;
    // The flash of a cut: black at once, fading out over half a second.
    static constexpr uint32_t CUT_FLASH_COLOUR = 0xff000000u;
    static constexpr float CUT_FLASH_FADE_OUT = 0.5f;
    animal_camera_t() = default;
    // Gives the game data back its field of view when an animal is still followed.
    ~animal_camera_t() override;
    animal_camera_t(const animal_camera_t &) = delete;
    animal_camera_t &operator=(const animal_camera_t &) = delete;

    // Settings (read at every shot). The distances are those of an animal
    // REFERENCE_HEIGHT high (see get_distance_scale); the heights above the ground
    // shrink with smaller animals and stay for larger ones.
    float shot_min_time = 15.0f;
    float shot_max_time = 30.0f;
    float min_distance = 5.0f;
    float max_distance = 10.0f;
    float yaw_spread = 90.0f;  // degrees off the animal's heading
    float min_height = 1.0f;   // above the ground

    // Stops following the animal followed so far (its field of view given back), then
    // follows the animal with height_range of random extra height, starting a shot
    // without a flash. Null only stops. The animal must outlive the following.
    void follow(ai_animal_t *animal, float height_range);
    // The same with a round's target of the current scene. Once the target has left
    // the scene's target list (the round lets it go when it has sunk out of sight, a
    // new scene has other targets) or, flying, has reached its trail's end (where the
    // round lets it go as soon as no eye sees it: it cannot wait in the air), the
    // camera stops following, and when it is the scene's view it cuts back to the view
    // under it. A land animal waiting at its trail's end is filmed on.
    void follow_target(animal_target_u *target, float height_range);
    ai_animal_t *get_target() const { return m_animal.get_animal(); }
    animal_target_u *get_round_target() const { return m_animal.get_target(); }
    // An animal is followed.
    bool is_following() const { return m_animal.is_set(); }

    // A new shot of a kind drawn from the scene's random source (a tracking shot without
    // a scene), and begin_shot of that kind.
    bool new_shot(bool flash, cut_decision_t::reason_t reason = cut_decision_t::SHOT_OVER);
    // A new shot of the kind (one out of range is a tracking shot): its spot or offset,
    // the cut to it, its length, the sun. With flash, while a spot is held, only a cut
    // that keeps the picture's rules (a real change, the line, no opening on the tail:
    // cut_from_t) to a spot that holds the animal for the reason
    // (cut_decision_t::worth_the_cut) is made: false, the running shot going on, when
    // none is found. Where the reason is the animal's loss, a spot across the line is
    // taken when none on its side keeps the animal.
    bool begin_shot(uint32_t kind, bool flash, cut_decision_t::reason_t reason = cut_decision_t::SHOT_OVER);

    // updatable_t: only while following; draw is empty.
    void update(float dt) override;

    // scene_view_t: the smoothed placement; the view volume of the game data's view
    // settings at that placement, refreshed every update.
    placement_t get_placement() const override { return m_rig.placement; }
    const frustum_t *get_frustum() const override { return &m_frustum; }

    // The side of a riding shot for a draw in [0, 1): -1 below 0.5, +1 above, 0 at 0.5.
    static float ride_side(float draw);

    // The running shot.
    uint32_t get_shot_kind() const { return m_rig.shot_kind; }
    float get_shot_length() const { return m_shot_length; }
    float get_shot_time() const { return m_shot_time; }
    float get_hidden_time() const { return m_hidden_time; }
    const vec3_t &get_shot_position() const { return m_rig.shot_position; }
    const quat_t &get_shot_rotation() const { return m_rig.shot_rotation; }
    float get_saved_fov() const { return m_saved_fov; }
    float get_zoom_fov() const { return m_rig.zoom_fov; }
    float get_ride_yaw() const { return m_rig.ride.yaw; }
    float get_ride_distance() const { return m_rig.ride.distance; }
    float get_ride_height() const { return m_rig.ride.height; }
    // Shots begun since construction (each cut to a new shot and each follow counts
    // one), and cuts (those and the new spots within a shot).
    uint32_t get_shot_count() const { return m_shot_count; }
    uint32_t get_cut_count() const { return m_cut_count; }
    // The animal's bounds as the last update (or cut) measured them: its posed model
    // and antlers, or for an animal that cannot tell them a box REFERENCE_HEIGHT high
    // at its position that holds its head point.
    const posed_bounds_t &get_bounds() const { return m_animal.bounds(); }
    // The factor of the running shot's distances: the animal's height over
    // REFERENCE_HEIGHT, times tan(REFERENCE_FOV / 2) / tan(fov / 2).
    float get_distance_scale() const { return m_spots.distance_scale; }
    // The animal's velocity as seen over the last update (zero at a follow).
    const vec3_t &get_subject_velocity() const { return m_animal.velocity(); }
    // Where the animal will have moved t seconds on, as the camera knows its way (a
    // round's target along its trail at its pace, another at its velocity).
    vec3_t way_shift(float t) const { return m_animal.way_shift(t); }
    // The animal flies (it keeps to its trail's height, not the ground): its spots lie
    // in the air beside it.
    bool is_flying() const { return m_animal.is_flying(); }
    // The animal is lower than SMALL_HEIGHT, on the ground: grass hides it.
    bool is_small() const { return m_animal.is_small(); }

    using picture_extent_t = quarn::picture_extent_t;
    // The frame the camera composes: the scene of the 4:3 picture (reference_scene_aspect),
    // which every picture shows whole; a wider one shows more at its sides. So a film
    // is cut alike whatever the window's shape.
    static float frame_aspect();

protected:
    // The point the camera aims at: the middle of the animal's bounds.
    virtual vec3_t get_aim_point() const;
    // The followed animal's head point in the world (only while following).
    vec3_t subject_head() const { return m_animal.head(); }
    // The black flash of a cut (the scene's colour flash).
    virtual void flash_cut();
    // Seconds of the scene since the last cut.
    float get_cut_age() const { return m_cuts.age(); }

private:
    // The camera's frame this update: the field of view shown, the aspect, the near
    // plane.
    lens_t lens() const;
    // The distance and height factors of a spot picked now.
    void scale_spots();
    // The picture shown, as a cut leaves it: its eye, the animal's size in it
    // (spot_finder_t::cut_size), the animal's line and the side of it the eye stands
    // on (either, where the animal has turned since the spot began or the picture looks
    // along the line), whether it shows the tail.
    cut_from_t left_picture() const;
    // A spot or offset chosen for a cut.
    struct choice_t {
        uint32_t kind = SHOT_TRACKING;
        vec3_t eye;
        float raise = 0.0f, lift = 0.0f;
        spot_finder_t::ride_t ride;
        spot_score_t score;
    };
    // The best spot of the running shot's kind that takes accepts, or of the other kind
    // (fixed or riding) where that beats one that keeps no good picture; false for none.
    bool choose(const spot_finder_t &spots, const std::function<bool(const spot_score_t &)> &takes,
                choice_t &out) const;
    // The shot goes on from the choice: its kind, its spot or offset, its aim.
    void take(const choice_t &choice, spot_moves_t &moves);
    // The spot finder for the lens as it is now.
    spot_finder_t finder(const picture_judge_t &judge) const;
    // Within the shot, a new spot of its kind, a real change of the picture worth the
    // cut for the reason (beside the running spot's coming seconds, where they were
    // judged): the cut to it and true; false (the camera stays, and the next search
    // waits) otherwise.
    bool reframe(cut_decision_t::reason_t reason, const spot_score_t *running);
    // The jump to the shot's spot and rotation with its flash and the sun behind it.
    void cut(bool flash);
    void refresh_frustum();
    // The animals near the camera or its animal, other than it, as they stand now.
    void refresh_neighbours();
    // Gives the field of view back and forgets the animal.
    void stop();
    // The animal has left (out of the scene's target list) or, flying, hangs at its
    // trail's end to leave: stop, and when the camera is the scene's view, a cut back to
    // the view under it (the hunter's eye).
    void let_go();
    // Starts following the animal set.
    void start(float height_range);

    filmed_animal_t m_animal;
    lens_surroundings_t m_around;  // the animals near the lens, and the grass
    camera_rig_t m_rig;
    cut_decision_t m_cuts;
    spot_settings_t m_spots;
    frustum_t m_frustum;
    float m_shot_length = 0.0f;
    float m_shot_time = 0.0f;
    float m_hidden_time = 0.0f;
    float m_saved_fov = 0.0f;
    bool m_has_spot = false;  // a spot was found or kept since following began
    // The animal's line of action and heading when the running spot began.
    vec3_t m_line;
    vec3_t m_heading;
    uint32_t m_shot_count = 0;
    uint32_t m_cut_count = 0;
};

// The camera of the menu and screensaver scenes: aimed at the animal's head point.
class head_animal_camera_t : public animal_camera_t {
protected:
    vec3_t get_aim_point() const override;
};

}  // namespace quarn
