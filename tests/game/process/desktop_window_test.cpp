// The game on a desktop, played as a person plays it: the program runs on a virtual X
// server (virtual_desktop.h) on the real clock, with no input script, in fresh user
// folders; in a window smaller than the screen, and full screen as a first start opens
// it, on a screen larger than the picture. The test sees what the window shows as the server keeps it, and works the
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

using steady = std::chrono::steady_clock;

// The road from the start into the hunt, and SIGTERM.
void play_into_a_round(const desktop_mode_t &mode, int screen_width, int screen_height) {
    virtual_desktop_t desktop(screen_width, screen_height);
    ASSERT_TRUE(desktop.running()) << desktop.error();
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    if (mode.config) program.set_home_config(mode.config);
    child_process_t game;
    ASSERT_TRUE(start_on_desktop(desktop, program, game)) << game.error();
    desktop_game_t player(desktop, program, game, mode);
    using std::chrono::seconds;
    ASSERT_TRUE(player.main_menu());
    EXPECT_EQ(player.window().x, (screen_width - mode.width) / 2) << "the window is centred on the screen";
    EXPECT_EQ(player.window().y, (screen_height - mode.height) / 2);

    // A new player's first "play" opens the help pages; their "back" the play menu.
    EXPECT_TRUE(player.into_round_1());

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
    play_into_a_round(IN_A_WINDOW, SCREEN_WIDTH, SCREEN_HEIGHT);
}

// A server without a window manager, whose screen is larger than the picture: nobody
// gives the window the screen but the window itself, and it covers it all the same.
TEST(desktop_window, in_full_screen_a_player_sees_the_main_menu_and_clicks_and_keys_lead_into_a_round) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    constexpr desktop_mode_t FULL_SCREEN_BARE = {nullptr, 1280, 900, FULL_SCREEN.graphics_up, 1024, 768};
    play_into_a_round(FULL_SCREEN_BARE, FULL_SCREEN_BARE.width, FULL_SCREEN_BARE.height);
}

}  // namespace
}  // namespace quarn::test
