/*
 * Runs the help pages and the play menu, two screens over the menu scene that lead to each other.
 * Both let the base handler see an action first, then stop if the window is no longer shown, and
 * only then treat escape, "back" and their own buttons. Help links scroll a page inside a portal,
 * while the play buttons resume a savegame or start a game.
 */
#include "game/ui/menus/mhelphdl.h"

#include <cstdlib>

#include "game/game_data.h"
#include "game/session/front_end_session.h"
#include "game/session/savegame.h"
#include "game/session/window_desc.h"
#include "game/ui/controls/button_control.h"
#include "game/ui/controls/find_item.h"
#include "game/ui/menu_ctrl_link.h"
#include "game/ui/controls/portal_control.h"
#include "game/ui/ui_classes.h"
#include "outside/qrnshared/ui/ui_window.h"

namespace quarn {

// ---- help ----

void menu_help_handler_t::on_wshow() {
    menu_screen_handler_t::on_wshow();
    menu_set_scene_visible(true);
}

bool menu_help_handler_t::show_target(int32_t target) {
    auto *portal = ui_get<ui_portal_t>(ITEM_PORTAL);
    ui_window_t *page = portal ? portal->get_child() : nullptr;
    // The id is looked up in the portal's child page, not in the help window itself.
    const ui_view_t *found = page ? ui_view_of(find_item_by_id(page, target)) : nullptr;
    if (!found) return false;
    // y grows upward; offset 0 puts the page's bottom on the portal's bottom.
    const float d = found->rect.top - page->rect.bottom;
    const float h = portal->rect.height();
    // With a portal 300 high, a target top 500 above the page's bottom gives 300 - 500 = -200: the
    // page sinks by 200 and the target's top meets the portal's top. A target at 120 gives 300 -
    // 300 = 0, the end of the page.
    portal->move_child(0.0f, h - (d > h ? d : h));
    return true;
}

bool menu_help_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    const bool base = menu_screen_handler_t::handle(view, type, param);
    // The base handler may have hidden the window; the same action must not then open another one.
    if (!window_shown()) return base;
    if (is_escape(type, param) || is_click(view, type, BUTTON_BACK)) {
        open(WINDOW_PLAY_MENU);
        return true;
    }
    if (type != UI_ACT_ACTIVATE || !view || view->id < FIRST_LINK) return base;
    const auto *link = dynamic_cast<const ui_common_button_t *>(view);
    // Base 0 reads decimal, 0x hexadecimal and leading-0 octal, so "1000" and "0x3E8" name the
    // same target. A view that is no such button gives -1.
    const int32_t target = link ? int32_t(strtol(link->value2.c_str(), nullptr, 0)) : -1;
    // A link whose target is not found reports the click as not handled, whatever the base handler
    // returned.
    if (!show_target(target)) return false;
    return base;
}

// ---- play ----

void menu_play_handler_t::on_wshow() {
    menu_screen_handler_t::on_wshow();
    menu_set_scene_visible(true);
    const bool saved = savegame_exists();
    show_item(GROUP_CONTINUE, saved);
    // The two groups exclude each other, so either "continue" or the normal group shows.
    show_item(GROUP_NORMAL, !saved);
    // Looking for the save may have found it damaged (and kept it aside).
    show_notice(ITEM_SAVE_DAMAGED, NOTICE_SAVE_DAMAGED);
}

bool menu_play_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    const bool base = menu_screen_handler_t::handle(view, type, param);
    if (!window_shown()) return base;
    if (is_escape(type, param) || is_click(view, type, BUTTON_BACK)) {
        open(WINDOW_MAIN_MENU);
        return true;
    }
    if (type != UI_ACT_ACTIVATE || !view) return base;
    game_data_t *data = get_game_data();
    switch (view->id) {
    case BUTTON_CONTINUE:
        savegame_resume();
        return true;
    case BUTTON_NORMAL:
        // Without game data nothing starts, yet the click still counts as handled.
        if (data) data->start_game(1, false);
        return true;
    case BUTTON_EXPERT:
        if (data) data->start_game(1, true);
        return true;
    case BUTTON_HELP:
        open(WINDOW_HELP);
        return true;
    default:
        return base;
    }
}

namespace {

// These are constexpr because ui_handler_row takes them as template arguments.
constexpr entity_reg_t MENU_HELP_REG = game_ui_reg<menu_help_handler_t>("ui.handler.menu.help");
constexpr entity_reg_t MENU_PLAY_REG = game_ui_reg<menu_play_handler_t>("ui.handler.menu.play");

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(ui_help_play_screens, quarn::ui_handler_row<quarn::MENU_HELP_REG>(),
                 quarn::ui_handler_row<quarn::MENU_PLAY_REG>());
