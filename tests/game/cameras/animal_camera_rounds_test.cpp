// The animal camera over the shipped rounds of the content maps, as "animalcam" points
// it: the real hunt of each round with its animals walking and running their trails on
// the fixed clock, the camera the hook makes, queued in the scene and pushed as its
// view. Every frame of every shot, its cuts' frames too, must hold the whole animal
// (the corners of its posed bounds: body, antlers, tail) inside the picture of a
// 1024 × 768 screen's scene at no less than animal_camera_t::MIN_SHARE of the
// picture's height, with nothing of the map (the ground, a trunk, a crown, a rock)
// across the line from the camera to the middle of the animal.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "game/world/body.h"
#include "game/world/landscape.h"
#include "game/world/plant.h"
#include "game/world/world.h"
#include "qrncore/geometry/distance.h"

namespace quarn::test {
namespace {

constexpr float STEP = 0.04f;  // the run command's fixed step
constexpr float DEGREES = 57.29578f;

// Where a point stands in the picture of a camera: the tangents of its angles off the
// view's axis (right and up) and its depth along it.
struct seen_t {
    float right = 0.0f, up = 0.0f, depth = 0.0f;
};

seen_t seen_from(const placement_t &camera, const vec3_t &p) {
    const vec3_t d = p - camera.position;
    seen_t s;
    s.depth = dot(d, camera.rotation.get_cartes());
    s.right = dot(d, camera.rotation.rotate(vec3_t{1.0f, 0.0f, 0.0f})) / s.depth;
    s.up = dot(d, camera.rotation.rotate(vec3_t{0.0f, 1.0f, 0.0f})) / s.depth;
    return s;
}

// What of the map stands on the segment: the terrain, or the model of a body or plant
// of the map (every one of the world's units whose box's ball the segment meets).
const char *blocker(world_u &world, const vec3_t &from, const vec3_t &to) {
    physics_ray_hit_t ground;
    if (world.trace_segment(ground, from, to, world_u::MASK_TERRAIN)) return "the ground";
    for (uint32_t i = 0; i < world.get_game_unit_count(); ++i) {
        auto *body = unit_cast<body_inst_u>(world.get_game_unit(i));
        if (!body) continue;
        const aabox_t &box = body->get_world_box();
        const float reach = 0.5f * length(box.max - box.min);
        if (point_segment_distance(from, to, box.get_center()) > reach) continue;
        model_hit_t hit;
        if (body->test_segment_world(hit, from, to)) return unit_cast<plant_inst_u>(body) ? "a plant" : "a body";
    }
    return nullptr;
}

std::string desc_name(animal_target_u *target) {
    mstring_dyn_t name;
    animal_model_inst_u *model = target->get_model();
    if (model && model->get_desc()) model->get_desc()->get_name(name);
    return name.c_str();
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

    // The "animalcam" argument of the round's first target in the scene made from the
    // description (the AI world's animals are counted first, then the round's targets
    // in the order of its trails); empty while there is none.
    std::string index_of(const std::string &desc) {
        ai_world_t *animals = hunt->get_ai_navigation();
        uint32_t index = animals ? animals->get_animal_count() : 0;
        round_logic_u *round = hunt->get_round();
        for (uint32_t t = 0; round && t < round->get_trail_count(); ++t) {
            const trail_use_u *use = round->get_trail(t);
            for (uint32_t a = 0, n = use ? use->get_animal_count() : 0; a < n; ++a) {
                auto *target = unit_cast<animal_target_u>(use->get_animal(a));
                if (!target || !hunt->get_targets().contains(target)) continue;
                if (desc_name(target) == desc) return std::to_string(index);
                ++index;
            }
        }
        return {};
    }
};

// Each case: the round (counted from 1), the description of the animal filmed (the
// first of its kind the round brings) and how long it is filmed: the maps' meadows,
// slopes and woods, each kind of animal from the squirrel to the moose.
TEST_F(animal_camera_rounds, every_frame_holds_the_whole_animal_large_and_in_sight) {
    const struct {
        uint32_t round;
        const char *animal;
        float seconds;
    } cases[] = {
        {1, "whitetail.male.animal.model.desc", 60.0f},  {1, "squirrel.male.animal.model.desc", 40.0f},
        {5, "moose.male.animal.model.desc", 60.0f},      {6, "rabbit.male.animal.model.desc", 40.0f},
        {6, "moose.male.animal.model.desc", 60.0f},      {12, "grizzly.male.animal.model.desc", 60.0f},
        {18, "whitetail.male.animal.model.desc", 60.0f}, {18, "moose.female.animal.model.desc", 40.0f},
        {10, "whitetail.male.animal.model.desc", 40.0f}, {29, "whitetail.female.animal.model.desc", 40.0f},
    };
    auto *follow = game_find_factory<game_animal_camera_t>(game_row_table_t::linked(), GAME_HOOK_ANIMAL_CAMERA);
    ASSERT_NE(follow, nullptr);
    const float aspect = layout_viewports(1024.0f, 768.0f, 1.0f).scene.aspect();
    for (const auto &c : cases) {
        SCOPED_TRACE("round " + std::to_string(c.round) + ", " + c.animal);
        start_round(c.round);
        ASSERT_FALSE(HasFatalFailure());
        // As soon as the round has the animal.
        std::string index;
        for (int i = 0; i < 6000 && index.empty(); ++i) {
            frame(STEP);
            index = index_of(c.animal);
        }
        ASSERT_NE(index, "") << "the round brings no such animal";
        ASSERT_EQ(follow(*hunt, index.c_str()), ANIMAL_CAMERA_FOLLOWS);
        auto *camera = dynamic_cast<animal_camera_t *>(hunt->get_view());
        ASSERT_NE(camera, nullptr);
        animal_target_u *animal = camera->get_round_target();
        ASSERT_NE(animal, nullptr);
        world_u *world = hunt->get_world();
        ASSERT_NE(world, nullptr);

        const uint32_t first_shot = camera->get_shot_count();
        uint32_t cuts = camera->get_cut_count();
        float since_cut = 0.0f, filmed = 0.0f;
        int bad_frames = 0;
        std::string first_bad;
        for (float t = 0.0f; t < c.seconds && camera->is_following(); t += STEP) {
            frame(STEP);
            if (!camera->is_following()) break;
            since_cut = camera->get_cut_count() == cuts ? since_cut + STEP : 0.0f;
            cuts = camera->get_cut_count();
            filmed += STEP;
            const placement_t eye = camera->get_placement();
            const float across = std::tan(data->view_fov() * 0.5f / DEGREES);
            const float upward = across / aspect;
            posed_bounds_t bounds;
            ASSERT_TRUE(animal->get_model()->get_posed_bounds(bounds));
            ASSERT_GE(bounds.count, 8u);
            float low = 1e9f, high = -1e9f;
            std::string fault;
            for (uint32_t i = 0; i < bounds.count && fault.empty(); ++i) {
                const seen_t s = seen_from(eye, bounds.corners[i]);
                if (!(s.depth > data->near_plane) || std::fabs(s.right) > across || std::fabs(s.up) > upward) {
                    std::ostringstream out;
                    out << "a corner of its bounds out of the frame: " << s.right / across << " across, "
                        << s.up / upward << " up, " << s.depth << " deep";
                    fault = out.str();
                }
                low = std::min(low, s.up), high = std::max(high, s.up);
            }
            const float share = (high - low) / (2.0f * upward);
            if (fault.empty() && share < animal_camera_t::MIN_SHARE)
                fault = "the animal " + std::to_string(share) + " of the frame's height";
            const vec3_t middle = bounds.get_box().get_center();
            if (fault.empty())
                if (const char *what = blocker(*world, eye.position, middle))
                    fault = std::string(what) + " across the line to the animal";
            if (fault.empty() || ++bad_frames > 1) continue;
            std::ostringstream out;
            out << fault << ", " << since_cut << " s after the cut (shot " << camera->get_shot_count() << ", kind "
                << camera->get_shot_kind() << ", " << t << " s filmed, " << length(middle - eye.position)
                << " units away)";
            first_bad = out.str();
        }
        EXPECT_EQ(bad_frames, 0) << first_bad;
        EXPECT_GT(filmed, 20.0f) << "filmed over a whole shot";
        EXPECT_GT(camera->get_shot_count(), first_shot) << "no cut to a new shot came";
    }
}

}  // namespace
}  // namespace quarn::test
