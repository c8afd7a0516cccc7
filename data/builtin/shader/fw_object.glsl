// The objects of the family "/effect/fw4" (every class but the terrain and the water):
// a texture ("texture_sampler", or "texture" for the attenuated opacity) times the
// vertex colour, lit by the light, with a highlight (SPECULAR), a normal map
// (NORMAL_MAP, with an offset by its height in alpha: OFFSET), an environment
// reflection (when the pass binds "reflection_sampler"), a texture transform
// ("tmatrix") and a distance attenuation ("attenuation"), then fogged. What a class
// adds is named by its own file before it includes this one.
//
// Lighting is per pixel where the pass binds "transform.mv_inv" (paths 8 and 14),
// per vertex elsewhere, as the fixed pipeline would light on paths 1, 3 and 6.
// TWO_SIDED (a class's own file) lights each face from the side it shows: a card
// drawn once stands for itself and its back face (normal turned round).
//
// A material's flag 0x40000 (SKY) draws a sky: its texture is a latitude-longitude
// map of the directions from the model's origin (fw_sky_texture), looked up at every
// pixel by the direction of the model point drawn there, whatever texture
// coordinates the vertices carry, and the colour is dithered before the frame rounds
// it (fw_dither). A sky that binds "cloud_sampler" draws that cloud deck over its
// texture where the texture's alpha lets it, offset by "tmatrix" (fw_sky_clouds): the
// clouds move with the wind while the sky and its far mountains stay.
#include "fw_common.glsl"

#if (FLAGS & 0x40000) != 0
#define SKY 1
#if defined(BOUND_cloud_sampler)
#define CLOUDS 1
#endif
#endif

#if defined(BOUND_transform_mv_inv)
#define PER_PIXEL 1
#endif
#if defined(BOUND_texture_sampler) || defined(BOUND_texture)
#define TEXTURED 1
#endif
#if defined(PER_PIXEL) && defined(BOUND_normal_sampler) && defined(ATTR_v_tangent)
#define BUMPED 1
#endif
#if defined(BOUND_reflection_sampler)
#define REFLECTING 1
#endif
// Lit at the vertices with nothing per pixel but the texture, the vertex hands over
// what multiplies the texel and what is added to it (colour, light and fog folded
// together) and the opacity, the attenuation's included: a software rasteriser sets
// up every value a vertex hands over for every triangle, and reads every texture for
// every pixel.
#if !defined(PER_PIXEL) && !defined(REFLECTING)
#define FOLDED 1
#endif

uniform mat4 tmatrix;
struct texgen_t {
    vec4 s;
    vec4 t;
};
uniform texgen_t es_attenuation_texgen;
uniform vec4 environment_factor;

#ifdef VERTEX_SHADER

layout(location = ATTR_v_position) in vec3 v_position;
layout(location = ATTR_v_normal) in vec3 v_normal;
#ifdef ATTR_v_color
layout(location = ATTR_v_color) in vec4 v_color;
#endif
#ifdef ATTR_v_texcoord
layout(location = ATTR_v_texcoord) in vec2 v_texcoord;
#endif
#ifdef ATTR_v_tangent
layout(location = ATTR_v_tangent) in vec4 v_tangent;
#endif

vec4 vertex_colour() {
#ifdef ATTR_v_color
    return v_color;
#else
    return vec4(1.0);
#endif
}

vec2 vertex_uv() {
#if defined(ATTR_v_texcoord) && defined(BOUND_tmatrix)
    return (tmatrix * vec4(v_texcoord, 0.0, 1.0)).xy;
#elif defined(ATTR_v_texcoord)
    return v_texcoord;
#else
    return vec2(0.0);
#endif
}

// Where the eye position lies on the attenuation texture.
vec2 attenuation_uv(vec3 eye) {
#ifdef BOUND_es_attenuation_texgen_s
    return vec2(dot(es_attenuation_texgen.s, vec4(eye, 1.0)), dot(es_attenuation_texgen.t, vec4(eye, 1.0)));
#else
    return vec2(0.5);
#endif
}

vec3 vertex_highlight(vec3 n, vec3 l, vec3 eye) {
#ifdef SPECULAR
    return fw_specular(n, l, normalize(-eye));
#else
    return vec3(0.0);
#endif
}

out vec2 vs_uv;
#ifdef SKY
out vec3 vs_sky;  // the model point: its direction from the sky's centre
#endif
#ifdef FOLDED
// The attenuation is taken at the vertices, as the fog is: its classes draw cards
// the size of a plant, across which it hardly changes.
uniform sampler2D attenuation;
out vec4 vs_lit;  // rgb: what multiplies the texel, lit and fogged; a: the opacity
#ifdef TWO_SIDED
out vec3 vs_lit_back;
#endif
out vec3 vs_added;  // the highlight and the fog's colour, fogged
#else
out vec4 vs_colour;
out vec2 vs_attenuation_uv;
out vec3 vs_eye;
out vec3 vs_normal;
out vec3 vs_light;
out vec3 vs_specular;
out float vs_fog;
#ifdef TWO_SIDED
out vec3 vs_light_back;
#endif
#ifdef BUMPED
out vec3 vs_tangent;
out vec3 vs_bitangent;
#endif
#endif

void main() {
    gl_Position = fw_clip_position(v_position);
    vec3 eye = fw_eye_position(v_position);
    vec3 n = fw_eye_normal(v_normal);
    vec3 l = fw_light_vector();
    float fog = fog_factor(-eye.z);
#ifdef SKY
    vs_sky = v_position;
    vs_uv = vec2(0.0);
#else
    vs_uv = vertex_uv();
#endif
#ifdef FOLDED
    vec4 c = vertex_colour();
#ifdef BOUND_attenuation
    c.a *= textureLod(attenuation, attenuation_uv(eye), 0.0).a;
#endif
    vs_lit = vec4(c.rgb * fw_light(n, l) * fog, c.a);
#ifdef TWO_SIDED
    vs_lit_back = c.rgb * fw_light(-n, l) * fog;
#endif
    vs_added = vertex_highlight(n, l, eye) * fog + fog_colour() * (1.0 - fog);
#else
    vs_eye = eye;
    vs_normal = n;
    vs_fog = fog;
    vs_colour = vertex_colour();
    vs_attenuation_uv = attenuation_uv(eye);
    vs_light = fw_light(n, l);
#ifdef TWO_SIDED
    vs_light_back = fw_light(-n, l);
#endif
    vs_specular = vertex_highlight(n, l, eye);
#ifdef BUMPED
    // The tangent is the direction of growing u; its w tells on which side of n x
    // tangent growing v lies, as the model files keep it.
    vs_tangent = fw_eye_normal(v_tangent.xyz);
    vs_bitangent = cross(n, vs_tangent) * (v_tangent.w < 0.0 ? -1.0 : 1.0);
#endif
#endif
}
#endif

#ifdef FRAGMENT_SHADER

#ifdef BOUND_texture_sampler
uniform sampler2D texture_sampler;
#endif
#ifdef BOUND_texture
uniform sampler2D texture_;
#endif
uniform sampler2D normal_sampler;
uniform sampler2D reflection_sampler;
uniform sampler2D attenuation;
#ifdef CLOUDS
uniform sampler2D cloud_sampler;
#endif

in vec2 vs_uv;
#ifdef SKY
in vec3 vs_sky;
#endif
#ifdef FOLDED
in vec4 vs_lit;
#ifdef TWO_SIDED
in vec3 vs_lit_back;
#endif
in vec3 vs_added;
#else
in vec4 vs_colour;
in vec2 vs_attenuation_uv;
in vec3 vs_eye;
in vec3 vs_normal;
in vec3 vs_light;
in vec3 vs_specular;
in float vs_fog;
#ifdef TWO_SIDED
in vec3 vs_light_back;
#endif
#ifdef BUMPED
in vec3 vs_tangent;
in vec3 vs_bitangent;
#endif
#endif

out vec4 colour;

vec4 base_texture(vec2 uv) {
#if defined(SKY) && defined(BOUND_texture_sampler)
    vec4 sky = fw_sky_texture(texture_sampler, vs_sky);
#ifdef CLOUDS
    vec4 cloud = fw_sky_clouds(cloud_sampler, vs_sky, tmatrix);
    sky.rgb = mix(sky.rgb, cloud.rgb, cloud.a * sky.a);
#endif
    return vec4(sky.rgb, 1.0);
#elif defined(BOUND_texture_sampler)
    return texture(texture_sampler, uv);
#elif defined(BOUND_texture)
    return texture(texture_, uv);
#else
    return vec4(1.0);
#endif
}

#ifdef FOLDED
void main() {
    vec4 texel = base_texture(vs_uv);
    vec3 lit = vs_lit.rgb;
#ifdef TWO_SIDED
    if (!gl_FrontFacing) lit = vs_lit_back;
#endif
#ifdef OPACITY
    float alpha = texel.a * vs_lit.a;
    // Texels clear enough to see through leave the depth alone.
    if (alpha < 0.1) discard;
#else
    float alpha = 1.0;
#endif
    colour = vec4(texel.rgb * lit + vs_added, alpha);
#ifdef SKY
    colour.rgb += fw_dither();
#endif
}
#else
void main() {
    vec3 to_eye = normalize(-vs_eye);
    vec3 n = normalize(vs_normal);
#ifdef TWO_SIDED
    if (!gl_FrontFacing) n = -n;
#endif
    vec2 uv = vs_uv;
#ifdef BUMPED
    vec3 t = normalize(vs_tangent), b = normalize(vs_bitangent);
#ifdef OFFSET
    // The height in the normal map's alpha shifts the lookup along the view: a raised
    // texel shows what lies toward the eye.
    float height = texture(normal_sampler, uv).a * 0.04 - 0.02;
    uv += height * vec2(dot(to_eye, t), dot(to_eye, b));
#endif
    n = fw_mapped_normal(texture(normal_sampler, uv).xyz * 2.0 - 1.0, t, b, n);
#endif
    vec4 base = base_texture(uv) * vs_colour;
#ifdef PER_PIXEL
    vec3 l = fw_light_vector();
    vec3 lit = fw_light(n, l);
#ifdef SPECULAR
    vec3 highlight = fw_specular(n, l, to_eye);
#else
    vec3 highlight = vec3(0.0);
#endif
#else
    vec3 lit = vs_light;
#ifdef TWO_SIDED
    if (!gl_FrontFacing) lit = vs_light_back;
#endif
    vec3 highlight = vs_specular;
#endif
    vec3 rgb = base.rgb * lit + highlight;
#ifdef REFLECTING
    // environment_factor: strength s in w, s times the fresnel share f in x, y, z; the
    // reflection weighs s (1 - f + f fresnel).
    vec3 r = reflect(-to_eye, n);
    vec3 world = mat3(transform.v_rot_inv) * r;
    vec3 mirrored = fw_environment(reflection_sampler, world);
    float fresnel = pow(1.0 - max(dot(n, to_eye), 0.0), 5.0);
    float amount = clamp(environment_factor.w - environment_factor.x + environment_factor.x * fresnel, 0.0, 1.0);
    rgb = mix(rgb, mirrored, amount);
#endif
    float alpha = base.a;
#ifdef BOUND_attenuation
    alpha *= texture(attenuation, vs_attenuation_uv).a;
#endif
#ifdef OPACITY
    // Texels clear enough to see through leave the depth alone.
    if (alpha < 0.1) discard;
#else
    alpha = 1.0;
#endif
    colour = vec4(apply_fog(rgb, vs_fog), alpha);
#ifdef SKY
    colour.rgb += fw_dither();
#endif
}

#endif  // FOLDED

#endif
