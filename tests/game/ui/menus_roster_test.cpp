// The name entry after a game, over its real layout: the place a score earns, the
// entry in memory and on file, the name check and the online submission.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_data.h"
#include "game/session/score.h"
#include "game/ui/menus/grosterhdl.h"
#include "game/ui/menus/mmainhdl.h"
#include "game/ui/controls/input_line.h"
#include "menus_fixture.h"
#include "platform/whole_file.h"
#include "support/held_folder_lock.h"
#include "support/next_temp_files.h"
#include "outside/qrnshared/ui/ui.h"

namespace quarn::test {
namespace {

// The kernel's scan codes of the keys the tests type with.
constexpr uint32_t KEY_E = 18, KEY_R = 19;

class menus_roster : public menus_fixture_t {
protected:
    void SetUp() override {
        menus_fixture_t::SetUp();
        install_ctrl(ctrl_kind_t::HUNT);
    }
    ingame_roster_handler_t *finish_with(uint32_t score) {
        get_game_data()->get_running_score()->score = score;
        return open_row<ingame_roster_handler_t>(WINDOW_GAME_ROSTER);
    }
    std::string scores_file() {
        std::ifstream in(dir.file("home/scores.unit"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void type_name(const char *name) { get<ui_input_line_t>(ingame_roster_handler_t::ITEM_NAME)->set_text(name, false); }
    // Keys pressed and released with the characters they typed (as the input device
    // gives them: Latin-1), then a frame.
    void type_keys(std::initializer_list<std::pair<uint32_t, uint32_t>> keys) {
        for (auto [code, character] : keys) {
            key(code, true, 0, character);
            key(code, false);
        }
        step();
    }
};

TEST_F(menus_roster, the_place_is_the_first_entry_with_a_lower_score) {
    struct case_t {
        std::initializer_list<std::pair<uint32_t, uint32_t>> table;
        uint32_t score;
        int32_t place;
    };
    const case_t cases[] = {
        {{{100, 1}, {50, 1}, {20, 1}}, 500, 0},
        {{{100, 1}, {50, 1}, {20, 1}}, 60, 1},
        {{{100, 1}, {50, 1}, {20, 1}}, 20, -1},  // equal to the lowest: no place
        {{{20, 1}, {20, 1}, {20, 1}}, 20, -1},
        {{}, 10, -1},                            // an empty table
    };
    for (const case_t &c : cases) {
        table_of(c.table);
        commands.clear();
        ingame_roster_handler_t *roster = finish_with(c.score);
        ASSERT_NE(roster, nullptr);
        EXPECT_EQ(roster->get_place(), c.place) << c.score;
        EXPECT_EQ(commands, c.place < 0 ? std::vector<std::string>{"menu"} : std::vector<std::string>{}) << c.score;
        if (c.place >= 0) {
            EXPECT_EQ(shown(ingame_roster_handler_t::ITEM_PLACE), std::to_string(c.place + 1));
            score_table_u *table = session->get_high_scores();
            EXPECT_EQ(table->get_count(), c.table.size()) << "the table keeps its length";
            EXPECT_EQ(table->get_entry(uint32_t(c.place))->score, c.score);
        }
        session->close_all_windows();
    }
}

// The score fades in and stays while the player types the name: ten seconds on it is
// still drawn, beside its place.
TEST_F(menus_roster, the_score_stays_in_view_while_the_name_is_entered) {
    table_of({{100, 1}, {50, 1}});
    ASSERT_NE(finish_with(4321), nullptr);
    frames(int(10.0f / FRAME));
    const std::string drawn = "," + texts() + ",";
    EXPECT_NE(drawn.find(",4321,"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(",1,"), std::string::npos) << drawn;
}

// The entry is stored as the name entry opens, under the name it would be kept under,
// and again under the name given when it is saved.
TEST_F(menus_roster, the_entry_is_stored_as_the_name_entry_opens_and_again_when_saved) {
    table_of({{100, 1}, {50, 1}, {20, 1}});
    ASSERT_TRUE(session->save_high_scores());
    const std::string before = scores_file();
    set_var("g_player_name", "Old");
    ingame_roster_handler_t *roster = finish_with(70);
    ASSERT_NE(roster, nullptr);
    EXPECT_EQ(get<ui_input_line_t>(30)->get_text(), std::string("Old")) << "the last name is offered";
    type_keys({{KEY_E, 'e'}, {KEY_R, 'r'}});
    EXPECT_EQ(get<ui_input_line_t>(30)->get_text(), std::string("Older")) << "typing goes on after it";
    EXPECT_TRUE(process.paused) << "the hunt is held";
    EXPECT_FALSE(get<ui_view_t>(42)->visible);
    EXPECT_NE(scores_file(), before);
    EXPECT_NE(scores_file().find("player_name: Old\r\n fever_points: 0\r\n continue_coins: 3\r\n score: 70"),
              std::string::npos)
        << "stored at once";
    EXPECT_FALSE(get<ui_view_t>(ingame_roster_handler_t::ITEM_NOT_STORED)->visible);
    const std::string entered = scores_file();

    // An empty name keeps the focus and stores nothing.
    type_name("");
    window->set_focus(nullptr);
    EXPECT_TRUE(click(ingame_roster_handler_t::BUTTON_SAVE));
    EXPECT_EQ(window->get_focus(), get<ui_view_t>(30));
    EXPECT_EQ(scores_file(), entered);
    EXPECT_TRUE(commands.empty());

    type_name("Anna");
    EXPECT_TRUE(click(ingame_roster_handler_t::BUTTON_SAVE));
    EXPECT_EQ(var_text("g_player_name"), "Anna");
    EXPECT_NE(scores_file().find("Anna"), std::string::npos);
    EXPECT_EQ(commands, std::vector<std::string>{"menu highscore"});
    EXPECT_EQ(std::string(session->get_high_scores()->get_entry(1)->player_name.c_str()), "Anna");
}

// A store that fails after the start found nothing in the way (a folder where the
// temporary file goes) is named on the name entry as it opens, with the file and why;
// the high scores then show the entry marked and say why each time they show, until
// a store succeeds.
TEST_F(menus_roster, a_store_that_fails_is_named_on_the_name_entry_and_marked_in_the_high_scores) {
    errors_expected = true;  // the stores that fail are logged
    table_of({{100, 1}, {50, 1}, {20, 1}});
    ASSERT_TRUE(session->save_high_scores());
    const std::string before = scores_file();
    test::blocked_temp_files_t blocked(dir.file("home/scores.unit"));
    set_var("g_player_name", "Old");
    ASSERT_NE(finish_with(70), nullptr);
    const std::string home = dir.file("home/");
    const std::string why =
        home + "scores.unit could not be written (a folder stands in its way at " + blocked.first() + ")";
    EXPECT_TRUE(get<ui_view_t>(ingame_roster_handler_t::ITEM_NOT_STORED)->visible);
    EXPECT_EQ(shown(ingame_roster_handler_t::ITEM_NOT_STORED),
              why + ": your score stays in the high scores only until the game ends.");
    type_name("Anna");
    EXPECT_TRUE(click(ingame_roster_handler_t::BUTTON_SAVE));
    EXPECT_EQ(scores_file(), before) << "the old table whole";
    session->close_all_windows();

    for (int showing = 0; showing < 2; ++showing) {
        ASSERT_NE(open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES), nullptr);
        step();
        EXPECT_TRUE(get<ui_view_t>(menu_highscore_handler_t::ITEM_SCORES_DAMAGED)->visible) << showing;
        // The save's own try failed at the next temporary file.
        const std::string failed = session->scores_store_problem().failed_file.c_str();
        EXPECT_EQ(failed.rfind(home + "scores.unit.", 0), 0u) << failed;
        EXPECT_EQ(shown(menu_highscore_handler_t::ITEM_SCORES_DAMAGED),
                  "The scores marked * are not stored: " + home +
                      "scores.unit could not be written (a folder stands in its way at " + failed +
                      "). They stay in the high scores only until the game ends.");
        const std::string drawn = "," + texts() + ",";
        EXPECT_NE(drawn.find(",2.,Anna ,*,70,"), std::string::npos) << drawn;
        EXPECT_NE(drawn.find(",1.,P1,100,"), std::string::npos) << "the others unmarked: " << drawn;
        session->close_all_windows();
    }

    blocked.clear();
    ASSERT_TRUE(session->save_high_scores());
    ASSERT_NE(open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES), nullptr);
    step();
    EXPECT_FALSE(get<ui_view_t>(menu_highscore_handler_t::ITEM_SCORES_DAMAGED)->visible);
    EXPECT_NE(("," + texts() + ",").find(",2.,Anna,70,"), std::string::npos) << texts();
}

// Another program keeps the home folder's lock as the name entry opens and saves (its
// waits cut short here): the name entry and the high scores say the score will be
// stored when that program is done, and leaving the high scores once it is stores it,
// the mark gone.
TEST_F(menus_roster, a_score_another_programs_lock_kept_out_is_stored_as_the_high_scores_close) {
    errors_expected = true;  // the stores refused are logged
    table_of({{100, 1}, {50, 1}, {20, 1}});
    ASSERT_TRUE(session->save_high_scores());
    const std::string before = scores_file();
    const std::string home = dir.file("home");
    const std::string why = home + "/scores.unit could not be written (another program is writing in the folder " +
                            home + ")";
    {
        const held_folder_lock_t other(home);
        ASSERT_TRUE(other.held());
        const platform::lock_wait_bound_t quick(10);
        ASSERT_NE(finish_with(70), nullptr);
        EXPECT_EQ(shown(ingame_roster_handler_t::ITEM_NOT_STORED),
                  why + ": your score will be stored when the other program is done.");
        type_name("Anna");
        EXPECT_TRUE(click(ingame_roster_handler_t::BUTTON_SAVE));
        session->close_all_windows();
        ASSERT_NE(open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES), nullptr);
        step();
        EXPECT_EQ(shown(menu_highscore_handler_t::ITEM_SCORES_DAMAGED),
                  "The scores marked * are not stored yet: " + why +
                      ". They will be stored when the other program is done: the game tries again when you leave "
                      "the high scores and when it ends.");
        EXPECT_NE(("," + texts() + ",").find(",2.,Anna ,*,70,"), std::string::npos) << texts();
    }
    EXPECT_EQ(scores_file(), before) << "nothing stored while the lock was held";
    EXPECT_TRUE(click(menu_highscore_handler_t::BUTTON_BACK));
    EXPECT_NE(scores_file().find("Anna"), std::string::npos) << "stored as the high scores close";
    EXPECT_FALSE(session->has_scores_not_stored());
}

// The name entry that said the score waits for another program's lock says no more
// once the game has stored it (the lock gone, while the name entry shows).
TEST_F(menus_roster, the_name_entry_says_no_more_once_the_game_stored_the_score) {
    errors_expected = true;  // the store refused is logged
    table_of({{100, 1}, {50, 1}, {20, 1}});
    std::optional<held_folder_lock_t> other(std::in_place, dir.file("home"));
    {
        const platform::lock_wait_bound_t quick(10);
        ASSERT_NE(finish_with(70), nullptr);
    }
    EXPECT_TRUE(get<ui_view_t>(ingame_roster_handler_t::ITEM_NOT_STORED)->visible);
    other.reset();
    step();
    EXPECT_TRUE(get<ui_view_t>(ingame_roster_handler_t::ITEM_NOT_STORED)->visible) << "not stored yet";
    ASSERT_TRUE(session->store_scores_again());
    step();
    EXPECT_FALSE(get<ui_view_t>(ingame_roster_handler_t::ITEM_NOT_STORED)->visible);
}

// What the font shows is taken as typed, shown and stored; what it lacks is refused.
TEST_F(menus_roster, a_name_keeps_the_characters_the_font_shows) {
    table_of({{100, 1}});
    set_var("g_player_name", "Zo");
    ASSERT_NE(finish_with(200), nullptr);
    // "ë" as the device gives it; then C1 control 0x85 and DEL, which the font lacks.
    type_keys({{KEY_E, 0xEB}, {KEY_E, 0x85}, {KEY_E, 0x7F}});
    EXPECT_EQ(get<ui_input_line_t>(30)->get_text(), std::string("Zo\xeb"));
    EXPECT_NE(("," + texts() + ",").find(",Zo\xeb,"), std::string::npos) << texts();
    EXPECT_TRUE(click(ingame_roster_handler_t::BUTTON_SAVE));
    EXPECT_EQ(std::string(session->get_high_scores()->get_entry(0)->player_name.c_str()), "Zo\xeb");
}

// Text a keyboard types through a key the system knows no scan code of (a remapped,
// remote or virtual one) comes from the input device on the key without a code (0):
// it takes the kernel's whole road into the name.
TEST_F(menus_roster, the_name_takes_the_text_of_a_key_without_a_scan_code) {
    table_of({{100, 1}});
    set_var("g_player_name", "Zo");
    ASSERT_NE(finish_with(200), nullptr);
    scripted_input_device_t &device = use_input_device();
    for (const char c : {'\xe9', 'x'})
        device.frame({scripted_input_device_t::key(0, true, c), scripted_input_device_t::key(0, false)});
    step(3);
    EXPECT_EQ(get<ui_input_line_t>(ingame_roster_handler_t::ITEM_NAME)->get_text(), std::string("Zo\xe9x"));
}

// A name shows in the table as the player typed it, whatever it holds, and so after a
// restart: none of it is markup, a key, a column break or a template's marker.
TEST_F(menus_roster, a_typed_name_shows_as_typed_in_the_table_after_a_restart) {
    const std::vector<std::string> names = {"<color value=ff0", "@@ui_ok@@", "a|b", "50%2", "\\y\\", "\"Zo\xeb\""};
    table_of({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}});
    for (const std::string &name : names) {
        ASSERT_NE(finish_with(200 + 10 * uint32_t(&name - names.data())), nullptr) << name;
        type_name(name.c_str());
        EXPECT_TRUE(click(ingame_roster_handler_t::BUTTON_SAVE)) << name;
        session->close_all_windows();
    }
    session = std::make_unique<front_end_session_t>();
    ASSERT_NE(open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES), nullptr);
    step();
    // Each row's runs in order: the place, the name, the score, the round; the last
    // name typed is the best.
    const std::string drawn = "," + texts() + ",";
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t place = names.size() - i;
        const std::string row = "," + std::to_string(place) + ".," + names[i] + "," + std::to_string(200 + 10 * i) + ",";
        EXPECT_NE(drawn.find(row), std::string::npos) << row << " in " << drawn;
    }
}

TEST_F(menus_roster, upload_asks_then_opens_the_submission_with_the_token) {
    table_of({{100, 1}, {50, 1}});
    ingame_roster_handler_t *roster = finish_with(75);
    ASSERT_NE(roster, nullptr);
    type_name("Anna");
    EXPECT_TRUE(click(ingame_roster_handler_t::BUTTON_UPLOAD));
    EXPECT_TRUE(roster->holds_upload_dialog());
    EXPECT_FALSE(get<ui_view_t>(100)->visible);
    EXPECT_NE(scores_file().find("Anna"), std::string::npos) << "saved before the question";

    EXPECT_TRUE(click_in_dialog("dialog", "webupload", 10));
    step();

    mstring_dyn_t token;
    ASSERT_TRUE(session->get_high_scores()->get_entry(1)->make_submit_token("Anna", token));
    ASSERT_FALSE(process.calls.empty());
    EXPECT_EQ(process.calls.back(), std::string("link https://scores.example.com/fernwold/submit?score=") + token.c_str());
    EXPECT_EQ(commands, std::vector<std::string>{"menu highscore"});
    EXPECT_TRUE(get<ui_view_t>(100)->visible);

    // Saving only opens no page.
    process.calls.clear();
    commands.clear();
    session->close_all_windows();
    table_of({{100, 1}});
    finish_with(200);
    type_name("Bo");
    EXPECT_TRUE(click(ingame_roster_handler_t::BUTTON_UPLOAD));
    EXPECT_TRUE(click_in_dialog("dialog", "webupload", 20));
    step();
    for (const std::string &call : process.calls) EXPECT_EQ(call.rfind("link", 0), std::string::npos) << call;
    EXPECT_EQ(commands, std::vector<std::string>{"menu highscore"});
}

}  // namespace
}  // namespace quarn::test
