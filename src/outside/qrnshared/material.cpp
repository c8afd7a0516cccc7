/*
 * Turns a material's definition file into a material_t and gives it the pass it is drawn with.
 * material_u::load_memory reads and parses the file, stores a pointer to the result in the item's
 * memory, adds the material to the loaded list and calls material_set_up, which asks the effect
 * for the pass. material_of and material_pass read that pointer back. Loading and unloading must
 * keep the list in step, since material_set_up_all walks it. A material whose pass can not be made
 * still loads, with a null pass.
 */
#include "outside/qrnshared/material.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "outside/qrnshared/def_pool.h"
#include "outside/qrnshared/effect_registry.h"
#include "outside/qrnshared/qrnshared.h"
#include "qrncore/system/messages.h"

namespace quarn {

QRN_UNIT_DEFINE(material_u, "material");

namespace {

// Every loaded material, so that a change of render path reaches their passes.
array_dyn_t<material_t *> *loaded = nullptr;

void track(material_t *m) {
    if (!loaded) loaded = new array_dyn_t<material_t *>;
    if (loaded) loaded->append(m);
}

// The list is deleted with its last entry, so nothing stays allocated once all materials are
// unloaded; track makes a new one when needed.
void untrack(material_t *m) {
    if (!loaded) return;
    for (uint32_t i = 0; i < loaded->get_count(); ++i)
        if ((*loaded)[i] == m) {
            loaded->remove(i);
            break;
        }
    if (loaded->is_empty()) {
        delete loaded;
        loaded = nullptr;
    }
}

// The value names allowed directly in the material block. material_parse fails on any other, so a
// new key must be added here as well as read there.
const char *const KEYS[] = {"effect",   "pass",    "flags",           "order",      "ambient",     "diffuse",
                            "specular", "specular_exponent", "reflection", "tile", "water_colour", "size",
                            "substance", "wrap"};

bool known_key(const char *key) {
    for (const char *k : KEYS)
        if (strcmp(k, key) == 0) return true;
    return false;
}

// "[material] file:line: " before the message, as far as the value knows them.
void report(const char *path, uint32_t line, const char *what, const char *name) {
    error("[material] %s:%u: %s '%s'", path, line, what, name);
}

template <class F>
void for_each_own_value_down_the_bases(const def_obj_t *object, F f) {
    // Base values first, so that the derived object's own values are seen last.
    const def_obj_t *chain[64];
    // If C is based on B and B on A, the chain holds C, B, A and is visited as A, B, C. The limit
    // of 64 objects also ends a chain that loops back on itself.
    int n = 0;
    for (const def_obj_t *o = object; o && n < 64; o = o->get_base()) chain[n++] = o;
    while (n-- > 0)
        for (const def_value_t *v = chain[n]->get_first_value(); v; v = v->get_next()) f(chain[n], v);
}

// An absent key counts as success and leaves out untouched, so the material keeps the value it
// had; a key that is present must be readable as count numbers.
bool read_vec(const def_obj_t *m, const char *key, float *out, int count) {
    return !m->get_value(key) || m->get_point(key, out, count);
}

// Keeps one entry per sampler. Together with the base-first walk, this lets a derived block's
// texture win over its base's.
bool add_texture(material_t *out, const char *sampler, const char *name) {
    material_texture_t t;
    t.sampler = sampler;
    t.name = name;
    // A later entry for the same sampler replaces the earlier one.
    for (material_texture_t &e : out->textures)
        if (e.sampler == sampler) {
            e.name = name;
            return true;
        }
    return out->textures.append(std::move(t)) != nullptr;
}

bool read_textures(const def_obj_t *block, const char *path, material_t *out) {
    bool ok = true;
    for_each_own_value_down_the_bases(block, [&](const def_obj_t *, const def_value_t *v) {
        // The call stands before "&& ok" so that it still runs after an earlier failure; the other
        // way round, one error would skip all later textures.
        ok = add_texture(out, v->get_key(), v->get_text()) && ok;
    });
    // Child blocks are read after the plain values, so a child that names the same sampler wins.
    for (const def_obj_t *child = block->get_first_child(); child; child = child->get_next()) {
        const char *sampler = child->get_value("sampler");
        const char *file = child->get_value("file");
        if (!sampler || !*sampler || !file) {
            report(path, child->get_line(), "a texture needs \"sampler\" and \"file\":", child->get_name());
            ok = false;
            continue;
        }
        ok = add_texture(out, sampler, file) && ok;
    }
    return ok;
}

}  // namespace

// The text belongs to the matching entry and must not be used after the material is deleted. Null
// means that no texture names the sampler.
const char *material_t::texture_for(const char *sampler) const {
    for (const material_texture_t &t : textures)
        if (t.sampler == sampler) return t.name.c_str();
    return nullptr;
}

// Parsing goes on after most errors, so that one load reports as many as it can. On false, out may
// be partly filled and the caller must discard it.
bool material_parse(const def_pool_t &pool, const char *path, material_t *out) {
    const def_obj_t *m = pool.find("material");
    if (!m) {
        error("[material] %s: no \"material\" block", path);
        return false;
    }
    bool ok = true;
    for_each_own_value_down_the_bases(m, [&](const def_obj_t *, const def_value_t *v) {
        if (!known_key(v->get_key())) {
            report(path, v->get_line(), "unknown key", v->get_key());
            ok = false;
        }
    });
    out->path = path;
    const char *effect = m->get_value("effect");
    if (!effect || !*effect) {
        report(path, m->get_line(), "no effect in", m->get_name());
        ok = false;
    } else {
        out->effect_path = effect;
    }
    out->pass_name = m->get_dvalue("pass", "default");
    int32_t flags = 0;
    if (m->get_value("flags") && !m->get_int("flags", flags)) ok = false;
    // The cast keeps the bits, so a flags value of -1 becomes 0xFFFFFFFF.
    out->flags = uint32_t(flags);
    if (m->get_value("order") && !m->get_int("order", out->order)) ok = false;
    // These reads write count floats starting at x, which relies on the vector's components lying
    // side by side in order.
    ok = read_vec(m, "ambient", &out->ambient.x, 4) && ok;
    ok = read_vec(m, "diffuse", &out->diffuse.x, 4) && ok;
    ok = read_vec(m, "specular", &out->specular.x, 4) && ok;
    if (m->get_value("specular_exponent") && !m->get_real("specular_exponent", out->specular_exponent)) ok = false;
    ok = read_vec(m, "reflection", &out->reflection.x, 2) && ok;
    // The negated comparisons here and for the tile also refuse a NaN, which a plain "less than"
    // test would let through. A size of 0 is accepted, a tile of 0 is not.
    if (!read_vec(m, "size", &out->size.x, 2)) {
        ok = false;
    } else if (!(out->size.x >= 0.0f) || !(out->size.y >= 0.0f) || !std::isfinite(out->size.x) ||
               !std::isfinite(out->size.y)) {
        report(path, m->get_line(), "the size must be two finite numbers of 0 or more in", m->get_name());
        ok = false;
    }
    if (!read_vec(m, "tile", &out->tile.x, 2)) {
        ok = false;
    } else if (!(out->tile.x > 0.0f) || !(out->tile.y > 0.0f)) {
        // The planar texture generation divides by the tile sizes.
        report(path, m->get_line(), "tile sizes must be above 0 in", m->get_name());
        ok = false;
    }
    ok = read_vec(m, "water_colour", &out->water_colour.x, 4) && ok;
    // Without the key, or with "repeat", clamp is left as it was.
    if (const char *wrap = m->get_value("wrap")) {
        if (strcmp(wrap, "clamp") == 0) {
            out->clamp = true;
        } else if (strcmp(wrap, "repeat") != 0) {
            report(path, m->get_line(), "wrap must be repeat or clamp in", m->get_name());
            ok = false;
        }
    }
    if (m->get_value("substance")) {
        // 0 and 255 are accepted, -1 and 256 refused. out->substance changes only for a valid
        // value.
        int32_t substance = 0;
        if (!m->get_int("substance", substance)) {
            ok = false;
        } else if (substance < 0 || substance > 255) {
            report(path, m->get_line(), "substance must be an index from 0 to 255 in", m->get_name());
            ok = false;
        } else {
            out->substance = uint32_t(substance);
        }
    }

    for (const def_obj_t *child = m->get_first_child(); child; child = child->get_next()) {
        if (strcmp(child->get_name(), "textures") == 0) {
            ok = read_textures(child, path, out) && ok;
        } else if (strcmp(child->get_name(), "render_state") == 0) {
            // Unlike textures, states are appended without replacing: a key set in both a base and
            // its derived block appears twice, the derived one later.
            for_each_own_value_down_the_bases(child, [&](const def_obj_t *, const def_value_t *v) {
                material_state_t s;
                s.key = v->get_key();
                s.value = v->get_text();
                ok = out->render_state.append(std::move(s)) && ok;
            });
        } else {
            report(path, child->get_line(), "unknown block", child->get_name());
            ok = false;
        }
    }
    return ok;
}

void material_set_up(material_t &material) {
    // Dropping the old pass first means that each early return below leaves the material without
    // one, not with a pass from the previous render path.
    material.pass.reset();
    material.effect = r_effect_get(material.effect_path.c_str());
    if (!material.effect) {
        error("[material] '%s' has no pass: the effect '%s' is unknown", material.path.c_str(),
              material.effect_path.c_str());
        return;
    }
    owner_ptr_t<effect_pass_u> pass(material.effect->create_pass(material.pass_name.c_str()));
    if (!pass) {
        error("[material] '%s' has no pass: the effect '%s' has no pass '%s'", material.path.c_str(),
              material.effect_path.c_str(), material.pass_name.c_str());
        return;
    }
    // The name, flags and material go in before set_up so that the pass can read them there.
    pass->set_pass_name(material.pass_name.c_str());
    pass->config.flags = material.flags;
    pass->config.material = &material;
    if (!pass->set_up(nullptr)) {
        error("[material] '%s' has no pass: the pass '%s' of '%s' could not be set up", material.path.c_str(),
              material.pass_name.c_str(), material.effect_path.c_str());
        return;
    }
    // Stored only after set_up succeeded; a pass that failed is destroyed with the local owner.
    material.pass = std::move(pass);
}

void material_set_up_all() {
    if (!loaded) return;
    for (uint32_t i = 0; i < loaded->get_count(); ++i) material_set_up(*(*loaded)[i]);
}

bool material_u::load_memory() {
    c_item_t *item = get_item();
    if (!item || !item->manager) return false;
    // A second call must not parse again, or it would overwrite m_material and lose the material
    // already loaded.
    if (item->has(c_item_t::MEMORY_VALID)) return true;
    def_pool_t pool;
    if (!pool.read_from(item->get_name(), FS_REALM_VIRTUAL)) return false;
    material_t *material = new material_t;
    if (!material) {
        error("[material] No memory for the material '%s'", item->get_name());
        return false;
    }
    if (!material_parse(pool, item->get_name(), material)) {
        delete material;
        return false;
    }
    // The item's memory holds just a pointer. The material_t itself is a separate heap object,
    // deleted by unload_memory.
    void *data = item->manager->allocate_item_memory(item, sizeof(material_t *));
    if (!data) {
        error("[material] No memory for the material '%s'", item->get_name());
        delete material;
        return false;
    }
    // Copies the pointer, not the material; material_of reads it back the same way.
    memcpy(data, &material, sizeof material);
    m_material = material;
    track(material);
    material_set_up(*material);
    return true;
}

void material_u::unload_memory() {
    c_item_t *item = get_item();
    if (m_material) {
        // The material must leave the list before it is deleted, or the next change of render path
        // would follow a dangling pointer. Clearing m_material makes a repeated call skip this
        // step.
        untrack(m_material);
        delete m_material;
        m_material = nullptr;
    }
    if (item && item->has(c_item_t::MEMORY_VALID)) resource_unit_u::unload_memory();
}

bool material_u::bind_item(c_item_t *item) {
    if (!resource_unit_u::bind_item(item)) return false;
    // Reached only once the base has accepted the item, so a refused item is not changed here.
    item->flags |= c_item_t::MLRU_DISALLOWED;
    item->mlru_leave();
    return true;
}

void material_u::unbind_item(c_item_t *item) {
    // Must run before the base unbinds, because unload_memory finds its item through get_item.
    // Unbinding some other item leaves this material loaded.
    if (item == get_item()) unload_memory();
    resource_unit_u::unbind_item(item);
}

c_item_t *get_material(const char *path) {
    const kernel_links_t &k = qrnshared_kernel();
    if (!k.mm_obtain_resource) {
        error("[material] No memory manager to load the material '%s' from", path ? path : "");
        return nullptr;
    }
    c_item_t *item = k.mm_obtain_resource(QS_MM_NAMED_LOAD_REF, path, &material_u::unit_descriptor, 0);
    if (!item) error("[material] The material '%s' could not be loaded", path ? path : "");
    return item;
}

material_t *material_of(const c_item_t *item) {
    if (!item || !item->has(c_item_t::MEMORY_VALID) || !item->data) return nullptr;
    // The unit's class is checked before the data is read, since another resource type's memory
    // need not hold a material_t pointer.
    const resource_unit_u *unit = item->get_unit();
    if (!unit || !unit->is_kind_of(material_u::unit_descriptor)) return nullptr;
    material_t *m = nullptr;
    memcpy(&m, item->data, sizeof m);
    return m;
}

// Null means either that the item has no loaded material or that its pass could not be set up.
effect_pass_u *material_pass(const c_item_t *item) {
    material_t *m = material_of(item);
    return m ? m->pass.get() : nullptr;
}

}  // namespace quarn
