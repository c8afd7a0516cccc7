/*
 * Runs the yes/no dialog and leaves its answer in confirm_result, which outlives the window and is
 * reset at the next show.
 */
#include "game/ui/menus/confirmhdl.h"

#include "game/ui/ui_classes.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/ui_window.h"

namespace quarn {

bool confirm_result = false;
bool show_confirm_stripes = true;

void ingame_confirm_handler_t::on_wshow() {
    show_in_game();
    confirm_result = false;
    show_item(ITEM_STRIPES, show_confirm_stripes);
    // A caller's clear lasts for one show only; the next dialog has its stripes again unless they
    // are cleared anew.
    show_confirm_stripes = true;
}

bool ingame_confirm_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    const bool base = base_handler_t::handle(view, type, param);
    ui_window_t *window = get_window();
    if (!window || type != UI_ACT_ACTIVATE || !view) return base;
    if (view->id != BUTTON_YES && view->id != BUTTON_NO) return base;
    // Set before the hide, so that whoever sees the dialog gone reads the final answer. "No" keeps
    // the false from on_wshow.
    if (view->id == BUTTON_YES) confirm_result = true;
    ui_whide(window->get_item());
    return true;
}

ingame_confirm_handler_t *confirm_handler_of(c_item_t *window) {
    ui_window_t *w = window ? ui_window_of(window) : nullptr;
    // A dynamic_cast of null gives null, so a missing window or handler needs no test of its own.
    return dynamic_cast<ingame_confirm_handler_t *>(w ? w->get_handler() : nullptr);
}

namespace {

constexpr entity_reg_t INGAME_CONFIRM_REG = game_ui_reg<ingame_confirm_handler_t>("ui.handler.ingame.confirm");

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(ui_confirm_screens, quarn::ui_handler_row<quarn::INGAME_CONFIRM_REG>());
