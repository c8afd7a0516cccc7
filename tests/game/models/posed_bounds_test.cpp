// The posed bounds as the animal camera asks them what of an animal another one hides:
// the points spread over the body, and segments against the boxes as posed (turned),
// not against their world box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/visuals/models/posed_bounds.h"
#include "qrncore/geometry/placement.h"

namespace quarn::test {
namespace {

// A body 0.6 wide, 1.2 high and 2 long (facing -z) standing at (10, 0, 0), turned
// 45 degrees about the vertical, with a box of 0.2 on a side over its head.
posed_bounds_t turned_body() {
    quat_t turn;
    turn.set_axis_angle({0.0f, 1.0f, 0.0f}, 0.785398f);
    const mat4_t matrix = placement_t({10.0f, 0.0f, 0.0f}, turn).compute_matrix();
    posed_bounds_t bounds;
    bounds.add(aabox_t({-0.3f, 0.0f, -1.0f}, {0.3f, 1.2f, 1.0f}), matrix);
    bounds.add(aabox_t({-0.1f, 1.5f, -1.1f}, {0.1f, 1.7f, -0.9f}), matrix);
    return bounds;
}

TEST(posed_bounds, the_body_points_spread_over_the_middle_of_the_body_box) {
    const posed_bounds_t bounds = turned_body();
    vec3_t points[posed_bounds_t::BODY_POINTS];
    ASSERT_EQ(bounds.body_points(points), posed_bounds_t::BODY_POINTS);
    // The body's axes across and along, as its box was carried into the world.
    const vec3_t across_axis = normalized(bounds.corners[1] - bounds.corners[0]);
    const vec3_t along_axis = normalized(bounds.corners[4] - bounds.corners[0]);
    float low = 1e9f, high = -1e9f, nearest = 1e9f, farthest = -1e9f;
    for (const vec3_t &p : points) {
        // On the body's middle plane across (through its position, turned with it).
        const vec3_t off = p - vec3_t{10.0f, 0.0f, 0.0f};
        const float along = dot(off, along_axis);
        EXPECT_NEAR(dot(off, across_axis), 0.0f, 1e-4f);
        low = std::min(low, p.y), high = std::max(high, p.y);
        nearest = std::min(nearest, along), farthest = std::max(farthest, along);
    }
    // Over the legs and under a raised head, and along most of the length.
    EXPECT_GT(low, 0.3f * 1.2f);
    EXPECT_LT(high, 0.75f * 1.2f);
    EXPECT_LT(nearest, -0.5f);
    EXPECT_GT(farthest, 0.5f);
    EXPECT_EQ(posed_bounds_t{}.body_points(points), 0u) << "no box, no body";
}

TEST(posed_bounds, a_segment_meets_the_boxes_as_turned) {
    const posed_bounds_t bounds = turned_body();
    vec3_t head;
    for (uint32_t i = 8; i < 16; ++i) head += bounds.corners[i] * 0.125f;
    const struct {
        const char *name;
        vec3_t from, to;
        bool meets;
    } cases[] = {
        {"through the middle", {10.0f, 0.6f, -5.0f}, {10.0f, 0.6f, 5.0f}, true},
        {"ending inside", {5.0f, 0.6f, 0.0f}, {10.0f, 0.6f, 0.0f}, true},
        {"ending short of it", {5.0f, 0.6f, 0.0f}, {9.0f, 0.6f, 0.0f}, false},
        // Within the turned body's world box, past the body's corner.
        {"in a corner of the world box", {10.85f, 0.6f, 0.85f}, {10.85f, 0.6f, 0.65f}, false},
        {"over its back", {5.0f, 1.3f, 0.0f}, {15.0f, 1.3f, 0.0f}, false},
        {"through the box over its head", {head.x, 1.4f, head.z}, {head.x, 1.8f, head.z}, true},
        {"a point inside", {10.0f, 0.6f, 0.0f}, {10.0f, 0.6f, 0.0f}, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(bounds.segment_meets(c.from, c.to), c.meets) << c.name;
        EXPECT_EQ(bounds.segment_meets(c.to, c.from), c.meets) << c.name << ", the other way";
    }
    EXPECT_FALSE(posed_bounds_t{}.segment_meets({0.0f, 0.0f, 0.0f}, {20.0f, 1.0f, 0.0f}));
}

}  // namespace
}  // namespace quarn::test
