// Feeds arbitrary bytes to the TGA reader. The image and the destination are copies
// of exactly their sizes, so any read or write outside them is caught. The walk that
// readers ask before they make room must agree with the decoding: data that does not
// hold its pixels never decodes, and room is made only for data that does, so a
// header's claims cost nothing. The RGBA decoding must give the same pixels as the
// plain one, widened and with the top row first.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qrncore/qrnutils/hbmp/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    quarn::tga_header_t h;
    if (!quarn::tga_read_header(&h, image.data(), image.size())) {
        if (quarn::tga_holds_pixels(image.data(), image.size()) ||
            quarn::tga_decompress(nullptr, image.data(), image.size()))
            abort();
        return 0;
    }
    const uint32_t w = quarn::tga_x_size(h), hgt = quarn::tga_y_size(h);
    const uint32_t bpp = quarn::hbmp_pixel_size(quarn::tga_type(h));
    const size_t count = size_t(w) * hgt;
    if (!quarn::tga_holds_pixels(image.data(), image.size())) {
        // Tried within a bounded destination: headers may claim gigabytes.
        if (count * bpp <= (size_t(1) << 20)) {
            std::vector<uint8_t> pixels(count * bpp);
            if (quarn::tga_decompress(pixels.data(), image.data(), image.size())) abort();
        }
        return 0;
    }
    // The data holds every pixel: at most 128 a byte, so the room is bounded by the input.
    if (bpp == 0 && count > 0) abort();
    std::vector<uint8_t> pixels(count * bpp), rgba(count * 4);
    const bool plain = quarn::tga_decompress(pixels.data(), image.data(), image.size());
    if (plain != quarn::tga_decompress_rgba(rgba.data(), image.data(), image.size())) abort();
    if (!plain) return 0;
    const bool top_first = (h.descriptor & quarn::TGA_TOP_ORIGIN) != 0;
    for (uint32_t y = 0; y < hgt; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t *in = &pixels[(size_t(top_first ? y : hgt - 1 - y) * w + x) * bpp];
            const uint8_t *out = &rgba[(size_t(y) * w + x) * 4];
            const uint8_t want[4] = {bpp == 1 ? in[0] : in[2], bpp == 1 ? in[0] : in[1], in[0],
                                     bpp == 4 ? in[3] : uint8_t(255)};
            for (int c = 0; c < 4; ++c)
                if (out[c] != want[c]) abort();
        }
    return 0;
}
