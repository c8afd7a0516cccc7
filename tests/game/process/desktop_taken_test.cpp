// A window another program destroys (a session tool, `xdotool windowclose`, a
// compositor that crashed) ends the game as closing it does: in order, the end's
// stores made, exit code 0, within a few seconds, every time. The program runs on a
// virtual X server of the test's own with a window manager, in a window and full
// screen in turn; the window is destroyed through the test's own connection to the
// server as soon as the main menu shows. So do that and the desktop session's end (the
// server stopped) under a game full screen over a screen larger than its picture,
// whose pictures a thread of the game's own presents: whichever of the two meets the
// loss, the other's next call on the display must not wait for ever.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "desktop_game.h"
#include "picture_checks.h"

namespace quarn::test {
namespace {

using std::chrono::seconds;
using steady = std::chrono::steady_clock;

// How long the end may take once the window is gone: the issue a player would notice is
// a game that does not end; a second or two is what it takes.
constexpr seconds END_WITHIN{5};
constexpr int RUNS = 10;

enum class loss_t { WINDOW_DESTROYED, SERVER_STOPPED };

// One run: the game started on a desktop of its own with the mode's configuration, the
// window destroyed or the server stopped as soon as the main menu shows, and the game
// then ending in order within END_WITHIN: exit code 0, the loss told before "quit",
// every error of the display the window's, no crash log.
void lose_at_the_main_menu(program_copy_t &program, const desktop_mode_t &mode, int screen_width, int screen_height,
                           loss_t loss) {
    virtual_desktop_t desktop(screen_width, screen_height, true);
    ASSERT_TRUE(desktop.running()) << desktop.error();
    program.fresh_user_folders();
    if (mode.config) program.set_home_config(mode.config);
    std::filesystem::remove(program.file("run.log"));
    child_process_t game;
    ASSERT_TRUE(start_on_desktop(desktop, program, game)) << game.error();
    desktop_game_t player(desktop, program, game, mode);
    ASSERT_TRUE(player.main_menu());
    const std::string told = loss == loss_t::SERVER_STOPPED ? "[sys] The display '" + desktop.display() + "' is lost"
                                                            : "[sys] The window 'Fernwold' (0x";
    if (loss == loss_t::SERVER_STOPPED) ASSERT_TRUE(desktop.stop_server());
    else ASSERT_TRUE(desktop.destroy_window(mode.width, mode.height));
    // Its end is the log's last line; the process then only lets go of its memory
    // (and the test build's leak check reads it all, which takes a while on a busy
    // machine).
    const bool ended = player.wait_for_log("[sys] process shutdown", END_WITHIN);
    if (!ended) {
        // Whether a stop request still ends it, before the test's end kills it.
        game.signal(SIGTERM);
        game.wait_until(steady::now() + seconds(5));
    }
    ASSERT_TRUE(ended) << "the game did not end within " << END_WITHIN.count() << " s"
                       << (game.ended() ? ", but SIGTERM ended it" : ", nor at SIGTERM") << player.ended();
    ASSERT_TRUE(game.wait_until(steady::now() + seconds(120))) << "the process did not exit";
    const std::vector<std::string> log = program.log();
    EXPECT_EQ(game.exit_code, 0) << read_file(program.file("err.txt"));
    EXPECT_TRUE(lines_in_order(log, {told, "quit", "[sys] process shutdown"}));
    for (const std::string &line : log)
        EXPECT_EQ(line.find("refused a request"), std::string::npos) << "every error was the window's: " << line;
    EXPECT_FALSE(std::filesystem::exists(program.file("quarn3d.crash")));
}

TEST(desktop_taken, a_window_another_program_destroys_ends_the_game_in_order_every_time) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    program_copy_t program;
    program.add_build_plugins();
    for (int run = 0; run < RUNS && !::testing::Test::HasFatalFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1) + (run % 2 ? ", full screen" : ", in a window"));
        lose_at_the_main_menu(program, run % 2 ? FULL_SCREEN : IN_A_WINDOW, SCREEN_WIDTH, SCREEN_HEIGHT,
                              loss_t::WINDOW_DESTROYED);
    }
}

TEST(desktop_taken, a_scaled_full_screen_whose_window_or_display_goes_ends_the_game_in_order_every_time) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    // Which thread meets the loss first varies from run to run.
    constexpr int SCALED_RUNS = 6;
    program_copy_t program;
    program.add_build_plugins();
    for (int run = 0; run < SCALED_RUNS && !::testing::Test::HasFatalFailure(); ++run) {
        const loss_t loss = run % 2 ? loss_t::WINDOW_DESTROYED : loss_t::SERVER_STOPPED;
        SCOPED_TRACE("run " + std::to_string(run + 1) +
                     (loss == loss_t::SERVER_STOPPED ? ", the server stopped" : ", the window destroyed"));
        lose_at_the_main_menu(program, FULL_SCREEN_WIDE, FULL_SCREEN_WIDE.width, FULL_SCREEN_WIDE.height, loss);
    }
}

}  // namespace
}  // namespace quarn::test
