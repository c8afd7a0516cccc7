/*
 * Subdivides a coarse cage into one fine skinned mesh and cuts that mesh into the near pieces and
 * the far piece of a model. body_make_surface drives the steps: refine fills a mesh_t, face_out
 * settles which way it winds, reduce makes an index list for each budget, and make_piece copies
 * the vertices such a list names into a piece of its own. The mesh stays unchanged after face_out,
 * so both index lists refer to the same vertices, weights and texture coordinates. The order
 * matters: normals and winding must be final before any piece copies them.
 */
#include "body_surface.h"

#include <meshoptimizer.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>

#include "zm_shapes.h"

namespace zmgen {

namespace {

using namespace OpenSubdiv;
using descriptor_t = Far::TopologyDescriptor;

// A point's primvars for the refiner: its position and one weight per bone, laid
// out in one array of floats, `width` a point.
struct point_ref_t {
    // Borrowed, not owned: the struct is a view into a point array, so writing through it changes
    // the array. The refiner calls Clear on a target and then AddWithWeight once per source point.
    float *p;
    size_t width;
    void Clear(void * = nullptr) { std::fill(p, p + width, 0.0f); }
    void AddWithWeight(const point_ref_t &src, float w) {
        for (size_t i = 0; i < width; ++i) p[i] += w * src.p[i];
    }
};
struct point_array_t {
    float *base;
    size_t width;
    // Returns a view by value, yet dst[i] still writes into the array, because the view carries a
    // pointer to it.
    point_ref_t operator[](int i) const { return {base + size_t(i) * width, width}; }
};

// A texture coordinate with the same two calls for the refiner, kept apart from the points because
// a point on a seam has several of them.
struct uv_t {
    float u = 0, v = 0;
    void Clear(void * = nullptr) { u = v = 0; }
    void AddWithWeight(const uv_t &src, float w) { u += w * src.u, v += w * src.v; }
};

// The refined surface as triangles over vertices that are (point, uv) pairs.
struct mesh_t {
    // The first three arrays run in parallel, one entry a vertex. A point on a texture seam
    // appears once for each of its coordinates.
    std::vector<vec3_t> positions;
    std::vector<vec3_t> normals;
    std::vector<vec2_t> uvs;
    std::vector<float> weights;  // bone_count a vertex
    std::vector<uint32_t> indices;
};

// The callback gets no user pointer, so the message reaches refine through this global. That
// allows one refine at a time in the process.
std::string g_osd_error;
void on_osd_error(Far::ErrorType, const char *message) { g_osd_error = message; }

// Fills out with the cage subdivided `levels` times. Every face of the last level is read as a
// quad, which Catmull-Clark ensures from level 1 on; with 0 levels the cage itself must be all
// quads.
bool refine(const body_cage_t &cage, uint32_t levels, mesh_t &out, std::string &error) {
    // The texture coordinates as face-varying values, one per distinct (point, uv).
    std::vector<int> counts, corners, values;
    std::vector<uv_t> uvs;
    std::map<std::tuple<int, float, float>, int> seen;
    for (size_t f = 0; f < cage.faces.size(); ++f) {
        counts.push_back(int(cage.faces[f].size()));
        for (size_t c = 0; c < cage.faces[f].size(); ++c) {
            const int p = cage.faces[f][c];
            const vec2_t t = cage.face_uvs[f][c];
            corners.push_back(p);
            // Coordinates are matched by exact float value. If point 7 has (0, 0.5) in one face
            // and (1, 0.5) in the next, it gets two values and a seam runs there; equal pairs
            // share one value and stay joined.
            const auto [it, added] = seen.emplace(std::make_tuple(p, t.x, t.y), int(uvs.size()));
            if (added) uvs.push_back({t.x, t.y});
            values.push_back(it->second);
        }
    }
    // The descriptor only points at these arrays, so they and the channel must live until Create
    // returns.
    descriptor_t d;
    d.numVertices = int(cage.points.size());
    d.numFaces = int(counts.size());
    d.numVertsPerFace = counts.data();
    d.vertIndicesPerFace = corners.data();
    descriptor_t::FVarChannel channel;
    channel.numValues = int(uvs.size());
    channel.valueIndices = values.data();
    d.numFVarChannels = 1;
    d.fvarChannels = &channel;

    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    // Seams keep their lines; the coordinates inside each tube stay smooth.
    options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_BOUNDARIES);
    // Cleared first, so that a message from an earlier run does not fail this one. A refiner that
    // comes back together with a message is refused as well.
    g_osd_error.clear();
    Far::SetErrorCallback(on_osd_error);
    std::unique_ptr<Far::TopologyRefiner> refiner(Far::TopologyRefinerFactory<descriptor_t>::Create(
        d, Far::TopologyRefinerFactory<descriptor_t>::Options(Sdc::SCHEME_CATMARK, options)));
    Far::SetErrorCallback(nullptr);
    if (!refiner || !g_osd_error.empty()) {
        error = "the cage is no closed surface (" + (g_osd_error.empty() ? std::string("refused") : g_osd_error) + ")";
        return false;
    }
    Far::TopologyRefiner::UniformOptions uniform{int(levels)};
    uniform.fullTopologyInLastLevel = true;
    refiner->RefineUniform(uniform);

    // Position first, then the weights: with 20 bones a point takes 23 floats, so point 2 starts
    // at float 46 and its weights at 49. Both go through the same subdivision masks, which sum to
    // one, so weights that sum to one on the cage still do afterwards.
    const size_t width = 3 + cage.bone_count;
    std::vector<float> level(cage.points.size() * width);
    for (size_t p = 0; p < cage.points.size(); ++p) {
        float *v = &level[p * width];
        v[0] = cage.points[p].x, v[1] = cage.points[p].y, v[2] = cage.points[p].z;
        std::copy_n(&cage.weights[p * cage.bone_count], cage.bone_count, v + 3);
    }
    Far::PrimvarRefiner primvars(*refiner);
    // Each pass reads only the level before it, so one array for points and one for coordinates
    // are enough, replaced together.
    for (uint32_t l = 1; l <= levels; ++l) {
        std::vector<float> next(size_t(refiner->GetLevel(int(l)).GetNumVertices()) * width);
        point_array_t src{level.data(), width}, dst{next.data(), width};
        primvars.Interpolate(int(l), src, dst);
        level = std::move(next);
        // Sized on its own, since seams make the count of coordinate values differ from the count
        // of points.
        std::vector<uv_t> next_uvs(size_t(refiner->GetLevel(int(l)).GetNumFVarValues(0)));
        primvars.InterpolateFaceVarying(int(l), uvs, next_uvs, 0);
        uvs = std::move(next_uvs);
    }

    const Far::TopologyLevel &last = refiner->GetLevel(int(levels));
    const size_t points = size_t(last.GetNumVertices());
    // Smooth normals over the points, so that seams and part borders do not show.
    std::vector<vec3_t> normals(points);
    auto at = [&](int p) { return vec3_t{level[size_t(p) * width], level[size_t(p) * width + 1], level[size_t(p) * width + 2]}; };
    for (int f = 0; f < last.GetNumFaces(); ++f) {
        const Far::ConstIndexArray v = last.GetFaceVertices(f);
        // The cross product of the diagonals is twice the quad's area along its normal: a unit
        // square in the xy plane gives (0, 0, 2). Left unnormalized, it makes large faces count
        // for more in the sum.
        const vec3_t n = cross(at(v[2]) - at(v[0]), at(v[3]) - at(v[1]));
        for (int c = 0; c < v.size(); ++c) normals[size_t(v[c])] += n;
    }
    out = mesh_t();
    std::map<std::pair<int, int>, uint32_t> vertex;
    // Gives the vertex of a (point, value) pair, adding it on first use. Two vertices on a seam
    // thus share position, normal and weights and differ only in their coordinates.
    auto vertex_of = [&](int p, int value) {
        const auto [it, added] = vertex.emplace(std::make_pair(p, value), uint32_t(out.positions.size()));
        if (added) {
            out.positions.push_back(at(p));
            const vec3_t n = normals[size_t(p)];
            const float l = std::sqrt(dot(n, n));
            // A point whose face normals cancel out has no direction to scale, so it gets a fixed
            // unit normal instead of a division by zero.
            out.normals.push_back(l > 0.0f ? n * (1.0f / l) : vec3_t{0, 1, 0});
            out.uvs.push_back({uvs[size_t(value)].u, uvs[size_t(value)].v});
            const float *w = &level[size_t(p) * width + 3];
            out.weights.insert(out.weights.end(), w, w + cage.bone_count);
        }
        return it->second;
    };
    for (int f = 0; f < last.GetNumFaces(); ++f) {
        const Far::ConstIndexArray v = last.GetFaceVertices(f);
        const Far::ConstIndexArray t = last.GetFaceFVarValues(f, 0);
        uint32_t q[4];
        for (int c = 0; c < 4; ++c) q[c] = vertex_of(v[c], t[c]);
        // Split along the shorter diagonal.
        const vec3_t d02 = out.positions[q[2]] - out.positions[q[0]], d13 = out.positions[q[3]] - out.positions[q[1]];
        // Squared lengths suffice for the comparison. For corners (0,0), (2,0), (3,1), (1,1) they
        // are 10 and 2, so the cut runs from corner 1 to corner 3. Both splits keep the quad's
        // winding, which face_out relies on.
        if (dot(d02, d02) <= dot(d13, d13))
            out.indices.insert(out.indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        else
            out.indices.insert(out.indices.end(), {q[0], q[1], q[3], q[1], q[2], q[3]});
    }
    return true;
}

// Turns the surface outward when its triangles enclose a negative volume: their
// winding and the normals, which were smoothed from the faces as they were wound.
void face_out(mesh_t &m) {
    // Sums six times the signed volume of the tetrahedra between the origin and each triangle. On
    // a closed surface the parts outside cancel, so the sign tells the winding wherever the origin
    // lies; double keeps that cancelling accurate.
    double volume = 0.0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const vec3_t &a = m.positions[m.indices[i]], &b = m.positions[m.indices[i + 1]], &c = m.positions[m.indices[i + 2]];
        volume += double(dot(a, cross(b, c)));
    }
    if (volume >= 0.0) return;
    for (size_t i = 0; i < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
    for (vec3_t &n : m.normals) n = -n;
}

// The triangles of m cut down to at most `triangles`, ordered for the vertex cache
// and then for overdraw.
std::vector<uint32_t> reduce(const mesh_t &m, uint32_t triangles) {
    std::vector<uint32_t> out = m.indices;
    // Counted in indices, three a triangle, as meshoptimizer expects.
    const size_t target = size_t(triangles) * 3;
    if (out.size() > target) {
        std::vector<uint32_t> cut(out.size());
        // No error bound: the budget decides.
        float error = 0.0f;
        // Simplification picks among the existing vertices, so the result still indexes m and no
        // weights need blending. It can stop above the target, which is why the caller checks the
        // budgets again.
        cut.resize(meshopt_simplify(cut.data(), out.data(), out.size(), &m.positions[0].x, m.positions.size(),
                                    sizeof(vec3_t), target, 1.0f, 0, &error));
        out = std::move(cut);
    }
    // Overdraw ordering works on a list already ordered for the cache, so this comes first; the
    // 1.05 lets it worsen cache use by about 5 percent.
    meshopt_optimizeVertexCache(out.data(), out.data(), out.size(), m.positions.size());
    meshopt_optimizeOverdraw(out.data(), out.data(), out.size(), &m.positions[0].x, m.positions.size(),
                             sizeof(vec3_t), 1.05f);
    return out;
}

// A vertex's four strongest bones, their weights in 1/255 summing to 255. Weights are
// first rounded to 32nds, so that vertices of nearly one blend share a skin group.
std::vector<zm_influence_t> influences(const float *w, uint32_t bones) {
    std::vector<int> order(bones);
    std::iota(order.begin(), order.end(), 0);
    // A stable sort puts the lower bone first among equal weights, so the choice of four does not
    // vary.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return w[a] > w[b]; });
    order.resize(std::min<size_t>(4, bones));
    float sum = 0.0f;
    for (int b : order) sum += std::max(w[b], 0.0f);
    // No positive weight leaves nothing to normalize, so the vertex goes wholly to bone 0.
    if (!(sum > 0.0f)) return {{0, 255}};
    // Largest remainders: whole shares of `total` summing to it exactly.
    auto share = [&](const std::vector<float> &parts, int total) {
        std::vector<int> whole;
        std::vector<std::pair<float, size_t>> rest;
        int given = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            const float exact = parts[i] * float(total);
            whole.push_back(int(std::floor(exact)));
            given += whole.back();
            rest.emplace_back(exact - std::floor(exact), i);
        }
        std::stable_sort(rest.begin(), rest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        // Hands out what rounding down left over, largest remainder first. Parts 0.6, 0.3, 0.1 of
        // 32 are 19.2, 9.6, 3.2, so 19, 9, 3 leaves one, which goes to the second: 19, 10, 3. Of
        // 255 these become 151, 80, 24.
        for (size_t i = 0; given < total; ++i, ++given) ++whole[rest[i % rest.size()].second];
        return whole;
    };
    std::vector<float> parts;
    // Divided by the sum of the kept four, so the weight of dropped bones is spread over them in
    // proportion.
    for (int b : order) parts.push_back(std::max(w[b], 0.0f) / sum);
    const std::vector<int> units = share(parts, 32);
    std::vector<float> rounded;
    for (int u : units) rounded.push_back(float(u) / 32.0f);
    const std::vector<int> bytes = share(rounded, 255);
    std::vector<zm_influence_t> out;
    // Bones rounded down to nothing are left out. The index is stored in one byte, so bone numbers
    // must stay below 256.
    for (size_t i = 0; i < order.size(); ++i)
        if (bytes[i] > 0) out.push_back({uint8_t(order[i]), uint8_t(bytes[i])});
    return out;
}

// A piece of the triangles tris (indices into m).
zm_piece_t make_piece(const body_plan_t &plan, const mesh_t &m, const std::vector<uint32_t> &tris) {
    zm_piece_t piece;
    piece.material = plan.material;
    piece.tangents = plan.tangents;
    // Maps mesh vertices to the piece's own, numbered by first use. The 16-bit numbers suffice
    // because body_make_surface refuses larger meshes. A vertex on a part border is copied into
    // both pieces with equal normal and influences, which keeps the border closed.
    std::map<uint32_t, uint16_t> local;
    for (uint32_t i : tris) {
        const auto [it, added] = local.emplace(i, uint16_t(piece.vertices.size()));
        if (added) {
            zm_vertex_t v;
            v.position = m.positions[i];
            v.normal = m.normals[i];
            v.uv = m.uvs[i];
            v.influences = influences(&m.weights[size_t(i) * plan.bone_count], plan.bone_count);
            piece.vertices.push_back(std::move(v));
        }
        piece.indices.push_back(it->second);
    }
    // Both calls work on the whole piece, so they wait until all vertices and indices are in.
    if (piece.tangents) zm_compute_tangents(piece);
    zm_sort_by_skin_group(piece);
    return piece;
}

// The part records the index its piece is about to get, so it must be added before the piece: with
// 5 pieces present it becomes {name, 5, 1}.
void add_part(zm_geometry_t &g, const std::string &name, zm_piece_t piece) {
    g.parts.push_back({name, uint32_t(g.pieces.size()), 1});
    g.pieces.push_back(std::move(piece));
}

}  // namespace

// Parts are appended one by one, so after a failure at a later part the earlier ones are already
// in geometry; use it only when this returns true.
bool body_make_surface(const body_plan_t &plan, const body_cage_t &cage, zm_geometry_t &geometry, std::string &error) {
    mesh_t m;
    if (!refine(cage, plan.levels, m, error)) return false;
    face_out(m);
    if (m.positions.size() > 65535) {
        error = "the refined surface has " + std::to_string(m.positions.size()) + " vertices, more than 65535";
        return false;
    }

    // Near: every triangle to the part whose bones weigh most at its corners.
    const std::vector<uint32_t> near = reduce(m, plan.near_triangles);
    // Reduced from the full mesh, not from the near list. A budget of 0 gives an empty list, which
    // passes the check below and adds no part.
    const std::vector<uint32_t> far = plan.far_triangles ? reduce(m, plan.far_triangles) : std::vector<uint32_t>();
    if (near.size() > size_t(plan.near_triangles) * 3 || far.size() > size_t(plan.far_triangles) * 3) {
        error = "the surface keeps " + std::to_string(near.size() / 3) + " and " + std::to_string(far.size() / 3) +
                " triangles, over its budgets";
        return false;
    }
    std::vector<int> part_of_bone(plan.bone_count, -1);
    int rest = -1;
    for (size_t p = 0; p < plan.parts.size(); ++p) {
        // A part without bones takes the bones no other part names. Without such a part they stay
        // at -1 and have no say in the cut.
        if (plan.parts[p].bones.empty()) rest = int(p);
        for (int b : plan.parts[p].bones) part_of_bone[size_t(b)] = int(p);
    }
    for (int &p : part_of_bone)
        if (p < 0) p = rest;
    std::vector<std::vector<uint32_t>> cut(plan.parts.size());
    for (size_t i = 0; i < near.size(); i += 3) {
        std::vector<float> weight(plan.parts.size(), 0.0f);
        for (size_t c = 0; c < 3; ++c)
            for (uint32_t b = 0; b < plan.bone_count; ++b)
                if (part_of_bone[b] >= 0) weight[size_t(part_of_bone[b])] += m.weights[size_t(near[i + c]) * plan.bone_count + b];
        // Sums the full weights, not the four kept ones. Corners with 0.7, 0.6, 0.1 for one part
        // and 0.3, 0.4, 0.9 for another give 1.4 to 1.6, so the second takes the triangle. On a
        // tie the part listed first wins.
        const size_t p = size_t(std::max_element(weight.begin(), weight.end()) - weight.begin());
        cut[p].insert(cut[p].end(), near.begin() + long(i), near.begin() + long(i + 3));
    }
    for (size_t p = 0; p < plan.parts.size(); ++p) {
        if (cut[p].empty()) {
            error = "no triangle falls to the part '" + plan.parts[p].name + "'";
            return false;
        }
        add_part(geometry, plan.parts[p].name, make_piece(plan, m, cut[p]));
    }
    if (!far.empty()) add_part(geometry, plan.far_part, make_piece(plan, m, far));
    return true;
}

}  // namespace zmgen
