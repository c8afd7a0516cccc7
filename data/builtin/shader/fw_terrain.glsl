// "/effect/fw4/fw_terrain": the ground's texture layers blended by the layer weights
// the vertices carry, lit, and fogged.
//
// The single passes (single_1l, single_2l, single_3l) draw layers 0 up to their count
// at once: layer 1 over layer 0 by the alpha of "v.color0", layer 2 over both by the
// alpha of "v.color1". A multi pass (multi_1p, multi_2p, multi_3p) draws one layer,
// its own, under index 0: layer 0 whole, the others with the alpha of "v.color0" as
// their coverage (blended over what the pass before drew). A layer's texture
// coordinates are its transform applied to (u, v, 0, 1) of "v.texcoord": two rows on
// programmable paths, a matrix on fixed ones. The colour stream's red, green and blue
// (where "v.color0" reads it, slot 3) tint the ground twice over: 0.5 is white.
#include "fw_common.glsl"

#if defined(BOUND_texture_sampler_2)
#define LAYERS 3
#elif defined(BOUND_texture_sampler_1)
#define LAYERS 2
#else
#define LAYERS 1
#endif
#if defined(PASS_multi_2p) || defined(PASS_multi_3p)
#define COVERAGE 1
#endif
#if defined(BOUND_transform_mv_inv)
#define PER_PIXEL 1
#endif
#if defined(PER_PIXEL)
#define BUMPED 1
#endif

#ifdef BOUND_layer_transform_0
uniform mat4 layer_transform[3];
vec2 layer_uv(int i, vec2 uv) { return (layer_transform[i] * vec4(uv, 0.0, 1.0)).xy; }
#else
struct layer_t {
    vec4 column[2];
};
uniform layer_t layer_transform[3];
vec2 layer_uv(int i, vec2 uv) {
    vec4 p = vec4(uv, 0.0, 1.0);
    return vec2(dot(layer_transform[i].column[0], p), dot(layer_transform[i].column[1], p));
}
#endif

#ifdef VERTEX_SHADER

layout(location = ATTR_v_position) in vec3 v_position;
layout(location = ATTR_v_normal) in vec3 v_normal;
layout(location = ATTR_v_texcoord) in vec2 v_texcoord;
#ifdef ATTR_v_color0
layout(location = ATTR_v_color0) in vec4 v_color0;
#endif
#ifdef ATTR_v_color1
layout(location = ATTR_v_color1) in vec4 v_color1;
#endif

out vec2 vs_uv[3];
out vec2 vs_weights;  // the alphas of colour 0 and colour 1
#ifdef PER_PIXEL
out vec3 vs_tint;
out vec3 vs_eye;
out vec3 vs_normal;
#else
// Lit at the vertices: the tint, the light and the fog that multiply the ground's
// texels are handed over as one (a software rasteriser sets up every value handed
// over for every triangle).
out vec3 vs_lit;
#endif
out float vs_fog;
#ifdef BUMPED
out vec3 vs_tangent;
out vec3 vs_bitangent;
#endif

void main() {
    gl_Position = fw_clip_position(v_position);
    vec3 eye = fw_eye_position(v_position);
    vec3 normal = fw_eye_normal(v_normal);
    vs_fog = fog_factor(-eye.z);
    for (int i = 0; i < LAYERS; ++i) vs_uv[i] = layer_uv(i, v_texcoord);
    for (int i = LAYERS; i < 3; ++i) vs_uv[i] = vec2(0.0);
    vs_weights = vec2(0.0);
    vec3 tint = vec3(1.0);
#ifdef ATTR_v_color0
    vs_weights.x = v_color0.a;
#if ATTR_v_color0 == 3
    tint = v_color0.rgb * 2.0;
#endif
#endif
#ifdef ATTR_v_color1
    vs_weights.y = v_color1.a;
#endif
#ifdef PER_PIXEL
    vs_eye = eye;
    vs_normal = normal;
    vs_tint = tint;
#else
    vs_lit = tint * fw_light(normal, fw_light_vector()) * vs_fog;
#endif
#ifdef BUMPED
    // The ground's texture coordinates run along the model's x (u) and z (v): its
    // normal maps lean in the frame of those axes, whatever tangents the geometry
    // carries. A face turned along x (no u across it) takes any direction across it.
    vec3 x_axis = fw_eye_normal(vec3(1.0, 0.0, 0.0));
    vec3 t = x_axis - normal * dot(normal, x_axis);
    if (dot(t, t) < 1e-6) t = cross(fw_eye_normal(vec3(0.0, 0.0, 1.0)), normal);
    vs_tangent = normalize(t);
    vs_bitangent = cross(vs_tangent, normal);
#endif
}

#endif

#ifdef FRAGMENT_SHADER

uniform sampler2D texture_sampler[3];
uniform sampler2D normal_sampler[3];

in vec2 vs_uv[3];
in vec2 vs_weights;
#ifdef PER_PIXEL
in vec3 vs_tint;
in vec3 vs_eye;
in vec3 vs_normal;
#else
in vec3 vs_lit;
#endif
in float vs_fog;
#ifdef BUMPED
in vec3 vs_tangent;
in vec3 vs_bitangent;
#endif

out vec4 colour;

void main() {
    vec4 ground = texture(texture_sampler[0], vs_uv[0]);
    vec3 bump = texture(normal_sampler[0], vs_uv[0]).xyz;
#if LAYERS >= 2
    ground = mix(ground, texture(texture_sampler[1], vs_uv[1]), vs_weights.x);
    bump = mix(bump, texture(normal_sampler[1], vs_uv[1]).xyz, vs_weights.x);
#endif
#if LAYERS >= 3
    ground = mix(ground, texture(texture_sampler[2], vs_uv[2]), vs_weights.y);
    bump = mix(bump, texture(normal_sampler[2], vs_uv[2]).xyz, vs_weights.y);
#endif
#ifdef PER_PIXEL
    vec3 n = normalize(vs_normal);
#ifdef BUMPED
    n = fw_mapped_normal(bump * 2.0 - 1.0, normalize(vs_tangent), normalize(vs_bitangent), n);
#endif
    vec3 rgb = apply_fog(ground.rgb * vs_tint * fw_light(n, fw_light_vector()), vs_fog);
#else
    vec3 rgb = ground.rgb * vs_lit + fog_colour() * (1.0 - vs_fog);
#endif
#ifdef COVERAGE
    float alpha = vs_weights.x;
#else
    float alpha = 1.0;
#endif
    colour = vec4(rgb, alpha);
}

#endif
