/*
 * Exercises the TGA reader and writer against small images built byte by byte in memory. The cases
 * start from header(), append ID, map and pixel bytes with cat(), and compare whole output buffers
 * with literal values. Two tables, one of readable images and one of damaged ones, feed both the
 * decoding tests and the test of tga_holds_pixels, so a new row is checked by both. Refusals are
 * matched by a part of the logged message as well as by the return value.
 */
#include "qrncore/qrnutils/hbmp/tga.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/memory_file.h"
#include "support/message_capture.h"

namespace quarn {
namespace {

using bytes_t = std::vector<uint8_t>;

// An 18-byte header; the ID field, colour map and pixel data are appended by the cases.
bytes_t header(uint8_t image_type, uint16_t w, uint16_t h, uint8_t depth, uint8_t id_length = 0,
               uint8_t map_type = 0, uint16_t map_length = 0, uint8_t map_bits = 0) {
    // Two-byte fields go low byte first: a width of 0x1234 is stored as 0x34, 0x12 at offsets 12
    // and 13. The last byte, offset 17, is the descriptor; it stays 0 here, and cases that need
    // another row order overwrite it.
    return {id_length, map_type,        image_type,   0, 0, uint8_t(map_length), uint8_t(map_length >> 8), map_bits,
            0,         0,               0,            0, uint8_t(w),          uint8_t(w >> 8),          uint8_t(h),
            uint8_t(h >> 8), depth, 0};
}

bytes_t cat(bytes_t a, const bytes_t &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Decodes into a destination of exactly width * height pixels of the image's format,
// so that a write past it is caught.
bool decode(const bytes_t &file, bytes_t *out) {
    // With no readable header there is no size to allocate for, so the decoder gets a null
    // destination and has to refuse before it writes. Otherwise the buffer is filled with 0xEE, so
    // that a pixel left unwritten shows up in the comparison.
    tga_header_t h;
    if (!tga_read_header(&h, file.data(), file.size())) return tga_decompress(nullptr, file.data(), file.size());
    out->assign(size_t(tga_x_size(h)) * tga_y_size(h) * hbmp_pixel_size(tga_type(h)), 0xEE);
    return tga_decompress(out->data(), file.data(), file.size());
}

TEST(tga_read, header_fields_and_formats) {
    tga_header_t h;
    // The two bytes of each size differ, so a reader that swapped them would give 0x3412 and
    // 0x0201.
    bytes_t bytes = header(2, 0x1234, 0x0102, 32);
    ASSERT_TRUE(tga_read_header(&h, bytes.data(), bytes.size()));
    EXPECT_EQ(tga_x_size(h), 0x1234u);
    EXPECT_EQ(tga_y_size(h), 0x0102u);
    // 17 bytes is one short of a full header.
    EXPECT_FALSE(tga_read_header(&h, bytes.data(), 17));

    struct row_t {
        uint8_t depth, map_type, map_bits;
        hbmp_type_t type;
    };
    // Only depth, map type and map entry bits change between rows; the image type stays 2 from the
    // header read above. At 8 bits the map decides: none gives grey, 24-bit entries give BGR,
    // 32-bit entries BGRA. At 32 bits the map's 24 does not matter.
    const row_t rows[] = {{24, 0, 0, HBMP_BGR},  {32, 1, 24, HBMP_BGRA}, {8, 0, 0, HBMP_GREY},
                          {8, 1, 24, HBMP_BGR},  {8, 1, 32, HBMP_BGRA},  {8, 1, 16, HBMP_NONE},
                          {16, 0, 0, HBMP_NONE}, {15, 0, 0, HBMP_NONE}};
    for (const row_t &r : rows) {
        h.pixel_depth = r.depth;
        h.colour_map_type = r.map_type;
        h.colour_map_entry_bits = r.map_bits;
        EXPECT_EQ(tga_type(h), r.type) << int(r.depth) << "/" << int(r.map_bits);
    }
}

struct readable_t {
    const char *what;
    bytes_t file;
    hbmp_type_t type;
    bytes_t pixels;  // in the file's byte and row order
};

// An image of each type tga_decompress reads.
std::vector<readable_t> readable_images() {
    return {
        {"1: mapped, with an ID field",
         cat(header(1, 2, 1, 8, 2, 1, 2, 24), {'i', 'd', 1, 2, 3, 4, 5, 6, /*pixels*/ 1, 0}), HBMP_BGR,
         {4, 5, 6, 1, 2, 3}},
        {"2: 24 bits", cat(header(2, 2, 1, 24), {1, 2, 3, 4, 5, 6}), HBMP_BGR, {1, 2, 3, 4, 5, 6}},
        {"2: 32 bits behind an unused colour map", cat(header(2, 1, 2, 32, 0, 1, 1, 16), {9, 9, 1, 2, 3, 4, 5, 6, 7, 8}),
         HBMP_BGRA, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"3: grey", cat(header(3, 3, 1, 8), {7, 8, 9}), HBMP_GREY, {7, 8, 9}},
        {"9: run-length indices into a 32-bit map",
         cat(header(9, 4, 1, 8, 0, 1, 2, 32), {1, 2, 3, 4, 5, 6, 7, 8, /*run*/ 0x82, 1, /*literal*/ 0x00, 0}),
         HBMP_BGRA, {5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 1, 2, 3, 4}},
        {"10: run-length colour, across rows",
         cat(header(10, 2, 2, 24), {/*literal*/ 0x01, 1, 2, 3, 4, 5, 6, /*run*/ 0x81, 7, 8, 9}), HBMP_BGR,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9}},
    };
}

TEST(tga_read, the_five_image_types) {
    for (const readable_t &r : readable_images()) {
        tga_header_t h;
        ASSERT_TRUE(tga_read_header(&h, r.file.data(), r.file.size()));
        EXPECT_EQ(tga_type(h), r.type) << r.what;
        bytes_t out;
        EXPECT_TRUE(decode(r.file, &out)) << r.what;
        EXPECT_EQ(out, r.pixels) << r.what;
    }
}

// The message is a fragment, not the full text. The tga_holds_pixels test also sorts on it: a
// fragment with "beyond" in it marks a bad colour index, so keep that word out of other kinds of
// damage.
struct damaged_t {
    const char *what;
    bytes_t file;
    const char *message;
};

// Images tga_decompress refuses, with what it says.
std::vector<damaged_t> damaged_images() {
    return {
        {"16-bit true colour", cat(header(2, 1, 1, 16), {0, 0}), "not supported"},
        {"run-length grey", cat(header(11, 1, 1, 8), {0x80, 1}), "not supported"},
        {"mapped without a map", cat(header(1, 1, 1, 8), {0}), "not supported"},
        {"grey with a colour map", cat(header(3, 1, 1, 8, 0, 1, 1, 24), {1, 2, 3, 0}), "not supported"},
        {"24-bit indices", cat(header(1, 1, 1, 24, 0, 1, 1, 24), {1, 2, 3, 0, 0, 0}), "not supported"},
        {"no image type", header(0, 1, 1, 24), "not supported"},
        {"short header", bytes_t(17, 0), "hold no header"},
        {"ID field past the end", header(2, 1, 1, 24, 200), "ends before"},
        {"colour map past the end", cat(header(1, 1, 1, 8, 0, 1, 3, 24), {1, 2, 3}), "ends before"},
        {"pixels short", cat(header(2, 2, 2, 24), bytes_t(11, 1)), "ends before"},
        {"mapped pixels short", cat(header(1, 3, 1, 8, 0, 1, 1, 24), {1, 2, 3, 0, 0}), "ends before"},
        {"index beyond the map", cat(header(1, 2, 1, 8, 0, 1, 2, 24), {1, 2, 3, 4, 5, 6, 0, 2}), "beyond the 2"},
        {"run index beyond the map", cat(header(9, 2, 1, 8, 0, 1, 1, 24), {1, 2, 3, 0x81, 1}), "beyond the 1"},
        {"run past the last pixel", cat(header(10, 2, 1, 24), {0x82, 1, 2, 3}), "passes the last of 2"},
        {"literal past the last pixel",
         cat(header(10, 2, 1, 24), {0x00, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}), "passes the last of 2"},
        {"run without its pixel", cat(header(10, 2, 1, 24), {0x81, 1, 2}), "ends before"},
        {"literal cut short", cat(header(10, 2, 1, 32), {0x01, 1, 2, 3, 4, 5}), "ends before"},
        {"no packet left", cat(header(10, 2, 1, 24), {0x80, 1, 2, 3}), "ends before"},
    };
}

TEST(tga_read, unsupported_and_damaged_images_are_refused_within_bounds) {
    for (const damaged_t &r : damaged_images()) {
        // A fresh capture for each row keeps an earlier row's message from satisfying this one.
        test::message_capture_t log;
        bytes_t out;
        EXPECT_FALSE(decode(r.file, &out)) << r.what;
        EXPECT_TRUE(log.contains(r.message)) << r.what << ": " << (log.entries().empty() ? "" : log.entries()[0].text);
    }
}

// The walk before room is made agrees with the decoding on every image whose data is
// whole or not; colour indices are left to the decoding. A run-length image as long
// as tga_least_size asks whose packets are all single pixels ends long before its
// last pixel: its header lies about its size, and the walk finds it.
TEST(tga_read, holds_pixels_finds_data_that_ends_early_without_decoding) {
    for (const readable_t &r : readable_images()) EXPECT_TRUE(tga_holds_pixels(r.file.data(), r.file.size())) << r.what;
    for (const damaged_t &r : damaged_images()) {
        test::message_capture_t log;
        // Bad indices are the one kind of damage in the table that the walk lets through, so for
        // those rows true is expected and no message is looked for.
        const bool index_fault = std::string(r.message).find("beyond") != std::string::npos;
        EXPECT_EQ(tga_holds_pixels(r.file.data(), r.file.size()), index_fault) << r.what;
        if (!index_fault) {
            EXPECT_TRUE(log.contains(r.message)) << r.what;
        }
    }
    // Each packet added below is 5 bytes for one pixel, so 65536 pixels would need 327680 bytes of
    // packets. The loop stops at the least size, and the walk must run out of data.
    bytes_t lying = header(10, 256, 256, 32);
    tga_header_t h;
    ASSERT_TRUE(tga_read_header(&h, lying.data(), lying.size()));
    while (lying.size() < tga_least_size(h)) lying.insert(lying.end(), {0x00, 1, 2, 3, 4});
    test::message_capture_t log;
    EXPECT_FALSE(tga_holds_pixels(lying.data(), lying.size()));
    EXPECT_TRUE(log.contains("ends before its pixels do"));
    EXPECT_TRUE(tga_holds_pixels(header(10, 0, 9, 24).data(), 18)) << "no pixels, nothing to hold";
}

// RGBA with the top row first from every kind, written over every byte of a
// destination of exactly width x height x 4.
TEST(tga_read, rgba_comes_top_row_first_whatever_the_origin) {
    // Takes the file by value and replaces the whole descriptor byte, leaving the table's other
    // images with the default bottom origin.
    const auto top_first = [](bytes_t file) {
        file[17] = TGA_TOP_ORIGIN;
        return file;
    };
    // In the first row 1,2,3 is the bottom pixel, so the output starts with 4,5,6 turned to 6,5,4.
    // Alpha is 255 where the file has none, and grey is repeated into all three colours.
    const struct {
        const char *what;
        bytes_t file;
        bytes_t rgba;
    } rows[] = {
        // One column of two pixels, the bottom one stored first.
        {"24 bits", cat(header(2, 1, 2, 24), {1, 2, 3, 4, 5, 6}), {6, 5, 4, 255, 3, 2, 1, 255}},
        {"32 bits, top first", top_first(cat(header(2, 1, 2, 32), {1, 2, 3, 4, 5, 6, 7, 8})),
         {3, 2, 1, 4, 7, 6, 5, 8}},
        {"grey", cat(header(3, 1, 2, 8), {7, 9}), {9, 9, 9, 255, 7, 7, 7, 255}},
        {"run-length indices into a 32-bit map", cat(header(9, 1, 2, 8, 0, 1, 2, 32), {1, 2, 3, 4, 5, 6, 7, 8, 0x81, 1}),
         {7, 6, 5, 8, 7, 6, 5, 8}},
        {"run-length colour, 2 x 2", cat(header(10, 2, 2, 24), {0x01, 1, 2, 3, 4, 5, 6, 0x81, 7, 8, 9}),
         {9, 8, 7, 255, 9, 8, 7, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
    };
    for (const auto &r : rows) {
        bytes_t out(r.rgba.size(), 0xEE);
        EXPECT_TRUE(tga_decompress_rgba(out.data(), r.file.data(), r.file.size())) << r.what;
        EXPECT_EQ(out, r.rgba) << r.what;
    }
    test::message_capture_t log;
    bytes_t out(4, 0xEE);
    // 0x81 is a run of two for an image of one pixel, and the destination has room for just that
    // one.
    const bytes_t run_past = cat(header(10, 1, 1, 24), {0x81, 1, 2, 3});
    EXPECT_FALSE(tga_decompress_rgba(out.data(), run_past.data(), run_past.size()));
    EXPECT_TRUE(log.contains("passes the last of 1"));
}

TEST(tga_read, zero_sized_images_have_nothing_to_read) {
    for (uint8_t type : {2, 3, 10}) {
        // Grey needs 8 bits to be a supported format; the two colour types use 24.
        const uint8_t depth = type == 3 ? 8 : 24;
        bytes_t out;
        EXPECT_TRUE(decode(header(type, 0, 0xFF00, depth), &out)) << int(type);
        EXPECT_TRUE(out.empty());
        // No pixels, no destination needed.
        bytes_t file = header(type, 7, 0, depth);
        EXPECT_TRUE(tga_decompress(nullptr, file.data(), file.size()));
    }
}

// 2 x 2 RGB(A): rows (r, g, b[, a]) = 1.., 11.., then 21.., 31...
bytes_t rgb_pixels(uint32_t bpp) {
    bytes_t px;
    for (uint8_t p = 0; p < 4; ++p)
        for (uint8_t c = 0; c < bpp; ++c) px.push_back(uint8_t(p * 10 + c + 1));
    return px;
}

TEST(tga_compress, true_colour_bottom_row_first) {
    bytes_t px3 = rgb_pixels(3), px4 = rgb_pixels(4);
    EXPECT_EQ(tga_compress_size(2, 2, HBMP_RGB), 18u + 12);
    bytes_t out(tga_compress_size(2, 2, HBMP_RGB));
    ASSERT_TRUE(tga_compress(out.data(), px3.data(), 2, 2, HBMP_RGB));
    // The lower row (21.., 31..) comes first and each pixel turns from RGB to BGR. The descriptor
    // is 0 here, and also in the 32-bit case below.
    EXPECT_EQ(out, cat(header(2, 2, 2, 24), {23, 22, 21, 33, 32, 31, 3, 2, 1, 13, 12, 11}));

    out.assign(tga_compress_size(2, 2, HBMP_RGBA), 0);
    ASSERT_TRUE(tga_compress(out.data(), px4.data(), 2, 2, HBMP_RGBA));
    EXPECT_EQ(out, cat(header(2, 2, 2, 32), {23, 22, 21, 24, 33, 32, 31, 34, 3, 2, 1, 4, 13, 12, 11, 14}));

    // What was compressed reads back in the file's order.
    bytes_t back;
    ASSERT_TRUE(decode(out, &back));
    EXPECT_EQ(back, bytes_t(out.begin() + 18, out.end()));

    test::message_capture_t log;
    EXPECT_EQ(tga_compress_size(2, 2, HBMP_GREY), 0u);
    EXPECT_FALSE(tga_compress(out.data(), px4.data(), 2, 2, HBMP_BGRA));
    // 70000 does not fit the header's 16-bit width. The output buffer holds just 34 bytes, so the
    // refusal has to come before any pixel is written.
    EXPECT_FALSE(tga_compress(out.data(), px4.data(), 70000, 1, HBMP_RGB));
    EXPECT_TRUE(log.contains("too large for a TGA header"));
}

TEST(tga_write, writes_top_row_first_and_leaves_the_pixels_as_they_were) {
    struct row_t {
        hbmp_type_t type;
        uint32_t bpp;
        uint8_t descriptor;
    };
    // Unlike tga_compress, the descriptor is set: 0x20 marks the top row as first, and 0x28 adds
    // the 8 alpha bits of a 32-bit pixel.
    for (const row_t &r : {row_t{HBMP_RGB, 3, 0x20}, row_t{HBMP_RGBA, 4, 0x28}}) {
        bytes_t px = rgb_pixels(r.bpp);
        const bytes_t before = px;
        test::memory_file_t file;
        ASSERT_TRUE(tga_write(file, px.data(), 2, 2, r.type));
        EXPECT_EQ(px, before);
        bytes_t expected = header(2, 2, 2, uint8_t(r.bpp * 8));
        expected[17] = r.descriptor;
        // The rows keep their order, so only red and blue trade places.
        for (size_t i = 0; i < 4; ++i) {
            const uint8_t *p = before.data() + i * r.bpp;
            expected.insert(expected.end(), {p[2], p[1], p[0]});
            if (r.bpp == 4) expected.push_back(p[3]);
        }
        EXPECT_EQ(file.bytes, std::string(expected.begin(), expected.end()));

        // A failed pixel write still turns the caller's pixels back.
        test::memory_file_t cut;
        // The limit lies two bytes past the 18-byte header, so the failure falls in the pixel
        // data.
        cut.write_limit = 20;
        EXPECT_FALSE(tga_write(cut, px.data(), 2, 2, r.type));
        EXPECT_EQ(px, before);
    }
    test::message_capture_t log;
    bytes_t px = rgb_pixels(4);
    test::memory_file_t file;
    EXPECT_FALSE(tga_write(file, px.data(), 2, 2, HBMP_BGRA));
    // 65536 is one more than a 16-bit height can hold. The final check shows that neither refused
    // call left a header behind.
    EXPECT_FALSE(tga_write(file, px.data(), 1, 65536, HBMP_RGB));
    EXPECT_EQ(file.bytes, "");
}

}  // namespace
}  // namespace quarn
