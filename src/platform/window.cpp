#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/gl_surface.h"
#include "platform/latin1.h"
#include "platform/x11_fullscreen.h"
#include "platform/x11_watch.h"

namespace quarn::platform {

namespace {

int start_count = 0;
// A focus change gives two events (the window's and the application's); the second
// waits here for the next call.
window_event_t pending;
bool has_pending = false;

// Who holds the pointer. The driver grabs it for either of two reasons, its relative
// mode and a window's own grab; it raises the window as it grabs (over whatever window
// has the focus by then), and grabs again when one reason is let go while the other
// stands. So the service keeps the two apart (a capture stands aside while the
// relative mode holds the pointer), lets go before it takes hold, and holds nothing
// while another program holds the keyboard: a window manager's Alt+Tab is under way,
// the focus may go to another window at any moment, and the driver updates its grab
// on its own as the window manager changes the window's state.
struct pointer_hold_t {
    SDL_Window *captured = nullptr;  // the window whose capture is asked for
    bool relative = false;           // the relative mode is asked for
    SDL_Window *taken = nullptr;     // another program holds this window's keyboard
};
pointer_hold_t hold;
// hold_pointer took no hold for want of the focus (or of the keyboard).
bool held_back = false;
void hold_pointer();
int watch_keyboard_grabs(void *, SDL_Event *e);

// Null, and so nothing done, while the service is stopped, once the display is gone,
// and for a window another program destroyed: the driver would wait without a bound
// for what the server no longer sends of it (showing waits for its mapping).
SDL_Window *sdl(window_t w) {
    SDL_Window *s = reinterpret_cast<SDL_Window *>(w);
    return start_count > 0 && !x11::display_lost() && !x11::window_destroyed(s) ? s : nullptr;
}

// What the service keeps of a full-screen window: its picture's size. The window
// itself is as large as its screen.
struct fullscreen_t {
    int width = 1, height = 1;
};
constexpr const char FULLSCREEN_DATA[] = "quarn.fullscreen";

// Null for a framed window (and for none). Read without a request to the display, so
// also for a window another program destroyed.
fullscreen_t *fullscreen_of(SDL_Window *s) {
    return s ? static_cast<fullscreen_t *>(SDL_GetWindowData(s, FULLSCREEN_DATA)) : nullptr;
}

window_box_t shown_picture(SDL_Window *s, const fullscreen_t &f) {
    int width = 0, height = 0;
    SDL_GetWindowSize(s, &width, &height);
    return picture_box(f.width, f.height, width, height);
}

// A place in a full-screen window becomes the picture's pixel shown there; a place on
// a band, the nearest pixel of the picture's edge.
void window_to_picture(SDL_Window *s, const fullscreen_t &f, int *x, int *y) {
    const window_box_t box = shown_picture(s, f);
    if (box.width <= 0 || box.height <= 0) return;
    // The middle of the window's pixel, in the picture's pixels.
    const double px = (double(*x - box.x) + 0.5) * f.width / box.width;
    const double py = (double(*y - box.y) + 0.5) * f.height / box.height;
    *x = std::clamp(int(std::floor(px)), 0, f.width - 1);
    *y = std::clamp(int(std::floor(py)), 0, f.height - 1);
}

// The window's pixel that shows the middle of the picture's pixel: mapped back, it is
// that pixel again wherever the picture is shown at least as large as it is.
void picture_to_window(SDL_Window *s, const fullscreen_t &f, int *x, int *y) {
    const window_box_t box = shown_picture(s, f);
    if (box.width <= 0 || box.height <= 0) return;
    *x = box.x + int(std::floor((double(*x) + 0.5) * box.width / f.width));
    *y = box.y + int(std::floor((double(*y) + 0.5) * box.height / f.height));
}

// Bits a pixel takes in memory: SDL names 4-byte pixels with 24 colour bits "24".
int storage_bits(Uint32 format) {
    const int bytes = int(SDL_BYTESPERPIXEL(format));
    return bytes > 0 ? bytes * 8 : int(SDL_BITSPERPIXEL(format));
}

bool has_display() {
    const char *x = getenv("DISPLAY");
    const char *wl = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

bool try_driver(const char *driver) {
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

// Latin-1 characters of a UTF-8 text, at most 3; others are skipped.
void latin1_append(char *out, const char *utf8) {
    size_t n = strlen(out);
    for (const char *p = utf8; *p && n < 3;) {
        const uint32_t c = utf8_next(&p);
        if (c <= 0xFF) out[n++] = char(c);
    }
    out[n] = 0;
}

unsigned modifiers_of(Uint16 mod) {
    unsigned m = 0;
    if (mod & KMOD_SHIFT) m |= WINDOW_MOD_SHIFT;
    if (mod & KMOD_CTRL) m |= WINDOW_MOD_CONTROL;
    if (mod & KMOD_LALT) m |= WINDOW_MOD_LEFT_ALT;
    return m;
}

// Translates one SDL event; false for events that are not ours to report.
bool translate(const SDL_Event &e, window_event_t *out) {
    *out = window_event_t{};
    switch (e.type) {
        case SDL_WINDOWEVENT: {
            out->window = reinterpret_cast<window_t>(SDL_GetWindowFromID(e.window.windowID));
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: out->type = WINDOW_EVENT_CLOSE; return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // A focus that comes back ends another program's hold of the
                    // keyboard, whether or not its end was seen; the pointer is held as
                    // asked again.
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED &&
                        hold.taken == SDL_GetWindowFromID(e.window.windowID))
                        hold.taken = nullptr;
                    hold_pointer();
                    out->type = WINDOW_EVENT_ACTIVATE;
                    out->active = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    pending = *out;
                    pending.type = WINDOW_EVENT_APP_ACTIVATE;
                    has_pending = true;
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // A full-screen window's size is its screen's; its picture keeps
                    // the size it was given.
                    if (fullscreen_of(SDL_GetWindowFromID(e.window.windowID))) return false;
                    out->type = WINDOW_EVENT_SIZE;
                    out->width = e.window.data1;
                    out->height = e.window.data2;
                    return true;
                default: return false;
            }
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            out->window = reinterpret_cast<window_t>(SDL_GetWindowFromID(e.key.windowID));
            out->type = e.type == SDL_KEYDOWN ? WINDOW_EVENT_KEY_DOWN : WINDOW_EVENT_KEY_UP;
            out->scan = keyboard_scan_code(e.key.keysym.scancode, &out->extended);
            out->repeat = e.key.repeat != 0;
            out->modifiers = modifiers_of(e.key.keysym.mod);
            if (e.type == SDL_KEYDOWN) {
                // The characters the key produced follow it in the queue.
                SDL_Event next;
                while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                       next.type == SDL_TEXTINPUT) {
                    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
                    latin1_append(out->text, next.text.text);
                }
            }
            return out->scan != 0;
        }
        case SDL_MOUSEMOTION: {
            SDL_Window *window = SDL_GetWindowFromID(e.motion.windowID);
            out->window = reinterpret_cast<window_t>(window);
            out->type = WINDOW_EVENT_MOUSE_MOVE;
            out->x = e.motion.x;
            out->y = e.motion.y;
            if (const fullscreen_t *f = fullscreen_of(window)) window_to_picture(window, *f, &out->x, &out->y);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            out->window = reinterpret_cast<window_t>(SDL_GetWindowFromID(e.button.windowID));
            out->type = e.type == SDL_MOUSEBUTTONDOWN ? WINDOW_EVENT_BUTTON_DOWN : WINDOW_EVENT_BUTTON_UP;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: out->button = 0; return true;
                case SDL_BUTTON_MIDDLE: out->button = 1; return true;
                case SDL_BUTTON_RIGHT: out->button = 2; return true;
                default: return false;
            }
        }
        case SDL_MOUSEWHEEL:
            out->window = reinterpret_cast<window_t>(SDL_GetWindowFromID(e.wheel.windowID));
            out->type = WINDOW_EVENT_WHEEL;
            out->wheel = e.wheel.y * 120 * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
            return true;
        case SDL_SYSWMEVENT: {
            // Another program's grab takes the keyboard from the focused window, and
            // gives it back, with no focus change the driver reports.
            SDL_Window *window = nullptr;
            bool given_back = false;
            if (!x11::keyboard_grab_event(e.syswm.msg, &window, &given_back)) return false;
            // At once, not when the input hears of it a frame later: by then the
            // window manager may have given the focus to another window.
            if (!given_back) hold.taken = window;
            else if (hold.taken == window) hold.taken = nullptr;
            hold_pointer();
            out->window = reinterpret_cast<window_t>(window);
            out->type = WINDOW_EVENT_KEYBOARD;
            out->active = given_back;
            return true;
        }
        default:
            // SDL_QUIT follows the close event of the last window and duplicates it;
            // stop requests from outside come to the program as signals.
            return false;
    }
}

// What the display did, as an event; false when there is nothing to tell.
bool display_event(window_event_t *out) {
    x11::notice_t notice;
    if (!x11::take_notice(&notice)) return false;
    *out = window_event_t{};
    switch (notice.kind) {
        case x11::NOTICE_DISPLAY_LOST: out->type = WINDOW_EVENT_DISPLAY_LOST; break;
        case x11::NOTICE_WINDOW_DESTROYED:
            out->type = WINDOW_EVENT_DESTROYED;
            out->window = reinterpret_cast<window_t>(notice.window);
            break;
        case x11::NOTICE_REFUSED: out->type = WINDOW_EVENT_DISPLAY_REFUSED; break;
    }
    snprintf(out->detail, sizeof out->detail, "%s", notice.detail);
    return true;
}

// PC keyboard set 1 scan codes by USB HID usage id; 0x80 marks the extended prefix.
// Pause and Num Lock are swapped against the prefix as the keyboard sends them, and
// Print Screen is its Alt+SysRq code, as the engine's input layer expects them.
unsigned char scan_table[232];

void fill_scan_table() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    const unsigned char letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                       0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) scan_table[4 + i] = letters[i];
    for (int i = 0; i < 10; ++i) scan_table[30 + i] = static_cast<unsigned char>(0x02 + i);  // 1..9, 0
    const struct {
        int usage;
        unsigned char scan;
    } keys[] = {
        {40, 0x1C},  {41, 0x01},  {42, 0x0E},  {43, 0x0F},  {44, 0x39},  {45, 0x0C},  {46, 0x0D},  {47, 0x1A},
        {48, 0x1B},  {49, 0x2B},  {50, 0x2B},  {51, 0x27},  {52, 0x28},  {53, 0x29},  {54, 0x33},  {55, 0x34},
        {56, 0x35},  {57, 0x3A},  {58, 0x3B},  {59, 0x3C},  {60, 0x3D},  {61, 0x3E},  {62, 0x3F},  {63, 0x40},
        {64, 0x41},  {65, 0x42},  {66, 0x43},  {67, 0x44},  {68, 0x57},  {69, 0x58},  {70, 0x54},  {71, 0x46},
        {72, 0x45},  {73, 0xD2},  {74, 0xC7},  {75, 0xC9},  {76, 0xD3},  {77, 0xCF},  {78, 0xD1},  {79, 0xCD},
        {80, 0xCB},  {81, 0xD0},  {82, 0xC8},  {83, 0xC5},  {84, 0xB5},  {85, 0x37},  {86, 0x4A},  {87, 0x4E},
        {88, 0x9C},  {89, 0x4F},  {90, 0x50},  {91, 0x51},  {92, 0x4B},  {93, 0x4C},  {94, 0x4D},  {95, 0x47},
        {96, 0x48},  {97, 0x49},  {98, 0x52},  {99, 0x53},  {100, 0x56}, {101, 0xDD}, {103, 0x8D}, {104, 0x64},
        {105, 0x65}, {106, 0x66}, {224, 0x1D}, {225, 0x2A}, {226, 0x38}, {227, 0xDB}, {228, 0x9D}, {229, 0x36},
        {230, 0xB8}, {231, 0xDC},
    };
    for (const auto &k : keys) scan_table[k.usage] = k.scan;
}

}  // namespace

int keyboard_scan_code(int usb_usage, bool *extended) {
    fill_scan_table();
    const unsigned code = usb_usage >= 0 && usb_usage < int(sizeof scan_table) ? scan_table[usb_usage] : 0;
    if (extended) *extended = code & 0x80;
    return int(code & 0x7F);
}

bool window_system_start() {
    if (start_count > 0) {
        ++start_count;
        return true;
    }
    // Signals are the program's own business, and closing the last window is
    // reported as its close event only.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    bool ok = false;
    // Without a display the default would try the console's graphics devices; the
    // off-screen driver runs everything unchanged, the dummy one is the last resort.
    if (!window_system_without_display()) ok = try_driver(nullptr);
    if (!ok) ok = try_driver("offscreen") || try_driver("dummy");
    if (!ok) return false;
    // The driver's own X error handlers end the process: ours take their place.
    x11::watch_start();
    x11::hand_on_system_messages();
    SDL_AddEventWatch(watch_keyboard_grabs, nullptr);
    has_pending = false;
    ++start_count;
    return true;
}

void window_system_stop() {
    if (start_count == 0) return;
    if (--start_count > 0) return;
    has_pending = false;
    hold = pointer_hold_t{};
    held_back = false;
    SDL_DelEventWatch(watch_keyboard_grabs, nullptr);
    // The driver puts libX11's exiting handler back before it closes the display:
    // errors of the last requests (a window destroyed by another program, destroyed
    // again here) must reach ours first.
    x11::settle();
    x11::watch_stop();
    if (x11::display_lost()) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool window_display_lost() { return x11::display_lost(); }

bool window_system_running() { return start_count > 0; }

bool window_system_without_display() {
    const char *forced = getenv("SDL_VIDEODRIVER");
    return !(forced && *forced) && !has_display();
}

bool display_desktop_mode(int *width, int *height, int *bits, int *refresh) {
    if (!window_system_start()) return false;
    SDL_DisplayMode mode{};
    const bool ok = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
    if (ok) {
        *width = mode.w;
        *height = mode.h;
        *bits = storage_bits(mode.format);
        *refresh = mode.refresh_rate;
    }
    window_system_stop();
    return ok;
}

int display_modes(display_mode_info_t *out, int capacity) {
    if (!window_system_start()) return 0;
    const int listed = SDL_GetNumDisplayModes(0);
    int count = 0;
    for (int i = 0; i < listed; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        if (count < capacity) out[count] = {mode.w, mode.h, storage_bits(mode.format), mode.refresh_rate};
        ++count;
    }
    // The off-screen driver lists no sized mode: the desktop is the one it offers.
    if (count == 0) {
        display_mode_info_t desktop;
        if (display_desktop_mode(&desktop.width, &desktop.height, &desktop.bits, &desktop.refresh)) {
            if (capacity > 0) out[0] = desktop;
            count = 1;
        }
    }
    window_system_stop();
    return count;
}

const char *window_driver_name() {
    const char *name = start_count > 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

namespace {

SDL_Window *create_sdl_window(const char *title, int x, int y, int width, int height, Uint32 sdl_flags) {
    if (gl_windows_supported()) {
        // The pixel format of an OpenGL window is fixed when the window is made: the
        // renderer's context (gl_surface.h) asks for these.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        if (SDL_Window *gl = SDL_CreateWindow(title, x, y, width, height, sdl_flags | SDL_WINDOW_OPENGL)) return gl;
        // A display without OpenGL still shows windows: the renderer draws off-screen.
    }
    return SDL_CreateWindow(title, x, y, width, height, sdl_flags);
}

}  // namespace

window_t window_create(const char *title, int width, int height, unsigned flags) {
    if (start_count == 0 || x11::display_lost()) return nullptr;
    Uint32 sdl_flags = SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    const bool fullscreen = flags & WINDOW_FULLSCREEN;
    fullscreen_t *picture = nullptr;
    if (fullscreen) {
        picture = new (std::nothrow) fullscreen_t{width > 0 ? width : 1, height > 0 ? height : 1};
        if (!picture) return nullptr;
        // A driver that shows its windows on a display gives this one the screen; the
        // off-screen and dummy drivers show nothing, and the window is the picture.
        if (gl_windows_supported()) sdl_flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else if (flags & WINDOW_CENTRED) {
        x = y = SDL_WINDOWPOS_CENTERED;
    }
    const int w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    SDL_Window *made = create_sdl_window(title ? title : "", x, y, w, h, sdl_flags);
    if (!made) {
        delete picture;
        return nullptr;
    }
    if (picture) SDL_SetWindowData(made, FULLSCREEN_DATA, picture);
    x11::watch_window(made);
    return reinterpret_cast<window_t>(made);
}

void window_destroy(window_t w) {
    SDL_Window *s = reinterpret_cast<SDL_Window *>(w);
    if (s) delete static_cast<fullscreen_t *>(SDL_SetWindowData(s, FULLSCREEN_DATA, nullptr));
    if (s && hold.captured == s) hold.captured = nullptr;
    if (s && hold.taken == s) hold.taken = nullptr;
    if (!s || start_count == 0 || x11::display_lost()) {
        x11::forget_window(s);
        return;
    }
    // Another program destroyed it: the driver, which may still take it for shown,
    // hides it first and waits for its unmapping, which it then finds.
    x11::put_back_unmapping(s);
    x11::forget_window(s);
    SDL_DestroyWindow(s);
}

void window_show(window_t w) {
    SDL_Window *s = sdl(w);
    if (!s) return;
    SDL_ShowWindow(s);
    // Without a window manager nobody gives the window its screen but the window itself.
    SDL_Rect screen;
    if ((SDL_GetWindowFlags(s) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP &&
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(s), 0), &screen) == 0)
        x11::cover_screen_without_window_manager(s, screen.x, screen.y, screen.w, screen.h);
}

void window_hide(window_t w) {
    if (SDL_Window *s = sdl(w)) SDL_HideWindow(s);
}

void window_minimize(window_t w) {
    if (SDL_Window *s = sdl(w)) SDL_MinimizeWindow(s);
}

void window_maximize(window_t w) {
    if (SDL_Window *s = sdl(w)) SDL_MaximizeWindow(s);
}

void window_restore(window_t w) {
    if (SDL_Window *s = sdl(w)) SDL_RestoreWindow(s);
}

bool window_is_fullscreen(window_t w) { return fullscreen_of(sdl(w)) != nullptr; }

bool window_is_minimized(window_t w) {
    SDL_Window *s = sdl(w);
    return s && (SDL_GetWindowFlags(s) & SDL_WINDOW_MINIMIZED);
}

void window_raise(window_t w) {
    if (SDL_Window *s = sdl(w)) SDL_RaiseWindow(s);
}

namespace {

// Brings the driver's grab to what is asked: first what is let go, then what takes
// hold (the relative mode, or else the capture), so that no release grabs again and
// no two reasons stand at once. Hold is taken only for a window that has the focus as
// the server says it now: the driver, whose events may lag behind, grabs for the
// window it takes to have it, and a focus that went on to another window since its
// last pump would have it raise the game over that window. What is not taken now is
// taken as the focus comes back (translate).
void hold_pointer() {
    if (start_count == 0 || x11::display_lost()) return;
    SDL_Window *captured = sdl(reinterpret_cast<window_t>(hold.captured));
    SDL_Window *focused = SDL_GetKeyboardFocus();
    const bool wanted = !hold.taken && (hold.relative || captured);
    const bool may_hold = wanted && focused && x11::has_input_focus(focused);
    const bool relative = hold.relative && may_hold;
    const bool grab = captured && may_hold && !relative;
    held_back = !may_hold;
    if (!relative && SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (captured && !grab) SDL_SetWindowMouseGrab(captured, SDL_FALSE);
    if (grab) SDL_SetWindowMouseGrab(captured, SDL_TRUE);
    if (relative && !SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_TRUE);
}

// Lets go of the pointer at once, without a pump: the driver's pump may be what
// calls (the event watch below).
void let_go_of_pointer() {
    if (SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (SDL_Window *captured = sdl(reinterpret_cast<window_t>(hold.captured)))
        SDL_SetWindowMouseGrab(captured, SDL_FALSE);
}

// Runs inside the driver's pump as each event is queued. Another program's grab of the
// keyboard begins a window manager's switch; the switch's end comes in the same pump
// on a busy frame (the switcher's window gone from under the pointer, which the driver
// answers by grabbing again, and raising, for the window it still takes to have the
// focus): the pointer is let go before the driver reads further.
int watch_keyboard_grabs(void *, SDL_Event *e) {
    SDL_Window *window = nullptr;
    bool given_back = false;
    if (e->type == SDL_SYSWMEVENT && x11::keyboard_grab_event(e->syswm.msg, &window, &given_back) && !given_back) {
        hold.taken = window;
        let_go_of_pointer();
    }
    return 1;
}

}  // namespace

bool window_has_focus(window_t w) { return x11::has_input_focus(sdl(w)); }

bool window_is_managed(window_t w) { return x11::window_manager_present(sdl(w)); }

void window_set_title(window_t w, const char *title) {
    if (SDL_Window *s = sdl(w)) SDL_SetWindowTitle(s, title ? title : "");
}

void window_set_client_size(window_t w, int width, int height) {
    SDL_Window *s = sdl(w);
    if (!s) return;
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (fullscreen_t *f = fullscreen_of(s)) *f = fullscreen_t{width, height};
    else SDL_SetWindowSize(s, width, height);
}

void window_move(window_t w, int x, int y) {
    SDL_Window *s = sdl(w);
    if (s && !fullscreen_of(s)) SDL_SetWindowPosition(s, x, y);
}

void window_centre(window_t w) {
    SDL_Window *s = sdl(w);
    if (s && !fullscreen_of(s)) SDL_SetWindowPosition(s, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool window_get_client_size(window_t w, int *width, int *height) {
    SDL_Window *s = sdl(w);
    if (!s) return false;
    if (const fullscreen_t *f = fullscreen_of(s)) {
        if (width) *width = f->width;
        if (height) *height = f->height;
        return true;
    }
    SDL_GetWindowSize(s, width, height);
    return true;
}

window_box_t picture_box(int picture_width, int picture_height, int area_width, int area_height) {
    window_box_t box{0, 0, std::max(area_width, 0), std::max(area_height, 0)};
    if (picture_width <= 0 || picture_height <= 0 || area_width <= 0 || area_height <= 0 ||
        (picture_width == area_width && picture_height == area_height))
        return box;
    // In whole numbers, so that the side that fits is the area's exactly, and the
    // other rounded to the nearest pixel.
    const int64_t pw = picture_width, ph = picture_height, aw = area_width, ah = area_height;
    if (aw * ph <= ah * pw) {
        box.height = int((aw * ph * 2 + pw) / (pw * 2));
    } else {
        box.width = int((ah * pw * 2 + ph) / (ph * 2));
    }
    box.x = (area_width - box.width) / 2;
    box.y = (area_height - box.height) / 2;
    return box;
}

bool window_picture_box(window_t w, window_box_t *box) {
    SDL_Window *s = sdl(w);
    if (!s || !box) return false;
    if (const fullscreen_t *f = fullscreen_of(s)) {
        *box = shown_picture(s, *f);
        return true;
    }
    *box = window_box_t{};
    SDL_GetWindowSize(s, &box->width, &box->height);
    return true;
}

bool cursor_get_position(window_t w, int *x, int *y) {
    SDL_Window *s = sdl(w);
    if (!s) return false;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(s, &wx, &wy);
    int cx = gx - wx, cy = gy - wy;
    if (const fullscreen_t *f = fullscreen_of(s)) window_to_picture(s, *f, &cx, &cy);
    if (x) *x = cx;
    if (y) *y = cy;
    return true;
}

void cursor_move(window_t w, int x, int y) {
    SDL_Window *s = sdl(w);
    if (!s) return;
    if (const fullscreen_t *f = fullscreen_of(s)) picture_to_window(s, *f, &x, &y);
    SDL_WarpMouseInWindow(s, x, y);
}

void cursor_show(bool show) {
    if (start_count > 0) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void window_capture_mouse(window_t w, bool capture) {
    SDL_Window *s = sdl(w);
    if (!s) return;
    if (capture) {
        hold.captured = s;
    } else {
        if (hold.captured == s) hold.captured = nullptr;
        SDL_SetWindowMouseGrab(s, SDL_FALSE);
    }
    hold_pointer();
}

bool window_relative_mouse(bool on) {
    hold.relative = on;
    if (start_count == 0 || x11::display_lost()) return !on;
    hold_pointer();
    if (!on || SDL_GetRelativeMouseMode()) return true;
    // Asked for while the focus is another window's (or another program holds the
    // keyboard) on a desktop, it comes with the focus; the off-screen and dummy
    // drivers have none, and a driver that refused it has none either.
    const char *driver = SDL_GetCurrentVideoDriver();
    return held_back && driver && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

bool window_poll_event(window_event_t *event, bool take_input) {
    if (start_count == 0) return false;
    if (has_pending) {
        *event = pending;
        has_pending = false;
        return true;
    }
    if (display_event(event)) return true;
    if (x11::display_lost()) return false;
    SDL_PumpEvents();
    // The pump may be what met them.
    if (display_event(event)) return true;
    // Window events lie below the keyboard and mouse events; the range taken decides
    // whether those stay for the input device.
    const Uint32 last = take_input ? Uint32(SDL_MOUSEWHEEL) : Uint32(SDL_SYSWMEVENT);
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, last) == 1) {
        if (translate(e, event)) return true;
    }
    return false;
}

}  // namespace quarn::platform
