// What "lib/gl" keeps or makes again when the game switches modes, when the device
// opens a new context, and when the application leaves and comes back: the next frame
// shows the same scene, read pixel by pixel off-screen.
#include <gtest/gtest.h>

#include <string>

#include "gl_fixture.h"

namespace quarn::test {
namespace {

class gl_modes : public gl_fixture_t {
protected:
    // How many times the device opened an OpenGL context.
    int contexts_opened() const {
        int opened = 0;
        for (const auto &e : messages.entries()) opened += e.text.rfind("[gl] OpenGL ", 0) == 0;
        return opened;
    }
};

// The scene: on the left a quad of a file's texture whose geometry lies in a render
// buffer (a model piece's way), on the right a quad of a texture object's texels (the
// water's wave texture's way), both lit at 0.8 from the front.
constexpr rgb_t LEFT{160, 80, 32}, RIGHT{32, 128, 160}, BACKGROUND{0, 0, 0};

// Every way the game takes graphics down and up again gives the same picture in the
// next frame, scaled to the new size. Within one context every object stays (the
// render buffer is not filled again); a new context makes every object again, the
// buffer through its fill callback and the textures from the file and the texture
// object's texels.
TEST_F(gl_modes, the_scene_comes_back_the_same_after_every_mode_change_and_freeze) {
    SKIP_WITHOUT_GL();
    solid_texture("bark.tga", 200, 100, 40);
    c_item_t *bark = material("bark.mat", "/effect/fw4/fw_dif", "    def textures {\n        texture_sampler: \"/t/bark.tga\"\n    }\n");
    c_item_t *pond = material("pond.mat", "/effect/fw4/fw_dif",
                              "    def textures {\n        texture_sampler: \"/procedural/pond.tobj\"\n    }\n");
    ASSERT_TRUE(bark && pond);
    gl_texobj_t waves("/procedural/pond.tobj", 4);
    ASSERT_NE(waves.texels, nullptr);
    waves.paint({40, 160, 200}, true);
    test_packets_t packets;
    packets.light->ambient = {0.2f, 0.2f, 0.2f, 0.0f};
    packets.light->diffuse = {0.6f, 0.6f, 0.6f, 0.0f};
    packets.light->es_direction = {0.0f, 0.0f, -1.0f, 0.0f};
    gl_buffer_quad_t model(bark, &packets.array, -2.0f, 0.5f);
    model.move(-0.55f, 0.0f);
    const auto draw_scene = [&] {
        look(packets);
        gl_quad_t water(pond, &packets.array, -2.0f, 0.5f);
        water.move(0.55f, 0.0f);
        ASSERT_TRUE(gfx_queue_proto(&model.proto));
        ASSERT_TRUE(gfx_queue_proto(&water.proto.proto));
        frame();
    };
    draw_scene();
    const gl_picture_t first = picture;
    EXPECT_TRUE(near_colour(pixel(17, 32), LEFT));
    EXPECT_TRUE(near_colour(pixel(47, 32), RIGHT));
    EXPECT_EQ(pixel(32, 5), BACKGROUND);
    EXPECT_EQ(model.fills, 1u);

    const struct {
        const char *what;
        const char *mode;  // null: the application leaves and comes back
        bool new_context;
    } cases[] = {
        {"left and came back", nullptr, false},
        {"a larger mode", "96x96", false},
        {"the first mode in a new context", "64x64", true},
        {"a larger mode in a new context", "128x128", true},
        {"left and came back after a new context", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t fills = model.fills;
        const int opened = contexts_opened();
        ASSERT_TRUE(c.mode ? switch_mode(c.mode, c.new_context) : leave_and_come_back());
        ASSERT_EQ(contexts_opened() - opened, c.new_context ? 1 : 0) << "the case opens the context it names";
        draw_scene();
        EXPECT_TRUE(same_picture(first, picture));
        EXPECT_EQ(model.fills - fills, c.new_context ? 1u : 0u);
        draw_scene();
        EXPECT_EQ(model.fills - fills, c.new_context ? 1u : 0u) << "filled once a context";
    }
    EXPECT_FALSE(messages.contains("does not build"));
}

}  // namespace
}  // namespace quarn::test
