#pragma once
// animal_camera_t: films one animal like a nature documentary. It cuts between random
// shots of three kinds, each shot_min_time to shot_max_time seconds long:
// - SHOT_TRACKING: fixed on a spot near the animal, turning to follow it;
// - SHOT_ZOOMING: fixed on a spot, the field of view closing from the saved one toward
//   ZOOM_LIMIT;
// - SHOT_RIDING: riding along at a fixed offset in the world from the animal.
// A shot ends (and the next starts with a black flash) when the animal was out of sight
// for more than HIDDEN_LIMIT seconds, when it came nearer than NEAR_SHARE × the shot's
// nearest distance and the shot ran MIN_NEAR_SHOT_TIME seconds, or when the shot's
// length ran out.
//
// The frame holds the whole animal (its posed bounds: body, antlers, tail) at a size
// that reads: its spots lie at distances that scale with the animal's height and the
// field of view, the look eases after the animal but turns as far as the frame needs
// to keep every corner of the bounds in it. A fixed shot's camera moves after an
// animal going off below FOLLOW_SHARE of the frame's height, and within a shot the
// camera cuts to a new spot of the same kind (a reframe: the shot's kind, time and
// length go on) as soon as the animal would overflow the frame, shrink below
// RESPOT_SHARE of its height, or something of the map (the ground, a trunk, a crown, a
// rock) or a blade of the grass would stand before its body, or another animal before
// COVER_SHARE of it. Spots are picked so that none of that happens for HOLD_TIME
// seconds of the animal's way as far as its pace tells. No cut comes within CUT_GAP of
// the one before. At every cut the sun moves behind the camera: its azimuth (a compass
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
#include <cfloat>
#include <cstdint>

#include "game/cameras/lens_surroundings.h"
#include "game/game_alloc.h"
#include "game/scene/scene_view.h"
#include "game/scene/updatable.h"
#include "game/visuals/models/posed_bounds.h"
#include "qrncore/geometry/frustum.h"
#include "qrncore/geometry/placement.h"

namespace quarn {

class ai_animal_t;
class animal_target_u;

class animal_camera_t : public updatable_t, public scene_view_t {
public:
    QRN_GAME_ALLOC

    enum shot_kind_t : uint32_t { SHOT_TRACKING = 0, SHOT_ZOOMING = 1, SHOT_RIDING = 2, SHOT_KINDS = 3 };

    static constexpr float HIDDEN_LIMIT = 4.0f;
    static constexpr float NEAR_SHARE = 0.9f;
    static constexpr float MIN_NEAR_SHOT_TIME = 4.0f;
    static constexpr float ZOOM_LIMIT = 45.0f;
    // Degrees between the view's heading and the sun's, seen from above.
    static constexpr float SUN_OFFSET = 150.0f;
    // Shares a second by which the camera moves toward the shot's spot and turns toward
    // the animal.
    static constexpr float MOVE_RATE = 0.5f;
    static constexpr float TURN_RATE = 3.0f;
    // The eased look trails the look straight at the animal by at most this share of
    // the field of view (degrees).
    static constexpr float MAX_LAG_SHARE = 0.1f;
    // The camera keeps the animal's bounds within this share of the picture's half
    // extents, and reframes below RESPOT_SHARE of the frame's height: the animal moves
    // on after the camera's update, in the same frame, and the frame promises no less
    // than MIN_SHARE.
    static constexpr float FRAME_SHARE = 0.9f;
    static constexpr float RESPOT_SHARE = 0.18f;
    static constexpr float MIN_SHARE = 0.15f;
    // A fixed shot's camera moves after an animal whose height in the frame falls below
    // this share, as far as keeps it there.
    static constexpr float FOLLOW_SHARE = 0.22f;
    // The distance settings are those of an animal REFERENCE_HEIGHT high filmed with a
    // REFERENCE_FOV field of view: an animal's spots lie at distances scaled by its
    // height over it and by how much narrower or wider the view is.
    static constexpr float REFERENCE_HEIGHT = 1.8f;
    static constexpr float REFERENCE_FOV = 60.0f;
    // A spot must keep the animal framed and in sight over this many seconds of its way
    // (tested every HOLD_STEP seconds, and every HOLD_FINE up to SURE_TIME: the cut
    // after it comes no sooner than CUT_GAP, and a fault may last no more than a
    // glance); the first spot that does is taken, else the one that does longest.
    static constexpr float HOLD_TIME = 3.0f;
    static constexpr float HOLD_STEP = 1.0f;
    static constexpr float HOLD_FINE = 0.125f;
    static constexpr float SURE_TIME = 1.25f;
    // A spot looks at the middle of the animal no more steeply than this (the rise over
    // the distance across the ground, tan 30°) unless no probe does.
    static constexpr float STEEPEST_LOOK = 0.577f;
    // A small animal's camera stands no lower than this above the ground: the grass (up
    // to a unit high) would fill a lower one's frame.
    static constexpr float LEAST_EYE_HEIGHT = 0.8f;
    // A spot's first sample also looks at the points this share of the animal's height
    // below and above its middle.
    static constexpr float OPEN_SIGHT_SHARE = 0.4f;
    // The points over the animal's body that must be in sight (posed_bounds_t::
    // body_points, and its middle); another animal may stand before less than this
    // share of them.
    static constexpr uint32_t BODY_SIGHT = posed_bounds_t::BODY_POINTS + 1;
    static constexpr float COVER_SHARE = 0.2f;
    // The grass within this share of the animal's length of its body is the grass it
    // stands in: it may hide its legs and belly, as it hides them from the hunter.
    static constexpr float STANDING_SHARE = 0.5f;
    static constexpr float HIDDEN_SHARE = 0.8f;
    // Every frame the body is looked at where the animal's pace takes it this many
    // seconds on (and no less than a frame's step), so that the camera moves before
    // something comes before it.
    static constexpr float SIGHT_AHEAD = 0.2f;
    // Blades that come before the body as it goes on raise the eye over them (a crane's
    // rise, not a cut): by the least of SIGHT_RISES that clears them, at SIGHT_RISE_RATE
    // a second; once the grass is passed it sinks back at a quarter of that. The look
    // stays no steeper than STEEPEST_LOOK (a small animal's SMALL_LOOK_STEEP).
    static constexpr float SIGHT_RISE_RATE = 4.0f;
    static constexpr float SIGHT_RISES[] = {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f};
    // A fixed spot keeping up with its animal moves no faster than the animal does,
    // times this, plus KEEP_UP_SPEED a second.
    static constexpr float KEEP_UP_SHARE = 1.5f;
    static constexpr float KEEP_UP_SPEED = 1.0f;
    // A step aside longer than this is a cut, flashed as one; from an animal that will
    // come into the lens the eye glides aside at STEP_ASIDE_SPEED a second.
    static constexpr float STEP_ASIDE_GLIDE = 0.5f;
    static constexpr float STEP_ASIDE_SPEED = 8.0f;
    // After a reframe found no spot better than the one it has, the next search waits
    // this long (seconds).
    static constexpr float REFRAME_PAUSE = 0.25f;
    // The frame is turned off the animal by these shares of the field of view (degrees).
    static constexpr float AIM_YAW_SHARE = 0.07f;
    static constexpr float AIM_PITCH_SHARE = -0.09f;
    // Spots probed by one pass of a pick (see pick_spot); a third pass probes spots
    // between this share of the nearest distance and it. A pick makes at most PASSES
    // passes, for a small animal SMALL_PASSES, while none is good enough.
    static constexpr int SPOT_TRIES = 16;
    static constexpr int PASSES = 8;
    static constexpr int SMALL_PASSES = 12;
    static constexpr float NEARER_SHARE = 0.6f;
    // No animal, the filmed one or another, comes nearer to the lens than its own
    // length (the largest extent of its bounds' box): the camera keeps LENS_SHARE of
    // that off each box, looks LENS_AHEAD seconds ahead along their ways every frame,
    // and heeds the animals within NEIGHBOUR_RANGE of itself or its animal.
    static constexpr float LENS_SHARE = 1.25f;
    static constexpr float LENS_AHEAD = 0.3f;
    static constexpr float NEIGHBOUR_RANGE = 40.0f;
    static constexpr uint32_t MAX_NEIGHBOURS = lens_surroundings_t::MAX_NEIGHBOURS;
    // The grass: the eye keeps GRASS_MARGIN off every plant's box (it rises over the
    // plants, by at most LIFT_RATE a second, looking LIFT_AHEAD seconds along its way),
    // and an animal lower than SMALL_HEIGHT (a squirrel, a rabbit) hides in it: a blade
    // across the line to its middle hides it as a trunk does. Blades across any
    // animal's body move the camera as a trunk does.
    static constexpr float GRASS_MARGIN = 0.25f;
    static constexpr float LIFT_RATE = 2.0f;
    static constexpr float LIFT_AHEAD = 1.0f;
    static constexpr float SMALL_HEIGHT = 1.0f;
    // A small animal is filmed through a longer lens, this share of the saved field of
    // view (its zoom closes toward this share of ZOOM_LIMIT): from farther off, where
    // the eye stands over the grass and out of the way of the animals around it. Its
    // eye stands near its own height over the grass, looking down on its middle at a
    // slope (rise over distance) drawn between SMALL_LOOK_LOW and SMALL_LOOK_HIGH.
    static constexpr float SMALL_LENS_SHARE = 0.35f;
    static constexpr float SMALL_LOOK_LOW = 0.1f;
    static constexpr float SMALL_LOOK_HIGH = 0.3f;
    // When no such spot sees a small animal over the blades (it stands in a thick
    // tuft), spots all round it look down from a little higher, at a slope of up to
    // SMALL_LOOK_STEEP.
    static constexpr float SMALL_LOOK_STEEP = 0.53f;
    // A small animal's eye stands no higher than this over its feet: on a slope the
    // camera stands across or below it, not above it. Its spots are placed under it:
    // a look that would rise over it comes from nearer.
    static constexpr float SMALL_HIGHEST = 1.8f;
    // The flash of a cut: black at once, fading out over half a second.
    static constexpr uint32_t CUT_FLASH_COLOUR = 0xff000000u;
    static constexpr float CUT_FLASH_FADE_OUT = 0.5f;
    // No cut (a new shot, a reframe, the letting go at a flying animal's trail's end)
    // comes within this many seconds of the one before (a follow is one): two cuts this
    // close read as a stutter of the picture. What would cut sooner waits.
    static constexpr float CUT_GAP = 1.0f;
    // Between cuts the view turns no faster than this (degrees a second): three quarters
    // of a frame of the saved 60 degrees a second, a quick pan the eye still follows. A
    // spot's picture stays clean while the look turned after the animal going its way
    // at SPOT_TURN_SHARE of that keeps it framed.
    static constexpr float MAX_TURN_RATE = 45.0f;
    static constexpr float SPOT_TURN_SHARE = 0.7f;
    // Another animal nearer the lens than the filmed one is wholly in the picture or
    // wholly out of it, never cut by its edge: a spot keeps it within EDGE_HOLD_INNER of
    // the picture's half extents or beyond EDGE_HOLD_OUTER (the look at a spot is the
    // straight one, the shot's aim turns it a little), a frame within EDGE_INNER or
    // beyond EDGE_OUTER.
    static constexpr float EDGE_HOLD_INNER = 0.92f;
    static constexpr float EDGE_HOLD_OUTER = 1.1f;
    static constexpr float EDGE_INNER = 0.97f;
    static constexpr float EDGE_OUTER = 1.03f;
    // The running spot is held against the animals' ways for the cut gap every
    // LOOK_AGAIN seconds: a spot known to fail within it is left while the gap allows,
    // for one that holds longer.
    static constexpr float LOOK_AGAIN = 0.25f;
    // The filmed animal's way ahead is known every WAY_STEP seconds up to HOLD_TIME: a
    // round's target's from its trail and pace, another's from its velocity.
    static constexpr float WAY_STEP = 0.125f;
    static constexpr uint32_t WAY_SAMPLES = 25;
    // The field of view saved when no session holds game data.
    static constexpr float NO_DATA_FOV = 60.0f;
    // The screen whose scene the frame is taken to be without a running game process.
    static constexpr float DEFAULT_SCREEN_WIDTH = 1024.0f;
    static constexpr float DEFAULT_SCREEN_HEIGHT = 768.0f;

    animal_camera_t() = default;
    // Gives the game data back its field of view when an animal is still followed.
    ~animal_camera_t() override;
    animal_camera_t(const animal_camera_t &) = delete;
    animal_camera_t &operator=(const animal_camera_t &) = delete;

    // Settings (read at every shot). The distances are those of an animal
    // REFERENCE_HEIGHT high (see distance_scale); the heights above the ground shrink
    // with smaller animals and stay for larger ones.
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
    ai_animal_t *get_target() const { return m_target; }
    animal_target_u *get_round_target() const { return m_round_target; }
    // An animal is followed.
    bool is_following() const { return m_target || m_round_target; }

    // A new shot of a kind drawn from the scene's random source (a tracking shot without
    // a scene), and begin_shot of that kind.
    void new_shot(bool flash);
    // A new shot of the kind (one out of range is a tracking shot): its spot or offset,
    // the cut to it, its length, the sun.
    void begin_shot(uint32_t kind, bool flash);

    // updatable_t: only while following; draw is empty.
    void update(float dt) override;

    // scene_view_t: the smoothed placement; the view volume of the game data's view
    // settings at that placement, refreshed every update.
    placement_t get_placement() const override { return m_placement; }
    const frustum_t *get_frustum() const override { return &m_frustum; }

    // The side of a riding shot for a draw in [0, 1): -1 below 0.5, +1 above, 0 at 0.5.
    static float ride_side(float draw);

    // The running shot.
    uint32_t get_shot_kind() const { return m_shot_kind; }
    float get_shot_length() const { return m_shot_length; }
    float get_shot_time() const { return m_shot_time; }
    float get_hidden_time() const { return m_hidden_time; }
    const vec3_t &get_shot_position() const { return m_shot_position; }
    const quat_t &get_shot_rotation() const { return m_shot_rotation; }
    float get_saved_fov() const { return m_saved_fov; }
    float get_zoom_fov() const { return m_zoom_fov; }
    float get_ride_yaw() const { return m_ride_yaw; }
    float get_ride_distance() const { return m_ride_distance; }
    float get_ride_height() const { return m_ride_height; }
    // Shots begun since construction (each cut to a new shot and each follow counts
    // one), and cuts (those and the reframes within a shot).
    uint32_t get_shot_count() const { return m_shot_count; }
    uint32_t get_cut_count() const { return m_cut_count; }
    // The animal's bounds as the last update (or cut) measured them: its posed model
    // and antlers, or for an animal that cannot tell them a box REFERENCE_HEIGHT high
    // at its position that holds its head point.
    const posed_bounds_t &get_bounds() const { return m_bounds; }
    // The factor of the running shot's distances: the animal's height over
    // REFERENCE_HEIGHT, times tan(REFERENCE_FOV / 2) / tan(fov / 2).
    float get_distance_scale() const { return m_distance_scale; }
    // The animal's velocity as seen over the last update (zero at a follow).
    const vec3_t &get_subject_velocity() const { return m_velocity; }
    // Where the animal will have moved t seconds on, as the camera knows its way (a
    // round's target along its trail at its pace, another at its velocity).
    vec3_t way_shift(float t) const;
    // The animal flies (it keeps to its trail's height, not the ground): its spots lie
    // in the air beside it.
    bool is_flying() const { return m_flying; }
    // The animal is lower than SMALL_HEIGHT, on the ground: grass hides it.
    bool is_small() const { return !m_flying && m_subject_height < SMALL_HEIGHT; }

    // Where points lie in the picture of a camera: the frame's edges at ±1 across and
    // up; in_front false when a point lies at or before the near plane.
    struct picture_extent_t {
        float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
        bool in_front = false;
        // Every point within that share of the picture's half extents.
        bool within(float share) const;
        // Their height as a share of the picture's.
        float height_share() const { return in_front ? (top - bottom) * 0.5f : 0.0f; }
        // Their width as a share of the picture's.
        float width_share() const { return in_front ? (right - left) * 0.5f : 0.0f; }
        // How large they read: the larger of the two (a bird's span is as wide as it
        // is low).
        float size_share() const { return height_share() > width_share() ? height_share() : width_share(); }
    };
    // The extent of the points, each moved by shift, seen from the camera with that
    // horizontal field of view (degrees), aspect (width over height) and near plane.
    static picture_extent_t picture_extent(const placement_t &camera, float fov, float aspect, float near_distance,
                                           const vec3_t *points, uint32_t count, const vec3_t &shift = {});
    // The drawn scene's width over its height: the game process's scene viewport, or
    // that of a DEFAULT_SCREEN_WIDTH × DEFAULT_SCREEN_HEIGHT screen.
    static float frame_aspect();

protected:
    // The point the camera aims at: the middle of the animal's bounds.
    virtual vec3_t get_aim_point() const;
    // The followed animal: where it stands, which way it faces and its head in the
    // world (only while following).
    vec3_t subject_position() const;
    quat_t subject_rotation() const;
    vec3_t subject_head() const;
    // The black flash of a cut (the scene's colour flash).
    virtual void flash_cut();
    // Seconds of the scene since the last cut.
    float get_cut_age() const { return m_cut_age; }

private:
    // The camera's frame this update: the field of view shown, the aspect, the near
    // plane.
    struct lens_t {
        float fov = NO_DATA_FOV;
        float aspect = 1.0f;
        float near_distance = 0.0f;
    };
    lens_t lens() const;
    // The animal's bounds, their middle and height, from the animal as it stands now.
    void measure_subject();
    // The distance and height factors of a spot picked now.
    void scale_spots();
    // The height above the ground of an eye for a draw in [0, 1): min_height plus that
    // share of the height range, times the height factor, but not below
    // LEAST_EYE_HEIGHT (nor min_height, when that is lower).
    float eye_height(float draw) const;
    // A small animal's eye height above the ground at that distance across it.
    // From the steep range (SMALL_LOOK_HIGH to SMALL_LOOK_STEEP) when steep.
    float small_eye_height(float distance, float draw, bool steep = false) const;
    // A spot around the animal into eye, its height above the ground (a flying
    // animal's: above its middle) into raise and its rise over the grass into lift (see
    // the .cpp), and how long it holds the animal (hold_time); -1, all untouched, when
    // no probe found ground.
    float pick_spot(vec3_t &eye, float &raise, float &lift);
    // A riding offset, drawn as the shot's rules say, then drawn again while it does
    // not hold the animal for HOLD_TIME: the best into the ride fields and the shot
    // position and rotation, and how long it holds.
    float pick_ride();
    // The time of the first sample (every HOLD_FINE seconds up to SURE_TIME, then every
    // HOLD_STEP seconds up to HOLD_TIME) at which
    // the animal, going on at its pace, is no longer framed (within FRAME_SHARE, at
    // RESPOT_SHARE of the frame's height or more) or is hidden from the eye at the spot
    // (riding along with it when rides, else keeping up with it as keep_up does);
    // HOLD_TIME + HOLD_STEP when every sample holds. With opening true, whether its low
    // and high points and its ends are hidden from the spot into m_opening_hidden (a
    // cut's opening); with opening false the first sample asks no more than every frame
    // asks (the spot the camera stands on); the samples end at until.
    // Into clean (when given) the time of the first sample at which the picture is not
    // clean (another animal nearer cut by the frame's edge, the look not level enough,
    // the animal out of the frame of a look turned no faster than the view may turn).
    float hold_time(const vec3_t &eye, bool rides, bool opening = true, float until = HOLD_TIME,
                    float *clean = nullptr);
    // The animal's way ahead (m_way) from what the game knows of it.
    void predict_way();
    // Its turn (degrees of yaw) t seconds on.
    float way_turn(float t) const;
    // A point of the animal as it will stand t seconds on: turned with it about its
    // position and moved with it.
    vec3_t moved_point(const vec3_t &p, float t) const;
    // The corners of the bounds t seconds on; their count.
    uint32_t moved_corners(vec3_t *out, float t) const;
    // No other animal nearer the lens than the filmed one (each moved on t seconds)
    // stands across the frame's edge: each within inner of the picture's half extents
    // or beyond outer.
    bool edges_clear(const placement_t &camera, const lens_t &lens, float t, float inner, float outer) const;
    // The eye looks at the animal's middle from near its own eye level: no steeper than
    // the steepest look, and a small animal's no higher than SMALL_HIGHEST over its
    // feet.
    bool level_enough(const vec3_t &eye, const vec3_t &middle, float feet) const;
    // The view's turn this frame held to MAX_TURN_RATE from where it was, but never so
    // that the animal's bounds leave the picture.
    void cap_turn(const quat_t &from, float dt);
    // How near the animal, going on at its velocity, comes to the point within the
    // next MIN_NEAR_SHOT_TIME seconds, across the ground.
    float clearance(const vec3_t &spot) const;
    // The spot looks at the middle of the animal more steeply than STEEPEST_LOOK.
    bool too_steep(const vec3_t &spot) const;
    // The animals near the camera or its animal, other than it, as they stand now
    // (their velocities from where they stood at the last refresh).
    void refresh_neighbours();
    // No animal within LENS_SHARE of its length of the eye, each moved on t seconds
    // along its way.
    bool lens_clear(const vec3_t &eye, float t) const;
    // The eye keeps GRASS_MARGIN off every plant.
    static bool out_of_grass(const vec3_t &eye);
    // How high an eye over the point on the ground must stand to keep GRASS_MARGIN
    // over the plants around it and along the move (the ground, the tallest plant and
    // GRASS_MARGIN); -FLT_MAX with no plant there.
    static float grass_clearance(const vec3_t &ground, const vec3_t &move);
    // The line from the eye to the point crosses nothing that hides the animal: the
    // map's ground, trunks, crowns and rocks, and (when grass is asked) for a small
    // animal the grass's blades.
    bool sees(const vec3_t &eye, const vec3_t &point, bool grass) const;
    // The points over the animal's body (BODY_SIGHT: posed_bounds_t::body_points, then
    // the middle), each moved by shift.
    uint32_t body_points(vec3_t *out, float t) const;
    // Nothing of the map crosses a line from the eye to the points, and blades of the
    // grass short of where the animal stands (STANDING_SHARE of its length off them)
    // cross less than COVER_SHARE of the lines to the body (the middle, the last point,
    // aside); a small animal is not hidden in the grass (blades across HIDDEN_SHARE of
    // the whole lines).
    bool body_in_sight(const vec3_t &eye, const vec3_t *points, uint32_t count) const;
    // The other animals, moved on t seconds along their ways, stand before less than
    // COVER_SHARE of the body's points (the middle aside).
    bool body_uncovered(const vec3_t &eye, const vec3_t *points, uint32_t count, float t) const;
    // The points a cut must see besides the middle: below and above it, behind and
    // ahead of it along its heading (OPEN_SIGHT_SHARE of its extents).
    uint32_t opening_points(vec3_t *out) const;
    // An eye for a spot at the point: a ground-based animal's on the ground below it,
    // raised by the eye height of the draw (raise) and lifted over the grass (lift); a
    // flying animal's beside it in the air, level with its middle or a share of the
    // distance above or below it that the draw tells (raise), no lower than the least
    // eye height over the ground. False for a ground-based animal's without ground.
    bool place_eye(vec3_t &spot, float draw, float &raise, float &lift, bool steep = false) const;
    // The height of an eye raise over the ground point, lifted over the grass around it
    // and along the move (the animal's way ahead, for an eye that goes with it), at once
    // or easing up by LIFT_RATE a second and down by less.
    float lifted(const vec3_t &ground, float raise, const vec3_t &move, float dt, bool at_once);
    // Steps the eye off the animal that comes into the lens when no cut found a spot, by
    // no more than most (a glide from one that comes there LENS_AHEAD on).
    void step_aside(float most);
    // Holds the frame's move of the eye (from eye_before, the animal's middle from
    // middle_before) to a glide when no cut came this frame.
    void glide_from(const vec3_t &eye_before, const vec3_t &middle_before);
    // The body's points at some time ahead, and where the eye looks at them from.
    struct body_view_t {
        vec3_t eye;
        vec3_t points[BODY_SIGHT];
        uint32_t count = 0;
    };
    // Raises the eye over blades that come before the body (in any of the views), or
    // lets it sink back once none does; moves the spot and the camera with it. Whether
    // the body is in sight (body_in_sight) in every view from where the eye ends.
    bool lift_over_blades(const body_view_t *views, uint32_t view_count, float dt);
    // Moves the eye (the spot and the camera) toward the nearest of a few offsets across
    // the line of sight from which the body is in sight in every view; whether it is
    // there.
    bool side_step(const body_view_t *views, uint32_t view_count, float dt);
    // The highest the eye may stand above the animal's middle from that far off across
    // the ground.
    float steepest_rise(float across) const;
    // The bounds fit the frame of the camera (within FRAME_SHARE, as they stand and a
    // frame's step ahead), at no less than RESPOT_SHARE of its height.
    bool frames_animal(const placement_t &camera, const lens_t &lens) const;
    // Nothing of the map stands between the eye and the point (world_u::sight_blocked).
    static bool clear_line(const vec3_t &eye, const vec3_t &point);
    // The look from the camera's position turned from rotation toward the look straight
    // at the animal's middle just as far as the frame needs to hold its bounds.
    quat_t fit_look(const vec3_t &eye, const quat_t &rotation, const lens_t &lens) const;
    // A fixed shot's move after an animal that went off below FOLLOW_SHARE, or away from
    // one that came near below the eye (looked down on more steeply than level_enough).
    void keep_up(const lens_t &lens, float dt);
    // Within the shot, a new spot of its kind when one holds the animal: the cut to it
    // and true; false (the camera stays, and the next search waits) otherwise.
    // With picture set (the spot holds the animal but not a clean picture, or is known
    // to fail soon), only a spot whose clean hold is longer than beat is taken; else
    // any that holds longer than beat.
    bool reframe(float beat = 0.0f, bool picture = false);
    // The jump to the shot's spot and rotation with its flash and the sun behind it.
    void cut(bool flash);
    // The eased look at the animal, its lag bounded (MAX_LAG_SHARE).
    void turn_toward(const quat_t &look, float dt, float fov);
    // The rotation looking from a point at p, turned by the shares of f.
    static quat_t look_at(const vec3_t &from, const vec3_t &p, float fov);
    // The shot rotation looking from the shot position at p.
    void aim(const vec3_t &p, float fov);
    void zoom_step(float dt);
    void ride_step(float dt, bool at_once);
    void refresh_frustum();
    // Gives the field of view back and forgets the animal.
    void stop();
    // The animal has left (out of the scene's target list) or, flying, hangs at its
    // trail's end to leave: stop, and when the camera is the scene's view, a cut back to the view
    // under it (the hunter's eye).
    void let_go();
    // Starts following what m_target or m_round_target names.
    void start(float height_range);

    ai_animal_t *m_target = nullptr;
    animal_target_u *m_round_target = nullptr;
    vec3_t m_shot_position;
    quat_t m_shot_rotation;
    placement_t m_placement;
    frustum_t m_frustum;
    float m_height_range = 1.0f;
    uint32_t m_shot_kind = SHOT_RIDING;
    float m_shot_length = 0.0f;
    float m_shot_time = 0.0f;
    float m_hidden_time = 0.0f;
    float m_saved_fov = 0.0f;
    float m_shot_fov = 0.0f;  // the running shot's lens: the saved one, or narrower
    float m_zoom_limit = ZOOM_LIMIT;
    float m_zoom_fov = 0.0f;
    float m_ride_yaw = 0.0f;
    float m_ride_distance = 0.0f;
    float m_ride_height = 0.0f;
    bool m_has_spot = false;  // a spot was found or kept since following began
    vec3_t m_last_subject;    // where the animal stood at the last update
    vec3_t m_velocity;
    float m_step = 0.0f;      // the last update's time step: how far ahead a frame looks
    posed_bounds_t m_bounds;
    vec3_t m_middle;          // of the bounds' box
    float m_subject_height = REFERENCE_HEIGHT;
    float m_spot_raise = 0.0f;  // a fixed spot's height above the ground
    struct way_point_t {
        vec3_t shift;
        float turn = 0.0f;
    };
    way_point_t m_way[WAY_SAMPLES];  // the animal's way ahead, every WAY_STEP
    float m_look_again = 0.0f;       // seconds to the next hold of the running spot
    float m_pick_clean = 0.0f;       // the clean part of the hold of the last pick's best
    float m_distance_scale = 1.0f;
    float m_height_scale = 1.0f;
    float m_reframe_wait = 0.0f;
    bool m_flying = false;
    float m_lift = 0.0f;  // the eye's rise over the grass where it moves
    float m_sight_lift = 0.0f;  // its rise over the blades before the body
    // How far side_step has moved the eye across since the cut.
    vec3_t m_side_shift;
    lens_surroundings_t m_around;  // the animals near the lens, and the grass
    uint32_t m_shot_count = 0;
    uint32_t m_cut_count = 0;
    float m_cut_age = FLT_MAX;  // seconds since the last cut
    bool m_opening_hidden = false;  // the last hold_time's spot opens on an end of the animal behind the map
};

// The camera of the menu and screensaver scenes: aimed at the animal's head point.
class head_animal_camera_t : public animal_camera_t {
protected:
    vec3_t get_aim_point() const override;
};

}  // namespace quarn
