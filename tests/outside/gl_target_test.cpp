// The end of a frame drawn off-screen. A window's swap waits for its frame; nothing
// waits for an off-screen one unless its end does, and a driver that draws behind the
// program (the software rasteriser's threads) would then be handed frame after frame,
// each holding its commands and the buffer stores it draws from until it is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "costly_frame.h"
#include "outside/gl/gl_target.h"
#include "qrncore/strings/string_dyn.h"
#include "support/gl_required.h"

namespace quarn::test {
namespace {

constexpr int32_t WIDTH = 256, HEIGHT = 256;

class gl_frame_end : public ::testing::Test {
protected:
    void TearDown() override {
        if (!target.is_open()) return;
        target.make_current();
        if (program) glDeleteProgram(program);
        if (vertex_array) glDeleteVertexArrays(1, &vertex_array);
        target.close();
    }

    gl::gl_target_t target;
    GLuint program = 0;
    GLuint vertex_array = 0;
};

// Frames whose pixels each cost thousands of turns of a loop: a fence placed as the
// frame's last command is signalled when the frame's end returns, frame after frame,
// so no frame is left queued behind the program. The frames are drawn.
TEST_F(gl_frame_end, an_off_screen_frame_is_drawn_when_its_end_returns) {
    mstring_dyn_t why;
    if (!target.open(nullptr, why)) {
        if (gl_required()) FAIL() << "no OpenGL here (" << why.c_str() << "), and FERNWOLD_REQUIRE_GL asks for pixels";
        GTEST_SKIP() << "no OpenGL here: " << why.c_str();
    }
    ASSERT_FALSE(target.on_window());
    ASSERT_TRUE(target.resize(WIDTH, HEIGHT));
    program = costly_frame_program();
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    glUseProgram(program);
    // Some 300 million turns a frame: a frame's drawing outlasts by far the moments
    // between the frame's end and the question.
    glUniform1i(glGetUniformLocation(program, "steps"), 5000);
    glUniform3f(glGetUniformLocation(program, "tint"), 0.75f, 0.5f, 0.25f);

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        target.bind_frame();
        glViewport(0, 0, WIDTH, HEIGHT);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        const GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        ASSERT_NE(drawn, nullptr);
        target.swap();
        GLint status = GL_UNSIGNALED;
        glGetSynciv(drawn, GL_SYNC_STATUS, 1, nullptr, &status);
        glDeleteSync(drawn);
        EXPECT_EQ(status, GL_SIGNALED) << "the frame is still being drawn after its end";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    std::vector<uint8_t> rgb(size_t(WIDTH) * HEIGHT * 3);
    ASSERT_TRUE(target.read(rgb.data(), 0, 0, WIDTH, HEIGHT));
    for (const size_t pixel : {size_t(0), size_t(WIDTH) * HEIGHT / 2 + WIDTH / 2, size_t(WIDTH) * HEIGHT - 1}) {
        SCOPED_TRACE(pixel);
        EXPECT_NEAR(rgb[pixel * 3 + 1], 128, 1) << "the frame is drawn";
        EXPECT_NEAR(rgb[pixel * 3 + 2], 64, 1);
    }
}

}  // namespace
}  // namespace quarn::test
