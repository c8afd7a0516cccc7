// The start screen, the help pages, the quit question and the play menu over their
// real layouts.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "game/game_data.h"
#include "game/session/savegame.h"
#include "game/ui/menus/mhelphdl.h"
#include "game/ui/menus/mquithdl.h"
#include "game/ui/menus/mstarthdl.h"
#include "game/ui/controls/portal_control.h"
#include "menus_fixture.h"
#include "platform/whole_file.h"
#include "support/held_folder_lock.h"
#include "support/next_temp_files.h"

namespace quarn::test {
namespace {

class menus_screens : public menus_fixture_t {};

TEST_F(menus_screens, the_start_screen_asks_for_the_menu_once) {
    install_ctrl(ctrl_kind_t::MENU);
    enum how_t { KEY, RELEASE, LOGO_END };
    for (how_t how : {KEY, RELEASE, LOGO_END}) {
        session->close_all_windows();
        menu()->pending_step = 0;
        auto *start = open_row<menu_start_handler_t>(WINDOW_START_SCREEN);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(shown(100).rfind("<img src=/material/ui/splash/", 0), 0u) << shown(100);
        step();
        EXPECT_EQ(menu()->pending_step, 0);
        switch (how) {
        case KEY:
            EXPECT_TRUE(act(UI_ACT_KEY_UP, -1, 57));
            break;
        case RELEASE:
            EXPECT_TRUE(act(UI_ACT_BUTTON_UP, -1, 1));
            break;
        case LOGO_END:
            for (int i = 0; i < 3000 && menu()->pending_step == 0; ++i) step();
            break;
        }
        EXPECT_EQ(menu()->pending_step, 2) << how;
        // The controller took the step; nothing asks again.
        menu()->pending_step = 0;
        act(UI_ACT_KEY_UP, -1, 57);
        start->on_effect_done(menu_start_handler_t::LOGO_EFFECT);
        EXPECT_EQ(menu()->pending_step, 0) << how;
    }
}

TEST_F(menus_screens, the_title_voice_plays_after_half_a_second) {
    install_ctrl(ctrl_kind_t::MENU);
    open_row<menu_start_handler_t>(WINDOW_START_SCREEN);
    sounds();
    step(24);
    EXPECT_EQ(sounds().find("effect_fern_wold_3"), std::string::npos);
    step(2);
    EXPECT_EQ(sounds(), "/l10n/en_us/sound/voiceover/title/effect_fern_wold_3.ogg 0.25");
    step(50);
    EXPECT_EQ(sounds(), "") << "once";
}

TEST_F(menus_screens, help_links_scroll_the_page_to_their_target) {
    install_ctrl(ctrl_kind_t::MENU);
    open_row<menu_help_handler_t>(WINDOW_HELP);
    EXPECT_TRUE(menu()->scene_visible);
    step();
    auto *portal = get<ui_portal_t>(menu_help_handler_t::ITEM_PORTAL);
    ASSERT_NE(portal->get_child(), nullptr);
    // The portal is 480 high, the page 1440: a target high up comes to the portal's
    // top, a low one shows the page's end.
    struct case_t {
        int32_t link;
        float offset;
    };
    const case_t cases[] = {{1001, 480.0f - 1080.0f}, {1003, 0.0f}, {1000, 480.0f - 1440.0f}, {1002, 480.0f - 720.0f}};
    for (const case_t &c : cases) {
        click(c.link);
        EXPECT_EQ(portal->get_offset_y(), c.offset) << c.link;
    }
    auto *help = dynamic_cast<menu_help_handler_t *>(screen);
    EXPECT_FALSE(help->show_target(4242)) << "a target the page does not have";
    EXPECT_TRUE(escape());
    EXPECT_EQ(shown_windows(), "menu/play");
}

// The question says what is kept: a single game's round is saved to be played again,
// with the points the game had when it began, not those the round shows now, when the
// save can be written (tried as the question shows); else why not, and that the hunt
// cannot be continued. A party or a mission is not saved; a game that is over has
// nothing to save and the question says nothing of one. A save another program's lock
// refuses is told as tried once more by yes. Yes saves the game as promised, then runs
// "quit"; a save that fails after all is told, and the next yes runs "quit".
TEST_F(menus_screens, the_quit_question_says_what_the_save_keeps_and_yes_saves_and_runs_quit) {
    errors_expected = true;  // the saves that cannot be written are logged
    const std::string home = dir.file("home/");
    // The folder stands where the question's trial makes its temporary file.
    const std::string no_save = "Quit Fernwold? Your game cannot be saved: " + home +
                                "savegame could not be written (a folder stands in its way at BLOCKED). If you quit, "
                                "this hunt cannot be continued.";
    const std::string folder = dir.file("home");
    const std::string busy_save = "Quit Fernwold? Your game cannot be saved yet: " + home +
                                  "savegame could not be written (another program is writing in the folder " + folder +
                                  "). If you quit, it is saved if the other program is done by then; otherwise this "
                                  "hunt cannot be continued.";
    struct case_t {
        const char *what;
        ctrl_kind_t ctrl;
        bool saved_game, game_over, blocked, saves;
        std::string text;
        std::vector<std::string> calls;  // the process's, after yes
        bool busy;  // another program keeps the home folder's lock (its waits cut short)
    };
    const case_t cases[] = {
        {"a single game", ctrl_kind_t::HUNT, true, false, false, true,
         "Quit Fernwold? Your game is saved at round 4: you will play this round again, with the 1020 points you had "
         "before it.",
         {"save"}, false},
        {"a single game whose save cannot be written", ctrl_kind_t::HUNT, true, false, true, true, no_save, {}, false},
        {"a single game whose save another program's lock refuses", ctrl_kind_t::HUNT, true, false, false, true,
         busy_save, {}, true},
        {"a party or a mission", ctrl_kind_t::HUNT, false, false, false, true, "@@ui_quit_text3@@", {}, false},
        {"a game that is over", ctrl_kind_t::HUNT, false, true, false, true, "@@ui_quit_text@@", {}, false},
        {"the menu", ctrl_kind_t::MENU, false, false, false, true, "@@ui_quit_text@@", {}, false},
    };
    game_data_t &data = session->get_game_data();
    data.round_index = 4;
    ASSERT_NE(data.get_checkpoint_score(), nullptr);
    data.get_checkpoint_score()->score = 1020;
    data.get_running_score()->score = 1030;
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        commands.clear();
        install_ctrl(c.ctrl);
        process.saved_game = c.saved_game;
        process.game_over = c.game_over;
        process.saves = c.saves;
        test::blocked_temp_files_t blocked(home + "savegame", c.blocked ? 8 : 0);
        std::string text = c.text;
        if (c.blocked) text.replace(text.find("BLOCKED"), 7, blocked.first());
        std::optional<held_folder_lock_t> other;
        std::optional<platform::lock_wait_bound_t> quick;
        if (c.busy) {
            other.emplace(folder);
            quick.emplace(10);
        }
        auto *quit = open_row<menu_quit_handler_t>(WINDOW_QUIT);
        ASSERT_NE(quit, nullptr);
        EXPECT_EQ(shown(50), text);
        EXPECT_EQ(get<ui_view_t>(101)->visible, c.ctrl == ctrl_kind_t::MENU);
        EXPECT_EQ(process.paused, c.ctrl == ctrl_kind_t::HUNT);
        process.calls.clear();
        EXPECT_TRUE(click(menu_quit_handler_t::BUTTON_YES));
        EXPECT_EQ(process.calls, c.calls);
        EXPECT_EQ(commands, std::vector<std::string>{"quit"});
        blocked.clear();
        other.reset();
        EXPECT_FALSE(std::filesystem::exists(home + "savegame")) << "the question itself saves nothing";
        session->close_all_windows();
        EXPECT_FALSE(process.paused);
    }

    // Promised, and then the save fails after all.
    commands.clear();
    install_ctrl(ctrl_kind_t::HUNT);
    process.saved_game = true;
    process.saves = false;
    open_row<menu_quit_handler_t>(WINDOW_QUIT);
    EXPECT_TRUE(click(menu_quit_handler_t::BUTTON_YES));
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(shown(50).rfind("Quit Fernwold? Your game cannot be saved: " + home + "savegame could not be written", 0),
              0u)
        << shown(50);
    EXPECT_TRUE(click(menu_quit_handler_t::BUTTON_YES));
    EXPECT_EQ(commands, std::vector<std::string>{"quit"});
    session->close_all_windows();
}

// While another program keeps the home folder's lock as the question shows, what the
// program's end would store there (a high score that lock kept out before, the
// settings' changes) follows what the question says of the game, over the menu and
// over a hunt alike: which, the folder that program writes in, and that quitting now
// stores them only if it is done by then. Nothing when the lock was let go since, when
// nothing waits to be stored, or for a score refused for another reason. "no" keeps
// them for the next chance.
TEST_F(menus_screens, the_quit_question_names_what_another_programs_lock_keeps_out) {
    errors_expected = true;  // the stores refused are logged
    const std::string folder = dir.file("home");
    const std::string busy = "another program is writing in the folder " + folder;
    const auto kept = [&](const char *what, bool one) {
        return std::string(what) + (one ? " is" : " are") + " not stored yet: " + busy + ". If you quit now, " +
               (one ? "it is" : "they are") + " stored only if that program is done by then, and lost otherwise; if "
               "you stay, the game stores " + (one ? "it" : "them") + " once that program is done.";
    };
    enum scores_t { NONE, ONE, TWO, REFUSED_OTHERWISE };
    struct case_t {
        const char *what;
        ctrl_kind_t ctrl;
        bool game_over;
        scores_t scores;
        bool settings_changed, locked;
        std::string text;
    };
    const case_t cases[] = {
        {"the menu, a high score", ctrl_kind_t::MENU, false, ONE, false, true,
         "Quit Fernwold? " + kept("Your new high score", true)},
        {"the menu, high scores and the settings", ctrl_kind_t::MENU, false, TWO, true, true,
         "Quit Fernwold? " + kept("Your new high scores and your settings", false)},
        {"the menu, the settings", ctrl_kind_t::MENU, false, NONE, true, true,
         "Quit Fernwold? " + kept("Your settings", false)},
        {"the menu, the lock let go since", ctrl_kind_t::MENU, false, ONE, true, false, "@@ui_quit_text@@"},
        {"the menu, nothing to store", ctrl_kind_t::MENU, false, NONE, false, true, "@@ui_quit_text@@"},
        {"the menu, a high score refused for another reason", ctrl_kind_t::MENU, false, REFUSED_OTHERWISE, false,
         true, "@@ui_quit_text@@"},
        {"a single game's round", ctrl_kind_t::HUNT, false, ONE, true, true,
         "Quit Fernwold? Your game cannot be saved yet: " + folder + "/savegame could not be written (" + busy +
             "). If you quit, it is saved if the other program is done by then; otherwise this hunt cannot be "
             "continued. " + kept("Your new high score and your settings", false)},
        {"a game that is over", ctrl_kind_t::HUNT, true, ONE, false, true,
         "Quit Fernwold? " + kept("Your new high score", true)},
    };
    game_data_t &data = session->get_game_data();
    data.round_index = 4;
    data.get_checkpoint_score()->score = 1020;
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        commands.clear();
        install_ctrl(c.ctrl);
        process.saved_game = !c.game_over && c.ctrl == ctrl_kind_t::HUNT;
        process.game_over = c.game_over;
        process.settings_changed = c.settings_changed;
        process.settings_kept = false;
        process.calls.clear();
        table_of({{100, 1}, {50, 1}, {20, 1}});
        for (uint32_t i = 0; i < (c.scores == TWO ? 2u : c.scores == NONE ? 0u : 1u); ++i)
            session->get_high_scores()->get_entry(i)->not_stored = true;
        // The other program's waits cut short.
        const platform::lock_wait_bound_t quick(10);
        std::optional<held_folder_lock_t> other;
        if (c.scores != NONE) {
            // The store refused as the name entry's would be.
            std::optional<test::blocked_temp_files_t> blocked;
            if (c.scores == REFUSED_OTHERWISE) blocked.emplace(folder + "/scores.unit");
            else other.emplace(folder);
            ASSERT_FALSE(session->save_high_scores());
        }
        ASSERT_EQ(session->scores_kept_to_store(), c.scores == ONE || c.scores == TWO);
        if (c.locked && !other) other.emplace(folder);
        if (!c.locked) other.reset();
        ASSERT_NE(open_row<menu_quit_handler_t>(WINDOW_QUIT), nullptr);
        EXPECT_EQ(shown(50), c.text);
        // Named, the settings are kept to store once that program is done, as promised.
        EXPECT_EQ(process.settings_kept, c.settings_changed && c.locked);
        EXPECT_TRUE(click(menu_quit_handler_t::BUTTON_NO));
        EXPECT_TRUE(commands.empty());
        EXPECT_EQ(session->scores_kept_to_store(), c.scores == ONE || c.scores == TWO) << "kept for the next chance";
        session->close_all_windows();
    }
}

// What the question named as kept out is stored while it shows (the game stores it
// once that program is done): the question asks again without it, once the score and
// the settings are both stored.
TEST_F(menus_screens, the_quit_question_asks_again_once_what_it_named_is_stored) {
    errors_expected = true;  // the store refused is logged
    const std::string folder = dir.file("home");
    install_ctrl(ctrl_kind_t::MENU);
    process.settings_changed = true;
    table_of({{100, 1}, {50, 1}, {20, 1}});
    session->get_high_scores()->get_entry(0)->not_stored = true;
    std::optional<held_folder_lock_t> other(std::in_place, folder);
    {
        const platform::lock_wait_bound_t quick(10);
        ASSERT_FALSE(session->save_high_scores());
    }
    ASSERT_NE(open_row<menu_quit_handler_t>(WINDOW_QUIT), nullptr);
    const std::string named = shown(50);
    EXPECT_EQ(named.rfind("Quit Fernwold? Your new high score and your settings are not stored yet: ", 0), 0u) << named;
    other.reset();
    step();
    EXPECT_EQ(shown(50), named) << "the lock gone, nothing is stored yet";
    ASSERT_TRUE(session->store_scores_again());
    step();
    EXPECT_EQ(shown(50), named) << "the settings still wait";
    process.settings_changed = process.settings_kept = false;
    step();
    EXPECT_EQ(shown(50), "@@ui_quit_text@@");
    EXPECT_TRUE(click(menu_quit_handler_t::BUTTON_NO));
    EXPECT_TRUE(commands.empty());
}

TEST_F(menus_screens, no_goes_back_to_the_menu_or_the_hunt) {
    install_ctrl(ctrl_kind_t::HUNT);
    const int32_t impulses = impulse_counter();
    open_row<menu_quit_handler_t>(WINDOW_QUIT);
    EXPECT_EQ(impulse_counter(), impulses - 1);
    EXPECT_TRUE(click(menu_quit_handler_t::BUTTON_NO));
    EXPECT_FALSE(window->shown);
    EXPECT_FALSE(process.paused);
    EXPECT_EQ(impulse_counter(), impulses);

    install_ctrl(ctrl_kind_t::MENU);
    open_row<menu_quit_handler_t>(WINDOW_QUIT);
    EXPECT_TRUE(escape());
    EXPECT_EQ(shown_windows(), "menu/main");
    EXPECT_TRUE(commands.empty());
}

TEST_F(menus_screens, a_layout_without_the_question_logs_and_still_works) {
    errors_expected = true;
    install_ctrl(ctrl_kind_t::MENU);
    layout("/ui/mquit_bare.esc",
           "entity ui.window { entity ui.comp.common.button { id: \"10\" coords: \"0 0 10 10\" } }\n"
           "entity ui.handler.menu.quit { }\n");
    const window_desc_t bare = {"menu", "quit", 0, 0, "/ui/mquit_bare.esc"};
    ASSERT_NE(open_row<menu_quit_handler_t>(bare), nullptr);
    EXPECT_TRUE(messages.contains("no item 50"));
    EXPECT_TRUE(click(menu_quit_handler_t::BUTTON_YES));
    EXPECT_EQ(commands, std::vector<std::string>{"quit"});
}

TEST_F(menus_screens, play_offers_continue_with_a_savegame) {
    install_ctrl(ctrl_kind_t::MENU);
    for (bool saved : {false, true}) {
        if (saved) {
            ASSERT_TRUE(savegame_write());
        }
        session->close_all_windows();
        open_row<menu_play_handler_t>(WINDOW_PLAY_MENU);
        EXPECT_EQ(get<ui_view_t>(300)->visible, saved);
        EXPECT_EQ(get<ui_view_t>(200)->visible, !saved);
    }
    EXPECT_TRUE(click(menu_play_handler_t::BUTTON_EXPERT));
    EXPECT_TRUE(get_game_data()->expert);
    EXPECT_EQ(commands, std::vector<std::string>{"init_round 1"});
    EXPECT_TRUE(click(menu_play_handler_t::BUTTON_HELP));
    EXPECT_EQ(shown_windows(), "menu/help");
}

// A saved hunt that does not read: the play menu offers a new game and says once why
// there is nothing to continue.
TEST_F(menus_screens, play_says_once_that_a_damaged_save_cannot_be_continued) {
    errors_expected = true;
    install_ctrl(ctrl_kind_t::MENU);
    ASSERT_TRUE(write_file(dir.file("home/savegame"), "no save"));
    for (bool told : {true, false}) {
        session->close_all_windows();
        open_row<menu_play_handler_t>(WINDOW_PLAY_MENU);
        EXPECT_EQ(get<ui_view_t>(menu_play_handler_t::ITEM_SAVE_DAMAGED)->visible, told);
        EXPECT_EQ(shown(menu_play_handler_t::ITEM_SAVE_DAMAGED), "@@ui_save_damaged@@");
        EXPECT_TRUE(get<ui_view_t>(menu_play_handler_t::GROUP_NORMAL)->visible);
    }
    EXPECT_EQ(read_file(dir.file("home/savegame.damaged")), "no save");
}

}  // namespace
}  // namespace quarn::test
