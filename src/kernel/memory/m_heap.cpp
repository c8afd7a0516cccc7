// The block heap of the memory manager: its pools, the free-block index, and the
// blocks cut from them (allocation, freeing, eviction, defragmentation and the
// integrity check). The items that own blocks are kept in m_manager.cpp.
#include "kernel/memory/m_manager.h"

#include <cstring>

#include "outside/qrnshared/resource_unit.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// Free-block links: the owner word points to the node above (a larger size, or the
// block before it in its same-size chain); the first data word to the next smaller
// distinct size (large list only), the second to the next block of the same size.
// Data words are read and written through memcpy: the same bytes hold item data
// while the block is in use.
m_block_t *above(const m_block_t *b) { return static_cast<m_block_t *>(b->owner_word); }
void set_above(m_block_t *b, m_block_t *a) { b->owner_word = a; }
m_block_t *link_at(m_block_t *b, int i) {
    m_block_t *p;
    memcpy(&p, b->data() + i * sizeof(p), sizeof(p));
    return p;
}
void set_link_at(m_block_t *b, int i, m_block_t *p) { memcpy(b->data() + i * sizeof(p), &p, sizeof(p)); }
m_block_t *smaller(m_block_t *b) { return link_at(b, 0); }
void set_smaller(m_block_t *b, m_block_t *p) { set_link_at(b, 0, p); }
m_block_t *same(m_block_t *b) { return link_at(b, 1); }
void set_same(m_block_t *b, m_block_t *p) { set_link_at(b, 1, p); }

uint8_t *data_end(m_block_t *b) { return b->data() + b->size(); }

// Links the new header x into b's pool chain right after b.
void link_after(m_block_t *b, m_block_t *x) {
    x->prev = b;
    x->next = b->next;
    if (b->next) b->next->prev = x;
    b->next = x;
}

}  // namespace

// ---- pools ----

bool m_manager::add_pool(void *start, size_t bytes) {
    const size_t size = bytes & ~(M_BLOCK_ALIGN - 1);
    if (!start || size < M_BLOCK_HEADER + M_BLOCK_MIN || !m_pools.append(m_pool_t{static_cast<uint8_t *>(start), size})) {
        error("[mem] Failed to add memory pool.");
        return false;
    }
    m_block_t *b = static_cast<m_block_t *>(start);
    b->prev = b->next = nullptr;
    b->size_word = size - M_BLOCK_HEADER;
    b->owner_word = nullptr;
    index_insert(b);
    return true;
}

bool m_manager::remove_pool(void *start) {
    for (uint32_t i = 0; i < m_pools.get_count(); ++i) {
        const m_pool_t &pool = m_pools[i];
        if (pool.start != start) continue;
        m_block_t *b = reinterpret_cast<m_block_t *>(pool.start);
        if (b->in_use() || b->next) {
            log_dump(MM_DUMP_BLOCKS, false);
            return false;
        }
        index_remove(b);
        m_pools.remove(i);
        return true;
    }
    error("[mem] Tried to remove unregistered memory pool.");
    return false;
}

// ---- the free-block index ----

int m_manager::find_bin_from(size_t index) const {
    if (index >= M_SMALL_BINS) return -1;
    size_t w = index >> 6;
    uint64_t bits = m_bin_bits[w] & (~uint64_t(0) << (index & 63));
    if (bits) return int(w * 64 + size_t(__builtin_ctzll(bits)));
    if (w == 63) return -1;
    const uint64_t words = m_bin_summary & (~uint64_t(0) << (w + 1));
    if (!words) return -1;
    w = size_t(__builtin_ctzll(words));
    return int(w * 64 + size_t(__builtin_ctzll(m_bin_bits[w])));
}

void m_manager::index_insert(m_block_t *b) {
    ++m_free_blocks;
    const size_t s = b->size();
    if (s < M_SMALL_LIMIT) {
        const size_t i = s / M_BLOCK_ALIGN;
        m_block_t *head = m_bins[i];
        if (!head) {
            m_bins[i] = b;
            set_above(b, nullptr);
            set_same(b, nullptr);
            m_bin_bits[i >> 6] |= uint64_t(1) << (i & 63);
            m_bin_summary |= uint64_t(1) << (i >> 6);
            return;
        }
        // A same-size follower, right behind the head.
        set_above(b, head);
        set_same(b, same(head));
        if (same(head)) set_above(same(head), b);
        set_same(head, b);
        return;
    }
    if (!m_large_head || s > m_large_head->size()) {
        set_above(b, nullptr);
        set_smaller(b, m_large_head);
        set_same(b, nullptr);
        if (m_large_head) set_above(m_large_head, b);
        else m_large_tail = b;
        m_large_head = b;
        return;
    }
    // After the last node whose size is at least s.
    m_block_t *n = m_large_head;
    while (smaller(n) && smaller(n)->size() >= s) n = smaller(n);
    if (n->size() == s) {
        set_above(b, n);
        set_same(b, same(n));
        if (same(n)) set_above(same(n), b);
        set_same(n, b);
        return;
    }
    set_above(b, n);
    set_smaller(b, smaller(n));
    set_same(b, nullptr);
    if (smaller(n)) set_above(smaller(n), b);
    else m_large_tail = b;
    set_smaller(n, b);
}

void m_manager::index_remove(m_block_t *b) {
    --m_free_blocks;
    const size_t s = b->size();
    m_block_t *a = above(b);
    m_block_t *follower = same(b);
    if (s < M_SMALL_LIMIT) {
        if (a) {
            set_same(a, follower);
        } else {
            const size_t i = s / M_BLOCK_ALIGN;
            m_bins[i] = follower;
            if (!follower) {
                m_bin_bits[i >> 6] &= ~(uint64_t(1) << (i & 63));
                if (!m_bin_bits[i >> 6]) m_bin_summary &= ~(uint64_t(1) << (i >> 6));
            }
        }
        if (follower) set_above(follower, a);
        return;
    }
    if (a && same(a) == b) {
        // A follower: out of its chain.
        set_same(a, follower);
        if (follower) set_above(follower, a);
        return;
    }
    // A node: its first follower takes its place, or the node leaves the list.
    m_block_t *below = smaller(b);
    m_block_t *replacement = follower ? follower : below;
    if (follower) {
        set_above(follower, a);
        set_smaller(follower, below);
    }
    if (a) set_smaller(a, replacement);
    else m_large_head = replacement;
    if (below) set_above(below, follower ? follower : a);
    else m_large_tail = follower ? follower : a;
}

m_block_t *m_manager::take_best_fit(size_t n) {
    m_block_t *node = nullptr;
    if (n < M_SMALL_LIMIT) {
        const int i = find_bin_from(n / M_BLOCK_ALIGN);
        node = i >= 0 ? m_bins[i] : m_large_tail;
    } else {
        node = m_large_tail;
        while (node && node->size() < n) node = above(node);
    }
    if (!node) return nullptr;
    m_block_t *b = same(node) ? same(node) : node;
    index_remove(b);
    return b;
}

size_t m_manager::get_largest_free() const {
    if (m_large_head) return m_large_head->size();
    if (!m_bin_summary) return 0;
    const size_t w = 63 - size_t(__builtin_clzll(m_bin_summary));
    return (w * 64 + 63 - size_t(__builtin_clzll(m_bin_bits[w]))) * M_BLOCK_ALIGN;
}

// ---- blocks ----

void *m_manager::alloc(size_t bytes, c_item_t *owner) {
    const size_t n = round_size(bytes);
    // A block no pool could ever hold fails here, before anything is evicted:
    // evicting everything could not make room for it, and one file larger than the
    // pool must not end the game.
    size_t capacity = 0;
    for (uint32_t i = 0; i < m_pools.get_count(); ++i)
        if (m_pools[i].size - M_BLOCK_HEADER > capacity) capacity = m_pools[i].size - M_BLOCK_HEADER;
    if (n > capacity) {
        error("[mem] A block of %zu bytes is larger than every memory pool.", bytes);
        return nullptr;
    }
    if (m_free_blocks == 0) evict_step();
    while (get_largest_free() < n) {
        if (!evict_step()) break;
    }
    if (get_largest_free() < n) defragment(n);
    if (get_largest_free() < n) V_ABORT("[mem] unable to get an empty memory block...");

    m_block_t *b = take_best_fit(n);
    const size_t s = b->size();
    if (s - n >= M_SPLIT_REST) {
        if (owner) {
            // Item data at the lower end: movable data gathers low, where
            // defragmentation slides it.
            m_block_t *rest = reinterpret_cast<m_block_t *>(b->data() + n);
            link_after(b, rest);
            rest->size_word = s - n - M_BLOCK_HEADER;
            index_insert(rest);
        } else {
            // Raw memory at the upper end; the lower part stays free.
            m_block_t *used = reinterpret_cast<m_block_t *>(b->data() + (s - n - M_BLOCK_HEADER));
            link_after(b, used);
            b->size_word = s - n - M_BLOCK_HEADER;
            index_insert(b);
            b = used;
        }
        b->size_word = n;
    }
    b->size_word |= 1;
    b->owner_word = owner;
    return b->data();
}

void m_manager::free(void *data) {
    if (!data) return;
    m_block_t *b = block_of(data);
    V_ASSERT(b->in_use());
    free_block(b);
}

m_block_t *m_manager::free_block(m_block_t *b) {
    b->size_word &= ~size_t(1);
    b->owner_word = nullptr;
    m_block_t *p = b->prev;
    m_block_t *n = b->next;
    const bool p_free = p && !p->in_use();
    const bool n_free = n && !n->in_use();
    m_block_t *result = b;
    if (p_free && n_free) {
        index_remove(p);
        index_remove(n);
        p->size_word = size_t(data_end(n) - p->data());
        p->next = n->next;
        if (n->next) n->next->prev = p;
        result = p;
    } else if (p_free) {
        index_remove(p);
        p->size_word = size_t(data_end(b) - p->data());
        p->next = n;
        if (n) n->prev = p;
        result = p;
    } else if (n_free) {
        index_remove(n);
        b->size_word = size_t(data_end(n) - b->data());
        b->next = n->next;
        if (n->next) n->next->prev = b;
    } else {
        if (p && data_end(p) < reinterpret_cast<uint8_t *>(b)) {
            // The header moves down over the slack behind the previous block.
            const m_block_t old = *b;
            m_block_t *moved = reinterpret_cast<m_block_t *>(data_end(p));
            const size_t slack = size_t(reinterpret_cast<uint8_t *>(b) - data_end(p));
            *moved = old;
            moved->size_word = old.size() + slack;
            p->next = moved;
            if (n) n->prev = moved;
            result = moved;
        }
        if (n) result->size_word = size_t(reinterpret_cast<uint8_t *>(n) - result->data());
    }
    index_insert(result);
    return result;
}

bool m_manager::evict_step() {
    for (c_item_t *item = m_mlru_oldest; item;) {
        c_item_t *newer = item->mlru_newer;
        if (item->has(c_item_t::BUSY)) {
            item = newer;
            continue;
        }
        if (item->lock_count == 0 && item->fix_count == 0) {
            if (item->ref_count != 0 || item->has(c_item_t::HW_VALID)) {
                if (resource_unit_u *u = item->get_unit()) u->unload_memory();
                // The item stays without memory. It leaves the memory-LRU whatever the
                // unit did, so that every step makes progress (an item left in it
                // would be "evicted" again and again while nothing is freed).
                item->mlru_leave();
            } else {
                item->destroy();
            }
            return true;
        }
        item->mlru_leave();
        item = newer;
    }
    return false;
}

void m_manager::move_item_data(c_item_t *item, uint8_t *from, uint8_t *to) {
    resource_unit_u *u = item->get_unit();
    item->flags |= c_item_t::BUSY;
    if (u) u->pre_move(from, to);
    memmove(to, from, item->size);
    item->data = to;
    if (u) u->post_move(from, to);
    item->flags &= ~uint32_t(c_item_t::BUSY);
}

void m_manager::defragment(size_t target) {
    bool done = false;
    for (uint32_t i = 0; i < m_pools.get_count() && !done; ++i) defragment_pool(m_pools[i], target, &done);
}

void m_manager::defragment_pool(const m_pool_t &pool, size_t target, bool *done) {
    // The last free blocks passed, oldest first, that may receive data.
    constexpr int MAX_CANDIDATES = 4;
    m_block_t *cand[MAX_CANDIDATES];
    int count = 0;
    auto drop = [&](m_block_t *b) {
        for (int i = 0; i < count; ++i) {
            if (cand[i] != b) continue;
            memmove(cand + i, cand + i + 1, size_t(count - i - 1) * sizeof *cand);
            --count;
            return;
        }
    };
    auto add = [&](m_block_t *b) {
        for (int i = 0; i < count; ++i)
            if (cand[i] == b) return;
        if (count == MAX_CANDIDATES) drop(cand[0]);
        cand[count++] = b;
    };

    for (m_block_t *b = reinterpret_cast<m_block_t *>(pool.start); b;) {
        if (!b->in_use()) {
            if (b->size() >= target) {
                *done = true;
                return;
            }
            add(b);
            b = b->next;
            continue;
        }
        c_item_t *item = b->owner();
        if (!item || item->fix_count != 0 || item->has(c_item_t::BUSY)) {
            b = b->next;
            continue;
        }
        m_block_t *p = b->prev;
        if (p && !p->in_use() && b->next) {
            // Slide down into the free block before: the data moves to its start and
            // the tail left behind becomes a free block.
            const size_t size_word = b->size_word;
            const size_t size = b->size();
            m_block_t *n = b->next;
            uint8_t *old_data = b->data();
            index_remove(p);
            drop(p);
            p->size_word = size_word;
            p->owner_word = item;
            move_item_data(item, old_data, p->data());
            m_block_t *tail = reinterpret_cast<m_block_t *>(p->data() + size);
            tail->prev = p;
            tail->next = n;
            n->prev = tail;
            p->next = tail;
            tail->size_word = size_t(old_data + size - tail->data()) | 1;
            b = free_block(tail);
            continue;
        }
        m_block_t *best = nullptr;
        for (int i = 0; i < count; ++i) {
            if (cand[i]->size() >= b->size() && (!best || cand[i]->size() < best->size())) best = cand[i];
        }
        if (!best) {
            b = b->next;
            continue;
        }
        const size_t size = b->size();
        const size_t cs = best->size();
        index_remove(best);
        if (cs - size < M_SPLIT_REST) {
            drop(best);
            best->size_word = cs | 1;
        } else {
            m_block_t *rest = reinterpret_cast<m_block_t *>(best->data() + size);
            link_after(best, rest);
            rest->size_word = cs - size - M_BLOCK_HEADER;
            index_insert(rest);
            for (int i = 0; i < count; ++i)
                if (cand[i] == best) cand[i] = rest;
            best->size_word = size | 1;
        }
        best->owner_word = item;
        move_item_data(item, b->data(), best->data());
        // The walk goes on from the free block that now holds the old place.
        b = free_block(b);
    }
}

bool m_manager::check_integrity() {
    bool good = true;
    for (uint32_t i = 0; i < m_pools.get_count(); ++i) {
        const m_pool_t &pool = m_pools[i];
        uint8_t *const end = pool.start + pool.size;
        size_t sum = 0;
        bool broken = false;
        for (m_block_t *b = reinterpret_cast<m_block_t *>(pool.start); b; b = b->next) {
            // A link that leaves the pool or points backwards is broken too: the walk
            // would not end.
            uint8_t *next = reinterpret_cast<uint8_t *>(b->next);
            if (b->next && (b->next->prev != b || next <= reinterpret_cast<uint8_t *>(b) || next >= end)) {
                error("[mem] Memory block sequence corrupted after %p", static_cast<void *>(b));
                broken = true;
                break;
            }
            if (b->prev && b->prev->next != b) {
                error("[mem] Memory block sequence corrupted before %p", static_cast<void *>(b));
                broken = true;
                break;
            }
            size_t length = M_BLOCK_HEADER + b->size();
            const size_t distance = size_t((next ? next : end) - reinterpret_cast<uint8_t *>(b));
            if (distance > length && distance - length < M_SPLIT_REST) length = distance;
            sum += length;
        }
        if (broken) {
            good = false;
            continue;
        }
        if (sum == pool.size) {
            message("[mem] integrity check passed!");
        } else {
            error("[mem] There is some uncounted memory - sum of sizes %zu should be %zu.", sum, pool.size);
            good = false;
        }
    }
    return good;
}

}  // namespace quarn
