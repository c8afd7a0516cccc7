// What "lib/gl" draws, read back pixel by pixel off-screen: the game's effects through
// their programs on every render path, depth, fog, the terrain's layers, the UI's
// glyph runs, and a program that does not build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

#include "game/scene/base_ctrl.h"
#include "game/visuals/shaders/sky_reflection.h"
#include "gl_fixture.h"
#include "map_builder.h"
#include "map_description.h"
#include "kernel/console/cvars.h"
#include "kernel/gfx/gfx.h"
#include "outside/qrnshared/ui/zml.h"
#include "qrncore/geometry/projection.h"
#include "qrncore/qrnutils/hbmp/tga.h"
#include "outside/qrnshared/effect_registry.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

using gl_draw = gl_fixture_t;

// Every path the launcher's hardware database can write into "r_path" is one this
// renderer draws: any other would be drawn as path 3, whatever the card.
TEST_F(gl_draw, every_path_the_launcher_can_choose_is_one_the_renderer_draws) {
    std::ifstream database(test_source_dir() + "/data/launcher/specs.settings");
    ASSERT_TRUE(database.good());
    const std::string key = "\"path_id\" : \"";
    std::vector<int32_t> ids;
    for (std::string line; std::getline(database, line);)
        if (const size_t at = line.find(key); at != std::string::npos) ids.push_back(std::stoi(line.substr(at + key.size())));
    ASSERT_FALSE(ids.empty());
    for (int32_t id : ids) EXPECT_TRUE(gfx_is_path_available(gl_context, id)) << "path " << id;
}

// A quad of the lit, textured effect, and the colour it takes: the texture times
// ambient plus diffuse by the angle to the light, on every path (path 1 dims the light
// colours by FW_PATH1_LIGHT_SCALE, 0.8), with the light in front of the quad and
// behind it.
TEST_F(gl_draw, a_lit_textured_quad_takes_its_colour_on_every_render_path) {
    SKIP_WITHOUT_GL();
    solid_texture("bark.tga", 200, 100, 40);
    c_item_t *bark = material("bark.mat", "/effect/fw4/fw_dif", "    def textures {\n        texture_sampler: \"/t/bark.tga\"\n    }\n");
    ASSERT_NE(bark, nullptr);
    test_packets_t packets;
    look(packets);
    packets.light->ambient = {0.2f, 0.2f, 0.2f, 0.0f};
    packets.light->diffuse = {0.6f, 0.6f, 0.6f, 0.0f};
    const struct {
        int32_t path;
        float travel_z;  // the light's way in the camera's frame
        float light;
    } cases[] = {
        {14, -1.0f, 0.8f}, {8, -1.0f, 0.8f}, {6, -1.0f, 0.8f}, {3, -1.0f, 0.8f}, {1, -1.0f, 0.64f},
        {14, 1.0f, 0.2f},  {3, 1.0f, 0.2f},  {1, 1.0f, 0.16f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("path " + std::to_string(c.path) + ", light travelling z " + std::to_string(c.travel_z));
        r_effect_set_path(c.path);
        packets.light->es_direction = {0.0f, 0.0f, c.travel_z, 0.0f};
        gl_quad_t quad(bark, &packets.array, -2.0f);
        ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
        frame();
        const rgb_t lit{int(std::lround(200 * c.light)), int(std::lround(100 * c.light)), int(std::lround(40 * c.light))};
        for (int32_t x : {20, 32, 44})
            for (int32_t y : {20, 32, 44}) EXPECT_TRUE(near_colour(pixel(x, y), lit)) << x << ", " << y;
        EXPECT_EQ(pixel(1, 1), (rgb_t{0, 0, 0})) << "the clear colour beside the quad";
    }
    EXPECT_FALSE(messages.contains("does not build"));
}

// Two overlapping quads: the nearer one covers the farther wherever both are, in
// either order of drawing; the farther one shows around it.
TEST_F(gl_draw, the_nearer_of_two_quads_wins_in_either_order) {
    SKIP_WITHOUT_GL();
    c_item_t *flat = dry("flat.mat", 0x1);
    ASSERT_NE(flat, nullptr);
    test_packets_t packets;
    look(packets);
    for (bool near_first : {false, true}) {
        SCOPED_TRACE(near_first ? "near first" : "far first");
        gl_quad_t far_quad(flat, &packets.array, -4.0f, 2.0f), near_quad(flat, &packets.array, -2.0f, 0.5f);
        far_quad.colours(0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u);
        near_quad.colours(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u);
        gl_quad_t *order[2] = {&far_quad, &near_quad};
        if (near_first) std::swap(order[0], order[1]);
        for (gl_quad_t *q : order) ASSERT_TRUE(gfx_queue_proto(&q->proto.proto));
        frame();
        EXPECT_EQ(pixel(32, 32), (rgb_t{0, 255, 0}));
        EXPECT_EQ(pixel(12, 32), (rgb_t{255, 0, 0}));
    }
}

// Each camera whose projection maps depth otherwise (the sky's, the scene's, the held
// rifle's) draws over everything drawn before it and is tested against its own depths
// only, for as many cameras in a row as a frame holds: here six, each quad farther
// than the one before, and a nearer quad inside the last camera's layer still wins.
TEST_F(gl_draw, every_new_camera_draws_over_the_ones_before_it) {
    SKIP_WITHOUT_GL();
    constexpr int LAYERS = 6;
    test_packets_t packets[LAYERS + 1];
    std::vector<std::unique_ptr<gl_quad_t>> quads;
    const uint32_t colours[LAYERS] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    for (int i = 0; i < LAYERS; ++i) {
        const rectangle_t<float> rect{0.0f, float(width), float(height), 0.0f};
        r_frustum_projection_matrix(&packets[i].camera->projection, rect, 0.5f + 0.1f * float(i), 100.0f, 60.0f,
                                    0.0f);
        packets[i].camera->set_placement(placement_t());
        c_item_t *flat = dry("layer_" + std::to_string(i) + ".mat", 0x1, i);
        ASSERT_NE(flat, nullptr);
        const float z = -2.0f - float(i);
        quads.push_back(std::make_unique<gl_quad_t>(flat, &packets[i].array, z, -0.3f * z));
        quads.back()->colours(colours[i], colours[i], colours[i], colours[i]);
    }
    // Within the last camera's layer, a far quad after a nearer one stays behind it.
    c_item_t *last = dry("layer_last.mat", 0x1, LAYERS);
    ASSERT_NE(last, nullptr);
    packets[LAYERS].camera->projection = packets[LAYERS - 1].camera->projection;
    gl_quad_t behind(last, &packets[LAYERS].array, -30.0f, 30.0f);
    behind.colours(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (auto &q : quads) ASSERT_TRUE(gfx_queue_proto(&q->proto.proto));
        ASSERT_TRUE(gfx_queue_proto(&behind.proto.proto));
        frame();
        EXPECT_EQ(pixel(32, 32), (rgb_t{255, 0, 255})) << "the last camera's quad, over all the others";
        EXPECT_EQ(pixel(1, 1), (rgb_t{255, 255, 255})) << "the far quad of the same camera, beside it";
    }
}

// The sky draws "depth_far" after the opaque scene, with a camera of its own: it takes
// no depth layer, so it shows only where the scene left the view empty (never over
// the scene, though it lies nearer in its own camera's depths), its parts in the
// order drawn; the held rifle's camera after it still draws over both.
TEST_F(gl_draw, a_far_draw_after_the_scene_fills_only_what_the_scene_left_empty) {
    SKIP_WITHOUT_GL();
    test_packets_t scene, sky, rifle;
    const rectangle_t<float> rect{0.0f, float(width), float(height), 0.0f};
    r_frustum_projection_matrix(&scene.camera->projection, rect, 0.5f, 100.0f, 60.0f, 0.0f);
    r_frustum_projection_matrix(&sky.camera->projection, rect, 0.1f, 10000.0f, 60.0f, 0.0f);
    r_frustum_projection_matrix(&rifle.camera->projection, rect, 0.01f, 2.0f, 60.0f, 0.0f);
    for (test_packets_t *p : {&scene, &sky, &rifle}) p->camera->set_placement(placement_t());
    // Drawn in the order of their materials: the scene, the sky, the rifle.
    const std::string far_state = "    flags: \"0x20001\"\n    order: \"1\"\n    def render_state { depth_far: \"on\" }\n";
    c_item_t *flat = dry("scene.mat", 0x1, 0), *rifle_flat = dry("rifle.mat", 0x1, 2);
    c_item_t *far_flat = material("far.mat", "/effect/generic/dry", far_state);
    ASSERT_TRUE(flat && rifle_flat && far_flat);
    gl_quad_t ground(flat, &scene.array, -2.0f, 0.5f);     // the middle of the view
    gl_quad_t dome(far_flat, &sky.array, -900.0f, 900.0f);  // the whole view
    gl_quad_t ridge(far_flat, &sky.array, -950.0f, 400.0f);  // farther, but drawn later
    gl_quad_t rifle_quad(rifle_flat, &rifle.array, -1.0f, 0.1f);
    ground.colours(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u);
    dome.colours(0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu);
    ridge.colours(0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u);
    rifle_quad.colours(0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u);
    for (gl_quad_t *q : {&ground, &dome, &ridge, &rifle_quad}) ASSERT_TRUE(gfx_queue_proto(&q->proto.proto));
    frame();
    EXPECT_EQ(pixel(32, 32), (rgb_t{255, 0, 0})) << "the rifle over everything";
    EXPECT_EQ(pixel(32, 22), (rgb_t{0, 255, 0})) << "the scene, the sky not over it";
    EXPECT_EQ(pixel(32, 12), (rgb_t{255, 255, 0})) << "the sky's later part over its earlier one";
    EXPECT_EQ(pixel(1, 1), (rgb_t{0, 0, 255})) << "the sky where the scene left the view empty";
}

// Fog takes a far surface toward the fog's colour by exp(-(density x distance)^2),
// through the program's fog on the programmable paths and the context's fog state on
// the fixed ones.
TEST_F(gl_draw, fog_moves_a_far_surface_toward_the_fog_colour) {
    SKIP_WITHOUT_GL();
    solid_texture("white.tga", 255, 255, 255);
    c_item_t *white = material("white.mat", "/effect/fw4/fw_dif", "    def textures {\n        texture_sampler: \"/t/white.tga\"\n    }\n");
    ASSERT_NE(white, nullptr);
    test_packets_t packets;
    look(packets);
    packets.light->ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    packets.light->diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    const float density = 0.05f, distance = 20.0f;
    const float kept = std::exp(-(density * distance) * (density * distance));
    for (int32_t path : {14, 3}) {
        SCOPED_TRACE("path " + std::to_string(path));
        r_effect_set_path(path);
        for (float d : {0.0f, density}) {
            packets.fog->colour = {0.0f, 0.0f, 1.0f, d};
            gl_quad_t quad(white, &packets.array, -distance, 10.0f);
            ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
            frame();
            const int grey = d == 0.0f ? 255 : int(std::lround(255 * kept));
            // Near the middle the distance is the quad's, within a step.
            EXPECT_TRUE(near_colour(pixel(32, 32), rgb_t{grey, grey, 255}, 4)) << "density " << d;
        }
    }
}

// A draw whose streams together outgrow what is left of the stream buffer still
// reads them all from one store: a quad whose vertices come with many unused ones
// (the first draw of a fresh context, larger than the buffer's first store) shows
// where it stands, in its colour.
TEST_F(gl_draw, a_draw_larger_than_the_stream_buffer_left_reads_every_stream_from_one_store) {
    SKIP_WITHOUT_GL();
    solid_texture("white.tga", 255, 255, 255);
    c_item_t *white = material("white.mat", "/effect/fw4/fw_dif", "    def textures {\n        texture_sampler: \"/t/white.tga\"\n    }\n");
    ASSERT_NE(white, nullptr);
    test_packets_t packets;
    look(packets);
    packets.light->ambient = {1.0f, 1.0f, 1.0f, 0.0f};
    packets.light->diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    gl_quad_t quad(white, &packets.array, -2.0f);
    quad.colours(0xFF30C060u, 0xFF30C060u, 0xFF30C060u, 0xFF30C060u);
    // 12000 vertices: 432 000 bytes of streams, the first four the quad's.
    const size_t n = 12000;
    std::vector<float> positions(n * 3, 0.0f), normals(n * 3, 0.0f), texcoords(n * 2, 0.0f);
    std::vector<uint32_t> colours(n, 0xFF30C060u);
    std::copy(quad.positions, quad.positions + 12, positions.begin());
    std::copy(quad.normals, quad.normals + 12, normals.begin());
    std::copy(quad.texcoords, quad.texcoords + 8, texcoords.begin());
    r_geometry_t &g = quad.proto.geometry;
    g.positions = positions.data();
    g.normals = normals.data();
    g.texcoords = texcoords.data();
    g.colours = colours.data();
    g.vertex_count = uint32_t(n);
    ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
    frame();
    EXPECT_TRUE(near_colour(pixel(32, 32), rgb_t{0x30, 0xC0, 0x60}, 8));
}

// A terrain piece of two layers: layer 1 over layer 0 by the alpha of the colour
// stream, from none at the left edge to all at the right.
TEST_F(gl_draw, a_terrain_piece_of_two_layers_blends_them_by_the_vertex_weights) {
    SKIP_WITHOUT_GL();
    solid_texture("grass.tga", 255, 0, 0);
    solid_texture("rock.tga", 0, 0, 255);
    c_item_t *ground = material("ground.mat", "/effect/fw4/fw_terrain",
                               "    pass: \"single_2l\"\n    def textures {\n"
                               "        def a {\n            sampler: \"texture_sampler[0]\"\n            file: \"/t/grass.tga\"\n        }\n"
                               "        def b {\n            sampler: \"texture_sampler[1]\"\n            file: \"/t/rock.tga\"\n        }\n"
                               "    }\n");
    ASSERT_NE(ground, nullptr);
    test_packets_t packets;
    terrain_look(packets, 0.0f);
    look_down(packets);  // flat ground, the sun straight overhead
    for (int32_t path : {14, 3}) {
        SCOPED_TRACE("path " + std::to_string(path));
        r_effect_set_path(path);
        // Grey 128 tints by 2 x 128 / 255: the layers keep their colour.
        gl_quad_t quad(ground, &packets.array, -2.0f);
        quad.colours(0x00808080u, 0x00808080u, 0xFF808080u, 0xFF808080u);
        ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
        frame();
        const rgb_t left = pixel(6, 32), middle = pixel(32, 32), right = pixel(57, 32);
        EXPECT_GT(left.r, 230);
        EXPECT_LT(left.b, 25);
        EXPECT_GT(right.b, 230);
        EXPECT_LT(right.r, 25);
        EXPECT_TRUE(near_colour(middle, rgb_t{128, 0, 128}, 8));
    }
}

// Ground is lit by the sky and the sun on every render path: flat ground takes what
// the sun gives it from its height (e D, e the sine of its height, D its diffuse
// colour), and a slope turned from the sun the sky's share of it, the sun's ambient A
// and a fifth of D: a shaded hillside, never black. Here the sun stands 25.7 degrees
// high (e = 0.434), A = 0.1, D = 1: flat ground 0.434 of the texture, the slope 0.3
// (path 1 dims its lights by 0.8).
TEST_F(gl_draw, ground_turned_from_the_sun_is_lit_by_the_sky_on_every_render_path) {
    SKIP_WITHOUT_GL();
    solid_texture("meadow.tga", 200, 160, 80);
    c_item_t *ground = material("meadow.mat", "/effect/fw4/fw_terrain",
                               "    pass: \"single_1l\"\n    def textures {\n"
                               "        def a {\n            sampler: \"texture_sampler[0]\"\n            file: \"/t/meadow.tga\"\n        }\n"
                               "    }\n");
    ASSERT_NE(ground, nullptr);
    const float elevation = 25.714285f / 57.29578f, e = std::sin(elevation);
    for (const bool flat : {true, false}) {
        test_packets_t packets;
        terrain_look(packets, 0.1f);
        if (flat) {
            // The quad lies flat under the camera: the sun shines on it from its height.
            look_down(packets);
            packets.light->es_direction = {std::cos(elevation), 0.0f, -e, 0.0f};
        } else {
            // The quad is a slope facing the camera, the sun high behind it.
            packets.light->es_direction = {0.0f, -e, std::cos(elevation), 0.0f};
        }
        for (const auto &[path, scale] : {std::pair{14, 1.0f}, {8, 1.0f}, {6, 1.0f}, {3, 1.0f}, {1, 0.8f}}) {
            SCOPED_TRACE(std::string(flat ? "flat ground" : "a slope turned from the sun") + ", path " +
                         std::to_string(path));
            r_effect_set_path(path);
            gl_quad_t quad(ground, &packets.array, -2.0f);
            quad.colours(0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u);
            ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
            frame();
            const float light = scale * (flat ? e : 0.3f);
            const rgb_t shade{int(std::lround(200 * light)), int(std::lround(160 * light)), int(std::lround(80 * light))};
            EXPECT_TRUE(near_colour(pixel(32, 32), shade));
        }
    }
}

// Still water seen 30 degrees from above mirrors the sky 30 degrees above the horizon,
// on the programmable paths and the fixed ones: the sky (a texture object the water
// materials name, laid out as the sky's textures are) has its zenith, its band above
// the horizon and its ground in three colours, and the water itself is black, so the
// pixel is the mirrored sky's alone. A reflection worked out in the camera's frame
// would show the zenith's colour; a sky that is not bound, black. A sky given with its
// cloud deck mirrors the clouds.
TEST_F(gl_draw, still_water_mirrors_the_sky_at_the_height_it_reflects) {
    SKIP_WITHOUT_GL();
    const rgb_t zenith{40, 70, 200}, above_horizon{150, 190, 235}, ground{60, 80, 40};
    // 8 x 32 texels: rows 0-7 the zenith (v 0..0.25), 8-15 above the horizon, 16-31
    // below it; the texture object keeps it a quarter a side, 2 x 8.
    std::vector<uint8_t> sky(8 * 32 * 4);
    for (uint32_t y = 0; y < 32; ++y) {
        const rgb_t &c = y < 8 ? zenith : y < 16 ? above_horizon : ground;
        for (uint32_t x = 0; x < 8; ++x) {
            uint8_t *t = &sky[(y * 8 + x) * 4];
            t[0] = uint8_t(c.r), t[1] = uint8_t(c.g), t[2] = uint8_t(c.b), t[3] = 255;
        }
    }
    // The same sky as a TGA file (stored bottom row first), as the sky box gives it.
    std::vector<uint8_t> file(tga_compress_size(8, 32, HBMP_RGBA));
    ASSERT_TRUE(tga_compress(file.data(), sky.data(), 8, 32, HBMP_RGBA));
    put("sky.tga", std::string(file.begin(), file.end()));
    // A cloud deck of one colour, which the sky's alpha lets over it everywhere: the
    // water mirrors the clouds laid over the sky.
    const rgb_t cloud{220, 60, 60};
    std::vector<uint8_t> deck(4 * 4 * 4);
    for (uint32_t i = 0; i < 16; ++i)
        deck[i * 4] = uint8_t(cloud.r), deck[i * 4 + 1] = uint8_t(cloud.g), deck[i * 4 + 2] = uint8_t(cloud.b),
                 deck[i * 4 + 3] = 255;
    std::vector<uint8_t> deck_file(tga_compress_size(4, 4, HBMP_RGBA));
    ASSERT_TRUE(tga_compress(deck_file.data(), deck.data(), 4, 4, HBMP_RGBA));
    put("deck.tga", std::string(deck_file.begin(), deck_file.end()));
    sky_reflection_t reflection("/t/sky_reflection.tobj");
    ASSERT_TRUE(reflection.is_valid());
    c_item_t *water = material("still.mat", "/effect/fw4/fw_water",
                               "    water_colour: \"0 0 0 1\"\n    reflection: \"1 0\"\n    def textures {\n"
                               "        reflection_sampler: \"/t/sky_reflection.tobj\"\n"
                               "        fresnel_sampler: \"/t/sky_reflection.tobj\"\n    }\n");
    ASSERT_NE(water, nullptr);
    test_packets_t packets;
    look(packets);
    // Looking 30 degrees down from 2 units above the water, which lies at y = 0.
    vec3_t forward{0.0f, -0.5f, -0.8660254f};
    quat_t facing;
    facing.set_cartes(forward);
    packets.camera->set_placement(placement_t(vec3_t{0.0f, 2.0f, 0.0f}, facing));
    packets.light->ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    packets.light->specular = {1.0f, 1.0f, 1.0f, 0.0f};
    for (const std::string source : {"texels", "file", "file and clouds"}) {
        if (source == "file") ASSERT_TRUE(reflection.set_image("/t/sky.tga"));
        else if (source == "file and clouds") ASSERT_TRUE(reflection.set_image("/t/sky.tga", "/t/deck.tga"));
        else ASSERT_TRUE(reflection.set_texels(sky.data(), 8, 32));
        const rgb_t mirrored = source == "file and clouds" ? cloud : above_horizon;
        for (int32_t path : {14, 8, 3}) {
            SCOPED_TRACE("sky from " + source + ", path " + std::to_string(path));
            r_effect_set_path(path);
            gl_quad_t quad(water, &packets.array, 0.0f, 6.0f);
            // The quad laid flat, facing up, around the point the view's centre meets.
            for (int i = 0; i < 4; ++i) {
                const float x = quad.positions[i * 3], y = quad.positions[i * 3 + 1];
                quad.positions[i * 3] = x;
                quad.positions[i * 3 + 1] = 0.0f;
                quad.positions[i * 3 + 2] = -3.4641016f - y;
                quad.normals[i * 3] = 0.0f, quad.normals[i * 3 + 1] = 1.0f, quad.normals[i * 3 + 2] = 0.0f;
            }
            ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
            frame();
            EXPECT_TRUE(near_colour(pixel(32, 32), mirrored, 6)) << pixel(32, 32);
        }
    }
    EXPECT_FALSE(messages.contains("does not build"));
}

// A card cut out of its texture by the alpha (blades rising from the bottom edge,
// nothing above them): with the texture repeated, the card's top edge filters in the
// opaque bottom row and shows a line of it; a material that clamps its textures
// leaves the top clear.
TEST_F(gl_draw, a_clamped_card_shows_no_line_of_its_opposite_edge) {
    SKIP_WITHOUT_GL();
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (uint32_t y = 2; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            uint8_t *t = &rgba[(y * 4 + x) * 4];
            t[0] = 40, t[1] = 200, t[2] = 40, t[3] = 255;
        }
    std::vector<uint8_t> file(tga_compress_size(4, 4, HBMP_RGBA));
    ASSERT_TRUE(tga_compress(file.data(), rgba.data(), 4, 4, HBMP_RGBA));
    put("tuft.tga", std::string(file.begin(), file.end()));
    test_packets_t packets;
    look(packets);
    packets.light->ambient = {1.0f, 1.0f, 1.0f, 0.0f};
    packets.light->diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const auto &[wrap, top_drawn] : {std::pair{"repeat", true}, {"clamp", false}}) {
        SCOPED_TRACE(wrap);
        c_item_t *tuft = material(std::string("tuft_") + wrap + ".mat", "/effect/fw4/fw_dif_opac",
                                  std::string("    wrap: \"") + wrap +
                                      "\"\n    def textures {\n        texture_sampler: \"/t/tuft.tga\"\n    }\n");
        ASSERT_NE(tuft, nullptr);
        for (int32_t path : {14, 3}) {
            SCOPED_TRACE("path " + std::to_string(path));
            r_effect_set_path(path);
            gl_quad_t quad(tuft, &packets.array, -2.0f);
            ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
            frame();
            // The quad spans rows 5 to 59; its first rows sample the texture's top.
            EXPECT_EQ(pixel(32, 6) != (rgb_t{0, 0, 0}), top_drawn) << pixel(32, 6);
            EXPECT_EQ(pixel(32, 20), (rgb_t{0, 0, 0})) << "the texture's clear upper half";
            EXPECT_GT(pixel(32, 50).g, 150) << "the blades";
        }
    }
}

// Cards that carry their own back faces (the content's grass and ferns) name the face
// to cull in their material's render state, under flag 0x20000 as the dry pass reads
// it: the family's passes apply it, so a card turned away is not shaded at all; the
// renderer's statistics count the fragments its shaders ran in the frame.
TEST_F(gl_draw, a_card_culls_the_face_its_material_names_and_the_frame_counts_its_fragments) {
    SKIP_WITHOUT_GL();
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    std::vector<uint8_t> file(tga_compress_size(4, 4, HBMP_RGBA));
    ASSERT_TRUE(tga_compress(file.data(), rgba.data(), 4, 4, HBMP_RGBA));
    put("card.tga", std::string(file.begin(), file.end()));
    test_packets_t packets;
    look(packets);
    packets.light->ambient = {1.0f, 1.0f, 1.0f, 0.0f};
    const struct {
        const char *name, *state;
        bool drawn;
    } cases[] = {
        {"no_state", "", true},
        {"cull_back", "    flags: \"0x20000\"\n    def render_state { cull: \"back\" }\n", true},
        {"cull_front", "    flags: \"0x20000\"\n    def render_state { cull: \"front\" }\n", false},
        {"cull_front_unflagged", "    def render_state { cull: \"front\" }\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c_item_t *card = material(std::string(c.name) + ".mat", "/effect/fw4/fw_dif_opac",
                                  std::string(c.state) + "    def textures { texture_sampler: \"/t/card.tga\" }\n");
        ASSERT_NE(card, nullptr);
        for (int32_t path : {14, 3}) {
            SCOPED_TRACE("path " + std::to_string(path));
            r_effect_set_path(path);
            gl_quad_t quad(card, &packets.array, -2.0f);  // its front face toward the camera
            ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
            frame();
            EXPECT_EQ(pixel(32, 32) != (rgb_t{0, 0, 0}), c.drawn) << pixel(32, 32);
            // The quad covers some 55 x 55 of the frame's pixels.
            const uint64_t fragments = gl_context->get_stats().fragments;
            if (c.drawn) {
                EXPECT_GE(fragments, 50u * 50u);
                EXPECT_LE(fragments, 64u * 64u);
            } else {
                EXPECT_EQ(fragments, 0u);
            }
        }
    }
}

// The clear day's sun at noon, as the content has it (/map/common/sun.sui, row 12,
// scaled by 1/255): ambient and diffuse colours.
struct noon_sun_t {
    vec4_t ambient, diffuse;
};
noon_sun_t content_noon_sun() {
    std::ifstream file(test_source_dir() + "/data/base/map/common/sun.sui");
    int hour = 0;
    for (std::string line; std::getline(file, line);) {
        float a[3], d[3];
        if (sscanf(line.c_str(), " ambient_levels[]: (%f, %f, %f, %*f) diffuse_levels[]: (%f, %f, %f", &a[0], &a[1], &a[2],
                   &d[0], &d[1], &d[2]) != 6 ||
            hour++ != 12)
            continue;
        return {{a[0] / 255, a[1] / 255, a[2] / 255, 1.0f}, {d[0] / 255, d[1] / 255, d[2] / 255, 1.0f}};
    }
    ADD_FAILURE() << "no noon row in sun.sui";
    return {};
}

// The valley's ground tint (its vertex colour on flat ground), as its description has it.
uint32_t content_valley_tint() {
    std::ifstream file(test_source_dir() + "/data/maps/valley/valley.def");
    for (std::string line; std::getline(file, line);) {
        unsigned tint = 0;
        if (sscanf(line.c_str(), " tint: \"0x%x\"", &tint) == 1) return tint;
    }
    ADD_FAILURE() << "no tint in valley.def";
    return 0xFF808080u;
}

// At noon under the clear sky a texture reads as itself: grey rock as grey, neither
// chalk nor soot. Flat ground of the valley's tint (lit by the sun from its height, the
// sky's share of it included, on every path) and a rock's face turned up (the time-of-day light the scene gives rocks and animals) are
// drawn lit by the content's noon sun, 25.7 degrees high, and each channel comes out
// within a quarter of the texture's.
TEST_F(gl_draw, a_rock_at_noon_shows_its_textures_colour) {
    SKIP_WITHOUT_GL();
    const noon_sun_t sun = content_noon_sun();
    const uint32_t tint = content_valley_tint();
    const rgb_t rock{128, 128, 124};
    solid_texture("rock.tga", uint8_t(rock.r), uint8_t(rock.g), uint8_t(rock.b));
    c_item_t *ground = material("rock_face.mat", "/effect/fw4/fw_terrain",
                                "    pass: \"single_1l\"\n    def textures {\n"
                                "        def a {\n            sampler: \"texture_sampler[0]\"\n            file: \"/t/rock.tga\"\n        }\n"
                                "    }\n");
    c_item_t *boulder = material("boulder.mat", "/effect/fw4/fw_dif", "    def textures {\n        texture_sampler: \"/t/rock.tga\"\n    }\n");
    ASSERT_TRUE(ground && boulder);
    const float elevation = 25.714285f / 57.29578f;
    const float k = scene_root_t::time_of_day_share(12.0f);
    const struct {
        const char *what;
        c_item_t *material;
        vec4_t ambient, diffuse;
        uint32_t colour;
    } cases[] = {
        {"ground", ground, sun.ambient, sun.diffuse, tint},
        {"boulder", boulder, sun.ambient + sun.diffuse * k, sun.diffuse * (1.0f - k), 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        for (int32_t path : {3, 14}) {
            SCOPED_TRACE(std::string(c.what) + ", path " + std::to_string(path));
            r_effect_set_path(path);
            test_packets_t packets;
            terrain_look(packets, 0.0f);
            look_down(packets);
            packets.light->ambient = c.ambient;
            packets.light->diffuse = c.diffuse;
            // The face looks at the camera (+z); the sunlight comes down on it 25.7
            // degrees high.
            packets.light->es_direction = {std::cos(elevation), 0.0f, -std::sin(elevation), 0.0f};
            gl_quad_t quad(c.material, &packets.array, -2.0f);
            quad.colours(c.colour, c.colour, c.colour, c.colour);
            ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
            frame();
            const rgb_t got = pixel(32, 32);
            for (const auto &[drawn, own] : {std::pair{got.r, rock.r}, {got.g, rock.g}, {got.b, rock.b}}) {
                EXPECT_GE(drawn, own * 3 / 4) << got;
                EXPECT_LE(drawn, own * 5 / 4) << got;
            }
        }
    }
}

// Where a zone's material meets the ground's, the two blend: a round zone of rock
// (red) in a meadow (green), built by the map writer with a sample every unit, its
// pieces drawn from above through the terrain program (a border piece as its two
// materials' first layers blended by the further colour's alpha). Along the row through
// the zone's middle the colour passes from green to red over several pixels, never in
// one step; drawn by triangle, one material each, the border would be a row of teeth
// of pure colours.
TEST_F(gl_draw, a_material_border_blends_without_a_row_of_teeth) {
    SKIP_WITHOUT_GL();
    const std::string text = R"(
def textures {
    def grass { file: "/t/grass.tga" substance: "grass" }
    def rock { file: "/t/rock.tga" substance: "rock" }
}
def materials {
    def meadow { layers: "grass" }
    def bare { layers: "rock" }
}
def landscape {
    area: "0 0 16 16"
    spacing: "1"
    material: "meadow"
    def zones { def crag { area: "2 2 14 14" round: "yes" material: "bare" } }
}
)";
    mapgen::map_source_t source;
    ASSERT_TRUE(mapgen::map_read_description_text(text, "border.def", source));
    mapgen::map_build_t build;
    ASSERT_TRUE(mapgen::map_build(source.map, build));
    ASSERT_EQ(build.chunks.size(), 1u);
    const mapgen::map_t &map = source.map;
    solid_texture("grass.tga", 0, 200, 0);
    solid_texture("rock.tga", 200, 0, 0);
    const auto layers = [](const char *a, const char *b) {
        std::string lines = "    pass: \"single_" + std::string(b ? "2" : "1") + "l\"\n    def textures {\n";
        for (int k = 0; k < (b ? 2 : 1); ++k)
            lines += "        def l" + std::to_string(k) + " {\n            sampler: \"texture_sampler[" + std::to_string(k) +
                     "]\"\n            file: \"/t/" + (k ? b : a) + ".tga\"\n        }\n";
        return lines + "    }\n";
    };
    // Each material drawn as its texture; the border as the one under and the one over.
    const auto texture_of = [&](uint32_t m) { return map.materials[m].name == "bare" ? "rock" : "grass"; };
    c_item_t *grass = material("meadow.mat", "/effect/fw4/fw_terrain", layers("grass", nullptr));
    c_item_t *rock = material("bare.mat", "/effect/fw4/fw_terrain", layers("rock", nullptr));
    const uint32_t pair = map.find_border(map.find_material("meadow"), map.find_material("bare"));
    ASSERT_NE(pair, mapgen::MAP_NONE);
    c_item_t *border = material("border.mat", "/effect/fw4/fw_terrain",
                                layers(texture_of(map.materials[pair].border_of[0]), texture_of(map.materials[pair].border_of[1])));
    ASSERT_TRUE(grass && rock && border);
    test_packets_t packets;
    terrain_look(packets, 1.0f);
    packets.light->diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    r_effect_set_path(14);

    struct mesh_t {
        std::vector<float> positions, normals, texcoords;
        std::vector<uint32_t> colours;
        std::vector<uint16_t> indices;
        std::unique_ptr<test_proto_t> proto;
    };
    std::vector<mesh_t> meshes;
    const mapgen::map_chunk_t &chunk = build.chunks[0];
    for (size_t slot = 0; slot < chunk.model.geometry.pieces.size(); ++slot) {
        const zmgen::zm_piece_t &piece = chunk.model.geometry.pieces[slot];
        const std::string &path = chunk.model.descriptor.looks[0].materials[slot];
        const uint32_t m = map.find_material(path.substr(path.rfind('/') + 1, path.rfind('.') - path.rfind('/') - 1));
        ASSERT_NE(m, mapgen::MAP_NONE) << path;
        const bool is_border = map.materials[m].border_of[0] != mapgen::MAP_NONE;
        if (is_border) {
            ASSERT_EQ(m, pair);
        }
        mesh_t &mesh = meshes.emplace_back();
        for (const zmgen::zm_vertex_t &v : piece.vertices) {
            // The map seen from above: x to the right, z down the picture, 16 away.
            mesh.positions.insert(mesh.positions.end(), {v.position.x - 8.0f, 8.0f - v.position.z, -16.0f});
            mesh.normals.insert(mesh.normals.end(), {0.0f, 0.0f, 1.0f});
            mesh.texcoords.insert(mesh.texcoords.end(), {v.uv.x, v.uv.y});
            mesh.colours.push_back((is_border ? v.further & 0xFF000000u : 0u) | 0x808080u);
        }
        mesh.indices.assign(piece.indices.begin(), piece.indices.end());
        mesh.proto = std::make_unique<test_proto_t>(is_border ? border : map.materials[m].name == "bare" ? rock : grass,
                                                    &packets.array);
        r_geometry_t &g = mesh.proto->geometry;
        g.positions = mesh.positions.data();
        g.normals = mesh.normals.data();
        g.colours = mesh.colours.data();
        g.texcoords = mesh.texcoords.data();
        g.indices = mesh.indices.data();
        g.vertex_count = uint32_t(piece.vertices.size());
        g.index_count = uint32_t(mesh.indices.size());
        ASSERT_TRUE(gfx_queue_proto(&mesh.proto->proto));
    }
    frame();
    // The zone's middle is rock, the map's corners meadow.
    EXPECT_GT(pixel(32, 32).r, 150);
    EXPECT_GT(pixel(8, 8).g, 150);
    // From the middle to the left edge of the map (x 8 to 0, 28 pixels).
    int32_t mixed = 0, largest_step = 0;
    for (int32_t x = 32; x > 5; --x) {
        const rgb_t c = pixel(x, 32), next = pixel(x - 1, 32);
        const float red = float(c.r) / float(std::max(1, c.r + c.g));
        mixed += red > 0.15f && red < 0.85f;
        largest_step = std::max(largest_step, std::abs(c.r - next.r));
    }
    EXPECT_GE(mixed, 4) << "pixels of both materials across the border";
    EXPECT_LT(largest_step, 100) << "the colour jumps across the border";
}

// A UI glyph run draws one box a character inside its rectangle (reference units over
// the reference screen's box in the view: rows 8 to 56 of the 64 x 64 view, 16 units
// a pixel either way) and nothing outside it; spaces leave their cell empty.
TEST_F(gl_draw, a_glyph_run_covers_pixels_inside_its_rectangle_and_none_outside) {
    SKIP_WITHOUT_GL();
    r_queue_t *queue = gfx_queue_alloc();
    ASSERT_NE(queue, nullptr);
    r_ui_record_t run;
    run.kind = r_ui_record_t::GLYPHS;
    run.source = "/system/font/default.font";
    // x 16 to 48 and y 20 to 44 of the 64 pixels: four cells of 8 x 24 pixels.
    run.left = 256.0f;
    run.right = 768.0f;
    run.bottom = 192.0f;
    run.top = 576.0f;
    run.glyph_width = 128.0f;
    run.text = "AB D";
    run.tint = 0xFFFFFFFFu;
    ASSERT_TRUE(gfx_queue_ui(queue, run));
    ui_frame(queue);
    int inside = 0, third_cell = 0;
    for (int32_t y = 0; y < SIZE; ++y)
        for (int32_t x = 0; x < SIZE; ++x) {
            const bool lit = pixel(x, y).r > 0;
            if (x < 16 || x >= 48 || y < 20 || y >= 44) {
                EXPECT_FALSE(lit) << "outside the run at " << x << ", " << y;
                continue;
            }
            inside += lit;
            if (x >= 32 && x < 40) third_cell += lit;
        }
    EXPECT_GT(inside, 3 * 16) << "three boxes, each an outline of some pixels";
    EXPECT_EQ(third_cell, 0) << "the space draws nothing";
}

// A clip limits the 2D records appended while it is on (a portal's child window) to
// its rectangle, nested clips to where they meet; once the clip before is put back,
// records show everywhere again.
TEST_F(gl_draw, ui_records_show_only_inside_the_clip_they_were_queued_under) {
    SKIP_WITHOUT_GL();
    r_queue_t *queue = gfx_queue_alloc();
    ASSERT_NE(queue, nullptr);
    const auto panel = [&](float left, float right, float bottom, float top, uint32_t tint) {
        r_ui_record_t image;
        image.kind = r_ui_record_t::IMAGE;
        image.source = "";  // no material: a flat panel
        image.left = left, image.right = right, image.bottom = bottom, image.top = top;
        image.tint = tint;
        return gfx_queue_ui(queue, image);
    };
    // The top left quarter, then within it its right half: x 16 to 32, y 8 to 32 (the
    // box's rows 8 to 56).
    const r_ui_clip_t none = gfx_queue_ui_clip(queue, 0.0f, 512.0f, 768.0f, 384.0f);
    const r_ui_clip_t quarter = gfx_queue_ui_clip(queue, 256.0f, 1024.0f, 768.0f, 0.0f);
    ASSERT_TRUE(panel(0.0f, 1024.0f, 0.0f, 768.0f, 0xFF0000FFu));  // red, the whole view
    gfx_queue_ui_set_clip(queue, quarter);
    gfx_queue_ui_set_clip(queue, none);
    ASSERT_TRUE(panel(512.0f, 1024.0f, 0.0f, 384.0f, 0xFFFF0000u));  // blue, the bottom right
    ui_frame(queue);
    EXPECT_EQ(pixel(24, 16), (rgb_t{255, 0, 0})) << "inside both clips";
    EXPECT_EQ(pixel(8, 16), (rgb_t{0, 0, 0})) << "inside the outer clip only";
    EXPECT_EQ(pixel(48, 16), (rgb_t{0, 0, 0})) << "inside the inner clip only";
    EXPECT_EQ(pixel(24, 48), (rgb_t{0, 0, 0}));
    EXPECT_EQ(pixel(48, 48), (rgb_t{0, 0, 255})) << "queued with no clip";
}

// The reference screen stands in the largest 4:3 box of the view, centred: nothing is
// stretched, and what lies beyond the reference screen (a backdrop that bleeds, the
// pointer in a band) is drawn in the bands beside the box.
TEST_F(gl_draw, ui_records_stand_in_the_views_4_3_box_and_beyond_it_in_its_bands) {
    SKIP_WITHOUT_GL();
    const auto draw = [&](std::initializer_list<std::pair<ui_rect_t, uint32_t>> panels) {
        r_queue_t *queue = gfx_queue_alloc();
        ASSERT_NE(queue, nullptr);
        for (const auto &[r, tint] : panels) {
            r_ui_record_t image;
            image.kind = r_ui_record_t::IMAGE;
            image.source = "";
            image.left = r.left, image.right = r.right, image.bottom = r.bottom, image.top = r.top;
            image.tint = tint;
            ASSERT_TRUE(gfx_queue_ui(queue, image));
        }
        ui_frame(queue);
    };
    const rgb_t red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0};
    // 64 x 64: the box 64 x 48, rows 8 to 56; a record above the reference screen in
    // the band above it.
    draw({{ui_rect_t{0.0f, 1024.0f, 768.0f, 0.0f}, 0xFF0000FFu}, {ui_rect_t{0.0f, 1024.0f, 896.0f, 768.0f}, 0xFFFF0000u}});
    for (int32_t y = 0; y < SIZE; ++y) {
        const rgb_t want = y < 8 ? blue : y < 56 ? red : black;
        EXPECT_EQ(pixel(32, y), want) << "row " << y;
    }
    // 96 x 48: the box 64 x 48, columns 16 to 80; a record left of the reference
    // screen in the band beside it.
    ASSERT_TRUE(switch_mode("96x48"));
    draw({{ui_rect_t{0.0f, 1024.0f, 768.0f, 0.0f}, 0xFF0000FFu}, {ui_rect_t{-256.0f, 0.0f, 768.0f, 0.0f}, 0xFFFF0000u}});
    for (int32_t x = 0; x < 96; ++x) {
        const rgb_t want = x < 16 ? blue : x < 80 ? red : black;
        EXPECT_EQ(pixel(x, 24), want) << "column " << x;
    }
}

// The UI draws its images about as large as they are made: "r_texture_detail", which
// starts the world's textures from a smaller level, leaves them whole, or the
// pointer, icons and labels blur and a panel's pieces no longer meet edge to edge.
// An 8 x 8 checker of single texels drawn 8 x 8 pixels shows black and white texels,
// not the grey of its next level.
TEST_F(gl_draw, ui_images_are_drawn_whole_whatever_the_texture_detail) {
    SKIP_WITHOUT_GL();
    std::vector<uint8_t> rgba(8 * 8 * 4, 255);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            if ((x + y) & 1) rgba[(y * 8 + x) * 4] = rgba[(y * 8 + x) * 4 + 1] = rgba[(y * 8 + x) * 4 + 2] = 0;
    std::vector<uint8_t> file(tga_compress_size(8, 8, HBMP_RGBA));
    ASSERT_TRUE(tga_compress(file.data(), rgba.data(), 8, 8, HBMP_RGBA));
    put("checker.tga", std::string(file.begin(), file.end()));
    ASSERT_NE(material("checker.mat", "/effect/ui/ui_flat", "    size: \"8 8\"\n    def textures { texture: \"/t/checker.tga\" }\n"), nullptr);
    float width = 0.0f;
    zml_material_size("/t/checker.mat", &width, nullptr);  // the text layer knows it now
    ASSERT_EQ(width, 8.0f);
    cvar_t *detail = cvar_get("r_texture_detail");
    ASSERT_NE(detail, nullptr);
    detail->set("2");
    for (int frame = 0; frame < 2; ++frame) {  // the setting is applied as a frame begins
        r_queue_t *queue = gfx_queue_alloc();
        ASSERT_NE(queue, nullptr);
        r_ui_record_t image;
        image.kind = r_ui_record_t::IMAGE;
        image.source = "/t/checker.mat";
        // 8 x 8 pixels at the top left corner of the box (rows 8 to 56 of the view).
        image.left = 0.0f, image.right = 128.0f, image.bottom = 640.0f, image.top = 768.0f;
        image.tint = 0xFFFFFFFFu;
        ASSERT_TRUE(gfx_queue_ui(queue, image));
        ui_frame(queue);
    }
    detail->set("0");
    for (int y = 1; y < 7; ++y) {
        for (int x = 1; x < 7; ++x) {
            const int want = (x + y) & 1 ? 0 : 255;
            EXPECT_TRUE(near_colour(pixel(x, y + 8), rgb_t{want, want, want}, 40)) << "pixel " << x << "," << y;
        }
    }
}

// A texture the material names that the game's data lacks draws as the checker of
// two greys (2 x 2 texels a square, 8 x 8 texels over the quad), told once in all the
// frames that draw it, and not again after the application left and came back.
TEST_F(gl_draw, a_texture_not_in_the_data_draws_as_the_checker_and_is_told_once) {
    SKIP_WITHOUT_GL();
    c_item_t *lost = material("lost.mat", "/effect/fw4/fw_dif", "    def textures {\n        texture_sampler: \"/t/nowhere.tga\"\n    }\n");
    ASSERT_NE(lost, nullptr);
    test_packets_t packets;
    packets.light->ambient = {1.0f, 1.0f, 1.0f, 0.0f};
    packets.light->diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    // The centre of square i (from the left or the top) of the quad at depth 2, which
    // is 2 x 27.7 pixels wide at 60 degrees.
    const auto centre = [](int i) { return int(32.0f + ((2 * i + 1) / 8.0f * 2.0f - 1.0f) * 27.7f); };
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        if (f == 3) {
            ASSERT_TRUE(leave_and_come_back());
        }
        look(packets);
        gl_quad_t quad(lost, &packets.array, -2.0f);
        ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
        frame();
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const int grey = (i + j) & 1 ? 168 : 104;
                EXPECT_TRUE(near_colour(pixel(centre(i), centre(j)), rgb_t{grey, grey, grey})) << "square " << i << ", " << j;
            }
    }
    int told = 0;
    for (const auto &e : messages.entries()) told += e.text.find("'/t/nowhere.tga'") != std::string::npos;
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(messages.contains("[gl] The texture '/t/nowhere.tga' is not in the game's data: it is drawn as a checker"));
}

// A texture file that is there but cannot be had is told once, in one line with its
// one true reason, never as missing from the game's data; it draws as the checker.
TEST_F(gl_draw, a_texture_that_does_not_read_is_told_once_with_its_true_reason) {
    SKIP_WITHOUT_GL();
    put("empty.tga", "");
    put("huge.tga", "");
    std::filesystem::resize_file(dir.file("huge.tga"), (64u << 20) + 1);  // sparse
    // 82-byte TGAs whose headers claim 2048 x 2048 and 8192 x 8192 pixels of 32 bits:
    // the first too short for its size, the second past what the renderer takes.
    std::string claims(18, '\0');
    claims[2] = 2, claims[13] = claims[15] = char(0x08), claims[16] = 32;
    put("claims.tga", claims + std::string(64, '\7'));
    claims[13] = claims[15] = char(0x20);
    put("wide.tga", claims + std::string(64, '\7'));
    put("damaged.png", "\x89PNG\r\n\x1a\nno chunks at all");
    const struct {
        const char *file;
        const char *reason;
    } cases[] = {
        {"/t/empty.tga", "is empty"},
        {"/t/huge.tga", "is larger than the 64 MiB a texture file may have"},
        {"/t/claims.tga", "does not read (it is a damaged TGA file, too short for its size)"},
        {"/t/wide.tga", "does not read (it is larger than the renderer takes)"},
        {"/t/damaged.png", "does not read (it is a damaged PNG file)"},
    };
    test_packets_t packets;
    packets.light->ambient = {1.0f, 1.0f, 1.0f, 0.0f};
    packets.light->diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = std::string(c.file).substr(3);
        c_item_t *m = material(name + ".mat", "/effect/fw4/fw_dif",
                               std::string("    def textures {\n        texture_sampler: \"") + c.file + "\"\n    }\n");
        ASSERT_NE(m, nullptr);
        messages.clear();
        for (int f = 0; f < 2; ++f) {
            look(packets);
            gl_quad_t quad(m, &packets.array, -2.0f);
            ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
            frame();
        }
        std::vector<std::string> told;
        for (const auto &e : messages.entries())
            if (e.text.find(c.file) != std::string::npos) told.push_back(e.text);
        ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
        EXPECT_EQ(told[0], std::string("[gl] The texture '") + c.file + "' " + c.reason + ": it is drawn as a checker");
        EXPECT_TRUE(near_colour(pixel(11, 11), rgb_t{104, 104, 104})) << "the checker's first square";
    }
}

// A texture object's new texels, marked changed as the wave texture marks hers, show
// in the next frame that draws it: whether that frame is the next one, comes after a
// frame that did not draw the texture (the mark is taken at every frame's end), or the
// texels changed after the texture was drawn earlier in the same frame, even when
// that draw had just taken texels changed before it.
TEST_F(gl_draw, a_texture_objects_new_texels_show_in_the_next_frame_that_draws_it) {
    SKIP_WITHOUT_GL();
    gl_texobj_t waves("/procedural/waves.tobj", 4);
    ASSERT_NE(waves.texels, nullptr);
    c_item_t *water = material("water.mat", "/effect/fw4/fw_dif", "    def textures {\n        texture_sampler: \"/procedural/waves.tobj\"\n    }\n");
    ASSERT_NE(water, nullptr);
    test_packets_t packets;
    look(packets);
    packets.light->ambient = {1.0f, 1.0f, 1.0f, 0.0f};
    packets.light->diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    // A frame with the quad drawn, or not; then, before the frame ends, the texels
    // painted anew, when given.
    const auto draw = [&](bool quad_drawn, const rgb_t *paint_after = nullptr) {
        gl_quad_t quad(water, &packets.array, -2.0f);
        if (quad_drawn) {
            ASSERT_TRUE(gfx_queue_proto(&quad.proto.proto));
        }
        frame(0xFF000000u, [&] {
            if (paint_after) waves.paint(*paint_after, true);
        });
    };
    waves.paint({200, 0, 0}, true);
    draw(true);
    EXPECT_EQ(pixel(32, 32), (rgb_t{200, 0, 0}));

    const rgb_t green{0, 200, 0}, blue{0, 0, 200}, white{200, 200, 200};
    waves.paint(green, true);
    draw(true);
    EXPECT_EQ(pixel(32, 32), green) << "changed before the frame";

    waves.paint(blue, true);
    draw(false);
    EXPECT_FALSE(waves.texture->has(c_item_t::CHANGED)) << "the frame's end took the mark";
    draw(true);
    EXPECT_EQ(pixel(32, 32), blue) << "changed before a frame that did not draw it";

    draw(true, &white);
    EXPECT_EQ(pixel(32, 32), blue) << "the frame drawn before the change";
    draw(true);
    EXPECT_EQ(pixel(32, 32), white) << "changed after its draw in the frame before";

    waves.paint(green, true);
    draw(true, &blue);
    EXPECT_EQ(pixel(32, 32), green) << "the texels of the frame's start";
    draw(true);
    EXPECT_EQ(pixel(32, 32), blue) << "changed before its draw and again after it in the frame before";
}

// A program that does not build is logged once with its info log; its prototypes are
// skipped, the others drawn, and frames go on.
TEST_F(gl_draw, a_program_that_does_not_build_is_logged_once_and_the_frame_completes) {
    SKIP_WITHOUT_GL();
    put("shader/fw_dif.glsl", "this is no GLSL;\n");
    fs_device_t *broken = ufs_mount(FS_DEVICE_DIRECTORY, dir.file("shader").c_str(), "/shader", true, 100);
    ASSERT_NE(broken, nullptr);
    solid_texture("white.tga", 255, 255, 255);
    c_item_t *lit = material("lit.mat", "/effect/fw4/fw_dif", "    def textures {\n        texture_sampler: \"/t/white.tga\"\n    }\n");
    c_item_t *flat = dry("flat.mat", 0x1);
    ASSERT_TRUE(lit && flat);
    test_packets_t packets;
    look(packets);
    for (int f = 0; f < 2; ++f) {
        gl_quad_t failing(lit, &packets.array, -2.0f, 0.5f), drawn(flat, &packets.array, -2.0f, 0.5f);
        failing.move(-0.5f, 0.0f);
        drawn.move(0.5f, 0.0f);
        drawn.colours(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u);
        ASSERT_TRUE(gfx_queue_proto(&failing.proto.proto));
        ASSERT_TRUE(gfx_queue_proto(&drawn.proto.proto));
        frame();
        EXPECT_EQ(pixel(40, 32), (rgb_t{0, 255, 0})) << "the other prototype is drawn";
        EXPECT_EQ(pixel(24, 32), (rgb_t{0, 0, 0})) << "the failing one is skipped";
    }
    int told = 0;
    for (const auto &e : messages.entries())
        told += e.text.find("[gl] The program for 'fw_dif' pass 'default' on render path 14 does not build") !=
                std::string::npos;
    EXPECT_EQ(told, 1);
    ufs_unmount(broken);
}

}  // namespace
}  // namespace quarn::test
