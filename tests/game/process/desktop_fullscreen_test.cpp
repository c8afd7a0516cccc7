// Full screen on a desktop, at every mode the launcher offers and on screens of other
// sizes than the picture: the game runs on a virtual X server of the test's own with a
// window manager, a desktop background, a panel and another program's window
// (virtual_desktop_t::show_desktop), on the real clock, worked through the X test
// extension. At each mode (the first chosen at the start, the others switched to from
// the console with "g_mode", which gives the same as the mode chosen at the start) the
// whole screen is read: the game's window covers it, the picture as large as fits and
// centred, black bands beside it, nothing of the desktop or of another window showing
// while the game has the focus; the main menu's title keeps its shape on the screen
// (its width over its height within 5 % of the title's in a 4:3 picture, F10's at 800 x
// 600); another window activated shows in front of the game, and the game activated
// again covers the screen, F10 taking a picture of the mode's size and the console
// running a line. One game a screen: its start and its modes share the checks.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "desktop_game.h"
#include "picture_checks.h"

namespace quarn::test {
namespace {

using contactsheet::picture_t;
using std::chrono::seconds;

struct tried_mode_t {
    int width, height;
    const char *word;  // the console line typed at the mode: letters only
};

// What a mode showed: its title's shape on the screen, and F10's at 800 x 600.
struct shapes_t {
    std::vector<std::pair<std::string, double>> on_screen;
    double reference = 0.0;
};

// One mode: the game covers the screen; another window comes in front and the game
// covers it again once activated; F10 and the console work.
void check_mode(virtual_desktop_t &desktop, program_copy_t &program, child_process_t &game,
                const desktop_mode_t &mode, const tried_mode_t &m, shapes_t &shapes) {
    desktop_game_t player(desktop, program, game, mode);
    picture_t covered;
    ASSERT_TRUE(player.wait_for_screen("the main menu over the whole screen", seconds(180), [&](const picture_t &s) {
        if (!desktop.has_focus(mode.width, mode.height))
            return ::testing::AssertionFailure() << "the game does not have the focus";
        ::testing::AssertionResult r = covers_the_screen(s, mode);
        if (r) covered = s;
        return r;
    }));
    // The title as the screen shows it: the picture at the size it is shown.
    const screen_rect_t shown = picture_in_window(mode.width, mode.height, m.width, m.height);
    shapes.on_screen.emplace_back(std::to_string(m.width) + "x" + std::to_string(m.height),
                                  title_shape(back_to_picture_size(covered, shown, shown.width, shown.height)));

    ASSERT_TRUE(desktop.activate_other_window());
    EXPECT_TRUE(player.wait_for_screen("another window in front of the game", seconds(30), [&](const picture_t &s) {
        return other_window_in_front(desktop, s);
    }));
    ASSERT_TRUE(desktop.activate_window(mode.width, mode.height));
    EXPECT_TRUE(player.wait_for_screen("the game over the whole screen again", seconds(60), [&](const picture_t &s) {
        if (!desktop.has_focus(mode.width, mode.height))
            return ::testing::AssertionFailure() << "the game does not have the focus";
        return covers_the_screen(s, mode);
    }));

    EXPECT_TRUE(desktop.pointer_captured()) << "the pointer is held by the game";
    picture_t shot;
    ASSERT_TRUE(player.screenshot(shot));
    EXPECT_EQ(shot.width, uint32_t(m.width)) << "F10's picture is the picture drawn";
    EXPECT_EQ(shot.height, uint32_t(m.height));
    EXPECT_GT(title_shape(shot), 0.0) << "F10's picture shows the main menu's title, as the player sees it";
    if (m.width == 800 && m.height == 600) shapes.reference = title_shape(shot);
    EXPECT_TRUE(player.console_line(m.word));
}

void play_full_screen(int screen_width, int screen_height, const std::vector<tried_mode_t> &modes) {
    virtual_desktop_t desktop(screen_width, screen_height, true);
    ASSERT_TRUE(desktop.running()) << desktop.error();
    ASSERT_TRUE(desktop.show_desktop());
    ASSERT_TRUE(desktop.activate_other_window());
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    const std::string first = std::to_string(modes[0].width) + "x" + std::to_string(modes[0].height);
    program.set_home_config("uset r_mode \"" + first + "x32x0\"\n");
    child_process_t game;
    // F10's pictures show the UI, as the player sees it.
    ASSERT_TRUE(start_on_desktop(desktop, program, game, {}, {"-lenv", "g_console=1", "g_screenshot_ui=1"}))
        << game.error();
    const std::string up = "[game] graphics up: " + first + "x32 fullscreen";
    desktop_mode_t mode{nullptr, screen_width, screen_height, up.c_str(), modes[0].width, modes[0].height};
    {
        desktop_game_t player(desktop, program, game, mode);
        ASSERT_TRUE(player.main_menu());
    }
    shapes_t shapes;
    for (size_t i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE(std::to_string(modes[i].width) + "x" + std::to_string(modes[i].height));
        if (i > 0) {
            desktop_game_t player(desktop, program, game, mode);
            ASSERT_TRUE(player.console_command("g_mode gl default " + std::to_string(modes[i].width) + "x" +
                                               std::to_string(modes[i].height) + "x32x0 1"));
            mode.picture_width = modes[i].width;
            mode.picture_height = modes[i].height;
        }
        check_mode(desktop, program, game, mode, modes[i], shapes);
        if (::testing::Test::HasFatalFailure()) break;
    }
    ASSERT_GT(shapes.reference, 0.0) << "no title in F10's picture at 800 x 600";
    for (const auto &[name, shape] : shapes.on_screen)
        EXPECT_NEAR(shape, shapes.reference, shapes.reference * 0.05)
            << "the title's width over its height at " << name << " on the screen, against "
            << shapes.reference << " in the 4:3 picture";

    ASSERT_TRUE(game.signal(SIGTERM));
    ASSERT_TRUE(game.wait_until(std::chrono::steady_clock::now() + seconds(120))) << "SIGTERM did not end the game";
    EXPECT_EQ(game.exit_code, 0) << read_file(program.file("err.txt"));
    EXPECT_TRUE(lines_in_order(program.log(), {"[sys] windows on the 'x11' video driver", up}));
}

// A screen of 1280 x 900: 1280 x 720 chosen at the start shows between bands above and
// below, unscaled; 800 x 600 and 1024 x 768 scaled beside bands.
TEST(desktop_fullscreen, on_a_screen_of_1280x900_every_mode_covers_it_and_gives_way_to_another_window) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    play_full_screen(1280, 900, {{1280, 720, "wide"}, {800, 600, "small"}, {1024, 768, "large"}});
}

// A screen of 1920 x 1080: 800 x 600 chosen at the start, 1280 x 720 scaled over the
// whole screen, 1024 x 768 beside bands.
TEST(desktop_fullscreen, on_a_screen_of_1920x1080_every_mode_covers_it_and_gives_way_to_another_window) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    play_full_screen(1920, 1080, {{800, 600, "small"}, {1280, 720, "wide"}, {1024, 768, "large"}});
}

}  // namespace
}  // namespace quarn::test
