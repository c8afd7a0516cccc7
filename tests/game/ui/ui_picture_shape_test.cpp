// The reference screen (1024 x 768 units, 4:3) in pictures of every shape: its box,
// the pointer read through the box so that a click lands where the pointer is drawn,
// and backdrops that bleed to the picture's edges while everything else keeps the
// layout's place (docs/ui.md, "The picture and the reference screen's box").
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kernel/input/input.h"
#include "outside/qrnshared/r_queue.h"
#include "outside/qrnshared/ui/ui_view.h"
#include "ui_fixture.h"

namespace quarn::test {
namespace {

// A picture and where the reference screen stands in it, in pixels (y upward).
struct shape_t {
    int32_t width, height;
    float left, bottom, box_width, box_height;
};
constexpr shape_t SHAPES[] = {
    {1024, 768, 0, 0, 1024, 768},   // the reference's own shape
    {640, 480, 0, 0, 640, 480},     //
    {1280, 720, 160, 0, 960, 720},  // wider: bands at the sides
    {1000, 600, 100, 0, 800, 600},  //
    {1366, 768, 171, 0, 1024, 768}, // an odd band: the left one a pixel narrower
    {800, 700, 0, 50, 800, 600},    // taller: bands above and below
    {1280, 1024, 0, 32, 1280, 960}, //
    {700, 700, 0, 87, 700, 525},    // a square: the box's edges on whole pixels
};

TEST(ui_reference_box, is_the_largest_4_3_box_centred_on_whole_pixels) {
    for (const shape_t &s : SHAPES) {
        const ui_box_t b = ui_reference_box(s.width, s.height);
        const std::string at = std::to_string(s.width) + "x" + std::to_string(s.height);
        EXPECT_EQ(b.left, s.left) << at;
        EXPECT_EQ(b.bottom, s.bottom) << at;
        EXPECT_EQ(b.width, s.box_width) << at;
        EXPECT_EQ(b.height, s.box_height) << at;
        // The kernel's -1..1 over the picture and clip space are the same places:
        // each way back and forth lands where it started; the picture's corners lie
        // at the box's edges less the bands.
        for (float c : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f}) {
            EXPECT_NEAR(b.picture_x(b.reference_x(c)), c, 1e-5f) << at;
            EXPECT_NEAR(b.picture_y(b.reference_y(c)), c, 1e-5f) << at;
        }
        const ui_rect_t picture = b.picture_rect();
        EXPECT_NEAR(picture.left, -s.left * 1024.0f / s.box_width, 1e-3f) << at;
        EXPECT_NEAR(picture.bottom, -s.bottom * 768.0f / s.box_height, 1e-3f) << at;
        EXPECT_NEAR(picture.right, (s.width - s.left) * 1024.0f / s.box_width, 1e-3f) << at;
    }
    // No picture yet: the reference screen is its own.
    const ui_box_t none = ui_reference_box(0, 0);
    EXPECT_EQ(none.width, 1024.0f);
    EXPECT_EQ(none.picture_height, 768.0f);
    EXPECT_EQ(none.reference_x(-1.0f), 0.0f);
}

class ui_picture_shape : public ui_fixture_t {
protected:
    void SetUp() override {
        ui_fixture_t::SetUp();
        layout("/ui/menu.esc",
               "entity ui.window {\n"
               "    coords: \"0 0 1024 768\"\n"
               "    entity ui.test.button { name: \"left\" coords: \"0 300 200 340\" }\n"
               "    entity ui.test.button { name: \"far\" coords: \"700 480 760 520\" }\n"
               "}\n"
               "entity ui.test.handler { name: \"menu\" }\n");
    }
    // The kernel's cursor at a pixel of the picture (x right, y up from the bottom).
    void cursor_at_pixel(float x, float y) {
        inp_cursor_info_set(x * 2.0f / float(context.screen_width) - 1.0f,
                            y * 2.0f / float(context.screen_height) - 1.0f);
    }
    // The kernel's cursor at the pixel where the renderer draws the reference units
    // (the shape's box, independently of the layer's arithmetic).
    void cursor_at(const shape_t &s, float x, float y) {
        cursor_at_pixel(s.left + x * s.box_width / 1024.0f, s.bottom + y * s.box_height / 768.0f);
    }
};

// The cursor on the pixel where an entry is drawn puts the pointer on the entry, which
// takes the click; the pointer layer is drawn at the pointer. In a band beside the box
// the pointer is outside every window: the click lands nowhere.
TEST_F(ui_picture_shape, the_pointer_is_read_through_the_box_and_a_click_lands_where_it_is_drawn) {
    ASSERT_NE(insert("menu", "main", "/ui/menu.esc"), nullptr);
    scripted_input_device_t &device = use_input_device();
    for (const shape_t &s : SHAPES) {
        const std::string at = std::to_string(s.width) + "x" + std::to_string(s.height);
        screen(s.width, s.height);
        cursor_at(s, 730.0f, 500.0f);
        device.frame({scripted_input_device_t::button(0, true), scripted_input_device_t::button(0, false)});
        ui_test_log_t::lines.clear();
        step(2);
        float x = 0.0f, y = 0.0f;
        ui_pointer_position(&x, &y);
        EXPECT_NEAR(x, 730.0f, 0.01f) << at;
        EXPECT_NEAR(y, 500.0f, 0.01f) << at;
        const std::string heard = ui_test_log_t::take();
        EXPECT_NE(heard.find("menu: 0 far"), std::string::npos) << at << ": " << heard;
        EXPECT_NE(heard.find("menu: 12 far 1"), std::string::npos) << at << ": " << heard;
        EXPECT_NE(heard.find("menu: 13 far 1"), std::string::npos) << at << ": " << heard;

        // The picture's edge beside "left", which lies on the box's left edge: in a
        // wider picture that edge is in the band, and the click goes to no window.
        cursor_at_pixel(0.5f, s.bottom + 320.0f * s.box_height / 768.0f);
        device.frame({scripted_input_device_t::button(0, true), scripted_input_device_t::button(0, false)});
        step(2);
        ui_pointer_position(&x, &y);
        const std::string edge = ui_test_log_t::take();
        if (s.left > 0.0f) {
            EXPECT_LT(x, 0.0f) << at;
            EXPECT_EQ(edge.find("menu: 12"), std::string::npos) << at << ": " << edge;
            EXPECT_NE(edge.find("menu: 1 far"), std::string::npos) << at << ": the entry left hears so: " << edge;
        } else {
            EXPECT_NE(edge.find("menu: 12 left 1"), std::string::npos) << at << ": " << edge;
        }
    }
}

// A backdrop that bleeds reaches the picture's edges where it lies on the reference
// screen's; its other edges, a bleeding view inside the screen and a view that does
// not bleed keep the layout's place, and the reference's own shape gives the layout's
// rectangles back exactly, as a mode switched to while the game runs does.
TEST_F(ui_picture_shape, backdrops_that_bleed_reach_the_pictures_edges_and_nothing_else_moves) {
    layout("/ui/backdrops.esc",
           "entity ui.window {\n"
           "    coords: \"0 0 1024 768\"\n"
           "    entity ui.test.text { name: \"dim\" coords: \"0 0 1024 768\" bleed: \"true\"\n"
           "        text: \"<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=a0000000>\" }\n"
           "    entity ui.test.text { name: \"top\" coords: \"0 384 1024 768\" bleed: \"true\" }\n"
           "    entity ui.test.text { name: \"inside\" coords: \"100 100 300 300\" bleed: \"true\" }\n"
           "    entity ui.test.text { name: \"plain\" coords: \"0 0 1024 768\" }\n"
           "}\n");
    c_item_t *item = insert("menu", "backdrops", "/ui/backdrops.esc");
    ASSERT_NE(item, nullptr);
    ui_window_t *w = ui_window_of(item);
    const auto rect_of = [&](const char *name) {
        ui_rect_t r;
        ui_walk(w, [&](ui_view_t *v) {
            if (std::string(v->get_name()) == name) r = v->rect;
        });
        return r;
    };
    const shape_t shapes[] = {SHAPES[2], SHAPES[5], SHAPES[3], SHAPES[0]};
    for (const shape_t &s : shapes) {
        const std::string at = std::to_string(s.width) + "x" + std::to_string(s.height);
        screen(s.width, s.height);
        step();
        const float ux = 1024.0f / s.box_width, uy = 768.0f / s.box_height;
        const ui_rect_t picture{-s.left * ux, (s.width - s.left) * ux, (s.height - s.bottom) * uy, -s.bottom * uy};
        const ui_rect_t dim = rect_of("dim"), top = rect_of("top");
        EXPECT_NEAR(dim.left, picture.left, 1e-3f) << at;
        EXPECT_NEAR(dim.right, picture.right, 1e-3f) << at;
        EXPECT_NEAR(dim.top, picture.top, 1e-3f) << at;
        EXPECT_NEAR(dim.bottom, picture.bottom, 1e-3f) << at;
        EXPECT_NEAR(top.left, picture.left, 1e-3f) << at;
        EXPECT_NEAR(top.top, picture.top, 1e-3f) << at;
        EXPECT_EQ(top.bottom, 384.0f) << at << ": an edge inside the screen stays";
        EXPECT_EQ(rect_of("inside"), (ui_rect_t{100, 300, 300, 100})) << at;
        EXPECT_EQ(rect_of("plain"), (ui_rect_t{0, 1024, 768, 0})) << at;
        // The backdrop's image is drawn over the picture, as laid out anew.
        const std::string log = dump();
        char rect[96];
        snprintf(rect, sizeof rect, "rect %g %g %g %g", double(dim.left), double(dim.bottom), double(dim.right),
                 double(dim.top));
        EXPECT_NE(log.find(rect), std::string::npos) << at << ": " << log;
    }
    EXPECT_EQ(rect_of("dim"), (ui_rect_t{0, 1024, 768, 0})) << "the reference's shape: exactly the layout's";
}

}  // namespace
}  // namespace quarn::test
