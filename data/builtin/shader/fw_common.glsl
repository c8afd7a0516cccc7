// What the programs of the effect family "/effect/fw4" share: the inputs the passes
// bind by name (transform, light) and lighting as both kinds of path do it. Light
// directions are in the camera's frame.
#include "ffp.glsl"

struct transform_t {
    mat4 mv;         // model to camera
    mat4 p;          // projection (fixed paths)
    mat4 mvp;        // model to clip space (programmable paths)
    mat4 mv_inv;     // camera to model (per-pixel lighting)
    mat4 v_rot_inv;  // the camera's rotation: camera to world directions
};
uniform transform_t transform;

struct light_t {
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;  // w: the specular exponent
};
uniform light_t light;
// The way the light travels (from the sun toward the ground).
uniform vec3 es_light_direction;

// Path 8 hands the per-pixel light colours over at half their range (the passes
// scale them by FW_PATH8_LIGHT_SCALE, 0.5): they are taken back to it here.
#if PATH == 8 && defined(BOUND_transform_mv_inv)
#define LIGHT_RANGE 2.0
#else
#define LIGHT_RANGE 1.0
#endif

vec4 fw_clip_position(vec3 p) {
#ifdef BOUND_transform_mvp
    return transform.mvp * vec4(p, 1.0);
#else
    return transform.p * (transform.mv * vec4(p, 1.0));
#endif
}

vec3 fw_eye_position(vec3 p) { return (transform.mv * vec4(p, 1.0)).xyz; }

// A model direction in the camera's frame.
vec3 fw_eye_normal(vec3 n) {
#ifdef BOUND_transform_mv_inv
    return normalize(transpose(mat3(transform.mv_inv)) * n);
#else
    return normalize(mat3(transform.mv) * n);
#endif
}

// Toward the light, in the camera's frame.
vec3 fw_light_vector() {
#ifdef FIXED_PATH
    return normalize(ffp.light_direction.xyz);
#else
    return normalize(-es_light_direction);
#endif
}

vec3 fw_ambient() {
#ifdef FIXED_PATH
    return ffp.light_ambient.rgb;
#else
    return light.ambient.rgb * LIGHT_RANGE;
#endif
}

vec3 fw_diffuse() {
#ifdef FIXED_PATH
    return ffp.light_diffuse.rgb;
#else
    return light.diffuse.rgb * LIGHT_RANGE;
#endif
}

// False on a fixed path whose lighting is off: colours are then the vertices' own.
bool fw_lit() {
#ifdef FIXED_PATH
    return ffp.lighting != 0;
#else
    return true;
#endif
}

// Ambient plus diffuse for a normal (both in the camera's frame).
vec3 fw_light(vec3 n, vec3 l) {
    if (!fw_lit()) return vec3(1.0);
    return fw_ambient() + fw_diffuse() * max(dot(n, l), 0.0);
}

// Blinn's highlight; the exponent is the specular colour's fourth value. The fixed
// paths have no material exponent: they draw no highlight.
vec3 fw_specular(vec3 n, vec3 l, vec3 to_eye) {
#ifdef FIXED_PATH
    return vec3(0.0);
#else
    vec3 h = normalize(l + to_eye);
    float e = max(light.specular.w, 1.0);
    return light.specular.rgb * LIGHT_RANGE * pow(max(dot(n, h), 0.0), e) * step(0.0, dot(n, l));
#endif
}

// A normal map's texel m (x toward growing u, y toward the image's top, which is
// falling v, z out of the surface) in the frame of the surface: t the direction of
// growing u, b that of growing v, n the normal.
vec3 fw_mapped_normal(vec3 m, vec3 t, vec3 b, vec3 n) { return normalize(t * m.x - b * m.y + n * m.z); }

// A direction of the world looked up in a latitude-longitude map laid out as the sky
// looks are: u once round the horizon, 0 toward +x, 0.25 toward -z, 0.5 toward -x,
// 0.75 toward +z; v from the zenith (0) through the horizon (0.5) to the nadir (1).
vec2 fw_direction_uv(vec3 d) {
    d = normalize(d);
    return vec2(fract(atan(-d.z, d.x) * 0.15915494), acos(clamp(d.y, -1.0, 1.0)) * 0.31830989);
}

#ifdef FRAGMENT_SHADER
// The environment's colour toward the world direction d. Across the map's seam u jumps
// by a whole turn, and a filter by those derivatives would read the map's smallest
// level, a line of its mean colour: there the derivatives of u half a turn round are
// taken.
vec3 fw_environment(sampler2D map, vec3 d) {
    vec2 uv = fw_direction_uv(d);
    vec2 du = vec2(dFdx(uv.x), dFdy(uv.x));
    float turned = fract(uv.x + 0.5);
    vec2 du_turned = vec2(dFdx(turned), dFdy(turned));
    if (dot(du_turned, du_turned) < dot(du, du)) du = du_turned;
    return textureGrad(map, uv, vec2(du.x, dFdx(uv.y)), vec2(du.y, dFdy(uv.y))).rgb;
}

// The sky's texel toward the model direction d (the sky is centred on its model's
// origin), its texture laid out as fw_direction_uv's map. Looked up at every pixel,
// so the zenith, where all of u meets in one point, is one point of the map and not
// the tips of the triangles round the pole. The level is the one whose rows (pi /
// height radians each) are as tall as the pixel's angle: near the pole a step of u
// spans far less of the sky than one of v, and the rows there hold what lies within
// that small angle, so reading them at the rows' scale loses nothing, where a filter
// by the derivatives of u would blur the zenith to a level's mean (and one across
// the map's seam, where u jumps by a whole turn, to the smallest level's). v stays
// half a texel inside the map, which the filter would otherwise wrap from the
// zenith's first row to the nadir's last.
vec4 fw_sky_texture(sampler2D map, vec3 d) {
    d = normalize(d);
    float rows = float(textureSize(map, 0).y);
    float turn = max(length(dFdx(d)), length(dFdy(d)));
    float lod = log2(max(turn * rows * 0.31830989, 1.0));
    vec2 uv = vec2(fract(atan(-d.z, d.x) * 0.15915494), acos(clamp(d.y, -1.0, 1.0)) * 0.31830989);
    float half_row = 0.5 / rows;
    uv.y = clamp(uv.y, half_row, 1.0 - half_row);
    return textureLod(map, uv, lod);
}

// The sky's cloud deck toward the model direction d: a flat layer overhead that tiles,
// its image x toward +x and y toward +z, met (d.x, d.z) / (3 max(d.y, 0) + 1) image
// widths from the image's middle, which stands over the zenith (one width out at the
// horizon, the deck ever farther out toward it), moved by the offset's translation
// (in image widths: the clouds the wind has carried along). Its texels are as wide as
// tall, so y is read in image heights. Below the horizon the look's alpha shows none
// of it.
vec4 fw_sky_clouds(sampler2D deck, vec3 d, mat4 offset) {
    d = normalize(d);
    vec2 at = (offset * vec4(d.xz / (3.0 * max(d.y, 0.0) + 1.0), 0.0, 1.0)).xy;
    vec2 size = vec2(textureSize(deck, 0));
    return texture(deck, vec2(0.5, 0.5) + vec2(at.x, at.y * size.x / size.y));
}

// Half a step of an 8-bit channel either way, different at each pixel: added to a
// colour before the frame rounds it to 8 bits, a slow gradient (the sky's) rounds to
// a fine grain of the two neighbouring steps in the share its value lies between
// them, where it would round to bands of one value each, their edges rings.
vec3 fw_dither() {
    vec2 p = floor(gl_FragCoord.xy);
    // Interleaved gradient noise: neighbouring pixels take far apart values.
    float n = fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
    return vec3((n - 0.5) * (1.0 / 255.0));
}
#endif
