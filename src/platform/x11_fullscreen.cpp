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

}  // namespace

void cover_screen_without_window_manager(SDL_Window *window, int x, int y, int width, int height) {
    if (!window || display_lost()) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display *display = info.info.x11.display;
    if (has_window_manager(display)) return;
    XMoveResizeWindow(display, info.info.x11.window, x, y, unsigned(width), unsigned(height));
    XRaiseWindow(display, info.info.x11.window);
    XFlush(display);
}

}  // namespace quarn::platform::x11
