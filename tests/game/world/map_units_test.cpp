/*
 * Each test gives unit text to the fixture's load(), fetches the units it made by their index and
 * checks what they answer. Trails come first, with their load checks, derived rotations and debug
 * lines, then the followers that walk them by distance; start points, attraction areas and sound
 * loops come after. The loader keeps the roots only until the next load(), so a root pointer must
 * be fetched again after each load. Units a test creates itself have to be gone by its end,
 * because TearDown compares the live unit count with the one taken in SetUp.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kernel/console/cvars.h"
#include "kernel/gfx/debug_lines.h"
#include "map_units_fixture.h"
#include "outside/qrnshared/cvar.h"
#include "support/math_compare.h"

namespace quarn::test {
namespace {

using map_units = map_units_fixture_t;

// n identity rotations.
std::string rotations(int n) {
    // The text puts a quaternion's scalar part first, so (1; 0, 0, 0) turns nothing. Each entry
    // adds one element to the array: rotations(2) gives two, rotations(0) an empty string.
    std::string s;
    for (int i = 0; i < n; ++i) s += " rotation[]: (1; 0, 0, 0)";
    return s;
}
// n nodes' rotations (identity), speeds (1) and gaits (walk), for n positions.
std::string nodes(int n) {
    std::string s = rotations(n);
    // An entry goes to the end of its own array, so speeds and gaits may alternate in the text.
    // Positions are left to the caller, who must write exactly n of them or the load fails on
    // unequal counts.
    for (int i = 0; i < n; ++i) s += " speed[]: 1 behavior[]: BEHAVIOR_walk";
    return s;
}

// The rotation looking along a direction.
quat_t looking_along(const vec3_t &d) {
    quat_t q;
    // The direction may have any length except zero, which has nothing to normalize.
    q.set_cartes(normalized(d));
    return q;
}

TEST_F(map_units, loads_are_checked_node_by_node) {
    struct case_t {
        const char *what;
        // In the equal positions case the nodes lie at x = 0, 2, 2: segment 0 is 2 long and
        // passes, segment 1 has length 0 and is the one the message names. The &7f800000 in the
        // next case is the bit pattern of a float's infinity.
        std::string body;
        bool loads;
        // Null where the load is to succeed; no message is looked for then.
        const char *message;
    } cases[] = {
        {"speed one short",
         "trail : t { position[]: (0, 0, 0) position[]: (1, 0, 0)" + rotations(2) +
             " speed[]: 1 behavior[]: BEHAVIOR_walk behavior[]: BEHAVIOR_run }",
         false, "Trail node elements do not have matching element counts!"},
        {"equal positions at segment 1",
         "trail : t { position[]: (0, 0, 0) position[]: (2, 0, 0) position[]: (2, 0, 0)" + rotations(3) +
             " speed[]: 1 speed[]: 1 speed[]: 1"
         " behavior[]: BEHAVIOR_walk behavior[]: BEHAVIOR_walk behavior[]: BEHAVIOR_walk }",
         false, "Trail t segment (1) is too short!"},
        {"a node at infinity",
         "trail : t { position[]: (0, 0, 0) position[]: (&7f800000, 0, 0)" + rotations(2) +
             " speed[]: 1 speed[]: 1 behavior[]: BEHAVIOR_walk behavior[]: BEHAVIOR_walk }",
         false, "Trail t node (1) is not finite!"},
        {"no nodes", "trail : t { fixed_rotation: yes }", true, nullptr},
        {"one node",
         "trail : t { position[]: (5, 0, 5) rotation[]: (0; 0, 1, 0) speed[]: 2 behavior[]: BEHAVIOR_leap }", true,
         nullptr},
    };
    // The order of the cases matters: the loader still holds the last one after the loop, and the
    // checks below read its single node.
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a message from an earlier case could satisfy a later one.
        messages.clear();
        EXPECT_EQ(load(c.body), c.loads);
        if (c.message) {
            EXPECT_TRUE(messages.contains(c.message));
        }
    }
    // The single node stays as it was: no segment, its own rotation.
    trail_u *one = root<trail_u>();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->get_segment_count(), 0u);
    // Rotations are derived by default, but one node has no segment to look along, so the half
    // turn about y from the text must come back exactly, hence the tolerance of 0.
    EXPECT_TRUE(quat_near(one->get_rotation(0), quat_t(0, 0, 1, 0), 0.0f));
    EXPECT_EQ(one->get_behavior(0), BEHAVIOR_leap);
    ASSERT_TRUE(load("trail : t { }"));
    // With no nodes the count has to stop at 0 and not wrap below it.
    EXPECT_EQ(root<trail_u>()->get_segment_count(), 0u);
}

TEST_F(map_units, fixed_rotations_look_along_each_segment_and_the_last_node_keeps_the_one_before) {
    // The text stores identity rotations and leaves fixed_rotation at its default, so the
    // directions found below must come from the positions. Three nodes make two segments; node 2
    // starts none and takes the direction of segment 1.
    ASSERT_TRUE(load("trail : t { position[]: (0, 0, 0) position[]: (4, 0, 0) position[]: (9, 0, 0)" +
                     nodes(3) + " }"));
    trail_u *straight = root<trail_u>();
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(same_rotation(straight->get_rotation(i), looking_along({1, 0, 0}), TOL_UNIT));
    EXPECT_TRUE(vec_near(straight->get_rotation(1).get_cartes(), vec3_t{1, 0, 0}, TOL_UNIT));

    ASSERT_TRUE(load("trail : t { position[]: (0, 0, 0) position[]: (0, 0, -3) position[]: (2, 0, -3)" +
                     nodes(3) + " }"));
    // At the bend, node 1 looks along the segment that leaves it (+x), not the one that arrives
    // (-z).
    trail_u *bent = root<trail_u>();
    EXPECT_TRUE(same_rotation(bent->get_rotation(0), looking_along({0, 0, -1}), TOL_UNIT));
    EXPECT_TRUE(same_rotation(bent->get_rotation(1), looking_along({1, 0, 0}), TOL_UNIT));
    EXPECT_TRUE(same_rotation(bent->get_rotation(2), looking_along({1, 0, 0}), TOL_UNIT));
    EXPECT_FLOAT_EQ(bent->get_segment(1).length(), 2.0f);

    // With fixed_rotation off the same kind of trail keeps its text's half turns, about y and
    // about z, though its segment runs along x.
    ASSERT_TRUE(load("trail : t { fixed_rotation: no position[]: (0, 0, 0) position[]: (4, 0, 0)"
                     " rotation[]: (0; 0, 1, 0) rotation[]: (0; 0, 0, 1) speed[]: 1 speed[]: 1"
                     " behavior[]: BEHAVIOR_walk behavior[]: BEHAVIOR_walk }"));
    EXPECT_TRUE(quat_near(root<trail_u>()->get_rotation(1), quat_t(0, 0, 0, 1), 0.0f)) << "stored rotations stay";
}

TEST_F(map_units, the_debug_view_draws_a_white_line_a_segment_only_under_g_ai_debug) {
    ASSERT_TRUE(load("trail : t { position[]: (0, 0, 0) position[]: (4, 0, 0) position[]: (4, 0, 4)" +
                     nodes(3) + " }"));
    // The line list is shared by the whole program, so it is emptied first; otherwise the counts
    // below would include earlier lines.
    debug_lines_flush(nullptr);
    root<trail_u>()->debug_draw();
    EXPECT_EQ(debug_lines_count(), 0u) << "no variable: nothing";
    cvar_t variable{"g_ai_debug", "1"};
    cvar_register_variable(&variable);
    root<trail_u>()->debug_draw();
    // Three nodes give two segments and so two strips. This has to be an ASSERT, because the check
    // of the second strip follows the first one's next pointer.
    ASSERT_EQ(debug_lines_count(), 2u);
    for (debug_strip_t *s = debug_lines_first(); s; s = s->next) EXPECT_EQ(s->colour, 0xffffffffu);
    // Strips come in segment order, so the second one's second point is the last node.
    EXPECT_TRUE(vec_near(debug_lines_first()->next->points()[1], vec3_t{4, 0, 4}, 0.0f));
    debug_lines_flush(nullptr);
    // A registered variable set to 0 acts as if there were none.
    ASSERT_TRUE(variable.set("0"));
    root<trail_u>()->debug_draw();
    EXPECT_EQ(debug_lines_count(), 0u);
    // The variable lives on this test's stack and was registered by address, so it leaves the
    // registry before it goes out of scope.
    cvar_unregister_variable(&variable);
}

// A trail along x: nodes at 0, 10, 12, 13, 20, speeds 1, 3, 5, 7, 9, gaits 0-3, 0.
const std::string FOLLOWED =
    "trail : t { position[]: (0, 0, 0) position[]: (10, 0, 0) position[]: (12, 0, 0) position[]: (13, 0, 0)"
    " position[]: (20, 0, 0)" + rotations(5) + " speed[]: 1 speed[]: 3 speed[]: 5 speed[]: 7 speed[]: 9"
    " behavior[]: BEHAVIOR_walk behavior[]: BEHAVIOR_run behavior[]: BEHAVIOR_leap behavior[]: BEHAVIOR_charge"
    " behavior[]: BEHAVIOR_walk }";

TEST_F(map_units, a_follower_moves_by_distance_segment_by_segment) {
    ASSERT_TRUE(load(FOLLOWED));
    trail_u *trail = root<trail_u>();
    struct case_t {
        const char *what;
        // One advance() call for each entry; a 0 moves nothing and fills up the unused places.
        float steps[3];
        // A follower that lands exactly on a node stays in the segment it came along: 10 is the
        // end of segment 0, and 4 + 4 + 4 = 12 the end of segment 1.
        uint32_t segment;
        // Speed runs linearly between a segment's two nodes. At x = 15 the follower is 2 into
        // segment 3, which is 7 long and goes from speed 7 to 9, so it has 7 + 2 * 2 / 7, about
        // 7.57.
        float x, speed;
        // The gait is not blended: it is that of the node where the segment starts.
        int32_t behavior;
        bool at_end;
    } cases[] = {
        {"new: the first node", {0, 0, 0}, 0, 0, 1, BEHAVIOR_walk, false},
        {"exactly segment 0: its end, t = 1", {10, 0, 0}, 0, 10, 3, BEHAVIOR_walk, false},
        {"halfway into segment 1", {11, 0, 0}, 1, 11, 4, BEHAVIOR_run, false},
        {"several segments in one call", {15, 0, 0}, 3, 15, 7 + 2 * 2.0f / 7, BEHAVIOR_charge, false},
        {"a negative step moves nothing", {5, -3, 0}, 0, 5, 2, BEHAVIOR_walk, false},
        {"steps add up", {4, 4, 4}, 1, 12, 5, BEHAVIOR_run, false},
        {"past the end: the last node", {25, 0, 0}, 3, 20, 0, BEHAVIOR_walk, true},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        // A new follower for each case, so that all start at node 0; the owner frees it at the end
        // of the pass.
        owner_ptr_t<trail_follower_u> f(create_trail_follower(trail));
        ASSERT_NE(f.get(), nullptr);
        // What the steps would do, asked before them, leaves the follower as it is.
        const float total = std::max(c.steps[0], 0.0f) + std::max(c.steps[1], 0.0f) + std::max(c.steps[2], 0.0f);
        // Each step was raised to at least 0 before the sum, because advance() ignores a negative
        // one: 5 and -3 must look ahead 5, not 2.
        const placement_t ahead = f->get_placement_ahead(total);
        EXPECT_TRUE(vec_near(f->get_placement().position, vec3_t{0, 0, 0}, 0.0f));
        for (float d : c.steps) f->advance(d);
        EXPECT_EQ(f->get_segment(), c.segment);
        EXPECT_TRUE(vec_near(f->get_placement().position, vec3_t{c.x, 0, 0}, TOL_UNIT));
        EXPECT_TRUE(vec_near(ahead.position, vec3_t{c.x, 0, 0}, TOL_UNIT)) << "looked ahead";
        EXPECT_NEAR(f->get_remaining(), 20.0f - c.x, TOL_UNIT);
        EXPECT_EQ(f->is_at_end(), c.at_end);
        // The table's speed for the end case is only a filler; what speed and gait do at the end
        // is checked in the next test.
        if (c.at_end) continue;
        EXPECT_NEAR(f->get_speed(), c.speed, TOL_UNIT);
        EXPECT_EQ(f->get_behavior(), c.behavior);
        EXPECT_TRUE(same_rotation(f->get_placement().rotation, trail->get_rotation(0), TOL_UNIT));
    }
}

TEST_F(map_units, a_follower_at_the_end_of_a_two_node_trail_stays_there) {
    ASSERT_TRUE(load("trail : t { fixed_rotation: no position[]: (0, 0, 0) position[]: (0, 0, 10)"
                     " rotation[]: (1; 0, 0, 0) rotation[]: (0; 0, 1, 0) speed[]: 2 speed[]: 4"
                     " behavior[]: BEHAVIOR_run behavior[]: BEHAVIOR_walk }"));
    owner_ptr_t<trail_follower_u> f(create_trail_follower(root<trail_u>()));
    ASSERT_NE(f.get(), nullptr);
    f->advance(5);
    // The nodes' rotations are identity and a half turn about y, so half of the way is a quarter
    // turn.
    EXPECT_TRUE(same_rotation(f->get_placement().rotation, axis_angle({0, 1, 0}, 90), TOL_UNIT)) << "slerped halfway";
    f->advance(20);
    EXPECT_TRUE(f->is_at_end());
    EXPECT_TRUE(vec_near(f->get_placement().position, vec3_t{0, 0, 10}, 0.0f));
    // At the end the follower takes the node's own rotation, so it can be compared exactly.
    EXPECT_TRUE(quat_near(f->get_placement().rotation, quat_t(0, 0, 1, 0), 0.0f));
    EXPECT_EQ(f->get_behavior(), BEHAVIOR_run) << "gait and speed keep their last values";
    // The speed is the one from the first step, halfway between 2 and 4; the step past the end
    // does not raise it to the last node's 4.
    EXPECT_FLOAT_EQ(f->get_speed(), 3.0f);
    f->advance(-100);
    f->advance(1);
    EXPECT_TRUE(vec_near(f->get_placement().position, vec3_t{0, 0, 10}, 0.0f)) << "frozen";
}

TEST_F(map_units, no_follower_for_a_trail_without_a_segment) {
    // A follower needs a segment to stand on. A null trail, a single node and an empty trail all
    // give a null owner, which callers must check for.
    EXPECT_EQ(create_trail_follower(nullptr).get(), nullptr);
    ASSERT_TRUE(load("trail : t { position[]: (5, 0, 5)" + nodes(1) + " }"));
    EXPECT_EQ(create_trail_follower(root<trail_u>()).get(), nullptr);
    ASSERT_TRUE(load("trail : t { }"));
    EXPECT_EQ(create_trail_follower(root<trail_u>()).get(), nullptr);
}

TEST_F(map_units, start_points_and_attraction_areas_read_their_placements) {
    ASSERT_TRUE(load("start_point : s.hunter { placement: (1, 2, 3) 1 (1; 0, 0, 0) view_limit: 70 }\n"
                     "start_point : s.deer { category: CATEGORY_animal }\n"
                     "attract_area : a.pond { placement: (10, 0, -4) 12 (1; 0, 0, 0)"
                     " species: SPECIES_deer resource_type: RESOURCE_TYPE_water }\n"
                     "attract_area : a.meadow { placement: (3, 1, 3) 20 (1; 0, 0, 0) }"));
    const start_point_u *hunter = root<start_point_u>(0), *deer = root<start_point_u>(1);
    ASSERT_TRUE(hunter && deer);
    // The hunter's text names no category and the deer's no view limit, so these checks also fix
    // the defaults: CATEGORY_hunter and 55.
    EXPECT_EQ(hunter->get_category(), start_point_u::CATEGORY_hunter);
    EXPECT_FLOAT_EQ(hunter->get_view_limit(), 70.0f);
    EXPECT_TRUE(vec_near(hunter->get_placement().position, vec3_t{1, 2, 3}, 0.0f));
    EXPECT_EQ(deer->get_category(), start_point_u::CATEGORY_animal);
    EXPECT_FLOAT_EQ(deer->get_view_limit(), 55.0f);

    const attract_area_u *pond = root<attract_area_u>(2), *meadow = root<attract_area_u>(3);
    ASSERT_TRUE(pond && meadow);
    EXPECT_TRUE(vec_near(pond->get_centre(), vec3_t{10, 0, -4}, 0.0f));
    // A placement reads as position, scale and rotation; an area takes the scale as its radius.
    EXPECT_FLOAT_EQ(pond->get_radius(), 12.0f);
    EXPECT_EQ(pond->get_resource_type(), ai_attract_area_t::WATER);
    EXPECT_EQ(pond->get_category(), 1);
    EXPECT_EQ(pond->get_debug_color(), 0xff00ffffu);
    EXPECT_EQ(meadow->get_resource_type(), ai_attract_area_t::FOOD);
    // The meadow names neither species nor resource type and so gets the defaults, any category
    // and food.
    EXPECT_EQ(meadow->get_category(), ai_attract_area_t::ANY_CATEGORY);
    EXPECT_EQ(meadow->get_debug_color(), 0xffff0000u);

    EXPECT_FALSE(load("start_point : s { view_limit: 181 }")) << "outside 0..180";
}

TEST_F(map_units, the_area_list_owns_its_areas_in_order) {
    attract_area_list_t list;
    auto a = attract_area_u::create(), b = attract_area_u::create();
    a->m_placement.scale = 4;
    b->m_resource_type = attract_area_u::RESOURCE_TYPE_water;
    // Taken before the move, since b gives its area up to the list.
    attract_area_u *second = b.get();
    ASSERT_TRUE(list.add(std::move(a)));
    ASSERT_TRUE(list.add(std::move(b)));
    // A null area is refused and takes no place, so the count below stays 2.
    EXPECT_FALSE(list.add(nullptr));
    ASSERT_EQ(list.get_area_count(), 2u);
    EXPECT_FLOAT_EQ(list.get_area(0)->get_radius(), 4.0f);
    EXPECT_EQ(list.get_area(1), second);
    EXPECT_EQ(list.get_area(2), nullptr);
    list.clear();
    EXPECT_EQ(list.get_area_count(), 0u);
}

TEST_F(map_units, a_sound_loop_plays_at_twice_its_ranges_and_nine_tenths_of_its_volume) {
    ASSERT_TRUE(load("sound_loop : w { placement: (4, 1, -2) 1 (1; 0, 0, 0)"
                     " sound_file: \"/sound/environment/brook.ogg\" volume: 0.5 }\n"
                     "sound_loop : b { sound_file: \"/sound/environment/birds.ogg\" ambient: yes"
                     " min_range: 1 max_range: 250 }"));
    sound_loop_u *brook = root<sound_loop_u>(0), *birds = root<sound_loop_u>(1);
    ASSERT_TRUE(brook && birds);
    EXPECT_EQ(brook->get_sound(), nullptr) << "made at init";
    // Loading alone makes no sound; init_unit() does, and needs the sound front-end to be running.
    ASSERT_TRUE(brook->init_unit());
    ASSERT_TRUE(birds->init_unit());
    const sound_u *s = brook->get_sound();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->resource_name.c_str(), "/sound/environment/brook.ogg");
    // The text gives no ranges, so the defaults of 5 and 20 come out doubled as 10 and 40. The
    // birds' own 250 becomes 500 in the same way.
    EXPECT_FLOAT_EQ(s->attributes.min_distance, 10.0f);
    EXPECT_FLOAT_EQ(s->attributes.max_distance, 40.0f);
    // 0.5 * 0.9; the birds give no volume and get 0.9 of the full 1.
    EXPECT_FLOAT_EQ(s->attributes.volume, 0.45f);
    EXPECT_TRUE(vec_near(s->attributes.position, vec3_t{4, 1, -2}, 0.0f));
    EXPECT_EQ(s->tag, 10);
    EXPECT_TRUE(s->has_flag(sound_u::POSITIONAL) && s->has_flag(sound_u::KEEP));
    EXPECT_TRUE(s->has_flag(sound_u::PLAY_REQUESTED) && s->has_flag(sound_u::CHANGED));
    const sound_u *ambient = birds->get_sound();
    EXPECT_FALSE(ambient->has_flag(sound_u::POSITIONAL));
    EXPECT_TRUE(ambient->has_flag(sound_u::KEEP));
    EXPECT_FLOAT_EQ(ambient->attributes.max_distance, 500.0f);
    EXPECT_FLOAT_EQ(ambient->attributes.volume, 0.9f);

    // Counted just before the cleanup, so the drop by one is the brook's sound alone; the birds
    // still hold theirs.
    const uint32_t live = snd_live_count();
    brook->cleanup_unit();
    EXPECT_EQ(brook->get_sound(), nullptr);
    EXPECT_EQ(snd_live_count(), live - 1) << "the loop lets its sound go";
}

TEST_F(map_units, a_sound_loop_without_a_sound_system_fails_its_init) {
    ASSERT_TRUE(load("sound_loop : w { sound_file: \"/sound/environment/brook.ogg\" }"));
    snd_stop();
    EXPECT_FALSE(root<sound_loop_u>()->init_unit());
    EXPECT_TRUE(messages.contains("cannot create its sound"));
    // TearDown stops the front-end again, so the test gives it back running as SetUp left it.
    snd_start(&m_bank, m_system);
}

}  // namespace
}  // namespace quarn::test
