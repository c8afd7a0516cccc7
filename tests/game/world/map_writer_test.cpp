// The map writer: the landscape file's bytes and chunk names, the description's errors,
// and what the small maps become (chunk grids, heights, winding, texture transforms
// that run on across chunk edges, layer weights, zones, water and its collision).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/visuals/models/model_coll_view.h"
#include "game/visuals/models/model_desc_view.h"
#include "game/visuals/models/model_geom_view.h"
#include "map_fixtures.h"
#include "map_terrain.h"
#include "outside/qrnshared/def_pool.h"
#include "outside/qrnshared/material.h"
#include "qrncore/spatial/le_bytes.h"
#include "support/message_capture.h"
#include "zm_writer.h"
#include "support/temp_dir.h"

namespace quarn::test {
namespace {

using namespace mapgen;
namespace le = quarn::le_bytes;

// The file is a header of four 32-bit values, then one record a chunk: 24 bytes of box, two flag
// bytes and 36 bytes for each slot. Two slots make a record of 26 + 72 = 98 bytes and the whole
// file 16 + 2 * 98 = 212. Records have no padding, so the floats after the flags are not aligned
// and are read byte by byte.
TEST(map_landscape_file, layout) {
    lnd_file_t f;
    lnd_chunk_t a;
    a.box_min = {-1, -2, -3};
    a.box_max = {4, 5, 6};
    a.has_collision = 1;
    a.has_model = 0;
    lnd_slot_t s;
    // A slot has three layers of three floats: scale, u offset and v offset. Layer 1's scale so
    // lies 12 bytes into the slot, and layer 2's v offset 2 * 12 + 8 = 32 bytes in.
    s.layers[1][0] = 0.25f;
    s.layers[2][2] = 0.5f;
    a.slots = {s, lnd_slot_t{}};
    lnd_chunk_t b;  // fewer slots: filled with identity records
    f.chunks = {a, b};
    const lnd_bytes_t bytes = lnd_write(f);
    // An ASSERT, because the reads below index the bytes by fixed offsets and would run past the
    // end of a shorter file.
    ASSERT_EQ(bytes.size(), 16u + 2 * (26 + 2 * 36));
    EXPECT_EQ(le::get_u32(&bytes[0]), 5u);
    EXPECT_EQ(le::get_u32(&bytes[4]), 2u);
    EXPECT_EQ(le::get_u32(&bytes[8]), 2u);
    EXPECT_EQ(le::get_u32(&bytes[12]), 16u);
    EXPECT_EQ(le::get_f32(&bytes[16]), -1.0f);
    // The box is six floats, least corner first, so the sixth, at byte 20, is box_max.z.
    EXPECT_EQ(le::get_f32(&bytes[16 + 20]), 6.0f);
    EXPECT_EQ(bytes[16 + 24], 1);
    EXPECT_EQ(bytes[16 + 25], 0);
    // Slot 0, layer 1 scale; layer 2 v offset; the second chunk's first slot.
    EXPECT_EQ(le::get_f32(&bytes[16 + 26 + 12]), 0.25f);
    EXPECT_EQ(le::get_f32(&bytes[16 + 26 + 32]), 0.5f);
    const size_t second = 16 + 26 + 72;
    // Chunk b has no slots of its own; its record still has room for two, and an identity layer is
    // scale 1 with offsets 0.
    EXPECT_EQ(le::get_f32(&bytes[second + 26]), 1.0f);
    EXPECT_EQ(le::get_f32(&bytes[second + 26 + 4]), 0.0f);

    // Slot count 0: records of 26 bytes; a table offset of one's own.
    lnd_file_t z;
    z.chunks = {a, b};
    z.slot_count = 0;
    z.table_offset = 40;
    const lnd_bytes_t zb = lnd_write(z);
    // The slots that chunk a holds are dropped when the count is 0, and the 24 bytes between the
    // header and the table at 40 count towards the size.
    EXPECT_EQ(zb.size(), 40u + 2 * 26);
    EXPECT_EQ(le::get_u32(&zb[8]), 0u);
    // Past the first record of 26 bytes and the second's least corner of 12: box_max.x of chunk b,
    // which was never set.
    EXPECT_EQ(le::get_f32(&zb[40 + 26 + 12]), 0.0f);
}

TEST(map_landscape_file, chunk_paths) {
    const struct {
        const char *path;
        uint32_t index;
        const char *extension;
        const char *expected;
    } cases[] = {
        {"a/b/c.lnd", 0, ".zmd", "a/b/c_0000.zmd"},
        {"a/b/c.lnd", 1, ".zmc", "a/b/c_0001.zmc"},
        {"a/b/c.lnd", 10000, ".zmc", "a/b/c_10000.zmc"},
        {"/map/valley/landscape.lnd", 7, ".zmd", "/map/valley/landscape_0007.zmd"},
        {"plain", 3, ".zmd", "plain_0003.zmd"},
        {"a.b/c", 3, ".zmd", "a.b/c_0003.zmd"},
    };
    // The extension is cut at the last dot of the file name and the index set before the new one.
    // A dot in a directory's name, as in a.b/c, is left alone. Four digits are the least, not the
    // limit: 10000 keeps all five.
    for (const auto &c : cases) EXPECT_EQ(lnd_chunk_path(c.path, c.index, c.extension), c.expected) << c.path;
}

TEST(map_description, faults_name_file_and_line) {
    const std::string landscape = "def landscape {\n area: \"0 0 16 16\"\n material: \"meadow\"\n";
    const struct {
        // Most numbers here sit just outside a rule. A chunk size of 16 holds 5.33 cells of
        // spacing 3. A spacing of 0.01 makes 1600 cells a side, so 1601 * 1601 vertices, far above
        // 65535. A grid's counts are columns and then rows: "2 1" has row0 alone, so row1 is an
        // unknown key, while "2 2" without row1 lacks one.
        std::string text;
        // Some entries spell out the file and line in front, others give only the words that tell
        // the fault.
        const char *message;
    } cases[] = {
        {"def forest { }\n", "[mapgen] t.def:1: unknown block 'forest'"},
        {"def textures {\n def a {\n file: \"/a.tga\"\n } }\n", "[mapgen] t.def:2: texture 'a' has no 'substance'"},
        {"def textures {\n def a {\n file: \"a.tga\"\n substance: \"rock\" } }\n", "t.def:3: 'file' needs a path"},
        {"def textures {\n def a {\n file: \"/a.tga\"\n substance: \"rock\"\n scale: \"0\" } }\n",
         "t.def:5: 'scale' must be above 0"},
        {"def materials {\n def m {\n layers: \"grass\" } }\n", "t.def:3: no texture 'grass'"},
        {std::string(MAP_TERRAIN) + "def materials { def n { layers: \"grass dirt rock sand\" } }\n",
         "a terrain material needs 1 to 3 'layers'"},
        {std::string(MAP_TERRAIN) + "def materials { def n { kind: \"lava\" } }\n", "'kind' needs terrain or water"},
        {std::string(MAP_TERRAIN) + "def materials { def n { layers: \"rock\" tile: \"1 1\" } }\n",
         "'tile' belongs to water materials"},
        {std::string(MAP_TERRAIN) + "def landscape {\n area: \"0 0 16 16\" }\n", "'landscape' has no 'material'"},
        {std::string(MAP_TERRAIN) + landscape + " material: \"lake\" }\n", "'lake' is not a terrain material"},
        {std::string(MAP_TERRAIN) + landscape + " colour: \"1\" }\n", "unknown key 'colour' in 'landscape'"},
        {std::string(MAP_TERRAIN) + "def landscape {\n area: \"0 0 -16 16\"\n material: \"meadow\" }\n",
         "'area' needs x0 z0 x1 z1 with x1 > x0"},
        {std::string(MAP_TERRAIN) + landscape + " spacing: \"3\" }\n", "the chunk size 16 is not a whole number"},
        {std::string(MAP_TERRAIN) + landscape + " spacing: \"0.01\" }\n", "needs more than 65535 vertices"},
        {std::string(MAP_TERRAIN) + landscape + " chunks: \"0 2\" }\n", "'chunks' needs two whole numbers"},
        {std::string(MAP_TERRAIN) + landscape + " def heights { def h {\n kind: \"dune\" } } }\n",
         "unknown height feature kind \"dune\""},
        {std::string(MAP_TERRAIN) + landscape + " def heights { def h {\n kind: \"hill\"\n radius: \"0\" } } }\n",
         "a hill needs a 'radius'"},
        {std::string(MAP_TERRAIN) + landscape +
             " def heights { def g {\n kind: \"grid\"\n counts: \"2 2\"\n row0: \"1 2\"\n row1: \"1\" } } }\n",
         "t.def:22: 'row1' needs 2 heights, not 1"},
        {std::string(MAP_TERRAIN) + landscape +
             " def heights { def g {\n kind: \"grid\"\n counts: \"2 1\"\n row0: \"1 2\"\n row1: \"1 2\" } } }\n",
         "unknown key 'row1' in grid 'g'"},
        {std::string(MAP_TERRAIN) + landscape + " def heights { def g {\n kind: \"grid\"\n counts: \"2 2\"\n row0: \"1 2\" } } }\n",
         "grid 'g' has no 'row1'"},
        {std::string(MAP_TERRAIN) + landscape + " def layers { def layer3 { } } }\n", "unknown block 'layer3' in 'layers'"},
        {std::string(MAP_TERRAIN) + landscape + " def layers { def layer1 {\n noise: \"1 2\" } } }\n",
         "'noise' needs a seed"},
        {std::string(MAP_TERRAIN) + landscape + " def water { def w {\n area: \"0 0 4 4\"\n material: \"lake\" } } }\n",
         "'w' has no 'level'"},
        {std::string(MAP_TERRAIN) + landscape +
             " def zones { def z {\n area: \"0 0 4 4\"\n material: \"forest\" } } }\n",
         "t.def:20: no material 'forest'"},
    };
    for (const auto &c : cases) expect_refused(c.text, c.message);
}

// Every vertex of the chunk's terrain piece (slot 0), by position.
const zmgen::zm_vertex_t *vertex_at(const map_chunk_t &c, float x, float z) {
    // Piece 0 is the terrain. The exact comparison works because the grid's coordinates are whole
    // numbers here; a position between vertices finds nothing.
    for (const zmgen::zm_vertex_t &v : c.model.geometry.pieces[0].vertices)
        if (v.position.x == x && v.position.z == z) return &v;
    // Callers must check for null before they use the vertex. A pointer found points into the
    // chunk's own vector and is good as long as that is unchanged.
    return nullptr;
}

TEST(map_builder, slope_in_four_chunks) {
    const map_source_t source = read_map(map_slope_text(), "slope.def");
    EXPECT_EQ(source.map.name, "slope");
    map_build_t build;
    ASSERT_TRUE(map_build(source.map, build));
    ASSERT_EQ(build.chunks.size(), 4u);
    // Row by row from the lowest z.
    EXPECT_EQ(build.chunks[1].lo, (vec2_t{8, 0}));
    EXPECT_EQ(build.chunks[2].lo, (vec2_t{0, 8}));
    for (const map_chunk_t &c : build.chunks) {
        // at() throws when a chunk has no piece, so the count check on the next line can come
        // after it.
        const zmgen::zm_piece_t &p = c.model.geometry.pieces.at(0);
        EXPECT_EQ(c.model.geometry.pieces.size(), 1u);
        // A chunk is 8 wide with a vertex every 4: 3 * 3 vertices, 2 * 2 cells, two triangles a
        // cell.
        EXPECT_EQ(p.vertices.size(), 9u);
        EXPECT_EQ(p.indices.size(), 2u * 2 * 2 * 3);
        EXPECT_TRUE(p.further);
        // The heights at x = 0, 4, 8, 12, 16 are 0, 1, 2, 3, 4. The rock, which starts at 2, so
        // covers the right chunks wholly and the left ones only in their last column of vertices.
        for (const zmgen::zm_vertex_t &v : p.vertices) {
            EXPECT_FLOAT_EQ(v.position.y, v.position.x / 4) << v.position.x;
            // A rise of 1 in 4 gives the normal (-0.25, 1, 0) before scaling, and 0.25 /
            // sqrt(1.0625) = 0.2425.
            EXPECT_NEAR(v.normal.x, -0.2425f, 1e-3f);
            // Terrain coordinates start again at 0 in each chunk's corner, with z in the second
            // part. The record's layer transforms turn them into texture coordinates that continue
            // over the map.
            EXPECT_EQ(v.uv, (vec2_t{v.position.x - c.lo.x, v.position.z - c.lo.y}));
            // Rock from height 2 on: the further stream's alpha.
            EXPECT_EQ(v.further >> 24, v.position.y >= 2 ? 255u : 0u) << v.position.x;
            EXPECT_EQ(v.color >> 24, 0u);
        }
        for (size_t t = 0; t < p.indices.size(); t += 3) {
            const vec3_t &a = p.vertices[p.indices[t]].position, &b = p.vertices[p.indices[t + 1]].position,
                         &d = p.vertices[p.indices[t + 2]].position;
            // The cross product of the two edges must point up; a triangle wound the other way
            // would face down.
            EXPECT_GT(cross(b - a, d - a).y, 0.0f);
        }
        // The ground rises with x only, so the least height is at the low x side. Chunk 1 reaches
        // from (8, 2, 0) to (16, 4, 8).
        EXPECT_EQ(c.record.box_min, (vec3_t{c.lo.x, c.lo.x / 4, c.lo.y}));
        EXPECT_EQ(c.record.box_max, (vec3_t{c.hi.x, c.hi.x / 4, c.hi.y}));
        EXPECT_EQ(c.record.has_model, 1);
        EXPECT_EQ(c.record.has_collision, 1);
        // One slot for the one material; slots and the descriptor's materials share their index.
        ASSERT_EQ(c.record.slots.size(), 1u);
        EXPECT_EQ(c.model.descriptor.looks.at(0).materials, (std::vector<std::string>{"/material/map/meadow.mat"}));
        EXPECT_EQ(c.model.geometry.parts.size(), 1u);
    }
    // Neighbours agree on their shared edge, and the texture transforms continue:
    // the transformed coordinate at x = 8 is the same from both sides.
    const map_chunk_t &left = build.chunks[0], &right = build.chunks[1];
    // These are the three rows of vertices on the edge at x = 8, where both chunks have a vertex
    // of their own.
    for (float z : {0.0f, 4.0f, 8.0f}) {
        const zmgen::zm_vertex_t *a = vertex_at(left, 8, z), *b = vertex_at(right, 8, z);
        ASSERT_TRUE(a && b);
        // Position and normal have to be equal to the last bit: a difference would show as a crack
        // or as a seam in the lighting.
        EXPECT_EQ(a->position, b->position);
        EXPECT_EQ(a->normal, b->normal);
        for (int layer = 0; layer < 3; ++layer) {
            const float *l = left.record.slots[0].layers[layer], *r = right.record.slots[0].layers[layer];
            EXPECT_EQ(l[0], r[0]);
            const float ul = l[0] * a->uv.x + l[1], ur = r[0] * b->uv.x + r[1];
            // Only the fraction counts, since a repeating texture looks the same a whole tile
            // further on. For layer 0 the left side gives 0.25 * 8 + 0 = 2 and the right 0.25 * 0
            // + 0 = 0, and both have the fraction 0.
            EXPECT_NEAR(ul - std::floor(ul), ur - std::floor(ur), 1e-5f) << layer;
        }
    }
    // Scales are 1 / the textures' scales (grass 4, dirt 2, rock 8).
    EXPECT_EQ(right.record.slots[0].layers[0][0], 0.25f);
    EXPECT_EQ(right.record.slots[0].layers[1][0], 0.5f);
    EXPECT_EQ(right.record.slots[0].layers[2][0], 0.125f);
    EXPECT_EQ(right.record.slots[0].layers[2][1], 0.0f);  // frac(8 × 0.125)
    // 8 * 0.25 is 2 whole tiles, so no offset is left.
    EXPECT_EQ(right.record.slots[0].layers[0][1], 0.0f);
    EXPECT_EQ(build.landscape.chunks.size(), 4u);
}

TEST(map_builder, pond_water_and_its_collision) {
    const map_source_t source = read_map(map_pond_text(), "pond.def");
    map_build_t build;
    ASSERT_TRUE(map_build(source.map, build));
    ASSERT_EQ(build.chunks.size(), 1u);
    const map_chunk_t &c = build.chunks[0];
    // The terrain comes first and the water after it, and each piece names its material by index;
    // the checks below rely on that order.
    ASSERT_EQ(c.model.geometry.pieces.size(), 2u);
    const zmgen::zm_piece_t &water = c.model.geometry.pieces[1];
    EXPECT_EQ(water.material, 1u);
    EXPECT_EQ(c.model.descriptor.looks[0].materials[1], "/material/map/lake.mat");
    // Without this the loops below would pass on an empty piece, having checked nothing.
    ASSERT_FALSE(water.indices.empty());
    for (const zmgen::zm_vertex_t &v : water.vertices) {
        EXPECT_EQ(v.position.y, -1.0f);
        EXPECT_EQ(v.normal, (vec3_t{0, 1, 0}));
        // In tiles of the water's texture (8 units by default) from the world's origin.
        EXPECT_EQ(v.uv, (vec2_t{v.position.x / 8, v.position.z / 8}));
        // Water only near the basin (radius 6 around (8, 8)).
        EXPECT_LE(std::fabs(v.position.x - 8), 6.0f);
        EXPECT_LE(std::fabs(v.position.z - 8), 6.0f);
    }
    // Every water cell has a corner below the level.
    for (size_t t = 0; t < water.indices.size(); t += 6) {
        // Six indices are the two triangles of one cell, so a step covers all of its corners. The
        // start value is far above any ground, so the first corner replaces it.
        float lowest = 1e9f;
        for (size_t k = t; k < t + 6; ++k) {
            const vec3_t &p = water.vertices[water.indices[k]].position;
            lowest = std::min(lowest, source.map.height_at(p.x, p.z));
        }
        // A cell whose corners all lie at the level or above would be water hidden under the
        // ground.
        EXPECT_LT(lowest, -1.0f);
    }
    // The box reaches down to the bottom of the basin at its centre, not just to the water's level
    // of -1.
    EXPECT_EQ(c.record.box_min.y, source.map.height_at(8, 8));
    // The water's coordinates are already in tiles from the world's origin, so a transform of the
    // chunk's own would shift them twice.
    EXPECT_EQ(c.record.slots[1].layers[0][0], 1.0f);  // water slots are identity

    // The collision model: terrain mesh (physics material 1), water mesh (16).
    ASSERT_TRUE(c.model.collision.has_value());
    zmgen::bytes_t bytes;
    // The collision model is written to bytes and opened with the game's reader, so the walk below
    // tests the written format and not only the builder's data.
    ASSERT_TRUE(zmgen::zm_write_collision(*c.model.collision, bytes));
    model_coll_view_t view;
    ASSERT_TRUE(view.open(bytes.data(), bytes.size(), "pond.zmc"));
    struct visitor_t : model_coll_visitor_t {
        bool box(const model_coll_prim_t &) override { return false; }
        bool capsule(const model_coll_prim_t &) override { return false; }
        bool sphere(const model_coll_prim_t &) override { return false; }
        bool plane(const model_coll_prim_t &) override { return false; }
        // The map's collision is made of meshes, so this is the one shape that is recorded; the
        // others answer false.
        bool mesh(const model_coll_prim_t &p) override {
            materials.push_back(p.material);
            triangles.push_back(p.index_count / 3);
            return true;
        }
        // Entry i of both belongs to the same mesh, in the order of the walk.
        std::vector<uint32_t> materials, triangles;
    } visitor;
    ASSERT_TRUE(view.walk(0, 0, visitor));
    EXPECT_EQ(visitor.materials, (std::vector<uint32_t>{1, 16}));
    // The chunk is 16 wide with a spacing of 2: 8 * 8 cells of two triangles, 128 in all.
    EXPECT_EQ(visitor.triangles[0], 8u * 8 * 2);
    // The collision covers the same cells as the water that is drawn.
    EXPECT_EQ(visitor.triangles[1], water.indices.size() / 3);
}

TEST(map_builder, zones_step_and_no_collision) {
    std::string text = map_step_text();
    // The last closing brace ends the landscape block, so text put in front of it becomes part of
    // the landscape.
    text.insert(text.rfind('}'), R"(    collision: "no"
    def zones { def cliff { area: "6 0 8 8" material: "bare" } }
)");
    const map_source_t source = read_map(text, "step.def");
    map_build_t build;
    ASSERT_TRUE(map_build(source.map, build));
    ASSERT_EQ(build.chunks.size(), 2u);
    const map_chunk_t &c = build.chunks[0];
    EXPECT_EQ(source.map.height_at(6, 3), 0.0f);
    // The ground goes from 0 to 5 between two neighbouring columns of vertices, so the cliff is a
    // single column of cells.
    EXPECT_EQ(source.map.height_at(8, 3), 5.0f);
    // The cliff column (x 6..8) takes "bare", blended into the meadow around it: its
    // triangles are the border of the two (rock under, the meadow's grass over it).
    const std::vector<std::string> &materials = c.model.descriptor.looks[0].materials;
    // Looked up by name, because the place of a border material in the list depends on which
    // others the chunk uses.
    const auto border = std::find(materials.begin(), materials.end(), "/material/map/border_bare_meadow.mat");
    ASSERT_NE(border, materials.end());
    // The place in the material list is also the slot in the chunk's record.
    const size_t slot = size_t(border - materials.begin());
    EXPECT_EQ(c.record.slots[slot].layers[0][0], 0.125f);  // rock, rock, grass
    EXPECT_EQ(c.record.slots[slot].layers[2][0], 0.25f);
    EXPECT_FALSE(c.model.collision.has_value());
    // The flag has to agree with the collision model, which was left out for the whole landscape.
    EXPECT_EQ(c.record.has_collision, 0);
    // The second chunk starts at x = 8, where the step is already at its top.
    EXPECT_EQ(build.chunks[1].record.box_min.y, 5.0f);
}

// Zones by the vertices' slope and height: the step's face (rising 5 over 2; its
// vertices' normals, from differences 2 apart, slope 0.38) is the steep one, the high
// ground beyond it lies above 2.
TEST(map_builder, zones_by_slope_and_height) {
    // Slope is 1 minus the normal's y. At the step the ground changes by 5 over 4 units, a
    // gradient of 1.25, so y = 1 / sqrt(1 + 1.5625) = 0.62 and the slope is 0.38, inside the
    // zone's 0.3 to 1. Flat ground has slope 0 and stays out.
    std::string text = map_step_text();
    text.insert(text.rfind('}'), R"(    def zones {
        def face { slope: "0.3 1" material: "bare" }
        def top { height: "2" material: "bank" }
    }
)");
    const map_source_t source = read_map(text, "step.def");
    map_build_t build;
    ASSERT_TRUE(map_build(source.map, build));
    const map_chunk_t &low = build.chunks[0], &high = build.chunks[1];
    // Compares the whole path, so "meadow" is not satisfied by border_bare_meadow.
    const auto has = [](const map_chunk_t &c, const char *name) {
        const std::vector<std::string> &m = c.model.descriptor.looks[0].materials;
        return std::find(m.begin(), m.end(), std::string("/material/map/") + name + ".mat") != m.end();
    };
    // The flat ground well before the step stays meadow; the face is rock, blended
    // into the meadow; the high ground beyond it is bank, away from its edge.
    EXPECT_TRUE(has(low, "meadow"));
    // The name gives the material underneath first and the one that covers it second.
    EXPECT_TRUE(has(low, "border_bare_meadow"));
    EXPECT_TRUE(has(high, "bank"));
    // Every border triangle's further alpha (the covering material's part) goes from
    // 0 to 255 across the borders, not in one step: some corners lie between.
    uint32_t between = 0;
    for (const map_chunk_t *c : {&low, &high})
        for (const zmgen::zm_piece_t &piece : c->model.geometry.pieces)
            for (const zmgen::zm_vertex_t &v : piece.vertices) between += (v.further >> 24) > 0 && (v.further >> 24) < 255;
    // A vertex used by several pieces counts more than once, which does not matter: one value
    // strictly between 0 and 255 shows that the border is blended.
    EXPECT_GT(between, 0u);

    // A zone's share: all of it inside, none well outside, half on its edges, and the
    // edges moved by the jitter.
    map_zone_t top;
    top.lo = {0, 0};
    top.hi = {16, 8};
    // The height has no upper end here. The calls below pass the height third and the jitter last.
    top.height.min = 4;
    // (8, 4) is the middle of the area, 4 from its nearest edge, and 10 is well above the least
    // height, so nothing reduces the share.
    EXPECT_FLOAT_EQ(top.share({8, 4}, 0, 10, 0), 1.0f);
    EXPECT_FLOAT_EQ(top.share({8, 4}, 0, 4, 0), 0.5f);
    EXPECT_FLOAT_EQ(top.share({8, 4}, 0, 0, 0), 0.0f);
    // The height is well inside, but x = 16 is the area's own edge; an area's edge and a range's
    // end are halved alike.
    EXPECT_FLOAT_EQ(top.share({16, 4}, 0, 10, 0), 0.5f);
    EXPECT_FLOAT_EQ(top.share({40, 4}, 0, 10, 0), 0.0f);
    map_zone_t raised;
    raised.height.min = 4;
    // This zone has no area and is bound by height alone. At exactly the least height the share
    // would be half; a positive jitter moves the edge outwards and a negative one inwards.
    EXPECT_GT(raised.share({8, 4}, 0, 4, 1), 0.5f);
    EXPECT_LT(raised.share({8, 4}, 0, 4, -1), 0.5f);

    // A round zone holds the ellipse within its area, not the area's corners.
    map_zone_t round;
    // The ellipse has its centre at (8, 4) and half axes of 8 and 4. (15.5, 4) gives (7.5 / 8)
    // squared = 0.88, below 1 and so inside; (15, 7.5) gives 0.77 + 0.77 = 1.53 and is outside,
    // though the rectangle holds it.
    round.lo = {0, 0};
    round.hi = {16, 8};
    round.round = true;
    EXPECT_TRUE(round.holds({8, 4}, 0, 0));
    EXPECT_TRUE(round.holds({15.5f, 4}, 0, 0));
    EXPECT_FALSE(round.holds({15, 7.5f}, 0, 0));

    // A zone needs somewhere to be, and a range its least end first.
    for (const auto &c : {std::pair<const char *, const char *>{"def z { material: \"bare\" }", "needs an 'area'"},
                          {"def z { slope: \"0.5 0.2\" material: \"bare\" }", "'slope' needs the least value"},
                          {"def z { round: \"yes\" height: \"1\" material: \"bare\" }", "'round' needs an 'area'"}}) {
        // A capture for each pass, so a message can only come from the text just read.
        message_capture_t log;
        std::string broken = map_step_text();
        // Each zone goes into a fresh copy of a map that reads well, so the zone is the only
        // reason for the refusal.
        broken.insert(broken.rfind('}'), std::string("def zones { ") + c.first + " }\n");
        map_source_t out;
        EXPECT_FALSE(map_read_description_text(broken, "step.def", out));
        EXPECT_TRUE(log.contains(c.second)) << (log.entries().empty() ? "" : log.entries().back().text);
    }
}

TEST(map_terrain, features_and_weights) {
    map_feature_t flat;
    flat.kind = map_feature_t::FLATTEN;
    flat.centre = {0, 0};
    flat.radius = {10, 10};
    flat.blend = 10;
    flat.height = 3;
    // The last argument is the height before the feature, 9 in these calls. Inside the radius of
    // 10 the ground becomes 3, and from 20 on, radius plus blend, it stays 9. At 15, halfway
    // through the blend, it is the mean of the two, 6.
    EXPECT_EQ(map_apply_feature(flat, 5, 0, 9), 3.0f);
    EXPECT_EQ(map_apply_feature(flat, 25, 0, 9), 9.0f);
    EXPECT_FLOAT_EQ(map_apply_feature(flat, 15, 0, 9), 6.0f);

    map_feature_t line;
    line.kind = map_feature_t::LINE;
    line.from = {0, 0};
    line.to = {0, 100};
    line.radius = {4, 4};
    line.height = -2;
    // A line adds its height times a falloff, (1 - d * d / (r * r)) squared, with d the distance
    // to the line and r the radius. On the line that is all of -2, so 1 becomes -1; at d = 4 it is
    // nothing.
    EXPECT_EQ(map_apply_feature(line, 0, 50, 1), -1.0f);
    EXPECT_EQ(map_apply_feature(line, 4, 50, 1), 1.0f);
    // Past the end the distance is measured to the end point: z = 103 is 3 away, so the falloff is
    // (1 - 9 / 16) squared, about 0.19, and the end is rounded.
    EXPECT_EQ(map_apply_feature(line, 0, 103, 1), 1.0f - 2.0f * (1 - 9.0f / 16) * (1 - 9.0f / 16));

    map_feature_t ramp;
    ramp.kind = map_feature_t::RAMP;
    ramp.from = {0, 0};
    ramp.to = {10, 0};
    ramp.height = 4;
    // Nothing is added before the start, the share grows evenly up to the end, and beyond it the
    // full 4 stays on. A ramp has no width: the last call is 7 to the side and still gets all of
    // it.
    EXPECT_EQ(map_apply_feature(ramp, -5, 0, 0), 0.0f);
    EXPECT_EQ(map_apply_feature(ramp, 5, 0, 0), 2.0f);
    EXPECT_EQ(map_apply_feature(ramp, 50, 7, 0), 4.0f);

    // Noise stays within its amplitude and gives the same values every time.
    for (int i = 0; i < 200; ++i) {
        // The second coordinate runs down to -258.7, so negative positions are covered too.
        const float n = map_fractal_noise(9, float(i) * 3.7f, float(i) * -1.3f, 20, 4, 0.5f);
        EXPECT_LE(std::fabs(n), 1.0f);
        // Compared exactly, since the same description must give the same file bytes each time.
        EXPECT_EQ(n, map_fractal_noise(9, float(i) * 3.7f, float(i) * -1.3f, 20, 4, 0.5f));
    }

    map_layer_rule_t rule;
    rule.slope = {true, 0.2f, 0.4f};
    rule.height = {true, 10, 0};  // descending: full weight at 0 and below
    // Level ground has slope 0 and 20 is above the range, so neither rule gives any weight.
    EXPECT_FLOAT_EQ(map_layer_weight(rule, 0, 0, 20, {0, 1, 0}), 0.0f);
    // A normal with y = 0.7 has slope 0.3, halfway from 0.2 to 0.4. The height rule still gives 0,
    // so one rule is enough; multiplying the two would leave nothing.
    EXPECT_FLOAT_EQ(map_layer_weight(rule, 0, 0, 20, {0, 0.7f, 0}), 0.5f);
    // The range runs down from 10 to 0: (10 - 2.5) / 10 = 0.75.
    EXPECT_FLOAT_EQ(map_layer_weight(rule, 0, 0, 2.5f, {0, 1, 0}), 0.75f);
    // Both rules are full here, and together they still give no more than 1.
    EXPECT_FLOAT_EQ(map_layer_weight(rule, 0, 0, -3, {0, 0, 1}), 1.0f);
}

TEST(map_writer, materials_and_texture_table) {
    const map_source_t source = read_map(map_pond_text(), "pond.def");
    // One line a texture in the description's order: the file's path without its extension, then
    // the substance.
    EXPECT_EQ(map_texture_table(source.map),
              "/t/tex/grass: grass\n/t/tex/dirt: dirt\n/t/tex/rock: rock\n/t/tex/sand: sand\n/t/tex/water: water\n");

    // The material texts read as materials.
    const struct {
        const char *name;
        const char *effect;
        // The pass follows the number of layers: three for the meadow, two for the bank. The
        // sampler tested for each is the one of its last layer, so a layer left out would show.
        const char *pass;
        uint32_t substance;
        const char *sampler;
        const char *file;
    } cases[] = {
        {"meadow", "/effect/fw4/fw_terrain", "single_3l", 0, "texture_sampler[2]", "/t/tex/rock.tga"},
        {"bank", "/effect/fw4/fw_terrain", "single_2l", 0, "texture_sampler[1]", "/t/tex/dirt.tga"},
        {"lake", "/effect/fw4/fw_water", "default", 16, "normal_sampler", "/procedural/water_noise.tobj"},
        {"lake", "/effect/fw4/fw_water", "default", 16, "reflection_sampler", "/procedural/sky_reflection.tobj"},
        {"lake", "/effect/fw4/fw_water", "default", 16, "fresnel_sampler", "/procedural/sky_reflection.tobj"},
    };
    for (const auto &c : cases) {
        const uint32_t index = source.map.find_material(c.name);
        // The index is used on the material list right away, so a name that is not found has to
        // stop the test here.
        ASSERT_NE(index, MAP_NONE);
        const std::string text = map_material_text(source.map, source.map.materials[index]);
        def_pool_t pool;
        ASSERT_TRUE(pool.read_text(text.data(), text.size(), c.name));
        material_t m;
        // The text goes through the game's own material parser, so this checks what the game will
        // read and not how the text is laid out.
        ASSERT_TRUE(material_parse(pool, c.name, &m)) << text;
        EXPECT_EQ(m.effect_path, c.effect);
        EXPECT_EQ(m.pass_name, c.pass);
        EXPECT_EQ(m.substance, c.substance);
        EXPECT_STREQ(m.texture_for(c.sampler), c.file) << text;
    }

    // Written files: the same bytes from the same description.
    temp_dir_t one, two;
    ASSERT_TRUE(write_map(map_pond_text(), "pond", one.path()));
    // Both runs use the same map name, because it is part of the paths; only the target directory
    // differs.
    ASSERT_TRUE(write_map(map_pond_text(), "pond", two.path()));
    for (const char *file : {"/map/pond/landscape.lnd", "/map/pond/landscape_0000.zmd", "/map/pond/landscape_0000.zmg",
                             "/map/pond/landscape_0000.zmc", "/material/map/texture.db", "/material/map/lake.mat"}) {
        const std::string a = read_file(one.path() + file);
        // Two empty reads would compare as equal, so each file must first be shown to have
        // content.
        EXPECT_FALSE(a.empty()) << file;
        EXPECT_EQ(a, read_file(two.path() + file)) << file;
    }
    // The chunk's descriptor and geometry open with the model readers.
    const std::string zmg = read_file(one.path() + "/map/pond/landscape_0000.zmg");
    const std::string zmd = read_file(one.path() + "/map/pond/landscape_0000.zmd");
    model_geom_view_t geom;
    model_desc_view_t desc;
    ASSERT_TRUE(geom.open(zmg.data(), zmg.size(), "pond.zmg"));
    ASSERT_TRUE(desc.open(zmd.data(), zmd.size(), "pond.zmd"));
    // The terrain and the lake: two pieces in the geometry and two materials in the descriptor, as
    // the pond's build has them in memory.
    EXPECT_EQ(geom.get_piece_count(), 2u);
    EXPECT_EQ(desc.get_material_count(), 2u);
    EXPECT_NE(geom.get_further(1), nullptr);
}

}  // namespace
}  // namespace quarn::test
