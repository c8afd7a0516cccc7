#include "map_terrain.h"

#include <algorithm>
#include <cmath>

#include "qrncore/math/scalar.h"

namespace mapgen {

namespace {

using quarn::clamp01;

uint32_t mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The lattice value at (ix, iz), in -1..1.
float lattice(uint32_t seed, int32_t ix, int32_t iz) {
    const uint32_t h = mix(seed * 0x9E3779B1u ^ mix(uint32_t(ix) * 0x85EBCA77u ^ mix(uint32_t(iz) * 0xC2B2AE3Du)));
    return float(h >> 8) * (2.0f / 16777215.0f) - 1.0f;
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }


float grid_value(const map_feature_t &g, float x, float z) {
    if (g.count_x == 0 || g.count_z == 0) return 0.0f;
    const float fx = std::clamp((x - g.origin.x) / g.step, 0.0f, float(g.count_x - 1));
    const float fz = std::clamp((z - g.origin.y) / g.step, 0.0f, float(g.count_z - 1));
    const uint32_t ix = std::min(uint32_t(fx), g.count_x - 1), iz = std::min(uint32_t(fz), g.count_z - 1);
    const uint32_t jx = std::min(ix + 1, g.count_x - 1), jz = std::min(iz + 1, g.count_z - 1);
    const float tx = fx - float(ix), tz = fz - float(iz);
    auto at = [&](uint32_t i, uint32_t j) { return g.values[size_t(j) * g.count_x + i]; };
    const float low = at(ix, iz) + (at(jx, iz) - at(ix, iz)) * tx;
    const float high = at(ix, jz) + (at(jx, jz) - at(ix, jz)) * tx;
    return low + (high - low) * tz;
}

// The distance from (x, z), x and z at or above 0, to the ellipse of half axes a and b
// about the origin: a few rounds of a fixed-point walk along the ellipse toward the
// foot of the normal through the point, which a circle takes in one.
float ellipse_distance(float x, float z, float a, float b) {
    double tx = 0.70710678, tz = 0.70710678;
    for (int round = 0; round < 5; ++round) {
        // The centre of curvature of the ellipse's point at (tx, tz) and the distances
        // from it to that point and to (x, z).
        const double ex = (double(a) * a - double(b) * b) * tx * tx * tx / a;
        const double ez = (double(b) * b - double(a) * a) * tz * tz * tz / b;
        const double r = std::hypot(a * tx - ex, b * tz - ez), q = std::hypot(x - ex, z - ez);
        // A point on the centre of curvature (the middle of a circle) has every foot.
        if (!(q > 1e-9)) break;
        tx = std::clamp((double(x - ex) * r / q + ex) / a, 0.0, 1.0);
        tz = std::clamp((double(z - ez) * r / q + ez) / b, 0.0, 1.0);
        const double t = std::hypot(tx, tz);
        tx /= t;
        tz /= t;
    }
    return float(std::hypot(x - a * tx, z - b * tz));
}

}  // namespace

float map_value_noise(uint32_t seed, float x, float z) {
    const float fx = std::floor(x), fz = std::floor(z);
    const int32_t ix = int32_t(fx), iz = int32_t(fz);
    const float tx = smooth(x - fx), tz = smooth(z - fz);
    const float a = lattice(seed, ix, iz), b = lattice(seed, ix + 1, iz);
    const float c = lattice(seed, ix, iz + 1), d = lattice(seed, ix + 1, iz + 1);
    const float low = a + (b - a) * tx, high = c + (d - c) * tx;
    return low + (high - low) * tz;
}

float map_fractal_noise(uint32_t seed, float x, float z, float wavelength, uint32_t octaves, float persistence) {
    float sum = 0.0f, norm = 0.0f, amplitude = 1.0f, frequency = 1.0f / wavelength;
    for (uint32_t o = 0; o < octaves; ++o) {
        sum += amplitude * map_value_noise(seed + o * 1013u, x * frequency, z * frequency);
        norm += amplitude;
        amplitude *= persistence;
        frequency *= 2.0f;
    }
    return norm > 0.0f ? sum / norm : 0.0f;
}

float map_apply_feature(const map_feature_t &f, float x, float z, float h) {
    switch (f.kind) {
    case map_feature_t::NOISE:
        return h + f.amplitude * map_fractal_noise(f.seed, x, z, f.wavelength, f.octaves, f.persistence);
    case map_feature_t::HILL: {
        const float dx = (x - f.centre.x) / f.radius.x, dz = (z - f.centre.y) / f.radius.y;
        const float d2 = dx * dx + dz * dz;
        if (d2 >= 1.0f) return h;
        const float k = 1.0f - d2;
        return h + f.height * k * k;
    }
    case map_feature_t::RAMP: {
        const vec2_t d = f.to - f.from;
        const float len2 = quarn::dot(d, d);
        const float t = len2 > 0.0f ? clamp01(quarn::dot(vec2_t{x, z} - f.from, d) / len2) : 1.0f;
        return h + f.height * smooth(t);
    }
    case map_feature_t::FLATTEN: {
        const float dist = quarn::length(vec2_t{x - f.centre.x, z - f.centre.y});
        float w = 0.0f;
        if (dist <= f.radius.x) w = 1.0f;
        else if (f.blend > 0.0f && dist < f.radius.x + f.blend) w = smooth(1.0f - (dist - f.radius.x) / f.blend);
        return h + (f.height - h) * w;
    }
    case map_feature_t::LINE: {
        const vec2_t d = f.to - f.from, p = vec2_t{x, z} - f.from;
        const float len2 = quarn::dot(d, d);
        const float t = len2 > 0.0f ? clamp01(quarn::dot(p, d) / len2) : 0.0f;
        const vec2_t off = p - d * t;
        const float d2 = quarn::dot(off, off) / (f.radius.x * f.radius.x);
        if (d2 >= 1.0f) return h;
        const float k = 1.0f - d2;
        return h + f.height * k * k;
    }
    case map_feature_t::GRID:
        return h + grid_value(f, x, z);
    }
    return h;
}

float map_ramp_value(const map_ramp_t &ramp, float v) {
    if (ramp.from == ramp.to) return v >= ramp.to ? 1.0f : 0.0f;
    return clamp01((v - ramp.from) / (ramp.to - ramp.from));
}

float map_layer_weight(const map_layer_rule_t &rule, float x, float z, float h, const vec3_t &n) {
    float w = 0.0f;
    if (rule.slope.set) w = std::max(w, map_ramp_value(rule.slope, 1.0f - n.y));
    if (rule.height.set) w = std::max(w, map_ramp_value(rule.height, h));
    if (rule.noise) w += rule.noise_amplitude * map_fractal_noise(rule.noise_seed, x, z, rule.noise_wavelength, 2, 0.5f);
    return clamp01(w);
}

// How the skirt's rise varies from place to place, so that the land beyond the map
// rises to hills of several heights rather than one even wall: the rise times 1 ± this,
// by noise of this wavelength.
constexpr float RIM_VARIATION = 0.4f;
constexpr float RIM_WAVELENGTH = 150.0f;
constexpr uint32_t RIM_SEED = 389;

float map_t::land_height_at(float x, float z) const {
    float h = 0.0f;
    for (const map_feature_t &f : landscape.heights) h = map_apply_feature(f, x, z, h);
    // A body whose bank reaches the map's edge holds it across the skirt's cells too: the
    // map's edge row takes its heights between the skirt's samples.
    const map_landscape_t &l = landscape;
    const float coarse = skirt_step(), reach = map_water_t::bank_hold(coarse) + MAP_BANK_FADE;
    auto bank = [&](const map_water_t &w, float height) {
        const bool edge = w.lo.x - reach <= l.lo.x || w.lo.y - reach <= l.lo.y || w.hi.x + reach >= l.hi.x ||
                          w.hi.y + reach >= l.hi.y;
        return w.bank({x, z}, height, l.spacing, edge ? coarse : l.spacing);
    };
    // Where the banks of two bodies reach, the nearest body's goes last, so that its
    // slope holds whole along its edge: another's easing back to the ground would lift
    // its shore off the edge.
    const map_water_t *nearest = nullptr;
    float nearest_distance = reach;
    if (l.water.size() > 1)
        for (const map_water_t &w : l.water) {
            if (x < w.lo.x - reach || x > w.hi.x + reach || z < w.lo.y - reach || z > w.hi.y + reach) continue;
            const float d = w.distance({x, z});
            if (d < nearest_distance) nearest_distance = d, nearest = &w;
        }
    for (const map_water_t &w : l.water)
        if (&w != nearest) h = bank(w, h);
    return nearest ? bank(*nearest, h) : h;
}

float map_t::rim_at(float x, float z) const {
    const map_landscape_t &l = landscape;
    if (!l.skirt || l.rim == 0.0f) return 0.0f;
    const float outside = outside_distance(x, z);
    if (!(outside > 0.0f)) return 0.0f;
    // Smoothly from the area's edge to the skirt's outer edge, round the corners.
    const float t = clamp01(outside / skirt_width());
    const float vary = 1.0f + RIM_VARIATION * map_fractal_noise(RIM_SEED, x, z, RIM_WAVELENGTH, 2, 0.5f);
    return l.rim * vary * t * t * (3.0f - 2.0f * t);
}

float map_t::height_at(float x, float z) const { return land_height_at(x, z) + rim_at(x, z); }

vec3_t map_t::normal_at(float x, float z) const {
    const float s = landscape.spacing;
    vec3_t n{height_at(x - s, z) - height_at(x + s, z), 2.0f * s, height_at(x, z - s) - height_at(x, z + s)};
    quarn::normalize(n);
    return n;
}

vec3_t map_t::land_normal_at(float x, float z) const {
    const float s = landscape.spacing;
    vec3_t n{land_height_at(x - s, z) - land_height_at(x + s, z), 2.0f * s,
             land_height_at(x, z - s) - land_height_at(x, z + s)};
    quarn::normalize(n);
    return n;
}

float map_t::sample_height(float x, float z) const {
    const map_landscape_t &l = landscape;
    const uint32_t r = skirt_ratio();
    if (r <= 1 || !l.skirt || !on_terrain(x, z)) return height_at(x, z);
    const float s = skirt_step();
    // Along the edge the sample lies on, between the skirt's samples on either side.
    const bool on_x_edge = x == l.lo.x || x == l.hi.x, on_z_edge = z == l.lo.y || z == l.hi.y;
    if (!on_x_edge && !on_z_edge) return height_at(x, z);
    const float along = on_x_edge ? z - l.lo.y : x - l.lo.x;
    const float a = std::floor(along / s) * s, t = (along - a) / s;
    if (t == 0.0f) return height_at(x, z);
    const float h0 = on_x_edge ? height_at(x, l.lo.y + a) : height_at(l.lo.x + a, z);
    const float h1 = on_x_edge ? height_at(x, l.lo.y + a + s) : height_at(l.lo.x + a + s, z);
    return h0 + (h1 - h0) * t;
}

float map_t::ground_at(float x, float z) const {
    const map_landscape_t &l = landscape;
    // The skirt's samples, beyond the area, may lie farther apart than the map's.
    const float s = on_terrain(x, z) ? l.spacing : skirt_step();
    // Sample columns and rows counted from the area's low corner; the skirt's are
    // negative and past the area's.
    const vec2_t lo = skirt_lo(), hi = skirt_hi();
    const float u0 = std::round((lo.x - l.lo.x) / s), u1 = std::round((hi.x - l.lo.x) / s);
    const float v0 = std::round((lo.y - l.lo.y) / s), v1 = std::round((hi.y - l.lo.y) / s);
    const float gu = std::clamp((x - l.lo.x) / s, u0, u1), gv = std::clamp((z - l.lo.y) / s, v0, v1);
    // The cell (i, j) holding the point; the last row and column belong to the cell
    // before them.
    const float i = std::min(std::floor(gu), std::max(u1 - 1.0f, u0));
    const float j = std::min(std::floor(gv), std::max(v1 - 1.0f, v0));
    const float u = gu - i, v = gv - j;
    const float x0 = l.lo.x + i * s, z0 = l.lo.y + j * s;
    const float a = sample_height(x0, z0), b = sample_height(x0 + s, z0), c = sample_height(x0, z0 + s);
    // Triangles (a, c, b) and (b, c, d): the diagonal runs from b to c.
    if (u + v <= 1.0f) return a + u * (b - a) + v * (c - a);
    const float d = sample_height(x0 + s, z0 + s);
    return d + (1.0f - u) * (c - d) + (1.0f - v) * (b - d);
}

float map_t::outside_distance(float x, float z) const {
    const map_landscape_t &l = landscape;
    const float dx = std::max(std::max(l.lo.x - x, x - l.hi.x), 0.0f);
    const float dz = std::max(std::max(l.lo.y - z, z - l.hi.y), 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

vec2_t map_t::skirt_widths() const {
    const map_landscape_t &l = landscape;
    if (!l.skirt) return {0.0f, 0.0f};
    // Whole chunks: a chunk's size is a whole number of spacings.
    const float nx = std::round((l.hi.x - l.lo.x) / float(l.chunks_x) / l.spacing);
    const float nz = std::round((l.hi.y - l.lo.y) / float(l.chunks_z) / l.spacing);
    return {float(l.skirt) * nx * l.spacing, float(l.skirt) * nz * l.spacing};
}

bool map_t::on_terrain(float x, float z) const {
    return x >= landscape.lo.x && x <= landscape.hi.x && z >= landscape.lo.y && z <= landscape.hi.y;
}

uint32_t map_t::find_texture(const std::string &name) const {
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i].name == name) return uint32_t(i);
    return MAP_NONE;
}

uint32_t map_t::find_material(const std::string &name) const {
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == name) return uint32_t(i);
    return MAP_NONE;
}

}  // namespace mapgen

namespace mapgen {

namespace {

// 1 at and above edge + width / 2, 0 at and below edge - width / 2.
float ramp_up(float v, float edge, float width) { return clamp01(0.5f + (v - edge) / width); }

// How much of a range holds v, its ends ramped; an open end holds everything.
float range_share(const map_range_t &r, float v, float width) {
    float s = 1.0f;
    if (r.min > -3.0e38f) s *= ramp_up(v, r.min, width);
    if (r.max < 3.0e38f) s *= ramp_up(-v, -r.max, width);
    return s;
}

}  // namespace

float map_zone_t::share(const vec2_t &p, float slope_of, float height_of, float jitter) const {
    float s = range_share(slope, slope_of + jitter * MAP_ZONE_JITTER_SLOPE, MAP_ZONE_BLEND_SLOPE) *
              range_share(height, height_of + jitter * MAP_ZONE_JITTER_HEIGHT, MAP_ZONE_BLEND_HEIGHT);
    if (s <= 0.0f || lo.x < -3.0e38f) return s;
    // How far outside the area the point lies (negative inside), on the ground.
    float outside;
    if (round) {
        const vec2_t half{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f};
        const float dx = (p.x - (lo.x + half.x)) / half.x, dz = (p.y - (lo.y + half.y)) / half.y;
        outside = (std::sqrt(dx * dx + dz * dz) - 1.0f) * std::min(half.x, half.y);
    } else {
        outside = std::max(std::max(lo.x - p.x, p.x - hi.x), std::max(lo.y - p.y, p.y - hi.y));
    }
    return s * ramp_up(-(outside + jitter * MAP_ZONE_JITTER_AREA), 0.0f, MAP_ZONE_BLEND_AREA);
}

float map_water_t::distance(const vec2_t &p) const {
    if (outline.size() >= 3) {
        // To the nearest side, negative inside (an odd number of sides crossed by the
        // ray toward +x).
        float nearest = 3.4e38f;
        bool in = false;
        for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            const vec2_t &a = outline[j], &b = outline[i];
            const vec2_t d = b - a;
            const float len2 = quarn::dot(d, d);
            const float t = len2 > 0.0f ? std::clamp(quarn::dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
            nearest = std::min(nearest, quarn::length(p - (a + d * t)));
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
        }
        return in ? -nearest : nearest;
    }
    const vec2_t half = (hi - lo) * 0.5f, centre = (lo + hi) * 0.5f;
    if (round) {
        const float x = std::fabs(p.x - centre.x), z = std::fabs(p.y - centre.y);
        const float q = (x / half.x) * (x / half.x) + (z / half.y) * (z / half.y);
        const float d = ellipse_distance(x, z, half.x, half.y);
        return q < 1.0f ? -d : d;
    }
    const float dx = std::fabs(p.x - centre.x) - half.x, dz = std::fabs(p.y - centre.y) - half.y;
    return std::hypot(std::max(dx, 0.0f), std::max(dz, 0.0f)) + std::min(std::max(dx, dz), 0.0f);
}

float map_water_t::bank(const vec2_t &p, float h, float spacing, float coarse_spacing) const {
    const float band = bank_hold(spacing), hold = bank_hold(std::max(spacing, coarse_spacing));
    const float reach = hold + MAP_BANK_FADE;
    // Quickly past what reaches no bank (the shape lies within lo..hi).
    if (p.x < lo.x - reach || p.x > hi.x + reach || p.y < lo.y - reach || p.y > hi.y + reach) return h;
    const float d = shore_distance(p, spacing), away = std::fabs(d);
    if (d >= reach) return h;
    // Across the edge one slope, straight through the level, as far as a cell reaches on
    // either side: a bank beyond it and a shelf of the bed within. The heights of a
    // cell's corners are then those of their distances from the edge, and its triangles
    // meet the level on the edge, wherever the grid's lines cross it; ground that bends
    // within a cell, or that keeps its own height across the edge, would draw the shore
    // toward the corners on one side, in steps along the cells.
    const float rise = MAP_BANK_RISE * std::min(away / band, 1.0f) + MAP_BANK_SLOPE * std::max(away - band, 0.0f);
    const float target = level + (d < 0.0f ? -rise : rise);
    // Beyond the edge the bank stands whole as far as a cell reaches (of the skirt too,
    // where the map's edge row takes its heights between its samples), then eases back
    // to the ground's own height, up or down, over MAP_BANK_FADE units.
    if (d >= 0.0f) return target + (h - target) * clamp01((d - hold) / MAP_BANK_FADE);
    // Within it the ground never comes up to the level again, so that the water fills
    // the shape: a piecewise flat ground's own shore would follow its cells. A bed
    // deeper than the shelf goes back to its own depth over a spacing, unseen under
    // the water.
    if (h >= target) return target;
    return h + (target - h) * clamp01(1.0f - (away - band) / spacing);
}

float map_water_t::shore_distance(const vec2_t &p, float spacing) const {
    const float d = distance(p), band = bank_hold(spacing), away = std::fabs(d);
    if (away >= band + spacing) return d;
    // The curvature of the edge at the nearest point, from the distance's Laplacian
    // (which is the curvature of the curve through p at that distance from the edge).
    const float e = MAP_BANK_CURVE_PROBE;
    const float laplacian = (distance({p.x + e, p.y}) + distance({p.x - e, p.y}) + distance({p.x, p.y + e}) +
                             distance({p.x, p.y - e}) - 4.0f * d) /
                            (e * e);
    const float curvature = laplacian / std::max(1.0f - d * laplacian, 0.1f);
    // A cell's triangles cut a curved edge's chords, inside a convex one by a twelfth of
    // the curvature times the spacing squared on average: the shore meets the edge on
    // average when the slope crosses the level as far outside it. Held within an eighth
    // of a cell's side, where the edge turns sharply; back to the edge's own distance
    // over a spacing beyond the bank's slope.
    const float shift = std::clamp(curvature * spacing * spacing / 12.0f, -spacing / 8.0f, spacing / 8.0f);
    return d - shift * clamp01(1.0f - (away - band) / spacing);
}

std::vector<vec2_t> map_smooth_outline(const std::vector<vec2_t> &points, uint32_t rounds) {
    std::vector<vec2_t> out = points;
    for (uint32_t r = 0; r < rounds && out.size() >= 3; ++r) {
        std::vector<vec2_t> cut;
        cut.reserve(out.size() * 2);
        for (size_t i = 0; i < out.size(); ++i) {
            const vec2_t &a = out[i], &b = out[(i + 1) % out.size()];
            cut.push_back(a * 0.75f + b * 0.25f);
            cut.push_back(a * 0.25f + b * 0.75f);
        }
        out = std::move(cut);
    }
    return out;
}

float map_water_t::bed_share(const vec2_t &p, float spacing, float jitter) const {
    if (bed == MAP_NONE) return 0.0f;
    const float full = MAP_SHORE_FULL * spacing + MAP_SHORE_JITTER * 0.5f * (1.0f + jitter);
    return clamp01(1.0f + (full - distance(p)) / MAP_SHORE_BLEND);
}

uint32_t map_t::find_border(uint32_t a, uint32_t b) const {
    for (size_t i = 0; i < materials.size(); ++i) {
        const uint32_t *pair = materials[i].border_of;
        if ((pair[0] == a && pair[1] == b) || (pair[0] == b && pair[1] == a)) return uint32_t(i);
    }
    return MAP_NONE;
}

void map_add_border_materials(map_t &map) {
    const size_t count = map.materials.size();
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            const map_material_t &a = map.materials[i], &b = map.materials[j];
            if (a.kind != map_material_t::TERRAIN || b.kind != map_material_t::TERRAIN) continue;
            if (a.border_of[0] != MAP_NONE || b.border_of[0] != MAP_NONE) continue;
            if (map.find_border(uint32_t(i), uint32_t(j)) != MAP_NONE) continue;  // a second materials block
            const bool a_under = a.layers.size() <= b.layers.size();
            const map_material_t &under = a_under ? a : b, &over = a_under ? b : a;
            if (under.layers.size() > 2) continue;
            map_material_t border;
            border.name = "border_" + under.name + "_" + over.name;
            border.layers = {under.layers[0], under.layers.size() > 1 ? under.layers[1] : under.layers[0], over.layers[0]};
            border.border_of[0] = uint32_t(a_under ? i : j);
            border.border_of[1] = uint32_t(a_under ? j : i);
            map.materials.push_back(std::move(border));
        }
    }
}

}  // namespace mapgen
