#include "platform/memory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

namespace quarn::platform {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
// The stretch of heap marked for huge pages at the boot (none when none was marked).
uintptr_t g_huge_begin = 0, g_huge_end = 0;
}  // namespace
#endif

bool memory_status(memory_status_t *out) {
    struct sysinfo si {};
    if (sysinfo(&si) != 0) return false;
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    out->total_physical = uint64_t(si.totalram) * unit;
    out->free_physical = uint64_t(si.freeram + si.bufferram) * unit;
    // The address space: the limit on it if one is set, else the 47-bit user space.
    rlimit lim{};
    uint64_t total_virtual = uint64_t(1) << 47;
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) total_virtual = lim.rlim_cur;
    out->total_virtual = total_virtual;
    out->free_virtual = total_virtual;
    return true;
}

void *memory_reserve(size_t bytes) {
    if (bytes == 0) return nullptr;
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void memory_release(void *base, size_t bytes) {
    if (base) munmap(base, bytes);
}

void memory_prefer_huge_pages() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's allocator stands in for the C library's: nothing here reaches it.
    return;
#else
    // Blocks of up to 64 MB come from the heap, which keeps up to 256 MB freed at its
    // top for reuse (more than the run-ahead below, which must stay).
    constexpr size_t AHEAD = size_t(192) << 20, KEEP = size_t(256) << 20;
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, int(KEEP));
    // One block of the run-ahead's size (a boot's heap holds some 120 MB), taken from
    // the heap (never mapped apart) and freed again, leaves the heap grown by it in
    // one stretch: marked for huge pages, it gets them as its pages are first touched,
    // and nothing is touched now. Beyond it the heap grows with small pages.
    mallopt(M_MMAP_MAX, 0);
    void *block = malloc(AHEAD);
    mallopt(M_MMAP_MAX, 65536);
    if (!block) return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(block) + AHEAD) & ~(page - 1);
    if (end > begin && madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE) == 0) {
        g_huge_begin = begin;
        g_huge_end = end;
    }
    free(block);
#endif
}

void memory_give_back() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (g_huge_end > g_huge_begin) {
        madvise(reinterpret_cast<void *>(g_huge_begin), g_huge_end - g_huge_begin, MADV_NOHUGEPAGE);
        g_huge_begin = g_huge_end = 0;
    }
    malloc_trim(0);
#endif
}

}  // namespace quarn::platform
