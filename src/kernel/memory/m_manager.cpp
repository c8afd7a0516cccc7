/*
 * Keeps the records of resource items, finds or creates them on request and tears them down again.
 * obtain is the main way in: it looks a shared name up in hashed chains or has make_item build a
 * record, a unit and a chain link, then loads memory if the request type asks for it. Reference
 * counts decide how long an item lives, while a separate list ordered by use tracks the items that
 * have entered it. Every removal ends in remove_item, which unhooks the item from each structure
 * before its record returns to a pool. The rest dumps that state or applies one operation to many
 * items.
 */
#include "kernel/memory/m_manager.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "outside/qrnshared/resource_unit.h"
#include "qrncore/system/host_alloc.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_system.h"

namespace quarn {

namespace {

// Width of a pointer column: "0x" and two digits a byte.
constexpr int POINTER_WIDTH = 2 + 2 * int(sizeof(void *));

// Sizes in the dumps: bytes up to 10239, then K below 10 MiB, then M.
void size_text(char *out, size_t n, size_t bytes) {
    // Both shifts round down, so 10240 bytes print as "10K" and 10485759 bytes, one short of 10
    // MiB, print as "10239K".
    if (bytes <= 10239) snprintf(out, n, "%zu", bytes);
    else if (bytes < size_t(10) << 20) snprintf(out, n, "%zuK", bytes >> 10);
    else snprintf(out, n, "%zuM", bytes >> 20);
}

// Names over 50 characters show their last 47 behind "...".
const char *name_text(char *out, size_t n, const char *name, size_t width) {
    // The result is either the caller's own name or out, so it is valid only as long as both are.
    // With a width of 50 and a name of 60 characters, the copy starts at character 13: three dots
    // and the last 47. Children pass 48 and keep 45.
    const size_t len = strlen(name);
    if (len <= width) return name;
    snprintf(out, n, "...%s", name + len - (width - 3));
    return out;
}

// An item without a unit, or whose class has no name, gives an empty string, so the result can go
// straight to a %s.
const char *type_text(const c_item_t *item) {
    resource_unit_u *u = item->get_unit();
    return u && u->get_descriptor()->class_name ? u->get_descriptor()->class_name->c_str() : "";
}

// The eleven flag columns of the dumps.
void flag_letters(char out[12], const c_item_t *item) {
    const struct {
        bool on;
        char letter;
    } cols[11] = {
        {item->parent != nullptr, 'c'},
        {item->has(c_item_t::MEMORY_VALID), 'm'},
        {item->has(c_item_t::HW_VALID), 'h'},
        {item->has(c_item_t::FLAG_P), 'p'},
        {item->has(c_item_t::DESTROY_IMMEDIATELY), 'd'},
        {item->has(c_item_t::IN_MLRU), 'M'},
        {item->has(c_item_t::MLRU_DISALLOWED), 'D'},
        {!item->has(c_item_t::PRIVATE), 's'},
        {item->ref_count != 0, 'r'},
        {item->fix_count != 0, 'f'},
        {item->lock_count != 0, 'l'},
    };
    // A flag that is off leaves a blank instead of closing the gap, so each letter stays in its
    // own column from line to line.
    for (int i = 0; i < 11; ++i) out[i] = cols[i].on ? cols[i].letter : ' ';
    out[11] = 0;
}

// Points into name, after the last dot. A dot that belongs to a directory does not count: "a.b/c"
// has no extension, while "a.b/c.tar.gz" gives "gz".
const char *extension_of(const char *name) {
    const char *dot = strrchr(name, '.');
    const char *slash = strrchr(name, '/');
    if (!dot || (slash && slash > dot)) return "";
    return dot + 1;
}

}  // namespace

// ---- record pools ----

m_record_pool_t::m_record_pool_t(size_t record_size)
    : m_record_size((record_size + M_BLOCK_ALIGN - 1) & ~(M_BLOCK_ALIGN - 1)) {}

// Frees whole chunks and runs no destructors, so whoever placed an object in a record must have
// destroyed it before. The link sits inside the chunk and has to be read before the chunk is
// deleted.
m_record_pool_t::~m_record_pool_t() {
    while (m_chunks) {
        void *next;
        memcpy(&next, m_chunks, sizeof next);
        qrncore_system_delete_vector(m_chunks);
        m_chunks = next;
    }
}

// Returns raw memory, or null with the pool unchanged when no new chunk can be had. The caller
// constructs the object in place.
void *m_record_pool_t::alloc() {
    if (!m_free) {
        // One allocation: a link to the previous chunk (padded to keep records
        // aligned), then the records with the free list threaded through them.
        uint8_t *chunk =
            static_cast<uint8_t *>(qrncore_system_new_vector(M_BLOCK_ALIGN + RECORDS_PER_CHUNK * m_record_size));
        if (!chunk) return nullptr;
        memcpy(chunk, &m_chunks, sizeof m_chunks);
        m_chunks = chunk;
        // Threading from the last record to the first leaves the lowest address at the head of the
        // list, so a fresh chunk is handed out in ascending order.
        for (uint32_t i = RECORDS_PER_CHUNK; i-- > 0;) {
            void *record = chunk + M_BLOCK_ALIGN + i * m_record_size;
            memcpy(record, &m_free, sizeof m_free);
            m_free = record;
        }
    }
    void *record = m_free;
    memcpy(&m_free, record, sizeof m_free);
    return record;
}

// The link overwrites the first bytes of the record, so the object in it must already be
// destroyed. The record freed last is the first to be reused.
void m_record_pool_t::free(void *record) {
    memcpy(record, &m_free, sizeof m_free);
    m_free = record;
}

// ---- the manager ----

m_manager::m_manager(unit_system_t *system)
    : m_anonymous_records(sizeof(mm_item_t)), m_named_records(sizeof(mm_named_item_t)), m_system(system) {}

m_manager::~m_manager() = default;

size_t m_manager::round_size(size_t bytes) {
    // Near the top of the range the rounding below would wrap round to a tiny size. The largest
    // aligned value is returned instead, so a huge request stays huge.
    if (bytes > SIZE_MAX - M_BLOCK_ALIGN) return SIZE_MAX & ~(M_BLOCK_ALIGN - 1);
    // The mask works only because M_BLOCK_ALIGN is a power of two. A request for 0 bytes comes out
    // as M_BLOCK_MIN.
    const size_t n = (bytes + M_BLOCK_ALIGN - 1) & ~(M_BLOCK_ALIGN - 1);
    return n < M_BLOCK_MIN ? M_BLOCK_MIN : n;
}

// ---- dumps ----

void m_manager::dump_item_line(c_item_t *item, bool mlru_form, size_t *bytes) {
    char name[64], size[32], flags[12];
    size_text(size, sizeof size, item->size);
    flag_letters(flags, item);
    const char *shown = name_text(name, sizeof name, item->get_name(), 50);
    if (mlru_form) {
        message("%-50.50s %-14.14s %8.8s %-*p %s", shown, type_text(item), size, POINTER_WIDTH, item->data, flags);
    } else {
        message("%-50.50s %-14.14s %8.8s %-*p %3u %3u %3u %s", shown, type_text(item), size, POINTER_WIDTH, item->data,
                item->ref_count, item->lock_count, item->fix_count, flags);
    }
    *bytes += item->size;
}

// Lists the direct children only. Type and flags on each line are those of the parent, while name,
// size and the three counts are the child's own.
void m_manager::dump_children(c_item_t *item, bool mlru_form, size_t *bytes) {
    char parent_flags[12];
    flag_letters(parent_flags, item);
    for (c_item_t *child = item->first_child; child; child = child->next_sibling) {
        char name[64], size[32];
        size_text(size, sizeof size, child->size);
        // While the parent has memory, a child's data is an address inside it and the difference
        // is the offset. Without parent memory, the value held in data is printed as it is.
        const size_t offset = item->has(c_item_t::MEMORY_VALID)
                                  ? size_t(static_cast<uint8_t *>(child->data) - static_cast<uint8_t *>(item->data))
                                  : size_t(reinterpret_cast<uintptr_t>(child->data));
        const char *shown = name_text(name, sizeof name, child->get_name(), 48);
        if (mlru_form) {
            message("+ %-48.48s %-14.14s %8.8s %-*.*zu %s", shown, type_text(item), size, POINTER_WIDTH, 1, offset,
                    parent_flags);
        } else {
            message("+ %-48.48s %-14.14s %8.8s %-*.*zu %3u %3u %3u %s", shown, type_text(item), size, POINTER_WIDTH, 1,
                    offset, child->ref_count, child->lock_count, child->fix_count, parent_flags);
        }
        *bytes += child->size;
    }
}

// The entry count covers the items listed at top level, whereas the byte total also takes in the
// children when they are printed.
void m_manager::log_dump(int mode, bool children) {
    uint32_t entries = 0;
    size_t bytes = 0;
    switch (mode) {
        case MM_DUMP_ITEMS:
            message("Items in memory manager %p:", static_cast<void *>(this));
            message("%-50.50s %-14.14s %8.8s %-*.*s Ref Lck Fix Flags", "Name", "Type", "Itemsize", POINTER_WIDTH,
                    POINTER_WIDTH, "Pos/Offs");
            for (uint32_t c = 0; c < CHAIN_COUNT; ++c) {
                for (c_item_t *item = m_chains[c]; item; item = item->chain_next) {
                    // Sub-items sit in the chains like other items. They are left out here because
                    // they appear under their parent when children are asked for.
                    if (item->parent) continue;
                    dump_item_line(item, false, &bytes);
                    ++entries;
                    if (children) dump_children(item, false, &bytes);
                }
            }
            if (entries) message("%u entries, %zu bytes occupied", entries, bytes);
            return;
        case MM_DUMP_MLRU:
            message("Items in memory-LRU for memory manager %p:", static_cast<void *>(this));
            message("%-50.50s %-14.14s %8.8s %-*.*s Flags", "Name", "Type", "Itemsize", POINTER_WIDTH, POINTER_WIDTH,
                    "Pos/Offs");
            for (c_item_t *item = m_mlru_newest; item; item = item->mlru_older) {
                dump_item_line(item, true, &bytes);
                ++entries;
                if (children) dump_children(item, true, &bytes);
            }
            message("Memory LRU contains %u entries, %zu bytes occupied", entries, bytes);
            return;
        case MM_DUMP_BLOCKS:
            message("Blocks in memory manager %p:", static_cast<void *>(this));
            message("%-50.50s %-14.14s %8.8s %-*.*s Ref Lck Fix Flags", "Name", "Type", "Itemsize", POINTER_WIDTH,
                    POINTER_WIDTH, "Pos/Offs");
            for (uint32_t i = 0; i < m_pools.get_count(); ++i) {
                char size[32];
                size_text(size, sizeof size, m_pools[i].size);
                message("---- memory pool %u (memory %p, size %s) ----", i, static_cast<void *>(m_pools[i].start), size);
                // Blocks are followed from the start of the pool through their next links, and
                // those without an owner are passed over.
                for (m_block_t *b = reinterpret_cast<m_block_t *>(m_pools[i].start); b; b = b->next) {
                    if (c_item_t *item = b->owner()) {
                        dump_item_line(item, false, &bytes);
                        ++entries;
                    }
                }
            }
            if (entries) message("%u entries, %zu bytes occupied", entries, bytes);
            return;
        default: error("[mem] Unknown log_dump mode %d", mode);
    }
}

// ---- item memory and children ----

void *m_manager::allocate_item_memory(c_item_t *item, size_t bytes) {
    // A second allocation is reported but still carried out: the old block is given back first, so
    // the item never holds two.
    if (item->has(c_item_t::MEMORY_VALID) || item->data) {
        error("[mem] The item '%s' has already allocated %zu bytes of memory!!!", item->get_name(), item->size);
        free_item_memory(item);
    }
    // The item must not be moved or evicted while its own new block is found.
    item->fix_count++;
    void *data = alloc(bytes, item);
    item->fix_count--;
    // On failure the item is left without data and without MEMORY_VALID, and the fix count is
    // already back to its old value.
    if (!data) return nullptr;
    item->data = data;
    item->size = bytes;
    item->flags |= c_item_t::MEMORY_VALID;
    return data;
}

// The item is marked empty before its block is given back, so it no longer points at the block
// while that is being freed.
void m_manager::free_item_memory(c_item_t *item) {
    item->flags &= ~uint32_t(c_item_t::MEMORY_VALID);
    item->size = 0;
    void *data = item->data;
    item->data = nullptr;
    free(data);
}

// Each attached child holds one reference on its parent, which detach_child gives back. The child
// must not have a parent yet, since its old sibling links are simply overwritten.
void m_manager::attach_child(c_item_t *parent, c_item_t *child) {
    parent->add_ref();
    child->parent = parent;
    child->prev_sibling = nullptr;
    child->next_sibling = parent->first_child;
    if (parent->first_child) parent->first_child->prev_sibling = child;
    parent->first_child = child;
    if (child->has(c_item_t::FORWARDED)) {
        // Fixing a sub-item fixes the item that owns the memory.
        if (parent->has(c_item_t::FORWARDED)) {
            // Copying the parent's pointers keeps forwarding one step deep. If A owns the memory,
            // B is a forwarded child of A and C one of B, then C points straight at A's counters.
            // B has to be attached to A before C is attached to B for this to work.
            child->lock_forward = parent->lock_forward;
            child->fix_forward = parent->fix_forward;
        } else {
            child->lock_forward = &parent->lock_count;
            child->fix_forward = &parent->fix_count;
        }
    }
}

void m_manager::detach_child(c_item_t *child) {
    c_item_t *parent = child->parent;
    if (!parent) return;
    if (child->prev_sibling) child->prev_sibling->next_sibling = child->next_sibling;
    else parent->first_child = child->next_sibling;
    if (child->next_sibling) child->next_sibling->prev_sibling = child->prev_sibling;
    child->prev_sibling = child->next_sibling = nullptr;
    child->parent = nullptr;
    child->lock_forward = child->fix_forward = nullptr;
    // This may be the parent's last reference and destroy it, so it comes after every use of the
    // parent and after the child's links are cleared.
    parent->release_ref();
}

// ---- the memory-LRU ----

void m_manager::mlru_push_newest(c_item_t *item) {
    // The item must not be in the list already. In an empty list it becomes both the newest and
    // the oldest entry.
    item->mlru_older = m_mlru_newest;
    item->mlru_newer = nullptr;
    if (m_mlru_newest) m_mlru_newest->mlru_newer = item;
    else m_mlru_oldest = item;
    m_mlru_newest = item;
}

// Mends the links and both ends of the list but leaves IN_MLRU alone. The item methods that call
// it keep the flag in step.
void m_manager::mlru_unlink(c_item_t *item) {
    if (item->mlru_newer) item->mlru_newer->mlru_older = item->mlru_older;
    else m_mlru_newest = item->mlru_older;
    if (item->mlru_older) item->mlru_older->mlru_newer = item->mlru_newer;
    else m_mlru_oldest = item->mlru_newer;
    item->mlru_newer = item->mlru_older = nullptr;
}

// ---- items ----

uint32_t m_manager::name_hash(const char *name) {
    uint32_t h = 0;
    for (const char *p = name; *p; ++p) {
        // The cast through int8_t sign-extends bytes from 0x80 up, so the hash does not depend on
        // whether char is signed. Adding the high half folds it into the low bits: "ab" gives 97 *
        // 29 + 98 = 2911, and with "c" t is 84518, whose high half is 1, so h becomes 84519.
        const uint32_t t = h * 29u + uint32_t(int32_t(int8_t(*p)));
        h = t + (t >> 16);
    }
    return h;
}

// An item's chain follows from its kind, its PRIVATE flag and its stored hash. None of these may
// change while the item is linked, because chain_unlink works the chain out again.
uint32_t m_manager::chain_of(const c_item_t *item) const {
    if (!item->is_named()) return ANONYMOUS_CHAIN;
    if (item->has(c_item_t::PRIVATE)) return PRIVATE_CHAIN;
    return static_cast<const mm_named_item_t *>(item)->name_hash % NAMED_CHAINS;
}

void m_manager::chain_push(c_item_t *item) {
    c_item_t *&head = m_chains[chain_of(item)];
    item->chain_prev = nullptr;
    item->chain_next = head;
    if (head) head->chain_prev = item;
    head = item;
}

void m_manager::chain_unlink(c_item_t *item) {
    // Only the first item of a chain has no predecessor, and then the head itself must move on.
    // Finding that head calls is_named and may read the hash, so the item has to be unlinked
    // before its destructor runs.
    if (item->chain_prev) item->chain_prev->chain_next = item->chain_next;
    else m_chains[chain_of(item)] = item->chain_next;
    if (item->chain_next) item->chain_next->chain_prev = item->chain_prev;
    item->chain_prev = item->chain_next = nullptr;
}

// Counts by walking every chain, so the cost grows with the number of items. Private, anonymous
// and child items are included.
uint32_t m_manager::get_item_count() const {
    uint32_t n = 0;
    for (c_item_t *chain : m_chains)
        for (c_item_t *item = chain; item; item = item->chain_next) ++n;
    return n;
}

// Sees shared named items only, as private ones live in a chain of their own. No reference is
// added: a caller that keeps the item must take one.
c_item_t *m_manager::find(const char *name) const {
    if (!name) return nullptr;
    const uint32_t h = name_hash(name);
    for (c_item_t *item = m_chains[h % NAMED_CHAINS]; item; item = item->chain_next) {
        const mm_named_item_t *named = static_cast<const mm_named_item_t *>(item);
        // Comparing the stored hash first spares the string comparison for most items that merely
        // share the chain.
        if (named->name_hash == h && strcmp(named->name, name) == 0) return item;
    }
    return nullptr;
}

// The manager keeps the bare pointer, so the loader has to stay alive until it is unregistered.
// The registered mark lives in the loader itself, which therefore can belong to one manager at a
// time.
bool m_manager::register_loader(resource_loader_t *loader) {
    if (loader->registered) {
        error("[mem] Attemp to register a resource loader for second time.");
        return false;
    }
    if (m_loader_count == MAX_LOADERS) {
        error("[mem] Tried to register too many resource loaders at once (already %u of them).", m_loader_count);
        return false;
    }
    m_loaders[m_loader_count++] = loader;
    loader->registered = true;
    return true;
}

void m_manager::unregister_loader(resource_loader_t *loader) {
    if (!loader->registered) {
        error("[mem] Attempt to unregister a resource loader for second time.");
        return;
    }
    for (uint32_t i = 0; i < m_loader_count; ++i) {
        if (m_loaders[i] != loader) continue;
        // Closing the gap keeps the others in order, which matters because guess_type takes the
        // order as priority. Removing index 1 of 4 moves two entries down.
        memmove(m_loaders + i, m_loaders + i + 1, (m_loader_count - i - 1) * sizeof *m_loaders);
        m_loaders[--m_loader_count] = nullptr;
        loader->registered = false;
        return;
    }
    error("[mem] Attempt to unregister an unknown resource loader.");
}

// Asks the loaders from the newest to the oldest, so a later one can override an earlier one. A
// loader that recognizes the name but gives no type is reported, and the search goes on with the
// older ones.
const unit_descriptor_t *m_manager::guess_type(const char *name) {
    const char *extension = extension_of(name);
    for (uint32_t i = m_loader_count; i-- > 0;) {
        resource_loader_t *loader = m_loaders[i];
        if (!loader->detect_resource(name, extension)) continue;
        if (const unit_descriptor_t *d = loader->get_resource_type(name, extension)) return d;
        error("[mem] The resource '%s' type-guess failed.", name);
    }
    error("[mem] Even the fall-back loader refused the resource '%s'!", name);
    return nullptr;
}

// Builds an item in stages and undoes the finished ones if a later stage fails, so the caller gets
// either null or a complete item holding one reference.
c_item_t *m_manager::make_item(bool named, const char *name, uint32_t flags, const unit_descriptor_t *d) {
    mm_item_t *item = nullptr;
    if (named) {
        void *record = m_named_records.alloc();
        mm_named_item_t *n = record ? new (record) mm_named_item_t(name) : nullptr;
        // The constructor cannot return an error. A null name is its sign that the copy of the
        // text could not be allocated.
        if (n && !n->name) {
            n->~mm_named_item_t();
            m_named_records.free(record);
            n = nullptr;
        }
        if (!n) {
            error("[mem] Failed to allocate additional resource '%s'.", name);
            return nullptr;
        }
        item = n;
    } else {
        void *record = m_anonymous_records.alloc();
        if (!record) {
            error("[mem] Failed to allocate additional anonymous resource.");
            return nullptr;
        }
        item = new (record) mm_item_t;
    }
    item->manager = this;
    item->ref_count = 1;
    // Only these three flags are taken from the caller. State bits such as MEMORY_VALID or IN_MLRU
    // must start clear, since they describe things the new item does not have yet.
    item->flags = flags & (c_item_t::DESTROY_IMMEDIATELY | c_item_t::PRIVATE | c_item_t::MLRU_DISALLOWED);

    auto give_back = [&]() {
        if (named) {
            static_cast<mm_named_item_t *>(item)->~mm_named_item_t();
            m_named_records.free(item);
        } else {
            item->~mm_item_t();
            m_anonymous_records.free(item);
        }
    };
    // A descriptor given by the caller wins, and the loaders are asked only without one.
    const unit_descriptor_t *type = d ? d : guess_type(name);
    unit_base_t *unit = type ? unit_system_t::create_unit_in(m_system, *type) : nullptr;
    if (type && !unit) error("[mem] The resource '%s' unit-creation failed.", name);
    // A loader's type that is no resource type cannot load anything.
    if (unit && !unit->is_kind_of(resource_unit_u::unit_descriptor)) {
        error("[mem] The resource '%s' type '%s' is not a resource type.", name, type->class_name->c_str());
        unit->dispose_unowned();
        unit = nullptr;
    }
    if (!unit) {
        give_back();
        return nullptr;
    }
    resource_unit_u *r = static_cast<resource_unit_u *>(unit);
    // The unit is set before bind_item runs and cleared again if binding fails.
    item->unit = r;
    if (!r->bind_item(item)) {
        r->destroy();
        item->unit = nullptr;
        give_back();
        return nullptr;
    }
    // Linking comes last, so a lookup can never return an item that is still half built.
    chain_push(item);
    return item;
}

// The low two bits of type set the caching level: below 2 nothing is loaded, 2 tries to load and
// only warns on failure, 3 makes a failed load fail the call. Types from MM_ANONYMOUS_REF on leave
// a reference with the caller.
c_item_t *m_manager::obtain(int type, const char *name, const unit_descriptor_t *d, uint32_t flags) {
    V_ASSERT(type >= MM_ANONYMOUS && type <= MM_NAMED_LOAD_REF);
    if (!name) name = "";
    const bool anonymous = type == MM_ANONYMOUS || type == MM_ANONYMOUS_REF;
    const int caching = type & 3;
    const bool keep = type >= MM_ANONYMOUS_REF;
    uint32_t effective = flags;
    if (anonymous) effective |= c_item_t::PRIVATE | c_item_t::DESTROY_IMMEDIATELY;

    c_item_t *item = nullptr;
    // A private request skips the lookup and gets an item of its own, even if a shared one has the
    // same name.
    if (!(effective & c_item_t::PRIVATE)) item = find(name);
    if (item) {
        resource_unit_u *u = item->get_unit();
        if (d && u && !unit_system_t::inherits_from(u->get_descriptor(), d)) {
            error("[mem] The resource '%s' type '%s' does not match the expected '%s'!", name, type_text(item),
                  d->class_name ? d->class_name->c_str() : "");
            // Callers cast the item to the class they asked for: the wrong class is
            // never handed out.
            return nullptr;
        }
        // Flags from a later request are added to the shared item and stay there for all its
        // users. They are not taken off when this caller lets go.
        if (effective & c_item_t::DESTROY_IMMEDIATELY) item->flags |= c_item_t::DESTROY_IMMEDIATELY;
        if (flags & c_item_t::MLRU_DISALLOWED) {
            item->flags |= c_item_t::MLRU_DISALLOWED;
            item->mlru_leave();
        }
        item->add_ref();
    } else {
        item = make_item(!anonymous, name, effective | (flags & c_item_t::MLRU_DISALLOWED), d);
        if (!item) return nullptr;
    }

    if (caching >= 2) {
        if (!item->has(c_item_t::MEMORY_VALID)) {
            if (resource_unit_u *u = item->get_unit()) u->load_memory();
        } else if (item->has(c_item_t::IN_MLRU)) {
            // A hit on memory already loaded counts as use and moves the item to the newest end.
            item->touch();
        }
        if (!item->has(c_item_t::MEMORY_VALID)) {
            if (caching == 3) {
                // If this was the only reference, the item goes with it, as it has no memory worth
                // keeping. An item others still hold survives.
                item->release_ref();
                return nullptr;
            }
            warning("[mem] Caching of the resource '%s' failed.", name);
        }
    }
    // The count is lowered directly because release_ref could run the last-reference operation and
    // destroy the very item being returned. Such an item can come back with a count of 0.
    if (!keep) --item->ref_count;
    return item;
}

int m_manager::refresh_resource(const char *name) {
    c_item_t *item = find(name);
    // A name nothing is known by cannot have been refreshed.
    if (!item) return REFRESH_FAILED;
    return item->refresh();
}

// The order matters: the unit lets go of the item before leftover memory is freed, and the item
// leaves its chain while it can still tell which one that is. After the call the pointer is dead.
void m_manager::remove_item(c_item_t *item) {
    item->mlru_leave();
    if (resource_unit_u *u = item->get_unit()) {
        u->unbind_item(item);
        u->destroy();
        item->unit = nullptr;
    }
    // A block must never outlive its owner: memory the unit did not give back goes
    // back here.
    if (item->has(c_item_t::MEMORY_VALID) || item->data) free_item_memory(item);
    if (item->has(c_item_t::ALIAS)) item->set_alias_target(nullptr);
    // Children outlive the item as parentless items. Their forwarding pointers may aim at counters
    // in this record and have to be cleared. No references are released for them, since the count
    // they raised disappears with the record.
    for (c_item_t *child = item->first_child; child;) {
        c_item_t *next = child->next_sibling;
        child->parent = child->prev_sibling = child->next_sibling = nullptr;
        child->lock_forward = child->fix_forward = nullptr;
        child = next;
    }
    item->first_child = nullptr;
    chain_unlink(item);
    // The parent may go with its last reference here; this record is out of every
    // table already.
    if (item->parent) detach_child(item);
    // The kind selects both destructor and pool, and must be asked before the destructor runs.
    if (item->is_named()) {
        static_cast<mm_named_item_t *>(item)->~mm_named_item_t();
        m_named_records.free(item);
    } else {
        static_cast<mm_item_t *>(item)->~mm_item_t();
        m_anonymous_records.free(item);
    }
}

// ---- bulk operations ----

void m_manager::bulk(bulk_t op, int key, const unit_descriptor_t *d) {
    auto matches = [&](c_item_t *item) {
        // An item in the middle of a refresh is BUSY and is left alone, because unloading it would
        // pull its data from under the unit.
        if (item->has(c_item_t::BUSY)) return false;
        if (key != -1 && item->hw_key != key) return false;
        resource_unit_u *u = item->get_unit();
        return !d || (u && unit_system_t::inherits_from(u->get_descriptor(), d));
    };
    for (uint32_t c = 0; c < CHAIN_COUNT; ++c) {
        // Each item looked at is held by a reference, and so is the next one, so that
        // what the action releases cannot take the walk's next item away.
        c_item_t *item = m_chains[c];
        while (item && !matches(item)) item = item->chain_next;
        if (!item) continue;
        item->add_ref();
        while (item) {
            c_item_t *next = item->chain_next;
            while (next && !matches(next)) next = next->chain_next;
            if (next) next->add_ref();
            // The count without the walk's own reference.
            const bool referenced = item->ref_count > 1;
            resource_unit_u *u = item->get_unit();
            switch (op) {
                case HW_FREE_UNREFERENCED:
                    if (item->has(c_item_t::HW_VALID) && !referenced && u) u->hw_unload();
                    break;
                case MEM_FREE_UNREFERENCED:
                    if (item->has(c_item_t::MEMORY_VALID) && !referenced && u) u->unload_memory();
                    break;
                case HW_FREE_ALL:
                    if (item->has(c_item_t::HW_VALID) && !item->has(c_item_t::HW_KEEP) && u) u->hw_unload();
                    break;
                case MEM_FREE_ALL:
                    // Memory of an item that is referenced and also fixed or locked stays, because
                    // someone may be using its address. Without outside references those counts do
                    // not protect it.
                    if (item->has(c_item_t::MEMORY_VALID) && !item->has(c_item_t::MLRU_DISALLOWED) &&
                        ((item->fix_count == 0 && item->lock_count == 0) || !referenced) && u)
                        u->unload_memory();
                    break;
                case REMOVE_UNREFERENCED:
                    // Dropping the walk's reference below removes it: the
                    // last-reference operation destroys an item without memory.
                    break;
            }
            // This can destroy the item under any of the operations: one with no other reference
            // and no memory goes here, even if the action above did nothing. A shared item that
            // still has its memory stays.
            item->release_ref();
            item = next;
        }
    }
}

void m_manager::hw_free_unreferenced(int key, const unit_descriptor_t *d) { bulk(HW_FREE_UNREFERENCED, key, d); }
void m_manager::mem_free_unreferenced(int key, const unit_descriptor_t *d) { bulk(MEM_FREE_UNREFERENCED, key, d); }
void m_manager::hw_free_all(int key, const unit_descriptor_t *d) { bulk(HW_FREE_ALL, key, d); }
void m_manager::mem_free_all(int key, const unit_descriptor_t *d) { bulk(MEM_FREE_ALL, key, d); }
void m_manager::remove_unreferenced(int key, const unit_descriptor_t *d) { bulk(REMOVE_UNREFERENCED, key, d); }

// ---- the item records ----

mm_item_t::~mm_item_t() = default;

// Valid once make_item has set manager, which it does before the unit is created.
m_manager &mm_item_t::owner_manager() const { return *static_cast<m_manager *>(manager); }

const char *mm_item_t::get_name() const { return "anonymous"; }

bool mm_item_t::is_named() const { return false; }

// An item already in the list is unlinked first, so entering again moves it to the newest end
// instead of linking it twice.
void mm_item_t::mlru_enter() {
    if (has(IN_MLRU)) owner_manager().mlru_unlink(this);
    owner_manager().mlru_push_newest(this);
    flags |= IN_MLRU;
}

void mm_item_t::mlru_leave() {
    if (!has(IN_MLRU)) return;
    owner_manager().mlru_unlink(this);
    flags &= ~uint32_t(IN_MLRU);
}

// Unlike mlru_enter, this never adds an item: one outside the list stays outside.
void mm_item_t::touch() {
    if (!has(IN_MLRU)) return;
    owner_manager().mlru_unlink(this);
    owner_manager().mlru_push_newest(this);
}

// A shared item with loaded memory stays in its chain at a count of 0, so the next request for its
// name finds it ready.
void mm_item_t::last_reference_gone() {
    if (has(PRIVATE) || has(DESTROY_IMMEDIATELY) || !has(MEMORY_VALID)) destroy();
}

// Both unloads need the unit and have to come before remove_item, which destroys it. The record is
// back in its pool afterwards, so neither this method nor its caller may touch the item again.
void mm_item_t::destroy() {
    resource_unit_u *u = get_unit();
    if (u && has(HW_VALID)) u->hw_unload();
    if (u && has(MEMORY_VALID)) u->unload_memory();
    owner_manager().remove_item(this);
}

void mm_item_t::set_alias_target(c_item_t *target) {
    // The new target is counted before the old one is let go.
    if (target) target->add_ref();
    // alias_target means something only while ALIAS is set. The old reference is released last,
    // when the item already shows its new state. Setting the same target again takes its count
    // from 1 to 2 and back, never to 0.
    c_item_t *old = has(ALIAS) ? alias_target : nullptr;
    alias_target = target;
    if (target) flags |= ALIAS;
    else flags &= ~uint32_t(ALIAS);
    if (old) old->release_ref();
}

// Follows one step only: if the target is an alias too, that alias is returned.
c_item_t *mm_item_t::resolve() { return has(ALIAS) ? alias_target : this; }

int mm_item_t::refresh() { return REFRESH_ANONYMOUS; }

void mm_item_t::reserved(void *) {}

void mm_item_t::debug_break() { v_debug_break(); }

// Stores the hash with the name, so lookups and chain choice need not compute it again for this
// item.
mm_named_item_t::mm_named_item_t(const char *text) {
    name_hash = m_manager::name_hash(text);
    const size_t n = strlen(text) + 1;
    name = static_cast<char *>(qrncore_system_new_vector(n));
    if (name) memcpy(name, text, n);
}

mm_named_item_t::~mm_named_item_t() {
    if (name) qrncore_system_delete_vector(name);
}

const char *mm_named_item_t::get_name() const { return name ? name : ""; }

bool mm_named_item_t::is_named() const { return true; }

// An alias is answered with its own code and its target is not refreshed. BUSY covers exactly the
// call into the unit and makes bulk operations started meanwhile skip this item.
int mm_named_item_t::refresh() {
    if (has(ALIAS)) return REFRESH_ALIAS;
    resource_unit_u *u = get_unit();
    if (!u) return REFRESH_FAILED;
    flags |= BUSY;
    const int code = u->refresh_item();
    flags &= ~uint32_t(BUSY);
    return code;
}

}  // namespace quarn
