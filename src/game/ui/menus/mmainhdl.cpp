#include "game/ui/menus/mmainhdl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/game_data.h"
#include "game/game_version.h"
#include "game/session/front_end_session.h"
#include "game/session/window_desc.h"
#include "game/ui/controls/button_control.h"
#include "game/ui/menus/confirmhdl.h"
#include "game/ui/controls/find_item.h"
#include "game/ui/controls/list_control.h"
#include "game/ui/menu_ctrl_link.h"
#include "game/ui/controls/portal_control.h"
#include "game/ui/screen_ctrl.h"
#include "game/ui/controls/text_control.h"
#include "game/ui/ui_classes.h"
#include "kernel/sys.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/ui_window.h"
#include "outside/qrnshared/ui/zml.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn {

bool menu_attract_mode = false;

namespace {

// The markup a text item shows (a templated text's filled template), or "".
const char *shown_markup(const ui_view_t *view) {
    const auto *text = dynamic_cast<const ui_text_t *>(view);
    return text ? text->text.c_str() : "";
}

}  // namespace

bool menu_handle_link(base_handler_t &screen, ui_view_t *view, uint32_t type) {
    if (!view || (view->id != MENU_LINK_MAKER && view->id != MENU_LINK_GAME)) return false;
    if (type == UI_ACT_POINTER_ENTER) {
        screen.set_pointer_state(base_handler_t::POINTER_LINK);
        return false;  // the base's answer stands
    }
    if (type != UI_ACT_ACTIVATE) return false;
    const auto *button = dynamic_cast<const ui_common_button_t *>(view);
    screens_open_link(button ? button->value.c_str() : "");
    return true;
}

// ---- the main menu ----

void menu_main_handler_t::on_wcreate() {
    menu_screen_handler_t::on_wcreate();
    // Quitting always sounds.
    add_sounding_id(BUTTON_QUIT);
    char text[64];
    snprintf(text, sizeof text, "@@ui_version@@%s", GAME_VERSION);
    set_item_text(ITEM_VERSION, text);
}

void menu_main_handler_t::on_wshow() {
    menu_screen_handler_t::on_wshow();
    menu_set_scene_visible(true);
    ui_pshow(0);
    if (game_data_t *data = get_game_data()) data->set_mode(game_data_t::MODE_PLAY);
    menu_attract_mode = false;
    show_notice(ITEM_HUNT_REFUSED, NOTICE_START_REFUSED);
    show_settings_notice();
}

void menu_main_handler_t::show_settings_notice() {
    static constexpr struct {
        session_notice_t notice;
        const char *text;  // its "%s" places name the files; null: the notice's own markup
    } notices[] = {
        // Where the settings are kept first, then what became of the file read.
        {NOTICE_SETTINGS_ELSEWHERE, "@@ui_settings_elsewhere@@"},
        {NOTICE_SETTINGS_READ_ONLY, "@@ui_settings_read_only@@"},
        {NOTICE_SETTINGS_NOT_KEPT, "@@ui_settings_not_kept@@"},
        {NOTICE_SETTINGS_DAMAGED, "@@ui_settings_damaged@@"},
        {NOTICE_SETTINGS_TOO_BIG, "@@ui_settings_too_big@@"},
        {NOTICE_NOT_STORED, nullptr},
    };
    front_end_session_t *session = get_front_end_session();
    // Every notice of the start, one paragraph each; the settings' store last.
    m_start_notices.copy("");
    m_settings_notice.copy("");
    m_settings_busy = false;
    for (const auto &n : notices) {
        if (!session || !session->take_notice(n.notice)) continue;
        mstring_dyn_t text;
        if (n.text) {
            // The names are the system's: shown as they are, never read as markup.
            mstring_dyn_t names[2];
            for (uint32_t i = 0; i < 2; ++i) zml_append_escaped(names[i], session->notice_named(n.notice, i));
            lcl_format(text, n.text, {names[0].c_str(), names[1].c_str()});
        } else {
            text.copy(session->notice_named(n.notice));
        }
        if (!m_start_notices.is_empty()) m_start_notices.append(string("<ret>"));
        m_start_notices.append(string(text.c_str()));
    }
    follow_settings_store();
    show_notices();
}

void menu_main_handler_t::follow_settings_store() {
    front_end_session_t *session = get_front_end_session();
    if (session && session->take_notice(NOTICE_SETTINGS_NOT_STORED)) {
        m_settings_notice.copy(session->notice_named(NOTICE_SETTINGS_NOT_STORED));
        m_settings_busy = screens_settings_kept_to_store();
        show_notices();
    } else if (m_settings_busy && !screens_settings_kept_to_store()) {
        // Stored once the other program was done, as the notice said.
        m_settings_notice.copy("");
        m_settings_busy = false;
        show_notices();
    }
}

void menu_main_handler_t::show_notices() {
    mstring_dyn_t shown(m_start_notices);
    if (!m_settings_notice.is_empty()) {
        if (!shown.is_empty()) shown.append(string("<ret>"));
        shown.append(string(m_settings_notice.c_str()));
    }
    if (!shown.is_empty()) set_item_text(ITEM_SETTINGS, shown.c_str());
    show_item(ITEM_SETTINGS, !shown.is_empty());
}

void menu_main_handler_t::handler() {
    menu_screen_handler_t::handler();
    if (!window_shown()) return;
    follow_settings_store();
    if (get_idle_time() <= ATTRACT_IDLE) return;
    menu_attract_mode = true;
    open(WINDOW_HIGHSCORES);
}

bool menu_main_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    const bool base = menu_screen_handler_t::handle(view, type, param);
    if (!window_shown()) return base;
    if (view && (view->id == MENU_LINK_MAKER || view->id == MENU_LINK_GAME)) {
        return menu_handle_link(*this, view, type) || base;
    }
    if (type != UI_ACT_ACTIVATE || !view) return false;
    switch (view->id) {
    case BUTTON_PLAY: {
        const char *flags = menu_cvar_text("g_run_flags");
        if (strstr(flags, "Played")) {
            open(WINDOW_PLAY_MENU);
            break;
        }
        // The first game opens the help pages first.
        mstring_dyn_t marked(flags);
        marked.append("Played;");
        menu_cvar_set("g_run_flags", marked.c_str());
        open(WINDOW_HELP);
        break;
    }
    case BUTTON_PARTY:
        open(WINDOW_PARTY_SETUP);
        break;
    case BUTTON_HIGHSCORE:
        open(WINDOW_HIGHSCORES);
        break;
    case BUTTON_OPTIONS:
        open(WINDOW_OPTIONS);
        break;
    case BUTTON_CREDITS:
        open(WINDOW_CREDITS);
        break;
    case BUTTON_QUIT:
        open(WINDOW_QUIT);
        break;
    default:
        return false;
    }
    return true;
}

// ---- the high scores ----

menu_highscore_handler_t::~menu_highscore_handler_t() = default;

ui_portal_t *menu_highscore_handler_t::portal() { return ui_get<ui_portal_t>(ITEM_PORTAL); }

ui_list_t *menu_highscore_handler_t::list() {
    ui_portal_t *p = portal();
    ui_window_t *page = p ? p->get_child() : nullptr;
    ui_list_t *found = page ? dynamic_cast<ui_list_t *>(ui_view_of(find_item_by_id(page, PAGE_LIST))) : nullptr;
    if (p && !found) report_item(PAGE_LIST, false);
    return found;
}

void menu_highscore_handler_t::on_wshow() {
    menu_screen_handler_t::on_wshow();
    menu_set_scene_visible(true);
    fill_table();
    m_passes = 0;
    show_item(ITEM_CONTROLS, !menu_attract_mode);
    show_item(ITEM_ONLINE_FAILED, false);
    // Told when the player looks at the table, not while it runs by itself.
    m_told_once.copy("");
    m_reset_refused = store_problem_t();
    if (menu_attract_mode) {
        const front_end_session_t *session = get_front_end_session();
        m_shown_marked = session && session->has_scores_not_stored();
        m_shown_kept = session && session->scores_kept_to_store();
        show_item(ITEM_SCORES_DAMAGED, false);
    } else {
        take_table_notices();
        show_scores_notice();
    }
    ui_pshow(menu_attract_mode ? -1 : 0);
}

void menu_highscore_handler_t::take_table_notices() {
    front_end_session_t *session = get_front_end_session();
    if (!session) return;
    if (session->take_notice(NOTICE_SCORES_DAMAGED)) lcl_translate_string(m_told_once, "@@ui_scores_damaged@@");
    if (session->take_notice(NOTICE_SCORES_CHANGED)) {
        // The copy's name is the system's: shown as it is, never read as markup.
        mstring_dyn_t name, text;
        zml_append_escaped(name, session->notice_named(NOTICE_SCORES_CHANGED));
        lcl_format(text, "@@ui_scores_changed@@", {name.c_str()});
        if (!m_told_once.is_empty()) m_told_once.append(string("<ret>"));
        m_told_once.append(string(text.c_str()));
    }
}

void menu_highscore_handler_t::show_scores_notice() {
    const front_end_session_t *session = get_front_end_session();
    mstring_dyn_t shown, kept_reason;
    shown.copy(m_told_once);
    m_shown_marked = session && session->has_scores_not_stored();
    m_shown_kept = session && session->scores_kept_to_store();
    if (m_shown_marked) {
        // Told every time the table shows, while it lasts: the marked rows are in memory
        // alone.
        mstring_dyn_t text;
        store_reason_text(session->scores_store_problem(), kept_reason);
        lcl_format(text, m_shown_kept ? "@@ui_scores_not_stored_busy@@" : "@@ui_scores_not_stored@@",
                   {kept_reason.c_str()});
        if (!shown.is_empty()) shown.append(string("<ret>"));
        shown.append(string(text.c_str()));
    }
    if (m_reset_refused.reason != STORE_REASON_NONE) {
        // The player asked, and hears why below the rest, in few words when the line
        // above gave the same reason.
        mstring_dyn_t reason, text;
        store_reason_text(m_reset_refused, reason);
        if (!kept_reason.is_empty() && kept_reason == reason.c_str())
            lcl_translate_string(text, "@@ui_scores_not_reset_same@@");
        else
            lcl_format(text, "@@ui_scores_not_reset@@", {reason.c_str()});
        if (!shown.is_empty()) shown.append(string("<ret>"));
        shown.append(string(text.c_str()));
    }
    if (!shown.is_empty()) set_item_text(ITEM_SCORES_DAMAGED, shown.c_str());
    show_item(ITEM_SCORES_DAMAGED, !shown.is_empty());
}

void menu_highscore_handler_t::follow_scores_store() {
    const front_end_session_t *session = get_front_end_session();
    const bool marked = session && session->has_scores_not_stored();
    const bool kept = session && session->scores_kept_to_store();
    if (marked == m_shown_marked && kept == m_shown_kept) return;
    // The rows' marks anew, the list standing where it scrolled to.
    const float position = m_position, countdown = m_countdown;
    fill_table();
    m_position = position;
    m_countdown = countdown;
    place_list();
    if (!menu_attract_mode) {
        show_scores_notice();
        return;
    }
    m_shown_marked = marked;
    m_shown_kept = kept;
}

void menu_highscore_handler_t::fill_table() {
    ui_portal_t *p = portal();
    ui_list_t *rows = list();
    m_countdown = PAUSE;
    if (!p || !rows) return;
    rows->clear_items();
    const front_end_session_t *session = get_front_end_session();
    const score_table_u *table = session ? session->get_high_scores() : nullptr;
    const uint32_t count = table ? table->get_count() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const score_u *entry = table->get_entry(i);
        if (!entry) continue;
        char round[16] = "--";
        if (entry->round != 0) snprintf(round, sizeof round, "%u", entry->round);
        // The name is markup (the defaults' hold a colour and keys); the name entry
        // stored what a player typed escaped, so that it shows as typed.
        mstring_dyn_t row;
        row.printf("%u|%u|%s|%s%s", i + 1, entry->score, round, entry->player_name.c_str(),
                   entry->not_stored ? "@@ui_score_not_stored_mark@@" : "");
        ui_list_item_t item;
        item.zml = row.c_str();
        item.text = entry->player_name.c_str();
        rows->insert_item(item, ui_list_item_t::ZML | ui_list_item_t::TEXT, rows->item_count());
    }
    // The list is as tall as its rows, its bottom edge where the page puts it.
    const uint32_t shown = rows->item_count();
    const float height = shown ? float(shown) * rows->item_height + float(shown - 1) * rows->item_gap : 0.0f;
    if (rows->rect.height() != height) {
        rows->rect.top = rows->rect.bottom + height;
        rows->changed(UI_CHANGED_SIZE);
    }
    m_stop = p->rect.height();
    m_end = height;
    m_position = m_stop;
    place_list();
}

void menu_highscore_handler_t::place_list() {
    // The offset puts the list's bottom edge that far above the portal's bottom edge
    // (y grows upward): at the stop point the table's top stands at the portal's top.
    if (ui_portal_t *p = portal()) p->move_child(0.0f, m_position - m_end);
}

void menu_highscore_handler_t::handler() {
    menu_screen_handler_t::handler();
    if (!window_shown()) return;
    watch_reset_dialog();
    follow_scores_store();
    if (menu_attract_mode) {
        if (get_idle_time() < 1.0f) {
            open(WINDOW_MAIN_MENU);
            return;
        }
        if (m_passes >= ATTRACT_PASSES) {
            open(WINDOW_CREDITS);
            return;
        }
    }
    scroll(float(sys_get_lastdelta()));
}

void menu_highscore_handler_t::scroll(float dt) {
    m_countdown -= dt;
    if (m_countdown > 0.0f) return;
    const float speed = 0.375f * std::fmin(std::fabs(m_stop - m_position), 200.0f) + 15.0f;
    const float old = m_position;
    m_position += speed * dt;
    if (old < m_stop && m_position >= m_stop) m_countdown = PAUSE;
    if (m_position > m_end) {
        m_position = 0.0f;
        ++m_passes;
    }
    place_list();
}

void menu_highscore_handler_t::watch_reset_dialog() {
    if (!m_reset_dialog || ui_wis_shown(m_reset_dialog.get())) return;
    m_reset_dialog.release();
    show_item(ITEM_WHOLE, true);
    if (!confirm_result) return;
    front_end_session_t *session = get_front_end_session();
    store_problem_t why;
    if (session && session->reset_high_scores(&why)) {
        // What the notice told was of the table that went.
        m_told_once.copy("");
        m_reset_refused = store_problem_t();
        show_scores_notice();
    } else if (why.reason != STORE_REASON_NONE) {
        // Refused, the table stays as it was, and so does all that was told of it.
        m_reset_refused = why;
        show_scores_notice();
    }
    fill_table();
}

void menu_highscore_handler_t::leave() {
    // The entries another program's lock kept out are stored as the player leaves the
    // table that showed them marked, once that program is done (a wait of the store's
    // at most, while it is not).
    if (front_end_session_t *session = get_front_end_session()) session->store_scores_again();
    open(WINDOW_MAIN_MENU);
}

bool menu_highscore_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    const bool base = menu_screen_handler_t::handle(view, type, param);
    if (!window_shown()) return base;
    if (is_escape(type, param)) {
        leave();
        return true;
    }
    if (!view) return base;
    if (type == UI_ACT_POINTER_ENTER && view->id == BUTTON_ONLINE) {
        set_pointer_state(POINTER_LINK);
        return base;
    }
    if (type != UI_ACT_ACTIVATE) return base;
    switch (view->id) {
    case BUTTON_BACK:
        leave();
        return true;
    case BUTTON_ONLINE:
        // The scores are a page of the web: when no browser takes it, the screen
        // says so rather than nothing.
        show_item(ITEM_ONLINE_FAILED, !screens_open_link("@@url_online_score_view@@"));
        return true;
    case BUTTON_RESET:
        if (front_end_session_t *session = get_front_end_session()) m_reset_dialog = session->show_window(WINDOW_DIALOG_RESETSCORE);
        if (m_reset_dialog) show_item(ITEM_WHOLE, false);
        return true;
    default:
        return base;
    }
}

// ---- the credits ----

ui_view_t *menu_credits_handler_t::first_shown_block() {
    for (int32_t id = FIRST_BLOCK; id <= LAST_BLOCK; ++id) {
        ui_view_t *block = ui_view_of(find_item(id));
        if (block && block->visible) return block;
    }
    return nullptr;
}

void menu_credits_handler_t::on_wshow() {
    menu_screen_handler_t::on_wshow();
    menu_set_scene_visible(true);
    for (int32_t id = FIRST_BLOCK; id <= LAST_BLOCK; ++id)
        if (ui_view_t *block = ui_view_of(find_item(id))) block->show(true);
    stop_uifx(-1);
    show_item(ITEM_CONTROLS, !menu_attract_mode);
    ui_pshow(menu_attract_mode ? -1 : 0);
    char voice[256];
    snprintf(voice, sizeof voice, VOICE, menu_cvar_text("g_lang"));
    menu_play_sound(voice, VOICE_VOLUME);
}

void menu_credits_handler_t::handler() {
    menu_screen_handler_t::handler();
    if (!window_shown() || !menu_attract_mode) return;
    if (get_idle_time() < 1.0f) {
        open(WINDOW_MAIN_MENU);
        return;
    }
    if (get_idle_time() <= BLOCK_IDLE || !uifx_idle()) return;
    ui_view_t *block = first_shown_block();
    if (!block) return;
    block->show(false);
    ++m_blocks;
    run_uifx(block->rect, shown_markup(block), EFFECT, block->layer, int32_t(m_blocks));
}

void menu_credits_handler_t::on_effect_done(int32_t id) {
    if (id == int32_t(m_blocks) && !first_shown_block()) open(WINDOW_MAIN_MENU);
}

bool menu_credits_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    const bool base = menu_screen_handler_t::handle(view, type, param);
    if (!window_shown() || menu_attract_mode) return base;
    if (menu_handle_link(*this, view, type)) return true;
    if (is_click(view, type, BUTTON_BACK) || is_escape(type, param)) {
        open(WINDOW_MAIN_MENU);
        return true;
    }
    return base;
}

namespace {

constexpr entity_reg_t MENU_MAIN_REG = game_ui_reg<menu_main_handler_t>("ui.handler.menu.main");
constexpr entity_reg_t MENU_HIGHSCORE_REG = game_ui_reg<menu_highscore_handler_t>("ui.handler.menu.highscore");
constexpr entity_reg_t MENU_CREDITS_REG = game_ui_reg<menu_credits_handler_t>("ui.handler.menu.credits");

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(ui_title_screens, quarn::ui_handler_row<quarn::MENU_MAIN_REG>(),
                 quarn::ui_handler_row<quarn::MENU_HIGHSCORE_REG>(), quarn::ui_handler_row<quarn::MENU_CREDITS_REG>());
