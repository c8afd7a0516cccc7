#pragma once
// The host's allocation functions. The core owns no memory policy: the host hands it
// four functions at start and every allocation of the library, and of code built on
// it, goes through them. Until the host starts the library they are the C runtime's.
#include <cstddef>
#include <cstdint>

#include "qrncore/api.h"

namespace quarn {

using host_new_t = void *(*)(size_t bytes);
using host_delete_t = void (*)(void *memory);

extern "C" {
QRNCORE_API extern host_new_t qrncore_system_new;
QRNCORE_API extern host_new_t qrncore_system_new_vector;
QRNCORE_API extern host_delete_t qrncore_system_delete;
QRNCORE_API extern host_delete_t qrncore_system_delete_vector;
}

// A block from the host's vector allocation, given back when it goes out of scope.
// data is null when the host had no memory for it.
struct host_buffer_t {
    explicit host_buffer_t(size_t bytes) : data(static_cast<uint8_t *>(qrncore_system_new_vector(bytes))) {}
    ~host_buffer_t() {
        if (data) qrncore_system_delete_vector(data);
    }
    host_buffer_t(const host_buffer_t &) = delete;
    host_buffer_t &operator=(const host_buffer_t &) = delete;

    char *chars() { return reinterpret_cast<char *>(data); }

    uint8_t *data;
};

}  // namespace quarn
