#pragma once
// How the animal camera moves within a spot: every fault of its picture short of losing
// the animal is mended here, by moving the way a camera crew moves between cuts, never
// faster than the eye follows:
// - the pan: the look eases after the animal (TURN_RATE), lags it by no more than
//   MAX_LAG_SHARE of the frame, turns just as far as keeps the bounds framed, and no
//   faster than MAX_TURN_RATE;
// - the dolly: a fixed spot glides after an animal going off (below FOLLOW_SHARE of the
//   frame) and backs away from one come near below the eye, no faster than
//   KEEP_UP_SHARE of its pace and KEEP_UP_SPEED;
// - the crane: the eye rises over the plants around it and over blades before the body,
//   and sinks back once they are passed;
// - the glide aside: across the line of sight past blades a small animal hides in, away
//   from an animal that comes into the lens;
// - the lens: a zooming shot closes toward its limit as far as the frame holds the
//   animal and no companion comes across its edge, and opens again when it must.
// camera_rig_t holds where the camera is and what it aims at; spot_moves_t moves it.
#include <cstdint>

#include "game/cameras/spot_score.h"

namespace quarn {

struct camera_rig_t {
    enum shot_kind_t : uint32_t { SHOT_TRACKING = 0, SHOT_ZOOMING = 1, SHOT_RIDING = 2, SHOT_KINDS = 3 };

    uint32_t shot_kind = SHOT_RIDING;
    // The spot and the aim of the running shot, and the smoothed placement shown.
    vec3_t shot_position;
    quat_t shot_rotation;
    placement_t placement;
    // A fixed spot's eye height above the ground, the eye's rise over the grass where it
    // moves, its rise over the blades before the body, and how far it has glided across
    // since the cut.
    float spot_raise = 0.0f;
    float lift = 0.0f;
    float sight_lift = 0.0f;
    vec3_t side_shift;
    // A riding shot's offset.
    spot_finder_t::ride_t ride;
    // The pan past a companion across the frame's edge: degrees the aim is turned aside.
    float aim_shift = 0.0f;
    // The way the eye last glided out of an animal's lens.
    vec3_t aside_way;
    // The shot's lens (the saved field of view or a small animal's longer one), a
    // zooming shot's narrowed one and the least it narrows to.
    float shot_fov = 0.0f;
    float zoom_fov = 0.0f;
    float zoom_limit = 0.0f;
    // The least height of an eye above the ground (a flying animal's too).
    float least_eye_height = 0.0f;

    // The field of view the shot aims with.
    float aim_fov() const { return shot_kind == SHOT_ZOOMING ? zoom_fov : shot_fov; }
};

class spot_moves_t {
public:
    // Shares a second by which the camera moves toward the shot's spot and turns toward
    // the animal.
    static constexpr float MOVE_RATE = 0.5f;
    static constexpr float TURN_RATE = 3.0f;
    // The eased look trails the look straight at the animal by at most this share of
    // the field of view (degrees).
    static constexpr float MAX_LAG_SHARE = 0.1f;
    // Between cuts the view turns no faster than this (degrees a second): three quarters
    // of a frame of the saved 60 degrees a second, a quick pan the eye still follows.
    static constexpr float MAX_TURN_RATE = spot_finder_t::MAX_TURN_RATE;
    // The held turn keeps the animal's bounds within this share of the picture: where it
    // would not, the view swings on after the animal (the spot is lost, and a cut takes
    // it as soon as one may).
    static constexpr float IN_PICTURE_SHARE = 1.0f;
    // A fixed spot keeping up with its animal moves no faster than the animal does,
    // times this, plus KEEP_UP_SPEED a second.
    static constexpr float KEEP_UP_SHARE = 1.5f;
    static constexpr float KEEP_UP_SPEED = 1.0f;
    // Blades that come before the body raise the eye over them at SIGHT_RISE_RATE a
    // second; once the grass is passed it sinks back at a quarter of that.
    static constexpr float SIGHT_RISE_RATE = 4.0f;
    // The eye rises over the grass by at most LIFT_RATE a second.
    static constexpr float LIFT_RATE = 2.0f;
    // Between cuts the eye moves no more than STEP_ASIDE_GLIDE a frame beyond its
    // animal (a longer move reads as a cut). It glides out of the lens of an animal that
    // stands or comes there at STEP_ASIDE_SPEED a second, a pace the view follows; a way
    // out longer than that glide goes in LENS_AHEAD loses the spot.
    static constexpr float STEP_ASIDE_GLIDE = 0.5f;
    static constexpr float STEP_ASIDE_SPEED = 3.0f;
    // The pan past a companion turns the aim aside by at most AIM_SHIFTS of the field of
    // view, at AIM_SHIFT_RATE of it a second.
    static constexpr float AIM_SHIFTS[] = {0.05f, -0.05f, 0.1f, -0.1f, 0.15f, -0.15f, 0.2f, -0.2f, 0.25f, -0.25f};
    static constexpr float AIM_SHIFT_RATE = 0.3f;
    static constexpr float ORBIT_STEPS[] = {10.0f, 20.0f, 35.0f, 50.0f, 70.0f, 90.0f};
    static constexpr float ORBIT_RATE = 15.0f;
    // A zooming shot's field of view closes toward its limit by dt/2 of the way, as far
    // as the animal's bounds stay within ZOOM_SHARE of the picture's half extents.
    static constexpr float ZOOM_SHARE = 0.75f;
    static constexpr float ZOOM_LIMIT = 45.0f;

    // The body's points t seconds ahead, and where the eye looks at them from.
    struct body_view_t {
        vec3_t eye;
        vec3_t points[filmed_animal_t::BODY_SIGHT];
        uint32_t count = 0;
        float t = 0.0f;
    };

    spot_moves_t(camera_rig_t &rig, const picture_judge_t &judge, const vec3_t &aim_point)
        : m_rig(rig), m_judge(judge), m_aim(aim_point) {}

    // The shot's aim from its spot at the aim point.
    void aim();
    // The eased look at the look given, its lag bounded (MAX_LAG_SHARE of fov).
    void turn_toward(const quat_t &look, float dt, float fov);
    // The look from the eye turned from rotation toward the look straight at the
    // animal's middle just as far as the frame needs to hold its bounds.
    quat_t fit_look(const vec3_t &eye, const quat_t &rotation, const lens_t &lens) const;
    // The view's turn this frame held to MAX_TURN_RATE from where it was, but never so
    // that the animal's bounds leave the picture; none in the frame of a cut (cut_age 0).
    void cap_turn(const quat_t &from, const lens_t &lens, float dt, float cut_age);
    // The view from the eye turned this frame toward the animal, held to MAX_TURN_RATE
    // from the look it had, still frames its bounds (where they will be drawn, a frame's
    // step ahead) at MIN_SHARE of the picture or more; true in the frame of a cut.
    bool held_turn_frames(const vec3_t &eye, const quat_t &from, const lens_t &lens, float dt, float cut_age) const;
    // A fixed shot's dolly after an animal that went off below FOLLOW_SHARE, or away
    // from one that came near below the eye.
    void keep_up(const lens_t &lens, float dt);
    // The height of an eye raise over the ground point, lifted over the grass around it
    // and along the move, at once or easing up by LIFT_RATE a second and down by less.
    float lifted(const vec3_t &ground, float raise, const vec3_t &move, float dt, bool at_once);
    // A fixed spot's eye that finds itself among the blades rises over them.
    void rise_from_grass(float dt);
    // The crane and the glide aside: raises the eye over the map or blades that come
    // before the body (in any of the views), or lets it sink back once nothing does;
    // where it may rise no further, and past another animal before the body, glides
    // aside. Moves the spot and the camera with it. Whether the body is clear in every
    // view from where the eye ends.
    bool lift_over_blades(const body_view_t *views, uint32_t view_count, float dt);
    // Moves the eye toward the nearest of a few offsets across the line of sight from
    // which the body is clear in every view; whether it is there.
    bool side_step(const body_view_t *views, uint32_t view_count, float dt);
    // A companion nearer the lens that crowds the picture (spot_finder_t::CROWD_FREE) is
    // passed by gliding aside or backing away from the animal, toward the nearest offset
    // from which it crowds it no longer while the body, the lens and the eye level stay
    // clear and the dolly keeps its distance, at the glide's pace: never by craning over
    // it.
    void clear_crowd(const body_view_t *views, uint32_t view_count, const lens_t &lens, float dt);
    // How fast the eye may glide aside: STEP_ASIDE_SPEED, and no faster than turns the
    // view after its animal at SPOT_TURN_SHARE of MAX_TURN_RATE (a squirrel a few units
    // off swings the view round at a glide an animal farther off hardly turns it for).
    float glide_speed() const;
    // Glides the eye out of the lens of the animals that stand or come there, by no
    // more than most; how far the way out is (FLT_MAX where there is none).
    float step_aside(float most, const lens_t &lens);
    // Holds the frame's move of the eye (from eye_before, the animal's middle from
    // middle_before) to a glide; none in the frame of a cut (cut_age 0).
    void glide_from(const vec3_t &eye_before, const vec3_t &middle_before, const lens_t &lens, float cut_age);
    // The pan past a companion across the frame's edge: the aim turned aside just so
    // far that every other animal nearer the lens is wholly in the picture or out of it,
    // the filmed one within FRAME_SHARE, and back to the shot's own aim once none is;
    // no faster than AIM_SHIFT_RATE of the field of view a second.
    void frame_companions(const lens_t &lens, float dt);
    // The zooming shot's lens: closes as far as the frame holds the animal and no
    // companion comes across its edge, opens when the animal comes nearer; the game
    // data's field of view follows.
    void zoom_step(const lens_t &lens, float dt);
    // A riding eye that looks down on its animal comes round it toward the nearest
    // bearing (ORBIT_STEPS on either side) from which it looks at it from its own
    // level, ORBIT_RATE degrees a second.
    void orbit_to_level(float dt);
    // The riding shot's spot at its offset from the animal, lifted over the grass on its
    // way (at once for a probe).
    void ride_step(float dt, bool at_once);

private:
    // What clear_from asks: nothing of the map and no blades short of where the animal
    // stands (the crane's), no other animal (the glide aside's).
    static constexpr uint32_t CLEAR_SIGHT = 1;
    static constexpr uint32_t CLEAR_ANIMALS = 2;
    // Nothing of what is asked stands before the body in any of the views, seen from
    // their eyes moved by shift.
    bool clear_from(const body_view_t *views, uint32_t view_count, const vec3_t &shift,
                    uint32_t what = CLEAR_SIGHT | CLEAR_ANIMALS) const;
    // Moves the spot and the camera by step; a riding eye keeps its new offset.
    void move_spot(const vec3_t &step);
    // The look from the camera's place straight at the animal's middle a frame's step
    // ahead.
    quat_t straight_look() const;
    // The animal's bounds, where they will be drawn (a frame's step ahead), lie within
    // share of the picture of the camera's place with that look.
    bool bounds_within(const quat_t &look, const lens_t &lens, float share) const;

    camera_rig_t &m_rig;
    const picture_judge_t &m_judge;
    vec3_t m_aim;
};

}  // namespace quarn
