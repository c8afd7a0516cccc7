/*
 * Orders a queue's prototypes by sorting small keys instead of the prototypes themselves. A sort
 * fills one key for each prototype, merges the keys with the comparison of the chosen rule, then
 * writes the prototypes and their draw states back in key order. The key, merge and state arrays
 * belong to the sorter and are reused, so one sorter can run only one sort at a time. Memory is
 * requested before the caller's arrays are written, which is why a failed sort leaves them as they
 * were.
 */
#include "game/visuals/shaders/queue_sort.h"

#include <algorithm>
#include <cstring>

#include "outside/qrnshared/material.h"
#include "outside/qrnshared/r_proto.h"
#include "outside/qrnshared/r_queue.h"
#include "qrncore/system/messages.h"

namespace quarn {

int32_t shaderlib_draw_order(const r_proto_t *proto) {
    const material_t *m = proto ? material_of(proto->material) : nullptr;
    return m ? m->order : 0;
}

// Each entry of protos must be non-null here. The key borrows the path's characters from the
// material, so materials must stay loaded until the sort ends.
bool shaderlib_sorter_t::fill(r_proto_t **protos, uint32_t count) {
    m_keys.clear();
    if (!m_keys.request_capacity(count)) {
        error("[game] No memory to sort a render queue of %u prototypes", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const material_t *m = material_of(protos[i]->material);
        m_keys.append(key_t{m ? m->order : 0, i, reinterpret_cast<uintptr_t>(protos[i]->material),
                            m ? m->path.c_str() : "", protos[i]});
    }
    return true;
}

bool shaderlib_sorter_t::write_back(r_proto_t **protos, uint32_t count, r_draw_state_ref_t *states) {
    if (states) {
        m_states.clear();
        if (!m_states.request_capacity(count)) {
            error("[game] No memory to sort a render queue of %u prototypes", count);
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) m_states.append(states[i]);
        // The copy is needed because this loop overwrites records that later turns still read.
        // With key indices 2, 0, 1, the old record 2 goes to place 0, the old 0 to 1 and the old 1
        // to 2. The prototypes need no copy, as the keys hold their pointers.
        for (uint32_t i = 0; i < count; ++i) states[i] = m_states[m_keys[i].index];
    }
    for (uint32_t i = 0; i < count; ++i) protos[i] = m_keys[i].proto;
    return true;
}

namespace {

using key_t = shaderlib_sorter_t::key_t;

bool by_order(const key_t &a, const key_t &b) { return a.order < b.order; }

// Prototypes of one material are equal; of two materials, the smaller order first,
// then the file name, then (one name, two items) the item at the higher address.
bool by_material(const key_t &a, const key_t &b) {
    if (a.material == b.material) return false;
    if (a.order != b.order) return a.order < b.order;
    // A prototype without a loaded material has the name "", so it comes before the named ones of
    // order 0.
    if (const int names = strcmp(a.name, b.name)) return names < 0;
    return a.material > b.material;
}

}  // namespace

bool shaderlib_sorter_t::sort(r_proto_t **protos, uint32_t count, r_draw_state_ref_t *states,
                              bool (*less)(const key_t &, const key_t &)) {
    if (count < 2) return true;
    if (!fill(protos, count)) return false;
    // Half the count is enough for the whole recursion, since deeper left halves are smaller: 9
    // keys need 4 places, and their right part of 5 needs 2.
    if (!m_buffer.request_capacity(count / 2)) {
        error("[game] No memory to sort a render queue of %u prototypes", count);
        return false;
    }
    merge_sort(m_keys.get_data(), count, less);
    return write_back(protos, count, states);
}

bool shaderlib_sorter_t::sort_grouped(r_proto_t **protos, uint32_t count, r_draw_state_ref_t *states) {
    return sort(protos, count, states, by_material);
}

bool shaderlib_sorter_t::sort_stable(r_proto_t **protos, uint32_t count, r_draw_state_ref_t *states) {
    return sort(protos, count, states, by_order);
}

void shaderlib_sorter_t::merge_sort(key_t *a, uint32_t n, bool (*less)(const key_t &, const key_t &)) {
    if (n < 2) return;
    if (n == 2) {
        if (less(a[1], a[0])) std::swap(a[0], a[1]);
        return;
    }
    if (n == 3) {
        // Three compares and moves that never pass an element over an equal one.
        if (less(a[1], a[0])) std::swap(a[0], a[1]);
        // Keys 3, 2, 1 have become 2, 3, 1 by now; this swap gives 2, 1, 3 and the inner one 1, 2,
        // 3.
        if (less(a[2], a[1])) {
            std::swap(a[1], a[2]);
            if (less(a[1], a[0])) std::swap(a[0], a[1]);
        }
        return;
    }
    const uint32_t half = n / 2;
    merge_sort(a, half, less);
    merge_sort(a + half, n - half, less);
    if (!less(a[half], a[half - 1])) return;  // already in order
    // The buffer (capacity n / 2 of the whole queue) holds the left half.
    key_t *left = m_buffer.get_data();
    std::copy(a, a + half, left);
    // On a tie the left key goes first, which keeps the sort stable. Writing at k never overtakes
    // the unread right half at j, and once the left half is used up the rest of the right half
    // already stands in its place.
    uint32_t i = 0, j = half, k = 0;
    while (i < half && j < n) a[k++] = less(a[j], left[i]) ? a[j++] : left[i++];
    while (i < half) a[k++] = left[i++];
}

}  // namespace quarn
