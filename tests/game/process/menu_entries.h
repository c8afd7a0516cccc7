#pragma once
// The main menu as the tests that click it read it: its entries from the layout the
// game ships (data/builtin/ui/mmain.esc, the buttons of its image strip), each with a
// text of the screen it opens, and the places of the UI's reference screen (1024 x
// 768 units) in pictures of the shapes those tests play, counted by hand.
#include <string>
#include <vector>

#include "picture.h"
#include "picture_checks.h"

namespace quarn::test {

struct menu_entry_t {
    std::string name;  // the layout's name of the button ("play")
    float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;  // reference units, y upward
    // Texts of the screen the entry opens, any one of which its frame draws ("play"
    // opens the help pages for a new player, else the play menu).
    std::vector<std::string> opens;
    float x() const { return (left + right) / 2.0f; }
    float y() const { return (bottom + top) / 2.0f; }
};

// The entries in the layout's order; empty, with why, when the layout does not read or
// holds an entry the tests do not know the screen of.
std::vector<menu_entry_t> main_menu_entries(std::string &why);

// A picture's shape and where the reference screen stands in it, by hand: the largest
// 4:3 box, centred (pixels, y down from the top left corner).
struct picture_shape_t {
    int width, height;
    int left, top, box_width, box_height;
    // The pixel rectangle of reference units (y upward).
    pixel_rect_t pixels(float left_units, float bottom_units, float right_units, float top_units) const;
    // The pixel of a point in reference units.
    float pixel_x(float x) const { return float(left) + x * float(box_width) / 1024.0f; }
    float pixel_y(float y) const { return float(top) + (768.0f - y) * float(box_height) / 768.0f; }
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
constexpr picture_shape_t SHAPE_4_3 = {1024, 768, 0, 0, 1024, 768};
constexpr picture_shape_t SHAPE_640 = {640, 480, 0, 0, 640, 480};
constexpr picture_shape_t SHAPE_16_9 = {1280, 720, 160, 0, 960, 720};
constexpr picture_shape_t SHAPE_5_3 = {1000, 600, 100, 0, 800, 600};
constexpr picture_shape_t SHAPE_TALL = {800, 700, 0, 50, 800, 600};

// The title's shape on the main menu's picture: its gold's box (title_box) around the
// layout's place of the title, widened by a quarter of the box's size.
pixel_rect_t menu_title(const contactsheet::picture_t &picture, const picture_shape_t &shape);
// The title's box centred across the picture (within 2 pixels) at the box's height of
// it (within 5 % of the box's height): where the layout places it at the shape.
bool title_in_its_place(const pixel_rect_t &title, const picture_shape_t &shape);
// The 4:3 picture's title keeps its width over its height (6.5 or so) at every shape:
// within 5 % of the reference's, centred across the picture, at the box's height of it.
::testing::AssertionResult title_keeps_its_shape(const contactsheet::picture_t &picture,
                                                 const picture_shape_t &shape, double reference_shape);

}  // namespace quarn::test
