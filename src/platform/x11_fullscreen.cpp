#include "platform/x11_fullscreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
// After SDL: its window-manager header brings Xlib in, whose macros (None, Bool,
// Status) would rename names of other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/x11_watch.h"

namespace quarn::platform::x11 {

namespace {

// The window a window manager names on the root window, if it names itself on that
// window too: a manager that ended leaves the root's property behind, naming a window
// that is gone or that says nothing.
Window supporting_window(Display *display, Window of) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1 && format == 32)
        named = *reinterpret_cast<const Window *>(data);
    if (data) XFree(data);
    return named;
}

bool has_window_manager(Display *display) {
    const Window named = supporting_window(display, DefaultRootWindow(display));
    // A window that is gone is refused (BadWindow): our error handler takes note of the
    // refusal, which is then told once, and the answer is no manager.
    return named && supporting_window(display, named) == named;
}

// The X display and window of the window; false on another video driver and once the
// display is gone.
bool x11_window_of(SDL_Window *window, Display **display, Window *id) {
    if (!window || display_lost()) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *id = info.info.x11.window;
    return true;
}

}  // namespace

bool window_manager_present(SDL_Window *window) {
    Display *display = nullptr;
    Window id = 0;
    return x11_window_of(window, &display, &id) && has_window_manager(display);
}

bool has_input_focus(SDL_Window *window) {
    if (!window || display_lost()) return false;
    Display *display = nullptr;
    Window id = 0;
    if (!x11_window_of(window, &display, &id)) return true;  // a driver without a desktop
    // A window manager gives the focus to the window itself (the driver's windows hold
    // none inside them); PointerRoot and None are nobody's.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == id;
}

void cover_screen_without_window_manager(SDL_Window *window, int x, int y, int width, int height) {
    Display *display = nullptr;
    Window id = 0;
    if (!x11_window_of(window, &display, &id) || has_window_manager(display)) return;
    XMoveResizeWindow(display, id, x, y, unsigned(width), unsigned(height));
    XRaiseWindow(display, id);
    XFlush(display);
}

}  // namespace quarn::platform::x11
