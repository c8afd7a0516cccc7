/*
 * Drives the input front-end with a scripted device, or with window events, and checks the
 * triggers, impulses, commands and key records that result. Each list given to device.frame is
 * what one inp_frame reads. The frame updates the triggers, and a trigger that is bound then feeds
 * an impulse or runs a console command. The device has to be in the device table before
 * inp_init_input picks it, and input has to be active with impulses handled before bindings take
 * full effect; use_device does this in the right order. Later tests cover focus changes,
 * joysticks, and storing and restoring bindings.
 */
#include "kernel/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/console/commands.h"
#include "kernel/console/cvars.h"
#include "kernel/hw_devices.h"
#include "kernel/input/inp_state.h"
#include "kernel/oswindow.h"
#include "kernel_fixture.h"
#include "outside/ctlbase/ctlbase.h"
#include "outside/qrnshared/def_pool.h"
#include "qrncore/system/dl_lib.h"
#include "scripted_input_device.h"
#include "support/message_capture.h"

namespace quarn::test {
namespace {

using dev = scripted_input_device_t;

// Impulse codes of the imaginary game in these tests. Bindings refer to them through the names in
// the table below.
constexpr int FORWARD = 100, MLEFT = 110, MRIGHT = 111, MLOOKUP = 112, MLOOKDOWN = 113, FIRE = 130, RELOAD = 131;

// The entry with a null name ends the table. The entries for -3 and 255 lie outside the valid
// codes and are there to show that such entries are skipped while the others are still named.
const inp_impulse_name_t game_impulses[] = {
    {FORWARD, "forward"}, {MLEFT, "mleft"},     {MRIGHT, "mright"},      {MLOOKUP, "mlookup"},
    {MLOOKDOWN, "mlookdown"}, {FIRE, "weap_fire"}, {RELOAD, "weap_reload"}, {-3, "below"},
    {255, "above"},       {0, nullptr}};

// Runs of the command "count"; its first word after the name is remembered too.
int count_runs = 0;
std::string count_word;
int cmd_count(const cmd_context_t *c) {
    ++count_runs;
    count_word = c->argc() > 1 ? c->argv(1) : "";
    return cmd_t::DONE;
}
// A static object, so it is still there whenever a binding runs it. The fixture registers it
// before each test and takes it out afterwards.
cmd_t count_command("count", cmd_count);

// The front-end started as at boot, with the input layer bound to this program (as
// the plug-in's device reaches the kernel) and a command that counts its runs.
class input_front_end : public kernel_fixture_t {
protected:
    // The input layer is bound before inp_start, and the counter is reset because it is a global
    // that the previous test may have changed.
    void SetUp() override {
        kernel_fixture_t::SetUp();
        ctlbase_init(dl_lib_t::get_main_handle());
        cmd_register_command(&count_command);
        count_runs = 0;
        inp_start();
    }
    // The scripted device is a member of the fixture, so it still exists when the loop takes it
    // out of the table. The input layer's binding was made before inp_start and is undone after
    // inp_stop.
    void TearDown() override {
        kernel_fixture_t::TearDown();
        inp_stop();
        cmd_unregister_command(&count_command);
        while (hw_device_count() > 0) hw_device_remove(hw_device_get(0));
        ctlbase_shutdown();
    }

    // The scripted device registered and picked, input active, impulses handled.
    dev &use_device(int joysticks = 0) {
        // Set before the device is picked, because the selection of joysticks is checked against
        // this count while input is initialised.
        device.joystick_count = joysticks;
        hw_device_insert(&device);
        inp_init_input(game_impulses);
        EXPECT_EQ(inp_current_device(), &device);
        inp_set_active(true);
        // This is a counter and not a switch: a call with true raises it and a call with false
        // lowers it. One call here means that a single call with false is enough to stop the
        // handling.
        inp_handle_impulses(true);
        // Drops the calls made during the set-up, so a test that compares the list sees only what
        // it caused itself.
        device.calls.clear();
        return device;
    }
    static inp_trigger_t *trigger(const char *name) {
        inp_trigger_t *t = _inp_get_trigger_name(name);
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    // Fails the test when the line is not executed. A command that rejects its arguments still
    // counts as executed, so that has to be checked through the messages.
    static void run(const std::string &line) { EXPECT_TRUE(cmd_execute(line.c_str())) << line; }
    static bool read_pool(def_pool_t &pool, const char *text) {
        return pool.read_text(text, strlen(text), "/test/bindings.def");
    }

    dev device;
    message_capture_t messages;
};

// Covers what inp_start must leave behind: the stored variables with their defaults, the binding
// commands, and a table in which every trigger has its code and, where it has a name, can be found
// by it.
TEST_F(input_front_end, boot_registers_the_console_and_names_every_trigger) {
    for (const char *name : {"m_sensitivity", "m_invert", "i_device", "i_joystick1", "i_joystick2", "i_feedback",
                             "i_deadzone", "i_force_gain", "m_filter"}) {
        ASSERT_NE(cvar_get(name), nullptr) << name;
        EXPECT_TRUE(cvar_get(name)->stored) << name;
    }
    EXPECT_STREQ(cvar_get("m_sensitivity")->get_text(), "0.33");
    EXPECT_STREQ(cvar_get("i_device")->get_text(), "inpdev");
    for (const char *name : {"bind_imp", "unbind_imp", "bind_cmd", "unbind_cmd", "imp_alias"})
        EXPECT_NE(cmd_get(name), nullptr) << name;

    struct case_t {
        int code;
        const char *name;
        const char *display;
    };
    // Keys without a name of their own are named after their code in hexadecimal: 86 is 0x56, so
    // it is "x56" and "User Key 56", and 255 is "xff". Code 272 has neither name nor display text,
    // which is a valid entry too.
    for (const case_t &c : {case_t{0, "reserved", "Reserved"}, {16, "q", "Q"}, {43, "bslash", "Backslash"},
                            {69, "pause", "Pause"}, {86, "x56", "User Key 56"}, {197, "numlock", "NumLock"},
                            {255, "xff", "User Key ff"}, {262, "mouse1", "Mouse 1"}, {272, "", ""},
                            {296, "js_down", "Joy Down"}, {316, "js2_down", "Joy2 Down"}, {332, "js10", "Joystick10"}}) {
        const inp_trigger_t *t = _inp_get_trigger_code(c.code);
        ASSERT_NE(t, nullptr) << c.code;
        EXPECT_EQ(t->code, c.code);
        EXPECT_STREQ(t->name, c.name) << c.code;
        EXPECT_STREQ(t->display, c.display) << c.code;
        // An empty name cannot be looked up, since the lookup answers null for it, so the way back
        // from name to trigger is checked only for named ones.
        if (c.name[0]) {
            EXPECT_EQ(_inp_get_trigger_name(c.name), t) << c.name;
        }
    }
    // Looking up every name has to lead back to the same trigger, which also proves that no two
    // triggers share a name.
    int named = 0, user_keys = 0;
    for (int code = 0; code < INP_TRIGGER_COUNT; ++code) {
        const inp_trigger_t *t = _inp_get_trigger_code(code);
        if (t->name[0]) {
            ++named;
            EXPECT_EQ(_inp_get_trigger_name(t->name), t) << t->name;
        }
        if (strncmp(t->display, "User Key ", 9) == 0) ++user_keys;
    }
    EXPECT_EQ(named, 316);
    EXPECT_EQ(user_keys, 151);
    // Names are compared without regard to case.
    EXPECT_EQ(_inp_get_trigger_name("LShift"), _inp_get_trigger_code(42));
    for (const char *bad : {"", "nosuchtrigger", "a_name_longer_than_fifteen"}) EXPECT_EQ(_inp_get_trigger_name(bad), nullptr);
    EXPECT_EQ(_inp_get_trigger_name(nullptr), nullptr);
}

// Codes come from devices, the console and the game, so every entry point has to check both ends
// of its range. Each call here must give its failure value and leave the state alone.
TEST_F(input_front_end, negative_trigger_and_impulse_codes_are_refused_everywhere) {
    use_device(2);
    // INP_TRIGGER_COUNT is the first code past the end; the last valid one is one less.
    for (int code : {-1, -333, INT32_MIN, INP_TRIGGER_COUNT}) EXPECT_EQ(_inp_get_trigger_code(code), nullptr) << code;
    for (int code : {-1, INT32_MIN, INP_IMPULSE_COUNT}) {
        EXPECT_EQ(_inp_get_impulse_code(code), nullptr) << code;
        EXPECT_EQ(inp_impulse_value(code), 0.0f);
        EXPECT_FALSE(inp_impulse_is_activated(code));
    }
    // The game's table named neither -3 nor 255.
    EXPECT_EQ(_inp_get_impulse_name("below"), nullptr);
    EXPECT_EQ(_inp_get_impulse_name("above"), nullptr);
    // Events with negative codes, buttons and joysticks change nothing.
    device.frame({dev::key(-5, true), dev::button(-1, true), dev::joy_button(-1, 0, true), dev::joy_button(0, -2, true),
                  dev::joy_axis(-1, 0, 100.0f), dev::joy_axis(0, -7, 100.0f)});
    inp_frame();
    for (int code = 0; code < INP_TRIGGER_COUNT; ++code) EXPECT_FALSE(_inp_get_trigger_code(code)->down) << code;
    // Joystick device codes below 323 (negative included) and past the count.
    for (int code : {-1, 322, INP_JOYSTICK_1 + 2}) {
        // Each function has its own answer for a code that names no joystick: -1 for the dead zone
        // and for the effect, true for stopping, false for the name. For the real joystick further
        // down, inp_force_stop answers false, so the meaning of true differs from that of the
        // other calls.
        EXPECT_EQ(inp_joy_get_dead_zone(code, 0), -1.0f) << code;
        EXPECT_EQ(inp_force_create(code, 2), -1) << code;
        EXPECT_TRUE(inp_force_stop(code, 0)) << code;
        char name[32];
        EXPECT_FALSE(inp_joy_get_name(code, name, sizeof name)) << code;
    }
    EXPECT_EQ(inp_joy_get_dead_zone(INP_JOYSTICK_1 + 1, 0), 0.25f);
    // The code minus INP_JOYSTICK_1 is the device's own joystick number, here 1, as the recorded
    // "force create 1 2" shows. The 7 that comes back is the effect's handle, which the stop call
    // passes on to the device.
    EXPECT_EQ(inp_force_create(INP_JOYSTICK_1 + 1, 2), 7);
    EXPECT_FALSE(inp_force_stop(INP_JOYSTICK_1 + 1, 7));
    EXPECT_EQ(device.count("force create 1 2"), 1);
    EXPECT_EQ(device.count("force stop 1 7"), 1);
    run("imp_alias -1 minus");
    EXPECT_TRUE(messages.contains("imp_alias: Unknown impulse"));
    // A negative selection selects nothing: the joystick's buttons drive no trigger.
    EXPECT_TRUE(inp_joy_switch(-7, INP_JOYSTICK_1 - 323));
    device.frame({dev::joy_button(0, 0, true)});
    inp_frame();
    EXPECT_FALSE(trigger("js_b1")->down);
    EXPECT_FALSE(trigger("js2_b1")->down);
}

// A quick tap must not be lost. The press counts for the frame that reads both events, and the
// release takes effect in the next one, even though that frame brings no events.
TEST_F(input_front_end, a_press_and_release_inside_one_frame_is_down_for_exactly_one_frame) {
    use_device();
    run("bind_cmd f5 \"count f5\"");
    run("bind_imp space weap_fire");
    inp_trigger_t *f5 = trigger("f5"), *space = trigger("space");
    device.frame({dev::key(f5->code, true), dev::key(f5->code, false), dev::key(space->code, true),
                  dev::key(space->code, false)});
    device.frame({});

    inp_frame();
    EXPECT_TRUE(f5->down);
    EXPECT_TRUE(space->down);
    EXPECT_EQ(space->value, 1.0f);
    EXPECT_EQ(count_runs, 1);
    EXPECT_EQ(count_word, "f5");
    // The value holds for the whole frame and can be read again, while the activation is cleared
    // by the first read.
    EXPECT_EQ(inp_impulse_value(FIRE), 1.0f);
    EXPECT_TRUE(inp_impulse_is_activated(FIRE));
    EXPECT_FALSE(inp_impulse_is_activated(FIRE));  // read once

    inp_frame();
    EXPECT_FALSE(f5->down);
    EXPECT_FALSE(space->down);
    EXPECT_EQ(space->value, 0.0f);
    EXPECT_EQ(inp_impulse_value(FIRE), 0.0f);
    EXPECT_EQ(count_runs, 1);

    // A key held over frames runs its command once and gives its impulse 1 each frame.
    device.frame({dev::key(space->code, true)});
    // The key stays down through a frame without events, so its impulse is 1 there as well.
    device.frame({});
    device.frame({dev::key(space->code, false)});
    inp_frame();
    inp_frame();
    EXPECT_EQ(inp_impulse_value(FIRE), 1.0f);
    // At most one of the two reads can be true, because the first one clears the activation.
    EXPECT_FALSE(inp_impulse_is_activated(FIRE) && inp_impulse_is_activated(FIRE));
    inp_frame();
    EXPECT_FALSE(space->down);
    EXPECT_EQ(inp_impulse_value(FIRE), 0.0f);
}

// With impulses not handled, as when a console or screen has the keyboard, bindings stay in place
// but only privileged commands run. The other keys go on as typed input.
TEST_F(input_front_end, impulses_and_plain_commands_wait_while_impulses_are_not_handled) {
    use_device();
    run("bind_cmd f5 \"count plain\"");
    // The optional third argument marks the binding as privileged. It may be written in
    // hexadecimal.
    run("bind_cmd f6 \"count privileged\" 0x1");
    run("bind_imp space weap_fire");
    EXPECT_EQ(inp_handle_impulses(false), -1);  // the counter drops to 0
    device.frame({dev::key(trigger("f5")->code, true), dev::key(trigger("f6")->code, true),
                  dev::key(trigger("space")->code, true)});
    inp_frame();
    EXPECT_EQ(count_runs, 1);
    EXPECT_EQ(count_word, "privileged");
    EXPECT_EQ(inp_impulse_value(FIRE), 0.0f);
    EXPECT_FALSE(inp_impulse_is_activated(FIRE));
    // The keys whose command did not run are typed: f5 and space, not f6.
    std::vector<int> typed;
    while (const inp_keycode_t *k = inp_fetch_keycode()) typed.push_back(k->data[0] & 0xffff);
    // The low 16 bits of data[0] hold the key's code. The mask removes the character and the
    // modifiers stored above it.
    EXPECT_EQ(typed, (std::vector<int>{trigger("f5")->code, trigger("space")->code}));
}

// The wheel has no release event, so the front-end lets the trigger go by itself in the following
// frame. The two directions are separate triggers and can have separate bindings.
TEST_F(input_front_end, the_wheel_gives_a_one_frame_press_per_event) {
    use_device();
    run("bind_cmd mousewheelup \"count up\"");
    run("bind_imp mousewheeldown weap_reload");
    device.frame({dev::wheel(true)});
    device.frame({dev::wheel(false)});
    device.frame({});
    inp_frame();
    EXPECT_TRUE(trigger("mousewheelup")->down);
    EXPECT_EQ(count_runs, 1);
    const inp_keycode_t *k = inp_fetch_keycode();
    ASSERT_NE(k, nullptr);
    // A wheel event is a record of the mouse kind that is not a press; data[0] is 1 for a turn up.
    // The record is there although the trigger's command ran as well.
    EXPECT_EQ(k->kind, 1);
    EXPECT_EQ(k->pressed, 0);
    EXPECT_EQ(k->data[0], 1);
    inp_frame();
    EXPECT_FALSE(trigger("mousewheelup")->down);
    EXPECT_TRUE(trigger("mousewheeldown")->down);
    EXPECT_EQ(inp_impulse_value(RELOAD), 1.0f);
    inp_frame();
    EXPECT_FALSE(trigger("mousewheeldown")->down);
    EXPECT_EQ(inp_impulse_value(RELOAD), 0.0f);
    EXPECT_EQ(count_runs, 1);
}

// Records are read once each, in the order of the events, until null comes back. What a screen
// wants from a frame it has to fetch before the next one starts.
TEST_F(input_front_end, key_records_carry_code_character_and_modifiers_and_empty_each_frame) {
    use_device();
    device.frame({dev::key(30, true, 'a', 0x03), dev::button(2, true), dev::key(30, false)});
    device.frame({});
    inp_frame();
    const inp_keycode_t *k = inp_fetch_keycode();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, 0);
    EXPECT_EQ(k->pressed, 1);
    // The code is in the low 16 bits, the character in the next 8 and the modifiers on top: 30,
    // 'a' (0x61) and 0x03 together make 0x0361001e.
    EXPECT_EQ(k->data[0], 30 | 'a' << 16 | 0x03 << 24);
    k = inp_fetch_keycode();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, 1);
    // For a mouse button data[1] is a mask and not a number: button 2 gives 1 << 2 = 4. The same
    // button is the trigger "mouse3", since names count from 1.
    EXPECT_EQ(k->data[1], 1 << 2);
    ASSERT_NE(inp_fetch_keycode(), nullptr);
    EXPECT_EQ(inp_fetch_keycode(), nullptr);
    EXPECT_TRUE(trigger("mouse3")->down);
    inp_frame();
    EXPECT_EQ(inp_fetch_keycode(), nullptr);
}

TEST_F(input_front_end, key_downs_are_dropped_while_inactive_and_activity_clears_every_press) {
    use_device();
    inp_trigger_t *w = trigger("w");
    device.frame({dev::key(w->code, true)});
    inp_frame();
    EXPECT_TRUE(w->down);
    // Takes effect at once, without waiting for a frame: the trigger goes up, its handled mark is
    // cleared and the device is told. Otherwise a key whose release goes to another window would
    // stay down.
    inp_set_active(false);
    EXPECT_FALSE(w->down);
    EXPECT_FALSE(w->handled);
    EXPECT_EQ(device.calls.back(), "active 0");
    device.frame({dev::key(w->code, true)});
    inp_frame();
    EXPECT_FALSE(w->down);
    // Events queued before a change of activity are dropped with it.
    inp_set_active(true);
    const inp_event_t e = dev::key(w->code, true);
    // Queued directly, so the event is already waiting when the activity is set again. Setting it
    // to the value it already has still empties the queue.
    inp_event(&e);
    inp_set_active(true);
    inp_frame();
    EXPECT_FALSE(w->down);
}

TEST_F(input_front_end, a_frame_takes_at_most_255_events) {
    use_device();
    std::vector<inp_event_t> events;
    // Key 2 goes down for even i and up for odd i. The last of the 255 events is i = 254, a press,
    // so key1 has to end the frame down.
    for (int i = 0; i < INP_MAX_EVENTS; ++i) events.push_back(dev::key(2, i % 2 == 0));
    events.push_back(dev::key(3, true));  // the 256th: dropped
    device.frame(events);
    inp_frame();
    EXPECT_TRUE(trigger("key1")->down);
    EXPECT_FALSE(trigger("key2")->down);
    int records = 0;
    while (inp_fetch_keycode()) ++records;
    // Every event that was taken left a record, so the count shows that the queue held exactly its
    // limit and that the next event was dropped.
    EXPECT_EQ(records, INP_MAX_EVENTS);
    // The queue is empty for the next frame.
    device.frame({dev::key(3, true)});
    inp_frame();
    EXPECT_TRUE(trigger("key2")->down);
}

TEST_F(input_front_end, mouse_motion_goes_through_filter_sensitivity_and_inversion) {
    // A window of 200 by 100 puts the middle at (100, 50). The cursor needs a window size, both
    // for its starting point and for its limits.
    oswindow_record_t *window = oswindow_add_record(OSWINDOW_MAIN, nullptr, "main", false);
    window->width = 200;
    window->height = 100;
    use_device();
    run("bind_imp mouseright mright");
    run("bind_imp mouseleft mleft");
    run("bind_imp mouseup mlookup");
    run("bind_imp mousedown mlookdown");
    // Setting it through the function also writes the console variable, as text with six decimals.
    inp_set_mouse_sensitivity(0.5f);
    EXPECT_STREQ(cvar_get("m_sensitivity")->get_text(), "0.500000");
    EXPECT_EQ(inp_get_mouse_sensitivity(), 0.5f);

    // The cursor starts in the middle and is clamped to the window.
    float x = 9, y = 9;
    device.frame({dev::motion(10.0f, 4.0f), dev::motion(6.0f, 0.0f)});
    inp_frame();
    // The motions of a frame are added and then scaled: (10 + 6) * 0.5 = 8 to the right and 4 *
    // 0.5 = 2 up. The opposite directions stay at 0.
    EXPECT_EQ(inp_impulse_value(MRIGHT), 8.0f);
    EXPECT_EQ(inp_impulse_value(MLOOKUP), 2.0f);
    EXPECT_EQ(inp_impulse_value(MLEFT), 0.0f);
    inp_cursor_info(&x, &y);
    // The cursor moves by the unscaled motion: 116 of 200 gives 0.16. It runs from -1 to 1 in x,
    // and y is turned round so that the top is 1: 54 of 100 gives -0.08.
    EXPECT_FLOAT_EQ(x, (100.0f + 16.0f) * 2.0f / 200.0f - 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f - (50.0f + 4.0f) * 2.0f / 100.0f);
    device.frame({dev::motion(-1000.0f, -1000.0f)});
    inp_frame();
    inp_cursor_info(&x, &y);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, 1.0f);
    // Only the cursor is clamped to the window. The impulse gets the full motion, 1000 * 0.5 =
    // 500.
    EXPECT_EQ(inp_impulse_value(MLEFT), 500.0f);
    EXPECT_EQ(inp_impulse_value(MLOOKDOWN), 500.0f);
    EXPECT_EQ(inp_impulse_value(MRIGHT), 0.0f);  // the directions start again each frame

    // Inverted, the vertical directions swap.
    ASSERT_TRUE(cvar_get("m_invert")->set("1"));
    device.frame({dev::motion(0.0f, 2.0f)});
    inp_frame();
    // The motion of 2 * 0.5 = 1 would be a look up without the inversion.
    EXPECT_EQ(inp_impulse_value(MLOOKDOWN), 1.0f);
    EXPECT_EQ(inp_impulse_value(MLOOKUP), 0.0f);
    ASSERT_TRUE(cvar_get("m_invert")->set("0"));

    // Filtered, each motion is the mean of itself and the one before; the first after
    // switching the filter on stands alone.
    ASSERT_TRUE(cvar_get("m_filter")->set("1"));
    // The first motion has none before it and stays 4. The second becomes (4 + 8) / 2 = 6. The sum
    // of 10 is then scaled by 0.5, which gives 5.
    device.frame({dev::motion(4.0f, 0.0f), dev::motion(8.0f, 0.0f)});
    inp_frame();
    EXPECT_EQ(inp_impulse_value(MRIGHT), 0.5f * (4.0f + 6.0f));
    oswindow_destroy(window);
}

// Runs the input without a device. Keys, motion and activation reach the front-end through the
// window procedure and must lead to the same triggers and impulses as scripted events do.
TEST_F(input_front_end, legacy_input_comes_from_the_window_procedure) {
    oswindow_record_t *window = oswindow_add_record(OSWINDOW_MAIN, nullptr, "main", false);
    window->width = 640;
    window->height = 480;
    // The value "os" asks for window input, so finding no device is what was wanted and no message
    // is logged.
    ASSERT_TRUE(cvar_get("i_device")->set("os"));
    inp_init_input(game_impulses);
    EXPECT_EQ(inp_current_device(), nullptr);
    EXPECT_FALSE(messages.contains("not found"));
    inp_handle_impulses(true);
    run("bind_imp lctrl weap_fire");
    run("bind_imp mouseright mright");
    // Activation comes through the window too.
    platform::window_event_t activate{};
    activate.type = platform::WINDOW_EVENT_ACTIVATE;
    activate.active = true;
    oswindow_procedure(window, activate);
    EXPECT_TRUE(inp_is_active());

    platform::window_event_t key{};
    key.type = platform::WINDOW_EVENT_KEY_DOWN;
    // Scan code 29 is the code of the trigger "lctrl", so the window's scan codes are used as
    // trigger codes directly.
    key.scan = 29;
    oswindow_procedure(window, key);
    platform::window_event_t move{};
    move.type = platform::WINDOW_EVENT_MOUSE_MOVE;
    move.x = 330;
    move.y = 240;
    oswindow_procedure(window, move);
    inp_frame();
    EXPECT_TRUE(trigger("lctrl")->down);
    EXPECT_EQ(inp_impulse_value(FIRE), 1.0f);
    // The window gives a position, and the motion is its distance from the middle: 330 - 320 = 10,
    // scaled by the default sensitivity of 0.33.
    EXPECT_FLOAT_EQ(inp_impulse_value(MRIGHT), 0.33f * 10.0f);  // from the middle, 320

    // Without deltas the window reports positions.
    inp_set_mouse_reports_delta(false);
    // Positions now set the cursor directly: 160 of 640 gives 160 * 2 / 640 - 1 = -0.5, and 120 of
    // 480 gives 1 - 120 * 2 / 480 = 0.5.
    move.x = 160;
    move.y = 120;
    oswindow_procedure(window, move);
    inp_frame();
    float x = 0, y = 0;
    inp_cursor_info(&x, &y);
    EXPECT_EQ(x, -0.5f);
    EXPECT_EQ(y, 0.5f);

    activate.active = false;
    oswindow_procedure(window, activate);
    // Off at the end of the next input frame, which takes what came before.
    inp_frame();
    EXPECT_FALSE(inp_is_active());
    oswindow_destroy(window);
}

// Initialising input succeeds in every case, because window input is the fallback. Whether a
// device was picked has to be asked through inp_current_device.
TEST_F(input_front_end, the_device_is_picked_by_name_or_input_falls_back_to_the_windows) {
    struct case_t {
        const char *value;
        bool init_ok;
        bool picked;
        const char *message;
    };
    // The name is matched without regard to case. "dinput" still leads to the device but logs a
    // message. A device that fails to initialise is reported like one that is not there, while the
    // empty value and "os" choose window input without a message.
    const case_t cases[] = {
        {"inpdev", true, true, nullptr},
        {"INPDEV", true, true, nullptr},
        {"dinput", true, true, "'dinput' is no longer valid value for i_device variable"},
        {"inpdev", false, false, "[inp] Input device 'inpdev' not found, falling back to legacy support."},
        {"other", true, false, "[inp] Input device 'other' not found, falling back to legacy support."},
        {"", true, false, nullptr},
        {"os", true, false, nullptr},
    };
    hw_device_insert(&device);
    for (const case_t &c : cases) {
        // The loop reuses one device and one log, so each case starts from no messages and sets
        // the result of the device's init for itself.
        messages.clear();
        device.init_result = c.init_ok;
        ASSERT_TRUE(cvar_get("i_device")->set(c.value));
        EXPECT_TRUE(inp_init_input(game_impulses));
        EXPECT_EQ(inp_current_device() == &device, c.picked) << c.value;
        if (c.message) EXPECT_TRUE(messages.contains(c.message)) << c.value;
        else EXPECT_TRUE(messages.entries().empty()) << c.value << ": " << messages.entries()[0].text;
    }
}

TEST_F(input_front_end, joysticks_are_selected_and_drive_their_triggers) {
    ASSERT_TRUE(cvar_get("i_joystick1")->set("1"));
    // Two joysticks have the numbers 0 and 1, so 5 names none. The variable itself is set to -1,
    // which means that no joystick is selected.
    ASSERT_TRUE(cvar_get("i_joystick2")->set("5"));  // past the count: cleared
    use_device(2);
    EXPECT_STREQ(cvar_get("i_joystick2")->get_text(), "-1");
    EXPECT_EQ(inp_joy_get_count(), 2);
    EXPECT_STREQ(_inp_get_trigger_code(INP_JOYSTICK_1 + 1)->display, "Stick 1");
    // Trigger codes from INP_JOYSTICK_1 on stand for the joysticks themselves and carry their
    // state: name, buttons, axes and point of view.
    EXPECT_TRUE(_inp_get_trigger_code(INP_JOYSTICK_1 + 1)->joystick->has_force_feedback);
    EXPECT_FALSE(_inp_get_trigger_code(INP_JOYSTICK_1)->joystick->has_force_feedback);

    run("bind_imp js_b2 weap_fire");
    // Button numbers count from 0 and trigger names from 1, so button 1 is "js_b2". Joystick 1 is
    // the selected one and drives the "js_" triggers. The press on joystick 0 and button 20 of
    // joystick 1 are kept in the joysticks' state but reach no trigger.
    device.frame({dev::joy_button(1, 1, true), dev::joy_button(0, 2, true), dev::joy_button(1, 20, true),
                  dev::joy_pov(1, 4500), dev::joy_axis(1, 0, 65535.0f)});
    inp_frame();
    EXPECT_TRUE(trigger("js_b2")->down);
    EXPECT_EQ(inp_impulse_value(FIRE), 1.0f);
    EXPECT_FALSE(trigger("js_b3")->down);  // joystick 0 is not selected
    EXPECT_EQ(_inp_get_trigger_code(INP_JOYSTICK_1)->joystick->buttons[2], 1);
    EXPECT_EQ(_inp_get_trigger_code(INP_JOYSTICK_1 + 1)->joystick->buttons[20], 1);
    // Button 20 has no trigger: nothing past the buttons goes down.
    for (int code = INP_JOY1_BUTTON_1 + INP_JOY_BUTTON_TRIGGERS; code < INP_JOYSTICK_1; ++code)
        if (code < INP_JOY1_LEFT || code > INP_JOY1_LEFT + 3) {
            EXPECT_FALSE(_inp_get_trigger_code(code)->down) << code;
        }
    // One point of view can press two directions: 4500 lies between up and right and sets both.
    // The value -1 further down lets them go.
    EXPECT_TRUE(trigger("js_right")->down);
    EXPECT_TRUE(trigger("js_up")->down);
    EXPECT_FALSE(trigger("js_left")->down);
    // The device's raw axis value is converted: 65535 comes out as about 1.
    EXPECT_NEAR(_inp_get_trigger_code(INP_JOYSTICK_1 + 1)->joystick->axes[0], 1.0f, 0.0001f);
    EXPECT_EQ(_inp_get_trigger_code(INP_JOYSTICK_1 + 1)->joystick->pov, 4500);

    // An axis event leaves the directions as the point of view set them.
    device.frame({dev::joy_axis(1, 1, 0.0f)});
    inp_frame();
    EXPECT_TRUE(trigger("js_up")->down);
    device.frame({dev::joy_pov(1, -1)});
    inp_frame();
    EXPECT_FALSE(trigger("js_up")->down);
    EXPECT_FALSE(trigger("js_right")->down);

    // Switching: the old joystick's dead zone back to 0.9, the new one's to 0.
    device.calls.clear();
    ASSERT_TRUE(cvar_get("i_joystick2")->set("0"));
    // Joystick 1 is still selected through i_joystick1. It is first put back as the old selection
    // and then set to 0 again along with joystick 0, which explains its two entries.
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"dead zone 1 0.9 -1 0", "dead zone 1 0.0 -1 0", "dead zone 0 0.0 -1 0"}));
    device.frame({dev::joy_button(0, 0, true)});
    inp_frame();
    // Joystick 0 is now the second selection, so its buttons drive the "js2_" triggers.
    EXPECT_TRUE(trigger("js2_b1")->down);
    EXPECT_TRUE(_inp_joy_set_dead_zone(INP_JOYSTICK_1, 0.2f, 3));
    // The entry gives the joystick, the value and the axis. The calls above had -1 in place of an
    // axis.
    EXPECT_EQ(device.calls.back(), "dead zone 0 0.2 3 1");
}

// A freeze switches activity and mouse deltas off, but remembers both for the thaw.
TEST_F(input_front_end, freeze_and_thaw_keep_activity_and_mouse_deltas) {
    use_device();
    EXPECT_TRUE(inp_mouse_reports_delta());
    inp_freeze_input();
    EXPECT_FALSE(inp_is_active());
    EXPECT_TRUE(inp_mouse_reports_delta()) << "what the thaw switches back on";
    // The state the front-end works with is off, while the function above answers with the
    // remembered setting. Code that needs the present state and code that needs the wanted one
    // must not mix the two.
    EXPECT_FALSE(inp_state->mouse_delta);
    EXPECT_EQ(device.state, hw_device_t::SUSPENDED);
    EXPECT_TRUE(inp_thaw_input());
    EXPECT_TRUE(inp_is_active());
    EXPECT_TRUE(inp_mouse_reports_delta());
    EXPECT_EQ(device.state, hw_device_t::RUNNING);
    // The device comes back before the activity is set, so that it ends as the
    // front-end is.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"suspend", "active 0", "revive", "active 1"}));
}

// The window's focus goes and comes in any order around the graphics' freeze (the
// frame after the focus left) and thaw (the frame after it came back, or a mode
// switch's freeze and thaw in one frame), and another program's grab takes the
// keyboard and gives it back: the input ends as the focus and the keyboard last were,
// and a key then pressed runs its binding exactly when the window has them.
TEST_F(input_front_end, input_follows_the_windows_focus_whatever_the_order_of_freeze_and_thaw) {
    // TAKE and GIVE: another program's grab takes the keyboard and gives it back, the
    // focus staying on the window.
    enum step_t { LOSE, GAIN, FREEZE, THAW, DELTA_OFF, TAKE, GIVE };
    // Each case is a list of steps with the state that must result. Take the first: the focus
    // goes, the freeze finds the input without it, the focus comes back while frozen, and the thaw
    // has to end active, not in the state the freeze found. Only the step that lets the mouse go
    // changes the expected delta.
    const struct {
        const char *name;
        std::vector<step_t> steps;
        bool active, delta;
    } cases[] = {
        {"focus lost, frozen, focus back, thawed", {LOSE, FREEZE, GAIN, THAW}, true, true},
        {"focus lost and back before the freeze", {LOSE, GAIN, FREEZE, THAW}, true, true},
        {"a mode switch", {FREEZE, THAW}, true, true},
        {"focus lost while frozen", {FREEZE, LOSE, THAW}, false, true},
        {"focus back and lost again while frozen", {LOSE, FREEZE, GAIN, LOSE, THAW}, false, true},
        {"focus back after the thaw", {LOSE, FREEZE, THAW, GAIN}, true, true},
        {"frozen twice", {LOSE, FREEZE, FREEZE, GAIN, THAW}, true, true},
        {"the game lets the mouse go while frozen", {LOSE, FREEZE, DELTA_OFF, GAIN, THAW}, true, false},
        {"focus lost and back, no freeze", {LOSE, GAIN}, true, true},
        {"the keyboard taken by a grab", {TAKE}, false, true},
        {"the keyboard taken and given back", {TAKE, GIVE}, true, true},
        {"the keyboard given back while frozen", {TAKE, LOSE, FREEZE, GAIN, GIVE, THAW}, true, true},
    };
    oswindow_record_t *window = oswindow_add_record(OSWINDOW_MAIN, nullptr, "main", false);
    use_device();
    run("bind_cmd f10 \"count shot\"");
    const inp_trigger_t *f10 = trigger("f10");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts active and with deltas on, whatever the one before it left behind.
        inp_set_active(true);
        inp_set_mouse_reports_delta(true);
        for (step_t step : c.steps) {
            platform::window_event_t e{};
            // True only for the focus coming back. The keyboard steps overwrite it with their own
            // value.
            e.active = step == GAIN;
            switch (step) {
                case LOSE:
                case GAIN:
                    e.type = platform::WINDOW_EVENT_ACTIVATE;
                    oswindow_procedure(window, e);
                    // A change of focus reaches the window as two events, so both are sent and
                    // handling the second must not undo the first.
                    e.type = platform::WINDOW_EVENT_APP_ACTIVATE;
                    oswindow_procedure(window, e);
                    break;
                case TAKE:
                case GIVE:
                    e.type = platform::WINDOW_EVENT_KEYBOARD;
                    e.active = step == GIVE;
                    oswindow_procedure(window, e);
                    break;
                case FREEZE: inp_freeze_input(); break;
                case THAW: EXPECT_TRUE(inp_thaw_input()); break;
                case DELTA_OFF: inp_set_mouse_reports_delta(false); break;
            }
        }
        // The pass's input frame, which takes a focus gone.
        inp_frame();
        EXPECT_EQ(inp_is_active(), c.active);
        EXPECT_EQ(inp_mouse_reports_delta(), c.delta);
        EXPECT_EQ(device.is_active(), c.active) << "the device follows the front-end";
        // The state alone is not enough proof, so a real key is pressed. The press and the release
        // come in separate frames, and the command has to run once when active and not at all
        // otherwise.
        count_runs = 0;
        device.frame({dev::key(f10->code, true)});
        inp_frame();
        device.frame({dev::key(f10->code, false)});
        inp_frame();
        EXPECT_EQ(count_runs, c.active ? 1 : 0);
    }
    oswindow_destroy(window);
}

// A key pressed in the frame the focus goes (a letter typed as Alt+Tab is pressed) is
// taken before the input goes off: its command runs once, and it is let go at once.
// The screens, which read the frame's records after it, read the release of every key
// and button they read the press of: one a line held would repeat for good.
TEST_F(input_front_end, a_key_pressed_as_the_focus_goes_is_taken_then_let_go) {
    oswindow_record_t *window = oswindow_add_record(OSWINDOW_MAIN, nullptr, "main", false);
    use_device();
    run("bind_cmd f10 \"count shot\"");
    inp_trigger_t *f10 = trigger("f10");
    const int q = trigger("q")->code, w = trigger("w")->code;
    // q held: its press and a repeat.
    device.frame({dev::key(f10->code, true), dev::key(q, true, 'q'), dev::button(0, true), dev::key(w, true, 'w'),
                  dev::key(w, false), dev::key(q, true, 'q')});
    platform::window_event_t lose{};
    lose.type = platform::WINDOW_EVENT_KEYBOARD;
    lose.active = false;
    oswindow_procedure(window, lose);
    // Losing the keyboard is only noted here. The switch happens at the end of the next input
    // frame.
    EXPECT_TRUE(inp_is_active()) << "until the frame has taken what came before";
    count_runs = 0;
    inp_frame();
    EXPECT_EQ(count_runs, 1);
    EXPECT_FALSE(inp_is_active());
    EXPECT_FALSE(f10->down);
    EXPECT_FALSE(device.is_active());
    // What the screens read: q (twice) and the button pressed and let go once, w once
    // each way.
    std::vector<std::string> read;
    // Turns each record into text. A key is named by the low 16 bits of data[0], a button by its
    // mask in data[1], so button 0 reads as "button 1".
    while (const inp_keycode_t *k = inp_fetch_keycode())
        read.push_back(std::string(k->kind == 0 ? "key " + std::to_string(k->data[0] & 0xffff) : "button " + std::to_string(k->data[1])) +
                       (k->pressed ? " down" : " up"));
    const std::string kq = "key " + std::to_string(q), kw = "key " + std::to_string(w);
    // The last two entries are releases added when the input went off. q was pressed twice but is
    // let go once, and w, released by its own event, gets no second release. The f10 key is not in
    // the list, because its command ran and such a key is not passed on as typed.
    EXPECT_EQ(read, (std::vector<std::string>{kq + " down", "button 1 down", kw + " down", kw + " up", kq + " down", "button 1 up",
                                         kq + " up"}));
    oswindow_destroy(window);
}

// Here the kernel's passes run the input frames, not the test. The process must also shut the
// device down when it ends.
TEST_F(input_front_end, the_input_process_runs_the_frames_and_shuts_the_device_down) {
    use_device();
    ASSERT_TRUE(inp_init_devices());
    ASSERT_TRUE(inp_init_devices());  // a second call changes nothing
    vprocess_t *process = process_get("__inp_proc");
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->priority, -1500);
    // Still 1 after two calls of inp_init_devices, so the second call did not add another hold.
    EXPECT_EQ(process->hold_count, 1);
    run("bind_imp w forward");
    device.frame({dev::key(trigger("w")->code, true)});
    kernel_step();
    kernel_step();
    // One read for each kernel step. Only the first has an event, and the key is still held in the
    // second, so the impulse stays at 1.
    EXPECT_EQ(device.reads, 2);
    EXPECT_EQ(inp_impulse_value(FORWARD), 1.0f);
    process_terminate_all();
    // Ending a process takes further passes. After them the process is gone, and the device has
    // been shut down once and is no longer current.
    for (int i = 0; i < 4; ++i) kernel_step();
    EXPECT_EQ(process_get("__inp_proc"), nullptr);
    EXPECT_EQ(device.count("shutdown"), 1);
    EXPECT_EQ(device.state, hw_device_t::SHUT_DOWN);
    EXPECT_EQ(inp_current_device(), nullptr);
}

// ---- bindings ----

const char *const system_layer = R"(
def commands {
    def grave { command: "count console" privileged: "1" }
    def f10 { command: "count screenshot" privileged: "1" }
}
def impulses {
    def w { impulse: "forward" }
    def mouse1 { impulse: "weap_fire" }
    def lctrl { impulse: "weap_fire" }
    def r { impulse: "weap_reload" id: "4" }
}
)";

// Layers are given from the weakest to the strongest, and the last one that names a trigger
// decides. For f10 the system layer says "count screenshot", the user layer "count user" and the
// modal layer an empty command, so it ends with none. The result replaces the whole table and does
// not add to it.
TEST_F(input_front_end, restoring_layers_binds_what_the_last_layer_says_and_unbinds_the_rest) {
    use_device();
    // Bound now, named by no layer: to be unbound.
    run("bind_cmd f2 \"count old\"");
    run("bind_imp rshift weap_reload");
    def_pool_t system, user, modal;
    ASSERT_TRUE(read_pool(system, system_layer));
    ASSERT_TRUE(read_pool(user, R"(
def commands { def f10 { command: "count user" } }
def impulses { def W { impulse: "WEAP_FIRE" } def e { impulse: "forward" id: "9" } }
)"));
    ASSERT_TRUE(read_pool(modal, R"(
def commands { def f10 { command: "" } }
def impulses { }
)"));
    ASSERT_TRUE(_inp_restore_bindings(&system, &user, &modal));
    EXPECT_STREQ(trigger("grave")->command, "count console");
    EXPECT_TRUE(trigger("grave")->privileged);
    EXPECT_EQ(trigger("f10")->command, nullptr);  // the modal layer says none
    // The system layer binds w to forward, but the user layer says weap_fire. Trigger and impulse
    // names in a layer are matched without regard to case.
    EXPECT_EQ(trigger("w")->impulse, _inp_get_impulse_code(FIRE));
    EXPECT_EQ(trigger("e")->impulse, _inp_get_impulse_code(FORWARD));
    EXPECT_EQ(trigger("e")->id, 9);
    // No other layer names r, so its binding and its id come through from the system layer.
    EXPECT_EQ(trigger("r")->id, 4);
    EXPECT_EQ(trigger("f2")->command, nullptr);
    EXPECT_EQ(trigger("rshift")->impulse, nullptr);
    // Searches go in code order: w 17, lctrl 29, mouse1 262.
    EXPECT_EQ(_inp_search_trigger_impulse(_inp_get_impulse_code(FIRE), nullptr), trigger("w"));
    // The search starts after the trigger passed in, so handing back each result walks through
    // every trigger bound to the impulse until null ends it.
    EXPECT_EQ(_inp_search_trigger_impulse(_inp_get_impulse_code(FIRE), trigger("w")), trigger("lctrl"));
    EXPECT_EQ(_inp_search_trigger_impulse(_inp_get_impulse_code(FIRE), trigger("lctrl")), trigger("mouse1"));
    EXPECT_EQ(_inp_search_trigger_impulse(_inp_get_impulse_code(FIRE), trigger("mouse1")), nullptr);
    EXPECT_EQ(_inp_search_trigger_command("COUNT CONSOLE", nullptr), trigger("grave"));

    // The same layers again change nothing: a held trigger keeps its state.
    device.frame({dev::key(trigger("grave")->code, true), dev::key(trigger("w")->code, true)});
    inp_frame();
    EXPECT_EQ(count_runs, 1);
    // Restoring compares with what is bound now. If equal bindings were set again, the held keys
    // would be suppressed, w would lose its impulse and the command could run a second time.
    ASSERT_TRUE(_inp_restore_bindings(&system, &user, &modal));
    EXPECT_TRUE(trigger("w")->handled);
    EXPECT_FALSE(trigger("w")->suppressed);
    EXPECT_FALSE(trigger("grave")->suppressed);
    inp_frame();
    EXPECT_EQ(inp_impulse_value(FIRE), 1.0f);
    EXPECT_EQ(count_runs, 1);

    // No layer at all: everything is unbound.
    def_pool_t empty;
    // The groups are present but empty. A system layer that lacks them would be refused.
    ASSERT_TRUE(read_pool(empty, "def commands { } def impulses { }"));
    ASSERT_TRUE(_inp_restore_bindings(&empty, nullptr, nullptr));
    for (int code = 0; code < INP_TRIGGER_COUNT; ++code) {
        EXPECT_EQ(_inp_get_trigger_code(code)->command, nullptr) << code;
        EXPECT_EQ(_inp_get_trigger_code(code)->impulse, nullptr) << code;
    }
}

// Without the suppression, a key held while the bindings change would at once set off an action
// the player did not ask for.
TEST_F(input_front_end, a_binding_changed_while_its_key_is_held_is_suppressed_until_release) {
    use_device();
    run("bind_imp w forward");
    inp_trigger_t *w = trigger("w");
    device.frame({dev::key(w->code, true)});
    inp_frame();
    EXPECT_EQ(inp_impulse_value(FORWARD), 1.0f);

    def_pool_t layer;
    ASSERT_TRUE(read_pool(layer, "def commands { } def impulses { def w { impulse: \"weap_fire\" } }"));
    ASSERT_TRUE(_inp_restore_bindings(&layer, nullptr, nullptr));
    // The key stays down but gives nothing to the old impulse or to the new one, and it does not
    // count as an activation.
    EXPECT_TRUE(w->suppressed);
    inp_frame();
    EXPECT_TRUE(w->down);
    EXPECT_EQ(inp_impulse_value(FIRE), 0.0f);
    EXPECT_EQ(inp_impulse_value(FORWARD), 0.0f);
    EXPECT_FALSE(inp_impulse_is_activated(FIRE));

    // The release and the new press come in two frames. The first ends the suppression and the
    // second is an ordinary press of the new binding.
    device.frame({dev::key(w->code, false)});
    device.frame({dev::key(w->code, true)});
    inp_frame();
    EXPECT_FALSE(w->suppressed);
    inp_frame();
    EXPECT_EQ(inp_impulse_value(FIRE), 1.0f);
    EXPECT_TRUE(inp_impulse_is_activated(FIRE));
}

TEST_F(input_front_end, malformed_layers_fail_or_are_skipped) {
    use_device();
    run("bind_imp w forward");
    def_pool_t system, bad_user, no_objects;
    ASSERT_TRUE(read_pool(system, system_layer));
    // The entry for q is valid. It is there to show that one unknown name makes the whole layer
    // drop out, not just the entry that has it.
    ASSERT_TRUE(read_pool(bad_user, R"(
def commands { def nokey { command: "x" } }
def impulses { def e { impulse: "nosuchimpulse" } def q { impulse: "forward" } }
)"));
    ASSERT_TRUE(read_pool(no_objects, "def commands { }"));

    // A user layer that names unknown things is skipped with warnings; the system
    // layer still applies.
    EXPECT_TRUE(_inp_restore_bindings(&system, &bad_user, nullptr));
    EXPECT_TRUE(messages.contains("[inp] Unknown trigger name 'nokey'"));
    EXPECT_TRUE(messages.contains("[inp] Unknown impulse name 'nosuchimpulse'"));
    EXPECT_EQ(trigger("q")->impulse, nullptr);
    EXPECT_EQ(trigger("mouse1")->impulse, _inp_get_impulse_code(FIRE));

    // A malformed system layer changes nothing.
    EXPECT_FALSE(_inp_restore_bindings(&bad_user, nullptr, nullptr));
    EXPECT_TRUE(messages.contains("[inp] Malformed system trigger bindings compiled in the application!"));
    EXPECT_EQ(trigger("mouse1")->impulse, _inp_get_impulse_code(FIRE));
    EXPECT_FALSE(_inp_restore_bindings(&no_objects, nullptr, nullptr));
    // The forward binding here is the one from the system layer restored above, and it survives
    // both failed calls.
    EXPECT_EQ(trigger("w")->impulse, _inp_get_impulse_code(FORWARD));
    // A missing system layer is an empty one; a user layer without its objects is
    // skipped.
    EXPECT_TRUE(_inp_restore_bindings(nullptr, &no_objects, nullptr));
    EXPECT_EQ(trigger("w")->impulse, nullptr);
}

// Stores the bindings, clears the table, restores from the stored pool and stores again. The two
// pools must agree, so whatever the storing left out or the restoring misread would show up as a
// difference.
TEST_F(input_front_end, stored_bindings_restore_to_the_same_bindings) {
    use_device();
    def_pool_t system;
    ASSERT_TRUE(read_pool(system, system_layer));
    ASSERT_TRUE(_inp_restore_bindings(&system, nullptr, nullptr));
    run("bind_cmd x56 \"count user key\" 1");
    run("bind_imp js2_down forward");
    def_pool_t stored;
    ASSERT_TRUE(inp_store_bindings(&stored));
    EXPECT_STREQ(stored.find("commands.grave")->get_value("privileged"), "1");
    EXPECT_STREQ(stored.find("impulses.r")->get_value("id"), "4");
    // A binding without an id gets no entry for it, while r above keeps its 4.
    EXPECT_EQ(stored.find("impulses.w")->get_value("id"), nullptr);
    EXPECT_STREQ(stored.find("impulses.js2_down")->get_value("impulse"), "forward");

    // Written out and read back, it restores the same bindings over an empty table.
    def_pool_t empty;
    ASSERT_TRUE(read_pool(empty, "def commands { } def impulses { }"));
    ASSERT_TRUE(_inp_restore_bindings(&empty, nullptr, nullptr));
    ASSERT_TRUE(_inp_restore_bindings(&stored, nullptr, nullptr));
    def_pool_t again;
    ASSERT_TRUE(inp_store_bindings(&again));
    // Each pool is flattened into lines of group, trigger and values in their stored order, so
    // comparing the strings compares order and content together.
    std::string a, b;
    for (const def_pool_t *p : {&stored, &again}) {
        std::string &out = p == &stored ? a : b;
        for (const def_obj_t *group = p->get_first_object(); group; group = group->get_next())
            for (const def_obj_t *o = group->get_first_child(); o; o = o->get_next()) {
                out += std::string(group->get_name()) + "." + o->get_name();
                for (const def_value_t *v = o->get_first_value(); v; v = v->get_next())
                    out += std::string(" ") + v->get_key() + "=" + v->get_text();
                out += "\n";
            }
    }
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("commands.x56 command=count user key privileged=1"), std::string::npos) << a;
    EXPECT_FALSE(inp_store_bindings(nullptr));
}

// A command with wrong arguments still answers that it is done. The error message is the only sign
// of the failure, so each line has to log exactly one.
TEST_F(input_front_end, console_commands_answer_wrong_arguments_with_their_usage) {
    use_device();
    struct case_t {
        const char *line;
        const char *message;
    };
    const case_t cases[] = {
        {"bind_imp", "bind_imp: Bad args. Usage: bind_imp trigger_name impulse_name"},
        {"bind_imp w", "bind_imp: Bad args. Usage: bind_imp trigger_name impulse_name"},
        {"bind_imp nokey forward", "bind_imp: Unknown trigger 'nokey'"},
        {"bind_imp w nothing", "bind_imp: Unknown impulse 'nothing'"},
        {"unbind_imp", "unbind_imp: Bad args. Usage: unbind_imp trigger_name"},
        {"unbind_imp nokey", "unbind_imp: Unknown trigger 'nokey'"},
        {"bind_cmd w", "bind_cmd: Bad args. Usage: bind_cmd trigger_name command [privileged]"},
        {"bind_cmd nokey x", "bind_cmd: Unknown trigger 'nokey'"},
        {"unbind_cmd", "unbind_cmd: Bad args. Usage: unbind_cmd trigger_name"},
        {"unbind_cmd nokey", "unbind_cmd: Unknown trigger 'nokey'"},
        {"imp_alias 5", "imp_alias: Bad args. Usage: imp_alias number name"},
        {"imp_alias 255 x", "imp_alias: Unknown impulse"},
        {"imp_alias x y", "imp_alias: Unknown impulse"},
    };
    for (const case_t &c : cases) {
        messages.clear();
        EXPECT_EQ(cmd_run_line(c.line, -1), cmd_t::DONE) << c.line;
        EXPECT_TRUE(messages.contains(c.message)) << c.line;
        EXPECT_EQ(messages.texts(message_t::ERROR).size(), 1u) << c.line;
    }

    // The working forms.
    run("bind_imp W weap_fire");
    EXPECT_EQ(trigger("w")->impulse, _inp_get_impulse_code(FIRE));
    run("unbind_imp w");
    EXPECT_EQ(trigger("w")->impulse, nullptr);
    // Only the first argument after the command text sets the privileged mark; the further 1 does
    // no harm. Unbinding clears the mark together with the command.
    run("bind_cmd grave \"ui t console:system_02\" 1 1");
    EXPECT_STREQ(trigger("grave")->command, "ui t console:system_02");
    EXPECT_TRUE(trigger("grave")->privileged);
    run("unbind_cmd grave");
    EXPECT_EQ(trigger("grave")->command, nullptr);
    EXPECT_FALSE(trigger("grave")->privileged);

    messages.clear();
    // The number may be hexadecimal: 0x64 is 100, the code of forward. The message is only a
    // notice, and the new name replaces the old one.
    run("imp_alias 0x64 Walk");  // 100, named "forward"
    EXPECT_TRUE(messages.contains("imp_alias: Detected an attempt to rename impulse 'forward' to 'Walk'"));
    EXPECT_EQ(_inp_get_impulse_name("walk"), _inp_get_impulse_code(FORWARD));
    EXPECT_EQ(_inp_get_impulse_name("forward"), nullptr);
    run("imp_alias 7 a_name_longer_than_fifteen");
    // Names are cut to fifteen characters.
    EXPECT_STREQ(_inp_get_impulse_code(7)->name, "a_name_longer_t");
    run("imp_alias 8 walk");  // a second impulse of the name: the lower code answers
    EXPECT_EQ(_inp_get_impulse_name("WALK"), _inp_get_impulse_code(8));
    // Giving a null name clears it. Impulse 8 no longer answers to "walk", so the search goes on
    // to 100, which still has that name.
    _inp_name_impulse(_inp_get_impulse_code(8), nullptr);
    EXPECT_EQ(_inp_get_impulse_name("walk"), _inp_get_impulse_code(FORWARD));
}

// Both calls work from the target and not from a key: they clear every trigger that leads to it.
// Commands are compared as whole texts without regard to case, so "COUNT X" goes and "count y"
// stays.
TEST_F(input_front_end, unbinding_by_impulse_and_command) {
    use_device();
    run("bind_imp a forward");
    run("bind_imp d forward");
    run("bind_cmd f1 \"count x\"");
    run("bind_cmd f3 \"COUNT X\"");
    run("bind_cmd f4 \"count y\"");
    _inp_unbind_impulse(_inp_get_impulse_code(FORWARD));
    EXPECT_EQ(_inp_search_trigger_impulse(_inp_get_impulse_code(FORWARD), nullptr), nullptr);
    inp_unbind_command("Count X");
    EXPECT_EQ(trigger("f1")->command, nullptr);
    EXPECT_EQ(trigger("f3")->command, nullptr);
    EXPECT_STREQ(trigger("f4")->command, "count y");
}

}  // namespace
}  // namespace quarn::test
