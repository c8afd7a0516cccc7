#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "support/env_guard.h"

namespace quarn::platform {
namespace {

TEST(platform_keyboard, scan_codes_of_the_pc_keyboard) {
    struct key_t {
        int usage;  // USB HID usage id, as SDL numbers keys
        int scan;
        bool extended;
    };
    const key_t keys[] = {
        {41, 1, false},     // Esc
        {23, 20, false},    // T
        {15, 38, false},    // L
        {29, 44, false},    // Z
        {44, 57, false},    // Space
        {30, 2, false},     // 1
        {39, 11, false},    // 0
        {75, 0x49, true},   // Page Up: 201 with the prefix
        {80, 0x4B, true},   // Left
        {79, 0x4D, true},   // Right
        {78, 0x51, true},   // Page Down
        {72, 69, false},    // Pause
        {83, 0x45, true},   // Num Lock: 197
        {70, 84, false},    // Print Screen
        {88, 0x1C, true},   // keypad Enter
        {224, 0x1D, false}, // left Ctrl
        {228, 0x1D, true},  // right Ctrl
        {0, 0, false},
        {500, 0, false},
    };
    for (const auto &k : keys) {
        bool extended = !k.extended;
        EXPECT_EQ(keyboard_scan_code(k.usage, &extended), k.scan) << k.usage;
        EXPECT_EQ(extended, k.extended) << k.usage;
    }
}

// Answered from the environment alone, as the service's start decides: a forced
// driver or a named display may give windows a context; nothing else can.
TEST(platform_window, tells_a_start_without_a_display_before_it) {
    test::env_guard_t driver("SDL_VIDEODRIVER"), x("DISPLAY"), wayland("WAYLAND_DISPLAY");
    const struct {
        const char *driver, *x, *wayland;
        bool without;
    } cases[] = {
        {nullptr, nullptr, nullptr, true}, {"", "", "", true},           {nullptr, ":0", nullptr, false},
        {nullptr, nullptr, "wayland-0", false}, {"dummy", nullptr, nullptr, false},
    };
    for (const auto &c : cases) {
        for (const auto &[name, value] : {std::pair<const char *, const char *>{"SDL_VIDEODRIVER", c.driver},
                                          {"DISPLAY", c.x}, {"WAYLAND_DISPLAY", c.wayland}}) {
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        }
        EXPECT_EQ(window_system_without_display(), c.without)
            << (c.driver ? c.driver : "-") << " " << (c.x ? c.x : "-") << " " << (c.wayland ? c.wayland : "-");
        EXPECT_FALSE(window_system_running());
    }
}

TEST(platform_window, everything_is_harmless_without_a_window) {
    EXPECT_FALSE(window_system_running());
    EXPECT_EQ(window_create("x", 10, 10, 0), nullptr);
    window_show(nullptr);
    window_raise(nullptr);
    cursor_move(nullptr, 1, 1);
    int w = -1, h = -1;
    EXPECT_FALSE(window_get_client_size(nullptr, &w, &h));
    window_event_t e;
    EXPECT_FALSE(window_poll_event(&e, true));
    EXPECT_STREQ(window_driver_name(), "");
}

// Events of SDL's one queue: window events go to the window pump, keyboard and mouse
// events stay for the input device unless the pump is asked to take them.
TEST(platform_window, the_pump_leaves_input_events_for_the_input_device) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(window_system_start());
    window_t window = window_create("w", 64, 32, WINDOW_CENTRED);
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    EXPECT_TRUE(window_get_client_size(window, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    const Uint32 id = SDL_GetWindowID(reinterpret_cast<SDL_Window *>(window));
    window_event_t e;
    while (window_poll_event(&e, true)) {
    }

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.keysym.scancode = SDL_SCANCODE_PAGEUP;
    key.key.keysym.mod = KMOD_LSHIFT | KMOD_LALT;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    strcpy(text.text.text, "\xc3\xa9x");  // "éx": Latin-1 0xE9, then x
    SDL_PushEvent(&text);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);

    ASSERT_TRUE(window_poll_event(&e, false));
    EXPECT_EQ(e.type, WINDOW_EVENT_CLOSE);
    EXPECT_EQ(e.window, window);
    EXPECT_FALSE(window_poll_event(&e, false));
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT), 2) << "still queued";

    ASSERT_TRUE(window_poll_event(&e, true));
    EXPECT_EQ(e.type, WINDOW_EVENT_KEY_DOWN);
    EXPECT_EQ(e.scan, 0x49);
    EXPECT_TRUE(e.extended);
    EXPECT_EQ(e.modifiers, unsigned(WINDOW_MOD_SHIFT | WINDOW_MOD_LEFT_ALT));
    EXPECT_STREQ(e.text, "\xe9x") << "the key's characters come with it";
    EXPECT_FALSE(window_poll_event(&e, true));

    window_destroy(window);
    window_system_stop();
    EXPECT_FALSE(window_system_running());
    unsetenv("SDL_VIDEODRIVER");
}

// A picture shown scaled with its shape kept: as large as the area takes, centred, the
// rest black bands; the side that fits is the area's exactly.
TEST(platform_window, a_picture_is_shown_as_large_as_fits_centred_between_bands) {
    const struct {
        int pw, ph, aw, ah;
        window_box_t box;
    } cases[] = {
        {1024, 768, 1920, 1080, {240, 0, 1440, 1080}},  // bands beside
        {800, 600, 1280, 900, {40, 0, 1200, 900}},
        {1280, 720, 1280, 900, {0, 90, 1280, 720}},     // bands above and below, no scaling
        {1280, 720, 1920, 1080, {0, 0, 1920, 1080}},    // the same shape: no bands
        {1000, 600, 1280, 1024, {0, 128, 1280, 768}},
        {1024, 768, 1024, 768, {0, 0, 1024, 768}},
        {1600, 1200, 1280, 900, {40, 0, 1200, 900}},    // larger than the area: shrunk
        {1024, 769, 1920, 1080, {241, 0, 1438, 1080}},  // 1438.13: the nearest pixel
        {0, 768, 1920, 1080, {0, 0, 1920, 1080}},       // no picture: the whole area
        {1024, 768, 0, 0, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        const window_box_t b = picture_box(c.pw, c.ph, c.aw, c.ah);
        EXPECT_EQ(b.x, c.box.x) << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(b.y, c.box.y) << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(b.width, c.box.width) << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(b.height, c.box.height) << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah;
    }
}

// A full-screen window's client area is its picture, whatever size the window takes
// over a screen: its size, the mouse's places in it (a place on a band is the nearest
// edge's), the cursor moved to a picture's pixel, and no size change of the window
// reported. On the dummy driver the window is made at the picture's size; the screen's
// size is given to it here, as a window manager gives it.
TEST(platform_window, a_full_screen_window_speaks_of_its_picture) {
    test::env_guard_t driver("SDL_VIDEODRIVER");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(window_system_start());
    window_t window = window_create("full", 1024, 768, WINDOW_FULLSCREEN);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window_is_fullscreen(window));
    SDL_Window *sdl_window = reinterpret_cast<SDL_Window *>(window);
    SDL_SetWindowSize(sdl_window, 1920, 1080);
    int w = 0, h = 0;
    ASSERT_TRUE(window_get_client_size(window, &w, &h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    window_event_t e;
    while (window_poll_event(&e, true)) EXPECT_NE(e.type, WINDOW_EVENT_SIZE) << "the window's own size";

    // The picture lies at 240..1680 x 0..1080, each of its pixels 1.40625 of the screen's.
    const Uint32 id = SDL_GetWindowID(sdl_window);
    const struct {
        int x, y;    // in the window
        int px, py;  // in the picture
    } places[] = {
        {240, 0, 0, 0}, {960, 540, 512, 384}, {1679, 1079, 1023, 767}, {100, 500, 0, 355}, {1900, 20, 1023, 14},
        {241, 1, 1, 1}, {242, 2, 1, 1}, {243, 3, 2, 2},
    };
    for (const auto &p : places) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = id;
        motion.motion.x = p.x;
        motion.motion.y = p.y;
        SDL_PushEvent(&motion);
        ASSERT_TRUE(window_poll_event(&e, true));
        EXPECT_EQ(e.type, WINDOW_EVENT_MOUSE_MOVE);
        EXPECT_EQ(e.x, p.px) << p.x << "," << p.y;
        EXPECT_EQ(e.y, p.py) << p.x << "," << p.y;
    }

    // Sized while it runs (a mode switched to): the picture takes the size, the
    // window keeps the screen's.
    window_set_client_size(window, 800, 600);
    ASSERT_TRUE(window_get_client_size(window, &w, &h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    SDL_GetWindowSize(sdl_window, &w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    window_destroy(window);

    // A framed window's client area is the window.
    window_t framed = window_create("framed", 640, 480, WINDOW_CENTRED);
    ASSERT_NE(framed, nullptr);
    EXPECT_FALSE(window_is_fullscreen(framed));
    window_set_client_size(framed, 320, 200);
    ASSERT_TRUE(window_get_client_size(framed, &w, &h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    window_destroy(framed);
    window_system_stop();
}

}  // namespace
}  // namespace quarn::platform

namespace quarn::platform {
namespace {

// The desktop and the mode list speak of pixels alike, so a mode chosen from the list
// matches the desktop the program later reads.
TEST(platform_window, display_modes_agree_with_the_desktop) {
    test::env_guard_t driver("SDL_VIDEODRIVER");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    int width = 0, height = 0, bits = 0, refresh = 0;
    ASSERT_TRUE(display_desktop_mode(&width, &height, &bits, &refresh));
    EXPECT_EQ(bits % 8, 0);
    const int count = display_modes(nullptr, 0);
    ASSERT_GE(count, 1);
    std::vector<display_mode_info_t> modes(size_t(count) + 1);
    EXPECT_EQ(display_modes(modes.data(), count), count);
    bool desktop_listed = false;
    for (int i = 0; i < count; ++i) {
        EXPECT_GT(modes[size_t(i)].width, 0);
        EXPECT_GT(modes[size_t(i)].height, 0);
        EXPECT_EQ(modes[size_t(i)].bits % 8, 0);
        desktop_listed |= modes[size_t(i)].width == width && modes[size_t(i)].height == height &&
                          modes[size_t(i)].bits == bits;
    }
    EXPECT_TRUE(desktop_listed);
    EXPECT_FALSE(window_system_running());
}

}  // namespace
}  // namespace quarn::platform
