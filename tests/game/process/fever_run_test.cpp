// The fever as a player calls it, in the real game headless on the fixed clock: the run
// command's round 1 (data/run/round1.script) with two more shots at the bucks that walk
// the first buck's trail after it, each where the first was shot. Three vital hits fill
// the fever bar; Space then brings the .30-06 to the eye, and the hunter looks through
// its scope until the fever is over and the crosshair comes back. The round runs out;
// its result, and the high scores after it, end the run as the run command's do.
// Pictures (F10) with their draw logs at the moments named below, and in every frame of
// the rifle's way to the eye and from it. With FERNWOLD_PICTURES_DIR set, the run's
// pictures and draw logs are copied there, to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
// Input frames: the shots at the second and third buck (the first buck's shot at 599;
// the second buck comes by the first one's carcass behind a doe and is under the
// crosshair from about frame 1636 to 1652, the third 1963 frames after the first), the
// fever's call, the pictures.
constexpr int SECOND_SHOT = 1644, THIRD_SHOT = 2562, SPACE = 2610;
constexpr int PICTURE_AT[MOMENTS] = {2600, 2630, 2900, 3150, 3300, 3430};
// Besides, a picture in every frame of the rifle's ways: up to the eye at the fever's
// call, and at the fever's end, its last frames and the rifle coming down from the eye
// to the hip.
struct window_t {
    int first, last;
    moment_t next;  // the moment after it
    constexpr int frames() const { return last - first + 1; }
};
constexpr window_t UP{SPACE, 2629, AT_THE_EYE}, END{3095, 3135, OVER};
static_assert(PICTURE_AT[CALLED] < UP.first && UP.last < PICTURE_AT[UP.next]);
static_assert(PICTURE_AT[THROUGH_THE_SCOPE] < END.first && END.last < PICTURE_AT[END.next]);
// The pictures in the run's order: the moments and the windows' frames, each window
// between the moments before and after it.
constexpr int PICTURES = MOMENTS + UP.frames() + END.frames();
constexpr int picture_of(moment_t m) {
    return int(m) + (m >= UP.next ? UP.frames() : 0) + (m >= END.next ? END.frames() : 0);
}
constexpr int picture_of(const window_t &w, int i) { return picture_of(w.next) - w.frames() + i; }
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
    for (const window_t &w : {UP, END})
        for (int frame = w.first; frame <= w.last; ++frame) {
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

// A window's pictures and their frames' draw logs, a frame each.
struct window_shots_t {
    const window_t *window = nullptr;
    std::vector<contactsheet::picture_t> pictures;
    std::vector<logged_frame_t> frames;
};

struct fever_run_t {
    program_copy_t program;
    program_result_t run;
    std::vector<contactsheet::picture_t> pictures;  // by moment
    std::vector<logged_frame_t> frames;
    window_shots_t up, end;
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
        keep_pictures();
        for (int m = 0; m < MOMENTS && error.empty(); ++m) {
            pictures.push_back(std::move(shots.pictures[size_t(picture_of(moment_t(m)))]));
            frames.push_back(std::move(shots.frames[size_t(picture_of(moment_t(m)))]));
        }
        for (window_shots_t *w : {&up, &end}) {
            w->window = w == &up ? &UP : &END;
            for (int i = 0; i < w->window->frames() && error.empty(); ++i) {
                w->pictures.push_back(std::move(shots.pictures[size_t(picture_of(*w->window, i))]));
                w->frames.push_back(std::move(shots.frames[size_t(picture_of(*w->window, i))]));
            }
        }
    }
    // With FERNWOLD_PICTURES_DIR set, the run's pictures and their draw logs are
    // copied there, to be looked at.
    void keep_pictures() const {
        const char *dir = getenv("FERNWOLD_PICTURES_DIR");
        if (!dir) return;
        for (int i = 0; i < PICTURES; ++i)
            for (const char *kind : {"png", "draw"}) {
                char name[64];
                snprintf(name, sizeof name, "fernwold_%05d.%s", i, kind);
                std::error_code failed;
                std::filesystem::copy_file(program.home_file(std::string("screenshots/") + name),
                                           std::string(dir) + "/" + name,
                                           std::filesystem::copy_options::overwrite_existing, failed);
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

// The largest shape of pixels no brighter than a luma of at_most, joined side by side,
// in the rectangle: its pixels, and its box in bounds.
uint32_t largest_dark_shape(const contactsheet::picture_t &picture, pixel_rect_t rect, int at_most,
                            pixel_rect_t &bounds) {
    rect = rect.within(picture);
    const int32_t w = rect.width(), h = rect.height();
    if (w <= 0 || h <= 0) return 0;
    // 0 light, 1 dark and not yet in a shape, 2 taken.
    std::vector<uint8_t> mark(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t *p = picture.at(uint32_t(rect.left + x), uint32_t(rect.top + y));
            mark[size_t(y) * size_t(w) + size_t(x)] = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000 <= at_most;
        }
    uint32_t best = 0;
    std::vector<int32_t> open;
    for (size_t start = 0; start < mark.size(); ++start) {
        if (mark[start] != 1) continue;
        mark[start] = 2;
        open.assign(1, int32_t(start));
        uint32_t pixels = 0;
        pixel_rect_t box{w, h, 0, 0};
        while (!open.empty()) {
            const int32_t at = open.back();
            open.pop_back();
            const int32_t x = at % w, y = at / w;
            ++pixels;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
            const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : next) {
                if (n[0] < 0 || n[0] >= w || n[1] < 0 || n[1] >= h) continue;
                uint8_t &m = mark[size_t(n[1]) * size_t(w) + size_t(n[0])];
                if (m != 1) continue;
                m = 2;
                open.push_back(n[1] * w + n[0]);
            }
        }
        if (pixels > best) {
            best = pixels;
            bounds = {rect.left + box.left, rect.top + box.top, rect.left + box.right, rect.top + box.bottom};
        }
    }
    return best;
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

// The rifle's ways frame by frame: at the fever's call the rifle comes up from the hip
// until the hunter looks through the scope; at the fever's end he looks through it
// until the rifle leaves the eye, and from then on the rifle comes down to the hip.
// Either way the picture changes once: the scope never gone for a frame and back.
TEST(fever_run, the_scope_comes_and_goes_once_as_the_rifle_reaches_and_leaves_the_eye) {
    const fever_run_t &r = fever_run();
    ASSERT_EQ(r.error, "");
    for (const window_shots_t *w : {&r.up, &r.end}) {
        const bool up = w == &r.up;
        SCOPED_TRACE(up ? "up to the eye" : "the fever's end");
        const int frames = w->window->frames();
        // The first frame of the second part: the scope on the way up, the rifle on the
        // way down.
        int change = -1;
        for (int i = 0; i < frames && change < 0; ++i)
            if (w->frames[size_t(i)].of_material(SIGHT).empty() != up) change = i;
        ASSERT_GT(change, 0) << (up ? "the rifle from the hip first" : "the scope first");
        for (int i = 0; i < frames; ++i) {
            SCOPED_TRACE("input frame " + std::to_string(w->window->first + i));
            const logged_frame_t &f = w->frames[size_t(i)];
            const bool scope = up == (i >= change);
            EXPECT_EQ(!f.of_material(SIGHT).empty(), scope) << "the scope or the rifle, changed once";
            EXPECT_EQ(rifle_draws(f) == 0, scope) << "the rifle in place of the scope";
        }
    }
}

// Wherever the rifle is drawn on its ways, its scope's eyepiece is not in the view: no
// dark shape of the eyepiece's size lies over it. The eyepiece's lens, 33 mm across
// and dark, is the darkest thing the rifle shows; seen whole from the eye as the rifle
// is held at the hip (some 0.2 m off, at the hip's 60 degrees across the 1024 pixels)
// it would cover some 15,000 pixels, and nearer the eye many times that. The rifle's
// own darkest shade at the hip is some 5,500.
TEST(fever_run, the_rifle_on_its_ways_shows_no_dark_eyepiece_in_the_view) {
    const fever_run_t &r = fever_run();
    ASSERT_EQ(r.error, "");
    SKIP_UNLESS_DRAWN(r);
    constexpr uint32_t EYEPIECE = 10000;
    const pixel_rect_t view = scene_viewport(WIDTH, HEIGHT);
    for (const window_shots_t *w : {&r.up, &r.end})
        for (int i = 0; i < w->window->frames(); ++i) {
            if (rifle_draws(w->frames[size_t(i)]) == 0) continue;
            SCOPED_TRACE("input frame " + std::to_string(w->window->first + i));
            pixel_rect_t shape;
            const uint32_t pixels = largest_dark_shape(w->pictures[size_t(i)], view, 25, shape);
            EXPECT_LT(pixels, EYEPIECE) << "a dark shape at " << shape.left << ".." << shape.right << " x " << shape.top
                                        << ".." << shape.bottom;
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
