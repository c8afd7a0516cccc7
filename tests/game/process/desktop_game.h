#pragma once
// The game on a test's own desktop (virtual_desktop.h), as a player sees and works it:
// how it shows itself (in a window or full screen), the layouts' rectangles a player
// clicks, what tells the screens apart in the window's picture, and the game started
// with its log and window at hand.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "kernel/program_run.h"
#include "picture.h"
#include "picture_checks.h"
#include "support/child_process.h"
#include "virtual_desktop.h"

namespace quarn::test {

constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;

// How the game shows itself on the desktop: the home's configuration, the size of the
// game's window and the log's line for it, and the size of the picture the window
// shows when it is not the window's (full screen on a screen of another size: the
// picture scaled over the screen, its shape kept, black bands beside it).
struct desktop_mode_t {
    const char *config;  // null: none, the game's defaults
    int width, height;
    const char *graphics_up;
    int picture_width = 0, picture_height = 0;  // 0: the window's

    int picture_w() const { return picture_width > 0 ? picture_width : width; }
    int picture_h() const { return picture_height > 0 ? picture_height : height; }
};
// A window smaller than the screen, so that it lies inside it and the UI's layout
// (1024 x 768 units) is scaled to it.
constexpr desktop_mode_t IN_A_WINDOW = {"uset r_fullscreen \"0\"\nuset r_mode \"800x600x32x0\"\n", 800, 600,
                                        "[game] graphics up: 800x600x32 windowed"};
// The defaults of a first start: full screen in 1024 x 768, on a screen of that size.
constexpr desktop_mode_t FULL_SCREEN = {nullptr, 1024, 768, "[game] graphics up: 1024x768x32 fullscreen"};
// The same on a wide screen of 1920 x 1080: the window over the screen, the picture
// scaled to 1440 x 1080 between black bands.
constexpr desktop_mode_t FULL_SCREEN_WIDE = {nullptr, 1920, 1080, "[game] graphics up: 1024x768x32 fullscreen",
                                             1024, 768};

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

// The main menu's two links, drawn across the scene's bottom edge into the black band
// beneath it, the band black between them: no other screen draws there.
bool links_shown(const contactsheet::picture_t &p);
// The main menu over its background hunt: its links, its entries' labels (one lit
// yellow under the pointer at most), the scene textured and lit.
::testing::AssertionResult main_menu_shown(const contactsheet::picture_t &p);
bool play_menu_shown(const contactsheet::picture_t &p);
bool help_shown(const contactsheet::picture_t &p);
// The hunt: the HUD's texts in the band above the scene, whose first rows stay black,
// over the scene drawn.
bool hunt_shown(const contactsheet::picture_t &p);

// ---- full screen ----

// The picture shown scaled in the rectangle of the screen, at its own size again: each
// of its pixels the screen's that shows its middle. The checks made for pictures as the
// game draws them read it.
contactsheet::picture_t back_to_picture_size(const contactsheet::picture_t &screen, const screen_rect_t &shown,
                                             int width, int height);

// Whether the pixel (red, green, blue) is of the colour (0xRRGGBB) exactly.
bool has_colour(const uint8_t *pixel, uint32_t colour);

// The game's window over the whole screen: the picture where picture_in_window puts it,
// every other pixel black, no pixel anywhere of the desktop's background or panel or of
// another program's window (virtual_desktop_t's colours); and the picture, at its own
// size again, as check accepts it.
::testing::AssertionResult covers_the_screen(
    const contactsheet::picture_t &screen, const desktop_mode_t &mode,
    const std::function<::testing::AssertionResult(const contactsheet::picture_t &)> &check = main_menu_shown);
// Another program's window shown over the game, where the window manager put it: every
// pixel of it its own colour.
::testing::AssertionResult other_window_in_front(virtual_desktop_t &desktop, const contactsheet::picture_t &screen);
// The main menu's title (the game's name, in its yellow, above the entries): its width
// over its height in the picture's pixels, read inside its box of the layout; 0 when
// no title shows.
double title_shape(const contactsheet::picture_t &picture);

bool have_xvfb();

// Where a picture lies in a window that shows it scaled with its shape kept: as large
// as fits, centred; the whole window when the sizes agree.
screen_rect_t picture_in_window(int window_width, int window_height, int picture_width, int picture_height);

// Starts the game on the desktop (DISPLAY), with nothing of a scripted run and no other
// display: the environment's changes and the arguments given come on top.
bool start_on_desktop(const virtual_desktop_t &desktop, program_copy_t &program, child_process_t &game,
                      const std::vector<std::string> &environment = {}, const std::vector<std::string> &args = {});

// The game started on the desktop, as the test sees and works it.
class desktop_game_t {
public:
    desktop_game_t(virtual_desktop_t &desktop, program_copy_t &program, child_process_t &game,
                   const desktop_mode_t &mode)
        : m_desktop(desktop), m_program(program), m_game(game), m_mode(mode) {}

    // Waits until the window shows what check accepts (on_each sees every picture
    // before): the picture the window shows, at its own size (back_to_picture_size);
    // fails when the game ends first or the deadline passes, with what the check said
    // of the last picture.
    ::testing::AssertionResult wait_for(const char *what, std::chrono::seconds limit,
                                        const std::function<::testing::AssertionResult(const contactsheet::picture_t &)> &check,
                                        const std::function<void(const contactsheet::picture_t &)> &on_each = nullptr);
    ::testing::AssertionResult wait_for(const char *what, std::chrono::seconds limit,
                                        bool (*shown)(const contactsheet::picture_t &));
    // Waits until the log holds the line (its start); from_line: lines before that
    // index are not looked at.
    ::testing::AssertionResult wait_for_log(const std::string &line, std::chrono::seconds limit,
                                            size_t from_line = 0);
    // Waits until the whole screen shows what check accepts; fails as wait_for does.
    ::testing::AssertionResult wait_for_screen(
        const char *what, std::chrono::seconds limit,
        const std::function<::testing::AssertionResult(const contactsheet::picture_t &)> &check);
    // Waits until the condition holds; fails when the game ends first or the deadline
    // passes.
    ::testing::AssertionResult wait_until(const char *what, std::chrono::seconds limit,
                                          const std::function<bool()> &condition);

    // Waits for the main menu over its background hunt, past the start screen (a key
    // ends it).
    ::testing::AssertionResult main_menu();

    // From the main menu a new player's road into round 1 until the hunt shows: "play",
    // the help pages' "back", "normal", a key on the loading screen, one on the
    // round's intro.
    ::testing::AssertionResult into_round_1();

    // Moves the mouse until the game's cursor stands at the middle of the layout's
    // rectangle (in the reference screen's box in the picture), then clicks the left
    // button. The cursor starts at the middle of the picture and moves a pixel of the
    // picture a count.
    void click(const ui_rect_t &r);

    // Puts the game's cursor in the picture's top left corner, from where click
    // counts: the mouse moved far up and to the left, where the cursor stops at the
    // picture's edges (a picture of another size, the cursor's place unknown).
    void home_cursor();

    // ---- the console and F10 (a game started with "-lenv g_console=1") ----
    // Types the text on the server's keyboard: small letters, digits, blanks and '_'.
    void type(const std::string &text);
    // The console's key opens or closes the console, which the log tells. Each press
    // waits for it: two presses the game reads in one frame count once.
    ::testing::AssertionResult console_key();
    // A line typed into the console (opened and closed by its key) runs: the line is a
    // word no command has, which the log then names.
    ::testing::AssertionResult console_line(const std::string &word);
    // A line typed into the console runs, as the log tells by its echo.
    ::testing::AssertionResult console_command(const std::string &line);
    // F10 takes the next picture (numbered by the pictures the log tells written); its
    // number. screenshot(): the picture itself, read.
    ::testing::AssertionResult picture(int &number);
    ::testing::AssertionResult screenshot(contactsheet::picture_t &out);

    const screen_rect_t &window() const { return m_window; }
    // What the game's end said: its exit code, standard error and log.
    std::string ended();

private:
    // The line typed into the console, opened and closed by its key, and the log line
    // that tells it ran.
    ::testing::AssertionResult console_run(const std::string &line, const std::string &logged);
    // The log's last lines, which say where the game stood when a wait failed.
    std::string log_end() const;
    virtual_desktop_t &m_desktop;
    program_copy_t &m_program;
    child_process_t &m_game;
    const desktop_mode_t &m_mode;
    screen_rect_t m_window;
    bool m_cursor_known = false;
    int m_cursor_x = 0, m_cursor_y = 0;
};

}  // namespace quarn::test
