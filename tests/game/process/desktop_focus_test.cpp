// The game on a desktop whose window manager takes the keyboard's focus away and gives
// it back, as a player's Alt+Tab, minimise and restore, or another program's window
// coming forward do. The program runs on a virtual X server of the test's own with a
// window manager (virtual_desktop.h), on the real clock, its input the server's keyboard
// and mouse worked through the X test extension. After each way of losing the focus
// and getting it back, in the main menu (full screen, as a first start opens it) and in
// a hunt (in a window): F10 takes a picture, the console's key opens the console and a
// line typed there runs, the wheel and a mouse button run what the console bound to
// them, and in the hunt the arrows turn the hunter and the mouse looks; a key held as
// the focus left is let go (a letter in the console's line not repeating once the
// focus is back, the hunter not turning on), and in the hunt the pointer is captured only while the window has the
// focus. A mode switched to from the console while the game runs sizes the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "desktop_game.h"
#include "picture_checks.h"

namespace quarn::test {
namespace {

using contactsheet::picture_t;
using std::chrono::seconds;

// What a full-screen game's screen shows while the focus is away: the desktop (its
// background over most of the screen, where the game was), or another program's window
// in front of the game; the panel either way, the game lying behind it.
::testing::AssertionResult desktop_shows(virtual_desktop_t &, const picture_t &screen) {
    uint32_t background = 0;
    for (uint32_t y = 0; y < screen.height; ++y)
        for (uint32_t x = 0; x < screen.width; ++x)
            background += has_colour(screen.at(x, y), virtual_desktop_t::DESKTOP_COLOUR);
    if (background * 2 < screen.width * screen.height)
        return ::testing::AssertionFailure() << "the desktop does not show where the game was: " << background
                                             << " pixels of its background";
    if (!has_colour(screen.at(screen.width / 2, screen.height - 1), virtual_desktop_t::PANEL_COLOUR))
        return ::testing::AssertionFailure() << "the panel does not show";
    return ::testing::AssertionSuccess();
}
::testing::AssertionResult other_window_shows(virtual_desktop_t &desktop, const picture_t &screen) {
    ::testing::AssertionResult front = other_window_in_front(desktop, screen);
    if (!front) return front;
    if (!has_colour(screen.at(screen.width / 2, screen.height - 1), virtual_desktop_t::PANEL_COLOUR))
        return ::testing::AssertionFailure() << "the panel does not show over the game without the focus";
    return ::testing::AssertionSuccess();
}

// A way the window loses the keyboard and gets it back.
struct focus_change_t {
    const char *name;  // also the console line typed after it: letters only
    bool (*leave)(virtual_desktop_t &, const desktop_mode_t &);
    bool (*come_back)(virtual_desktop_t &, const desktop_mode_t &);
    // The focus stays on the window while another program holds the keyboard (a
    // screen locker's grab): nothing on the desktop shows when the game has heard.
    bool focus_stays = false;
    // What the screen shows meanwhile of a game full screen (none: the locker's own).
    ::testing::AssertionResult (*while_away)(virtual_desktop_t &, const picture_t &) = nullptr;
};

const focus_change_t FOCUS_CHANGES[] = {
    {"minimized",
     [](virtual_desktop_t &d, const desktop_mode_t &m) { return d.minimize_window(m.width, m.height); },
     [](virtual_desktop_t &d, const desktop_mode_t &m) { return d.activate_window(m.width, m.height); }, false,
     desktop_shows},
    {"switched",
     [](virtual_desktop_t &d, const desktop_mode_t &) {
         d.switch_windows();
         return true;
     },
     [](virtual_desktop_t &d, const desktop_mode_t &) {
         d.switch_windows();
         return true;
     },
     false, other_window_shows},
    {"another",
     [](virtual_desktop_t &d, const desktop_mode_t &) { return d.activate_other_window(); },
     [](virtual_desktop_t &d, const desktop_mode_t &m) { return d.activate_window(m.width, m.height); }, false,
     other_window_shows},
    {"locked", [](virtual_desktop_t &d, const desktop_mode_t &) { return d.lock_screen(); },
     [](virtual_desktop_t &d, const desktop_mode_t &) {
         d.unlock_screen();
         return true;
     },
     true},
};

// Long enough for the game to have taken what the desktop did, at a few frames a
// second (software drawing under the sanitizers), where nothing shows when it has.
constexpr std::chrono::milliseconds GAME_HEARS{2000};

// The game started on a desktop with a window manager, beside another program's
// window (the one Alt+Tab switches to), with the console at hand and the draw log
// written beside every picture. Full screen the desktop shows its background and its
// panel (virtual_desktop_t::show_desktop), which the game covers while it has the focus.
class focused_game_t {
public:
    focused_game_t(const desktop_mode_t &mode, int screen_width = SCREEN_WIDTH, int screen_height = SCREEN_HEIGHT)
        : m_mode(mode), desktop(screen_width, screen_height, true), player(desktop, program, game, mode) {
        if (!desktop.running()) return;
        if (mode.picture_width > 0) desktop.show_desktop();
        desktop.activate_other_window();
        program.add_build_plugins();
        program.fresh_user_folders();
        if (mode.config) program.set_home_config(mode.config);
        start_on_desktop(desktop, program, game, {"FERNWOLD_SCREENSHOT_DRAW_LOGS=1"}, {"-lenv", "g_console=1"});
    }
    ~focused_game_t() {
        if (game.signal(SIGTERM)) game.wait_until(std::chrono::steady_clock::now() + seconds(120));
    }

    // The camera of the picture's frame: the terrain's model-view (the terrain lies in
    // world coordinates). The draw log is written just after the picture (which the
    // log tells): it is read again until it is whole.
    ::testing::AssertionResult camera_of(int number, std::vector<float> &out) {
        char name[64];
        snprintf(name, sizeof name, "screenshots/fernwold_%05d.draw", number);
        std::string why = "no draw log";
        for (const auto deadline = std::chrono::steady_clock::now() + seconds(20);
             std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
            logged_frame_t frame;
            if (!read_logged_frame(read_file(program.home_file(name)), frame, why)) continue;
            why = "no terrain drawn";
            for (const logged_draw_t &d : frame.draws)
                if (d.effect == "fw_terrain" && d.has_transform) {
                    out.assign(d.model_view, d.model_view + 16);
                    return ::testing::AssertionSuccess();
                }
        }
        return ::testing::AssertionFailure() << name << ": " << why;
    }
    // Commands bound for the test to the wheel and the right button ("mouse3"),
    // privileged so that they run in the menus too.
    ::testing::AssertionResult bind_wheel_and_button() {
        const size_t from = program.log().size();
        ::testing::AssertionResult done = player.console_key();
        // Each line is run before the next key: the console's key runs its command
        // before the screens read the keys of its frame, and would close the console
        // before the Enter let go in that frame submits its line.
        for (const char *line : {"bind_cmd mousewheelup wheelup 1", "bind_cmd mouse3 buttonthree 1"}) {
            if (!done) return done;
            player.type(line);
            desktop.type_key("Return");
            done = player.wait_for_log(line, seconds(60), from);
        }
        return done ? player.console_key() : done;
    }
    // The window loses the focus, and the pointer is let go.
    ::testing::AssertionResult leave(const focus_change_t &change) {
        if (!change.leave(desktop, m_mode)) return ::testing::AssertionFailure() << "no window to leave";
        if (change.focus_stays) {
            std::this_thread::sleep_for(GAME_HEARS);
            return ::testing::AssertionSuccess();
        }
        return player.wait_until("the focus gone", seconds(30), [&] {
            return !desktop.has_focus(m_mode.width, m_mode.height) && !desktop.pointer_captured();
        });
    }
    // The window has the focus again.
    ::testing::AssertionResult come_back(const focus_change_t &change) {
        if (!change.come_back(desktop, m_mode)) return ::testing::AssertionFailure() << "no window to come back to";
        if (change.focus_stays) {
            std::this_thread::sleep_for(GAME_HEARS);
            return ::testing::AssertionSuccess();
        }
        return player.wait_until("the focus back", seconds(30),
                                 [&] { return desktop.has_focus(m_mode.width, m_mode.height); });
    }

    const desktop_mode_t &m_mode;
    virtual_desktop_t desktop;
    program_copy_t program;
    child_process_t game;
    desktop_game_t player;
};

// Whether two cameras look the same way: a turn of the hunter shows in the rotation.
bool same_view(const std::vector<float> &a, const std::vector<float> &b) {
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (std::fabs(a[size_t(row * 4 + col)] - b[size_t(row * 4 + col)]) > 1e-4f) return false;
    return true;
}

// What each place checks after every change: F10's picture, a console line, the wheel
// and the right button running what the console bound to them.
void expect_keys_and_buttons_work(focused_game_t &g, const focus_change_t &change) {
    int picture = 0;
    EXPECT_TRUE(g.player.picture(picture)) << "F10";
    EXPECT_TRUE(g.player.console_line(change.name));
    const size_t from = g.program.log().size();
    g.desktop.turn_wheel(true);
    EXPECT_TRUE(g.player.wait_for_log("[cmd] 'wheelup' - unknown command", seconds(60), from)) << "the wheel";
    g.desktop.click_button(3);
    EXPECT_TRUE(g.player.wait_for_log("[cmd] 'buttonthree' - unknown command", seconds(60), from)) << "the button";
}

// Full screen, as a first start opens it, on a screen wider than the picture: what
// shows while the focus is away is the desktop or the window the focus went to, and
// once it is back the game covers the screen again.
TEST(desktop_focus, in_the_main_menu_keys_text_and_buttons_work_after_every_way_the_focus_goes_and_comes) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    focused_game_t g(FULL_SCREEN_WIDE, FULL_SCREEN_WIDE.width, FULL_SCREEN_WIDE.height);
    ASSERT_TRUE(g.desktop.running()) << g.desktop.error();
    ASSERT_TRUE(g.game.started()) << g.game.error();
    ASSERT_TRUE(g.player.main_menu());
    // Commands bound for the test to the wheel and the right button, privileged so that
    // they run in the menus too.
    ASSERT_TRUE(g.bind_wheel_and_button());
    for (const focus_change_t &change : FOCUS_CHANGES) {
        SCOPED_TRACE(change.name);
        // A letter held in the console's line as the focus goes, let go while it is
        // away: typed, and never repeated once the focus is back. (How often it
        // repeats before the game hears the focus go is the desktop's pace.) Then a
        // letter typed: the line ends with it.
        const size_t from = g.program.log().size();
        ASSERT_TRUE(g.player.console_key());
        g.desktop.press_key("q");
        ASSERT_TRUE(g.leave(change));
        if (change.while_away) {
            EXPECT_TRUE(g.player.wait_for_screen("the game giving way", seconds(30), [&](const picture_t &screen) {
                return change.while_away(g.desktop, screen);
            }));
        }
        g.desktop.release_key("q");
        ASSERT_TRUE(g.come_back(change));
        // Past the line's repeat delay (0.75 s) several times over.
        std::this_thread::sleep_for(seconds(3));
        g.desktop.type_key("x");
        std::this_thread::sleep_for(seconds(2));
        g.desktop.type_key("Return");
        EXPECT_TRUE(g.player.wait_for_log("[cmd] 'q", seconds(60), from));
        const std::vector<std::string> log = g.program.log();
        const auto line = std::find_if(log.begin() + std::ptrdiff_t(std::min(from, log.size())), log.end(),
                                       [](const std::string &l) { return l.rfind("[cmd] 'q", 0) == 0; });
        if (line != log.end()) {
            // "[cmd] 'q...qx' - unknown command"
            const std::string head = "[cmd] '", tail = "x' - unknown command";
            const size_t qs = line->find_first_not_of('q', head.size());
            EXPECT_TRUE(qs > head.size() && qs != std::string::npos && line->substr(qs) == tail)
                << *line << ": the letter held repeats once the focus is back";
        }
        ASSERT_TRUE(g.player.console_key());
        EXPECT_TRUE(g.player.wait_for_screen("the game over the whole screen", seconds(60), [&](const picture_t &screen) {
            return covers_the_screen(screen, FULL_SCREEN_WIDE);
        }));
        expect_keys_and_buttons_work(g, change);
    }
    // The mouse still works the menus: "play" opens the help pages of a new player.
    g.player.click(MENU_ENTRIES[0]);
    EXPECT_TRUE(g.player.wait_for("the help pages", seconds(60), help_shown));
}

// A mode switched to from the console while the game runs ("g_mode") is the window's
// new size: the window takes it, centred as a framed window is, the main menu draws
// over the whole of it, and F10's picture is of that size.
TEST(desktop_focus, a_mode_switched_to_while_running_sizes_the_window_and_the_menu_fills_it) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    focused_game_t g(IN_A_WINDOW);
    ASSERT_TRUE(g.desktop.running()) << g.desktop.error();
    ASSERT_TRUE(g.game.started()) << g.game.error();
    ASSERT_TRUE(g.player.main_menu());
    static constexpr desktop_mode_t SMALLER = {nullptr, 640, 480, ""};
    ASSERT_TRUE(g.player.console_key());
    g.player.type("g_mode gl default 640x480x32x0 0");
    g.desktop.type_key("Return");
    ASSERT_TRUE(g.player.wait_for_log("g_mode gl default 640x480x32x0 0", seconds(60)));
    ASSERT_TRUE(g.player.console_key());
    desktop_game_t resized(g.desktop, g.program, g.game, SMALLER);
    EXPECT_TRUE(resized.wait_for("the main menu in the window of the new size", seconds(60), main_menu_shown));
    screen_rect_t old_size;
    EXPECT_FALSE(g.desktop.find_window(IN_A_WINDOW.width, IN_A_WINDOW.height, old_size)) << "the window kept its size";
    // The window manager's frame adds its border and title bar; the client area is
    // centred within a few pixels.
    EXPECT_NEAR(resized.window().x, (SCREEN_WIDTH - SMALLER.width) / 2, 8);
    EXPECT_NEAR(resized.window().y, (SCREEN_HEIGHT - SMALLER.height) / 2, 24);
    int number = 0;
    ASSERT_TRUE(g.player.picture(number));
    char name[64];
    snprintf(name, sizeof name, "screenshots/fernwold_%05d.png", number);
    picture_t shot;
    std::string why;
    ASSERT_TRUE(contactsheet::read_png(g.program.home_file(name), shot, why)) << why;
    EXPECT_EQ(shot.width, uint32_t(SMALLER.width));
    EXPECT_EQ(shot.height, uint32_t(SMALLER.height));
}

// In a hunt the pointer is the game's (captured) while the window has the focus; the
// arrows turn the hunter and the mouse looks. A turn held as the focus goes stops.
TEST(desktop_focus, in_a_hunt_keys_look_and_buttons_work_after_every_way_the_focus_goes_and_comes) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    focused_game_t g(IN_A_WINDOW);
    ASSERT_TRUE(g.desktop.running()) << g.desktop.error();
    ASSERT_TRUE(g.game.started()) << g.game.error();
    ASSERT_TRUE(g.player.main_menu());
    ASSERT_TRUE(g.player.into_round_1());
    ASSERT_TRUE(g.player.wait_until("the pointer captured", seconds(30), [&] { return g.desktop.pointer_captured(); }));
    ASSERT_TRUE(g.bind_wheel_and_button());
    for (const focus_change_t &change : FOCUS_CHANGES) {
        SCOPED_TRACE(change.name);
        // The right arrow held as the focus goes, let go while it is away.
        g.desktop.press_key("Right");
        ASSERT_TRUE(g.leave(change));
        g.desktop.release_key("Right");
        ASSERT_TRUE(g.come_back(change));
        EXPECT_TRUE(g.player.wait_until("the pointer captured again", seconds(30),
                                        [&] { return g.desktop.pointer_captured(); }));
        // The hunter stands still: two pictures a second and more apart look the same way.
        int first = 0, second = 0, turned = 0, looked = 0;
        ASSERT_TRUE(g.player.picture(first));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(g.player.picture(second));
        std::vector<float> a, b, c, d;
        ASSERT_TRUE(g.camera_of(first, a));
        ASSERT_TRUE(g.camera_of(second, b));
        EXPECT_TRUE(same_view(a, b)) << "the hunter turns on without a key held";
        // The arrow turns him, the mouse looks.
        g.desktop.press_key("Right");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        g.desktop.release_key("Right");
        ASSERT_TRUE(g.player.picture(turned));
        ASSERT_TRUE(g.camera_of(turned, c));
        EXPECT_FALSE(same_view(b, c)) << "the right arrow turns the hunter";
        g.desktop.move_mouse(-200, 0);
        ASSERT_TRUE(g.player.picture(looked));
        ASSERT_TRUE(g.camera_of(looked, d));
        EXPECT_FALSE(same_view(c, d)) << "the mouse looks";
        expect_keys_and_buttons_work(g, change);
    }
}

// ---- the window switched to stays in front ----

// Ways a player switches to the other window: Alt+Tab tapped, as most do, and held.
// Whether a game that raises itself late does so before or after the window manager's
// switch is a matter of milliseconds: the tap comes four times.
struct switch_t {
    const char *name;
    void (*press)(virtual_desktop_t &);
    int times;
};
const switch_t SWITCHES[] = {
    {"tapped", [](virtual_desktop_t &d) { d.tap_switch_windows(); }, 4},
    {"held", [](virtual_desktop_t &d) { d.switch_windows(); }, 1},
};

// When the window switched to is judged: long after the game has heard of the switch
// and done all it does about it, at a few frames a second.
constexpr seconds AFTER_THE_SWITCH{3};

// Each way of switching, from the game with the focus: 3 s later the other window is in
// front, every pixel of it on the screen, and has the focus; the game, activated again
// as a task bar does, has the focus and shows what check accepts (full screen: over
// the whole screen again).
void expect_each_switch_kept(focused_game_t &g, const desktop_mode_t &mode,
                             ::testing::AssertionResult (*check)(const picture_t &)) {
    for (const switch_t &s : SWITCHES)
        for (int time = 0; time < s.times; ++time) {
            SCOPED_TRACE(testing::Message() << s.name << ", time " << time + 1);
            s.press(g.desktop);
            std::this_thread::sleep_for(AFTER_THE_SWITCH);
            picture_t screen;
            ASSERT_TRUE(g.desktop.read_screen(screen));
            EXPECT_TRUE(other_window_in_front(g.desktop, screen)) << "the game came back over the window switched to";
            EXPECT_TRUE(g.desktop.has_focus(virtual_desktop_t::OTHER_WIDTH, virtual_desktop_t::OTHER_HEIGHT))
                << "the window switched to lost the focus";
            EXPECT_FALSE(g.desktop.has_focus(mode.width, mode.height)) << "the game took the focus back";
            ASSERT_TRUE(g.desktop.activate_window(mode.width, mode.height));
            ASSERT_TRUE(g.player.wait_until("the focus back", seconds(30),
                                            [&] { return g.desktop.has_focus(mode.width, mode.height); }));
            if (mode.picture_width > 0) {
                EXPECT_TRUE(g.player.wait_for_screen(
                    "the game over the whole screen", seconds(60),
                    [&](const picture_t &p) { return covers_the_screen(p, mode, check); }));
            } else {
                EXPECT_TRUE(g.player.wait_for("the game's picture", seconds(60), check));
            }
            // The game has taken the focus in before the next switch.
            std::this_thread::sleep_for(GAME_HEARS);
        }
}

::testing::AssertionResult in_the_hunt(const picture_t &p) {
    return hunt_shown(p) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no hunt shows";
}

// Every way of switching from the game, started in the mode on a screen of the size,
// in the main menu and then in a hunt, which holds the pointer while it has the focus.
void switch_in_the_menu_and_in_a_hunt(const desktop_mode_t &mode, int screen_width, int screen_height) {
    focused_game_t g(mode, screen_width, screen_height);
    ASSERT_TRUE(g.desktop.running()) << g.desktop.error();
    ASSERT_TRUE(g.game.started()) << g.game.error();
    ASSERT_TRUE(g.player.main_menu());
    {
        SCOPED_TRACE("the main menu");
        expect_each_switch_kept(g, mode, main_menu_shown);
    }
    ASSERT_TRUE(g.player.into_round_1());
    ASSERT_TRUE(g.player.wait_until("the pointer captured", seconds(30), [&] { return g.desktop.pointer_captured(); }));
    SCOPED_TRACE("a hunt");
    expect_each_switch_kept(g, mode, in_the_hunt);
}

// The game never raises its window over the one the player switched to, whether it
// hears of the switch at once or a frame later: full screen on a wider screen (the
// desktop's background and panel beside the picture), and in a window, which the other
// window overlaps.
TEST(desktop_switch, full_screen_the_window_switched_to_stays_in_front_in_the_menu_and_in_a_hunt) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    switch_in_the_menu_and_in_a_hunt(FULL_SCREEN_WIDE, FULL_SCREEN_WIDE.width, FULL_SCREEN_WIDE.height);
}

TEST(desktop_switch, in_a_window_the_window_switched_to_stays_in_front_in_the_menu_and_in_a_hunt) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    switch_in_the_menu_and_in_a_hunt(IN_A_WINDOW, SCREEN_WIDTH, SCREEN_HEIGHT);
}

}  // namespace
}  // namespace quarn::test
