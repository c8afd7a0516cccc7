// The animal camera over the shipped rounds of the content maps, as "animalcam" points
// it: the real hunt of each round with its animals walking and running their trails on
// the fixed clock, the camera the hook makes, queued in the scene and pushed as its
// view. Every frame of every shot, its cuts' frames too, must hold the animal: where it
// stands and the middle of its body inside the picture of a 1024 × 768 screen's scene.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "../ai/animal_target_fixture.h"
#include "game/ai/mind/ai_world.h"
#include "game/cameras/animal_camera.h"
#include "game/cameras/trail_camera.h"
#include "game/process/game_hooks.h"
#include "game/process/round_file.h"
#include "game/process/viewport.h"
#include "game/scene/current_ctrl.h"

namespace quarn::test {
namespace {

constexpr float STEP = 0.04f;  // the run command's fixed step
constexpr float DEGREES = 57.29578f;

// Where a point stands in the picture of a camera: its angles off the view's axis
// (degrees, right and up) and its depth along it.
struct seen_t {
    float right = 0.0f, up = 0.0f, depth = 0.0f;
};

seen_t seen_from(const placement_t &camera, const vec3_t &p) {
    const vec3_t d = p - camera.position;
    seen_t s;
    s.depth = dot(d, camera.rotation.get_cartes());
    s.right = std::atan2(dot(d, camera.rotation.rotate(vec3_t{1.0f, 0.0f, 0.0f})), s.depth) * DEGREES;
    s.up = std::atan2(dot(d, camera.rotation.rotate(vec3_t{0.0f, 1.0f, 0.0f})), s.depth) * DEGREES;
    return s;
}

class animal_camera_rounds : public animal_target_fixture_t {
protected:
    // Round n of a fresh load of the shipped progression taken by a new hunt, its
    // intro skipped as a key skips it: the hunter's view is the scene's.
    void start_round(uint32_t n) {
        set_current_ctrl(nullptr);
        unit_system_t::clean_garbage();
        set_current_ctrl(hunt_ctrl_u::create());
        hunt = unit_cast<hunt_ctrl_u>(get_current_ctrl());
        ASSERT_NE(hunt, nullptr);
        owner_ptr_t<unit_base_t> progression(load_round_progression("/script/round/rounds.unit"));
        ASSERT_TRUE(progression);
        ASSERT_TRUE(hunt->load_round(unit_cast<round_logic_u>(round_progression_take(progression.get(), n))));
        hunt->activate();
        frame(STEP);
        if (auto *intro = dynamic_cast<trail_camera_t *>(hunt->get_view())) intro->reset_interpolation();
        for (int i = 0; i < 5 && !hunt->is_intro_over(); ++i) frame(STEP);
        ASSERT_TRUE(hunt->is_intro_over());
    }
};

// Each case: the round, the argument of "animalcam" (the AI world's animals counted
// first, then the round's targets in the order of its trails) and how long it films.
TEST_F(animal_camera_rounds, every_cut_holds_its_animal_in_the_frame_near_or_far) {
    // Round 18's third animal; in the others the animal comes within a few units of a
    // fixed shot's spot, or walks to the bottom edge of a zooming shot's frame.
    const struct {
        uint32_t round;
        const char *animal;
        float seconds;
    } cases[] = {
        {18, "2", 90.0f}, {7, "1", 60.0f}, {17, "2", 60.0f}, {29, "2", 60.0f}, {2, "2", 60.0f},
    };
    auto *follow = game_find_factory<game_animal_camera_t>(game_row_table_t::linked(), GAME_HOOK_ANIMAL_CAMERA);
    ASSERT_NE(follow, nullptr);
    const float aspect = layout_viewports(1024.0f, 768.0f, 1.0f).scene.aspect();
    for (const auto &c : cases) {
        SCOPED_TRACE("round " + std::to_string(c.round) + ", animalcam " + c.animal);
        start_round(c.round);
        ASSERT_FALSE(HasFatalFailure());
        // As soon as the round has the animal.
        game_animal_camera_result_t result = ANIMAL_CAMERA_NOT_MATCHED;
        for (int i = 0; i < 3000 && result == ANIMAL_CAMERA_NOT_MATCHED; ++i) {
            frame(STEP);
            result = follow(*hunt, c.animal);
        }
        ASSERT_EQ(result, ANIMAL_CAMERA_FOLLOWS);
        auto *camera = dynamic_cast<animal_camera_t *>(hunt->get_view());
        ASSERT_NE(camera, nullptr);
        animal_target_u *animal = camera->get_round_target();
        ASSERT_NE(animal, nullptr);

        uint32_t shots = camera->get_shot_count();
        float since_cut = 0.0f, filmed = 0.0f;
        int bad_frames = 0;
        std::string first_bad;
        for (float t = 0.0f; t < c.seconds && camera->is_following(); t += STEP) {
            frame(STEP);
            if (!camera->is_following()) break;
            since_cut = camera->get_shot_count() == shots ? since_cut + STEP : 0.0f;
            shots = camera->get_shot_count();
            filmed += STEP;
            const placement_t eye = camera->get_placement();
            const float fov = data->view_fov();
            const float across = fov * 0.5f;
            const float upward = std::atan(std::tan(fov * 0.5f / DEGREES) / aspect) * DEGREES;
            const animal_model_inst_u *model = animal->get_model();
            ASSERT_NE(model, nullptr);
            const struct {
                const char *name;
                vec3_t at;
            } points[] = {{"feet", animal->get_placement().position}, {"body", model->get_world_sphere().center}};
            for (const auto &p : points) {
                const seen_t s = seen_from(eye, p.at);
                if (s.depth > 0.0f && std::fabs(s.right) <= across && std::fabs(s.up) <= upward) continue;
                if (++bad_frames > 1) continue;
                std::ostringstream out;
                out << p.name << " out of the frame " << since_cut << " s after the cut (shot "
                    << camera->get_shot_count() << ", kind " << camera->get_shot_kind() << ", " << t
                    << " s filmed): " << length(p.at - eye.position) << " units away, " << s.right << " deg right, "
                    << s.up << " deg up of a frame " << across << " x " << upward << " deg";
                first_bad = out.str();
            }
        }
        EXPECT_EQ(bad_frames, 0) << first_bad;
        EXPECT_GT(filmed, 20.0f) << "filmed over a whole shot";
    }
}

}  // namespace
}  // namespace quarn::test
