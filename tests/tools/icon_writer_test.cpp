// iconmake: the icon is the picture's rectangle made square, read the right way up
// whichever row order the picture has, averaged in linear light with the texels at its
// edges in part, with transparent rounded corners; pictures that cannot be read and
// rectangles outside them are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icon.h"
#include "picture.h"
#include "qrncore/qrnutils/hbmp/tga.h"
#include "support/temp_dir.h"

namespace iconmake {
namespace {

using rgb_t = std::vector<int>;

rgb_t rgb(const rgba_picture_t &p, uint32_t x, uint32_t y) { return {p.at(x, y)[0], p.at(x, y)[1], p.at(x, y)[2]}; }

// An 8 x 4 picture of four quadrants, top left red, top right blue, bottom left
// green, bottom right white, stored as a TGA file with its last row first (the core's
// writer; texgen's pictures keep the first row first).
std::string quadrant_tga(const quarn::test::temp_dir_t &dir) {
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}};
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t *c = colours[(y >= 2) * 2 + (x >= 4)];
            pixels.insert(pixels.end(), c, c + 3);
        }
    std::string bytes(quarn::tga_compress_size(8, 4, quarn::HBMP_RGB), '\0');
    EXPECT_TRUE(quarn::tga_compress(bytes.data(), pixels.data(), 8, 4, quarn::HBMP_RGB));
    const std::string path = dir.file("quadrants.tga");
    EXPECT_TRUE(quarn::test::write_file(path, bytes));
    return path;
}

TEST(icon_writer, the_rectangle_is_made_square_the_right_way_up_with_round_corners) {
    quarn::test::temp_dir_t dir;
    rgba_picture_t picture;
    std::string error;
    ASSERT_TRUE(read_tga(quadrant_tga(dir), picture, error)) << error;
    ASSERT_EQ(picture.width, 8u);
    ASSERT_EQ(picture.height, 4u);

    // The whole picture, twice as wide as tall, squeezed into 32 x 32.
    const rgba_picture_t icon = make_icon(picture, {0, 0, 8, 4}, 32);
    ASSERT_EQ(icon.width, 32u);
    ASSERT_EQ(icon.height, 32u);
    EXPECT_EQ(rgb(icon, 8, 8), (rgb_t{255, 0, 0}));
    EXPECT_EQ(rgb(icon, 23, 8), (rgb_t{0, 0, 255}));
    EXPECT_EQ(rgb(icon, 8, 23), (rgb_t{0, 255, 0}));
    EXPECT_EQ(rgb(icon, 23, 23), (rgb_t{255, 255, 255}));
    // Corners of radius 4: the corner pixel is outside, its neighbour along the edge
    // in part, the middle of an edge and the centre wholly in.
    for (const auto &[x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) EXPECT_EQ(icon.at(x, y)[3], 0);
    EXPECT_GT(icon.at(1, 0)[3], 0);
    EXPECT_LT(icon.at(1, 0)[3], 255);
    EXPECT_EQ(icon.at(16, 0)[3], 255);
    EXPECT_EQ(icon.at(0, 16)[3], 255);
    EXPECT_EQ(icon.at(16, 16)[3], 255);

    // A quadrant alone is one colour; the rectangle's left edge through the middle of
    // texels takes the right halves of them.
    const rgba_picture_t blue = make_icon(picture, {4, 0, 4, 2}, 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(rgb(blue, x, y), (rgb_t{0, 0, 255}));
    // Half red, half blue, mixed in linear light: half of each, 188 as sRGB, not 128.
    EXPECT_EQ(rgb(make_icon(picture, {3.5, 0, 1, 1}, 1), 0, 0), (rgb_t{188, 0, 188}));

    // Written and read back.
    ASSERT_TRUE(write_png(dir.file("icon.png"), icon, error)) << error;
    contactsheet::picture_t back;
    ASSERT_TRUE(contactsheet::read_png(dir.file("icon.png"), back, error)) << error;
    EXPECT_EQ(back.width, 32u);
    EXPECT_EQ(std::vector<int>(back.at(23, 8), back.at(23, 8) + 3), (rgb_t{0, 0, 255}));
}

TEST(icon_writer, what_cannot_be_read_or_cut_is_refused) {
    quarn::test::temp_dir_t dir;
    rgba_picture_t picture;
    std::string error;
    ASSERT_TRUE(quarn::test::write_file(dir.file("short.tga"), "not a picture"));
    EXPECT_FALSE(read_tga(dir.file("short.tga"), picture, error));
    EXPECT_NE(error.find("short.tga"), std::string::npos) << error;
    EXPECT_FALSE(read_tga(dir.file("missing.tga"), picture, error));

    ASSERT_TRUE(read_tga(quadrant_tga(dir), picture, error)) << error;
    const struct {
        crop_t crop;
        bool fits;
    } cases[] = {
        {{0, 0, 8, 4}, true},   {{7.5, 3.5, 0.5, 0.5}, true}, {{0, 0, 0, 4}, false}, {{0, 0, 8, -1}, false},
        {{-1, 0, 4, 4}, false}, {{4, 0, 4.5, 4}, false},      {{0, 1, 8, 4}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(crop_fits(picture, c.crop), c.fits)
            << c.crop.left << " " << c.crop.top << " " << c.crop.width << " " << c.crop.height;
}

}  // namespace
}  // namespace iconmake
