#pragma once
// menu_options_handler_t, "ui.handler.menu.options" ("/ui/moptions.esc", menu/options):
// the sound, mouse and picture settings, each a console variable, and the frame rate.
// Over the main menu it shows its stripes (group 101) and the scene behind; in game it
// holds the game while it is up. Any change makes the quality custom (g_quality -1).
//
// | id | control | variable | control value to variable |
// | 10 | toggle | s_sfx_enabled | state, 0/1 |
// | 20 | slider 0..100 | s_sfx_volume | value × 0.01 |
// | 30 | slider 10..200 | m_sensitivity | value × 0.01 |
// | 31, 32 | toggles | m_invert, m_filter | state |
// | 40 | slider 1..200 | r_gamma | value × 0.01, given to the device at once |
// | 50 | slider 0..40 | g_grass_density | value × 0.01 |
// | 60-62 | radio | r_texture_detail | id - 60 |
// | 70 | slider 0..100 | r_anisotropy_factor | value × 0.01 |
// Fractions are written with "%g", integers with "%d".
//
// A control the player did not touch changes nothing: showing the screen sets the
// controls from the variables without a word back, and a slider whose range does not
// reach its variable's value (g_grass_density "1" from a quality preset, past the
// grass slider's 40) shows it at its end. A variable changes only when its control
// leaves the value it showed, and is left alone when it holds the value already (as a
// value: "1.0" is 1); a control put back where it showed gives the variable back as
// it was, in its own words. Closing the screen stores the settings only when one of
// them is not what the screen showed.
#include <cstdint>

#include "game/ui/menuhdl.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn {

class ui_slider_t;

class menu_options_handler_t : public menu_screen_handler_t {
public:
    enum item_t : int32_t {
        TOGGLE_SFX = 10, SLIDER_VOLUME = 20, SLIDER_SENSITIVITY = 30, TOGGLE_INVERT = 31, TOGGLE_FILTER = 32,
        SLIDER_GAMMA = 40, SLIDER_GRASS = 50, RADIO_HIGH = 60, RADIO_MEDIUM = 61, RADIO_LOW = 62,
        SLIDER_SHARPNESS = 70, ITEM_FPS = 80, BUTTON_OK = 100, GROUP_STRIPES = 101
    };
    // Seconds of wall-clock time a sample of the frame rate spans, at least.
    static constexpr double SAMPLE_INTERVAL = 0.1;
    static constexpr uint32_t MAX_SAMPLES = 10;

    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override { hide_menu_or_game(); }
    void handler() override;
    bool handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) override;

    // The settings are stored when the screen changed one (screens_store_settings), then
    // over a menu controller the main menu shows again; in game the screen hides.
    void close();
    // A setting (or the quality) is not what it was when the screen showed.
    bool changed() const;

    uint32_t get_sample_count() const { return m_samples; }

private:
    enum kind_t : uint8_t { SLIDER, TOGGLE, RADIO };
    // A control and the variable it edits; a slider's range, a radio group's values
    // (its first button's id + value is the button).
    struct option_t {
        int32_t id;
        kind_t kind;
        const char *variable;
        int32_t minimum, maximum;
    };
    static constexpr uint32_t OPTION_COUNT = 9;
    static const option_t OPTIONS[OPTION_COUNT];

    // Sets the control from its variable, sending nothing; the value it shows.
    int64_t show_option(const option_t &o);
    // The control of OPTIONS[index] took the value: its variable follows (see above),
    // and the quality with it.
    void set_option(uint32_t index, int64_t value);
    // A setting is not what the screen showed (the quality aside).
    bool changed_options() const;
    // Counts the frame that took `wall` seconds; every SAMPLE_INTERVAL of them a sample.
    void count_frame(double wall);

    // Frames and their wall-clock time: since the last sample, and over the samples
    // the rate is read from (up to MAX_SAMPLES, then from the newest again).
    struct frames_t {
        uint32_t frames = 0;
        double seconds = 0.0;
    };
    // What the controls showed, and their variables' texts then; the quality's.
    int64_t m_shown_value[OPTION_COUNT] = {};
    mstring_dyn_t m_shown_text[OPTION_COUNT];
    mstring_dyn_t m_shown_quality;
    frames_t m_since_sample;
    frames_t m_window;
    uint32_t m_samples = 0;
};

}  // namespace quarn
