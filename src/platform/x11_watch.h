#pragma once
// What the X server does to the program's windows, as libX11 tells it: the display
// gone (the server ended, the connection broke), a window of ours destroyed by another
// program, a request the server refused. libX11's own handlers end the process from
// inside whatever call met the trouble (a frame's present, the event pump), which is no
// place to end a game; these handlers only note what happened, and the window service
// reports it at its next pump. Internal to the platform layer; nothing here does
// anything while the video driver is not X's.
#include <cstddef>

struct SDL_Window;

namespace quarn::platform::x11 {

// Installs the handlers when the video driver is X's. The driver installs its own as
// it starts (which hand on to libX11's exiting ones), so this follows every start; the
// handlers stay installed after the driver stops (they only take notes).
void watch_start();
// The driver stops and closes its display (after settle): nothing of it is kept. A
// display that is gone stays known as such: the driver then stays as it is.
void watch_stop();
// Watches the window (its server-side id, and its display for the loss). Nothing for a
// window of another driver.
void watch_window(SDL_Window *window);
void forget_window(SDL_Window *window);

// True from the moment the display is gone: libX11 then refuses every request on it,
// and what is left of its clients (the driver, the OpenGL driver) must send none.
bool display_lost();
// True once the server refused a request on the window because it no longer exists.
bool window_destroyed(SDL_Window *window);
// For a destroyed window: puts its unmapping at the head of the driver's event queue,
// where the driver finds it as it destroys the window. The driver hides a window it
// takes for shown before it destroys it, and waits for the unmapping that follows,
// with no bound; the server's own came before the window was known to be gone, or
// never comes (the driver read the window's state from a failed request). Nothing
// for a window that is not destroyed, or once the display is gone.
void put_back_unmapping(SDL_Window *window);

// The keyboard taken by another program's grab (a screen locker, a desktop's hot key,
// the window manager's Alt+Tab) while one of the watched windows has the focus, or
// given back to it: the X event a driver's system message carries (an SDL_SysWMmsg).
// The driver itself ignores these, as if the window still had the keyboard: keys let
// go during the grab never reach it. False for any other message.
bool keyboard_grab_event(const void *system_message, SDL_Window **window, bool *given_back);
// Asks the driver to hand on every X event as a system message (once its video runs).
void hand_on_system_messages();

enum notice_kind_t { NOTICE_DISPLAY_LOST, NOTICE_WINDOW_DESTROYED, NOTICE_REFUSED };

struct notice_t {
    notice_kind_t kind = NOTICE_REFUSED;
    SDL_Window *window = nullptr;  // NOTICE_WINDOW_DESTROYED
    char detail[160] = "";         // the display's name, or what was refused
};

// The next thing to report, each once: the loss first (after which nothing else), then
// destroyed windows, then refused requests (one of each kind: the same error of the
// same request, however often it comes).
bool take_notice(notice_t *out);

// Waits until the server has answered every request sent so far, so that errors of
// the last requests reach these handlers: the driver puts libX11's exiting handler
// back before it closes the display. Nothing once the display is gone.
void settle();

}  // namespace quarn::platform::x11
