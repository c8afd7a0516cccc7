// The base screen handler: the idle timer, captions, sounds, pointer shapes, the
// in-game hold of the hunt, effect ids and the item lookup.
#include <gtest/gtest.h>

#include "game/scene/current_ctrl.h"
#include "game/ui/controls/button_control.h"
#include "game/ui/controls/list_control.h"
#include "game/ui/controls/text_control.h"
#include "game/ui/effects/uifx_view.h"
#include "kernel/sound/sound.h"
#include "kernel/sound/sound_unit.h"
#include "outside/qrnshared/ui/ui.h"
#include "screens_fixture.h"

namespace quarn::test {
namespace {

// The tests open small inline layouts, pass actions straight to the screen handler or move the
// pointer, then step frames and check the handler's state. Many effects of an action, such as a
// new caption or a pointer shape, are only noted by the action and carried out by the next frame,
// so the order is open, act, step, check. Reading sounds() also empties its log, while
// effects_done is static and has to be cleared by hand. The fixture's tear-down fails on logged
// errors, so a test that provokes one sets errors_expected.
class base_handler : public screens_fixture_t {
protected:
    // The window "t"/"w": a caption line, a text with a caption, three buttons.
    void open_standard(int cache = 2) {
        // A cache of 0 gives a window without effect views, which the test of the missing cache
        // needs. Button 1 and text 5 serve as "a button" and "no button" in many tests.
        open_screen(
            uifx_cache(cache) + "entity ui.comp.common.text { id: \"999\" coords: \"0 0 1024 20\" }\n"
            "entity ui.test.text { id: \"5\" coords: \"10 700 200 720\" caption: \"Hello\" }\n"
            "entity ui.comp.button { id: \"1\" coords: \"10 600 100 630\" n_zml: \"one\" }\n"
            "entity ui.comp.button { id: \"2\" coords: \"10 550 100 580\" n_zml: \"two\" }\n"
            "entity ui.comp.button { id: \"3\" coords: \"10 500 100 530\" n_zml: \"three\" }\n");
        // ASSERT_NE returns from the enclosing function without a value, so this helper has to
        // stay void.
        ASSERT_NE(screen, nullptr);
    }
    // Hands the action straight to the handler, as the window does.
    bool act(uint32_t type, int32_t id = -1, ui_act_param_t p = {}) {
        // The id -1 stands for the window itself. The parameter block is taken by value, so
        // nothing the handler writes into it reaches the caller's copy.
        ui_view_t *view = id == -1 ? window : get<ui_view_t>(id);
        return screen->handle(view, type, &p);
    }
    static ui_act_param_t at(float x, float y) {
        ui_act_param_t p;
        p.x = x;
        p.y = y;
        return p;
    }
    std::string caption() {
        auto *line = get<ui_common_text_t>(999);
        return line ? line->value.c_str() : "<none>";
    }
};

TEST_F(base_handler, the_idle_timer_counts_frames_and_restarts_on_use) {
    open_standard();
    EXPECT_FLOAT_EQ(screen->get_idle_time(), base_handler_t::IDLE_AT_SHOW) << "shown at insert";
    step(5);
    // Showing the window starts the timer at 1.01, not at 0, and each frame adds FRAME. The
    // tolerance takes up the rounding of the repeated float additions.
    EXPECT_NEAR(screen->get_idle_time(), 1.01f + 5 * FRAME, 1e-5f);

    struct move_t {
        float x, y;
        bool resets;
    };
    // The first move only marks where the pointer is; a move counts once the way from
    // that mark is more than 10 units (|dx| + |dy|), and the mark starts anew there.
    const move_t moves[] = {{100.0f, 100.0f, false}, {105.0f, 105.0f, false}, {95.0f, 100.0f, false},
                            {105.01f, 105.0f, true}, {110.0f, 110.0f, false}, {100.0f, 100.0f, true}};
    // Traced from the mark (100, 100): to (105, 105) is 5 + 5 = 10, not more than 10; to (95, 100)
    // is 5; to (105.01, 105) is 10.01, which resets and moves the mark there. From the new mark
    // (110, 110) is 9.99 away and (100, 100) is 10.01, which resets again.
    for (const move_t &m : moves) {
        // A frame before each move lifts the timer above 0; right after a reset, a second reset
        // could not be told from a move that is ignored.
        step();
        const float before = screen->get_idle_time();
        ASSERT_GT(before, 0.0f);
        act(UI_ACT_POINTER_MOVE, -1, at(m.x, m.y));
        if (m.resets) EXPECT_EQ(screen->get_idle_time(), 0.0f) << m.x << " " << m.y;
        else EXPECT_EQ(screen->get_idle_time(), before) << m.x << " " << m.y;
    }

    // The casts give both list elements one type, which the braced list in a range-for needs.
    for (uint32_t type : {uint32_t(UI_ACT_KEY_UP), uint32_t(UI_ACT_BUTTON_UP)}) {
        step();
        act(type);
        EXPECT_EQ(screen->get_idle_time(), 0.0f) << type;
    }
    // Presses are no use yet: only releases count.
    step();
    act(UI_ACT_KEY_DOWN);
    act(UI_ACT_BUTTON_DOWN);
    // The button release above left the timer at 0, so exactly one frame's worth shows that
    // neither press reset it.
    EXPECT_NEAR(screen->get_idle_time(), FRAME, 1e-6f);

    ui_whide(window_item);
    // The action goes to the handler directly, not through the window, so it is the handler itself
    // that has to turn it down while its window is hidden.
    act(UI_ACT_KEY_UP);
    EXPECT_NEAR(screen->get_idle_time(), FRAME, 1e-6f) << "a hidden window hears nothing";
    ui_wshow(window_item);
    // Showing the window again sets the start value anew; the time counted before the hide is not
    // carried on.
    EXPECT_FLOAT_EQ(screen->get_idle_time(), 1.01f);
}

TEST_F(base_handler, captions_follow_the_pointer_over_views_and_list_items) {
    open_screen(
        "entity ui.comp.common.text { id: \"999\" coords: \"0 0 1024 20\" }\n"
        "entity ui.test.text { id: \"5\" coords: \"10 700 200 720\" caption: \"Hello\" }\n"
        "entity ui.test.text { id: \"6\" coords: \"10 600 200 620\" }\n"
        "entity ui.test.text { id: \"7\" coords: \"10 500 200 520\" }\n");
    // Blank means a single space here, not an empty string; the checks below depend on the
    // difference.
    EXPECT_EQ(caption(), " ") << "the window starts with a blank caption";

    act(UI_ACT_POINTER_ENTER, 5);
    EXPECT_EQ(caption(), " ") << "written by the next frame";
    step();
    EXPECT_EQ(caption(), "Hello");
    // View 6 has no caption, so neither its enter nor its leave may touch the text that view 5 put
    // there.
    act(UI_ACT_POINTER_ENTER, 6);
    act(UI_ACT_POINTER_LEAVE, 6);
    step();
    EXPECT_EQ(caption(), "Hello") << "a view without caption leaves the line alone";
    act(UI_ACT_POINTER_LEAVE, 5);
    // No step comes before this check: a leave blanks the line at once, whereas an enter waits for
    // the next frame.
    EXPECT_EQ(caption(), " ");

    // List items: the handler tells their captions.
    ui_list_item_t row;
    row.text = "Row three";
    ui_act_param_t p;
    // The block holds only a pointer to the row, so the row must outlive each act() that passes
    // it.
    p.item = &row;
    act(UI_ACT_LIST_ENTER, 7, p);
    step();
    EXPECT_EQ(caption(), "Row three");
    // The item caption belongs to the view that reported the enter, here 7, so a leave from view 6
    // must not clear it.
    act(UI_ACT_LIST_LEAVE, 6, p);
    EXPECT_EQ(caption(), "Row three") << "another view's leave";
    act(UI_ACT_LIST_LEAVE, 7, p);
    EXPECT_EQ(caption(), " ");
    row.text = "";
    act(UI_ACT_LIST_ENTER, 7, p);
    step();
    EXPECT_EQ(caption(), " ") << "no caption for that item";

    // Hidden while the pointer is over a view with a caption (the main menu's attract
    // loop opening the high scores): the caption goes with the view under the
    // pointer, and shown again the window names no view the pointer has left.
    pointer(100.0f, 710.0f);
    // The point (100, 710) lies inside view 5, so here the enter comes from real pointer tracking
    // and not from act().
    step();
    EXPECT_EQ(caption(), "Hello");
    ui_whide(window_item);
    pointer(500.0f, 300.0f);
    // The pointer went to (500, 300), which is over none of the views, while the window was
    // hidden. The handler must not depend on a leave action to forget view 5.
    step();
    ui_wshow(window_item);
    step();
    EXPECT_EQ(caption(), " ");
}

TEST_F(base_handler, a_screen_without_caption_line_shows_none_and_logs_nothing) {
    open_screen("entity ui.test.text { id: \"5\" coords: \"10 700 200 720\" caption: \"Hello\" }\n");
    act(UI_ACT_POINTER_ENTER, 5);
    step(2);
    EXPECT_STREQ(screen->get_caption_text(), "Hello");
    act(UI_ACT_POINTER_LEAVE, 5);
    step();
    // The fixture's tear-down checks that no error was logged.
}

TEST_F(base_handler, clicks_sound_unless_silent_and_sounding_ids_sound_again) {
    open_standard();
    EXPECT_EQ(sounds(), "");
    // Id 2 is silent alone, while id 3 is put in both sets, with the silent call made before and
    // after the sounding one, to show that the order does not matter.
    screen->add_silent_id(2);
    screen->add_silent_id(3);
    screen->add_sounding_id(3);
    screen->add_silent_id(3);  // stays sounding
    for (int32_t id : {1, 2, 3}) act(UI_ACT_ACTIVATE, id);
    EXPECT_EQ(sounds(), "/sound/ui/accept.ogg 0.5 | /sound/ui/accept.ogg 0.5") << "1 and 3, not 2";
    // Both queries answer true for id 3: sounding does not remove the silent mark, it outranks it
    // when a click is played.
    EXPECT_TRUE(screen->is_silent_id(3));
    EXPECT_TRUE(screen->is_sounding_id(3));

    // Id 2 is used because its clicks were just shown to be silent, so the sound must come from
    // the list choice.
    act(UI_ACT_LIST_SELECT, 2);
    EXPECT_EQ(sounds(), "/sound/ui/accept.ogg 0.5") << "a list choice always sounds";

    act(UI_ACT_POINTER_ENTER, 5);
    EXPECT_EQ(sounds(), "") << "no button";
    act(UI_ACT_POINTER_ENTER, 1);
    EXPECT_EQ(sounds(), "/sound/ui/focus.ogg 0.5");
}

TEST_F(base_handler, a_sound_that_cannot_be_made_is_skipped) {
    open_standard();
    snd_stop();  // no unit system for sounds: the one-shot is null
    messages.clear();
    act(UI_ACT_ACTIVATE, 1);
    // The failed sound has to leave a message, and the handler has to get through the click
    // without one to play.
    ASSERT_FALSE(messages.entries().empty());
    errors_expected = true;
    // Starts the sound system that was stopped above again, devices included, so that it is
    // running when the test ends.
    snd_start(&unit_system_t::get_default()->get_bank(), unit_system_t::get_default());
    ASSERT_TRUE(snd_init_devices());
}

TEST_F(base_handler, the_pointer_shape_shows_its_group_once_a_pointer_layer_exists) {
    // The layout has to be in place before ui_pinsert asks for its path. Groups 1, 2 and 3 are the
    // pictures for the normal, active and link shapes.
    layout("/ui/pointer/test.esc",
           "entity ui.window { coords: \"0 0 32 32\"\n"
           "  entity ui.comp.group { id: \"1\" entity ui.test.text { id: \"11\" coords: \"0 0 32 32\" } }\n"
           "  entity ui.comp.group { id: \"2\" entity ui.test.text { id: \"12\" coords: \"0 0 32 32\" } }\n"
           "  entity ui.comp.group { id: \"3\" entity ui.test.text { id: \"13\" coords: \"0 0 32 32\" } }\n"
           "}\n");
    open_standard();
    step();
    // A requested shape stays pending until a frame can apply it, so the request made before the
    // layer exists is not lost.
    EXPECT_EQ(screen->get_pointer_state(), base_handler_t::POINTER_NORMAL) << "no pointer layer: kept";

    ASSERT_EQ(ui_pinsert("/ui/pointer/test.esc"), 0);
    ui_view_t *pointer = ui_view_of(ui_pget(0));
    auto group = [&](int32_t id) { return ui_view_of(find_item_by_id(pointer, id)); };
    auto shown = [&]() {
        // One digit for each group in the order of the ids: "010" means that only group 2 is
        // visible.
        std::string s;
        for (int32_t i = 1; i <= 3; ++i) s += group(i)->visible ? "1" : "0";
        return s;
    };
    step();
    EXPECT_EQ(shown(), "100");
    // NONE means that nothing is pending. Once applied, the shape stays on screen and the
    // following frames leave the groups alone.
    EXPECT_EQ(screen->get_pointer_state(), base_handler_t::POINTER_NONE) << "applied once";

    act(UI_ACT_POINTER_ENTER, 1);
    EXPECT_EQ(screen->get_pointer_state(), base_handler_t::POINTER_ACTIVE);
    step();
    EXPECT_EQ(shown(), "010");
    screen->set_pointer_state(base_handler_t::POINTER_LINK);
    step();
    EXPECT_EQ(shown(), "001");
    act(UI_ACT_POINTER_LEAVE, 5);
    step();
    EXPECT_EQ(shown(), "001") << "leaving a view that is no button keeps the shape";
    act(UI_ACT_POINTER_LEAVE, 1);
    step();
    EXPECT_EQ(shown(), "100");
    // Entering button 1 played a focus sound that is of no interest here; reading the log discards
    // it.
    sounds();
}

TEST_F(base_handler, a_pointer_layer_without_its_groups_keeps_the_state_and_the_frame_waits) {
    layout("/ui/pointer/test.esc",
           "entity ui.window { coords: \"0 0 32 32\"\n"
           "  entity ui.comp.group { id: \"1\" }\n"
           "  entity ui.comp.group { id: \"3\" }\n"
           "}\n");
    // Group 2 is absent from this layer, so no shape can be applied completely. Unlike in the test
    // before, the layer is there when the screen opens.
    ASSERT_EQ(ui_pinsert("/ui/pointer/test.esc"), 0);
    open_standard();
    const float idle = screen->get_idle_time();
    // As errors_expected stays unset, the missing group must not be logged as an error in any of
    // these frames.
    step(3);
    EXPECT_EQ(screen->get_pointer_state(), base_handler_t::POINTER_NORMAL) << "tried again every frame";
    EXPECT_EQ(screen->get_idle_time(), idle) << "the rest of the frame is skipped";
    ui_view_t *pointer = ui_view_of(ui_pget(0));
    // The normal shape would hide group 3. That it is still visible shows that the groups are
    // looked up before the first one is changed.
    EXPECT_TRUE(ui_view_of(find_item_by_id(pointer, 3))->visible) << "nothing half done";
}

TEST_F(base_handler, in_game_dialogs_hold_a_hunt_and_give_it_back) {
    layout("/ui/pointer/test.esc", "entity ui.window { coords: \"0 0 32 32\" }\n");
    ASSERT_EQ(ui_pinsert("/ui/pointer/test.esc"), 0);
    sound_u *game_sound = _snd_create("/sound/test/loop.ogg", 0, base_handler_t::SOUND_TAG_GAME);
    ASSERT_NE(game_sound, nullptr);
    // With its own tag current the game sound is not muted, so the flag checked below shows the
    // change to another tag and back.
    snd_set_current_tag(base_handler_t::SOUND_TAG_GAME);
    // Taken before the first show; the counter is compared with this value throughout, so one
    // impulse too many taken or returned shows up.
    const int32_t impulses = impulse_counter();

    struct case_t {
        ctrl_kind_t kind;
        bool holds;
    };
    for (const case_t &c : {case_t{ctrl_kind_t::HUNT, true}, case_t{ctrl_kind_t::MENU, false},
                            case_t{ctrl_kind_t::OTHER, false}}) {
        install_ctrl(c.kind);
        process.calls.clear();
        open_standard();
        // Hides the window that was just opened, so that show_in_game has a real show to do, which
        // the idle time of 1.01 then confirms.
        ui_whide(window_item);
        screen->show_in_game();
        EXPECT_EQ(screen->holds_game(), c.holds);
        EXPECT_FLOAT_EQ(screen->get_idle_time(), 1.01f) << "the base show ran";
        EXPECT_EQ(process.paused, c.holds);
        EXPECT_EQ(game_sound->has_flag(sound_u::MUTED), c.holds) << "sound tag 20 while held";
        EXPECT_EQ(ui_pindex(), c.holds ? 0 : -1);
        EXPECT_EQ(impulse_counter(), impulses - (c.holds ? 1 : 0));
        // The hold is not counted: a second show leaves the counter at one below the start, not
        // two, and a single hide is enough to end it.
        screen->show_in_game();
        EXPECT_EQ(impulse_counter(), impulses - (c.holds ? 1 : 0)) << "a second show takes nothing more";

        screen->hide_in_game();
        EXPECT_FALSE(process.paused);
        EXPECT_FALSE(game_sound->has_flag(sound_u::MUTED));
        EXPECT_EQ(ui_pindex(), -1);
        EXPECT_EQ(impulse_counter(), impulses);
        screen->hide_in_game();
        EXPECT_EQ(impulse_counter(), impulses) << "a second hide gives nothing back";
        const std::vector<std::string> held = {"pause", "resume"};
        // Two shows and two hides must come down to one pause and one resume, in that order, and
        // to no call at all without a hunt.
        EXPECT_EQ(process.calls, c.holds ? held : std::vector<std::string>());
        ui_wremove(window_item);
    }

    // The hunt ends while the dialog is up: the hide still gives back what it took.
    install_ctrl(ctrl_kind_t::HUNT);
    open_standard();
    screen->show_in_game();
    // The handler has to go by what it took at the show and not by the current controller, or the
    // game would stay paused with an impulse missing.
    install_ctrl(ctrl_kind_t::MENU);
    screen->hide_in_game();
    EXPECT_EQ(impulse_counter(), impulses);
    EXPECT_FALSE(process.paused);
    game_sound->destroy();
}

TEST_F(base_handler, effect_ends_report_the_callers_id) {
    // The id 4294967295 is 2^32 - 1, which reads as -1 in a signed 32-bit integer.
    open_screen(
        "entity ui.test.text { id: \"10000\" coords: \"0 0 10 10\" }\n"
        "entity ui.test.text { id: \"10005\" coords: \"0 0 10 10\" }\n"
        "entity ui.test.text { id: \"7\" coords: \"0 0 10 10\" }\n"
        "entity ui.test.text { id: \"4294967295\" coords: \"0 0 10 10\" }\n"
        "entity ui.test.text { id: \"20000\" coords: \"0 0 10 10\" }\n");
    ASSERT_NE(screen, nullptr);
    auto *group = ui_as_group(window);
    for (uint32_t i = 0; i < group->child_count(); ++i) {
        ui_view_t *view = ui_view_of(group->child_item(i));
        ui_act_param_t p;
        // Calls each view's own action, so the report takes the way from the view to the handler
        // instead of the shortcut through act().
        view->action(view, UI_ACT_EFFECT_DONE, &p);
    }
    // Effects of the cache carry 10000 + the caller's id: 10000 is the caller's 0.
    // Views a layout places keep their own small ids; -1 is never reported.
    EXPECT_EQ(test_screen_handler_t::effects_done, (std::vector<int32_t>{0, 5, 7, 10000}));
}

// The state of a cache view: "id layer effect_name" while it has work, "-" idle.
std::string cache_view(base_handler_t *screen, uifx_text_view_t *v) {
    (void)screen;
    if (v->is_idle()) return "-";
    return std::to_string(v->id) + " " + std::to_string(v->layer) + " " + v->effect_name.c_str();
}

TEST_F(base_handler, effects_run_in_the_first_idle_cache_view_and_report_the_callers_id) {
    load_effects();
    open_screen(uifx_cache(2) + "entity ui.test.text { id: \"5\" coords: \"10 700 200 720\" }\n");
    ASSERT_EQ(screen->get_uifx_cache_size(), 2u);
    uifx_text_view_t *a = get<uifx_text_view_t>(9000), *b = get<uifx_text_view_t>(9001);
    EXPECT_TRUE(screen->uifx_idle());

    // The fields run left, right, top, bottom, while coords in a layout run left, bottom, right,
    // top. This is the rectangle of view 5, "10 700 200 720".
    const ui_rect_t r{10.0f, 200.0f, 720.0f, 700.0f};
    screen->run_uifx(r, "Hi", "uifx.test.short", 3, 0);
    // No frame has passed since the first request, so its view has not started yet; it must
    // already count as taken, or this request would overwrite it.
    screen->run_uifx(r, "Ho", "uifx.test.short", 4, 6);
    EXPECT_EQ(cache_view(screen, a), "10000 3 uifx.test.short") << "id 0 carries 10000";
    EXPECT_EQ(cache_view(screen, b), "10006 4 uifx.test.short") << "the first view's start is pending";
    EXPECT_TRUE(a->rect == r);
    EXPECT_STREQ(b->text.c_str(), "Ho");
    screen->run_uifx(r, "Full", "uifx.test.short", 5, 7);
    EXPECT_STREQ(b->text.c_str(), "Ho") << "a full cache drops the request";
    EXPECT_FALSE(screen->uifx_idle());

    step(10);
    EXPECT_TRUE(screen->uifx_idle());
    // The dropped request had the id 7, and its absence here shows that it was not queued for
    // later either.
    EXPECT_EQ(test_screen_handler_t::effects_done, (std::vector<int32_t>{0, 6}));
    // Parking takes a frame of its own after the effect has ended.
    step();
    EXPECT_TRUE(a->rect == ui_rect_t{}) << "idle views are parked";

    // No id: the end is not reported; a stop ends only the views of its id.
    test_screen_handler_t::effects_done.clear();
    screen->run_uifx(r, "x", "uifx.test.short", 1, -1);
    screen->run_uifx(r, "y", "uifx.test.short", 1, 2);
    // The id -1 is stored unchanged; adding 10000 would make it 9999, which would be reported as a
    // caller's id.
    EXPECT_EQ(a->id, -1);
    step();
    screen->stop_uifx(2);
    EXPECT_TRUE(b->is_idle());
    EXPECT_FALSE(a->is_idle());
    step(10);
    // Neither the stopped effect with id 2 nor the finished one without an id is reported: a stop
    // is not an end.
    EXPECT_TRUE(test_screen_handler_t::effects_done.empty());
    screen->run_uifx(r, "x", "uifx.test.short", 1, 8);
    screen->run_uifx(r, "y", "uifx.test.short", 1, 9);
    // Here -1 means every view, whatever its id; the effects 8 and 9 both stop.
    screen->stop_uifx(-1);
    EXPECT_TRUE(screen->uifx_idle());
}

TEST_F(base_handler, without_a_cache_effects_are_logged_and_the_screen_works_on) {
    load_effects();
    open_standard(0);
    EXPECT_EQ(screen->get_uifx_cache_size(), 0u);
    errors_expected = true;
    // Emptied just before the call, so that the count of one and entries()[0] refer to this
    // request.
    messages.clear();
    screen->run_uifx(ui_rect_t{}, "x", "uifx.test.short", 0, 1);
    ASSERT_EQ(messages.entries().size(), 1u);
    EXPECT_NE(messages.entries()[0].text.find("UIFX not available - missing UIFX cache (9999)"), std::string::npos)
        << messages.entries()[0].text;
    // With no views there is nothing running, so code that waits for the effects to finish is not
    // held up.
    EXPECT_TRUE(screen->uifx_idle());
}

TEST_F(base_handler, a_button_under_the_pointer_gets_the_focus_effect_of_its_look) {
    load_effects();
    open_screen(uifx_cache(1) +
                "entity ui.comp.button { id: \"1\" layer: \"4\" coords: \"10 600 100 630\" n_zml: \"one\" p_zml: \"ONE\" }\n"
                "entity ui.comp.button { id: \"2\" coords: \"10 550 100 580\" n_zml: \"two\" p_zml: \"TWO\"\n"
                "  button_type: \"check\" }\n");
    uifx_text_view_t *fx = get<uifx_text_view_t>(9000);
    act(UI_ACT_POINTER_ENTER, 1);
    // The effect takes the button's layer less one, 4 - 1 = 3, and has no id, so its end reaches
    // no caller.
    EXPECT_EQ(cache_view(screen, fx), "-1 3 uifx.button.focus");
    EXPECT_STREQ(fx->text.c_str(), "one");
    EXPECT_TRUE(fx->rect == get<ui_view_t>(1)->rect);
    // The cache has a single view. Without this stop it would still be busy and the request for
    // button 2 would be dropped.
    screen->stop_uifx(-1);
    get<ui_button_t>(2)->down = true;
    act(UI_ACT_POINTER_ENTER, 2);
    EXPECT_STREQ(fx->text.c_str(), "TWO") << "a check button that is down shows its pressed look";
    step(40);
    EXPECT_TRUE(test_screen_handler_t::effects_done.empty());
    sounds();
}

TEST_F(base_handler, each_pointer_shape_runs_its_own_effect) {
    load_effects();
    std::string groups;
    // The effect view 100 + i goes with group i, so shape 2 shows group 2 and runs view 102.
    for (int i = 1; i <= 3; ++i)
        groups += "  entity ui.comp.group { id: \"" + std::to_string(i) + "\" }\n  entity ui.comp.uifx.text { id: \"" +
                  std::to_string(100 + i) + "\" coords: \"0 0 32 32\" text: \"*\" effect_name: \"uifx.button.focus\" }\n";
    layout("/ui/pointer/test.esc", "entity ui.window { coords: \"0 0 32 32\"\n" + groups + "}\n");
    ASSERT_EQ(ui_pinsert("/ui/pointer/test.esc"), 0);
    open_standard();
    ui_view_t *pointer = ui_view_of(ui_pget(0));
    auto running = [&]() {
        std::string s;
        for (int32_t i = 1; i <= 3; ++i)
            s += dynamic_cast<uifx_text_view_t *>(ui_view_of(find_item_by_id(pointer, 100 + i)))->is_idle() ? "0" : "1";
        return s;
    };
    step();
    // All three views name an effect in the layout, yet only the one of the current shape may run;
    // a change of shape also stops the one before.
    EXPECT_EQ(running(), "100");
    act(UI_ACT_POINTER_ENTER, 1);
    step();
    EXPECT_EQ(running(), "010");
    screen->set_pointer_state(base_handler_t::POINTER_LINK);
    step();
    EXPECT_EQ(running(), "001");
    sounds();
}

TEST_F(base_handler, a_missing_item_is_logged_once_and_skipped) {
    open_standard();
    errors_expected = true;
    messages.clear();
    EXPECT_EQ(screen->ui_item(42), nullptr);
    EXPECT_EQ(screen->ui_item(42), nullptr);
    EXPECT_FALSE(screen->show_item(42, true));
    EXPECT_FALSE(screen->set_item_value(43, "value", "x"));
    EXPECT_EQ(screen->ui_get<ui_list_t>(1), nullptr) << "a button is no list";
    EXPECT_NE(screen->ui_get<ui_button_t>(1), nullptr);
    std::vector<std::string> errors;
    // Item 42 is asked for three times, by two different calls, but gives one error. Item 1 exists
    // and is logged for its class, and the lookup with the right class still succeeds.
    for (const auto &e : messages.entries())
        if (e.type == message_t::ERROR) errors.push_back(e.text);
    EXPECT_EQ(errors, (std::vector<std::string>{"[ui] '/ui/w.esc': no item 42 for ui.test.screen",
                                                "[ui] '/ui/w.esc': no item 43 for ui.test.screen",
                                                "[ui] '/ui/w.esc': item 1 for ui.test.screen is of another class"}));
    EXPECT_STREQ(screen->get_name(), "w") << "named after its window";
}

TEST_F(base_handler, a_handler_without_window_answers_false) {
    // Built without a window, so each call has to cope with having no layout to search and no view
    // to act on.
    test_screen_handler_t loose;
    ui_act_param_t p;
    EXPECT_FALSE(loose.handle(nullptr, UI_ACT_KEY_UP, &p));
    EXPECT_EQ(loose.get_idle_time(), base_handler_t::IDLE_AT_CONSTRUCTION);
    errors_expected = true;
    EXPECT_EQ(loose.ui_item(3), nullptr);
}

}  // namespace
}  // namespace quarn::test
