// The land beyond each map's edge as a player sees it: the real game, headless on the
// fixed clock, starts a mission on the map, moves the hunter near an edge looking out
// over it and takes a picture with its frame's draw log. The skirt beyond the edge
// carries the far woods: their draws are in the frame, and the ground and hills past
// the edge show the dark green of tree crowns, where bare ground would show pale.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/program_run.h"
#include "picture.h"
#include "picture_checks.h"
#include "program_shots.h"
#include "support/gl_required.h"
#include "support/temp_dir.h"

namespace quarn::test {
namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 240;

struct edge_view_t {
    const char *map;
    int start;          // the start point the hunter faces out from
    const char *go_to;  // where he stands, "x y z"
    float low[3], high[3];  // the world box past the edge that the picture looks at
};

// Near the east edge of cross (its clearing, looking along it), the south edge of peaks
// (below the north top, looking down over it) and the east edge of valley (on top of
// its east slope): the boxes from a little beyond the edge to the skirt's outer edge,
// from the ground to above the hills' trees.
const edge_view_t VIEWS[] = {
    {"cross", 0, "224 6 0", {296, -5, -30}, {384, 55, 30}},
    {"peaks", 2, "150 8 -224", {120, -5, -384}, {180, 55, -296}},
    {"valley", 0, "236 40 0", {296, 25, -30}, {384, 95, 30}},
};

TEST(map_edge_pictures, the_land_beyond_each_maps_edge_carries_far_woods) {
    for (const edge_view_t &v : VIEWS) {
        SCOPED_TRACE(v.map);
        program_copy_t program;
        program.add_build_plugins();
        program.fresh_user_folders();
        // The mission (the map at noon under a clear sky, no animals), and the commands
        // the typed lines run.
        ASSERT_TRUE(write_file(program.home_file("edge.def"),
                               std::string("def animals {\n}\ndef general {\n    area: \"") + v.map +
                                   "\"\n    time: \"12\"\n    weather: \"clear\"\n    start_id: \"" +
                                   std::to_string(v.start) + "\"\n}\n"));
        ASSERT_TRUE(write_file(program.home_file("go"), "start /home/edge.def\n"));
        ASSERT_TRUE(write_file(program.home_file("gg"), std::string("goto ") + v.go_to + "\n"));
        ASSERT_TRUE(write_file(program.home_file("qq"), "quit\n"));
        const std::string script = program.file("edge.script");
        {
            std::ofstream out(script);
            out << "10 key space down\n11 key space up\n40 key grave down\n41 key grave up\n";
            type_line(out, 50, "exec /home/go");
            type_line(out, 200, "exec /home/gg");
            out << "260 key f10 down\n261 key f10 up\n";
            type_line(out, 280, "exec /home/qq");
        }
        const program_result_t r = program.run_with(
            {"FERNWOLD_FIXED_STEP_US=40000", "FERNWOLD_INPUT_SCRIPT=" + script, "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
            {"-lenv", "g_console=1", "-env", "r_mode=" + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "x32x0"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        logged_frame_t frame;
        std::string why;
        ASSERT_TRUE(read_logged_frame(read_file(program.home_file("screenshots/fernwold_00000.draw")), frame, why))
            << why;
        // The far woods are drawn, in one material of their own.
        EXPECT_FALSE(frame.of_material("/material/plant/far_woods.mat").empty());
        const logged_draw_t *world = nullptr;
        for (const logged_draw_t &d : frame.draws)
            if (!world && d.effect == "fw_terrain" && d.has_transform) world = &d;
        ASSERT_NE(world, nullptr) << "the frame draws no terrain";

        if (const std::string *line = not_drawn(r)) {
            if (gl_required()) FAIL() << *line << " (FERNWOLD_REQUIRE_GL is set)";
            GTEST_SKIP() << *line;
        }
        contactsheet::picture_t picture;
        ASSERT_TRUE(contactsheet::read_png(program.home_file("screenshots/fernwold_00000.png"), picture, why)) << why;
        const pixel_rect_t view = scene_viewport(picture.width, picture.height);
        pixel_rect_t box;
        ASSERT_TRUE(project_box(*world, v.low, v.high, view, box));
        box = box.within(picture);
        ASSERT_GT(box.width() * box.height(), 200) << "the land past the edge is out of the picture";
        // Tree crowns in the noon light: dark (luma below 65 of 255) and no redder than
        // green; the bare skirt's meadow and the sky are far brighter.
        uint32_t crowns = 0;
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x) {
                const uint8_t *p = picture.at(uint32_t(x), uint32_t(y));
                const int luma = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
                crowns += luma < 65 && p[1] + 2 >= p[0];
            }
        EXPECT_GE(crowns * 10, uint32_t(box.width() * box.height()))
            << crowns << " pixels of tree crowns of " << box.width() * box.height() << " past the edge";
    }
}

}  // namespace
}  // namespace quarn::test
