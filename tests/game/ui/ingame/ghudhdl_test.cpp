// The HUD over a running hunt and its shipped layout: what the hunt, the weapons and
// the bonuses call, and what it reads every frame.
#include <gtest/gtest.h>

#include "game/game_data.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/session/score.h"
#include "game/ui/menus/confirmhdl.h"
#include "game/ui/menus/mquithdl.h"
#include "game/ui/effects/uifx_view.h"
#include "game/voiceover/voiceover.h"
#include "ingame_fixture.h"
#include "outside/qrnshared/ui/lcl.h"
#include "game/ui/controls/text_control.h"
#include "outside/qrnshared/ui/zml.h"
#include "kernel/sound/sound_unit.h"
#include "qrncore/system/timers.h"

namespace quarn::test {
namespace {

// Every lookup helper of the fixture takes a window's row first, so the tests pass this one for
// the HUD.
constexpr const window_desc_t &H = WINDOW_GAME_HUD;

// Each test starts on an open HUD over a round with the fixture's defaults, a clock of 100 s and a
// limit of 20 kills, with one frame already run.
class ingame_hud : public ingame_fixture_t {
protected:
    void SetUp() override {
        ingame_fixture_t::SetUp();
        // The reload and fever tests look for these voices pending in the hunt, so they have to
        // exist before the HUD asks for them.
        make_voice("vo.reload");
        make_voice("vo.breath.control");
        screen = start_round();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null screen.
        ASSERT_NE(screen, nullptr);
        // The clock and the counters are read once a frame; without this frame the first
        // expectations would see them unfilled.
        step();
    }
    // Frames until the item's effect ended (at most 10 s).
    void until_idle(int32_t id) {
        // A frame is 0.02 s, so 500 of them make the 10 s. The bound turns an effect that never
        // ends into a failed expectation instead of a hang.
        for (int i = 0; i < 500 && effect_running(H, id); ++i) step();
        EXPECT_FALSE(effect_running(H, id)) << id;
    }
    // Borrowed from the open window: once the windows are closed it is stale, and a test that goes
    // on using it takes a new one from hud().
    ingame_hud_handler_t *screen = nullptr;
};

TEST_F(ingame_hud, the_ammunition_row_dims_what_the_clip_lacks) {
    struct case_t {
        uint32_t loaded, capacity;
        std::string text;
    };
    // The loaded rounds come first, then the dimming tag, then the missing ones: 2 of 5 gives two
    // glyphs, the tag and three more. With 7 of 5 the unsigned difference must not wrap, so
    // nothing follows the tag. A capacity of four billion is cut to AMMO_GLYPHS_MAX glyphs instead
    // of building a string of that size.
    const case_t cases[] = {
        {2, 5, "RR<color value=50ffffff>RRR"},
        {5, 5, "RRRRR<color value=50ffffff>"},
        {7, 5, "RRRRRRR<color value=50ffffff>"},
        {0, 0, "<color value=50ffffff>"},
        {0, 4000000000u, "<color value=50ffffff>" + std::string(ingame_hud_handler_t::AMMO_GLYPHS_MAX, 'R')},
    };
    for (const case_t &c : cases) {
        screen->set_ammo("R", c.loaded, c.capacity);
        EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_AMMO), c.text) << c.loaded << "/" << c.capacity;
    }
}

TEST_F(ingame_hud, shot_flags_fill_the_flag_items_in_order) {
    struct case_t {
        uint32_t flags;
        const char *f205, *f206, *f207;
    };
    // The set flags are packed from item 205 on in the fixed order vital, long, skill, with no gap
    // for a flag that is missing: the skill shot sits in 207 when all three are set, in 206 beside
    // a long shot and in 205 alone.
    const case_t cases[] = {
        {hunt_hud_t::SCORE_LONG_SHOT | hunt_hud_t::SCORE_SKILL_SHOT, "@@flag_long_shot@@", "@@flag_skill_shot@@", nullptr},
        {7, "@@flag_vital_hit@@", "@@flag_long_shot@@", "@@flag_skill_shot@@"},
        {hunt_hud_t::SCORE_SKILL_SHOT, "@@flag_skill_shot@@", nullptr, nullptr},
        {0, nullptr, nullptr, nullptr},
    };
    for (const case_t &c : cases) {
        // The effects of the case before have to end first, or an item this case leaves unused
        // would still count as running.
        for (int32_t id : {205, 206, 207}) until_idle(id);
        screen->show_shot_score(120, c.flags);
        EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_SCORE_POINTS), "120");
        EXPECT_TRUE(effect_running(H, ingame_hud_handler_t::ITEM_SCORE_POINTS));
        const char *expected[] = {c.f205, c.f206, c.f207};
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(effect_running(H, 205 + i), expected[i] != nullptr) << c.flags << " item " << 205 + i;
            // An item without a flag is judged by its idle effect alone; its text is not looked
            // at.
            if (expected[i]) {
                EXPECT_EQ(shown(H, 205 + i), expected[i]) << c.flags;
            }
        }
    }
    // A penalty goes to the same item as the points, with a minus sign and a colour tag of its
    // own.
    screen->show_penalty(50);
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_SCORE_POINTS), "<color value=ff0000ff>- 50");
}

TEST_F(ingame_hud, a_message_of_lower_priority_waits_for_the_one_showing) {
    screen->show_message("@@ui_fever_enabled@@", 999);
    // Priority 5 against the 999 showing: the message is dropped from view, not put in its place.
    screen->show_message("@@vo_hit@@", 5);
    // An empty text changes nothing even at priority 1000, which would otherwise beat the 999.
    screen->show_message("", 1000);
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_MESSAGE), "@@ui_fever_enabled@@");
    step();
    EXPECT_TRUE(screen->is_message_showing());
    // The end of the effect is what frees the item; from then on even priority 5 gets through.
    until_idle(ingame_hud_handler_t::ITEM_MESSAGE);
    EXPECT_FALSE(screen->is_message_showing());
    screen->show_message("@@vo_hit@@", 5);
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_MESSAGE), "@@vo_hit@@") << "any priority after the end";
    screen->show_message("@@vo_missed@@", 5);
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_MESSAGE), "@@vo_missed@@") << "an equal priority replaces it";
}

TEST_F(ingame_hud, a_message_whose_effect_cannot_start_holds_nothing_back) {
    // With an unknown effect name no effect runs, so no end of one could ever release the
    // priority. The 999 must not stay behind and block the 5 that follows.
    view<uifx_text_view_t>(H, ingame_hud_handler_t::ITEM_MESSAGE)->effect_name = "uifx.no.such.effect";
    screen->show_message("@@ui_fever_enabled@@", 999);
    // The frame gives the HUD the chance to find that nothing is running.
    step();
    EXPECT_FALSE(screen->is_message_showing());
    screen->show_message("@@vo_hit@@", 5);
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_MESSAGE), "@@vo_hit@@");
}

TEST_F(ingame_hud, bonus_slots_show_a_bar_of_the_time_left) {
    expire_timer_t timer(20.0f, 20.0f);
    // Without a label the slot names itself, in the announcement as well as in its icon, item 320.
    screen->set_bonus(hunt_hud_t::SLOT_QUICK_SHOOTER, true, &timer, nullptr);
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_SCORE_BONUS), "@@bonus_quick_shooter@@");
    EXPECT_TRUE(effect_running(H, ingame_hud_handler_t::ITEM_SCORE_BONUS));
    EXPECT_EQ(shown(H, 320), "quick_shooter");
    EXPECT_TRUE(visible(H, 320));
    EXPECT_TRUE(visible(H, 321));
    // The weapon slot is still off here; item 322 shows further down, once that slot is on.
    EXPECT_FALSE(visible(H, 322));
    // The bar of the layout is 48 wide; it never gets shorter than 1.
    struct case_t {
        float remaining;
        const char *bar;
    };
    // The width is 48 times the part of the 20 s left: 10 s gives 24 and 0.5. At 0.2 s it would be
    // 0.48, so the minimum of 1 applies, while the part, 0.01, prints as 0.0. Zero and a negative
    // time end at the same minimum.
    for (const case_t &c : {case_t{20.0f, "48.0|1.0"}, case_t{10.0f, "24.0|0.5"}, case_t{0.2f, "1.0|0.0"},
                            case_t{0.0f, "1.0|0.0"}, case_t{-3.0f, "1.0|0.0"}}) {
        // The HUD keeps the pointer and reads the time through it each frame, so a changed timer
        // shows after one step. The timer has to outlive the frames that run with its slot on.
        timer.remaining = c.remaining;
        step();
        EXPECT_EQ(shown(H, 321), c.bar) << c.remaining;
    }

    expire_timer_t weapon(20.0f, 5.0f);
    screen->set_bonus(hunt_hud_t::SLOT_WEAPON, true, &weapon, "weapon_7mm");
    EXPECT_EQ(shown(H, 330), "weapon_7mm") << "a label names the icon";
    // Turning one slot off hides its icon and bar and drops its timer, and leaves the weapon's
    // item showing.
    screen->set_bonus(hunt_hud_t::SLOT_QUICK_SHOOTER, false, nullptr, nullptr);
    EXPECT_FALSE(visible(H, 320));
    EXPECT_FALSE(visible(H, 321));
    EXPECT_TRUE(visible(H, 322));
    EXPECT_EQ(screen->get_bonus_timer(hunt_hud_t::SLOT_QUICK_SHOOTER), nullptr);

    // Set before the bad call, because TearDown fails a test that logged an error it did not
    // announce.
    errors_expected = true;
    // A slot number out of range is logged and ignored, and asking for its timer gives null
    // instead of reading past the slots.
    screen->set_bonus(4, true, &timer, nullptr);
    EXPECT_TRUE(messages.contains("The HUD has no bonus slot 4"));
    EXPECT_EQ(screen->get_bonus_timer(4), nullptr);
}

TEST_F(ingame_hud, the_fever_shows_its_clock_and_multiplier_and_the_bar_drains_at_one_a_second) {
    hunt->set_multiplier(2);
    expire_timer_t fever(20.0f, 20.0f);
    // The bar starts full when the fever begins. With no fever points its level is 0, so it drains
    // from there.
    screen->set_fever(&fever);
    EXPECT_TRUE(visible(H, ingame_hud_handler_t::ITEM_FEVER_FRAME));
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_FEVER_MULTIPLIER), "x 2");
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_FEVER_MULTIPLIER_FX), "x 2");
    EXPECT_TRUE(effect_running(H, ingame_hud_handler_t::ITEM_FEVER_MULTIPLIER_FX));
    EXPECT_FLOAT_EQ(screen->get_fever_fill(), 1.0f);
    // The HUD only reads this timer and does not run it: after 25 frames the clock still shows
    // 19.50 s, the hundredths in a field of their own.
    fever.remaining = 19.5f;
    step(25);  // 0.5 s
    EXPECT_NEAR(screen->get_fever_fill(), 0.5f, 1e-4f);
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_FEVER_FILL), "0.500");
    EXPECT_TRUE(visible(H, ingame_hud_handler_t::ITEM_FEVER_FILL));
    EXPECT_TRUE(visible(H, ingame_hud_handler_t::ITEM_FEVER_TIMER));
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_FEVER_TIMER), "00:19|50");
    // Together with the 25 before, 51 frames make 1.02 s, a little more than the full bar takes to
    // drain, so the fill has to stop at 0.
    step(26);
    EXPECT_FLOAT_EQ(screen->get_fever_fill(), 0.0f) << "not past the level";
    EXPECT_FALSE(visible(H, ingame_hud_handler_t::ITEM_FEVER_FILL));
    // The multiplier has two items, one for the effect and a plain one that has to be there once
    // the effect is over.
    until_idle(ingame_hud_handler_t::ITEM_FEVER_MULTIPLIER_FX);
    EXPECT_TRUE(visible(H, ingame_hud_handler_t::ITEM_FEVER_MULTIPLIER)) << "shown once its effect ended";

    screen->set_fever(nullptr);
    EXPECT_FALSE(visible(H, ingame_hud_handler_t::ITEM_FEVER_FRAME));
    EXPECT_FALSE(visible(H, ingame_hud_handler_t::ITEM_FEVER_TIMER));
    EXPECT_FALSE(visible(H, ingame_hud_handler_t::ITEM_FEVER_MULTIPLIER));

    // Fever points fill the bar as fast.
    game().get_running_score()->fever_points = 5;
    // Five points are a full level of 1. From the empty bar 25 frames reach 0.5, and the 30 after
    // that would reach 1.1 if the fill did not stop at its level.
    step(25);
    EXPECT_NEAR(screen->get_fever_fill(), 0.5f, 1e-4f);
    step(30);
    EXPECT_FLOAT_EQ(screen->get_fever_fill(), 1.0f) << "not past the level";
}

TEST_F(ingame_hud, the_fever_bar_stays_inside_its_frame_when_points_pass_a_full_bar) {
    game().get_running_score()->fever_points = 6;  // level 1.2: a heart shot on a bar at 0.6
    // 75 frames are 1.5 s, time enough to climb to 1.2, so the 1.0 comes from the limit and not
    // from stopping early.
    step(75);
    EXPECT_FLOAT_EQ(screen->get_fever_fill(), 1.0f);
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_FEVER_FILL), "1.000");
    // The fill as the UI lays it out in its box, and the frame round it.
    const auto *fill = view<ui_common_text_t>(H, ingame_hud_handler_t::ITEM_FEVER_FILL);
    const auto *frame = view<ui_view_t>(H, ingame_hud_handler_t::ITEM_FEVER_FRAME);
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(frame, nullptr);
    zml_buffer_t laid;
    // The fill's text is markup, so it is laid out in the item's own box to get the rectangle of
    // the image it draws.
    ASSERT_TRUE(zml_render_to(laid, fill->text.c_str(), fill->rect));
    uint32_t images = 0;
    for (uint32_t i = 0; i < laid.count(); ++i) {
        const zml_item_t &item = laid.get(i);
        if (item.kind != zml_item_t::IMAGE) continue;
        ++images;
        EXPECT_FALSE(item.flags & zml_item_t::CLIPPED) << "past the bar's box";
        // Only the width of the image is taken and set off from the left edge of the fill, which
        // puts it in the same coordinates as the frame.
        EXPECT_LE(fill->rect.left + (item.rect.right - item.rect.left), frame->rect.right);
    }
    // Without this count a layout with no image at all would pass the loop unchecked.
    EXPECT_EQ(images, 1u);
    EXPECT_TRUE(release_key(H, 57));
    // Calling the fever spends all 6 points; the one above the 5 needed is not carried over.
    EXPECT_EQ(game().get_running_score()->fever_points, 0u) << "the points past the threshold counted";
}

TEST_F(ingame_hud, the_fever_key_calls_the_fever_and_its_announcement_shows) {
    // The announcement itself does not check or spend these points; they are what lets the key
    // further down start the fever.
    game().get_running_score()->fever_points = 5;
    screen->show_fever_enabled();
    EXPECT_TRUE(effect_running(H, ingame_hud_handler_t::ITEM_FEVER_INFO_FX));
    EXPECT_TRUE(visible(H, ingame_hud_handler_t::ITEM_FEVER_FRAME));
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_MESSAGE), "@@ui_fever_enabled@@");
    EXPECT_NE(hunt->get_pending_voice(), nullptr) << "vo.breath.control";
    EXPECT_TRUE(release_key(H, 57));
    // The key reaches the hunt through the HUD: the hunt has its bonus and the points are used up.
    EXPECT_NE(hunt->get_fever_bonus(), nullptr);
    EXPECT_EQ(game().get_running_score()->fever_points, 0u);
}

TEST_F(ingame_hud, danger_markers_hold_a_second_after_the_last_warning) {
    screen->show_danger(hunt_hud_t::DANGER_LEFT);
    EXPECT_TRUE(effect_running(H, 86));
    EXPECT_FALSE(effect_running(H, 87));
    // The times add up from here: 40 frames are 0.8 s of the first warning's second, then the
    // second warning sets the countdown back to 1.0. After 45 more, 0.9 s, the marker still runs,
    // though 1.7 s have passed since the first; another 10 take it to 1.1 s and it ends.
    step(40);
    screen->show_danger(hunt_hud_t::DANGER_LEFT);
    EXPECT_FLOAT_EQ(screen->get_danger_countdown(0), 1.0f) << "a new warning holds it again";
    step(45);
    EXPECT_TRUE(effect_running(H, 86));
    step(10);
    EXPECT_FALSE(effect_running(H, 86));
    // Only left and right have a marker. Ahead, 0 and a number out of range must start neither of
    // them.
    for (int32_t side : {hunt_hud_t::DANGER_AHEAD, 0, 4}) {
        screen->show_danger(side);
        EXPECT_FALSE(effect_running(H, 86)) << side;
        EXPECT_FALSE(effect_running(H, 87)) << side;
    }
    screen->show_danger(hunt_hud_t::DANGER_RIGHT);
    EXPECT_TRUE(effect_running(H, 87));
}

TEST_F(ingame_hud, the_clock_turns_red_below_ten_and_beeps_its_last_seconds) {
    struct case_t {
        float last, now;
        const char *text, *sound;
    };
    // Red is judged by the time before the update: from 10.25 to 9.75 the text stays plain, and
    // the next update is red. A beep comes when the whole second changes to a listed one, so 9.75
    // to 9.25 is silent, and 5.5 to 2.5 beeps once for the 2 and not for the seconds skipped.
    // Reaching second 0 plays the end beep instead, and a negative time is shown as 0 without a
    // new sound.
    const case_t cases[] = {
        {75.5f, 75.25f, "01:15|25", ""},
        {10.25f, 9.75f, "00:09|75", "/sound/ui/beep.ogg 0.5"},
        {9.75f, 9.25f, "\\r00:09|\\r25", ""},
        {5.5f, 2.5f, "\\r00:02|\\r50", "/sound/ui/beep.ogg 0.5"},
        {1.5f, 0.5f, "\\r00:00|\\r50", "/sound/ui/beep_end.ogg 0.5"},
        {0.5f, -1.0f, "\\r00:00|\\r00", ""},
    };
    const uint32_t beeps[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    // sounds() returns what was played since its last call, so this call throws away what the
    // start of the round played.
    sounds();
    for (const case_t &c : cases) {
        // update_timer writes the new time back through its argument, so it gets a copy and not
        // the table's value.
        float last = c.last;
        screen->update_timer(ingame_hud_handler_t::ITEM_TIMER, last, c.now, 10.0f, beeps, 10);
        EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_TIMER), c.text) << c.now;
        EXPECT_EQ(sounds(), c.sound) << c.now;
        EXPECT_FLOAT_EQ(last, c.now < 0.0f ? 0.0f : c.now);
    }
}

TEST_F(ingame_hud, the_round_clock_follows_the_hunt_and_ends_with_one_end_beep) {
    // The round's result that opens at the end is not this test's.
    layout("/ui/ground.esc", "entity ui.window { }\n");
    session->close_all_windows();
    // Two seconds are below ten from the start, so here there is no plain first update as there is
    // when a longer clock crosses the limit.
    start_round(2);
    // The windows of the first round are closed and the old handler with them, so the pointer is
    // taken anew.
    screen = hud();
    sounds();
    step();
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_TIMER), "\\r00:02|\\r00") << "red from the first frame";
    EXPECT_TRUE(visible(H, ingame_hud_handler_t::ITEM_TIMER));
    std::string heard;
    // Eight quarters of a second cover the whole clock. Each pass runs the hunt first and then one
    // frame, in which the HUD reads the new time.
    for (int i = 0; i < 8; ++i) {
        run(0.25f);
        step();
        const std::string now = sounds();
        // The hunt may play sounds of its own meanwhile; only those from the UI's folder are
        // collected.
        if (now.rfind("/sound/ui/", 0) == 0) heard += (heard.empty() ? "" : " | ") + now;
    }
    // One beep as the clock enters second 1 and one end beep as it enters second 0. The last
    // stretch down to 0 adds no second end beep.
    EXPECT_EQ(heard, "/sound/ui/beep.ogg 0.5 | /sound/ui/beep_end.ogg 0.5");
    EXPECT_FALSE(visible(H, ingame_hud_handler_t::ITEM_TIMER)) << "hidden at 0";
}

TEST_F(ingame_hud, escape_and_pause_toggle_the_menu_and_what_it_holds) {
    // The counter is compared with its value before the menu, since opening takes one from it and
    // closing has to give exactly one back.
    const int32_t impulses = impulse_counter();
    for (uint32_t key : {1u, 69u}) {
        EXPECT_TRUE(release_key(H, key));
        EXPECT_TRUE(visible(H, ingame_hud_handler_t::GROUP_MENU));
        EXPECT_TRUE(process.paused);
        EXPECT_TRUE(game_sound()->has_flag(sound_u::MUTED)) << "sound tag 20";
        // 0 is the pointer layer the fixture inserted; with the menu closed no pointer is chosen
        // and the index is -1.
        EXPECT_EQ(ui_pindex(), 0);
        EXPECT_EQ(impulse_counter(), impulses - 1);
        EXPECT_TRUE(release_key(H, key));
        EXPECT_FALSE(visible(H, ingame_hud_handler_t::GROUP_MENU));
        EXPECT_FALSE(process.paused);
        EXPECT_FALSE(game_sound()->has_flag(sound_u::MUTED));
        EXPECT_EQ(ui_pindex(), -1);
        EXPECT_EQ(impulse_counter(), impulses) << key;
    }
    release_key(H, 1);
    EXPECT_TRUE(click(H, ingame_hud_handler_t::BUTTON_RETURN));
    // The return button has closed the menu already. A second close must not give the impulse back
    // twice or resume the game again, which the list of calls below confirms: three pairs and
    // nothing more.
    screen->set_menu_visible(false);
    EXPECT_EQ(impulse_counter(), impulses) << "closing a closed menu gives nothing more";
    EXPECT_EQ(process.calls, (std::vector<std::string>{"pause", "resume", "pause", "resume", "pause", "resume"}));

    // A HUD that goes with its menu open gives the game back.
    release_key(H, 69);
    session->close_all_windows();
    EXPECT_FALSE(process.paused);
    EXPECT_EQ(impulse_counter(), impulses);
}

// Back in the menu after the quit question, as a player comes back with the pointer:
// the entry under the pointer is lit, and the one clicked last is not.
TEST_F(ingame_hud, one_entry_is_lit_coming_back_to_the_menu) {
    const int32_t entries[] = {ingame_hud_handler_t::BUTTON_RETURN, ingame_hud_handler_t::BUTTON_EXIT_GAME,
                               ingame_hud_handler_t::BUTTON_OPTIONS, ingame_hud_handler_t::BUTTON_EXIT_DESKTOP};
    // Lists every lit entry, so two lit at once and none lit both show up in the comparison.
    const auto lit = [&] {
        std::string out;
        for (int32_t id : entries)
            if (view<ui_view_t>(H, id)->is_selected()) out += (out.empty() ? "" : " ") + std::to_string(id);
        return out;
    };
    key(1, true);
    key(1, false);
    step();
    ASSERT_TRUE(visible(H, ingame_hud_handler_t::GROUP_MENU));
    // The click leaves this entry as the one used last, which is the state that could stay lit
    // when the menu returns.
    click_at(H, ingame_hud_handler_t::BUTTON_EXIT_DESKTOP);
    ASSERT_EQ(shown_screens(), "menu/quit");
    click_at(WINDOW_QUIT, menu_quit_handler_t::BUTTON_NO);
    ASSERT_EQ(shown_screens(), "");
    // The pointer rests where "leave the hunt" will be; the menu comes back under it.
    const ui_view_t *leave = view<ui_view_t>(H, ingame_hud_handler_t::BUTTON_EXIT_GAME);
    // The pointer is placed while the menu is still closed, so the entry has to be lit by the menu
    // appearing under it and not by a move onto it.
    pointer((leave->rect.left + leave->rect.right) / 2, (leave->rect.top + leave->rect.bottom) / 2);
    step();
    key(1, true);
    key(1, false);
    step();
    ASSERT_TRUE(visible(H, ingame_hud_handler_t::GROUP_MENU));
    EXPECT_EQ(lit(), std::to_string(ingame_hud_handler_t::BUTTON_EXIT_GAME));
    // The pointer over another entry lights that one alone; off the entries, none.
    const ui_view_t *back = view<ui_view_t>(H, ingame_hud_handler_t::BUTTON_RETURN);
    pointer((back->rect.left + back->rect.right) / 2, (back->rect.top + back->rect.bottom) / 2);
    step();
    EXPECT_EQ(lit(), std::to_string(ingame_hud_handler_t::BUTTON_RETURN));
    pointer(10.0f, 700.0f);
    step();
    EXPECT_EQ(lit(), "");
}

TEST_F(ingame_hud, the_forfeit_question_stops_the_hud_and_its_yes_runs_menu) {
    owner_ptr_t<test_target_u> target(test_target_u::create());
    // "No" and "yes" run over the same hunt: the "menu" command is only recorded here, so the
    // round goes on after either answer.
    for (bool yes : {false, true}) {
        commands.clear();
        release_key(H, 1);
        EXPECT_TRUE(click(H, ingame_hud_handler_t::BUTTON_EXIT_GAME));
        EXPECT_FALSE(visible(H, ingame_hud_handler_t::GROUP_MENU));
        EXPECT_TRUE(screen->holds_forfeit_dialog());
        EXPECT_FALSE(visible(WINDOW_DIALOG_FORFEITGAME, 101)) << "no stripes over the HUD";
        EXPECT_TRUE(process.paused) << "the question holds the game";
        // The values to compare are taken after a frame with the question open, so the HUD has
        // already shown its last state.
        step();
        const std::string kills = shown(H, ingame_hud_handler_t::ITEM_REMAINING);
        const std::string clock = shown(H, ingame_hud_handler_t::ITEM_TIMER);
        // A kill and a second of the hunt pass behind the question. The HUD would show both if it
        // still read the hunt.
        hunt->on_kill(target.get(), nullptr, false, 10.0f);
        run(1.0f);
        step(3);
        EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_REMAINING), kills);
        EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_TIMER), clock);
        EXPECT_TRUE(click(WINDOW_DIALOG_FORFEITGAME, yes ? 10 : 20));
        // The answer takes effect in the next frame: the dialog is let go and, for "yes", the
        // command is run.
        step();
        EXPECT_FALSE(screen->holds_forfeit_dialog());
        EXPECT_EQ(commands, yes ? std::vector<std::string>{"menu"} : std::vector<std::string>{});
        step();
        // The kill was counted by the hunt all along, so the first frame after the question brings
        // it up.
        EXPECT_NE(shown(H, ingame_hud_handler_t::ITEM_REMAINING), kills) << "counting again";
    }
}

// The leave question says what leaving costs, as the quit question says what quitting
// does: over a round of a single game, that the game ends there and cannot be continued
// and that the points the HUD shows are lost; over a party's turn, the party game and
// its points and standings. (Its "yes" against what follows: the scripted runs.)
TEST_F(ingame_hud, the_leave_question_says_what_leaving_costs) {
    // The points named in the question are the sum of both scores, 1000 from the rounds before and
    // 234 from this one.
    game().get_running_score()->score = 1000;
    hunt->get_round_score()->score = 234;
    const char *const players[] = {"Ann", "Bob"};
    const struct {
        bool party;
        const char *said;
    } cases[] = {
        {false, "Leave this hunt and go back to the menu? Your game ends here and cannot be continued, and its 1234 "
                "points are lost: they go into no high-score table."},
        {true, "Leave this hunt and go back to the menu? The party game ends here and cannot be continued, and its "
               "points and standings are lost."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.party ? "a party" : "a single game");
        if (c.party) game().set_party_players(players, 2);
        release_key(H, 1);
        ASSERT_TRUE(click(H, ingame_hud_handler_t::BUTTON_EXIT_GAME));
        mstring_dyn_t said;
        // The item holds text still to be translated, so it is put through the translation to
        // compare the words a player reads.
        ASSERT_TRUE(lcl_translate_string(said, shown(WINDOW_DIALOG_FORFEITGAME, 50).c_str()));
        EXPECT_EQ(std::string(said.c_str()), c.said);
        // Answered with "no", so the next case can ask again over the same round.
        EXPECT_TRUE(click(WINDOW_DIALOG_FORFEITGAME, 20));
        step();
    }
    game().clear_party();
}

TEST_F(ingame_hud, counters_score_and_the_round_come_from_the_hunt) {
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_REMAINING), "0|20|/");
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_ROUND), "@@ui_round@@  1");
    EXPECT_TRUE(visible(H, ingame_hud_handler_t::GROUP_BONUS_UI));
    EXPECT_FALSE(visible(H, ingame_hud_handler_t::ITEM_PARTY_PLAYER));
    game().get_running_score()->score = 1000;
    hunt->get_round_score()->score = 234;
    hunt->get_round_score()->valid_kills = 3;
    // The kills are read every frame, so a step is enough for them; the score changes on screen
    // when refresh_score is called.
    step();
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_REMAINING), "3|20|/");
    screen->refresh_score();
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_SCORE), "1234");

    session->close_all_windows();
    const char *names[] = {"Ann", "Bob"};
    game().set_party_players(names, 2);
    // Makes Ann, the first of the two, the player whose name the HUD shows. The party is set up
    // before the round starts, so that the HUD opens with its party items.
    game().select_player();
    game().party_round = 2;
    start_round();
    step();
    // A party's counter shows the kills alone, in the middle field, with no limit and no stroke.
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_REMAINING), " |0| ");
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_ROUND), "@@ui_round@@  2");
    EXPECT_FALSE(visible(H, ingame_hud_handler_t::GROUP_BONUS_UI));
    EXPECT_TRUE(visible(H, ingame_hud_handler_t::ITEM_PARTY_PLAYER));
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_PARTY_PLAYER), "Ann");
}

TEST_F(ingame_hud, a_gift_notice_fills_the_translation_without_taking_it_as_a_format) {
    // A name with format signs in it has to come out letter for letter. Taken as a format, %n and
    // %s would read or write through arguments that do not exist.
    screen->show_gift_received("speed", "%n%s Ann");
    EXPECT_EQ(shown(H, ingame_hud_handler_t::ITEM_GIFT_MESSAGE), "@@speed_gift@@ from %n%s Ann!");
    EXPECT_TRUE(effect_running(H, ingame_hud_handler_t::ITEM_GIFT_MESSAGE));
}

TEST_F(ingame_hud, the_reload_notice_runs_once_until_it_ends) {
    screen->show_reload();
    EXPECT_TRUE(screen->is_reload_running());
    ASSERT_NE(hunt->get_pending_voice(), nullptr);
    EXPECT_STREQ(hunt->get_pending_voice()->text.c_str(), "vo.reload");
    // The voice is due at once, with no countdown before it.
    EXPECT_EQ(hunt->get_voice_countdown(), 0.0f) << "not delayed";
    // At most 6 s of frames, so an effect that never reports its end fails the test instead of
    // hanging it.
    for (int i = 0; i < 300 && screen->is_reload_running(); ++i) step();
    EXPECT_FALSE(screen->is_reload_running()) << "its effect reported the end";
}

TEST_F(ingame_hud, the_crosshair_follows_the_weapon) {
    // Both directions are asked for outright, so the result does not depend on what the round
    // started with.
    screen->show_crosshair(true);
    EXPECT_TRUE(visible(H, ingame_hud_handler_t::ITEM_CROSSHAIR));
    screen->show_crosshair(false);
    EXPECT_FALSE(visible(H, ingame_hud_handler_t::ITEM_CROSSHAIR));
}

}  // namespace
}  // namespace quarn::test
