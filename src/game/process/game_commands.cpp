/*
 * Keeps the console command records and puts them into, or takes them out of, the kernel's list.
 * Some records run a free function here that reaches the scene through the process's current
 * controller; the others forward to a method of the game process. Handlers look the process up on
 * each run, because the records are static and can exist without one. One table gives the
 * registration order, and its tail is what the screensaver gets.
 */
#include "game/process/game_commands.h"

#include <cstring>

#include "game/game_module.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/process/game_hooks.h"
#include "game/process/game_process.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/scene_object.h"
#include "game/session/front_end_session.h"
#include "game/ui/system/system_windows.h"
#include "game/visuals/physics/physics_scene.h"
#include "game/world/landscape.h"
#include "game/world/world.h"
#include "kernel/console/commands.h"
#include "outside/qrnshared/cmd.h"
#include "qrncore/strings/cstring.h"
#include "qrncore/strings/number_text.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// A command that runs a method of the game process.
class process_cmd_t : public cmd_t {
public:
    using method_t = int (game_process_t::*)(const cmd_context_t &);

    // The kernel's handler is a plain function, so the base gets the static run and the method to
    // call is kept in the record.
    process_cmd_t(const char *command_name, method_t m) : cmd_t(command_name, &run), method(m) {}

    // The downcast holds because this class's constructor installs run, so the command in the
    // context is a process_cmd_t. Do not give run to a plain cmd_t.
    static int run(const cmd_context_t *c) {
        game_process_t *game = get_game_process();
        if (!game) return FAILED;
        return (game->*static_cast<process_cmd_t *>(c->command)->method)(*c);
    }

    method_t method;
};

// Declared ahead because the records below take these addresses before the bodies appear.
int cmd_ragdoll_info(const cmd_context_t *);
int cmd_bugreport(const cmd_context_t *);
int cmd_animalcam(const cmd_context_t *);
int cmd_goto(const cmd_context_t *);
int cmd_accepted(const cmd_context_t *) { return cmd_t::DONE; }

cmd_t ragdoll_info_command("ragdoll_info", cmd_ragdoll_info);
cmd_t bugreport_command("bugreport", cmd_bugreport);
cmd_t animalcam_command("animalcam", cmd_animalcam);
cmd_t goto_command("goto", cmd_goto);
cmd_t bonus_command("bonus", cmd_accepted);
cmd_t gift_command("gift", cmd_accepted);
process_cmd_t map_command("map", &game_process_t::cmd_map);
process_cmd_t exit_command("exit", &game_process_t::cmd_exit);
process_cmd_t menu_command("menu", &game_process_t::cmd_menu);
process_cmd_t start_command("start", &game_process_t::cmd_start);
process_cmd_t time_command("g_time", &game_process_t::cmd_time);
process_cmd_t path_command("g_path", &game_process_t::cmd_path);
process_cmd_t mode_command("g_mode", &game_process_t::cmd_mode);
process_cmd_t screenshot_command("screenshot", &game_process_t::cmd_screenshot);
process_cmd_t init_round_command("init_round", &game_process_t::cmd_init_round);
process_cmd_t screensaver_command("screensaver", &game_process_t::cmd_screensaver);
process_cmd_t quit_command("quit", &game_process_t::cmd_quit);

// In registration order; the last two are the screensaver's too.
cmd_t *const commands[GAME_COMMAND_COUNT] = {
    &ragdoll_info_command, &bugreport_command, &animalcam_command, &goto_command,    &bonus_command,
    &gift_command,         &map_command,       &exit_command,      &menu_command,    &start_command,
    &time_command,         &path_command,      &mode_command,      &screenshot_command, &init_round_command,
    &screensaver_command,  &quit_command,
};
// Index of the first command registered in both modes: from 15 the loop reaches 15 and 16,
// "screensaver" and "quit". A command inserted before those two must raise it by one.
constexpr uint32_t ALWAYS_FIRST = 15;

// Usage texts go to the log on the game process, like every command's messages.
void say(const char *text) {
    if (game_process_t *game = get_game_process()) game->message("%s", text);
    else message("%s", text);
}

// A registered record is in the kernel's list under its own name.
bool is_registered(cmd_t *c) { return cmd_get(c->name) == c; }

// The physics and ragdoll counts of a hunt: the physics scene's counters, then the
// hunt controller's ragdolls; other scenes have none to print.
int cmd_ragdoll_info(const cmd_context_t *) {
    game_process_t *game = get_game_process();
    base_ctrl_u *ctrl = game ? game->get_ctrl() : nullptr;
    auto *hunt = unit_cast<hunt_ctrl_u>(ctrl);
    if (!hunt) return cmd_t::DONE;
    world_u *world = hunt->get_world();
    // A hunt without a world or physics scene skips these counters and still prints its ragdolls.
    if (physics_scene_t *physics = world ? world->get_physics_scene() : nullptr) physics->print_info();
    hunt->print_ragdoll_info();
    return cmd_t::DONE;
}

// Fails while no session exists, which is so before init makes it and after shutdown deletes it,
// and when the window does not show.
int cmd_bugreport(const cmd_context_t *) {
    front_end_session_t *session = get_front_end_session();
    return session && session->show_window(WINDOW_SYSTEM_BUGREPORT) ? cmd_t::DONE : cmd_t::FAILED;
}

int cmd_animalcam(const cmd_context_t *c) {
    // The count includes the command's own name, so 2 means one argument.
    if (c->argc() != 2) {
        say("usage: animalcam animal_id");
        return cmd_t::DONE;
    }
    game_process_t *game = get_game_process();
    base_ctrl_u *ctrl = game ? game->get_ctrl() : nullptr;
    auto *follow = game_module_factory<game_animal_camera_t>(GAME_HOOK_ANIMAL_CAMERA);
    // No controller counts as not matched, so the player sees the plain message; a controller
    // without the camera's factory row counts as failed and is logged as an error. Otherwise the
    // row's own result decides.
    const game_animal_camera_result_t result =
        ctrl && follow ? follow(*ctrl, c->argv(1)) : ctrl ? ANIMAL_CAMERA_FAILED : ANIMAL_CAMERA_NOT_MATCHED;
    if (result == ANIMAL_CAMERA_NOT_MATCHED) say("animal name/index not matched.");
    else if (result == ANIMAL_CAMERA_FAILED) error("[game] animalcam: the camera does not follow '%s'", c->argv(1));
    return cmd_t::DONE;
}

// The whole text must be one number, with white space allowed after it: "12.5 " gives 12.5, while
// "12x" stops at the x and is refused. On failure out keeps its value.
bool read_coordinate(const char *text, float &out) {
    const char *end = nullptr;
    const double v = v_strtod(text, &end);
    if (end == text || *v_skip_wspace(end) != 0) return false;
    out = float(v);
    return true;
}

int cmd_goto(const cmd_context_t *c) {
    // The name and three coordinates make 4; with another count nothing is moved or printed.
    if (c->argc() != 4) return cmd_t::DONE;
    vec3_t p;
    // All three are read before the player is looked up, so a bad z never leaves it moved by x and
    // y alone.
    if (!read_coordinate(c->argv(1), p.x) || !read_coordinate(c->argv(2), p.y) || !read_coordinate(c->argv(3), p.z)) {
        error("[game] goto: '%s %s %s' is no position", c->argv(1), c->argv(2), c->argv(3));
        return cmd_t::DONE;
    }
    game_process_t *game = get_game_process();
    base_ctrl_u *ctrl = game ? game->get_ctrl() : nullptr;
    // A missing process, controller or player all end in the one error below.
    scene_object_t *player = ctrl ? ctrl->get_player() : nullptr;
    if (!player) {
        error("[game] goto: there is no player to move");
        return cmd_t::DONE;
    }
    player->set_position(p);
    return cmd_t::DONE;
}

}  // namespace

cmd_t *game_command(uint32_t index) { return index < GAME_COMMAND_COUNT ? commands[index] : nullptr; }

// Commands already in the list are skipped, so a second call adds nothing twice. The process
// registers its queue before calling this.
void register_game_commands(bool screensaver) {
    for (uint32_t i = screensaver ? ALWAYS_FIRST : 0; i < GAME_COMMAND_COUNT; ++i)
        if (!is_registered(commands[i])) cmd_register_command(commands[i], game_process_t::COMMAND_QUEUE);
}

// Checks each record, so it also fits the screensaver, where the first 15 were not registered. The
// process's destructor calls it before it unregisters the queue.
void unregister_game_commands() {
    for (cmd_t *c : commands)
        if (is_registered(c)) cmd_unregister_command(c);
}

}  // namespace quarn
