#include "zm_far.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>

namespace zmgen {

namespace {

constexpr size_t MAX_PIECE_VERTICES = 65535;

// Every piece of one material slot in the geometry, as one mesh.
struct gathered_t {
    std::vector<zm_vertex_t> vertices;
    std::vector<uint32_t> indices;
    bool further = false;
    bool tangents = false;
};

gathered_t gather(const zm_geometry_t &g, uint32_t material) {
    gathered_t out;
    for (const zm_piece_t &p : g.pieces) {
        if (p.material != material) continue;
        const uint32_t base = uint32_t(out.vertices.size());
        out.vertices.insert(out.vertices.end(), p.vertices.begin(), p.vertices.end());
        // A place is one place whatever the sign of its zeros: a cone's tip, each of its
        // corners turned from (0, 0, h), holds -0 where a side's sine or cosine is
        // negative, and the simplifier, which tells places apart by their bytes, would
        // take the tip for several, the cone for an open one.
        for (size_t v = base; v < out.vertices.size(); ++v) out.vertices[v].position += vec3_t{0.0f, 0.0f, 0.0f};
        for (uint16_t i : p.indices) out.indices.push_back(base + i);
        out.further = out.further || p.further;
        out.tangents = out.tangents || p.tangents;
    }
    return out;
}

// Each kept corner stands for every vertex of the pieces at its place; it takes the one
// that belongs to the face its triangle makes: the normal nearest the face's (a cone's
// tip has a vertex for every side, a box's corner one for every face), then, among
// those that face alike (a texture's seam, where u is 0 on one side and 1 on the
// other), the texture coordinates nearest those of the triangle's other corners. Any
// one vertex at the place for every corner would stretch the texture across the
// triangles at a tip or a seam and light them as another face.
void fit_corners(const gathered_t &m, std::vector<uint32_t> &cut) {
    const size_t n = m.vertices.size();
    // Every vertex's place: the first vertex of its position (the list of all the
    // vertices filled up to whole triangles with the last, as the shadow is made for
    // index lists of triangles).
    const size_t listed = (n + 2) / 3 * 3;
    std::vector<uint32_t> every(listed), place(listed);
    for (size_t v = 0; v < listed; ++v) every[v] = uint32_t(std::min(v, n - 1));
    meshopt_generateShadowIndexBuffer(place.data(), every.data(), listed, &m.vertices[0].position.x, n,
                                      sizeof(vec3_t), sizeof(zm_vertex_t));
    std::vector<std::vector<uint32_t>> at_place(n);
    for (size_t v = 0; v < n; ++v) at_place[place[v]].push_back(uint32_t(v));
    for (size_t t = 0; t + 2 < cut.size(); t += 3) {
        const vec3_t &p0 = m.vertices[cut[t]].position, &p1 = m.vertices[cut[t + 1]].position,
                     &p2 = m.vertices[cut[t + 2]].position;
        vec3_t face = quarn::cross(p1 - p0, p2 - p0);
        if (!(quarn::normalize(face) > 0.0f)) continue;
        const std::vector<uint32_t> *near[3];
        uint32_t chosen[3];
        // By the normal first; then the texture coordinates, against the corners as
        // the normals chose them.
        for (int k = 0; k < 3; ++k) {
            near[k] = &at_place[place[cut[t + size_t(k)]]];
            chosen[k] = cut[t + size_t(k)];
            float best = -2.0f;
            for (uint32_t v : *near[k])
                if (const float d = quarn::dot(m.vertices[v].normal, face); d > best) best = d, chosen[k] = v;
        }
        for (int k = 0; k < 3; ++k) {
            const float facing = quarn::dot(m.vertices[chosen[k]].normal, face);
            const vec2_t &a = m.vertices[chosen[(k + 1) % 3]].uv, &b = m.vertices[chosen[(k + 2) % 3]].uv;
            float closest = 1e30f;
            for (uint32_t v : *near[k]) {
                if (quarn::dot(m.vertices[v].normal, face) < facing - 1e-3f) continue;
                const vec2_t &uv = m.vertices[v].uv;
                const float d = quarn::length(uv - a) + quarn::length(uv - b);
                if (d < closest) closest = d, chosen[k] = v;
            }
        }
        for (int k = 0; k < 3; ++k) cut[t + size_t(k)] = chosen[k];
    }
}

}  // namespace

bool zm_add_far_part(zm_geometry_t &g, const std::string &name, float share, std::string &error) {
    if (!g.bones.empty()) {
        error = "a far part is made for models without bones";
        return false;
    }
    if (!(share > 0.0f && share <= 1.0f)) {
        error = "the far part's share of the triangles lies above 0 and at most 1";
        return false;
    }
    // The slots in the order the pieces first use them.
    std::vector<uint32_t> slots;
    for (const zm_piece_t &p : g.pieces) {
        bool seen = false;
        for (uint32_t s : slots) seen = seen || s == p.material;
        if (!seen) slots.push_back(p.material);
    }
    zm_part_t part;
    part.name = name;
    part.first_piece = uint32_t(g.pieces.size());
    std::vector<zm_piece_t> made;
    for (uint32_t slot : slots) {
        gathered_t m = gather(g, slot);
        if (m.indices.empty()) continue;
        const float *positions = &m.vertices[0].position.x;
        constexpr size_t stride = sizeof(zm_vertex_t);
        // Triangles go where they change the shape least, until the share is left. The
        // pieces' vertices part where their normals or texture coordinates do (a
        // branch's seam, a leaf mass's facets): simplified by position alone, the
        // shapes hold together across those seams, and each kept corner takes one of
        // the vertices at its place.
        std::vector<uint32_t> shadow(m.indices.size());
        meshopt_generateShadowIndexBuffer(shadow.data(), m.indices.data(), m.indices.size(), positions,
                                          m.vertices.size(), sizeof(vec3_t), stride);
        const size_t target = size_t(std::ceil(double(m.indices.size() / 3) * double(share))) * 3;
        std::vector<uint32_t> cut(m.indices.size());
        float reached = 0.0f;
        cut.resize(meshopt_simplify(cut.data(), shadow.data(), shadow.size(), positions, m.vertices.size(), stride,
                                    target, 1.0f, 0, &reached));
        // What holds no edge that can move (open tubes and cones, whose every corner is
        // on an open edge) is clustered instead, unless that leaves too little of it
        // (a slab of two dozen triangles would lose its faces).
        if (cut.size() > target + target / 4) {
            std::vector<uint32_t> clustered(shadow.size());
            clustered.resize(meshopt_simplifySloppy(clustered.data(), shadow.data(), shadow.size(), positions,
                                                    m.vertices.size(), stride, target, 1.0f, &reached));
            if (clustered.size() * 4 >= target * 3) cut = std::move(clustered);
        }
        if (cut.empty()) continue;
        fit_corners(m, cut);
        meshopt_optimizeVertexCache(cut.data(), cut.data(), cut.size(), m.vertices.size());
        // Only the vertices the kept triangles use, in their first use's order.
        std::vector<uint32_t> remap(m.vertices.size(), UINT32_MAX);
        zm_piece_t piece;
        piece.material = slot;
        piece.further = m.further;
        piece.tangents = m.tangents;
        for (uint32_t i : cut) {
            if (remap[i] == UINT32_MAX) {
                remap[i] = uint32_t(piece.vertices.size());
                piece.vertices.push_back(m.vertices[i]);
            }
            if (piece.vertices.size() > MAX_PIECE_VERTICES) {
                error = "the far part's piece of a material keeps more than 65535 vertices";
                return false;
            }
            piece.indices.push_back(uint16_t(remap[i]));
        }
        made.push_back(std::move(piece));
    }
    for (zm_piece_t &p : made) g.pieces.push_back(std::move(p));
    part.piece_count = uint32_t(g.pieces.size()) - part.first_piece;
    g.parts.push_back(part);
    return true;
}

}  // namespace zmgen
