#pragma once
// What can be wrong with the animal camera's picture, and how much each fault weighs.
// The rules of the picture pull apart (a spot held for seconds against a companion
// crossing its edge, a level look against the blades before a squirrel), so each has
// a rank, the higher winning where they meet:
//   1 the filmed animal framed and in sight;
//   2 the spot held: no cut within SPOT_HOLD of the one before unless rank 1 calls
//     for it, and every cut a real change of picture;
//   3 no animal in the lens, the camera inside no animal or plant, no swing faster
//     than the eye follows;
//   4 every animal from its own eye level;
//   5 no companion cut by the frame's edge, nothing before part of the body, the
//     animal's side or three quarters rather than its tail.
// Only a fault of rank 1 (and an animal in the lens that a glide cannot leave) may
// cut a spot short; the others are mended by moving within the spot and weighed when
// the next spot is chosen (docs/cameras.md).
//
// picture_judge_t asks the scene what a picture shows: whether the animal's bounds fit
// the frame, what of the map, the grass and the other animals stands before its body,
// whether an animal comes into the lens, whether the look is level enough, whether a
// companion is cut by the frame's edge, whether the animal is seen from behind.
#include <cfloat>
#include <cstdint>

#include "game/cameras/filmed_animal.h"
#include "game/cameras/lens_surroundings.h"
#include "qrncore/geometry/placement.h"
#include "qrncore/math/scalar.h"

namespace quarn {

class world_u;

enum picture_rank_t : uint32_t {
    RANK_ANIMAL = 1,
    RANK_HOLD = 2,
    RANK_LENS = 3,
    RANK_LEVEL = 4,
    RANK_PICTURE = 5,
};

// The camera's frame: the field of view shown (degrees across), the aspect (width over
// height) and the near plane.
struct lens_t {
    static constexpr float NO_DATA_FOV = 60.0f;
    float fov = NO_DATA_FOV;
    float aspect = 1.0f;
    float near_distance = 0.0f;
};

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
    // How large they read: the larger of the two (a bird's span is as wide as it is
    // low).
    float size_share() const { return height_share() > width_share() ? height_share() : width_share(); }
};

// The extent of the points, each moved by shift, seen from the camera through the lens.
picture_extent_t picture_extent(const placement_t &camera, float fov, float aspect, float near_distance,
                                const vec3_t *points, uint32_t count, const vec3_t &shift = {});

// The shot's aim: the rotation looking from a point at p, turned by AIM_YAW_SHARE and
// AIM_PITCH_SHARE of the field of view f (degrees), so the animal sits off the centre
// and the horizon stays level. With f 0 the look straight at p.
constexpr float AIM_YAW_SHARE = 0.07f;
constexpr float AIM_PITCH_SHARE = -0.09f;
// With aside, the look turned by that many degrees more (the pan past a companion).
quat_t aimed_look(const vec3_t &from, const vec3_t &p, float fov, float aside = 0.0f);

// The distance from a to b across the ground.
float across_ground(const vec3_t &a, const vec3_t &b);
// The eye moved across the ground toward the point until it is no farther than reach
// from it; unmoved when it is nearer.
vec3_t within_reach(const vec3_t &eye, const vec3_t &point, float reach);
// a at draw 0, b at draw 1; exactly a when both are equal.
inline float between(float a, float b, float draw) { return a + draw * (b - a); }
// The horizontal direction of a yaw (degrees).
vec3_t yaw_direction(float yaw);
// The world of the scene being filmed (the current controller's); null when none runs.
world_u *scene_world();

class picture_judge_t {
public:
    // The camera keeps the animal's bounds within FRAME_SHARE of the picture's half
    // extents, and a spot fails below RESPOT_SHARE of its height: the animal moves on
    // after the camera's update, in the same frame, and the frame promises no less
    // than MIN_SHARE.
    static constexpr float FRAME_SHARE = 0.9f;
    static constexpr float RESPOT_SHARE = 0.18f;
    static constexpr float MIN_SHARE = 0.15f;
    // A fixed spot moves after an animal whose size in the frame falls below this share,
    // as far as keeps it there.
    static constexpr float FOLLOW_SHARE = 0.22f;
    // Every frame the body is looked at where the animal's pace takes it SIGHT_AHEAD
    // seconds on, and the lens LENS_AHEAD on, so that the camera moves before something
    // comes before it or into the lens.
    static constexpr float SIGHT_AHEAD = 0.2f;
    static constexpr float LENS_AHEAD = 0.3f;
    // Another animal may stand before less than COVER_SHARE of the body's points, the
    // grass short of where the animal stands (STANDING_SHARE of its length off the
    // points) likewise; a small animal's whole lines may be bladed short of
    // HIDDEN_SHARE of them, and more than HIDDEN_SHARE of the body hidden by anything
    // loses the animal.
    static constexpr float COVER_SHARE = 0.2f;
    static constexpr float STANDING_SHARE = 0.5f;
    static constexpr float HIDDEN_SHARE = 0.8f;
    // The look at an animal's middle is no steeper than STEEPEST_LOOK (rise over the
    // distance across the ground, tan 30°), a small animal's than SMALL_LOOK_STEEP
    // (28°), and a small animal's eye stands no higher than SMALL_HIGHEST over its feet.
    static constexpr float STEEPEST_LOOK = 0.577f;
    static constexpr float SMALL_LOOK_STEEP = 0.53f;
    static constexpr float SMALL_HIGHEST = 1.8f;
    // No animal, the filmed one or another, nearer the lens than LENS_SHARE of its
    // length (the largest extent of its box).
    static constexpr float LENS_SHARE = 1.25f;
    // The animals within NEIGHBOUR_RANGE of the eye or the filmed animal are heeded.
    static constexpr float NEIGHBOUR_RANGE = 40.0f;
    // The eye keeps GRASS_MARGIN off every plant's box; it is among the blades within
    // GRASS_TEST_SHARE of that.
    static constexpr float GRASS_MARGIN = 0.25f;
    static constexpr float GRASS_TEST_SHARE = 0.8f;
    // Another animal nearer the lens than the filmed one is wholly in the picture or
    // wholly out of it: a frame keeps it within EDGE_INNER of the picture's half extents
    // or beyond EDGE_OUTER.
    static constexpr float EDGE_INNER = 0.97f;
    static constexpr float EDGE_OUTER = 1.03f;

    picture_judge_t(const filmed_animal_t &animal, const lens_surroundings_t &around)
        : m_animal(animal), m_around(around) {}

    const filmed_animal_t &animal() const { return m_animal; }
    const lens_surroundings_t &around() const { return m_around; }

    // What stands before the body seen from the eye, line by line: the map across the
    // lines to the points (the middle's too), another animal (moved on t seconds)
    // before a point, blades short of where the animal stands, and for a small animal
    // blades of the plants it does not stand in across the whole line.
    struct body_sight_t {
        bool small = false;
        bool map_any = false;  // the map across any line
        uint32_t body = 0;     // points over the body, the middle aside
        uint32_t animals = 0, blades = 0, blades_whole = 0, hidden = 0;
        // Nothing of the map before it, blades before less than COVER_SHARE of it short
        // of where it stands, a small animal not hidden in the grass (HIDDEN_SHARE).
        bool in_sight() const;
        // Other animals before less than COVER_SHARE of it.
        bool uncovered() const;
        // The share of it that something hides.
        float hidden_share() const { return body ? float(hidden) / float(body) : 0.0f; }
    };
    body_sight_t body_sight(const vec3_t &eye, const vec3_t *points, uint32_t count, float t) const;
    // The share of the body (the points, the middle, the last one, aside) that
    // something hides from the eye.
    float hidden_share(const vec3_t &eye, const vec3_t *points, uint32_t count, float t) const {
        return body_sight(eye, points, count, t).hidden_share();
    }
    // An animal, the filmed one or another, each moved on t seconds along its way,
    // stands within share of its own length of the eye (with sources, or one may come
    // onto its trail there: lens_surroundings_t::clear_of).
    bool in_lens(const vec3_t &eye, float t, float share, bool sources = false) const;
    // No other animal nearer the lens than the filmed one (each moved on t seconds)
    // stands across the frame's edge: each within inner of the picture's half extents
    // or beyond outer.
    bool edges_clear(const placement_t &camera, const lens_t &lens, float t, float inner, float outer) const;
    // The largest share of the picture that another animal nearer the lens than the
    // filmed one (each moved on t seconds) covers: the extent of its bounds within the
    // frame, the whole picture where a corner of them lies at the lens.
    float crowding(const placement_t &camera, const lens_t &lens, float t) const;
    // The eye looks at the animal's middle from near its own eye level: no steeper
    // than the steepest look, and a small animal's no higher than SMALL_HIGHEST over
    // its feet.
    bool level_enough(const vec3_t &eye, const vec3_t &middle, float feet) const;
    // The highest the eye may stand above the animal's middle from that far off across
    // the ground.
    float steepest_rise(float across) const;
    // No animal within LENS_SHARE of its length of the eye, each moved on t seconds
    // along its way (with sources, and none may come onto its trail there).
    bool lens_clear(const vec3_t &eye, float t, bool sources = false) const;
    // The line from the eye to the point crosses nothing that hides the animal: the
    // map's ground, trunks, crowns and rocks, and (when grass is asked) for a small
    // animal the grass's blades.
    bool sees(const vec3_t &eye, const vec3_t &point, bool grass) const;
    // Nothing of the map stands between the eye and the point (world_u::sight_blocked).
    static bool clear_line(const vec3_t &eye, const vec3_t &point);
    // Nothing of the map crosses a line from the eye to the points, and blades of the
    // grass short of where the animal stands cross less than COVER_SHARE of the lines
    // to the body (the middle, the last point, aside); a small animal is not hidden in
    // the grass (blades across HIDDEN_SHARE of the whole lines).
    bool body_in_sight(const vec3_t &eye, const vec3_t *points, uint32_t count) const;
    // The other animals, moved on t seconds along their ways, stand before less than
    // COVER_SHARE of the body's points (the middle aside).
    bool body_uncovered(const vec3_t &eye, const vec3_t *points, uint32_t count, float t) const;
    // The eye keeps GRASS_TEST_SHARE of GRASS_MARGIN off every plant.
    static bool out_of_grass(const vec3_t &eye);
    // How high an eye over the point on the ground must stand to keep GRASS_MARGIN
    // over the plants around it and along the move (the ground, the tallest plant and
    // GRASS_MARGIN); -FLT_MAX with no plant there.
    static float grass_clearance(const vec3_t &ground, const vec3_t &move);

private:
    template <class F> void for_nearer(const placement_t &camera, const lens_t &lens, float t, F &&f) const;

    const filmed_animal_t &m_animal;
    const lens_surroundings_t &m_around;
};

}  // namespace quarn
