// The end of a frame drawn off-screen: nothing waits for such a frame unless its end
// does, and a driver that draws behind the program (the software rasteriser's
// threads) would be handed frame after frame, each holding the buffer stores its
// geometry was streamed into until it is drawn.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gl_fixture.h"
#include "kernel/gfx/gfx.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the bytes its allocator has handed out and not had back.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quarn::test {
namespace {

// Bytes of the heap in use: the driver's memory is the C heap's (under
// AddressSanitizer its allocator's, whose count leaves out what it keeps in
// quarantine).
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// Immediate geometry of 65535 vertices, as skinned animals stream theirs: the first
// layers triangles cover the whole view, each nearer than the one before (so that
// none is hidden and the rasteriser shades them all), the rest are points of no area.
struct gl_heavy_mesh_t {
    static constexpr uint32_t VERTICES = 65535;

    gl_heavy_mesh_t(c_item_t *material, r_parameter_array_t *array, uint32_t layers) : proto(material, array) {
        positions.assign(size_t(VERTICES) * 3, 0.0f);
        normals.assign(size_t(VERTICES) * 3, 0.0f);
        texcoords.assign(size_t(VERTICES) * 2, 0.0f);
        colours.assign(VERTICES, 0xFF406080u);
        indices.resize(VERTICES);
        for (uint32_t v = 0; v < VERTICES; ++v) {
            indices[v] = uint16_t(v);
            normals[v * 3 + 2] = 1.0f;
            positions[v * 3 + 2] = -3.0f;
        }
        for (uint32_t t = 0; t < layers; ++t) {
            const float z = -2.9f + 0.9f * float(t) / float(layers);
            const float corners[9] = {-50.0f, -50.0f, z, 50.0f, -50.0f, z, 0.0f, 50.0f, z};
            for (int i = 0; i < 9; ++i) positions[t * 9 + uint32_t(i)] = corners[i];
        }
        r_geometry_t &g = proto.geometry;
        g.positions = positions.data();
        g.normals = normals.data();
        g.colours = colours.data();
        g.texcoords = texcoords.data();
        g.indices = indices.data();
        g.vertex_count = VERTICES;
        g.index_count = VERTICES / 3 * 3;
    }

    std::vector<float> positions, normals, texcoords;
    std::vector<uint32_t> colours;
    std::vector<uint16_t> indices;
    test_proto_t proto;
};

using gl_frame_end = gl_fixture_t;

// Frames that stream megabytes of geometry each (the stream buffers' stores fill and
// are orphaned every frame) and take the rasteriser far longer to draw than the
// program to hand over, ended without reading a pixel, as the game ends its frames:
// after the first frames the heap stays where they left it.
TEST_F(gl_frame_end, frames_drawn_off_screen_hold_no_memory_of_the_frames_before) {
    SKIP_WITHOUT_GL();
    ASSERT_TRUE(switch_mode("1024x768"));
    c_item_t *flat = dry("flat.mat", 0x1);
    ASSERT_NE(flat, nullptr);
    test_packets_t packets;
    look(packets);
    // Held where they were made: a prototype's packets point into it.
    std::vector<std::unique_ptr<gl_heavy_mesh_t>> meshes;
    for (int i = 0; i < 3; ++i) meshes.push_back(std::make_unique<gl_heavy_mesh_t>(flat, &packets.array, 12));
    const auto draw = [&] {
        for (auto &m : meshes) ASSERT_TRUE(gfx_queue_proto(&m->proto.proto));
        gfx_begin_frame(device);
        gfx_clear(gl_context, gfx_view_get(), 0xFF000000u);
        shaderlib_queue_render_and_flush(gl_context);
        gfx_end_frame(device);
        gfx_swapbuffers(gl_context);
    };
    constexpr int WARM_UP = 8, FRAMES = 40;
    for (int f = 0; f < WARM_UP; ++f) draw();
    const size_t settled = heap_in_use();
    size_t most = settled;
    for (int f = 0; f < FRAMES; ++f) {
        draw();
        most = std::max(most, heap_in_use());
    }
    // Each frame streams some 7 MB: frames held behind the program would add that
    // much for every frame it runs ahead.
    EXPECT_LT(most - settled, size_t(32) << 20) << "the heap grew from " << (settled >> 20) << " MiB to "
                                                 << (most >> 20) << " MiB";
    for (auto &m : meshes) ASSERT_TRUE(gfx_queue_proto(&m->proto.proto));
    frame();
    EXPECT_EQ(pixel(512, 384), (rgb_t{0x40, 0x60, 0x80})) << "the frames are drawn";
}

}  // namespace
}  // namespace quarn::test
