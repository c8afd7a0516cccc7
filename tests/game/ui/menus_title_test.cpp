// The title screens over their real layouts: the attract loop, the high-score table
// and the main menu.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "game/game_data.h"
#include "game/session/score.h"
#include "game/ui/menus/confirmhdl.h"
#include "game/ui/controls/list_control.h"
#include "game/ui/menus/mmainhdl.h"
#include "game/ui/controls/portal_control.h"
#include "menus_fixture.h"
#include "platform/whole_file.h"
#include "support/file_size_limit.h"
#include "support/held_folder_lock.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/ui.h"

namespace quarn::test {
namespace {

class menus_title : public menus_fixture_t {
protected:
    void SetUp() override {
        menus_fixture_t::SetUp();
        install_ctrl(ctrl_kind_t::MENU);
    }
    // Steps until the condition holds (checked after each frame); false after max.
    bool step_until(const std::function<bool()> &done, int max) {
        for (int i = 0; i < max; ++i) {
            step();
            if (done()) return true;
        }
        return false;
    }
    bool showing(const char *rows) { return shown_windows() == rows; }
    // The table as the list holds it, rows joined by " / ".
    std::string rows() {
        auto *portal = get<ui_portal_t>(menu_highscore_handler_t::ITEM_PORTAL);
        ui_list_t *list = portal && portal->get_child()
                              ? dynamic_cast<ui_list_t *>(ui_view_of(find_item_by_id(portal->get_child(), 10)))
                              : nullptr;
        std::string out;
        for (uint32_t i = 0; list && i < list->item_count(); ++i) {
            ui_list_item_t item;
            list->get_item(i, item);
            out += (i ? " / " : "") + std::string(item.zml);
        }
        return out;
    }
};

TEST_F(menus_title, idle_runs_the_attract_loop_and_any_input_ends_it) {
    auto *main = open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(menu()->scene_visible);
    EXPECT_FALSE(menu_attract_mode);

    // 60 s without input: the high scores, in attract mode, without controls or pointer.
    ASSERT_TRUE(step_until([&] { return showing("menu/highscore"); }, 3100));
    EXPECT_GT(main->get_idle_time(), 60.0f);
    EXPECT_TRUE(menu_attract_mode);
    c_item_t *scores = ui_wget("menu", "highscore");
    window_item = scores;
    window = ui_window_of(scores);
    screen = handler_of(scores);
    EXPECT_FALSE(get<ui_view_t>(99)->visible);
    EXPECT_EQ(ui_pindex(), -1);
    EXPECT_TRUE(menu()->scene_visible) << "the next screen raised it again";

    // Two passes open the credits, still in attract mode.
    auto *table = dynamic_cast<menu_highscore_handler_t *>(screen);
    ASSERT_TRUE(step_until([&] { return showing("menu/credits"); }, 2000));
    EXPECT_EQ(table->get_passes(), 2u);
    EXPECT_TRUE(menu_attract_mode);

    // The credits hide their blocks one by one, then return to the main menu.
    c_item_t *credits = ui_wget("menu", "credits");
    window_item = credits;
    window = ui_window_of(credits);
    auto *blocks = dynamic_cast<menu_credits_handler_t *>(handler_of(credits));
    ASSERT_NE(blocks, nullptr);
    auto visible_blocks = [&] {
        int n = 0;
        for (int32_t id = 100; id <= 104; ++id) n += get<ui_view_t>(id)->visible;
        return n;
    };
    EXPECT_EQ(visible_blocks(), 5);
    std::vector<int> counts{5};
    ASSERT_TRUE(step_until(
        [&] {
            if (visible_blocks() != counts.back()) counts.push_back(visible_blocks());
            return showing("menu/main");
        },
        20000));
    EXPECT_EQ(counts, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_FALSE(menu_attract_mode);

    // Attract mode again; a key returns at the next frame.
    menu_attract_mode = true;
    open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES);
    step(5);
    EXPECT_TRUE(showing("menu/highscore"));
    act(UI_ACT_KEY_UP, -1, 57);
    step();
    EXPECT_TRUE(showing("menu/main"));
    EXPECT_FALSE(menu_attract_mode);
}

TEST_F(menus_title, the_table_shows_its_rows_and_scrolls_with_a_rest_at_the_stop_point) {
    table_of({{5000, 7}, {900, 0}, {20, 1}});
    auto *table = open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(rows(), "1|5000|7|P1 / 2|900|--|P2 / 3|20|1|P3");
    EXPECT_TRUE(get<ui_view_t>(99)->visible) << "controls outside attract mode";
    EXPECT_EQ(ui_pindex(), 0);

    // Three rows of 24 in a portal of 360: the table is shorter than the portal.
    EXPECT_EQ(table->get_stop_point(), 360.0f);
    EXPECT_EQ(table->get_end(), 72.0f);
    auto *portal = get<ui_portal_t>(menu_highscore_handler_t::ITEM_PORTAL);
    EXPECT_EQ(portal->get_offset_y(), 360.0f - 72.0f) << "the table's top at the portal's top";

    // The 5 s rest, then it moves: beyond the end it starts again from 0 and counts.
    step(249);
    EXPECT_EQ(table->get_position(), 360.0f);
    EXPECT_EQ(table->get_passes(), 0u);
    step(2);
    EXPECT_EQ(table->get_position(), 0.0f);
    EXPECT_EQ(table->get_passes(), 1u);
    step(200);
    EXPECT_GE(table->get_passes(), 2u) << "a short table keeps scrolling and counting";
    EXPECT_FALSE(showing("menu/credits")) << "passes open the credits only in attract mode";
}

// Each column head stands where its column's rows begin.
TEST_F(menus_title, the_column_heads_stand_over_their_columns) {
    table_of({{5000, 7}});
    ASSERT_NE(open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES), nullptr);
    step();
    // The left edge of the first glyph run that shows the text, from the draw log.
    const std::string log = dump();
    const auto left = [&](const std::string &text) {
        const std::regex run("ui glyphs queue \\d+ \"[^\"]*\" rect ([-0-9.]+) [^\\n]*\"" + text + "\"");
        std::smatch m;
        return std::regex_search(log, m, run) ? std::stof(m[1]) : -1.0f;
    };
    const std::pair<const char *, const char *> columns[] = {{"Place", "1."}, {"Name", "P1"}, {"Score", "5000"}, {"Round", "7"}};
    for (const auto &[head, cell] : columns) {
        EXPECT_GE(left(head), 0.0f) << head << " in " << log;
        EXPECT_EQ(left(head), left(cell)) << head;
    }
}

TEST_F(menus_title, a_long_table_rests_where_its_top_meets_the_portal_top) {
    table_of({{10, 1}, {9, 1}, {8, 1}, {7, 1}, {6, 1}, {5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}, {1, 1}, {1, 1},
              {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}});
    auto *table = open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_end(), 480.0f);
    // Rest, scroll to the end, wrap to 0, climb back to the stop point and rest there.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 3000; ++i) {
            step();
            if (table->get_passes() == 1 && table->get_position() >= 360.0f) return true;
        }
        return false;
    }());
    const float rested = table->get_position();
    EXPECT_NEAR(table->get_countdown(), 5.0f, 0.001f);
    step(240);
    EXPECT_EQ(table->get_position(), rested) << "5 s at the stop point";
    step(20);
    EXPECT_GT(table->get_position(), rested);
}

TEST_F(menus_title, the_reset_question_keeps_or_resets_the_table) {
    errors_expected = true;  // the stores refused are logged
    table_of({{77, 2}});
    auto *table = open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES);
    ASSERT_NE(table, nullptr);
    enum store_t { STORED, LIMIT, LOCKED };
    struct case_t {
        int32_t answer;
        store_t store;  // what the reset's store meets: nothing, a file size limit, another program's lock
        const char *first_row;
    };
    const std::string home = dir.file("home");
    const std::string defaults = "1|40000|--|<color value=@@rgb_ibtn@@>@@hs_rating_1@@";
    // Cancel keeps the table; confirm puts the defaults back. A store refused for good
    // keeps the table, and the screen says why; one another program's lock keeps out
    // is the player's reset all the same: the defaults show, marked, until the game
    // stores them once that program is done.
    const case_t cases[] = {{20, STORED, "1|77|2|P1"},
                            {10, LIMIT, "1|77|2|P1"},
                            {10, LOCKED, nullptr},
                            {10, STORED, nullptr}};
    for (const case_t &c : cases) {
        std::optional<held_folder_lock_t> other;
        std::optional<platform::lock_wait_bound_t> quick;
        std::optional<file_size_limit_t> limit;
        if (c.store == LOCKED) {
            other.emplace(home);
            quick.emplace(10);
        }
        if (c.store == LIMIT) limit.emplace(100);
        EXPECT_TRUE(click(menu_highscore_handler_t::BUTTON_RESET));
        EXPECT_TRUE(table->holds_reset_dialog());
        c_item_t *dialog = ui_wget("dialog", "resetscore");
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(get<ui_view_t>(100)->visible) << "the table hides under the question";
        c_item_t *self = window_item;
        window_item = dialog;
        window = ui_window_of(dialog);
        screen = handler_of(dialog);
        EXPECT_TRUE(click(c.answer));
        window_item = self;
        window = ui_window_of(self);
        screen = handler_of(self);
        step();
        limit.reset();
        EXPECT_FALSE(table->holds_reset_dialog());
        EXPECT_TRUE(get<ui_view_t>(100)->visible);
        if (c.first_row) EXPECT_EQ(rows(), c.first_row);
        else EXPECT_EQ(rows().rfind(defaults + (c.store == LOCKED ? "@@ui_score_not_stored_mark@@ / " : " / "), 0), 0u)
            << "the defaults are back: " << rows();
        EXPECT_EQ(get<ui_view_t>(menu_highscore_handler_t::ITEM_SCORES_DAMAGED)->visible, c.store != STORED);
        if (c.store == LIMIT) {
            EXPECT_EQ(shown(menu_highscore_handler_t::ITEM_SCORES_DAMAGED),
                      "The high scores were not reset: " + home +
                          "/scores.unit could not be written (the file would pass the size limit set for your "
                          "files). They stay as they were, and you can reset them again.");
        }
        if (c.store == LOCKED) {
            EXPECT_EQ(shown(menu_highscore_handler_t::ITEM_SCORES_DAMAGED),
                      "The scores marked * are not stored yet: " + home +
                          "/scores.unit could not be written (another program is writing in the folder " + home +
                          "). They will be stored when the other program is done: the game tries again when you "
                          "leave the high scores and when it ends.");
            // The lock let go, the game stores the reset while the table shows.
            other.reset();
            ASSERT_TRUE(session->store_scores_again());
            step();
            EXPECT_EQ(rows().rfind(defaults + " / ", 0), 0u) << rows();
            EXPECT_FALSE(get<ui_view_t>(menu_highscore_handler_t::ITEM_SCORES_DAMAGED)->visible);
            EXPECT_EQ(read_file(home + "/scores.unit").find("77"), std::string::npos) << "the reset is stored";
        }
    }
}

// A reset refused for good while the table shows other notices adds its line below
// them (in few words when the line above gave its reason): what was told once of the
// table and the scores not stored (the mark still there) stay true, and stay said,
// until a store of those scores succeeds. A reset that succeeds takes them all away.
TEST_F(menus_title, a_refused_reset_keeps_every_notice_still_true) {
    errors_expected = true;  // the stores refused are logged
    const std::string home = dir.file("home");
    const std::string why =
        home + "/scores.unit could not be written (the file would pass the size limit set for your files)";
    table_of({{77, 2}, {50, 1}});
    session->get_high_scores()->get_entry(0)->not_stored = true;
    session->post_notice(NOTICE_SCORES_DAMAGED);
    std::optional<file_size_limit_t> limit(std::in_place, 100);
    ASSERT_TRUE(limit->in_force());
    ASSERT_FALSE(session->save_high_scores());
    auto *table = open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES);
    ASSERT_NE(table, nullptr);
    mstring_dyn_t damaged;
    lcl_translate_string(damaged, "@@ui_scores_damaged@@");
    const std::string before = std::string(damaged.c_str()) + "<ret>The scores marked * are not stored: " + why +
                               ". They stay in the high scores only until the game ends.";
    EXPECT_EQ(shown(menu_highscore_handler_t::ITEM_SCORES_DAMAGED), before);
    // The reset question answered yes, the limit in force, then lifted.
    const auto reset = [&] {
        EXPECT_TRUE(click(menu_highscore_handler_t::BUTTON_RESET));
        EXPECT_TRUE(click_in_dialog("dialog", "resetscore", 10));
        step();
    };
    reset();
    EXPECT_EQ(rows(), "1|77|2|P1@@ui_score_not_stored_mark@@ / 2|50|1|P2") << "the table and its mark stay";
    EXPECT_TRUE(get<ui_view_t>(menu_highscore_handler_t::ITEM_SCORES_DAMAGED)->visible);
    EXPECT_EQ(shown(menu_highscore_handler_t::ITEM_SCORES_DAMAGED),
              before + "<ret>The high scores were not reset either, for the same reason: they stay as they were, and "
                       "you can reset them again.");
    // The limit lifted, the table's next store succeeds while it shows: the mark and
    // its line go, and the refused reset's line gives its reason in full.
    limit.reset();
    ASSERT_TRUE(session->save_high_scores());
    step();
    EXPECT_EQ(rows(), "1|77|2|P1 / 2|50|1|P2");
    EXPECT_EQ(shown(menu_highscore_handler_t::ITEM_SCORES_DAMAGED),
              std::string(damaged.c_str()) + "<ret>The high scores were not reset: " + why +
                  ". They stay as they were, and you can reset them again.");
    reset();
    EXPECT_EQ(rows().rfind("1|40000|--|", 0), 0u) << "the defaults are back: " << rows();
    EXPECT_FALSE(get<ui_view_t>(menu_highscore_handler_t::ITEM_SCORES_DAMAGED)->visible);
}

TEST_F(menus_title, the_main_menu_opens_help_first_then_the_play_menu) {
    open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
    set_var("g_run_flags", "Tipped;");
    EXPECT_TRUE(click(menu_main_handler_t::BUTTON_PLAY));
    EXPECT_EQ(shown_windows(), "menu/help");
    EXPECT_EQ(var_text("g_run_flags"), "Tipped;Played;");

    open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
    EXPECT_TRUE(click(menu_main_handler_t::BUTTON_PLAY));
    EXPECT_EQ(shown_windows(), "menu/play");
    EXPECT_EQ(var_text("g_run_flags"), "Tipped;Played;");

    struct case_t {
        int32_t id;
        const char *opens;
    };
    const case_t cases[] = {{15, "menu/partymode"}, {20, "menu/highscore"}, {30, "menu/options"},
                            {40, "menu/credits"},   {100, "menu/quit"}};
    for (const case_t &c : cases) {
        open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
        EXPECT_TRUE(click(c.id));
        EXPECT_EQ(shown_windows(), c.opens) << c.id;
    }
    EXPECT_EQ(get_game_data()->mode, game_data_t::MODE_PLAY);
}

TEST_F(menus_title, links_show_the_link_pointer_and_open_their_address) {
    auto *main = open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
    step();
    EXPECT_FALSE(act(UI_ACT_POINTER_ENTER, MENU_LINK_MAKER));
    EXPECT_EQ(main->get_pointer_state(), uint32_t(base_handler_t::POINTER_LINK));
    EXPECT_TRUE(click(MENU_LINK_MAKER));
    EXPECT_TRUE(click(MENU_LINK_GAME));
    EXPECT_EQ(process.calls, (std::vector<std::string>{"link @@url_tzk@@", "link @@url_game@@"}));
    // The game process opens the translation: a placeholder address.
    mstring_dyn_t address;
    ASSERT_TRUE(lcl_translate_string(address, "@@url_tzk@@"));
    EXPECT_EQ(std::string(address.c_str()).rfind("https://", 0), 0u);
    EXPECT_EQ(shown(200), "@@ui_version@@1.52D");
}

// The online scores are a page of the web: when no browser takes it, the table says so
// (and shows again without the notice).
TEST_F(menus_title, online_scores_that_do_not_open_say_so) {
    for (const bool opens : {true, false}) {
        process.links_open = opens;
        ASSERT_NE(open_row<menu_highscore_handler_t>(WINDOW_HIGHSCORES), nullptr);
        EXPECT_FALSE(get<ui_view_t>(menu_highscore_handler_t::ITEM_ONLINE_FAILED)->visible);
        EXPECT_TRUE(click(menu_highscore_handler_t::BUTTON_ONLINE));
        EXPECT_EQ(process.calls.back(), "link @@url_online_score_view@@");
        EXPECT_EQ(get<ui_view_t>(menu_highscore_handler_t::ITEM_ONLINE_FAILED)->visible, !opens);
        open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
    }
}

// What the session holds for the player shows once, on its screen: the main menu
// says that a hunt did not start, the high scores that their file did not read (not
// while they run by themselves in attract mode). An item is read as the player reads
// it, whether it holds the markup or the sentence made of it.
TEST_F(menus_title, notices_show_once_on_their_screens) {
    const auto in_words = [](const std::string &text) {
        mstring_dyn_t out;
        EXPECT_TRUE(lcl_translate_string(out, text.c_str())) << text;
        return std::string(out.c_str());
    };
    const struct {
        const window_desc_t &row;
        int32_t item;
        session_notice_t notice;
        const char *text;
    } cases[] = {
        {WINDOW_MAIN_MENU, menu_main_handler_t::ITEM_HUNT_REFUSED, NOTICE_START_REFUSED, "@@ui_hunt_refused@@"},
        {WINDOW_HIGHSCORES, menu_highscore_handler_t::ITEM_SCORES_DAMAGED, NOTICE_SCORES_DAMAGED,
         "@@ui_scores_damaged@@"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        session->post_notice(c.notice);
        for (bool attract : {true, false}) {
            if (c.notice != NOTICE_SCORES_DAMAGED && attract) continue;
            for (bool told : {true, false}) {
                session->close_all_windows();
                menu_attract_mode = attract;
                open_row<menu_screen_handler_t>(c.row);
                const bool shows = told && !attract;
                EXPECT_EQ(get<ui_view_t>(c.item)->visible, shows) << attract << told;
                EXPECT_EQ(in_words(shown(c.item)), in_words(c.text));
            }
        }
    }
    menu_attract_mode = false;
}

// Settings that were not read: the main menu says once what became of them, naming
// the files as the system has them.
TEST_F(menus_title, the_main_menu_names_settings_that_were_not_read_once) {
    const std::string name = "/home/hunter/Documents/Fernwold/config.cfg",
                      instead = "/home/hunter/Documents/Fernwold/settings.cfg";
    const struct {
        session_notice_t notice;
        std::string named, also_named, text;
    } cases[] = {
        {NOTICE_SETTINGS_DAMAGED, name + ".damaged", "",
         "Your settings could not be read, so the game starts with its default settings. The file is kept as " + name +
             ".damaged."},
        {NOTICE_SETTINGS_ELSEWHERE, name, instead,
         "Your settings file " + name + " can be neither read nor replaced, so it is left as it is: your settings are "
             "kept in " + instead + " instead."},
        {NOTICE_SETTINGS_TOO_BIG, name, "",
         "Your settings file " + name + " is too big to be read, so the game starts with its default settings. The "
             "file is left as it is: changes made now are not kept."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        session->post_notice(c.notice, c.named.c_str(), c.also_named.c_str());
        for (bool told : {true, false}) {
            session->close_all_windows();
            open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
            EXPECT_EQ(get<ui_view_t>(menu_main_handler_t::ITEM_SETTINGS)->visible, told);
            if (told) {
                EXPECT_EQ(shown(menu_main_handler_t::ITEM_SETTINGS), c.text);
            }
        }
    }
}

// A store of the settings that failed is told on the main menu below the start's
// notices; one another program's lock kept out goes once the game has stored them
// (while the main menu shows), and one that fails while it shows is told at once.
TEST_F(menus_title, the_main_menu_tells_the_settings_store_as_it_stands) {
    const std::string damaged =
        "Your settings could not be read, so the game starts with its default settings. The file is kept as "
        "/home/hunter/Documents/Fernwold/config.cfg.damaged.";
    session->post_notice(NOTICE_SETTINGS_DAMAGED, "/home/hunter/Documents/Fernwold/config.cfg.damaged");
    session->post_notice(NOTICE_SETTINGS_NOT_STORED, "Not stored yet.");
    process.settings_kept = true;
    open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
    EXPECT_EQ(shown(menu_main_handler_t::ITEM_SETTINGS), damaged + "<ret>Not stored yet.");
    step();
    EXPECT_EQ(shown(menu_main_handler_t::ITEM_SETTINGS), damaged + "<ret>Not stored yet.");
    process.settings_kept = false;
    step();
    EXPECT_EQ(shown(menu_main_handler_t::ITEM_SETTINGS), damaged);
    session->post_notice(NOTICE_SETTINGS_NOT_STORED, "Not stored: the disk is full.");
    step();
    EXPECT_EQ(shown(menu_main_handler_t::ITEM_SETTINGS), damaged + "<ret>Not stored: the disk is full.");
    // Alone, the notice of the store goes with the item.
    session->close_all_windows();
    session->post_notice(NOTICE_SETTINGS_NOT_STORED, "Not stored yet.");
    process.settings_kept = true;
    open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
    EXPECT_TRUE(get<ui_view_t>(menu_main_handler_t::ITEM_SETTINGS)->visible);
    process.settings_kept = false;
    step();
    EXPECT_FALSE(get<ui_view_t>(menu_main_handler_t::ITEM_SETTINGS)->visible);
}

}  // namespace
}  // namespace quarn::test
