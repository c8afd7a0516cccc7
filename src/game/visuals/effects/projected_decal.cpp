/*
 * Cuts world triangles to a box and gathers the pieces in a mesh that can be queued for drawing. A
 * builder is set up first, which fixes the box's frame and its world bounds; build then queries
 * the heap's tree with those bounds, and each triangle found goes through visit_leaf to
 * add_triangle, which clips it in the frame's space and appends it in world space. The mesh keeps
 * positions and texture coordinates in step and refreshes its render geometry from its arrays when
 * the prototype is asked for.
 */
#include "game/visuals/effects/projected_decal.h"

#include <cfloat>
#include <cmath>

#include "kernel/gfx/gfx.h"
#include "outside/qrnshared/c_item.h"
#include "outside/qrnshared/material.h"
#include "outside/qrnshared/r_queue.h"
#include "qrncore/math/ypr.h"
#include "qrncore/spatial/kdop_query.h"
#include "qrncore/spatial/triangle_heap.h"
#include "qrncore/system/messages.h"

namespace quarn {

// ---- decal_mesh_t ----

decal_mesh_t::decal_mesh_t() {
    m_proto = gfx_alloc_proto();
    m_vertex_packet = gfx_alloc_packet();
    m_index_packet = gfx_alloc_packet();
    // Both packets are tied to the address of m_geometry, not to the arrays, so get_proto has just
    // its fields to rewrite; this is also a reason the mesh must not be copied.
    if (m_vertex_packet) m_vertex_packet->set_buffer(R_PACKET_PST, &m_geometry);
    if (m_index_packet) m_index_packet->set_buffer(R_PACKET_INDEX16, &m_geometry);
    if (m_proto) {
        m_proto->set_vpacket(0, m_vertex_packet);
        m_proto->set_ipacket(m_index_packet);
    }
}

decal_mesh_t::~decal_mesh_t() {
    if (m_proto) gfx_free_proto(m_proto);
    if (m_vertex_packet) m_vertex_packet->release();
    if (m_index_packet) m_index_packet->release();
    set_material_item(nullptr);
}

bool decal_mesh_t::add_vertex(const vec3_t &position, const vec2_t &uv) {
    if (!m_positions.append(position)) return false;
    if (!m_uvs.append(uv)) {
        // Takes the position back, so both arrays keep the same length.
        m_positions.set_size(m_positions.get_count() - 1);
        return false;
    }
    return true;
}

bool decal_mesh_t::add_index(uint16_t index) { return m_indices.append(index) != nullptr; }

void decal_mesh_t::clear() {
    m_positions.clear();
    m_uvs.clear();
    m_indices.clear();
}

bool decal_mesh_t::append(const decal_mesh_t &other) {
    const uint32_t base = m_positions.get_count(), indices = m_indices.get_count();
    const uint32_t vertices = other.m_positions.get_count();
    if (other.m_material != m_material || other.colour != colour || !m_proto || !other.m_proto ||
        other.m_proto->parameters != m_proto->parameters || base + vertices > MAX_VERTICES)
        return false;
    // Room for everything is requested before anything is added; the old counts still allow a full
    // rollback below.
    bool ok = m_positions.request_capacity(base + vertices) && m_uvs.request_capacity(base + vertices) &&
              m_indices.request_capacity(indices + other.m_indices.get_count());
    for (uint32_t v = 0; ok && v < vertices; ++v) ok = add_vertex(other.m_positions[v], other.m_uvs[v]);
    // Other's indices count from its own first vertex, so they move up by base: with 4 vertices
    // here, its index 2 becomes 6. The MAX_VERTICES test above keeps the sum within 16 bits.
    for (uint32_t i = 0; ok && i < other.m_indices.get_count(); ++i) ok = add_index(uint16_t(base + other.m_indices[i]));
    if (ok) return true;
    m_positions.set_size(base);
    m_uvs.set_size(base);
    m_indices.set_size(indices);
    return false;
}

bool decal_mesh_t::set_material(const char *path) {
    if (!path || !*path) {
        set_material_item(nullptr);
        return true;
    }
    c_item_t *item = quarn::get_material(path);
    set_material_item(item);
    if (item) item->release_ref();  // the mesh counted it once itself
    return item != nullptr;
}

void decal_mesh_t::set_material_item(c_item_t *item) {
    // Counted before the old item is released, so setting the item already held cannot drop its
    // last reference.
    if (item) item->add_ref();
    c_item_t *old = m_material;
    m_material = item;
    if (m_proto) m_proto->set_material(item);
    if (old) old->release_ref();
}

void decal_mesh_t::set_parameters(r_parameter_array_t *array) {
    if (m_proto) m_proto->parameters = array;
}

r_proto_t *decal_mesh_t::get_proto() {
    // The arrays may move when they grow, so the pointers are read anew at each call and hold
    // until the mesh next changes.
    m_geometry.positions = m_positions.is_empty() ? nullptr : &m_positions[0].x;
    m_geometry.texcoords = m_uvs.is_empty() ? nullptr : &m_uvs[0].x;
    m_geometry.colours = &colour;
    m_geometry.indices = m_indices.is_empty() ? nullptr : &m_indices[0];
    m_geometry.vertex_count = m_positions.get_count();
    m_geometry.index_count = m_indices.get_count();
    return m_proto;
}

bool decal_mesh_t::queue() {
    if (!m_proto || m_indices.is_empty()) return false;
    return gfx_queue_proto(get_proto());
}

// ---- projected_decal_builder_t ----

namespace {

// A polygon in the frame's local space: a triangle gains at most one corner a plane.
struct polygon_t {
    // Three corners plus one for each of the box's six planes.
    static constexpr int MAX = 9;
    vec3_t p[MAX];
    int n = 0;
};

// Keeps the part of in where side · p[axis] <= limit, adding the crossings.
void clip(const polygon_t &in, polygon_t &out, int axis, float side, float limit) {
    out.n = 0;
    for (int i = 0; i < in.n; ++i) {
        const vec3_t &a = in.p[i], &b = in.p[(i + 1) % in.n];
        // Distances beyond the plane, positive outside. For the low face side is -1: with limit 1,
        // an edge from -3 to 1 gives da = 2 and db = -2, so t = 0.5 and the crossing lies at -1.
        const float da = side * a[axis] - limit, db = side * b[axis] - limit;
        // A corner exactly on the plane is kept here, and the strict signs below stop it from
        // being added again as a crossing.
        if (da <= 0.0f && out.n < polygon_t::MAX) out.p[out.n++] = a;
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
            // An edge parallel to the plane within the float epsilon adds nothing.
            const float denominator = da - db;
            if (std::fabs(denominator) <= FLT_EPSILON) continue;
            const float t = da / denominator;
            if (t >= 0.0f && t <= 1.0f && out.n < polygon_t::MAX) out.p[out.n++] = a + (b - a) * t;
        }
    }
}

bool half_size_is_sound(float h) { return std::isfinite(h) && h > 0.0f; }

}  // namespace

bool projected_decal_builder_t::setup(const decal_desc_t &desc, int mode) {
    // Cleared before the checks, so a refused description does not leave an earlier box in use.
    m_bounds.set_void();
    m_valid = false;
    const vec3_t &h = desc.half_size;
    if (!half_size_is_sound(h.x) || !half_size_is_sound(h.y) || !half_size_is_sound(h.z)) {
        error("[projected_decal_builder_t] A decal of half size (%g, %g, %g) is refused: every half size must be a "
              "number above 0",
              double(h.x), double(h.y), double(h.z));
        return false;
    }
    m_half = h;
    m_inverse_half = {1.0f / h.x, 1.0f / h.y, 1.0f / h.z};
    m_frame.position = desc.position;
    m_frame.rotation.set(ypr_t(desc.rotation.get_ypr().yaw, 0.0f, 0.0f));
    // Comes after the rotation, since the move is along the frame's own z. With h.z = 2 the box
    // spans local z from -4 to 0 of the position, and the frame sits at -2.
    if (mode == 1) m_frame.translate_locally({0.0f, 0.0f, -h.z});
    m_valid = true;
    // The builder counts as set up, but its bounds stay void, so build skips the query.
    if (mode != 0 && mode != 1) return true;
    // The bits of i pick the corner: i = 5 takes +x, -y and the upper z.
    for (unsigned i = 0; i < 8; ++i) {
        const float x = (i & 1) ? h.x : -h.x, y = (i & 2) ? h.y : -h.y;
        const float z = mode == 0 ? ((i & 4) ? h.z : -h.z) : ((i & 4) ? 0.0f : -2.0f * h.z);
        m_bounds.enlarge(desc.position + desc.rotation.rotate({x, y, z}));
        // The frame turns about y only: with a pitched or rolled rotation its box
        // reaches where the rotated one does not, and its triangles must be cut too.
        m_bounds.enlarge(m_frame.from_local_space({x, y, (i & 4) ? h.z : -h.z}));
    }
    return true;
}

bool projected_decal_builder_t::add_triangle(decal_mesh_t &mesh, const vec3_t corners[3]) {
    polygon_t a, b;
    a.n = 3;
    for (int k = 0; k < 3; ++k) a.p[k] = m_frame.to_local_space(corners[k]);
    for (int axis = 0; axis < 3; ++axis) {
        // Low face into b, high face back into a, so the result of each axis is in a again.
        clip(a, b, axis, -1.0f, m_half[axis]);
        clip(b, a, axis, 1.0f, m_half[axis]);
        // Nothing is left inside the box; that is no failure, and the walk goes on.
        if (a.n < 3) return true;
    }
    const uint32_t base = mesh.get_vertex_count();
    // Tested for the whole polygon before its first vertex, so an overflow leaves no part of it
    // behind.
    if (base + uint32_t(a.n) > MAX_VERTICES) {
        error("[projected_decal_builder_t::operator()] Decal index overflow!");
        return false;
    }
    for (int i = 0; i < a.n; ++i) {
        const vec3_t &l = a.p[i];
        // Maps local x and z from -half..half to 0..1 and ignores y, the projection axis: with a
        // half size of 2, x = 1 gives 0.25 + 0.5 = 0.75.
        if (!mesh.add_vertex(m_frame.from_local_space(l),
                             {0.5f * l.x * m_inverse_half.x + 0.5f, 0.5f * l.z * m_inverse_half.z + 0.5f}))
            return false;
    }
    // A fan round the first corner: n corners give n - 2 triangles, so five give (0, 1, 2), (0, 2,
    // 3) and (0, 3, 4) above base.
    for (int i = 2; i < a.n; ++i)
        if (!mesh.add_index(uint16_t(base)) || !mesh.add_index(uint16_t(base + uint32_t(i) - 1)) ||
            !mesh.add_index(uint16_t(base + uint32_t(i))))
            return false;
    return true;
}

bool projected_decal_builder_t::visit_leaf(const kdop_node_t *leaf, void *data) {
    auto *b = static_cast<projected_decal_builder_t *>(data);
    const uint32_t *ids = leaf->get_ids();
    for (uint32_t i = 0, n = leaf->get_count(); i < n; ++i) {
        vec3_t corners[3];
        b->m_heap->get_triangle(ids[i], corners);
        if (!b->add_triangle(*b->m_mesh, corners)) return false;
    }
    return true;
}

bool projected_decal_builder_t::build(decal_mesh_t &mesh, triangle_heap_t &heap) {
    if (!m_valid) return false;
    if (!heap.get_root() || heap.is_dirty()) heap.build_root_tree();
    if (heap.get_root() && !m_bounds.is_void()) {
        // The callback receives just the builder, so mesh and heap are kept in it for the length
        // of the walk.
        m_mesh = &mesh;
        m_heap = &heap;
        kdop_query_box(heap.get_root(), m_bounds.min, m_bounds.max, &visit_leaf, this);
        m_mesh = nullptr;
        m_heap = nullptr;
    }
    // Counts the whole mesh: one that held indices before gives true even when this box cut
    // nothing.
    return mesh.get_index_count() > 0;
}

}  // namespace quarn
