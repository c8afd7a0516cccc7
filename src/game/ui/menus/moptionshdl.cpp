/*
 * Runs the options screen, where a table ties each control to a console variable and one set of
 * loops serves them all. Showing the window loads the controls from the variables and records each
 * variable's text and shown value as a baseline. An activated control is then looked up in the
 * table, and its value is written at once, so closing only has to store the settings. The baseline
 * lets a control moved back restore the original text, and it decides whether the close counts as
 * a change. While the window shows, each frame also feeds a frame rate display averaged over
 * recent samples.
 */
#include "game/ui/menus/moptionshdl.h"

#include <cmath>
#include <cstdio>

#include "game/session/front_end_session.h"
#include "game/session/window_desc.h"
#include "game/ui/controls/button_control.h"
#include "game/ui/screen_ctrl.h"
#include "game/ui/controls/slider_control.h"
#include "game/ui/ui_classes.h"
#include "kernel/gfx/gfx.h"
#include "kernel/sound/sound.h"
#include "outside/qrnshared/cvar.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/ui_window.h"

namespace quarn {

namespace {

// A variable that does not exist reads as 0, so its control still gets a defined state.
float cvar_float(const char *name) {
    const cvar_t *variable = menu_cvar(name);
    return variable ? variable->get_float() : 0.0f;
}

int32_t cvar_int(const char *name) {
    const cvar_t *variable = menu_cvar(name);
    return variable ? variable->get_int() : 0;
}

// The variable holds the value already, as a value: "1.0" is 1.
bool holds_value(const cvar_t &variable, double value) {
    const double held = variable.get_float();
    // The tolerance is absolute up to 1 and relative above it. A float holding 0.33 is about 1e-8
    // away from the double 0.33, so it counts as equal.
    return std::fabs(held - value) <= 1e-6 * std::fmax(1.0, std::fabs(value));
}

}  // namespace

// Slider bounds are hundredths of the variable: 10 to 200 lets m_sensitivity run from 0.10 to
// 2.00. Toggle and radio bounds are the variable's own values. A radio row names the first of its
// consecutive button ids, one for each value from 0 to the maximum. A row's position also indexes
// m_shown_text and m_shown_value.
const menu_options_handler_t::option_t menu_options_handler_t::OPTIONS[OPTION_COUNT] = {
    {TOGGLE_SFX, TOGGLE, "s_sfx_enabled", 0, 1},
    {SLIDER_VOLUME, SLIDER, "s_sfx_volume", 0, 100},
    {SLIDER_SENSITIVITY, SLIDER, "m_sensitivity", 10, 200},
    {TOGGLE_INVERT, TOGGLE, "m_invert", 0, 1},
    {TOGGLE_FILTER, TOGGLE, "m_filter", 0, 1},
    {SLIDER_GAMMA, SLIDER, "r_gamma", 1, 200},
    {SLIDER_GRASS, SLIDER, "g_grass_density", 0, 40},
    {RADIO_HIGH, RADIO, "r_texture_detail", 0, 2},
    {SLIDER_SHARPNESS, SLIDER, "r_anisotropy_factor", 0, 100},
};

void menu_options_handler_t::on_wcreate() {
    menu_screen_handler_t::on_wcreate();
    for (const option_t &o : OPTIONS) {
        if (o.kind != SLIDER) continue;
        add_silent_id(o.id);
        // The range has to be in place before on_wshow, because show_option reads back the value
        // the slider limited to it.
        if (auto *slider = ui_get<ui_slider_t>(o.id)) slider->set_range(o.minimum, o.maximum);
    }
    add_sounding_id(BUTTON_OK);
}

int64_t menu_options_handler_t::show_option(const option_t &o) {
    switch (o.kind) {
    case SLIDER: {
        auto *slider = ui_get<ui_slider_t>(o.id);
        // Rounded, so that a stored 0.33 shows as 33; a value past the range shows at
        // its end. Nothing is sent: the control shows the setting and changes nothing.
        const int64_t value = int64_t(std::floor(double(cvar_float(o.variable)) * 100.0 + 0.5));
        // Without a control there is nothing to limit the value, so the rounded setting itself
        // becomes the baseline.
        if (!slider) return value;
        slider->set_value(value, false);
        return slider->get_value();
    }
    case TOGGLE: {
        const bool down = cvar_int(o.variable) != 0;
        if (auto *button = ui_get<ui_button_t>(o.id)) button->set_down(down);
        return down ? 1 : 0;
    }
    case RADIO: {
        int32_t detail = cvar_int(o.variable);
        // Limited so that the id below stays within the row's buttons: a stored 5 presses the
        // button for 2.
        detail = detail < o.minimum ? o.minimum : detail > o.maximum ? o.maximum : detail;
        if (auto *button = ui_get<ui_button_t>(o.id + detail)) button->set_down(true);
        return detail;
    }
    }
    return 0;
}

void menu_options_handler_t::on_wshow() {
    menu_screen_handler_t::on_wshow();
    m_since_sample = m_window = frames_t();
    m_samples = 0;
    show_item(GROUP_STRIPES, show_menu_or_game());
    for (uint32_t i = 0; i < OPTION_COUNT; ++i) {
        // Text and value are both kept: the value tells whether a control is back where it stood,
        // the text restores the exact wording.
        m_shown_text[i].copy(menu_cvar_text(OPTIONS[i].variable));
        m_shown_value[i] = show_option(OPTIONS[i]);
    }
    m_shown_quality.copy(menu_cvar_text("g_quality"));
    if (ui_view_t *volume = ui_view(SLIDER_VOLUME)) volume->activate(cvar_int("s_sfx_enabled") != 0);
    if (ui_view_t *gamma = ui_view(SLIDER_GAMMA)) gamma->activate(cvar_int("r_fullscreen") != 0);
}

bool menu_options_handler_t::changed() const {
    return changed_options() || m_shown_quality != menu_cvar_text("g_quality");
}

// Writes one control's value and keeps g_quality in step. With a volume shown from "0.8" as 80,
// moving to 50 writes 0.5 and sets g_quality to -1; moving back to 80 restores "0.8" and, if no
// other option differs, the earlier quality. A missing variable leaves both untouched.
void menu_options_handler_t::set_option(uint32_t index, int64_t value) {
    const option_t &o = OPTIONS[index];
    cvar_t *variable = menu_cvar(o.variable);
    if (!variable) return;
    if (value == m_shown_value[index]) {
        // Back where it showed: the setting as it was, in its own words (a value past
        // the slider's range, "1.0" rather than "1").
        if (m_shown_text[index] != variable->get_text()) variable->set(m_shown_text[index].c_str());
    } else if (o.kind == SLIDER) {
        // Repeated activations with the same value write nothing after the first.
        if (!holds_value(*variable, double(value) * 0.01)) menu_cvar_set_float(o.variable, double(value) * 0.01);
    } else if (!holds_value(*variable, double(value))) {
        menu_cvar_set_int(o.variable, int32_t(value));
    }
    // Any change makes the quality custom; none left, it is what it was.
    if (changed_options()) menu_cvar_set_int("g_quality", -1);
    else if (m_shown_quality != menu_cvar_text("g_quality")) menu_cvar_set("g_quality", m_shown_quality.c_str());
}

// Compares text, not numbers, so "1" in place of "1.0" would count as a change; set_option
// therefore restores the recorded text.
bool menu_options_handler_t::changed_options() const {
    for (uint32_t i = 0; i < OPTION_COUNT; ++i)
        if (m_shown_text[i] != menu_cvar_text(OPTIONS[i].variable)) return true;
    return false;
}

void menu_options_handler_t::close() {
    // Stored as the screen closes, before the main menu shows: it tells a store that
    // failed. A close that changed nothing stores nothing of its own.
    screens_store_settings(changed());
    if (current_ctrl_is_menu()) {
        const front_end_session_t *session = get_front_end_session();
        // If the session has no main menu window, this one stays open.
        if (session && session->find_window(WINDOW_MAIN_MENU)) open(WINDOW_MAIN_MENU);
        return;
    }
    // Outside the menu the window is only hidden, uncovering whatever runs beneath.
    if (ui_window_t *window = get_window()) ui_whide(window->get_item());
}

bool menu_options_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    if (is_escape(type, param) && window_shown()) {
        // The base's answer is dropped, since Escape counts as handled here either way.
        menu_screen_handler_t::handle(view, type, param);
        close();
        play_accept_sound();
        return true;
    }
    if (type != UI_ACT_ACTIVATE || !view || !window_shown()) return menu_screen_handler_t::handle(view, type, param);
    if (view->id == BUTTON_OK) {
        close();
        return menu_screen_handler_t::handle(view, type, param);
    }
    // Without a parameter a toggle counts as up, while a slider below falls back to its shown
    // value, which restores the recorded setting.
    const bool down = param && param->word0 != 0;
    for (uint32_t i = 0; i < OPTION_COUNT; ++i) {
        const option_t &o = OPTIONS[i];
        // A radio row matches its whole span of ids, and the offset from the first id is the
        // value: o.id + 1 gives 1.
        if (o.kind == RADIO ? view->id < o.id || view->id > o.id + o.maximum : view->id != o.id) continue;
        const int64_t value = o.kind == SLIDER ? (param ? param->value : m_shown_value[i])
                              : o.kind == TOGGLE ? (down ? 1 : 0)
                                                 : int64_t(view->id - o.id);
        set_option(i, value);
        break;
    }
    // Runs after the loop because these effects work from the variables set_option has just
    // written; the gamma case reads r_gamma back.
    switch (view->id) {
    case TOGGLE_SFX:
        if (ui_view_t *volume = ui_view(SLIDER_VOLUME)) volume->activate(down);
        if (down) run_uifx(view->rect, button_markup(view), "uifx.scale.ghost", view->layer, -1);
        snd_enforce_attributes();
        break;
    case SLIDER_VOLUME:
        snd_enforce_attributes();
        break;
    case SLIDER_GAMMA:
        if (r_device_t *device = gfx_get_rendering_device()) gfx_set_gamma(device, cvar_float("r_gamma"));
        break;
    default:
        break;
    }
    return menu_screen_handler_t::handle(view, type, param);
}

void menu_options_handler_t::handler() {
    menu_screen_handler_t::handler();
    if (!window_shown()) return;
    count_frame(screens_wall_frame_time());
}

// Gathers frames into samples and shows total frames over total seconds, so 5 frames in 0.1 s read
// "50.0". The negated test also skips a time that is not a number.
void menu_options_handler_t::count_frame(double wall) {
    // A frame without a measured time (the first) counts in no sample.
    if (!(wall > 0.0)) return;
    ++m_since_sample.frames;
    m_since_sample.seconds += wall;
    // Within a microsecond: sums of steps such as 0.02 fall just short of 0.1.
    if (m_since_sample.seconds + 1e-6 < SAMPLE_INTERVAL) return;
    m_window.frames += m_since_sample.frames;
    m_window.seconds += m_since_sample.seconds;
    ++m_samples;
    char text[32];
    snprintf(text, sizeof text, "%.1f", double(m_window.frames) / m_window.seconds);
    set_item_text(ITEM_FPS, text);
    if (m_samples >= MAX_SAMPLES) {
        // The full window has been shown by now; the next one starts from the latest sample, so
        // the average never restarts empty.
        m_window = m_since_sample;
        m_samples = 1;
    }
    m_since_sample = frames_t();
}

namespace {

// Constant because the row below takes it as a template argument.
constexpr entity_reg_t MENU_OPTIONS_REG = game_ui_reg<menu_options_handler_t>("ui.handler.menu.options");

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(ui_options_screen, quarn::ui_handler_row<quarn::MENU_OPTIONS_REG>());
