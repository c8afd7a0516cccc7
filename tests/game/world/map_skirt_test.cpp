// The land beyond a map and the water's shores, as the map writer makes them: the far
// woods stand on the skirt alone, thinning toward the map's edge, and draw as a part of
// their own; the map's zones go on across its edge, its rise laying none; a water body
// fills its shape and ends along its outline on dry ground, never along the cells of
// its surface nor of the ground, and valley's lake bed runs on into its borders; and
// the descriptions' faults in these blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "map_builder.h"
#include "map_fixtures.h"
#include "map_terrain.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

using namespace mapgen;

// The far trees' model descriptions are read through the core's file system.
class map_skirt : public ::testing::Test {
protected:
    void SetUp() override { fs_startup(); }
    void TearDown() override { fs_shutdown(); }
};

std::string far_trees() {
    const std::string folder = test_source_dir() + "/data/maps/far_trees/";
    return "def far_trees {\n def spruce { model: \"" + folder + "spruce.def\" }\n def oak { model: \"" + folder +
           "oak.def\" }\n}\n";
}

// A map of 1 × 1 chunk over (0, 0)-(32, 32) with a skirt of one chunk round it, rising by
// `rim`; the ground flat at 0 but for the given features; far woods and zones as given.
std::string skirt_text(const std::string &rim, const std::string &heights, const std::string &more) {
    return std::string(MAP_TERRAIN) + far_trees() + R"(
def landscape {
    area: "0 0 32 32"
    spacing: "4"
    skirt: "1"
    rim: ")" + rim + R"("
    material: "meadow"
    def heights { )" + heights + R"( }
)" + more + "}\n";
}

// The material paths of a chunk's triangles at their centres (x, z), one per triangle.
std::vector<std::pair<vec2_t, std::string>> triangle_materials(const map_chunk_t &c) {
    std::vector<std::pair<vec2_t, std::string>> out;
    const zmgen::zm_geometry_t &g = c.model.geometry;
    for (const zmgen::zm_part_t &part : g.parts) {
        if (part.name == MAP_WOODS_PART) continue;
        for (uint32_t p = part.first_piece; p < part.first_piece + part.piece_count; ++p) {
            const zmgen::zm_piece_t &piece = g.pieces[p];
            for (size_t i = 0; i < piece.indices.size(); i += 3) {
                vec3_t centre{0, 0, 0};
                for (size_t k = 0; k < 3; ++k) centre += piece.vertices[piece.indices[i + k]].position / 3.0f;
                out.push_back({{centre.x, centre.z}, c.model.descriptor.looks[0].materials[piece.material]});
            }
        }
    }
    return out;
}

// Far woods over the whole skirt, fading in over 8 units beyond the map's edge, kept off
// land above 3: on the skirt alone, thinner along the edge than beyond it, none on the
// high ground of a hill that reaches over the edge; each skirt chunk draws its trees in
// a part "woods" of one piece per material, copies of the trees' pieces, and the map's
// own chunk none.
TEST_F(map_skirt, far_woods_stand_on_the_skirt_alone_thinning_toward_the_maps_edge) {
    const std::string woods = R"(    def far_woods {
        def mixed { of: "spruce oak" weights: "1 1" density: "0.04" edge: "8" height: "-10 3" seed: "5" }
    }
)";
    const map_source_t source =
        read_map(skirt_text("6", R"(def knoll { kind: "hill" centre: "56 16" radius: "14" height: "12" })", woods),
                 "woods.def");
    const map_t &m = source.map;
    ASSERT_EQ(m.far_trees.size(), 2u);
    const std::vector<map_far_place_t> places = map_plant_far_woods(m);
    ASSERT_GT(places.size(), 100u);
    uint32_t near_edge = 0, beyond = 0;
    for (const map_far_place_t &p : places) {
        const float outside = m.outside_distance(p.position.x, p.position.z);
        ASSERT_GT(outside, 0.0f) << p.position.x << " " << p.position.z;
        ASSERT_TRUE(p.position.x >= -32 && p.position.x <= 64 && p.position.z >= -32 && p.position.z <= 64);
        EXPECT_LE(m.land_height_at(p.position.x, p.position.z), 3.0f);
        EXPECT_NEAR(p.position.y, m.ground_at(p.position.x, p.position.z), 0.5f * p.scale);
        // The bands 0..8 and 8..16 units out take about the same ground (the map's
        // sides lengthen a little from one to the next).
        if (outside < 8.0f) ++near_edge;
        else if (outside < 16.0f) ++beyond;
    }
    EXPECT_LT(near_edge * 3, beyond * 2) << near_edge << " along the edge, " << beyond << " beyond";

    map_build_t build;
    ASSERT_TRUE(map_build(m, build));
    ASSERT_EQ(build.chunks.size(), 9u);
    uint32_t trees = 0;
    for (const map_chunk_t &c : build.chunks) {
        SCOPED_TRACE("chunk " + std::to_string(c.cell_x) + " " + std::to_string(c.cell_z));
        const zmgen::zm_geometry_t &g = c.model.geometry;
        const auto woods_part = std::find_if(g.parts.begin(), g.parts.end(),
                                             [](const zmgen::zm_part_t &p) { return p.name == MAP_WOODS_PART; });
        size_t standing = 0;
        for (const map_far_place_t &p : places)
            standing += p.position.x >= c.lo.x && p.position.x < c.hi.x && p.position.z >= c.lo.y && p.position.z < c.hi.y;
        if (c.cell_x == 0 && c.cell_z == 0) {
            EXPECT_EQ(woods_part, g.parts.end()) << "the map's own chunk has no far woods";
            continue;
        }
        ASSERT_NE(woods_part, g.parts.end());
        ASSERT_EQ(woods_part->first_piece + woods_part->piece_count, g.pieces.size());
        EXPECT_EQ(woods_part->piece_count, 1u) << "one material for every far tree: a chunk's woods are one draw";
        // Every piece agrees with the first on the streams the model file holds.
        for (const zmgen::zm_piece_t &p : g.pieces) {
            EXPECT_EQ(p.further, g.pieces[0].further);
            EXPECT_EQ(p.tangents, g.pieces[0].tangents);
        }
        std::map<std::string, size_t> vertices;
        for (uint32_t p = woods_part->first_piece; p < g.pieces.size(); ++p) {
            const std::string &material = c.model.descriptor.looks[0].materials[g.pieces[p].material];
            EXPECT_TRUE(vertices.emplace(material, g.pieces[p].vertices.size()).second) << material << " twice";
            for (const zmgen::zm_vertex_t &v : g.pieces[p].vertices)
                EXPECT_TRUE(v.position.y >= c.record.box_min.y && v.position.y <= c.record.box_max.y);
        }
        // As many copies of each material's vertices as trees that have it.
        std::map<std::string, size_t> expected;
        for (const map_far_place_t &p : places) {
            if (!(p.position.x >= c.lo.x && p.position.x < c.hi.x && p.position.z >= c.lo.y && p.position.z < c.hi.y))
                continue;
            const map_far_tree_t &tree = m.far_trees[p.tree];
            for (size_t k = 0; k < tree.pieces.size(); ++k) expected[tree.materials[k]] += tree.pieces[k].vertices.size();
        }
        EXPECT_EQ(vertices, expected);
        EXPECT_EQ(c.record.slots.size(), c.model.descriptor.material_count);
        trees += uint32_t(standing);
    }
    EXPECT_EQ(trees, places.size());
}

// The game's far trees, as the map reader keeps them: one piece each, its vertices
// joined where they stand at one place (a cone's tip, the seam of a shape's texture),
// every triangle kept and none left with two corners at one place.
TEST_F(map_skirt, far_trees_are_one_piece_each_their_vertices_joined) {
    const map_source_t source = read_map(skirt_text("6", "", ""), "trees.def");
    const map_t &m = source.map;
    ASSERT_EQ(m.far_trees.size(), 2u);
    // The spruce: three open cones of four sides; the oak: a trunk of three sides and a
    // crown of six sides and three rings.
    const struct {
        const char *name;
        size_t triangles, vertices;
    } rows[] = {{"spruce", 3 * 4, 3 * (4 + 1)}, {"oak", 3 * 2 + 6 * 4, 3 * 2 + 6 * 2 + 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto tree = std::find_if(m.far_trees.begin(), m.far_trees.end(),
                                       [&](const map_far_tree_t &t) { return t.name == row.name; });
        ASSERT_NE(tree, m.far_trees.end());
        ASSERT_EQ(tree->pieces.size(), 1u);
        EXPECT_EQ(tree->materials[0], "/material/plant/far_woods.mat");
        const zmgen::zm_piece_t &piece = tree->pieces[0];
        EXPECT_EQ(piece.indices.size(), 3 * row.triangles);
        EXPECT_EQ(piece.vertices.size(), row.vertices);
        for (size_t a = 0; a < piece.vertices.size(); ++a) {
            EXPECT_NEAR(length(piece.vertices[a].normal), 1.0f, 1e-4f);
            for (size_t b = a + 1; b < piece.vertices.size(); ++b)
                EXPECT_GT(length(piece.vertices[a].position - piece.vertices[b].position), 0.0f) << a << " and " << b;
        }
        for (size_t t = 0; t < piece.indices.size(); t += 3) {
            EXPECT_NE(piece.indices[t], piece.indices[t + 1]);
            EXPECT_NE(piece.indices[t + 1], piece.indices[t + 2]);
            EXPECT_NE(piece.indices[t], piece.indices[t + 2]);
        }
    }
}

// A height zone on a ridge that runs across the map's east edge goes on beyond it, so
// that no seam follows the edge; the skirt's rise (20) lays it nowhere else.
TEST_F(map_skirt, the_skirt_goes_on_with_the_maps_zones_and_its_rise_lays_none) {
    const std::string zones = R"(    def zones { def crest { height: "4" material: "bare" } }
)";
    const map_source_t source = read_map(
        skirt_text("20", R"(def ridge { kind: "line" from: "16 16" to: "60 16" radius: "8" height: "8" })", zones),
        "ridge.def");
    map_build_t build;
    ASSERT_TRUE(map_build(source.map, build));
    uint32_t crest_inside = 0, crest_beyond = 0, crest_elsewhere = 0;
    for (const map_chunk_t &c : build.chunks)
        for (const auto &[at, material] : triangle_materials(c)) {
            if (material.find("bare") == std::string::npos) continue;
            // Within the ridge's reach of its line (16, 16)-(60, 16).
            const bool on_ridge = std::hypot(at.x - std::clamp(at.x, 16.0f, 60.0f), at.y - 16) < 8;
            if (!on_ridge) ++crest_elsewhere;
            else if (at.x < 32) ++crest_inside;
            else ++crest_beyond;
        }
    EXPECT_GT(crest_inside, 0u);
    EXPECT_GT(crest_beyond * 2, crest_inside) << "the crest goes on beyond the edge";
    EXPECT_EQ(crest_elsewhere, 0u) << "the rising skirt lays no crest of its own";
    // The skirt rises to the rim at its outer edge, smoothly, from the map's edge on.
    const map_t &m = source.map;
    EXPECT_FLOAT_EQ(m.rim_at(16, 32), 0.0f);
    EXPECT_GT(m.rim_at(16, 63), 0.5f * 20.0f);
    EXPECT_LT(m.rim_at(16, 34) - m.rim_at(16, 33), m.rim_at(16, 48) - m.rim_at(16, 47));
}

// A skirt sampled every two of the map's spacings, a ridge crossing the map's edge: its
// chunks hold about a quarter of the map's vertices, and along the edge the map's
// vertices lie on the skirt's, between its samples, so that no crack opens where they
// meet (the map's edge follows the skirt's coarser line).
TEST_F(map_skirt, a_coarser_skirt_meets_the_map_without_a_crack) {
    std::string text = skirt_text("20", R"(def ridge { kind: "line" from: "4 0" to: "28 60" radius: "10" height: "9" })", "");
    text.replace(text.find("skirt: \"1\""), 10, "skirt: \"1\"\n    skirt_spacing: \"8\"");
    const map_source_t source = read_map(text, "coarse.def");
    map_build_t build;
    ASSERT_TRUE(map_build(source.map, build));
    // The ground's vertices (not the far woods') of the map's chunk and of the skirt's
    // chunk beyond its high z edge.
    const auto ground = [](const map_chunk_t &c) {
        std::vector<vec3_t> out;
        const zmgen::zm_geometry_t &g = c.model.geometry;
        for (const zmgen::zm_part_t &part : g.parts) {
            if (part.name == MAP_WOODS_PART) continue;
            for (uint32_t p = part.first_piece; p < part.first_piece + part.piece_count; ++p)
                for (const zmgen::zm_vertex_t &v : g.pieces[p].vertices) out.push_back(v.position);
        }
        return out;
    };
    const map_chunk_t *inside = nullptr, *beyond = nullptr;
    for (const map_chunk_t &c : build.chunks) {
        if (c.cell_x == 0 && c.cell_z == 0) inside = &c;
        if (c.cell_x == 0 && c.cell_z == 1) beyond = &c;
    }
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(beyond, nullptr);
    const std::vector<vec3_t> map_v = ground(*inside), skirt_v = ground(*beyond);
    EXPECT_LT(skirt_v.size() * 2, map_v.size()) << "the skirt is sampled more coarsely";
    // The skirt's heights along z = 32, by x.
    std::map<float, float> edge;
    for (const vec3_t &v : skirt_v)
        if (v.z == 32.0f) edge[v.x] = v.y;
    ASSERT_GE(edge.size(), 5u);
    uint32_t checked = 0;
    for (const vec3_t &v : map_v) {
        if (v.z != 32.0f) continue;
        auto hi = edge.lower_bound(v.x);
        ASSERT_NE(hi, edge.end()) << v.x;
        float y = hi->second;
        if (hi->first != v.x) {
            ASSERT_NE(hi, edge.begin()) << v.x;
            const auto lo = std::prev(hi);
            y = lo->second + (hi->second - lo->second) * (v.x - lo->first) / (hi->first - lo->first);
        }
        EXPECT_NEAR(v.y, y, 1e-4f) << "at x " << v.x;
        ++checked;
    }
    EXPECT_GE(checked, 9u) << "the map's edge has its own vertices";
}

// Water bodies of three shapes (a rectangle, an ellipse and a rounded outline), each
// over a basin deeper and wider than itself (where a water area cut the basin and its
// surface ended along the cells, in straight steps) and over one smaller than itself,
// whose ground of its own crosses the level within the shape and rises above it around
// (where the shore followed the ground's cells in notches and square tongues). The
// water fills its shape and ends only there, on dry ground: every outer edge of its
// surface has both corners on ground above the level; the ground beyond the shape's edge
// lies above the level and within it below; the written ground meets the level on a
// smooth shape's edge, not along the cells; the distance to an ellipse is its nearest
// point's; and an outline's curve turns no more than a few degrees from side to side.
TEST_F(map_skirt, a_water_body_fills_its_shape_and_ends_on_its_edge) {
    const char *shapes[] = {
        R"(area: "8 10 40 30")",
        R"(area: "8 10 40 30" round: "yes")",
        R"(outline: "12 12, 36 11, 40 20, 34 30, 22 26, 10 28")",
    };
    const char *basins[] = {
        R"(def basin { kind: "hill" centre: "24 20" radius: "26 20" height: "-5" })",
        R"(def basin { kind: "hill" centre: "24 20" radius: "12 8" height: "-3" }
           def rise { kind: "noise" seed: "3" amplitude: "1" wavelength: "24" })",
    };
    for (const char *shape : shapes)
        for (const char *basin : basins) {
            SCOPED_TRACE(std::string(shape) + " over " + basin);
            const std::string text = std::string(MAP_TERRAIN) + R"(
def landscape {
    area: "0 0 48 48"
    spacing: "2"
    material: "meadow"
    def heights { )" + basin + R"( }
    def water { def pond { )" + shape + R"( level: "-1" material: "lake" bed: "bank" } }
}
)";
            const map_source_t source = read_map(text, "shore.def");
            const map_t &m = source.map;
            const map_water_t &pond = m.landscape.water[0];
            map_build_t build;
            ASSERT_TRUE(map_build(m, build));
            const zmgen::zm_piece_t *water = nullptr;
            for (const zmgen::zm_piece_t &p : build.chunks[0].model.geometry.pieces)
                if (build.chunks[0].model.descriptor.looks[0].materials[p.material] == "/material/map/lake.mat")
                    water = &p;
            ASSERT_NE(water, nullptr);
            // The outer edges of the surface: those of one quad only.
            std::map<std::pair<std::pair<float, float>, std::pair<float, float>>, int> edges;
            for (size_t q = 0; q < water->indices.size(); q += 6) {
                // A quad's corners a, b, c, d come as (a, c, b) and (b, c, d).
                const vec3_t &a = water->vertices[water->indices[q]].position,
                             &c = water->vertices[water->indices[q + 1]].position,
                             &b = water->vertices[water->indices[q + 2]].position,
                             &d = water->vertices[water->indices[q + 5]].position;
                for (const auto &[p, r] : {std::pair{a, b}, {b, d}, {d, c}, {c, a}}) {
                    const std::pair<float, float> u{p.x, p.z}, v{r.x, r.z};
                    ++edges[u < v ? std::pair{u, v} : std::pair{v, u}];
                }
            }
            uint32_t outer = 0;
            for (const auto &[edge, count] : edges) {
                if (count != 1) continue;
                ++outer;
                for (const auto &[x, z] : {edge.first, edge.second})
                    EXPECT_GE(m.height_at(x, z), pond.level) << "the water's edge shows at " << x << " " << z;
            }
            EXPECT_GT(outer, 20u);
            // Dry a unit beyond the shape, wet a unit within it.
            uint32_t astray = 0;
            for (float x = 1; x < 48; x += 0.5f)
                for (float z = 1; z < 48; z += 0.5f) {
                    const float d = pond.distance({x, z});
                    if (d > 1.0f && d < MAP_BANK_HOLD && !(m.height_at(x, z) > pond.level) && ++astray <= 5)
                        ADD_FAILURE() << "dry ground lies below the level at " << x << " " << z;
                    if (d < -1.0f && !(m.height_at(x, z) < pond.level) && ++astray <= 5)
                        ADD_FAILURE() << "dry ground stands in the water at " << x << " " << z;
                }
            // The written ground (its triangles between the samples) meets the level on
            // the smooth shapes' edges: within a cell of the edge, ground more than a
            // fifth of a unit from it lies on its side of the level.
            if (shape == shapes[0]) continue;
            uint32_t near_edge = 0;
            for (float x = 1; x < 48; x += 0.25f)
                for (float z = 1; z < 48; z += 0.25f) {
                    const float d = pond.distance({x, z});
                    if (std::fabs(d) < 0.2f || std::fabs(d) > 3.0f) continue;
                    ++near_edge;
                    if ((m.ground_at(x, z) < pond.level) != (d < 0.0f) && ++astray <= 5)
                        ADD_FAILURE() << "the shore strays from the edge at " << x << " " << z << " (" << d << " from it)";
                }
            EXPECT_EQ(astray, 0u);
            EXPECT_GT(near_edge, 1000u);
            if (pond.outline.empty()) {
                // The ellipse's distance is that of its nearest point (the ellipse in
                // 8..40, 10..30, seen from inside, outside and from its middle).
                for (const vec2_t &p : {vec2_t{24, 20}, vec2_t{30, 21}, vec2_t{10, 12}, vec2_t{44, 26}, vec2_t{24, 2}}) {
                    float nearest = 1e9f;
                    for (int k = 0; k < 20000; ++k) {
                        const float t = float(k) * (6.2831853f / 20000.0f);
                        nearest = std::min(nearest, length(p - vec2_t{24 + 16 * std::cos(t), 20 + 10 * std::sin(t)}));
                    }
                    EXPECT_NEAR(std::fabs(pond.distance(p)), nearest, 0.01f) << p.x << " " << p.y;
                }
                continue;
            }
            for (size_t i = 0; i < pond.outline.size(); ++i) {
                const vec2_t &a = pond.outline[i], &b = pond.outline[(i + 1) % pond.outline.size()],
                             &c = pond.outline[(i + 2) % pond.outline.size()];
                const vec2_t u = normalized(b - a), v = normalized(c - b);
                EXPECT_GT(u.x * v.x + u.y * v.y, std::cos(15.0f * 3.14159265f / 180.0f)) << "a corner at " << b.x << " " << b.y;
            }
        }
}

// The textures a terrain vertex shows and how much of each: layer 0, layer 1 over it by
// the colour's alpha, layer 2 over both by the further colour's alpha (a border's cover).
std::map<uint32_t, float> ground_look(const map_material_t &material, const zmgen::zm_vertex_t &v) {
    std::map<uint32_t, float> look{{material.layers[0], 1.0f}};
    const float over[2] = {float(v.color >> 24) / 255.0f, float(v.further >> 24) / 255.0f};
    for (size_t k = 1; k < material.layers.size(); ++k) {
        for (auto &[texture, share] : look) share *= 1.0f - over[k - 1];
        look[material.layers[k]] += over[k - 1];
    }
    return look;
}

// Valley's lake as the game's maps are written: every triangle with a corner in the
// water is its bed's alone (so no grass stands in it), and where the bed meets its
// borders they show the bed's mud and sand as its own triangles do, vertex for vertex:
// no step of sand along the triangles' edges. (A border that drew the bed over the
// meadow kept only its mud, and the bed's sand ended along the cells.)
TEST_F(map_skirt, valleys_lake_bed_runs_on_into_its_borders_without_a_step) {
    map_source_t source;
    ASSERT_TRUE(map_read_description((test_source_dir() + "/data/maps/valley/valley.def").c_str(), source));
    const map_t &m = source.map;
    const map_water_t &lake = m.landscape.water[0];
    map_build_t build;
    ASSERT_TRUE(map_build(m, build));
    uint32_t wet = 0, shared = 0;
    for (const map_chunk_t &c : build.chunks) {
        if (c.hi.x < lake.lo.x - 16 || c.lo.x > lake.hi.x + 16 || c.hi.y < lake.lo.y - 16 || c.lo.y > lake.hi.y + 16)
            continue;
        // Each terrain vertex of the chunk by its place: the look of the bed's triangles
        // there, and of the other triangles'.
        std::map<std::pair<float, float>, std::map<uint32_t, float>> bed_looks;
        std::vector<std::pair<std::pair<float, float>, std::map<uint32_t, float>>> other_looks;
        for (const zmgen::zm_piece_t &p : c.model.geometry.pieces) {
            const std::string &path = c.model.descriptor.looks[0].materials[p.material];
            uint32_t material = 0;
            while (material < m.materials.size() && m.materials[material].path() != path) ++material;
            if (material == m.materials.size() || m.materials[material].kind != map_material_t::TERRAIN) continue;
            for (size_t t = 0; t < p.indices.size(); t += 3) {
                bool in_water = false;
                for (size_t k = 0; k < 3; ++k) {
                    const vec3_t &q = p.vertices[p.indices[t + k]].position;
                    in_water = in_water || (q.y < lake.level && lake.distance({q.x, q.z}) < 0.0f);
                }
                if (!in_water) continue;
                ++wet;
                EXPECT_EQ(material, lake.bed) << "a triangle in the water at " << p.vertices[p.indices[t]].position.x
                                              << " " << p.vertices[p.indices[t]].position.z << " is " << path;
            }
            for (const zmgen::zm_vertex_t &v : p.vertices) {
                const std::pair<float, float> at{v.position.x, v.position.z};
                if (material == lake.bed) bed_looks[at] = ground_look(m.materials[material], v);
                else other_looks.push_back({at, ground_look(m.materials[material], v)});
            }
        }
        uint32_t astray = 0;
        for (const auto &[at, look] : other_looks) {
            const auto bed = bed_looks.find(at);
            if (bed == bed_looks.end()) continue;
            ++shared;
            float off = 0.0f;
            for (const auto &[texture, share] : look) {
                const auto there = bed->second.find(texture);
                off += std::fabs(share - (there == bed->second.end() ? 0.0f : there->second));
            }
            for (const auto &[texture, share] : bed->second)
                if (!look.count(texture)) off += share;
            // A triangle with less than a fiftieth of a second material (summed over its
            // corners) is drawn in its first alone: as much may differ, counted twice.
            if (off > 0.05f && ++astray <= 5)
                ADD_FAILURE() << "the ground's look steps at " << at.first << " " << at.second << " by " << off;
        }
    }
    EXPECT_GT(wet, 1000u);
    EXPECT_GT(shared, 100u);
}

TEST_F(map_skirt, far_woods_and_water_shapes_refuse_what_they_cannot_make) {
    const std::string base = std::string(MAP_TERRAIN) + far_trees();
    const std::string land = "def landscape {\n area: \"0 0 16 16\"\n material: \"meadow\"\n";
    // A crown of 32 sides and 16 rings: 482 vertices where no two stand together.
    temp_dir_t dir;
    const std::string heavy = dir.file("heavy.def");
    ASSERT_TRUE(write_file(heavy, "def model {\n materials: \"crown\"\n def parts { def DefaultPart { def crown {"
                                  " def mass { shape: \"sphere\" radius: \"3\" segments: \"32\" rings: \"16\" } } } }\n"
                                  " def looks { def default { crown: \"/material/plant/far_woods.mat\" } }\n}\n"));
    const struct {
        std::string text;
        const char *message;
    } cases[] = {
        {base + land + "def far_woods {\n def w { of: \"spruce\" density: \"0.01\" } } }\n",
         "far woods 'w' need a 'skirt' to stand on"},
        {base + land + "skirt: \"1\"\ndef far_woods {\n def w {\n of: \"palm\" density: \"0.01\" } } }\n",
         "no far tree 'palm'"},
        {base + land + "skirt: \"1\"\ndef far_woods {\n def w {\n of: \"spruce oak\"\n weights: \"1\" density: \"0.01\" } } }\n",
         "'weights' needs one number a tree of 'of' (2), not 1"},
        {base + land + "skirt: \"1\"\ndef far_woods {\n def w {\n of: \"spruce\" } } }\n", "have no 'density'"},
        {std::string(MAP_TERRAIN) + "def far_trees {\n def t {\n model: \"/no/such/tree.def\" } }\n" + land + "}\n",
         "the far tree's model '/no/such/tree.def' does not read"},
        {std::string(MAP_TERRAIN) + "def far_trees {\n def t {\n model: \"" + heavy + "\" } }\n" + land + "}\n",
         "a far tree needs 1 to 256 vertices"},
        {base + land + "spacing: \"4\"\nskirt: \"1\"\nskirt_spacing: \"6\"\n}\n",
         "'skirt_spacing' needs a whole number of spacings that divides a chunk"},
        {base + land + "def water { def w {\n area: \"0 0 4 4\"\n outline: \"0 0, 4 0, 4 4\"\n level: \"0\" material: \"lake\" } } }\n",
         "'w' needs an 'area' or an 'outline'"},
        {base + land + "def water { def w {\n outline: \"0 0, 4 0\"\n level: \"0\" material: \"lake\" } } }\n",
         "an 'outline' needs three points or more"},
        {base + land + "def water { def w {\n outline: \"0 0, 4 0, 4 4\"\n round: \"yes\" level: \"0\" material: \"lake\" } } }\n",
         "'round' needs an 'area'"},
    };
    for (const auto &c : cases) expect_refused(c.text, c.message);
}

}  // namespace
}  // namespace quarn::test
