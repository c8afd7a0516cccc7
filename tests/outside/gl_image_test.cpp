// The renderer's texture reader: TGA and PNG files to RGBA with the top row first, and
// files whose headers claim more pixels than the renderer takes or their bodies can
// hold, refused before any room is made for those pixels (an 8 KB PNG or a 2.6 MB
// run-length TGA claiming 8192 x 8192 would otherwise cost half a gigabyte, cleared,
// and seconds per texture).
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "outside/gl/gl_image.h"
#include "qrncore/numerics/crc.h"
#include "qrncore/system/host_alloc.h"

namespace quarn::test {
namespace {

using gl::gl_image_read;
using gl::gl_image_t;

// The largest block asked of the host's vector allocation while one is alive.
class largest_block_t {
public:
    largest_block_t() {
        s_largest = 0;
        s_before = qrncore_system_new_vector;
        qrncore_system_new_vector = &counted;
    }
    ~largest_block_t() { qrncore_system_new_vector = s_before; }
    largest_block_t(const largest_block_t &) = delete;
    largest_block_t &operator=(const largest_block_t &) = delete;
    size_t largest() const { return s_largest; }

private:
    static void *counted(size_t bytes) {
        if (bytes > s_largest) s_largest = bytes;
        return s_before(bytes);
    }
    static inline host_new_t s_before = nullptr;
    static inline size_t s_largest = 0;
};

using bytes_t = std::vector<uint8_t>;

// A TGA file: the 18-byte header (no ID field; a colour map of map_length entries of
// map_bits when given), then the body as it is.
bytes_t tga(uint8_t type, uint32_t width, uint32_t height, uint8_t depth, const bytes_t &body, uint8_t descriptor = 0,
            uint16_t map_length = 0, uint8_t map_bits = 0) {
    bytes_t f(18, 0);
    f[1] = map_length ? 1 : 0;
    f[2] = type;
    f[5] = uint8_t(map_length), f[6] = uint8_t(map_length >> 8);
    f[7] = map_bits;
    f[12] = uint8_t(width), f[13] = uint8_t(width >> 8);
    f[14] = uint8_t(height), f[15] = uint8_t(height >> 8);
    f[16] = depth;
    f[17] = descriptor;
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// A PNG file of the RGBA pixels, through libpng.
bytes_t png(uint32_t width, uint32_t height, const bytes_t &rgba) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr));
    bytes_t f(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, f.data(), &size, 0, rgba.data(), 0, nullptr));
    f.resize(size);
    return f;
}

// The same file with other sides in its header (whose checksum is made anew), so that
// libpng takes the header and only the body is too short.
bytes_t png_claiming(bytes_t f, uint32_t width, uint32_t height) {
    const auto put_be32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    put_be32(16, width);
    put_be32(20, height);
    put_be32(29, crc32(f.data() + 12, 17));  // over the chunk's type and data
    return f;
}

// A 1-bit grey PNG claiming width x height whose image data is data_bytes of a zlib
// stream that ends early: one stored block of 65535 bytes announced, rows of zeros
// given up to data_bytes. Its chunks' checksums are right, so libpng takes its header.
bytes_t lying_png(uint32_t width, uint32_t height, size_t data_bytes) {
    const auto be32 = [](uint32_t v) {
        return bytes_t{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    };
    bytes_t f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const auto chunk = [&](const char *type, const bytes_t &data) {
        bytes_t body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        for (const bytes_t &part : {be32(uint32_t(data.size())), body, be32(crc32(body.data(), uint32_t(body.size())))})
            f.insert(f.end(), part.begin(), part.end());
    };
    bytes_t header = be32(width);
    for (const bytes_t &part : {be32(height), bytes_t{1, 0, 0, 0, 0}}) header.insert(header.end(), part.begin(), part.end());
    chunk("IHDR", header);
    bytes_t data = {0x78, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    data.resize(data_bytes, 0);
    chunk("IDAT", data);
    chunk("IEND", {});
    return f;
}

// A run-length TGA claiming side x side at 32 bits, as long as the fewest bytes such
// an image can have (every packet a run of 128), whose packets are all single
// literal pixels: its data ends at a 128th of its pixels.
bytes_t lying_tga(uint32_t side) {
    bytes_t f = tga(10, side, side, 32, {});
    const size_t least = 18 + size_t(side) * side / 128 * 5;
    f.reserve(least);
    while (f.size() < least) f.insert(f.end(), {0x00, 10, 20, 30, 255});
    return f;
}

gl_image_t read(const bytes_t &f, bool &ok, std::string &why, uint32_t max_side = gl::GL_IMAGE_MAX_SIDE) {
    gl_image_t image;
    const char *reason = "";
    ok = gl_image_read(f.data(), f.size(), &image, &reason, max_side);
    why = reason;
    return image;
}

TEST(gl_image, tga_and_png_files_read_to_rgba_with_the_top_row_first) {
    // One column of two pixels: red on top, blue below.
    const bytes_t rgba = {255, 0, 0, 255, 0, 0, 255, 128};
    const struct {
        const char *what;
        bytes_t file;
        bytes_t want;
    } cases[] = {
        // Rows stored bottom first (B, G, R): blue, then red.
        {"24-bit TGA", tga(2, 1, 2, 24, {255, 0, 0, 0, 0, 255}), {255, 0, 0, 255, 0, 0, 255, 255}},
        {"32-bit TGA, top first", tga(2, 1, 2, 32, {0, 0, 255, 255, 255, 0, 0, 128}, 0x20), rgba},
        {"run-length TGA", tga(10, 1, 2, 24, {0x81, 7, 8, 9}), {9, 8, 7, 255, 9, 8, 7, 255}},
        {"grey TGA", tga(3, 1, 2, 8, {77, 66}), {66, 66, 66, 255, 77, 77, 77, 255}},
        {"PNG", png(1, 2, rgba), rgba},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        std::string why;
        const gl_image_t image = read(c.file, ok, why);
        ASSERT_TRUE(ok) << why;
        EXPECT_EQ(image.width, 1u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(bytes_t(image.rgba.get_data(), image.rgba.get_data() + image.rgba.get_count()), c.want);
    }
}

// Headers that claim sides past what the renderer takes, or that the body cannot hold,
// are refused before room is made for the pixels, and the largest block asked for
// stays small; a large image whose body does hold its pixels (one colour, packed as
// tightly as the formats allow) still reads.
TEST(gl_image, files_claiming_more_pixels_than_they_hold_are_refused_before_room_is_made) {
    const bytes_t one_pixel = {10, 20, 30, 255};
    bytes_t cut_png = png(4, 4, bytes_t(64, 200));
    cut_png.resize(cut_png.size() - 16);
    const char *const too_large = "larger than the renderer takes";
    const struct {
        const char *what;
        bytes_t file;
        const char *why;
        uint32_t max_side;
    } refused[] = {
        {"8 KB 1-bit PNG of 8192 x 8192", lying_png(8192, 8192, 8200), too_large, gl::GL_IMAGE_MAX_SIDE},
        {"2.6 MB run-length TGA of 8192 x 8192", lying_tga(8192), too_large, gl::GL_IMAGE_MAX_SIDE},
        {"82-byte TGA of 8192 x 8192", tga(2, 8192, 8192, 32, bytes_t(64, 7)), too_large, gl::GL_IMAGE_MAX_SIDE},
        {"PNG of 4097 x 1", png_claiming(png(1, 1, one_pixel), 4097, 1), too_large, gl::GL_IMAGE_MAX_SIDE},
        {"TGA of 4097 x 1, whatever the driver takes", tga(2, 4097, 1, 24, bytes_t(4097 * 3, 0)), too_large, 16384},
        {"PNG of 2 x 2 on a driver of 1 x 1", png(2, 2, bytes_t(16, 9)), too_large, 1},
        // Within the sides: the data is measured before room is made.
        {"run-length TGA of 4096 x 4096 whose packets end early", lying_tga(4096), "too short for its size",
         gl::GL_IMAGE_MAX_SIDE},
        {"82-byte TGA of 4096 x 4096", tga(2, 4096, 4096, 32, bytes_t(64, 7)), "too short for its size",
         gl::GL_IMAGE_MAX_SIDE},
        {"colour-mapped TGA whose map is cut", tga(1, 2, 1, 8, bytes_t(10, 0), 0, 256, 24), "too short for its size",
         gl::GL_IMAGE_MAX_SIDE},
        {"PNG of 4096 x 4096", png_claiming(png(1, 1, one_pixel), 4096, 4096), "too short for its size",
         gl::GL_IMAGE_MAX_SIDE},
        // Damaged past a header that fits: no half image is left.
        {"PNG cut in its image data", cut_png, "it is a damaged PNG file", gl::GL_IMAGE_MAX_SIDE},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        largest_block_t blocks;
        bool ok = true;
        std::string why;
        const gl_image_t image = read(c.file, ok, why, c.max_side);
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_LT(blocks.largest(), size_t(1) << 16) << "no room is made for the claimed pixels";
        EXPECT_EQ(image.width, 0u);
        EXPECT_TRUE(image.rgba.is_empty());
    }
    // A 1-bit PNG within the sides whose 8 KB could unpack to its rows: room is made
    // for exactly its pixels (not cleared, so only what is decoded is touched), and
    // decoding stops where the data ends.
    {
        largest_block_t blocks;
        bool ok = true;
        std::string why;
        const gl_image_t image = read(lying_png(4096, 4096, 8200), ok, why);
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find("it is a damaged PNG file"), std::string::npos) << why;
        EXPECT_EQ(blocks.largest(), size_t(4096) * 4096 * 4);
        EXPECT_TRUE(image.rgba.is_empty());
    }
    const uint32_t side = 512;
    bytes_t packed;
    for (uint32_t i = 0; i < side * side / 128; ++i) packed.insert(packed.end(), {0xFF, 30, 20, 10, 255});
    bytes_t plain;
    for (uint32_t i = 0; i < side * side; ++i) plain.insert(plain.end(), one_pixel.begin(), one_pixel.end());
    const struct {
        const char *what;
        bytes_t file;
    } whole[] = {{"run-length TGA", tga(10, side, side, 32, packed)}, {"PNG", png(side, side, plain)}};
    for (const auto &c : whole) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        std::string why;
        const gl_image_t image = read(c.file, ok, why);
        ASSERT_TRUE(ok) << why;
        ASSERT_EQ(image.rgba.get_count(), side * side * 4);
        EXPECT_EQ(bytes_t(image.rgba.get_data() + 4 * (side * side - 1), image.rgba.get_data() + 4 * side * side),
                  one_pixel);
    }
}

}  // namespace
}  // namespace quarn::test
