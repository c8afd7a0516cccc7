// The game in windows of other shapes than 4:3 on a desktop, worked as a person works
// it (virtual_desktop.h: Xvfb, openbox, XTest, the real clock): in a window of
// 1280 x 720 the main menu's title keeps the 4:3 picture's shape in the middle of the
// window and a click on each entry of the main menu opens that entry; the console
// then switches the mode five times in a row (1024 x 768, 640 x 480, 1280 x 720,
// 1000 x 600, 800 x 700) and once more to 1000 x 600, each switch sizing the window,
// and there too the title keeps its shape and each entry opens where it is clicked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "desktop_game.h"
#include "menu_entries.h"
#include "picture_checks.h"

namespace quarn::test {
namespace {

using contactsheet::picture_t;
using std::chrono::seconds;

// A desktop that holds a window of 1280 x 720 with its frame.
constexpr int DESKTOP_WIDTH = 1600, DESKTOP_HEIGHT = 900;

constexpr desktop_mode_t WINDOW_16_9 = {"uset r_fullscreen \"0\"\nuset r_mode \"1280x720x32x0\"\n", 1280, 720,
                                        "[game] graphics up: 1280x720x32 windowed"};

desktop_mode_t window_of(const picture_shape_t &s) { return {nullptr, s.width, s.height, ""}; }

// The frame's draw log of the picture, read again until it is whole.
::testing::AssertionResult frame_of(const program_copy_t &program, int number, logged_frame_t &frame) {
    char name[64];
    snprintf(name, sizeof name, "screenshots/fernwold_%05d.draw", number);
    std::string why = "no draw log";
    for (const auto deadline = std::chrono::steady_clock::now() + seconds(20); std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        if (read_logged_frame(read_file(program.home_file(name)), frame, why) && !frame.texts.empty())
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << why;
}

class shaped_game_t {
public:
    shaped_game_t() : desktop(DESKTOP_WIDTH, DESKTOP_HEIGHT, true), player(desktop, program, game, WINDOW_16_9) {
        if (!desktop.running()) return;
        program.add_build_plugins();
        program.fresh_user_folders();
        program.set_home_config(WINDOW_16_9.config);
        // F10's pictures keep the UI, whose texts their draw logs name.
        start_on_desktop(desktop, program, game, {"FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
                         {"-lenv", "g_console=1", "-lenv", "g_screenshot_ui=1"});
    }
    ~shaped_game_t() {
        if (game.signal(SIGTERM)) game.wait_until(std::chrono::steady_clock::now() + seconds(120));
    }

    // The window's picture once it shows the main menu: its links under the scene and
    // its title, the console closed over it (whatever its background hunt shows: a
    // dark wood at dusk as well), the title in its place at the window's size and
    // where the picture before had it: a window just sized holds what was drawn at
    // the size before, at its corner, until the game draws again.
    ::testing::AssertionResult menu_picture(desktop_game_t &in, const picture_shape_t &shape, picture_t &out) {
        pixel_rect_t before;
        return in.wait_for("the main menu", seconds(60), [&](const picture_t &p) {
            if (!links_shown(p)) return ::testing::AssertionFailure() << "its links are not under the scene";
            const pixel_rect_t t = menu_title(p, shape), last = before;
            before = t;
            if (t.empty()) return ::testing::AssertionFailure() << "no title";
            if (!title_in_its_place(t, shape))
                return ::testing::AssertionFailure() << "the title is not in its place at the window's size";
            if (std::abs(t.left - last.left) > 1 || std::abs(t.right - last.right) > 1 ||
                std::abs(t.top - last.top) > 1 || std::abs(t.bottom - last.bottom) > 1)
                return ::testing::AssertionFailure() << "the title moved from the picture before";
            out = p;
            return ::testing::AssertionSuccess();
        });
    }
    // A mode switched to from the console; the player in the window of its size.
    ::testing::AssertionResult switch_to(const picture_shape_t &shape, std::unique_ptr<desktop_game_t> &in,
                                         desktop_mode_t &mode) {
        ::testing::AssertionResult step = player.console_key();
        if (!step) return step;
        const std::string line = "g_mode gl default " + shape.name() + "x32x0 0";
        const size_t from = program.log().size();
        player.type(line);
        desktop.type_key("Return");
        if (!(step = player.wait_for_log(line, seconds(60), from))) return step;
        if (!(step = player.console_key())) return step;
        mode = window_of(shape);
        in = std::make_unique<desktop_game_t>(desktop, program, game, mode);
        return ::testing::AssertionSuccess();
    }
    // Each entry of the main menu clicked where the window shows it opens its screen,
    // which F10's frame draws; Escape, twice, goes back.
    void click_each_entry(desktop_game_t &in, const std::vector<menu_entry_t> &entries, const picture_shape_t &shape) {
        // Counted from the window's corner, where the pointer stands in a band above a
        // taller picture's box: the main menu is looked at with the pointer on an entry.
        picture_t menu;
        ASSERT_TRUE(menu_picture(in, shape, menu));
        in.home_cursor();
        for (const menu_entry_t &e : entries) {
            SCOPED_TRACE("'" + e.name + "' at " + shape.name());
            if (&e != &entries.front()) {
                ASSERT_TRUE(menu_picture(in, shape, menu));
            }
            in.click({e.left, e.bottom, e.right, e.top});
            bool opened = false;
            // The screen comes a frame or a few after the click: pictures until it shows.
            for (int tries = 0; tries < 10 && !opened; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                int number = -1;
                ASSERT_TRUE(in.picture(number));
                logged_frame_t frame;
                ASSERT_TRUE(frame_of(program, number, frame));
                for (const std::string &text : e.opens) opened |= frame.text(text) != nullptr;
            }
            EXPECT_TRUE(opened) << "the screen the entry opens (\"" << e.opens[0] << "\") never showed";
            desktop.type_key("Escape");
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            desktop.type_key("Escape");
        }
        EXPECT_TRUE(menu_picture(in, shape, menu)) << "back to the main menu";
    }

    virtual_desktop_t desktop;
    program_copy_t program;
    child_process_t game;
    desktop_game_t player;
};

TEST(desktop_shape, in_windows_of_other_shapes_the_menu_keeps_its_shape_and_each_entry_opens_where_clicked) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    std::string why;
    const std::vector<menu_entry_t> entries = main_menu_entries(why);
    ASSERT_FALSE(entries.empty()) << why;
    shaped_game_t g;
    ASSERT_TRUE(g.desktop.running()) << g.desktop.error();
    ASSERT_TRUE(g.game.started()) << g.game.error();
    ASSERT_TRUE(g.player.main_menu());
    picture_t wide;
    ASSERT_TRUE(g.menu_picture(g.player, SHAPE_16_9, wide));
    g.click_each_entry(g.player, entries, SHAPE_16_9);

    // The five switches in a row, the 4:3 picture's title among them.
    std::unique_ptr<desktop_game_t> in;
    desktop_mode_t mode{};
    double reference = 0.0;
    for (const picture_shape_t &shape : {SHAPE_4_3, SHAPE_640, SHAPE_16_9, SHAPE_5_3, SHAPE_TALL}) {
        SCOPED_TRACE(shape.name());
        ASSERT_TRUE(g.switch_to(shape, in, mode));
        picture_t p;
        ASSERT_TRUE(g.menu_picture(*in, shape, p));
        if (shape.width == SHAPE_4_3.width) {
            const pixel_rect_t t = menu_title(p, shape);
            ASSERT_FALSE(t.empty()) << "no title in the 4:3 window";
            reference = double(t.width()) / double(t.height());
            EXPECT_TRUE(title_keeps_its_shape(wide, SHAPE_16_9, reference)) << "the window of the start";
        }
        EXPECT_TRUE(title_keeps_its_shape(p, shape, reference));
    }
    g.click_each_entry(*in, entries, SHAPE_TALL);
    ASSERT_TRUE(g.switch_to(SHAPE_5_3, in, mode));
    picture_t p;
    ASSERT_TRUE(g.menu_picture(*in, SHAPE_5_3, p));
    EXPECT_TRUE(title_keeps_its_shape(p, SHAPE_5_3, reference));
    g.click_each_entry(*in, entries, SHAPE_5_3);
}

}  // namespace
}  // namespace quarn::test
