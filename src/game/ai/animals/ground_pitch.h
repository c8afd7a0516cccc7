#pragma once
// How an animal standing on sloping ground holds its body: along the ground between
// its hind and its front, but pitched no more than a four-legged body keeps itself
// level, its legs taking up the rest. On gentle ground the body lies along the slope;
// however steep the ground, it pitches less than MAX_BODY_PITCH, where a rigid body
// turned along a steep slope would stand square to it.
#include "qrncore/math/vec.h"

namespace quarn {

// The pitch (radians) a body keeps at most, and nears on steep ground.
constexpr float MAX_BODY_PITCH = 0.35f;  // some 20 degrees

// The body's pitch on ground of that slope (radians, either way): the slope itself
// where it is gentle, easing toward MAX_BODY_PITCH as it steepens
// (MAX_BODY_PITCH · tanh(slope / MAX_BODY_PITCH)).
float body_pitch_on_ground(float slope);

// The direction the body faces from the ground point under its hind to the one under
// its front: their heading across the ground, pitched by body_pitch_on_ground of the
// slope between them. A vertical step (no heading across the ground) gives the
// direction between them; two equal points give (0, 0, 0).
vec3_t body_heading_on_ground(const vec3_t &back, const vec3_t &front);

}  // namespace quarn
