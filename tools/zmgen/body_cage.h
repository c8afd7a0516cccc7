#pragma once
// The control cage of a body: the coarse closed surface that subdivision refines
// (body_surface.h). Lofts are rings of section corners joined by quads and capped at
// both ends; a branch takes the place of a patch of its tube's faces, whose border
// becomes its first ring, so the whole cage is one closed surface with no seam
// between trunk, legs, neck, ears and tail.
#include <string>
#include <vector>

#include "body_plan.h"

namespace zmgen {

struct body_cage_t {
    std::vector<vec3_t> points;
    // Per point, one weight per skeleton bone (bone_count each).
    std::vector<float> weights;
    uint32_t bone_count = 0;
    // Faces as point indices, wound so that they face out; each corner has its
    // texture coordinates (face-varying: a seam gives one point two).
    std::vector<std::vector<int>> faces;
    std::vector<std::vector<vec2_t>> face_uvs;
};

// Builds the cage of plan. False, with the message in error and the tube at fault in
// failed, when a branch's faces are not on its tube or are taken twice, or a tube is
// unknown.
bool body_build_cage(const body_plan_t &plan, body_cage_t &out, std::string &error, const body_tube_t *&failed);

}  // namespace zmgen
