#include "qrncore/qrnutils/hbmp/png_bound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qrncore/qrnutils/hbmp/png_save.h"
#include "support/memory_file.h"

namespace quarn {
namespace {

// A 16 x 16 grey PNG of the core's writer: its image data (stored deflate blocks and
// the zlib frame) spreads over several IDAT chunks.
std::string grey_png() {
    std::vector<uint8_t> pixels(16 * 16, 77);
    hbmp_t image{};
    image.width = 16;
    image.height = 16;
    image.mip_levels = 1;
    image.type = HBMP_GREY;
    image.pixels = pixels.data();
    test::memory_file_t file;
    EXPECT_TRUE(png_simple_save(&file, &image));
    return file.bytes;
}

// The file with its header's sides and bit depth replaced (the checksum is not
// looked at).
std::string claiming(std::string png, uint32_t width, uint32_t height, uint8_t depth) {
    for (int i = 0; i < 4; ++i) {
        png[16 + size_t(i)] = char(width >> (24 - 8 * i));
        png[20 + size_t(i)] = char(height >> (24 - 8 * i));
    }
    png[24] = char(depth);
    return png;
}

// The bound lets every whole file pass and stops those whose data, unpacked at
// deflate's best, falls short of the rows the header claims, at any bit depth; a
// file cut inside its image data counts only what it holds.
TEST(png_bound, data_that_cannot_hold_the_claimed_rows_is_found) {
    const std::string png = grey_png();
    // 16 x 16 grey takes some 300 bytes of stored blocks: 300 KB unpacked at best.
    const struct {
        const char *what;
        std::string bytes;
        bool may_hold;
    } cases[] = {
        {"the whole file", png, true},
        {"claiming 256 x 256", claiming(png, 256, 256, 8), true},
        {"claiming 4096 x 4096", claiming(png, 4096, 4096, 8), false},
        {"claiming 8192 x 8192 at one bit a pixel", claiming(png, 8192, 8192, 1), false},
        {"claiming 2048 x 1024 at one bit a pixel", claiming(png, 2048, 1024, 1), true},
        {"claiming 256 x 256, cut in its second image data chunk", claiming(png, 256, 256, 8).substr(0, 60), false},
        {"its header alone", png.substr(0, 33), false},
        {"cut inside its header", png.substr(0, 28), false},
        {"no PNG", "GIF89a" + png.substr(6), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(png_data_may_hold_rows(c.bytes.data(), c.bytes.size()), c.may_hold) << c.what;
    EXPECT_FALSE(png_data_may_hold_rows(nullptr, 0));
}

}  // namespace
}  // namespace quarn
