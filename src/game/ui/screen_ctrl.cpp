/*
 * Answers the screens' questions about the current controller and forwards their requests to the
 * game process. The controller tests look a type up by name in the controller's own unit bank. The
 * other calls go through one shared pointer, set by set_screen_process, and fall back to a fixed
 * answer or to a plain console or UI action while it is null.
 */
#include "game/ui/screen_ctrl.h"

#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "kernel/console/commands.h"
#include "outside/qrnshared/ui/ui.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_bank.h"
#include "qrncore/units/unit_system.h"

namespace quarn {

namespace {

// Held but not owned: the interface's destructor is protected, so nothing is deleted through this
// pointer. Whoever installs a process must install null before it goes away.
constinit screen_process_t *installed = nullptr;

}  // namespace

bool ctrl_derives_from(const base_ctrl_u *ctrl, const char *type_name) {
    if (!ctrl || !type_name) return false;
    unit_system_t *system = ctrl->get_system();
    const unit_descriptor_t *wanted = system ? system->get_bank().get_descriptor(string(type_name)) : nullptr;
    // An unknown name leaves wanted null and answers false before the inheritance test is made.
    return wanted && unit_system_t::inherits_from(ctrl->get_descriptor(), wanted);
}

bool current_ctrl_is_hunt() { return ctrl_derives_from(get_current_ctrl(), HUNT_CTRL_TYPE); }

bool current_ctrl_is_menu() { return ctrl_derives_from(get_current_ctrl(), MENU_CTRL_TYPE); }

void set_screen_process(screen_process_t *process) { installed = process; }

screen_process_t *get_screen_process() { return installed; }

void screens_set_paused(bool paused) {
    if (installed) installed->set_paused(paused);
}

bool screens_is_paused() { return installed && installed->is_paused(); }
bool screens_open_link(const char *key) {
    // A null key is handed on as an empty string, so open_link does not receive null from here.
    if (installed) return installed->open_link(key ? key : "");
    warning("[ui] No game process opens the link '%s'.", key ? key : "");
    return false;
}

double screens_wall_frame_time() { return installed ? installed->get_wall_frame_time() : 0.0; }

float screens_average_fps() { return installed ? installed->get_average_fps() : -1.0f; }

bool screens_is_saved_game() { return installed && installed->is_saved_game(); }

bool screens_is_game_over() { return installed && installed->is_game_over(); }

bool screens_save_game() { return installed && installed->save_game(); }

void screens_store_settings(bool changed) {
    if (installed) installed->store_settings(changed);
}

bool screens_settings_unstored() { return installed && installed->settings_unstored(); }

bool screens_settings_kept_to_store() { return installed && installed->settings_kept_to_store(); }

void screens_keep_settings_to_store() {
    if (installed) installed->keep_settings_to_store();
}

void screen_process_t::quit(const platform::lock_wait_bound_t &within) {
    (void)within;
    // The plain command has no way to carry the bound; a process that wants its stores limited by
    // it overrides this method.
    cmd_execute("quit");
}

void screens_quit(const platform::lock_wait_bound_t &within) {
    if (installed) installed->quit(within);
    else cmd_execute("quit");
}

bool screens_find_rounds_on_map(const char *map_name, array_dyn_t<uint32_t> &rounds) {
    // The && stops at a null process, so rounds is left untouched then.
    return installed && installed->find_rounds_on_map(map_name, rounds);
}

void screens_close_splash() {
    if (installed) {
        installed->close_splash();
        return;
    }
    // This fallback deals with the UI only; getting the controller running again is part of the
    // process's own close_splash.
    ui_set_splash(nullptr);
    ui_wremove(ui_wget("splash", "load"));
}

}  // namespace quarn
