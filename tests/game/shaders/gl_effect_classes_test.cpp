// Each class and pass of the effect family "/effect/fw4" drawn through "lib/gl"
// off-screen and read back: the lit texture of every object class on every render
// path, the highlight where the half vector meets the normal, normal maps that turn
// the shading the way they lean, the offset by the height in a normal map's alpha, a
// reflection of a known environment, the cut-out of an alpha-tested card, the fade
// of the attenuated class, and each terrain pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gl_fixture.h"
#include "outside/qrnshared/effect_registry.h"
#include "qrncore/math/tangent.h"
#include "qrncore/qrnutils/hbmp/tga.h"

namespace quarn::test {
namespace {

constexpr float DEGREE = 0.017453292f;

// A quad served stream by stream as model pieces are, with the tangents the model
// tools make (the direction of growing u, w telling which side growing v lies on) and
// the further colour stream when asked. Like gl_quad_t: x and y from -h to h at depth
// z, facing +z, texture coordinates 0..1 with v 0 at the top.
struct stream_quad_t {
    stream_quad_t(c_item_t *material, r_parameter_array_t *array, float z, float h = 1.0f, bool with_tangents = true,
                  bool with_further = false)
        : tangents_on(with_tangents), further_on(with_further) {
        const float p[12] = {-h, -h, z, -h, h, z, h, h, z, h, -h, z};
        const float t[8] = {0, 1, 0, 0, 1, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            position[i] = {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
            normal[i] = {0.0f, 0.0f, 1.0f};
            uv[i] = {t[i * 2], t[i * 2 + 1]};
            colour[i] = further[i] = 0xFFFFFFFFu;
        }
        make_tangents();
        source.locate = locate;
        source.vertex_count = [](const r_stream_source_t *) { return 4u; };
        source.index_count = [](const r_stream_source_t *) { return 6u; };
        source.owner = this;
        const uint32_t type = tangents_on ? (further_on ? R_PACKET_MODEL_TAN_FUR : R_PACKET_MODEL_TAN)
                                          : (further_on ? R_PACKET_MODEL_FUR : R_PACKET_MODEL);
        vertices.set_buffer(type, &source);
        index_packet.set_buffer(R_PACKET_MODEL_INDEX16, &source);
        proto.packets[0] = &vertices;
        proto.index_packet = &index_packet;
        proto.material = material;
        proto.parameters = array;
    }
    stream_quad_t(const stream_quad_t &) = delete;
    stream_quad_t &operator=(const stream_quad_t &) = delete;

    // The texture coordinates of the corners: u from left to right, v from top to bottom.
    void span(float u_left, float u_right, float v_top, float v_bottom) {
        uv[0] = {u_left, v_bottom}, uv[1] = {u_left, v_top}, uv[2] = {u_right, v_top}, uv[3] = {u_right, v_bottom};
        make_tangents();
    }
    // Turns the quad about an axis through its centre.
    void turn(const vec3_t &axis, float degrees) {
        quat_t q;
        q.set_axis_angle(axis, degrees * DEGREE);
        vec3_t centre{};
        for (const vec3_t &p : position) centre = centre + p * 0.25f;
        for (int i = 0; i < 4; ++i) {
            position[i] = centre + q.rotate(position[i] - centre);
            normal[i] = q.rotate(normal[i]);
        }
        make_tangents();
    }
    // Turns the quad about the origin.
    void turn_about_origin(const quat_t &q) {
        for (int i = 0; i < 4; ++i) position[i] = q.rotate(position[i]), normal[i] = q.rotate(normal[i]);
        make_tangents();
    }
    // Per corner (bottom left, top left, top right, bottom right), 0xAARRGGBB.
    void colours(const uint32_t (&c)[4]) { std::copy(c, c + 4, colour); }
    void further_colours(const uint32_t (&c)[4]) { std::copy(c, c + 4, further); }

    vec3_t position[4];
    vec3_t normal[4];
    vec2_t uv[4];
    uint32_t colour[4];
    uint32_t further[4];
    vec4_t tangent[4];
    uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    bool tangents_on, further_on;
    r_stream_source_t source;
    r_packet_t vertices, index_packet;
    r_proto_t proto{};

private:
    void make_tangents() {
        vec4_t t;
        compute_tangent(&t, normal[0], position[0], position[2], position[1], uv[0], uv[2], uv[1]);
        for (vec4_t &each : tangent) each = t;
    }
    static bool locate(const r_stream_source_t *s, uint32_t stream, r_stream_location_t *out) {
        const auto *q = static_cast<const stream_quad_t *>(s->owner);
        out->buffer = nullptr;
        out->offset = 0;
        switch (stream) {
        case R_STREAM_POSITION: out->address = q->position; return true;
        case R_STREAM_NORMAL: out->address = q->normal; return true;
        case R_STREAM_TEXCOORD: out->address = q->uv; return true;
        case R_STREAM_COLOUR: out->address = q->colour; return true;
        case R_STREAM_FURTHER: out->address = q->further; return q->further_on;
        case R_STREAM_TANGENT: out->address = q->tangent; return q->tangents_on;
        case R_STREAM_INDEX: out->address = q->indices; return true;
        default: return false;
        }
    }
};

struct rgba_t {
    uint8_t r, g, b, a;
};

class gl_effect_classes : public gl_fixture_t {
protected:
    // Writes "/t/<name>", an RGBA TGA of w x h texels coloured by texel(x, y) (y from
    // the top).
    void image(const std::string &name, uint32_t w, uint32_t h, const std::function<rgba_t(uint32_t, uint32_t)> &texel) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const rgba_t c = texel(x, y);
                uint8_t *p = &rgba[(size_t(y) * w + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        std::vector<uint8_t> file(tga_compress_size(w, h, HBMP_RGBA));
        ASSERT_TRUE(tga_compress(file.data(), rgba.data(), w, h, HBMP_RGBA));
        put(name, std::string(file.begin(), file.end()));
    }
    // A normal map of one normal (tangent space: x toward growing u, y toward the
    // image's top, z out) and one height in alpha.
    void normal_map(const std::string &name, vec3_t n, uint8_t height = 255) {
        normalize(n);
        const auto byte = [](float c) { return uint8_t(std::lround(127.5f + 127.5f * c)); };
        image(name, 4, 4, [&](uint32_t, uint32_t) { return rgba_t{byte(n.x), byte(n.y), byte(n.z), height}; });
    }
    // White, and normal maps leaning 45 degrees toward the image's right ("right_n")
    // and its top ("top_n").
    void leaning_normal_maps() {
        solid_texture("white.tga", 255, 255, 255);
        normal_map("right_n.tga", {1.0f, 0.0f, 1.0f});
        normal_map("top_n.tga", {0.0f, 1.0f, 1.0f});
    }
    // The middle pixel's red with a white light from toward (camera frame, toward the
    // light) and with one from its mirror image across the view axis; draw_surface
    // queues and draws the surface anew for each.
    std::pair<int, int> lit_from_either_side(test_packets_t &packets, const vec3_t &toward,
                                             const std::function<void()> &draw_surface) {
        int lit[2];
        for (int side = 0; side < 2; ++side) {
            light(packets, 0.0f, 1.0f, side == 0 ? -toward : vec3_t{toward.x, toward.y, -toward.z});
            draw_surface();
            lit[side] = pixel(32, 32).r;
        }
        return {lit[0], lit[1]};
    }
    // A material of the class: its texture (sampler "texture" for the attenuated
    // class), samplers and further lines.
    c_item_t *object_material(const std::string &name, const std::string &effect, const std::string &pass,
                              const std::string &texture, const std::string &more_samplers = "",
                              const std::string &lines = "") {
        const std::string sampler = effect == "fw_dif_opac_attn" ? "texture" : "texture_sampler";
        return material(name, "/effect/fw4/" + effect,
                        "    pass: \"" + pass + "\"\n" + lines + "    def textures {\n        " + sampler + ": \"" +
                            texture + "\"\n" + more_samplers + "    }\n");
    }
    // Draws the quads queued and reads the frame back.
    template <class... Q>
    void draw(Q &...quads) {
        for (r_proto_t *p : {&quads.proto...}) ASSERT_TRUE(gfx_queue_proto(p));
        frame();
    }
    // The light: ambient and diffuse grey levels, no highlight, travelling along the
    // camera-space direction (toward the surface).
    static void light(test_packets_t &packets, float ambient, float diffuse, vec3_t travel = {0.0f, 0.0f, -1.0f}) {
        normalize(travel);
        packets.light->ambient = {ambient, ambient, ambient, 0.0f};
        packets.light->diffuse = {diffuse, diffuse, diffuse, 0.0f};
        packets.light->specular = {0.0f, 0.0f, 0.0f, 0.0f};
        packets.light->es_direction = {travel.x, travel.y, travel.z, 0.0f};
    }
    // The camera at the origin turned by q.
    static void turn_camera(test_packets_t &packets, const quat_t &q) {
        packets.camera->set_placement(placement_t(vec3_t{}, q));
    }
};

rgb_t scaled(const rgb_t &c, float k) {
    return {int(std::lround(c.r * k)), int(std::lround(c.g * k)), int(std::lround(c.b * k))};
}

// The object classes and their passes.
struct object_pass_t {
    const char *effect;
    const char *pass;
};
constexpr object_pass_t OBJECT_PASSES[] = {
    {"fw_dif", "default"},
    {"fw_dif_spec", "default"},
    {"fw_dif_spec_env", "default"},
    {"fw_dif_spec_env", "no_env"},
    {"fw_dif_opac", "default"},
    {"fw_dif_opac", "tm0"},
    {"fw_dif_opac_attn", "default"},
    {"fw_dif_nm", "default"},
    {"fw_dif_nm_offs", "default"},
    {"fw_dif_spec_nm", "default"},
    {"fw_dif_spec_nm_offs", "default"},
    {"fw_dif_spec_nm_env", "default"},
    {"fw_dif_spec_nm_offs_env", "default"},
    {"fw_dif_spec_nm_offs_env", "no_env"},
    {"fw_untextured", "default"},
};

std::string trace(const char *effect, const char *pass, int32_t path) {
    return std::string(effect) + " '" + pass + "' on path " + std::to_string(path);
}

// Every object class and pass draws on every render path: its texture (the vertex
// colour for the untextured class, which samples none) lit by ambient plus diffuse,
// path 1 at 0.8 of the light; no reflection where the material reflects nothing, no
// highlight where the light has none, a flat normal where the material names no
// normal map, every texel kept where the texture is opaque.
TEST_F(gl_effect_classes, every_object_class_draws_its_lit_colour_on_every_render_path) {
    SKIP_WITHOUT_GL();
    solid_texture("tan.tga", 200, 150, 100);
    solid_texture("green.tga", 0, 255, 0);           // what the untextured class leaves alone
    solid_texture("clear.tga", 255, 255, 255, 255);  // an attenuation that keeps everything
    test_packets_t packets;
    look(packets);
    light(packets, 0.2f, 0.6f);
    for (const object_pass_t &c : OBJECT_PASSES) {
        const bool untextured = std::string(c.effect) == "fw_untextured";
        c_item_t *m = object_material(std::string(c.effect) + "_" + c.pass + ".mat", c.effect, c.pass,
                                      untextured ? "/t/green.tga" : "/t/tan.tga",
                                      "        attenuation: \"/t/clear.tga\"\n", "    reflection: \"0 0\"\n");
        ASSERT_NE(m, nullptr) << c.effect;
        for (int32_t path : {14, 8, 6, 3, 1}) {
            SCOPED_TRACE(trace(c.effect, c.pass, path));
            r_effect_set_path(path);
            stream_quad_t quad(m, &packets.array, -2.0f);
            if (untextured) quad.colours({0xFFC89664u, 0xFFC89664u, 0xFFC89664u, 0xFFC89664u});
            draw(quad);
            const rgb_t lit = scaled({200, 150, 100}, path == 1 ? 0.64f : 0.8f);
            for (int32_t x : {12, 32, 52})
                for (int32_t y : {12, 32, 52}) EXPECT_TRUE(near_colour(pixel(x, y), lit)) << x << ", " << y;
        }
    }
    EXPECT_FALSE(messages.contains("does not build"));
}

// The specular classes draw a highlight where the half vector between the light and
// the eye meets the normal: on a quad facing the eye, straight ahead with the light
// behind the eye, and off to the side the light leans to the other way; the diffuse
// classes draw none, nor do the fixed paths.
TEST_F(gl_effect_classes, the_highlight_lies_where_the_half_vector_meets_the_normal) {
    SKIP_WITHOUT_GL();
    solid_texture("grey.tga", 200, 200, 200);
    test_packets_t packets;
    look(packets);
    const struct {
        const char *effect;
        const char *pass;
        bool highlight;
    } classes[] = {
        {"fw_dif_spec", "default", true},         {"fw_dif_spec_env", "default", true},
        {"fw_dif_spec_env", "no_env", true},      {"fw_dif_spec_nm", "default", true},
        {"fw_dif_spec_nm_offs", "default", true}, {"fw_dif_spec_nm_env", "default", true},
        {"fw_dif_spec_nm_offs_env", "default", true}, {"fw_dif", "default", false},
        {"fw_dif_nm", "default", false},          {"fw_dif_nm_offs", "default", false},
    };
    // Base: 200 x 0.25 = 50; the highlight's peak adds 0.6 of the light's white.
    const int base = 50, peak = 50 + 153;
    for (const auto &c : classes) {
        c_item_t *m = object_material(std::string("shiny_") + c.effect + "_" + c.pass + ".mat", c.effect, c.pass,
                                      "/t/grey.tga", "",
                                      "    specular: \"0.6 0.6 0.6 1\"\n    specular_exponent: \"128\"\n"
                                      "    reflection: \"0 0\"\n");
        ASSERT_NE(m, nullptr);
        for (int32_t path : {14, 8, 3}) {
            r_effect_set_path(path);
            // The light's lean k to the right: the half vector meets the normal at x = 2k
            // on the quad at depth 2, which the 60 degree view puts at this column.
            for (float k : {0.0f, 0.25f, -0.25f}) {
                SCOPED_TRACE(trace(c.effect, c.pass, path) + ", light leaning " + std::to_string(k));
                light(packets, 0.25f, 0.0f, {-k, 0.0f, -1.0f});
                packets.light->specular = {1.0f, 1.0f, 1.0f, 0.0f};
                stream_quad_t quad(m, &packets.array, -2.0f, 1.5f);
                draw(quad);
                int brightest = 0, at = -1;
                for (int32_t x = 0; x < SIZE; ++x)
                    if (pixel(x, 32).r > brightest) brightest = pixel(x, 32).r, at = x;
                const bool shown = c.highlight && path != 3;
                if (!shown) {
                    EXPECT_LE(brightest, base + 3);
                    continue;
                }
                const float column = (1.0f + 2.0f * k / (2.0f * std::tan(30.0f * DEGREE))) * 32.0f - 0.5f;
                EXPECT_NEAR(at, column, 2.0f);
                EXPECT_GT(brightest, peak - 12);
                EXPECT_LE(brightest, peak + 3);
                const int32_t far_x = k > 0.0f ? 2 : 61;
                EXPECT_TRUE(near_colour(pixel(far_x, 32), rgb_t{base, base, base}, 6)) << "far from the highlight";
            }
        }
    }
}

// A normal map turns the shading the way its normals lean, as the texture shows them:
// toward the image's right (growing u) or top (falling v), whichever way the texture
// is laid on the quad; then a light from that side lights the quad fully and one from
// the other side leaves it dark. The offset classes lean the same. The fixed paths
// light per vertex and draw no normal map.
TEST_F(gl_effect_classes, a_normal_map_turns_the_shading_the_way_its_normals_lean) {
    SKIP_WITHOUT_GL();
    leaning_normal_maps();
    test_packets_t packets;
    look(packets);
    const char *const classes[][2] = {
        {"fw_dif_nm", "default"},          {"fw_dif_nm_offs", "default"},          {"fw_dif_spec_nm", "default"},
        {"fw_dif_spec_nm_offs", "default"}, {"fw_dif_spec_nm_env", "default"},     {"fw_dif_spec_nm_offs_env", "default"},
        {"fw_dif_spec_nm_offs_env", "no_env"},
    };
    const struct {
        const char *map;
        bool mirrored;  // the texture laid right to left, or bottom to top
        vec3_t lit_from;  // toward the light that lights the leaning normals fully
    } cases[] = {
        {"right_n", false, {1.0f, 0.0f, 1.0f}},
        {"right_n", true, {-1.0f, 0.0f, 1.0f}},
        {"top_n", false, {0.0f, 1.0f, 1.0f}},
        {"top_n", true, {0.0f, -1.0f, 1.0f}},
    };
    for (const auto &c : classes) {
        for (const auto &k : cases) {
            c_item_t *m = object_material(std::string(c[0]) + "_" + c[1] + "_" + k.map + ".mat", c[0], c[1],
                                          "/t/white.tga",
                                          "        normal_sampler: \"/t/" + std::string(k.map) + ".tga\"\n",
                                          "    specular: \"0 0 0 1\"\n    reflection: \"0 0\"\n");
            ASSERT_NE(m, nullptr);
            for (int32_t path : {14, 8, 3}) {
                SCOPED_TRACE(trace(c[0], c[1], path) + ", " + k.map + (k.mirrored ? " mirrored" : ""));
                r_effect_set_path(path);
                const auto [toward, away] = lit_from_either_side(packets, k.lit_from, [&] {
                    stream_quad_t quad(m, &packets.array, -2.0f);
                    if (k.mirrored && k.map[0] == 'r') quad.span(1.0f, 0.0f, 0.0f, 1.0f);
                    if (k.mirrored && k.map[0] == 't') quad.span(0.0f, 1.0f, 1.0f, 0.0f);
                    draw(quad);
                });
                if (path == 3) {
                    EXPECT_NEAR(toward, 180, 3) << "flat, half lit from either side";
                    EXPECT_NEAR(away, 180, 3);
                } else {
                    EXPECT_GT(toward, 245) << "lit from the side the normals lean to";
                    EXPECT_LT(away, 10) << "dark from the other side";
                }
            }
        }
    }
}

// The offset classes shift the texture by the height in the normal map's alpha along
// the view: a raised surface seen at a slant shows the texels further toward the eye,
// a sunk one those away from it, along u and along v; the plain normal-mapped class
// does not shift.
TEST_F(gl_effect_classes, the_offset_classes_shift_the_texture_by_its_height_along_the_view) {
    SKIP_WITHOUT_GL();
    // Red before the middle, blue after it: across u in one texture, across v in the other.
    image("split_u.tga", 256, 4, [](uint32_t x, uint32_t) { return x < 128 ? rgba_t{255, 0, 0, 255} : rgba_t{0, 0, 255, 255}; });
    image("split_v.tga", 4, 256, [](uint32_t, uint32_t y) { return y < 128 ? rgba_t{255, 0, 0, 255} : rgba_t{0, 0, 255, 255}; });
    normal_map("raised_n.tga", {0.0f, 0.0f, 1.0f}, 255);
    normal_map("sunk_n.tga", {0.0f, 0.0f, 1.0f}, 0);
    test_packets_t packets;
    look(packets);
    light(packets, 1.0f, 0.0f);
    const char *const classes[][2] = {
        {"fw_dif_nm_offs", "default"},          {"fw_dif_spec_nm_offs", "default"},
        {"fw_dif_spec_nm_offs_env", "default"}, {"fw_dif_spec_nm_offs_env", "no_env"},
    };
    for (bool along_u : {true, false}) {
        // The quad turned so that its far side (growing u, or growing v) leans away: the
        // eye looks from the near side, and texels toward the eye lie before the middle.
        // A tenth of the texture is spread over it, so that the shift shows in pixels.
        const auto red_count = [&](c_item_t *m) {
            stream_quad_t quad(m, &packets.array, -2.5f);
            if (along_u) {
                quad.span(0.45f, 0.55f, 0.0f, 1.0f);
                quad.turn({0.0f, 1.0f, 0.0f}, 60.0f);
            } else {
                quad.span(0.0f, 1.0f, 0.45f, 0.55f);
                quad.turn({1.0f, 0.0f, 0.0f}, 60.0f);
            }
            draw(quad);
            int red = 0;
            for (int32_t i = 0; i < SIZE; ++i) {
                const rgb_t c = along_u ? pixel(i, 32) : pixel(32, i);
                red += c.r > 128 && c.b < 128;
            }
            return red;
        };
        const std::string split = along_u ? "/t/split_u.tga" : "/t/split_v.tga";
        for (int32_t path : {14, 8}) {
            r_effect_set_path(path);
            const std::string axis = along_u ? "u" : "v";
            const int flat = red_count(object_material("plain_" + axis + ".mat", "fw_dif_nm", "default", split,
                                                       "        normal_sampler: \"/t/raised_n.tga\"\n"));
            EXPECT_GT(flat, 4);
            for (const auto &c : classes) {
                SCOPED_TRACE(trace(c[0], c[1], path) + " along " + axis);
                const auto offset = [&](const char *height) {
                    return red_count(object_material(std::string(c[0]) + c[1] + height + axis + ".mat", c[0], c[1], split,
                                                     "        normal_sampler: \"/t/" + std::string(height) + "_n.tga\"\n",
                                                     "    specular: \"0 0 0 1\"\n    reflection: \"0 0\"\n"));
                };
                EXPECT_GE(offset("raised"), flat + 3) << "flat " << flat;
                EXPECT_LE(offset("sunk"), flat - 3) << "flat " << flat;
            }
        }
    }
}

// The environment classes reflect a known environment, a latitude-longitude map laid
// out as the sky looks are (sky above its middle row, ground below, and a red band in
// the sky around the world's -z, a quarter of the way round): a mirror tilted up shows
// the sky, tilted down the ground, however the camera is rolled, since the reflection
// is of the world; one facing -z shows the band; one facing +x, whose reflections
// cross the map's seam, shows the sky all across with no line of another colour. A
// reflection of strength 1 weighed wholly by the fresnel term shows the surface's own
// colour face-on. The "no_env" passes and path 1 reflect nothing.
TEST_F(gl_effect_classes, the_environment_classes_reflect_a_known_environment) {
    SKIP_WITHOUT_GL();
    const rgb_t sky{40, 90, 230}, ground{120, 80, 40}, band{230, 40, 40}, base{100, 100, 100};
    image("world.tga", 64, 32, [&](uint32_t x, uint32_t y) {
        const rgb_t c = y >= 16 ? ground : x >= 12 && x < 20 ? band : sky;
        return rgba_t{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
    });
    solid_texture("base.tga", 100, 100, 100);
    test_packets_t packets;
    look(packets);
    light(packets, 1.0f, 0.0f);
    const auto about = [](const vec3_t &axis, float degrees) {
        quat_t q;
        q.set_axis_angle(axis, degrees * DEGREE);
        return q;
    };
    const vec3_t y_axis{0.0f, 1.0f, 0.0f}, z_axis{0.0f, 0.0f, 1.0f};
    const struct {
        const char *what;
        quat_t camera;
        float tilt;     // about the mirror's own x: its normal lifted up (< 0) or down
        quat_t mirror;  // the tilted mirror turned about the origin, from before the camera
        rgb_t seen;
        bool whole_row;  // the sky all across the mirror's middle row
    } cases[] = {
        {"tilted up", quat_t(), -30.0f, quat_t(), sky, false},
        {"tilted down", quat_t(), 30.0f, quat_t(), ground, false},
        {"tilted up, the camera rolled over", about(z_axis, 180.0f), -30.0f, quat_t(), sky, false},
        {"facing -z, tilted up", about(y_axis, 180.0f), -30.0f, about(y_axis, 180.0f), band, false},
        // The camera turned a degree past the mirror, so that the seam falls inside a
        // block of 2 x 2 pixels, where the derivatives are taken.
        {"facing +x, tilted up", about(y_axis, 91.0f), -30.0f, about(y_axis, 90.0f), sky, true},
    };
    const struct {
        const char *effect;
        bool no_env;  // the class has a "no_env" pass
    } classes[] = {{"fw_dif_spec_env", true}, {"fw_dif_spec_nm_env", false}, {"fw_dif_spec_nm_offs_env", true}};
    const std::string samplers = "        reflection_sampler: \"/t/world.tga\"\n";
    const std::string lines = "    specular: \"0 0 0 1\"\n";
    for (const auto &c : classes) {
        const std::string name(c.effect);
        c_item_t *mirror = object_material("mirror_" + name + ".mat", c.effect, "default", "/t/base.tga", samplers,
                                           lines + "    reflection: \"1 0\"\n");
        c_item_t *fresnel = object_material("fresnel_" + name + ".mat", c.effect, "default", "/t/base.tga", samplers,
                                            lines + "    reflection: \"1 1\"\n");
        c_item_t *none = !c.no_env ? nullptr
                                   : object_material("no_env_" + name + ".mat", c.effect, "no_env", "/t/base.tga",
                                                     samplers, lines + "    reflection: \"1 0\"\n");
        ASSERT_TRUE(mirror && fresnel && (none || !c.no_env));
        for (int32_t path : {14, 8, 6, 3, 1}) {
            r_effect_set_path(path);
            // Path 1 binds no environment, and dims the light by 0.8.
            const rgb_t plain = path == 1 ? scaled(base, 0.8f) : base;
            for (const auto &k : cases) {
                SCOPED_TRACE(trace(c.effect, "default", path) + ", " + k.what);
                turn_camera(packets, k.camera);
                stream_quad_t quad(mirror, &packets.array, -2.0f, 1.5f);
                quad.turn({1.0f, 0.0f, 0.0f}, k.tilt);
                quad.turn_about_origin(k.mirror);
                draw(quad);
                const rgb_t seen = path == 1 ? plain : k.seen;
                EXPECT_TRUE(near_colour(pixel(32, 32), seen, 6));
                for (int32_t x = 8; k.whole_row && x < SIZE - 8; ++x) EXPECT_TRUE(near_colour(pixel(x, 32), seen, 6)) << x;
            }
            turn_camera(packets, quat_t());
            SCOPED_TRACE(trace(c.effect, "default", path) + ", face-on");
            stream_quad_t face_on(fresnel, &packets.array, -2.0f, 1.5f);
            draw(face_on);
            EXPECT_TRUE(near_colour(pixel(32, 32), plain, 6)) << "weighed by the fresnel term";
            if (!none) continue;
            stream_quad_t tilted(none, &packets.array, -2.0f, 1.5f);
            tilted.turn({1.0f, 0.0f, 0.0f}, -30.0f);
            draw(tilted);
            EXPECT_TRUE(near_colour(pixel(32, 32), plain, 6)) << "no_env";
        }
    }
}

// An alpha-tested card shows what lies behind it where its texels are clear: the
// opaque texels cover, the clear ones leave colour and depth alone, so that a card
// drawn later behind it shows through the cut. The "tm0" pass moves the texture by
// the texture transform packet: half a width along u swaps the sides.
TEST_F(gl_effect_classes, an_alpha_tested_card_shows_what_lies_behind_its_cut_out) {
    SKIP_WITHOUT_GL();
    image("half.tga", 64, 64, [](uint32_t x, uint32_t) { return x < 32 ? rgba_t{255, 0, 0, 0} : rgba_t{255, 0, 0, 255}; });
    solid_texture("blue.tga", 0, 0, 255);
    c_item_t *floor = dry("floor.mat", 0x1);
    ASSERT_NE(floor, nullptr);
    test_packets_t packets;
    look(packets);
    light(packets, 1.0f, 0.0f);
    packets.texture->matrix.at(0, 3) = 0.5f;
    packets.array.set(FW_SLOT_TEXTURE_TRANSFORM, packets.texture.get());
    const rgb_t red{255, 0, 0}, blue{0, 0, 255};
    for (const char *pass : {"default", "tm0"}) {
        c_item_t *card = object_material(std::string("card_") + pass + ".mat", "fw_dif_opac", pass, "/t/half.tga");
        c_item_t *behind = object_material(std::string("behind_") + pass + ".mat", "fw_dif_opac", pass, "/t/blue.tga");
        ASSERT_TRUE(card && behind);
        for (int32_t path : {14, 3}) {
            SCOPED_TRACE(trace("fw_dif_opac", pass, path));
            r_effect_set_path(path);
            gl_quad_t green(floor, &packets.array, -4.0f, 4.0f);
            green.colours(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u);
            // The near card is queued first: the far one comes after it in the queue.
            stream_quad_t near_card(card, &packets.array, -2.0f), far_card(behind, &packets.array, -3.0f, 3.0f);
            ASSERT_TRUE(gfx_queue_proto(&green.proto.proto));
            draw(near_card, far_card);
            const bool swapped = std::string(pass) == "tm0";
            EXPECT_TRUE(near_colour(pixel(16, 32), swapped ? red : blue));
            EXPECT_TRUE(near_colour(pixel(48, 32), swapped ? blue : red));
        }
    }
}

// The attenuated class fades its texels out with the distance from the camera across
// the ground (x and z), by the alpha of its "attenuation" texture laid over the square
// of the material's tile sizes around the camera: the stand-in falls off evenly to
// nothing at the rim of the disc inside it. A texture of the material's own is not
// repeated past the square, and a surface right below the camera is at the disc's
// middle however deep it lies.
TEST_F(gl_effect_classes, the_attenuated_class_fades_out_with_the_distance_across_the_ground) {
    SKIP_WITHOUT_GL();
    solid_texture("white.tga", 255, 255, 255);
    // Opaque to 0.6 of the radius, clear from 0.8 on.
    image("disc.tga", 64, 64, [](uint32_t x, uint32_t y) {
        const float dx = (float(x) + 0.5f) / 32.0f - 1.0f, dy = (float(y) + 0.5f) / 32.0f - 1.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        return rgba_t{255, 255, 255, uint8_t(d < 0.6f ? 255 : d > 0.8f ? 0 : std::lround(255.0f * (0.8f - d) / 0.2f))};
    });
    // A disc of radius 50: the texture spans 100 units each way.
    const float r = 50.0f;
    c_item_t *stand_in = material("fade.mat", "/effect/fw4/fw_dif_opac_attn",
                                  "    tile: \"100 100\"\n    def textures { texture: \"/t/white.tga\" }\n");
    c_item_t *own = material("disc.mat", "/effect/fw4/fw_dif_opac_attn",
                             "    tile: \"100 100\"\n    def textures {\n        texture: \"/t/white.tga\"\n"
                             "        attenuation: \"/t/disc.tga\"\n    }\n");
    ASSERT_TRUE(stand_in && own);
    test_packets_t packets;
    look(packets);
    light(packets, 1.0f, 0.0f);
    const struct {
        c_item_t *material;
        float distance;  // straight ahead, in disc radii
        float seen;      // the share of white over the black clear colour
    } cases[] = {
        {stand_in, 0.2f, 0.8f}, {stand_in, 0.5f, 0.5f}, {stand_in, 0.8f, 0.2f}, {stand_in, 1.1f, 0.0f},
        {own, 0.4f, 1.0f},      {own, 1.0f, 0.0f},      {own, 1.7f, 0.0f},
    };
    for (int32_t path : {14, 3}) {
        r_effect_set_path(path);
        // The far plane of the fixture's view is 100.
        for (const auto &c : cases) {
            if (c.distance * r > 95.0f) continue;
            SCOPED_TRACE("path " + std::to_string(path) + ", " + std::to_string(c.distance) + " radii away");
            // A card as wide as a tenth of its distance (the class draws plants' cards,
            // and takes the fade at their corners).
            stream_quad_t quad(c.material, &packets.array, -c.distance * r, 0.1f * c.distance * r);
            draw(quad);
            const int grey = int(std::lround(255.0f * c.seen));
            EXPECT_TRUE(near_colour(pixel(32, 32), rgb_t{grey, grey, grey}, 10));
        }
        // Looking straight down at a surface 0.8 radii below: the disc's middle.
        quat_t down;
        down.set_axis_angle({1.0f, 0.0f, 0.0f}, -90.0f * DEGREE);
        turn_camera(packets, down);
        stream_quad_t below(stand_in, &packets.array, 0.0f, 1.0f);
        for (vec3_t &p : below.position) p = vec3_t{p.x, -0.8f * r, p.y};
        for (vec3_t &n : below.normal) n = {0.0f, 1.0f, 0.0f};
        draw(below);
        // The stand-in's middle texels lie 1/32 of the radius from its middle: 0.956.
        EXPECT_TRUE(near_colour(pixel(32, 32), rgb_t{244, 244, 244}, 8)) << "path " << path << ", below the camera";
        turn_camera(packets, quat_t());
    }
}

// The terrain's passes: single_1l draws its layer, single_3l layer 1 over layer 0 by
// the alpha of the colour stream and layer 2 over both by the further stream's; the
// three multi passes, each drawing one layer over what the one before drew (layer 2's
// weight read from the further stream through the alternate colour slot), give the
// same picture. Ambient 0, so that the fixed paths' ambient plays no part.
TEST_F(gl_effect_classes, each_terrain_pass_draws_its_layers) {
    SKIP_WITHOUT_GL();
    solid_texture("red.tga", 255, 0, 0);
    solid_texture("green.tga", 0, 255, 0);
    solid_texture("blue.tga", 0, 0, 255);
    const auto layer = [](int i, const char *file) {
        const std::string n = std::to_string(i);
        return "        def layer" + n + " {\n            sampler: \"texture_sampler[" + n + "]\"\n            file: \"/t/" +
               file + "\"\n        }\n";
    };
    const auto terrain = [&](const std::string &name, const std::string &pass, const std::string &layers,
                             const std::string &more = "") {
        return material(name, "/effect/fw4/fw_terrain",
                        "    pass: \"" + pass + "\"\n" + more + "    def textures {\n" + layers + "    }\n");
    };
    c_item_t *one = terrain("one.mat", "single_1l", layer(0, "red.tga"));
    c_item_t *three = terrain("three.mat", "single_3l", layer(0, "red.tga") + layer(1, "green.tga") + layer(2, "blue.tga"));
    c_item_t *first = terrain("first.mat", "multi_1p", layer(0, "red.tga"), "    order: \"0\"\n");
    c_item_t *second = terrain("second.mat", "multi_2p", layer(0, "green.tga"), "    order: \"1\"\n");
    c_item_t *third = terrain("third.mat", "multi_3p", layer(0, "blue.tga"), "    order: \"2\"\n    flags: \"0x1\"\n");
    ASSERT_TRUE(one && three && first && second && third);
    test_packets_t packets;
    terrain_look(packets, 0.0f);
    look_down(packets);  // flat ground, the sun straight overhead: lit by its whole colour
    // Layer 1's weight grows from the left to the right, layer 2's from the bottom to
    // the top; grey 128 tints by 2 x 128 / 255, keeping the layers' colours.
    const uint32_t weights[4] = {0x00808080u, 0x00808080u, 0xFF808080u, 0xFF808080u};
    const uint32_t upper[4] = {0x00FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x00FFFFFFu};
    for (int32_t path : {14, 8, 3, 1}) {
        SCOPED_TRACE("path " + std::to_string(path));
        r_effect_set_path(path);
        const float k = path == 1 ? 0.8f : 1.0f;
        stream_quad_t single(one, &packets.array, -2.0f, 1.0f, false, true);
        single.colours({0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u});
        draw(single);
        EXPECT_TRUE(near_colour(pixel(32, 32), scaled({255, 0, 0}, k)));

        stream_quad_t all(three, &packets.array, -2.0f, 1.0f, false, true);
        all.colours(weights);
        all.further_colours(upper);
        draw(all);
        const gl_picture_t at_once = picture;
        EXPECT_TRUE(near_colour(at_once.at(5, 58), scaled({255, 0, 0}, k), 16)) << "bottom left: layer 0";
        EXPECT_TRUE(near_colour(at_once.at(58, 58), scaled({0, 255, 0}, k), 16)) << "bottom right: layer 1";
        EXPECT_TRUE(near_colour(at_once.at(32, 5), scaled({0, 0, 255}, k), 16)) << "top: layer 2";

        stream_quad_t a(first, &packets.array, -2.0f, 1.0f, false, true), b(second, &packets.array, -2.0f, 1.0f, false, true),
            c(third, &packets.array, -2.0f, 1.0f, false, true);
        for (stream_quad_t *q : {&a, &b, &c}) q->colours(weights), q->further_colours(upper);
        draw(a, b, c);
        int differing = 0;
        for (int32_t y = 0; y < SIZE; ++y)
            for (int32_t x = 0; x < SIZE; ++x) differing += !near_colour(picture.at(x, y), at_once.at(x, y), 4);
        EXPECT_EQ(differing, 0) << "the multi passes over one another draw what single_3l draws";
    }
}

// The terrain's normal maps lean as the texture shows them on the ground, whose
// texture coordinates run along x (u) and z (v): seen from above, a normal map leaning
// to the image's right is lit fully from the east and by the sky alone from the west
// (the sun 45 degrees high: a tenth of its light), one leaning to its top from the
// north; whatever tangents the ground carries.
TEST_F(gl_effect_classes, the_terrains_normal_maps_lean_as_the_texture_shows_them_on_the_ground) {
    SKIP_WITHOUT_GL();
    leaning_normal_maps();
    test_packets_t packets;
    terrain_look(packets, 0.0f);
    quat_t down;
    down.set_axis_angle({1.0f, 0.0f, 0.0f}, -90.0f * DEGREE);
    turn_camera(packets, down);  // the image's top toward -z, its right toward +x
    // Toward the light that lights the leaning normals fully, in the camera's frame.
    const struct {
        const char *map;
        vec3_t lit_from;
    } cases[] = {{"right_n", {1.0f, 0.0f, 1.0f}}, {"top_n", {0.0f, 1.0f, 1.0f}}};
    for (const auto &k : cases) {
        c_item_t *m = material(std::string("ground_") + k.map + ".mat", "/effect/fw4/fw_terrain",
                               "    pass: \"single_1l\"\n    def textures {\n"
                               "        def layer0 {\n            sampler: \"texture_sampler[0]\"\n"
                               "            file: \"/t/white.tga\"\n        }\n"
                               "        def normal0 {\n            sampler: \"normal_sampler[0]\"\n"
                               "            file: \"/t/" + std::string(k.map) + ".tga\"\n        }\n    }\n");
        ASSERT_NE(m, nullptr);
        for (int32_t path : {14, 8}) {
            SCOPED_TRACE(std::string(k.map) + " on path " + std::to_string(path));
            r_effect_set_path(path);
            const auto [toward, away] = lit_from_either_side(packets, k.lit_from, [&] {
                // Ground 2 below the camera: u along x, v along z, as the map tools lay it.
                stream_quad_t ground(m, &packets.array, 0.0f, 1.0f, false, true);
                ground.colours({0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u});
                for (vec3_t &p : ground.position) p = {p.x, -2.0f, -p.y};
                for (vec3_t &n : ground.normal) n = {0.0f, 1.0f, 0.0f};
                draw(ground);
            });
            EXPECT_GE(toward, 230) << "lit from the side the normals lean to";
            // The sky's share, a fifth of the sun's colour here, lights every face.
            EXPECT_NEAR(away, 51, 6) << "lit by the sky alone from the other side";
        }
    }
}

}  // namespace
}  // namespace quarn::test
