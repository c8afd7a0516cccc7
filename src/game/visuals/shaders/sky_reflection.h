#pragma once
// The sky the water mirrors: a texture object (SKY_REFLECTION_TEXTURE) that the water
// materials name for their "reflection_sampler" and "fresnel_sampler", holding the
// texture of the sky look in force, a quarter as large a side, with its mip levels
// (a wavy surface mirrors no finer detail). It is laid out as the sky's textures
// are: u once round the horizon, v from the zenith (0) through the horizon (0.5) to
// the nadir (1), the latitude-longitude map the water's programs look up.
//
// Until a sky is given it holds one texel of a hazy blue, so water drawn with no sky
// box (tests, a map without one) mirrors a plain sky and asks for no file.
#include <cstdint>

#include "outside/qrnshared/c_item.h"

namespace quarn {

constexpr char SKY_REFLECTION_TEXTURE[] = "/procedural/sky_reflection.tobj";

class sky_reflection_t {
public:
    // Makes the texture object of that name (logged when it cannot be had).
    explicit sky_reflection_t(const char *texture_name);
    ~sky_reflection_t();
    sky_reflection_t(const sky_reflection_t &) = delete;
    sky_reflection_t &operator=(const sky_reflection_t &) = delete;

    bool is_valid() const { return m_texture.get() != nullptr; }
    // Takes the sky from a TGA file of the virtual tree. False, logged, for a file
    // that does not read: the sky before stays. With clouds, the sky look's cloud
    // deck (a TGA with alpha), the deck is laid over the sky where the sky's alpha
    // lets it, as the sky draws it before any wind has moved it (docs/environment.md,
    // "Sky box"); a deck that does not read is logged and the sky is taken bare.
    bool set_image(const char *path, const char *clouds = nullptr);
    // Takes the sky from RGBA texels, top row first; sides of 1 and more.
    bool set_texels(const uint8_t *rgba, uint32_t width, uint32_t height);
    // How many times smaller a side the sky is kept than the image given.
    static constexpr uint32_t SHRINK = 4;

private:
    c_item_ptr_t m_texture;
    c_item_ptr_t m_pixels;  // fixed (locked) while held
};

// The game's sky reflection, made when its graphics start; null before and after.
sky_reflection_t *game_sky_reflection();

}  // namespace quarn
