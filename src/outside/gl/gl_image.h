#pragma once
// Texture images read from their files' bytes: TGA (through the core's reader: true
// colour, colour-mapped and grey, plain or run-length encoded) and PNG (through
// libpng), whichever the bytes begin like. The result is 8-bit RGBA with the image's
// top row first, so that texture coordinate v = 0 is the image's top, as the game's
// data has it.
#include <cstddef>
#include <cstdint>

namespace quarn::gl {

// Sides above this are refused before anything is made room for: four times the
// largest texture of the game (1024), and the largest side the texture generator
// makes. An image of 4096 x 4096 holds 64 MiB of RGBA.
constexpr uint32_t GL_IMAGE_MAX_SIDE = 4096;

// Pixel bytes from the host's vector allocation: exactly the bytes asked for, not
// cleared, since the reader writes every one. Moves, does not copy.
class gl_pixels_t {
public:
    gl_pixels_t() = default;
    gl_pixels_t(gl_pixels_t &&other) noexcept;
    gl_pixels_t &operator=(gl_pixels_t &&other) noexcept;
    ~gl_pixels_t() { reset(); }
    gl_pixels_t(const gl_pixels_t &) = delete;
    gl_pixels_t &operator=(const gl_pixels_t &) = delete;

    // Room for count bytes in place of the old ones; false, empty, without memory.
    bool allocate(size_t count);
    void reset();
    uint8_t *get_data() { return m_data; }
    const uint8_t *get_data() const { return m_data; }
    size_t get_count() const { return m_count; }
    bool is_empty() const { return m_count == 0; }

private:
    uint8_t *m_data = nullptr;
    size_t m_count = 0;
};

struct gl_image_t {
    uint32_t width = 0;
    uint32_t height = 0;
    gl_pixels_t rgba;  // width x height x 4 bytes
};

// False, with why set to the reason and out left empty, for bytes that are no such
// image, a damaged one, sides of 0 or above max_side (the driver's largest texture;
// never above GL_IMAGE_MAX_SIDE), or no memory. Room for the pixels is made only for
// an image that passes the checks its header and data allow before decoding: a TGA's
// data must hold every pixel, a PNG's compressed data must be able to unpack to its
// rows. Decoding stops where the data ends.
bool gl_image_read(const void *data, size_t size, gl_image_t *out, const char **why,
                   uint32_t max_side = GL_IMAGE_MAX_SIDE);

}  // namespace quarn::gl
