// Where a view lies in the frame's pixels. The game lays its views out in fractions of
// the frame (a band of 7 % above and below the scene), which at most sizes fall between
// pixels: the rows a view covers must follow its edges, so that the bands stay equal
// and black and views that meet neither overlap nor leave a row between them.
#include <gtest/gtest.h>

#include "outside/gl/gl_target.h"

namespace quarn::test {
namespace {

using gl::gl_pixel_box;

TEST(gl_pixel_box, each_edge_is_rounded_so_the_bands_beside_a_view_stay_equal) {
    struct case_t {
        int32_t frame_width, frame_height;
        int32_t x, y, width, height;  // OpenGL's: y from the bottom edge
    };
    // The scene between bands of 7 % of the frame's height.
    const case_t cases[] = {
        {640, 480, 0, 34, 640, 412},    // bands of 33.6 rows: 34 above, 34 below
        {1024, 768, 0, 54, 1024, 660},  // 53.76
        {800, 600, 0, 42, 800, 516},    // 42 exactly
        {1366, 768, 0, 54, 1366, 660},
        {1, 1, 0, 0, 1, 1},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame_width << " x " << c.frame_height);
        const float band = 0.07f * float(c.frame_height);
        r_view_t view;
        view.x = 0.0f;
        view.y = band;
        view.width = float(c.frame_width);
        view.height = float(c.frame_height) - 2.0f * band;
        const gl::gl_pixel_box_t box = gl_pixel_box(view, c.frame_height);
        EXPECT_EQ(box.x, c.x);
        EXPECT_EQ(box.y, c.y);
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);
        EXPECT_EQ(c.frame_height - box.y - box.height, box.y) << "the bands above and below differ";
    }
}

TEST(gl_pixel_box, views_that_meet_share_their_edge) {
    // A frame of 7 rows cut at a third and two thirds: 0-2.33, 2.33-4.67, 4.67-7.
    const float third = 7.0f / 3.0f;
    int32_t covered = 0, next_top = 7;
    for (int i = 0; i < 3; ++i) {
        r_view_t view;
        view.y = third * float(i);
        view.height = third;
        view.width = 10.0f;
        const gl::gl_pixel_box_t box = gl_pixel_box(view, 7);
        EXPECT_EQ(box.y + box.height, next_top) << "view " << i << " leaves a gap or overlaps the one above";
        next_top = box.y;
        covered += box.height;
    }
    EXPECT_EQ(next_top, 0);
    EXPECT_EQ(covered, 7);
}

}  // namespace
}  // namespace quarn::test
