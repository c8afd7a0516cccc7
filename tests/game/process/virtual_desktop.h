#pragma once
// A desktop of a test's own: a virtual X server (Xvfb) that keeps its screen in a file
// ("-fbdir"), which the test reads to see what a player would see, and whose keyboard
// and mouse the test works through the XTest extension. The server sends such input
// as it sends a device's: the programs on it (SDL, through the X input extension's raw
// events) cannot tell it from a person's.
#include <chrono>
#include <cstdint>
#include <string>

#include "picture.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

struct _XDisplay;

namespace quarn::test {

// A window's place on the screen: its top left corner and its size, in pixels.
struct screen_rect_t {
    int x = 0, y = 0, width = 0, height = 0;
};

class virtual_desktop_t {
public:
    // Starts the server with one screen of width x height at 24 bits and connects to
    // it; running() says whether that worked, error() why not. With a window manager
    // (openbox, as a desktop session runs one) windows get frames, the focus follows
    // clicks and activation, a window can be minimised and restored, and Alt+Tab
    // switches between windows.
    virtual_desktop_t(int width, int height, bool window_manager = false);
    ~virtual_desktop_t();
    virtual_desktop_t(const virtual_desktop_t &) = delete;
    virtual_desktop_t &operator=(const virtual_desktop_t &) = delete;

    bool running() const { return m_x != nullptr; }
    const std::string &error() const { return m_error; }
    // The display's name for DISPLAY (":3").
    const std::string &display() const { return m_display; }

    // The screen as it stands; false while the server's file holds no screen of this
    // size in 32-bit pixels.
    bool read_screen(contactsheet::picture_t &out) const;
    // The screen's rows from first on, count of them, as they stand (out is as wide as
    // the screen and count rows high); false as read_screen, or for rows off the screen.
    bool read_rows(int first, int count, contactsheet::picture_t &out) const;
    // The part of the screen under the window.
    bool read_window(const screen_rect_t &window, contactsheet::picture_t &out) const;
    // The place of a shown window of the size (a window manager's frame holds it);
    // false while there is none.
    bool find_window(int width, int height, screen_rect_t &out);

    // A key stroke by the key's X name ("space", "Escape"): pressed, held a tenth of a
    // second as a finger does, released.
    void type_key(const char *name);
    // The mouse moved by counts (right, and toward the user: down the screen), sent as
    // a mouse reports: at most 127 counts a report, a report every 8 ms.
    void move_mouse(int dx, int dy);
    // A button (1 left, 2 middle, 3 right) pressed, held a tenth of a second, released.
    void click_button(int button);
    // A key pressed and held, and let go.
    void press_key(const char *name);
    void release_key(const char *name);
    // A notch of the wheel (up or down).
    void turn_wheel(bool up);

    // ---- what a window manager does (the desktop started with one) ----

    // Asks the window manager to minimise the shown window of the size, as its button
    // does; false when there is none.
    bool minimize_window(int width, int height);
    // Asks the window manager to activate the window of the size, minimised or not, as
    // a task bar's click does; false when there is none.
    bool activate_window(int width, int height);
    // Alt+Tab as a person presses it: Alt held, Tab pressed and let go, Alt let go.
    void switch_windows();
    // Alt+Tab tapped, as most players press it (and a program types "alt+Tab"): both
    // keys down and up again within some 50 ms, Alt let go before the window manager
    // has switched.
    void tap_switch_windows();
    // A window of another program (the test's own, 320 x 200, titled "another
    // program", filled with OTHER_COLOUR) shown and activated; again activated when it
    // is shown already.
    bool activate_other_window();
    // The desktop as a session shows it: its background DESKTOP_COLOUR, and a panel
    // (a dock of PANEL_HEIGHT rows in PANEL_COLOUR across the screen's bottom, which
    // keeps that strip from other windows as a task bar does).
    bool show_desktop();
    // The screen locked as a screen locker does: a window over the whole screen that
    // takes the keyboard (and the pointer, unless a program holds it captured) with
    // grabs, the focus left where it was; and unlocked. False when the keyboard is
    // refused.
    bool lock_screen();
    void unlock_screen();
    // Whether the window of the size has the keyboard's focus.
    bool has_focus(int width, int height);
    // Whether a program holds the pointer captured (a capture of the test's own is
    // refused).
    bool pointer_captured();

    // Ends the server as a desktop session's end does (SIGTERM), its clients' connections
    // with it; the test's own is closed first. False when it did not end in time.
    bool stop_server();
    // Asks the shown top-level window of the size to close, as a window manager does
    // when its close button is clicked (WM_DELETE_WINDOW); false when there is none.
    bool close_window(int width, int height);
    // Destroys the shown top-level window of the size through the test's own connection,
    // as another program does (`xdotool windowclose`, a session tool); false when there
    // is none.
    bool destroy_window(int width, int height);

    static constexpr int OTHER_WIDTH = 320, OTHER_HEIGHT = 200;
    static constexpr int PANEL_HEIGHT = 32;
    // Colours no drawn picture holds exactly: what shows of them is the desktop's.
    static constexpr uint32_t OTHER_COLOUR = 0x8000FF, DESKTOP_COLOUR = 0xFF00FF, PANEL_COLOUR = 0x00FFFF;

private:
    void flush();
    bool start_window_manager();

    int m_width, m_height;
    temp_dir_t m_dir;
    child_process_t m_server;
    child_process_t m_window_manager;
    unsigned long m_other = 0;  // the test's own window, once made
    unsigned long m_panel = 0;  // the panel, once shown
    unsigned long m_lock = 0;   // the screen locker's window while the screen is locked
    std::string m_display, m_error;
    _XDisplay *m_x = nullptr;
};

}  // namespace quarn::test
