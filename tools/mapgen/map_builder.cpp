#include "map_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "map_terrain.h"
#include "qrncore/math/scalar.h"
#include "qrncore/numerics/random_mt.h"
#include "qrncore/system/messages.h"

namespace mapgen {

namespace {

using zmgen::zm_piece_t;
using zmgen::zm_vertex_t;

uint32_t byte_of(float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// tint's red, green and blue scaled by shade, with alpha a.
uint32_t colour(uint32_t tint, float shade, float a) {
    const uint32_t r = byte_of(float((tint >> 16) & 255u) / 255.0f * shade);
    const uint32_t g = byte_of(float((tint >> 8) & 255u) / 255.0f * shade);
    const uint32_t b = byte_of(float(tint & 255u) / 255.0f * shade);
    return byte_of(a) << 24 | r << 16 | g << 8 | b;
}

float frac(float v) { return v - std::floor(v); }

// The noise that moves the zones' edges, so that borders wander as ground does.
constexpr uint32_t BORDER_SEED = 977;
constexpr float BORDER_WAVELENGTH = 24.0f;
// A triangle whose corners give a second material less than this share (summed) is
// drawn in its first material alone.
constexpr float BORDER_LEAST = 0.02f;

bool inside(const vec2_t &p, const vec2_t &lo, const vec2_t &hi) {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

// Width of the soft step of far woods' patches (in the noise's 0..1), as placement
// rules have it.
constexpr float WOODS_PATCH_SOFTNESS = 0.16f;
// The woods' floor creeps in from the map's edge over at least this many units, so
// that it never starts along the edge's straight line.
constexpr float WOODS_FLOOR_FADE = 24.0f;
// The floor lies where the woods stand thick: none where their share of the density is
// below the first, all of it from the second (the open ground keeps its own between).
constexpr float WOODS_FLOOR_FROM = 0.6f, WOODS_FLOOR_FULL = 1.0f;
// How deep a far tree's foot sinks into the ground, times its size: on a slope the
// low side of its trunk still meets the ground.
constexpr float WOODS_SINK = 0.3f;
// A far tree's colour is its model's times a shade from this range.
constexpr float WOODS_SHADE_MIN = 0.82f, WOODS_SHADE_MAX = 1.1f;

float unit_random(quarn::randomizer_mt_t &random) { return float(random.rand() >> 8) * (1.0f / 16777216.0f); }

// The far woods' share of a place beyond the map: 0 on the map's area and outside the
// rule's area, fading in over the rule's edge beyond the map's edge (at least fade),
// thinned by its patches. Ranges are tested by the caller.
float woods_share(const map_t &m, const map_far_woods_t &w, const vec2_t &p, float fade) {
    if (!inside(p, w.lo, w.hi)) return 0.0f;
    if (w.round) {
        const vec2_t half = (w.hi - w.lo) * 0.5f, centre = (w.lo + w.hi) * 0.5f;
        if (std::hypot((p.x - centre.x) / half.x, (p.y - centre.y) / half.y) > 1.0f) return 0.0f;
    }
    const float outside = m.outside_distance(p.x, p.y);
    if (!(outside > 0.0f)) return 0.0f;
    const float edge = std::max(w.edge, fade);
    float f = edge > 0.0f ? quarn::clamp01(outside / edge) : 1.0f;
    if (w.patch_wavelength > 0.0f) {
        const float n = 0.5f + 0.5f * map_fractal_noise(w.seed, p.x, p.y, w.patch_wavelength, 2, 0.5f);
        f *= quarn::clamp01((n - w.patch_share) / WOODS_PATCH_SOFTNESS + 0.5f);
    }
    return f;
}

class chunk_builder_t {
public:
    // A chunk of steps_x by steps_z of the map's spacings, sampled every `step` of them
    // (the skirt's chunks more coarsely than the map's).
    chunk_builder_t(const map_t &map, map_chunk_t &chunk, uint32_t steps_x, uint32_t steps_z, uint32_t step,
                    const std::vector<map_far_place_t> &woods)
        : m(map), l(map.landscape), c(chunk), nx(steps_x / step), nz(steps_z / step), k(step), fx(steps_x),
          fz(steps_z), far_places(woods) {}

    bool build();

private:
    struct sample_t {
        vec3_t position;
        vec3_t normal;
        uint32_t colour, further;
    };

    uint32_t grid(uint32_t i, uint32_t j) const { return j * (nx + 1) + i; }
    float x_at(uint32_t i) const { return l.lo.x + float(c.cell_x * int32_t(fx) + int32_t(i * k)) * l.spacing; }
    float z_at(uint32_t j) const { return l.lo.y + float(c.cell_z * int32_t(fz) + int32_t(j * k)) * l.spacing; }
    // Each material's share of a vertex: the zones in order, each taking its share
    // of what those before it left, the landscape's material the rest.
    void vertex_shares(const vec3_t &p, float *out) const;
    // The material of a triangle and, where two meet on it, the weight of the
    // covering material at each corner (the further colour's alpha).
    uint32_t triangle_material(const uint32_t corners[3], float cover[3]) const;
    // The slot of a material, made when it is new.
    uint32_t slot_of(uint32_t material);
    // Adds the vertex of key to a piece once; false past 65535 vertices.
    bool add_vertex(uint32_t slot, uint64_t key, const zm_vertex_t &v, uint16_t &out);
    bool add_terrain();
    bool add_water();
    // The far trees that stand on the chunk, one piece per material after the ground's.
    bool add_woods();
    void finish();

    const map_t &m;
    const map_landscape_t &l;
    map_chunk_t &c;
    uint32_t nx, nz;  // sample cells across and down
    uint32_t k;       // map spacings a sample cell spans
    uint32_t fx, fz;  // map spacings across and down
    std::vector<sample_t> samples;
    std::vector<float> shares;  // per sample, one share per material
    std::vector<uint32_t> slot_materials;        // material of each slot
    std::vector<zm_piece_t> pieces;              // one per slot
    std::vector<std::map<uint64_t, uint16_t>> seen;  // per piece: vertex key -> index
    zmgen::zm_collision_t collision;
    const std::vector<map_far_place_t> &far_places;
    std::vector<std::string> woods_materials;  // one path per woods piece
    std::vector<zm_piece_t> woods_pieces;
};

void chunk_builder_t::vertex_shares(const vec3_t &p, float *out) const {
    std::fill(out, out + m.materials.size(), 0.0f);
    const float jitter = map_fractal_noise(BORDER_SEED, p.x, p.z, BORDER_WAVELENGTH, 3, 0.5f);
    float rest = 1.0f;
    // The water's beds and shores first: no zone lays rock or a wood's floor under it.
    // Whole over a cell's reach of the water on this chunk's grid, so that a triangle
    // with a corner in the water is the bed's alone.
    for (const map_water_t &w : l.water) {
        const float s = w.bed_share({p.x, p.z}, float(k) * l.spacing, jitter);
        if (s <= 0.0f) continue;
        out[w.bed] += rest * s;
        rest *= 1.0f - s;
    }
    // Zones go by the lie of the land, which runs on across the map's edge into the
    // skirt: its rise toward the hills is distance, not height, and lays no rock.
    const vec3_t land_normal = m.land_normal_at(p.x, p.z);
    const float land_height = p.y - m.rim_at(p.x, p.z);
    for (const map_zone_t &z : l.zones) {
        const float s = z.share({p.x, p.z}, 1.0f - land_normal.y, land_height, jitter);
        out[z.material] += rest * s;
        rest *= 1.0f - s;
    }
    // Beyond the map, the floor of the far woods where they stand.
    for (const map_far_woods_t &w : l.far_woods) {
        if (w.floor == MAP_NONE) continue;
        float s = quarn::clamp01((woods_share(m, w, {p.x, p.z}, WOODS_FLOOR_FADE) - WOODS_FLOOR_FROM) /
                                 (WOODS_FLOOR_FULL - WOODS_FLOOR_FROM));
        if (!w.slope.holds(1.0f - land_normal.y) || !w.height.holds(land_height)) s = 0.0f;
        out[w.floor] += rest * s;
        rest *= 1.0f - s;
    }
    out[l.material] += rest;
}

uint32_t chunk_builder_t::triangle_material(const uint32_t corners[3], float cover[3]) const {
    const size_t n = m.materials.size();
    uint32_t first = l.material, second = MAP_NONE;
    float best = -1.0f, next = -1.0f;
    for (size_t k = 0; k < n; ++k) {
        float sum = 0.0f;
        for (int c = 0; c < 3; ++c) sum += shares[corners[c] * n + k];
        if (sum > best) {
            second = first, next = best;
            first = uint32_t(k), best = sum;
        } else if (sum > next) {
            second = uint32_t(k), next = sum;
        }
    }
    cover[0] = cover[1] = cover[2] = 0.0f;
    const uint32_t border = next > BORDER_LEAST ? m.find_border(first, second) : MAP_NONE;
    if (border == MAP_NONE) return first;
    const uint32_t under = m.materials[border].border_of[0], over = m.materials[border].border_of[1];
    for (int c = 0; c < 3; ++c) {
        const float u = shares[corners[c] * n + under], o = shares[corners[c] * n + over];
        cover[c] = u + o > 0.0f ? o / (u + o) : 0.5f;
    }
    return border;
}

uint32_t chunk_builder_t::slot_of(uint32_t material) {
    for (size_t s = 0; s < slot_materials.size(); ++s)
        if (slot_materials[s] == material) return uint32_t(s);
    slot_materials.push_back(material);
    pieces.emplace_back();
    pieces.back().material = uint32_t(pieces.size() - 1);
    pieces.back().further = true;
    seen.emplace_back();
    return uint32_t(slot_materials.size() - 1);
}

bool chunk_builder_t::add_vertex(uint32_t slot, uint64_t key, const zm_vertex_t &v, uint16_t &out) {
    auto found = seen[slot].find(key);
    if (found != seen[slot].end()) {
        out = found->second;
        return true;
    }
    zm_piece_t &p = pieces[slot];
    if (p.vertices.size() >= MAP_PIECE_VERTICES) {
        quarn::error("[mapgen] Chunk %u: the piece of material '%s' needs more than %u vertices.", c.index,
                     m.materials[slot_materials[slot]].name.c_str(), MAP_PIECE_VERTICES);
        return false;
    }
    out = uint16_t(p.vertices.size());
    p.vertices.push_back(v);
    seen[slot].emplace(key, out);
    return true;
}

bool chunk_builder_t::add_terrain() {
    samples.resize(size_t(nx + 1) * (nz + 1));
    shares.resize(samples.size() * m.materials.size());
    zmgen::zm_mesh_t mesh;
    for (uint32_t j = 0; j <= nz; ++j) {
        for (uint32_t i = 0; i <= nx; ++i) {
            const float x = x_at(i), z = z_at(j);
            const float h = m.sample_height(x, z);
            sample_t &s = samples[grid(i, j)];
            s.position = {x, h, z};
            s.normal = m.normal_at(x, z);
            const float shade = 0.6f + 0.4f * s.normal.y;
            s.colour = colour(l.tint, shade, map_layer_weight(l.layers[0], x, z, h, s.normal));
            s.further = colour(l.tint, shade, map_layer_weight(l.layers[1], x, z, h, s.normal));
            vertex_shares(s.position, &shares[grid(i, j) * m.materials.size()]);
            mesh.vertices.push_back(s.position);
        }
    }
    // Two triangles a cell, wound so that cross(v1 - v0, v2 - v0) points up.
    for (uint32_t j = 0; j < nz; ++j) {
        for (uint32_t i = 0; i < nx; ++i) {
            const uint32_t a = grid(i, j), b = grid(i + 1, j), cc = grid(i, j + 1), d = grid(i + 1, j + 1);
            const uint32_t tris[2][3] = {{a, cc, b}, {b, cc, d}};
            for (const auto &t : tris) {
                float cover[3];
                const uint32_t material = triangle_material(t, cover);
                const bool border = m.materials[material].border_of[0] != MAP_NONE;
                const uint32_t slot = slot_of(material);
                for (int n = 0; n < 3; ++n) {
                    const sample_t &s = samples[t[n]];
                    zm_vertex_t v;
                    v.position = s.position;
                    v.normal = s.normal;
                    v.uv = {s.position.x - c.lo.x, s.position.z - c.lo.y};
                    v.color = s.colour;
                    // A border's covering material comes by the further colour's alpha.
                    v.further = border ? (s.further & 0x00FFFFFFu) | byte_of(cover[n]) << 24 : s.further;
                    uint16_t index;
                    if (!add_vertex(slot, t[n], v, index)) return false;
                    pieces[slot].indices.push_back(index);
                }
                for (uint32_t k : t) mesh.indices.push_back(uint16_t(k));
            }
        }
    }
    collision.meshes.push_back(std::move(mesh));
    return true;
}

bool chunk_builder_t::add_water() {
    for (size_t w = 0; w < l.water.size(); ++w) {
        const map_water_t &body = l.water[w];
        const vec2_t tile = m.materials[body.material].tile;
        zmgen::zm_mesh_t mesh;
        std::map<uint32_t, uint16_t> mesh_seen;
        uint32_t slot = MAP_NONE;
        for (uint32_t j = 0; j < nz; ++j) {
            for (uint32_t i = 0; i < nx; ++i) {
                const uint32_t corners[4] = {grid(i, j), grid(i + 1, j), grid(i, j + 1), grid(i + 1, j + 1)};
                // Every cell with a corner below the level within the shore: its corners
                // beyond it stand on the bank, which hides the surface's edge.
                bool wet = false;
                for (uint32_t k : corners) {
                    const vec3_t &g = samples[k].position;
                    wet = wet || (g.y < body.level && body.shore_distance({g.x, g.z}, l.spacing) < 0.0f);
                }
                if (!wet) continue;
                if (slot == MAP_NONE) slot = slot_of(body.material);
                uint16_t piece_index[4], mesh_index[4];
                for (int k = 0; k < 4; ++k) {
                    const vec3_t &g = samples[corners[k]].position;
                    zm_vertex_t v;
                    v.position = {g.x, body.level, g.z};
                    v.normal = {0.0f, 1.0f, 0.0f};
                    // In tiles of the water's texture, counted from the world's origin,
                    // so that the waves run on across the chunks' edges.
                    v.uv = {g.x / tile.x, g.z / tile.y};
                    if (!add_vertex(slot, uint64_t(w + 1) << 32 | corners[k], v, piece_index[k])) return false;
                    auto found = mesh_seen.find(corners[k]);
                    if (found == mesh_seen.end()) {
                        found = mesh_seen.emplace(corners[k], uint16_t(mesh.vertices.size())).first;
                        mesh.vertices.push_back(v.position);
                    }
                    mesh_index[k] = found->second;
                }
                // Corners a, b, c, d as in the terrain: (a, c, b) and (b, c, d).
                for (int k : {0, 2, 1, 1, 2, 3}) {
                    pieces[slot].indices.push_back(piece_index[k]);
                    mesh.indices.push_back(mesh_index[k]);
                }
            }
        }
        if (!mesh.indices.empty()) collision.meshes.push_back(std::move(mesh));
    }
    return true;
}

bool chunk_builder_t::add_woods() {
    for (const map_far_place_t &place : far_places) {
        if (!(place.position.x >= c.lo.x && place.position.x < c.hi.x && place.position.z >= c.lo.y &&
              place.position.z < c.hi.y))
            continue;
        const map_far_tree_t &tree = m.far_trees[place.tree];
        const float cy = std::cos(place.yaw), sy = std::sin(place.yaw);
        auto turn = [&](const vec3_t &v) { return vec3_t{v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy}; };
        for (size_t k = 0; k < tree.pieces.size(); ++k) {
            size_t slot = 0;
            while (slot < woods_materials.size() && woods_materials[slot] != tree.materials[k]) ++slot;
            if (slot == woods_materials.size()) {
                woods_materials.push_back(tree.materials[k]);
                woods_pieces.emplace_back();
            }
            zm_piece_t &piece = woods_pieces[slot];
            const zm_piece_t &from = tree.pieces[k];
            if (piece.vertices.size() + from.vertices.size() > MAP_PIECE_VERTICES) {
                quarn::error("[mapgen] Chunk %u: its far woods of material '%s' need more than %u vertices.", c.index,
                             tree.materials[k].c_str(), MAP_PIECE_VERTICES);
                return false;
            }
            const uint16_t base = uint16_t(piece.vertices.size());
            piece.tangents = piece.tangents || from.tangents;
            for (const zm_vertex_t &v : from.vertices) {
                zm_vertex_t out;
                out.position = turn(v.position * place.scale) + place.position;
                out.normal = turn(v.normal);
                const vec3_t tangent = turn({v.tangent.x, v.tangent.y, v.tangent.z});
                out.tangent = {tangent.x, tangent.y, tangent.z, v.tangent.w};
                out.uv = v.uv;
                out.color = colour(v.color, place.shade, float(v.color >> 24) / 255.0f);
                piece.vertices.push_back(out);
            }
            for (uint16_t i : from.indices) piece.indices.push_back(uint16_t(base + i));
        }
    }
    return true;
}

void chunk_builder_t::finish() {
    zmgen::zm_model_t &model = c.model;
    model.geometry.pieces = std::move(pieces);
    zmgen::zm_look_t look;
    look.name = "default";
    for (size_t s = 0; s < slot_materials.size(); ++s) {
        zmgen::zm_part_t part;
        part.name = "piece" + std::to_string(s);
        part.first_piece = uint32_t(s);
        part.piece_count = 1;
        model.geometry.parts.push_back(std::move(part));
        look.materials.push_back(m.materials[slot_materials[s]].path());
    }
    // The far woods: one part of their own, which the game draws as it draws plants.
    // Every piece of a model has the further stream and the tangents when its first
    // has them: the woods take the ground's further stream, and where their trunks'
    // bark needs tangents the ground takes them too (which its effect leaves unread).
    if (!woods_pieces.empty()) {
        bool tangents = false;
        for (const zm_piece_t &p : woods_pieces) tangents = tangents || p.tangents;
        for (zm_piece_t &p : model.geometry.pieces) p.tangents = tangents;
        for (zm_piece_t &p : woods_pieces) {
            p.tangents = tangents;
            p.further = true;
        }
        zmgen::zm_part_t part;
        part.name = MAP_WOODS_PART;
        part.first_piece = uint32_t(model.geometry.pieces.size());
        part.piece_count = uint32_t(woods_pieces.size());
        model.geometry.parts.push_back(std::move(part));
        for (size_t k = 0; k < woods_pieces.size(); ++k) {
            woods_pieces[k].material = uint32_t(model.geometry.pieces.size());
            model.geometry.pieces.push_back(std::move(woods_pieces[k]));
            look.materials.push_back(woods_materials[k]);
        }
    }
    model.descriptor.material_count = uint32_t(look.materials.size());
    model.descriptor.looks.push_back(std::move(look));
    model.descriptor.variants.push_back("default");
    model.descriptor.parts.resize(model.geometry.parts.size());

    if (l.collision) {
        collision.material_count = 2;
        collision.material_map.push_back({MAP_GROUND_PHYSICS, MAP_WATER_PHYSICS});
        std::vector<zmgen::zm_primitive_t> set;
        for (size_t k = 0; k < collision.meshes.size(); ++k) {
            zmgen::zm_primitive_t p;
            p.type = quarn::zm::PRIM_MESH;
            p.material = k == 0 ? 0 : 1;
            p.mesh = uint32_t(k);
            set.push_back(p);
        }
        collision.sets.push_back(std::move(set));
        model.collision = std::move(collision);
    }

    lnd_chunk_t &r = c.record;
    quarn::vec3_t lo{3.37e38f, 3.37e38f, 3.37e38f}, hi{-3.37e38f, -3.37e38f, -3.37e38f};
    for (const zm_piece_t &p : model.geometry.pieces)
        for (const zm_vertex_t &v : p.vertices) {
            lo = quarn::v_min(lo, v.position);
            hi = quarn::v_max(hi, v.position);
        }
    r.box_min = lo;
    r.box_max = hi;
    r.has_model = 1;
    r.has_collision = l.collision ? 1 : 0;
    for (uint32_t material : slot_materials) r.slots.push_back(map_slot_record(m, m.materials[material], c.lo.x, c.lo.y));
    // The woods' slots take no texture transforms.
    r.slots.resize(model.descriptor.material_count);
}

bool chunk_builder_t::build() {
    if (!add_terrain() || !add_water() || !add_woods()) return false;
    finish();
    return true;
}

}  // namespace

lnd_slot_t map_slot_record(const map_t &map, const map_material_t &material, float x0, float z0) {
    lnd_slot_t slot;
    if (material.kind != map_material_t::TERRAIN) return slot;
    for (size_t k = 0; k < material.layers.size() && k < 3; ++k) {
        const float s = 1.0f / map.textures[material.layers[k]].scale;
        slot.layers[k][0] = s;
        slot.layers[k][1] = frac(x0 * s);
        slot.layers[k][2] = frac(z0 * s);
    }
    return slot;
}

std::vector<map_far_place_t> map_plant_far_woods(const map_t &map) {
    std::vector<map_far_place_t> out;
    const map_landscape_t &l = map.landscape;
    const vec2_t skirt_lo = map.skirt_lo(), skirt_hi = map.skirt_hi();
    for (const map_far_woods_t &w : l.far_woods) {
        // One candidate in every cell of 1 / density square units (a jittered grid, each
        // kept within the middle of its cell so that no two stand together), kept by the
        // share of the density there.
        const vec2_t lo = quarn::v_max(w.lo, skirt_lo), hi = quarn::v_min(w.hi, skirt_hi);
        if (!(hi.x > lo.x && hi.y > lo.y)) continue;
        const float cell = 1.0f / std::sqrt(w.density);
        const int nx = int(std::ceil((hi.x - lo.x) / cell)), nz = int(std::ceil((hi.y - lo.y) / cell));
        float total_weight = 0.0f;
        for (float weight : w.weights) total_weight += weight;
        quarn::randomizer_mt_t random(w.seed);
        for (int j = 0; j < nz; ++j) {
            for (int i = 0; i < nx; ++i) {
                // Every candidate draws the same numbers, kept or not.
                const float u = unit_random(random), v = unit_random(random), keep = unit_random(random);
                const float pick = unit_random(random) * total_weight, size = unit_random(random);
                const float turn = unit_random(random), shade = unit_random(random);
                const vec2_t p{lo.x + (float(i) + 0.1f + 0.8f * u) * cell, lo.y + (float(j) + 0.1f + 0.8f * v) * cell};
                if (p.x >= hi.x || p.y >= hi.y || !(keep < woods_share(map, w, p, 0.0f))) continue;
                if (!w.slope.holds(1.0f - map.land_normal_at(p.x, p.y).y) ||
                    !w.height.holds(map.land_height_at(p.x, p.y)))
                    continue;
                size_t k = 0;
                for (float acc = w.weights[0]; k + 1 < w.trees.size() && pick >= acc; acc += w.weights[++k]) {
                }
                map_far_place_t place;
                place.tree = w.trees[k];
                place.scale = w.scale_min + (w.scale_max - w.scale_min) * size;
                place.position = {p.x, map.ground_at(p.x, p.y) - WOODS_SINK * place.scale, p.y};
                place.yaw = 6.2831853f * turn;
                place.shade = WOODS_SHADE_MIN + (WOODS_SHADE_MAX - WOODS_SHADE_MIN) * shade;
                out.push_back(place);
            }
        }
    }
    return out;
}

bool map_build(const map_t &map, map_build_t &out) {
    out = map_build_t{};
    if (!map.has_landscape) {
        quarn::error("[mapgen] The map '%s' has no landscape.", map.name.c_str());
        return false;
    }
    const map_landscape_t &l = map.landscape;
    const uint32_t nx = uint32_t(std::lround((l.hi.x - l.lo.x) / float(l.chunks_x) / l.spacing));
    const uint32_t nz = uint32_t(std::lround((l.hi.y - l.lo.y) / float(l.chunks_z) / l.spacing));
    const int32_t skirt = int32_t(l.skirt), columns = int32_t(l.chunks_x), rows = int32_t(l.chunks_z);
    const std::vector<map_far_place_t> woods = map_plant_far_woods(map);
    // The map's chunks first, then the skirt's around them.
    for (const bool in_skirt : {false, true}) {
        for (int32_t row = -skirt; row < rows + skirt; ++row) {
            for (int32_t column = -skirt; column < columns + skirt; ++column) {
                const bool inside = row >= 0 && row < rows && column >= 0 && column < columns;
                if (inside == in_skirt) continue;
                const uint32_t step = inside ? 1 : map.skirt_ratio();
                map_chunk_t chunk;
                chunk.index = uint32_t(out.chunks.size());
                chunk.cell_x = column;
                chunk.cell_z = row;
                chunk.lo = {l.lo.x + float(column * int32_t(nx)) * l.spacing, l.lo.y + float(row * int32_t(nz)) * l.spacing};
                chunk.hi = {l.lo.x + float((column + 1) * int32_t(nx)) * l.spacing,
                            l.lo.y + float((row + 1) * int32_t(nz)) * l.spacing};
                if (!chunk_builder_t(map, chunk, nx, nz, step, woods).build()) return false;
                out.landscape.chunks.push_back(chunk.record);
                out.chunks.push_back(std::move(chunk));
            }
        }
    }
    return true;
}

}  // namespace mapgen
