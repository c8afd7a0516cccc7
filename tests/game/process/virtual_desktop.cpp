#include "virtual_desktop.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, Status) would rename gtest's own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quarn::test {

namespace {

using contactsheet::picture_t;

// How long a finger holds a key or a button, and lets it be before the next stroke: a
// release and a press of one key within the server's millisecond or two are what the
// server's own repeat of a held key sends, and are taken for it.
constexpr std::chrono::milliseconds STROKE{100};
constexpr std::chrono::milliseconds BETWEEN_STROKES{30};
// A mouse's report: at most so many counts each way, one report so often.
constexpr int REPORT_COUNTS = 127;
constexpr std::chrono::milliseconds REPORT_EVERY{8};

uint32_t be32(const std::string &b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

// The display number the server writes to its "-displayfd" once it takes clients;
// -1 when it ends first or says nothing before the deadline.
int read_display_number(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return -1;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) continue;
        char chunk[32];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return -1;
        text.append(chunk, size_t(n));
    }
    return atoi(text.c_str());
}

}  // namespace

virtual_desktop_t::virtual_desktop_t(int width, int height, bool window_manager)
    : m_width(width), m_height(height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = "no pipe for the server's display number";
        return;
    }
    child_options_t options;
    options.pass_fd = fds[1];
    options.pass_as = fds[1] == 3 ? 4 : 3;
    options.err_path = m_dir.file("xvfb.err");
    // "-br": a black root window, so that what is not the game's window is black;
    // "-noreset": the server stays as it is when its last client goes.
    const bool started = m_server.start({"Xvfb", "-displayfd", std::to_string(options.pass_as), "-screen", "0",
                                         std::to_string(width) + "x" + std::to_string(height) + "x24", "-fbdir",
                                         m_dir.path(), "-nolisten", "tcp", "-br", "-noreset"},
                                        options);
    close(fds[1]);
    const int number =
        started ? read_display_number(fds[0], std::chrono::steady_clock::now() + std::chrono::seconds(30)) : -1;
    close(fds[0]);
    if (number < 0) {
        m_error = started ? "Xvfb gave no display: " + read_file(m_dir.file("xvfb.err")) : m_server.error();
        return;
    }
    m_display = ":" + std::to_string(number);
    m_x = XOpenDisplay(m_display.c_str());
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!m_x) {
        m_error = "cannot connect to " + m_display;
    } else if (!XTestQueryExtension(m_x, &event_base, &error_base, &major, &minor)) {
        m_error = "the server on " + m_display + " has no XTest extension";
        XCloseDisplay(m_x);
        m_x = nullptr;
    } else if (window_manager && !start_window_manager()) {
        XCloseDisplay(m_x);
        m_x = nullptr;
    }
}

virtual_desktop_t::~virtual_desktop_t() {
    if (m_window_manager.signal(SIGTERM))
        m_window_manager.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    if (m_x) XCloseDisplay(m_x);
    if (m_server.signal(SIGTERM)) m_server.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

bool virtual_desktop_t::read_screen(picture_t &out) const { return read_rows(0, m_height, out); }

bool virtual_desktop_t::read_rows(int first, int count, picture_t &out) const {
    if (first < 0 || count <= 0 || first + count > m_height) return false;
    // An X window dump: a header of big-endian words, a colour map, then the rows. Only
    // the rows asked for are read, so that a test can watch a strip of the screen many
    // times a frame.
    const int fd = open(m_dir.file("Xvfb_screen0").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string b(100, '\0');
    bool ok = pread(fd, b.data(), b.size(), 0) == ssize_t(b.size());
    const uint32_t header = ok ? be32(b, 0) : 0, width = ok ? be32(b, 16) : 0, height = ok ? be32(b, 20) : 0;
    const bool little = ok && be32(b, 28) == 0;
    const uint32_t bits = ok ? be32(b, 44) : 0, line = ok ? be32(b, 48) : 0, colours = ok ? be32(b, 76) : 0;
    const bool rgb = ok && be32(b, 56) == 0xFF0000 && be32(b, 60) == 0xFF00 && be32(b, 64) == 0xFF;
    ok = ok && bits == 32 && rgb && width == uint32_t(m_width) && height == uint32_t(m_height) && line >= width * 4;
    if (ok) {
        const off_t start = off_t(header) + off_t(colours) * 12 + off_t(first) * off_t(line);
        b.assign(size_t(line) * size_t(count), '\0');
        ok = pread(fd, b.data(), b.size(), start) == ssize_t(b.size());
    }
    close(fd);
    if (!ok) return false;
    out = picture_t(width, uint32_t(count));
    for (uint32_t y = 0; y < uint32_t(count); ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t p = size_t(y) * line + size_t(x) * 4;
            if (little) out.set(x, y, uint8_t(b[p + 2]), uint8_t(b[p + 1]), uint8_t(b[p]));
            else out.set(x, y, uint8_t(b[p + 1]), uint8_t(b[p + 2]), uint8_t(b[p + 3]));
        }
    return true;
}

bool virtual_desktop_t::read_window(const screen_rect_t &window, picture_t &out) const {
    picture_t screen;
    if (window.width <= 0 || window.height <= 0 || window.x < 0 || window.y < 0 || window.x + window.width > m_width ||
        window.y + window.height > m_height || !read_screen(screen))
        return false;
    out = picture_t(uint32_t(window.width), uint32_t(window.height));
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const uint8_t *p = screen.at(uint32_t(window.x + x), uint32_t(window.y + y));
            out.set(uint32_t(x), uint32_t(y), p[0], p[1], p[2]);
        }
    return true;
}

namespace {

int ignore_error(Display *, XErrorEvent *) { return 0; }

// While it lives, the server's errors are answers, not faults: a window the tree
// listed can be gone (the game destroys its own) by the time it is asked about or
// sent to, and Xlib's own handler would end the test's process for it.
class errors_answered_t {
public:
    explicit errors_answered_t(Display *x) : m_x(x) {
        XSync(m_x, False);
        m_previous = XSetErrorHandler(ignore_error);
    }
    ~errors_answered_t() {
        XSync(m_x, False);
        XSetErrorHandler(m_previous);
    }
    errors_answered_t(const errors_answered_t &) = delete;
    errors_answered_t &operator=(const errors_answered_t &) = delete;

private:
    Display *m_x;
    XErrorHandler m_previous = nullptr;
};

// The viewable window of the size under parent that lies on top, the innermost where
// a window of the size holds another (a window manager's frame of a window without
// borders); 0 when none.
Window window_of_size(Display *x, Window parent, int width, int height) {
    Window root_again = 0, up = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(x, parent, &root_again, &up, &children, &count)) return 0;
    // Children come bottom first: the last match is the one on top.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
        if (const Window inner = window_of_size(x, children[i], width, height)) found = inner;
        else if (a.width == width && a.height == height) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// The shown window of the size that lies on top, and its place on the screen; 0 when
// none.
Window top_window(Display *x, int width, int height, screen_rect_t *place) {
    const errors_answered_t answered(x);
    const Window root = DefaultRootWindow(x);
    const Window found = window_of_size(x, root, width, height);
    Window child = 0;
    int left = 0, top = 0;
    if (!found || !XTranslateCoordinates(x, found, root, 0, 0, &left, &top, &child)) return 0;
    if (place) *place = screen_rect_t{left, top, width, height};
    return found;
}

// A client message to the root window, as the window manager takes requests.
void ask_window_manager(Display *x, Window window, const char *request, long l0, long l1 = CurrentTime) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, request, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// What a pager says it is when it asks for a window's activation: a request of the
// user's, which the window manager follows without weighing whose focus it steals.
constexpr long FROM_A_PAGER = 2;

// The window manager's configuration: the focus goes to new windows and to a window
// clicked; Alt+Tab switches to the next window, with the list of windows over the
// screen's middle while Alt is held, as a desktop's switcher shows it (and takes from
// under the pointer again as the switch ends).
constexpr const char WINDOW_MANAGER_RC[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard>
    <keybind key="A-Tab">
      <action name="NextWindow"><dialog>list</dialog><bar>no</bar>
        <finalactions><action name="Focus"/><action name="Raise"/><action name="Unshade"/></finalactions>
      </action>
    </keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

}  // namespace

bool virtual_desktop_t::find_window(int width, int height, screen_rect_t &out) {
    return m_x && top_window(m_x, width, height, &out) != 0;
}

bool virtual_desktop_t::destroy_window(int width, int height) {
    if (!m_x) return false;
    const Window window = top_window(m_x, width, height, nullptr);
    if (!window) return false;
    const errors_answered_t answered(m_x);
    XDestroyWindow(m_x, window);
    return true;
}

bool virtual_desktop_t::close_window(int width, int height) {
    if (!m_x) return false;
    const Window window = top_window(m_x, width, height, nullptr);
    if (!window) return false;
    const errors_answered_t answered(m_x);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_x, window, False, NoEventMask, &event);
    return true;
}

bool virtual_desktop_t::stop_server() {
    // A connection to a server that is gone ends its program at its next use, the
    // close among them: it goes first.
    if (m_x) XCloseDisplay(m_x);
    m_x = nullptr;
    return m_server.signal(SIGTERM) &&
           m_server.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(30));
}

void virtual_desktop_t::type_key(const char *name) {
    if (!m_x) return;
    const KeyCode code = XKeysymToKeycode(m_x, XStringToKeysym(name));
    ASSERT_NE(code, 0) << "the server's keyboard has no key '" << name << "'";
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    flush();
    std::this_thread::sleep_for(STROKE);
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    flush();
    std::this_thread::sleep_for(BETWEEN_STROKES);
}

void virtual_desktop_t::move_mouse(int dx, int dy) {
    if (!m_x) return;
    while (dx != 0 || dy != 0) {
        const int sx = dx < -REPORT_COUNTS ? -REPORT_COUNTS : dx > REPORT_COUNTS ? REPORT_COUNTS : dx;
        const int sy = dy < -REPORT_COUNTS ? -REPORT_COUNTS : dy > REPORT_COUNTS ? REPORT_COUNTS : dy;
        XTestFakeRelativeMotionEvent(m_x, sx, sy, CurrentTime);
        flush();
        dx -= sx;
        dy -= sy;
        // Two equal reports within the server's millisecond would be taken for one
        // repeated (SDL drops such raw events): reports come apart, as a mouse's do.
        if (dx != 0 || dy != 0) std::this_thread::sleep_for(REPORT_EVERY);
    }
}

void virtual_desktop_t::click_button(int button) {
    if (!m_x) return;
    XTestFakeButtonEvent(m_x, unsigned(button), True, CurrentTime);
    flush();
    std::this_thread::sleep_for(STROKE);
    XTestFakeButtonEvent(m_x, unsigned(button), False, CurrentTime);
    flush();
    std::this_thread::sleep_for(BETWEEN_STROKES);
}

void virtual_desktop_t::press_key(const char *name) {
    if (!m_x) return;
    const KeyCode code = XKeysymToKeycode(m_x, XStringToKeysym(name));
    ASSERT_NE(code, 0) << "the server's keyboard has no key '" << name << "'";
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    flush();
}

void virtual_desktop_t::release_key(const char *name) {
    if (!m_x) return;
    const KeyCode code = XKeysymToKeycode(m_x, XStringToKeysym(name));
    ASSERT_NE(code, 0) << "the server's keyboard has no key '" << name << "'";
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    flush();
}

void virtual_desktop_t::turn_wheel(bool up) {
    if (!m_x) return;
    // The wheel's notches are the buttons 4 (up) and 5 (down), pressed and let go.
    XTestFakeButtonEvent(m_x, up ? 4 : 5, True, CurrentTime);
    XTestFakeButtonEvent(m_x, up ? 4 : 5, False, CurrentTime);
    flush();
}

bool virtual_desktop_t::start_window_manager() {
    const std::string rc = m_dir.file("openbox.xml");
    FILE *f = fopen(rc.c_str(), "w");
    if (!f || fputs(WINDOW_MANAGER_RC, f) < 0 || fclose(f) != 0) {
        m_error = "cannot write the window manager's configuration";
        return false;
    }
    child_options_t options;
    options.environment = {"DISPLAY=" + m_display, "XDG_CONFIG_HOME=" + m_dir.file("wm-config"),
                           "XDG_CACHE_HOME=" + m_dir.file("wm-cache")};
    options.err_path = m_dir.file("openbox.err");
    if (!m_window_manager.start({"openbox", "--sm-disable", "--config-file", rc}, options)) {
        m_error = "no window manager: " + m_window_manager.error() + " (scripts/setup.sh installs openbox)";
        return false;
    }
    // It manages the screen once it names itself on the root window.
    const Atom check = XInternAtom(m_x, "_NET_SUPPORTING_WM_CHECK", False);
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline && !m_window_manager.ended();) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        const bool named = XGetWindowProperty(m_x, DefaultRootWindow(m_x), check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &items, &after, &data) == Success &&
                           items == 1;
        if (data) XFree(data);
        if (named) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // It names itself before it takes windows: a window mapped in between is never
    // shown. A window of the test's own, asked again until it shows, tells when it
    // takes them.
    const Window probe = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), 0, 0, 1, 1, 0, 0, 0);
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline && !m_window_manager.ended();) {
        XMapWindow(m_x, probe);
        flush();
        for (int i = 0; i < 10; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(m_x, probe, &a) && a.map_state == IsViewable) {
                XDestroyWindow(m_x, probe);
                flush();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    XDestroyWindow(m_x, probe);
    m_error = "the window manager did not start: " + read_file(m_dir.file("openbox.err"));
    return false;
}

bool virtual_desktop_t::minimize_window(int width, int height) {
    if (!m_x) return false;
    const Window window = top_window(m_x, width, height, nullptr);
    if (!window) return false;
    const errors_answered_t answered(m_x);
    XIconifyWindow(m_x, window, DefaultScreen(m_x));
    return true;
}

bool virtual_desktop_t::activate_window(int width, int height) {
    if (!m_x) return false;
    Window window = 0;
    {
        // A minimised window is not viewable: the window manager's list holds it.
        const errors_answered_t answered(m_x);
        const Atom list = XInternAtom(m_x, "_NET_CLIENT_LIST", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_x, DefaultRootWindow(m_x), list, 0, 1024, False, XA_WINDOW, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            const Window *clients = reinterpret_cast<const Window *>(data);
            for (unsigned long i = 0; i < items; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(m_x, clients[i], &a) && a.width == width && a.height == height)
                    window = clients[i];
            }
        }
        if (data) XFree(data);
    }
    if (!window) return false;
    const errors_answered_t answered(m_x);
    ask_window_manager(m_x, window, "_NET_ACTIVE_WINDOW", FROM_A_PAGER);
    return true;
}

void virtual_desktop_t::switch_windows() {
    press_key("Alt_L");
    type_key("Tab");
    release_key("Alt_L");
}

void virtual_desktop_t::tap_switch_windows() {
    if (!m_x) return;
    const KeyCode alt = XKeysymToKeycode(m_x, XStringToKeysym("Alt_L"));
    const KeyCode tab = XKeysymToKeycode(m_x, XStringToKeysym("Tab"));
    ASSERT_TRUE(alt && tab) << "the server's keyboard has no Alt or Tab";
    // As a program that types "alt+Tab" sends it: the keys down, then up, in order,
    // a few milliseconds apart.
    constexpr std::chrono::milliseconds TAP{12};
    const struct {
        KeyCode key;
        bool down;
    } strokes[] = {{alt, true}, {tab, true}, {tab, false}, {alt, false}};
    for (const auto &s : strokes) {
        XTestFakeKeyEvent(m_x, s.key, s.down, CurrentTime);
        flush();
        std::this_thread::sleep_for(TAP);
    }
}

bool virtual_desktop_t::activate_other_window() {
    if (!m_x) return false;
    if (!m_other) {
        const Window root = DefaultRootWindow(m_x);
        m_other = XCreateSimpleWindow(m_x, root, 16, 16, OTHER_WIDTH, OTHER_HEIGHT, 0, 0, OTHER_COLOUR);
        XStoreName(m_x, m_other, "another program");
        XMapRaised(m_x, m_other);
        flush();
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             std::chrono::steady_clock::now() < deadline;) {
            XWindowAttributes a;
            if (XGetWindowAttributes(m_x, m_other, &a) && a.map_state == IsViewable) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ask_window_manager(m_x, m_other, "_NET_ACTIVE_WINDOW", FROM_A_PAGER);
    flush();
    return true;
}

bool virtual_desktop_t::show_desktop() {
    if (!m_x || m_panel) return false;
    const Window root = DefaultRootWindow(m_x);
    XSetWindowBackground(m_x, root, DESKTOP_COLOUR);
    XClearWindow(m_x, root);
    m_panel = XCreateSimpleWindow(m_x, root, 0, m_height - PANEL_HEIGHT, unsigned(m_width), PANEL_HEIGHT, 0, 0,
                                  PANEL_COLOUR);
    XStoreName(m_x, m_panel, "panel");
    // Where it is made is where it stays: a window manager places windows that do not
    // say so.
    XSizeHints place{};
    place.flags = USPosition | PPosition;
    place.x = 0;
    place.y = m_height - PANEL_HEIGHT;
    XSetWMNormalHints(m_x, m_panel, &place);
    // A dock on every desktop, whose strip at the bottom other windows leave free.
    const Atom type = XInternAtom(m_x, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(m_x, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(m_x, m_panel, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(&dock),
                    1);
    // left, right, top, bottom, then the start and end of each side's strip.
    const long strut[12] = {0, 0, 0, PANEL_HEIGHT, 0, 0, 0, 0, 0, 0, 0, m_width - 1};
    XChangeProperty(m_x, m_panel, XInternAtom(m_x, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(strut), 12);
    XChangeProperty(m_x, m_panel, XInternAtom(m_x, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(strut), 4);
    XMapRaised(m_x, m_panel);
    flush();
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline;) {
        XWindowAttributes a;
        if (XGetWindowAttributes(m_x, m_panel, &a) && a.map_state == IsViewable) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool virtual_desktop_t::lock_screen() {
    if (!m_x || m_lock) return false;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0;
    m_lock = XCreateWindow(m_x, DefaultRootWindow(m_x), 0, 0, unsigned(m_width), unsigned(m_height), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(m_x, m_lock);
    flush();
    // A locker asks until the keyboard is given: another program may hold it a moment.
    // The pointer it takes when it can: a game's capture of its own keeps it.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline;) {
        if (XGrabKeyboard(m_x, m_lock, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess) {
            XGrabPointer(m_x, m_lock, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, m_lock, 0, CurrentTime);
            flush();
            return true;
        }
        flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    unlock_screen();
    return false;
}

void virtual_desktop_t::unlock_screen() {
    if (!m_x || !m_lock) return;
    XUngrabPointer(m_x, CurrentTime);
    XUngrabKeyboard(m_x, CurrentTime);
    XDestroyWindow(m_x, m_lock);
    m_lock = 0;
    flush();
}

bool virtual_desktop_t::has_focus(int width, int height) {
    if (!m_x) return false;
    const Window window = top_window(m_x, width, height, nullptr);
    if (!window) return false;
    const errors_answered_t answered(m_x);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_x, &focus, &revert);
    // The focus may lie on the window or on a window inside it.
    for (Window w = focus; w && w != DefaultRootWindow(m_x);) {
        if (w == window) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_x, w, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        w = parent;
    }
    return false;
}

bool virtual_desktop_t::pointer_captured() {
    if (!m_x) return false;
    const int answer = XGrabPointer(m_x, DefaultRootWindow(m_x), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, 0, 0, CurrentTime);
    if (answer == GrabSuccess) XUngrabPointer(m_x, CurrentTime);
    flush();
    return answer == AlreadyGrabbed;
}

void virtual_desktop_t::flush() { XSync(m_x, False); }

}  // namespace quarn::test
