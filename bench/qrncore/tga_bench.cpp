// Reading a TGA texture as the renderer and the water's sky take it: RGBA with the top
// row first. The reading of today (the walk that a reader asks before it makes room,
// then tga_decompress_rgba straight into a destination that is not cleared) beside
// the peer it replaced (a cleared destination and a cleared buffer of the file's
// pixels, tga_decompress into that, then each pixel converted across), for the
// game's largest texture, plain and run-length encoded: a true texture must load as
// fast. And a run-length file of 2.6 MB whose header claims 8192 x 8192 and whose
// packets end at a 128th of its pixels: refused by the walk, the room never made.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "qrncore/qrnutils/hbmp/tga.h"

namespace {

using bytes_t = std::vector<uint8_t>;

bytes_t header(uint8_t type, uint32_t w, uint32_t h) {
    return {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 32, 0};
}

// 1024 x 512 at 32 bits, bottom row first: plain (range 0) or run-length encoded in
// runs of 8 like texels and literal packets of 8 (range 1).
bytes_t true_texture(bool encoded) {
    const uint32_t w = 1024, h = 512;
    bytes_t f = header(encoded ? 10 : 2, w, h);
    for (uint32_t i = 0; i < w * h; i += 8) {
        const uint8_t v = uint8_t(i * 2654435761u >> 24);
        if (!encoded) {
            for (int k = 0; k < 8; ++k) f.insert(f.end(), {v, uint8_t(v + k), 7, 255});
        } else if ((i / 8) % 2 == 0) {
            f.insert(f.end(), {0x87, v, v, 7, 255});
        } else {
            f.push_back(0x07);
            for (int k = 0; k < 8; ++k) f.insert(f.end(), {v, uint8_t(v + k), 7, 255});
        }
    }
    return f;
}

void bm_read_today(benchmark::State &state) {
    const bytes_t f = true_texture(state.range(0) != 0);
    for (auto _ : state) {
        if (!quarn::tga_holds_pixels(f.data(), f.size())) state.SkipWithError("refused");
        std::unique_ptr<uint8_t[]> rgba(new uint8_t[1024 * 512 * 4]);
        if (!quarn::tga_decompress_rgba(rgba.get(), f.data(), f.size())) state.SkipWithError("refused");
        benchmark::DoNotOptimize(rgba.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 512 * 4);
}
BENCHMARK(bm_read_today)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void bm_read_cleared_peer(benchmark::State &state) {
    const bytes_t f = true_texture(state.range(0) != 0);
    const uint32_t w = 1024, h = 512;
    for (auto _ : state) {
        bytes_t rgba(size_t(w) * h * 4), pixels(size_t(w) * h * 4);
        if (!quarn::tga_decompress(pixels.data(), f.data(), f.size())) state.SkipWithError("refused");
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t *in = &pixels[size_t(h - 1 - y) * w * 4];
            uint8_t *o = &rgba[size_t(y) * w * 4];
            for (uint32_t x = 0; x < w; ++x, in += 4, o += 4) o[0] = in[2], o[1] = in[1], o[2] = in[0], o[3] = in[3];
        }
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 512 * 4);
}
BENCHMARK(bm_read_cleared_peer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void bm_lying_header_refused(benchmark::State &state) {
    bytes_t f = header(10, 8192, 8192);
    while (f.size() < 18 + size_t(8192) * 8192 / 128 * 5) f.insert(f.end(), {0x00, 10, 20, 30, 255});
    for (auto _ : state) {
        if (quarn::tga_holds_pixels(f.data(), f.size())) state.SkipWithError("taken");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}
BENCHMARK(bm_lying_header_refused)->Unit(benchmark::kMicrosecond);

}  // namespace
