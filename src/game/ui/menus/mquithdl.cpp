#include "game/ui/menus/mquithdl.h"

#include "game/game_data.h"
#include "game/session/savegame.h"
#include "game/session/store_notice.h"
#include "game/ui/screen_ctrl.h"
#include "game/ui/ui_classes.h"
#include "kernel/atomic_file.h"
#include "platform/whole_file.h"
#include "outside/qrnshared/ui/lcl.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn {

void menu_quit_handler_t::on_wshow() {
    menu_screen_handler_t::on_wshow();
    const bool menu = show_menu_or_game();
    show_item(GROUP_STRIPES, menu);
    // Over a hunt the question says what is kept: a party or a mission is not; a single
    // game is kept at the start of its round, with the points it had then, not those
    // the round shows now, when the save can be written (tried now). The player should
    // know before saying yes. A game that is over has nothing left to save (its score
    // goes to the high scores).
    m_promised = false;
    const game_data_t *data = get_game_data();
    uint32_t round = 0, points = 0;
    store_problem_t why;
    if (menu || screens_is_game_over()) {
        set_item_text(ITEM_TEXT, "@@ui_quit_text@@");
    } else if (!screens_is_saved_game() || !data || !data->save_point(round, points)) {
        set_item_text(ITEM_TEXT, "@@ui_quit_text3@@");
    } else if (savegame_can_write(why)) {
        mstring_dyn_t text;
        lcl_format(text, "@@ui_quit_text2@@", {round, points});
        set_item_text(ITEM_TEXT, text.c_str());
        m_promised = true;
    } else {
        tell_not_saved(why);
    }
}

void menu_quit_handler_t::tell_not_saved(const store_problem_t &why) {
    mstring_dyn_t reason, text;
    store_reason_text(why, reason);
    // "yes" tries the save once more: what another program's lock refused may be
    // stored by then, and the question says so.
    const bool busy = store_refused_by_lock(why);
    const char *key = savegame_is_continued() ? (busy ? "@@ui_quit_text5_busy@@" : "@@ui_quit_text5@@")
                                              : (busy ? "@@ui_quit_text4_busy@@" : "@@ui_quit_text4@@");
    lcl_format(text, key, {reason.c_str()});
    set_item_text(ITEM_TEXT, text.c_str());
}

bool menu_quit_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    const bool base = menu_screen_handler_t::handle(view, type, param);
    if (!window_shown()) return base;
    if (is_escape(type, param) || is_click(view, type, BUTTON_NO)) {
        back_or_close();
        return true;
    }
    if (is_click(view, type, BUTTON_YES)) {
        // One action, one wait: the save made here and the stores of the program's end
        // that follows (the high scores, the settings) wait for another program's lock
        // no longer, together, than one store would.
        const platform::lock_wait_bound_t wait(STORE_LOCK_WAIT_MS);
        // The save promised is made before the program goes; one that fails after all
        // is told, and the next "yes" runs "quit", which tries it once more.
        if (m_promised && !screens_save_game()) {
            m_promised = false;
            // The store that refused, as the save found it; a save that never reached
            // its stores is told as the save's own file.
            const store_problem_t &why = savegame_last_failure();
            tell_not_saved(why.reason != STORE_REASON_NONE ? why : write_failure_of(STORE_SAVE, SAVEGAME_PATH));
            return true;
        }
        // "quit" saves a single game's round before the program goes, however it is
        // asked for (nothing more once saved here).
        screens_quit(wait);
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
