#include "qrncore/qrnutils/hbmp/png_bound.h"

#include <cstdint>
#include <cstring>

namespace quarn {

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Signature, the IHDR chunk's length and type, its 13 bytes of data.
constexpr size_t IHDR_END = 8 + 8 + 13;
// The most bytes that deflate makes of one: a match of 258 bytes coded in two bits.
constexpr uint64_t DEFLATE_MOST_PER_BYTE = 1032;

uint32_t get_be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The bytes of the IDAT chunks, as far as the file holds them.
uint64_t image_data_bytes(const uint8_t *p, size_t size) {
    uint64_t total = 0;
    for (size_t at = sizeof PNG_SIGNATURE; size - at >= 8;) {
        const uint64_t length = get_be32(p + at);
        const uint64_t room = size - at - 8;
        if (memcmp(p + at + 4, "IDAT", 4) == 0) total += length < room ? length : room;
        if (length + 4 >= room) break;
        at += size_t(length) + 12;
    }
    return total;
}

}  // namespace

bool png_data_may_hold_rows(const void *png, size_t size) {
    const auto *p = static_cast<const uint8_t *>(png);
    if (!p || size < IHDR_END || memcmp(p, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0 || memcmp(p + 12, "IHDR", 4) != 0)
        return false;
    const uint64_t width = get_be32(p + 16), height = get_be32(p + 20), depth = p[24];
    uint64_t channels = 1;
    switch (p[25]) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;  // grey and colour-mapped: one sample a pixel
    }
    const uint64_t least = height * ((width * depth * channels + 7) / 8);
    return image_data_bytes(p, size) * DEFLATE_MOST_PER_BYTE >= least;
}

}  // namespace quarn
