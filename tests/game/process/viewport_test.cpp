// The scene's place in pictures of every shape and the field of view it is drawn
// with: the scene spans the picture's width and the UI box's height less the bands,
// so the HUD's rows stand in the bands; a wider scene sees more at its sides and the
// same height, a taller picture the 4:3 picture's view (docs/game-process.md).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/process/viewport.h"

namespace quarn::test {
namespace {

constexpr float DEGREES = 0.017453292f;

TEST(viewports, the_scene_spans_the_width_and_the_ui_boxs_height_less_its_bands) {
    const struct {
        float width, height;
        float box_bottom, box_height;  // the UI's 4:3 box
    } cases[] = {
        {1024, 768, 0, 768}, {640, 480, 0, 480}, {1280, 720, 0, 720},
        {1000, 600, 0, 600}, {800, 700, 50, 600}, {1280, 1024, 32, 960},
    };
    for (const auto &c : cases) {
        const std::string at = std::to_string(int(c.width)) + "x" + std::to_string(int(c.height));
        const viewport_layout_t l = layout_viewports(c.width, c.height, 1.0f);
        const float band = 0.07f * c.box_height;
        EXPECT_FLOAT_EQ(l.band, band) << at;
        EXPECT_EQ(l.scene.rect.left, 0.0f) << at;
        EXPECT_EQ(l.scene.rect.right, c.width) << at;
        EXPECT_FLOAT_EQ(l.scene.rect.bottom, c.box_bottom + band) << at;
        EXPECT_FLOAT_EQ(l.scene.rect.top, c.box_bottom + c.box_height - band) << at;
        EXPECT_EQ(l.full.rect.bottom, 0.0f) << at;
        EXPECT_EQ(l.full.rect.top, c.height) << at;
        // The scope's bands scale about the same box.
        const viewport_layout_t wide = layout_viewports(c.width, c.height, 0.5f);
        EXPECT_FLOAT_EQ(wide.scope.rect.bottom, c.box_bottom + 0.5f * band) << at;
    }
    // The 4:3 picture's scene, as before the shapes: 1024 x 660.48.
    EXPECT_FLOAT_EQ(reference_scene_aspect(), 1024.0f / (768.0f - 2.0f * 0.07f * 768.0f));
}

// A scene wider than the 4:3 picture's: the field of view across widens so that the
// height seen stays (tan of the half field over the aspect); at the reference's
// shape, and narrower, the field of view given comes back exactly.
TEST(viewports, a_wider_scene_sees_more_at_its_sides_and_the_same_height) {
    const float reference = reference_scene_aspect();
    for (const float fov : {60.0f, 45.0f, 15.0f}) {
        for (const float w_over_h : {1024.0f / 768.0f, 800.0f / 700.0f, 1280.0f / 720.0f, 1000.0f / 600.0f, 21.0f / 9.0f}) {
            const viewport_layout_t l = layout_viewports(720.0f * w_over_h, 720.0f, 1.0f);
            const float aspect = l.scene.aspect();
            const float widening = scene_widening(aspect);
            const float across = widen_fov(fov, widening);
            const std::string at = std::to_string(fov) + " degrees at " + std::to_string(w_over_h);
            if (aspect <= reference * 1.0001f) {
                EXPECT_EQ(widening, 1.0f) << at;
                EXPECT_EQ(across, fov) << at << ": the view as given";
                continue;
            }
            EXPECT_GT(across, fov) << at;
            const float height_seen = std::tan(across * 0.5f * DEGREES) / aspect;
            const float reference_height = std::tan(fov * 0.5f * DEGREES) / reference;
            EXPECT_NEAR(height_seen, reference_height, 1e-5f * reference_height + 1e-6f) << at;
        }
    }
    EXPECT_EQ(scene_widening(std::nanf("")), 1.0f) << "no shape: the view as given";
}

}  // namespace
}  // namespace quarn::test
