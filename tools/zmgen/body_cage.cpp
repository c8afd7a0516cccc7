/*
 * Builds the cage in three steps that must keep their order: every loft is laid down as rings of
 * points joined by quads, then each branch cuts a patch out of a loft's faces and grows from its
 * border, and last the cage is compacted. Lofts stay in a map by name, with their point and face
 * indices, so that branches can find them. Those indices hold only because nothing is removed
 * before the last step. The first fault ends the build, leaving the output part built.
 */
#include "body_cage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace zmgen {

namespace {

constexpr float PI = 3.14159265358979f;

// A vector too short to have a direction gives the fallback, so coinciding centres cause no
// division by zero.
vec3_t normalized(const vec3_t &v, const vec3_t &fallback) {
    const float l = std::sqrt(dot(v, v));
    return l > 1e-7f ? v * (1.0f / l) : fallback;
}

// |c|^(2/p) with c's sign: the superellipse's coordinate.
float shaped(float c, float p) { return std::copysign(std::pow(std::fabs(c), 2.0f / p), c); }

// The v of each section: given, or spread by the lengths between given ones (the
// ends 0 and 1 unless given).
std::vector<float> section_vs(const std::vector<vec3_t> &centres, const std::vector<float> &given) {
    const size_t n = centres.size();
    std::vector<float> length(n, 0.0f), v(given);
    // The running length of the line through the centres, up to each section.
    for (size_t i = 1; i < n; ++i) {
        const vec3_t d = centres[i] - centres[i - 1];
        length[i] = length[i - 1] + std::sqrt(dot(d, d));
    }
    // With both ends settled, the search for a given v to either side of an inner section cannot
    // run off the vector.
    if (v.front() < 0.0f) v.front() = 0.0f;
    if (v.back() < 0.0f) v.back() = 1.0f;
    for (size_t i = 1; i + 1 < n; ++i) {
        if (v[i] >= 0.0f) continue;
        // The section before is already filled in, as the loop runs from the front; only the one
        // after has to be searched for.
        size_t a = i - 1, b = i + 1;
        while (v[b] < 0.0f) ++b;
        const float span = length[b] - length[a];
        // Centres at lengths 0, 1 and 4 with no v given get 0, 0.25 and 1. Where the centres
        // coincide there is no length to share out, and the section takes the v before it.
        v[i] = span > 0.0f ? v[a] + (v[b] - v[a]) * (length[i] - length[a]) / span : v[a];
    }
    return v;
}

// What is kept of a finished loft, so that a branch can turn section names and columns into points
// and faces of the cage.
struct loft_t {
    uint32_t around = 0;
    std::vector<std::vector<int>> rings;  // point indices, around each
    std::vector<vec3_t> centres;
    std::map<std::string, size_t> sections;
    std::vector<float> vs;
    const body_tube_t *tube = nullptr;
    // Its faces by (ring, column): the index in the cage, -1 once a branch took it.
    std::vector<std::vector<int>> faces;
};

class cage_builder_t {
public:
    cage_builder_t(const body_plan_t &plan, body_cage_t &out, std::string &error, const body_tube_t *&failed)
        : m_plan(plan), m_out(out), m_error(error), m_failed(failed) {}

    // Lofts go first, so a branch may stand before its loft in the plan.
    bool build() {
        m_out = body_cage_t();
        m_out.bone_count = m_plan.bone_count;
        for (const body_tube_t &t : m_plan.tubes)
            if (t.around && !add_loft(t)) return false;
        for (const body_tube_t &t : m_plan.tubes)
            if (!t.around && !add_branch(t)) return false;
        compact();
        return true;
    }

private:
    bool fail(const body_tube_t &t, const std::string &what) {
        m_error = what;
        m_failed = &t;
        return false;
    }

    // Appends a point with its row of bone_count weights, which keeps both arrays in step. Bones
    // must be below bone_count; one listed twice gets the sum of its shares.
    int add_point(const vec3_t &p, const std::vector<std::pair<int, float>> &weights) {
        m_out.points.push_back(p);
        const size_t base = m_out.weights.size();
        m_out.weights.resize(base + m_out.bone_count, 0.0f);
        for (const auto &[bone, w] : weights) m_out.weights[base + size_t(bone)] += w;
        return int(m_out.points.size() - 1);
    }

    // Corners and texture coordinates must be equally many and in the same order. The index
    // returned holds until compact() renumbers the faces.
    int add_face(std::vector<int> corners, std::vector<vec2_t> uvs) {
        m_out.faces.push_back(std::move(corners));
        m_out.face_uvs.push_back(std::move(uvs));
        return int(m_out.faces.size() - 1);
    }

    // A rectangle whose second value is below its first simply turns the texture round on that
    // axis.
    vec2_t map_uv(const body_tube_t &t, float u, float v) const {
        return {t.uv[0] + (t.uv[2] - t.uv[0]) * u, t.uv[1] + (t.uv[3] - t.uv[1]) * v};
    }

    bool add_loft(const body_tube_t &t) {
        if (t.sections.size() < 2) return fail(t, "a loft needs two sections at least");
        loft_t loft;
        loft.tube = &t;
        loft.around = t.around;
        const size_t n = t.sections.size();
        std::vector<float> given;
        for (size_t i = 0; i < n; ++i) {
            loft.centres.push_back(t.sections[i].at);
            given.push_back(t.sections[i].v);
            loft.sections[t.sections[i].name] = i;
        }
        loft.vs = section_vs(loft.centres, given);
        const uint32_t k = t.around;
        for (size_t i = 0; i < n; ++i) {
            const body_section_t &s = t.sections[i];
            // The direction at a section runs from the centre before it to the one after, so a
            // bend is shared by both sides; the end sections use their only neighbour.
            const vec3_t ahead = loft.centres[std::min(i + 1, n - 1)] - loft.centres[i ? i - 1 : 0];
            const vec3_t dir = normalized(ahead, {0, 0, -1});
            // The sides stay level: an animal's lofts lie in its plane of symmetry.
            const vec3_t side = normalized(vec3_t{1, 0, 0} - dir * dir.x, {1, 0, 0});
            // For a loft running along -z the side is +x, and this gives +y.
            const vec3_t up = normalized(cross(side, dir), {0, 1, 0});
            std::vector<int> ring;
            for (uint32_t j = 0; j < k; ++j) {
                // Corner 0 under the belly, then up the right side (+x) over the back.
                const float a = 2.0f * PI * float(j) / float(k);
                // With 8 corners and round 2, corner 0 lies `down` below the centre, corner 2
                // `width` out to +x, corner 4 `up` above it and corner 6 `width` out to -x.
                const float x = shaped(std::sin(a), s.round) * s.width;
                const float c = -std::cos(a);
                const float y = shaped(c, s.round) * (c > 0.0f ? s.up : s.down);
                ring.push_back(add_point(s.at + side * x + up * y, s.weights));
            }
            loft.rings.push_back(std::move(ring));
        }
        // Quads between rings: corner j to j + 1 on ring i, then back on ring i + 1.
        for (size_t i = 0; i + 1 < n; ++i) {
            std::vector<int> row;
            for (uint32_t j = 0; j < k; ++j) {
                const uint32_t j1 = (j + 1) % k;
                // u1 comes from j + 1 and not from the wrapped j1: the last of 8 columns must run
                // from 0.875 to 1, not back to 0 across the whole texture.
                const float u0 = float(j) / float(k), u1 = float(j + 1) / float(k);
                row.push_back(add_face(
                    {loft.rings[i][j], loft.rings[i][j1], loft.rings[i + 1][j1], loft.rings[i + 1][j]},
                    {map_uv(t, u0, loft.vs[i]), map_uv(t, u1, loft.vs[i]), map_uv(t, u1, loft.vs[i + 1]),
                     map_uv(t, u0, loft.vs[i + 1])}));
            }
            loft.faces.push_back(std::move(row));
        }
        // The caps: the first ring turned back, the last as it runs.
        std::vector<int> first(loft.rings.front().rbegin(), loft.rings.front().rend());
        std::vector<vec2_t> first_uv, last_uv;
        for (uint32_t j = 0; j < k; ++j) {
            // The first cap's corners are reversed, so its u counts down with them: its corner 0
            // is the ring's corner k - 1.
            first_uv.push_back(map_uv(t, float(k - 1 - j) / float(k), loft.vs.front()));
            last_uv.push_back(map_uv(t, float(j) / float(k), loft.vs.back()));
        }
        add_face(std::move(first), std::move(first_uv));
        add_face(loft.rings.back(), std::move(last_uv));
        m_lofts[t.name] = std::move(loft);
        return true;
    }

    bool add_branch(const body_tube_t &t) {
        // The map holds lofts only, so a branch cannot grow from another branch.
        const auto it = m_lofts.find(t.on);
        if (it == m_lofts.end()) return fail(t, "'" + t.on + "' is no loft of the body");
        loft_t &loft = it->second;
        const auto a = loft.sections.find(t.from), b = loft.sections.find(t.to);
        if (a == loft.sections.end() || b == loft.sections.end())
            return fail(t, "'" + (a == loft.sections.end() ? t.from : t.to) + "' is no section of '" + t.on + "'");
        const size_t i0 = a->second, i1 = b->second;
        const uint32_t k = loft.around;
        if (i1 <= i0) return fail(t, "'" + t.to + "' must come after '" + t.from + "'");
        // Columns are taken modulo k, so a patch may cross corner 0: with 8 corners, 7 to 9 takes
        // columns 7 and 0. One column at least must stay, or the patch would close on itself.
        if (t.col1 <= t.col0 || t.col1 - t.col0 >= k)
            return fail(t, "the columns must rise by 1 to " + std::to_string(k - 1));
        if (t.sections.empty()) return fail(t, "a branch needs a section at least");
        // Take the patch of faces.
        for (size_t i = i0; i < i1; ++i)
            for (uint32_t j = t.col0; j < t.col1; ++j) {
                // A taken face is emptied and not erased, because the other lofts and branches
                // still hold indices into the face list.
                int &face = loft.faces[i][j % k];
                if (face < 0) return fail(t, "its faces are taken by another branch");
                m_out.faces[size_t(face)].clear();
                face = -1;
            }
        // The patch's border, in the order its faces wind: along ring i0, up column
        // col1, back along ring i1, down column col0.
        std::vector<int> loop;
        // Each side leaves its end corner to the next side, so no corner comes twice: 2 columns by
        // 1 row give 6 corners.
        for (uint32_t j = t.col0; j < t.col1; ++j) loop.push_back(loft.rings[i0][j % k]);
        for (size_t i = i0; i < i1; ++i) loop.push_back(loft.rings[i][t.col1 % k]);
        for (uint32_t j = t.col1; j > t.col0; --j) loop.push_back(loft.rings[i1][j % k]);
        for (size_t i = i1; i > i0; --i) loop.push_back(loft.rings[i][t.col0 % k]);
        const size_t m = loop.size();

        // The frame the corners keep their angles in: across the branch's direction,
        // `along` the parent loft.
        vec3_t base;
        // The middle of the border stands in as the centre of the branch's ring 0.
        for (int p : loop) base += m_out.points[size_t(p)];
        base = base * (1.0f / float(m));
        const vec3_t parent = normalized(loft.centres[i1] - loft.centres[i0], {0, 0, -1});
        // `along` is the parent's direction with its part along dir taken out; a branch that runs
        // parallel to its parent has nothing left there and gets the fallback.
        auto frame = [&](const vec3_t &dir, vec3_t &along, vec3_t &across) {
            along = normalized(parent - dir * dot(parent, dir), {0, 0, -1});
            across = cross(dir, along);
        };
        // The patch comes first, so centres[r] belongs to sections[r - 1].
        std::vector<vec3_t> centres = {base};
        for (const body_section_t &s : t.sections) centres.push_back(s.at);
        // Each corner keeps its angle round the patch, measured with the patch's
        // extents on both axes made equal, so that a long narrow patch still spreads
        // its corners round the whole section.
        std::vector<float> angles;
        {
            vec3_t along, across;
            frame(normalized(centres[1] - base, {0, -1, 0}), along, across);
            // Started just above zero, so a border with no extent on one axis does not divide by
            // zero.
            float reach_along = 1e-6f, reach_across = 1e-6f;
            for (int p : loop) {
                const vec3_t d = m_out.points[size_t(p)] - base;
                reach_along = std::max(reach_along, std::fabs(dot(d, along)));
                reach_across = std::max(reach_across, std::fabs(dot(d, across)));
            }
            for (int p : loop) {
                const vec3_t d = m_out.points[size_t(p)] - base;
                // In a patch reaching 4 along and 1 across, the corner at (4, 1) gets 45 degrees;
                // unscaled it would get about 14, and the corners would crowd towards the long
                // axis.
                angles.push_back(std::atan2(dot(d, across) / reach_across, dot(d, along) / reach_along));
            }
        }
        // The border ring starts the texture at v = 0; the sections follow with their own v or one
        // from the lengths.
        std::vector<float> given = {0.0f};
        for (const body_section_t &s : t.sections) given.push_back(s.v);
        const std::vector<float> vs = section_vs(centres, given);

        // Ring 0 is the border's own points, not copies. Sharing them is what joins the branch to
        // the loft without a gap.
        std::vector<std::vector<int>> rings = {loop};
        for (size_t r = 1; r < centres.size(); ++r) {
            const body_section_t &s = t.sections[r - 1];
            const vec3_t dir = normalized(centres[std::min(r + 1, centres.size() - 1)] - centres[r - 1], {0, -1, 0});
            vec3_t along, across;
            frame(dir, along, across);
            std::vector<int> ring;
            // The angles are in loop order, so corner c of every ring continues corner c of the
            // border and the quads keep the winding of the faces they replace.
            for (float angle : angles) {
                const float c = std::cos(angle), sn = std::sin(angle);
                ring.push_back(add_point(s.at + along * (shaped(c, s.round) * s.up) +
                                             across * (shaped(sn, s.round) * s.width),
                                         s.weights));
            }
            rings.push_back(std::move(ring));
        }
        // u round the branch: a mirrored branch's corners take the u of the corners
        // they mirror, which run the other way round its loop.
        const int turn = int(t.col1 - t.col0);
        // With 2 columns and a loop of 6, mirrored corners 0, 1, 2 and 3 take the u of corners 2,
        // 1, 0 and 5.
        auto u_of = [&](size_t c) {
            if (!t.mirrored) return float(c) / float(m);
            const int q = ((turn - int(c)) % int(m) + int(m)) % int(m);
            return float(q) / float(m);
        };
        for (size_t r = 0; r + 1 < rings.size(); ++r)
            for (size_t c = 0; c < m; ++c) {
                const size_t c1 = (c + 1) % m;
                float ua = u_of(c), ub = u_of(c1);
                // The seam: the face that closes the loop runs up to 1.
                if (!t.mirrored && c1 == 0) ub = 1.0f;
                // A mirrored u falls along the loop, so the seam lies where a face starts at 0: in
                // a loop of 6 that face must run from 1 to 5/6, not from 0.
                if (t.mirrored && ua == 0.0f) ua = 1.0f;
                add_face({rings[r][c], rings[r][c1], rings[r + 1][c1], rings[r + 1][c]},
                         {map_uv(t, ua, vs[r]), map_uv(t, ub, vs[r]), map_uv(t, ub, vs[r + 1]),
                          map_uv(t, ua, vs[r + 1])});
            }
        std::vector<vec2_t> tip_uv;
        for (size_t c = 0; c < m; ++c) tip_uv.push_back(map_uv(t, u_of(c), vs.back()));
        add_face(rings.back(), std::move(tip_uv));
        return true;
    }

    // Drops the faces branches took and the points only they used (inside a patch).
    void compact() {
        // Holds -1 for a point no face uses, 0 once a face does, and then the point's new index.
        std::vector<int> used(m_out.points.size(), -1);
        std::vector<std::vector<int>> faces;
        std::vector<std::vector<vec2_t>> uvs;
        for (size_t f = 0; f < m_out.faces.size(); ++f) {
            if (m_out.faces[f].empty()) continue;
            for (int p : m_out.faces[f]) used[size_t(p)] = 0;
            faces.push_back(std::move(m_out.faces[f]));
            uvs.push_back(std::move(m_out.face_uvs[f]));
        }
        std::vector<vec3_t> points;
        std::vector<float> weights;
        const size_t b = m_out.bone_count;
        for (size_t p = 0; p < used.size(); ++p) {
            if (used[p] < 0) continue;
            used[p] = int(points.size());
            points.push_back(m_out.points[p]);
            // A point's whole row of weights moves with it, b floats starting at p * b.
            weights.insert(weights.end(), m_out.weights.begin() + long(p * b), m_out.weights.begin() + long((p + 1) * b));
        }
        // Only now has each point still in use its new index, so the corners are renumbered last.
        for (std::vector<int> &f : faces)
            for (int &p : f) p = used[size_t(p)];
        m_out.points = std::move(points);
        m_out.weights = std::move(weights);
        m_out.faces = std::move(faces);
        m_out.face_uvs = std::move(uvs);
    }

    const body_plan_t &m_plan;
    body_cage_t &m_out;
    std::string &m_error;
    const body_tube_t *&m_failed;
    std::map<std::string, loft_t> m_lofts;
};

}  // namespace

// On a fault in a tube, failed points into plan.tubes, so it is good only while the plan lives
// unchanged.
bool body_build_cage(const body_plan_t &plan, body_cage_t &out, std::string &error, const body_tube_t *&failed) {
    failed = nullptr;
    return cage_builder_t(plan, out, error, failed).build();
}

}  // namespace zmgen
