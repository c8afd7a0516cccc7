// The options screen over its real layout: variables into the controls and back, the
// hold of the game, the frame rate.
#include <gtest/gtest.h>

#include "game/ui/controls/button_control.h"
#include "game/ui/menus/moptionshdl.h"
#include "game/ui/menus/mmainhdl.h"
#include "game/ui/controls/slider_control.h"
#include "game/ui/effects/uifx_view.h"
#include "menus_fixture.h"

namespace quarn::test {
namespace {

class menus_options : public menus_fixture_t {
protected:
    menu_options_handler_t *open_options() { return open_row<menu_options_handler_t>(WINDOW_OPTIONS); }
    int64_t slider(int32_t id) { return get<ui_slider_t>(id)->get_value(); }
    bool down(int32_t id) { return get<ui_button_t>(id)->down; }
    bool enabled(int32_t id) { return get<ui_view_t>(id)->is_active(); }
    void toggle(int32_t id) {
        auto *b = get<ui_button_t>(id);
        b->set_down(!b->down);
        act(UI_ACT_ACTIVATE, id, b->down ? 1 : 0);
    }
};

TEST_F(menus_options, variables_set_the_controls) {
    install_ctrl(ctrl_kind_t::MENU);
    struct case_t {
        const char *name, *value;
        int32_t item;
        int64_t slider;  // -1: a button, checked below
    };
    set_var("r_texture_detail", "5");
    set_var("s_sfx_enabled", "0");
    set_var("r_fullscreen", "0");
    set_var("m_sensitivity", "0.33");
    set_var("r_gamma", "3.5");
    set_var("g_grass_density", "0.25");
    set_var("m_invert", "1");
    set_var("g_quality", "2");
    open_options();
    EXPECT_TRUE(down(62)) << "detail 5 is the lowest";
    EXPECT_FALSE(down(60));
    EXPECT_FALSE(down(10));
    EXPECT_FALSE(enabled(20)) << "no volume without sound";
    EXPECT_FALSE(enabled(40)) << "no gamma in a window";
    EXPECT_TRUE(down(31));
    EXPECT_FALSE(down(32));
    EXPECT_EQ(slider(30), 33);
    EXPECT_EQ(slider(40), 200) << "clamped to its range";
    EXPECT_EQ(slider(50), 25);
    // Shown, the controls change nothing: a value past a slider's range stays.
    EXPECT_EQ(var_text("g_quality"), "2");
    EXPECT_EQ(var_text("m_sensitivity"), "0.33");
    EXPECT_EQ(var_text("r_gamma"), "3.5");
    EXPECT_EQ(var_text("g_grass_density"), "0.25");
    EXPECT_EQ(var_text("r_texture_detail"), "5");
    EXPECT_TRUE(get<ui_view_t>(101)->visible) << "stripes over the main menu";
    EXPECT_TRUE(menu()->scene_visible);
}

TEST_F(menus_options, controls_set_the_variables) {
    install_ctrl(ctrl_kind_t::MENU);
    open_options();
    set_var("g_quality", "2");
    toggle(10);
    EXPECT_EQ(var_text("s_sfx_enabled"), "0");
    EXPECT_FALSE(enabled(20));
    EXPECT_EQ(var_text("g_quality"), "-1");
    toggle(10);
    EXPECT_EQ(var_text("s_sfx_enabled"), "1");
    EXPECT_TRUE(enabled(20));

    struct case_t {
        int32_t id;
        int64_t value;
        const char *name, *text;
    };
    const case_t cases[] = {
        {20, 40, "s_sfx_volume", "0.4"},        {30, 150, "m_sensitivity", "1.5"},
        {40, 120, "r_gamma", "1.2"},            {50, 8, "g_grass_density", "0.08"},
        {70, 100, "r_anisotropy_factor", "1"},
    };
    for (const case_t &c : cases) {
        get<ui_slider_t>(c.id)->set_value(c.value, true);
        EXPECT_EQ(var_text(c.name), c.text) << c.id;
    }
    get<ui_button_t>(61)->set_down(true);
    click(61);
    EXPECT_EQ(var_text("r_texture_detail"), "1");
    toggle(31);
    toggle(32);
    EXPECT_EQ(var_text("m_invert"), "1");
    EXPECT_EQ(var_text("m_filter"), "1");
}

// A control the player did not touch changes nothing, whatever the variables hold: a
// value past a slider's range (the grass of quality presets 1 and 2 past the slider's
// 40), a fraction written "1.0", a detail past the radio group. A control moved and put
// back where it showed gives the variable back in its own words, and the quality with
// it; one set to the value its variable holds leaves the text alone. Closing stores
// the settings only when one is not what the screen showed.
TEST_F(menus_options, a_control_the_player_did_not_touch_changes_nothing) {
    install_ctrl(ctrl_kind_t::MENU);
    const struct {
        const char *name, *text;
    } settings[] = {
        {"g_grass_density", "1"},  {"s_sfx_volume", "1.0"}, {"m_sensitivity", "0.333"}, {"r_gamma", "0.83"},
        {"r_texture_detail", "5"}, {"s_sfx_enabled", "1"},  {"m_invert", "0"},          {"g_quality", "2"},
        {"r_fullscreen", "1"},
    };
    for (const auto &v : settings) set_var(v.name, v.text);
    // "ok" shows the main menu again, the options hidden until they open anew.
    open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
    const auto unchanged = [&] {
        for (const auto &v : settings)
            if (var_text(v.name) != v.text) return std::string(v.name) + " is " + var_text(v.name);
        return std::string();
    };
    open_options();
    EXPECT_EQ(slider(50), 40) << "the grass shows at the slider's end";
    EXPECT_EQ(unchanged(), "");
    // Moved and put back: each variable as it was, and the quality.
    for (const int32_t id : {20, 30, 40, 50}) {
        const int64_t shown = slider(id);
        get<ui_slider_t>(id)->set_value(shown == 40 && id == 50 ? 8 : 100 - shown / 2, true);
        EXPECT_NE(unchanged(), "") << id;
        EXPECT_EQ(var_text("g_quality"), "-1") << id;
        get<ui_slider_t>(id)->set_value(shown, true);
        EXPECT_EQ(unchanged(), "") << id;
    }
    toggle(31);
    toggle(31);
    get<ui_button_t>(61)->set_down(true);
    click(61);
    get<ui_button_t>(62)->set_down(true);
    click(62);
    EXPECT_EQ(unchanged(), "");
    click(menu_options_handler_t::BUTTON_OK);
    EXPECT_EQ(process.calls, std::vector<std::string>{"close unchanged"});

    // A change stays one, stored as the screen closes.
    process.calls.clear();
    open_options();
    get<ui_slider_t>(20)->set_value(50, true);
    EXPECT_EQ(var_text("s_sfx_volume"), "0.5");
    click(menu_options_handler_t::BUTTON_OK);
    EXPECT_EQ(process.calls, std::vector<std::string>{"store settings"});
    // Put back where it showed, the text is the player's own.
    set_var("s_sfx_volume", "0.50");
    set_var("g_quality", "1");
    open_options();
    get<ui_slider_t>(20)->set_value(49, true);
    get<ui_slider_t>(20)->set_value(50, true);
    EXPECT_EQ(var_text("s_sfx_volume"), "0.50");
    EXPECT_EQ(var_text("g_quality"), "1");
}

// Switching sound on runs a ghost of the toggle over it, showing the toggle's own text
// as every other effect over an item does.
TEST_F(menus_options, switching_sound_on_runs_a_ghost_of_the_toggles_own_text) {
    install_ctrl(ctrl_kind_t::MENU);
    open_options();
    toggle(10);
    toggle(10);
    auto *sfx = get<ui_button_t>(10);
    ASSERT_TRUE(sfx->down);
    auto *cache = ui_as_group(get<ui_view_t>(9999));
    ASSERT_NE(cache, nullptr);
    std::string ghosts;
    for (uint32_t i = 0; i < cache->child_count(); ++i) {
        auto *v = dynamic_cast<uifx_text_view_t *>(ui_view_of(cache->child_item(i)));
        if (v && !v->is_idle() && std::string(v->effect_name.c_str()) == "uifx.scale.ghost")
            ghosts += std::string("[") + v->text.c_str() + "]";
    }
    EXPECT_NE(std::string(base_handler_t::button_markup(sfx)), "");
    EXPECT_EQ(ghosts, std::string("[") + base_handler_t::button_markup(sfx) + "]");
}

TEST_F(menus_options, in_game_the_screen_holds_the_game_in_pairs) {
    install_ctrl(ctrl_kind_t::HUNT);
    const int32_t impulses = impulse_counter();
    open_options();
    EXPECT_TRUE(process.paused);
    EXPECT_EQ(impulse_counter(), impulses - 1);
    EXPECT_FALSE(get<ui_view_t>(101)->visible);
    EXPECT_TRUE(escape());
    EXPECT_FALSE(window->shown);
    EXPECT_FALSE(process.paused);
    EXPECT_EQ(impulse_counter(), impulses);
    // A second show and hide stay paired.
    menu_screen_handler_t::open(WINDOW_OPTIONS);
    click(menu_options_handler_t::BUTTON_OK);
    EXPECT_EQ(impulse_counter(), impulses);
    // The settings are stored as the screen closes, before the game goes on; nothing
    // was changed here.
    EXPECT_EQ(process.calls,
              (std::vector<std::string>{"pause", "close unchanged", "resume", "pause", "close unchanged", "resume"}));

    // Over the menu "ok" shows the main menu again and lowers the scene.
    install_ctrl(ctrl_kind_t::MENU);
    open_row<menu_main_handler_t>(WINDOW_MAIN_MENU);
    open_options();
    click(menu_options_handler_t::BUTTON_OK);
    EXPECT_EQ(shown_windows(), "menu/main");
    EXPECT_EQ(impulse_counter(), impulses);
}

TEST_F(menus_options, the_frame_rate_counts_frames_over_wall_clock_time) {
    install_ctrl(ctrl_kind_t::MENU);
    auto *options = open_options();
    // The next sample, at least 0.1 s of frames away.
    auto next_sample = [&] {
        const uint32_t before = options->get_sample_count();
        for (int i = 0; i < 10 && options->get_sample_count() == before; ++i) step();
    };
    step(12);
    EXPECT_EQ(options->get_sample_count(), 0u) << "no time measured yet: no sample";
    EXPECT_EQ(shown(80), " ");
    // A slow machine: 4 frames a second of wall time, whatever step the game took.
    process.wall_frame_time = 0.25;
    next_sample();
    EXPECT_EQ(options->get_sample_count(), 1u);
    EXPECT_EQ(shown(80), "4.0");
    process.wall_frame_time = 0.02;
    for (int i = 0; i < 8; ++i) next_sample();
    EXPECT_EQ(options->get_sample_count(), 9u);
    next_sample();
    EXPECT_EQ(shown(80), "40.0") << "(1 + 45 frames) in (0.25 + 45 x 0.02) s, not the mean of 4 and 9 x 50";
    EXPECT_EQ(options->get_sample_count(), 1u) << "restarted from the newest sample";
    next_sample();
    EXPECT_EQ(shown(80), "50.0");
}

}  // namespace
}  // namespace quarn::test
