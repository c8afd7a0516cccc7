#pragma once
// iconmake: the game's icon for the desktop, cut from a picture of the game's own and
// made in the sizes of the icon theme.
#include <cstdint>
#include <string>
#include <vector>

namespace iconmake {

// 8-bit R, G, B, A pixels, rows from the top.
struct rgba_picture_t {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t *at(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// A rectangle of a picture in texels; its edges may fall inside texels.
struct crop_t {
    double left = 0, top = 0, width = 0, height = 0;
};

// The largest icon made: far above what a desktop shows.
constexpr uint32_t ICON_SIZE_MAX = 1024;

// Reads a TGA picture of any kind the core reads (true colour, grey, colour-mapped;
// either row order). False with the reason in error.
bool read_tga(const std::string &path, rgba_picture_t &out, std::string &error);

// True when the rectangle has an area and lies inside the picture.
bool crop_fits(const rgba_picture_t &picture, const crop_t &crop);

// The picture's rectangle scaled to size x size, whatever its shape: a picture the
// game shows stretched is cut as it shows, so the icon keeps the shapes the player
// sees. Each pixel is the mean, in linear light, of the texels it covers (in part at
// its edges); the picture's alpha is not used. The corners are rounded with a radius
// of an eighth of the size: opaque inside, transparent outside, the edge's pixels by
// the share they cover. The crop must fit (crop_fits) and size be 1 to ICON_SIZE_MAX.
rgba_picture_t make_icon(const rgba_picture_t &picture, const crop_t &crop, uint32_t size);

// Writes an RGBA PNG file through libpng (no time stamp: the same picture gives the
// same bytes). False with the reason in error.
bool write_png(const std::string &path, const rgba_picture_t &picture, std::string &error);

}  // namespace iconmake
