#pragma once
// When the animal camera cuts. Two cuts a moment apart read as a stutter of the picture,
// a new viewpoint every second as a slideshow: a spot is held, and cut short only when
// it would lose its animal.
//
// - Within CUT_GAP of the cut before nothing cuts (the follow counting as one).
// - Before SPOT_HOLD only the loss of the animal cuts: out of the frame after the turn
//   that may keep it, more than HIDDEN_SHARE of its body hidden for more than a glance
//   where the spot will not see it again within PASSING_HIDE of the hiding's start, or
//   an animal in the lens that a glide could not leave. Every other fault of the
//   picture is mended by moving within the spot and weighed when the next is chosen.
// - From SPOT_HOLD on, a loss foreseen within LOSS_NEAR ends the spot for one that
//   keeps the animal longer, a look from above that moving has not mended for one more
//   level or worth more; the shot ends when its length has run out, or when the animal
//   came too near.
// - From PICTURE_HOLD on, the spot's coming seconds, spoiled by the picture's lesser
//   faults (a companion across the frame's edge, something before part of the body, the
//   animal's tail), end it for a spot whose coming seconds are worth TRADE_MARGIN more:
//   two spots of about equal worth never trade places.
//
// cut_decision_t keeps the clocks of the cuts (since the last one, the pause after a
// search that found nothing, the next look ahead at the running spot) and answers, frame
// by frame, what the picture's faults call for.
#include <cfloat>
#include <cstdint>

namespace quarn {

struct spot_score_t;

class cut_decision_t {
public:
    // A shot ends when the animal was hidden for more than HIDDEN_LIMIT seconds (it
    // stands in a thicket), when it came nearer than the shot's nearest distance and
    // the shot ran MIN_NEAR_SHOT_TIME, or when the shot's length ran out.
    static constexpr float HIDDEN_LIMIT = 4.0f;
    static constexpr float MIN_NEAR_SHOT_TIME = 4.0f;
    // No cut comes within CUT_GAP of the one before (the follow counting as one).
    static constexpr float CUT_GAP = 1.0f;
    // A spot is held this long unless it loses its animal; the faults of the picture's
    // lowest rank end it no sooner than PICTURE_HOLD.
    static constexpr float SPOT_HOLD = 3.0f;
    static constexpr float PICTURE_HOLD = 4.0f;
    // A spot spoiled by lesser faults is left only for one worth this much more.
    static constexpr float TRADE_MARGIN = 0.25f;
    // From SPOT_HOLD on, a loss the running spot foresees within LOSS_NEAR ends it: the
    // cut comes just before the animal would be lost, and the spot is held as long as
    // it keeps it.
    static constexpr float LOSS_NEAR = 0.5f;
    // The animal hidden for longer than a glance is lost, unless it only passes behind
    // something (a rabbit through a tuft): a spot that will see it again within
    // PASSING_HIDE of the hiding's start is held through it, as a film holds its view
    // while the animal goes by behind the grass. A cut would not show it sooner: from
    // every spot about it the tuft hides it alike.
    static constexpr float GLANCE = 0.25f;
    static constexpr float PASSING_HIDE = 1.0f;
    // After a search found no spot better than the one held, the next waits this long;
    // after one for a spot worth more, TRADE_PAUSE.
    static constexpr float REFRAME_PAUSE = 0.25f;
    static constexpr float TRADE_PAUSE = 1.0f;
    // The running spot is judged again against the animals' ways every LOOK_AGAIN
    // seconds.
    static constexpr float LOOK_AGAIN = 0.25f;

    enum verdict_t : uint32_t {
        KEEP = 0,
        // The shot is over: a new one, of a kind drawn anew.
        NEW_SHOT,
        // A new spot of the running shot, for the reason given.
        REFRAME,
    };
    enum reason_t : uint32_t {
        // The animal is lost: any spot that keeps it at all.
        LOST = 0,
        // A loss is foreseen: a spot that keeps it longer.
        LOSS_FORESEEN,
        // A look from above: a spot that keeps it as long, from its level longer or worth
        // more (the eye level outranks the lesser faults of the picture).
        FROM_ABOVE,
        // The lesser faults: a spot that keeps it, worth TRADE_MARGIN more.
        TRADE,
        // The shot's length has run out, or the animal came too near: a new shot.
        SHOT_OVER,
        // The animal hidden for longer than HIDDEN_LIMIT: a new shot, any spot will do,
        // it is seen from none.
        HIDDEN_LONG,
    };
    struct answer_t {
        verdict_t verdict = KEEP;
        reason_t reason = LOST;
    };
    // The animal is lost from the spot held (rank 1): the cut's own rules (the line, the
    // opening on the animal's side) yield where no spot that keeps them keeps the
    // animal. A loss only foreseen does not make them yield: the spot is held on until
    // a spot that keeps them is found or the loss comes.
    static bool lost(reason_t reason) { return reason == LOST || reason == HIDDEN_LONG; }

    // What the frame shows.
    struct frame_t {
        // Rank 1 (and an animal at the lens): the animal out of the frame after the turn
        // that may keep it, or an animal in the lens a glide did not leave.
        bool lost = false;
        // More than HIDDEN_SHARE of it hidden this frame (a streak of it loses it).
        bool hidden = false;
        // Rank 4: the look level enough.
        bool level = true;
        bool too_near = false;  // nearer than the shot's nearest distance
        float shot_time = 0.0f;
        float shot_length = 0.0f;
        float hidden_time = 0.0f;  // since the line to its middle was last clear
        // Seconds from this frame until the spot sees it again (FLT_MAX: not foreseen);
        // asked only while the hiding has lasted a glance (passing_left).
        float seen_again = FLT_MAX;
    };

    // A new animal is followed: the running spot is judged at once.
    void follow() { m_look_again = 0.0f; }
    // The cut came: every clock starts anew.
    void cut() {
        m_age = 0.0f;
        m_hidden_streak = 0.0f;
    }
    // A shot began: no pause holds its first search back.
    void begin_shot() { m_reframe_wait = m_trade_wait = 0.0f; }
    // dt seconds went by.
    void advance(float dt) {
        m_age += dt;
        m_reframe_wait -= dt;
        m_trade_wait -= dt;
        m_look_again -= dt;
        m_dt = dt;
    }
    // A search for the reason found no spot better than the one held: the next for a
    // spot worth more waits TRADE_PAUSE, any other REFRAME_PAUSE (a lost animal is not
    // kept waiting by a search for a better picture).
    void search_failed(reason_t reason) {
        if (reason == TRADE) m_trade_wait = TRADE_PAUSE;
        else m_reframe_wait = REFRAME_PAUSE;
    }
    // A search for a new spot (for a spot worth more, with trade) may come now.
    bool may_search(bool trade = false) const {
        return m_reframe_wait <= 0.0f && (!trade || m_trade_wait <= 0.0f) && m_age >= CUT_GAP;
    }
    // Seconds since the last cut.
    float age() const { return m_age; }
    // With the animal hidden this frame too and for longer than a glance, the seconds
    // of PASSING_HIDE left within which the spot is to see it again; 0 when nothing is
    // to be foreseen (the spot held through the hiding or its time is up).
    float passing_left(bool hidden) const {
        const float streak = m_hidden_streak + m_dt;
        return hidden && streak > GLANCE && streak < PASSING_HIDE ? PASSING_HIDE - streak : 0.0f;
    }

    // Whether the running spot is to be judged over its coming seconds this frame: every
    // LOOK_AGAIN once it has been held SPOT_HOLD, while it has its animal and a search
    // may come.
    bool look_again(const frame_t &frame);
    // What the frame calls for, with what the look at the running spot's coming seconds
    // found (null when it did not look). Counts the frame's hiding into the streak.
    answer_t decide(const frame_t &frame, const spot_score_t *running);
    // Whether a candidate found for the reason is worth the cut from the running spot
    // (its coming seconds; null where it was not judged).
    static bool worth_the_cut(reason_t reason, const spot_score_t &candidate, const spot_score_t *running);

private:
    float m_age = FLT_MAX;
    float m_reframe_wait = 0.0f;
    float m_trade_wait = 0.0f;
    float m_look_again = 0.0f;
    float m_hidden_streak = 0.0f;
    float m_dt = 0.0f;
};

}  // namespace quarn
