/*
 * Checks the SDL side of the input plug-in in two layers. The first tests call its conversion
 * functions directly, with tables of inputs and expected results for axes, hats, scan codes and
 * force effects. The others run an input device on SDL without a screen: a test pushes events into
 * SDL's queue or moves a virtual joystick, calls read_input and looks at what was posted.
 * Joysticks are attached before the device starts, and the posted list is emptied between steps
 * that count events.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "inpdev_fixture.h"
#include "platform/window.h"
#include "plugins/inpdev/sdl_haptic.h"
#include "plugins/inpdev/sdl_input.h"

namespace quarn::test {
namespace {

using namespace inpdev;

// Dead zones are in ten-thousandths of the travel from the centre. With 5000 the inner half gives
// 0 and the outer half is stretched over the whole range: 24575 is three quarters of the way out,
// half of what is left, so it gives about half of 65535, while 32767 still reaches the end. With
// 10000 even full deflection gives 0. The rows with 0..1000 cover a range that does not lie around
// 0.
TEST(sdl_input, axis_values_are_scaled_to_the_range_with_the_dead_zone_cut_out) {
    const struct {
        int raw;
        int32_t minimum, maximum;
        uint32_t dead_zone;
        int32_t value;
    } cases[] = {
        {32767, -65535, 65535, 0, 65535},    {-32768, -65535, 65535, 0, -65535}, {0, -65535, 65535, 0, 0},
        {16384, -65535, 65535, 0, 32769},    {16383, -65535, 65535, 5000, 0},    {-16384, -65535, 65535, 5000, 0},
        {24575, -65535, 65535, 5000, 32766}, {-24576, -65535, 65535, 5000, -32768}, {32767, -65535, 65535, 5000, 65535},
        {32767, -65535, 65535, 10000, 0},    {32767, 0, 1000, 0, 1000},          {-32768, 0, 1000, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sdl_axis_value(c.raw, c.minimum, c.maximum, c.dead_zone), c.value)
            << c.raw << " in " << c.minimum << ".." << c.maximum << " dead zone " << c.dead_zone;
}

// Up is 0, so a centred hat needs a value of its own. The directions go clockwise in steps of
// 4500, up to 31500 for left-up.
TEST(sdl_input, hats_in_hundredths_of_a_degree) {
    const struct {
        unsigned hat;
        uint32_t value;
    } cases[] = {{SDL_HAT_CENTERED, HAT_CENTRED}, {SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},
                 {SDL_HAT_RIGHT, 9000},           {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},
                 {SDL_HAT_LEFTDOWN, 22500},       {SDL_HAT_LEFT, 27000},   {SDL_HAT_LEFTUP, 31500}};
    for (const auto &c : cases) EXPECT_EQ(sdl_hat_value(c.hat), c.value) << c.hat;
}

// Extended keys carry 128 on top of a base code: right control is 29 + 128 = 157 and the up arrow
// 72 + 128 = 200. An unknown key gives 0, the "key without a code" of the text tests below.
TEST(sdl_input, raw_scan_codes_are_those_the_key_table_swaps_back) {
    const struct {
        SDL_Scancode key;
        uint32_t raw;
    } cases[] = {{SDL_SCANCODE_A, 30},         {SDL_SCANCODE_RSHIFT, 54},     {SDL_SCANCODE_RCTRL, 157},
                 {SDL_SCANCODE_UP, 200},       {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_PAUSE, 197},
                 {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_UNKNOWN, 0}};
    for (const auto &c : cases) EXPECT_EQ(sdl_raw_scan_code(c.key), c.raw) << SDL_GetScancodeName(c.key);
}

// One description serves all the effects, so a value stays in force until a later step overwrites
// it. Levels run to 10000 here and to 32767 in SDL, and the result is cut towards zero: -5000
// gives -16383.5, so -16383. Times go from microseconds to milliseconds.
TEST(sdl_haptic, effects_in_sdl_units) {
    effect_desc_t desc;
    desc.duration = 2500000;
    desc.start_delay = 40000;
    desc.directions[0] = 1;
    desc.directions[1] = -1;
    SDL_HapticEffect e;

    desc.type_block[0] = -5000;
    ASSERT_TRUE(sdl_haptic_effect(EFFECT_CONSTANT, desc, &e));
    EXPECT_EQ(e.type, SDL_HAPTIC_CONSTANT);
    EXPECT_EQ(e.constant.level, -16383);
    EXPECT_EQ(e.constant.length, 2500u);
    EXPECT_EQ(e.constant.delay, 40);
    EXPECT_EQ(e.constant.direction.type, SDL_HAPTIC_CARTESIAN);
    EXPECT_EQ(e.constant.direction.dir[0], 1);
    EXPECT_EQ(e.constant.direction.dir[1], -1);

    desc.duration = INFINITE_DURATION;
    desc.type_block[0] = 10000;
    desc.type_block[1] = -20000;
    ASSERT_TRUE(sdl_haptic_effect(EFFECT_RAMP, desc, &e));
    EXPECT_EQ(e.ramp.length, SDL_HAPTIC_INFINITY);
    EXPECT_EQ(e.ramp.start, 32767);
    EXPECT_EQ(e.ramp.end, -32767) << "clamped to the range";

    // Magnitude, offset, phase and period, in that order. 2500 gives 8191.75, cut to 8191, and
    // -1000 gives -3276.7, cut to -3276. The phase is in hundredths of a degree on both sides and
    // is not scaled.
    const int32_t periodic[4] = {2500, -1000, 9000, 100000000};
    std::copy(periodic, periodic + 4, desc.type_block);
    const struct {
        effect_kind_t kind;
        Uint16 type;
    } waves[] = {{EFFECT_SINE, SDL_HAPTIC_SINE},
                 {EFFECT_TRIANGLE, SDL_HAPTIC_TRIANGLE},
                 {EFFECT_SAWTOOTH_UP, SDL_HAPTIC_SAWTOOTHUP},
                 {EFFECT_SAWTOOTH_DOWN, SDL_HAPTIC_SAWTOOTHDOWN}};
    for (const auto &w : waves) {
        ASSERT_TRUE(sdl_haptic_effect(w.kind, desc, &e)) << w.kind;
        EXPECT_EQ(e.type, w.type);
        EXPECT_EQ(e.periodic.magnitude, 8191);
        EXPECT_EQ(e.periodic.offset, -3276);
        EXPECT_EQ(e.periodic.phase, 9000);
        EXPECT_EQ(e.periodic.period, 65535) << "100 s does not fit SDL's 16-bit milliseconds";
    }

    // Offset, positive and negative coefficient, positive and negative saturation, dead band. The
    // first three are signed and scale to 32767, so 5000 gives 16383; the others are unsigned and
    // scale to 65535, so 5000 gives 32767 and 1000 gives 6553.
    const int32_t condition[6] = {-10000, 5000, -2500, 10000, 5000, 1000};
    std::copy(condition, condition + 6, desc.type_block);
    const struct {
        effect_kind_t kind;
        Uint16 type;
    } conditions[] = {{EFFECT_SPRING, SDL_HAPTIC_SPRING},
                      {EFFECT_DAMPER, SDL_HAPTIC_DAMPER},
                      {EFFECT_INERTIA, SDL_HAPTIC_INERTIA},
                      {EFFECT_FRICTION, SDL_HAPTIC_FRICTION}};
    for (const auto &c : conditions) {
        ASSERT_TRUE(sdl_haptic_effect(c.kind, desc, &e)) << c.kind;
        EXPECT_EQ(e.type, c.type);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(e.condition.center[axis], -32767);
            EXPECT_EQ(e.condition.right_coeff[axis], 16383);
            EXPECT_EQ(e.condition.left_coeff[axis], -8191);
            EXPECT_EQ(e.condition.right_sat[axis], 65535);
            EXPECT_EQ(e.condition.left_sat[axis], 32767);
            EXPECT_EQ(e.condition.deadband[axis], 6553);
        }
    }

    EXPECT_FALSE(sdl_haptic_effect(EFFECT_SQUARE, desc, &e)) << "SDL has no square wave";
    // With all capability bits set the refusal can't come from a missing bit: the kind has no SDL
    // counterpart at all.
    EXPECT_FALSE(sdl_haptic_has(~0u, EFFECT_SQUARE));
    EXPECT_TRUE(sdl_haptic_has(SDL_HAPTIC_SINE, EFFECT_SINE));
    EXPECT_FALSE(sdl_haptic_has(SDL_HAPTIC_SINE, EFFECT_TRIANGLE));
}

// The real device on SDL, headless: the window service on its off-screen driver for
// the queue the pump reads, virtual joysticks for the joysticks.
class sdl_device : public inpdev_fixture_t {
protected:
    void SetUp() override {
        inpdev_fixture_t::SetUp();
        ASSERT_TRUE(platform::window_system_start());
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    // The device goes first, while SDL and the joysticks still exist, and the test's handles are
    // closed before their joysticks are detached. Detaching index 0 until none is left works
    // because the remaining ones move down.
    void TearDown() override {
        device.reset();
        for (SDL_Joystick *j : m_opened) SDL_JoystickClose(j);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        platform::window_system_stop();
        inpdev_fixture_t::TearDown();
    }

    // Attaches a virtual joystick with eight axes, twelve buttons and a hat, and opens
    // it for the test to move.
    SDL_Joystick *attach() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 8, 12, 1);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick *j = SDL_JoystickOpen(index);
        m_opened.push_back(j);
        return j;
    }
    // Joysticks must be attached before this call, as init is where the device looks for them.
    // After it a test can count posted events from zero.
    void start_sdl() {
        device.reset(new input_device_t(plugin, nullptr, sdl_input_system_create, settings));
        ASSERT_TRUE(device->init());
        // What the joysticks report when they are opened is not this test's.
        device->read_input();
        posted().clear();
    }
    // SDL_PushEvent copies the event into the queue, so a test can change its own event and push
    // it again.
    static void push(SDL_Event e) { SDL_PushEvent(&e); }
    // A key pressed, and the text it typed (none for null), as SDL queues them.
    static void type(SDL_Scancode key, const char *text) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = key;
        push(e);
        if (!text) return;
        e = SDL_Event{};
        e.type = SDL_TEXTINPUT;
        snprintf(e.text.text, sizeof e.text.text, "%s", text);
        push(e);
    }

private:
    std::vector<SDL_Joystick *> m_opened;
};

// The controls are moved first and read in one go, and the loop finds each event by its fields, so
// the order of the reports does not matter. An axis event has its number in data[4] and its value
// as a float; the hat has -1 there and its angle in data[1].
TEST_F(sdl_device, a_virtual_joystick_reaches_the_kernel_through_the_device) {
    SDL_Joystick *joystick = attach();
    start_sdl();
    ASSERT_EQ(device->joy_get_count(), 1);
    char name[64];
    EXPECT_TRUE(device->joy_get_axis_name(0, 3, name, sizeof name));
    EXPECT_STREQ(name, "X Rotation");
    EXPECT_TRUE(device->joy_get_axis_name(0, 6, name, sizeof name));
    EXPECT_STREQ(name, "Slider") << "the eighth axis is past the seven the device takes";
    EXPECT_FLOAT_EQ(device->joy_get_dead_zone(0, 0), 0.9f);

    SDL_JoystickSetVirtualButton(joystick, 3, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    // 16000 is about 0.49 of the travel, inside the dead zone of 0.9, so the axis must be posted
    // with 0.
    SDL_JoystickSetVirtualAxis(joystick, 1, 16000);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_RIGHT);
    device->read_input();
    bool button = false, hat = false, axis_x = false, axis_y = false;
    for (const inp_event_t &e : posted()) {
        EXPECT_EQ(e.data[3], 0);
        if (e.type == inp_event_t::JOY_BUTTON_DOWN && e.data[2] == 3) button = true;
        if (e.type == inp_event_t::JOY_AXIS && e.data[4] == -1 && e.data[1] == 9000) hat = true;
        if (e.type == inp_event_t::JOY_AXIS && e.data[4] == 0) axis_x = e.get_float(0) == 65535.0f;
        // Inside the wide dead zone the set-up gives every axis.
        if (e.type == inp_event_t::JOY_AXIS && e.data[4] == 1) axis_y = e.get_float(0) == 0.0f;
    }
    EXPECT_TRUE(button);
    EXPECT_TRUE(hat);
    EXPECT_TRUE(axis_x);
    EXPECT_TRUE(axis_y);

    // Without a dead zone the axis goes through scaled.
    EXPECT_TRUE(device->joy_set_dead_zone(0, 0.0f, -1, false));
    posted().clear();
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    device->read_input();
    ASSERT_FALSE(posted().empty());
    EXPECT_EQ(posted().back().data[4], 1);
    EXPECT_FLOAT_EQ(posted().back().get_float(0), -65535.0f);

    // A joystick attached now waits for the next start.
    attach();
    device->read_input();
    EXPECT_EQ(device->joy_get_count(), 1);
    device->shutdown();
    ASSERT_TRUE(device->init());
    EXPECT_EQ(device->joy_get_count(), 2);
}

// Nine events are queued and four must come out of the device. The press takes its text along as
// its character; the repeat with its text and the wheel turn without a vertical part vanish, and
// the close event belongs to the window pump.
TEST_F(sdl_device, keyboard_and_mouse_events_reach_the_device_and_window_events_the_pump) {
    start_sdl();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    push(e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = 'a';
    push(e);
    e = SDL_Event{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    e.key.repeat = 1;
    push(e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = 'a';
    push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = 2;
    push(e);
    // The event still has x = 2 from the push before, so this turn has both parts.
    e.wheel.y = 1;
    push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 5;
    e.motion.yrel = -3;
    push(e);
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);

    platform::window_event_t w;
    // The input is queued ahead of the close event, so the pump has to pass over it without taking
    // it.
    ASSERT_TRUE(platform::window_poll_event(&w, false));
    EXPECT_EQ(w.type, platform::WINDOW_EVENT_CLOSE);
    EXPECT_FALSE(platform::window_poll_event(&w, false)) << "input stays for the device";

    device->read_input();
    EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT), 0) << "a repeat's text is dropped";
    ASSERT_EQ(posted().size(), 4u);
    EXPECT_EQ(posted()[0].type, inp_event_t::KEY_DOWN);
    EXPECT_EQ(posted()[0].data[0], 30);
    EXPECT_EQ(posted()[0].data[2], 'a');
    EXPECT_EQ(posted()[1].type, inp_event_t::BUTTON_DOWN);
    EXPECT_EQ(posted()[1].data[0], 2) << "the right button";
    EXPECT_EQ(posted()[2].type, inp_event_t::WHEEL_UP) << "one event for the wheel with a vertical part";
    EXPECT_EQ(posted()[3].type, inp_event_t::MOUSE_MOVE);
    EXPECT_FLOAT_EQ(posted()[3].get_float(0), 5.0f);
    EXPECT_FLOAT_EQ(posted()[3].get_float(1), -3.0f);
}

// A press types what the system's text input made of it (layout, dead keys), one
// Latin-1 character: the game's texts hold nothing else.
TEST_F(sdl_device, a_press_types_the_latin1_character_of_its_text) {
    start_sdl();
    SDL_StartTextInput();
    // The texts are UTF-8: \xc3\xab decodes to (3 << 6) + 0x2b = 0xEB. A character that can't be
    // typed leaves 0 in the event, but the press itself is still posted, so table and events match
    // one to one.
    const struct {
        SDL_Scancode key;
        const char *text;
        int32_t character;
    } cases[] = {
        {SDL_SCANCODE_Z, "Z", 'Z'},
        {SDL_SCANCODE_LEFTBRACKET, nullptr, 0},  // a dead key types nothing by itself
        {SDL_SCANCODE_E, "\xc3\xab", 0xEB},     // then "ë"
        {SDL_SCANCODE_E, "\xc5\x91", 0},        // "ő": beyond Latin-1
        {SDL_SCANCODE_4, "\xe2\x82\xac", 0},    // "€"
        {SDL_SCANCODE_B, "\xff", 0},            // not UTF-8
    };
    // All presses are queued before the single read, so each text must go to the press just before
    // it: the dead key keeps 0 although the next key has text.
    for (const auto &c : cases) type(c.key, c.text);
    device->read_input();
    ASSERT_EQ(posted().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(posted()[i].type, inp_event_t::KEY_DOWN) << i;
        EXPECT_EQ(posted()[i].data[2], cases[i].character) << i;
    }
    // Without the system's text input the device's key table types.
    SDL_StopTextInput();
    posted().clear();
    // A press without text gave 0 for the dead key above and gives 'q' here; the difference is
    // whether SDL's text input is running.
    type(SDL_SCANCODE_Q, nullptr);
    device->read_input();
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].data[2], 'q');
}

// Text the system reports without a key, or after a key it knows no scan code of (a
// remapped, remote or virtual keyboard), is typed all the same: each Latin-1 character
// a press and a release of the key without a code, as many reads as the buffer asks.
TEST_F(sdl_device, text_without_a_scan_code_types_each_character_on_the_key_without_a_code) {
    start_sdl();
    SDL_StartTextInput();
    // The characters typed on the key without a code, "#code" for a key with one; a
    // release that types is "?".
    const auto typed = [&] {
        std::string out;
        for (const inp_event_t &e : posted()) {
            // A press with neither code nor character would add a zero byte to the string, so it
            // could not slip through the comparison.
            if (e.type == inp_event_t::KEY_DOWN)
                out += e.data[0] ? "#" + std::to_string(e.data[0]) : std::string(1, char(e.data[2]));
            else if (e.type != inp_event_t::KEY_UP || e.data[2] != 0) out += '?';
        }
        posted().clear();
        return out;
    };
    type(SDL_SCANCODE_UNKNOWN, "\xc3\xa9");  // "é" after a key without a code
    SDL_Event up{};
    up.type = SDL_KEYUP;
    push(up);
    type(SDL_SCANCODE_UNKNOWN, nullptr);   // a key without a code, and no text
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    snprintf(text.text.text, sizeof text.text.text, "%s", "a\xe2\x82\xac b");  // text alone; "€" types nothing
    push(text);
    device->read_input();
    // The literal is split because a hex escape takes in all hex digits that follow it, and the
    // 'a' would become part of the number.
    EXPECT_EQ(typed(), "\xe9" "a b");

    // A repeat's text is the repeat's: dropped, even after a key without a code.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    push(repeat);
    push(text);
    device->read_input();
    EXPECT_EQ(typed(), "");

    // Twenty-six letters at once: 52 items over three reads of 20.
    snprintf(text.text.text, sizeof text.text.text, "%s", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    push(text);
    type(SDL_SCANCODE_Q, "q");
    std::string letters;
    // A letter is a press and a release, so 20 items are ten letters: A to J, then K to T. The
    // last read has six letters in 12 items and the press of Q. The device must keep its place in
    // the text between reads.
    for (const size_t want : {20u, 20u, 13u}) {
        device->read_input();
        EXPECT_EQ(posted().size(), want);
        letters += typed();
    }
    EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ#16") << "the key with its code comes after the text";
    SDL_StopTextInput();
}

// Presses and releases alternate, and each of the 25 events gives one item: 20 in the first read,
// 5 in the second.
TEST_F(sdl_device, a_read_takes_at_most_the_buffer_and_leaves_the_rest_queued) {
    start_sdl();
    for (int i = 0; i < 25; ++i) {
        SDL_Event e{};
        e.type = i % 2 ? SDL_KEYUP : SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_B;
        push(e);
    }
    device->read_input();
    EXPECT_EQ(posted().size(), KEYBOARD_BUFFER_ITEMS);
    posted().clear();
    device->read_input();
    EXPECT_EQ(posted().size(), 5u);
}

// The key is pushed between the two set_active calls, so it must not turn up once the device is
// active again. The checks after shutdown matter to the rest of the program, since SDL drops
// events of a type left disabled.
TEST_F(sdl_device, input_from_while_inactive_is_not_read_and_the_queue_is_given_back_at_shutdown) {
    start_sdl();
    device->set_active(false);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_C;
    push(e);
    device->set_active(true);
    device->read_input();
    EXPECT_TRUE(posted().empty());
    device->shutdown();
    EXPECT_EQ(SDL_EventState(SDL_KEYDOWN, SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(SDL_EventState(SDL_TEXTINPUT, SDL_QUERY), SDL_ENABLE);
}

}  // namespace
}  // namespace quarn::test
