// The animal camera over a round's target that reaches its trail's end, in a real hunt
// on "valley": a land animal waits there and is filmed on, a flying one cannot wait in
// the air and is let go, the view going back to the hunter's eye.
#include <gtest/gtest.h>

#include <memory>

#include "../ai/animal_target_fixture.h"
#include "game/cameras/animal_camera.h"

namespace quarn::test {
namespace {

class animal_camera_trail_end : public animal_target_fixture_t {};

TEST_F(animal_camera_trail_end, a_land_animal_is_filmed_on_and_a_flying_one_let_go) {
    ASSERT_NE(start(), nullptr);
    ASSERT_NE(variant("test.flyer", "ground_based: false\n"), nullptr);
    make_trail("test.ground", {{20.0f, 0.0f, 1.0f}, {20.0f, 0.0f, -1.0f}});
    make_trail("test.air", {{60.0f, 25.0f, 2.0f}, {60.0f, 25.0f, -2.0f}});
    const struct {
        const char *desc;
        const char *trail;
        bool filmed_on;
    } cases[] = {
        {MALE, "test.ground", true},
        {"test.flyer", "test.air", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desc);
        animal_target_u *t = spawn(c.desc, c.trail);
        ASSERT_NE(t, nullptr);
        frame();
        ASSERT_TRUE(hunt->get_targets().contains(t));
        scene_view_t *eye = hunt->get_view();
        auto camera = std::make_unique<animal_camera_t>();
        ASSERT_TRUE(hunt->push_view(camera.get()));
        camera->follow_target(t, 1.0f);
        for (int i = 0; i < 1000 && camera->is_following() && !t->reached_trail_end(); ++i) {
            frame();
            camera->update(DT);
        }
        ASSERT_TRUE(t->reached_trail_end());
        // Two seconds at the end: the round would let it go only unseen.
        for (int i = 0; i < 100; ++i) {
            frame();
            camera->update(DT);
        }
        EXPECT_EQ(camera->is_following(), c.filmed_on);
        EXPECT_EQ(hunt->get_view(), c.filmed_on ? static_cast<scene_view_t *>(camera.get()) : eye);
        hunt->pop_view(camera.get());
        camera.reset();
        targets.clear();
    }
}

}  // namespace
}  // namespace quarn::test
