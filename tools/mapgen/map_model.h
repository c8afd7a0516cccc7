#pragma once
// A map as its description gives it (docs/formats/map-description.md), as plain data:
// the terrain textures with their substances, the terrain and water materials, and the
// landscape (extent, chunks, height features, layer weights, material zones, water
// bodies). The reader (map_description.h) fills it; tests may fill or change one in
// code before the builder (map_builder.h) turns it into chunk models.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qrncore/math/vec.h"
#include "zm_model.h"

namespace mapgen {

using quarn::vec2_t;
using quarn::vec3_t;
using quarn::vec4_t;

constexpr uint32_t MAP_NONE = 0xFFFFFFFFu;
// The substance index of water in "/material/material.db": the terrain code keeps
// pieces of materials of this substance out of its triangle walks.
constexpr uint32_t MAP_WATER_SUBSTANCE = 16;
// The collision model's physics materials: terrain triangles, water surfaces.
constexpr uint32_t MAP_GROUND_PHYSICS = 1;
constexpr uint32_t MAP_WATER_PHYSICS = 16;
// The texture object of the sky the water mirrors, made by the game (sky_reflection.h).
constexpr char MAP_SKY_REFLECTION[] = "/procedural/sky_reflection.tobj";
// Vertices one piece may hold (16-bit indices).
constexpr uint32_t MAP_PIECE_VERTICES = 65535;

struct map_texture_t {
    std::string name;       // the block's name
    std::string file;       // the texture's path ("/texture/map/grass.tga")
    std::string normal;     // its normal map, or empty
    std::string substance;  // a substance name of "/material/material.db"
    float scale = 8.0f;     // world units one repeat of the texture covers
};

struct map_material_t {
    enum kind_t { TERRAIN, WATER };

    std::string name;  // the block's name; the file is "/material/map/<name>.mat"
    kind_t kind = TERRAIN;
    // Terrain: one to three textures (indices into map_t::textures), layer 0 first.
    std::vector<uint32_t> layers;
    std::string pass;  // empty: "single_<layer count>l"
    // Water.
    uint32_t texture = MAP_NONE;
    vec4_t colour{0.1f, 0.25f, 0.3f, 0.6f};
    vec2_t reflection{0.5f, 0.5f};
    vec2_t tile{8.0f, 8.0f};

    // A border material (map_add_border_materials): the material drawn over (layer 0
    // and, when it has one, layer 1 of the first) and the one that covers it (its layer
    // 0 as layer 2, by the further colour stream's alpha).
    uint32_t border_of[2] = {MAP_NONE, MAP_NONE};

    std::string path() const { return "/material/map/" + name + ".mat"; }
};

struct map_feature_t {
    enum kind_t { NOISE, HILL, RAMP, FLATTEN, LINE, GRID };

    std::string name;
    kind_t kind = NOISE;
    // noise
    uint32_t seed = 1;
    float amplitude = 1.0f;
    float wavelength = 64.0f;
    uint32_t octaves = 3;
    float persistence = 0.5f;
    // hill, flatten
    vec2_t centre;
    vec2_t radius{1.0f, 1.0f};  // flatten, line: x only
    float height = 0.0f;        // hill, ramp, line: added; flatten: the level
    float blend = 0.0f;         // flatten: width of the edge
    // ramp, line
    vec2_t from, to;
    // grid: counts.x × counts.y values, rows of increasing z, each of increasing x
    vec2_t origin;
    float step = 1.0f;
    uint32_t count_x = 0, count_z = 0;
    std::vector<float> values;
};

// A ramp of a value: 0 at `from`, 1 at `to` (descending when from > to).
struct map_ramp_t {
    bool set = false;
    float from = 0.0f, to = 1.0f;
};

// How one extra layer's weight comes about at a vertex.
struct map_layer_rule_t {
    map_ramp_t slope;   // slope = 1 - normal.y
    map_ramp_t height;  // the ground's height
    bool noise = false;
    uint32_t noise_seed = 1;
    float noise_amplitude = 0.0f;
    float noise_wavelength = 32.0f;
};

// A range of a value, its ends included.
struct map_range_t {
    float min = -3.4e38f, max = 3.4e38f;
    bool holds(float v) const { return v >= min && v <= max; }
};

// Where a material other than the landscape's lies: triangles whose centre is in the
// area (or the ellipse within it), whose face slope (1 - normal.y) and centre height
// are in their ranges.
struct map_zone_t {
    std::string name;
    vec2_t lo{-3.4e38f, -3.4e38f}, hi{3.4e38f, 3.4e38f};  // x and z; everywhere by default
    bool round = false;
    map_range_t slope, height;
    uint32_t material = MAP_NONE;

    bool holds(const vec2_t &centre, float slope_of, float height_of) const {
        if (!(centre.x >= lo.x && centre.x <= hi.x && centre.y >= lo.y && centre.y <= hi.y)) return false;
        if (round) {
            const float dx = (2.0f * centre.x - lo.x - hi.x) / (hi.x - lo.x);
            const float dz = (2.0f * centre.y - lo.y - hi.y) / (hi.y - lo.y);
            if (dx * dx + dz * dz > 1.0f) return false;
        }
        return slope.holds(slope_of) && height.holds(height_of);
    }
    // How much of a point the zone holds, 0 to 1: 1 well inside, 0 well outside, and
    // a ramp across each edge (MAP_ZONE_BLEND_*, centred on the edge) that jitter (-1
    // to 1) moves, so that borders wander as ground does (map_builder.cpp).
    float share(const vec2_t &p, float slope_of, float height_of, float jitter) const;
};

// Widths over which a zone's share ramps across its edges: in world units for its
// area and heights, in slope (1 - normal.y) for its slopes; and how far jitter of 1
// moves each edge.
constexpr float MAP_ZONE_BLEND_AREA = 8.0f;
constexpr float MAP_ZONE_BLEND_SLOPE = 0.08f;
constexpr float MAP_ZONE_BLEND_HEIGHT = 3.0f;
constexpr float MAP_ZONE_JITTER_AREA = 4.0f;
constexpr float MAP_ZONE_JITTER_SLOPE = 0.03f;
constexpr float MAP_ZONE_JITTER_HEIGHT = 1.5f;
// The shore (a water body's bed) covers the ground whole up to MAP_SHORE_FULL spacings of
// the sample grid beyond the shape, more than a cell's diagonal, so that every triangle
// that reaches into the water is the bed's alone and nothing of the land around (its
// grass) stands in the water; beyond, its border, moved outward by a noise of up to
// MAP_SHORE_JITTER units, turns into the ground around over MAP_SHORE_BLEND units. The
// bed's share thus runs on smoothly from vertex to vertex and no triangle's edge shows.
constexpr float MAP_SHORE_FULL = 1.5f;
constexpr float MAP_SHORE_BLEND = 4.0f;
constexpr float MAP_SHORE_JITTER = 2.0f;
// The bank along a water body's edge: within a cell's reach of the shape
// (map_water_t::bank_hold) on either side the ground lies on a straight slope through
// the level at its shore (map_water_t::shore_distance), rising MAP_BANK_RISE across
// that reach beyond the shape and falling as much within it; beyond the shape it goes
// on rising MAP_BANK_SLOPE a unit as far as a cell reaches (of the skirt too where the
// bank reaches the map's edge) and eases back to the ground's own height, up or down,
// over MAP_BANK_FADE units more; within it the ground lies no higher than that slope
// going on down MAP_BANK_SLOPE a unit, and a bed deeper than the slope goes back to its
// own depth over a spacing. The water so fills its shape and ends on its edge: a
// cell's edge across it has heights in proportion to the distances of its ends from
// it, which cross the level where the edge does, and no ground of its own within the
// shape crosses the level along the cells.
constexpr float MAP_BANK_RISE = 0.48f;
constexpr float MAP_BANK_SLOPE = 0.03f;
constexpr float MAP_BANK_HOLD = 6.0f;  // at the least
constexpr float MAP_BANK_FADE = 6.0f;
// How far apart the distances lie from which the bank reads the curvature of the edge.
constexpr float MAP_BANK_CURVE_PROBE = 2.0f;
// Rounds of corner cutting that turn an outline's points into its smooth curve.
constexpr uint32_t MAP_OUTLINE_ROUNDS = 4;

struct map_water_t {
    std::string name;
    // The shape: the area (lo..hi), the ellipse within it (round), or a closed curve
    // (outline, its points already smoothed); lo..hi hold the shape in every case.
    vec2_t lo, hi;  // x and z
    bool round = false;
    std::vector<vec2_t> outline;
    float level = 0.0f;
    uint32_t material = MAP_NONE;
    // The ground under the water and along its shore (a terrain material), or none.
    uint32_t bed = MAP_NONE;

    // How far a point lies outside the shape across the ground (negative inside): to
    // the nearest point of the shape's edge, of an ellipse's too.
    float distance(const vec2_t &p) const;
    // The same from the shore the bank's slope makes on a terrain of that spacing: the
    // edge moved out a little where it curves outward and in where it curves inward, so
    // that the chords the cells' triangles cut of it meet the edge on average, within a
    // cell's reach of it (map_water_t::bank_hold); the shape's own distance farther off.
    float shore_distance(const vec2_t &p, float spacing) const;
    // The bed's share of a point of the ground sampled that far apart, 0 to 1: all of it
    // within the shape and up to MAP_SHORE_FULL spacings beyond it, none from
    // MAP_SHORE_JITTER + MAP_SHORE_BLEND units farther; jitter (-1 to 1) moves the border
    // out by up to MAP_SHORE_JITTER.
    float bed_share(const vec2_t &p, float spacing, float jitter) const;
    // The ground's height h at p with the water's bank around it and its bed below the
    // level within it, on a terrain of that spacing, the bank standing whole as far as a
    // cell of coarse_spacing reaches (the skirt's, where the bank reaches the map's edge).
    float bank(const vec2_t &p, float h, float spacing, float coarse_spacing) const;
    // How far from the shape's edge the bank's slope holds whole on either side on a
    // terrain of that spacing: across a cell from a corner on the far side, at the
    // least MAP_BANK_HOLD.
    static float bank_hold(float spacing) { return std::max(MAP_BANK_HOLD, 1.5f * spacing); }
};

// The smooth closed curve of an outline's points: each round cuts every corner,
// keeping the points a quarter and three quarters along each side.
std::vector<vec2_t> map_smooth_outline(const std::vector<vec2_t> &points, uint32_t rounds = MAP_OUTLINE_ROUNDS);

// One kind of tree the far woods are made of (the `far_trees` section): a model
// description of few triangles read whole, its pieces ready to be copied into the
// skirt's chunks with the materials its look "default" names.
struct map_far_tree_t {
    std::string name;  // the block's name, by which far woods name it
    std::string file;  // the model description it was read from
    std::vector<zmgen::zm_piece_t> pieces;
    std::vector<std::string> materials;  // one path per piece
};

// A rule of far woods (the landscape's `far_woods`): trees strewn over the skirt
// beyond the map's area, as a placement rule strews plants over the map, drawn as part
// of the skirt's chunks.
struct map_far_woods_t {
    std::string name;
    std::vector<uint32_t> trees;   // indices into map_t::far_trees
    std::vector<float> weights;    // one per tree
    vec2_t lo{-3.4e38f, -3.4e38f}, hi{3.4e38f, 3.4e38f};  // x and z; everywhere by default
    bool round = false;            // the ellipse within the area
    float density = 0.0f;          // trees a square unit where nothing thins them
    float edge = 0.0f;             // the density fades in over this many units beyond the map's edge
    float patch_wavelength = 0.0f; // stands and gaps, as a placement rule's patches
    float patch_share = 0.0f;
    map_range_t slope, height;     // of the ground, the skirt's rise left out
    float scale_min = 1.0f, scale_max = 1.0f;
    uint32_t floor = MAP_NONE;     // the terrain material under the woods, or none
    uint32_t seed = 1;
};

struct map_landscape_t {
    vec2_t lo{-64.0f, -64.0f}, hi{64.0f, 64.0f};  // x and z of the terrain's corners
    uint32_t chunks_x = 1, chunks_z = 1;
    float spacing = 4.0f;
    uint32_t material = MAP_NONE;  // of every terrain triangle outside the zones
    uint32_t tint = 0xFF808080u;   // vertex colour (red, green, blue)
    bool collision = true;         // chunks get collision models
    // Rings of chunks of land beyond the map's area, so that the world does not end in
    // sight of the map; the land rises by about `rim` toward the skirt's outer edge.
    uint32_t skirt = 0;
    float rim = 0.0f;
    // The skirt's sample spacing: a whole multiple of `spacing` that divides a chunk's
    // size (0: the spacing). Seen only from afar, it may be coarser than the map's.
    float skirt_spacing = 0.0f;
    std::vector<map_far_woods_t> far_woods;
    std::vector<map_feature_t> heights;
    map_layer_rule_t layers[2];    // layer 1 (colour alpha), layer 2 (further alpha)
    std::vector<map_zone_t> zones;
    std::vector<map_water_t> water;
};

struct map_t {
    std::string name;  // the description's file name without extension
    std::vector<map_texture_t> textures;
    std::vector<map_material_t> materials;
    std::vector<map_far_tree_t> far_trees;
    bool has_landscape = false;
    map_landscape_t landscape;

    // The terrain's height at (x, z): every feature in order, and beyond the map's area
    // the skirt's rise (map_terrain.cpp).
    float height_at(float x, float z) const;
    // The same without the skirt's rise: the lie of the land that zones and far woods
    // go by, which runs on across the map's edge.
    float land_height_at(float x, float z) const;
    // The skirt's rise at (x, z): 0 on the map's area.
    float rim_at(float x, float z) const;
    // The normal of the height field at (x, z), from differences one spacing apart;
    // of the land without the skirt's rise.
    vec3_t normal_at(float x, float z) const;
    vec3_t land_normal_at(float x, float z) const;
    // The height of the written ground mesh at (x, z): the heights of the sample grid
    // (one spacing apart from the terrain's low corner, the skirt's spacing beyond the
    // area) on the triangle of its cell that holds the point, as the builder splits
    // cells. Points beyond the terrain and its skirt take their edge.
    float ground_at(float x, float z) const;
    // The ground's height at a sample of the written mesh (x, z): on the map's edge,
    // where a coarser skirt meets it, the height on the skirt's line between its
    // samples, so that the two meet without a crack; elsewhere `height_at`.
    float sample_height(float x, float z) const;
    // Whether (x, z) lies on the map's area (edges included).
    bool on_terrain(float x, float z) const;
    // The skirt's spacing, and how many of the map's spacings it spans.
    float skirt_step() const { return landscape.skirt_spacing > 0.0f ? landscape.skirt_spacing : landscape.spacing; }
    uint32_t skirt_ratio() const { return uint32_t(std::lround(skirt_step() / landscape.spacing)); }
    // How far (x, z) lies outside the map's area across the ground (0 on it).
    float outside_distance(float x, float z) const;
    // The skirt's widths along x and z (its rings of chunks), the narrower one, and the
    // outer corners of the land with its skirt.
    vec2_t skirt_widths() const;
    float skirt_width() const { return std::min(skirt_widths().x, skirt_widths().y); }
    vec2_t skirt_lo() const { return landscape.lo - skirt_widths(); }
    vec2_t skirt_hi() const { return landscape.hi + skirt_widths(); }

    uint32_t find_texture(const std::string &name) const;
    uint32_t find_material(const std::string &name) const;
    // The border material between two terrain materials (in either order), or MAP_NONE.
    uint32_t find_border(uint32_t a, uint32_t b) const;
};

// Adds a border material for every two terrain materials that can share one (three
// layers at most: the one of fewer layers, of two at most, goes under), named
// "border_<under>_<over>". Every map draws its material borders with them, blended.
void map_add_border_materials(map_t &map);

}  // namespace mapgen
