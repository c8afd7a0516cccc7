#include "game/ui/menus/mquithdl.h"

#include "game/ui/screen_ctrl.h"
#include "game/ui/ui_classes.h"
#include "kernel/console/commands.h"

namespace quarn {

void menu_quit_handler_t::on_wshow() {
    menu_screen_handler_t::on_wshow();
    const bool menu = show_menu_or_game();
    show_item(GROUP_STRIPES, menu);
    // Over a hunt the question says whether the game is kept: a party or a mission is
    // not, and the player should know before saying yes.
    set_item_text(ITEM_TEXT, menu                      ? "@@ui_quit_text@@"
                             : screens_is_saved_game() ? "@@ui_quit_text2@@"
                                                       : "@@ui_quit_text3@@");
}

bool menu_quit_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    const bool base = menu_screen_handler_t::handle(view, type, param);
    if (!window_shown()) return base;
    if (is_escape(type, param) || is_click(view, type, BUTTON_NO)) {
        back_or_close();
        return true;
    }
    if (is_click(view, type, BUTTON_YES)) {
        // "quit" saves a single game's round before the program goes, however it is
        // asked for.
        cmd_execute("quit");
        return true;
    }
    if (type == UI_ACT_ACTIVATE) return false;
    return base;
}

namespace {

constexpr entity_reg_t MENU_QUIT_REG = game_ui_reg<menu_quit_handler_t>("ui.handler.menu.quit");

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(ui_quit_screen, quarn::ui_handler_row<quarn::MENU_QUIT_REG>());
