#include "game/visuals/shaders/sky_reflection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "kernel/memory/m_server.h"
#include "outside/qrnshared/texobj.h"
#include "qrncore/qrnutils/hbmp/hbmp_tool.h"
#include "qrncore/qrnutils/hbmp/tga.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// The clear sky's haze near the horizon: what the water mirrors before a sky is given.
constexpr uint8_t PLAIN_SKY[4] = {0x9a, 0xaa, 0xcc, 0xff};
// Sky images are made by the game's texture generator, 1024 x 512; far larger files
// are no sky, nor sides past the largest the renderer takes.
constexpr uint64_t MAX_FILE_BYTES = 64u << 20;
constexpr uint32_t MAX_SIDE = 4096;

// The mean of each channel over the block of src (w x h, RGBA) that starts at (x0, y0)
// and is n a side, cut at the image's edges.
void block_mean(const uint8_t *src, uint32_t w, uint32_t h, uint32_t x0, uint32_t y0, uint32_t n, uint8_t *out) {
    uint32_t sum[4] = {0, 0, 0, 0}, count = 0;
    for (uint32_t y = y0; y < std::min(h, y0 + n); ++y)
        for (uint32_t x = x0; x < std::min(w, x0 + n); ++x, ++count)
            for (int c = 0; c < 4; ++c) sum[c] += src[(y * w + x) * 4 + c];
    for (int c = 0; c < 4; ++c) out[c] = uint8_t((sum[c] + count / 2) / std::max(count, 1u));
}

// src (w x h) made n times smaller a side into dst.
void shrink(const uint8_t *src, uint32_t w, uint32_t h, uint32_t n, uint8_t *dst) {
    const uint32_t dw = std::max(1u, w / n), dh = std::max(1u, h / n);
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x) block_mean(src, w, h, x * n, y * n, n, dst + (y * dw + x) * 4);
}

}  // namespace

sky_reflection_t::sky_reflection_t(const char *texture_name) {
    r_texture_desc_t desc;
    desc.width = desc.height = 1;
    desc.format = HBMP_RGBA;
    desc.flags = R_TEXTURE_MIPMAPS | R_TEXTURE_LINEAR | R_TEXTURE_REPEAT;
    c_item_t *texture = r_texobj_create(texture_name, desc);
    if (!texture) return;
    m_texture = texture;
    texture->release_ref();
    set_texels(PLAIN_SKY, 1, 1);
}

sky_reflection_t::~sky_reflection_t() {
    if (texobj_u *tex = r_texobj_of(m_texture.get()))
        if (tex->pixels.get() == m_pixels.get()) r_texobj_attach(m_texture.get(), nullptr);
    m_texture.release();
    if (m_pixels.get()) m_pixels->unlock();
    m_pixels.release();
}

bool sky_reflection_t::set_texels(const uint8_t *rgba, uint32_t width, uint32_t height) {
    texobj_u *tex = r_texobj_of(m_texture.get());
    if (!tex || !rgba || width == 0 || height == 0) return false;
    const uint32_t w = std::max(1u, width / SHRINK), h = std::max(1u, height / SHRINK);
    const uint32_t levels = hbmp_mip_count(w, h);
    const size_t pixels = hbmp_pixel_count(w, h, int32_t(levels));
    c_item_t *block = mm_obtain_resource(MM_ANONYMOUS_REF, "", &plain_u::unit_descriptor, c_item_t::MLRU_DISALLOWED);
    if (!block) {
        error("[game] No pixel block for the sky the water mirrors");
        return false;
    }
    c_item_ptr_t held(block);
    block->release_ref();  // the holder counts it now
    uint8_t *memory = static_cast<uint8_t *>(block->lock_entry(R_PIXEL_BLOCK_HEADER + 4 * pixels));
    if (!memory) {
        error("[game] No memory for the sky the water mirrors (%u x %u texels)", w, h);
        return false;
    }
    uint8_t *level = r_pixel_block_header(memory, w, h, levels, HBMP_RGBA);

    shrink(rgba, width, height, width < SHRINK || height < SHRINK ? 1 : SHRINK, level);
    for (uint32_t l = 1, lw = w, lh = h; l < levels; ++l) {
        uint8_t *next = level + size_t(lw) * lh * 4;
        shrink(level, lw, lh, 2, next);
        level = next;
        lw = std::max(1u, lw / 2);
        lh = std::max(1u, lh / 2);
    }

    tex->desc.width = w;
    tex->desc.height = h;
    tex->desc.mip_count = levels;
    if (m_pixels.get()) m_pixels->unlock();
    m_pixels = held.get();
    if (!r_texobj_attach(m_texture.get(), m_pixels.get())) return false;
    m_texture->flags |= c_item_t::CHANGED;
    m_pixels->flags |= c_item_t::CHANGED;
    return true;
}

namespace {

// A TGA of the virtual tree as RGBA texels, top row first; null (logged, naming what
// for) when it does not read or is no sky-sized image.
std::unique_ptr<uint8_t[]> read_image(const char *path, const char *what, uint32_t &w, uint32_t &h) {
    if (!path || !*path || !fs_file_exists(path, FS_REALM_VIRTUAL)) {
        error("[game] The %s '%s' for the water to mirror is not in the game's data", what, path ? path : "");
        return nullptr;
    }
    auto_ptr_t<file_t> file = fs_open(path, FS_REALM_VIRTUAL);
    const uint64_t size = file ? file->size() : 0;
    std::vector<uint8_t> bytes(size > 0 && size <= MAX_FILE_BYTES ? size_t(size) : 0);
    tga_header_t header;
    if (bytes.empty() || !file->block_read(bytes.data(), uint32_t(size), 0) ||
        !tga_read_header(&header, bytes.data(), bytes.size())) {
        error("[game] The %s '%s' for the water to mirror does not read", what, path);
        return nullptr;
    }
    w = tga_x_size(header);
    h = tga_y_size(header);
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) {
        error("[game] The %s '%s' for the water to mirror is %u x %u pixels: a side must be 1 to %u", what, path, w,
              h, MAX_SIDE);
        return nullptr;
    }
    // Room is made only for pixels the file holds, and not cleared: the reader writes
    // every byte.
    std::unique_ptr<uint8_t[]> rgba;
    if (tga_holds_pixels(bytes.data(), bytes.size())) rgba.reset(new (std::nothrow) uint8_t[size_t(w) * h * 4]);
    if (!rgba || !tga_decompress_rgba(rgba.get(), bytes.data(), bytes.size())) {
        error("[game] The %s '%s' for the water to mirror does not read", what, path);
        return nullptr;
    }
    return rgba;
}

// The deck (dw x dh) laid over the sky (w x h, laid out by direction) as the sky's
// program draws it at no offset (fw_sky_clouds): each texel's direction meets the
// deck at (d.x, d.z) / (3 max(d.y, 0) + 1) widths from its middle, the deck's texel
// there (it tiles) covering the sky by its alpha times the sky's.
void lay_clouds(uint8_t *sky, uint32_t w, uint32_t h, const uint8_t *deck, uint32_t dw, uint32_t dh) {
    constexpr float PI = 3.14159265f;
    for (uint32_t y = 0; y < h; ++y) {
        const float theta = (float(y) + 0.5f) / float(h) * PI;
        const float s = std::sin(theta), c = std::cos(theta), k = 1.0f / (3.0f * std::max(c, 0.0f) + 1.0f);
        for (uint32_t x = 0; x < w; ++x) {
            const float phi = (float(x) + 0.5f) / float(w) * 2.0f * PI;
            const float u = 0.5f + s * std::cos(phi) * k, v = 0.5f - s * std::sin(phi) * k * float(dw) / float(dh);
            const uint32_t dx = uint32_t(int64_t(std::floor(u * float(dw))) & int64_t(dw - 1));
            const uint32_t dy = uint32_t(int64_t(std::floor(v * float(dh))) & int64_t(dh - 1));
            const uint8_t *cloud = deck + (size_t(dy) * dw + dx) * 4;
            uint8_t *texel = sky + (size_t(y) * w + x) * 4;
            const float cover = float(texel[3]) * float(cloud[3]) / (255.0f * 255.0f);
            for (int i = 0; i < 3; ++i)
                texel[i] = uint8_t(std::lround(float(texel[i]) + (float(cloud[i]) - float(texel[i])) * cover));
            texel[3] = 255;
        }
    }
}

bool is_power_of_two(uint32_t n) { return n && (n & (n - 1)) == 0; }

}  // namespace

bool sky_reflection_t::set_image(const char *path, const char *clouds) {
    uint32_t w = 0, h = 0;
    std::unique_ptr<uint8_t[]> sky = read_image(path, "sky", w, h);
    if (!sky) return false;
    uint32_t dw = 0, dh = 0;
    std::unique_ptr<uint8_t[]> deck = clouds ? read_image(clouds, "cloud deck", dw, dh) : nullptr;
    // The deck tiles by masking its texel indices.
    if (deck && (!is_power_of_two(dw) || !is_power_of_two(dh))) {
        error("[game] The cloud deck '%s' for the water to mirror is %u x %u pixels: its sides must be powers of two",
              clouds, dw, dh);
        deck.reset();
    }
    if (deck) lay_clouds(sky.get(), w, h, deck.get(), dw, dh);
    return set_texels(sky.get(), w, h);
}

}  // namespace quarn
