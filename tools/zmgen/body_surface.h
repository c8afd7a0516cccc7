#pragma once
// A body's cage made into the model's surface: refined by Catmull-Clark subdivision
// (OpenSubdiv, which carries the skin weights and the texture coordinates through
// each step), then simplified to the near and far triangle budgets, ordered for the
// vertex cache and for overdraw (meshoptimizer), each vertex kept to its four
// strongest bones with weights summing to 255/255, and cut into the plan's parts.
#include <string>

#include "body_cage.h"

namespace zmgen {

// Appends the body's parts and their pieces to geometry: the near parts in the order
// of plan.parts, then the far part (when plan.far_triangles is above 0). False, with
// the message in error, when the surface cannot be made or a budget is not met.
bool body_make_surface(const body_plan_t &plan, const body_cage_t &cage, zm_geometry_t &geometry, std::string &error);

}  // namespace zmgen
