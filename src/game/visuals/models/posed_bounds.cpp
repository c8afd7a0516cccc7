#include "game/visuals/models/posed_bounds.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "qrncore/math/matrix_table.h"

namespace quarn {

namespace {

// Where a box's corners lie (aabox_t::get_corner): bit 0 the far x, bit 1 the far y,
// bit 2 the far z.
constexpr unsigned X_CORNER = 1, Y_CORNER = 2, Z_CORNER = 4;

// The shares of the body box's height and length at which body_points stand.
constexpr float BODY_HEIGHTS[] = {0.45f, 0.65f};
constexpr float BODY_LENGTHS[] = {0.2f, 0.35f, 0.5f, 0.65f, 0.8f};
static_assert(std::size(BODY_HEIGHTS) * std::size(BODY_LENGTHS) == posed_bounds_t::BODY_POINTS);

// The segment p0 + t (p1 - p0), t in [0, 1], meets the box of these corners: its
// ends taken into the box's own coordinates (0 to 1 along each edge from the first
// corner), clipped slab by slab. A box flat along an edge meets nothing.
bool segment_meets_corners(const vec3_t *c, const vec3_t &p0, const vec3_t &p1) {
    const vec3_t a = c[X_CORNER] - c[0], b = c[Y_CORNER] - c[0], z = c[Z_CORNER] - c[0];
    const vec3_t bz = cross(b, z), za = cross(z, a), ab = cross(a, b);
    const float det = dot(a, bz);
    if (!(std::fabs(det) > 1e-12f)) return false;
    const float inv = 1.0f / det;
    const vec3_t d0 = p0 - c[0], d1 = p1 - c[0];
    const float from[3] = {dot(d0, bz) * inv, dot(d0, za) * inv, dot(d0, ab) * inv};
    const float to[3] = {dot(d1, bz) * inv, dot(d1, za) * inv, dot(d1, ab) * inv};
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = to[axis] - from[axis];
        if (d == 0.0f) {
            if (from[axis] < 0.0f || from[axis] > 1.0f) return false;
            continue;
        }
        float t0 = -from[axis] / d, t1 = (1.0f - from[axis]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace

bool posed_bounds_t::add(const aabox_t &box, const mat4_t &matrix) {
    if (box.is_void() || count + BOX_CORNERS > MAX_BOXES * BOX_CORNERS) return false;
    vec3_t *out = corners + count;
    for (unsigned i = 0; i < BOX_CORNERS; ++i) out[i] = box.get_corner(i);
    fptr_mult_point_matrix_fast(out, out, matrix, BOX_CORNERS, sizeof(vec3_t), sizeof(vec3_t));
    count += BOX_CORNERS;
    return true;
}

uint32_t posed_bounds_t::body_points(vec3_t *out) const {
    if (count < BOX_CORNERS) return 0;
    const vec3_t &o = corners[0];
    const vec3_t across = (corners[X_CORNER] - o) * 0.5f, up = corners[Y_CORNER] - o, along = corners[Z_CORNER] - o;
    uint32_t n = 0;
    for (const float h : BODY_HEIGHTS)
        for (const float l : BODY_LENGTHS) out[n++] = o + across + up * h + along * l;
    return n;
}

bool posed_bounds_t::segment_meets(const vec3_t &p0, const vec3_t &p1) const {
    for (uint32_t i = 0; i + BOX_CORNERS <= count; i += BOX_CORNERS)
        if (segment_meets_corners(corners + i, p0, p1)) return true;
    return false;
}

aabox_t posed_bounds_t::get_box() const {
    aabox_t box;
    box.encapsulate(count, corners);
    return box;
}

}  // namespace quarn
