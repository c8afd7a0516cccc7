/*
 * Maps pass names to pass classes for each effect of the family, implements the attenuated opacity
 * pass, and registers the whole family with the engine. An effect's create_pass searches a small
 * static table through create_named and has the effect build the unit whose descriptor it finds.
 * The descriptors in those tables also stand in CLASSES, the single list that registering,
 * unregistering and fw_effects_classes share. A new effect or pass therefore needs its descriptor
 * defined, an entry in its effect's table if it is a pass, and an entry in CLASSES.
 */
#include "game/visuals/shaders/fw_families.h"

#include <cstring>

#include "kernel/memory/m_server.h"
#include "outside/qrnshared/material.h"
#include "outside/visbase/render.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_bank.h"

namespace quarn {

// These macros define the descriptors whose addresses the pass tables and CLASSES take. The string
// is the class's type name, and for an effect it is also the last part of the path by which
// materials name it.
QRN_UNIT_DEFINE(fw_dif_u, "fw_dif");
QRN_UNIT_DEFINE(fw_dif_spec_u, "fw_dif_spec");
QRN_UNIT_DEFINE(fw_dif_spec_env_u, "fw_dif_spec_env");
QRN_UNIT_DEFINE(fw_dif_opac_u, "fw_dif_opac");
QRN_UNIT_DEFINE(fw_dif_opac_attn_u, "fw_dif_opac_attn");
QRN_UNIT_DEFINE(fw_dif_nm_u, "fw_dif_nm");
QRN_UNIT_DEFINE(fw_dif_nm_offs_u, "fw_dif_nm_offs");
QRN_UNIT_DEFINE(fw_dif_spec_nm_u, "fw_dif_spec_nm");
QRN_UNIT_DEFINE(fw_dif_spec_nm_offs_u, "fw_dif_spec_nm_offs");
QRN_UNIT_DEFINE(fw_dif_spec_nm_env_u, "fw_dif_spec_nm_env");
QRN_UNIT_DEFINE(fw_dif_spec_nm_offs_env_u, "fw_dif_spec_nm_offs_env");
QRN_UNIT_DEFINE(fw_untextured_u, "fw_untextured");
QRN_UNIT_DEFINE(fw_terrain_u, "fw_terrain");
QRN_UNIT_DEFINE(fw_water_u, "fw_water");

QRN_UNIT_DEFINE(fw_dif_pass_u, "fw_dif_pass");
QRN_UNIT_DEFINE(fw_dif_spec_pass_u, "fw_dif_spec_pass");
QRN_UNIT_DEFINE(fw_dif_spec_env_pass_u, "fw_dif_spec_env_pass");
QRN_UNIT_DEFINE(fw_dif_spec_no_env_pass_u, "fw_dif_spec_no_env_pass");
QRN_UNIT_DEFINE(fw_dif_opac_pass_u, "fw_dif_opac_pass");
QRN_UNIT_DEFINE(fw_dif_opac_tm0_pass_u, "fw_dif_opac_tm0_pass");
QRN_UNIT_DEFINE(fw_dif_opac_attn_pass_u, "fw_dif_opac_attn_pass");
QRN_UNIT_DEFINE(fw_dif_nm_pass_u, "fw_dif_nm_pass");
QRN_UNIT_DEFINE(fw_dif_nm_offs_pass_u, "fw_dif_nm_offs_pass");
QRN_UNIT_DEFINE(fw_dif_spec_nm_pass_u, "fw_dif_spec_nm_pass");
QRN_UNIT_DEFINE(fw_dif_spec_nm_offs_pass_u, "fw_dif_spec_nm_offs_pass");
QRN_UNIT_DEFINE(fw_dif_spec_nm_env_pass_u, "fw_dif_spec_nm_env_pass");
QRN_UNIT_DEFINE(fw_dif_spec_nm_offs_env_pass_u, "fw_dif_spec_nm_offs_env_pass");
QRN_UNIT_DEFINE(fw_dif_spec_nm_offs_no_env_pass_u, "fw_dif_spec_nm_offs_no_env_pass");
QRN_UNIT_DEFINE(fw_untextured_pass_u, "fw_untextured_pass");

namespace {

// Registering and unregistering must use the same path, so both take it from here.
constexpr char FW4_DIRECTORY[] = "/effect/fw4";

// One row of an effect's pass table: the name a material asks for and the class that answers it.
struct pass_name_t {
    const char *name;
    const unit_descriptor_t *descriptor;
};

// Compares the names exactly, in table order, and builds the unit for the first match. A null or
// unknown name yields an empty pointer rather than a fallback to "default", so the caller has to
// check the result. N is deduced from the array, so a table can grow without a separate count.
template <size_t N>
owner_ptr_ret_t<effect_pass_u> create_named(effect_u &effect, const char *name, const pass_name_t (&passes)[N]) {
    for (const pass_name_t &p : passes)
        if (name && strcmp(name, p.name) == 0) return effect.create_pass_unit(*p.descriptor);
    return {};
}

}  // namespace

// Writes create_pass for an effect with a single pass. The table is a function-local static, so it
// is set up once and shared by all effects of that class.
#define FW_DEFAULT_ONLY(effect, pass)                                                   \
    owner_ptr_ret_t<effect_pass_u> effect::create_pass(const char *name) {              \
        static const pass_name_t passes[] = {{"default", &pass::unit_descriptor}};      \
        return create_named(*this, name, passes);                                       \
    }

FW_DEFAULT_ONLY(fw_dif_u, fw_dif_pass_u)
FW_DEFAULT_ONLY(fw_dif_spec_u, fw_dif_spec_pass_u)
FW_DEFAULT_ONLY(fw_dif_opac_attn_u, fw_dif_opac_attn_pass_u)
FW_DEFAULT_ONLY(fw_dif_nm_u, fw_dif_nm_pass_u)
FW_DEFAULT_ONLY(fw_dif_nm_offs_u, fw_dif_nm_offs_pass_u)
FW_DEFAULT_ONLY(fw_dif_spec_nm_u, fw_dif_spec_nm_pass_u)
FW_DEFAULT_ONLY(fw_dif_spec_nm_offs_u, fw_dif_spec_nm_offs_pass_u)
FW_DEFAULT_ONLY(fw_dif_spec_nm_env_u, fw_dif_spec_nm_env_pass_u)
FW_DEFAULT_ONLY(fw_untextured_u, fw_untextured_pass_u)
FW_DEFAULT_ONLY(fw_water_u, fw_water_pass_u)
#undef FW_DEFAULT_ONLY

owner_ptr_ret_t<effect_pass_u> fw_dif_spec_env_u::create_pass(const char *name) {
    // Both passes use the same queue and shared bindings; "no_env" differs in that its traits
    // leave the environment out, so environment_on stays false for it.
    static const pass_name_t passes[] = {{"default", &fw_dif_spec_env_pass_u::unit_descriptor},
                                         {"no_env", &fw_dif_spec_no_env_pass_u::unit_descriptor}};
    return create_named(*this, name, passes);
}

owner_ptr_ret_t<effect_pass_u> fw_dif_opac_u::create_pass(const char *name) {
    // "tm0" adds the texture matrix to what "default" binds, for a texture moved by the transform
    // packet.
    static const pass_name_t passes[] = {{"default", &fw_dif_opac_pass_u::unit_descriptor},
                                         {"tm0", &fw_dif_opac_tm0_pass_u::unit_descriptor}};
    return create_named(*this, name, passes);
}

owner_ptr_ret_t<effect_pass_u> fw_dif_spec_nm_offs_env_u::create_pass(const char *name) {
    // "no_env" drops the environment but keeps the normal map.
    static const pass_name_t passes[] = {{"default", &fw_dif_spec_nm_offs_env_pass_u::unit_descriptor},
                                         {"no_env", &fw_dif_spec_nm_offs_no_env_pass_u::unit_descriptor}};
    return create_named(*this, name, passes);
}

owner_ptr_ret_t<effect_pass_u> fw_terrain_u::create_pass(const char *name) {
    // There is no "default" here, so a terrain material has to name one of these six. The single
    // passes draw one to three layers at once; the multi passes draw layer 0, 1 or 2 alone, so
    // several of them build up the same ground.
    static const pass_name_t passes[] = {
        {"single_1l", &fw_terrain_single_1l_pass_u::unit_descriptor},
        {"single_2l", &fw_terrain_single_2l_pass_u::unit_descriptor},
        {"single_3l", &fw_terrain_single_3l_pass_u::unit_descriptor},
        {"multi_1p", &fw_terrain_multi_1p_pass_u::unit_descriptor},
        {"multi_2p", &fw_terrain_multi_2p_pass_u::unit_descriptor},
        {"multi_3p", &fw_terrain_multi_3p_pass_u::unit_descriptor},
    };
    return create_named(*this, name, passes);
}

// ---- attenuation ----

bool fw_dif_opac_attn_pass_u::bind_family(r_context_t *context) {
    using self = fw_dif_opac_attn_pass_u;
    // This override replaces the base binding and does not consult traits(), so it sets the queue
    // and binds each attribute and sampler itself.
    shaderlib_set_pass_queue(config, 6);
    bool ok = vertex_attribute(context, "v.position", FW_ATTR_POSITION) &&
              vertex_attribute(context, "v.normal", FW_ATTR_NORMAL) &&
              vertex_attribute(context, "v.color", FW_ATTR_COLOR) &&
              vertex_attribute(context, "v.texcoord", FW_ATTR_TEXCOORD);
    // The environment is not bound, so environment_on keeps the false that set_up gave it. One
    // failing helper skips the helpers after it in this chain.
    ok = bind_transform(context) && bind_lighting(context) && bind_fog(context) && ok;
    // The colour texture is called "texture" here, not "texture_sampler" as in the base binding.
    ok = texture_sampler(context, "texture") && texture_sampler(context, "attenuation") && ok;
    // The rows are members of this class, so the parameters are made with this class as the pass
    // type; prepare_parameters refills them for each prototype.
    ok = vertex_uniform(context, "es_attenuation_texgen.s", effect_pass_param<EFFECT_PARAM_FLOAT4, self, &self::texgen_s>()) &&
         vertex_uniform(context, "es_attenuation_texgen.t", effect_pass_param<EFFECT_PARAM_FLOAT4, self, &self::texgen_t>()) &&
         ok;
    return ok;
}

void fw_dif_opac_attn_pass_u::prepare_parameters(r_proto_t *proto) {
    const fw_packet_view_t p(proto);
    // Calls the basic step directly; with environment_on false the base method would do no more
    // than this.
    prepare_basic(p);
    // The bias 0.5 puts the camera in the middle of the texture, which spans the tile
    // sizes around it.
    const vec2_t &tile = material().tile;
    // Both tile sizes must be non-zero. The second one, tile.y, measures along world z.
    const float sx = 1.0f / tile.x, sz = 1.0f / tile.y;
    const mat4_t &c = *p.camera;
    // Row 0 of the camera matrix turns a camera-space position into its world x offset from the
    // camera, since the translation is left out. With a tile size of 100, an offset of -50 gives
    // 0, the camera itself 0.5 and an offset of 50 gives 1.
    texgen_s = {sx * c.at(0, 0), sx * c.at(0, 1), sx * c.at(0, 2), 0.5f};
    // Row 2 does the same for world z.
    texgen_t = {sz * c.at(2, 0), sz * c.at(2, 1), sz * c.at(2, 2), 0.5f};
}

// ---- registration ----

namespace {

// The packet classes come first, then each effect ahead of its passes. Registration follows this
// order, and the header describes it to callers, so a new entry belongs beside its effect.
const unit_descriptor_t *const CLASSES[] = {
    &fw4pp_light_u::unit_descriptor,
    &fw4pp_model_u::unit_descriptor,
    &fw4pp_texture_transform_u::unit_descriptor,
    &fw4pp_terrain_uv_u::unit_descriptor,
    &fw4pp_light_modulator_u::unit_descriptor,
    &fw_dif_u::unit_descriptor,
    &fw_dif_pass_u::unit_descriptor,
    &fw_dif_spec_u::unit_descriptor,
    &fw_dif_spec_pass_u::unit_descriptor,
    &fw_dif_spec_env_u::unit_descriptor,
    &fw_dif_spec_env_pass_u::unit_descriptor,
    &fw_dif_spec_no_env_pass_u::unit_descriptor,
    &fw_dif_opac_u::unit_descriptor,
    &fw_dif_opac_pass_u::unit_descriptor,
    &fw_dif_opac_tm0_pass_u::unit_descriptor,
    &fw_dif_opac_attn_u::unit_descriptor,
    &fw_dif_opac_attn_pass_u::unit_descriptor,
    &fw_dif_nm_u::unit_descriptor,
    &fw_dif_nm_pass_u::unit_descriptor,
    &fw_dif_nm_offs_u::unit_descriptor,
    &fw_dif_nm_offs_pass_u::unit_descriptor,
    &fw_dif_spec_nm_u::unit_descriptor,
    &fw_dif_spec_nm_pass_u::unit_descriptor,
    &fw_dif_spec_nm_offs_u::unit_descriptor,
    &fw_dif_spec_nm_offs_pass_u::unit_descriptor,
    &fw_dif_spec_nm_env_u::unit_descriptor,
    &fw_dif_spec_nm_env_pass_u::unit_descriptor,
    &fw_dif_spec_nm_offs_env_u::unit_descriptor,
    &fw_dif_spec_nm_offs_env_pass_u::unit_descriptor,
    &fw_dif_spec_nm_offs_no_env_pass_u::unit_descriptor,
    &fw_terrain_u::unit_descriptor,
    &fw_terrain_single_1l_pass_u::unit_descriptor,
    &fw_terrain_single_2l_pass_u::unit_descriptor,
    &fw_terrain_single_3l_pass_u::unit_descriptor,
    &fw_terrain_multi_1p_pass_u::unit_descriptor,
    &fw_terrain_multi_2p_pass_u::unit_descriptor,
    &fw_terrain_multi_3p_pass_u::unit_descriptor,
    &fw_untextured_u::unit_descriptor,
    &fw_untextured_pass_u::unit_descriptor,
    &fw_water_u::unit_descriptor,
    &fw_water_pass_u::unit_descriptor,
};

}  // namespace

const unit_descriptor_t *const *fw_effects_classes(uint32_t *count) {
    // The count is optional. It is taken from the array itself, so it follows when an entry is
    // added; the returned list is static and the caller must not free it.
    if (count) *count = uint32_t(sizeof CLASSES / sizeof CLASSES[0]);
    return CLASSES;
}

bool fw_effects_register() {
    // The bank is checked before anything is registered, so a failure here leaves nothing to undo.
    unit_bank_t *bank = get_engine_ubank();
    if (!bank) {
        error("[game] No engine unit bank to register the game's effects with");
        return false;
    }
    // No class is offered to the bank when the directory cannot be registered.
    if (!r_effect_register_directory(FW4_DIRECTORY)) return false;
    // The loop stops at the first refusal, and the message names that class; the ones after it are
    // not tried.
    for (const unit_descriptor_t *d : CLASSES)
        if (!bank->register_class(d)) {
            error("[game] The unit bank refused the effect class '%s'", d->class_name->c_str());
            return false;
        }
    return true;
}

void fw_effects_unregister() {
    // The directory goes first, because dropping it releases the effects made under it, and those
    // should be gone before their classes are. A second call ends here, since the directory is no
    // longer registered.
    if (!r_effect_unregister_directory(FW4_DIRECTORY)) return;
    // The bank may already be gone at shutdown; then there is nothing to remove the classes from.
    if (unit_bank_t *bank = get_engine_ubank())
        for (const unit_descriptor_t *d : CLASSES) bank->unregister_class(d);
}

}  // namespace quarn
