#pragma once
// Windows of the operating system and their events, over SDL2 video. Where no display
// exists (CI) the windows live on SDL's off-screen or dummy driver and everything
// else works unchanged. Every function accepts a null window, and works while the
// service is stopped, by doing nothing (queries answer false or 0), so that code
// driving windows can be tested without any.
#include <cstdint>

#include "platform/api.h"

namespace quarn::platform {

struct window_tag_t;
using window_t = window_tag_t *;

// Starts the service; false when no video driver at all can be started. Repeated
// starts are counted and need as many stops.
QRN_PLATFORM_API bool window_system_start();
QRN_PLATFORM_API void window_system_stop();
QRN_PLATFORM_API bool window_system_running();
// The video driver in use ("x11", "wayland", "offscreen", "dummy"), or "".
QRN_PLATFORM_API const char *window_driver_name();
// True when the service starts (or started) on the off-screen or dummy driver: no
// video driver is forced and no X or Wayland display is named. Answers before the
// service runs, without starting it.
QRN_PLATFORM_API bool window_system_without_display();
// The first display's current mode: size, bits per pixel and refresh rate (0 when the
// display does not say). Starts the service for the question when it is not running.
// False, with the outputs untouched, when there is no display to ask. Bits per pixel
// are the pixel's storage size: 32 for 4-byte pixels, whatever their colour bits.
QRN_PLATFORM_API bool display_desktop_mode(int *width, int *height, int *bits, int *refresh);

struct display_mode_info_t {
    int width = 0, height = 0;
    int bits = 0;     // storage size of a pixel, as display_desktop_mode reports it
    int refresh = 0;  // Hz; 0 when the display does not say
};

// The modes the first display offers, in the video driver's order (largest depth,
// then width, height and refresh first). Modes without a size are left out; when none
// is left, the desktop mode is the one mode (none without a display). Writes at most
// capacity modes and returns how many there are, so a call with capacity 0 asks for
// the count. Starts the service for the question when it is not running.
QRN_PLATFORM_API int display_modes(display_mode_info_t *out, int capacity);

enum window_create_flags_t : unsigned {
    // The desktop's full screen: the window manager's full-screen state, the window
    // covering the whole screen it is on, above the panels while it has the focus and
    // below the window the focus goes to. Its client area is a picture of the size
    // asked, shown scaled to the screen with its shape kept (black bands where the
    // shapes differ): every size and position the service gives or takes for it is the
    // picture's (window_picture_box). The display's mode is never changed.
    WINDOW_FULLSCREEN = 0x1,
    WINDOW_CENTRED = 0x2,  // centred on the screen
};

// A hidden window with a client area of width x height; null when it cannot be made.
QRN_PLATFORM_API window_t window_create(const char *title, int width, int height, unsigned flags);
QRN_PLATFORM_API void window_destroy(window_t window);
QRN_PLATFORM_API void window_show(window_t window);
QRN_PLATFORM_API void window_hide(window_t window);
QRN_PLATFORM_API void window_minimize(window_t window);
QRN_PLATFORM_API void window_maximize(window_t window);
// A minimised (or maximised) window back as it was made: a full-screen window covers
// its screen again.
QRN_PLATFORM_API void window_restore(window_t window);
QRN_PLATFORM_API bool window_is_minimized(window_t window);
QRN_PLATFORM_API bool window_is_fullscreen(window_t window);
// Brings the window to the front and gives it the input focus.
QRN_PLATFORM_API void window_raise(window_t window);
// Whether the window has the keyboard's focus now, as the display says (a question
// to it: the events that tell of a focus gone may not have been read yet). True for a
// window of a driver without a desktop (off-screen, dummy), where no other program's
// window can have it.
QRN_PLATFORM_API bool window_has_focus(window_t window);
// Whether a window manager manages the window's display: it raises the window it
// activates, and a window that raises itself on top of that can only come too late.
// False without a desktop and once the display is gone.
QRN_PLATFORM_API bool window_is_managed(window_t window);
QRN_PLATFORM_API void window_set_title(window_t window, const char *title);
// A full-screen window's picture takes the size; it stays over its screen.
QRN_PLATFORM_API void window_set_client_size(window_t window, int width, int height);
// Nothing for a full-screen window: the window manager keeps it over its screen.
QRN_PLATFORM_API void window_move(window_t window, int x, int y);
// Centres the window on its display (nothing for a full-screen window).
QRN_PLATFORM_API void window_centre(window_t window);
// The client area's size: a full-screen window's picture.
QRN_PLATFORM_API bool window_get_client_size(window_t window, int *width, int *height);

// A rectangle in pixels from the top left corner.
struct window_box_t {
    int x = 0, y = 0, width = 0, height = 0;
};
// Where a picture of picture_width x picture_height lies when it is shown scaled into
// an area of area_width x area_height with its shape kept: as large as fits, centred,
// each edge on a whole pixel; the rest of the area is the bands. The whole area when
// the sizes agree or either is empty.
QRN_PLATFORM_API window_box_t picture_box(int picture_width, int picture_height, int area_width, int area_height);
// Where the window's client area (a full-screen window's picture) lies in the window
// as the screen shows it, in the window's pixels; false for no window.
QRN_PLATFORM_API bool window_picture_box(window_t window, window_box_t *box);

// The mouse: the cursor's position in the window's client area (a full-screen window's
// picture: a place on a band is the picture's nearest edge), moving it there, showing
// it, and keeping every mouse event for the window while captured (while the mouse's
// relative mode holds the pointer, the capture is that mode's).
QRN_PLATFORM_API bool cursor_get_position(window_t window, int *x, int *y);
QRN_PLATFORM_API void cursor_move(window_t window, int x, int y);
QRN_PLATFORM_API void cursor_show(bool show);
QRN_PLATFORM_API void window_capture_mouse(window_t window, bool capture);
// The mouse's relative mode (movement without a cursor, the pointer held in the window
// that has the focus) on or off. False when it was asked for and the driver has none
// (off-screen, dummy). While another program holds the keyboard (a window manager's
// Alt+Tab under way, a screen locker) the service holds the pointer neither way, and
// takes it again, as asked, once the keyboard is given back.
QRN_PLATFORM_API bool window_relative_mouse(bool on);

enum window_event_type_t : int {
    WINDOW_EVENT_NONE = 0,
    WINDOW_EVENT_CLOSE,           // the user asks to close the window
    WINDOW_EVENT_ACTIVATE,        // active: the window gained (1) or lost (0) the focus
    WINDOW_EVENT_APP_ACTIVATE,    // active: the application gained (1) or lost (0) the focus
    WINDOW_EVENT_SIZE,            // width, height: the new client size (never a full-screen
                                  // window's: its picture keeps its size whatever the screen's)
    WINDOW_EVENT_MOVE_SIZE_BEGIN, // the user starts dragging or sizing the window
    WINDOW_EVENT_MOVE_SIZE_END,
    WINDOW_EVENT_MONITOR_POWER,   // power: -1 on, 1 low, 2 off
    WINDOW_EVENT_KEY_DOWN,        // scan, extended, repeat, text
    WINDOW_EVENT_KEY_UP,          // scan, extended
    WINDOW_EVENT_MOUSE_MOVE,      // x, y in the client area (a full-screen window's picture)
    WINDOW_EVENT_BUTTON_DOWN,     // button: 0 left, 1 middle, 2 right
    WINDOW_EVENT_BUTTON_UP,
    WINDOW_EVENT_WHEEL,           // wheel: signed amount, 120 a notch, positive away from the user
    WINDOW_EVENT_KEYBOARD,        // active: the focused window's keyboard taken (0) by another
                                  // program's grab (a screen locker, a desktop's hot key, Alt+Tab)
                                  // or given back (1); the focus itself stays
    // What the display did (X only):
    WINDOW_EVENT_DESTROYED,       // another program destroyed the window; detail: its id on the display
    WINDOW_EVENT_DISPLAY_LOST,    // no window: the display is gone (its server ended, the connection
                                  // broke); detail: the display's name. Nothing more comes.
    WINDOW_EVENT_DISPLAY_REFUSED, // no window: the display refused a request; detail: what (each kind once)
};

enum window_modifier_t : unsigned {
    WINDOW_MOD_SHIFT = 0x1,
    WINDOW_MOD_CONTROL = 0x2,
    WINDOW_MOD_LEFT_ALT = 0x4,
};

struct window_event_t {
    window_event_type_t type = WINDOW_EVENT_NONE;
    window_t window = nullptr;
    int active = 0;
    int width = 0, height = 0;
    int power = 0;
    int scan = 0;             // keyboard scan code of the PC keyboard (set 1), without 0x80
    bool extended = false;    // the key sends the extended prefix
    bool repeat = false;      // held down, repeating
    unsigned modifiers = 0;   // window_modifier_t, the keyboard's state with the key
    char text[4] = {0, 0, 0, 0};  // up to 3 characters the key produced (Latin-1)
    int x = 0, y = 0;
    int button = 0;
    int wheel = 0;
    char detail[160] = "";
};

// Takes the next event from the queue. Window events always; keyboard and mouse events
// only with take_input, else they stay queued for the input device. False when
// nothing that may be taken is waiting. Events of other kinds are dropped. What the
// display did comes before the queue.
QRN_PLATFORM_API bool window_poll_event(window_event_t *event, bool take_input);

// True from the moment the display is gone (an X server that ended, a connection that
// broke), before the event that says so is taken. From then on nothing is sent to the
// display: every window function does nothing (queries answer false), the pump takes
// no event, OpenGL surfaces on windows show no frame, and the service's stop leaves the
// video driver as it is (its end would wait for the display's answers for ever, and
// close a connection whose loss libX11 answers with exit()); the process's end frees
// it. A window destroyed by another program is reported and can still be destroyed:
// only its own requests fail, and its surface shows no frame.
QRN_PLATFORM_API bool window_display_lost();

// The PC keyboard's scan code (set 1, the values the engine's input layer uses) for a
// key given by its USB HID usage id (which is what SDL scan codes are); 0 for keys
// without one. extended: the key sends the extended prefix.
QRN_PLATFORM_API int keyboard_scan_code(int usb_usage, bool *extended);

}  // namespace quarn::platform
