#pragma once
// A bound for readers of PNG files: whether a file's compressed image data can hold
// the rows its header claims. Decoding (libpng) finds every other fault; this one a
// reader must find before it makes room for the pixels, or a small file claiming a
// large image costs the room for all of them.
#include <cstddef>

#include "qrncore/api.h"

namespace quarn {

// True when the bytes begin with a PNG signature and an IHDR chunk, and the data of
// their IDAT chunks (as far as the bytes hold them), unpacked at deflate's largest
// ratio (1032 bytes of one), comes to at least the rows the header claims: width x
// height samples of its bit depth and colour type, filter bytes left out. A file that
// passes may still be damaged; one that fails cannot be whole.
QRNCORE_API bool png_data_may_hold_rows(const void *png, size_t size);

}  // namespace quarn
