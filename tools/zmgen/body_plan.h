#pragma once
// An animal's body as its description gives it (docs/formats/model-description.md,
// "body"): tubes of cross-sections, the trunk's loft and the branches that grow out of
// its faces, each section bound to its bones. body_cage.h turns it into a control
// cage, body_surface.h into the model's skinned parts.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "outside/qrnshared/def_obj.h"
#include "zm_model.h"

namespace zmgen {

// One cross-section. A loft's section is a (super)ellipse round its centre, across
// its direction: `width` to the sides, `up` above and `down` below the centre. A
// branch's section spreads `width` across the tube it grows from and `up` along it
// (`down` is not used).
struct body_section_t {
    std::string name;
    vec3_t at;  // model space, scaled
    float width = 0.0f, up = 0.0f, down = 0.0f;
    float round = 2.0f;  // the superellipse's exponent: 2 an ellipse, more a boxier one
    float v = -1.0f;     // texture v along the tube, 0..1; below 0: from the lengths
    // The bones the section's corners follow and their shares (summing to 1).
    std::vector<std::pair<int, float>> weights;
};

struct body_tube_t {
    std::string name;
    // A loft: `around` corners a section, capped at both ends. A branch (around 0)
    // grows from the faces of the tube `on` between its sections `from` and `to` and
    // its corner columns col0..col1, and is capped at its tip.
    uint32_t around = 0;
    std::string on, from, to;
    uint32_t col0 = 0, col1 = 0;
    // The texture rectangle "u0 v0 u1 v1" the tube's own u (round it) and v (along it)
    // map into.
    float uv[4] = {0, 0, 1, 1};
    std::vector<body_section_t> sections;
    // A mirrored copy of a branch across x = 0 (not for lofts): the bones whose names
    // end in mirror_from take the bones of the same names ending in mirror_to.
    bool mirrored = false;
    // The tube's block, for messages about it (null when made by code).
    const quarn::def_obj_t *source = nullptr;
};

// The parts the surface is cut into: a triangle goes to the part whose bones weigh
// most at its corners.
struct body_part_rule_t {
    std::string name;
    std::vector<int> bones;  // empty: every bone no other rule names
};

struct body_plan_t {
    uint32_t material = 0;
    uint32_t levels = 2;           // Catmull-Clark refinements of the cage
    uint32_t near_triangles = 0;   // at most, over the near parts
    uint32_t far_triangles = 0;    // at most, the far part; 0: no far part
    std::string far_part = "far";  // the far part's name
    uint32_t bone_count = 0;       // of the skeleton
    bool tangents = false;
    std::vector<body_part_rule_t> parts;
    std::vector<body_tube_t> tubes;
};

}  // namespace zmgen
