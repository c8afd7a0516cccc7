// The screens around a round over a running hunt: the intro's number, the result, the
// retry offer, the party standings, and what follows a result.
#include <gtest/gtest.h>

#include "game/cameras/trail_camera.h"
#include "game/game_data.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/session/score.h"
#include "game/ui/ingame/ghubhdl.h"
#include "game/ui/ingame/gmatchroundhdl.h"
#include "game/ui/ingame/groundhdl.h"
#include "game/ui/ingame/gstarthdl.h"
#include "game/ui/ingame/mperformancehdl.h"
#include "game/ui/menus/grosterhdl.h"
#include "game/ui/controls/list_control.h"
#include "ingame_fixture.h"
#include "kernel/console/cvars.h"

namespace quarn::test {
namespace {

// Ends and starts rounds over the fixture's hunt and compares what the screens then show. Most
// tests walk a table of cases: they set scores, coins or the frame rate, end the round or open a
// screen, press a button or key, and check the texts, the windows left open and the recorded
// commands. Windows, scores, the party and the recorded commands carry over from one case to the
// next, so the loops set anew what a case depends on before they end its round or open its screen.
// Several tests go on after their loop with the window its last case left open.
constexpr const window_desc_t &R = WINDOW_GAME_ROUND;

class round_screens : public ingame_fixture_t {
protected:
    // The hunt hands its statistics out as read-only; the cast lets a test write them in place,
    // between the start of a round and its end. It goes through the current hunt on each call, so
    // a hunt must be running.
    hunt_ctrl_u::kill_stats_t &stats() { return *const_cast<hunt_ctrl_u::kill_stats_t *>(hunt->get_kill_stats()); }
    // The rows of the standings list as "text" lines joined by " / ".
    static std::string rows(ui_list_t *list) {
        std::string out;
        // A null list gives an empty string, so a missing list fails the comparison of the rows
        // instead of crashing the test.
        for (uint32_t i = 0; list && i < list->item_count(); ++i) {
            ui_list_item_t item;
            list->get_item(i, item);
            out += (out.empty() ? "" : " / ") + std::string(item.zml);
        }
        return out;
    }
};

TEST_F(round_screens, the_result_shows_the_round_and_its_statistics) {
    struct case_t {
        int32_t reason;
        uint32_t shots, hits, protected_kills, penalty;
        const char *accuracy, *protected_text, *penalty_text, *end, *caption;
    };
    // The accuracy is hits in percent of shots, cut and not rounded: 2 of 3 is 66.67 and shows as
    // 66. No shots at all must give 0 and not divide by zero. For 40000000 hits the product with
    // 100 is 4000000000, more than a signed 32-bit integer holds, and the result must still be
    // 100.
    const case_t cases[] = {
        {hunt_ctrl_u::STATE_TIME_OVER, 0, 0, 0, 0, "0 %", "\\g0", "\\g0", "@@ui_end_time_over@@",
         "1|@@ui_round_failure@@"},
        {hunt_ctrl_u::STATE_FINISHED, 3, 2, 2, 30, "66 %", "\\r2", "\\r- 30", "@@ui_end_round_complete@@",
         "1|@@ui_round_success@@"},
        {hunt_ctrl_u::STATE_KILLED, 40000000, 40000000, 0, 0, "100 %", "\\g0", "\\g0", "@@ui_end_player_killed@@",
         "1|@@ui_round_failure@@"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.end);
        // The result of the case before is still open and holds the game, so it goes before a new
        // round starts.
        session->close_all_windows();
        start_round();
        // The total in item 40 is this score plus the round's own: 1000 + 234 = 1234. Both are
        // written after the round has started and before it ends.
        game().get_running_score()->score = 1000;
        score_u *round = hunt->get_round_score();
        round->shots = c.shots;
        round->hits = c.hits;
        round->kills = 5;
        round->score = 234;
        // The values go in by position, so a change in the order of the struct's fields breaks the
        // case. Those that occur once can be followed to the screen: 150 to item 31, 24 to item
        // 36, 60 to item 37, and the 2 to the multiplier in item 32.
        stats() = {3, c.protected_kills, 1, 1, 150, c.penalty, 24, 60, 2, 1, 1, 0};
        // The fever called as the round ends.
        hud()->show_fever_enabled();
        // The HUD has to be up at this point, or finding it hidden after the round's end would
        // prove nothing.
        ASSERT_TRUE(ui_wis_shown(window_of(WINDOW_GAME_HUD)));
        hunt->round_end(c.reason);
        ASSERT_NE(handler_of<ingame_round_handler_t>(R), nullptr);
        EXPECT_TRUE(process.paused) << "the result holds the game";
        EXPECT_FALSE(ui_wis_shown(window_of(WINDOW_GAME_HUD))) << "the HUD of a round that is over, its call too";
        const std::pair<int32_t, std::string> items[] = {
            {10, c.accuracy}, {20, "5"}, {21, "3"}, {22, "1"}, {24, "1"}, {23, c.protected_text}, {30, "234"},
            {31, "150"}, {37, "60"}, {32, "@@ui_multiply@@ 2"}, {33, "@@ui_multiply@@ 1"},
            {34, "@@ui_multiply@@ 1"}, {35, c.penalty_text}, {36, "24"}, {40, "1234"}, {52, c.end},
        };
        // Each item needs its text and a running effect, so a line that is filled in but never
        // brought on fails as well.
        for (const auto &[id, text] : items) {
            EXPECT_EQ(shown(R, id), text) << id;
            EXPECT_TRUE(effect_running(R, id)) << id;
        }
        EXPECT_EQ(shown(R, ingame_round_handler_t::ITEM_CAPTION), c.caption);
    }
}

// A party turn runs its time out: its result says so, and neither won nor lost.
TEST_F(round_screens, a_party_turn_that_runs_out_says_the_time_was_up) {
    const char *names[] = {"Ann", "Bob"};
    game().set_party_players(names, 2);
    game().select_player();
    start_round();
    // No reason is handed to round_end here: the hunt has to find the end of its time by itself
    // while the clock runs.
    run(30.0f, 2);
    run(0.5f);
    ASSERT_NE(handler_of<ingame_round_handler_t>(R), nullptr);
    EXPECT_EQ(shown(R, 52), "@@ui_end_time_over@@");
    EXPECT_EQ(shown(R, ingame_round_handler_t::ITEM_CAPTION), "1|@@ui_party_turn_over@@");
}

TEST_F(round_screens, going_on_after_the_result) {
    struct case_t {
        const char *name;
        bool party;
        uint32_t round_index;
        int32_t reason;
        bool escape;
        const char *windows;   // shown after going on, the HUD left out
        const char *command;   // run after going on ("" none)
    };
    // A won round 3 asks for round 4, while the party's second player gets round 1 again, whatever
    // became of the first one's turn. Where a screen comes in between, as after round 2, no
    // command may run yet.
    const case_t cases[] = {
        {"a lost round offers a retry", false, 1, hunt_ctrl_u::STATE_TIME_OVER, false, "game/hub", ""},
        {"killed, the same", false, 4, hunt_ctrl_u::STATE_KILLED, true, "game/hub", ""},
        {"won before an unlock round: the bonus", false, 2, hunt_ctrl_u::STATE_FINISHED, false, "game/bonus", ""},
        {"won before another: the next round", false, 3, hunt_ctrl_u::STATE_FINISHED, true, "", "init_round 4"},
        {"party: the next turn", true, 1, hunt_ctrl_u::STATE_TIME_OVER, false, "", "init_round 1"},
    };
    const char *names[] = {"Ann", "Bob"};
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        if (c.party) {
            game().set_party_players(names, 2);
            game().select_player();
        } else {
            // Keeps a party from reaching into a single player's case, so the cases can stand in
            // any order.
            game().clear_party();
        }
        game().round_index = c.round_index;
        end_round(c.reason);
        // The result can be left by key 1 or by its button, and either has to close it and go on.
        EXPECT_TRUE(c.escape ? release_key(R, 1) : click(R, ingame_round_handler_t::BUTTON_OK));
        EXPECT_FALSE(ui_wis_shown(window_of(R)));
        EXPECT_EQ(shown_screens(), c.windows);
        // Just the last command is compared; one that ran before it would go unnoticed.
        EXPECT_EQ(commands.empty() ? "" : commands.back(), c.command);
    }
    // Without a running hunt there is nothing to go on from.
    commands.clear();
    session->close_all_windows();
    // The current controller and the fixture's own pointer are both cleared, so neither leads to
    // the old hunt. The function is then called directly, because no result window is left to
    // click.
    set_current_ctrl(nullptr);
    hunt = nullptr;
    round_result_continue();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(shown_screens(), "");
}

TEST_F(round_screens, a_slow_machine_gets_the_tip_once_a_run_and_twice_in_all) {
    struct case_t {
        const char *name;
        float fps;
        const char *tipped_before;
        bool offered_before;
        bool tip;
    };
    // The limit lies at 19 frames a second and is itself fast enough: 18.9 gets the tip, 19.0 does
    // not. A negative rate means there is no measurement, not a very slow machine. The flag blocks
    // the tip within a run even at a count of 1, and a count of 2 blocks it with the flag clear.
    const case_t cases[] = {
        {"slow", 18.9f, "0", false, true},
        {"offered in this run", 10.0f, "1", true, false},
        {"twice in all", 10.0f, "2", false, false},
        {"fast enough", 19.0f, "0", false, false},
        {"not measured", -1.0f, "0", false, false},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        process.fps = c.fps;
        // The count and the flag are set for each case, since a tip that is shown raises the one
        // and sets the other, which would hold back a later tip.
        cvar_get("g_performance_tipped")->set(c.tipped_before);
        performance_tip_offered = c.offered_before;
        end_round(hunt_ctrl_u::STATE_TIME_OVER);
        click(R, ingame_round_handler_t::BUTTON_OK);
        if (!c.tip) {
            // A tip that is not shown must not use up one of the two.
            EXPECT_STREQ(cvar_get("g_performance_tipped")->get_text(), c.tipped_before);
            EXPECT_EQ(shown_screens(), "game/hub");
            continue;
        }
        EXPECT_STREQ(cvar_get("g_performance_tipped")->get_text(), "1");
        EXPECT_TRUE(performance_tip_offered);
        EXPECT_EQ(shown_screens(), "menu/performance") << "the round goes on once the tip closes";
        EXPECT_TRUE(process.paused);
        EXPECT_TRUE(release_key(WINDOW_PERFORMANCE, 1));
        EXPECT_EQ(shown_screens(), "game/hub");
    }
}

// With the tip due after a lost round, the screen on top answers the pointer and the
// keys: the result's "ok", then the tip's, each while the pointer shows and the game is
// held, also where the tip's window was made before the result's, so that it lies
// beneath it in the table while it is hidden.
TEST_F(round_screens, with_the_tip_due_the_screen_on_top_answers) {
    for (const bool tip_made_first : {false, true}) {
        SCOPED_TRACE(tip_made_first ? "the tip's window made first" : "the tip's window made after");
        process.fps = 5.0f;
        cvar_get("g_performance_tipped")->set("0");
        performance_tip_offered = false;
        session->close_all_windows();
        start_round();
        // Opening the window and hiding it at once makes it exist before the result's window does,
        // which gives the reversed order in the table.
        if (tip_made_first) ui_whide(menu_screen_handler_t::open(WINDOW_PERFORMANCE));
        hunt->round_end(hunt_ctrl_u::STATE_TIME_OVER);
        step();
        EXPECT_EQ(ui_pindex(), 0) << "the pointer shows over the result";
        click_at(R, ingame_round_handler_t::BUTTON_OK);
        ASSERT_EQ(shown_screens(), "menu/performance");
        EXPECT_TRUE(process.paused);
        EXPECT_EQ(ui_pindex(), 0) << "the pointer shows over the tip";
        click_at(WINDOW_PERFORMANCE, menu_performance_handler_t::BUTTON_OK);
        EXPECT_EQ(shown_screens(), "game/hub");
        EXPECT_TRUE(process.paused);
    }
}

// With coins left the offer says what "ok" does instead: the game ends, and its points
// go to the high scores where they earn a place, the figure the name entry takes.
TEST_F(round_screens, the_hub_offers_the_coins_left_or_ends_the_game) {
    struct case_t {
        uint32_t coins;
        const char *caption, *text;
    };
    const case_t cases[] = {
        {0, "@@ui_game_over_caption@@", "@@ui_better_next_time@@"},
        {2, "@@ui_retry_caption@@",
         "You may try this round again. Retries left: 2<ret>Ok ends your game here, and it cannot be continued: its "
         "4321 points go into the high-score table if they earn a place there, and are lost if not."},
    };
    const window_desc_t &hub = WINDOW_GAME_HUB;
    for (const case_t &c : cases) {
        session->close_all_windows();
        start_round();
        game().get_running_score()->continue_coins = c.coins;
        game().get_running_score()->score = 4321;
        // Reading the sounds also empties the list. This call drops those of the round's start, so
        // that the check below sees the hub's sound alone.
        sounds();
        ASSERT_NE(open_row<ingame_hub_handler_t>(hub), nullptr);
        EXPECT_EQ(shown(hub, ingame_hub_handler_t::ITEM_CAPTION), c.caption);
        EXPECT_EQ(shown(hub, ingame_hub_handler_t::ITEM_TEXT), c.text);
        EXPECT_EQ(visible(hub, ingame_hub_handler_t::BUTTON_RETRY), c.coins > 0);
        EXPECT_EQ(sounds(), "/sound/game/game_over.ogg 0.9");
        EXPECT_TRUE(process.paused);
    }
    // Retry: the round again for a coin of the checkpoint.
    commands.clear();
    // The hub of the last case, the one with two coins, is still open and takes the click below.
    game().round_index = 2;
    // The coin is paid from the checkpoint's score, not from the running one: 2 here leaves 1
    // after the retry.
    game().get_checkpoint_score()->continue_coins = 2;
    EXPECT_TRUE(click(hub, ingame_hub_handler_t::BUTTON_RETRY));
    EXPECT_EQ(commands, std::vector<std::string>{"init_round 2"});
    EXPECT_EQ(game().get_continue_coins(), 1u);
    // Ok: the game ends with the name entry, which takes the points the offer named (a
    // score of no place runs "menu" there instead).
    session->close_all_windows();
    start_round();
    // One coin is needed, because without any the hub's text names no points and the search below
    // would find nothing.
    game().get_running_score()->continue_coins = 1;
    game().get_running_score()->score = 999999;
    ASSERT_NE(open_row<ingame_hub_handler_t>(hub), nullptr);
    EXPECT_NE(shown(hub, ingame_hub_handler_t::ITEM_TEXT).find(" its 999999 points "), std::string::npos);
    commands.clear();
    EXPECT_TRUE(click(hub, ingame_hub_handler_t::BUTTON_OK));
    EXPECT_TRUE(game().is_game_over());
    EXPECT_FALSE(ui_wis_shown(window_of(hub)));
    EXPECT_TRUE(ui_wis_shown(window_of(WINDOW_GAME_ROSTER)));
    EXPECT_TRUE(commands.empty()) << "a score with a place";
    EXPECT_EQ(shown(WINDOW_GAME_ROSTER, ingame_roster_handler_t::ITEM_SCORE), "999999");
}

TEST_F(round_screens, the_standings_list_the_higher_score_first_and_equal_ones_in_player_order) {
    struct case_t {
        uint32_t ann, bob;
        const char *rows;
    };
    // Equal scores share a rank, so 50 and 50 both get 1, with Ann first as the first player. With
    // 20 against 70 Bob moves up and Ann gets rank 2. The backslashes before "<" and "|" in Bob's
    // name keep it from being read as markup or as a further column.
    const case_t cases[] = {
        {50, 50, "1|Ann|50 / 1|\\<b>\\|Bob|50"},
        {20, 70, "1|\\<b>\\|Bob|70 / 2|Ann|20"},
        {20000000, 16777215, "1|Ann|20000000 / 2|\\<b>\\|Bob|16777215"},
    };
    // A name shows as it was typed: none of it is markup or a column.
    const char *names[] = {"Ann", "<b>|Bob"};
    const window_desc_t &standings = WINDOW_DIALOG_MATCHROUND;
    for (const case_t &c : cases) {
        session->close_all_windows();
        start_round();
        game().set_party_players(names, 2);
        game().start_game(1, false);
        // The running score belongs to the player whose turn it is. The first next_round hands the
        // turn from Ann to Bob, and the second ends the party round and opens the standings, so
        // each score must be written before its call.
        game().get_running_score()->score = c.ann;
        game().next_round();
        game().get_running_score()->score = c.bob;
        game().next_round();
        ASSERT_NE(handler_of<ingame_matchround_handler_t>(standings), nullptr);
        EXPECT_TRUE(ui_wis_shown(window_of(standings)));
        EXPECT_EQ(rows(view<ui_list_t>(standings, ingame_matchround_handler_t::LIST_SCORES)), c.rows);
        EXPECT_EQ(shown(standings, ingame_matchround_handler_t::ITEM_CAPTION), "Standings after party round 1");
        step();
        // The commas added at both ends let the name match as a whole text even where it is the
        // first or the last one drawn.
        EXPECT_NE(("," + texts() + ",").find(",<b>|Bob,"), std::string::npos) << texts();
    }
    commands.clear();
    EXPECT_TRUE(click(standings, ingame_matchround_handler_t::BUTTON_OK));
    EXPECT_EQ(commands, std::vector<std::string>{"init_round 1"}) << "the next party round";
    EXPECT_EQ(game().party_round, 2u);
}

TEST_F(round_screens, the_intro_shows_the_round_number_a_second_in_for_five_seconds) {
    const window_desc_t &intro = WINDOW_GAME_START_ROUND;
    const char *names[] = {"Ann", "Bob"};
    for (bool party : {false, true}) {
        session->close_all_windows();
        if (party) {
            // The party round is 2 and the round index 3, so the number on the screen tells which
            // of the two was taken.
            game().set_party_players(names, 2);
            game().party_round = 2;
        }
        game().round_index = 3;
        start_round();
        // Drops the sounds of the round's start, so the jingle stands alone in the check below.
        sounds();
        auto *start = open_row<ingame_start_handler_t>(intro);
        ASSERT_NE(start, nullptr);
        const int32_t item = party ? ingame_start_handler_t::ITEM_PARTY_ROUND : ingame_start_handler_t::ITEM_ROUND;
        EXPECT_EQ(start->get_phase(), uint32_t(ingame_start_handler_t::PHASE_WAITING));
        // The counts fit fifty steps to a second. The number is due at step 50: hidden after 48,
        // shown after 51. Five seconds later, at step 300, it is due to go: still there after 296,
        // gone after 306.
        step(48);
        EXPECT_FALSE(visible(intro, item));
        step(3);
        EXPECT_EQ(start->get_phase(), uint32_t(ingame_start_handler_t::PHASE_SHOWN));
        EXPECT_TRUE(visible(intro, item));
        EXPECT_EQ(shown(intro, item), party ? "2" : "3");
        EXPECT_EQ(sounds(), "/sound/game/jingle.ogg 0.9");
        EXPECT_FALSE(visible(intro, party ? ingame_start_handler_t::ITEM_ROUND : ingame_start_handler_t::ITEM_PARTY_ROUND));
        step(245);
        EXPECT_TRUE(visible(intro, item));
        step(10);
        EXPECT_EQ(start->get_phase(), uint32_t(ingame_start_handler_t::PHASE_DONE));
        EXPECT_FALSE(visible(intro, item));
        // The phase has run out by now; a jingle in these steps would mean that the intro started
        // over.
        step(100);
        EXPECT_EQ(sounds(), "") << "once a showing";
        game().clear_party();
    }
}

TEST_F(round_screens, a_key_on_the_intro_ends_the_flight_once) {
    // The trail has to exist before the round starts, since start_round takes it by name for the
    // intro's flight.
    make_trail("cams.one", {{0, 5, 0}, {100, 5, 0}});
    start_round(100, 20, "cams.one");
    trail_camera_t *camera = hunt->get_intro_view();
    ASSERT_NE(camera, nullptr);
    auto *start = handler_of<ingame_start_handler_t>(WINDOW_GAME_START_ROUND);
    ASSERT_NE(start, nullptr) << "the camera opened the intro";
    EXPECT_EQ(start->get_intro_camera(), camera);
    run(0.1f);
    // The flight must still be under way here, or the blend of 1 after the key would not come from
    // the key.
    EXPECT_LT(camera->get_blend(), 1.0f);
    release_key(WINDOW_GAME_START_ROUND, 57);
    EXPECT_FLOAT_EQ(camera->get_blend(), 1.0f);
    // The key only moves the blend to its end. The hunt needs a further run to see that the intro
    // is over and to part the camera from the screen.
    run(0.1f);
    EXPECT_TRUE(hunt->is_intro_over());
    EXPECT_EQ(start->get_intro_camera(), nullptr) << "the camera let go of the screen";
    run(0.0f);  // the update list lets the old camera go
    EXPECT_FALSE(act(WINDOW_GAME_START_ROUND, UI_ACT_BUTTON_UP, -1, 1)) << "only the base's";

    // A window opened some other way has no camera: the base alone hears the key.
    session->close_all_windows();
    ASSERT_NE(open_row<ingame_start_handler_t>(WINDOW_GAME_START_ROUND), nullptr);
    EXPECT_FALSE(release_key(WINDOW_GAME_START_ROUND, 57));
}

TEST_F(round_screens, a_lost_game_goes_from_the_result_through_the_hub_to_the_name_entry_by_pointer) {
    cvar_get("g_player_name")->set("Ann");
    // Without coins the hub can only end the game, and the high score earns the place that leads
    // to the name entry.
    game().get_running_score()->continue_coins = 0;
    game().get_running_score()->score = 999999;
    end_round(hunt_ctrl_u::STATE_TIME_OVER);
    EXPECT_EQ(ui_pindex(), 0) << "the pointer shows";
    click_at(R, ingame_round_handler_t::BUTTON_OK);
    EXPECT_EQ(shown_screens(), "game/hub");
    click_at(WINDOW_GAME_HUB, ingame_hub_handler_t::BUTTON_OK);
    EXPECT_EQ(shown_screens(), "game/roster");
    EXPECT_TRUE(commands.empty()) << "a score with a place";
    click_at(WINDOW_GAME_ROSTER, 20);
    EXPECT_EQ(commands, std::vector<std::string>{"menu highscore"}) << "the name is taken";
}

}  // namespace
}  // namespace quarn::test
