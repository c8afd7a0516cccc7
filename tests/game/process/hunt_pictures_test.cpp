// Pictures of a hunt read against their frames' draw logs: the muzzle flash at the
// rifle's muzzle in the frame of a shot, a carcass that lies still once it has come to
// rest, the mark a shot leaves where it struck, the animal camera's frame holding the
// round's animal it follows, each rifle at the eye in the fever with a buck 150 units
// out, the screensaver's frame whose particles stay about their emitter, and nothing
// of an animal that comes behind a screening spruce. Each run plays the real game on
// the fixed clock, one the run command's round script up to just after its kill, the
// others a director's scenario (tests/fixtures/director/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/program_run.h"
#include "picture.h"
#include "picture_checks.h"
#include "program_shots.h"
#include "support/gl_required.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

constexpr uint32_t WIDTH = 1024, HEIGHT = 768;
const std::string MODE = "r_mode=" + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "x32x0";

// The pictures are drawn ones: a renderer that only records fails the run when OpenGL
// is required, and skips it otherwise.
#define SKIP_UNLESS_DRAWN(run) SKIP_UNLESS_RUN_DRAWN(run)

// The camera-space origin of a draw's model (the translation of its model-view).
void origin(const logged_draw_t &d, float out[3]) {
    out[0] = d.model_view[3];
    out[1] = d.model_view[7];
    out[2] = d.model_view[11];
}

float distance(const float a[3], const float b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The frame's first terrain draw: placed in world coordinates, its model-view is the
// camera's view.
const logged_draw_t *terrain(const logged_frame_t &frame) {
    for (const logged_draw_t &d : frame.draws)
        if (d.effect == "fw_terrain" && d.has_transform) return &d;
    return nullptr;
}

// A world point in camera space by the view of the frame's terrain.
void to_camera(const logged_draw_t &world, const float p[3], float out[3]) {
    for (int r = 0; r < 3; ++r)
        out[r] = world.model_view[r * 4] * p[0] + world.model_view[r * 4 + 1] * p[1] + world.model_view[r * 4 + 2] * p[2] +
                 world.model_view[r * 4 + 3];
}

// A camera-space point in the world by the view of the frame's terrain (a rigid
// transform: the rotation's transpose undoes it).
void to_world(const logged_draw_t &world, const float p[3], float out[3]) {
    float q[3];
    for (int r = 0; r < 3; ++r) q[r] = p[r] - world.model_view[r * 4 + 3];
    for (int c = 0; c < 3; ++c)
        out[c] = world.model_view[c] * q[0] + world.model_view[4 + c] * q[1] + world.model_view[8 + c] * q[2];
}

// Pixels of the window whose colour changed between the pictures by more than step in
// any channel.
uint32_t changed_pixels(const contactsheet::picture_t &a, const contactsheet::picture_t &b, pixel_rect_t window,
                        int step) {
    window = window.within(a);
    uint32_t n = 0;
    for (int32_t y = window.top; y < window.bottom; ++y)
        for (int32_t x = window.left; x < window.right; ++x) {
            const uint8_t *p = a.at(uint32_t(x), uint32_t(y)), *q = b.at(uint32_t(x), uint32_t(y));
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(q[c])) > step) {
                    ++n;
                    break;
                }
        }
    return n;
}

pixel_rect_t around(float x, float y, int32_t half_width, int32_t half_height) {
    return pixel_rect_t{int32_t(x) - half_width, int32_t(y) - half_height, int32_t(x) + half_width + 1,
                        int32_t(y) + half_height + 1};
}

// The whitetail's hide (data/models/animal/quadruped.part): from the hooves at y 0 to
// the ears, facing -z; the model's scale is in its transform.
model_look_t whitetail() {
    model_look_t look;
    const float low[3] = {-0.35f, 0.0f, -1.0f}, high[3] = {0.35f, 1.75f, 0.9f};
    std::copy(low, low + 3, look.low);
    std::copy(high, high + 3, look.high);
    return look;
}
const char *const WHITETAIL = "/material/animal/whitetail/body.mat";
const char *const ANTLER = "/material/animal/whitetail/antler.mat";
// Every antler set in its mount's space (data/models/animal/whitetail/antlers/).
const float ANTLER_LOW[3] = {-0.02f, -0.02f, -0.26f}, ANTLER_HIGH[3] = {0.26f, 0.42f, 0.1f};

// The three numbers after the text in the first log line that holds it; false when no
// line does.
bool point_after(const std::vector<std::string> &log, const std::string &text, float out[3]) {
    for (const std::string &line : log) {
        const size_t at = line.find(text);
        if (at != std::string::npos)
            return sscanf(line.c_str() + at + text.size(), "%f %f %f", &out[0], &out[1], &out[2]) == 3;
    }
    return false;
}

// ---- the round script up to just after its kill ----

// The run command's round 1 (the lines of data/run/round1_hunt.script, which the run's
// scripts share) until the buck is killed at frame 600, with pictures of the frame of
// the shot (F10 a frame before it) and of two frames a second apart once the carcass
// lies on the ground; then the in-game menu's "exit to desktop" and the quit
// question's "yes" end the program.
constexpr int SHOT_PICTURE = 0, RESTING = 1, SECOND_LATER = 2;

std::string kill_script(const program_copy_t &program) {
    const std::string path = program.file("kill.script");
    std::ofstream out(path, std::ios::binary);
    out << "include " << test_bin_dir() << "/round1_hunt.script\n";
    for (const int frame : {599, 649, 674}) out << frame << " key f10 down\n" << frame + 1 << " key f10 up\n";
    for (const char *line : {"690 key esc down", "691 key esc up", "700 point 512 292", "701 button 1 down",
                             "702 button 1 up", "720 point 407 340", "721 button 1 down", "722 button 1 up"})
        out << line << "\n";
    return path;
}

struct kill_run_t {
    program_copy_t program;
    program_result_t run;
    std::unique_ptr<shots_t> shots;

    kill_run_t() {
        program.add_build_plugins();
        program.fresh_user_folders();
        run = program.run_with({"FERNWOLD_FIXED_STEP_US=40000", "FERNWOLD_INPUT_SCRIPT=" + kill_script(program),
                                "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
                               {"-lenv", "g_screenshot_ui=1", "-env", MODE});
        shots = std::make_unique<shots_t>(program, 3);
    }
};

const kill_run_t &kill_run() {
    static const kill_run_t run;
    return run;
}

// The lines every script that plays round 1 shares turn the hunter to the first buck
// and shoot it: its 1030 points stand on the HUD once it lies on the ground. A turn
// that drifted fails here, in a run to the kill, rather than in the pictures' scripts.
TEST(hunt_pictures, the_shared_round_lines_kill_the_first_buck) {
    const kill_run_t &r = kill_run();
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    ASSERT_EQ(r.shots->error, "");
    EXPECT_NE(r.shots->frames[RESTING].text("1030"), nullptr) << "the HUD shows no score of the kill";
}

// In the frame of the shot the flash is drawn with the rifle's packets, at the end of
// the barrel in front of the eye, and burns there in the picture.
TEST(hunt_pictures, the_muzzle_flash_burns_at_the_muzzle_in_the_frame_of_the_shot) {
    const kill_run_t &r = kill_run();
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    ASSERT_EQ(r.shots->error, "");
    const logged_frame_t &frame = r.shots->frames[SHOT_PICTURE];
    const std::vector<const logged_draw_t *> flashes = frame.of_material("/material/weapon/flash.mat");
    ASSERT_EQ(flashes.size(), 1u) << "the frame of the shot draws one flash";
    const logged_draw_t &flash = *flashes[0];
    const logged_draw_t *rifle = nullptr;
    for (const logged_draw_t &d : frame.draws)
        if (!rifle && d.material.rfind("/material/weapon/", 0) == 0 && &d != &flash) rifle = &d;
    ASSERT_NE(rifle, nullptr) << "the frame draws no rifle";
    EXPECT_EQ(flash.slots, rifle->slots) << "the flash's packets are the rifle's";
    ASSERT_TRUE(flash.has_transform);
    float muzzle[3], stock[3];
    origin(flash, muzzle);
    origin(*rifle, stock);
    EXPECT_LT(muzzle[2], -0.1f) << "the flash burns in front of the eye";
    EXPECT_LT(distance(muzzle, stock), 1.5f) << "the flash burns on the rifle";

    SKIP_UNLESS_DRAWN(r.run);
    const contactsheet::picture_t &picture = r.shots->pictures[SHOT_PICTURE];
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(project(flash, zero, scene_viewport(picture.width, picture.height), x, y));
    // The flash's fire: bright, yellow to orange.
    const pixel_rect_t window = around(x, y, 24, 24).within(picture);
    uint32_t fire = 0;
    for (int32_t py = window.top; py < window.bottom; ++py)
        for (int32_t px = window.left; px < window.right; ++px) {
            const uint8_t *p = picture.at(uint32_t(px), uint32_t(py));
            fire += p[0] >= 200 && p[1] >= 110 && p[0] >= p[2] + 80;
        }
    EXPECT_GE(fire, 20u) << "flash pixels around (" << x << ", " << y << ")";
}

// The buck the shot killed falls where it was hit; once down it lies still: a second
// apart, from the same view, the pictures around where it fell are the same.
TEST(hunt_pictures, a_carcass_lies_still_a_second_after_it_came_to_rest) {
    const kill_run_t &r = kill_run();
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    ASSERT_EQ(r.shots->error, "");
    // The buck under the crosshair in the frame of the shot; its model stays where it
    // was hit (the ragdoll moves its bones). The hunter lowers his rifle after the
    // shot, so its place is compared in the world.
    const pixel_rect_t view = scene_viewport(WIDTH, HEIGHT);
    const float centre_x = float(view.left + view.right) / 2.0f, centre_y = float(view.top + view.bottom) / 2.0f;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const logged_draw_t *shot_view = terrain(r.shots->frames[SHOT_PICTURE]);
    ASSERT_NE(shot_view, nullptr);
    float hit_at[3] = {}, nearest = 1e30f;
    for (const logged_draw_t *d : r.shots->frames[SHOT_PICTURE].of_material(WHITETAIL)) {
        float x, y, o[3];
        if (project(*d, zero, view, x, y) && std::hypot(x - centre_x, y - centre_y) < nearest) {
            nearest = std::hypot(x - centre_x, y - centre_y);
            origin(*d, o);
            to_world(*shot_view, o, hit_at);
        }
    }
    ASSERT_LT(nearest, 1e30f) << "no whitetail in the frame of the shot";
    const logged_draw_t *views[2] = {terrain(r.shots->frames[RESTING]), terrain(r.shots->frames[SECOND_LATER])};
    ASSERT_TRUE(views[0] && views[1]);
    for (int i = 0; i < 16; ++i) ASSERT_FLOAT_EQ(views[0]->model_view[i], views[1]->model_view[i]) << "the view moved";
    float x = 0.0f, y = 0.0f;
    for (const int moment : {RESTING, SECOND_LATER}) {
        const logged_draw_t *carcass = nullptr;
        for (const logged_draw_t *d : r.shots->frames[size_t(moment)].of_material(WHITETAIL)) {
            float o[3], w[3];
            origin(*d, o);
            to_world(*views[0], o, w);
            if (distance(w, hit_at) < 0.1f) carcass = d;
        }
        ASSERT_NE(carcass, nullptr) << "the carcass is not drawn where the buck fell, picture " << moment;
        ASSERT_TRUE(project(*carcass, zero, view, x, y));
    }

    SKIP_UNLESS_DRAWN(r.run);
    // Some 4 units of ground about the place of the kill, 67 units away.
    const pixel_rect_t window = around(x, y, 70, 35);
    const uint32_t moved =
        changed_pixels(r.shots->pictures[RESTING], r.shots->pictures[SECOND_LATER], window, 30);
    EXPECT_LE(moved, uint32_t(window.width() * window.height()) / 100)
        << "pixels that changed around the carcass in a second";
}

// Luma in 0 to 255 (Rec. 601 weights).
int luma(const uint8_t *p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }
// An antler's tines seen through the fever's tint: a luma of 40 and more (the wood
// behind them 25 to 40), red above green (the sky's and the leaves' green above red).
constexpr int PALE = 40;

// ---- the director's scenarios ----

// The scenario on the fixed clock's step (microseconds), with the program's further
// arguments and the mode.
program_result_t run_director(program_copy_t &program, const std::string &scenario, const std::string &step = "100000",
                              const std::vector<std::string> &more = {}, const std::string &mode = MODE) {
    program.add_build_plugins();
    program.fresh_user_folders();
    std::vector<std::string> args = {"-director", scenario};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"-env", mode});
    return program.run_with({"FERNWOLD_FIXED_STEP_US=" + step, "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"}, args);
}

std::string director_program() { return test_plugins_dir() + "/fernwold_director"; }

// A shot at a tree trunk some 86 units ahead (where a shot that misses the round's
// first buck lands) leaves a mark that the same view shows where it struck, against
// its picture before the shot. A mark on the ground lies flat: 78 units out, seen from
// the hunter's stand at 2 degrees, it shows a pixel's height, and grass hides it.
TEST(hunt_pictures, a_shot_leaves_a_mark_seen_where_it_struck) {
    program_copy_t program(director_program());
    const program_result_t r = run_director(program, "mark");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const shots_t shots(program, 2);
    ASSERT_EQ(shots.error, "");
    const logged_draw_t *world = terrain(shots.frames[1]);
    ASSERT_NE(world, nullptr) << "the frame draws no terrain";
    EXPECT_FALSE(shots.frames[1].of_material("/material/decal/bullet_mark.mat").empty()) << "no mark is drawn";
    float hit[3], x = 0.0f, y = 0.0f;
    ASSERT_TRUE(point_after(r.log, "[director] a shot at a tree hits at ", hit));
    ASSERT_TRUE(project(*world, hit, scene_viewport(WIDTH, HEIGHT), x, y));
    SKIP_UNLESS_DRAWN(r);
    EXPECT_GE(changed_pixels(shots.pictures[0], shots.pictures[1], around(x, y, 8, 8), 20), 5u)
        << "pixels of the mark at (" << x << ", " << y << ")";
}

// "animalcam" with the index of the round's first target films it: the whole animal
// within the frame, its hide where its projection says. The camera frames the body as
// posed and its antlers as they grew, closer than a box that holds any rack on any
// pose: the body is held to a box without antlers (the head raised with its ears, 1.5
// high) and each antler to its own draw's box.
TEST(hunt_pictures, the_animal_camera_frames_the_round_animal_it_follows) {
    const float body_low[3] = {-0.35f, 0.0f, -1.0f}, body_high[3] = {0.35f, 1.5f, 0.9f};
    program_copy_t program(director_program());
    const program_result_t r = run_director(program, "animalcam");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const shots_t shots(program, 2);
    ASSERT_EQ(shots.error, "");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        float animal[3], camera_space[3];
        ASSERT_TRUE(point_after(r.log, "[director] picture " + std::to_string(i) + ": the camera follows the animal at ",
                                animal));
        const logged_draw_t *world = terrain(shots.frames[size_t(i)]);
        ASSERT_NE(world, nullptr);
        to_camera(*world, animal, camera_space);
        const logged_draw_t *filmed = nullptr;
        for (const logged_draw_t *d : shots.frames[size_t(i)].of_material(WHITETAIL)) {
            float o[3];
            origin(*d, o);
            if (distance(o, camera_space) < 0.3f) filmed = d;
        }
        ASSERT_NE(filmed, nullptr) << "the followed animal is not drawn";
        const pixel_rect_t view = scene_viewport(WIDTH, HEIGHT);
        const auto within = [&](const logged_draw_t &d, const float low[3], const float high[3], const char *what) {
            pixel_rect_t box;
            ASSERT_TRUE(project_box(d, low, high, view, box));
            EXPECT_TRUE(box.left >= view.left && box.right <= view.right && box.top >= view.top &&
                        box.bottom <= view.bottom)
                << "the " << what << "'s box [" << box.left << ".." << box.right << ") x [" << box.top << ".."
                << box.bottom << ") leaves the frame";
        };
        within(*filmed, body_low, body_high, "animal");
        int antlers = 0;
        for (const logged_draw_t *d : shots.frames[size_t(i)].of_material(ANTLER)) {
            float o[3];
            origin(*d, o);
            if (distance(o, camera_space) >= 2.0f) continue;
            within(*d, ANTLER_LOW, ANTLER_HIGH, "antler");
            ++antlers;
        }
        EXPECT_GE(antlers, 1) << "the round's buck is drawn without antlers";
        SKIP_UNLESS_DRAWN(r);
        EXPECT_TRUE(model_seen(shots.pictures[size_t(i)], *filmed, whitetail()));
    }
}

// The fever with the round's first buck, out from behind the screen at his trail's
// start, 150 units from the hunter, each rifle at the eye in turn, turned to the
// buck's chest: the .30-06 through its scope (drawn in place of the rifle; the view
// narrowed four times from the fever's 45 degrees), the buck on the middle of the
// view and his antlers read over his head; the .30-30 and
// the 7 mm over their open sights (the rifle drawn, the view the fever's).
TEST(hunt_pictures, the_fever_brings_each_rifle_to_the_eye_and_the_scope_reads_a_bucks_antlers_at_150_units) {
    const char *const rifles[] = {"3006_bolt", "3030_lever", "7mm_auto"};
    program_copy_t program(director_program());
    const program_result_t r = run_director(program, "sight", "100000", {"-lenv", "g_screenshot_ui=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const shots_t shots(program, 3);
    ASSERT_EQ(shots.error, "");
    const pixel_rect_t view = scene_viewport(WIDTH, HEIGHT);
    const float centre_x = float(view.left + view.right) / 2.0f, centre_y = float(view.top + view.bottom) / 2.0f;
    float buck_height[3] = {}, antler_height[3] = {};
    pixel_rect_t antlers[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rifles[i]);
        const logged_frame_t &frame = shots.frames[size_t(i)];
        const bool scope = i == 0;
        EXPECT_EQ(!frame.of_material("/material/weapon/sight.mat").empty(), scope);
        EXPECT_EQ(!frame.of_material("/material/weapon/metal.mat").empty(), !scope) << "the rifle behind its sights";
        float buck[3], camera_space[3];
        ASSERT_TRUE(point_after(r.log, "[director] picture " + std::to_string(i) + ": " + rifles[i] +
                                           " at the eye, the buck at ", buck));
        const logged_draw_t *world = terrain(frame);
        ASSERT_NE(world, nullptr);
        to_camera(*world, buck, camera_space);
        EXPECT_NEAR(-camera_space[2], 150.0f, 5.0f) << "the buck's distance";
        const logged_draw_t *seen = nullptr;
        for (const logged_draw_t *d : frame.of_material(WHITETAIL)) {
            float o[3];
            origin(*d, o);
            if (distance(o, camera_space) < 0.5f) seen = d;
        }
        ASSERT_NE(seen, nullptr) << "the buck is not drawn";
        pixel_rect_t box;
        ASSERT_TRUE(project_box(*seen, whitetail().low, whitetail().high, view, box));
        EXPECT_LT(std::fabs(float(box.left + box.right) / 2.0f - centre_x), 40.0f) << "on the middle of the view";
        EXPECT_LT(std::fabs(float(box.top + box.bottom) / 2.0f - centre_y), 40.0f);
        buck_height[i] = float(box.height());
        // His antlers: the draws of the antler material over the buck.
        const logged_draw_t *antler = nullptr;
        for (const logged_draw_t *d : frame.of_material(ANTLER)) {
            float o[3];
            origin(*d, o);
            if (distance(o, camera_space) < 3.0f) antler = d;
        }
        ASSERT_NE(antler, nullptr) << "the buck's antlers are not drawn";
        ASSERT_TRUE(project_box(*antler, ANTLER_LOW, ANTLER_HIGH, view, antlers[i]));
        antler_height[i] = float(antlers[i].height());
    }
    // Four times closer through the scope than over the open sights.
    for (int i = 1; i < 3; ++i) EXPECT_NEAR(buck_height[0] / buck_height[i], 4.0f, 0.4f) << rifles[i];
    EXPECT_GE(antler_height[0], 10.0f) << "the antlers' pixels through the scope";
    SKIP_UNLESS_DRAWN(r);
    // Through the scope the antlers stand out of what lies behind them: the tines over
    // his head (the upper two thirds of their box) pale and warm, where the wood and the
    // sky beside them are dark or cool.
    const contactsheet::picture_t &p = shots.pictures[0];
    pixel_rect_t tines = antlers[0];
    tines.bottom = tines.top + tines.height() * 2 / 3;
    const pixel_rect_t beside{tines.left - tines.width(), tines.top, tines.left, tines.bottom};
    const auto pale = [&](pixel_rect_t r) {
        r = r.within(p);
        uint32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                const uint8_t *c = p.at(uint32_t(x), uint32_t(y));
                n += luma(c) >= PALE && c[0] >= c[1] + 8;
            }
        return n;
    };
    EXPECT_GE(pale(tines), 10u) << "antler pixels in [" << tines.left << ".." << tines.right << ") x [" << tines.top
                                << ".." << tines.bottom << ")";
    EXPECT_LE(pale(beside) * 2, pale(tines)) << "antler-coloured pixels beside the antlers";
}

// ---- the screensaver ----


// The screensaver's first mission on this clock (cross under the violet dusk, a herd
// of moose) films the first moose; the director fires a water splash 15 units ahead of
// the camera, no lower than a unit under its eye (the camera may film from among the
// tufts). It takes the frame twice, the scene's time all but stopped, the second time
// with the splash hidden: what differs is what the splash drew. A splash of pale
// drops blended over the scene only lightens it, and only within the drops' reach of
// their emitter (they fly up some 2 units, the largest under 1 across): pixels
// darkened, or lightened away from the emitter, are the fault of particles drawn
// somewhere else than where they live. A few pixels of either kind come from what
// still moves (grass in the wind, tree edges under a camera that all but stands).
TEST(hunt_pictures, the_screensavers_splash_only_lightens_the_frame_around_its_emitter) {
    constexpr int CHANGE = 12;  // luma steps that count as drawn by the splash
    constexpr uint32_t STILL_NOISE = 8;
    constexpr float REACH = 6.0f;  // world units around the emitter
    program_copy_t program(director_program());
    const program_result_t r = run_director(program, "screensaver", "60000", {"-screensaver"}, "r_mode=320x240x32x0");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(lines_in_order(r.log, {"[game] A random mission: cross at 11 o'clock, violet weather, herds of moose"}))
        << "the first mission on this clock is another";
    const shots_t shots(program, 2);
    ASSERT_EQ(shots.error, "");
    ASSERT_EQ(shots.frames[0].of_material("/material/particle/smoke.mat").size(), 1u) << "the splash is drawn once";
    EXPECT_TRUE(shots.frames[1].of_material("/material/particle/smoke.mat").empty()) << "the splash is hidden";
    float emitter[3], x = 0.0f, y = 0.0f, edge_x = 0.0f, edge_y = 0.0f;
    ASSERT_TRUE(point_after(r.log, "[director] the emitter emitter.throw.water at ", emitter));
    const logged_draw_t *world = terrain(shots.frames[0]);
    ASSERT_NE(world, nullptr);
    // The emitter and a point REACH to its side, along the camera's right.
    const float side[3] = {emitter[0] + REACH * world->model_view[0], emitter[1] + REACH * world->model_view[1],
                           emitter[2] + REACH * world->model_view[2]};
    const contactsheet::picture_t &drawn = shots.pictures[0], &hidden = shots.pictures[1];
    const pixel_rect_t view = scene_viewport(drawn.width, drawn.height);
    ASSERT_TRUE(project(*world, emitter, view, x, y) && project(*world, side, view, edge_x, edge_y));
    ASSERT_TRUE(view.contains(x, y)) << "the emitter is out of the frame at (" << x << ", " << y << ")";
    const float reach = std::hypot(edge_x - x, edge_y - y);
    SKIP_UNLESS_DRAWN(r);
    uint32_t near = 0, far = 0, darkened = 0;
    for (int32_t py = view.top; py < view.bottom; ++py)
        for (int32_t px = view.left; px < view.right; ++px) {
            const int step = luma(drawn.at(uint32_t(px), uint32_t(py))) - luma(hidden.at(uint32_t(px), uint32_t(py)));
            if (step < -CHANGE) ++darkened;
            if (step <= CHANGE) continue;
            if (std::hypot(float(px) + 0.5f - x, float(py) + 0.5f - y) <= reach) ++near;
            else ++far;
        }
    EXPECT_GE(near, 10u) << "pixels lightened by the splash within " << reach << " pixels of its emitter at (" << x
                         << ", " << y << ")";
    EXPECT_LE(far, STILL_NOISE) << "pixels lightened farther than " << reach << " pixels from the emitter";
    EXPECT_LE(darkened, STILL_NOISE) << "pixels the splash darkened";
}

// ---- the screens before the trails' starts ----

// An animal that comes onto its trail behind a screening spruce shows not a pixel of
// itself through the scope, as it comes and once it has walked 0.8 s: the director
// turns the hunter, the .30-06's scope at his eye, to the middle of its body the moment
// it comes, the scene's time all but stopped, and takes the frame twice, the second
// time without it (what differs is what shows of it), as the players who saw animals
// between a screen's tiers saw them, at 640 x 480. Round 18 from the high start of
// peaks' third stage, whose lines of sight come down on the screens; round 6 at the
// screen of the trail that starts some 92 units off to the left of its view. A pixel
// or two may differ where another animal in the view still moves a hair.
TEST(hunt_pictures, an_animal_coming_behind_its_screen_shows_not_a_pixel_through_the_scope) {
    constexpr int CHANGE = 30;  // RGB steps that count as drawn by the animal
    constexpr uint32_t STILL_NOISE = 4;
    const struct {
        const char *round, *trail;
    } cases[] = {{"18", "trails2.trail1"}, {"6", "trails1.trail0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("round ") + c.round + ", " + c.trail);
        program_copy_t program(director_program());
        const program_result_t r = run_director(program, "screen", "40000", {c.round, c.trail}, "r_mode=640x480x32x0");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const shots_t shots(program, 4);
        ASSERT_EQ(shots.error, "");
        SKIP_UNLESS_DRAWN(r);
        for (int pair = 0; pair < 2; ++pair) {
            float animal[3], x = 0.0f, y = 0.0f;
            ASSERT_TRUE(point_after(r.log, "[director] pair " + std::to_string(pair) + ": the animal at ", animal));
            const contactsheet::picture_t &drawn = shots.pictures[size_t(2 * pair)];
            const contactsheet::picture_t &hidden = shots.pictures[size_t(2 * pair + 1)];
            const logged_draw_t *world = terrain(shots.frames[size_t(2 * pair)]);
            ASSERT_NE(world, nullptr);
            const pixel_rect_t view = scene_viewport(drawn.width, drawn.height);
            ASSERT_TRUE(project(*world, animal, view, x, y) && view.contains(x, y))
                << "pair " << pair << ": the animal is out of the frame";
            uint32_t shown = 0;
            for (int32_t py = view.top; py < view.bottom; ++py)
                for (int32_t px = view.left; px < view.right; ++px) {
                    const uint8_t *a = drawn.at(uint32_t(px), uint32_t(py)), *b = hidden.at(uint32_t(px), uint32_t(py));
                    shown += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > CHANGE;
                }
            EXPECT_LE(shown, STILL_NOISE) << "pair " << pair << ": pixels of the animal at (" << x << ", " << y
                                          << ") that show";
        }
    }
}

// ---- light ----

// The darkest large region of the ground: the scene's viewport in blocks of BLOCK
// pixels, those of more than a quarter sky (blue above red and at least green) left
// out, and of the rest the block of the least luma mean.
struct ground_block_t {
    pixel_rect_t rect;
    region_stats_t stats;
};
ground_block_t darkest_ground_block(const contactsheet::picture_t &picture) {
    constexpr int32_t BLOCK = 64;
    const pixel_rect_t view = scene_viewport(picture.width, picture.height);
    ground_block_t darkest;
    darkest.stats.luma_mean = 1e9;
    for (int32_t top = view.top; top + BLOCK <= view.bottom; top += BLOCK)
        for (int32_t left = view.left; left + BLOCK <= view.right; left += BLOCK) {
            const pixel_rect_t rect{left, top, left + BLOCK, top + BLOCK};
            uint32_t sky = 0;
            for (int32_t y = rect.top; y < rect.bottom; ++y)
                for (int32_t x = rect.left; x < rect.right; ++x) {
                    const uint8_t *p = picture.at(uint32_t(x), uint32_t(y));
                    sky += p[2] > p[0] + 15 && p[2] >= p[1];
                }
            if (sky * 4 > uint32_t(BLOCK * BLOCK)) continue;
            const region_stats_t stats = region_stats(picture, rect);
            if (stats.luma_mean < darkest.stats.luma_mean) darkest = {rect, stats};
        }
    return darkest;
}

// The start views of round 5 (peaks, its first stage: a hill to the left of the
// view turned from the sun) and round 18 (peaks, its third stage: a dome over half the
// view, the sun behind it), at noon under the clear sky. Slopes turned from the sun
// are the shaded sides of real hills, lit by the sky: the darkest region of the
// ground is neither black nor one flat shade, its texture still seen. (Unlit by the
// sky, round 5's hill was a luma of 3 and round 18's dome a flat 24 with a grain of
// 0.2; lit, they are some 32 and 47, grained 0.8 and 0.5.)
TEST(light_pictures, the_start_views_of_rounds_5_and_18_show_no_black_hillside) {
    constexpr double FLOOR = 28.0, GRAIN = 0.35;
    for (const char *round : {"5", "18"}) {
        SCOPED_TRACE(std::string("round ") + round);
        program_copy_t program(director_program());
        const program_result_t r = run_director(program, "start", "100000", {round});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const shots_t shots(program, 1);
        ASSERT_EQ(shots.error, "");
        ASSERT_NE(terrain(shots.frames[0]), nullptr) << "the start view draws no terrain";
        SKIP_UNLESS_DRAWN(r);
        const ground_block_t dark = darkest_ground_block(shots.pictures[0]);
        EXPECT_GE(dark.stats.luma_mean, FLOOR) << "the block at (" << dark.rect.left << ", " << dark.rect.top
                                               << "): colour " << dark.stats.mean[0] << " " << dark.stats.mean[1]
                                               << " " << dark.stats.mean[2];
        EXPECT_GE(dark.stats.luma_detail, GRAIN) << "the block at (" << dark.rect.left << ", " << dark.rect.top << ")";
    }
}

// A direction of the camera's frame in the world's, by the view of a draw placed in
// world coordinates (its rotation's transpose).
void camera_to_world_direction(const logged_draw_t &world, const float v[3], float out[3]) {
    for (int c = 0; c < 3; ++c)
        out[c] = world.model_view[c] * v[0] + world.model_view[4 + c] * v[1] + world.model_view[8 + c] * v[2];
}

// Degrees between two directions seen from above (y left out).
float level_angle(const float a[3], const float b[3]) {
    const float la = std::hypot(a[0], a[2]), lb = std::hypot(b[0], b[2]);
    if (la <= 0.0f || lb <= 0.0f) return 0.0f;
    return std::acos(std::clamp((a[0] * b[0] + a[2] * b[2]) / (la * lb), -1.0f, 1.0f)) * 57.29578f;
}

// At every cut the animal camera puts the sun behind itself, 150 degrees from its
// heading: in three cuts of round 1 the terrain's light comes from behind the view
// (seen from above, within 15 degrees of 150 off the heading a second after the cut,
// the camera having turned a little to follow), and the animal it films shows its
// hide lit, not black. (With the sun's azimuth taken for a yaw the three cuts had it
// 129, 166 and 116 degrees off, and other runs much nearer the heading.)
TEST(light_pictures, the_animal_camera_lights_its_animal_from_behind) {
    program_copy_t program(director_program());
    const program_result_t r = run_director(program, "cuts");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const shots_t shots(program, 3);
    ASSERT_EQ(shots.error, "");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("cut " + std::to_string(i));
        const logged_frame_t &frame = shots.frames[size_t(i)];
        const logged_draw_t *world = terrain(frame);
        ASSERT_NE(world, nullptr);
        ASSERT_TRUE(world->has_sun) << "the terrain's draw logs no light";
        const float ahead[3] = {0.0f, 0.0f, -1.0f};
        float heading[3], sun[3];
        camera_to_world_direction(*world, ahead, heading);
        camera_to_world_direction(*world, world->to_sun, sun);
        EXPECT_NEAR(level_angle(heading, sun), 150.0f, 15.0f) << "the sun is not behind the camera";

        float animal[3], camera_space[3];
        ASSERT_TRUE(point_after(r.log, "[director] cut " + std::to_string(i) + ": the animal at ", animal));
        to_camera(*world, animal, camera_space);
        const logged_draw_t *filmed = nullptr;
        for (const logged_draw_t *d : frame.of_material(WHITETAIL)) {
            float o[3];
            origin(*d, o);
            if (distance(o, camera_space) < 0.3f) filmed = d;
        }
        ASSERT_NE(filmed, nullptr) << "the followed animal is not drawn";
        SKIP_UNLESS_DRAWN(r);
        const contactsheet::picture_t &picture = shots.pictures[size_t(i)];
        EXPECT_TRUE(model_seen(picture, *filmed, whitetail()));
        // The hide's pixels (warm: red above green) in the animal's box are lit.
        pixel_rect_t box;
        ASSERT_TRUE(project_box(*filmed, whitetail().low, whitetail().high, scene_viewport(WIDTH, HEIGHT), box));
        box = box.within(picture);
        uint64_t sum = 0, hide = 0;
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x) {
                const uint8_t *p = picture.at(uint32_t(x), uint32_t(y));
                if (p[0] < p[1] + 12) continue;
                sum += uint64_t(luma(p));
                ++hide;
            }
        ASSERT_GT(hide, 0u);
        EXPECT_GE(double(sum) / double(hide), 60.0) << "the hide's mean luma over " << hide << " pixels";
    }
}

}  // namespace
}  // namespace quarn::test
