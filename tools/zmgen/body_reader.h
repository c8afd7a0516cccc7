#pragma once
// The "body" block of a model description (docs/formats/model-description.md): an
// animal's anatomy as lofts of cross-sections along its bones, made into one smooth
// skinned surface cut into parts (body_cage.h, body_surface.h).
#include <map>
#include <string>
#include <vector>

#include "zm_def_reader.h"
#include "zm_model.h"

namespace zmgen {

struct body_context_t {
    const std::map<std::string, int> &bones;  // the skeleton's bones by name
    const std::vector<std::string> &slots;    // the material slots
    float scale = 1.0f;                       // the model's scale
    bool tangents = false;                    // pieces carry tangents
};

// Reads the block and appends the body's parts to out. False, with
// "[zmgen] file:line: what is wrong", for a broken block or a surface that cannot be
// made within its budgets.
bool zm_read_body(zm_def_reader_t &r, const def_obj_t *body, const body_context_t &context, zm_geometry_t &out);

}  // namespace zmgen
