#include "map_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "map_terrain.h"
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

class chunk_builder_t {
public:
    chunk_builder_t(const map_t &map, map_chunk_t &chunk, uint32_t steps_x, uint32_t steps_z)
        : m(map), l(map.landscape), c(chunk), nx(steps_x), nz(steps_z) {}

    bool build();

private:
    struct sample_t {
        vec3_t position;
        vec3_t normal;
        uint32_t colour, further;
    };

    uint32_t grid(uint32_t i, uint32_t j) const { return j * (nx + 1) + i; }
    float x_at(uint32_t i) const { return l.lo.x + float(c.cell_x * int32_t(nx) + int32_t(i)) * l.spacing; }
    float z_at(uint32_t j) const { return l.lo.y + float(c.cell_z * int32_t(nz) + int32_t(j)) * l.spacing; }
    // Each material's share of a vertex: the zones in order, each taking its share
    // of what those before it left, the landscape's material the rest.
    void vertex_shares(const vec3_t &p, const vec3_t &normal, float *out) const;
    // The material of a triangle and, where two meet on it, the weight of the
    // covering material at each corner (the further colour's alpha).
    uint32_t triangle_material(const uint32_t corners[3], float cover[3]) const;
    // The slot of a material, made when it is new.
    uint32_t slot_of(uint32_t material);
    // Adds the vertex of key to a piece once; false past 65535 vertices.
    bool add_vertex(uint32_t slot, uint64_t key, const zm_vertex_t &v, uint16_t &out);
    bool add_terrain();
    bool add_water();
    void finish();

    const map_t &m;
    const map_landscape_t &l;
    map_chunk_t &c;
    uint32_t nx, nz;
    std::vector<sample_t> samples;
    std::vector<float> shares;  // per sample, one share per material
    std::vector<uint32_t> slot_materials;        // material of each slot
    std::vector<zm_piece_t> pieces;              // one per slot
    std::vector<std::map<uint64_t, uint16_t>> seen;  // per piece: vertex key -> index
    zmgen::zm_collision_t collision;
};

void chunk_builder_t::vertex_shares(const vec3_t &p, const vec3_t &normal, float *out) const {
    std::fill(out, out + m.materials.size(), 0.0f);
    const float jitter = map_fractal_noise(BORDER_SEED, p.x, p.z, BORDER_WAVELENGTH, 3, 0.5f);
    float rest = 1.0f;
    // The water's beds and shores first: no zone lays rock or a wood's floor under it.
    for (const map_water_t &w : l.water) {
        const float s = w.bed_share(p, jitter);
        if (s <= 0.0f) continue;
        out[w.bed] += rest * s;
        rest *= 1.0f - s;
    }
    // The skirt beyond the map is the landscape's ground alone: no rock of a zone
    // on its rising rim.
    const bool in_map = m.on_terrain(p.x, p.z);
    for (const map_zone_t &z : l.zones) {
        if (!in_map) break;
        const float s = z.share({p.x, p.z}, 1.0f - normal.y, p.y, jitter);
        out[z.material] += rest * s;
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
    // Ground under the water is its bed alone, so that nothing of the land around it
    // (its grass) stands in the water.
    for (const map_water_t &w : l.water)
        for (int c = 0; c < 3 && w.bed != MAP_NONE; ++c) {
            const vec3_t &p = samples[corners[c]].position;
            if (w.near(p) && p.y < w.level) return w.bed;
        }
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
            const float h = m.height_at(x, z);
            sample_t &s = samples[grid(i, j)];
            s.position = {x, h, z};
            s.normal = m.normal_at(x, z);
            const float shade = 0.6f + 0.4f * s.normal.y;
            s.colour = colour(l.tint, shade, map_layer_weight(l.layers[0], x, z, h, s.normal));
            s.further = colour(l.tint, shade, map_layer_weight(l.layers[1], x, z, h, s.normal));
            vertex_shares(s.position, s.normal, &shares[grid(i, j) * m.materials.size()]);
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
                const vec2_t centre{(x_at(i) + x_at(i + 1)) * 0.5f, (z_at(j) + z_at(j + 1)) * 0.5f};
                if (!inside(centre, body.lo, body.hi)) continue;
                float lowest = samples[corners[0]].position.y;
                for (uint32_t k : corners) lowest = std::min(lowest, samples[k].position.y);
                if (!(lowest < body.level)) continue;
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
    model.descriptor.material_count = uint32_t(slot_materials.size());
    model.descriptor.looks.push_back(std::move(look));
    model.descriptor.variants.push_back("default");
    model.descriptor.parts.resize(slot_materials.size());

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
}

bool chunk_builder_t::build() {
    if (!add_terrain() || !add_water()) return false;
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
    // The map's chunks first, then the skirt's around them.
    for (const bool in_skirt : {false, true}) {
        for (int32_t row = -skirt; row < rows + skirt; ++row) {
            for (int32_t column = -skirt; column < columns + skirt; ++column) {
                const bool inside = row >= 0 && row < rows && column >= 0 && column < columns;
                if (inside == in_skirt) continue;
                map_chunk_t chunk;
                chunk.index = uint32_t(out.chunks.size());
                chunk.cell_x = column;
                chunk.cell_z = row;
                chunk.lo = {l.lo.x + float(column * int32_t(nx)) * l.spacing, l.lo.y + float(row * int32_t(nz)) * l.spacing};
                chunk.hi = {l.lo.x + float((column + 1) * int32_t(nx)) * l.spacing,
                            l.lo.y + float((row + 1) * int32_t(nz)) * l.spacing};
                if (!chunk_builder_t(map, chunk, nx, nz).build()) return false;
                out.landscape.chunks.push_back(chunk.record);
                out.chunks.push_back(std::move(chunk));
            }
        }
    }
    return true;
}

}  // namespace mapgen
