/*
 * Drives the display over a running hunt from two sides. Each frame handler() reads the hunt and
 * the game data and writes clocks, kills, fever fill and bonus bars into the window's items, while
 * the hunt, weapons and bonuses call in with events that start effects. The score and some
 * visibility changes wait for on_effect_done(), so an effect and the state it leaves belong
 * together. Fever and bonus timers are followed through pointers, not copied. While the forfeit
 * question is shown, handler() returns before any of these updates.
 */
#include "game/ui/ingame/ghudhdl.h"

#include <cmath>
#include <cstdio>

#include "game/game_data.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/session/score.h"
#include "game/session/window_desc.h"
#include "game/ui/menus/confirmhdl.h"
#include "game/ui/ingame/ingame_screen.h"
#include "game/ui/menuhdl.h"
#include "game/ui/ui_classes.h"
#include "game/ui/effects/uifx_view.h"
#include "kernel/console/commands.h"
#include "kernel/sys.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/ui_window.h"
#include "outside/qrnshared/ui/zml.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/system/messages.h"
#include "qrncore/system/timers.h"

namespace quarn {

// A row's position is the slot number that callers pass to set_bonus() and the index into m_bonus,
// so reordering the rows would change which bonus a caller switches.
const ingame_hud_handler_t::bonus_slot_t ingame_hud_handler_t::bonus_slots[BONUS_SLOTS] = {
    {300, 301, 302, "@@bonus_sunglasses@@", "sunglasses"},
    {310, 311, 312, "@@bonus_extended_clip@@", "extended_clip"},
    {320, 321, 322, "@@bonus_quick_shooter@@", "quick_shooter"},
    {330, 331, 332, "@@bonus_weapon@@", "weapon"},
};

namespace {

// The round clock beeps at these whole seconds, the last one with the end beep.
constexpr uint32_t ROUND_BEEPS[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
constexpr uint32_t ROUND_BEEP_COUNT = sizeof ROUND_BEEPS / sizeof ROUND_BEEPS[0];

// Ordered by flag bit: bit 0 of show_shot_score()'s flags picks the first key, bit 2 the last.
constexpr const char *FLAG_KEYS[ingame_hud_handler_t::FLAG_ITEMS] = {"@@flag_vital_hit@@", "@@flag_long_shot@@",
                                                                     "@@flag_skill_shot@@"};
// Indexed like m_danger_countdown: 0 is left, 1 is right.
constexpr int32_t DANGER_ITEMS[2] = {ingame_hud_handler_t::ITEM_DANGER_LEFT, ingame_hud_handler_t::ITEM_DANGER_RIGHT};

// The fraction of a timer still to run, 0 to 1 (a timer without total counts as run).
float remaining_fraction(const expire_timer_t &timer) {
    // A timer with 0.75 of its time elapsed gives 0.25. The negated test below also sends NaN to
    // 0, which a plain "left <= 0" would let through.
    const float left = 1.0f - timer.get_elapsed_relative();
    if (!(left > 0.0f)) return 0.0f;
    return left < 1.0f ? left : 1.0f;
}

}  // namespace

ingame_hud_handler_t::~ingame_hud_handler_t() = default;

// ---- the window's life ----

void ingame_hud_handler_t::on_wcreate() {
    base_handler_t::on_wcreate();
    show_item(GROUP_MENU, false);
    show_item(ITEM_FEVER_TIMER, false);
    set_item_text(ITEM_FEVER_TIMER, TIMER_ZERO);
    show_item(ITEM_FEVER_INFO_FX, false);
    show_item(ITEM_FEVER_FRAME, false);
    show_item(ITEM_TIMER, false);
    set_item_text(ITEM_TIMER, TIMER_ZERO);
    const hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    // The clock starts from the present time left, because update_timer() beeps when the whole
    // second drops below the last one. A higher value left here would count as such a drop on the
    // first frame.
    m_round_timer = hunt ? std::fmax(hunt->get_time_left(), 0.0f) : 0.0f;
    set_item_text(ITEM_SCORE, "0");
    set_item_text(ITEM_REMAINING, "0|0");
    for (const bonus_slot_t &row : bonus_slots) {
        show_item(row.icon, false);
        set_item_text(row.bar, "0|0");
        show_item(row.bar, false);
    }
    show_item(ITEM_AMMO_RELOAD, false);
    show_item(ITEM_FEVER_MULTIPLIER, false);

    char text[64];
    snprintf(text, sizeof text, "@@ui_round@@  %u", ingame_round_number());
    set_item_text(ITEM_ROUND, text);
    const game_data_t *data = get_game_data();
    const bool party = data && data->is_party_mode();
    show_item(GROUP_BONUS_UI, !party);
    const score_u *running = data ? data->get_running_score() : nullptr;
    mstring_dyn_t name;
    // Item texts carry markup, so the player's name is escaped to appear as typed.
    if (running) zml_append_escaped(name, running->player_name.c_str());
    set_item_text(ITEM_PARTY_PLAYER, name.c_str());
    show_item(ITEM_PARTY_PLAYER, party);
}

void ingame_hud_handler_t::on_wdestroy() {
    // A window that goes with its menu open gives the game back first, so that the
    // next scene does not start paused and without impulses.
    if (holds_game()) set_menu_visible(false);
    m_forfeit_dialog.release();
    base_handler_t::on_wdestroy();
}

void ingame_hud_handler_t::on_wshow() {
    base_handler_t::on_wshow();
    // A step of 0 puts the fill at its level at once instead of letting it glide there from an
    // older value.
    update_fever_bar(0.0f);
    refresh_score();
    const game_data_t *data = get_game_data();
    // A fever already earned before the window shows is announced here.
    if (data && data->get_fever_level() >= hunt_ctrl_u::FEVER_THRESHOLD) show_fever_enabled();
    m_reload_running = false;
}

// ---- every frame ----

void ingame_hud_handler_t::handler() {
    base_handler_t::handler();
    const float dt = float(sys_get_lastdelta());
    if (m_forfeit_dialog) {
        // Counters and clocks stand still under the question.
        if (ui_wis_shown(m_forfeit_dialog.get())) return;
        // The dialog is no longer shown, so confirm_result now holds its answer. Whichever it was,
        // this frame ends here and the counters go on with the next one.
        m_forfeit_dialog.release();
        if (confirm_result) {
            // As the question said: the game ends here, and nothing of it is kept.
            if (game_data_t *data = get_game_data()) data->leave_game();
            cmd_execute("menu");
        }
        return;
    }
    if (hunt_ctrl_u *hunt = hunt_ctrl_u::current()) {
        update_kills();
        const float left = hunt->get_time_left();
        // A hunt without a round (a mission) has no clock to show.
        if (left <= 0.0f || !hunt->plays_round()) {
            show_item(ITEM_TIMER, false);
        } else {
            if (ui_view_t *timer = ui_view(ITEM_TIMER); timer && !timer->visible) timer->show(true);
            update_timer(ITEM_TIMER, m_round_timer, left, ROUND_RED_BELOW, ROUND_BEEPS, ROUND_BEEP_COUNT);
        }
    }
    if (m_fever) {
        if (ui_view_t *timer = ui_view(ITEM_FEVER_TIMER); timer && !timer->visible) timer->show(true);
        // update_timer() stores no time below 0, so a red limit of -1 keeps this clock from
        // turning red, and without a beep table it stays silent.
        update_timer(ITEM_FEVER_TIMER, m_fever_timer, m_fever->remaining, -1.0f, nullptr, 0);
    }
    update_fever_bar(dt);
    update_bonus_bars();
    update_dangers(dt);
    // A message whose effect could not start (an effect the content lacks) must not
    // hold back every later message of lower priority.
    if (m_message_showing) {
        auto *message = dynamic_cast<uifx_text_view_t *>(ui_view_of(find_item(ITEM_MESSAGE)));
        if (!message || message->is_idle()) m_message_showing = false;
    }
}

void ingame_hud_handler_t::update_kills() {
    const hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    const score_u *round = hunt ? hunt->get_round_score() : nullptr;
    const uint32_t count = round ? round->valid_kills : 0;
    // The text is rewritten only when the count changes. The kill limit is read at that moment, so
    // a new limit alone does not alter what is shown.
    if (int64_t(count) == m_shown_kills) return;
    m_shown_kills = count;
    const game_data_t *data = get_game_data();
    char text[48];
    // Three kills with a limit of ten give "3|10|/"; in party mode, which shows no limit, they
    // give " |3| ".
    if (data && data->is_party_mode()) snprintf(text, sizeof text, " |%u| ", count);
    else snprintf(text, sizeof text, "%u|%u|/", count, hunt ? hunt->get_kill_limit() : 0);
    set_item_text(ITEM_REMAINING, text);
}

void ingame_hud_handler_t::update_timer(int32_t item, float &last, float time_left, float red_below,
                                        const uint32_t *beeps, uint32_t beep_count) {
    const float t = std::fmax(time_left, 0.0f);
    const float second = std::floor(t);
    // Only a drop of the whole second can beep: from 5.02 to 4.98 the floor goes from 5 to 4 and
    // the beep for 4 plays. A long frame from 6.1 to 3.9 plays just the one for 3.
    if (beeps && second < std::floor(last)) {
        for (uint32_t i = 0; i < beep_count; ++i) {
            // The early exit relies on the table running downward. Its last entry, 0, gets the end
            // beep, which therefore sounds as the time falls below one second, say from 1.01 to
            // 0.99, and not when it reaches 0.
            if (float(beeps[i]) < second) break;
            if (float(beeps[i]) == second) play_ui_sound(i + 1 == beep_count ? BEEP_END_SOUND : BEEP_SOUND);
        }
    }
    const char *red = last < red_below ? "\\r" : "";
    // Any float fits the text, should a clock ever run that long: 3.4e38 has 39 digits.
    char text[160];
    // Minutes, seconds and hundredths: 75.5 gives "01:15|50". Each part is floored first because
    // printf rounds, and 59.7 seconds would otherwise read as 60.
    snprintf(text, sizeof text, "%s%02.0f:%02.0f|%s%02.0f", red, double(std::floor(t * 0.016666668f)),
             double(std::floor(std::fmod(t, 60.0f))), red, double(std::floor((t - second) * 100.0f)));
    set_item_text(item, text);
    last = t;
}

void ingame_hud_handler_t::update_fever_bar(float step) {
    const game_data_t *data = get_game_data();
    // The bar is full at the fever's threshold: points won past it (a vital hit on a
    // bar nearly full) still count, but the fill stays inside its frame.
    const float level = data ? data->get_fever_level() : 0.0f;
    const float target = level > 1.0f ? 1.0f : (level > 0.0f ? level : 0.0f);
    // on_wshow() passes 0 to jump to the level; a frame with no time elapsed does the same.
    if (step == 0.0f) {
        m_fever_fill = target;
    } else {
        if (m_fever_fill == target) return;
        // The step is the frame's time, so the fill moves by one whole bar per second. From 0.5
        // towards 0.52 with steps of 0.016 it reads 0.516, then 0.52: the limit makes it land
        // exactly on the target, which the equality test above needs to come to rest.
        m_fever_fill = m_fever_fill < target ? std::fmin(m_fever_fill + step, target) : std::fmax(m_fever_fill - step, target);
    }
    char text[32];
    snprintf(text, sizeof text, "%.3f", double(m_fever_fill));
    set_item_text(ITEM_FEVER_FILL, text);
    show_item(ITEM_FEVER_FILL, m_fever_fill > 0.01f);
}

void ingame_hud_handler_t::update_bonus_bars() {
    for (uint32_t i = 0; i < BONUS_SLOTS; ++i) {
        if (!m_bonus[i]) continue;
        ui_view_t *bar = ui_view(bonus_slots[i].bar);
        if (!bar) continue;
        const float remaining = remaining_fraction(*m_bonus[i]);
        // The length is the item's own width scaled by the time left: a bar 80 wide at half time
        // gets "40.0|0.5". It never falls below 1, even when the timer has run out.
        const float length = std::fmax(std::fabs(bar->rect.left - bar->rect.right) * remaining, 1.0f);
        char text[64];
        snprintf(text, sizeof text, "%.1f|%.1f", double(length), double(remaining));
        set_item_text(bonus_slots[i].bar, text);
    }
}

void ingame_hud_handler_t::update_dangers(float dt) {
    for (uint32_t side = 0; side < 2; ++side) {
        // A countdown at or below 0 means no warning is held on that side, so the effect is
        // stopped once, on the frame where the countdown crosses 0.
        if (m_danger_countdown[side] <= 0.0f) continue;
        m_danger_countdown[side] -= dt;
        if (m_danger_countdown[side] <= 0.0f) ingame_stop_effect(*this, DANGER_ITEMS[side]);
    }
}

// The game's running score plus the current round's. Either record may be absent and then counts
// as 0.
uint32_t ingame_hud_handler_t::total_score() {
    const game_data_t *data = get_game_data();
    const score_u *running = data ? data->get_running_score() : nullptr;
    const hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    const score_u *round = hunt ? hunt->get_round_score() : nullptr;
    return score_add_capped(running ? running->score : 0, round ? round->score : 0);
}

// Called as the window shows and when the points effect ends, so the total changes after the
// points have been seen and not at the shot itself.
void ingame_hud_handler_t::refresh_score() {
    const uint32_t total = total_score();
    if (total == m_shown_score) return;
    char text[16];
    snprintf(text, sizeof text, "%u", total);
    set_item_text(ITEM_SCORE, text);
    m_shown_score = total;
}

// Expects m_forfeit_dialog to be set already, since the question's handler is looked up in that
// window. If none is found, the dialog keeps the text it came with.
void ingame_hud_handler_t::ask_to_leave() {
    auto *question = confirm_handler_of(m_forfeit_dialog.get());
    if (!question) return;
    // What leaving costs, as the quit question says what quitting does: a single
    // game's round ends the game, whose points go with it (no save is made, and they
    // enter no high-score table); a party ends with its standings; a hunt without a
    // round (a mission) keeps nothing either way.
    const game_data_t *data = get_game_data();
    const hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    mstring_dyn_t text;
    if (data && data->is_party_mode()) lcl_translate_string(text, "@@ui_forfeit_party@@");
    else if (data && hunt && hunt->plays_round()) lcl_format(text, "@@ui_forfeit_game@@", {total_score()});
    else text.copy("@@ui_forfeit_question@@");
    question->set_question(text.c_str());
}

// ---- actions ----

bool ingame_hud_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    ui_window_t *window = get_window();
    // While this window is hidden, its keys and buttons do nothing here and the input goes to the
    // base handler alone.
    if (!window || !window->is_visible()) return base_handler_t::handle(view, type, param);
    if (ingame_key_released(type, param, INGAME_KEY_ESCAPE) || ingame_key_released(type, param, INGAME_KEY_PAUSE)) {
        set_menu_visible(!is_menu_visible());
        return true;
    }
    // The key is consumed even without a hunt, or when the hunt does not start a fever.
    if (ingame_key_released(type, param, INGAME_KEY_SPACE)) {
        if (hunt_ctrl_u *hunt = hunt_ctrl_u::current()) hunt->try_fever();
        return true;
    }
    if (type == UI_ACT_ACTIVATE && view) {
        switch (view->id) {
        case BUTTON_RETURN:
            set_menu_visible(false);
            return true;
        // Closing the menu also ends its hold on the game; the other buttons do so before they
        // open their window.
        case BUTTON_EXIT_GAME:
            set_menu_visible(false);
            // The question shows over the HUD without its stripes.
            show_confirm_stripes = false;
            m_forfeit_dialog = ingame_show_window(WINDOW_DIALOG_FORFEITGAME);
            // Comes after the window is opened, because the text goes to that window's handler.
            ask_to_leave();
            return true;
        case BUTTON_OPTIONS:
            set_menu_visible(false);
            menu_screen_handler_t::open(WINDOW_OPTIONS);
            return true;
        case BUTTON_EXIT_DESKTOP:
            set_menu_visible(false);
            menu_screen_handler_t::open(WINDOW_QUIT);
            return true;
        default:
            break;
        }
    }
    return base_handler_t::handle(view, type, param);
}

void ingame_hud_handler_t::on_effect_done(int32_t id) {
    switch (id) {
    case ITEM_AMMO_RELOAD:
        m_reload_running = false;
        break;
    case ITEM_FEVER_MULTIPLIER_FX:
        // The fever may have ended while the effect ran, so the multiplier stays visible only if a
        // timer is still set.
        show_item(ITEM_FEVER_MULTIPLIER, m_fever != nullptr);
        break;
    case ITEM_SCORE_POINTS: {
        const ui_view_t *multiplier = ui_view(ITEM_FEVER_MULTIPLIER);
        // The multiplier pulses along with the new total, but only while it is on screen.
        if (multiplier && multiplier->visible) ingame_run_on_item(*this, ITEM_FEVER_MULTIPLIER, "uifx.scale.ghost", 1);
        refresh_score();
        break;
    }
    case ITEM_MESSAGE:
        m_message_showing = false;
        break;
    default:
        break;
    }
}

// ---- the menu ----

bool ingame_hud_handler_t::is_menu_visible() {
    const ui_view_t *menu = ui_view(GROUP_MENU);
    // Without a menu item the hold on the game stands in for its visibility, so Escape can still
    // toggle the hold off again.
    return menu ? menu->visible : holds_game();
}

// Menu and hold change together here; on_wdestroy() counts on this when it closes the menu to
// release the game.
void ingame_hud_handler_t::set_menu_visible(bool visible) {
    show_item(GROUP_MENU, visible);
    hold_game(visible);
}

// ---- what the hunt, the weapons and the bonuses call ----

void ingame_hud_handler_t::show_penalty(uint32_t points) {
    char text[48];
    snprintf(text, sizeof text, "<color value=ff0000ff>- %u", points);
    // Uses the same item as points won, so the end of this effect also refreshes the total.
    ingame_show_effect(*this, ITEM_SCORE_POINTS, text);
}

void ingame_hud_handler_t::pulse_fever_bar() { ingame_run_on_item(*this, ITEM_FEVER_FILL, "uifx.scale.ghost", 1); }

void ingame_hud_handler_t::show_fever_enabled() {
    ingame_start_effect(*this, ITEM_FEVER_INFO_FX);
    show_item(ITEM_FEVER_INFO_FX, true);
    show_item(ITEM_FEVER_FRAME, true);
    show_message("@@ui_fever_enabled@@", FEVER_MESSAGE_PRIORITY);
    if (hunt_ctrl_u *hunt = hunt_ctrl_u::current()) hunt->play_voiceover_named("vo.breath.control", true);
}

void ingame_hud_handler_t::show_shot_score(uint32_t points, uint32_t flags) {
    char text[16];
    snprintf(text, sizeof text, "%u", points);
    ingame_show_effect(*this, ITEM_SCORE_POINTS, text);
    // The flags fill the items in order: a long shot without a vital hit takes the first.
    int32_t item = ITEM_FLAG_FIRST;
    // The flag items have consecutive ids. Flags with bits 1 and 2 set put the long shot in the
    // first item and the skill shot in the second, leaving no gap for the missing vital hit.
    for (uint32_t bit = 0; bit < FLAG_ITEMS; ++bit)
        if (flags & (1u << bit)) ingame_show_effect(*this, item++, FLAG_KEYS[bit]);
}

void ingame_hud_handler_t::show_message(const char *text, int32_t priority) {
    if (!text || !*text) return;
    // A message of lower priority is dropped, not queued, while one of equal or higher priority
    // replaces the one showing: over a priority of 2, a 1 is lost and another 2 takes its place.
    if (m_message_showing && priority < m_message_priority) return;
    // The message counts as showing only once its effect has started, so a failed start leaves the
    // earlier state as it was.
    if (!ingame_show_effect(*this, ITEM_MESSAGE, text)) return;
    m_message_showing = true;
    m_message_priority = priority;
}

void ingame_hud_handler_t::show_gift_received(const char *gift_name, const char *sender_name) {
    mstring_dyn_t key;
    // A gift named "weapon" gives the key "@@weapon_gift@@", which goes into the message as a key
    // and is not translated here.
    key.printf("@@%s_gift@@", gift_name ? gift_name : "");
    // The translation is data: its "%s" places are filled by the checked formatter,
    // the sender's name as the player typed it.
    mstring_dyn_t sender, text;
    zml_append_escaped(sender, sender_name);
    lcl_format(text, "@@gift_received@@", {key.c_str(), sender.c_str()});
    ingame_show_effect(*this, ITEM_GIFT_MESSAGE, text.c_str());
}

void ingame_hud_handler_t::show_reload() {
    // Repeated calls during the effect are ignored, voice included, until on_effect_done() or
    // on_wshow() clears the flag.
    if (m_reload_running) return;
    m_reload_running = true;
    ingame_run_on_item(*this, ITEM_AMMO_RELOAD, "uifx.composite.reload", 0, ITEM_AMMO_RELOAD);
    if (hunt_ctrl_u *hunt = hunt_ctrl_u::current()) hunt->play_voiceover_named("vo.reload", false);
}

void ingame_hud_handler_t::show_danger(int32_t side) {
    uint32_t index;
    if (side == DANGER_LEFT) index = 0;
    else if (side == DANGER_RIGHT) index = 1;
    else return;
    // A further warning during the hold only renews the time; the effect starts afresh only after
    // the countdown has run out.
    if (m_danger_countdown[index] <= 0.0f) ingame_start_effect(*this, DANGER_ITEMS[index]);
    m_danger_countdown[index] = DANGER_HOLD;
}

void ingame_hud_handler_t::set_ammo(const char *glyph, uint32_t loaded, uint32_t capacity) {
    const char c = glyph && *glyph ? *glyph : ' ';
    const uint32_t full = loaded < AMMO_GLYPHS_MAX ? loaded : AMMO_GLYPHS_MAX;
    // The test keeps the unsigned subtraction from wrapping when more is loaded than the capacity.
    // With 3 loaded of 5, three glyphs come before the colour tag and two after it; each group is
    // capped on its own.
    uint32_t empty = loaded < capacity ? capacity - loaded : 0;
    if (empty > AMMO_GLYPHS_MAX) empty = AMMO_GLYPHS_MAX;
    mstring_dyn_t text;
    for (uint32_t i = 0; i < full; ++i) text.append(c);
    text.append("<color value=50ffffff>");
    for (uint32_t i = 0; i < empty; ++i) text.append(c);
    set_item_text(ITEM_AMMO, text.c_str());
}

void ingame_hud_handler_t::set_bonus(uint32_t slot, bool on, const expire_timer_t *timer, const char *label) {
    // The table has four rows; another index would read past it.
    if (slot >= BONUS_SLOTS) {
        ::quarn::error("[ui] The HUD has no bonus slot %u (0 to %u).", slot, BONUS_SLOTS - 1);
        return;
    }
    const bonus_slot_t &row = bonus_slots[slot];
    if (on) {
        ingame_show_effect(*this, ITEM_SCORE_BONUS, row.announcement);
        // update_bonus_bars() reads this timer every frame. With a null timer the bar is shown but
        // its text is left as it was.
        m_bonus[slot] = timer;
        set_item_text(row.icon, label && *label ? label : row.default_icon);
        show_item(row.icon, true);
        show_item(row.bar, true);
        show_item(row.background, false);
        return;
    }
    show_item(row.icon, false);
    show_item(row.bar, false);
    show_item(row.background, true);
    ingame_run_on_item(*this, row.icon, "uifx.scale.shrink", -1);
    // From here update_bonus_bars() skips the slot and no longer reads the timer.
    m_bonus[slot] = nullptr;
}

void ingame_hud_handler_t::set_fever(const expire_timer_t *timer) {
    ingame_stop_effect(*this, ITEM_FEVER_INFO_FX);
    show_item(ITEM_FEVER_INFO_FX, false);
    // Set before the effects below, since on_effect_done() looks at it to decide whether the
    // multiplier stays visible.
    m_fever = timer;
    show_item(ITEM_FEVER_FRAME, timer != nullptr);
    if (!timer) {
        show_item(ITEM_FEVER_TIMER, false);
        show_item(ITEM_FEVER_MULTIPLIER, false);
        ingame_run_on_item(*this, ITEM_FEVER_MULTIPLIER, "uifx.scale.shrink", -1);
        return;
    }
    // The bar jumps to full and update_fever_bar() then lets it glide to the game's level. The
    // next test compares against the time last written to the clock: 3.2 shown and 8 remaining
    // gives a pulse, while a call with no added time gives none.
    m_fever_fill = 1.0f;
    // The fever's time grew (a new fever or an extension): the clock takes a pulse.
    if (m_fever_timer < std::fmax(timer->remaining, 0.0f)) ingame_run_on_item(*this, ITEM_FEVER_TIMER, "uifx.scale.ghost", 1);
    const hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    char text[32];
    snprintf(text, sizeof text, "x %u", hunt ? hunt->get_multiplier() : 1u);
    set_item_text(ITEM_FEVER_MULTIPLIER, text);
    // The multiplier item itself becomes visible when this effect ends, in on_effect_done(), so
    // its text is written beforehand.
    ingame_show_effect(*this, ITEM_FEVER_MULTIPLIER_FX, text);
}

void ingame_hud_handler_t::show_crosshair(bool visible) { show_item(ITEM_CROSSHAIR, visible); }

namespace {

constexpr entity_reg_t INGAME_HUD_REG = game_ui_reg<ingame_hud_handler_t>("ui.handler.ingame.hud");

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(ui_hud_screen, quarn::ui_handler_row<quarn::INGAME_HUD_REG>());
