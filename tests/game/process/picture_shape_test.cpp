// The main menu in pictures of other shapes than 4:3, played headless on the fixed
// clock with the shipped content, as a player works it: nothing is stretched, the UI
// stands in its 4:3 box in the middle with the scene across the picture's width (and
// black above and below the box in a taller picture), the pointer is drawn where its
// click lands, and a mode switched to from the console, five times in a row, gives the
// picture that mode gives when the game starts in it (docs/ui.md, "The picture and the
// reference screen's box").
//
// Two runs at once: one starts in 1280 x 720, clicks every entry of the main menu,
// switches the mode from the console to 1024 x 768, 640 x 480, 1280 x 720, 1000 x 600
// and 800 x 700, leaves the console open over the main menu for more than its attract
// loop's minute, clicks every entry at 800 x 700, switches to 1000 x 600 and clicks
// every entry there; the other starts in 1000 x 600 and clicks every entry. Each step
// has its picture with its frame's draw log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/program_run.h"
#include "menu_entries.h"
#include "picture.h"
#include "picture_checks.h"
#include "program_shots.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

using contactsheet::picture_t;

// Ten frames a second: the attract loop's minute is 600 frames.
constexpr const char STEP_USEC[] = "100000";

// What a picture of the runs shows.
struct shot_t {
    enum kind_t { MENU, OVER, OPENED, CONSOLE } kind;
    picture_shape_t shape;
    int entry = -1;  // OVER, OPENED: the entry's index
};

// An input script written frame by frame, with the pictures it takes.
class script_t {
public:
    explicit script_t(const std::vector<menu_entry_t> &entries) : m_entries(entries) {}

    void line(const std::string &text) { m_text << m_frame << " " << text << "\n"; }
    void key(const std::string &name) {
        line("key " + name + " down");
        ++m_frame;
        line("key " + name + " up");
        ++m_frame;
    }
    void wait(int frames) { m_frame += frames; }
    void shot(shot_t::kind_t kind, const picture_shape_t &shape, int entry = -1) {
        key("f10");
        shots.push_back({kind, shape, entry});
        wait(2);  // the capture comes at the end of the next frame
    }
    // A console line (the console open): letters, digits, blanks, '_' and 'x'.
    void type(const std::string &text) {
        for (const char c : text) {
            if (c == '_') {
                line("key lshift down");
                key("minus");
                line("key lshift up");
            } else if (c >= '0' && c <= '9') {
                key(std::string("key") + c);
            } else {
                key(c == ' ' ? "space" : std::string(1, c));
            }
        }
        key("enter");
    }
    void mode(const picture_shape_t &shape) {
        type("g_mode gl default " + shape.name() + "x32x0 0");
        wait(10);
    }
    // The main menu with the pointer away from its entries; then each entry: the
    // pointer over it, the click, its screen, and Escape back (twice: the help pages
    // go back to the play menu first; a second Escape over the main menu does nothing).
    void visit(const picture_shape_t &shape) {
        line("point 100 100");
        wait(12);
        shot(shot_t::MENU, shape);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const menu_entry_t &e = m_entries[i];
            line("point " + std::to_string(e.x()) + " " + std::to_string(e.y()));
            wait(4);
            shot(shot_t::OVER, shape, int(i));
            line("button 1 down");
            wait(1);
            line("button 1 up");
            wait(15);
            shot(shot_t::OPENED, shape, int(i));
            key("esc");
            wait(10);
            key("esc");
            wait(10);
        }
    }
    std::string text() const { return m_text.str(); }

    std::vector<shot_t> shots;

private:
    const std::vector<menu_entry_t> &m_entries;
    std::ostringstream m_text;
    int m_frame = 5;
};

// A run: its program, result and pictures.
struct shape_run_t {
    program_copy_t program;
    program_result_t result;
    std::vector<shot_t> shots;
    std::vector<picture_t> pictures;
    std::vector<std::string> draw_logs;
    std::vector<logged_frame_t> frames;
    std::string errors;

    void prepare(const script_t &script) {
        program.add_build_plugins();
        program.fresh_user_folders();
        std::ofstream(program.file("shapes.script"), std::ios::binary | std::ios::trunc) << script.text();
        shots = script.shots;
    }
    void run(const picture_shape_t &start) {
        result = program.run_with({std::string("FERNWOLD_FIXED_STEP_US=") + STEP_USEC,
                                   "FERNWOLD_INPUT_SCRIPT=" + program.file("shapes.script"),
                                   "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
                                  {"-lenv", "g_screenshot_ui=1", "-lenv", "g_console=1", "-env",
                                   "r_mode=" + start.name() + "x32x0"});
        pictures.resize(shots.size());
        draw_logs.resize(shots.size());
        frames.resize(shots.size());
        for (size_t i = 0; i < shots.size(); ++i) {
            char name[64];
            snprintf(name, sizeof name, "screenshots/fernwold_%05zu.", i);
            std::string why;
            draw_logs[i] = read_file(program.home_file(std::string(name) + "draw"));
            if (!contactsheet::read_png(program.home_file(std::string(name) + "png"), pictures[i], why) ||
                !read_logged_frame(draw_logs[i], frames[i], why))
                errors += "picture " + std::to_string(i) + ": " + why + "\n";
        }
    }
};

struct shape_runs_t {
    std::vector<menu_entry_t> entries;
    std::string why;
    shape_run_t switched, started;  // starts in 1280 x 720 and switches; starts in 1000 x 600

    shape_runs_t() {
        entries = main_menu_entries(why);
        if (entries.empty()) return;
        script_t a(entries), b(entries);
        a.wait(5);
        a.key("space");  // the start screen
        a.wait(20);
        a.line("expect \"menu\"");
        a.visit(SHAPE_16_9);
        // The five switches in a row, each seen with the console closed.
        for (const picture_shape_t &shape : {SHAPE_4_3, SHAPE_640, SHAPE_16_9, SHAPE_5_3, SHAPE_TALL}) {
            a.key("grave");
            a.wait(3);
            a.mode(shape);
            a.key("grave");
            a.line("point 100 100");
            a.wait(12);
            a.shot(shot_t::MENU, shape);
        }
        // The console open over the main menu for more than a minute, a line typed
        // now and then: the player is busy, the attract loop does not start.
        a.key("grave");
        for (int i = 0; i < 5; ++i) {
            a.type("busy");
            a.wait(130);
        }
        a.type("done");
        a.shot(shot_t::CONSOLE, SHAPE_TALL);
        a.key("grave");
        a.wait(10);
        a.visit(SHAPE_TALL);
        a.key("grave");
        a.mode(SHAPE_5_3);
        a.key("grave");
        a.visit(SHAPE_5_3);
        a.key("grave");
        a.type("quit");

        b.wait(5);
        b.key("space");
        b.wait(20);
        b.line("expect \"menu\"");
        b.visit(SHAPE_5_3);
        b.key("grave");
        b.type("quit");

        switched.prepare(a);
        started.prepare(b);
        std::thread other([&] { started.run(SHAPE_5_3); });
        switched.run(SHAPE_16_9);
        other.join();
    }
};

const shape_runs_t &shape_runs() {
    static const shape_runs_t runs;
    return runs;
}

// Every case reads both runs, which must have ended well with all their pictures
// drawn.
class picture_shape : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(r.entries.empty()) << r.why;
        for (const shape_run_t *run : {&r.switched, &r.started}) {
            ASSERT_TRUE(run->result.started);
            EXPECT_EQ(run->result.exit_code, 0) << run->result.err;
            ASSERT_EQ(run->errors, "");
            ASSERT_EQ(run->pictures.size(), run->shots.size());
            SKIP_UNLESS_RUN_DRAWN(run->result);
        }
    }
    const shape_runs_t &r = shape_runs();
};

// The pointer's image as the frame drew it: the pointer layer's shown shape (an
// opaque tint), whose top left corner is the pointer. False when none was drawn.
bool pointer_drawn(const std::string &draw_log, float &x, float &y) {
    std::istringstream lines(draw_log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("ui image ", 0) != 0 || line.find("\"/system/ui/default/pointer.mat\"") == std::string::npos)
            continue;
        const size_t rect = line.find(" rect "), tint = line.find(" tint ff");
        float left, bottom, right, top;
        if (rect == std::string::npos || tint == std::string::npos ||
            sscanf(line.c_str() + rect, " rect %f %f %f %f", &left, &bottom, &right, &top) != 4)
            continue;
        x = left;
        y = top;
        return true;
    }
    return false;
}

// The yellow of the entry under the pointer, the white of the others (the labels of
// the image strip, tinted).
bool yellow(const uint8_t *c) { return c[0] >= 180 && c[1] >= 180 && c[2] <= 120; }
bool white(const uint8_t *c) {
    const int low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
    return low >= 180 && high - low <= 40;
}
// The share of an entry's label of that colour: the middle three fifths of its width
// and half its height, where its picture's parts stand.
double label_share(const picture_t &p, const picture_shape_t &s, const menu_entry_t &e, bool (*colour)(const uint8_t *)) {
    const float w = e.right - e.left, h = e.top - e.bottom;
    const pixel_rect_t r = s.pixels(e.left + w / 5, e.bottom + h / 4, e.right - w / 5, e.top - h / 4).within(p);
    uint32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) n += colour(p.at(uint32_t(x), uint32_t(y)));
    return r.empty() ? 0.0 : double(n) / double(r.width() * r.height());
}

// The 4:3 picture's title, as the switched run drew it at 1024 x 768.
double reference_title(const shape_run_t &run) {
    for (size_t i = 0; i < run.shots.size(); ++i)
        if (run.shots[i].kind == shot_t::MENU && run.shots[i].shape.width == SHAPE_4_3.width) {
            const pixel_rect_t t = menu_title(run.pictures[i], SHAPE_4_3);
            return t.empty() ? 0.0 : double(t.width()) / double(t.height());
        }
    return 0.0;
}

// Every main menu the runs pictured, whichever the shape, the mode chosen at the start
// or switched to: the title's width over its height within 5 % of the 4:3 picture's,
// centred across the picture at its place in the box; the scene across the picture's
// width, in the bands beside the box too, and the picture above and below the box
// black; the main menu's link at the box's left edge.
TEST_F(picture_shape, the_main_menu_keeps_its_shape_and_stands_in_the_middle_at_every_shape) {
    const double reference = reference_title(r.switched);
    ASSERT_GT(reference, 5.0) << "the 4:3 picture's title";
    ASSERT_LT(reference, 8.0);
    int menus = 0;
    for (const shape_run_t *run : {&r.switched, &r.started})
        for (size_t i = 0; i < run->shots.size(); ++i) {
            if (run->shots[i].kind != shot_t::MENU) continue;
            ++menus;
            const picture_shape_t &s = run->shots[i].shape;
            const picture_t &p = run->pictures[i];
            SCOPED_TRACE("picture " + std::to_string(i) + " at " + s.name());
            EXPECT_TRUE(title_keeps_its_shape(p, s, reference));
            const pixel_rect_t scene = scene_viewport(p.width, p.height);
            // The scene between the bands of the box, across the whole width.
            const int32_t band = int32_t(std::lround(0.07 * s.box_height));
            EXPECT_NEAR(scene.top, s.top + band, 1);
            EXPECT_NEAR(scene.bottom, s.top + s.box_height - band, 1);
            EXPECT_EQ(scene.left, 0);
            EXPECT_EQ(scene.right, s.width);
            if (s.left > 0) {
                // Beside the box the scene shows: textured, neither black nor flat.
                const region_stats_t side = region_stats(p, {0, scene.top + 8, s.left - 1, scene.bottom - 8});
                EXPECT_GT(side.luma_mean, 20.0);
                EXPECT_GT(side.luma_deviation, 4.0);
            }
            if (s.top > 0) {
                // Above and below the box: black (the caption line stands in the box).
                EXPECT_EQ(region_stats(p, {0, 0, s.width, s.top}).luma_mean, 0.0);
                EXPECT_EQ(region_stats(p, {0, s.top + s.box_height, s.width, s.height}).luma_mean, 0.0);
            }
            // The left link's text begins 8 units into the box: its first letter's
            // pixels in the black band under the scene (the scene beside the box aside),
            // a unit or two on for the letter's side.
            const pixel_rect_t link = s.pixels(0.0f, 40.0f, 320.0f, 64.0f);
            int32_t first = -1;
            for (int32_t x = 0; x < link.right && first < 0; ++x)
                for (int32_t y = scene.bottom; y < link.bottom; ++y) {
                    const uint8_t *c = p.at(uint32_t(x), uint32_t(y));
                    if (std::max({c[0], c[1], c[2]}) >= 60) {
                        first = x;
                        break;
                    }
                }
            EXPECT_GE(first, s.pixel_x(8.0f) - 1.0f) << "the link's first letter";
            EXPECT_LE(first, s.pixel_x(11.0f) + 1.0f) << "the link's first letter";
        }
    EXPECT_EQ(menus, 1 + 5 + 1 + 1 + 1) << "every main menu of both runs";
}

// The pointer over each entry is drawn on it and lights it, and the click opens that
// entry's screen: in the mode the game started in and in modes switched to.
TEST_F(picture_shape, a_click_on_each_entry_opens_it_where_the_pointer_is_drawn) {
    int opened = 0;
    for (const shape_run_t *run : {&r.switched, &r.started})
        for (size_t i = 0; i < run->shots.size(); ++i) {
            const shot_t &shot = run->shots[i];
            if (shot.kind == shot_t::MENU || shot.kind == shot_t::CONSOLE) continue;
            const menu_entry_t &e = r.entries[size_t(shot.entry)];
            SCOPED_TRACE("picture " + std::to_string(i) + ": '" + e.name + "' at " + shot.shape.name());
            if (shot.kind == shot_t::OPENED) {
                bool shown = false;
                for (const std::string &text : e.opens) shown |= run->frames[i].text(text) != nullptr;
                EXPECT_TRUE(shown) << "the screen the entry opens (\"" << e.opens[0] << "\") is not drawn";
                opened += shown;
                continue;
            }
            // The pointer drawn on the entry.
            float x = 0.0f, y = 0.0f;
            ASSERT_TRUE(pointer_drawn(run->draw_logs[i], x, y)) << "no pointer drawn";
            EXPECT_TRUE(x >= e.left && x <= e.right && y >= e.bottom && y <= e.top)
                << "the pointer is drawn at " << x << "," << y;
            // In the picture, that entry lit and the others white.
            for (const menu_entry_t &other : r.entries) {
                const bool lit = &other == &e;
                EXPECT_GE(label_share(run->pictures[i], shot.shape, other, lit ? yellow : white), 0.01)
                    << "'" << other.name << "' is not " << (lit ? "lit" : "white") << " where the box puts it";
            }
        }
    EXPECT_EQ(opened, int(r.entries.size()) * 4) << "every entry opened at 1280 x 720, 800 x 700 and 1000 x 600 twice";
}

// A mode switched to from the console is that mode's picture as a start in it draws
// it: the UI's records of the main menu the same, text for text and rectangle for
// rectangle, the picture of the mode's size, and the scene's projection unsqueezed
// (its width over its height the scene's). The five switches in a row and the console
// open over the main menu for more than a minute open nothing by themselves.
TEST_F(picture_shape, a_mode_switched_to_while_running_gives_the_picture_of_a_start_in_it) {
    // The pointer aside: the script's moves are whole counts, which put it a fraction
    // of a unit apart, and its smoke is random.
    const auto ui_lines = [](const std::string &draw_log) {
        std::vector<std::string> out;
        std::istringstream lines(draw_log);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("ui ", 0) == 0 && line.find("\"/system/ui/default/pointer.mat\"") == std::string::npos)
                out.push_back(line);
        return out;
    };
    // The last main menu of each run is at 1000 x 600.
    const auto last_menu = [](const shape_run_t &run) {
        size_t last = run.shots.size();
        for (size_t i = 0; i < run.shots.size(); ++i)
            if (run.shots[i].kind == shot_t::MENU) last = i;
        return last;
    };
    const size_t a = last_menu(r.switched), b = last_menu(r.started);
    ASSERT_LT(a, r.switched.shots.size());
    ASSERT_LT(b, r.started.shots.size());
    ASSERT_EQ(r.switched.shots[a].shape.width, SHAPE_5_3.width);
    EXPECT_EQ(r.switched.pictures[a].width, uint32_t(SHAPE_5_3.width));
    EXPECT_EQ(r.switched.pictures[a].height, uint32_t(SHAPE_5_3.height));
    const std::vector<std::string> switched = ui_lines(r.switched.draw_logs[a]), started = ui_lines(r.started.draw_logs[b]);
    EXPECT_FALSE(started.empty());
    EXPECT_EQ(switched, started);

    // Every picture's scene: its projection's width over height is the scene's.
    for (const shape_run_t *run : {&r.switched, &r.started})
        for (size_t i = 0; i < run->shots.size(); ++i) {
            if (run->shots[i].kind != shot_t::MENU) continue;
            const picture_shape_t &s = run->shots[i].shape;
            const std::string &log = run->draw_logs[i];
            const size_t terrain = log.find("effect fw_terrain");
            const size_t p = log.find("vertex_uniform transform.p ", terrain);
            ASSERT_NE(p, std::string::npos) << s.name();
            float m[16];
            const size_t open = log.find('(', p);
            ASSERT_EQ(sscanf(log.c_str() + open, "(%f %f %f %f / %f %f", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]), 6);
            const double aspect = double(s.width) / (0.86 * s.box_height);
            EXPECT_NEAR(double(m[5]) / double(m[0]), aspect, 0.005 * aspect) << s.name();
        }

    // Nothing opened by itself: at the end of the minute in the console the main menu
    // stands under it, neither the high scores nor the credits of its attract loop,
    // and the lines typed ran.
    const std::vector<std::string> &log = r.switched.result.log;
    const auto first = std::find_if(log.begin(), log.end(), [](const std::string &l) { return l.rfind("g_mode ", 0) == 0; });
    const auto done = std::find(first, log.end(), "[cmd] 'done' - unknown command");
    ASSERT_NE(done, log.end());
    EXPECT_EQ(std::count(first, done, "[cmd] 'busy' - unknown command"), 5);
    const auto console = std::find_if(r.switched.shots.begin(), r.switched.shots.end(),
                                      [](const shot_t &s) { return s.kind == shot_t::CONSOLE; });
    ASSERT_NE(console, r.switched.shots.end());
    const size_t c = size_t(console - r.switched.shots.begin());
    const logged_frame_t &frame = r.switched.frames[c];
    EXPECT_NE(r.switched.draw_logs[c].find("\"/system/ui/menu/mainmenu.mat\""), std::string::npos) << "the main menu";
    for (const char *attract : {"High Scores", "Thank you for playing."})
        EXPECT_EQ(frame.text(attract), nullptr) << attract << " came while the player typed";
}

}  // namespace
}  // namespace quarn::test
