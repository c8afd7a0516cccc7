// The fever as a player calls it, in the real game headless on the fixed clock: the run
// command's round 1 (data/run/round1.script) with two more shots at the bucks that walk
// the first buck's trail after it, each where the first was shot. Three vital hits fill
// the fever bar; Space then brings the .30-06 to the eye, and the hunter looks through
// its scope until the fever is over and the crosshair comes back. The round runs out;
// its result, and the high scores after it, end the run as the run command's do.
// Pictures (F10) with their draw logs at the moments named below.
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

// The moments of the run's pictures.
enum moment_t { CALLED, AT_THE_EYE, THROUGH_THE_SCOPE, OVER, HUNTING, RESULT, MOMENTS };
// Input frames: the shots at the second and third buck (the first buck's shot at 599,
// each later buck 981 and 1963 frames after it on the same trail), the fever's call,
// the pictures.
constexpr int SECOND_SHOT = 1580, THIRD_SHOT = 2562, SPACE = 2610;
constexpr int PICTURE_AT[MOMENTS] = {2600, 2630, 2900, 3150, 3300, 3430};
// Besides, a picture in every frame of the fever's end: the last frames of the fever,
// and the rifle coming down from the eye to the hip.
constexpr int END_FIRST = 3095, END_LAST = 3135, END_FRAMES = END_LAST - END_FIRST + 1;
// The pictures in the run's order: the moments before the fever's end, its frames,
// the moments after it.
constexpr int PICTURES = MOMENTS + END_FRAMES;
constexpr int picture_of(moment_t m) { return PICTURE_AT[m] < END_FIRST ? int(m) : int(m) + END_FRAMES; }
constexpr int picture_of_end_frame(int i) { return int(OVER) + i; }
static_assert(PICTURE_AT[THROUGH_THE_SCOPE] < END_FIRST && PICTURE_AT[OVER] > END_LAST);
// The run command's script from its round's result on, played this much later: the
// fever slows the round's clock, so the round runs out later.
constexpr int LATER = PICTURE_AT[RESULT] - 3190;

// The lines of a script beside the program, those of the scripts it includes in their
// place.
void script_lines(const std::string &name, std::vector<std::string> &out) {
    std::istringstream text(read_file(test_bin_dir() + "/" + name));
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("include ", 0) == 0) script_lines(line.substr(8), out);
        else out.push_back(line);
    }
}

std::string fever_script(const program_copy_t &program) {
    std::vector<std::pair<int, std::string>> lines;
    std::vector<std::string> round1;
    script_lines("round1.script", round1);
    for (const std::string &line : round1) {
        if (line.empty() || line[0] == '#' || line.find(" f10 ") != std::string::npos) continue;
        const int frame = std::stoi(line);
        if (frame <= 601) lines.emplace_back(frame, line);
        // The result's "ok" and all after it, later by the time the fever held the clock.
        else if (frame >= 3200) lines.emplace_back(frame + LATER, std::to_string(frame + LATER) + line.substr(line.find(' ')));
    }
    const auto add = [&](int frame, const char *what) { lines.emplace_back(frame, std::to_string(frame) + " " + what); };
    for (const int shot : {SECOND_SHOT, THIRD_SHOT}) {
        add(shot, "button 1 down");
        add(shot + 2, "button 1 up");
    }
    add(SPACE, "key space down");
    add(SPACE + 1, "key space up");
    for (const int frame : PICTURE_AT) {
        add(frame, "key f10 down");
        add(frame + 1, "key f10 up");
    }
    // Pressed and let go within each frame: a picture a frame.
    for (int frame = END_FIRST; frame <= END_LAST; ++frame) {
        add(frame, "key f10 down");
        add(frame, "key f10 up");
    }
    // Frames never go back: the lines in frame order, those of one frame as written.
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const std::string path = program.file("fever.script");
    std::ofstream out(path, std::ios::binary);
    for (const auto &line : lines) out << line.second << "\n";
    return path;
}

struct fever_run_t {
    program_copy_t program;
    program_result_t run;
    std::vector<contactsheet::picture_t> pictures;  // by moment
    std::vector<logged_frame_t> frames;
    std::vector<contactsheet::picture_t> end_pictures;  // from END_FIRST on, a frame each
    std::vector<logged_frame_t> end_frames;
    std::string error;

    fever_run_t() {
        program.add_build_plugins();
        program.fresh_user_folders();
        run = program.run_with({"FERNWOLD_FIXED_STEP_US=40000", "FERNWOLD_INPUT_SCRIPT=" + fever_script(program),
                                "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
                               {"-lenv", "g_screenshot_ui=1", "-env",
                                "r_mode=" + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "x32x0"});
        shots_t shots(program, PICTURES);
        error = std::move(shots.error);
        for (int m = 0; m < MOMENTS && error.empty(); ++m) {
            pictures.push_back(std::move(shots.pictures[size_t(picture_of(moment_t(m)))]));
            frames.push_back(std::move(shots.frames[size_t(picture_of(moment_t(m)))]));
        }
        for (int i = 0; i < END_FRAMES && error.empty(); ++i) {
            end_pictures.push_back(std::move(shots.pictures[size_t(picture_of_end_frame(i))]));
            end_frames.push_back(std::move(shots.frames[size_t(picture_of_end_frame(i))]));
        }
    }
    bool drawn() const {
        for (const std::string &line : run.log)
            if (line.rfind("[gl] ", 0) == 0 && line.find("not drawn") != std::string::npos) return false;
        return true;
    }
};

const fever_run_t &fever_run() {
    static const fever_run_t run;
    return run;
}

#define SKIP_UNLESS_DRAWN(r)                                                                  \
    do {                                                                                      \
        if (!(r).drawn()) {                                                                   \
            if (gl_required()) FAIL() << "nothing drawn (FERNWOLD_REQUIRE_GL is set)";       \
            GTEST_SKIP() << "the renderer draws nothing";                                     \
        }                                                                                     \
    } while (false)

const char *const SIGHT = "/material/weapon/sight.mat";

// Draws of the rifle itself (its walnut and steel).
size_t rifle_draws(const logged_frame_t &frame) {
    return frame.of_material("/material/weapon/wood.mat").size() + frame.of_material("/material/weapon/metal.mat").size();
}

// Pixels of the rectangle no brighter than a luma of at most.
uint32_t dark_pixels(const contactsheet::picture_t &picture, pixel_rect_t rect, int at_most) {
    rect = rect.within(picture);
    uint32_t n = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const uint8_t *p = picture.at(uint32_t(x), uint32_t(y));
            n += (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000 <= at_most;
        }
    return n;
}

TEST(fever_run, the_run_reaches_its_moments) {
    const fever_run_t &r = fever_run();
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    ASSERT_EQ(r.error, "");
}

// Three vital hits past a full bar: the call, the fill inside its frame.
TEST(fever_run, three_vital_hits_call_the_fever) {
    const fever_run_t &r = fever_run();
    ASSERT_EQ(r.error, "");
    const logged_frame_t &called = r.frames[CALLED];
    ASSERT_NE(called.text("Press Space for the fever!"), nullptr) << "the HUD calls the fever";
    EXPECT_TRUE(called.of_material(SIGHT).empty());
    SKIP_UNLESS_DRAWN(r);
    EXPECT_TRUE(text_drawn(r.pictures[CALLED], *called.text("Press Space for the fever!")));
    // The fever bar's fill (the HUD's blue) stays inside its frame (UI 16..156 x 16..40).
    const contactsheet::picture_t &p = r.pictures[CALLED];
    const pixel_rect_t past = ui_pixels(158.0f, 18.0f, 200.0f, 38.0f, WIDTH, HEIGHT);
    uint32_t fill = 0;
    for (int32_t y = past.top; y < past.bottom; ++y)
        for (int32_t x = past.left; x < past.right; ++x) {
            const uint8_t *c = p.at(uint32_t(x), uint32_t(y));
            fill += c[0] > 150 && c[1] > 80 && c[2] < 80;  // the fill's orange, not the bands' black
        }
    EXPECT_EQ(fill, 0u) << "fill pixels right of the bar's frame";
}

// At the eye the scope is drawn in place of the rifle: the eyepiece's field black to
// the scope viewport's corners, the scene in its round window, the reticle crossing in
// the middle; no crosshair.
TEST(fever_run, the_fever_brings_the_rifle_to_the_eye_and_the_hunter_looks_through_the_scope) {
    const fever_run_t &r = fever_run();
    ASSERT_EQ(r.error, "");
    for (const moment_t m : {AT_THE_EYE, THROUGH_THE_SCOPE}) {
        SCOPED_TRACE(m);
        const logged_frame_t &f = r.frames[m];
        EXPECT_FALSE(f.of_material(SIGHT).empty()) << "the scope before the eye";
        EXPECT_EQ(rifle_draws(f), 0u) << "no rifle behind the scope";
    }
    EXPECT_GT(rifle_draws(r.frames[CALLED]), 0u) << "the rifle from the hip before";
    SKIP_UNLESS_DRAWN(r);
    const pixel_rect_t view = scene_viewport(WIDTH, HEIGHT);
    for (const moment_t m : {AT_THE_EYE, THROUGH_THE_SCOPE}) {
        SCOPED_TRACE(m);
        const contactsheet::picture_t &p = r.pictures[m];
        // The corners: the eyepiece's black field.
        for (const pixel_rect_t corner : {pixel_rect_t{view.left, view.top, view.left + 40, view.top + 40},
                                          pixel_rect_t{view.right - 40, view.bottom - 40, view.right, view.bottom}})
            EXPECT_EQ(dark_pixels(p, corner, 8), 1600u);
        // The window: the scene, textured, a third of the view's height out from the
        // middle.
        const int32_t cx = (view.left + view.right) / 2, cy = (view.top + view.bottom) / 2;
        const pixel_rect_t window{cx + 60, cy + 30, cx + 160, cy + 130};
        EXPECT_GE(region_stats(p, window).luma_deviation, 2.0) << "the scene through the window";
        EXPECT_LT(dark_pixels(p, window, 8), 1000u);
        // The reticle's wires across the middle.
        EXPECT_GE(dark_pixels(p, pixel_rect_t{cx - 40, cy - 1, cx - 20, cy + 2}, 40), 20u) << "the wire across";
        EXPECT_GE(dark_pixels(p, pixel_rect_t{cx - 1, cy - 40, cx + 2, cy - 20}, 40), 20u) << "the wire up";
    }
}

// The fever's end frame by frame: the hunter looks through the scope until the rifle
// leaves the eye, and from then on the rifle comes down to the hip, the scope never
// gone for a frame and back.
TEST(fever_run, the_scope_stays_until_the_rifle_leaves_the_eye_at_the_fevers_end) {
    const fever_run_t &r = fever_run();
    ASSERT_EQ(r.error, "");
    int last_scope = -1;
    for (int i = 0; i < END_FRAMES; ++i)
        if (!r.end_frames[size_t(i)].of_material(SIGHT).empty()) last_scope = i;
    ASSERT_GE(last_scope, 0) << "the fever's last frames look through the scope";
    ASSERT_LT(last_scope, END_FRAMES - 1) << "the rifle comes down within the frames";
    for (int i = 0; i < END_FRAMES; ++i) {
        SCOPED_TRACE("input frame " + std::to_string(END_FIRST + i));
        const logged_frame_t &f = r.end_frames[size_t(i)];
        EXPECT_EQ(f.of_material(SIGHT).empty(), i > last_scope) << "the scope until the rifle leaves the eye";
        EXPECT_EQ(rifle_draws(f) == 0, i <= last_scope) << "the rifle in place of the scope";
    }
}

// The fever over, the rifle comes down and the crosshair back.
TEST(fever_run, the_crosshair_comes_back_when_the_fever_is_over) {
    const fever_run_t &r = fever_run();
    ASSERT_EQ(r.error, "");
    const logged_frame_t &f = r.frames[OVER];
    EXPECT_TRUE(f.of_material(SIGHT).empty());
    EXPECT_GT(rifle_draws(f), 0u) << "the rifle at the hip";
    SKIP_UNLESS_DRAWN(r);
    // The crosshair's white arms (UI 496..528 x 368..400).
    const contactsheet::picture_t &p = r.pictures[OVER];
    const pixel_rect_t cross = ui_pixels(496.0f, 368.0f, 528.0f, 400.0f, WIDTH, HEIGHT);
    uint32_t white = 0;
    for (int32_t y = cross.top; y < cross.bottom; ++y)
        for (int32_t x = cross.left; x < cross.right; ++x) {
            const uint8_t *c = p.at(uint32_t(x), uint32_t(y));
            white += c[0] > 200 && c[1] > 200 && c[2] > 200;
        }
    EXPECT_GE(white, 30u) << "the crosshair's arms";
}

// The round's result stands over the scene alone: none of the texts the HUD showed
// while the round ran is drawn over it.
TEST(fever_run, no_text_of_the_hunt_is_drawn_over_the_round_result) {
    const fever_run_t &r = fever_run();
    ASSERT_EQ(r.error, "");
    const logged_frame_t &hunting = r.frames[HUNTING], &result = r.frames[RESULT];
    ASSERT_NE(hunting.text("Round  1"), nullptr) << "the HUD while the round runs";
    ASSERT_NE(result.text("The round is lost."), nullptr) << "the result";
    for (const logged_text_t &hud : hunting.texts)
        for (const logged_text_t &t : result.texts)
            EXPECT_FALSE(t.text == hud.text && t.left == hud.left && t.bottom == hud.bottom)
                << "'" << t.text << "' of the HUD over the result";
    for (const char *call : {"Press Space for the fever!", "The fever is ready!"}) EXPECT_EQ(result.text(call), nullptr);
}

}  // namespace
}  // namespace quarn::test
