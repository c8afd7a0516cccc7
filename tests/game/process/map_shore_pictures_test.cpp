// Valley's lake shore as a player sees it from above: the real game, headless on the
// fixed clock, starts a mission on valley, moves the hunter high over the lake's east,
// north-west and west shores looking down onto them and takes a picture of each with
// its frame's draw log. In every picture the water ends on the lake's outline (read
// from the map's description, projected by the frame's terrain view), column by
// column, where a shore drawn along the cells of the ground leaves it in steps.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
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

// Where the hunter stands, some 20 units over the ground a little off the shore, and
// how the mouse turns his view there (a count turns it 0.066 degrees): down some 53
// degrees onto the east shore, which runs across the picture; a turn left onto the
// north-west shore, which runs slantwise to the ground's cells, where steps would be
// largest; back again onto the west shore.
struct shore_view_t {
    const char *name;
    const char *go_to;
    int turn_x, turn_y;
};
const shore_view_t VIEWS[] = {
    {"east", "-60 20 80", 0, 800},
    {"north-west", "-175 22 135", -600, 0},
    {"west", "-190 20 80", 600, 0},
};

// The lake's water against the ground about it: bluer than it is red.
bool water(const contactsheet::picture_t &picture, int32_t x, int32_t y) {
    const uint8_t *p = picture.at(uint32_t(x), uint32_t(y));
    return p[2] > p[0] + 6 && p[2] + 4 >= p[1];
}

class map_shore_pictures : public ::testing::Test {
protected:
    // The map's description is read through the core's file system.
    void SetUp() override { fs_startup(); }
    void TearDown() override { fs_shutdown(); }
};

TEST_F(map_shore_pictures, valleys_lake_ends_on_its_outline_seen_from_above) {
    mapgen::map_source_t source;
    ASSERT_TRUE(mapgen::map_read_description((test_source_dir() + "/data/maps/valley/valley.def").c_str(), source));
    const mapgen::map_water_t &lake = source.map.landscape.water[0];
    ASSERT_GT(lake.outline.size(), 100u);

    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    // The mission (valley at noon under a clear sky from round 1's start, no animals),
    // and the commands the typed lines run.
    ASSERT_TRUE(write_file(program.home_file("shore.def"),
                           "def animals {\n}\ndef general {\n    area: \"valley\"\n    time: \"12\"\n    weather: "
                           "\"clear\"\n    start_id: \"0\"\n}\n"));
    ASSERT_TRUE(write_file(program.home_file("go"), "start /home/shore.def\n"));
    ASSERT_TRUE(write_file(program.home_file("qq"), "quit\n"));
    const std::string script = program.file("shore.script");
    {
        std::ofstream out(script);
        out << "10 key space down\n11 key space up\n40 key grave down\n41 key grave up\n";
        type_line(out, 50, "exec /home/go");
        int frame = 200;
        for (size_t i = 0; i < std::size(VIEWS); ++i) {
            const std::string name = std::string("g") + char('a' + i);
            ASSERT_TRUE(write_file(program.home_file(name), std::string("goto ") + VIEWS[i].go_to + "\n"));
            type_line(out, frame, "exec /home/" + name);
            out << frame + 40 << " move " << VIEWS[i].turn_x << " " << VIEWS[i].turn_y << "\n";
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
    const shots_t shots(program, int(std::size(VIEWS)));
    ASSERT_TRUE(shots.error.empty()) << shots.error;

    for (size_t i = 0; i < std::size(VIEWS); ++i) {
        SCOPED_TRACE(VIEWS[i].name);
        const contactsheet::picture_t &picture = shots.pictures[i];
        const logged_draw_t *world = nullptr;
        for (const logged_draw_t &d : shots.frames[i].draws)
            if (!world && d.effect == "fw_terrain" && d.has_transform) world = &d;
        ASSERT_NE(world, nullptr) << "the frame draws no terrain";
        const pixel_rect_t view = scene_viewport(picture.width, picture.height);
        // The outline on the water's level in the picture's pixels; the part behind the
        // camera is left out.
        struct pixel_t {
            bool seen = false;
            float x = 0.0f, y = 0.0f;
        };
        std::vector<pixel_t> outline(lake.outline.size());
        for (size_t k = 0; k < outline.size(); ++k) {
            const float point[3] = {lake.outline[k].x, lake.level, lake.outline[k].y};
            outline[k].seen = project(*world, point, view, outline[k].x, outline[k].y);
        }
        // Each column the outline crosses once within the picture, away from its top and
        // bottom: the edge between water and ground nearest the outline's row there,
        // within 3 pixels of it (some 0.2 units of ground at the shores' distances;
        // the steps of a shore along the cells stood 5 to 20 pixels off). A bush on the
        // shore may hide it here and there.
        uint32_t columns = 0, off = 0;
        for (int32_t x = view.left; x < view.right; ++x) {
            const float cx = float(x) + 0.5f;
            std::vector<float> rows;
            for (size_t k = 0; k < outline.size(); ++k) {
                const pixel_t &a = outline[k], &b = outline[(k + 1) % outline.size()];
                if (!a.seen || !b.seen || (a.x - cx) * (b.x - cx) > 0.0f || a.x == b.x) continue;
                const float row = a.y + (cx - a.x) / (b.x - a.x) * (b.y - a.y);
                if (row > float(view.top + 12) && row < float(view.bottom - 12)) rows.push_back(row);
            }
            if (rows.size() != 1) continue;
            ++columns;
            float nearest = 1e9f;
            for (int32_t y = view.top + 1; y < view.bottom; ++y)
                if (water(picture, x, y) != water(picture, x, y - 1) && std::fabs(float(y) - rows[0]) < std::fabs(nearest))
                    nearest = float(y) - rows[0];
            off += std::fabs(nearest) > 3.0f;
        }
        EXPECT_GE(columns, uint32_t(view.width()) / 2) << "the shore is out of the picture";
        EXPECT_LE(off * 10, columns) << off << " of " << columns << " columns show the water's edge off the outline";
    }
}

}  // namespace
}  // namespace quarn::test
