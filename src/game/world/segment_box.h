#pragma once
// Whether a segment meets an axis-aligned box: the eye's and the shot's quick test
// before the finer one.
#include <algorithm>

#include "qrncore/geometry/aabox.h"
#include "qrncore/math/vec.h"

namespace quarn {

// The segment p0 + t·d, t in [0, 1], meets the box (its slabs, axis by axis; a segment
// along a slab's faces meets it only when it lies within them).
inline bool segment_meets_box(const vec3_t &p0, const vec3_t &d, const aabox_t &box) {
    float t0 = 0.0f, t1 = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float start = p0[axis], step = d[axis];
        if (step == 0.0f) {
            if (start < box.min[axis] || start > box.max[axis]) return false;
            continue;
        }
        float a = (box.min[axis] - start) / step, b = (box.max[axis] - start) / step;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace quarn
