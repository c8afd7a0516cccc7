#pragma once
// Memory status of the machine and reserved address ranges for the engine's pools.
#include <cstddef>
#include <cstdint>

#include "platform/api.h"

namespace quarn::platform {

struct memory_status_t {
    uint64_t total_physical;
    uint64_t free_physical;
    uint64_t total_virtual;  // the address space a process may use
    uint64_t free_virtual;
};

// Fills the status; false (and the output untouched) when the system does not answer.
QRN_PLATFORM_API bool memory_status(memory_status_t *out);

// Reserves and commits a zero-filled, page-aligned range; null on failure.
QRN_PLATFORM_API void *memory_reserve(size_t bytes);
// Returns a range obtained from memory_reserve.
QRN_PLATFORM_API void memory_release(void *base, size_t bytes);

// Sets the C library's allocator to back the main thread's blocks with huge pages
// where the system gives them on request (transparent huge pages, "always" or
// "madvise"), to keep freed blocks for reuse and to take large blocks from its heap.
// Fresh memory is dear: a boot touches some 130 MB (textures decoded and stored, the
// grass's vertices, the driver's own stores), and page by page that is some 33 000
// faults, a third of the boot's time. Called first thing in main, before anything
// large is allocated; a system without huge pages keeps its usual pages.
QRN_PLATFORM_API void memory_prefer_huge_pages();

// Hands the allocator's free pages back to the system, wherever they lie in its heap:
// what a scene freed when the next one replaced it would otherwise stay resident
// between live blocks, where no trim of the heap's top reaches it. It walks the whole
// heap and breaks huge pages up, so it is for the end of a load, never for a frame.
// The first call also takes the huge-page mark off the boot's stretch: a huge page
// stays resident whole while any of it is in use, and past the boot the heap's holes
// cost more memory than its faults cost time.
QRN_PLATFORM_API void memory_give_back();

}  // namespace quarn::platform
