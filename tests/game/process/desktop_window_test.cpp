// The game on a desktop, played as a person plays it: the program runs on a virtual X
// server (virtual_desktop.h) on the real clock, with no input script, in fresh user
// folders; in a window smaller than the screen, and full screen as a first start opens
// it. The test sees what the window shows as the server keeps it, and works the
// server's keyboard and mouse, whose input reaches the game as a person's does: through
// SDL, the input plug-in, the kernel's triggers and the UI. A key ends the start screen
// when one shows; the main menu stands over its background hunt, textured and lit;
// clicks and keys take a new player's road into round 1 ("play", the help pages'
// "back", "normal", a key on the loading screen, one on the round's intro) until the
// hunt shows. SIGTERM then ends the program, which exits with 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "desktop_game.h"
#include "kernel/program_run.h"
#include "picture_checks.h"

namespace quarn::test {
namespace {

using contactsheet::picture_t;
using steady = std::chrono::steady_clock;

// The road from the start into the hunt, and SIGTERM.
void play_into_a_round(const desktop_mode_t &mode) {
    virtual_desktop_t desktop(SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_TRUE(desktop.running()) << desktop.error();
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    if (mode.config) program.set_home_config(mode.config);
    // Nothing of a scripted run reaches the program, and no other display.
    child_process_t game;
    ASSERT_TRUE(program.start_with(game,
                                   {"DISPLAY=" + desktop.display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                    "FERNWOLD_INPUT_SCRIPT", "FERNWOLD_FIXED_STEP_US"},
                                   {}))
        << game.error();
    desktop_game_t player(desktop, program, game, mode);
    using std::chrono::seconds;

    // Drawing in software under the sanitizers on a busy machine: generous deadlines.
    bool key_sent = false;
    ASSERT_TRUE(player.wait_for("the main menu over its background hunt", seconds(240), main_menu_shown,
                                [&](const picture_t &p) {
                                    // A picture that is not the main menu's: the start screen.
                                    if (key_sent || !is_a_drawn_frame(p) || links_shown(p)) return;
                                    desktop.type_key("space");
                                    key_sent = true;
                                }));
    EXPECT_EQ(player.window().x, (SCREEN_WIDTH - mode.width) / 2) << "the window is centred on the screen";
    EXPECT_EQ(player.window().y, (SCREEN_HEIGHT - mode.height) / 2);

    // A new player's first "play" opens the help pages; their "back" the play menu.
    player.click(MENU_ENTRIES[0]);
    ASSERT_TRUE(player.wait_for("the help pages", seconds(60), help_shown));
    player.click(HELP_BACK);
    ASSERT_TRUE(player.wait_for("the play menu", seconds(60), play_menu_shown));
    player.click(PLAY_BUTTONS[0]);
    ASSERT_TRUE(player.wait_for_log("[game] Round 1 initialized", seconds(240)));
    // The loading screen waits for a key once the round is loaded, the round's intro
    // ends at one: a key now and then until the hunt shows (one before the loading is
    // done goes unheard; one more in the hunt spends nothing yet).
    bool hunting = false;
    for (int strokes = 0; !hunting && strokes < 12; ++strokes) {
        desktop.type_key("space");
        hunting = player.wait_for("the hunt", seconds(15), hunt_shown);
    }
    EXPECT_TRUE(hunting) << "the hunt never showed";

    ASSERT_TRUE(game.signal(SIGTERM));
    ASSERT_TRUE(game.wait_until(steady::now() + seconds(120))) << "SIGTERM did not end the game";
    const std::vector<std::string> log = program.log();
    EXPECT_EQ(game.exit_code, 0) << read_file(program.file("err.txt"));
    EXPECT_TRUE(lines_in_order(log, {"[sys] windows on the 'x11' video driver", "[gl] OpenGL ", mode.graphics_up}));
    bool on_window = false;
    for (const std::string &l : log)
        on_window |= l.rfind("[gl] OpenGL ", 0) == 0 && l.find("on the window") != std::string::npos;
    EXPECT_TRUE(on_window) << "the context belongs to the window";
    EXPECT_TRUE(lines_in_order(log, {"menu", "init_round 1", "[game] Starting round '1'.", "[game] Round 1 initialized",
                                     "[sys] stop requested", "quit", "[sys] process shutdown"}));
}

TEST(desktop_window, in_a_window_a_player_sees_the_main_menu_and_clicks_and_keys_lead_into_a_round) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    play_into_a_round(IN_A_WINDOW);
}

TEST(desktop_window, in_full_screen_a_player_sees_the_main_menu_and_clicks_and_keys_lead_into_a_round) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    play_into_a_round(FULL_SCREEN);
}

}  // namespace
}  // namespace quarn::test
