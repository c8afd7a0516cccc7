// "/effect/fw4/fw_dif_opac_attn": the opacity faded out with the distance from the
// camera by the "attenuation" texture; drawn from both sides, each lit from the side
// it shows (cards of grass and ferns).
#define OPACITY 1
#define TWO_SIDED 1
#include "fw_object.glsl"
