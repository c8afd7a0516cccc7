/*
 * Enters the final score in the high-score table as its window is created, then lets the player
 * name it and perhaps submit it online. The name travels through g_player_name: accept_name writes
 * it from the input line, and store_name and submit_online read it from there. Saving goes
 * straight to the high scores, while uploading opens a question dialog that handler() watches
 * until it is gone. m_place ties these steps to one table entry, and a negative place makes naming
 * and submitting do nothing.
 */
#include "game/ui/menus/grosterhdl.h"

#include <cstdio>

#include "game/game_data.h"
#include "game/scene/base_ctrl.h"
#include "game/session/front_end_session.h"
#include "game/session/score.h"
#include "game/session/window_desc.h"
#include "game/ui/menus/confirmhdl.h"
#include "game/ui/controls/input_line.h"
#include "game/ui/menuhdl.h"
#include "game/ui/screen_ctrl.h"
#include "game/ui/ui_classes.h"
#include "game/ui/effects/uifx_view.h"
#include "kernel/console/commands.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/ui_window.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

score_table_u *high_scores() {
    front_end_session_t *session = get_front_end_session();
    return session ? session->get_high_scores() : nullptr;
}

}  // namespace

void ingame_roster_handler_t::on_wcreate() {
    base_handler_t::on_wcreate();
    front_end_session_t *session = get_front_end_session();
    // The place counts from 0 and stays fixed for the life of the screen; the texts show it plus
    // one, so place 0 reads "1".
    m_place = session ? session->enter_final_score() : score_table_u::NO_PLACE;
    const game_data_t *data = get_game_data();
    const score_u *running = data ? data->get_running_score() : nullptr;
    // Without a place or a running record there is nothing to name, so the menu command runs and
    // the items are not filled in.
    if (m_place == score_table_u::NO_PLACE || !running) {
        cmd_execute("menu");
        return;
    }
    // A moment a scripted run waits for before it types a name
    // (docs/formats/input-script.md).
    message("[game] A new high score: place %d, %u points", m_place + 1, running->score);
    char text[32];
    snprintf(text, sizeof text, "%u", running->score);
    set_item_text(ITEM_SCORE, text);
    // The effect starts after the text is set, so that it runs on the score and not on the
    // layout's own text.
    if (auto *effect = dynamic_cast<uifx_text_view_t *>(ui_view(ITEM_SCORE))) effect->start();
    snprintf(text, sizeof text, "%zu", size_t(m_place) + 1);
    set_item_text(ITEM_PLACE, text);
    show_store_notice();
    if (auto *line = ui_get<ui_input_line_t>(ITEM_NAME)) {
        // The cursor after the name offered, so that typing goes on from it.
        line->set_text(menu_cvar_text("g_player_name"), false);
        line->set_cursor(0, true);
        if (ui_window_t *window = get_window()) window->set_focus(line);
    }
}

void ingame_roster_handler_t::show_store_notice() {
    const front_end_session_t *session = get_front_end_session();
    // The conditional yields a temporary when there is no session; binding it to a const reference
    // keeps it alive to the end of the method.
    const store_problem_t &store = session ? session->scores_store_problem() : store_problem_t();
    // Remembers the state this notice was written for; handler() compares it with the session's
    // and rewrites the notice when they differ.
    m_told_kept = session && session->scores_kept_to_store();
    if (store.reason != STORE_REASON_NONE) {
        mstring_dyn_t reason, notice;
        store_reason_text(store, reason);
        // What another program's lock refused is stored once it is done; the rest
        // stays in memory until the game ends.
        lcl_format(notice, store_refused_by_lock(store) ? "@@ui_roster_not_stored_busy@@" : "@@ui_roster_not_stored@@",
                   {reason.c_str()});
        set_item_text(ITEM_NOT_STORED, notice.c_str());
    }
    // Also hides the item once the problem has gone, whatever text it still holds.
    show_item(ITEM_NOT_STORED, store.reason != STORE_REASON_NONE);
}

void ingame_roster_handler_t::on_wshow() {
    show_in_game();
    menu_play_sound(SOUND, SOUND_VOLUME, SOUND_TAG_DIALOG);
    show_item(GROUP_OFFLINE, false);
}

bool ingame_roster_handler_t::accept_name() {
    auto *line = ui_get<ui_input_line_t>(ITEM_NAME);
    if (!line) return false;
    if (!*line->get_text()) {
        // An empty name is refused and the line gets the focus back, so the player can type at
        // once.
        if (ui_window_t *window = get_window()) window->set_focus(line);
        return false;
    }
    menu_cvar_set("g_player_name", line->get_text());
    return true;
}

void ingame_roster_handler_t::store_name() {
    // Covers the initial -1, before a score has been entered.
    if (m_place < 0) return;
    if (front_end_session_t *session = get_front_end_session()) session->name_final_score(menu_cvar_text("g_player_name"));
}

const char *ingame_roster_handler_t::typed_name() {
    const auto *line = ui_get<ui_input_line_t>(ITEM_NAME);
    return line ? line->get_text() : "";
}

ingame_roster_handler_t *ingame_roster_of(c_item_t *window) {
    ui_window_t *w = window ? ui_window_of(window) : nullptr;
    return dynamic_cast<ingame_roster_handler_t *>(w ? w->get_handler() : nullptr);
}

void ingame_roster_handler_t::submit_online() {
    score_table_u *table = high_scores();
    // The sign is tested before the cast, as -1 would become a huge unsigned index.
    const score_u *entry = table && m_place >= 0 ? table->get_entry(uint32_t(m_place)) : nullptr;
    if (!entry) return;
    mstring_dyn_t token;
    // A token that cannot be made opens no page (the record logged why).
    if (!entry->make_submit_token(menu_cvar_text("g_player_name"), token)) return;
    mstring_dyn_t address;
    // The address comes from the language texts; when it has no translation, no page opens.
    if (!lcl_translate_string(address, "@@url_online_score_submit@@")) return;
    address.append(token.c_str());
    screens_open_link(address.c_str());
}

void ingame_roster_handler_t::ask_upload() {
    // The name is saved before the question shows, so the entry already has it whatever the answer
    // is.
    store_name();
    front_end_session_t *session = get_front_end_session();
    m_upload_dialog = session ? session->show_window(WINDOW_DIALOG_WEBUPLOAD) : nullptr;
    // Hidden only while the question is up; handler() shows it again.
    show_item(ITEM_WHOLE, false);
}

void ingame_roster_handler_t::handler() {
    base_handler_t::handler();
    // The notice follows the score's store: another program's lock kept it (or the name
    // given to it) out since, or the game stored it once that program was done (or met
    // another failure).
    const front_end_session_t *session = get_front_end_session();
    if (m_told_kept != (session && session->scores_kept_to_store())) show_store_notice();
    // Goes on only when a dialog was opened and is no longer shown, by a button or in another way.
    if (!m_upload_dialog || ui_wis_shown(m_upload_dialog.get())) return;
    // Let go first, so that the answer is acted on once; the next run stops at the test above.
    m_upload_dialog.release();
    show_item(ITEM_WHOLE, true);
    // confirm_result still holds this dialog's answer, because only the next show of a confirm
    // dialog clears it.
    if (confirm_result) submit_online();
    // The name is given on either answer, before the command that leads to the high scores.
    store_name();
    cmd_execute("menu highscore");
}

bool ingame_roster_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    // The base handler sees every action first, but its result is returned only for actions that
    // are no click on a view.
    const bool base = base_handler_t::handle(view, type, param);
    if (type != UI_ACT_ACTIVATE || !view) return base;
    switch (view->id) {
    case BUTTON_SAVE:
        if (accept_name()) {
            store_name();
            cmd_execute("menu highscore");
        }
        // The click counts as handled even when the name was refused.
        return true;
    case BUTTON_UPLOAD:
        if (accept_name()) ask_upload();
        return true;
    default:
        return false;
    }
}

namespace {

constexpr entity_reg_t INGAME_ROSTER_REG = game_ui_reg<ingame_roster_handler_t>("ui.handler.ingame.roster");

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(ui_roster_screen, quarn::ui_handler_row<quarn::INGAME_ROSTER_REG>());
