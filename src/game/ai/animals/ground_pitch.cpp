/*
 * Eases a ground slope through tanh, so the pitch stays within MAX_BODY_PITCH, and builds a unit
 * heading from it.
 */
#include "game/ai/animals/ground_pitch.h"

#include <cmath>

namespace quarn {

float body_pitch_on_ground(float slope) { return MAX_BODY_PITCH * std::tanh(slope / MAX_BODY_PITCH); }

vec3_t body_heading_on_ground(const vec3_t &back, const vec3_t &front) {
    const vec3_t along = front - back;
    const float across = std::sqrt(along.x * along.x + along.z * along.z);
    // A vertical pair has no level direction to scale, so it skips the limit; coinciding points
    // give zero.
    if (!(across > 0.0f)) return length_squared(along) > 0.0f ? normalized(along) : vec3_t{0.0f, 0.0f, 0.0f};
    const float pitch = body_pitch_on_ground(std::atan2(along.y, across));
    const float flat = std::cos(pitch) / across;
    return {along.x * flat, std::sin(pitch), along.z * flat};
}

}  // namespace quarn
