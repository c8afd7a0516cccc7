/*
 * Binds the program parameters that the family's passes share and computes their values for each
 * prototype. set_up turns the render path into flags, then bind_family asks traits() what the
 * concrete pass wants and calls the bind helpers. prepare_parameters turns the prototype's packets
 * and the material into matrices and colours held in the pass, where the parameter constants below
 * point. The state methods hand light and fog to the fixed-function stages on paths where the
 * helpers bind no uniforms for them, so the light colours must have been prepared for the same
 * prototype first.
 */
#include "game/visuals/shaders/fw_effect.h"

#include "game/visuals/shaders/dry.h"

#include "outside/qrnshared/material.h"
#include "outside/visbase/render.h"
#include "qrncore/math/matrix.h"

namespace quarn {

QRN_UNIT_DEFINE_ABSTRACT(fw_effect_u, "fw_effect");
QRN_UNIT_DEFINE_ABSTRACT(fw_effect_pass_u, "fw_effect_pass");

namespace {

using pass_t = fw_effect_pass_u;

// Each constant names a member of the pass, not a value, so the member can change with each
// prototype while the binding stays. The parameter type has to match the member: a matrix for
// mat4_t, FLOAT4 for vec4_t.
constexpr effect_param_data_t MV = effect_pass_param<EFFECT_PARAM_MATRIX, pass_t, &pass_t::model_view>();
constexpr effect_param_data_t MVP = effect_pass_param<EFFECT_PARAM_MATRIX, pass_t, &pass_t::model_view_projection>();
constexpr effect_param_data_t MV_INV = effect_pass_param<EFFECT_PARAM_MATRIX, pass_t, &pass_t::model_view_inverse>();
constexpr effect_param_data_t V_ROT_INV =
    effect_pass_param<EFFECT_PARAM_MATRIX, pass_t, &pass_t::view_rotation_inverse>();
constexpr effect_param_data_t AMBIENT = effect_pass_param<EFFECT_PARAM_FLOAT4, pass_t, &pass_t::light_ambient>();
constexpr effect_param_data_t DIFFUSE = effect_pass_param<EFFECT_PARAM_FLOAT4, pass_t, &pass_t::light_diffuse>();
constexpr effect_param_data_t SPECULAR = effect_pass_param<EFFECT_PARAM_FLOAT4, pass_t, &pass_t::light_specular>();
constexpr effect_param_data_t ENVIRONMENT =
    effect_pass_param<EFFECT_PARAM_FLOAT4, pass_t, &pass_t::environment_factor>();
// The packet parameters name a slot and a packet member instead, so no prepare step of the pass
// stands behind them.
constexpr effect_param_data_t PROJECTION =
    effect_packet_param<EFFECT_PARAM_MATRIX, pp_camera_u, &pp_camera_u::projection>(FW_SLOT_CAMERA);
// The light packet's initial direction, for a light slot that holds none.
constexpr float INITIAL_LIGHT_DIRECTION[4] = {0, 0, -1, 0};
constexpr effect_param_data_t LIGHT_DIRECTION =
    effect_packet_param<EFFECT_PARAM_FLOAT3, fw4pp_light_u, &fw4pp_light_u::es_direction>(FW_SLOT_LIGHT,
                                                                                          INITIAL_LIGHT_DIRECTION);
constexpr effect_param_data_t FOG = effect_packet_param<EFFECT_PARAM_FLOAT4, pp_fog_u, &pp_fog_u::colour>(FW_SLOT_FOG);
constexpr effect_param_data_t TEXTURE_MATRIX =
    effect_packet_param<EFFECT_PARAM_MATRIX, fw4pp_texture_transform_u, &fw4pp_texture_transform_u::matrix>(
        FW_SLOT_TEXTURE_TRANSFORM);

const material_t default_material;

}  // namespace

const material_t &fw_effect_pass_u::material() const {
    return config.material ? *config.material : default_material;
}

bool fw_effect_pass_u::set_up(r_context_t *context) {
    // The flags must be set before bind_family, because the bindings branch on them.
    path = r_effect_get_path();
    fixed_vertex = shd_uses_fixed_vertex_processing(path);
    fixed_vertex_path6 = fixed_vertex && path == 6;
    fixed_fog = shd_uses_fixed_fog_processing(path);
    per_pixel_lighting = path != 1 && path != 3 && path != 6;
    // Cleared here because bind_family only ever turns it on; a second set-up on another path must
    // not keep the earlier answer.
    environment_on = false;
    return bind_family(context);
}

bool fw_effect_pass_u::bind_family(r_context_t *context) {
    const fw_pass_traits_t t = traits();
    shaderlib_set_pass_queue(config, t.queue);
    // The first attribute to fail ends this chain. The later steps stand to the left of "&& ok",
    // so they are still tried after a failure while the result stays false.
    bool ok = vertex_attribute(context, "v.position", FW_ATTR_POSITION) &&
              vertex_attribute(context, "v.normal", FW_ATTR_NORMAL) &&
              vertex_attribute(context, "v.color", FW_ATTR_COLOR);
    if (t.texcoord) ok = vertex_attribute(context, "v.texcoord", FW_ATTR_TEXCOORD) && ok;
    ok = bind_transform(context) && bind_lighting(context) && ok;
    // The flag also makes prepare_parameters fill the environment values and the fixed vertex
    // state set its reflection stages, so it goes on together with the bindings.
    if (t.environment && path != 1) {
        environment_on = true;
        ok = bind_environment(context) && ok;
    }
    ok = bind_fog(context) && ok;
    if (t.normal_map && per_pixel_lighting) ok = texture_sampler(context, "normal_sampler") && ok;
    if (t.texture_sampler) ok = texture_sampler(context, "texture_sampler") && ok;
    if (t.texture_matrix) ok = vertex_uniform(context, "tmatrix", TEXTURE_MATRIX) && ok;
    // A pass whose traits ask for the texture matrix has already bound "tmatrix" for the vertex
    // program, so the cloud binding, which feeds the fragment program, leaves such passes out.
    if ((config.flags & FW_MATERIAL_SKY) && !t.texture_matrix && material().texture_for("cloud_sampler")) {
        ok = texture_sampler(context, "cloud_sampler") && ok;
        ok = fragment_uniform(context, "tmatrix", TEXTURE_MATRIX) && ok;
    }
    return ok;
}

bool fw_effect_pass_u::bind_transform(r_context_t *context) {
    bool ok = vertex_uniform(context, "transform.mv", MV);
    // Fixed vertex processing takes model-view and projection apart; other paths take their
    // product, which prepare_basic computes only for them.
    if (fixed_vertex) ok = vertex_uniform(context, "transform.p", PROJECTION) && ok;
    else ok = vertex_uniform(context, "transform.mvp", MVP) && ok;
    if (per_pixel_lighting) ok = vertex_uniform(context, "transform.mv_inv", MV_INV) && ok;
    return ok;
}

bool fw_effect_pass_u::bind_lighting(r_context_t *context) {
    // No uniforms are needed here: vertex_state_parametrize gives the colours and direction to
    // light 0 instead.
    if (fixed_vertex) return true;
    bool ok = vertex_uniform(context, "es_light_direction", LIGHT_DIRECTION);
    if (per_pixel_lighting) {
        ok = vertex_attribute(context, "v.tangent", FW_ATTR_TANGENT) && ok;
        ok = fragment_uniform(context, "light.ambient", AMBIENT) && fragment_uniform(context, "light.diffuse", DIFFUSE) &&
             fragment_uniform(context, "light.specular", SPECULAR) && ok;
        if (path == 8 || path == 14) ok = texture_sampler(context, "normcube") && ok;
    } else {
        // Without per-pixel lighting the same three colours go to the vertex program, and neither
        // tangents nor "normcube" are bound.
        ok = vertex_uniform(context, "light.ambient", AMBIENT) && vertex_uniform(context, "light.diffuse", DIFFUSE) &&
             vertex_uniform(context, "light.specular", SPECULAR) && ok;
    }
    return ok;
}

bool fw_effect_pass_u::bind_environment(r_context_t *context) {
    return vertex_uniform(context, "transform.v_rot_inv", V_ROT_INV) &&
           fragment_uniform(context, "environment_factor", ENVIRONMENT) &&
           texture_sampler(context, "reflection_sampler");
}

bool fw_effect_pass_u::bind_fog(r_context_t *context) {
    // With fixed fog this succeeds without binding anything; fragment_state_parametrize sets the
    // colour.
    return fixed_fog || fragment_uniform(context, "fog_color", FOG);
}

void fw_effect_pass_u::prepare_parameters(r_proto_t *proto) {
    const fw_packet_view_t packets(proto);
    prepare_basic(packets);
    if (environment_on) prepare_environment(packets);
}

void fw_effect_pass_u::prepare_basic(const fw_packet_view_t &p) {
    // Model first, then the view, then the projection; the inverse the other way.
    mult_matrix_matrix(&model_view, *p.model, *p.view);
    if (!fixed_vertex) mult_matrix_matrix(&model_view_projection, model_view, *p.projection);
    // The inverse of a product is the product of the inverses in reverse order, so the camera
    // matrix, the inverse of the view, comes before the inverse model.
    if (per_pixel_lighting) mult_matrix_matrix(&model_view_inverse, *p.camera, *p.model_inv);

    const vec4_t &m = *p.modulator;
    if (!fixed_vertex) {
        const material_t &mat = material();
        // The modulator tints ambient and diffuse but not specular, here and in the fixed branch.
        light_ambient = mul(mul(mat.ambient, *p.light_ambient), m);
        light_diffuse = mul(mul(mat.diffuse, *p.light_diffuse), m);
        light_specular = mul(mat.specular, *p.light_specular);
        // The fourth value carries the exponent, so it is written after the multiplication, which
        // would otherwise overwrite it.
        light_specular.w = mat.specular_exponent;
        if (path == 8 && per_pixel_lighting) {
            light_ambient = mul(light_ambient, FW_PATH8_LIGHT_SCALE);
            light_diffuse = mul(light_diffuse, FW_PATH8_LIGHT_SCALE);
            // The scale's fourth value is 1, so the exponent survives: (0.8, 0.8, 0.8, 20) becomes
            // (0.4, 0.4, 0.4, 20).
            light_specular = mul(light_specular, FW_PATH8_LIGHT_SCALE);
        }
    } else {
        // The material's colours are not multiplied in on fixed vertex paths; the light goes out
        // with the modulator alone.
        light_ambient = mul(*p.light_ambient, m);
        light_diffuse = mul(*p.light_diffuse, m);
        light_specular = *p.light_specular;
        if (path == 1) {
            light_ambient = mul(light_ambient, FW_PATH1_LIGHT_SCALE);
            light_diffuse = mul(light_diffuse, FW_PATH1_LIGHT_SCALE);
        }
    }
}

void fw_effect_pass_u::prepare_environment(const fw_packet_view_t &p) {
    const vec2_t r = material().reflection;
    // A reflection of (0.5, 0.4) gives (0.2, 0.2, 0.2, 0.5).
    environment_factor = {r.x * r.y, r.x * r.y, r.x * r.y, r.x};
    // The camera's rotation alone.
    view_rotation_inverse = *p.camera;
    // Column 3 holds the translation. A reflection lookup needs a direction, which must not shift
    // as the camera moves.
    view_rotation_inverse.at(0, 3) = view_rotation_inverse.at(1, 3) = view_rotation_inverse.at(2, 3) = 0.0f;
}

void fw_effect_pass_u::render_state_parametrize(r_context_t *context, r_proto_t *proto) {
    effect_pass_u::render_state_parametrize(context, proto);
    const material_t &m = material();
    // Applied after the base class's state, so where both set the same key the material's value is
    // the later one.
    if (m.flags & DRY_EXTRA_STATE)
        for (const material_state_t &s : m.render_state) context->apply_render_state(s.key.c_str(), s.value.c_str());
}

void fw_effect_pass_u::vertex_state_parametrize(r_context_t *context, r_proto_t *proto) {
    effect_pass_u::vertex_state_parametrize(context, proto);
    if (!fixed_vertex) return;
    const fw_packet_view_t p(proto);
    // The colours are those prepare_basic left in the pass, while the direction is read from the
    // packet again.
    context->set_light(0, light_ambient, light_diffuse, light_specular, -*p.light_direction);
    context->set_lighting(true);
    if (environment_on) {
        context->set_texture_stage(0, "texture");
        context->set_texture_stage(1, "reflection");
        context->set_texture_stage(2, "environment_blend");
    }
}

void fw_effect_pass_u::fragment_state_parametrize(r_context_t *context, r_proto_t *proto) {
    effect_pass_u::fragment_state_parametrize(context, proto);
    if (fixed_fog) context->set_fog(2, *fw_packet_view_t(proto).fog_colour);
}

}  // namespace quarn
