/*
 * Holds render queues and fills them with prototypes and 2D records for a renderer to read back.
 * Queuing a prototype finds the queue through its material's pass, copies the per-draw packet
 * values and then appends the prototype, so that entry i of the draw states belongs to prototype
 * i. Restoring walks the same records to put the values back before a draw. Flushing empties all
 * these arrays together, which keeps them matched for the next round.
 */
#include "outside/qrnshared/r_queue.h"

#include <algorithm>

#include "outside/qrnshared/material.h"
#include "outside/qrnshared/parameter_packet.h"
#include "outside/qrnshared/r_proto.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// The live queues, by id; a freed queue's id is taken by the next queue made.
array_dyn_t<r_queue_t *> *live = nullptr;
const gfx_queue_renderer_t *renderer = nullptr;

}  // namespace

r_queue_t *gfx_queue_alloc() {
    if (!live) live = new array_dyn_t<r_queue_t *>;
    r_queue_t *queue = new r_queue_t;
    if (!live || !queue) {
        error("[gfx] No memory for a render queue");
        delete queue;
        return nullptr;
    }
    // Take the lowest empty entry, or grow the table by one: with ids 0 and 2 live, the next queue
    // gets 1.
    uint32_t id = 0;
    while (id < live->get_count() && (*live)[id]) ++id;
    if (id == live->get_count() && !live->append(nullptr)) {
        error("[gfx] No memory for a render queue");
        delete queue;
        return nullptr;
    }
    (*live)[id] = queue;
    queue->id = int32_t(id);
    return queue;
}

void gfx_queue_free(r_queue_t *queue) {
    if (!queue) return;
    // The entry is emptied only if it still holds this very queue, so a stale id cannot drop
    // another one.
    if (live && uint32_t(queue->id) < live->get_count() && (*live)[uint32_t(queue->id)] == queue)
        (*live)[uint32_t(queue->id)] = nullptr;
    delete queue;
    // Only empty entries at the end are removed, since an id is an index and live queues must not
    // shift. With the last queue gone the table itself is deleted, and the next alloc makes it
    // anew.
    if (live) {
        while (!live->is_empty() && !(*live)[live->get_count() - 1]) live->remove(live->get_count() - 1);
        if (live->is_empty()) {
            delete live;
            live = nullptr;
        }
    }
}

void gfx_queue_flush(r_queue_t *queue) {
    if (!queue) return;
    queue->protos.clear();
    queue->draw_states.clear();
    queue->saved_packets.clear();
    queue->saved_bytes.clear();
    queue->ui_records.clear();
    queue->ui_clip = r_ui_clip_t{};
}

bool gfx_queue_ui(r_queue_t *queue, const r_ui_record_t &record) {
    if (!queue) return false;
    r_ui_record_t clipped = record;
    // The clip is copied into the record, so changing it later affects only records queued
    // afterwards.
    clipped.clip = queue->ui_clip;
    if (!queue->ui_records.append(clipped)) {
        error("[gfx] No memory to queue a 2D record");
        return false;
    }
    return true;
}

r_ui_clip_t gfx_queue_ui_clip(r_queue_t *queue, float left, float right, float top, float bottom) {
    if (!queue) return {};
    // The old clip is returned so that the caller can hand it to gfx_queue_ui_set_clip when the
    // nested area ends.
    const r_ui_clip_t before = queue->ui_clip;
    r_ui_clip_t &c = queue->ui_clip;
    if (before.on) {
        left = std::max(left, before.left);
        right = std::min(right, before.right);
        // Top is the larger value here, so intersecting takes the smaller top and the larger
        // bottom. An outer top 100, bottom 0 and a new top 80, bottom -10 give 80 and 0.
        top = std::min(top, before.top);
        bottom = std::max(bottom, before.bottom);
    }
    // A clip of nothing stays a clip: an empty rectangle shows nothing.
    c = {true, left, std::max(left, right), std::max(bottom, top), bottom};
    return before;
}

void gfx_queue_ui_set_clip(r_queue_t *queue, const r_ui_clip_t &clip) {
    if (queue) queue->ui_clip = clip;
}

// Only the pointer is kept: the renderer record has to outlive its use here, and null unsets it.
void gfx_set_queue_renderer(const gfx_queue_renderer_t *r) { renderer = r; }

const gfx_queue_renderer_t *gfx_get_queue_renderer() { return renderer; }

namespace {

// Saved values start on 16 bytes, as the packets keep them.
constexpr uint32_t SAVED_ALIGNMENT = 16;

// Copies the per-draw values of the prototype's packets to the end of the queue's
// saved values; false (nothing kept) without memory.
bool save_draw_state(r_queue_t &queue, const r_proto_t &proto, r_draw_state_ref_t &out) {
    out.first = queue.saved_packets.get_count();
    out.count = 0;
    const uint32_t bytes_before = queue.saved_bytes.get_count();
    for (uint32_t slot = 0; proto.parameters && slot < r_parameter_array_t::SLOTS; ++slot) {
        parameter_packet_u *packet = proto.parameters->get(slot);
        const uint32_t size = packet ? packet->draw_state_size() : 0;
        if (size == 0) continue;
        // Rounds the end of the bytes up to the next multiple of 16: 20 bytes used gives offset
        // 32, 32 stays 32.
        const uint32_t offset =
            (queue.saved_bytes.get_count() + SAVED_ALIGNMENT - 1) / SAVED_ALIGNMENT * SAVED_ALIGNMENT;
        if (!queue.saved_bytes.set_size(offset + size) || !queue.saved_packets.append(r_saved_packet_t{packet, offset})) {
            // Either array may have grown before the failure, so both are cut back to their
            // lengths at entry.
            queue.saved_bytes.set_size(bytes_before);
            while (queue.saved_packets.get_count() > out.first)
                queue.saved_packets.remove(queue.saved_packets.get_count() - 1);
            return false;
        }
        // The address is taken after set_size, which may move the bytes; for the same reason the
        // record keeps an offset, not a pointer.
        packet->save_draw_state(queue.saved_bytes.get_data() + offset);
        ++out.count;
    }
    return true;
}

}  // namespace

bool gfx_queue_proto(r_proto_t *proto) {
    if (!proto) return false;
    const effect_pass_u *pass = material_pass(proto->material);
    if (!pass || !pass->config.queue) return false;
    r_queue_t &queue = *pass->config.queue;
    r_draw_state_ref_t state;
    if (!save_draw_state(queue, *proto, state) || !queue.draw_states.append(state)) {
        error("[gfx] No memory to queue a prototype of '%s'", proto->material->get_name());
        return false;
    }
    if (!queue.protos.append(proto)) {
        // Drop the state just added, or the two arrays would differ in length and restoring would
        // refuse every entry of the queue.
        queue.draw_states.remove(queue.draw_states.get_count() - 1);
        error("[gfx] No memory to queue a prototype of '%s'", proto->material->get_name());
        return false;
    }
    return true;
}

void gfx_queue_restore_draw_state(const r_queue_t *queue, uint32_t i) {
    // Entries appended past gfx_queue_proto have no record: the records no longer
    // stand beside their prototypes, and none is put back.
    if (!queue || i >= queue->draw_states.get_count() || queue->draw_states.get_count() != queue->protos.get_count())
        return;
    const r_draw_state_ref_t &state = queue->draw_states[i];
    // The prototype's saved packets lie in one run: first 3 and count 2 restore entries 3 and 4.
    for (uint32_t k = state.first; k < state.first + state.count; ++k) {
        const r_saved_packet_t &saved = queue->saved_packets[k];
        saved.packet->load_draw_state(queue->saved_bytes.get_data() + saved.offset);
    }
}

uint32_t gfx_queue_count(const r_queue_t *queue) { return queue ? queue->protos.get_count() : 0; }

// Unlike the count, this does no checks: queue must not be null and i must be below
// gfx_queue_count.
r_proto_t *gfx_queue_get(const r_queue_t *queue, uint32_t i) { return queue->protos[i]; }

}  // namespace quarn
