#include "zm_sweep.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace zmgen {

namespace {

// A sample of the path: centre, half sizes, and its length from the start.
struct sample_t {
    vec3_t centre;
    float width, height, along;
};

float signed_pow(float v, float power) { return std::copysign(std::pow(std::fabs(v), power), v); }

sample_t catmull_rom(const zm_station_t &a, const zm_station_t &b, const zm_station_t &c, const zm_station_t &d,
                     float t) {
    const float t2 = t * t, t3 = t2 * t;
    auto mix = [&](float p0, float p1, float p2, float p3) {
        return 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (3 * p1 - p0 - 3 * p2 + p3) * t3);
    };
    return {{mix(a.centre.x, b.centre.x, c.centre.x, d.centre.x), mix(a.centre.y, b.centre.y, c.centre.y, d.centre.y),
             mix(a.centre.z, b.centre.z, c.centre.z, d.centre.z)},
            std::fmax(mix(a.width, b.width, c.width, d.width), 0.0f),
            std::fmax(mix(a.height, b.height, c.height, d.height), 0.0f),
            0.0f};
}

// The station beyond an end, continuing the path straight on.
zm_station_t beyond(const zm_station_t &end, const zm_station_t &inner) {
    return {end.centre * 2.0f - inner.centre, 2 * end.width - inner.width, 2 * end.height - inner.height};
}

std::vector<sample_t> samples(const zm_sweep_t &sweep) {
    const std::vector<zm_station_t> &s = sweep.stations;
    const size_t n = s.size();
    std::vector<sample_t> out;
    for (size_t i = 0; i + 1 < n; ++i) {
        const zm_station_t a = i > 0 ? s[i - 1] : beyond(s[0], s[1]);
        const zm_station_t d = i + 2 < n ? s[i + 2] : beyond(s[n - 1], s[n - 2]);
        for (uint32_t k = 0; k < sweep.steps; ++k)
            out.push_back(catmull_rom(a, s[i], s[i + 1], d, float(k) / float(sweep.steps)));
    }
    out.push_back({s[n - 1].centre, s[n - 1].width, s[n - 1].height, 0.0f});
    for (size_t j = 1; j < out.size(); ++j)
        out[j].along = out[j - 1].along + quarn::length(out[j].centre - out[j - 1].centre);
    return out;
}

}  // namespace

bool zm_add_sweep(zm_piece_t &piece, const zm_shape_t &shape, const zm_sweep_t &sweep) {
    if (sweep.stations.size() < 2) return false;
    const std::vector<sample_t> path = samples(sweep);
    const size_t m = path.size();
    std::vector<vec3_t> dir(m);
    for (size_t j = 0; j < m; ++j) {
        dir[j] = path[j + 1 < m ? j + 1 : j].centre - path[j > 0 ? j - 1 : j].centre;
        if (quarn::length_squared(dir[j]) < 1e-16f) return false;
        quarn::normalize(dir[j]);
    }
    // The height axis: up made square to the first direction (any square direction
    // when up runs along it), then carried along by the least turn at each sample.
    vec3_t height_axis = sweep.up - dir[0] * quarn::dot(sweep.up, dir[0]);
    if (quarn::length_squared(height_axis) < 1e-8f)
        height_axis = std::fabs(dir[0].z) < 0.9f ? quarn::cross(dir[0], vec3_t{0, 0, 1})
                                                 : quarn::cross(dir[0], vec3_t{1, 0, 0});
    const float power = 2.0f / sweep.roundness;
    // A point's offset along the height axis: its share of the height and the cup.
    auto lift = [&](float x, float y, const sample_t &q) { return y * q.height + sweep.cup * q.width * x * x; };
    const uint32_t seg = sweep.segments;
    const size_t columns = seg + 1;
    const float length = path.back().along;
    const size_t first = piece.vertices.size();
    std::vector<vec3_t> width_axes(m), height_axes(m);
    for (size_t j = 0; j < m; ++j) {
        const sample_t &q = path[j];
        const vec3_t &t = dir[j];
        height_axis = height_axis - t * quarn::dot(height_axis, t);
        quarn::normalize(height_axis);
        const vec3_t width_axis = quarn::cross(height_axis, t);
        width_axes[j] = width_axis, height_axes[j] = height_axis;
        // How fast the half sizes change along the path: the normal leans back by it.
        const sample_t &lo = path[j > 0 ? j - 1 : j], &hi = path[j + 1 < m ? j + 1 : j];
        const float span = hi.along - lo.along;
        const float dw = (hi.width - lo.width) / span, dh = (hi.height - lo.height) / span;
        for (size_t i = 0; i < columns; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * float(i % seg) / float(seg);
            const float c = std::cos(a), s = std::sin(a);
            const float x = signed_pow(c, power), y = signed_pow(s, power);
            // The superellipse's normal; a section without size takes its shape's.
            const float w = q.width > 0.0f || q.height > 0.0f ? q.width : 1.0f;
            const float h = q.width > 0.0f || q.height > 0.0f ? q.height : 1.0f;
            float nx = signed_pow(c, 2.0f - power) * h, ny = signed_pow(s, 2.0f - power) * w;
            // The cup shears the section up by cup · w · x²: the normal leans away
            // from its slope, 2 · cup · x.
            nx -= 2.0f * sweep.cup * x * ny;
            const float nl = std::hypot(nx, ny);
            nx /= nl, ny /= nl;
            const float lean = x * nx * dw + y * ny * dh + ny * sweep.cup * x * x * dw;
            const vec3_t position = q.centre + width_axis * (x * q.width) + height_axis * lift(x, y, q);
            const vec3_t normal = width_axis * nx + height_axis * ny - t * lean;
            zm_emit(piece, shape, position, normal, {float(i) / float(seg), length > 0.0f ? q.along / length : 0.0f});
        }
    }
    // A section of no size is a point: the triangles along its edge have no area.
    auto point = [&](size_t j) { return path[j].width <= 0.0f && path[j].height <= 0.0f; };
    for (size_t j = 0; j + 1 < m; ++j)
        for (size_t i = 0; i < seg; ++i) {
            const size_t a = first + j * columns + i, b = a + 1, d = a + columns, c = d + 1;
            // Round (a to b) and along (a to d) give the outward normal.
            if (!point(j)) zm_triangle(piece, shape, a, b, c);
            if (!point(j + 1)) zm_triangle(piece, shape, a, c, d);
        }
    // Flat ends, facing back at the start and on at the end: a fan about the centre,
    // or, for a cupped section (a crescent, which a fan would fold over), bands
    // across it between the points of one x above and below.
    const bool fan = sweep.cup == 0.0f;
    for (const bool end : {false, true}) {
        const size_t j = end ? m - 1 : 0;
        const sample_t &q = path[j];
        if (!(end ? sweep.cap_end : sweep.cap_start) || q.width <= 0.0f || q.height <= 0.0f) continue;
        const vec3_t normal = end ? dir[j] : -dir[j];
        const size_t centre = piece.vertices.size();
        if (fan) zm_emit(piece, shape, q.centre, normal, {0.5f, 0.5f});
        const size_t ring = piece.vertices.size();
        for (size_t i = 0; i < seg; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * float(i) / float(seg);
            const float x = signed_pow(std::cos(a), power), y = signed_pow(std::sin(a), power);
            zm_emit(piece, shape, q.centre + width_axes[j] * (x * q.width) + height_axes[j] * lift(x, y, q), normal,
                    {0.5f + 0.5f * x, 0.5f - 0.5f * y});
        }
        // Corners a, b, c counted round the ring, wound to face the cap's way.
        auto triangle = [&](size_t a, size_t b, size_t c) {
            if (end) zm_triangle(piece, shape, ring + a, ring + b, ring + c);
            else zm_triangle(piece, shape, ring + c, ring + b, ring + a);
        };
        if (fan) {
            for (size_t i = 0; i < seg; ++i) {
                const size_t r0 = ring + i, r1 = ring + (i + 1) % seg;
                if (end) zm_triangle(piece, shape, centre, r0, r1);
                else zm_triangle(piece, shape, centre, r1, r0);
            }
            continue;
        }
        // Corner i and corner seg - i share their x; each band joins two such pairs.
        for (size_t i = 0; i + 1 <= seg - i - 1; ++i) {
            const size_t top = i, next_top = i + 1, next_bottom = seg - i - 1, bottom = (seg - i) % seg;
            if (next_top != next_bottom) triangle(top, next_top, next_bottom);
            if (top != bottom) triangle(top, next_bottom, bottom);
        }
    }
    return true;
}

bool zm_read_sweep(zm_def_reader_t &r, const def_obj_t *shape, float scale, const zm_shape_t &placed,
                   zm_piece_t &out) {
    zm_sweep_t sweep;
    std::vector<float> path;
    if (!r.has(shape, "path")) return r.fail(shape, nullptr, "a sweep needs 'path'");
    if (!r.numbers(shape, "path", path, 5)) return false;
    if (path.size() < 10) return r.fail(shape, "path", "a sweep's path needs two stations of \"x y z width height\"");
    for (size_t i = 0; i < path.size(); i += 5) {
        for (size_t k = 0; k < 5; ++k)
            if (!std::isfinite(path[i + k]) || (k >= 3 && path[i + k] < 0.0f))
                return r.fail(shape, "path", "station %zu of the path is not a place and two sizes of 0 or more",
                              i / 5 + 1);
        sweep.stations.push_back(
            {vec3_t{path[i], path[i + 1], path[i + 2]} * scale, path[i + 3] * scale, path[i + 4] * scale});
    }
    if (!r.real(shape, "round", sweep.roundness)) return false;
    if (!(sweep.roundness >= 1.0f && sweep.roundness <= 64.0f))
        return r.fail(shape, "round", "'round' must be from 1 to 64");
    if (!r.count(shape, "segments", sweep.segments, 3, 256) || !r.count(shape, "steps", sweep.steps, 1, 64) ||
        !r.vec3(shape, "up", sweep.up) || !r.real(shape, "cup", sweep.cup))
        return false;
    if (!(std::fabs(sweep.cup) <= 4.0f)) return r.fail(shape, "cup", "'cup' must be from -4 to 4");
    if (!(quarn::length_squared(sweep.up) > 0.0f)) return r.fail(shape, "up", "'up' must not be 0 0 0");
    if (const char *caps = r.text(shape, "caps")) {
        const bool both = strcmp(caps, "both") == 0, start = strcmp(caps, "start") == 0;
        const bool end = strcmp(caps, "end") == 0;
        if (!both && !start && !end && strcmp(caps, "none") != 0)
            return r.fail(shape, "caps", "'caps' is one of both, start, end or none, not \"%s\"", caps);
        sweep.cap_start = both || start, sweep.cap_end = both || end;
    }
    if (!zm_add_sweep(out, placed, sweep)) return r.fail(shape, "path", "two stations of the path lie in one place");
    return true;
}

}  // namespace zmgen
