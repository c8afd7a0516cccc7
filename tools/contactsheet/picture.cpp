/*
 * Moves RGB pictures between PNG data and memory through libpng's simplified interface, and
 * reduces them by averaging blocks. Reading from a path loads the whole file and hands its bytes
 * to read_png_bytes, which checks the declared size before making room for pixels. A failed read
 * leaves the caller's picture as it was and puts the reason in error.
 */
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "qrncore/qrnutils/hbmp/png_bound.h"

namespace contactsheet {

picture_t::picture_t(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) : width(w), height(h) {
    // Widening w first keeps the product out of 32 bits: a sheet of 65535 x 65535 would need about
    // 12.9 billion bytes.
    rgb.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
}

// Coordinates are not checked: x must be below width and y below height. An x equal to width would
// land on the first pixel of the next row.
void picture_t::set(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t *p = at(x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

namespace {

// libpng's simplified reader, whose state lives in the image record: it keeps no
// jump buffer of ours, and png_image_free releases whatever a failed step left.
class png_reader_t {
public:
    png_reader_t() {
        // libpng refuses an image record whose version is not set before reading begins.
        m_image.version = PNG_IMAGE_VERSION;
        m_image.opaque = nullptr;
    }
    ~png_reader_t() { png_image_free(&m_image); }
    // A copy would share the opaque state, and both destructors would then free it.
    png_reader_t(const png_reader_t &) = delete;
    png_reader_t &operator=(const png_reader_t &) = delete;
    png_image &image() { return m_image; }

private:
    png_image m_image{};
};

}  // namespace

bool read_png_bytes(const std::string &bytes, const std::string &name, picture_t &out, std::string &error) {
    png_reader_t reader;
    png_image &image = reader.image();
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = "'" + name + "' is no PNG picture (" + image.message + ")";
        return false;
    }
    // Bounds the allocation below: at the largest sides, 16384 x 16384 x 3 is 805306368 bytes.
    if (image.width == 0 || image.height == 0 || image.width > PICTURE_SIDE_MAX || image.height > PICTURE_SIDE_MAX) {
        error = "'" + name + "' is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels: a side must be 1 to " + std::to_string(PICTURE_SIDE_MAX);
        return false;
    }
    // Room is made only for rows the file's data can hold.
    if (!quarn::png_data_may_hold_rows(bytes.data(), bytes.size())) {
        error = "'" + name + "' is damaged: its data cannot hold " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " pixels";
        return false;
    }
    // Must be set between the two read steps: the first fills in the file's own format, the second
    // converts to the one asked for here. RGB takes the 3 bytes a pixel that picture_t holds.
    image.format = PNG_FORMAT_RGB;
    picture_t picture(image.width, image.height);
    // A black background under any alpha, so that nothing depends on memory.
    png_color black{0, 0, 0};
    // Alpha is blended onto the background, so a fully transparent pixel comes out black. A row
    // stride of 0 means rows packed without padding, top row first, as at() expects.
    if (!png_image_finish_read(&image, &black, picture.rgb.data(), 0, nullptr)) {
        error = "'" + name + "' does not read whole (" + image.message + ")";
        return false;
    }
    out = std::move(picture);
    return true;
}

bool read_png(const std::string &path, picture_t &out, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "'" + path + "' cannot be opened";
        return false;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "'" + path + "' cannot be read";
        return false;
    }
    return read_png_bytes(bytes, path, out, error);
}

bool write_png(const std::string &path, const picture_t &picture, std::string &error) {
    // libpng gets a bare pointer and trusts the sides, so a buffer shorter than they imply would
    // be read past its end.
    if (picture.empty() || picture.rgb.size() != size_t(picture.width) * picture.height * 3) {
        error = "'" + path + "': a picture without pixels is not written";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
    if (!written) error = "'" + path + "' is not written (" + image.message + ")";
    png_image_free(&image);
    return written;
}

picture_t shrink(const picture_t &picture, uint32_t factor) {
    if (factor <= 1 || picture.empty()) return picture;
    // A larger factor gives 1 x 1 as well, and block ends stay far from overflowing.
    factor = std::min(factor, PICTURE_SIDE_MAX);
    // Rounds up so that edge pixels are kept: width 10 at factor 4 gives 3 columns, the last
    // averaging source columns 8 and 9.
    const uint32_t w = (picture.width + factor - 1) / factor, h = (picture.height + factor - 1) / factor;
    picture_t out(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t sum[3] = {0, 0, 0}, count = 0;
            // The block is cut at the picture's edge. As the output sides were rounded up, each
            // block still starts inside the picture, so count is at least 1 for the division.
            for (uint32_t sy = y * factor; sy < std::min(picture.height, (y + 1) * factor); ++sy)
                for (uint32_t sx = x * factor; sx < std::min(picture.width, (x + 1) * factor); ++sx) {
                    const uint8_t *p = picture.at(sx, sy);
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    ++count;
                }
            uint8_t *o = out.at(x, y);
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) /
            // 4 = 3 for a mean of 2.5.
            for (int c = 0; c < 3; ++c) o[c] = uint8_t((sum[c] + count / 2) / count);
        }
    return out;
}

}  // namespace contactsheet
