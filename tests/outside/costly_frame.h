#pragma once
// A frame the software rasteriser is still drawing long after the program has handed
// it over: one triangle over the whole frame whose every pixel runs a loop of "steps"
// turns. Its colour is the "tint" (the loop's value, which the compiler cannot drop,
// is never 2 or more and so adds nothing).
#include <gtest/gtest.h>

#include <utility>

#include "outside/gl/gl_api.h"

namespace quarn::test {

inline GLuint costly_frame_program() {
    static const char *const vertex = R"(#version 330 core
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";
    static const char *const fragment = R"(#version 330 core
uniform int steps;
uniform vec3 tint;
out vec4 colour;
void main() {
    float v = gl_FragCoord.x * 0.001;
    for (int i = 0; i < steps; ++i) v = fract(v * 1.618034 + 0.1);
    colour = vec4(tint, 1.0) + vec4(step(2.0, v));
}
)";
    const GLuint program = glCreateProgram();
    const std::pair<GLenum, const char *> shaders[] = {{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}};
    for (const auto &[kind, source] : shaders) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_TRUE) << (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") << " shader";
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    return program;
}

}  // namespace quarn::test
