// Every map's water as a player sees it from above: the real game, headless on the
// fixed clock, starts a mission on each map, moves the hunter high over the shores of
// each of its water bodies looking down onto them and takes a picture of each with its
// frame's draw log. In every picture the water ends on its body's shape (read from the
// map's description, projected by the frame's terrain view), line by line, where a
// shore drawn along the cells of the ground leaves it in steps, notches and square
// tongues.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/program_run.h"
#include "map_description.h"
#include "picture.h"
#include "picture_checks.h"
#include "program_shots.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "support/gl_required.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

constexpr uint32_t WIDTH = 640, HEIGHT = 480;

// A look at a water body's shore: the body, where the hunter stands (some 20 to 25
// units over the ground, some 30 units off the shore, which then runs across the middle
// of the picture) and how the mouse turns his view there from the one before (a count
// turns it 0.066 degrees: 1364 a right angle; 800 down turns it as far down as it goes,
// 40 degrees).
struct shore_view_t {
    const char *water;
    const char *name;
    const char *go_to;
    int turn_x, turn_y;
};

// Each map's run: its mission's start (whose facing the first turn starts from) and
// its looks, one or more at every water body it has.
struct shore_map_t {
    const char *map;
    int start;
    std::vector<shore_view_t> views;
};

const shore_map_t MAPS[] = {
    // Round 1's start faces +x: valley's lake's east shore across the picture; a turn
    // left onto its north-west shore, slantwise to the ground's cells, where steps would
    // be largest; back onto its west shore; then north, along the river, its banks on
    // either side.
    {"valley",
     0,
     {{"lake", "east", "-60 20 80", 0, 800},
      {"lake", "north-west", "-175 22 135", -600, 0},
      {"lake", "west", "-190 20 80", 600, 0},
      {"river", "banks", "-96 24 168", 1364, 0}}},
    // Round 5's start faces +z: the tarn's east shore, its north shore and its
    // south-west shore, each from over the water off it.
    {"peaks",
     0,
     {{"tarn", "east", "165 25 128", -1364, 800},
      {"tarn", "north", "128 25 165", 1364, 0},
      {"tarn", "south-west", "105 25 105", 2046, 0}}},
    // Round 4's start faces +x: the pond's east end, its west end and its north shore.
    {"cross",
     3,
     {{"pond", "east", "-134 25 128", 0, 800},
      {"pond", "west", "-154 25 128", 2727, 0},
      {"pond", "north", "-144 25 130", -1364, 0}}},
};

// Water against the ground about it: at least as blue as it is red, where the sand,
// the rock, the grass and the woods about it are redder (a cloud the water mirrors
// greys it but leaves it no redder).
bool water(const contactsheet::picture_t &picture, int32_t x, int32_t y) {
    const uint8_t *p = picture.at(uint32_t(x), uint32_t(y));
    return p[2] >= p[0] && p[2] + 6 >= p[1];
}

// Points along a water's shape, in order round it: its outline's, or 512 on its
// ellipse, or 64 along each side of its rectangle.
std::vector<mapgen::vec2_t> shape_edge(const mapgen::map_water_t &w) {
    if (!w.outline.empty()) return w.outline;
    std::vector<mapgen::vec2_t> edge;
    const mapgen::vec2_t half = (w.hi - w.lo) * 0.5f, centre = (w.lo + w.hi) * 0.5f;
    if (w.round) {
        for (int k = 0; k < 512; ++k) {
            const float t = float(k) * (6.2831853f / 512.0f);
            edge.push_back({centre.x + half.x * std::cos(t), centre.y + half.y * std::sin(t)});
        }
        return edge;
    }
    const mapgen::vec2_t corners[4] = {w.lo, {w.hi.x, w.lo.y}, w.hi, {w.lo.x, w.hi.y}};
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 64; ++k)
            edge.push_back(corners[side] + (corners[(side + 1) % 4] - corners[side]) * (float(k) / 64.0f));
    return edge;
}

// How many of the lines of pixels that the shape's edge crosses in the picture (away
// from its borders) see the edge between water and ground within 3 pixels of it, out
// of how many: a column where the edge runs flatter than a diagonal, a row where it
// runs steeper, so that the distance measured along the line is at most 1.4 times the
// distance across the edge.
struct shore_lines_t {
    uint32_t lines = 0, off = 0;
};
shore_lines_t shore_lines(const contactsheet::picture_t &picture, const pixel_rect_t &view,
                          const std::vector<std::pair<bool, std::pair<float, float>>> &edge) {
    shore_lines_t out;
    // The transition nearest to `at` along the column (or row) `line`.
    auto nearest = [&](bool column, int32_t line, float at) {
        float best = 1e9f;
        const int32_t from = column ? view.top + 1 : view.left + 1, to = column ? view.bottom : view.right;
        for (int32_t i = from; i < to; ++i) {
            const bool here = column ? water(picture, line, i) : water(picture, i, line);
            const bool before = column ? water(picture, line, i - 1) : water(picture, i - 1, line);
            if (here != before && std::fabs(float(i) - at) < std::fabs(best)) best = float(i) - at;
        }
        return best;
    };
    for (size_t k = 0; k < edge.size(); ++k) {
        const auto &[a_seen, a] = edge[k];
        const auto &[b_seen, b] = edge[(k + 1) % edge.size()];
        if (!a_seen || !b_seen) continue;
        const bool column = std::fabs(b.first - a.first) >= std::fabs(b.second - a.second);
        // Along x for a column, along y for a row: u runs along the lines, v across.
        const float u0 = column ? a.first : a.second, u1 = column ? b.first : b.second;
        const float v0 = column ? a.second : a.first, v1 = column ? b.second : b.first;
        const int32_t lo = column ? view.left : view.top, hi = column ? view.right : view.bottom;
        const int32_t vlo = column ? view.top : view.left, vhi = column ? view.bottom : view.right;
        for (int32_t line = std::max(lo, int32_t(std::floor(std::min(u0, u1))));
             line <= std::min(hi - 1, int32_t(std::ceil(std::max(u0, u1)))); ++line) {
            const float c = float(line) + 0.5f;
            if ((u0 - c) * (u1 - c) > 0.0f || u0 == u1) continue;
            const float v = v0 + (c - u0) / (u1 - u0) * (v1 - v0);
            if (!(v > float(vlo + 12) && v < float(vhi - 12))) continue;
            ++out.lines;
            out.off += std::fabs(nearest(column, line, v)) > 3.0f;
        }
    }
    return out;
}

class map_shore_pictures : public ::testing::Test {
protected:
    // The maps' descriptions are read through the core's file system.
    void SetUp() override { fs_startup(); }
    void TearDown() override { fs_shutdown(); }
};

TEST_F(map_shore_pictures, every_maps_water_ends_on_its_shape_seen_from_above) {
    for (const shore_map_t &m : MAPS) {
        SCOPED_TRACE(m.map);
        mapgen::map_source_t source;
        const std::string map = m.map;
        ASSERT_TRUE(mapgen::map_read_description((test_source_dir() + "/data/maps/" + map + "/" + map + ".def").c_str(),
                                                 source));
        // Every water body of the map is looked at.
        for (const mapgen::map_water_t &w : source.map.landscape.water) {
            bool seen = false;
            for (const shore_view_t &v : m.views) seen = seen || w.name == v.water;
            EXPECT_TRUE(seen) << "no look at " << w.name;
        }

        program_copy_t program;
        program.add_build_plugins();
        program.fresh_user_folders();
        // The mission (the map at noon under a clear sky from the start, no animals), and
        // the commands the typed lines run.
        ASSERT_TRUE(write_file(program.home_file("shore.def"),
                               "def animals {\n}\ndef general {\n    area: \"" + map +
                                   "\"\n    time: \"12\"\n    weather: \"clear\"\n    start_id: \"" +
                                   std::to_string(m.start) + "\"\n}\n"));
        ASSERT_TRUE(write_file(program.home_file("go"), "start /home/shore.def\n"));
        ASSERT_TRUE(write_file(program.home_file("qq"), "quit\n"));
        const std::string script = program.file("shore.script");
        {
            std::ofstream out(script);
            out << "10 key space down\n11 key space up\n40 key grave down\n41 key grave up\n";
            type_line(out, 50, "exec /home/go");
            int frame = 200;
            for (size_t i = 0; i < m.views.size(); ++i) {
                const std::string name = std::string("g") + char('a' + i);
                ASSERT_TRUE(write_file(program.home_file(name), std::string("goto ") + m.views[i].go_to + "\n"));
                type_line(out, frame, "exec /home/" + name);
                out << frame + 40 << " move " << m.views[i].turn_x << " " << m.views[i].turn_y << "\n";
                out << frame + 60 << " key f10 down\n" << frame + 61 << " key f10 up\n";
                frame += 80;
            }
            type_line(out, frame, "exec /home/qq");
        }
        const program_result_t r = program.run_with(
            {"FERNWOLD_FIXED_STEP_US=40000", "FERNWOLD_INPUT_SCRIPT=" + script, "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
            {"-lenv", "g_console=1", "-env", "r_mode=" + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "x32x0"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        if (const std::string *line = not_drawn(r)) {
            if (gl_required()) FAIL() << *line << " (FERNWOLD_REQUIRE_GL is set)";
            GTEST_SKIP() << *line;
        }
        const shots_t shots(program, int(m.views.size()));
        ASSERT_TRUE(shots.error.empty()) << shots.error;

        for (size_t i = 0; i < m.views.size(); ++i) {
            const shore_view_t &v = m.views[i];
            SCOPED_TRACE(std::string(v.water) + ", " + v.name);
            const mapgen::map_water_t *body = nullptr;
            for (const mapgen::map_water_t &w : source.map.landscape.water)
                if (w.name == v.water) body = &w;
            ASSERT_NE(body, nullptr);
            const contactsheet::picture_t &picture = shots.pictures[i];
            const logged_draw_t *world = nullptr;
            for (const logged_draw_t &d : shots.frames[i].draws)
                if (!world && d.effect == "fw_terrain" && d.has_transform) world = &d;
            ASSERT_NE(world, nullptr) << "the frame draws no terrain";
            const pixel_rect_t view = scene_viewport(picture.width, picture.height);
            // The shape's edge on the water's level in the picture's pixels; the part
            // behind the camera is left out.
            std::vector<std::pair<bool, std::pair<float, float>>> edge;
            for (const mapgen::vec2_t &p : shape_edge(*body)) {
                const float point[3] = {p.x, body->level, p.y};
                float x = 0.0f, y = 0.0f;
                const bool seen = project(*world, point, view, x, y);
                edge.push_back({seen, {x, y}});
            }
            // Within 3 pixels: some 0.2 units of ground at the shores' distances, where
            // a shore along the cells stood 5 to 20 pixels off in steps. A bush on the
            // shore may hide it here and there.
            const shore_lines_t lines = shore_lines(picture, view, edge);
            EXPECT_GE(lines.lines, uint32_t(view.width()) / 2) << "the shore is out of the picture";
            EXPECT_LE(lines.off * 10, lines.lines)
                << lines.off << " of " << lines.lines << " lines show the water's edge off the shape";
        }
    }
}

}  // namespace
}  // namespace quarn::test
