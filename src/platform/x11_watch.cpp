#include "platform/x11_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
// After SDL: its window-manager header brings Xlib in, whose macros (None, Bool,
// Status) would rename names of other headers.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace quarn::platform::x11 {

namespace {

// The handlers run inside a call of libX11, on the thread whose call met the trouble
// (the game's, or the one that presents its pictures): they take notes and make no
// request. The notes are kept under `notes`, which nobody holds while calling libX11:
// a handler runs with the display's own lock held.
std::mutex notes;

struct watched_t {
    SDL_Window *window = nullptr;
    XID id = 0;
    bool destroyed = false;
    bool reported = false;
};
// The service's windows: the hidden system window, the game's, a few more at most.
constexpr int MAX_WATCHED = 16;
watched_t watched[MAX_WATCHED];
// Windows another program destroyed that are no longer watched: the driver's own
// requests on them as it lets them go are refused too, as expected.
constexpr int MAX_GONE = 8;
XID gone[MAX_GONE];
int next_gone = 0;

// The display of the watched windows (the driver's one connection for them).
Display *display = nullptr;
std::atomic<bool> lost{false};
bool lost_reported = false;

struct refusal_t {
    int code = 0, major = 0, minor = 0;
    unsigned long resource = 0;
};
// Kinds of refusal seen, each reported once; more kinds than this go unreported.
constexpr int MAX_KINDS = 32;
refusal_t kinds[MAX_KINDS];
int kind_count = 0;
int kinds_reported = 0;

// The serial of the last request refused because a window of ours no longer exists.
// As the driver follows a window's move it asks for the window's parent and then
// translates the move's coordinates from that parent: when the window is gone the
// query is refused, and the translation, a few requests on, names the parent the
// driver never got (whatever its variable held) and is refused for the same loss.
unsigned long last_loss_serial = 0;
bool loss_seen = false;
// How many requests after a refusal for a lost window the driver's translation comes.
constexpr unsigned long TRANSLATION_AFTER_LOSS = 4;

int on_error(Display *, XErrorEvent *e) {
    const std::lock_guard<std::mutex> hold(notes);
    // A request on a window of ours that no longer exists: another program destroyed
    // it (a session tool, a compositor that crashed). The window's close.
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        bool ours = loss_seen && e->request_code == X_TranslateCoords && e->serial > last_loss_serial &&
                    e->serial - last_loss_serial <= TRANSLATION_AFTER_LOSS;
        for (watched_t &w : watched)
            if (w.window && w.id == e->resourceid) {
                w.destroyed = true;
                ours = true;
            }
        for (const XID id : gone)
            if (id && id == e->resourceid) ours = true;
        if (ours) {
            last_loss_serial = e->serial;
            loss_seen = true;
            return 0;
        }
    }
    for (int i = 0; i < kind_count; ++i)
        if (kinds[i].code == e->error_code && kinds[i].major == e->request_code && kinds[i].minor == e->minor_code)
            return 0;
    if (kind_count < MAX_KINDS) kinds[kind_count++] = {e->error_code, e->request_code, e->minor_code, e->resourceid};
    return 0;
}

// libX11 calls this handler, then the display's exit handler, which is exit() unless
// the display was given one of its own: ours returns, and the display stays marked
// broken (every later call on it returns at once).
int on_io_error(Display *) {
    lost = true;
    return 0;
}
// Before the handlers libX11 takes the display's user lock for the thread that met
// the loss (XLockDisplay's), meaning to keep every other thread out while the process
// exits, and never gives it back: the exit handler returning, a second thread's next
// call on the display (the game's, when the thread that presents its pictures met the
// loss in a swap) would wait for it for ever. The lock is the calling thread's: its
// release makes no request.
void on_io_exit(Display *d, void *) {
    lost = true;
    XUnlockDisplay(d);
}

bool is_x11() {
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver && strcmp(driver, "x11") == 0;
}

void describe_refusal(const refusal_t &r, char *out, size_t size) {
    char name[64] = "";
    // The server's name for the error, from libX11's own tables (no request).
    if (display) XGetErrorText(display, r.code, name, sizeof name);
    if (!*name) snprintf(name, sizeof name, "error %d", r.code);
    char request[48] = "";
    // Requests of the core protocol have names in the error database; an extension's
    // only its number and its minor number.
    if (display && r.major < 128) {
        char number[16];
        snprintf(number, sizeof number, "%d", r.major);
        XGetErrorDatabaseText(display, "XRequest", number, "", request, sizeof request);
    }
    if (*request) snprintf(out, size, "%s, request %s, resource 0x%lx", name, request, r.resource);
    else snprintf(out, size, "%s, request %d.%d, resource 0x%lx", name, r.major, r.minor, r.resource);
}

}  // namespace

void watch_start() {
    if (!is_x11()) return;
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
}

void watch_stop() {
    {
        const std::lock_guard<std::mutex> hold(notes);
        loss_seen = false;
    }
    if (!lost) display = nullptr;
}

void watch_window(SDL_Window *window) {
    if (!window || !is_x11()) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    if (display != info.info.x11.display) {
        display = info.info.x11.display;
        XSetIOErrorExitHandler(display, on_io_exit, nullptr);
    }
    const std::lock_guard<std::mutex> hold(notes);
    for (watched_t &w : watched)
        if (!w.window) {
            w = watched_t{window, info.info.x11.window, false, false};
            return;
        }
}

void forget_window(SDL_Window *window) {
    const std::lock_guard<std::mutex> hold(notes);
    for (watched_t &w : watched)
        if (window && w.window == window) {
            if (w.destroyed) {
                gone[next_gone] = w.id;
                next_gone = (next_gone + 1) % MAX_GONE;
            }
            w = watched_t{};
        }
}

bool display_lost() { return lost; }

bool window_destroyed(SDL_Window *window) {
    const std::lock_guard<std::mutex> hold(notes);
    for (const watched_t &w : watched)
        if (window && w.window == window) return w.destroyed;
    return false;
}

void put_back_unmapping(SDL_Window *window) {
    if (!display || lost) return;
    XID id = 0;
    {
        const std::lock_guard<std::mutex> hold(notes);
        for (const watched_t &w : watched)
            if (window && w.window == window && w.destroyed) id = w.id;
    }
    if (!id) return;
    // Only the program's own queue takes it: no request, nothing the server sees.
    XEvent e{};
    e.xunmap.type = UnmapNotify;
    e.xunmap.send_event = True;
    e.xunmap.display = display;
    e.xunmap.event = id;
    e.xunmap.window = id;
    XPutBackEvent(display, &e);
}

bool keyboard_grab_event(const void *system_message, SDL_Window **window, bool *given_back) {
    const auto *msg = static_cast<const SDL_SysWMmsg *>(system_message);
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent &e = msg->msg.x11.event;
    if (e.type != FocusIn && e.type != FocusOut) return false;
    // The focus moving inside the window, or the pointer's, is no change of the keyboard.
    if (e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointer ||
        e.xfocus.detail == NotifyPointerRoot || e.xfocus.detail == NotifyDetailNone)
        return false;
    if (e.xfocus.mode != (e.type == FocusOut ? NotifyGrab : NotifyUngrab)) return false;
    const std::lock_guard<std::mutex> hold(notes);
    for (const watched_t &w : watched)
        if (w.window && w.id == e.xfocus.window) {
            *window = w.window;
            *given_back = e.type == FocusIn;
            return true;
        }
    return false;
}

void hand_on_system_messages() {
    if (is_x11()) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool take_notice(notice_t *out) {
    *out = notice_t{};
    if (lost) {
        if (lost_reported) return false;
        lost_reported = true;
        out->kind = NOTICE_DISPLAY_LOST;
        // The name is the display's own field, read without a request.
        snprintf(out->detail, sizeof out->detail, "%s", display ? DisplayString(display) : "");
        return true;
    }
    refusal_t refusal;
    {
        const std::lock_guard<std::mutex> hold(notes);
        for (watched_t &w : watched)
            if (w.window && w.destroyed && !w.reported) {
                w.reported = true;
                out->kind = NOTICE_WINDOW_DESTROYED;
                out->window = w.window;
                snprintf(out->detail, sizeof out->detail, "0x%lx", static_cast<unsigned long>(w.id));
                return true;
            }
        if (kinds_reported >= kind_count) return false;
        refusal = kinds[kinds_reported++];
    }
    // libX11 names the error: outside the notes.
    out->kind = NOTICE_REFUSED;
    describe_refusal(refusal, out->detail, sizeof out->detail);
    return true;
}

void settle() {
    if (display && !lost) XSync(display, False);
}

}  // namespace quarn::platform::x11
