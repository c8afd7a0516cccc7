// Pictures of a hunt read against their frames' draw logs: the muzzle flash at the
// rifle's muzzle in the frame of a shot, a carcass that lies still once it has come to
// rest, the mark a shot leaves where it struck, the animal camera's frame holding the
// round's animal it follows, and the screensaver's frame whose particles stay about
// their emitter. Each run plays the real game on the fixed clock, one the run command's
// round script up to just after its kill, the others a director's scenario
// (tests/fixtures/director/).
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
#include "support/gl_required.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

constexpr uint32_t WIDTH = 1024, HEIGHT = 768;
const std::string MODE = "r_mode=" + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "x32x0";

std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pictures a run took ("/home/screenshots/fernwold_%05u.png") and their frames'
// draw logs; failures said in error.
struct shots_t {
    std::vector<contactsheet::picture_t> pictures;
    std::vector<logged_frame_t> frames;
    std::string error;

    shots_t(const program_copy_t &program, int count) {
        pictures.resize(size_t(count));
        frames.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            char name[64];
            snprintf(name, sizeof name, "screenshots/fernwold_%05d.", i);
            std::string why;
            if (!contactsheet::read_png(program.home_file(std::string(name) + "png"), pictures[size_t(i)], why) ||
                !read_logged_frame(read_text(program.home_file(std::string(name) + "draw")), frames[size_t(i)], why))
                error += why + "\n";
        }
    }
};

// The pictures are drawn ones: a renderer that only records fails the run when OpenGL
// is required, and skips it otherwise.
#define SKIP_UNLESS_DRAWN(run)                                                                   \
    do {                                                                                         \
        for (const std::string &line : (run).log)                                                \
            if (line.rfind("[gl] ", 0) == 0 && line.find("not drawn") != std::string::npos) {    \
                if (gl_required()) FAIL() << line << " (FERNWOLD_REQUIRE_GL is set)";           \
                GTEST_SKIP() << line;                                                            \
            }                                                                                    \
    } while (false)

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

// The run command's round 1 (data/run/round1.script) until the buck is killed at
// frame 600, with pictures of the frame of the shot (F10 a frame before it) and of two
// frames a second apart once the carcass lies on the ground; then the in-game menu's
// "exit to desktop" and the quit question's "yes" end the program.
constexpr int SHOT_PICTURE = 0, RESTING = 1, SECOND_LATER = 2;

std::string kill_script(const program_copy_t &program) {
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream text(read_text(test_bin_dir() + "/round1.script"));
    for (std::string line; std::getline(text, line);)
        if (!line.empty() && line[0] != '#' && line.find(" f10 ") == std::string::npos && std::stoi(line) <= 601)
            lines.emplace_back(std::stoi(line), line);
    for (const int frame : {599, 649, 674}) {
        lines.emplace_back(frame, std::to_string(frame) + " key f10 down");
        lines.emplace_back(frame + 1, std::to_string(frame + 1) + " key f10 up");
    }
    for (const char *line : {"690 key esc down", "691 key esc up", "700 point 512 292", "701 button 1 down",
                             "702 button 1 up", "720 point 407 340", "721 button 1 down", "722 button 1 up"})
        lines.emplace_back(std::stoi(line), line);
    // Frames never go back: the lines in frame order, those of one frame as written.
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const std::string path = program.file("kill.script");
    std::ofstream out(path, std::ios::binary);
    for (const auto &line : lines) out << line.second << "\n";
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
// within the frame, its hide where its projection says.
TEST(hunt_pictures, the_animal_camera_frames_the_round_animal_it_follows) {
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
        pixel_rect_t box;
        ASSERT_TRUE(project_box(*filmed, whitetail().low, whitetail().high, view, box));
        EXPECT_TRUE(box.left >= view.left && box.right <= view.right && box.top >= view.top &&
                    box.bottom <= view.bottom)
            << "the animal's box [" << box.left << ".." << box.right << ") x [" << box.top << ".." << box.bottom
            << ") leaves the frame";
        SKIP_UNLESS_DRAWN(r);
        EXPECT_TRUE(model_seen(shots.pictures[size_t(i)], *filmed, whitetail()));
    }
}

// ---- the screensaver ----

// Luma in 0 to 255 (Rec. 601 weights).
int luma(const uint8_t *p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }

// The screensaver's first mission on this clock (cross under the violet dusk, a herd
// of moose) films the first moose; the director fires a water splash 15 units ahead of
// the camera. It takes the frame twice, the scene's time all but stopped, the second
// time with the splash hidden: what differs is what the splash drew. A splash of pale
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
    const std::string mission = read_text(program.home_file("tmp_mission.def"));
    for (const char *part : {"area: \"cross\"", "weather: \"violet\"", "species: \"moose\""})
        ASSERT_NE(mission.find(part), std::string::npos) << "the first mission on this clock is another:\n" << mission;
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

}  // namespace
}  // namespace quarn::test
