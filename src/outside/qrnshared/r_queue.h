#pragma once
// Render queues: the prototypes to draw this frame, in the order they are drawn. A
// prototype goes to the queue that the pass of its material chose in set_up
// (gfx_queue_proto); whoever owns the queues may sort them before the renderer draws
// them (gfx_queue_render, visbase) and empties them afterwards (gfx_queue_flush).
// Queues hold prototypes uncounted: a prototype must live until its queue is
// flushed, and so must the packets of its parameter array.
//
// The packets of a prototype are shared, and read when the queue is drawn: what
// belongs to one draw (a model packet's placement, parameter_packet_u::
// draw_state_size) is copied as the prototype is queued, and put back into the packets
// just before it is drawn (gfx_queue_restore_draw_state), so each entry draws with the
// values it was queued with.
#include <cstdint>

#include "outside/qrnshared/api.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/system/host_object.h"

namespace quarn {

struct r_proto_t;

class r_context_t;

// Where 2D records show, in reference units (y upward): off, everywhere; on, inside
// the rectangle only (a portal shows the part of its child window inside it).
struct r_ui_clip_t {
    bool on = false;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

// A 2D record of the UI's text layer: a run of glyphs or an image, drawn over the
// scene in queue order. Its texts are not copied: they belong to the rendered buffer
// the record came from, which must stay unchanged until the queue is flushed.
struct r_ui_record_t {
    enum kind_t : uint32_t { GLYPHS = 0, IMAGE = 1 };

    kind_t kind = GLYPHS;
    const char *source = "";  // the font's path (glyphs) or the material's (images)
    // Reference units, y upward: left, right, top, bottom.
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    float uv[4] = {0.0f, 1.0f, 0.0f, 1.0f};  // images: u from, u to, v from, v to
    uint32_t tint = 0xFFFFFFFFu;             // alpha << 24 | blue << 16 | green << 8 | red
    const char *text = "";                   // glyphs: the characters
    float glyph_width = 0.0f;                // glyphs: the width of one character
    r_ui_clip_t clip;                        // set by the queue it is appended to
};

class parameter_packet_u;

// The per-draw values an entry of a queue was queued with: records first to first +
// count - 1 of the queue's saved_packets.
struct r_draw_state_ref_t {
    uint32_t first = 0;
    uint32_t count = 0;
};

// One packet's per-draw values, at offset in the queue's saved_bytes.
struct r_saved_packet_t {
    parameter_packet_u *packet = nullptr;
    uint32_t offset = 0;
};

struct QRNSHARED_API r_queue_t : public host_object_t {
    // The lowest number no other live queue had when this one was made; the draw
    // log names queues by it.
    int32_t id = 0;
    array_dyn_t<r_proto_t *> protos;
    // One for each of protos, in the same order (whoever sorts protos sorts these
    // with them).
    array_dyn_t<r_draw_state_ref_t> draw_states;
    array_dyn_t<r_saved_packet_t> saved_packets;
    array_dyn_t<uint8_t> saved_bytes;
    // Drawn after the prototypes.
    array_dyn_t<r_ui_record_t> ui_records;
    // The clip given to the 2D records appended while it is on.
    r_ui_clip_t ui_clip;
};

// What draws queues: the graphics layer installs its renderer when it starts (the
// shared layer cannot call it directly). `render` draws a queue into the context's
// draw log; `get_size` gives the context's size in pixels.
struct gfx_queue_renderer_t {
    void (*render)(r_context_t *context, r_queue_t *queue);
    void (*get_size)(r_context_t *context, int32_t *width, int32_t *height);
};
QRNSHARED_API void gfx_set_queue_renderer(const gfx_queue_renderer_t *renderer);
// The installed renderer, or null.
QRNSHARED_API const gfx_queue_renderer_t *gfx_get_queue_renderer();

// A new empty queue; null (logged) without memory.
QRNSHARED_API r_queue_t *gfx_queue_alloc();
// Deletes the queue; null is ignored.
QRNSHARED_API void gfx_queue_free(r_queue_t *queue);
// Appends a 2D record, limited to the queue's clip when one is on; false (logged)
// when memory runs out.
QRNSHARED_API bool gfx_queue_ui(r_queue_t *queue, const r_ui_record_t &record);
// Limits the 2D records appended from now on to the rectangle, within the clip in
// force; gives the clip in force before, to be put back with gfx_queue_ui_set_clip
// once those records are appended. An empty clip for a null queue.
QRNSHARED_API r_ui_clip_t gfx_queue_ui_clip(r_queue_t *queue, float left, float right, float top, float bottom);
QRNSHARED_API void gfx_queue_ui_set_clip(r_queue_t *queue, const r_ui_clip_t &clip);
// Empties the queue, prototypes and 2D records, and turns its clip off (its storage
// stays for the next frame).
QRNSHARED_API void gfx_queue_flush(r_queue_t *queue);
// Appends the prototype to the queue of its material's pass, with the per-draw values
// of its packets as they are now. A prototype without a material, or whose material
// has no pass or whose pass has no queue, is not queued: false, nothing drawn.
QRNSHARED_API bool gfx_queue_proto(r_proto_t *proto);
// Puts the per-draw values the queue's i-th prototype was queued with back into its
// packets (i below the count); the renderer calls it just before it draws the entry.
QRNSHARED_API void gfx_queue_restore_draw_state(const r_queue_t *queue, uint32_t i);
// The queue's prototypes in order: the count, and the i-th (i below the count).
QRNSHARED_API uint32_t gfx_queue_count(const r_queue_t *queue);
QRNSHARED_API r_proto_t *gfx_queue_get(const r_queue_t *queue, uint32_t i);

}  // namespace quarn
