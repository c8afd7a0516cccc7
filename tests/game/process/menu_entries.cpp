/*
 * Turns the shipped main menu layout into a list of clickable entries and checks where the title
 * stands in a picture. The entries come from a line scan of the layout text, joined by name to a
 * fixed table of the screens they open. For the title, a reference rectangle is mapped to pixels
 * through the picture's shape, widened, and handed to title_box, whose result is then compared
 * with the expected centre and proportions. The two halves share no state.
 */
#include "menu_entries.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "support/test_paths.h"

namespace quarn::test {

namespace {

// What each entry opens, by the text its screen draws.
const std::map<std::string, std::vector<std::string>> OPENS = {
    {"play", {"How to hunt", "Normal"}}, {"party mode", {"Party"}},
    {"high score", {"High Scores"}},     {"options", {"Options"}},
    {"credits", {"Thank you for playing."}}, {"quit", {"Quit Fernwold?"}},
};

// mmain.esc: the title's place.
constexpr float TITLE[4] = {256.0f, 520.0f, 768.0f, 648.0f};

}  // namespace

std::vector<menu_entry_t> main_menu_entries(std::string &why) {
    std::ifstream file(test_source_dir() + "/data/builtin/ui/mmain.esc");
    if (!file) {
        why = "the main menu's layout does not read";
        return {};
    }
    // The value of an attribute on the line: name: "value".
    const auto value = [](const std::string &line, const std::string &name, std::string &out) {
        // The leading space keeps a longer attribute name that ends in this one from matching. The
        // 4 added below is that space plus the colon, space and quote after the name.
        const size_t at = line.find(" " + name + ": \"");
        if (at == std::string::npos) return false;
        const size_t from = at + name.size() + 4, to = line.find('"', from);
        if (to == std::string::npos) return false;
        out = line.substr(from, to - from);
        return true;
    };
    // entity ui.comp.common.button { id: "10" name: "play" coords: "384 440 640 480" look: "3" ...
    std::vector<menu_entry_t> out;
    std::string line, look, coords;
    while (std::getline(file, line)) {
        menu_entry_t e;
        // Buttons of another look, or lacking one of the attributes, are skipped silently; from
        // here on a problem empties the whole list and sets why.
        if (line.find("entity ui.comp.common.button {") == std::string::npos || !value(line, "look", look) ||
            look != "3" || !value(line, "name", e.name) || !value(line, "coords", coords))
            continue;
        std::istringstream numbers(coords);
        if (!(numbers >> e.left >> e.bottom >> e.right >> e.top)) {
            why = "the main menu's entry '" + e.name + "' has no rectangle";
            return {};
        }
        const auto known = OPENS.find(e.name);
        if (known == OPENS.end()) {
            why = "the main menu's entry '" + e.name + "' opens a screen the tests do not know";
            return {};
        }
        e.opens = known->second;
        out.push_back(e);
    }
    if (out.empty()) why = "the main menu's layout holds no entry";
    return out;
}

pixel_rect_t picture_shape_t::pixels(float l, float b, float r, float t) const {
    // The top edge comes from t because pixel rows count downward while units count upward.
    // Rounding goes outward: at 1280x720 the title's place 256..768 by 520..648 becomes columns
    // 400..880 and rows 112..233 (from 112.5 and 232.5).
    return pixel_rect_t{int32_t(std::floor(pixel_x(l))), int32_t(std::floor(pixel_y(t))), int32_t(std::ceil(pixel_x(r))),
                        int32_t(std::ceil(pixel_y(b)))};
}

namespace {

double title_place_y(const picture_shape_t &shape) { return shape.pixel_y((TITLE[1] + TITLE[3]) / 2.0f); }

}  // namespace

bool title_in_its_place(const pixel_rect_t &title, const picture_shape_t &shape) {
    // Across, the measure is the whole picture's centre with a fixed tolerance; down, the
    // tolerance scales with the box, 36 pixels at a box height of 720.
    return std::fabs((title.left + title.right) / 2.0 - shape.width / 2.0) <= 2.0 &&
           std::fabs((title.top + title.bottom) / 2.0 - title_place_y(shape)) <= 0.05 * shape.box_height;
}

pixel_rect_t menu_title(const contactsheet::picture_t &picture, const picture_shape_t &shape) {
    pixel_rect_t around = shape.pixels(TITLE[0], TITLE[1], TITLE[2], TITLE[3]);
    // At 1024x768 the place, columns 256..768 and rows 120..248, grows by 256 and 48 to 0..1024
    // and 72..296. It may reach past the picture, since title_box crops it.
    const int32_t dx = shape.box_width / 4, dy = shape.box_height / 16;
    around = {around.left - dx, around.top - dy, around.right + dx, around.bottom + dy};
    return title_box(picture, around);
}

::testing::AssertionResult title_keeps_its_shape(const contactsheet::picture_t &picture, const picture_shape_t &shape,
                                                 double reference_shape) {
    // The shape's box numbers hold for one picture size, so a mismatch must end the check before
    // they are used.
    if (int(picture.width) != shape.width || int(picture.height) != shape.height)
        return ::testing::AssertionFailure() << "the picture is " << picture.width << "x" << picture.height << ", not "
                                             << shape.name();
    const pixel_rect_t t = menu_title(picture, shape);
    if (t.empty()) return ::testing::AssertionFailure() << "no title at " << shape.name();
    const double ratio = double(t.width()) / double(t.height());
    // The tolerance is relative: a reference of 6.5 accepts ratios from about 6.18 to 6.82.
    if (std::fabs(ratio / reference_shape - 1.0) > 0.05 || !title_in_its_place(t, shape))
        return ::testing::AssertionFailure() << "at " << shape.name() << " the title is " << t.width() << " x "
                                             << t.height() << " pixels (" << ratio << " wide to 1, the 4:3 picture's "
                                             << reference_shape << ") about " << (t.left + t.right) / 2.0 << ","
                                             << (t.top + t.bottom) / 2.0 << ", where its place is "
                                             << shape.width / 2.0 << "," << title_place_y(shape);
    return ::testing::AssertionSuccess();
}

}  // namespace quarn::test
