#include "virtual_desktop.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, Status) would rename gtest's own names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

namespace quarn::test {

namespace {

using contactsheet::picture_t;

// How long a finger holds a key or a button.
constexpr std::chrono::milliseconds STROKE{100};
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

virtual_desktop_t::virtual_desktop_t(int width, int height) : m_width(width), m_height(height) {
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
    }
}

virtual_desktop_t::~virtual_desktop_t() {
    if (m_x) XCloseDisplay(m_x);
    if (m_server.signal(SIGTERM)) m_server.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

bool virtual_desktop_t::read_screen(picture_t &out) const {
    // An X window dump: a header of big-endian words, a colour map, then the rows.
    const std::string b = read_file(m_dir.file("Xvfb_screen0"));
    if (b.size() < 100) return false;
    const uint32_t header = be32(b, 0), width = be32(b, 16), height = be32(b, 20), little = be32(b, 28) == 0;
    const uint32_t bits = be32(b, 44), line = be32(b, 48), colours = be32(b, 76);
    const bool rgb = be32(b, 56) == 0xFF0000 && be32(b, 60) == 0xFF00 && be32(b, 64) == 0xFF;
    const size_t start = size_t(header) + size_t(colours) * 12;
    if (bits != 32 || !rgb || width != uint32_t(m_width) || height != uint32_t(m_height) ||
        start + size_t(line) * height > b.size())
        return false;
    out = picture_t(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t p = start + size_t(y) * line + size_t(x) * 4;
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

// The shown top-level window of the size that lies on top, and its place; 0 when none.
Window top_window(Display *x, int width, int height, screen_rect_t *place) {
    const errors_answered_t answered(x);
    const Window root = DefaultRootWindow(x);
    Window root_again = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(x, root, &root_again, &parent, &children, &count)) return 0;
    // Children come bottom first: the last match is the one on top.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable || a.width != width ||
            a.height != height)
            continue;
        Window child = 0;
        int left = 0, top = 0;
        if (!XTranslateCoordinates(x, children[i], root, 0, 0, &left, &top, &child)) continue;
        if (place) *place = screen_rect_t{left, top, width, height};
        found = children[i];
    }
    if (children) XFree(children);
    return found;
}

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
}

void virtual_desktop_t::flush() { XSync(m_x, False); }

}  // namespace quarn::test
