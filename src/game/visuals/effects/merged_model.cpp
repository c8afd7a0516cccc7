/*
 * Bakes placed copies of a model into vertex and index arrays, one pair per model piece, and draws
 * them from two shared render buffers. set_model makes the parts with their packets and
 * prototypes, merge_geometry grows the arrays by one copy, alloc_buffers fixes offsets and counts
 * and binds the packets, and queue_render queues the prototypes. The renderer comes back through
 * callbacks: the fill functions copy the arrays into buffer memory, and the locate and count
 * functions say where a part lies. These read the buffered counts, not the array lengths, so later
 * merges leave the drawn data alone.
 */
#include "game/visuals/effects/merged_model.h"

#include <cmath>
#include <cstring>

#include "game/visuals/models/model_object.h"
#include "game/visuals/models/model_template.h"
#include "kernel/gfx/gfx.h"
#include "outside/qrnshared/material.h"
#include "outside/qrnshared/r_queue.h"
#include "outside/visbase/render.h"
#include "qrncore/system/messages.h"

namespace quarn {

QRN_UNIT_DEFINE(merged_model_u, "merged_model");

namespace {

// Bytes each stream takes a vertex, in the order a part's streams follow each other
// in the vertex buffer.
constexpr uint64_t POSITION_BYTES = 12, NORMAL_BYTES = 12, TANGENT_BYTES = 16, COLOUR_BYTES = 4, UV_BYTES = 8;
constexpr uint64_t VERTEX_BYTES = POSITION_BYTES + NORMAL_BYTES + TANGENT_BYTES + COLOUR_BYTES + UV_BYTES;
// Equal sizes mean vertex_t has no padding, so tangent_w directly follows tangent and
// fill_vertices can copy both as one 16-byte element.
static_assert(VERTEX_BYTES == sizeof(merged_model_u::vertex_t));

// Where each stream of a part of n vertices starts, from the part's start.
uint64_t stream_offset(uint32_t stream, uint64_t n) {
    // For a part of 100 vertices the normals start at byte 1200, the tangents at 2400, the colours
    // at 4000 and the texture coordinates at 4400; the part ends at 5200.
    switch (stream) {
        case R_STREAM_POSITION: return 0;
        case R_STREAM_NORMAL: return POSITION_BYTES * n;
        case R_STREAM_TANGENT: return (POSITION_BYTES + NORMAL_BYTES) * n;
        case R_STREAM_COLOUR: return (POSITION_BYTES + NORMAL_BYTES + TANGENT_BYTES) * n;
        default: return (POSITION_BYTES + NORMAL_BYTES + TANGENT_BYTES + COLOUR_BYTES) * n;  // texture coordinates
    }
}

const merged_model_u::part_t &part_of(const r_stream_source_t *source) {
    // The source's piece field holds the part's position in the merged model's part array, not the
    // model's piece index; set_model fills it that way.
    const auto *m = static_cast<const merged_model_u *>(source->owner);
    return m->get_part(source->piece);
}

bool locate_vertices(const r_stream_source_t *source, uint32_t stream, r_stream_location_t *out) {
    if (stream != R_STREAM_POSITION && stream != R_STREAM_NORMAL && stream != R_STREAM_TANGENT &&
        stream != R_STREAM_COLOUR && stream != R_STREAM_TEXCOORD)
        return false;
    const auto *m = static_cast<const merged_model_u *>(source->owner);
    const merged_model_u::part_t &p = part_of(source);
    out->buffer = m->get_vertex_buffer();
    // Uses the buffered count, because the streams were laid out for that many vertices; the
    // array's present length would shift every stream but the first after a later merge.
    out->offset = p.vertex_offset + stream_offset(stream, p.buffered_vertices);
    out->address = nullptr;
    return true;
}

bool locate_indices(const r_stream_source_t *source, uint32_t stream, r_stream_location_t *out) {
    if (stream != R_STREAM_INDEX) return false;
    const auto *m = static_cast<const merged_model_u *>(source->owner);
    out->buffer = m->get_index_buffer();
    out->offset = part_of(source).index_offset;
    out->address = nullptr;
    return true;
}

uint32_t count_vertices(const r_stream_source_t *source) { return part_of(source).buffered_vertices; }
uint32_t count_indices(const r_stream_source_t *source) { return part_of(source).buffered_indices; }

// A colour's red, green and blue bytes times k / 255, alpha 0xFF.
uint32_t scale_colour(uint32_t c, uint32_t k) {
    uint32_t out = 0xFF000000u;
    // Dividing by 255 leaves a byte unchanged at k = 255. With k = 127 a byte of 200 becomes 25400
    // / 255 = 99, rounded down.
    for (int shift = 0; shift < 24; shift += 8) out |= (((c >> shift) & 0xFFu) * k / 255u) << shift;
    return out;
}

}  // namespace

merged_model_u::part_t::~part_t() {
    // The prototype was given pointers to both packets, so it goes first. Each pointer may be null
    // here when set_model ran out of memory halfway through a part.
    if (proto) gfx_free_proto(proto);
    if (vertex_packet) vertex_packet->release();
    if (index_packet) index_packet->release();
}

merged_model_u::~merged_model_u() {
    drop_parts();
    free_buffers();
}

void merged_model_u::drop_parts() {
    for (part_t *p : m_parts) delete p;
    m_parts.clear();
    m_bounds.set_void();
}

void merged_model_u::free_buffers() {
    // The pointers are nulled afterwards because queue_render takes them as the sign that there is
    // something to draw.
    gfx_free_buffer(m_vertex_buffer);
    gfx_free_buffer(m_index_buffer);
    m_vertex_buffer = m_index_buffer = nullptr;
}

bool merged_model_u::set_model(model_template_u *model, const uint32_t *parts, uint32_t part_count) {
    drop_parts();
    free_buffers();
    m_built = false;
    // The model is kept even when the next check fails, so get_model can return a model that has
    // no parts here.
    m_model = model;
    if (!model || !model->is_loaded()) return false;
    const uint32_t model_parts = model->get_part_count();
    const uint32_t listed = parts ? part_count : model_parts;
    for (uint32_t l = 0; l < listed; ++l) {
        // A part index listed twice gets its own set of merged parts each time, and its geometry
        // is then merged and drawn twice.
        const uint32_t part = parts ? parts[l] : l;
        if (part >= model_parts) {
            error("[model] The merged model of '%s' skips part %u: the model has %u parts", model->get_desc_path(),
                  part, model_parts);
            continue;
        }
        for (uint32_t piece = 0; piece < model->get_piece_count(); ++piece) {
            if (model->get_piece(piece).part != part) continue;
            part_t *p = new part_t;
            if (!p || !m_parts.append(p)) {
                // Not yet in the array, so it must be deleted here; once appended, drop_parts
                // frees it together with the others, as the later failure path does.
                delete p;
                drop_parts();
                return false;
            }
            p->piece = piece;
            p->position = m_parts.get_count() - 1;
            p->owner = this;
            // The packets are later bound to the address of this member. Parts are allocated one
            // by one and the array holds only pointers, so the address stays valid as the array
            // grows.
            p->vertex_source = {&locate_vertices, &count_vertices, &count_indices, this, p->position};
            p->index_source = {&locate_indices, &count_vertices, &count_indices, this, p->position};
            p->vertex_packet = gfx_alloc_packet();
            p->index_packet = gfx_alloc_packet();
            p->proto = gfx_alloc_proto();
            if (!p->vertex_packet || !p->index_packet || !p->proto) {
                drop_parts();
                return false;
            }
            p->proto->set_vpacket(0, p->vertex_packet);
            p->proto->set_ipacket(p->index_packet);
            p->proto->set_material(model->get_piece_material(piece));
        }
    }
    return true;
}

bool merged_model_u::merge_geometry(const placement_scale_t &placement, float colour_factor) {
    model_template_u *model = m_model.get();
    if (!model) return false;
    // Every part is checked before any is written, which keeps the placements the same in all of
    // them. For a piece of 300 vertices, 218 copies make 65400; one more would make 65700, past
    // 65534, and is refused. The 64-bit sum cannot wrap.
    for (const part_t *p : m_parts)
        if (uint64_t(p->vertices.get_count()) + model->get_piece(p->piece).vertex_count > MAX_PART_VERTICES)
            return false;
    for (part_t *p : m_parts) {
        const model_piece_t &piece = model->get_piece(p->piece);
        // Room is also reserved for every part before the first append, so running out of memory
        // here leaves the vertex and index counts as they were.
        if (!p->vertices.request_capacity(p->vertices.get_count() + piece.vertex_count) ||
            !p->indices.request_capacity(p->indices.get_count() + piece.index_count))
            return false;
    }
    const mat4_t m = placement.compute_matrix();
    // A NaN factor counts as 0.
    const float scaled = colour_factor * 255.0f;
    // A factor of 0.5 gives 127, a negative one 0 and anything from 1 up 255, so a copy can be
    // darkened but never brightened.
    const uint32_t k = scaled >= 255.0f ? 255u : scaled > 0.0f ? uint32_t(scaled) : 0u;
    for (part_t *p : m_parts) {
        const model_piece_t &piece = model->get_piece(p->piece);
        const uint32_t base = p->vertices.get_count();
        for (uint32_t v = 0; v < piece.vertex_count; ++v) {
            vertex_t out;
            const vec3_t &pos = piece.positions[v];
            out.position = {m.at(0, 0) * pos.x + m.at(0, 1) * pos.y + m.at(0, 2) * pos.z + m.at(0, 3),
                            m.at(1, 0) * pos.x + m.at(1, 1) * pos.y + m.at(1, 2) * pos.z + m.at(1, 3),
                            m.at(2, 0) * pos.x + m.at(2, 1) * pos.y + m.at(2, 2) * pos.z + m.at(2, 3)};
            // Only the rotation is applied, since a direction must not take the placement's
            // translation or scale. A piece without normals gets one pointing up the model's y
            // axis.
            out.normal = placement.rotation.rotate(piece.normals ? piece.normals[v] : vec3_t{0, 1, 0});
            const vec4_t t = piece.tangents ? piece.tangents[v] : vec4_t{1, 0, 0, 1};
            out.tangent = placement.rotation.rotate({t.x, t.y, t.z});
            out.tangent_w = t.w;
            out.colour = scale_colour(piece.colours ? piece.colours[v] : 0xFFFFFFFFu, k);
            out.uv = piece.texcoords ? piece.texcoords[v] : vec2_t{};
            // The box grows with each merge at once, so it can already cover copies that the
            // buffers do not hold until the next alloc_buffers.
            m_bounds.enlarge(out.position);
            p->vertices.append(out);
        }
        // The piece's indices count from its own first vertex, so each copy is shifted by the
        // vertices already there: index 7 of the second copy of a 300-vertex piece becomes 307.
        // The vertex limit keeps the sum within 16 bits.
        for (uint32_t i = 0; i < piece.index_count; ++i) p->indices.append(uint16_t(piece.indices[i] + base));
    }
    return true;
}

void merged_model_u::alloc_buffers(model_packet_provider_t *client) {
    // Letting the old buffers go first allows another call after more merges, which then takes in
    // everything merged so far.
    free_buffers();
    uint64_t vertex_bytes = 0, index_bytes = 0;
    for (part_t *p : m_parts) {
        // Running totals place the parts back to back: with parts of 10 and 20 vertices the second
        // starts at byte 520 and the vertex buffer takes 1560 bytes.
        p->vertex_offset = vertex_bytes;
        p->index_offset = index_bytes;
        p->buffered_vertices = p->vertices.get_count();
        p->buffered_indices = p->indices.get_count();
        vertex_bytes += VERTEX_BYTES * p->vertices.get_count();
        index_bytes += 2ull * p->indices.get_count();
    }
    // Set before the early returns, so is_built also holds when nothing was merged or the buffers
    // could not be made; queue_render tests the buffers instead.
    m_built = true;
    if (vertex_bytes == 0) return;
    m_vertex_buffer = gfx_alloc_buffer(4, uint32_t(vertex_bytes));
    m_index_buffer = gfx_alloc_buffer(8, uint32_t(index_bytes));
    if (!m_vertex_buffer || !m_index_buffer) {
        error("[model] No render buffers for a merged model of %llu vertex bytes",
              static_cast<unsigned long long>(vertex_bytes));
        free_buffers();
        return;
    }
    // The fill functions read the parts' arrays whenever they are called, so the arrays are kept
    // after this and this object must outlive the buffers.
    gfx_buffer_set_fill(m_vertex_buffer, &fill_vertices, this);
    gfx_buffer_set_fill(m_index_buffer, &fill_indices, this);
    for (part_t *p : m_parts) {
        // The offsets and buffered counts that the sources' callbacks read have been set by the
        // first loop.
        p->vertex_packet->set_buffer(R_PACKET_MODEL_TAN, &p->vertex_source);
        p->index_packet->set_buffer(R_PACKET_MODEL_INDEX16, &p->index_source);
        const material_t *material = material_of(p->proto->material);
        const effect_u *effect = material ? material->effect.get() : nullptr;
        // A part without a material or effect takes no parameter packets but stays bound, and
        // queue_render still queues it.
        if (!effect) continue;
        p->proto->parameters = model_packets_for(client, effect->get_descriptor());
        if (!p->proto->parameters)
            warning("[model] Client failed to provide the parameter packet array for use with effect class '%s'.",
                    effect->get_descriptor()->class_name->c_str());
    }
}

void merged_model_u::queue_render() {
    // Makes the call harmless before alloc_buffers, after a failed one and after set_model, all of
    // which leave the pointers null.
    if (!m_vertex_buffer || !m_index_buffer) return;
    for (part_t *p : m_parts)
        if (p->buffered_vertices) gfx_queue_proto(p->proto);
}

void merged_model_u::fill_vertices(r_buffer_t *buffer, void *memory) {
    const auto *m = static_cast<const merged_model_u *>(buffer->owner);
    uint8_t *out = static_cast<uint8_t *>(memory);
    for (const part_t *p : m->m_parts) {
        // What was merged when the buffer was made; later merges wait for the next.
        const uint64_t n = p->buffered_vertices;
        // The fill ends at the first part that would run past the buffer; parts lie in rising
        // order, so those behind it start no earlier.
        if (p->vertex_offset + VERTEX_BYTES * n > buffer->size) break;
        uint8_t *at = out + p->vertex_offset;
        // Splits the array's whole vertices into separate streams, each holding one field for all
        // n vertices.
        for (uint64_t v = 0; v < n; ++v) {
            const vertex_t &x = p->vertices[uint32_t(v)];
            memcpy(at + stream_offset(R_STREAM_POSITION, n) + POSITION_BYTES * v, &x.position, POSITION_BYTES);
            memcpy(at + stream_offset(R_STREAM_NORMAL, n) + NORMAL_BYTES * v, &x.normal, NORMAL_BYTES);
            memcpy(at + stream_offset(R_STREAM_TANGENT, n) + TANGENT_BYTES * v, &x.tangent, TANGENT_BYTES);
            memcpy(at + stream_offset(R_STREAM_COLOUR, n) + COLOUR_BYTES * v, &x.colour, COLOUR_BYTES);
            memcpy(at + stream_offset(R_STREAM_TEXCOORD, n) + UV_BYTES * v, &x.uv, UV_BYTES);
        }
    }
}

void merged_model_u::fill_indices(r_buffer_t *buffer, void *memory) {
    const auto *m = static_cast<const merged_model_u *>(buffer->owner);
    uint8_t *out = static_cast<uint8_t *>(memory);
    for (const part_t *p : m->m_parts) {
        const uint64_t bytes = 2ull * p->buffered_indices;
        if (p->index_offset + bytes > buffer->size) break;
        // Indices merged later lie behind these in the array, so copying the first bytes gives
        // exactly the buffered ones. An empty part is skipped, as its array may have no data
        // pointer.
        if (bytes) memcpy(out + p->index_offset, p->indices.get_data(), bytes);
    }
}

}  // namespace quarn
