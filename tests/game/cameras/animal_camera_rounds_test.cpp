// The animal camera over every round of the shipped progression and every animal the
// "animalcam" command can follow in it: the AI world's animals, and one of each kind
// of round target the round's schedule brings (its description: the whitetail, moose
// and grizzly of either sex, the squirrel, the rabbit, the buzzard), filmed from the
// moment it runs through its first whole shot, the cut and a little of the next. The
// real hunt of each round runs its animals on their trails on the fixed clock, with
// the grass of the game's default density; the camera is the one the hook makes,
// queued in the scene and pushed as its view.
//
// The rules of the picture pull apart, so the test judges each by its rank
// (docs/cameras.md), every frame as the player sees it:
// 1. The filmed animal framed and in sight: every corner of its posed bounds (body,
//    antlers, tail) inside the picture of a 1024 × 768 screen's scene, reading at no
//    less than animal_camera_t::MIN_SHARE (the larger of its height over the picture's
//    height and its width over the picture's width), and no more than HIDDEN_SHARE of
//    its body hidden (the lines from the camera to the points spread over it,
//    posed_bounds_t::body_points, and to its middle: crossed by the map, by another
//    animal, by blades of the grass short of where it stands or, for a small animal,
//    of the plants it does not stand in). An animal lost so is framed and in sight
//    again, by a move or a cut, within LOST_GRACE.
// 2. The spot held: no two cuts within CUT_GAP; no cut within SPOT_HOLD of the one
//    before unless rank 1 called for it, which the test sees itself: the animal lost
//    in the picture before the cut, or from the spot left (looked at as the camera
//    may turn, no faster than its MAX_TURN_RATE) within LOSS_AHEAD after it, or an
//    animal in that spot's lens. Every cut a real change: the camera NEW_ANGLE or more
//    around the animal, or the animal's height in the picture (a flying animal's size)
//    NEW_SIZE times larger or smaller. Every cut keeps the line: after it the animal
//    faces the same way on screen, unless it turned (its heading over the first
//    LINE_TIME of the spot before and over LINE_TIME from the cut more than TURNED
//    apart), was lost (in the picture before the cut, or from the spot left within
//    CUT_GAP and a glance), or one of the two pictures looks at it within NEUTRAL of
//    head-on. No cut goes from its tail to its tail. (A cut is the follow, a black
//    flash, a new shot or spot, a jump of the camera by more than JUMP beyond its
//    animal's move in a frame, the let-go.)
// 3. No animal, the filmed one or another, nearer to the camera than its own length,
//    the camera inside no plant of the grass, the view turning no faster than TURN_RATE
//    over any glance between cuts, a flying animal never parked: each for no longer
//    than a glance in a row. A swing the animal forced (from where the camera stands,
//    the view turned after it no faster than animal_camera_t::MAX_TURN_RATE from where
//    it looked would have lost it from the frame, and no cut came: none may within
//    CUT_GAP of the one before, nor to nearly the same picture) is the higher ranks'
//    due.
// 4. Every animal filmed from near its own eye level: a small one from no higher than
//    SMALL_HIGHEST over its feet, looking down at its middle no steeper than
//    SMALL_STEEPEST, a larger one no steeper than STEEPEST; mended within the time a
//    spot is held and a glance.
// 5. No other animal nearer the camera than the filmed one cut by the frame's edge
//    (the corners of its posed bounds all in the picture or none), nothing before a
//    fifth of the body (the map across any of the lines, another animal, the grass
//    short of where the animal stands), no other animal nearer covering a sixth of the
//    picture, nor the map at the lens (a crown over it), nothing of the map before the
//    animal's ends at a cut, the animal not seen from straight behind nor a cut opening
//    on its tail: written to the output round by round with its share of the filmed
//    time and its longest spell; they fail nothing.
// The output also gives, round by round, the cuts in the busiest CUTS_WINDOW seconds of
// any follow, the median time a spot is held (the last spot of each follow, cut short
// by the end of the film, left out), the cuts after which the animal faces the other
// way with their reasons, and the camera's fastest glide beyond its animal's move over
// a glance between cuts.
// No round and no kind of animal has an allowance of its own.
// The rounds run as separate cases, in groups of their own (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../ai/animal_target_fixture.h"
#include "game/ai/animals/animal_base.h"
#include "game/ai/mind/ai_world.h"
#include "game/cameras/animal_camera.h"
#include "game/process/game_hooks.h"
#include "game/process/viewport.h"
#include "game/round/round_logic.h"
#include "game/round/trail_use.h"
#include "game/visuals/fader.h"
#include "game/world/body.h"
#include "game/world/environment.h"
#include "game/world/grass.h"
#include "game/world/landscape.h"
#include "game/world/plant.h"
#include "game/world/world.h"
#include "kernel/console/cvars.h"
#include "kernel/sys.h"
#include "qrncore/geometry/distance.h"
#include "qrncore/math/ypr.h"
#include "qrncore/numerics/randomizer.h"

namespace quarn::test {
namespace {

constexpr float STEP = 0.04f;  // the run command's fixed step
constexpr float DEGREES = 57.29578f;
constexpr uint32_t ROUNDS = 30;
// After the first shot's cut the camera is watched this long; no shot is longer than
// MOST_FILMED.
constexpr float AFTER_CUT = 2.0f;
constexpr float MOST_FILMED = 60.0f;
// The longest wait for the next kind of animal (a round that ends starts anew).
constexpr float LONGEST_WAIT = 300.0f;
// Animals farther than this from the camera are not measured for the lens.
constexpr float LENS_RANGE = 15.0f;
// The share of its extents from the middle at which a cut sees the animal's ends.
constexpr float OPEN_SHARE = 0.4f;
// A flying animal moves at least PARKED_DISTANCE in any PARKED_TIME seconds.
constexpr float PARKED_TIME = 3.0f;
constexpr float PARKED_DISTANCE = 1.0f;
// What a player does not notice: a fault that lasts no longer than a glance (seconds).
constexpr float GLANCE = 0.25f;
// Two cuts nearer than this (seconds) read as a stutter of the picture; a spot is held
// SPOT_HOLD unless its animal is lost.
constexpr float CUT_GAP = 1.0f;
constexpr float SPOT_HOLD = 3.0f;
// An animal lost is framed and in sight again within a glance and a second.
constexpr float LOST_GRACE = GLANCE + 1.0f;
// A cut may come before the spot is held where the spot left loses the animal within
// this long after it (what the camera foresees).
constexpr float LOSS_AHEAD = 0.5f;
// A cut is a real change: the camera this many degrees or more around the animal, or
// the animal's size in the picture this many times larger or smaller.
constexpr float NEW_ANGLE = 30.0f;
constexpr float NEW_SIZE = 1.5f;
// A camera that moves farther than this in a frame, beyond what its animal moved, cuts.
constexpr float JUMP = 1.0f;
// Another animal or the grass before this share of the body's points covers it; more
// than HIDDEN_SHARE of them hidden by anything loses the animal.
constexpr float COVERED_SHARE = 0.2f;
constexpr float HIDDEN_SHARE = 0.8f;
// Lower than this, an animal hides in the grass.
constexpr float SMALL_HEIGHT = 1.0f;
// The grass within this share of an animal's length of its body, and the plants whose
// boxes meet its own, are the grass it stands in.
constexpr float STANDING_SHARE = 0.5f;
// Another animal whose position lies farther than this off the line from the camera
// to the filmed one's middle stands before none of it (half a moose's length and more).
constexpr float BEFORE_REACH = 4.0f;
// Every animal is filmed from near its own eye level: a small one from no higher than
// SMALL_HIGHEST over its feet, looking down at its middle no steeper than
// SMALL_STEEPEST degrees; a larger one no steeper than STEEPEST degrees.
constexpr float SMALL_HIGHEST = 2.0f;
constexpr float SMALL_STEEPEST = 30.0f;
constexpr float STEEPEST = 35.0f;
// Between cuts the view turns no faster than a player follows (degrees a second),
// measured over a glance.
constexpr float TURN_RATE = 54.0f;
// The animal is seen from behind where the camera stands within this many degrees of
// straight behind it.
constexpr float BEHIND = 30.0f;
// The cuts are counted in the busiest window of this many seconds of any follow.
constexpr float CUTS_WINDOW = 30.0f;
// The animal faces neither way in a picture that looks within NEUTRAL degrees of
// head-on.
constexpr float NEUTRAL = 30.0f;
// A cut after which the animal faces the other way crosses its line of action. It may
// where the animal turned: its heading over the first LINE_TIME seconds of the spot
// before and over LINE_TIME seconds from the cut more than TURNED degrees apart.
constexpr float TURNED = 60.0f;
constexpr float LINE_TIME = 2.0f;
// A companion filling this share of the picture crowds it, as does the map at the lens
// (a crown over it, a rock or a trunk before it): what of the map stands within
// MAP_LENS_DEPTH of the camera, nearer than the animal, along a grid of MAP_GRID_X by
// MAP_GRID_Y lines through the picture.
constexpr float CROWDING = 1.0f / 6.0f;
constexpr float MAP_LENS_DEPTH = 2.0f;
constexpr uint32_t MAP_GRID_X = 8, MAP_GRID_Y = 6;

// Each kind of fault and its rank.
struct kind_t {
    const char *name;
    int rank;
};
const kind_t KINDS[] = {
    {"a corner of the bounds out of the frame", 1},
    {"the animal too small", 1},
    {"the animal hidden", 1},
    {"two cuts within a second", 2},
    {"a cut before the spot was held", 2},
    {"a cut to nearly the same picture", 2},
    {"a cut across the line", 2},
    {"a cut from tail to tail", 2},
    {"the filmed animal in the lens", 3},
    {"another animal in the lens", 3},
    {"the camera inside a plant of the grass", 3},
    {"a swing faster than the eye follows", 3},
    {"the flying animal parked", 3},
    {"a small animal filmed from above", 4},
    {"an animal filmed from above", 4},
    {"another animal cut by the frame's edge", 5},
    {"another animal filling a sixth of the picture", 5},
    {"the map at the lens filling a sixth of the picture", 5},
    {"another animal before the body", 5},
    {"the grass before the body", 5},
    {"the map across the body", 5},
    {"a cut opens on the animal's end behind the map", 5},
    {"the animal seen from behind", 5},
    {"a cut opens on the animal's tail", 5},
};

int rank_of(const std::string &kind) {
    for (const kind_t &k : KINDS)
        if (kind == k.name) return k.rank;
    ADD_FAILURE() << "a fault of no rank: " << kind;
    return 0;
}

// How long a fault of each rank may last in a row (seconds): rank 1 until the animal
// is found again, rank 2 not a frame, rank 3 a glance, rank 4 the time a spot is held
// and a glance, rank 5 for good.
float grace_of(int rank) {
    switch (rank) {
    case 1: return LOST_GRACE;
    case 2: return 0.0f;
    case 3: return GLANCE;
    case 4: return SPOT_HOLD + GLANCE;
    default: return 1e9f;
    }
}

struct seen_t {
    float right = 0.0f, up = 0.0f, depth = 0.0f;
};

// Where a point stands in the picture of a camera: the tangents of its angles off the
// view's axis (right and up) and its depth along it.
seen_t seen_from(const placement_t &camera, const vec3_t &p) {
    const vec3_t d = p - camera.position;
    seen_t s;
    s.depth = dot(d, camera.rotation.get_cartes());
    s.right = dot(d, camera.rotation.rotate(vec3_t{1.0f, 0.0f, 0.0f})) / s.depth;
    s.up = dot(d, camera.rotation.rotate(vec3_t{0.0f, 1.0f, 0.0f})) / s.depth;
    return s;
}

// The bodies and plants of the map whose boxes meet the box (where the lines from the
// camera to an animal run).
std::vector<body_inst_u *> bodies_in(world_u &world, const aabox_t &box) {
    std::vector<body_inst_u *> out;
    for (uint32_t i = 0; i < world.get_game_unit_count(); ++i)
        if (auto *body = unit_cast<body_inst_u>(world.get_game_unit(i)); body && body->get_world_box().intersects(box))
            out.push_back(body);
    return out;
}

// The model of one of the bodies or plants (those around, bodies_in) whose box's ball
// the segment meets, standing on it: "a plant", "a body", or none.
const char *model_on(const std::vector<body_inst_u *> &around, const vec3_t &from, const vec3_t &to) {
    for (body_inst_u *body : around) {
        const aabox_t &box = body->get_world_box();
        const float reach = 0.5f * length(box.max - box.min);
        if (point_segment_distance(from, to, box.get_center()) > reach) continue;
        model_hit_t hit;
        if (body->test_segment_world(hit, from, to)) return unit_cast<plant_inst_u>(body) ? "a plant" : "a body";
    }
    return nullptr;
}

// What of the map stands on the segment: the terrain, or a body's or plant's model.
const char *blocker(world_u &world, const std::vector<body_inst_u *> &around, const vec3_t &from, const vec3_t &to) {
    physics_ray_hit_t ground;
    if (world.trace_segment(ground, from, to, world_u::MASK_TERRAIN)) return "the ground";
    return model_on(around, from, to);
}

float box_distance(const vec3_t &p, const aabox_t &box) {
    float d2 = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float off = std::max({box.min[axis] - p[axis], p[axis] - box.max[axis], 0.0f});
        d2 += off * off;
    }
    return std::sqrt(d2);
}

float largest_extent(const aabox_t &box) {
    const vec3_t size = box.max - box.min;
    return std::max({size.x, size.y, size.z});
}

std::string desc_name(const animal_target_u *target) {
    mstring_dyn_t name;
    animal_model_inst_u *model = target->get_model();
    if (model && model->get_desc()) model->get_desc()->get_name(name);
    return name.c_str();
}

std::string desc_name(unit_base_t *desc) {
    mstring_dyn_t name;
    if (desc) desc->get_name(name);
    return name.c_str();
}

// The turn between two headings (degrees).
float turn_between(const vec3_t &a, const vec3_t &b) {
    return std::acos(std::clamp(dot(a, b), -1.0f, 1.0f)) * DEGREES;
}

// The bearing around a point across the ground (degrees) between two places.
float angle_around(const vec3_t &middle, const vec3_t &a, const vec3_t &b) {
    vec3_t da = a - middle, db = b - middle;
    da.y = db.y = 0.0f;
    if (!(normalize(da) > 0.0f) || !(normalize(db) > 0.0f)) return 0.0f;
    return turn_between(da, db);
}

// The camera stands within BEHIND of straight behind the animal (its heading across
// the ground).
bool seen_behind(const placement_t &camera, const vec3_t &middle, const vec3_t &heading) {
    return angle_around(middle, camera.position, middle - heading) < BEHIND;
}

// Which way the animal faces in the camera's picture: +1 to the right, -1 to the left.
int facing(const placement_t &camera, const vec3_t &heading) {
    return dot(heading, camera.rotation.rotate(vec3_t{1.0f, 0.0f, 0.0f})) > 0.0f ? 1 : -1;
}

// The camera looks at the animal within NEUTRAL of head-on: it faces neither way to
// speak of, and the cut after may show it facing either.
bool neutral(const placement_t &camera, const vec3_t &middle, const vec3_t &heading) {
    vec3_t sight = middle - camera.position;
    sight.y = 0.0f;
    return !(normalize(sight) > 0.0f) || dot(sight, heading) < -std::cos(NEUTRAL / DEGREES);
}

// What went wrong over the films of a round, by kind: how many frames and the first of
// them; a kind of rank 1 to 4 counts once it has lasted longer than its rank's grace
// in a row. Every frame's kinds are counted for their share of the filmed time.
struct faults_t {
    std::map<std::string, std::pair<int, std::string>> seen;  // beyond the grace
    std::map<std::string, float> lasting;  // how long each kind has lasted, this frame's included
    std::map<std::string, bool> now;       // the kinds this frame shows
    std::map<std::string, float> longest;  // the longest each kind has lasted
    std::map<std::string, float> total;    // its seconds in all
    float filmed = 0.0f;                   // seconds filmed in all
    void add(const std::string &kind, const std::string &what, float grace = -1.0f) {
        if (now[kind]) return;
        now[kind] = true;
        const int rank = rank_of(kind);
        if (grace < 0.0f) grace = grace_of(rank);
        total[kind] += STEP;
        longest[kind] = std::max(longest[kind], lasting[kind] += STEP);
        if (lasting[kind] <= grace + 1e-4f) return;
        auto &entry = seen[kind];
        if (entry.first++ == 0) entry.second = what;
    }
    // After each frame: the kinds it did not show start anew.
    void next_frame() {
        filmed += STEP;
        for (auto &[kind, shown] : now) {
            if (!shown) lasting[kind] = 0.0f;
            shown = false;
        }
    }
    std::string text() const {
        std::ostringstream out;
        for (const auto &[kind, entry] : seen)
            out << "\n  " << kind << " (rank " << rank_of(kind) << "): " << entry.first << " frames, at most "
                << longest.at(kind) << " s in a row, first " << entry.second;
        return out.str();
    }
    // The faults of rank 5: their share of the filmed time and their longest spell.
    std::string picture_text() const {
        std::ostringstream out;
        out << std::fixed << std::setprecision(1);
        for (const kind_t &k : KINDS) {
            if (k.rank != 5 || !total.count(k.name)) continue;
            out << "\n  " << k.name << ": " << 100.0f * total.at(k.name) / std::max(filmed, STEP)
                << "% of the filmed time, longest " << std::setprecision(2) << longest.at(k.name) << " s"
                << std::setprecision(1);
        }
        return out.str();
    }
};

// The cuts of the films of a round: the busiest window of any follow, the spots' times.
struct cuts_t {
    int busiest = 0;
    std::vector<float> spots;  // every spot's time but the last of each follow
    // The cuts within the follows (the follow itself aside), and those after which the
    // animal faces the other way, by their reason ("turned", "lost", "neutral", "none").
    int within = 0;
    std::map<std::string, int> crossed;
    // The camera's fastest glide between cuts (units a second over a glance).
    float fastest_glide = 0.0f;
    std::string crossing_text() const {
        int all = 0;
        std::ostringstream out;
        for (const auto &[reason, n] : crossed) {
            all += n;
            out << (out.tellp() > 0 ? ", " : "") << reason << " " << n;
        }
        return std::to_string(all) + " of " + std::to_string(within) + " cuts cross the line" +
               (all ? " (" + out.str() + ")" : "");
    }
    void follow(const std::vector<float> &cut_times) {
        for (size_t i = 0; i < cut_times.size(); ++i) {
            int in_window = 0;
            for (size_t j = i; j < cut_times.size() && cut_times[j] - cut_times[i] < CUTS_WINDOW; ++j) ++in_window;
            busiest = std::max(busiest, in_window);
        }
    }
    float median() const {
        if (spots.empty()) return 0.0f;
        std::vector<float> sorted = spots;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : 0.5f * (sorted[n / 2 - 1] + sorted[n / 2]);
    }
};

class animal_camera_rounds : public animal_target_fixture_t, public testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        animal_target_fixture_t::SetUp();
        cvar_register_variable(&grass_density);
    }
    void TearDown() override {
        animal_target_fixture_t::TearDown();
        cvar_unregister_variable(&grass_density);
    }

    // Round n of a fresh load of the shipped progression taken by a new hunt, its
    // intro skipped as a key skips it: the hunter's view is the scene's. The kinds of
    // animal its schedule brings (drawn as the trails draw them) into kinds.
    void start_round(uint32_t n, std::vector<std::string> *kinds = nullptr) {
        sys_reset_random();
        ASSERT_NO_FATAL_FAILURE(load_shipped_round(n));
        round_logic_u *round = hunt->get_round();
        ASSERT_NE(round, nullptr);
        if (kinds) {
            round->get_spawns().for_each_pending([&](const spawn_entry_t &entry) {
                if (entry.kind > SPAWN_AMBIENT) return;
                const trail_use_u *use = round->get_trail(entry.trail);
                const auto &supported = use ? use->get_supported(entry.kind) : decltype(use->get_supported(0)){};
                if (!use || supported.is_empty()) return;
                randomizer_t choice(entry.random_value + 111u);
                const std::string name = desc_name(supported[choice.rand_u(supported.get_count())].get());
                if (std::find(kinds->begin(), kinds->end(), name) == kinds->end()) kinds->push_back(name);
            });
        }
        skip_intro(STEP);
    }

    // The round's targets in the scene (its target list), in the order the "animalcam"
    // command counts them: after the AI world's animals, by the round's trails.
    std::vector<animal_target_u *> round_targets() {
        std::vector<animal_target_u *> out;
        round_logic_u *round = hunt->get_round();
        for (uint32_t t = 0; round && t < round->get_trail_count(); ++t) {
            const trail_use_u *use = round->get_trail(t);
            for (uint32_t a = 0, n = use ? use->get_animal_count() : 0; a < n; ++a) {
                auto *target = unit_cast<animal_target_u>(use->get_animal(a));
                if (target && hunt->get_targets().contains(target)) out.push_back(target);
            }
        }
        return out;
    }
    uint32_t world_animals() {
        ai_world_t *animals = hunt->get_ai_navigation();
        return animals ? animals->get_animal_count() : 0;
    }

    // The animal's posed bounds (a live animal of the AI world's or a round's target).
    static bool bounds_of(const void *who, bool target, posed_bounds_t &out) {
        if (target) {
            animal_model_inst_u *model = static_cast<const animal_target_u *>(who)->get_model();
            return model && model->get_posed_bounds(out);
        }
        auto *body = dynamic_cast<const animal_base_t *>(static_cast<const ai_animal_t *>(who));
        return body && body->get_posed_bounds(out);
    }

    // Every animal of the scene but none: the round's targets and the AI world's.
    template <class F> void for_each_animal(F &&f) {
        for (animal_target_u *t : round_targets()) f(static_cast<const void *>(t), true, t->get_placement().position);
        if (ai_world_t *animals = hunt->get_ai_navigation())
            for (uint32_t i = 0; i < animals->get_animal_count(); ++i)
                if (ai_animal_t *a = animals->get_animal(i)) f(static_cast<const void *>(a), false, a->get_position());
    }

    // What a camera's picture shows of the filmed animal (its bounds, its body's points
    // and middle) and of the others.
    struct picture_t {
        bool framed = true;      // every corner of the bounds inside the picture
        float share = 0.0f;      // the size it reads at
        float height = 0.0f;     // its height as a share of the picture's
        std::string out_corner;  // where the first corner outside lies
        bool map[posed_bounds_t::BODY_POINTS + 1] = {};    // the map across the line to each point
        const char *map_what = nullptr;
        bool animal[posed_bounds_t::BODY_POINTS] = {};     // another animal before each point
        std::string animal_what;
        bool blades[posed_bounds_t::BODY_POINTS] = {};     // blades short of where it stands
        bool blades_whole[posed_bounds_t::BODY_POINTS] = {};  // blades of plants it stands not in
        float hidden = 0.0f;     // the share of the body's points hidden by anything
        std::string in_lens;     // an animal within its length of the camera, or empty
        bool filmed_in_lens = false;
        std::string edge_cut;    // another animal nearer cut by the frame's edge, or empty
        float fill = 0.0f;       // the largest share of the picture another animal nearer covers
        std::string fill_what;
        float map_fill = 0.0f;   // the share of the picture the map at the lens covers
        // The animal lost: out of the frame, too small or hidden.
        bool lost() const { return !framed || share < animal_camera_t::MIN_SHARE || hidden > HIDDEN_SHARE; }
    };

    // The picture of the camera: the filmed animal's bounds and body points (points:
    // body_points then the middle), small when it hides in the grass. Without whole,
    // only what tells whether the animal is lost.
    picture_t look(const placement_t &camera, const void *filmed, const posed_bounds_t &bounds, const vec3_t *points,
                   uint32_t count, bool small, bool whole) {
        picture_t p;
        const float across = std::tan(data_fov() * 0.5f / DEGREES), upward = across / aspect();
        const aabox_t box = bounds.get_box();
        const vec3_t middle = points[count];
        float low = 1e9f, high = -1e9f, left = 1e9f, right = -1e9f;
        for (uint32_t i = 0; i < bounds.count; ++i) {
            const seen_t s = seen_from(camera, bounds.corners[i]);
            if (!(s.depth > near_plane()) || std::fabs(s.right) > across || std::fabs(s.up) > upward) {
                if (p.framed) {
                    std::ostringstream out;
                    out << s.right / across << " across, " << s.up / upward << " up, " << s.depth << " deep";
                    p.out_corner = out.str();
                }
                p.framed = false;
            }
            low = std::min(low, s.up), high = std::max(high, s.up);
            left = std::min(left, s.right), right = std::max(right, s.right);
        }
        p.height = (high - low) / (2.0f * upward);
        p.share = std::max(p.height, (right - left) / (2.0f * across));
        // The map across the lines.
        world_u *world = hunt->get_world();
        aabox_t lines = box;
        lines.enlarge(camera.position);
        const std::vector<body_inst_u *> around = bodies_in(*world, lines);
        for (uint32_t i = 0; i <= count; ++i)
            if (const char *what = blocker(*world, around, camera.position, points[i])) {
                p.map[i] = true;
                if (!p.map_what) p.map_what = what;
            }
        // The map at the lens: its bodies and plants, not the ground the picture looks
        // down on.
        const float lens_depth = std::min(MAP_LENS_DEPTH, seen_from(camera, middle).depth);
        const vec3_t reach{lens_depth, lens_depth, lens_depth};
        const std::vector<body_inst_u *> at_lens =
            whole ? bodies_in(*world, aabox_t(camera.position - reach, camera.position + reach))
                  : std::vector<body_inst_u *>{};
        if (!at_lens.empty()) {
            const vec3_t ahead = camera.rotation.get_cartes(), right = camera.rotation.rotate(vec3_t{1.0f, 0.0f, 0.0f}),
                         up = camera.rotation.rotate(vec3_t{0.0f, 1.0f, 0.0f});
            uint32_t met = 0;
            for (uint32_t x = 0; x < MAP_GRID_X; ++x)
                for (uint32_t y = 0; y < MAP_GRID_Y; ++y) {
                    const float r = ((float(x) + 0.5f) / float(MAP_GRID_X) * 2.0f - 1.0f) * across;
                    const float u = ((float(y) + 0.5f) / float(MAP_GRID_Y) * 2.0f - 1.0f) * upward;
                    const vec3_t end = camera.position + (ahead + right * r + up * u) * lens_depth;
                    met += model_on(at_lens, camera.position, end) != nullptr;
                }
            p.map_fill = float(met) / float(MAP_GRID_X * MAP_GRID_Y);
        }
        // The grass.
        environment_u *environment = hunt->get_environment();
        const grass_u *grass = environment ? environment->get_grass() : nullptr;
        const float standing = STANDING_SHARE * largest_extent(box);
        for (uint32_t i = 0; grass && i < count; ++i) {
            const vec3_t to = points[i] - camera.position;
            const float d = length(to);
            const vec3_t short_of = camera.position + to * ((d - standing) / d);
            p.blades[i] = d > standing && grass->bladed_segments(camera.position, &short_of, 1, 1, &box) > 0;
            p.blades_whole[i] = grass->bladed_segments(camera.position, &points[i], 1, 1, &box) > 0;
        }
        // The animals: in the lens, before the body, across the frame's edge.
        for_each_animal([&](const void *who, bool target, const vec3_t &at) {
            const bool near = length(at - camera.position) <= LENS_RANGE;
            const bool on_line = who != filmed && point_segment_distance(camera.position, middle, at) < BEFORE_REACH;
            if (!near && !on_line) return;
            posed_bounds_t other;
            if (!bounds_of(who, target, other) || other.is_empty()) return;
            const aabox_t b = other.get_box();
            const float d = box_distance(camera.position, b), reach = largest_extent(b);
            if (near && d < reach && p.in_lens.empty()) {
                p.in_lens = std::to_string(d) + " from the camera, " + std::to_string(reach) + " long";
                p.filmed_in_lens = who == filmed;
            }
            const bool nearer = length(b.get_center() - camera.position) < length(middle - camera.position);
            if (near && whole && who != filmed && nearer) {
                uint32_t inside = 0;
                // The share of the picture its boxes cover: of what of them lies before
                // the near plane, where they reach past it (the corners there and where
                // their edges cross it).
                float x0 = 1.0f, x1 = -1.0f, y0 = 1.0f, y1 = -1.0f;
                const auto cover = [&](const seen_t &s) {
                    x0 = std::min(x0, s.right / across), x1 = std::max(x1, s.right / across);
                    y0 = std::min(y0, s.up / upward), y1 = std::max(y1, s.up / upward);
                };
                const auto before_near = [&](const vec3_t &at) {
                    return dot(at - camera.position, camera.rotation.get_cartes()) - near_plane();
                };
                for (uint32_t i = 0; i < other.count; ++i) {
                    const seen_t s = seen_from(camera, other.corners[i]);
                    inside += s.depth > near_plane() && std::fabs(s.right) < across && std::fabs(s.up) < upward;
                    if (s.depth > near_plane()) cover(s);
                    // The box's edges from this corner: to the corners one bit of the
                    // index on.
                    const uint32_t first = i - i % posed_bounds_t::BOX_CORNERS;
                    for (uint32_t bit = 1; bit < posed_bounds_t::BOX_CORNERS; bit <<= 1) {
                        const vec3_t &from = other.corners[i], &to = other.corners[first + ((i - first) | bit)];
                        const float a = before_near(from), b = before_near(to);
                        if ((a > 0.0f) != (b > 0.0f)) cover(seen_from(camera, from + (to - from) * (a / (a - b))));
                    }
                }
                const float fill = std::max(std::min(x1, 1.0f) - std::max(x0, -1.0f), 0.0f) *
                                   std::max(std::min(y1, 1.0f) - std::max(y0, -1.0f), 0.0f) * 0.25f;
                if (fill > p.fill) {
                    p.fill = fill;
                    p.fill_what = std::to_string(fill) + " of the picture, " + std::to_string(d) + " from the camera";
                }
                if (inside > 0 && inside < other.count && p.edge_cut.empty())
                    p.edge_cut = std::to_string(inside) + " of " + std::to_string(other.count) +
                                 " corners in the picture, " + std::to_string(d) + " from the camera";
            }
            if (!on_line) return;
            for (uint32_t i = 0; i < count; ++i)
                if (!p.animal[i] && other.segment_meets(camera.position, points[i])) {
                    p.animal[i] = true;
                    p.animal_what = std::to_string(d) + " from the camera";
                }
        });
        uint32_t hidden = 0;
        for (uint32_t i = 0; i < count; ++i)
            hidden += p.map[i] || p.animal[i] || (small ? p.blades_whole[i] : p.blades[i]);
        p.hidden = float(hidden) / float(count);
        return p;
    }
    float data_fov() const { return data->view_fov(); }
    float near_plane() const { return data->near_plane; }
    static float aspect() { return layout_viewports(1024.0f, 768.0f, 1.0f).scene.aspect(); }

    // Films the animal of that "animalcam" index: through its first whole shot, the
    // cut and AFTER_CUT seconds of the next, each frame's faults into faults and the
    // cuts into cuts.
    void film(const std::string &index, const std::string &name, faults_t &faults, cuts_t &cuts) {
        SCOPED_TRACE(name + " (animalcam " + index + ")");
        auto *follow = game_find_factory<game_animal_camera_t>(game_row_table_t::linked(), GAME_HOOK_ANIMAL_CAMERA);
        ASSERT_NE(follow, nullptr);
        ASSERT_EQ(follow(*hunt, index.c_str()), ANIMAL_CAMERA_FOLLOWS);
        auto *camera = dynamic_cast<animal_camera_t *>(hunt->get_view());
        ASSERT_NE(camera, nullptr);
        const void *filmed = camera->get_round_target() ? static_cast<const void *>(camera->get_round_target())
                                                        : static_cast<const void *>(camera->get_target());
        const bool is_target = camera->get_round_target() != nullptr;
        animal_model_inst_u *model = is_target ? camera->get_round_target()->get_model() : nullptr;
        const bool flying = model && !model->is_ground_based();
        world_u *world = hunt->get_world();
        ASSERT_NE(world, nullptr);

        const uint32_t first_shot = camera->get_shot_count();
        uint32_t cut_count = camera->get_cut_count();
        float filmed_time = 0.0f, after = 0.0f;
        bool round_over = false;
        std::vector<vec3_t> way;  // where a flying animal was, frame by frame
        // The view's heading frame by frame since the last cut: the turn over a glance.
        std::vector<vec3_t> headings;
        // The camera's move beyond its animal's, frame by frame since the last cut.
        std::vector<float> glides;
        // The cuts as the player sees them. The follow is the first: the picture jumps
        // from the hunter's eye to the camera's.
        float last_cut = 0.0f, last_loss = -1e9f, last_forced = -1e9f;
        std::vector<float> cut_times;
        // A spot a cut left, watched for the loss that called for the cut: its eye, its
        // look turned after the animal, riding along when it rode.
        struct left_spot_t {
            placement_t eye;
            bool rides = false;
            vec3_t middle;  // the animal's where the spot was left
        };
        // A cut before its spot was held, waiting for the loss that called for it until
        // a moment.
        struct pending_t {
            bool waiting = false;
            left_spot_t left;
            float until = 0.0f;
            std::string what;
        } pending;
        // A cut after which the animal faces the other way, waiting for its reason: the
        // animal's headings over the first LINE_TIME of the spot before (turned), the spot
        // left losing it within CUT_GAP and a glance (lost).
        struct crossing_t {
            float at = 0.0f;
            std::vector<vec3_t> before;
            left_spot_t left;
            bool turned = false, lost = false;
            std::string what;
        };
        std::vector<crossing_t> crossings;
        // The animal's headings over the first LINE_TIME of the running spot.
        std::vector<vec3_t> spot_headings;
        const auto settle = [&](const crossing_t &c) {
            const char *reason = c.turned ? "turned" : c.lost ? "lost" : "none";
            ++cuts.crossed[reason];
            if (!c.turned && !c.lost) faults.add("a cut across the line", c.what);
        };
        const auto cut_seen = [&](const char *how, const placement_t &left, bool rode, const vec3_t &middle) {
            const float since = filmed_time - last_cut;
            std::ostringstream when;
            when << how << " " << since << " s after the cut before, at " << filmed_time << " s filmed (" << name << ")";
            // Half a step of slack for the sums of the frame times.
            if (since < CUT_GAP - 0.5f * STEP) faults.add("two cuts within a second", when.str());
            if (pending.waiting) faults.add("a cut before the spot was held", pending.what);
            pending.waiting = false;
            if (since < SPOT_HOLD - 0.5f * STEP && filmed_time - last_loss > GLANCE + 0.5f * STEP)
                pending = {true, {left, rode, middle}, filmed_time + LOSS_AHEAD, when.str()};
            last_cut = filmed_time;
            cut_times.push_back(filmed_time);
        };
        // The scene's colour flash as the player sees it: a flash starts where its
        // phase rises.
        const color_flasher_t *flasher = hunt->get_flasher();
        ASSERT_NE(flasher, nullptr);
        float phase = flasher->get_phase();
        placement_t last_eye = camera->get_placement();
        uint32_t last_kind = camera->get_shot_kind();
        float last_size = 0.0f;
        vec3_t last_middle, last_heading;
        {
            posed_bounds_t bounds;
            ASSERT_TRUE(bounds_of(filmed, is_target, bounds));
            last_middle = bounds.get_box().get_center();
            last_heading = camera->get_round_target() ? camera->get_round_target()->get_placement().rotation.get_cartes()
                                                      : camera->get_target()->get_rotation().get_cartes();
            last_heading.y = 0.0f;
            normalize(last_heading);
        }
        while (camera->is_following() && filmed_time < MOST_FILMED && after < AFTER_CUT) {
            frame(STEP);
            faults.next_frame();
            // The scene's time runs slower while the fever holds it.
            filmed_time += STEP * hunt->get_time_factor();
            if (!camera->is_following()) break;  // the let-go: back to the hunter's eye
            // The round's time ran out: the scene stands still, and the film ends with it.
            round_over = hunt->get_state() != hunt_ctrl_u::STATE_RUNNING;
            if (round_over) break;
            if (camera->get_shot_count() != first_shot) after += STEP * hunt->get_time_factor();
            const placement_t eye = camera->get_placement();
            posed_bounds_t bounds;
            ASSERT_TRUE(bounds_of(filmed, is_target, bounds));
            ASSERT_GE(bounds.count, 8u);
            const aabox_t box = bounds.get_box();
            const vec3_t middle = box.get_center();
            const bool small = !flying && box.max.y - box.min.y < SMALL_HEIGHT;
            vec3_t points[posed_bounds_t::BODY_POINTS + 1];
            const uint32_t count = bounds.body_points(points);
            ASSERT_EQ(count, posed_bounds_t::BODY_POINTS);
            points[count] = middle;
            vec3_t heading = camera->get_round_target() ? camera->get_round_target()->get_placement().rotation.get_cartes()
                                                        : camera->get_target()->get_rotation().get_cartes();
            heading.y = 0.0f;
            normalize(heading);

            // The spot left by a cut before it was held: lost from there, looked at as
            // the camera may turn, the loss that called for the cut.
            // The look of a camera turned a frame's step toward the animal's middle, no
            // faster than the camera turns between cuts.
            const auto held_after = [&](const placement_t &camera_then, const vec3_t &at) {
                ypr_t straight_look;
                straight_look.set_direction(at - camera_then.position);
                straight_look.roll = 0.0f;
                quat_t straight;
                straight.set(straight_look);
                const float turn = 2.0f * std::acos(std::min(std::fabs(camera_then.rotation.dot(straight)), 1.0f));
                const float most = animal_camera_t::MAX_TURN_RATE * STEP / DEGREES;
                if (!(turn > most)) return straight;
                quat_t turned;
                turned.slerp_generic(camera_then.rotation, straight, most / turn);
                turned.normalize();
                return turned;
            };
            // The spot left, moved on a frame: whether it has lost the animal.
            const auto loses = [&](left_spot_t &left) {
                if (left.rides) left.eye.position += middle - left.middle;
                left.middle = middle;
                left.eye.rotation = held_after(left.eye, middle);
                const picture_t seen = look(left.eye, filmed, bounds, points, count, small, false);
                return seen.lost() || !seen.in_lens.empty();
            };
            const auto watch_left = [&] {
                if (!pending.waiting) return;
                if (loses(pending.left)) pending.waiting = false;
                else if (filmed_time > pending.until - 1e-4f) {
                    faults.add("a cut before the spot was held", pending.what);
                    pending.waiting = false;
                }
            };
            watch_left();
            // The crossings of the line waiting for their reason: the animal turned from
            // its line of the spot before, or lost from the spot left.
            for (auto c = crossings.begin(); c != crossings.end();) {
                for (const vec3_t &h : c->before) c->turned = c->turned || turn_between(h, heading) > TURNED;
                if (!c->lost && filmed_time < c->at + CUT_GAP + GLANCE + 1e-4f) c->lost = loses(c->left);
                if (filmed_time < c->at + LINE_TIME - 1e-4f) {
                    ++c;
                    continue;
                }
                settle(*c);
                c = crossings.erase(c);
            }
            const picture_t p = look(eye, filmed, bounds, points, count, small, true);
            const bool cut = camera->get_cut_count() != cut_count;
            cut_count = camera->get_cut_count();
            const bool flashed = flasher->get_phase() > phase;
            phase = flasher->get_phase();
            const float jump = length((eye.position - last_eye.position) - (middle - last_middle));
            if (cut || flashed || jump > JUMP) {
                const std::string how = cut ? "a cut" : flashed ? "a flash" : "a jump of " + std::to_string(jump) + " units";
                const float since = filmed_time - last_cut;
                const bool lost_before = filmed_time - last_loss <= GLANCE + 0.5f * STEP;
                const left_spot_t left{last_eye, last_kind == animal_camera_t::SHOT_RIDING, last_middle};
                cut_seen(how.c_str(), last_eye, last_kind == animal_camera_t::SHOT_RIDING, last_middle);
                watch_left();
                const std::string at = " at " + std::to_string(filmed_time) + " s filmed (" + name + ")";
                // A real change as the picture shows it: the camera around the animal, or
                // its height in the picture (a flying animal's span: its height changes
                // with every beat of its wings).
                const float angle = angle_around(middle, last_eye.position, eye.position);
                const float size = flying ? p.share : p.height;
                const float grown = size > last_size ? size / std::max(last_size, 1e-3f) : last_size / std::max(size, 1e-3f);
                if (angle < NEW_ANGLE && grown < NEW_SIZE)
                    faults.add("a cut to nearly the same picture", how + ": " + std::to_string(angle) + " degrees round, " +
                                                                       std::to_string(grown) + " times the size," + at);
                // The line: the animal faces the other way on screen after the cut.
                ++cuts.within;
                const bool crossed = facing(last_eye, last_heading) != facing(eye, heading);
                if (crossed && (neutral(last_eye, last_middle, last_heading) || neutral(eye, middle, heading))) {
                    ++cuts.crossed["neutral"];
                } else if (crossed) {
                    crossing_t c;
                    c.at = filmed_time;
                    c.before = spot_headings;
                    c.left = left;
                    c.lost = lost_before;
                    c.what = how + " " + std::to_string(since) + " s after the cut before, " + std::to_string(angle) +
                             " degrees round," + at;
                    crossings.push_back(c);
                }
                if (seen_behind(last_eye, last_middle, last_heading) && seen_behind(eye, middle, heading))
                    faults.add("a cut from tail to tail", how + at);
                if (seen_behind(eye, middle, heading)) faults.add("a cut opens on the animal's tail", how + at);
                headings.clear();
                spot_headings.clear();
                glides.clear();
            }
            if (filmed_time - last_cut < LINE_TIME + 1e-4f) spot_headings.push_back(heading);
            headings.push_back(eye.rotation.get_cartes());
            // The camera's glide: its move beyond its animal's over the last glance.
            glides.push_back(glides.empty() ? 0.0f : jump);
            if (glides.size() > size_t(std::lround(GLANCE / STEP))) {
                glides.erase(glides.begin());
                float moved = 0.0f;
                for (const float g : glides) moved += g;
                cuts.fastest_glide = std::max(cuts.fastest_glide, moved / GLANCE);
            }
            const placement_t before_eye = last_eye;
            last_eye = eye;
            last_middle = middle;
            last_heading = heading;
            last_kind = camera->get_shot_kind();
            last_size = flying ? p.share : p.height;
            std::ostringstream when_out;
            when_out << " (" << name << ", " << filmed_time << " s filmed, shot " << camera->get_shot_count() - first_shot
                     << " of kind " << camera->get_shot_kind() << ", " << length(middle - eye.position)
                     << " units away, camera at " << eye.position.x << " " << eye.position.y << " " << eye.position.z << ")";
            const std::string when = when_out.str();

            // Rank 1: the whole animal, at a size that reads, in sight.
            if (!p.framed) faults.add("a corner of the bounds out of the frame", p.out_corner + when);
            else if (p.share < animal_camera_t::MIN_SHARE)
                faults.add("the animal too small", std::to_string(p.share) + " of the frame" + when);
            if (p.hidden > HIDDEN_SHARE)
                faults.add("the animal hidden", std::to_string(p.hidden) + " of its body" + when);
            if (p.lost() || !p.in_lens.empty()) last_loss = filmed_time;

            // Rank 3: nothing in the lens, no plant at it, no swing faster than the eye
            // follows, a flying animal flying on.
            if (!p.in_lens.empty())
                faults.add(p.filmed_in_lens ? "the filmed animal in the lens" : "another animal in the lens", p.in_lens + when);
            const vec3_t point{0.0f, 0.0f, 0.0f};
            environment_u *environment = hunt->get_environment();
            const grass_u *grass = environment ? environment->get_grass() : nullptr;
            if (grass && grass->plant_meets_box(aabox_t(eye.position - point, eye.position + point)))
                faults.add("the camera inside a plant of the grass", when);
            // A swing the animal forced: the view from where the camera stands, turned
            // after it from where it looked no faster than the camera's own rate, lost it.
            if (!cut) {
                placement_t held(eye.position, before_eye.rotation);
                held.rotation = held_after(held, middle);
                const picture_t h = look(held, filmed, bounds, points, count, small, false);
                if (!h.framed || h.share < animal_camera_t::MIN_SHARE) last_forced = filmed_time;
            }
            const size_t glance = size_t(std::lround(GLANCE / STEP));
            if (headings.size() > glance && filmed_time - last_forced > GLANCE + 0.5f * STEP) {
                const float turn = turn_between(headings[headings.size() - 1 - glance], headings.back());
                if (turn > TURN_RATE * GLANCE)
                    faults.add("a swing faster than the eye follows", std::to_string(turn / GLANCE) + " degrees a second" + when);
            }
            if (flying) {
                way.push_back(middle);
                const size_t back = size_t(PARKED_TIME / STEP);
                if (way.size() > back && length(way.back() - way[way.size() - 1 - back]) < PARKED_DISTANCE)
                    faults.add("the flying animal parked", std::to_string(length(way.back() - way[way.size() - 1 - back])) +
                                                               " units in " + std::to_string(PARKED_TIME) + " s" + when);
            }

            // Rank 4: from near its own eye level, not from above.
            const float level = std::hypot(middle.x - eye.position.x, middle.z - eye.position.z);
            const float pitch = std::atan2(eye.position.y - middle.y, level) * DEGREES;
            if (small && (eye.position.y - box.min.y > SMALL_HIGHEST || pitch > SMALL_STEEPEST))
                faults.add("a small animal filmed from above", std::to_string(eye.position.y - box.min.y) + " over its feet, " +
                                                                   std::to_string(pitch) + " degrees down" + when);
            if (!small && !flying && pitch > STEEPEST)
                faults.add("an animal filmed from above", std::to_string(pitch) + " degrees down" + when);

            // Rank 5: the whole picture.
            if (!p.edge_cut.empty()) faults.add("another animal cut by the frame's edge", p.edge_cut + when);
            if (p.map_what) faults.add("the map across the body", std::string(p.map_what) + when);
            const auto share_of = [&](const bool *hidden) {
                return float(std::count(hidden, hidden + count, true)) / float(count);
            };
            if (share_of(p.animal) >= COVERED_SHARE)
                faults.add("another animal before the body", std::to_string(share_of(p.animal)) + " of it covered, the other " +
                                                                 p.animal_what + when);
            if (share_of(p.blades) >= COVERED_SHARE)
                faults.add("the grass before the body", std::to_string(share_of(p.blades)) + " of it" + when);
            if (seen_behind(eye, middle, heading)) faults.add("the animal seen from behind", when);
            if (p.fill >= CROWDING) faults.add("another animal filling a sixth of the picture", p.fill_what + when);
            if (p.map_fill >= CROWDING)
                faults.add("the map at the lens filling a sixth of the picture",
                           std::to_string(p.map_fill) + " of the picture" + when);
            if (cut) {
                float front = 0.0f, back = 0.0f;
                for (uint32_t i = 0; i < bounds.count; ++i) {
                    const float along = dot(bounds.corners[i] - middle, heading);
                    front = std::max(front, along), back = std::min(back, along);
                }
                aabox_t lines = box;
                lines.enlarge(eye.position);
                const std::vector<body_inst_u *> around = bodies_in(*world, lines);
                const vec3_t up{0.0f, OPEN_SHARE * (box.max.y - box.min.y), 0.0f};
                for (const vec3_t &end : {middle - up, middle + up, middle + heading * (2.0f * OPEN_SHARE * front),
                                          middle + heading * (2.0f * OPEN_SHARE * back)})
                    if (const char *what = blocker(*world, around, eye.position, end)) {
                        faults.add("a cut opens on the animal's end behind the map", std::string(what) + when);
                        break;
                    }
            }
        }
        if (pending.waiting) faults.add("a cut before the spot was held", pending.what);
        // A crossing whose reason the film ended before: what it saw.
        for (const crossing_t &c : crossings) settle(c);
        cuts.follow(cut_times);
        float from = 0.0f;
        for (const float t : cut_times) cuts.spots.push_back(t - from), from = t;
        // A whole shot, unless the animal left first (its trail ended) or the round did.
        EXPECT_TRUE(camera->get_shot_count() != first_shot || !camera->is_following() || round_over ||
                    camera->get_shot_time() < camera->get_shot_length())
            << "no cut to a new shot: filmed " << filmed_time << " s";
    }

    cvar_t grass_density{"g_grass_density", "0.5"};
};

TEST_P(animal_camera_rounds, films_every_animal_the_round_brings) {
    const uint32_t n = GetParam();
    std::vector<std::string> kinds;
    start_round(n, &kinds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(kinds.empty()) << "the round brings no animal";
    faults_t faults;
    cuts_t cuts;
    // The AI world's animals, each by its index.
    for (uint32_t i = 0; i < world_animals(); ++i) {
        film(std::to_string(i), "the AI world's animal " + std::to_string(i), faults, cuts);
        ASSERT_FALSE(HasFatalFailure());
    }
    // One of each kind of round target, the one that has come least far along its
    // trail when it runs.
    std::vector<std::string> left = kinds;
    float waited = 0.0f;
    while (!left.empty()) {
        if (hunt->get_state() != hunt_ctrl_u::STATE_RUNNING) {
            start_round(n);
            ASSERT_FALSE(HasFatalFailure());
        }
        const std::vector<animal_target_u *> targets = round_targets();
        int chosen = -1;
        for (const std::string &kind : left) {
            for (size_t i = 0; i < targets.size(); ++i) {
                animal_target_u *t = targets[i];
                if (desc_name(t) != kind || t->get_state() != animal_target_u::STATE_RUNNING || t->reached_trail_end())
                    continue;
                if (chosen < 0 || desc_name(targets[size_t(chosen)]) != kind ||
                    travelled(t) < travelled(targets[size_t(chosen)]))
                    chosen = int(i);
            }
            if (chosen >= 0) break;
        }
        if (chosen < 0) {
            frame(STEP);
            waited += STEP;
            ASSERT_LT(waited, LONGEST_WAIT) << "the round brings no more of the kinds its schedule names";
            continue;
        }
        const std::string kind = desc_name(targets[size_t(chosen)]);
        film(std::to_string(world_animals() + uint32_t(chosen)), kind, faults, cuts);
        ASSERT_FALSE(HasFatalFailure());
        left.erase(std::find(left.begin(), left.end(), kind));
        waited = 0.0f;
    }
    std::string failing;
    for (const auto &[kind, entry] : faults.seen)
        if (rank_of(kind) < 5) failing += "\n  " + kind;
    std::cout << std::fixed << std::setprecision(2) << "round " << n << ": " << cuts.busiest << " cuts in the busiest "
              << CUTS_WINDOW << " s of a follow, spots held " << cuts.median() << " s in the median (" << cuts.spots.size()
              << " spots); " << cuts.crossing_text() << "; the fastest glide " << cuts.fastest_glide
              << " units a second" << std::endl;
    if (!faults.seen.empty()) std::cout << "round " << n << ", beyond their grace:" << faults.text() << std::endl;
    std::cout << "round " << n << ", the picture (rank 5):" << faults.picture_text() << std::endl;
    EXPECT_TRUE(failing.empty()) << "round " << n << ":" << faults.text() << "\nbeyond their grace:" << failing;
}

INSTANTIATE_TEST_SUITE_P(every, animal_camera_rounds, testing::Range(1u, ROUNDS + 1),
                         [](const testing::TestParamInfo<uint32_t> &info) {
                             return "round_" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace quarn::test
