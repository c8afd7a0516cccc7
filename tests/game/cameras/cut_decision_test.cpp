// When the animal camera cuts: a hiding the spot sees past within PASSING_HIDE of its
// start holds the spot, a longer one loses the animal; a look from above is left for a
// spot from the animal's level even where the lesser faults make that one worth less; a
// loss foreseen is left only for a spot that keeps the animal throughout, and only a
// loss come lets a cut cross the line.
#include <gtest/gtest.h>

#include <cfloat>

#include "game/cameras/cut_decision.h"
#include "game/cameras/spot_score.h"

namespace quarn::test {
namespace {

constexpr float DT = 0.04f;

// A decision whose spot has been held `age` seconds, the animal in sight.
cut_decision_t held_for(float age) {
    cut_decision_t cuts;
    cuts.cut();
    cut_decision_t::frame_t frame;
    frame.shot_length = 30.0f;
    for (float t = 0.0f; t < age; t += DT) {
        cuts.advance(DT);
        cuts.decide(frame, nullptr);
    }
    return cuts;
}

TEST(cut_decision, a_passing_hiding_holds_the_spot_and_a_long_one_cuts) {
    const struct {
        const char *name;
        float hidden;      // seconds the animal has been hidden
        float seen_again;  // from then on, as the spot foresees it
        bool cuts;
    } cases[] = {
        {"hidden for a glance", cut_decision_t::GLANCE - DT, FLT_MAX, false},
        {"behind a tuft it comes out of", 0.4f, 0.3f, false},
        {"out again just within the bound", 0.6f, 0.36f, false},
        {"out again too late", 0.6f, 0.5f, true},
        {"not seen again", 0.4f, FLT_MAX, true},
    };
    for (const auto &c : cases) {
        cut_decision_t cuts = held_for(2.0f);
        cut_decision_t::frame_t frame;
        frame.shot_length = 30.0f;
        frame.hidden = true;
        cut_decision_t::answer_t answer;
        for (float t = DT; t <= c.hidden + 1e-4f; t += DT) {
            cuts.advance(DT);
            // The camera asks the spot only once the hiding has lasted a glance.
            frame.seen_again = cuts.passing_left(true) > 0.0f ? c.seen_again : FLT_MAX;
            answer = cuts.decide(frame, nullptr);
            if (answer.verdict != cut_decision_t::KEEP) break;
        }
        EXPECT_EQ(answer.verdict, c.cuts ? cut_decision_t::REFRAME : cut_decision_t::KEEP) << c.name;
        if (c.cuts) {
            EXPECT_EQ(answer.reason, cut_decision_t::LOST) << c.name;
        }
    }
}

TEST(cut_decision, a_look_from_above_gives_way_to_a_level_spot) {
    spot_score_t running;
    running.lost = spot_finder_t::THROUGHOUT;
    running.level = 0.5f;
    const struct {
        const char *name;
        float lost, level, picture, behind;
        bool taken;
    } cases[] = {
        {"level, clean", spot_finder_t::THROUGHOUT, 0.0f, 0.0f, 0.0f, true},
        // A companion across its edge and something before the body all along, over
        // its tail: worth less, but level (the eye level outranks them).
        {"level, its picture spoiled", spot_finder_t::THROUGHOUT, 0.0f, 2.0f, 1.0f, true},
        {"from above as long, no better", spot_finder_t::THROUGHOUT, 0.5f, 0.0f, 0.0f, false},
        {"level, but losing the animal", 1.0f, 0.0f, 0.0f, 0.0f, false},
    };
    for (const auto &c : cases) {
        spot_score_t candidate;
        candidate.lost = c.lost, candidate.level = c.level, candidate.picture = c.picture, candidate.behind = c.behind;
        EXPECT_EQ(cut_decision_t::worth_the_cut(cut_decision_t::FROM_ABOVE, candidate, &running), c.taken) << c.name;
    }
}

// A loss only foreseen is no reason to cut to a spot that soon loses the animal too:
// the spot is held until the loss comes, when any spot that keeps it will do, across
// the line where none on its side does.
TEST(cut_decision, a_loss_foreseen_is_left_only_for_a_spot_that_keeps_the_animal) {
    spot_score_t running;
    running.lost = 0.4f;
    const struct {
        const char *name;
        float lost, close;
        bool foreseen, lost_now;  // taken for a loss foreseen, for a loss come
    } cases[] = {
        {"kept throughout", spot_finder_t::THROUGHOUT, FLT_MAX, true, true},
        {"lost a second later", 1.4f, FLT_MAX, false, true},
        {"kept, but an animal at its lens at once", spot_finder_t::THROUGHOUT, 0.0f, false, true},
        {"lost at once", 0.0f, FLT_MAX, false, false},
    };
    for (const auto &c : cases) {
        spot_score_t candidate;
        candidate.lost = c.lost, candidate.close = c.close;
        EXPECT_EQ(cut_decision_t::worth_the_cut(cut_decision_t::LOSS_FORESEEN, candidate, &running), c.foreseen) << c.name;
        EXPECT_EQ(cut_decision_t::worth_the_cut(cut_decision_t::LOST, candidate, nullptr), c.lost_now) << c.name;
    }
    for (const auto reason : {cut_decision_t::LOST, cut_decision_t::HIDDEN_LONG})
        EXPECT_TRUE(cut_decision_t::lost(reason)) << reason;
    for (const auto reason : {cut_decision_t::LOSS_FORESEEN, cut_decision_t::FROM_ABOVE, cut_decision_t::TRADE,
                              cut_decision_t::SHOT_OVER})
        EXPECT_FALSE(cut_decision_t::lost(reason)) << reason;
}

}  // namespace
}  // namespace quarn::test
