// The sky's deck: a field made flat, read as a sky texture looks up at it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tex_field.h"

namespace texgen {

namespace {

// The field and its halvings down to one texel, each level's texel the mean of the
// four below it (wrapping, as every field tiles).
std::vector<tex_field_t> pyramid(const tex_field_t &base) {
    std::vector<tex_field_t> levels;
    levels.push_back(base);
    while (levels.back().width > 1 || levels.back().height > 1) {
        const tex_field_t &below = levels.back();
        const uint32_t w = std::max(below.width / 2, 1u), h = std::max(below.height / 2, 1u);
        tex_field_t level(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t x0 = (2 * x) % below.width, x1 = (2 * x + 1) % below.width;
                const uint32_t y0 = (2 * y) % below.height, y1 = (2 * y + 1) % below.height;
                level.at(x, y) = 0.25f * (below.at(x0, y0) + below.at(x1, y0) + below.at(x0, y1) + below.at(x1, y1));
            }
        levels.push_back(std::move(level));
    }
    return levels;
}

// The pyramid read at (x, y) in level-0 texels (a texel's centre at its index + 0.5)
// over a footprint of that many level-0 texels, between the two levels nearest it.
float read(const std::vector<tex_field_t> &levels, float x, float y, float footprint) {
    const float lod = std::clamp(std::log2(std::max(footprint, 1.0f)), 0.0f, float(levels.size() - 1));
    const size_t l0 = size_t(lod);
    const size_t l1 = std::min(l0 + 1, levels.size() - 1);
    const float f = lod - float(l0);
    auto at = [&](size_t l) {
        const float s = 1.0f / float(1u << l);
        return levels[l].sample(x * s - 0.5f, y * s - 0.5f);
    };
    const float a = at(l0);
    return f > 0.0f && l1 != l0 ? a + (at(l1) - a) * f : a;
}

}  // namespace

tex_field_t tex_sky(const tex_field_t &deck, float horizon, float size, float cx, float cy) {
    constexpr float PI = std::numbers::pi_v<float>;
    // The most taps one texel takes along its footprint's long side.
    constexpr uint32_t MAX_TAPS = 16;
    const uint32_t w = deck.width, h = deck.height;
    const std::vector<tex_field_t> levels = pyramid(deck);
    const float k = 1.0f / horizon;
    // Deck texels from the zenith to the horizon; the angles of a row and a column.
    const float reach = size * float(w);
    const float row = PI / float(h), column = 2.0f * PI / float(w);
    tex_field_t out(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        // The angle from the zenith; the deck's distance across it, 1 at the horizon.
        // Below the horizon the deck is met no farther than there, and comes back in
        // toward the nadir, where nothing of it is ever seen.
        const float theta = (float(y) + 0.5f) * row;
        const float s = std::sin(theta), c = std::cos(theta);
        const float den = std::max(c, 0.0f) + k;
        const float rho = s * k / den;
        const float d_rho = c > 0.0f ? k * (1.0f + k * c) / (den * den) : std::fabs(c);
        // The texel's footprint on the deck: along its direction and across it.
        const float along = d_rho * row * reach, across = rho * column * reach;
        const float minor = std::max(std::min(along, across), 1.0f), major = std::max(along, across);
        const uint32_t taps = std::clamp(uint32_t(std::ceil(major / minor)), 1u, MAX_TAPS);
        const bool radial = along >= across;
        for (uint32_t x = 0; x < w; ++x) {
            const float phi = (float(x) + 0.5f) * column;
            // Toward +x at u 0, toward -z at u 0.25: the deck's image has x toward +x
            // and y (down the image) toward +z.
            const float dx = std::cos(phi), dy = -std::sin(phi);
            const float px = cx * float(w) + rho * reach * dx, py = cy * float(h) + rho * reach * dy;
            const float ax = radial ? dx : -dy, ay = radial ? dy : dx;
            float sum = 0.0f;
            for (uint32_t t = 0; t < taps; ++t) {
                const float o = ((float(t) + 0.5f) / float(taps) - 0.5f) * major;
                sum += read(levels, px + ax * o, py + ay * o, minor);
            }
            out.at(x, y) = sum / float(taps);
        }
    }
    return out;
}

}  // namespace texgen
