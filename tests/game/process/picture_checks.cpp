/*
 * Reads a frame's draw log into draws and texts, projects world and UI coordinates to pixels, and
 * judges a picture by the colours found there. read_logged_frame must come first for the checks
 * that need a draw, since project, project_box and horizon_row work from the clip matrix it
 * stores. The checks crop their rectangles to the picture, gather counts or region_stats over them
 * and return an assertion result with the measured numbers. Rectangles are in pixels with y
 * downward and exclude their right and bottom edges. The functions keep no state between calls.
 */
#include "picture_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "game/process/viewport.h"
#include "outside/qrnshared/ui/ui.h"

namespace quarn::test {

// A rectangle wholly outside comes back inverted rather than zeroed: columns 700..800 in a picture
// 640 wide become 700..640. Callers therefore test for an empty result before they use its size.
pixel_rect_t pixel_rect_t::within(const picture_t &picture) const {
    pixel_rect_t r = *this;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, int32_t(picture.width));
    r.bottom = std::min(r.bottom, int32_t(picture.height));
    return r;
}

// The pointers lead into this frame's draws, so they hold only while the frame lives and its list
// is unchanged.
std::vector<const logged_draw_t *> logged_frame_t::of_material(const std::string &material) const {
    std::vector<const logged_draw_t *> out;
    for (const logged_draw_t &d : draws)
        if (d.material == material) out.push_back(&d);
    return out;
}

// The match is exact, and the first of several equal texts wins.
const logged_text_t *logged_frame_t::text(const std::string &wanted) const {
    for (const logged_text_t &t : texts)
        if (t.text == wanted) return &t;
    return nullptr;
}

namespace {

// 4 x 4 row-major product a x b.
void multiply(const float a[16], const float b[16], float out[16]) {
    // The result is written while a and b are still being read, so out must not overlap either of
    // them.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

// A quoted text of the dump at in[at] (the opening quote): '\"', '\\' and "\xNN"
// undone. False when it does not close.
bool read_quoted(const std::string &in, size_t &at, std::string &out) {
    // On success the position moves just past the closing quote, so a caller can go on parsing
    // from there; on failure it stays where it was.
    if (at >= in.size() || in[at] != '"') return false;
    out.clear();
    for (size_t i = at + 1; i < in.size(); ++i) {
        if (in[i] == '"') {
            at = i + 1;
            return true;
        }
        if (in[i] != '\\') {
            out += in[i];
        } else if (i + 1 < in.size() && in[i + 1] == 'x' && i + 3 < in.size()) {
            // The two characters after \x are read as one hexadecimal byte, so \x41 gives the
            // letter A. The index then skips three characters, and the loop's own step takes the
            // fourth.
            out += char(strtol(in.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else if (i + 1 < in.size()) {
            out += in[++i];
        }
    }
    return false;
}

// The 16 numbers of a matrix value "(a b c d / e f g h / ...)".
bool read_matrix(const std::string &line, float out[16]) {
    // The row separators become blanks so that the numbers read as one stream. Fewer than 16
    // numbers fail, and so does anything left over after the sixteenth, which keeps a matrix of
    // another size from being taken for this one.
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    std::string inside = line.substr(open + 1, close - open - 1);
    std::replace(inside.begin(), inside.end(), '/', ' ');
    std::istringstream numbers(inside);
    int n = 0;
    for (float f; n < 16 && numbers >> f;) out[n++] = f;
    std::string rest;
    return n == 16 && !(numbers >> rest);
}

// "ui glyphs queue 9 "font" rect L B R T tint AABBGGRR "text"".
bool read_glyphs(const std::string &line, logged_text_t &out) {
    // The first quoted text is read just to get past it, since it may itself hold blanks that
    // would upset the field reading below.
    size_t at = line.find('"');
    std::string source;
    if (!read_quoted(line, at, source)) return false;
    std::istringstream fields(line.substr(at));
    std::string rect, tint;
    if (!(fields >> rect >> out.left >> out.bottom >> out.right >> out.top >> tint) || rect != "rect" || tint != "tint")
        return false;
    std::string hex;
    if (!(fields >> hex) || hex.size() != 8) return false;
    out.tint = uint32_t(strtoul(hex.c_str(), nullptr, 16));
    // The stream's position counts from the start of its substring, so adding the earlier offset
    // gives a position in the line; the next quote after it opens the drawn text.
    at = line.find('"', at + size_t(fields.tellg()));
    return read_quoted(line, at, out.text);
}

// A vertex uniform of the draw by its name: the object programs' ("transform.mv") or
// the generic effect's ("transform.mv_matrix").
bool uniform_is(const std::string &line, const std::string &name) {
    // The blank required after the name is what tells transform.mv from transform.mvp, which
    // begins with the same letters.
    const std::string head = "  vertex_uniform " + name;
    return line.rfind(head + " ", 0) == 0 || line.rfind(head + "_matrix ", 0) == 0;
}

}  // namespace

// Walks the log once, applying indented lines to the latest draw. A draw's matrices are collected
// in locals and written into its record when the next draw starts or the text ends. On failure
// error holds the line's number, counted from 1, and its text, while out keeps what was read so
// far.
bool read_logged_frame(const std::string &text, logged_frame_t &out, std::string &error) {
    out = logged_frame_t();
    std::istringstream lines(text);
    std::string line;
    float view[16], projection[16], product[16];
    bool have_view = false, have_projection = false, have_product = false;
    // A draw's transform is known once its record ends.
    const auto close_draw = [&] {
        if (out.draws.empty()) return;
        logged_draw_t &d = out.draws.back();
        // Separate model-view and projection matrices win over a ready product. The projection
        // stands on the left because points are multiplied as columns, model-view first.
        if (have_view && have_projection) {
            std::copy(view, view + 16, d.model_view);
            multiply(projection, view, d.clip);
            d.has_transform = true;
        } else if (have_product) {
            // With just the product known, the model-view part cannot be recovered, so it is set
            // to identity: indices 0, 5, 10 and 15 are the diagonal.
            for (int i = 0; i < 16; ++i) d.model_view[i] = i % 5 == 0 ? 1.0f : 0.0f;
            std::copy(product, product + 16, d.clip);
            d.has_transform = true;
        }
        // Without this reset a draw that logs no matrices would inherit those of the draw before
        // it.
        have_view = have_projection = have_product = false;
    };
    for (int number = 1; std::getline(lines, line); ++number) {
        const auto fail = [&] {
            error = "line " + std::to_string(number) + ": " + line;
            return false;
        };
        if (line.rfind("draw ", 0) == 0) {
            // This must run before the new record is pushed, because it writes to the last draw in
            // the list.
            close_draw();
            logged_draw_t d;
            size_t at = line.find('"');
            if (!read_quoted(line, at, d.material)) return fail();
            const size_t effect = line.find(" effect ", at);
            if (effect == std::string::npos) return fail();
            // The 8 is the length of the word effect with its two blanks. When the name ends the
            // line, no blank is found and the substring runs to the end.
            d.effect = line.substr(effect + 8, line.find(' ', effect + 8) - (effect + 8));
            out.draws.push_back(d);
        } else if (line.rfind("ui glyphs ", 0) == 0) {
            logged_text_t t;
            if (!read_glyphs(line, t)) return fail();
            out.texts.push_back(t);
        } else if (line.rfind("ui image ", 0) == 0) {
            ++out.images;
        } else if (line.rfind("  slots ", 0) == 0) {
            if (!out.draws.empty()) out.draws.back().slots = line.substr(8);
        } else if (uniform_is(line, "transform.mv")) {
            if (!read_matrix(line, view)) return fail();
            have_view = true;
        } else if (uniform_is(line, "transform.p")) {
            if (!read_matrix(line, projection)) return fail();
            have_projection = true;
        } else if (uniform_is(line, "transform.mvp")) {
            if (!read_matrix(line, product)) return fail();
            have_product = true;
        } else if (line.rfind("  state light 0 ", 0) == 0 || uniform_is(line, "es_light_direction")) {
            // The two kinds of line differ in form and in sign. A state line is read from its last
            // parenthesis and taken as it is; the uniform is read from its first and negated, so
            // (0, -1, 0) there becomes (0, 1, 0) in to_sun.
            const bool fixed = line.rfind("  state ", 0) == 0;
            const size_t open = fixed ? line.rfind('(') : line.find('('), close = line.find(')', open);
            float v[3];
            if (out.draws.empty() || open == std::string::npos || close == std::string::npos ||
                sscanf(line.c_str() + open + 1, "%f %f %f", &v[0], &v[1], &v[2]) != 3)
                return fail();
            logged_draw_t &d = out.draws.back();
            for (int i = 0; i < 3; ++i) d.to_sun[i] = fixed ? v[i] : -v[i];
            d.has_sun = true;
        } else if (!line.empty() && line.rfind("  ", 0) != 0 && line.rfind("call ", 0) != 0) {
            return fail();
        }
    }
    // The last draw has no following record to close it.
    close_draw();
    return true;
}

pixel_rect_t scene_viewport(uint32_t width, uint32_t height) {
    const viewport_t scene = layout_viewports(float(width), float(height), 1.0f).scene;
    // The viewport counts y upward from the bottom edge.
    return pixel_rect_t{int32_t(std::lround(scene.rect.left)), int32_t(std::lround(float(height) - scene.rect.top)),
                        int32_t(std::lround(scene.rect.right)), int32_t(std::lround(float(height) - scene.rect.bottom))};
}

namespace {

// Clip coordinates of a point (w = 1) or a direction (w = 0).
void to_clip(const float m[16], const float p[3], float w, float out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3] * w;
}

bool clip_to_pixels(const float c[4], const pixel_rect_t &viewport, float &x, float &y) {
    // A point at or behind the camera has no pixel: dividing by a negative w would mirror it into
    // the picture, and a w near zero would throw it far away.
    if (c[3] <= 1e-6f) return false;
    // The divided coordinates run from -1 to 1 across the viewport, with y upward. In a viewport
    // of 640x480 at the origin, x = 0 lands on column 320 and y = 0.5 on row 120.
    x = float(viewport.left) + (c[0] / c[3] + 1.0f) * 0.5f * float(viewport.width());
    y = float(viewport.top) + (1.0f - c[1] / c[3]) * 0.5f * float(viewport.height());
    return true;
}

}  // namespace

bool project(const logged_draw_t &draw, const float point[3], const pixel_rect_t &viewport, float &x, float &y) {
    if (!draw.has_transform) return false;
    float c[4];
    to_clip(draw.clip, point, 1.0f, c);
    return clip_to_pixels(c, viewport, x, y);
}

bool project_box(const logged_draw_t &draw, const float low[3], const float high[3], const pixel_rect_t &viewport,
                 pixel_rect_t &out) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // The three bits of k choose low or high for x, y and z: k = 5 is high x, low y, high z. One
    // corner behind the camera fails the whole box, because the remaining corners would not bound
    // what is seen. The resulting box may reach beyond the viewport, so callers crop it.
    for (int k = 0; k < 8; ++k) {
        const float corner[3] = {k & 1 ? high[0] : low[0], k & 2 ? high[1] : low[1], k & 4 ? high[2] : low[2]};
        float x, y;
        if (!project(draw, corner, viewport, x, y)) return false;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    out = pixel_rect_t{int32_t(std::floor(x0)), int32_t(std::floor(y0)), int32_t(std::ceil(x1)), int32_t(std::ceil(y1))};
    return true;
}

bool horizon_row(const logged_draw_t &world, const pixel_rect_t &viewport, float &row) {
    if (!world.has_transform) return false;
    // The clip w of a projection is the depth in front of the camera: its row of the
    // world's transform is the camera's forward direction.
    const float *w = world.clip + 12;
    // Dropping the y part leaves the level direction the camera faces. Looking straight up or down
    // leaves nothing to scale, hence the refusal.
    const float length = std::sqrt(w[0] * w[0] + w[2] * w[2]);
    if (length < 1e-6f) return false;
    const float level[3] = {w[0] / length, 0.0f, w[2] / length};
    float c[4], x;
    // A direction with w = 0 is a point infinitely far off, so the camera's position drops out and
    // its row is the horizon's, straight ahead. That row can lie outside the viewport.
    to_clip(world.clip, level, 0.0f, c);
    return clip_to_pixels(c, viewport, x, row);
}

pixel_rect_t ui_pixels(float left, float bottom, float right, float top, uint32_t width, uint32_t height) {
    const ui_box_t box = ui_reference_box(int32_t(width), int32_t(height));
    // The UI is laid out on 1024 x 768 units, and the game's own box function says where that
    // screen stands in the picture. For a box 600 high standing 50 above the bottom of a picture
    // of 700 rows, box_top is 700 - 50 - 600 = 50.
    const float sx = box.width / 1024.0f, sy = box.height / 768.0f;
    // The box's top edge, counted from the picture's top.
    const float box_top = float(height) - box.bottom - box.height;
    return pixel_rect_t{int32_t(std::floor(box.left + left * sx)), int32_t(std::floor(box_top + (768.0f - top) * sy)),
                        int32_t(std::ceil(box.left + right * sx)), int32_t(std::ceil(box_top + (768.0f - bottom) * sy))};
}

pixel_rect_t title_box(const picture_t &picture, pixel_rect_t within) {
    within = within.within(picture);
    if (within.empty()) return {};
    // The title's gold, ff58d0f8 (248, 208, 88) over a white picture with a dark rim:
    // green some 40 under red, unlike the menu's white and yellow labels, and bright,
    // unlike a lit hide or autumn leaves.
    const auto gold = [](const uint8_t *c) {
        // The gold itself passes with red 40 over green. Pure white fails on its blue, and pure
        // yellow fails on its green of 255.
        const int r = c[0], g = c[1], b = c[2];
        return r >= 200 && g >= 160 && g <= 225 && b <= 120 && r - g >= 25 && r - g <= 60;
    };
    // The title is found in two passes: rows first, then columns counted within those rows alone,
    // so that gold above or below the title cannot widen it.
    std::vector<uint32_t> rows(size_t(within.height()), 0);
    for (int32_t y = within.top; y < within.bottom; ++y)
        for (int32_t x = within.left; x < within.right; ++x)
            rows[size_t(y - within.top)] += gold(picture.at(uint32_t(x), uint32_t(y)));
    // The title's rows run unbroken around its fullest, 3 of its pixels in each at
    // least; the game's pointer, or a lit leaf, standing apart in the area is no part
    // of it.
    const auto fullest = std::max_element(rows.begin(), rows.end());
    if (*fullest < 3) return {};
    const auto of_title = [](uint32_t n) { return n >= 3; };
    // The band grows from the fullest row both ways and stops at the first row with fewer than 3
    // gold pixels; end is one past the last row taken.
    auto top = fullest, end = fullest + 1;
    while (top != rows.begin() && of_title(*(top - 1))) --top;
    while (end != rows.end() && of_title(*end)) ++end;
    pixel_rect_t box{within.left, within.top + int32_t(top - rows.begin()), within.left,
                     within.top + int32_t(end - rows.begin())};
    // Its columns, in those rows: the glyphs side by side around the fullest column,
    // with gaps between them narrower than half the title's height.
    std::vector<uint32_t> columns(size_t(within.width()), 0);
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = within.left; x < within.right; ++x)
            columns[size_t(x - within.left)] += gold(picture.at(uint32_t(x), uint32_t(y)));
    // The gap scales with the title: at a height of 40 rows, up to 19 empty columns are crossed.
    // The floor of 2 keeps a very low title from ending at a single empty column.
    const int32_t widest_gap = std::max(box.height() / 2, 2);
    const int32_t peak = int32_t(std::max_element(columns.begin(), columns.end()) - columns.begin());
    int32_t left = peak, right = peak + 1;
    // The two loops compare differently because left is the last column taken while right is one
    // past it; both allow the same number of empty columns.
    for (int32_t x = peak - 1; x >= 0 && left - x <= widest_gap; --x)
        if (columns[size_t(x)] >= 3) left = x;
    for (int32_t x = peak + 1; x < int32_t(columns.size()) && x - right < widest_gap; ++x)
        if (columns[size_t(x)] >= 3) right = x + 1;
    box.left = within.left + left;
    box.right = within.left + right;
    return box.empty() ? pixel_rect_t{} : box;
}

// An empty region returns before the divisions by the pixel count below, so callers have to look
// at pixels before trusting the means.
region_stats_t region_stats(const picture_t &picture, pixel_rect_t rect) {
    region_stats_t s;
    rect = rect.within(picture);
    if (rect.empty()) return s;
    double sum[3] = {0.0, 0.0, 0.0}, luma = 0.0, luma2 = 0.0, steps = 0.0;
    std::vector<uint32_t> colours;
    colours.reserve(size_t(rect.width()) * size_t(rect.height()));
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const uint8_t *p = picture.at(uint32_t(x), uint32_t(y));
            const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
            luma += l;
            luma2 += l * l;
            // Steps are taken along a row, and the first column is left out because its left
            // neighbour lies outside the region.
            if (x > rect.left) {
                const uint8_t *q = picture.at(uint32_t(x - 1), uint32_t(y));
                steps += std::fabs(l - (0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2]));
            }
            colours.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            ++s.pixels;
        }
    for (int c = 0; c < 3; ++c) s.mean[c] = sum[c] / s.pixels;
    s.luma_mean = luma / s.pixels;
    // Rounding can bring the difference slightly below zero in a flat region, and the square root
    // would then not be a number.
    s.luma_deviation = std::sqrt(std::max(0.0, luma2 / s.pixels - s.luma_mean * s.luma_mean));
    const uint32_t neighbours = uint32_t(rect.width() - 1) * uint32_t(rect.height());
    // A region of 10 x 4 pixels has 36 such pairs; one column has none and gets zero. Detail
    // differs from deviation in seeing order: a smooth ramp from 0 to 255 over 256 columns
    // deviates by about 74 but has a detail of 1.
    s.luma_detail = neighbours ? steps / neighbours : 0.0;
    // Sorting comes first because unique drops only neighbouring duplicates.
    std::sort(colours.begin(), colours.end());
    s.colours = uint32_t(std::unique(colours.begin(), colours.end()) - colours.begin());
    return s;
}

bool is_test_pattern(const picture_t &picture) {
    if (picture.empty()) return false;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t *p = picture.at(x, y);
            // Columns and rows wrap at 256, so the pixel at (300, 10) must be exactly (44, 10,
            // 38). A single differing pixel is enough to answer no.
            if (p[0] != uint8_t(x) || p[1] != uint8_t(y) || p[2] != uint8_t(x ^ y)) return false;
        }
    return true;
}

namespace {

std::string describe(const region_stats_t &s) {
    char text[200];
    snprintf(text, sizeof text, "mean (%.1f %.1f %.1f), luma %.1f +- %.2f, detail %.2f, %u colours over %u pixels",
             s.mean[0], s.mean[1], s.mean[2], s.luma_mean, s.luma_deviation, s.luma_detail, s.colours, s.pixels);
    return text;
}

// The brackets show that the right and bottom ends are excluded.
std::string describe(const pixel_rect_t &r) {
    return "[" + std::to_string(r.left) + ".." + std::to_string(r.right) + ") x [" + std::to_string(r.top) + ".." +
           std::to_string(r.bottom) + ")";
}

// A region that is textured: more than one colour, and not black.
bool textured(const region_stats_t &s) { return s.pixels > 0 && s.luma_deviation >= 1.5 && s.luma_mean >= 12.0; }

// Dividing by the sum takes brightness out: (100, 110, 140) and a shade half as bright both give
// 0.4. Black gives 0 instead of a division by zero.
double blue_share(const region_stats_t &s) {
    const double all = s.mean[0] + s.mean[1] + s.mean[2];
    return all > 0.0 ? s.mean[2] / all : 0.0;
}

}  // namespace

::testing::AssertionResult is_a_drawn_frame(const picture_t &picture) {
    const region_stats_t s = region_stats(picture, pixel_rect_t{0, 0, int32_t(picture.width), int32_t(picture.height)});
    if (s.pixels == 0) return ::testing::AssertionFailure() << "no pixels";
    // Black is tested before the single colour because a black frame would fail both, and this
    // message says more.
    if (s.luma_mean < 8.0) return ::testing::AssertionFailure() << "a black frame: " << describe(s);
    if (s.luma_deviation < 2.0) return ::testing::AssertionFailure() << "a frame of one colour: " << describe(s);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult textured_and_lit(const picture_t &picture, const std::vector<pixel_rect_t> &sky,
                                            const std::vector<pixel_rect_t> &ground) {
    const pixel_rect_t view = scene_viewport(picture.width, picture.height);
    const region_stats_t v = region_stats(picture, view);
    if (v.pixels == 0 || v.luma_mean < 20.0 || v.luma_mean > 200.0)
        return ::testing::AssertionFailure()
               << "the scene is " << (v.luma_mean < 20.0 ? "dark" : "washed out") << ": " << describe(v);
    for (const pixel_rect_t &r : sky) {
        const region_stats_t s = region_stats(picture, r);
        // The sky is judged by its number of colours, since a smooth gradient has hardly any
        // detail from pixel to pixel; the ground below must show that detail.
        if (s.colours < 8)
            return ::testing::AssertionFailure()
                   << "the sky " << describe(r) << " is a few flat colours: " << describe(s);
    }
    for (const pixel_rect_t &r : ground) {
        const region_stats_t g = region_stats(picture, r);
        if (g.luma_mean < 20.0 || g.luma_detail < 0.6)
            return ::testing::AssertionFailure()
                   << "the ground " << describe(r) << " is " << (g.luma_mean < 20.0 ? "dark" : "without texture")
                   << ": " << describe(g);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sky_over_ground(const picture_t &picture, const logged_draw_t &world) {
    const pixel_rect_t view = scene_viewport(picture.width, picture.height);
    float horizon = 0.0f;
    if (!horizon_row(world, view, horizon)) return ::testing::AssertionFailure() << "the camera looks straight up or down";
    // Straight ahead, clear of the horizon by 48 pixels (hills and the far wood's
    // edge) and of the viewport's edges by 8.
    const int32_t left = view.left + view.width() * 2 / 5, right = view.left + view.width() * 3 / 5;
    const pixel_rect_t sky{left, view.top + 8, right, int32_t(horizon) - 48};
    const pixel_rect_t ground{left, int32_t(horizon) + 48, right, view.bottom - 8};
    // With 480 rows and the horizon at 240, the sky strip is 8..192 and the ground strip 288..472.
    // The horizon must lie at least 80 rows inside the view at either end (8 + 48 + 24); one
    // outside the view gives a negative height and fails here too.
    if (sky.height() < 24 || ground.height() < 24)
        return ::testing::AssertionFailure() << "the horizon at row " << horizon << " leaves too little sky or ground";
    const region_stats_t s = region_stats(picture, sky), g = region_stats(picture, ground);
    const std::string both = "sky " + describe(sky) + ": " + describe(s) + "; ground " + describe(ground) + ": " +
                             describe(g) + "; horizon at row " + std::to_string(horizon);
    if (!textured(s)) return ::testing::AssertionFailure() << "the sky is not textured: " << both;
    if (!textured(g)) return ::testing::AssertionFailure() << "the ground is not textured: " << both;
    const double distance =
        std::sqrt(std::pow(s.mean[0] - g.mean[0], 2) + std::pow(s.mean[1] - g.mean[1], 2) + std::pow(s.mean[2] - g.mean[2], 2));
    if (distance < 12.0) return ::testing::AssertionFailure() << "sky and ground look alike: " << both;
    // Blue's share is compared rather than its amount, so a bright ground does not count as bluer.
    // A picture turned upside down fails here even when both strips are textured.
    if (blue_share(s) <= blue_share(g) + 0.02)
        return ::testing::AssertionFailure() << "the sky is not above the ground (the bluer is below): " << both;
    return ::testing::AssertionSuccess();
}

namespace {

// Red must lead green by the given amount and also exceed blue, which shuts out purples.
bool warm(const uint8_t *p, int32_t min_warmth) { return int32_t(p[0]) - int32_t(p[1]) >= min_warmth && p[0] > p[2]; }

}  // namespace

::testing::AssertionResult model_seen(const picture_t &picture, const logged_draw_t &draw, const model_look_t &look) {
    const pixel_rect_t view = scene_viewport(picture.width, picture.height);
    pixel_rect_t box;
    if (!project_box(draw, look.low, look.high, view, box))
        return ::testing::AssertionFailure() << "the model lies behind the camera";
    const pixel_rect_t shown = pixel_rect_t{std::max(box.left, view.left), std::max(box.top, view.top),
                                            std::min(box.right, view.right), std::min(box.bottom, view.bottom)}
                                   .within(picture);
    // The empty test has to come first, since two negative sizes would multiply to a positive
    // area.
    if (shown.empty() || shown.width() * shown.height() < 16)
        return ::testing::AssertionFailure() << "the model's box " << describe(box) << " shows too little of it";
    // The surroundings reach half the box's longer side, at least 4 pixels: a box of 40 x 20 is
    // compared with a band 20 wide, cut at the view's edges.
    const int32_t grow = std::max(4, std::max(shown.width(), shown.height()) / 2);
    const pixel_rect_t around = pixel_rect_t{std::max(shown.left - grow, view.left), std::max(shown.top - grow, view.top),
                                             std::min(shown.right + grow, view.right),
                                             std::min(shown.bottom + grow, view.bottom)}
                                    .within(picture);
    uint32_t in = 0, in_warm = 0, ring = 0, ring_warm = 0;
    for (int32_t y = around.top; y < around.bottom; ++y)
        for (int32_t x = around.left; x < around.right; ++x) {
            const bool inside = shown.contains(float(x), float(y));
            const bool w = warm(picture.at(uint32_t(x), uint32_t(y)), look.min_warmth);
            (inside ? in : ring) += 1;
            (inside ? in_warm : ring_warm) += w;
        }
    // The box holds at least 16 pixels by now, so the first division is sound. A box filling the
    // view leaves no ring, and its share then counts as zero.
    const double share = double(in_warm) / in, ring_share = ring ? double(ring_warm) / ring : 0.0;
    char numbers[160];
    snprintf(numbers, sizeof numbers, "%.3f of the box %s is the model's colour, %.3f of the %u pixels around it",
             share, describe(shown).c_str(), ring_share, ring);
    // The box must hold enough of the model's colour and also clearly more than its surroundings,
    // so warm ground alone does not pass: with a margin of 0.1 and 0.3 around it, the box needs
    // 0.4.
    if (share < look.floor_share || share < ring_share + look.margin)
        return ::testing::AssertionFailure() << "the model is not where its projection says: " << numbers;
    return ::testing::AssertionSuccess() << numbers;
}

::testing::AssertionResult text_drawn(const picture_t &picture, const logged_text_t &text) {
    const pixel_rect_t rect = ui_pixels(text.left, text.bottom, text.right, text.top, picture.width, picture.height);
    if (text.text.empty() || rect.empty()) return ::testing::AssertionFailure() << "no text to look for";
    // The tint keeps red in its lowest byte: ff58d0f8 gives 248, 208, 88. Its alpha is ignored.
    const int32_t ink[3] = {int32_t(text.tint & 0xFF), int32_t(text.tint >> 8 & 0xFF), int32_t(text.tint >> 16 & 0xFF)};
    // The rectangle is split evenly, one cell to each character of the text.
    const float glyph = float(rect.width()) / float(text.text.size());
    uint32_t letters = 0, inked_letters = 0, inked = 0, area = 0;
    for (size_t i = 0; i < text.text.size(); ++i) {
        // Both edges come from the same rounding, so neighbouring cells meet without gap or
        // overlap: 50 pixels for 8 characters give 0..6, 6..13, 13..19 and so on.
        const pixel_rect_t cell = pixel_rect_t{rect.left + int32_t(std::lround(glyph * float(i))), rect.top,
                                               rect.left + int32_t(std::lround(glyph * float(i + 1))), rect.bottom}
                                      .within(picture);
        uint32_t near = 0;
        for (int32_t y = cell.top; y < cell.bottom; ++y)
            for (int32_t x = cell.left; x < cell.right; ++x) {
                const uint8_t *p = picture.at(uint32_t(x), uint32_t(y));
                bool close = true;
                // The tolerance of 64 a channel lets in glyph edges partly blended with what lies
                // behind them.
                for (int c = 0; c < 3; ++c) close = close && std::abs(int32_t(p[c]) - ink[c]) <= 64;
                near += close;
                ++area;
            }
        inked += near;
        // A blank's pixels still count towards the area and the ink, but it is not expected to
        // show any.
        if (text.text[i] == ' ') continue;
        ++letters;
        inked_letters += near > 0;
    }
    char numbers[200];
    snprintf(numbers, sizeof numbers, "'%s' in %s: %u of %u characters inked, %u of %u pixels of its colour #%02x%02x%02x",
             text.text.c_str(), describe(rect).c_str(), inked_letters, letters, inked, area, unsigned(ink[0]),
             unsigned(ink[1]), unsigned(ink[2]));
    // Zero letters would pass the next test, as nothing is less than nothing.
    if (letters == 0) return ::testing::AssertionFailure() << "a text of blanks: " << numbers;
    // Three quarters of the letters must show ink, 6 of 8 for instance, with 2 inked pixels a
    // letter on average; this leaves room for a few letters that are covered.
    if (inked_letters * 4 < letters * 3 || inked < letters * 2)
        return ::testing::AssertionFailure() << "the text is not drawn: " << numbers;
    // Above 60 % of the area the ink is a filled rectangle, which would satisfy the letter count
    // just as well as real glyphs.
    if (inked * 5 > area * 3) return ::testing::AssertionFailure() << "a box of the tint, not glyphs: " << numbers;
    return ::testing::AssertionSuccess() << numbers;
}

}  // namespace quarn::test
