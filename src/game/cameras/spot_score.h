#pragma once
// Where the animal camera stands next: spots around the filmed animal, each judged over
// the seconds it would be held as the animals go their ways, and the best of them.
//
// spot_score_t is what a spot promises: when it would lose the animal, and how much of
// the coming seconds each lesser fault of the picture would spoil. spot_finder_t probes
// spots and riding offsets around the animal and ranks them by it.
#include <cfloat>
#include <cstdint>

#include "game/cameras/cut_decision.h"
#include "game/cameras/picture_faults.h"

namespace quarn {

// The settings a spot is drawn from (the camera's), scaled for the animal and the lens.
struct spot_settings_t {
    float min_distance = 5.0f;
    float max_distance = 10.0f;
    float yaw_spread = 90.0f;  // degrees off the animal's heading
    float min_height = 1.0f;   // above the ground
    float height_range = 1.0f;
    // The factor of the distances: the animal's size over REFERENCE_HEIGHT, times
    // tan(REFERENCE_FOV / 2) / tan(fov / 2); and of the heights (no more than 1).
    float distance_scale = 1.0f;
    float height_scale = 1.0f;
};

// The picture a cut leaves, and what the cut keeps of it:
// - a real change: the camera spot_finder_t::NEW_ANGLE or more around the animal, or the
//   animal NEW_SIZE times larger or smaller in the picture, by its height (a flying
//   animal's by its size: its height changes with every beat of its wings);
// - the line: the new eye on the side of the animal that the picture left stood on, so
//   that it faces the same way on screen (the side of its heading) and goes on crossing
//   the picture the same way (the side of its line of action, filmed_animal_t::line).
//   Either side where the picture left looked at the animal head-on (within
//   NEUTRAL_ANGLE of its heading: a neutral picture) or the animal has turned its
//   heading or its way by more than NEW_LINE_TURN since the spot began (a new line); a
//   neutral spot from either side;
// - the opening on the animal's side or three quarters, not on its tail (within
//   TAIL_ANGLE of straight behind its heading) but where no other spot keeps the
//   animal, and never from its tail to its tail.
struct cut_from_t {
    vec3_t eye;
    float size = 0.0f;  // the animal's height (a flying animal's size) in the picture
    vec3_t heading;     // the animal's heading and line of action as the cut comes
    vec3_t line;
    float side = 0.0f;  // which way the animal faced in it (spot_finder_t::facing), 0 either
    bool tail = false;  // the picture left showed the animal's tail
};

// What a spot promises over the seconds it would be held, as the animals go their ways.
// The loss of the animal is a veto: a spot that loses it sooner ranks below one that
// loses it later, whatever else. Every other fault of the picture spoils the share of
// the coming seconds it lasts, weighed by its rank; the worth is what is left.
struct spot_score_t {
    // Seconds until the spot loses the animal: out of its frame even looked at
    // straight, a speck, more than HIDDEN_SHARE of it hidden, an animal in its lens;
    // THROUGHOUT when it never does.
    float lost = 0.0f;
    // Of a spot to cut to, seconds until an animal comes within LENS_SHARE of its
    // length of the lens within the first CUT_GAP; FLT_MAX when none does.
    float close = FLT_MAX;
    // The shares of the coming seconds that the faults of the picture spoil: the
    // animal near the frame's edge or small in it (the margins of rank 1), an animal
    // near the lens, the eye among the blades or a turn faster than the eye follows
    // (rank 3), a look from above (rank 4), a companion cut by the frame's edge or
    // something before part of the body (rank 5), the animal seen over its tail.
    float tight = 0.0f;
    float lens = 0.0f;
    float level = 0.0f;
    float picture = 0.0f;
    float behind = 0.0f;
    // The share of the coming seconds another animal nearer the lens crowds the
    // picture, each moment by how much of it it covers (spot_finder_t::crowd_fault).
    float crowd = 0.0f;
    // Faults of the cut itself: it opens on an end of the animal behind the map; the
    // animal will pass it nearer than the shot's nearest distance (the shot would end).
    bool opening_hidden = false;
    bool passed_near = false;
    // The cut to it would cross the animal's line or open on its tail: taken only where
    // no other spot keeps the animal (cut_from_t).
    bool crosses = false;
    // The animal's size in the picture as the spot opens (looked at straight).
    float size = 0.0f;
    // The spot's worth: 1 for a picture clean throughout, less by each fault's share
    // times its rank's weight.
    float worth() const;
    // It keeps the animal over all the seconds it was judged for, and its lens margin.
    bool keeps() const;
    // It keeps the animal well inside the frame throughout, worth GOOD_WORTH or more,
    // and the cut to it keeps the line: a pick need look no further.
    bool good() const;
};

class spot_finder_t {
public:
    // A spot is judged over HOLD_TIME seconds of the animals' ways: every HOLD_FINE
    // seconds up to SURE_TIME (a tuft the animal passes hides it for less than a
    // second), then every HOLD_STEP; a spot that holds throughout scores THROUGHOUT.
    static constexpr float HOLD_TIME = 3.0f;
    static constexpr float HOLD_STEP = 1.0f;
    static constexpr float HOLD_FINE = 0.125f;
    static constexpr float SURE_TIME = 1.25f;
    static constexpr float THROUGHOUT = HOLD_TIME + HOLD_STEP;
    // The distance settings are those of an animal REFERENCE_HEIGHT high filmed with a
    // REFERENCE_FOV field of view.
    static constexpr float REFERENCE_FOV = 60.0f;
    // A probe that the animal passes nearer than NEAR_SHARE × the nearest distance within
    // MIN_NEAR_SHOT_TIME seconds is not preferred (the shot would end there).
    static constexpr float NEAR_SHARE = 0.9f;
    static constexpr float MIN_NEAR_SHOT_TIME = cut_decision_t::MIN_NEAR_SHOT_TIME;
    // Spots probed by one pass of a pick; a pass nearer probes spots between
    // NEARER_SHARE of the nearest distance and it. A pick makes at most PASSES passes,
    // for a small animal SMALL_PASSES, while none is good enough.
    static constexpr int SPOT_TRIES = 16;
    static constexpr int PASSES = 8;
    static constexpr int SMALL_PASSES = 12;
    static constexpr float NEARER_SHARE = 0.6f;
    // A small animal's eye stands no lower than LEAST_EYE_HEIGHT above the ground (the
    // grass would fill a lower one's frame), near its own height, looking down on its
    // middle at a slope drawn between SMALL_LOOK_LOW and SMALL_LOOK_HIGH; where none
    // sees it over the blades, from the steeper range up to SMALL_LOOK_STEEP.
    static constexpr float LEAST_EYE_HEIGHT = 0.8f;
    static constexpr float SMALL_LOOK_LOW = 0.1f;
    static constexpr float SMALL_LOOK_HIGH = 0.3f;
    // Blades before a small animal raise a probe by the least of these that sees it
    // longer (also the rises of the eye over the blades between cuts).
    static constexpr float SIGHT_RISES[] = {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f};
    // A spot keeps another animal nearer the lens within EDGE_HOLD_INNER of the
    // picture's half extents or beyond EDGE_HOLD_OUTER (the look at a spot is the
    // straight one, the shot's aim turns it a little).
    static constexpr float EDGE_HOLD_INNER = 0.92f;
    static constexpr float EDGE_HOLD_OUTER = 1.1f;
    // From a fixed spot the look turned after the animal at this share of
    // MAX_TURN_RATE must keep it framed.
    static constexpr float SPOT_TURN_SHARE = 0.7f;
    static constexpr float MAX_TURN_RATE = 45.0f;
    // A flying animal's eye stands level with its middle or up to this share of its
    // distance above or below it: (draw − FLY_LEVEL) × FLY_RISE_SHARE.
    static constexpr float FLY_LEVEL = 0.3f;
    static constexpr float FLY_RISE_SHARE = 0.4f;
    // An eye that goes with the animal keeps over the plants along its way this many
    // seconds ahead.
    static constexpr float LIFT_AHEAD = 1.0f;

    // The weight of a fault's share in a spot's worth, by its rank: from rank 3 on, the
    // lower the rank the less it weighs. Of rank 1 only the margins weigh (the animal
    // near the frame's edge or small in it, where the spot still keeps it; its loss
    // is a veto). Of rank 5, the animal seen over its tail weighs BEHIND_WEIGHT, the
    // cut's own faults CUT_WEIGHT each.
    static constexpr float weight(picture_rank_t rank) {
        return rank == RANK_ANIMAL ? 1.0f : rank <= RANK_LENS ? 3.0f : rank == RANK_LEVEL ? 0.6f : 0.3f;
    }
    static constexpr float BEHIND_WEIGHT = 0.15f;
    static constexpr float CUT_WEIGHT = 0.1f;
    // The animal is seen over its tail where the eye stands within BEHIND_ANGLE of
    // straight behind it.
    static constexpr float BEHIND_ANGLE = 30.0f;
    // A cut opens on no picture from within TAIL_ANGLE of straight behind: BEHIND_ANGLE
    // and a margin for the turn of a quick animal (a squirrel) as the cut comes.
    static constexpr float TAIL_ANGLE = 40.0f;
    // A pick takes the first spot worth GOOD_WORTH that keeps the animal; it probes on,
    // pass after pass, while its best keeps it for less than SURE_TIME or is worth less
    // than ENOUGH_WORTH.
    static constexpr float GOOD_WORTH = 0.95f;
    static constexpr float ENOUGH_WORTH = 0.85f;
    // Where a cut may cross the line (above), a spot on the side the camera filmed the
    // animal from before still wins between spots of about equal worth: it goes on
    // crossing the picture the same way.
    static constexpr float SIDE_WORTH = 0.05f;
    // A picture looking at the animal within NEUTRAL_ANGLE of head-on is neutral; its
    // heading or way turned by more than NEW_LINE_TURN since the spot began is a new
    // line.
    static constexpr float NEUTRAL_ANGLE = 25.0f;
    static constexpr float NEW_LINE_TURN = 65.0f;
    // A cut for an animal lost probes only the side it keeps for this many passes, then
    // all round.
    static constexpr int SIDE_PASSES = 2;
    // Another animal nearer the lens crowds the picture as it covers more of it than
    // CROWD_FREE: fully from CROWD_FULL (a sixth) on, when its share weighs CROWD_WEIGHT;
    // a companion cut by the frame's edge weighs by the same share, no less than
    // EDGE_LEAST of its rank's weight (legs across the edge little, a body much).
    static constexpr float CROWD_FREE = 1.0f / 24.0f;
    static constexpr float CROWD_FULL = 1.0f / 6.0f;
    static constexpr float CROWD_WEIGHT = 0.5f;
    static constexpr float EDGE_LEAST = 0.2f;
    // A cut is a real change of the picture: the camera NEW_ANGLE or more around the
    // animal, or the animal NEW_SIZE times larger or smaller in the picture.
    static constexpr float NEW_ANGLE = 33.0f;
    static constexpr float NEW_SIZE = 1.6f;

    // Whether a probe's score beats the best's so far: one that keeps the line (and
    // opens on no tail) and the animal throughout beats any that does not; then a later
    // loss or lens margin broken, a later loss, a higher worth (with the side's, when
    // given).
    static bool beats(const spot_score_t &probe, float probe_side, const spot_score_t &best, float best_side);
    // How much another animal covering that share of the picture crowds it: 0 up to
    // CROWD_FREE, 1 from CROWD_FULL on.
    static float crowd_fault(float cover);

    // The judge of the pictures, the lens a spot is seen through, the point the shot
    // aims at, and the settings.
    spot_finder_t(const picture_judge_t &judge, const lens_t &lens, const vec3_t &aim_point,
                  const spot_settings_t &settings)
        : m_judge(judge), m_lens(lens), m_aim(aim_point), m_settings(settings) {}

    // The distance and height factors for the animal through that lens (its field of
    // view, degrees), into the settings.
    static void scale(spot_settings_t &settings, const filmed_animal_t &animal, float fov);

    // The picture a cut leaves: the spots and offsets picked from now on are a real
    // change from it. With lost (the animal is lost from the spot held: rank 1
    // outranks the cut's own rules), a spot that crosses the line or opens on the tail
    // is taken where none that keeps them keeps the animal throughout; without, never.
    void leave(const cut_from_t &from, bool lost) {
        m_leaving = true;
        m_from = from;
        m_lost = lost;
    }
    // A spot whose eye stands there, the animal that large in its picture, is a real
    // change from the picture left (any is, when none is left).
    bool real_change(const vec3_t &eye, float size) const;
    // A spot whose eye stands there keeps the line and opens on no tail (any does, when
    // no picture is left).
    bool keeps_line(const vec3_t &eye) const;
    // A spot whose eye stands there shows the tail as the picture left did: never cut to.
    bool tail_to_tail(const vec3_t &eye) const;
    // Which way a direction across the ground points in the picture of a look: +1 to
    // the right, -1 to the left.
    static float facing(const quat_t &look, const vec3_t &direction);
    // The eye looks at the middle within angle (degrees) of the line, from ahead (head-on)
    // or from behind.
    static bool along_line(const vec3_t &line, const vec3_t &middle, const vec3_t &eye, float angle, bool ahead);
    // The animal's size in the picture from the eye looking straight at it, as a cut
    // compares it: its height, a flying animal's size.
    float size_from(const vec3_t &eye) const;
    static float cut_size(const picture_extent_t &extent, bool flying) {
        return flying ? extent.size_share() : extent.height_share();
    }

    // What the spot promises over HOLD_TIME seconds of the animals' ways, the eye riding
    // along with the animal when rides. With opening (a spot to cut to), the faults of
    // the cut itself and its first frame too; without (the spot held), the animal hidden
    // by what it passes behind, seen again within cut_decision_t::PASSING_HIDE, is a
    // fault of the picture and no loss. A probe worth no more than beat is given
    // up as soon as that is sure (its score is then no better than beat).
    spot_score_t score(const vec3_t &eye, bool rides, bool opening = true, float beat = -FLT_MAX) const;

    // Seconds from now until the eye (riding along with the animal when rides) sees the
    // hidden animal again, no more than HIDDEN_SHARE of it hidden, looked for every
    // HOLD_FINE from after up to within; FLT_MAX when it does not by then.
    float seen_again(const vec3_t &eye, bool rides, float after, float within) const;

    // A spot around the animal into eye, its height above the ground (a flying
    // animal's: above its middle) into raise and its rise over the grass into lift, and
    // its score into best; false, all untouched, when no probe found ground.
    bool pick_spot(vec3_t &eye, float &raise, float &lift, spot_score_t &best) const;

    // A riding offset (yaw, distance, height), drawn as the shot's rules say, then drawn
    // again while it does not hold the animal for HOLD_TIME: the best into ride and its
    // score into best; false, both untouched, when every offset was ruled out.
    struct ride_t {
        float yaw = 0.0f, distance = 0.0f, height = 0.0f;
    };
    bool pick_ride(ride_t &ride, spot_score_t &best) const;

    // The eye of a riding offset over the ground (lifted over the grass at once, into
    // lift) or, for a flying animal, in the air; false, eye untouched, for a ground-based
    // animal's offset over no ground.
    bool riding_eye(const ride_t &ride, float sight_lift, vec3_t &eye, float &lift) const;
    // A riding eye's height over the ground there (at height ground) for a ride's
    // height: a small animal's keeps its rise over the animal's middle, no lower than
    // least; another's is the ride's height.
    static float riding_raise(const filmed_animal_t &animal, float height, float ground, float least);

    // The height above the ground of an eye for a draw in [0, 1): min_height plus that
    // share of the height range, times the height factor, but not below
    // LEAST_EYE_HEIGHT (nor min_height, when that is lower).
    float eye_height(float draw) const;
    // A small animal's eye height over its middle at that distance across it; from the
    // steep range when steep.
    static float small_eye_height(float distance, float draw, bool steep = false);

private:
    bool place_eye(vec3_t &spot, float draw, float &raise, float &lift, bool steep) const;
    // How near the animal, going on its way, comes to the point within the next
    // MIN_NEAR_SHOT_TIME seconds, across the ground.
    float clearance(const vec3_t &spot) const;
    // The spot looks at the middle of the animal more steeply than its steepest look.
    bool too_steep(const vec3_t &spot) const;

    const picture_judge_t &m_judge;
    lens_t m_lens;
    vec3_t m_aim;
    spot_settings_t m_settings;
    // The worth a spot gains on the side of the animal's way the picture left filmed it
    // from.
    float side_worth(const vec3_t &eye) const;
    // A probe's yaw (degrees) of a pick's pass, turned over the line onto the side the
    // cut keeps.
    float on_side(float yaw, int pass) const;

    bool m_leaving = false;
    bool m_lost = false;
    cut_from_t m_from;
};

}  // namespace quarn
