/*
 * Turns a rectangle of a TGA picture into a square icon with rounded corners and writes it as PNG.
 * Data runs from read_tga through make_icon to write_png, with an rgba_picture_t handed from step
 * to step and no state kept between calls. The scaling is a box filter split into two passes:
 * spans works out once per axis which texels each output pixel covers, and make_icon sums by
 * columns, then by rows. crop_fits has to hold before make_icon is called, because the texel reads
 * there are not bounds-checked.
 */
#include "icon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include "qrncore/qrnutils/hbmp/tga.h"

namespace iconmake {

namespace {

// Undoes the sRGB curve so that averages are taken on light, not on stored values: black and white
// in equal parts give 0.5, which from_linear stores as 188, where a plain mean of the bytes would
// give a darker 128.
double to_linear(uint8_t value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t from_linear(double linear) {
    // Weighted sums can land slightly past 1 through rounding; the clamp keeps the result within a
    // byte.
    const double l = std::clamp(linear, 0.0, 1.0);
    const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    return uint8_t(std::lround(c * 255.0));
}

// One output pixel's share of the source: the texels of [start, start + length) and
// the part of each that lies inside.
struct span_t {
    uint32_t first = 0;
    // weights[k] belongs to texel first + k; together they add up to 1 but for rounding.
    std::vector<double> weights;
};

// The spans of count pixels side by side over [start, start + length).
std::vector<span_t> spans(double start, double length, uint32_t count) {
    // For start 0.5, length 3 and count 2 the step is 1.5: pixel 0 covers 0.5 to 2 and gets texels
    // 0 and 1 with weights 1/3 and 2/3, pixel 1 gets texels 2 and 3 with 2/3 and 1/3. When
    // enlarging, a pixel that lies within one texel gets a single weight of 1.
    std::vector<span_t> out(count);
    const double step = length / count;
    for (uint32_t i = 0; i < count; ++i) {
        // The last pixel ends where the rectangle does, never an ulp past it.
        const double from = start + i * step, to = i + 1 == count ? start + length : from + step;
        span_t &s = out[i];
        s.first = uint32_t(std::floor(from));
        for (uint32_t t = s.first; t < to; ++t)
            s.weights.push_back((std::min(to, t + 1.0) - std::max(from, double(t))) / step);
    }
    return out;
}

// The share of the pixel (x, y) inside a square of side size whose corners are
// rounded with radius r: 16 samples on a 4 x 4 grid.
double corner_coverage(uint32_t x, uint32_t y, uint32_t size, double r) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            // The distance past the rounded part's centre, per axis; 0 along the sides.
            const double dx = std::max({r - px, px - (size - r), 0.0});
            const double dy = std::max({r - py, py - (size - r), 0.0});
            // With size 8 and r 1, 13 of the corner pixel's 16 samples pass, which make_icon turns
            // into alpha 207.
            inside += dx * dx + dy * dy <= r * r;
        }
    return inside / 16.0;
}

}  // namespace

bool read_tga(const std::string &path, rgba_picture_t &out, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    quarn::tga_header_t header;
    // A file that did not open has the fail bit without the end-of-file bit; an empty one goes on
    // to the header check.
    if (!in.good() && !in.eof()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    if (!quarn::tga_read_header(&header, bytes.data(), bytes.size())) {
        error = "'" + path + "' is no TGA picture";
        return false;
    }
    const uint32_t width = quarn::tga_x_size(header), height = quarn::tga_y_size(header);
    // Room is made only for pixels the file holds.
    if (quarn::hbmp_pixel_size(quarn::tga_type(header)) == 0 || width == 0 || height == 0 ||
        !quarn::tga_holds_pixels(bytes.data(), bytes.size())) {
        error = "'" + path + "' is a TGA picture of a kind or state that cannot be read";
        return false;
    }
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    if (!quarn::tga_decompress_rgba(rgba.data(), bytes.data(), bytes.size())) {
        error = "'" + path + "' is a TGA picture of a kind or state that cannot be read";
        return false;
    }
    // Set only once decoding has succeeded, so a failure leaves the caller's picture as it was.
    out.width = width;
    out.height = height;
    out.rgba = std::move(rgba);
    return true;
}

bool crop_fits(const rgba_picture_t &picture, const crop_t &crop) {
    // These are the same sums spans ends its last pixel at, so no texel at or past the picture's
    // edge is read. A NaN fails the comparisons.
    return crop.width > 0 && crop.height > 0 && crop.left >= 0 && crop.top >= 0 &&
           crop.left + crop.width <= picture.width && crop.top + crop.height <= picture.height;
}

rgba_picture_t make_icon(const rgba_picture_t &picture, const crop_t &crop, uint32_t size) {
    const std::vector<span_t> columns = spans(crop.left, crop.width, size);
    const std::vector<span_t> rows = spans(crop.top, crop.height, size);
    // Across first, for the rows the crop touches; then down.
    const uint32_t first_row = rows.front().first;
    // A crop from row 10.5 to 13.5 touches rows 10 to 13, so 4 rows are kept, counted from
    // first_row.
    const uint32_t row_count = uint32_t(rows.back().first + rows.back().weights.size() - first_row);
    std::vector<double> across(size_t(row_count) * size * 3, 0.0);
    for (uint32_t r = 0; r < row_count; ++r)
        for (uint32_t i = 0; i < size; ++i) {
            double *sum = &across[(size_t(r) * size + i) * 3];
            const span_t &s = columns[i];
            for (size_t k = 0; k < s.weights.size(); ++k) {
                const uint8_t *p = picture.at(s.first + uint32_t(k), first_row + r);
                for (int c = 0; c < 3; ++c) sum[c] += s.weights[k] * to_linear(p[c]);
            }
        }
    rgba_picture_t icon;
    icon.width = icon.height = size;
    icon.rgba.resize(size_t(size) * size * 4);
    const double radius = size / 8.0;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            double sum[3] = {0, 0, 0};
            const span_t &s = rows[y];
            for (size_t k = 0; k < s.weights.size(); ++k) {
                const double *a = &across[((s.first - first_row + k) * size + x) * 3];
                for (int c = 0; c < 3; ++c) sum[c] += s.weights[k] * a[c];
            }
            uint8_t *q = &icon.rgba[(size_t(y) * size + x) * 4];
            // Colour is not multiplied by the coverage, which goes into alpha alone.
            for (int c = 0; c < 3; ++c) q[c] = from_linear(sum[c]);
            q[3] = uint8_t(std::lround(corner_coverage(x, y, size, radius) * 255.0));
        }
    return icon;
}

bool write_png(const std::string &path, const rgba_picture_t &picture, std::string &error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
        error = "cannot write '" + path + "': " + image.message;
        return false;
    }
    return true;
}

}  // namespace iconmake
