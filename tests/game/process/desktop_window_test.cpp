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

#include "kernel/program_run.h"
#include "picture_checks.h"
#include "support/child_process.h"
#include "virtual_desktop.h"

namespace quarn::test {
namespace {

using contactsheet::picture_t;
using steady = std::chrono::steady_clock;

constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;

// How the game shows itself on the desktop: the home's configuration, the size of the
// game's window and the log's line for it.
struct desktop_mode_t {
    const char *config;  // null: none, the game's defaults
    int width, height;
    const char *graphics_up;
};
// A window smaller than the screen, so that it lies inside it and the UI's layout
// (1024 x 768 units) is scaled to it.
constexpr desktop_mode_t IN_A_WINDOW = {"uset r_fullscreen \"0\"\nuset r_mode \"800x600x32x0\"\n", 800, 600,
                                        "[game] graphics up: 800x600x32 windowed"};
// The defaults of a first start: full screen in 1024 x 768.
constexpr desktop_mode_t FULL_SCREEN = {nullptr, 1024, 768, "[game] graphics up: 1024x768x32 fullscreen"};

// Rectangles of the layouts (data/builtin/ui/*.esc): UI units, y upward from the
// bottom edge.
struct ui_rect_t {
    float left, bottom, right, top;
};
// mmain.esc: the entries, "play" first, and the two links beneath them.
constexpr ui_rect_t MENU_ENTRIES[] = {{384, 440, 640, 480}, {384, 392, 640, 432}, {384, 344, 640, 384},
                                      {384, 296, 640, 336}, {384, 248, 640, 288}, {384, 200, 640, 240}};
constexpr ui_rect_t MENU_LINKS[] = {{8, 40, 320, 64}, {704, 40, 1016, 64}};
// mhelp.esc: the help pages' "back".
constexpr ui_rect_t HELP_BACK = {92, 120, 292, 160};
// mplay.esc: "normal", "expert", "help" and "back".
constexpr ui_rect_t PLAY_BUTTONS[] = {
    {392, 440, 632, 480}, {392, 384, 632, 424}, {392, 300, 632, 340}, {392, 200, 632, 240}};
// ghud.esc: the kill counter, the round, the clock and the score, in the band above
// the scene.
constexpr ui_rect_t HUD_TOP[] = {
    {20, 716, 180, 752}, {200, 716, 420, 752}, {442, 716, 582, 752}, {804, 716, 1004, 752}};
// Beside the main menu's title and entries: the upper scene (mostly sky) at both sides
// and the ground across the bottom of the scene.
constexpr ui_rect_t MENU_SKY[] = {{16, 600, 240, 708}, {784, 600, 1008, 708}};
constexpr ui_rect_t MENU_GROUND = {16, 68, 1008, 188};

pixel_rect_t pixels(const picture_t &p, const ui_rect_t &r) {
    return ui_pixels(r.left, r.bottom, r.right, r.top, p.width, p.height);
}

uint32_t count(const picture_t &p, pixel_rect_t r, const std::function<bool(const uint8_t *)> &pass) {
    r = r.within(p);
    uint32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) n += pass(p.at(uint32_t(x), uint32_t(y)));
    return n;
}

bool lit(const uint8_t *c) { return c[0] || c[1] || c[2]; }
// The white of the menus' texts: bright and grey.
bool text_white(const uint8_t *c) {
    const int low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
    return low >= 180 && high - low <= 40;
}

// The yellow of the entry under the pointer.
bool text_yellow(const uint8_t *c) { return c[0] >= 180 && c[1] >= 180 && c[2] <= 120; }

// A button's label, centred in it in that colour (white unless another is asked): its
// middle shows the strokes of text (1 % of the middle three fifths of its width and
// half of its height).
bool label_shown(const picture_t &p, const ui_rect_t &button, bool (*colour)(const uint8_t *) = text_white) {
    const float w = button.right - button.left, h = button.top - button.bottom;
    const pixel_rect_t middle =
        pixels(p, {button.left + w / 5, button.bottom + h / 4, button.right - w / 5, button.top - h / 4});
    return count(p, middle, colour) * 100 >= uint32_t(middle.width() * middle.height());
}

// The main menu's two links, drawn across the scene's bottom edge into the black band
// beneath it, the band black between them: no other screen draws there.
bool links_shown(const picture_t &p) {
    const pixel_rect_t view = scene_viewport(p.width, p.height);
    for (const ui_rect_t &link : MENU_LINKS) {
        pixel_rect_t r = pixels(p, link);
        r.top = view.bottom;
        if (count(p, r, lit) < 20) return false;
    }
    const pixel_rect_t between{pixels(p, MENU_LINKS[0]).right + 8, view.bottom, pixels(p, MENU_LINKS[1]).left - 8,
                               int32_t(p.height) - int32_t(p.height) / 24};
    return count(p, between, lit) == 0;
}

::testing::AssertionResult main_menu_shown(const picture_t &p) {
    if (!links_shown(p))
        return ::testing::AssertionFailure() << "no main menu: its links are not in the band beneath the scene";
    const pixel_rect_t view = scene_viewport(p.width, p.height);
    if (count(p, pixel_rect_t{0, 0, int32_t(p.width), view.top}, lit) != 0)
        return ::testing::AssertionFailure() << "the band above the scene is not black";
    // The entries' labels, white; the one under the pointer (the pointer stands in the
    // middle of the window at the start), lit yellow.
    int lit_entries = 0;
    for (const ui_rect_t &entry : MENU_ENTRIES) {
        if (label_shown(p, entry)) continue;
        if (label_shown(p, entry, text_yellow) && ++lit_entries == 1) continue;
        return ::testing::AssertionFailure() << "the entry at " << entry.left << "," << entry.bottom
                                             << " shows no label" << (lit_entries > 1 ? " (a second one lit)" : "");
    }
    std::vector<pixel_rect_t> sky;
    for (const ui_rect_t &r : MENU_SKY) sky.push_back(pixels(p, r));
    return textured_and_lit(p, sky, {pixels(p, MENU_GROUND)});
}

// A dialog button's white label on its dark fill: in the middle of the button (as
// label_shown) 1 % of the pixels are strokes, grey to white and 80 levels of luma
// above the middle's median, the fill. Strokes a pixel or two wide are blended with
// the fill, so in a small window they stay below the menus' white; against a uniform
// bright picture (the loading screen's snow) nothing stands out.
bool button_label_shown(const picture_t &p, const ui_rect_t &button) {
    const float w = button.right - button.left, h = button.top - button.bottom;
    const pixel_rect_t middle =
        pixels(p, {button.left + w / 5, button.bottom + h / 4, button.right - w / 5, button.top - h / 4}).within(p);
    const auto luma = [](const uint8_t *c) { return (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000; };
    std::vector<int> lumas;
    for (int32_t y = middle.top; y < middle.bottom; ++y)
        for (int32_t x = middle.left; x < middle.right; ++x) lumas.push_back(luma(p.at(uint32_t(x), uint32_t(y))));
    if (lumas.empty()) return false;
    std::nth_element(lumas.begin(), lumas.begin() + std::ptrdiff_t(lumas.size() / 2), lumas.end());
    const int fill = lumas[lumas.size() / 2];
    const uint32_t strokes = count(p, middle, [&](const uint8_t *c) {
        const int low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
        return low >= 120 && high - low <= 48 && luma(c) >= fill + 80;
    });
    return strokes * 100 >= uint32_t(middle.width() * middle.height());
}

bool play_menu_shown(const picture_t &p) {
    for (const ui_rect_t &button : PLAY_BUTTONS)
        if (!button_label_shown(p, button)) return false;
    return !links_shown(p);
}

bool help_shown(const picture_t &p) {
    return button_label_shown(p, HELP_BACK) && !links_shown(p) && !play_menu_shown(p);
}

// The hunt: the HUD's texts in the band above the scene, whose first rows stay black
// (the loading screen's picture fills the window; the round's intro leaves the band
// empty), over the scene drawn (the round fades in from black).
bool hunt_shown(const picture_t &p) {
    const pixel_rect_t view = scene_viewport(p.width, p.height);
    if (count(p, pixel_rect_t{0, 0, int32_t(p.width), view.top / 4}, lit) != 0) return false;
    uint32_t texts = 0;
    for (const ui_rect_t &r : HUD_TOP) {
        pixel_rect_t band = pixels(p, r);
        band.bottom = std::min(band.bottom, view.top);
        texts += count(p, band, lit) >= 10;
    }
    const region_stats_t scene = region_stats(p, view);
    return texts >= 3 && scene.luma_mean >= 25.0 && scene.luma_deviation >= 8.0;
}

// The game started on the desktop, as the test sees and works it.
class desktop_game_t {
public:
    desktop_game_t(virtual_desktop_t &desktop, program_copy_t &program, child_process_t &game,
                   const desktop_mode_t &mode)
        : m_desktop(desktop), m_program(program), m_game(game), m_mode(mode) {}

    // Waits until the window shows what check accepts (on_each sees every picture
    // before); fails when the game ends first or the deadline passes, with what the
    // check said of the last picture.
    ::testing::AssertionResult wait_for(const char *what, std::chrono::seconds limit,
                                        const std::function<::testing::AssertionResult(const picture_t &)> &check,
                                        const std::function<void(const picture_t &)> &on_each = nullptr) {
        const auto deadline = steady::now() + limit;
        std::string last = "the window never showed";
        while (steady::now() < deadline) {
            if (m_game.ended()) return ::testing::AssertionFailure() << "the game ended before " << what << ended();
            if (m_window.width == 0 && !m_desktop.find_window(m_mode.width, m_mode.height, m_window)) {
                wait_a_little();
                continue;
            }
            picture_t p;
            if (m_desktop.read_window(m_window, p)) {
                if (on_each) on_each(p);
                const ::testing::AssertionResult r = check(p);
                if (r) return r;
                last = r.message();
            }
            wait_a_little();
        }
        return ::testing::AssertionFailure() << what << " did not show within " << limit.count() << " s: " << last;
    }
    ::testing::AssertionResult wait_for(const char *what, std::chrono::seconds limit,
                                        bool (*shown)(const picture_t &)) {
        return wait_for(what, limit, [shown](const picture_t &p) {
            return shown(p) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "not yet";
        });
    }

    // Waits until the log holds the line (its start).
    ::testing::AssertionResult wait_for_log(const std::string &line, std::chrono::seconds limit) {
        const auto deadline = steady::now() + limit;
        while (steady::now() < deadline) {
            for (const std::string &l : m_program.log())
                if (l.rfind(line, 0) == 0) return ::testing::AssertionSuccess();
            if (m_game.ended())
                return ::testing::AssertionFailure() << "the game ended before \"" << line << "\"" << ended();
            wait_a_little();
        }
        return ::testing::AssertionFailure() << "no \"" << line << "\" in the log within " << limit.count() << " s";
    }

    // Moves the mouse until the game's cursor stands at the middle of the layout's
    // rectangle, then clicks the left button. The cursor starts at the middle of the
    // window and moves a window pixel a count.
    void click(const ui_rect_t &r) {
        const int x = int(std::lround((r.left + r.right) / 2 * float(m_window.width) / 1024.0f));
        const int y = int(std::lround((768.0f - (r.bottom + r.top) / 2) * float(m_window.height) / 768.0f));
        if (!m_cursor_known) {
            m_cursor_x = m_window.width / 2;
            m_cursor_y = m_window.height / 2;
            m_cursor_known = true;
        }
        m_desktop.move_mouse(x - m_cursor_x, y - m_cursor_y);
        m_cursor_x = x;
        m_cursor_y = y;
        m_desktop.click_button(1);
    }

    const screen_rect_t &window() const { return m_window; }

private:
    // The screen's file and the log are looked at again after a tenth of a second.
    static void wait_a_little() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

    std::string ended() {
        std::string log;
        for (const std::string &l : m_program.log()) log += "\n  " + l;
        return " (exit code " + std::to_string(m_game.exit_code) + "): " + read_file(m_program.file("err.txt")) + log;
    }

    virtual_desktop_t &m_desktop;
    program_copy_t &m_program;
    child_process_t &m_game;
    const desktop_mode_t &m_mode;
    screen_rect_t m_window;
    bool m_cursor_known = false;
    int m_cursor_x = 0, m_cursor_y = 0;
};

bool have_xvfb() { return std::filesystem::exists("/usr/bin/Xvfb"); }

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
