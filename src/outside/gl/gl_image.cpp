/*
 * Turns the bytes of a PNG or TGA file into 8-bit RGBA. The entry function empties the result,
 * picks a reader by the leading bytes and, if that reader fails, empties the result again. Both
 * readers go the same way: header, sides, a test that the data can fill those sides, memory, then
 * decoding, so a file that lies about its size costs no allocation. The pixels sit in a move-only
 * buffer that frees itself.
 */
#include "outside/gl/gl_image.h"

#include <png.h>

#include <cstring>

#include "qrncore/qrnutils/hbmp/png_bound.h"
#include "qrncore/qrnutils/hbmp/tga.h"
#include "qrncore/system/host_alloc.h"

namespace quarn::gl {

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Keeps the pointer, not a copy, so the reason must outlive the call, as the string literals
// passed here do. Returns false so that a caller can refuse in one statement.
bool fail(const char **why, const char *reason) {
    if (why) *why = reason;
    return false;
}

bool sides_read(uint32_t width, uint32_t height, uint32_t max_side, const char **why) {
    if (width == 0 || height == 0) return fail(why, "it has no pixels");
    if (width > max_side || height > max_side) return fail(why, "it is larger than the renderer takes");
    return true;
}

bool size_out(gl_image_t *out, uint32_t width, uint32_t height, const char **why) {
    // Widened to size_t before multiplying. The sides are set only once there is memory, so they
    // never describe pixels that are not there.
    if (!out->rgba.allocate(size_t(width) * height * 4)) return fail(why, "no memory for its pixels");
    out->width = width;
    out->height = height;
    return true;
}

bool read_png(const void *data, size_t size, gl_image_t *out, const char **why, uint32_t max_side) {
    png_image image;
    // libpng's simplified API wants the structure zeroed and its version set before the first
    // call.
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return fail(why, "it is a damaged PNG file");
    // Set between the two libpng calls: the second converts whatever the file holds to this
    // layout. Its row stride of 0 means rows packed without gaps, width x 4 bytes each, which is
    // what size_out made room for.
    image.format = PNG_FORMAT_RGBA;
    // Sides the file cannot hold the pixels of are refused before room is made for them.
    if (!sides_read(image.width, image.height, max_side, why)) {
        png_image_free(&image);
        return false;
    }
    if (!png_data_may_hold_rows(data, size)) {
        png_image_free(&image);
        return fail(why, "it is a damaged PNG file, too short for its size");
    }
    if (!size_out(out, image.width, image.height, why)) {
        png_image_free(&image);
        return false;
    }
    // libpng stops with an error where the image data ends.
    if (!png_image_finish_read(&image, nullptr, out->rgba.get_data(), 0, nullptr)) {
        png_image_free(&image);
        return fail(why, "it is a damaged PNG file");
    }
    return true;
}

bool read_tga(const void *data, size_t size, gl_image_t *out, const char **why, uint32_t max_side) {
    tga_header_t h;
    if (!tga_read_header(&h, data, size)) return fail(why, "it is neither a TGA nor a PNG file");
    if (hbmp_pixel_size(tga_type(h)) == 0) return fail(why, "its TGA pixel format is not read");
    if (!sides_read(tga_x_size(h), tga_y_size(h), max_side, why)) return false;
    // Data that ends before the last pixel is found by walking it, before room is made.
    if (!tga_holds_pixels(data, size)) return fail(why, "it is a damaged TGA file, too short for its size");
    if (!size_out(out, tga_x_size(h), tga_y_size(h), why)) return false;
    if (!tga_decompress_rgba(out->rgba.get_data(), data, size)) return fail(why, "it is a damaged TGA file");
    return true;
}

}  // namespace

gl_pixels_t::gl_pixels_t(gl_pixels_t &&other) noexcept : m_data(other.m_data), m_count(other.m_count) {
    other.m_data = nullptr;
    other.m_count = 0;
}

gl_pixels_t &gl_pixels_t::operator=(gl_pixels_t &&other) noexcept {
    // Without this test, moving an object to itself would free its bytes and lose them.
    if (this != &other) {
        reset();
        m_data = other.m_data;
        m_count = other.m_count;
        other.m_data = nullptr;
        other.m_count = 0;
    }
    return *this;
}

bool gl_pixels_t::allocate(size_t count) {
    // The old bytes go first, so a failed allocation leaves the buffer empty, not as it was. A
    // count of 0 succeeds with a null pointer.
    reset();
    if (count == 0) return true;
    m_data = static_cast<uint8_t *>(qrncore_system_new_vector(count));
    if (!m_data) return false;
    m_count = count;
    return true;
}

void gl_pixels_t::reset() {
    if (m_data) qrncore_system_delete_vector(m_data);
    m_data = nullptr;
    m_count = 0;
}

bool gl_image_read(const void *data, size_t size, gl_image_t *out, const char **why, uint32_t max_side) {
    out->width = out->height = 0;
    out->rgba.reset();
    if (!data) return fail(why, "it is empty");
    if (max_side > GL_IMAGE_MAX_SIDE) max_side = GL_IMAGE_MAX_SIDE;
    // The length is tested first, so memcmp never reads past a shorter input. Whatever lacks the
    // signature goes to the TGA reader, since TGA has no leading signature to test for.
    const bool png = size >= sizeof PNG_SIGNATURE && memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
    if (png ? read_png(data, size, out, why, max_side) : read_tga(data, size, out, why, max_side)) return true;
    // A body damaged past its header leaves no half image, nor the room made for it.
    out->width = out->height = 0;
    out->rgba.reset();
    return false;
}

}  // namespace quarn::gl
