#include "outside/gl/gl_image.h"

#include <png.h>

#include <cstring>

#include "qrncore/qrnutils/hbmp/tga.h"

namespace quarn::gl {

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// TGA descriptor bit: the first row stored is the image's top.
constexpr uint8_t TGA_TOP_ORIGIN = 0x20;

// The most bytes that deflate makes of one: a match of 258 bytes coded in two bits.
constexpr uint64_t DEFLATE_MOST_PER_BYTE = 1032;

uint32_t get_be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The PNG's compressed image data: the bytes of its IDAT chunks, as far as the file
// holds them.
uint64_t png_image_data_bytes(const uint8_t *p, size_t size) {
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

// The fewest bytes the image's rows unpack to (filter bytes left out): width x
// height samples of the header's bit depth and colour type. The header has been read
// by libpng, so it is there and sane.
uint64_t png_least_unpacked(const uint8_t *p, uint32_t width, uint32_t height) {
    const uint32_t depth = p[24];
    uint32_t channels = 1;
    switch (p[25]) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;
    }
    return uint64_t(height) * ((uint64_t(width) * depth * channels + 7) / 8);
}

bool fail(const char **why, const char *reason) {
    if (why) *why = reason;
    return false;
}

bool sides_read(uint32_t width, uint32_t height, const char **why) {
    if (width == 0 || height == 0) return fail(why, "it has no pixels");
    if (width > GL_IMAGE_MAX_SIDE || height > GL_IMAGE_MAX_SIDE) return fail(why, "it is too large");
    return true;
}

bool size_out(gl_image_t *out, uint32_t width, uint32_t height, const char **why) {
    if (!out->rgba.set_size(width * height * 4)) return fail(why, "no memory for its pixels");
    out->width = width;
    out->height = height;
    return true;
}

bool read_png(const void *data, size_t size, gl_image_t *out, const char **why) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return fail(why, "it is a damaged PNG file");
    image.format = PNG_FORMAT_RGBA;
    // Sides the file cannot hold the pixels of are refused before room is made for them.
    const auto *bytes = static_cast<const uint8_t *>(data);
    if (!sides_read(image.width, image.height, why)) {
        png_image_free(&image);
        return false;
    }
    if (png_image_data_bytes(bytes, size) * DEFLATE_MOST_PER_BYTE < png_least_unpacked(bytes, image.width, image.height)) {
        png_image_free(&image);
        return fail(why, "it is a damaged PNG file, too short for its size");
    }
    if (!size_out(out, image.width, image.height, why)) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, &out->rgba[0], 0, nullptr)) {
        png_image_free(&image);
        return fail(why, "it is a damaged PNG file");
    }
    return true;
}

bool read_tga(const void *data, size_t size, gl_image_t *out, const char **why) {
    tga_header_t h;
    if (!tga_read_header(&h, data, size)) return fail(why, "it is neither a TGA nor a PNG file");
    const hbmp_type_t type = tga_type(h);
    const uint32_t bpp = hbmp_pixel_size(type);
    if (bpp == 0) return fail(why, "its TGA pixel format is not read");
    if (!sides_read(tga_x_size(h), tga_y_size(h), why)) return false;
    if (tga_least_size(h) > size) return fail(why, "it is a damaged TGA file, too short for its size");
    if (!size_out(out, tga_x_size(h), tga_y_size(h), why)) return false;
    const uint32_t w = out->width, hgt = out->height;
    array_dyn_t<uint8_t> pixels;
    if (!pixels.set_size(w * hgt * bpp)) return fail(why, "no memory for its pixels");
    if (!tga_decompress(&pixels[0], data, size)) return fail(why, "it is a damaged TGA file");
    const bool top_first = (h.descriptor & TGA_TOP_ORIGIN) != 0;
    for (uint32_t y = 0; y < hgt; ++y) {
        const uint8_t *in = &pixels[(top_first ? y : hgt - 1 - y) * w * bpp];
        uint8_t *o = &out->rgba[y * w * 4];
        for (uint32_t x = 0; x < w; ++x, in += bpp, o += 4) {
            switch (type) {
            case HBMP_GREY: o[0] = o[1] = o[2] = in[0], o[3] = 255; break;
            case HBMP_BGR: o[0] = in[2], o[1] = in[1], o[2] = in[0], o[3] = 255; break;
            default: o[0] = in[2], o[1] = in[1], o[2] = in[0], o[3] = in[3]; break;
            }
        }
    }
    return true;
}

}  // namespace

bool gl_image_read(const void *data, size_t size, gl_image_t *out, const char **why) {
    out->width = out->height = 0;
    out->rgba.clear();
    if (!data) return fail(why, "it is empty");
    const bool png = size >= sizeof PNG_SIGNATURE && memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
    if (png ? read_png(data, size, out, why) : read_tga(data, size, out, why)) return true;
    // A body damaged past its header leaves no half image, nor the room made for it.
    out->width = out->height = 0;
    out->rgba = array_dyn_t<uint8_t>();
    return false;
}

}  // namespace quarn::gl
