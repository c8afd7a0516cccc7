#include "game/visuals/models/posed_bounds.h"

#include "qrncore/math/matrix_table.h"

namespace quarn {

bool posed_bounds_t::add(const aabox_t &box, const mat4_t &matrix) {
    if (box.is_void() || count + BOX_CORNERS > MAX_BOXES * BOX_CORNERS) return false;
    vec3_t *out = corners + count;
    for (unsigned i = 0; i < BOX_CORNERS; ++i) out[i] = box.get_corner(i);
    fptr_mult_point_matrix_fast(out, out, matrix, BOX_CORNERS, sizeof(vec3_t), sizeof(vec3_t));
    count += BOX_CORNERS;
    return true;
}

aabox_t posed_bounds_t::get_box() const {
    aabox_t box;
    box.encapsulate(count, corners);
    return box;
}

}  // namespace quarn
