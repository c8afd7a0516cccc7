// A picture drawn apart and shown scaled over a larger screen (full screen at a mode
// smaller than the screen), on a virtual X server of the test's own without a window
// manager (the window lays itself over the screen). The presenter shows each picture
// beside the drawing of the next: a frame's end must still leave no more than the
// frame before it undrawn, the reads of a frame (F10's picture) must be of that
// frame and not of the one being shown, and the screen must come to show the last
// frame, scaled between black bands. A presenter opened again sets its new context's
// swap interval; where its thread cannot make its context current, the swap scales
// the picture itself.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "costly_frame.h"
#include "outside/gl/gl_target.h"
#include "platform/window.h"
#include "qrncore/strings/string_dyn.h"
#include "support/env_guard.h"
#include "support/message_capture.h"
#include "virtual_desktop.h"

namespace quarn::test {
namespace {

constexpr int SCREEN_WIDTH = 1920, SCREEN_HEIGHT = 1080;
constexpr int32_t PICTURE_WIDTH = 640, PICTURE_HEIGHT = 480;

// Frames alternate between two colours, so a read of the wrong picture shows.
const uint8_t COLOURS[2][3] = {{230, 40, 20}, {20, 200, 60}};

// Stand-ins for the presenting thread's calls. What they record is read once the
// thread has ended (the target closed).
std::vector<int> swap_intervals;

bool record_swap_interval(platform::gl_surface_t surface, int interval) {
    swap_intervals.push_back(interval);
    return platform::gl_surface_set_swap_interval(surface, interval);
}

bool refuse_current(platform::gl_surface_t) { return false; }

// A full-screen window of the picture's size laid over the larger screen of a virtual
// X server; the presenter's calls the platform's again at the end.
class gl_presenter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
        m_desktop = std::make_unique<virtual_desktop_t>(SCREEN_WIDTH, SCREEN_HEIGHT);
        ASSERT_TRUE(m_desktop->running()) << m_desktop->error();
        setenv("DISPLAY", m_desktop->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_TRUE(m_started = platform::window_system_start());
        m_window = platform::window_create("presented", PICTURE_WIDTH, PICTURE_HEIGHT, platform::WINDOW_FULLSCREEN);
        ASSERT_NE(m_window, nullptr);
        platform::window_show(m_window);
        // The window takes the screen's size as the server maps it.
        int window_width = 0, window_height = 0;
        for (int i = 0; i < 200 && window_width != SCREEN_WIDTH; ++i) {
            platform::window_event_t e;
            while (platform::window_poll_event(&e, true)) {
            }
            SDL_GetWindowSize(reinterpret_cast<SDL_Window *>(m_window), &window_width, &window_height);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(window_width, SCREEN_WIDTH) << "the window lays itself over the screen";
    }

    void TearDown() override {
        gl::gl_presenter_t::exchange_calls({});
        if (m_window) platform::window_destroy(m_window);
        if (m_started) platform::window_system_stop();
    }

    // A frame of one colour, drawn apart and swapped.
    static void draw_plain_frame(gl::gl_target_t &target, const uint8_t *c) {
        target.bind_frame();
        ASSERT_TRUE(target.presents_scaled());
        glViewport(0, 0, PICTURE_WIDTH, PICTURE_HEIGHT);
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target.swap();
    }

    // "" once the screen shows the picture of that colour scaled to 1440 x 1080 between
    // bands of 240, else what it shows wrong: the screen read until it shows it whole
    // (the server's screen is read as it is being written).
    std::string screen_misses(const uint8_t *colour) const {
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
            if (!m_desktop->read_screen(screen)) continue;
            wrong.clear();
            for (const auto &p : places) {
                const uint8_t *pixel = screen.at(uint32_t(p.x), uint32_t(p.y));
                const uint8_t *want = p.band ? black : colour;
                for (int k = 0; k < 3; ++k)
                    if (std::abs(pixel[k] - want[k]) > 1)
                        wrong += "at " + std::to_string(p.x) + "," + std::to_string(p.y) +
                                 (p.band ? " (a band)" : "") + " channel " + std::to_string(k) + " is " +
                                 std::to_string(pixel[k]) + ", not " + std::to_string(want[k]) + "; ";
            }
        }
        return wrong;
    }

    std::unique_ptr<virtual_desktop_t> m_desktop;
    env_guard_t m_display{"DISPLAY"}, m_driver{"SDL_VIDEODRIVER"};
    bool m_started = false;
    platform::window_t m_window = nullptr;
};

TEST_F(gl_presenter, a_scaled_picture_is_shown_beside_the_next_frame_and_no_frame_is_left_behind) {
    gl::gl_target_t target;
    mstring_dyn_t why;
    ASSERT_TRUE(target.open(m_window, why)) << why.c_str();
    ASSERT_TRUE(target.on_window());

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

    EXPECT_EQ(screen_misses(COLOURS[(FRAMES - 1) % 2]), "") << "the last frame is not on the screen as it should be";
    target.close();
}

// A new context swaps at the driver's interval until it is told otherwise: each
// opening's presenting context is set to wait for the vertical blank when vsync is
// asked.
TEST_F(gl_presenter, a_presenter_opened_again_sets_its_new_contexts_swap_interval) {
    gl::gl_presenter_calls_t calls;
    calls.set_swap_interval = record_swap_interval;
    gl::gl_presenter_t::exchange_calls(calls);
    gl::gl_target_t target;
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        swap_intervals.clear();
        mstring_dyn_t why;
        ASSERT_TRUE(target.open(m_window, why)) << why.c_str();
        target.set_vsync(true);
        ASSERT_NO_FATAL_FAILURE(draw_plain_frame(target, COLOURS[opening]));
        // Ends the presenting thread: what it recorded is all there is.
        target.close();
        EXPECT_EQ(swap_intervals, std::vector<int>{1}) << "the swap intervals the presenting context was set to";
    }
}

// A driver that will not bind the second context to its thread: the presenter says so
// as it opens, and the swap scales the pictures itself, as where the window takes no
// second context.
TEST_F(gl_presenter, a_presenting_thread_without_its_context_leaves_the_scaling_to_the_swap) {
    gl::gl_presenter_calls_t calls;
    calls.make_current = refuse_current;
    gl::gl_presenter_t::exchange_calls(calls);
    message_capture_t capture;
    gl::gl_target_t target;
    mstring_dyn_t why;
    ASSERT_TRUE(target.open(m_window, why)) << why.c_str();
    constexpr int FRAMES = 3;
    for (int frame = 0; frame < FRAMES; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_NO_FATAL_FAILURE(draw_plain_frame(target, COLOURS[frame % 2]));
        uint8_t rgb[3] = {};
        ASSERT_TRUE(target.read(rgb, PICTURE_WIDTH / 2, PICTURE_HEIGHT / 2, 1, 1));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rgb[k], COLOURS[frame % 2][k], 1) << "channel " << k << " of the frame's picture";
    }
    EXPECT_EQ(screen_misses(COLOURS[(FRAMES - 1) % 2]), "") << "the last frame is not on the screen as it should be";
    target.close();

    std::vector<std::string> told;
    for (const std::string &text : capture.texts(message_t::WARNING))
        if (text.find("[gl] The picture is scaled into the window at each frame's end") != std::string::npos)
            told.push_back(text);
    ASSERT_EQ(told.size(), 1u) << "the scaling at the swap is said once";
    EXPECT_NE(told[0].find("its thread cannot make the second context current"), std::string::npos) << told[0];
}

}  // namespace
}  // namespace quarn::test
