#include "game/ui/menus/mquithdl.h"

#include "game/game_data.h"
#include "game/session/front_end_session.h"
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
    m_over_menu = show_menu_or_game();
    show_item(GROUP_STRIPES, m_over_menu);
    ask();
}

void menu_quit_handler_t::ask() {
    // Over a hunt the question says what is kept: a party or a mission is not; a single
    // game is kept at the start of its round, with the points it had then, not those
    // the round shows now, when the save can be written (tried now). The player should
    // know before saying yes. A game that is over has nothing left to save (its score
    // goes to the high scores).
    m_promised = false;
    m_told_kept_out = false;
    const game_data_t *data = get_game_data();
    uint32_t round = 0, points = 0;
    store_problem_t why;
    if (m_over_menu || screens_is_game_over()) {
        set_question("@@ui_quit_text@@");
    } else if (!screens_is_saved_game() || !data || !data->save_point(round, points)) {
        set_question("@@ui_quit_text3@@");
    } else if (savegame_can_write(why)) {
        set_question("@@ui_quit_text2@@", {round, points});
        m_promised = true;
    } else {
        tell_not_saved(why);
    }
}

void menu_quit_handler_t::handler() {
    menu_screen_handler_t::handler();
    // What the question said another program's lock keeps out was stored meanwhile
    // (the game tries while the question shows): it asks again without it.
    if (window_shown() && m_told_kept_out && !kept_out_now()) ask();
}

bool menu_quit_handler_t::kept_out_now() {
    const front_end_session_t *session = get_front_end_session();
    return (session && session->scores_kept_to_store()) || screens_settings_kept_to_store();
}

void menu_quit_handler_t::tell_not_saved(const store_problem_t &why) {
    mstring_dyn_t reason;
    store_reason_text(why, reason);
    // "yes" tries the save once more: what another program's lock refused may be
    // stored by then, and the question says so.
    const bool busy = store_refused_by_lock(why);
    const char *key = savegame_is_continued() ? (busy ? "@@ui_quit_text5_busy@@" : "@@ui_quit_text5@@")
                                              : (busy ? "@@ui_quit_text4_busy@@" : "@@ui_quit_text4@@");
    set_question(key, {reason.c_str()});
}

void menu_quit_handler_t::set_question(const char *key, std::initializer_list<format_arg_t> args) {
    mstring_dyn_t kept;
    tell_kept_out(kept);
    m_told_kept_out = !kept.is_empty();
    if (kept.is_empty() && args.size() == 0) {
        set_item_text(ITEM_TEXT, key);
        return;
    }
    mstring_dyn_t text;
    lcl_format(text, key, args);
    if (!kept.is_empty()) {
        text.append(string(" "));
        text.append(string(kept.c_str()));
    }
    set_item_text(ITEM_TEXT, text.c_str());
}

void menu_quit_handler_t::tell_kept_out(mstring_t &out) {
    out.copy("");
    // What the program's end stores in the home folder while another program keeps its
    // lock now: the high scores kept to store again (what that lock refused before) and
    // the changes to the settings the player chose (both files lie in the home folder;
    // the game's own records are no settings of the player's, and never spoken of). "yes" stores them only
    // if that program lets go within the quit's one wait; "no" keeps them for the next
    // chance. Asked as the question shows: a lock let go since a store met it leaves
    // nothing to fear, and one taken since keeps out what no store has met it with yet.
    const front_end_session_t *session = get_front_end_session();
    const uint32_t scores = session && session->scores_kept_to_store() ? session->scores_not_stored() : 0;
    const bool settings = screens_settings_unstored();
    store_problem_t busy;
    if ((!scores && !settings) || !lock_held_elsewhere(STORE_SCORES, SCORES_HOME_PATH, busy)) return;
    // "If you stay, the game stores them once that program is done": so it does.
    if (settings) screens_keep_settings_to_store();
    mstring_dyn_t what, holder;
    // A reset another program's lock kept out is one thing, whatever its entries.
    const bool reset = session && session->scores_reset_kept();
    const char *score_key = reset ? "@@ui_kept_reset@@" : scores > 1 ? "@@ui_kept_scores@@" : "@@ui_kept_score@@";
    if (scores && settings) {
        mstring_dyn_t score;
        lcl_translate_string(score, score_key);
        lcl_format(what, "@@ui_kept_and_settings@@", {score.c_str()});
    } else {
        lcl_translate_string(what, scores ? score_key : "@@ui_kept_settings@@");
    }
    lock_holder_text(busy, holder);
    // A single score is one thing kept; the settings are many.
    lcl_format(out, (scores == 1 || reset) && !settings ? "@@ui_quit_kept_one@@" : "@@ui_quit_kept_many@@",
               {what.c_str(), holder.c_str()});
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
