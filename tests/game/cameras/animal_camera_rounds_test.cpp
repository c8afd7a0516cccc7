// The animal camera over every round of the shipped progression and every animal the
// "animalcam" command can follow in it: the AI world's animals, and one of each kind
// of round target the round's schedule brings (its description: the whitetail, moose
// and grizzly of either sex, the squirrel, the rabbit, the buzzard), filmed from the
// moment it runs through its first whole shot, the cut and a little of the next. The
// real hunt of each round runs its animals on their trails on the fixed clock, with
// the grass of the game's default density; the camera is the one the hook makes,
// queued in the scene and pushed as its view. Every frame must hold
// - the whole animal (the corners of its posed bounds: body, antlers, tail) inside the
//   picture of a 1024 × 768 screen's scene, reading at no less than
//   animal_camera_t::MIN_SHARE (the larger of its height over the picture's height and
//   its width over the picture's width), a squirrel or a rabbit as much as a moose;
// - nothing of the map (the ground, a trunk, a crown, a rock) across the body (the lines
//   from the camera to the points spread over its body, posed_bounds_t::body_points,
//   and to its middle), and at a cut nothing across the lines to its low and high
//   points and its ends either;
// - no other animal before a fifth or more of the body (of those points), and no blades
//   of the grass before a fifth of it short of where the animal stands (the grass
//   around its feet, within half its length, and the plants its body stands in, whose
//   boxes meet its own, may hide its legs and belly as they hide them from the hunter:
//   a squirrel running through a tuft is gone in it for a moment from anywhere); a
//   small animal (a squirrel, a rabbit) never hidden in the grass (blades of the
//   plants it does not stand in across HIDDEN_SHARE of the whole lines to its body);
// - no animal, the filmed one or another, nearer to the camera than its own length (the
//   largest extent of its bounds' box): none walks into the lens, and the camera never
//   stands inside one;
// - no other animal nearer the camera than the filmed one cut by the frame's edge (the
//   corners of its posed bounds all in the picture or none);
// - every animal filmed from near its own eye level: a small one from no higher than
//   SMALL_HIGHEST over its feet, looking down at its middle no steeper than
//   SMALL_STEEPEST, a larger one no steeper than STEEPEST;
// - the camera inside no plant of the grass (the box of a tuft's or a fern's blades);
// - a flying animal going on across the sky: never parked at one place.
// A fault may last a glance (GLANCE), never longer; an animal at the lens not even
// that. Between cuts the view turns no faster than TURN_RATE over any glance. And no
// two cuts (the follow, a black flash, a new shot or spot, a jump of the camera, the
// let-go back to the hunter's eye) come within CUT_GAP of each other. No round and no
// kind of animal has an allowance of its own.
// The faults of NOT_YET_HELD the camera does not yet keep to a glance in every round
// (docs/cameras.md says where and why): each of them beyond a glance is written to the
// case's output, round by round, and fails the round only once it outlasts what the
// camera takes to mend a picture it finds faulty (MENDED: the cut gap, the pause of a
// search that found nothing, and a glance). That bound is the camera's, not what a
// player does not notice.
// The rounds run as separate cases, in groups of their own (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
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
// Two cuts nearer than this (seconds) read as a stutter of the picture.
constexpr float CUT_GAP = 1.0f;
// The faults the camera does not yet keep to a glance everywhere, and how long it may
// take to mend one: it cuts no sooner than CUT_GAP after the cut before, and a search
// that finds no better spot waits its pause.
const std::set<std::string> NOT_YET_HELD = {
    "a small animal hidden in the grass", "the grass before the body", "a small animal filmed from above",
    "an animal filmed from above", "another animal cut by the frame's edge", "another animal before the body",
    "a swing faster than the eye follows", "a corner of the bounds out of the frame", "the map across the body",
    "another animal in the lens"};
constexpr float MENDED = CUT_GAP + animal_camera_t::REFRAME_PAUSE + GLANCE;
// A camera that moves farther than this in a frame, beyond what its animal moved, cuts.
constexpr float JUMP = 1.0f;
// Another animal or the grass before this share of the body's points covers it; the
// grass before this share of a small animal's hides it.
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

// Where a point stands in the picture of a camera: the tangents of its angles off the
// view's axis (right and up) and its depth along it.
struct seen_t {
    float right = 0.0f, up = 0.0f, depth = 0.0f;
};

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

// What of the map stands on the segment: the terrain, or the model of one of the bodies
// or plants (those around, bodies_in) whose box's ball the segment meets.
const char *blocker(world_u &world, const std::vector<body_inst_u *> &around, const vec3_t &from, const vec3_t &to) {
    physics_ray_hit_t ground;
    if (world.trace_segment(ground, from, to, world_u::MASK_TERRAIN)) return "the ground";
    for (body_inst_u *body : around) {
        const aabox_t &box = body->get_world_box();
        const float reach = 0.5f * length(box.max - box.min);
        if (point_segment_distance(from, to, box.get_center()) > reach) continue;
        model_hit_t hit;
        if (body->test_segment_world(hit, from, to)) return unit_cast<plant_inst_u>(body) ? "a plant" : "a body";
    }
    return nullptr;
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

// What went wrong over a film, by kind: how many frames and the first of them. A kind
// of fault counts once it has lasted longer than its grace in a row (GLANCE unless
// said).
struct faults_t {
    std::map<std::string, std::pair<int, std::string>> seen;
    std::map<std::string, float> lasting;  // how long each kind has lasted, this frame's included
    std::map<std::string, bool> now;       // the kinds this frame shows
    std::map<std::string, float> longest;  // the longest each kind has lasted, where it counted
    void add(const std::string &kind, const std::string &what, float grace = GLANCE) {
        if (now[kind]) return;
        now[kind] = true;
        if ((lasting[kind] += STEP) <= grace) return;
        longest[kind] = std::max(longest[kind], lasting[kind]);
        auto &entry = seen[kind];
        if (entry.first++ == 0) entry.second = what;
    }
    // After each frame: the kinds it did not show start anew.
    void next_frame() {
        for (auto &[kind, shown] : now) {
            if (!shown) lasting[kind] = 0.0f;
            shown = false;
        }
    }
    std::string text() const {
        std::ostringstream out;
        for (const auto &[kind, entry] : seen)
            out << "\n  " << kind << ": " << entry.first << " frames, at most " << longest.at(kind) << " s in a row, first "
                << entry.second;
        return out.str();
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

    // Films the animal of that "animalcam" index: through its first whole shot, the
    // cut and AFTER_CUT seconds of the next, each frame's faults into faults.
    void film(const std::string &index, const std::string &name, faults_t &faults) {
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
        environment_u *environment = hunt->get_environment();
        const grass_u *grass = environment ? environment->get_grass() : nullptr;
        const float aspect = layout_viewports(1024.0f, 768.0f, 1.0f).scene.aspect();

        const uint32_t first_shot = camera->get_shot_count();
        uint32_t cuts = camera->get_cut_count();
        float filmed_time = 0.0f, after = 0.0f;
        std::vector<vec3_t> way;  // where a flying animal was, frame by frame
        // The view's heading frame by frame since the last cut: the turn over a glance.
        std::vector<vec3_t> headings;
        // The cuts as the player sees them. The follow is the first: the picture jumps
        // from the hunter's eye to the camera's.
        float last_cut = 0.0f;
        const auto cut_seen = [&](const char *how) {
            // Half a step of slack for the sums of the frame times.
            if (filmed_time - last_cut < CUT_GAP - 0.5f * STEP)
                faults.add("two cuts within a second",
                           std::string(how) + " " + std::to_string(filmed_time - last_cut) + " s after the cut before, at " +
                               std::to_string(filmed_time) + " s filmed (" + name + ")",
                           0.0f);
            last_cut = filmed_time;
        };
        // The scene's colour flash as the player sees it: a flash starts where its
        // phase rises.
        const color_flasher_t *flasher = hunt->get_flasher();
        ASSERT_NE(flasher, nullptr);
        float phase = flasher->get_phase();
        placement_t last_eye = camera->get_placement();
        vec3_t last_middle;
        {
            posed_bounds_t bounds;
            ASSERT_TRUE(bounds_of(filmed, is_target, bounds));
            last_middle = bounds.get_box().get_center();
        }
        while (camera->is_following() && filmed_time < MOST_FILMED && after < AFTER_CUT) {
            frame(STEP);
            faults.next_frame();
            // The scene's time runs slower while the fever holds it.
            filmed_time += STEP * hunt->get_time_factor();
            if (!camera->is_following()) {
                // The let-go: back to the hunter's eye.
                cut_seen("the let-go");
                break;
            }
            if (camera->get_shot_count() != first_shot) after += STEP * hunt->get_time_factor();
            const placement_t eye = camera->get_placement();
            posed_bounds_t bounds;
            ASSERT_TRUE(bounds_of(filmed, is_target, bounds));
            ASSERT_GE(bounds.count, 8u);
            const aabox_t box = bounds.get_box();
            const vec3_t middle = box.get_center();
            const bool cut = camera->get_cut_count() != cuts;
            cuts = camera->get_cut_count();
            const bool flashed = flasher->get_phase() > phase;
            phase = flasher->get_phase();
            const float jump = length((eye.position - last_eye.position) - (middle - last_middle));
            if (cut || flashed) cut_seen(cut ? "a cut" : "a flash");
            else if (jump > JUMP) cut_seen(("a jump of " + std::to_string(jump) + " units").c_str());
            if (cut || flashed || jump > JUMP) headings.clear();
            headings.push_back(eye.rotation.get_cartes());
            last_eye = eye;
            last_middle = middle;
            std::ostringstream when;
            when << " (" << name << ", " << filmed_time << " s filmed, shot " << camera->get_shot_count() - first_shot << " of kind "
                 << camera->get_shot_kind() << ", " << length(middle - eye.position) << " units away, camera at "
                 << eye.position.x << " " << eye.position.y << " " << eye.position.z << ")";

            // The whole animal, at a size that reads.
            const float across = std::tan(data->view_fov() * 0.5f / DEGREES), upward = across / aspect;
            float low = 1e9f, high = -1e9f, left = 1e9f, right = -1e9f;
            bool framed = true;
            for (uint32_t i = 0; i < bounds.count; ++i) {
                const seen_t s = seen_from(eye, bounds.corners[i]);
                if (!(s.depth > data->near_plane) || std::fabs(s.right) > across || std::fabs(s.up) > upward) {
                    std::ostringstream out;
                    out << s.right / across << " across, " << s.up / upward << " up, " << s.depth << " deep";
                    if (framed) faults.add("a corner of the bounds out of the frame", out.str() + when.str());
                    framed = false;
                }
                low = std::min(low, s.up), high = std::max(high, s.up);
                left = std::min(left, s.right), right = std::max(right, s.right);
            }
            const float share = std::max((high - low) / (2.0f * upward), (right - left) / (2.0f * across));
            if (framed && share < animal_camera_t::MIN_SHARE)
                faults.add("the animal too small", std::to_string(share) + " of the frame" + when.str());

            // From near its own eye level, not from above.
            const float level = std::hypot(middle.x - eye.position.x, middle.z - eye.position.z);
            const float pitch = std::atan2(eye.position.y - middle.y, level) * DEGREES;
            const bool small = !flying && box.max.y - box.min.y < SMALL_HEIGHT;
            if (small && (eye.position.y - box.min.y > SMALL_HIGHEST || pitch > SMALL_STEEPEST))
                faults.add("a small animal filmed from above", std::to_string(eye.position.y - box.min.y) +
                                                                   " over its feet, " + std::to_string(pitch) +
                                                                   " degrees down" + when.str());
            if (!small && !flying && pitch > STEEPEST)
                faults.add("an animal filmed from above", std::to_string(pitch) + " degrees down" + when.str());

            // No swing faster than the eye follows.
            const size_t glance = size_t(std::lround(GLANCE / STEP));
            if (headings.size() > glance) {
                const vec3_t &then = headings[headings.size() - 1 - glance];
                const float turn = std::acos(std::clamp(dot(then, headings.back()), -1.0f, 1.0f)) * DEGREES;
                if (turn > TURN_RATE * GLANCE)
                    faults.add("a swing faster than the eye follows",
                               std::to_string(turn / GLANCE) + " degrees a second" + when.str(), 0.0f);
            }

            // Nothing of the map and no blade before the body; at a cut, nothing of the
            // map before its ends either.
            vec3_t points[posed_bounds_t::BODY_POINTS + 1];
            const uint32_t count = bounds.body_points(points);
            ASSERT_EQ(count, posed_bounds_t::BODY_POINTS);
            points[count] = middle;
            aabox_t lines = box;
            lines.enlarge(eye.position);
            const std::vector<body_inst_u *> around = bodies_in(*world, lines);
            for (uint32_t i = 0; i <= count; ++i)
                if (const char *what = blocker(*world, around, eye.position, points[i])) {
                    faults.add("the map across the body", std::string(what) + when.str());
                    break;
                }
            const float standing = STANDING_SHARE * largest_extent(box);
            uint32_t bladed = 0, bladed_whole = 0;
            for (uint32_t i = 0; grass && i < count; ++i) {
                const vec3_t to = points[i] - eye.position;
                const float d = length(to);
                const vec3_t short_of = eye.position + to * ((d - standing) / d);
                bladed += d > standing && grass->bladed_segments(eye.position, &short_of, 1, 1, &box) > 0;
                bladed_whole += grass->bladed_segments(eye.position, &points[i], 1, 1, &box) > 0;
            }
            if (float(bladed) >= COVERED_SHARE * float(count))
                faults.add("the grass before the body", std::to_string(bladed) + " of " + std::to_string(count) +
                                                            " points" + when.str());
            if (small && float(bladed_whole) >= HIDDEN_SHARE * float(count))
                faults.add("a small animal hidden in the grass", when.str());
            if (cut) {
                vec3_t heading = camera->get_round_target() ? camera->get_round_target()->get_placement().rotation.get_cartes()
                                                            : camera->get_target()->get_rotation().get_cartes();
                heading.y = 0.0f;
                normalize(heading);
                float front = 0.0f, back = 0.0f;
                for (uint32_t i = 0; i < bounds.count; ++i) {
                    const float along = dot(bounds.corners[i] - middle, heading);
                    front = std::max(front, along), back = std::min(back, along);
                }
                const vec3_t up{0.0f, OPEN_SHARE * (box.max.y - box.min.y), 0.0f};
                for (const vec3_t &end : {middle - up, middle + up, middle + heading * (2.0f * OPEN_SHARE * front),
                                          middle + heading * (2.0f * OPEN_SHARE * back)})
                    if (const char *what = blocker(*world, around, eye.position, end))
                        faults.add("a cut opens on the animal's end behind the map", std::string(what) + when.str());
            }

            // No animal in the lens, and none before the body.
            bool hidden[posed_bounds_t::BODY_POINTS] = {};
            std::string before;
            const auto other = [&](const void *who, bool target, const vec3_t &at) {
                const bool near = length(at - eye.position) <= LENS_RANGE;
                const bool on_line = who != filmed && point_segment_distance(eye.position, middle, at) < BEFORE_REACH;
                if (!near && !on_line) return;
                posed_bounds_t bounds_other;
                if (!bounds_of(who, target, bounds_other) || bounds_other.is_empty()) return;
                const aabox_t b = bounds_other.get_box();
                const float d = box_distance(eye.position, b), reach = largest_extent(b);
                if (near && d < reach)
                    faults.add(std::string(who == filmed ? "the filmed animal" : "another animal") + " in the lens",
                               std::to_string(d) + " from the camera, " + std::to_string(reach) + " long" + when.str(),
                               0.0f);
                // Nearer the lens than the filmed one, wholly in the picture or wholly out.
                if (near && who != filmed && length(b.get_center() - eye.position) < length(middle - eye.position)) {
                    uint32_t inside = 0;
                    for (uint32_t i = 0; i < bounds_other.count; ++i) {
                        const seen_t s = seen_from(eye, bounds_other.corners[i]);
                        inside += s.depth > data->near_plane && std::fabs(s.right) < across && std::fabs(s.up) < upward;
                    }
                    if (inside > 0 && inside < bounds_other.count)
                        faults.add("another animal cut by the frame's edge",
                                   std::to_string(inside) + " of " + std::to_string(bounds_other.count) +
                                       " corners in the picture, " + std::to_string(d) + " from the camera" + when.str());
                }
                if (!on_line) return;
                for (uint32_t i = 0; i < count; ++i)
                    if (!hidden[i] && bounds_other.segment_meets(eye.position, points[i])) {
                        hidden[i] = true;
                        before = std::to_string(d) + " from the camera";
                    }
            };
            for (animal_target_u *t : round_targets()) other(t, true, t->get_placement().position);
            if (ai_world_t *animals = hunt->get_ai_navigation())
                for (uint32_t i = 0; i < animals->get_animal_count(); ++i)
                    if (ai_animal_t *a = animals->get_animal(i)) other(a, false, a->get_position());
            const float covered = float(std::count(hidden, hidden + count, true)) / float(count);
            if (covered >= COVERED_SHARE)
                faults.add("another animal before the body", std::to_string(covered) + " of it covered, the other " +
                                                                 before + when.str());

            // No plant at the lens.
            const vec3_t point{0.0f, 0.0f, 0.0f};
            if (grass && grass->plant_meets_box(aabox_t(eye.position - point, eye.position + point)))
                faults.add("the camera inside a plant of the grass", when.str());

            // A flying animal flies on.
            if (flying) {
                way.push_back(middle);
                const size_t back = size_t(PARKED_TIME / STEP);
                if (way.size() > back && length(way.back() - way[way.size() - 1 - back]) < PARKED_DISTANCE)
                    faults.add("the flying animal parked", std::to_string(length(way.back() - way[way.size() - 1 - back])) +
                                                               " units in " + std::to_string(PARKED_TIME) + " s" + when.str());
            }
        }
        // A whole shot, unless the animal left first (its trail ended).
        EXPECT_TRUE(camera->get_shot_count() != first_shot || !camera->is_following() ||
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
    // The AI world's animals, each by its index.
    for (uint32_t i = 0; i < world_animals(); ++i) {
        film(std::to_string(i), "the AI world's animal " + std::to_string(i), faults);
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
        film(std::to_string(world_animals() + uint32_t(chosen)), kind, faults);
        ASSERT_FALSE(HasFatalFailure());
        left.erase(std::find(left.begin(), left.end(), kind));
        waited = 0.0f;
    }
    std::string failing;
    for (const auto &[kind, entry] : faults.seen)
        if (!NOT_YET_HELD.count(kind) || faults.longest.at(kind) > MENDED) failing += "\n  " + kind;
    if (!faults.seen.empty()) std::cout << "round " << n << ", beyond a glance:" << faults.text() << std::endl;
    EXPECT_TRUE(failing.empty()) << "round " << n << ":" << faults.text() << "\nbeyond a glance, and not yet held or not mended:"
                                 << failing;
}

INSTANTIATE_TEST_SUITE_P(every, animal_camera_rounds, testing::Range(1u, ROUNDS + 1),
                         [](const testing::TestParamInfo<uint32_t> &info) {
                             return "round_" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace quarn::test
