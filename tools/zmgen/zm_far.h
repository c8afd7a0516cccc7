#pragma once
// A model's far level of detail made from its own pieces: one piece for each material
// slot the model uses, holding every piece of that slot simplified by meshoptimizer to
// a share of their triangles, appended as one more part.
#include <string>

#include "zm_model.h"

namespace zmgen {

// Appends the part `name` made so (the pieces keep their vertices' attributes). False,
// with error set and nothing appended, for a model with bones, a share outside (0, 1]
// or a piece that would pass 65535 vertices.
bool zm_add_far_part(zm_geometry_t &g, const std::string &name, float share, std::string &error);

}  // namespace zmgen
