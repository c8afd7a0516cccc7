#pragma once
// Mesh building for the model writer: primitives appended to a piece, normals and
// tangents, and the skin-group sort.
//
// Every primitive is built around its own origin and then carried by `frame` (a
// rigid 4×4 transform: placement, or placement in a bone's rest frame). Each new
// vertex starts as a copy of `base` (colour, further colour, influences). Triangles
// are wound so that cross(v1 - v0, v2 - v0) points out of the surface; `inside`
// turns the surface inside out (winding and normals), for shapes seen from within
// such as a sky.
#include <cstdint>
#include <vector>

#include "qrncore/math/mat_sq.h"
#include "zm_model.h"

namespace zmgen {

struct zm_shape_t {
    quarn::mat4_t frame = quarn::mat4_t::identity();
    zm_vertex_t base;
    bool inside = false;
};

// A box of full edge lengths size: four vertices per face, flat normals.
void zm_add_box(zm_piece_t &piece, const zm_shape_t &shape, const vec3_t &size);
// A sphere of latitude rings (at least 2) and longitude segments (at least 3), its
// poles on the z axis.
void zm_add_sphere(zm_piece_t &piece, const zm_shape_t &shape, float radius, uint32_t segments, uint32_t rings);
// A capsule along z: length between the centres of its two half-sphere caps, each cap
// of `rings` rings.
void zm_add_capsule(zm_piece_t &piece, const zm_shape_t &shape, float radius, float length, uint32_t segments,
                    uint32_t rings);
// A closed cylinder along z of that length.
void zm_add_cylinder(zm_piece_t &piece, const zm_shape_t &shape, float radius, float length, uint32_t segments);
// A frustum along z: radius at the low end (-length / 2), top at the high end; a top
// of 0 ends in a point (a cone, with no cap there). Each end is closed by a cap unless
// told otherwise (a far tree's cone, never seen from below, needs none).
void zm_add_frustum(zm_piece_t &piece, const zm_shape_t &shape, float radius, float top, float length,
                    uint32_t segments, bool low_cap = true, bool high_cap = true);
// A quad in the xy plane facing +z, size x by y; texture coordinates run (0, 0) at
// the top left to (1, 1) at the bottom right.
void zm_add_quad(zm_piece_t &piece, const zm_shape_t &shape, const vec2_t &size);
// The part of such a quad inside a convex outline given in its texture coordinates
// (u, v pairs, 0..1, in either turning order; at least three): one vertex a point,
// fanned from the first, so that a card cut out by its texture's alpha covers only
// where the texture shows. False (nothing added) for an outline that is not convex or
// leaves the quad.
bool zm_add_outlined_quad(zm_piece_t &piece, const zm_shape_t &shape, const vec2_t &size,
                          const std::vector<vec2_t> &outline);

// The steps every primitive is made of, for shapes built elsewhere (zm_sweep.h): a
// vertex at a local position and normal carried by the shape's frame, and a triangle
// wound for the outside unless the shape is inside out.
void zm_emit(zm_piece_t &piece, const zm_shape_t &shape, const vec3_t &position, const vec3_t &normal,
             const vec2_t &uv);
void zm_triangle(zm_piece_t &piece, const zm_shape_t &shape, size_t a, size_t b, size_t c);

// Sets the normals of vertices [first, end) to the area-weighted mean of the faces of
// the triangles from index position first_index on that use them.
void zm_compute_normals(zm_piece_t &piece, size_t first, size_t first_index);
// Sets every vertex's tangent from the texture coordinates: x, y, z along +u, made
// perpendicular to the normal, and w = ±1 the handedness of (normal, tangent, +v).
void zm_compute_tangents(zm_piece_t &piece);
// Orders the vertices so that those sharing a skin group (an equal influence list)
// form one run, groups in order of first appearance; indices follow their vertices.
void zm_sort_by_skin_group(zm_piece_t &piece);

// Bytes of a weight: round(w × 255) clamped to 0..255.
uint8_t zm_weight_byte(float weight);

}  // namespace zmgen
