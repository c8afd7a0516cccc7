// Round targets in a hunt on "valley" with the whitetail and the buzzard of the sky
// trails: the shot's road to the animal, the hit decisions, the states from running
// to sinking, the wound's slower pace, and the round code's spawns and removals.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "animal_target_fixture.h"
#include "game/ai/animals/ground_pitch.h"
#include "game/ai/animals/ragdoll.h"
#include "game/ai/zba/zba_inst.h"
#include "game/scene/current_ctrl.h"
#include "game/session/score.h"
#include "game/ui/ingame/animal_hud.h"
#include "game/world/trail_follower.h"
#include "game/world/landscape.h"
#include "game/world/world.h"
#include "kernel/sound/sound.h"
#include "kernel/sound/sound_unit.h"

namespace quarn::test {
namespace {

// Through the trunk from the left side (the body zone), along the left legs under the
// body (the immune legs), in the animal's model space.
const vec3_t TRUNK_FROM{-5.0f, 0.95f, 0.05f}, TRUNK_TO{5.0f, 0.95f, 0.05f};
const vec3_t LEGS_FROM{-0.1f, 0.3f, -5.0f}, LEGS_TO{-0.1f, 0.3f, 5.0f};

class animal_target : public animal_target_fixture_t {
protected:
    // Frames until the target is in the state (at most seconds); false when it never is.
    bool run_until(animal_target_u *t, animal_target_u::state_id_t state, float seconds = 30.0f) {
        for (int i = 0; i < int(seconds / DT) && t->get_state() != state; ++i) frame();
        return t->get_state() == state;
    }
    // The states a target passes through from now on until it expires (or 40 s pass),
    // "a > b > c".
    // The height at which it began to wait is kept (wait_height).
    std::string states_until_expired(animal_target_u *t) {
        std::string seen = animal_target_u::state_name(t->get_state());
        for (int i = 0; i < int(40.0f / DT) && !t->is_expired(); ++i) {
            const animal_target_u::state_id_t before = t->get_state();
            frame();
            if (t->get_state() == before) continue;
            seen += std::string(" > ") + animal_target_u::state_name(t->get_state());
            if (t->get_state() == animal_target_u::STATE_WAITING) wait_height = t->get_placement().position.y;
        }
        return seen;
    }
    float wait_height = 0.0f;
    score_u *score() { return hunt->get_round_score(); }
    // Fills the hunt's ragdoll budget (a ragdoll death then needs a skill shot), or
    // gives the room back.
    void fill_ragdolls(bool full) {
        for (; full && hunt->get_ragdolls_alive() < hunt->get_ragdoll_total_limit(); ++filled) hunt->add_ragdoll(0);
        for (; !full && filled > 0; --filled) hunt->remove_ragdoll(0);
    }
    uint32_t filled = 0;
};

// The ground's height at (x, z) on the hunt's map; NaN where none is found.
float ground_height(world_u *world, float x, float z) {
    physics_ray_hit_t hit;
    return world && world->find_ground(hit, {x, 300.0f, z}, world_u::MASK_TERRAIN) ? hit.position.y : std::nanf("");
}

// A buck walking up the valley's south slope, some 40 degrees where it is steepest,
// leans into it but holds his body nearer level than the ground: he pitches up by more
// than half the most a body keeps, and never past it, where a body turned along the
// ground would stand square to the slope. Across the gentle meadow he lies along the
// ground.
TEST_F(animal_target, a_buck_on_steep_ground_holds_his_body_near_level) {
    ASSERT_NE(start(), nullptr);
    world_u *world = hunt->get_world<world_u>();
    const auto node = [&](float x, float z) { return vec3_t{x, ground_height(world, x, z) + 0.5f, z}; };
    const auto pitch = [](const animal_target_u *t) {
        return std::asin(t->get_placement().rotation.rotate(vec3_t{0.0f, 0.0f, -1.0f}).y);
    };
    const auto slope = [&](float x, float z0, float z1) {
        return std::atan2(ground_height(world, x, z1) - ground_height(world, x, z0), std::fabs(z1 - z0));
    };
    make_trail("test.steep", {node(20.0f, -200.0f), node(20.0f, -245.0f)});
    make_trail("test.gentle", {node(60.0f, 20.0f), node(60.0f, -20.0f)});
    animal_target_u *climber = spawn(MALE, "test.steep");
    animal_target_u *walker = spawn(MALE, "test.gentle");
    ASSERT_TRUE(climber && walker);
    float steepest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 3000 && climber->get_placement().position.z > -232.0f; ++i) {
        frame();
        const vec3_t &at = climber->get_placement().position;
        if (at.z > -205.0f) continue;
        const float ground = slope(at.x, at.z + 1.0f, at.z - 1.0f);
        steepest = std::max(steepest, ground);
        highest = std::max(highest, pitch(climber));
        ASSERT_LE(pitch(climber), MAX_BODY_PITCH + 0.001f) << "at z " << at.z << " on ground of " << ground;
        if (ground > 0.6f) {
            EXPECT_GT(pitch(climber), 0.5f * MAX_BODY_PITCH) << "at z " << at.z;
        }
    }
    EXPECT_LT(climber->get_placement().position.z, -230.0f) << "he climbs the slope";
    EXPECT_GT(steepest, 0.6f) << "the slope is steep";
    EXPECT_GT(highest, 0.8f * MAX_BODY_PITCH);
    // The walker, meanwhile, on ground of a few degrees: his pitch that of the ground
    // under his length.
    const vec3_t &at = walker->get_placement().position;
    const float ground = slope(at.x, at.z + 1.0f, at.z - 1.0f);
    EXPECT_LT(std::fabs(ground), 0.15f);
    EXPECT_NEAR(pitch(walker), ground, 0.03f);
}

// Where a target's walk takes it is read from its trail: two seconds before a right-
// angled bend, where it will be two seconds past the bend lies round the bend, where it
// then walks, not on the straight line it walks now; at its trail's end it stays.
TEST_F(animal_target, a_target_knows_where_its_trail_takes_it) {
    ASSERT_NE(start(), nullptr);
    world_u *world = hunt->get_world<world_u>();
    const auto node = [&](float x, float z) { return vec3_t{x, ground_height(world, x, z) + 0.5f, z}; };
    make_trail("test.bend", {node(60.0f, 20.0f), node(60.0f, 4.0f), node(76.0f, 4.0f)});
    animal_target_u *buck = spawn(MALE, "test.bend");
    ASSERT_NE(buck, nullptr);
    constexpr float BEND = 16.0f, AHEAD = 4.0f;
    for (int i = 0; i < 3000 && !(buck->get_speed() > 0.5f && travelled(buck) >= BEND - 2.0f * buck->get_speed()); ++i)
        frame();
    ASSERT_GT(buck->get_speed(), 0.5f);
    ASSERT_LT(travelled(buck), BEND);
    const placement_t now = buck->get_placement();
    const placement_t ahead = buck->get_placement_ahead(AHEAD);
    const vec3_t heading = now.rotation.rotate(vec3_t{0.0f, 0.0f, -1.0f});
    const vec3_t straight = now.position + normalized(vec3_t{heading.x, 0.0f, heading.z}) * (buck->get_speed() * AHEAD);
    frames(int(AHEAD / DT));
    const vec3_t there = buck->get_placement().position;
    const float walked = AHEAD * buck->get_speed();
    EXPECT_LT(std::hypot(there.x - ahead.position.x, there.z - ahead.position.z), 0.2f * walked);
    EXPECT_GT(std::hypot(there.x - straight.x, there.z - straight.z), 0.5f * walked) << "the bend is no guess";
    EXPECT_GT(ahead.position.x, 60.5f) << "round the bend";
    const vec3_t way = ahead.rotation.rotate(vec3_t{0.0f, 0.0f, -1.0f});
    EXPECT_GT(way.x, 0.9f) << "facing along the trail's second leg";
    for (int i = 0; i < 3000 && !buck->reached_trail_end(); ++i) frame();
    frames(int(1.0f / DT));
    ASSERT_TRUE(buck->reached_trail_end());
    EXPECT_LT(length(buck->get_placement_ahead(3.0f).position - buck->get_placement().position), 1e-4f);
}

// The round's result and the hub stand over the scene: when the round ends, its
// animals' markers go with their windows, and the animals' later frames make none.
TEST_F(animal_target, the_markers_go_when_the_round_ends) {
    ASSERT_NE(start({"trails0.trail0"}), nullptr);
    trail_use_u *use = hunt->get_round()->get_trail(0);
    ASSERT_NE(use, nullptr);
    ASSERT_TRUE(use->spawn_animal(1, "quick_shooter", 7));
    auto *buck = unit_cast<animal_target_u>(use->get_animal(0));
    ASSERT_NE(buck, nullptr);
    animal_hud_u *marker = buck->get_hud();
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(marker->get_window(), nullptr) << "a running animal is marked";
    frames(5);
    hunt->round_end(hunt_ctrl_u::STATE_TIME_OVER);
    EXPECT_EQ(marker->get_window(), nullptr);
    frames(5);
    EXPECT_EQ(marker->get_window(), nullptr);
}

TEST_F(animal_target, a_vital_shot_kills_once_and_the_buck_sinks_and_expires_after_ten_seconds) {
    ASSERT_NE(start(), nullptr);
    fill_ragdolls(true);  // no room for a ragdoll: the death is animated
    animal_target_u *buck = spawn(MALE, "trails0.trail0");
    ASSERT_NE(buck, nullptr);
    frames(10);
    ASSERT_EQ(buck->get_state(), animal_target_u::STATE_RUNNING);
    EXPECT_TRUE(hunt->get_targets().contains(buck)) << "it joined the shots' list at its first update";

    EXPECT_EQ(shoot_local(buck, TRUNK_FROM, TRUNK_TO), buck);
    EXPECT_EQ(score()->kills, 1u);
    EXPECT_EQ(score()->valid_kills, 1u);
    EXPECT_EQ(hunt->get_kill_stats()->vital_hits, 1u);
    EXPECT_TRUE(buck->is_killed());
    // A second hit before the next update: still the nearest receiver, but the buck is
    // dying and nothing more is scored.
    EXPECT_EQ(shoot_local(buck, TRUNK_FROM, TRUNK_TO), buck);
    EXPECT_EQ(score()->kills, 1u);
    EXPECT_EQ(score()->hits, 1u);
    EXPECT_EQ(buck->get_next_state(), animal_target_u::STATE_DYING_ON_GROUND);

    ASSERT_TRUE(run_until(buck, animal_target_u::STATE_SINKING));
    // In a death state a hit changes nothing either (a shot from above: the buck lies).
    EXPECT_EQ(shoot_local(buck, {0.0f, 4.0f, 0.05f}, {0.0f, -2.0f, 0.05f}), buck);
    EXPECT_EQ(score()->kills, 1u);
    const float height = buck->get_placement().position.y;
    int sinking_frames = 0;
    while (!buck->is_expired() && sinking_frames < 1000) {
        frame();
        ++sinking_frames;
    }
    EXPECT_NEAR(sinking_frames * DT, 10.0f, 2 * DT) << "expired after 10 s of sinking";
    EXPECT_NEAR(buck->get_placement().position.y, height - 5.0f, 0.05f) << "half a metre a second";
    EXPECT_TRUE(buck->is_finished());
}

TEST_F(animal_target, expert_wounds_slow_the_buck_to_seventy_percent_and_back_to_full_pace) {
    data->expert = true;
    ASSERT_NE(start(), nullptr);
    // A buck of three hit points whose zones are the head and the legs: a shot through
    // the trunk hits no zone and wounds it.
    animal_model_desc_u *tough =
        variant("test.tough", "hit_points: 3\nparts: 2\nparts[0]: whitetail.part.head\nparts[1]: whitetail.part.legs\n");
    ASSERT_NE(tough, nullptr);
    animal_target_u *buck = spawn("test.tough", "trails0.trail0");
    ASSERT_NE(buck, nullptr);
    EXPECT_EQ(buck->get_max_hit_points(), 3u);
    frames(50);
    float before = travelled(buck);
    frame();
    const float full_pace = travelled(buck) - before;
    ASSERT_GT(full_pace, 0.0f);

    EXPECT_EQ(shoot_local(buck, TRUNK_FROM, TRUNK_TO), buck);
    EXPECT_EQ(buck->get_hit_points(), 2u);
    EXPECT_FALSE(buck->is_killed());
    EXPECT_EQ(score()->hits, 1u) << "on_hit";
    EXPECT_EQ(score()->kills, 0u);
    EXPECT_TRUE(unit_cast<animal_hud_u>(buck->get_hud())->is_bonus_marked()) << "a wounded buck shows its bar";

    // The pace at some times after the hit, against the pace before it.
    const struct {
        float at;
        float pace;
    } paces[] = {{0.5f, 0.9f}, {1.5f, 0.7f}, {3.25f, 0.85f}, {5.1f, 1.0f}};
    float now = 0.0f;
    for (const auto &p : paces) {
        SCOPED_TRACE(p.at);
        frames(int((p.at - now) / DT + 0.5f) - 1);
        before = travelled(buck);
        frame();
        now = p.at;
        EXPECT_NEAR((travelled(buck) - before) / full_pace, p.pace, 0.03f);
    }
    EXPECT_EQ(buck->get_state(), animal_target_u::STATE_RUNNING);
    // A frame of no time leaves the speed a number.
    frame(0.0f);
    EXPECT_TRUE(std::isfinite(buck->get_speed()));
    // A zone hit kills at once, whatever hit points are left.
    shoot_local(buck, {-5.0f, 1.25f, -0.82f}, {5.0f, 1.25f, -0.82f});  // through the skull
    EXPECT_TRUE(buck->is_killed());
    EXPECT_EQ(score()->kills, 1u);
}

TEST_F(animal_target, an_immune_leg_leaves_the_buck_running_and_a_doe_is_an_illegal_shot) {
    ASSERT_NE(start(), nullptr);
    animal_target_u *buck = spawn(MALE, "trails0.trail0");
    animal_target_u *doe = spawn(FEMALE, "trails0.trail3");
    ASSERT_TRUE(buck && doe);
    frames(10);
    EXPECT_EQ(shoot_local(buck, LEGS_FROM, LEGS_TO), buck);
    EXPECT_EQ(score()->hits, 1u) << "on_bad_shot counts the hit";
    EXPECT_EQ(score()->kills, 0u);
    EXPECT_FALSE(buck->is_killed());
    EXPECT_EQ(buck->get_hit_points(), 1u);
    frame();
    EXPECT_EQ(buck->get_state(), animal_target_u::STATE_RUNNING);

    EXPECT_EQ(shoot_local(doe, TRUNK_FROM, TRUNK_TO), doe);
    EXPECT_EQ(hunt->get_kill_stats()->protected_kills, 1u);
    EXPECT_EQ(score()->valid_kills, 0u);
    EXPECT_TRUE(doe->is_killed());
}

// The road from a kill to sinking, by what the animal and the hunt allow.
TEST_F(animal_target, each_kind_of_death_passes_its_states_to_sinking) {
    ASSERT_NE(start(), nullptr);
    // The hunter looks away from the trails: each animal comes at once.
    look_at({0.0f, 3.0f, 0.0f}, {-20.0f, 3.0f, 0.0f});
    ASSERT_NE(variant("test.still", ""), nullptr);  // no zones, no ragdoll
    ASSERT_NE(variant("test.plain", "ragdoll_lod_filename: 1\nragdoll_lod_filename[0]: "
                                    "\"/script/hookup/animals/whitetail/ragdoll_hires.unit\"\n"),
              nullptr);  // no zones
    ASSERT_NE(variant("test.flyer", "ground_based: false\n"), nullptr);
    ASSERT_NE(variant("test.broken", "ragdoll_lod_filename: 1\nragdoll_lod_filename[0]: \"/nope/ragdoll.unit\"\n"),
              nullptr);
    ASSERT_NE(variant("test.odd", "parts: 1\nparts[0]: .odd\n",
                      "animal_part : .odd { part_name: \"body\" bone_name: \"spine\" behavior_name: \"nope\" "
                      "fever_reward: 2 }\n"),
              nullptr);
    // A trail 20 above the ground for the animal that is killed in the air.
    make_trail("test.air", {{60.0f, 25.0f, 110.0f}, {60.0f, 25.0f, -110.0f}});
    const struct {
        const char *desc;
        const char *trail;
        bool skill;
        bool room;
        const char *states;
    } cases[] = {
        {MALE, "trails0.trail0", false, false, "running > dying on ground > waiting > sinking"},
        {MALE, "trails0.trail1", true, false, "running > knocked down > settling > sinking"},  // a skill shot
        // No zone hit and room for a ragdoll.
        {"test.plain", "trails0.trail2", false, true, "running > knocked down > settling > sinking"},
        {"test.still", "trails0.trail3", true, true, "running > dying on ground > waiting > sinking"},
        // The ragdoll does not load: the death is animated.
        {"test.broken", "trails0.trail4", true, true, "running > knocked down > dying on ground > waiting > sinking"},
        // A zone that names no death: the death of a hit outside every zone.
        {"test.odd", "trails0.trail5", false, false, "running > dying on ground > waiting > sinking"},
        // Killed in the air: it falls to the ground, then waits.
        {"test.flyer", "test.air", false, false, "running > falling > waiting > sinking"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desc);
        fill_ragdolls(!c.room);
        animal_target_u *t = spawn(c.desc, c.trail);
        ASSERT_NE(t, nullptr);
        frames(5);
        if (c.skill) t->notify(ZBA_NOTICE_INFO, zba_value_t{-1, "skill_start"}, 0);
        EXPECT_EQ(t->get_skill(), c.skill);
        const float air = t->get_placement().position.y;
        EXPECT_EQ(shoot_local(t, TRUNK_FROM, TRUNK_TO), t);
        ASSERT_TRUE(t->is_killed());
        frame();
        EXPECT_EQ(animal_target_u::state_name(animal_target_u::STATE_RUNNING) + std::string(" > ") +
                      states_until_expired(t),
                  c.states);
        if (std::string(c.desc) == "test.flyer") {
            EXPECT_LT(wait_height, air - 15.0f) << "it came down to the ground";
        }
        EXPECT_TRUE(t->is_expired());
        EXPECT_EQ(hunt->get_ragdolls_alive(), filled) << "a settled ragdoll is counted out";
        targets.clear();
    }
}

// The buzzard of the sky trails soars along its trail at the trail's own height,
// and a hit through its body brings it down to the ground.
TEST_F(animal_target, the_buzzard_soars_at_its_trails_height_and_a_hit_brings_it_down) {
    ASSERT_NE(start(), nullptr);
    make_trail("test.sky", {{60.0f, 35.0f, 110.0f}, {60.0f, 35.0f, -110.0f}});
    animal_target_u *t = spawn("buzzard.male.animal.model.desc", "test.sky");
    ASSERT_NE(t, nullptr);
    frames(5);
    const float soared = travelled(t);
    frames(100);
    EXPECT_GT(travelled(t), soared + 1.0f);
    EXPECT_NEAR(t->get_placement().position.y, 35.0f, 0.01f) << "it keeps the trail's height";
    EXPECT_EQ(shoot_local(t, {-2.0f, 0.02f, 0.0f}, {2.0f, 0.02f, 0.0f}), t);
    ASSERT_TRUE(t->is_killed());
    // Its ragdoll of body and wings takes the fall.
    ASSERT_TRUE(run_until(t, animal_target_u::STATE_SETTLING));
    placement_t fallen;
    ASSERT_NE(t->get_model()->get_ragdoll(), nullptr);
    ASSERT_TRUE(t->get_model()->get_ragdoll()->get_root_placement(fallen));
    EXPECT_LT(fallen.position.y, 35.0f - 15.0f) << "it came down to the ground";
    EXPECT_EQ(states_until_expired(t), "settling > sinking");
    EXPECT_TRUE(t->is_expired());
}

// A buck knocked down at a walk falls with its pace and the shot's push, and the
// ground stops it: once down it lies still, a second later where it came to rest.
TEST_F(animal_target, a_knocked_down_buck_comes_to_rest_and_lies_still) {
    ASSERT_NE(start(), nullptr);
    animal_target_u *buck = spawn(MALE, "trails0.trail0");
    ASSERT_NE(buck, nullptr);
    frames(50);  // up to its walking pace
    buck->notify(ZBA_NOTICE_INFO, zba_value_t{-1, "skill_start"}, 0);
    EXPECT_EQ(shoot_local(buck, TRUNK_FROM, TRUNK_TO), buck);
    ASSERT_TRUE(run_until(buck, animal_target_u::STATE_KNOCKED_DOWN, 1.0f));
    ragdoll_u *ragdoll = buck->get_model()->get_ragdoll();
    ASSERT_NE(ragdoll, nullptr);
    placement_t fallen, later;
    frames(int(2.0f / DT));
    ASSERT_TRUE(ragdoll->get_root_placement(fallen));
    frames(int(1.0f / DT));
    ASSERT_TRUE(ragdoll->get_root_placement(later));
    EXPECT_EQ(buck->get_state(), animal_target_u::STATE_KNOCKED_DOWN);
    EXPECT_LT(length(later.position - fallen.position), 0.05f) << "the carcass slides on";
}

TEST_F(animal_target, the_round_spawns_targets_that_walk_their_trails) {
    ASSERT_NE(start({"trails0.trail0", "trails0.trail1"}, 2, 4.0f), nullptr);
    round_logic_u *round = hunt->get_round();
    ASSERT_NE(round, nullptr);
    frame();
    uint32_t spawned = 0;
    for (uint32_t i = 0; i < round->trails.get_count(); ++i)
        spawned += unit_cast<trail_use_u>(round->trails[i].get())->get_animal_count();
    EXPECT_EQ(spawned, 1u) << "the first of two spawns is due at once";
    frames(100);  // two seconds: the second spawn too
    std::vector<animal_target_u *> animals;
    std::vector<float> walked;
    for (uint32_t i = 0; i < round->trails.get_count(); ++i) {
        auto *use = unit_cast<trail_use_u>(round->trails[i].get());
        for (uint32_t a = 0; a < use->get_animal_count(); ++a) {
            auto *t = unit_cast<animal_target_u>(use->get_animal(a));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->get_follower()->get_trail(), use->get_trail());
            EXPECT_TRUE(hunt->get_targets().contains(t));
            animals.push_back(t);
            walked.push_back(travelled(t));
        }
    }
    ASSERT_EQ(animals.size(), 2u);
    frames(50);
    for (size_t i = 0; i < animals.size(); ++i) EXPECT_GT(travelled(animals[i]), walked[i] + 0.5f);
}

TEST_F(animal_target, a_target_at_its_trail_end_leaves_only_when_out_of_sight) {
    make_trail("test.short", {{20.0f, 0.0f, 1.0f}, {20.0f, 0.0f, -1.0f}});
    ASSERT_NE(start({"test.short"}, 1), nullptr);
    trail_use_u *use = unit_cast<trail_use_u>(hunt->get_round()->trails[0].get());
    // It comes while the hunter looks the other way, then he watches it.
    look_at({0.0f, 2.0f, 0.0f}, {-20.0f, 1.0f, 0.0f});
    frame();
    ASSERT_EQ(use->get_animal_count(), 1u);
    auto *t = unit_cast<animal_target_u>(use->get_animal(0));
    ASSERT_TRUE(t->has_entered());
    look_at({0.0f, 2.0f, 0.0f}, {20.0f, 1.0f, 0.0f});
    for (int i = 0; i < 500 && !t->reached_trail_end(); ++i) frame();
    ASSERT_TRUE(t->reached_trail_end());
    EXPECT_TRUE(t->is_model_busy()) << "seen";
    EXPECT_FALSE(t->is_trail_finished());
    frames(5);
    EXPECT_EQ(use->get_animal_count(), 1u) << "it stays while it is seen";
    // The hunter looks away: the next draw does not see it, the update after removes it.
    look_at({0.0f, 2.0f, 0.0f}, {-20.0f, 1.0f, 0.0f});
    frames(2);
    EXPECT_EQ(use->get_animal_count(), 0u);
    EXPECT_FALSE(hunt->get_targets().contains(t));
}

// An animal comes onto its trail only where the hunter does not see it come: with its
// trail's start in his view and in the open it waits there unseen (not drawn, no
// target) for as long as he looks, and comes as soon as he looks away; hidden behind a
// boulder (the one on the meadow south-west of the first start), or beyond the view's
// far plane, where the fog closes, it comes at once though he looks that way. It goes
// from its trail's end by the same sight: behind the boulder, it goes though in his
// view.
TEST_F(animal_target, an_animal_comes_and_goes_only_out_of_the_hunters_sight) {
    ASSERT_NE(start(), nullptr);
    world_u *world = hunt->get_world<world_u>();
    const auto ground = [&](float x, float z, float lift) { return vec3_t{x, ground_height(world, x, z) + lift, z}; };
    const struct {
        const char *what;
        vec3_t eye, start, end;
        float far;  // the view's far plane (0: the fixture's)
        bool comes;
    } cases[] = {
        {"in the view, in the open", ground(0, 0, 3), ground(40, 0, 0.5f), ground(40, -10, 0.5f), 0.0f, false},
        {"behind the boulder", ground(-20, -33.2f, 0.6f), ground(-20, -22, 0.5f), ground(-20, -21, 0.5f), 0.0f, true},
        {"beyond the far plane", ground(0, 0, 3), ground(40, 0, 0.5f), ground(40, -10, 0.5f), 30.0f, true},
    };
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "test.sight" + std::to_string(made++);
        make_trail(name, {c.start, c.end});
        look_at(c.eye, c.start);
        if (c.far > 0.0f) {
            hunter->frustum.set_far_plane(c.far);
            hunter->frustum.update(hunter->position, hunter->rotation);
        }
        animal_target_u *t = spawn(MALE, name.c_str());
        ASSERT_NE(t, nullptr);
        frames(25);
        EXPECT_EQ(t->has_entered(), c.comes);
        if (!c.comes) {
            EXPECT_FALSE(hunt->get_targets().contains(t));
            EXPECT_NEAR(t->get_waited(), 25 * DT, 0.01f);
            look_at(c.eye, c.eye + (c.eye - c.start));
            frame();
            EXPECT_TRUE(t->has_entered()) << "it comes as the hunter looks away";
            EXPECT_TRUE(hunt->get_targets().contains(t));
        } else {
            EXPECT_EQ(t->get_waited(), 0.0f);
            for (int i = 0; i < 500 && !t->reached_trail_end(); ++i) frame();
            ASSERT_TRUE(t->reached_trail_end());
            EXPECT_TRUE(t->is_trail_finished()) << "out of sight at its end, it goes";
        }
        targets.clear();
        frame();
    }
}

// Three whitetails set on one trail across the meadow at once: the first walks on,
// the others wait unseen at its start until it has made room, and each keeps about a
// body's length from the others on the way. At the trail's end, in sight, the first
// stands where the trail ends and the others beside it, each in a place of its own;
// there they stand, look about and graze, and none moves its legs in a gait or moves
// from its place.
TEST_F(animal_target, animals_of_one_trail_keep_apart_and_wait_side_by_side_at_its_end) {
    ASSERT_NE(start(), nullptr);
    world_u *world = hunt->get_world<world_u>();
    const auto node = [&](float x, float z) { return vec3_t{x, ground_height(world, x, z) + 0.5f, z}; };
    make_trail("test.shared", {node(60.0f, 20.0f), node(60.0f, 5.0f), node(61.0f, -6.0f)});
    look_at({30.0f, ground_height(world, 30.0f, 0.0f) + 3.0f, 0.0f}, node(61.0f, -6.0f));
    std::vector<animal_target_u *> herd;
    for (uint32_t seed = 1; seed <= 3; ++seed) herd.push_back(spawn(seed == 1 ? MALE : FEMALE, "test.shared", "", seed));
    ASSERT_TRUE(herd[0] && herd[1] && herd[2]);
    frame();
    EXPECT_TRUE(herd[0]->has_entered());
    EXPECT_FALSE(herd[1]->has_entered()) << "the start is taken";
    EXPECT_FALSE(hunt->get_targets().contains(herd[1]));
    bool all_ended = false;
    for (int i = 0; i < 3000 && !all_ended; ++i) {
        frame();
        all_ended = true;
        for (size_t a = 0; a < herd.size(); ++a) {
            all_ended = all_ended && herd[a]->reached_trail_end();
            for (size_t b = a + 1; b < herd.size(); ++b) {
                if (!herd[a]->has_entered() || !herd[b]->has_entered()) continue;
                vec3_t apart = herd[a]->get_placement().position - herd[b]->get_placement().position;
                apart.y = 0.0f;
                const float keep = herd[a]->get_model()->get_scaled_radius() + herd[b]->get_model()->get_scaled_radius();
                ASSERT_GT(length(apart), 0.8f * keep) << "animals " << a << " and " << b << " after " << i * DT << " s";
            }
        }
    }
    ASSERT_TRUE(all_ended) << "all three reach the trail's end";
    frames(2);  // each is placed where its walk ended at its next update
    const vec3_t end = node(61.0f, -6.0f);
    EXPECT_NEAR(length(herd[0]->get_offset()), 0.0f, 0.01f) << "the first stands on the trail";
    const float body = 2.0f * herd[1]->get_model()->get_scaled_radius();
    EXPECT_GT(length(herd[1]->get_offset()), 0.9f * body) << "beside it";
    EXPECT_GT(length(herd[2]->get_offset()), 0.9f * body);
    EXPECT_GT(length(herd[1]->get_offset() - herd[2]->get_offset()), 0.9f * body) << "each in its own place";
    std::vector<vec3_t> stood;
    for (animal_target_u *t : herd) {
        vec3_t off = t->get_placement().position - end;
        off.y = 0.0f;
        EXPECT_LT(length(off), 2.5f * body) << "near the trail's end";
        stood.push_back(t->get_placement().position);
    }
    std::set<int32_t> idles;
    for (int i = 0; i < int(30.0f / DT); ++i) {
        frame();
        for (size_t a = 0; a < herd.size(); ++a) {
            ASSERT_TRUE(herd[a]->is_standing());
            ASSERT_FALSE(in_gait(herd[a])) << "animal " << a << " after " << i * DT << " s at the end";
            ASSERT_LT(length(herd[a]->get_placement().position - stood[a]), 0.01f);
            idles.insert(herd[a]->get_model()->get_zba()->get_behavior(0));
        }
    }
    EXPECT_EQ(hunt->get_targets().contains(herd[2]), true);
    EXPECT_GE(idles.size(), 2u) << "standing, looking about, grazing";
    EXPECT_LT(herd[0]->get_speed(), 0.01f);
}

// Animals whose ways meet on the meadow, in sight all the while once they have come
// (while the hunter looked away): trails that cross where both would come at once, one
// line walked from either end, and a squirrel whose trail runs under a moose's. In
// every frame the middles of their bodies keep the spacing over the ground, and none
// plays a gait for a second while it moves less than a quarter of its body's length;
// each reaches its trail's end (none waits on another for good).
TEST_F(animal_target, animals_whose_ways_meet_keep_apart_and_each_reaches_its_end) {
    ASSERT_NE(start(), nullptr);
    world_u *world = hunt->get_world<world_u>();
    const auto node = [&](float x, float z) { return vec3_t{x, ground_height(world, x, z) + 0.5f, z}; };
    const vec3_t eye{30.0f, ground_height(world, 30.0f, 0.0f) + 3.0f, 0.0f};
    struct walker_t {
        const char *desc;
        float from[2], to[2];
    };
    const struct {
        const char *what;
        std::vector<walker_t> walkers;
    } cases[] = {
        {"trails that cross", {{MALE, {45, 0}, {75, 0}}, {FEMALE, {60, 15}, {60, -15}}}},
        {"one line from either end", {{MALE, {60, 15}, {60, -15}}, {FEMALE, {60, -15}, {60, 15}}}},
        {"a squirrel under a moose",
         {{"moose.male.animal.model.desc", {60, 15}, {60, -15}}, {"squirrel.male.animal.model.desc", {45, 0}, {75, 0}}}},
    };
    const int window = int(1.0f / DT);
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<animal_target_u *> animals;
        for (const walker_t &w : c.walkers) {
            const std::string name = "test.meet" + std::to_string(made++);
            make_trail(name, {node(w.from[0], w.from[1]), node(w.to[0], w.to[1])});
            animals.push_back(spawn(w.desc, name.c_str(), "", uint32_t(made)));
            ASSERT_NE(animals.back(), nullptr);
        }
        look_at(eye, {0.0f, eye.y, 0.0f});
        frame();
        for (const animal_target_u *t : animals) ASSERT_TRUE(t->has_entered());
        look_at(eye, node(60.0f, 0.0f));
        std::vector<std::vector<std::pair<vec3_t, bool>>> seen(animals.size());
        bool all_ended = false;
        for (int i = 0; i < int(60.0f / DT) && !all_ended; ++i) {
            frame();
            all_ended = true;
            for (size_t a = 0; a < animals.size(); ++a) {
                animal_target_u *t = animals[a];
                all_ended = all_ended && t->reached_trail_end();
                seen[a].emplace_back(t->get_placement().position, in_gait(t));
                if (int(seen[a].size()) > window) {
                    const auto &first = seen[a][seen[a].size() - 1 - size_t(window)];
                    bool gait = true;
                    for (size_t k = seen[a].size() - 1 - size_t(window); k < seen[a].size(); ++k)
                        gait = gait && seen[a][k].second;
                    vec3_t moved = seen[a].back().first - first.first;
                    moved.y = 0.0f;
                    ASSERT_FALSE(gait && length(moved) < 0.5f * t->get_model()->get_scaled_radius())
                        << "animal " << a << " runs on the spot after " << i * DT << " s";
                }
                for (size_t b = a + 1; b < animals.size(); ++b) {
                    if (!animals[a]->has_entered() || !animals[b]->has_entered()) continue;
                    const float keep = animal_target_u::KEEP_APART * (animals[a]->get_model()->get_scaled_radius() +
                                                                      animals[b]->get_model()->get_scaled_radius());
                    ASSERT_GT(length(animals[a]->get_middle() - animals[b]->get_middle()), keep - 0.01f)
                        << "animals " << a << " and " << b << " after " << i * DT << " s";
                }
            }
        }
        EXPECT_TRUE(all_ended);
        targets.clear();
        frame();
    }
}

TEST_F(animal_target, the_run_sound_follows_a_gallop_near_the_player_and_is_skipped_without_sounds) {
    ASSERT_NE(start(), nullptr);
    // A trail that walks a metre, then runs past the hunter.
    make_trail("test.run", {{10.0f, 0.0f, 6.0f}, {10.0f, 0.0f, 5.0f}, {10.0f, 0.0f, -60.0f}},
               {BEHAVIOR_walk, BEHAVIOR_run, BEHAVIOR_run});
    animal_target_u *buck = spawn(MALE, "test.run");
    ASSERT_NE(buck, nullptr);
    for (int i = 0; i < 3000 && buck->get_segment_kind() != ANIMAL_GALLOP; ++i) frame();
    ASSERT_EQ(buck->get_segment_kind(), int32_t(ANIMAL_GALLOP));
    frames(50);
    ASSERT_GE(buck->get_run_sound_slot(), 0);
    sound_u *run = buck->get_runtime()->get_run_sound(buck->get_run_sound_slot());
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->has_flag(sound_u::PLAY_REQUESTED));
    EXPECT_GT(run->attributes.volume, 0.4f);
    EXPECT_LE(run->attributes.volume, 0.8f);
    EXPECT_EQ(run->attributes.max_distance, 40.0f);
    EXPECT_NEAR(run->attributes.position.x, buck->get_placement().position.x, 1e-3f);

    // A death gives the slot back.
    shoot_local(buck, TRUNK_FROM, TRUNK_TO);
    EXPECT_EQ(buck->get_run_sound_slot(), -1);

    // Without a sound front-end the kernel makes no sound: nothing is taken or played.
    targets.clear();
    snd_shutdown_devices();
    snd_stop();
    animal_target_u *quiet = spawn(MALE, "test.run");
    for (int i = 0; i < 3000 && quiet->get_segment_kind() != ANIMAL_GALLOP; ++i) frame();
    frames(20);
    EXPECT_EQ(quiet->get_run_sound_slot(), -1);
    quiet->notify(ZBA_NOTICE_INFO, zba_value_t{-1, "drop"}, 0);
    quiet->notify(ZBA_NOTICE_INFO, zba_value_t{-1, "animal"}, 0);
    snd_start(get_engine_ubank(), unit_system_t::get_default());
    ASSERT_TRUE(snd_init_devices());
}

// Every kind of the hunt's hookups galloping past the hunter: a kind that names a run
// sound takes a slot whose looping sound is that one and plays; a kind without one
// (an empty run_sound) takes none and asks the kernel for no sound at all. The hunter
// looks away from the trail's start, so that each comes at once.
TEST_F(animal_target, every_kind_runs_past_the_hunter_with_its_own_run_sound_or_none) {
    ASSERT_NE(start(), nullptr);
    const vec3_t from{10.0f, 0.0f, 6.0f};
    make_trail("test.run", {from, {10.0f, 0.0f, 5.0f}, {10.0f, 0.0f, -60.0f}},
               {BEHAVIOR_walk, BEHAVIOR_run, BEHAVIOR_run});
    const vec3_t eye = hunter->position;
    look_at(eye, eye + (eye - from));
    int named = 0, silent = 0;
    for (uint32_t i = 0; i < hunt->get_hookup_count(); ++i) {
        auto *kind = unit_cast<animal_model_desc_u>(hunt->get_hookup_unit(i));
        if (!kind) continue;
        mstring_dyn_t name;
        kind->get_name(name);
        SCOPED_TRACE(name.c_str());
        log.clear();
        animal_target_u *animal = spawn(name.c_str(), "test.run");
        ASSERT_NE(animal, nullptr);
        for (int f = 0; f < 3000 && animal->get_segment_kind() != ANIMAL_GALLOP; ++f) frame();
        ASSERT_EQ(animal->get_segment_kind(), int32_t(ANIMAL_GALLOP));
        frames(50);
        const animal_runtime_u *runtime = animal->get_runtime();
        ASSERT_NE(runtime, nullptr);
        if (runtime->run_sound.is_empty()) {
            ++silent;
            EXPECT_EQ(animal->get_run_sound_slot(), -1);
        } else {
            ++named;
            ASSERT_GE(animal->get_run_sound_slot(), 0);
            sound_u *run = runtime->get_run_sound(animal->get_run_sound_slot());
            ASSERT_NE(run, nullptr);
            EXPECT_STREQ(run->resource_name.c_str(), runtime->run_sound.c_str());
            EXPECT_TRUE(run->has_flag(sound_u::PLAY_REQUESTED));
        }
        EXPECT_FALSE(log.contains("needs a resource name"));
        targets.clear();
        frame();
    }
    EXPECT_GE(named, 3) << "the deer, the moose and the grizzly";
    EXPECT_GE(silent, 2) << "the squirrel and the rabbit";
}

}  // namespace
}  // namespace quarn::test
