// A picture drawn apart and shown scaled over a larger screen (full screen at a mode
// smaller than the screen), on a virtual X server of the test's own without a window
// manager (the window lays itself over the screen). The presenter shows each picture
// beside the drawing of the next: a frame's end must still leave no more than the
// frame before it undrawn, the reads of a frame (F10's picture) must be of that
// frame and not of the one being shown, and the screen must come to show the last
// frame, scaled between black bands.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "costly_frame.h"
#include "outside/gl/gl_target.h"
#include "platform/window.h"
#include "qrncore/strings/string_dyn.h"
#include "support/env_guard.h"
#include "virtual_desktop.h"

namespace quarn::test {
namespace {

constexpr int SCREEN_WIDTH = 1920, SCREEN_HEIGHT = 1080;
constexpr int32_t PICTURE_WIDTH = 640, PICTURE_HEIGHT = 480;

// Frames alternate between two colours, so a read of the wrong picture shows.
const uint8_t COLOURS[2][3] = {{230, 40, 20}, {20, 200, 60}};

TEST(gl_presenter, a_scaled_picture_is_shown_beside_the_next_frame_and_no_frame_is_left_behind) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    virtual_desktop_t desktop(SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_TRUE(desktop.running()) << desktop.error();
    env_guard_t display("DISPLAY"), driver("SDL_VIDEODRIVER");
    setenv("DISPLAY", desktop.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(platform::window_system_start());
    platform::window_t window =
        platform::window_create("presented", PICTURE_WIDTH, PICTURE_HEIGHT, platform::WINDOW_FULLSCREEN);
    ASSERT_NE(window, nullptr);
    platform::window_show(window);
    {
        gl::gl_target_t target;
        mstring_dyn_t why;
        ASSERT_TRUE(target.open(window, why)) << why.c_str();
        ASSERT_TRUE(target.on_window());
        // The window takes the screen's size as the server maps it.
        int window_width = 0, window_height = 0;
        for (int i = 0; i < 200 && window_width != SCREEN_WIDTH; ++i) {
            platform::window_event_t e;
            while (platform::window_poll_event(&e, true)) {
            }
            SDL_GetWindowSize(reinterpret_cast<SDL_Window *>(window), &window_width, &window_height);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(window_width, SCREEN_WIDTH) << "the window lays itself over the screen";

        const GLuint program = costly_frame_program();
        GLuint vertex_array = 0;
        glGenVertexArrays(1, &vertex_array);
        glBindVertexArray(vertex_array);
        glUseProgram(program);
        // Some 100 million turns a frame: each frame's drawing outlasts the moments
        // between its end and the next frame's.
        glUniform1i(glGetUniformLocation(program, "steps"), 300);
        const GLint tint = glGetUniformLocation(program, "tint");

        GLsync before = nullptr;
        constexpr int FRAMES = 6;
        for (int frame = 0; frame < FRAMES; ++frame) {
            SCOPED_TRACE(frame);
            target.bind_frame();
            ASSERT_TRUE(target.presents_scaled());
            const uint8_t *c = COLOURS[frame % 2];
            glViewport(0, 0, PICTURE_WIDTH, PICTURE_HEIGHT);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glUniform3f(tint, c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            const GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            target.swap();
            if (before) {
                GLint status = GL_UNSIGNALED;
                glGetSynciv(before, GL_SYNC_STATUS, 1, nullptr, &status);
                glDeleteSync(before);
                EXPECT_EQ(status, GL_SIGNALED) << "the frame before is still being drawn after this one's end";
            }
            before = drawn;
            // What a frame's reads see is the frame drawn, after its end as before. Only
            // the last frames are read: a read waits for its frame to be drawn.
            if (frame < FRAMES - 2) continue;
            uint8_t rgb[3] = {};
            ASSERT_TRUE(target.read(rgb, PICTURE_WIDTH / 2, PICTURE_HEIGHT / 2, 1, 1));
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], c[k], 1) << "channel " << k << " of the frame's picture";
        }
        if (before) glDeleteSync(before);
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vertex_array);

        // The last frame on the screen, scaled to 1440 x 1080 between bands of 240: the
        // screen read until it shows it whole (the server's screen is read as it is
        // being written).
        const uint8_t *last = COLOURS[(FRAMES - 1) % 2];
        static const uint8_t black[3] = {0, 0, 0};
        const struct {
            int x, y;
            bool band;
        } places[] = {{0, 540, true},  {239, 0, true},      {1680, 1079, true}, {1919, 540, true},
                      {240, 0, false}, {1679, 1079, false}, {960, 0, false},    {960, 1079, false}};
        std::string wrong = "no screen read";
        for (int i = 0; i < 300 && !wrong.empty(); ++i) {
            if (i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            contactsheet::picture_t screen;
            if (!desktop.read_screen(screen)) continue;
            wrong.clear();
            for (const auto &p : places) {
                const uint8_t *pixel = screen.at(uint32_t(p.x), uint32_t(p.y));
                const uint8_t *want = p.band ? black : last;
                for (int k = 0; k < 3; ++k)
                    if (std::abs(pixel[k] - want[k]) > 1)
                        wrong += "at " + std::to_string(p.x) + "," + std::to_string(p.y) +
                                 (p.band ? " (a band)" : "") + " channel " + std::to_string(k) + " is " +
                                 std::to_string(pixel[k]) + ", not " + std::to_string(want[k]) + "; ";
            }
        }
        EXPECT_EQ(wrong, "") << "the last frame is not on the screen as it should be";
        target.close();
    }
    platform::window_destroy(window);
    platform::window_system_stop();
}

}  // namespace
}  // namespace quarn::test
