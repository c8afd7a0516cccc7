/*
 * Turns texture paths into OpenGL texture names, loading each path at its first request and
 * keeping it in a hash table of entries until release. A path's texels come from an image file or,
 * where a texture object of that name exists, from its pixel block, which lookup uploads again
 * when it changes. Whatever cannot be had is drawn with a small built-in texture, so get and
 * ui_image need no error path. init must succeed before textures are asked for, and end_frame
 * carries changes made late in a frame over to the next lookup. Binds go through the shared
 * gl_state_t, so its record of unit 0 stays true.
 */
#include "outside/gl/gl_textures.h"

#include <cmath>
#include <cstring>

#include "outside/gl/gl_image.h"
#include "outside/gl/gl_mipmaps.h"
#include "outside/gl/glyph_atlas.h"
#include "outside/qrnshared/texobj.h"
#include "qrncore/numerics/crc.h"
#include "qrncore/qrnutils/ufs/file.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/system/host_alloc.h"
#include "qrncore/system/messages.h"

namespace quarn::gl {

namespace {

// Files above this are not read: no texture of the game comes near.
constexpr uint64_t MAX_FILE_BYTES = 64u << 20;  // the refusal's message names it
constexpr uint32_t CHECKER_SIDE = 8;
constexpr uint32_t FALLOFF_SIDE = 32;

bool starts_with(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// The texture object's changed mark, on the texture or on its pixel block.
bool marked_changed(const texobj_u &tex) {
    // Either mark alone is enough, and a texture object without an item or without pixels simply
    // counts as unmarked. upload_texobj clears both marks together.
    const c_item_t *item = tex.get_item();
    const c_item_t *block = tex.pixels.get();
    return (item && item->has(c_item_t::CHANGED)) || (block && block->has(c_item_t::CHANGED));
}

}  // namespace

// Makes a texture with its mip chain from tightly packed RGBA rows and returns its name, or 0 when
// OpenGL gives none. It leaves the texture bound to unit 0. levels_made may be null; load_file
// passes the entry's level count, which apply_settings later clamps the detail to.
GLuint gl_textures_t::make(const uint8_t *rgba, uint32_t width, uint32_t height, bool repeat, int32_t *levels_made) {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name) return 0;
    m_state->bind_texture(0, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The levels below are made here (gl_mipmaps.h): a software rasteriser compiles a
    // generator of its own at its first glGenerateMipmap, and another for sides that
    // are not powers of two, which costs more than the levels themselves. Without the
    // memory for them the texture keeps its one level.
    const int32_t levels = gl_mip_levels(width, height);
    // m_chain is scratch memory shared by the calls: it holds the levels below the first one after
    // another, and the next call overwrites it.
    const int32_t made = levels > 1 && m_chain.set_size(uint32_t(gl_mip_chain_bytes(width, height))) ? levels : 1;
    // The whole chain's store at once: levels given one by one would each get a store
    // of their own, copied into one for the chain at the first draw.
    if (m_storage) glTexStorage2D(GL_TEXTURE_2D, made, GL_RGBA8, GLsizei(width), GLsizei(height));
    // An immutable store refuses glTexImage2D, so its levels are filled with glTexSubImage2D;
    // without such a store each level is defined and filled at once.
    const auto upload = [this](int32_t level, uint32_t w, uint32_t h, const uint8_t *texels) {
        if (m_storage)
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, texels);
        else
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    };
    // Level 0 goes up straight from the caller's texels; only the smaller levels pass through
    // m_chain.
    upload(0, width, height, rgba);
    const uint8_t *above = rgba;
    uint8_t *level = made > 1 ? &m_chain[0] : nullptr;
    for (uint32_t k = 1, w = width, h = height; int32_t(k) < made; ++k) {
        // Each level is made from the one above it, so w and h must still be the upper level's
        // sides here and are reduced only afterwards.
        gl_mip_next(above, w, h, level);
        w = gl_mip_side(w);
        h = gl_mip_side(h);
        upload(int32_t(k), w, h, level);
        above = level;
        // w and h are by now those of the level just written, so this steps over exactly its
        // bytes, four to a texel.
        level += uint64_t(w) * h * 4;
    }
    // The mipmap filter below needs every level up to the maximum to exist. With the default
    // maximum, a mutable texture left at one level would be incomplete and would not sample its
    // texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, made - 1);
    if (levels_made) *levels_made = made;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return name;
}

// Makes the built-in textures and the empty index, and reads the driver's limits. It releases what
// an earlier init made, so it can be called again; the context must be current and the state must
// outlive this object. False means that a built-in texture, the sampler or the index is missing.
bool gl_textures_t::init(gl_state_t *state) {
    release();
    m_state = state;
    const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    // Under the usual decoding of a normal, twice the colour less one, 128, 128, 255 is very
    // nearly (0, 0, 1): a surface without bumps.
    const uint8_t flat[4] = {128, 128, 255, 128};
    uint8_t checker[CHECKER_SIDE * CHECKER_SIDE * 4];
    for (uint32_t y = 0; y < CHECKER_SIDE; ++y)
        for (uint32_t x = 0; x < CHECKER_SIDE; ++x) {
            // Two greys: a scene of missing textures still reads lit and fogged.
            const uint8_t v = ((x / 2 + y / 2) & 1) ? 168 : 104;
            // Halving x and y before adding them makes squares of 2 x 2 texels, four to a side.
            uint8_t *p = checker + (y * CHECKER_SIDE + x) * 4;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    uint8_t falloff[FALLOFF_SIDE * FALLOFF_SIDE * 4];
    for (uint32_t y = 0; y < FALLOFF_SIDE; ++y)
        for (uint32_t x = 0; x < FALLOFF_SIDE; ++x) {
            // Texel centres are mapped to -1..1, so the spot is symmetric about the middle. Column
            // 0 gives 0.5 / 32 * 2 - 1 = -0.96875, and column 31 gives the same with a plus.
            const float dx = (float(x) + 0.5f) / FALLOFF_SIDE * 2.0f - 1.0f;
            const float dy = (float(y) + 0.5f) / FALLOFF_SIDE * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            uint8_t *p = falloff + (y * FALLOFF_SIDE + x) * 4;
            p[0] = p[1] = p[2] = 255;
            // Alpha falls linearly from the centre to nothing at the radius 1. At (15, 15) the
            // distance is about 0.044, which gives 244; at the corner (0, 0) it is about 1.37,
            // which gives 0. The 0.5 rounds to the nearest value.
            p[3] = uint8_t(d >= 1.0f ? 0.0f : (1.0f - d) * 255.0f + 0.5f);
        }
    // Immutable stores (OpenGL 4.2, or the extension) hold a chain in one store.
    m_storage = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    // The limit must be known before a file is loaded: load_file hands it to the image reader. The
    // constant serves where the driver reports nothing usable.
    m_max_side = max_side > 0 ? uint32_t(max_side) : GL_IMAGE_MAX_SIDE;
    m_white = make(white, 1, 1, true);
    m_black = make(black, 1, 1, true);
    m_flat_normal = make(flat, 1, 1, true);
    m_checker = make(checker, CHECKER_SIDE, CHECKER_SIDE, true);
    // This one clamps where the others repeat, so that the spot does not come back beyond its
    // edge.
    m_falloff = make(falloff, FALLOFF_SIDE, FALLOFF_SIDE, false);
    // A sampler bound to a unit overrides the filters and wrapping of the texture there, so a
    // texture made to repeat can be drawn clamped without being changed.
    glGenSamplers(1, &m_ui_sampler);
    if (m_ui_sampler) {
        glSamplerParameteri(m_ui_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(m_ui_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(m_ui_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(m_ui_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // A maximum of 1 makes apply_settings leave anisotropy alone, which is how the setting is
    // switched off.
    m_max_anisotropy = 1.0f;
    // A software rasteriser filters anisotropically at many times the cost of a
    // trilinear fetch, every pixel, on the processor: a frame would take seconds for a
    // sharpness few would see. There the setting does nothing.
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    const bool software = renderer && (strstr(renderer, "llvmpipe") || strstr(renderer, "softpipe") ||
                                       strstr(renderer, "swrast") || strstr(renderer, "SWR"));
    if (software) {
        if (!m_software_told) message("[gl] '%s' draws in software: anisotropic filtering is off", renderer);
        m_software_told = true;
    } else if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
               epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_max_anisotropy);
    }
    // The count must be a power of two, because find and add use count - 1 as a mask; add keeps it
    // so by doubling. A slot of -1 is empty.
    if (!m_index.set_size(64)) return false;
    for (int32_t &i : m_index) i = -1;
    return m_white && m_black && m_flat_normal && m_checker && m_falloff && m_ui_sampler;
}

void gl_textures_t::release() {
    // Entries that failed to load hold m_checker's name without owning it; the owned test keeps it
    // from being deleted through them.
    for (entry_t &e : m_entries)
        if (e.owned && e.name) glDeleteTextures(1, &e.name);
    m_entries.clear();
    m_index.clear();
    for (GLuint *t : {&m_white, &m_black, &m_checker, &m_flat_normal, &m_falloff}) {
        if (*t) glDeleteTextures(1, t);
        *t = 0;
    }
    if (m_ui_sampler) glDeleteSamplers(1, &m_ui_sampler);
    m_ui_sampler = 0;
    m_chain.clear();
    m_chain.shrink();
}

// Picks a texture by the sampler's role for a draw that names no texture. The prefixes let
// numbered samplers share one, so "normal_sampler2" gets the flat normal. White is the default
// because it leaves a product unchanged.
GLuint gl_textures_t::stand_in(const char *sampler) const {
    if (!sampler) return m_white;
    if (starts_with(sampler, "normal_sampler")) return m_flat_normal;
    if (strcmp(sampler, "attenuation") == 0) return m_falloff;
    if (starts_with(sampler, "reflection_sampler") || starts_with(sampler, "fresnel_sampler") ||
        strcmp(sampler, "normcube") == 0)
        return m_black;
    return m_white;
}

// Probes from the hash's slot onward, wrapping at the end, until the path or an empty slot turns
// up. The loop ends only because add leaves at least half the slots empty; callers rule out an
// empty index first. Equal hashes of different paths are told apart by the string.
gl_textures_t::entry_t *gl_textures_t::find(const char *path, uint32_t hash) {
    const uint32_t mask = m_index.get_count() - 1;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const int32_t k = m_index[i];
        if (k < 0) return nullptr;
        entry_t &e = m_entries[uint32_t(k)];
        if (e.hash == hash && e.path == path) return &e;
    }
}

// Appends an entry for a path that find did not have; it does not look for duplicates itself. Null
// means no memory, and the entries already there can still be found.
gl_textures_t::entry_t *gl_textures_t::add(const char *path, uint32_t hash) {
    // The index stays at most half full, so that probes end soon.
    if ((m_entries.get_count() + 1) * 2 > m_index.get_count()) {
        // With 64 slots, the 32nd entry still fits (64 is not above 64) and the 33rd doubles the
        // index to 128. The slots depend on the mask, so every entry is placed anew in the larger
        // table before it replaces the old one.
        array_dyn_t<int32_t> bigger;
        if (!bigger.set_size(m_index.get_count() * 2)) return nullptr;
        for (int32_t &i : bigger) i = -1;
        const uint32_t mask = bigger.get_count() - 1;
        for (uint32_t k = 0; k < m_entries.get_count(); ++k) {
            uint32_t i = m_entries[k].hash & mask;
            while (bigger[i] >= 0) i = (i + 1) & mask;
            bigger[i] = int32_t(k);
        }
        m_index = static_cast<array_dyn_t<int32_t> &&>(bigger);
    }
    entry_t *e = m_entries.append(entry_t());
    if (!e) return nullptr;
    e->path = path;
    e->hash = hash;
    const uint32_t mask = m_index.get_count() - 1;
    uint32_t i = hash & mask;
    while (m_index[i] >= 0) i = (i + 1) & mask;
    // The index holds positions rather than pointers, so it stays valid when m_entries moves as it
    // grows. Pointers to entries do not, and should not be kept across an add.
    m_index[i] = int32_t(m_entries.get_count() - 1);
    return e;
}

GLuint gl_textures_t::get(const char *path, const char *sampler) { return lookup(path, sampler, false); }

// Asks for the texture whole: its full-size level is used whatever the detail setting says.
GLuint gl_textures_t::ui_image(const char *path, const char *sampler) { return lookup(path, sampler, true); }

GLuint gl_textures_t::lookup(const char *path, const char *sampler, bool whole) {
    if (!path || !*path || m_index.is_empty()) return stand_in(sampler);
    const uint32_t hash = crc32(path, strlen(path));
    entry_t *e = find(path, hash);
    if (!e) {
        e = add(path, hash);
        if (!e) return m_checker;
        e->whole = whole;  // before the load applies the settings
        mstring_dyn_t why;
        if (!r_texobj_find(path) && !load_file(*e, why)) {
            warning("[gl] The texture '%s' %s: it is drawn as a checker", path, why.c_str());
            // The failure is remembered in the entry, so the file is not tried again at each draw.
            // The name is borrowed: owned stays false.
            e->name = m_checker;
        }
    } else if (whole && !e->whole) {
        // This goes one way: once a path was asked for whole, it stays at full size for its other
        // users too.
        e->whole = true;
        apply_settings(*e);
    }
    // A texture object's texels, uploaded when they changed (also one that came to be
    // after its name was first asked for).
    if (texobj_u *tex = r_texobj_find(path))
        if (!e->texobj || e->stale || tex->pixels.get() != e->block || marked_changed(*tex)) upload_texobj(*e);
    return e->name ? e->name : m_checker;
}

// Returns the atlas's texture, or 0 when its glyphs cannot be drawn. A failed load leaves an entry
// without a name, so later calls return 0 without reading the file again.
GLuint gl_textures_t::glyph_atlas(const glyph_atlas_t &atlas) {
    const char *path = atlas.texture_path();
    if (!path || !*path || m_index.is_empty()) return 0;
    const uint32_t hash = crc32(path, strlen(path));
    entry_t *e = find(path, hash);
    if (!e) {
        e = add(path, hash);
        if (!e) return 0;
        mstring_dyn_t why;
        if (!load_file(*e, why, false, &atlas) && !why.is_empty())
            warning("[gl] The glyph atlas '%s' %s: its glyphs are not drawn", path, why.c_str());
        if (e->name) {
            // From here on apply_settings passes this entry by, so the detail setting cannot blur
            // the glyphs.
            e->fixed = true;
            const uint32_t top = uint32_t(e->levels - 1);
            m_state->bind_texture(0, e->name);
            // load_file has already applied the detail setting, before fixed was set, so the base
            // level is put back to 0. The maximum is the smaller of what exists and what the atlas
            // allows: with 9 levels and a limit of 3 it is 3.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(top < atlas.max_mip_level() ? top : atlas.max_mip_level()));
        }
    }
    return e->fixed ? e->name : 0;
}

// Reads, decodes and uploads the entry's file. On false, why holds the end of a sentence that
// begins with the path, or is empty when the atlas has already reported the refusal; the entry
// then has no texture of its own.
bool gl_textures_t::load_file(entry_t &e, mstring_t &why, bool repeat, const glyph_atlas_t *atlas) {
    const char *path = e.path.c_str();
    why.copy("");
    const auto refused = [&why](const char *reason) {
        why.copy(reason);
        return false;
    };
    if (!fs_file_exists(path, FS_REALM_VIRTUAL)) return refused("is not in the game's data");
    auto_ptr_t<file_t> f = fs_open(path, FS_REALM_VIRTUAL);
    if (!f) return refused("does not open");
    const uint64_t size = f->size();
    if (size == 0) return refused("is empty");
    if (size > MAX_FILE_BYTES) return refused("is larger than the 64 MiB a texture file may have");
    // Exactly the file's bytes, not cleared: the read writes every one.
    host_buffer_t bytes{size_t(size)};
    if (!bytes.data) return refused("has no memory to be read into");
    // The size fits 32 bits because larger files were refused above.
    if (!f->block_read(bytes.data, uint32_t(size), 0)) return refused("cannot be read");
    gl_image_t image;
    const char *reason = "";
    if (!gl_image_read(bytes.data, size_t(size), &image, &reason, m_max_side)) {
        why.printf("does not read (%s)", reason);
        return false;
    }
    if (atlas && !atlas->check_texture(image.width, image.height)) return false;  // told by the atlas
    e.name = make(image.rgba.get_data(), image.width, image.height, repeat, &e.levels);
    if (!e.name) return refused("has no texture object");
    // Ownership and the level count must be set before apply_settings, which skips entries that
    // are not owned and clamps the detail to the levels.
    e.owned = true;
    apply_settings(e);
    return true;
}

// Uploads the pixel block of the entry's texture object, with the filters and wrapping its flags
// ask for. When it returns false before a texture is made, the entry keeps the name it had.
bool gl_textures_t::upload_texobj(entry_t &e) {
    texobj_u *tex = r_texobj_find(e.path.c_str());
    c_item_t *block = tex ? tex->pixels.get() : nullptr;
    // Remembered before the block is checked, so that lookup can tell a replaced block from the
    // one last looked at.
    e.block = block;
    e.stale = false;
    // The upload takes the texels: a mark set after it, in this frame still, is new
    // texels that the frame's end must not lose (end_frame).
    if (tex && tex->get_item()) tex->get_item()->flags &= ~uint32_t(c_item_t::CHANGED);
    if (block) block->flags &= ~uint32_t(c_item_t::CHANGED);
    if (!block || !block->data || block->size < R_PIXEL_BLOCK_HEADER) return false;
    hbmp_t header;
    memcpy(&header, block->data, sizeof header);
    const uint32_t w = header.width, h = header.height;
    const int32_t levels = header.mip_levels > 0 ? header.mip_levels : 1;
    GLenum format = 0;
    switch (header.type) {
    case HBMP_RGBA: format = GL_RGBA; break;
    case HBMP_RGB: format = GL_RGB; break;
    case HBMP_BGRA: format = GL_BGRA; break;
    case HBMP_BGR: format = GL_BGR; break;
    case HBMP_GREY: format = GL_RED; break;
    default: break;
    }
    // The block's own size bounds what is read, whatever its header says.
    if (!format || w == 0 || h == 0 ||
        hbmp_mem_size(w, h, levels, header.type) > block->size - R_PIXEL_BLOCK_HEADER) {
        warning("[gl] The texture object '%s' holds no texels this renderer reads", e.path.c_str());
        return false;
    }
    if (e.owned && !e.texobj) {
        // A file's texture may have an immutable store: the texture object's levels
        // go into a texture of their own.
        glDeleteTextures(1, &e.name);
        e.owned = false;
    }
    // The name here is 0, the deleted file texture's or the borrowed checker's, so it is
    // overwritten and not deleted. A texture object's own name is kept for its later uploads.
    if (!e.owned) {
        e.name = 0;
        glGenTextures(1, &e.name);
        if (!e.name) {
            e.name = m_checker;
            return false;
        }
        e.owned = true;
    }
    e.texobj = true;
    e.levels = levels;
    m_state->bind_texture(0, e.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t *texels = static_cast<const uint8_t *>(block->data) + R_PIXEL_BLOCK_HEADER;
    uint32_t lw = w, lh = h;
    for (int32_t level = 0; level < levels; ++level) {
        // The store stays mutable, so a later block may have another size or format under the same
        // name.
        glTexImage2D(GL_TEXTURE_2D, level, format == GL_RED ? GL_R8 : GL_RGBA8, GLsizei(lw), GLsizei(lh), 0, format,
                     GL_UNSIGNED_BYTE, texels);
        texels += hbmp_mem_size(lw, lh, 1, header.type);
        // Sides halve, rounding down, and stop at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        // The block must hold its levels in this order without gaps.
        lw = lw > 1 ? lw / 2 : 1;
        lh = lh > 1 ? lh / 2 : 1;
    }
    const uint32_t flags = tex->desc.flags;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    const bool linear = (flags & R_TEXTURE_LINEAR) != 0;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    levels > 1 ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                               : (linear ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = (flags & R_TEXTURE_REPEAT) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (format == GL_RED) {
        // A one-channel texture would otherwise sample as red; this spreads the value over red,
        // green and blue with full alpha.
        const GLint grey[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, grey);
    }
    return true;
}

// Sets the detail and anisotropy on one entry. Entries that are not owned are skipped because
// their name may be the shared checker, which would change for everyone.
void gl_textures_t::apply_settings(const entry_t &e) {
    if (!e.owned || !e.name || e.fixed) return;
    m_state->bind_texture(0, e.name);
    // Texture objects carry the levels their maker wants drawn.
    const int32_t detail = e.whole ? 0 : m_detail;
    // Detail is the number of large levels to skip. It is held to the last level: with 4 levels a
    // detail of 5 gives base level 3, and a texture of one level keeps it.
    if (!e.texobj) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, detail < e.levels ? detail : e.levels - 1);
    // The setting runs from 0, no anisotropy, to 1, the driver's maximum: with a maximum of 16, a
    // setting of 0.5 gives 8.5.
    if (m_max_anisotropy > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f + m_anisotropy * (m_max_anisotropy - 1.0f));
}

// Applies changed settings to the textures already loaded; later ones pick them up in load_file.
void gl_textures_t::settings(int32_t detail, float anisotropy) {
    if (detail == m_detail && anisotropy == m_anisotropy) return;
    m_detail = detail;
    m_anisotropy = anisotropy;
    for (const entry_t &e : m_entries) apply_settings(e);
}

// Notes texture objects that were marked after their last upload, so that the next lookup uploads
// them even if the marks are cleared in between. It has to run before such a clearing.
void gl_textures_t::end_frame() {
    for (entry_t &e : m_entries) {
        if (!e.texobj) continue;
        const texobj_u *tex = r_texobj_find(e.path.c_str());
        if (tex && marked_changed(*tex)) e.stale = true;
    }
}

}  // namespace quarn::gl
