#pragma once
// posed_bounds_t: where a posed model and what hangs on it (antlers) stand in the
// world, as the corners of a few boxes, each a box in its own model space carried
// into the world by its matrix. Every drawn vertex lies inside one of the boxes, so
// whatever holds all the corners (a picture, a view volume) holds the whole model.
// The animal cameras frame their animals by them, and tell by them what of an animal
// another one hides.
#include <cstdint>

#include "qrncore/geometry/aabox.h"
#include "qrncore/math/mat_sq.h"
#include "qrncore/math/vec.h"

namespace quarn {

struct posed_bounds_t {
    static constexpr uint32_t MAX_BOXES = 4;
    static constexpr uint32_t BOX_CORNERS = 8;

    // Adds the box's corners carried by the matrix (model space to the world: p · m,
    // its affine rows). False, nothing added, for a void box or when MAX_BOXES are held.
    bool add(const aabox_t &box, const mat4_t &matrix);
    // The world box around every corner; void when none is held.
    aabox_t get_box() const;
    bool is_empty() const { return count == 0; }
    // Points spread over the body (the first box: the posed model without what hangs
    // on it), BODY_POINTS of them on its middle plane across: at two heights of the
    // middle of its height (over the legs, under the reach of a raised head) and five
    // places along its length (an animal faces -z in its model space). What hides them
    // hides the body. Their number, 0 when no box is held.
    static constexpr uint32_t BODY_POINTS = 10;
    uint32_t body_points(vec3_t *out) const;
    // The segment from p0 to p1 meets one of the boxes (as posed, not their world box).
    bool segment_meets(const vec3_t &p0, const vec3_t &p1) const;
    void clear() { count = 0; }

    vec3_t corners[MAX_BOXES * BOX_CORNERS];
    uint32_t count = 0;  // corners held
};

}  // namespace quarn
