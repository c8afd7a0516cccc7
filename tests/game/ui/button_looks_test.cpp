// Every look of every button template ("/def/ui/btn.def") drawn through the renderer
// off-screen as a player sees it: a label on the button's fill, over the panels the
// screens put buttons on, over a dark and a bright scene. The label must stand out
// from what lies under it, lit (under the pointer), pressed or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "../shaders/gl_fixture.h"
#include "game/ui/ui_templates.h"
#include "outside/qrnshared/def_obj.h"
#include "outside/qrnshared/def_pool.h"
#include "outside/qrnshared/r_queue.h"
#include "outside/qrnshared/ui/zml.h"
#include "picture.h"

namespace quarn::test {
namespace {


const char *const LOOKS[] = {"n_zml", "s_zml", "s2_zml", "p_zml", "d_zml"};

// The panels of the screens (docs/ui-screens.md), as "/def/ui/frm.def" tints its flat
// inside (three quarters grey, data/textures/ui/frame_inside.tex): the blue panel of
// the dialogs and the dark panel of the tables, in the text layer's packing
// (alpha, blue, green, red).
struct backdrop_t {
    const char *name;
    uint32_t scene;  // the scene behind the panel, opaque
    uint32_t panel;
};
const backdrop_t BACKDROPS[] = {
    {"the blue panel over a dark scene", 0xFF102010u, 0x77BF7A00u},
    {"the blue panel over a bright scene", 0xFFE8D0B0u, 0x77BF7A00u},
    {"the dark panel over a dark scene", 0xFF102010u, 0xC0000000u},
    {"the dark panel over a bright scene", 0xFFE8D0B0u, 0xC0000000u},
};

// The label's contrast with the fill under it, as the web's guidelines for text
// measure it: (lighter + 0.05) / (darker + 0.05) of the relative luminances. 4.5 is
// what they ask of ordinary text.
constexpr double CLEAR_CONTRAST = 4.5;

double channel_luminance(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(const double rgb[3]) {
    return 0.2126 * channel_luminance(rgb[0]) + 0.7152 * channel_luminance(rgb[1]) +
           0.0722 * channel_luminance(rgb[2]);
}
double contrast(const double a[3], const double b[3]) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A look to measure: its template, its key and the button made of it.
struct look_t {
    std::string name;  // "template05 (Dialog Button) s_zml"
    zml_buffer_t button, bare;  // the button, and the same without its label
};

// The buttons stand in rows of a page, one column a backdrop: 256 units wide columns
// of 48 units high rows, the button 200 units wide in each.
constexpr float COLUMN = 256.0f, ROW = 48.0f, BUTTON_WIDTH = 200.0f;
constexpr uint32_t ROWS = 16;

class button_looks : public gl_fixture_t {
protected:
    void SetUp() override {
        gl_fixture_t::SetUp();
        if (HasFatalFailure() || !drawing()) return;
        ASSERT_TRUE(switch_mode("1024x768"));
    }

    // One frame of a page: each column's scene and panel, then in each row the
    // button, with its label or without.
    void draw(const std::vector<look_t> &looks, uint32_t first, uint32_t count, bool labelled) {
        r_queue_t *queue = gfx_queue_alloc();
        ASSERT_NE(queue, nullptr);
        for (size_t c = 0; c < std::size(BACKDROPS); ++c)
            for (const uint32_t tint : {BACKDROPS[c].scene, BACKDROPS[c].panel}) {
                r_ui_record_t flat;
                flat.kind = r_ui_record_t::IMAGE;
                flat.source = "";
                flat.left = float(c) * COLUMN, flat.right = float(c + 1) * COLUMN;
                flat.bottom = 0.0f, flat.top = 768.0f;
                flat.tint = tint;
                ASSERT_TRUE(gfx_queue_ui(queue, flat));
            }
        std::vector<zml_buffer_t> placed;
        placed.reserve(count * std::size(BACKDROPS));
        for (uint32_t i = 0; i < count; ++i)
            for (size_t c = 0; c < std::size(BACKDROPS); ++c) {
                placed.push_back(labelled ? looks[first + i].button : looks[first + i].bare);
                placed.back().set_position(float(c) * COLUMN, -float(i) * ROW);
                zml_buffer_flush(placed.back(), queue);
            }
        ui_frame(queue);
    }

    // Writes the last frame as <FERNWOLD_PICTURES_DIR>/<name>.png when the variable is
    // set: the looks to see.
    void keep(const std::string &name) {
        const char *dir = getenv("FERNWOLD_PICTURES_DIR");
        if (!dir) return;
        contactsheet::picture_t out{uint32_t(width), uint32_t(height)};
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const rgb_t c = pixel(x, y);
                out.set(uint32_t(x), uint32_t(y), uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
            }
        std::string error;
        EXPECT_TRUE(contactsheet::write_png(std::string(dir) + "/" + name + ".png", out, error)) << error;
    }
};

// The label's colour and the colour under it, each averaged over the pixels the label's
// glyphs cover most (at least three quarters of the largest change the label makes in
// its runs' rectangles); false when the label changes no pixel.
bool label_and_fill(const gl_picture_t &with, const gl_picture_t &without, zml_buffer_t button, float dx, float dy,
                    double ink[3], double under[3]) {
    button.offset(dx, dy);
    struct sample_t {
        rgb_t ink, under;
        int change;
    };
    std::vector<sample_t> samples;
    for (uint32_t i = 0; i < button.count(); ++i) {
        if (button.get(i).kind != zml_item_t::GLYPHS) continue;
        const ui_rect_t r = button.rect(i);
        for (int32_t y = std::max(0, 768 - int32_t(r.top)); y < std::min(768, 768 - int32_t(r.bottom)); ++y)
            for (int32_t x = std::max(0, int32_t(r.left)); x < std::min(1024, int32_t(r.right)); ++x) {
                const rgb_t a = with.at(x, y), b = without.at(x, y);
                const int change = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                if (change > 0) samples.push_back({a, b, change});
            }
    }
    int most = 0;
    for (const sample_t &s : samples) most = std::max(most, s.change);
    if (most == 0) return false;
    double n = 0.0;
    for (int c = 0; c < 3; ++c) ink[c] = under[c] = 0.0;
    for (const sample_t &s : samples) {
        if (s.change * 4 < most * 3) continue;
        ink[0] += s.ink.r, ink[1] += s.ink.g, ink[2] += s.ink.b;
        under[0] += s.under.r, under[1] += s.under.g, under[2] += s.under.b;
        n += 1.0;
    }
    for (int c = 0; c < 3; ++c) ink[c] /= n, under[c] /= n;
    return true;
}

// True when the look has a label and a picture under every glyph run of it.
bool filled(const zml_buffer_t &button) {
    bool labelled = false;
    for (uint32_t i = 0; i < button.count(); ++i) {
        if (button.get(i).kind != zml_item_t::GLYPHS) continue;
        labelled = true;
        const ui_rect_t run = button.rect(i);
        bool under = false;
        for (uint32_t k = 0; k < button.count(); ++k) {
            const ui_rect_t fill = button.rect(k);
            under |= button.get(k).kind == zml_item_t::IMAGE && fill.left <= run.left && fill.right >= run.right &&
                     fill.bottom <= run.bottom && fill.top >= run.top;
        }
        if (!under) return false;
    }
    return labelled;
}

TEST_F(button_looks, every_label_stands_out_from_its_fill_lit_or_not) {
    SKIP_WITHOUT_GL();
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from("/def/ui/btn.def"));
    std::vector<look_t> looks;
    for (int t = 0;; ++t) {
        char name[16];
        snprintf(name, sizeof name, "template%02d", t);
        const def_obj_t *templ = pool.find(name);
        if (!templ) break;
        for (const char *key : LOOKS) {
            const char *look = templ->get_value(key);
            // Buttons whose parameters name their picture (the main menu's strip, a
            // stretched image) have no label.
            if (!look || strstr(look, "src=%") || strstr(look, "=%0")) continue;
            mstring_dyn_t markup;
            ui_template_fill(look, "Normal|Normal|Normal|Normal|Normal|Normal|Normal|Normal|Normal", markup);
            // A dialog button's size ("/ui/mplay.esc"), the button's own height when it
            // has one, in the first row of the first column.
            const float height = std::min(float(atof(templ->get_dvalue("height", "40"))), ROW - 4.0f);
            const ui_rect_t rect{28.0f, 28.0f + BUTTON_WIDTH, 766.0f, 766.0f - height};
            look_t l;
            l.name = std::string(name) + " (" + templ->get_dvalue("name", "") + ") " + key;
            ASSERT_TRUE(zml_render_to(l.button, markup.c_str(), rect));
            // Looks without a fill under the label (a text link, a table's row, a
            // check box beside its label) show it on the panel.
            if (!filled(l.button)) continue;
            l.bare = l.button;
            for (uint32_t i = 0; i < l.bare.count(); ++i)
                if (l.bare.get(i).kind == zml_item_t::GLYPHS) l.bare.get(i).flags |= zml_item_t::HIDDEN;
            looks.push_back(std::move(l));
        }
    }
    ASSERT_FALSE(looks.empty()) << "no look of the file has a label on a fill";
    for (uint32_t first = 0; first < looks.size(); first += ROWS) {
        const uint32_t count = std::min(ROWS, uint32_t(looks.size()) - first);
        draw(looks, first, count, false);
        const gl_picture_t without = picture;
        draw(looks, first, count, true);
        keep("button_looks_" + std::to_string(first / ROWS));
        for (uint32_t i = 0; i < count; ++i)
            for (size_t c = 0; c < std::size(BACKDROPS); ++c) {
                SCOPED_TRACE(looks[first + i].name + " on " + BACKDROPS[c].name);
                double ink[3], under[3];
                ASSERT_TRUE(label_and_fill(picture, without, looks[first + i].button, float(c) * COLUMN,
                                           -float(i) * ROW, ink, under))
                    << "the label draws nothing";
                EXPECT_GE(contrast(ink, under), CLEAR_CONTRAST)
                    << "label (" << ink[0] << ", " << ink[1] << ", " << ink[2] << ") on (" << under[0] << ", "
                    << under[1] << ", " << under[2] << ")";
            }
    }
}

}  // namespace
}  // namespace quarn::test
