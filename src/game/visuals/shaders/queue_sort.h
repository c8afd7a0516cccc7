#pragma once
// The sort rules of the shader library's queues. Each prototype's key is the draw
// order of its material (smaller first; 0 for a prototype without a loaded material).
//
// - Grouped (queues 0 and 1): by draw order; prototypes of one material are equal and
//   stay together; of two materials with the same order, the one whose file comes
//   first by name (byte-wise) comes first, so that a frame draws in the same order in
//   every run wherever the allocator put the materials (the material item's address
//   decides only between items of one file name). Prototypes of one material keep
//   the order in which they were queued (the landscape queues its chunks front to
//   back, the sky its dome before the ridge in front of it).
// - Stable (queues 2 to 8): by draw order alone; prototypes of equal order keep the
//   order in which they were queued.
// Both are one merge sort: halves sorted recursively, runs of two and three ordered
// directly, the left half merged back from a buffer of half the length, kept on the
// heap between sorts.
//
// Both sort a copy of the keys and write the prototypes back, so a material is read
// once per prototype, not once per comparison. A queue's per-draw values (one record a
// prototype, r_queue_t::draw_states) go along with their prototypes.
#include <cstdint>

#include "outside/qrnshared/r_queue.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/system/host_object.h"

namespace quarn {

struct r_proto_t;

// The draw order of the prototype's material; 0 without a loaded material.
int32_t shaderlib_draw_order(const r_proto_t *proto);

class shaderlib_sorter_t : public host_object_t {
public:
    struct key_t {
        int32_t order;
        uint32_t index;  // where the prototype stood before the sort
        uintptr_t material;
        const char *name;  // the material's file name; "" without a loaded material
        r_proto_t *proto;
    };

    // Sort the count prototypes in place, and states (one a prototype) with them when
    // given. Fewer than two are left as they are. False (logged, the prototypes left
    // in their order) when the keys get no memory.
    bool sort_grouped(r_proto_t **protos, uint32_t count, r_draw_state_ref_t *states = nullptr);
    bool sort_stable(r_proto_t **protos, uint32_t count, r_draw_state_ref_t *states = nullptr);

private:
    bool sort(r_proto_t **protos, uint32_t count, r_draw_state_ref_t *states,
              bool (*less)(const key_t &, const key_t &));
    bool fill(r_proto_t **protos, uint32_t count);
    bool write_back(r_proto_t **protos, uint32_t count, r_draw_state_ref_t *states);
    void merge_sort(key_t *keys, uint32_t count, bool (*less)(const key_t &, const key_t &));

    array_dyn_t<key_t> m_keys;
    array_dyn_t<key_t> m_buffer;
    array_dyn_t<r_draw_state_ref_t> m_states;
};

}  // namespace quarn
