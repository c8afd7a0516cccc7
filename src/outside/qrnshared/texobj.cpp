/*
 * Keeps a list of the texture objects currently bound to items, and creates and looks them up.
 * Binding enters an object in the list and unbinding takes it out, so the search by name, the
 * count and the clearing of change flags cover bound objects only. Creation obtains the item from
 * the memory manager and returns it with a reference the caller must release; pixels are attached
 * in a separate step.
 */
#include "outside/qrnshared/texobj.h"

#include <cstring>

#include "outside/qrnshared/qrnshared.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/system/messages.h"

namespace quarn {

QRN_UNIT_DEFINE(texobj_u, "texobj");

namespace {

// The texture objects bound to items.
array_dyn_t<texobj_u *> *live = nullptr;

}  // namespace

bool texobj_u::bind_item(c_item_t *item) {
    if (!resource_unit_u::bind_item(item)) return false;
    if (!live) live = new array_dyn_t<texobj_u *>;
    if (!live || !live->append(this)) {
        error("[gfx] No memory to keep the texture object '%s'", item->get_name());
        // The base has already recorded the item, so refusing it means undoing that too.
        resource_unit_u::unbind_item(item);
        return false;
    }
    return true;
}

void texobj_u::unbind_item(c_item_t *item) {
    // This has to precede the base's unbinding, which clears the item compared here.
    if (item == get_item()) pixels.release();
    if (live) {
        for (uint32_t i = 0; i < live->get_count(); ++i)
            if ((*live)[i] == this) {
                live->remove(i);
                break;
            }
        // The list goes with its last entry; the next bind_item makes a new one.
        if (live->is_empty()) {
            delete live;
            live = nullptr;
        }
    }
    resource_unit_u::unbind_item(item);
}

// The sizes are narrowed to 16 bits: a width of 65535 fits, 65536 would be stored as 0. The header
// keeps the absolute address of the pixels, so it must be updated if the block moves.
uint8_t *r_pixel_block_header(void *memory, uint32_t width, uint32_t height, uint32_t levels, hbmp_type_t type) {
    uint8_t *bytes = static_cast<uint8_t *>(memory);
    hbmp_t header;
    header.width = uint16_t(width);
    header.height = uint16_t(height);
    header.mip_levels = int16_t(levels);
    header.type = type;
    header.pixels = bytes + R_PIXEL_BLOCK_HEADER;
    memset(bytes, 0, R_PIXEL_BLOCK_HEADER);
    memcpy(bytes, &header, sizeof header);
    return bytes + R_PIXEL_BLOCK_HEADER;
}

c_item_t *r_texobj_create(const char *name, const r_texture_desc_t &desc) {
    if (!name || !*name) {
        error("[gfx] A texture object needs a name");
        return nullptr;
    }
    const kernel_links_t &k = qrnshared_kernel();
    if (!k.mm_obtain_resource) {
        error("[gfx] No memory manager to make the texture object '%s' in", name);
        return nullptr;
    }
    c_item_t *item = k.mm_obtain_resource(QS_MM_NAMED_REF, name, &texobj_u::unit_descriptor, 0);
    texobj_u *tex = r_texobj_of(item);
    if (!tex) {
        error("[gfx] The texture object '%s' could not be made", name);
        // The item may exist with a unit of another class; its reference is given back here.
        if (item) item->release_ref();
        return nullptr;
    }
    tex->desc = desc;
    return item;
}

bool r_texobj_attach(c_item_t *texture, c_item_t *pixels) {
    texobj_u *tex = r_texobj_of(texture);
    if (!tex) return false;
    tex->pixels = pixels;
    return true;
}

texobj_u *r_texobj_of(const c_item_t *texture) {
    resource_unit_u *unit = texture ? texture->get_unit() : nullptr;
    return unit && unit->is_kind_of(texobj_u::unit_descriptor) ? static_cast<texobj_u *>(unit) : nullptr;
}

texobj_u *r_texobj_find(const char *name) {
    if (!live || !name) return nullptr;
    for (texobj_u *tex : *live) {
        const c_item_t *item = tex->get_item();
        if (item && item->is_named() && strcmp(item->get_name(), name) == 0) return tex;
    }
    return nullptr;
}

// Afterwards a set CHANGED flag on a texture or its pixels means a change made since this call.
void r_texobj_take_changes() {
    if (!live) return;
    for (texobj_u *tex : *live) {
        if (c_item_t *item = tex->get_item()) item->flags &= ~uint32_t(c_item_t::CHANGED);
        if (tex->pixels) tex->pixels->flags &= ~uint32_t(c_item_t::CHANGED);
    }
}

uint32_t r_texobj_count() { return live ? live->get_count() : 0; }

}  // namespace quarn
