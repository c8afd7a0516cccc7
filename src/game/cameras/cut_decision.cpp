#include "game/cameras/cut_decision.h"

#include "game/cameras/spot_score.h"

#include <algorithm>

namespace quarn {

bool cut_decision_t::look_again(const frame_t &frame) {
    if (frame.lost || m_look_again > 0.0f || m_age < SPOT_HOLD || m_reframe_wait > 0.0f) return false;
    m_look_again = LOOK_AGAIN;
    return true;
}

cut_decision_t::answer_t cut_decision_t::decide(const frame_t &frame, const spot_score_t *running) {
    m_hidden_streak = frame.hidden ? m_hidden_streak + m_dt : 0.0f;
    answer_t a;
    if (m_age < CUT_GAP) return a;
    // The animal hidden for seconds (in a thicket, from every spot) ends the shot; so
    // does its length or its nearness, once the spot has been held.
    if (frame.hidden_time > HIDDEN_LIMIT ||
        ((frame.too_near || frame.shot_time > frame.shot_length) && m_age >= SPOT_HOLD)) {
        a.verdict = NEW_SHOT;
        a.reason = frame.hidden_time > HIDDEN_LIMIT ? HIDDEN_LONG : SHOT_OVER;
        return a;
    }
    // The one reason to cut a spot short: its animal lost. A shot whose length has run
    // out ends there.
    if (frame.lost || (m_hidden_streak > GLANCE && m_hidden_streak + frame.seen_again > PASSING_HIDE)) {
        a.verdict = frame.shot_time > frame.shot_length ? NEW_SHOT : REFRAME, a.reason = LOST;
        return a;
    }
    if (m_age < SPOT_HOLD || !running) return a;
    if (running->lost <= LOSS_NEAR) a.verdict = REFRAME, a.reason = LOSS_FORESEEN;
    else if (!frame.level) a.verdict = REFRAME, a.reason = FROM_ABOVE;
    else if (m_age >= PICTURE_HOLD && running->worth() < 1.0f - TRADE_MARGIN && m_trade_wait <= 0.0f)
        a.verdict = REFRAME, a.reason = TRADE;
    return a;
}

bool cut_decision_t::worth_the_cut(reason_t reason, const spot_score_t &candidate, const spot_score_t *running) {
    switch (reason) {
    case LOST: return candidate.lost > 0.0f;
    case LOSS_FORESEEN: return !running || (candidate.lost > running->lost && candidate.keeps());
    case FROM_ABOVE:
        return !running ||
               (candidate.lost >= std::min(running->lost, SPOT_HOLD) &&
                (candidate.level < running->level || candidate.worth() > running->worth()));
    case TRADE: return running && candidate.keeps() && candidate.worth() >= running->worth() + TRADE_MARGIN;
    case SHOT_OVER: return candidate.lost > 0.0f;
    default: return true;
    }
}

}  // namespace quarn
