/*
 * Turns a parsed definition pool into a map_t, checking values as they are read and stopping at
 * the first error. The entry points at the end fill a pool from a path or from text, and map_read
 * then resets the map and runs one map_reader_t over that pool. Names are resolved to indices into
 * the map's vectors as soon as they are met, so a block can only be read once the things it names
 * are in the map. The remaining top-level blocks are handed to their sections' checks last, when
 * the landscape is complete. A failed read leaves in the map whatever was added before the error,
 * so the result is only usable when true comes back.
 */
#include "map_description.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "map_section_util.h"
#include "map_sections.h"
#include "qrncore/system/messages.h"
#include "zm_def_reader.h"
#include "zm_description.h"

namespace mapgen {

using quarn::def_obj_t;
using zmgen::zm_def_reader_t;

namespace {

// Bounds both numbers of 'chunks', which keeps a map to 256 × 256 = 65536 chunks before its skirt
// is added.
constexpr uint32_t MAX_CHUNKS_PER_AXIS = 256;
// Rings of skirt chunks a map may have around it.
constexpr uint32_t MAX_SKIRT = 4;
// Bounds both sides of a height grid, so read_grid allocates at most 4096 × 4096 = 16777216
// heights, 64 MiB of floats.
constexpr uint32_t MAX_GRID_COUNT = 4096;
// Far woods: trees a square unit, sizes, lengths, and the places a rule may try.
constexpr float MAX_WOODS_DENSITY = 0.1f;
constexpr float MAX_WOODS_SCALE = 10.0f;
// Shared by the width of a wood's 'edge' and the wavelength of its 'patches'.
constexpr float MAX_WOODS_LENGTH = 1000.0f;
// Compared with density times the area of the map including its skirt. At the highest density,
// 0.1, that allows 10 million square units, a square about 3162 units a side.
constexpr float MAX_WOODS_CANDIDATES = 1.0e6f;
// Vertices a far tree may have: the far woods are a cheap level of detail.
constexpr size_t MAX_FAR_TREE_VERTICES = 256;

// Reads one pool into one map. Textures, materials, far trees, far woods and height features are
// built as local values and appended only after their own checks pass, whereas read_landscape
// writes straight into the map. References between them are positions in the map's vectors, so
// entries must not be reordered or removed once something names them.
class map_reader_t {
public:
    map_reader_t(const char *name, map_t &out) : r(name, "[mapgen]"), m(out) {}

    bool read(const quarn::def_pool_t &pool);

private:
    bool read_texture(const def_obj_t *o);
    bool read_material(const def_obj_t *o);
    bool read_landscape(const def_obj_t *o);
    bool read_far_tree(const def_obj_t *o);
    bool read_far_woods(const def_obj_t *o);
    bool read_feature(const def_obj_t *o);
    bool read_grid(const def_obj_t *o, map_feature_t &f);
    bool read_layer(const def_obj_t *o, map_layer_rule_t &rule);
    bool read_ramp(const def_obj_t *o, const char *key, map_ramp_t &ramp);
    bool read_area(const def_obj_t *o, vec2_t &lo, vec2_t &hi);
    bool positive(const def_obj_t *o, const char *key, float &out);
    bool non_negative(const def_obj_t *o, const char *key, float &out);
    // The material of a key naming one of the given kind; required.
    bool material_of(const def_obj_t *o, const char *key, map_material_t::kind_t kind, uint32_t &out);

    // Also passed to the section checks and the shared section helpers, so their failures are
    // reported the same way as this class's own.
    zm_def_reader_t r;
    // The caller's map, written in place; it must outlive the reader.
    map_t &m;
};

// Walks the top-level objects once per block name, then once more for the other blocks. Several
// 'textures', 'materials' or 'far_trees' blocks add up, while a second 'landscape' is refused. A
// pool without a landscape is not an error here; has_landscape tells the two cases apart.
bool map_reader_t::read(const quarn::def_pool_t &pool) {
    // Textures first, then materials and far trees, then the landscape, whatever the
    // order of the blocks: each refers to what the ones before define.
    for (const char *block : {"textures", "materials", "far_trees", "landscape"}) {
        for (const def_obj_t *o = pool.get_first_object(); o; o = o->get_next()) {
            if (strcmp(o->get_name(), block) != 0) continue;
            if (strcmp(block, "landscape") == 0) {
                if (!read_landscape(o)) return false;
                continue;
            }
            if (!r.check(o, {}, {}, true)) return false;
            // Each child defines one texture, material or far tree, and the child's object name is
            // the name other blocks refer to it by.
            for (const def_obj_t *c = o->get_first_child(); c; c = c->get_next()) {
                const bool ok = strcmp(block, "textures") == 0    ? read_texture(c)
                                : strcmp(block, "materials") == 0 ? read_material(c)
                                                                  : read_far_tree(c);
                if (!ok) return false;
            }
        }
        // The borders between the materials, before the landscape names them.
        if (strcmp(block, "materials") == 0) map_add_border_materials(m);
    }
    // Runs after the four passes because a section's check is given the map and may look up what
    // they put there.
    for (const def_obj_t *o = pool.get_first_object(); o; o = o->get_next()) {
        const char *name = o->get_name();
        if (strcmp(name, "textures") == 0 || strcmp(name, "materials") == 0 || strcmp(name, "far_trees") == 0 ||
            strcmp(name, "landscape") == 0)
            continue;
        const map_section_t *section = map_find_section(name);
        if (!section) return r.fail(o, nullptr, "unknown block '%s'", name);
        // A section may be registered without a check; its block is then accepted as it stands.
        if (section->check && !section->check(m, pool, *o, r)) return false;
    }
    return true;
}

bool map_reader_t::positive(const def_obj_t *o, const char *key, float &out) {
    if (!r.real(o, key, out)) return false;
    // Written as a negated comparison so that NaN, for which 'above 0' is false, is turned away
    // too.
    if (!(out > 0.0f)) return r.fail(o, key, "'%s' must be above 0", key);
    return true;
}

// The counterpart of positive() for values where zero has a meaning, such as a flatten feature's
// radius and blend.
bool map_reader_t::non_negative(const def_obj_t *o, const char *key, float &out) {
    if (!r.real(o, key, out)) return false;
    if (!(out >= 0.0f)) return r.fail(o, key, "'%s' must not be below 0", key);
    return true;
}

bool map_reader_t::read_area(const def_obj_t *o, vec2_t &lo, vec2_t &hi) { return map_read_area(o, "area", r, lo, hi); }

// Searches only the materials read so far, which is why read() takes them before the landscape. A
// missing key leaves 'out' untouched, but an unknown name sets it to MAP_NONE and a material of
// the wrong kind still leaves its index there, so 'out' must not be used after a failure.
bool map_reader_t::material_of(const def_obj_t *o, const char *key, map_material_t::kind_t kind, uint32_t &out) {
    const char *name = r.text(o, key);
    if (!name) return r.fail(o, nullptr, "'%s' has no '%s'", o->get_name(), key);
    out = m.find_material(name);
    if (out == MAP_NONE) return r.fail(o, key, "no material '%s'", name);
    if (m.materials[out].kind != kind)
        return r.fail(o, key, "'%s' is not a %s material", name, kind == map_material_t::WATER ? "water" : "terrain");
    return true;
}

// ---- textures and materials ----

bool map_reader_t::read_texture(const def_obj_t *o) {
    if (!r.check(o, {"file", "normal", "substance", "scale"})) return false;
    // Other blocks refer to a texture by name alone, so a repeated name would make those
    // references ambiguous.
    if (m.find_texture(o->get_name()) != MAP_NONE) return r.fail(o, nullptr, "texture '%s' twice", o->get_name());
    map_texture_t t;
    t.name = o->get_name();
    // Both required keys are tested before r.text is used for them: it gives a null pointer for a
    // key that is not there, and a std::string must not be assigned one.
    if (!r.has(o, "file")) return r.fail(o, nullptr, "texture '%s' has no 'file'", o->get_name());
    if (!r.has(o, "substance")) return r.fail(o, nullptr, "texture '%s' has no 'substance'", o->get_name());
    t.file = r.text(o, "file");
    // Only the form of the path is checked; whether the file exists is not looked at here.
    if (t.file.empty() || t.file[0] != '/') return r.fail(o, "file", "'file' needs a path that begins with '/'");
    if (const char *n = r.text(o, "normal")) t.normal = n;
    t.substance = r.text(o, "substance");
    // Spaces, tabs, line ends and colons are all refused, so 'wet sand' and 'a:b' both fail.
    if (t.substance.empty() || t.substance.find_first_of(": \t\r\n") != std::string::npos)
        return r.fail(o, "substance", "'substance' needs one word");
    // The chunk records use 1 / scale as the texture transform, so zero cannot be allowed.
    if (!positive(o, "scale", t.scale)) return false;
    m.textures.push_back(std::move(t));
    return true;
}

// The first check admits the keys of both kinds together; once the kind is known, the branch for
// it refuses the keys that belong to the other. A key added for one kind therefore has to go into
// the common list and into the other kind's refusal list.
bool map_reader_t::read_material(const def_obj_t *o) {
    if (!r.check(o, {"kind", "layers", "pass", "texture", "colour", "reflection", "tile"})) return false;
    if (m.find_material(o->get_name()) != MAP_NONE) return r.fail(o, nullptr, "material '%s' twice", o->get_name());
    map_material_t mat;
    mat.name = o->get_name();
    const char *kind = r.text(o, "kind");
    // A material without a 'kind' is terrain.
    if (!kind || strcmp(kind, "terrain") == 0) {
        mat.kind = map_material_t::TERRAIN;
    } else if (strcmp(kind, "water") == 0) {
        mat.kind = map_material_t::WATER;
    } else {
        return r.fail(o, "kind", "'kind' needs terrain or water, not \"%s\"", kind);
    }
    if (mat.kind == map_material_t::TERRAIN) {
        for (const char *key : {"texture", "colour", "reflection", "tile"})
            if (r.has(o, key)) return r.fail(o, key, "'%s' belongs to water materials", key);
        std::vector<std::string> layers;
        r.words(o, "layers", layers);
        // The limit follows from the vertex data: a terrain vertex carries two weights, one for
        // layer 1 and one for layer 2, over the first layer. The order of the names is kept, since
        // it decides which weight a texture gets.
        if (layers.empty() || layers.size() > 3) return r.fail(o, "layers", "a terrain material needs 1 to 3 'layers'");
        for (const std::string &name : layers) {
            const uint32_t t = m.find_texture(name);
            if (t == MAP_NONE) return r.fail(o, "layers", "no texture '%s'", name.c_str());
            mat.layers.push_back(t);
        }
        if (const char *pass = r.text(o, "pass")) mat.pass = pass;
    } else {
        for (const char *key : {"layers", "pass"})
            if (r.has(o, key)) return r.fail(o, key, "'%s' belongs to terrain materials", key);
        const char *texture = r.text(o, "texture");
        if (!texture) return r.fail(o, nullptr, "water material '%s' has no 'texture'", o->get_name());
        mat.texture = m.find_texture(texture);
        if (mat.texture == MAP_NONE) return r.fail(o, "texture", "no texture '%s'", texture);
        if (!r.vec4(o, "colour", mat.colour) || !r.vec2(o, "reflection", mat.reflection) || !r.vec2(o, "tile", mat.tile))
            return false;
        // Both sizes must pass; the negation around the pair also refuses NaN.
        if (!(mat.tile.x > 0.0f && mat.tile.y > 0.0f)) return r.fail(o, "tile", "'tile' sizes must be above 0");
    }
    m.materials.push_back(std::move(mat));
    return true;
}

// ---- the landscape ----

bool map_reader_t::read_landscape(const def_obj_t *o) {
    // Tested before anything is written, so a second block cannot disturb the values of the first.
    if (m.has_landscape) return r.fail(o, nullptr, "a second 'landscape' block");
    if (!r.check(o, {"area", "chunks", "spacing", "material", "tint", "collision", "skirt", "rim", "skirt_spacing"},
                 {"heights", "layers", "zones", "water", "far_woods"}))
        return false;
    m.has_landscape = true;
    map_landscape_t &l = m.landscape;
    if (!read_area(o, l.lo, l.hi)) return false;
    if (r.has(o, "chunks")) {
        std::vector<float> counts;
        // The size is tested before the elements are touched, and comparing with floor refuses
        // fractions and NaN. '4 8' gives 4 chunks along x and 8 along z, while '2.5 4' fails.
        if (!r.numbers(o, "chunks", counts) || counts.size() != 2 || counts[0] < 1 || counts[1] < 1 ||
            counts[0] > MAX_CHUNKS_PER_AXIS || counts[1] > MAX_CHUNKS_PER_AXIS ||
            counts[0] != std::floor(counts[0]) || counts[1] != std::floor(counts[1]))
            return r.fail(o, "chunks", "'chunks' needs two whole numbers from 1 to %u", MAX_CHUNKS_PER_AXIS);
        l.chunks_x = uint32_t(counts[0]);
        l.chunks_z = uint32_t(counts[1]);
    }
    if (!positive(o, "spacing", l.spacing)) return false;
    // Every chunk must be a whole number of spacings along both axes, so that neighbouring chunks
    // have samples at the same places on their common edge. An area 512 wide in 4 chunks gives 128
    // a chunk: spacing 2 makes 64 steps, but spacing 3 makes 42.67 and is refused. The y of lo and
    // hi is the map's z.
    for (const float size : {(l.hi.x - l.lo.x) / float(l.chunks_x), (l.hi.y - l.lo.y) / float(l.chunks_z)}) {
        const float steps = size / l.spacing;
        // The tolerance of a thousandth of a step absorbs float rounding in the divisions; the
        // second test refuses a chunk that rounds to no steps at all.
        if (std::fabs(steps - std::round(steps)) > 1e-3f || std::round(steps) < 1.0f)
            return r.fail(o, "spacing", "the chunk size %g is not a whole number of spacings %g", double(size),
                          double(l.spacing));
        // A side of n steps has n + 1 samples, so 64 steps need 65 × 65 = 4225 vertices. They must
        // fit in one piece, because a chunk's terrain is not split further.
        if ((std::round(steps) + 1.0f) * (std::round(steps) + 1.0f) > float(MAP_PIECE_VERTICES))
            return r.fail(o, "spacing", "a chunk of %g spacings a side needs more than %u vertices", double(steps),
                          MAP_PIECE_VERTICES);
    }
    if (!material_of(o, "material", map_material_t::TERRAIN, l.material)) return false;
    if (!r.color(o, "tint", l.tint) || !r.boolean(o, "collision", l.collision)) return false;
    // Has to be read before the child blocks: read_far_woods refuses to work without a skirt and
    // measures the map with the skirt included.
    if (r.has(o, "skirt") && !r.count(o, "skirt", l.skirt, 0, MAX_SKIRT)) return false;
    if (r.has(o, "rim") && !r.real(o, "rim", l.rim)) return false;
    if (r.has(o, "skirt_spacing")) {
        if (!positive(o, "skirt_spacing", l.skirt_spacing)) return false;
        const float ratio = l.skirt_spacing / l.spacing;
        // The step counts are rounded before they go to fmod, since a quotient such as 63.9999
        // would otherwise leave a remainder.
        const float steps_x = std::round((l.hi.x - l.lo.x) / float(l.chunks_x) / l.spacing);
        const float steps_z = std::round((l.hi.y - l.lo.y) / float(l.chunks_z) / l.spacing);
        // The skirt's coarser grid must use a subset of the fine samples and still end on the
        // chunk's edge. With spacing 2 and 64 steps a chunk, a skirt spacing of 8 gives ratio 4
        // and 64 mod 4 = 0; a spacing of 10 gives ratio 5, remainder 4, and fails.
        if (std::fabs(ratio - std::round(ratio)) > 1e-3f || std::round(ratio) < 1.0f ||
            std::fmod(steps_x, std::round(ratio)) != 0.0f || std::fmod(steps_z, std::round(ratio)) != 0.0f)
            return r.fail(o, "skirt_spacing", "'skirt_spacing' needs a whole number of spacings that divides a chunk");
    }
    // These blocks may come in either order, because they refer only to materials, far trees and
    // the landscape's own values, which are read by now. Height features, zones, water bodies and
    // woods are kept in the order of the file.
    for (const def_obj_t *c = o->get_first_child(); c; c = c->get_next()) {
        if (strcmp(c->get_name(), "heights") == 0) {
            if (!r.check(c, {}, {}, true)) return false;
            for (const def_obj_t *f = c->get_first_child(); f; f = f->get_next())
                if (!read_feature(f)) return false;
        } else if (strcmp(c->get_name(), "layers") == 0) {
            // The names are limited to these two here, which lets the loop below treat whatever is
            // not 'layer1' as 'layer2'.
            if (!r.check(c, {}, {"layer1", "layer2"})) return false;
            for (const def_obj_t *f = c->get_first_child(); f; f = f->get_next())
                if (!read_layer(f, l.layers[strcmp(f->get_name(), "layer1") == 0 ? 0 : 1])) return false;
        } else if (strcmp(c->get_name(), "far_woods") == 0) {
            if (!r.check(c, {}, {}, true)) return false;
            for (const def_obj_t *w = c->get_first_child(); w; w = w->get_next())
                if (!read_far_woods(w)) return false;
        } else if (strcmp(c->get_name(), "zones") == 0) {
            if (!r.check(c, {}, {}, true)) return false;
            for (const def_obj_t *z = c->get_first_child(); z; z = z->get_next()) {
                if (!r.check(z, {"area", "round", "slope", "height", "material"})) return false;
                map_zone_t zone;
                zone.name = z->get_name();
                if (r.has(z, "round") && !r.has(z, "area"))
                    return r.fail(z, "round", "'round' needs an 'area'");
                // A zone needs at least one condition; with none, nothing would limit where its
                // material goes.
                if (!r.has(z, "area") && !r.has(z, "slope") && !r.has(z, "height"))
                    return r.fail(z, nullptr, "zone '%s' needs an 'area', a 'slope' or a 'height'", z->get_name());
                // The area is read only when given, so a zone set by slope or height alone keeps
                // the extent that map_zone_t starts with.
                if ((r.has(z, "area") && !read_area(z, zone.lo, zone.hi)) || !r.boolean(z, "round", zone.round) ||
                    !map_read_range(z, "slope", r, zone.slope) || !map_read_range(z, "height", r, zone.height) ||
                    !material_of(z, "material", map_material_t::TERRAIN, zone.material))
                    return false;
                l.zones.push_back(std::move(zone));
            }
        } else {
            // Only 'water' is left at this point, going by the child names passed to r.check at
            // the top. A new kind of child block needs a branch of its own above this one, or it
            // would be read as water.
            if (!r.check(c, {}, {}, true)) return false;
            for (const def_obj_t *w = c->get_first_child(); w; w = w->get_next()) {
                if (!r.check(w, {"area", "round", "outline", "level", "material", "bed"})) return false;
                map_water_t water;
                water.name = w->get_name();
                if (!r.has(w, "level")) return r.fail(w, nullptr, "'%s' has no 'level'", w->get_name());
                // The two answers are equal when both keys are given or neither is, so this asks
                // for exactly one of them.
                if (r.has(w, "area") == r.has(w, "outline"))
                    return r.fail(w, nullptr, "'%s' needs an 'area' or an 'outline'", w->get_name());
                if (r.has(w, "round") && !r.has(w, "area")) return r.fail(w, "round", "'round' needs an 'area'");
                if (r.has(w, "outline")) {
                    std::vector<float> v;
                    if (!r.numbers(w, "outline", v, 2)) return false;
                    // Six numbers are three x, z pairs, the fewest that enclose an area.
                    if (v.size() < 6) return r.fail(w, "outline", "an 'outline' needs three points or more");
                    std::vector<vec2_t> points;
                    for (size_t k = 0; k + 1 < v.size(); k += 2) points.push_back({v[k], v[k + 1]});
                    water.outline = map_smooth_outline(points);
                    // The extent is taken from the smoothed outline, not from the points in the
                    // file, so that lo and hi enclose the shape that is actually stored.
                    water.lo = water.hi = water.outline[0];
                    for (const vec2_t &p : water.outline) {
                        water.lo = quarn::v_min(water.lo, p);
                        water.hi = quarn::v_max(water.hi, p);
                    }
                } else if (!read_area(w, water.lo, water.hi) || !r.boolean(w, "round", water.round)) {
                    return false;
                }
                // The bed is optional; without the key water.bed keeps its initial value. The
                // surface must name a water material and the bed a terrain one.
                if (!r.real(w, "level", water.level) ||
                    !material_of(w, "material", map_material_t::WATER, water.material) ||
                    (r.has(w, "bed") && !material_of(w, "bed", map_material_t::TERRAIN, water.bed)))
                    return false;
                l.water.push_back(std::move(water));
            }
        }
    }
    return true;
}

// Joins the vertices of a far tree's piece that stand at one place (a cone's tip, the
// seam where a shape's texture wraps round), their normals averaged: copied into every
// tree of the far woods, each vertex is shaded for every tree in view, and at a
// hundred units and more the texture's wrap and a tip's normal do not show.
void weld_far_piece(zmgen::zm_piece_t &piece) {
    std::vector<zmgen::zm_vertex_t> kept;
    // Maps an old vertex index to its index in 'kept'. Vertices at places A, B, A give 0, 1, 0,
    // and two of them are kept.
    std::vector<uint16_t> to(piece.vertices.size());
    // Places are compared exactly, with no tolerance, so vertices even slightly apart stay
    // separate.
    std::map<std::tuple<float, float, float>, uint16_t> at;
    for (size_t v = 0; v < piece.vertices.size(); ++v) {
        const zmgen::zm_vertex_t &x = piece.vertices[v];
        // The size of 'kept' is the index a new vertex would get; when the place is already known,
        // emplace ignores it and returns the earlier entry. The first vertex at a place supplies
        // everything but the normal, which is summed here and brought to unit length below.
        const auto [place, added] =
            at.emplace(std::make_tuple(x.position.x, x.position.y, x.position.z), uint16_t(kept.size()));
        if (added) kept.push_back(x);
        else kept[place->second].normal = kept[place->second].normal + x.normal;
        to[v] = place->second;
    }
    for (zmgen::zm_vertex_t &v : kept) {
        const float length = quarn::length(v.normal);
        // Normals that cancel out, such as (1, 0, 0) and (-1, 0, 0), leave no direction to scale,
        // so the vertex gets one pointing up instead of a division by zero.
        v.normal = length > 1e-6f ? v.normal * (1.0f / length) : quarn::vec3_t{0.0f, 1.0f, 0.0f};
    }
    std::vector<uint16_t> indices;
    for (size_t t = 0; t + 2 < piece.indices.size(); t += 3) {
        const uint16_t a = to[piece.indices[t]], b = to[piece.indices[t + 1]], c = to[piece.indices[t + 2]];
        // Once welded, a triangle with two corners at the same place has no area and is dropped.
        if (a != b && b != c && a != c) indices.insert(indices.end(), {a, b, c});
    }
    // Replaced only now, because the loops above still read the old vertices and indices.
    piece.vertices = std::move(kept);
    piece.indices = std::move(indices);
}

// Loads the tree's model while the map is being read, so a model that does not load fails the
// whole map. Pieces and material names are appended in step: tree.materials[i] belongs to
// tree.pieces[i].
bool map_reader_t::read_far_tree(const def_obj_t *o) {
    if (!r.check(o, {"model"})) return false;
    for (const map_far_tree_t &t : m.far_trees)
        if (t.name == o->get_name()) return r.fail(o, nullptr, "far tree '%s' twice", o->get_name());
    map_far_tree_t tree;
    tree.name = o->get_name();
    const char *model = r.text(o, "model");
    if (!model || !*model) return r.fail(o, nullptr, "far tree '%s' has no 'model'", o->get_name());
    // Beside the file that names it, as includes are.
    std::filesystem::path path(model);
    // In a map at maps/a.def, the model 'trees/../pine.def' becomes 'maps/pine.def'. An absolute
    // path, or an object that has no file, keeps the path as written. The normalising works on the
    // text alone and does not touch the disk.
    if (path.is_relative() && o->get_file()) path = std::filesystem::path(o->get_file()).parent_path() / path;
    tree.file = path.lexically_normal().string();
    zmgen::zm_model_t read;
    if (!zmgen::zm_read_description(tree.file.c_str(), read))
        return r.fail(o, "model", "the far tree's model '%s' does not read", tree.file.c_str());
    // The empty case must be refused before the first look is taken below.
    if (!read.geometry.bones.empty() || read.descriptor.looks.empty())
        return r.fail(o, "model", "a far tree's model has no bones and a look ('%s')", tree.file.c_str());
    // The look "default" (or the first) names the pieces' materials; a far level of the
    // model's own is left out.
    const zmgen::zm_look_t *look = &read.descriptor.looks[0];
    for (const zmgen::zm_look_t &l : read.descriptor.looks)
        if (l.name == "default") look = &l;
    size_t vertices = 0;
    for (const zmgen::zm_part_t &part : read.geometry.parts) {
        if (part.name == "far") continue;
        // The second bound keeps a part whose range runs past the end of the piece list from
        // reading outside it.
        for (uint32_t p = part.first_piece; p < part.first_piece + part.piece_count && p < read.geometry.pieces.size();
             ++p) {
            zmgen::zm_piece_t &piece = read.geometry.pieces[p];
            // A piece's material is a slot in the look, so the slot has to exist before it can be
            // turned into a name.
            if (piece.material >= look->materials.size())
                return r.fail(o, "model", "'%s' names no material for its piece %u", tree.file.c_str(), p);
            // Welding comes before the count, so the vertex limit applies to what is copied for
            // each placed tree and not to the model as it was drawn.
            weld_far_piece(piece);
            vertices += piece.vertices.size();
            tree.materials.push_back(look->materials[piece.material]);
            tree.pieces.push_back(std::move(piece));
        }
    }
    if (tree.pieces.empty() || vertices > MAX_FAR_TREE_VERTICES)
        return r.fail(o, "model", "a far tree needs 1 to %zu vertices, '%s' has %zu", MAX_FAR_TREE_VERTICES,
                      tree.file.c_str(), vertices);
    m.far_trees.push_back(std::move(tree));
    return true;
}

// Reads one rule for planting far trees; map_plant_far_woods does the planting. Far trees,
// materials and the landscape's area, chunks and skirt must already be in the map, since this
// resolves names against the first two and measures the rest.
bool map_reader_t::read_far_woods(const def_obj_t *o) {
    if (!r.check(o, {"of", "weights", "area", "round", "density", "edge", "patches", "slope", "height", "scale",
                     "floor", "seed"}))
        return false;
    map_landscape_t &l = m.landscape;
    if (!l.skirt) return r.fail(o, nullptr, "far woods '%s' need a 'skirt' to stand on", o->get_name());
    map_far_woods_t w;
    w.name = o->get_name();
    std::vector<std::string> of;
    r.words(o, "of", of);
    if (of.empty()) return r.fail(o, nullptr, "far woods '%s' have no 'of'", o->get_name());
    for (const std::string &name : of) {
        uint32_t found = MAP_NONE;
        for (size_t t = 0; t < m.far_trees.size(); ++t)
            if (m.far_trees[t].name == name) found = uint32_t(t);
        if (found == MAP_NONE) return r.fail(o, "of", "no far tree '%s'", name.c_str());
        w.trees.push_back(found);
    }
    // Without 'weights' the trees count equally. When the key is given, there must be one number
    // per name in 'of', in the same order.
    w.weights.assign(w.trees.size(), 1.0f);
    if (r.has(o, "weights")) {
        if (!r.numbers(o, "weights", w.weights)) return false;
        if (w.weights.size() != w.trees.size())
            return r.fail(o, "weights", "'weights' needs one number a tree of 'of' (%zu), not %zu", w.trees.size(),
                          w.weights.size());
        // The upper limit also refuses infinity, and the negation refuses NaN.
        for (float v : w.weights)
            if (!(v > 0.0f && v <= 1e6f)) return r.fail(o, "weights", "'weights' must be above 0");
    }
    if (r.has(o, "round") && !r.has(o, "area")) return r.fail(o, "round", "'round' needs an 'area'");
    if ((r.has(o, "area") && !read_area(o, w.lo, w.hi)) || !r.boolean(o, "round", w.round)) return false;
    if (!r.has(o, "density")) return r.fail(o, nullptr, "far woods '%s' have no 'density'", o->get_name());
    if (!map_read_real(o, "density", r, 0.0f, MAX_WOODS_DENSITY, w.density) ||
        !map_read_real(o, "edge", r, 0.0f, MAX_WOODS_LENGTH, w.edge) || !map_read_range(o, "slope", r, w.slope) ||
        !map_read_range(o, "height", r, w.height) || !r.count(o, "seed", w.seed, 0, 0xFFFFFFFFu))
        return false;
    // The range passed above starts at 0, so zero itself is turned away here.
    if (!(w.density > 0.0f)) return r.fail(o, "density", "'density' must be above 0");
    const vec2_t lo = m.skirt_lo(), hi = m.skirt_hi();
    // Counts over the whole map with its skirt, even when the rule has a smaller 'area'. A square
    // 4000 units a side at density 0.05 means 800000 places and passes; at 0.1 it means 1.6
    // million and fails.
    if ((hi.x - lo.x) * (hi.y - lo.y) * w.density > MAX_WOODS_CANDIDATES)
        return r.fail(o, "density", "'%s' would try more than %g places", o->get_name(), double(MAX_WOODS_CANDIDATES));
    if (r.has(o, "patches")) {
        float v[2];
        if (!r.reals(o, "patches", v, 2)) return false;
        if (!(v[0] > 0.0f && v[0] <= MAX_WOODS_LENGTH && v[1] >= 0.0f && v[1] <= 1.0f))
            return r.fail(o, "patches", "'patches' needs a wavelength above 0 and a share from 0 to 1");
        w.patch_wavelength = v[0];
        w.patch_share = v[1];
    }
    if (r.has(o, "scale")) {
        std::vector<float> v;
        if (!r.numbers(o, "scale", v)) return false;
        // The front and the back are the same element when one number is given, so '1.5' makes
        // both the least and the most size 1.5, while '0.8 1.2' gives a range. The size is tested
        // first, which keeps both accesses valid.
        if (v.empty() || v.size() > 2 || !(v[0] > 0.0f) || !(v.back() >= v[0]) || v.back() > MAX_WOODS_SCALE)
            return r.fail(o, "scale", "'scale' needs a size above 0, or the least and the most");
        w.scale_min = v[0];
        w.scale_max = v.back();
    }
    if (r.has(o, "floor") && !material_of(o, "floor", map_material_t::TERRAIN, w.floor)) return false;
    l.far_woods.push_back(std::move(w));
    return true;
}

// The kind is read before the keys are checked because each kind admits its own set. The kinds
// share the fields of map_feature_t, and a new one needs a branch here with its own key list.
bool map_reader_t::read_feature(const def_obj_t *o) {
    map_feature_t f;
    f.name = o->get_name();
    const char *kind = r.text(o, "kind");
    if (!kind) return r.fail(o, nullptr, "height feature '%s' has no 'kind'", o->get_name());
    if (strcmp(kind, "noise") == 0) {
        f.kind = map_feature_t::NOISE;
        if (!r.check(o, {"kind", "seed", "amplitude", "wavelength", "octaves", "persistence"}) ||
            !r.count(o, "seed", f.seed, 0, 0xFFFFFFFFu) || !r.real(o, "amplitude", f.amplitude) ||
            !positive(o, "wavelength", f.wavelength) || !r.count(o, "octaves", f.octaves, 1, 8) ||
            !non_negative(o, "persistence", f.persistence))
            return false;
    } else if (strcmp(kind, "hill") == 0) {
        f.kind = map_feature_t::HILL;
        if (!r.check(o, {"kind", "centre", "radius", "height"}) || !r.vec2(o, "centre", f.centre)) return false;
        std::vector<float> radius;
        if (!r.numbers(o, "radius", radius)) return false;
        if (radius.size() < 1 || radius.size() > 2 || !(radius[0] > 0.0f) || !(radius.back() > 0.0f))
            return r.fail(o, "radius", "a hill needs a 'radius' of one or two numbers above 0");
        // One number stands for both axes: '30' becomes 30, 30, and '30 50' stays as it is.
        f.radius = {radius[0], radius.back()};
        if (!r.real(o, "height", f.height)) return false;
    } else if (strcmp(kind, "ramp") == 0) {
        f.kind = map_feature_t::RAMP;
        if (!r.check(o, {"kind", "from", "to", "height"}) || !r.vec2(o, "from", f.from) || !r.vec2(o, "to", f.to) ||
            !r.real(o, "height", f.height))
            return false;
        // Equal points would give the ramp no direction and no length to rise over.
        if (f.from == f.to) return r.fail(o, "to", "a ramp needs 'from' and 'to' apart");
    } else if (strcmp(kind, "line") == 0) {
        f.kind = map_feature_t::LINE;
        if (!r.check(o, {"kind", "from", "to", "radius", "height"}) || !r.vec2(o, "from", f.from) ||
            !r.vec2(o, "to", f.to) || !positive(o, "radius", f.radius.x) || !r.real(o, "height", f.height))
            return false;
    } else if (strcmp(kind, "flatten") == 0) {
        f.kind = map_feature_t::FLATTEN;
        // Cleared because this kind has a single radius, kept in x; y would otherwise hold the
        // initial value meant for other kinds.
        f.radius = {0.0f, 0.0f};
        if (!r.check(o, {"kind", "centre", "radius", "blend", "height"}) || !r.vec2(o, "centre", f.centre) ||
            !non_negative(o, "radius", f.radius.x) || !non_negative(o, "blend", f.blend) ||
            !r.real(o, "height", f.height))
            return false;
    } else if (strcmp(kind, "grid") == 0) {
        f.kind = map_feature_t::GRID;
        // The keys of a grid depend on its row count, so read_grid checks them itself instead of
        // going through r.check here.
        if (!read_grid(o, f)) return false;
    } else {
        return r.fail(o, "kind", "unknown height feature kind \"%s\"", kind);
    }
    m.landscape.heights.push_back(std::move(f));
    return true;
}

// Reads the counts first, as they decide which row keys are allowed, then refuses unknown keys,
// and only then reads the rows.
bool map_reader_t::read_grid(const def_obj_t *o, map_feature_t &f) {
    if (!r.vec2(o, "origin", f.origin) || !positive(o, "step", f.step)) return false;
    std::vector<float> counts;
    if (!r.numbers(o, "counts", counts)) return false;
    // Requiring at least 1 row also keeps count_z - 1 in the message below from wrapping round.
    if (counts.size() != 2 || !(counts[0] >= 1 && counts[1] >= 1 && counts[0] <= MAX_GRID_COUNT &&
                                counts[1] <= MAX_GRID_COUNT && counts[0] == std::floor(counts[0]) &&
                                counts[1] == std::floor(counts[1])))
        return r.fail(o, r.has(o, "counts") ? "counts" : nullptr, "a grid needs 'counts' of two whole numbers from 1 to %u",
                      MAX_GRID_COUNT);
    f.count_x = uint32_t(counts[0]);
    f.count_z = uint32_t(counts[1]);
    // Keys: kind, origin, step, counts and one "row<n>" per row, n from 0.
    for (const quarn::def_value_t *v = o->get_first_value(); v; v = v->get_next()) {
        const char *key = v->get_key();
        if (strcmp(key, "kind") == 0 || strcmp(key, "origin") == 0 || strcmp(key, "step") == 0 ||
            strcmp(key, "counts") == 0)
            continue;
        uint32_t row;
        // A row key is 'row' followed by a number below count_z; with 3 rows, row0 to row2 pass
        // and row3 is reported as unknown.
        if (strncmp(key, "row", 3) != 0 || !zmgen::zm_parse_uint(key + 3, row) || row >= f.count_z)
            return r.fail(o, key, "unknown key '%s' in grid '%s' (rows are row0 to row%u)", key, o->get_name(),
                          f.count_z - 1);
    }
    f.values.resize(size_t(f.count_x) * f.count_z);
    // Goes by row number and not by the order of the keys, so rows may be written in any order,
    // and a missing one is reported by name.
    for (uint32_t row = 0; row < f.count_z; ++row) {
        const std::string key = "row" + std::to_string(row);
        std::vector<float> values;
        if (!r.has(o, key.c_str())) return r.fail(o, nullptr, "grid '%s' has no '%s'", o->get_name(), key.c_str());
        if (!r.numbers(o, key.c_str(), values)) return false;
        if (values.size() != f.count_x)
            return r.fail(o, key.c_str(), "'%s' needs %u heights, not %zu", key.c_str(), f.count_x, values.size());
        // Heights are stored row by row: column x of row z is at z × count_x + x. With 5 columns,
        // row 2 starts at value 10.
        std::copy(values.begin(), values.end(), f.values.begin() + ptrdiff_t(row) * f.count_x);
    }
    return true;
}

// A missing key is not an error and leaves the ramp as it was. When the key is there, the leading
// true marks the ramp as given, and the two numbers are kept in the order they are written.
bool map_reader_t::read_ramp(const def_obj_t *o, const char *key, map_ramp_t &ramp) {
    if (!r.has(o, key)) return true;
    float v[2];
    if (!r.reals(o, key, v, 2)) return false;
    ramp = {true, v[0], v[1]};
    return true;
}

// Slope, height and noise are each optional. The rule is one of the landscape's two and is filled
// in place, so a failure can leave it partly set.
bool map_reader_t::read_layer(const def_obj_t *o, map_layer_rule_t &rule) {
    if (!r.check(o, {"slope", "height", "noise"}) || !read_ramp(o, "slope", rule.slope) ||
        !read_ramp(o, "height", rule.height))
        return false;
    if (r.has(o, "noise")) {
        std::vector<float> v;
        if (!r.numbers(o, "noise", v)) return false;
        // The seed arrives as a float with the other two numbers, hence the test for a whole
        // number that is not negative. The amplitude is free in sign; only the wavelength must be
        // above 0.
        if (v.size() != 3 || v[0] < 0 || v[0] != std::floor(v[0]) || v[0] > 4294967295.0f || !(v[2] > 0.0f))
            return r.fail(o, "noise", "'noise' needs a seed (a whole number), an amplitude and a wavelength above 0");
        rule.noise = true;
        rule.noise_seed = uint32_t(v[0]);
        rule.noise_amplitude = v[1];
        rule.noise_wavelength = v[2];
    }
    return true;
}

// Drops the folders and the last extension: 'maps/valley.def' gives 'valley', and 'a.b.def' gives
// 'a.b'.
std::string stem_of(const char *name) { return std::filesystem::path(name).stem().string(); }

}  // namespace

// Starts from an empty map, so nothing from an earlier read into the same object remains. The
// map's own name comes from the file name, not from a key in the description.
bool map_read(const quarn::def_pool_t &pool, const char *name, map_t &out) {
    out = map_t{};
    out.name = stem_of(name);
    return map_reader_t(name, out).read(pool);
}

// The pool is kept in the source beside the map read from it. When the pool itself cannot be read,
// this returns before out.map is touched, so the map still holds its earlier contents.
bool map_read_description(const char *path, map_source_t &out) {
    if (!out.pool.read_from(path, quarn::FS_REALM_SYSTEM)) return false;
    return map_read(out.pool, path, out.map);
}

// Here 'name' takes the place of the path: the map's name is made from it and errors are reported
// under it.
bool map_read_description_text(const std::string &text, const char *name, map_source_t &out) {
    if (!out.pool.read_text(text.data(), text.size(), name)) return false;
    return map_read(out.pool, name, out.map);
}

}  // namespace mapgen
