#pragma once
// The shader library drawing through the renderer plug-in "lib/gl" off-screen (EGL on
// Mesa's software rasteriser): the shader fixture, the graphics front-end, the
// archive stored in the program (the programs' sources, "/shader/"), and the
// plug-in's device brought up by the common process, as the game brings it up, in a
// small mode whose pixels the tests read back. A machine without OpenGL skips the
// tests that need pixels, unless FERNWOLD_REQUIRE_GL is set (scripts/test.sh sets
// it): then they fail, so that a run cannot pass by drawing nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "outside/qrnshared/common_proc.h"
#include "outside/qrnshared/r_queue.h"
#include "shader_fixture.h"
#include "support/gl_required.h"
#include "support/message_capture.h"

namespace quarn::test {

#define SKIP_WITHOUT_GL()                                                                        \
    do {                                                                                         \
        if (drawing()) break;                                                                    \
        if (gl_required()) FAIL() << "no OpenGL here, and FERNWOLD_REQUIRE_GL asks for pixels"; \
        GTEST_SKIP() << "no OpenGL here: the renderer records only";                           \
    } while (false)

struct rgb_t {
    int r = 0, g = 0, b = 0;
    bool operator==(const rgb_t &o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream &operator<<(std::ostream &out, const rgb_t &c);
// Equal within tolerance a channel: rasterisers may differ by a step or two.
::testing::AssertionResult near_colour(const rgb_t &got, const rgb_t &want, int tolerance = 3);

// A quad of four vertices (two triangles) at depth z, facing the camera (+z),
// x and y from -h to h, white, texture coordinates 0..1 (v 0 at the top).
struct gl_quad_t {
    gl_quad_t(c_item_t *material, r_parameter_array_t *array, float z, float h = 1.0f);
    // Every vertex's colour (0xAARRGGBB); per corner: bottom left, top left, top right,
    // bottom right.
    void colours(uint32_t bl, uint32_t tl, uint32_t tr, uint32_t br);
    void move(float dx, float dy) {
        for (int i = 0; i < 4; ++i) positions[i * 3] += dx, positions[i * 3 + 1] += dy;
    }

    float positions[12];
    float normals[12];
    uint32_t vertex_colours[4];
    float texcoords[8];
    uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    test_proto_t proto;
};

// The same quad with its geometry in a render buffer, as a model piece or a grass
// cell keeps it: the renderer makes the buffer's store at its first draw and fills it
// through the fill callback, which counts its runs.
struct gl_buffer_quad_t {
    gl_buffer_quad_t(c_item_t *material, r_parameter_array_t *array, float z, float h = 1.0f);
    ~gl_buffer_quad_t();
    gl_buffer_quad_t(const gl_buffer_quad_t &) = delete;
    gl_buffer_quad_t &operator=(const gl_buffer_quad_t &) = delete;
    void move(float dx, float dy) { shape.move(dx, dy); }

    gl_quad_t shape;  // what the fill writes
    r_buffer_t *buffer = nullptr;
    uint32_t fills = 0;
    r_stream_source_t source;
    r_packet_t vertices, indices;
    r_proto_t proto{};
};

// A texture object of one level whose texels the test writes, held in a pixel block
// as the water's wave texture holds hers.
struct gl_texobj_t {
    gl_texobj_t(const char *name, uint32_t side);
    ~gl_texobj_t();
    gl_texobj_t(const gl_texobj_t &) = delete;
    gl_texobj_t &operator=(const gl_texobj_t &) = delete;
    // Writes every texel; changed sets the changed mark on the texture and its block,
    // as new texels do.
    void paint(const rgb_t &colour, bool changed);

    c_item_ptr_t texture;
    c_item_ptr_t block;
    uint8_t *texels = nullptr;
    uint32_t side;
};

// A frame read back: width x height pixels, RGB, bottom row first.
struct gl_picture_t {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    rgb_t at(int32_t x, int32_t y) const;  // from the left and the top
};
// The same picture, drawn at another size: every pixel of before that lies inside a
// region of its colour (its eight neighbours alike) has that colour at its place
// scaled into after. Edges, which rasterise differently at another size, are left out.
::testing::AssertionResult same_picture(const gl_picture_t &before, const gl_picture_t &after, int tolerance = 3);

class gl_fixture_t : public shader_fixture_t {
protected:
    static constexpr int32_t SIZE = 64;

    void SetUp() override;
    void TearDown() override;

    // The plug-in draws: false without OpenGL (SKIP_WITHOUT_GL).
    bool drawing() const { return live; }
    // A frame: begun, cleared to the colour, the queued prototypes drawn, late (when
    // given) run, ended.
    void frame(uint32_t clear = 0xFF000000u, const std::function<void()> &late = {});
    // A frame of the queue's 2D records alone over black; the queue is freed.
    void ui_frame(r_queue_t *queue);
    // The pixel at x from the left, y from the top of the last frame.
    rgb_t pixel(int32_t x, int32_t y) const { return picture.at(x, y); }

    // The game's mode switch: graphics frozen, then thawed in the mode (a mode line,
    // "96x96"); new_context shuts the device down and starts it again meanwhile, so
    // that the thaw opens a new OpenGL context, as another window makes it do.
    bool switch_mode(const char *mode_line, bool new_context = false);
    // The application left and came back: graphics frozen and thawed in their mode.
    bool leave_and_come_back();
    // Writes a TGA of one colour ("/t/<name>").
    void solid_texture(const std::string &name, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // The camera packets look down -z from the origin, 60 degrees wide.
    void look(test_packets_t &packets);
    // Packets for a terrain piece: the camera's look, a white sun with the ambient
    // given, and texture coordinates x and y of the quad's plane for every layer.
    void terrain_look(test_packets_t &packets, float ambient);
    // The camera and the model both turned so that the camera looks straight down: the
    // picture stays the same, and the quads in front of the camera lie flat, their
    // normal the world's up (the terrain lights by the sun's height over the world).
    void look_down(test_packets_t &packets);

    fs_device_t *builtin = nullptr;
    fs_archive_factory_t previous_factory = nullptr;
    std::optional<common_proc_t> process;
    r_device_t *device = nullptr;
    r_context_t *gl_context = nullptr;  // the process's, made anew by every thaw
    int32_t width = SIZE, height = SIZE;  // the mode's
    bool live = false;
    gl_picture_t picture;  // the last frame
    message_capture_t messages;

private:
    // Takes the context and size of the mode the process opened, and makes the
    // whole frame the view, as the game lays its views out after a thaw.
    void take_mode();
    void read_frame();
};

}  // namespace quarn::test
