// The cameras' answers to the game process's named hooks (game/process/game_hooks.h):
// the views of the menu and of the screensaver, and the shared camera of "animalcam".
#include <charconv>
#include <cstring>
#include <memory>

#include "game/ai/animals/animal_target.h"
#include "game/ai/mind/ai_world.h"
#include "game/cameras/animal_camera.h"
#include "game/cameras/animal_views.h"
#include "game/game_rows.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/process/game_hooks.h"
#include "game/round/round_logic.h"
#include "game/round/trail_use.h"
#include "game/scene/game_ctrl.h"

namespace quarn {

namespace {

scene_object_t *make_menu_view() { return new menu_view_t(); }

scene_object_t *make_screensaver_view() { return new screensaver_view_t(); }

// The "animalcam" camera, made at its first use and kept for the run. A controller
// whose update list does not hold it yet (a new scene: the old list went with its
// controller) queues it; the list takes it at once, so a second "animalcam" in the same
// frame does not queue it twice.
std::unique_ptr<animal_camera_t> &shared_camera() {
    static std::unique_ptr<animal_camera_t> camera;
    return camera;
}

// Extra height drawn above min_height for each shot.
constexpr float ANIMALCAM_HEIGHT_RANGE = 1.0f;

// The round's targets that are in the scene (its target list), in the order of the
// round's trails.
void round_targets(base_ctrl_u &ctrl, array_dyn_t<animal_target_u *> &out) {
    auto *hunt = unit_cast<hunt_ctrl_u>(&ctrl);
    round_logic_u *round = hunt ? hunt->get_round() : nullptr;
    for (uint32_t t = 0, trails = round ? round->get_trail_count() : 0; t < trails; ++t) {
        const trail_use_u *use = round->get_trail(t);
        for (uint32_t a = 0, n = use ? use->get_animal_count() : 0; a < n; ++a) {
            auto *target = unit_cast<animal_target_u>(use->get_animal(a));
            if (target && ctrl.get_targets().contains(target)) out.append(target);
        }
    }
}

// A whole decimal number, nothing before or after it; false for anything else.
bool read_index(const char *text, uint32_t &out) {
    const char *end = text + strlen(text);
    const auto r = std::from_chars(text, end, out);
    return r.ec == std::errc() && r.ptr == end && end != text;
}

game_animal_camera_result_t follow_animal(base_ctrl_u &ctrl, const char *argument) {
    auto *game = dynamic_cast<game_ctrl_u *>(&ctrl);
    ai_world_t *animals = ctrl.get_ai_navigation();
    const uint32_t world_count = animals ? animals->get_animal_count() : 0;
    array_dyn_t<animal_target_u *> targets;
    round_targets(ctrl, targets);
    const int32_t named = animals ? animals->find_animal(argument) : -1;
    uint32_t index = named >= 0 ? uint32_t(named) : 0;
    if (named < 0 && (!read_index(argument, index) || index >= world_count + targets.get_count()))
        return ANIMAL_CAMERA_NOT_MATCHED;
    ai_animal_t *animal = index < world_count ? animals->get_animal(index) : nullptr;
    animal_target_u *target = index < world_count ? nullptr : targets[index - world_count];
    if (!game || (!animal && !target)) return ANIMAL_CAMERA_FAILED;
    std::unique_ptr<animal_camera_t> &shared = shared_camera();
    if (!shared) shared.reset(new animal_camera_t());
    animal_camera_t *camera = shared.get();
    if (!camera) return ANIMAL_CAMERA_FAILED;
    if (!ctrl.get_update_list().contains(camera)) {
        if (!ctrl.add_list_object(camera)) return ANIMAL_CAMERA_FAILED;
        ctrl.apply_list_changes();
    }
    // The camera becomes the active view (the front of the controller's views).
    game->pop_view(camera);
    if (!game->push_view(camera)) return ANIMAL_CAMERA_FAILED;
    if (animal) camera->follow(animal, ANIMALCAM_HEIGHT_RANGE);
    else camera->follow_target(target, ANIMALCAM_HEIGHT_RANGE);
    return ANIMAL_CAMERA_FOLLOWS;
}

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(cameras, quarn::game_factory_row(quarn::GAME_HOOK_MENU_VIEW, quarn::make_menu_view),
                 quarn::game_factory_row(quarn::GAME_HOOK_SCREENSAVER_VIEW, quarn::make_screensaver_view),
                 quarn::game_factory_row(quarn::GAME_HOOK_ANIMAL_CAMERA, quarn::follow_animal));
