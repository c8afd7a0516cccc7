/*
 * Defines the abstract effect units and gives hunt_bonus_u an extend that does nothing.
 */
#include "game/hunt/hunt_bonus.h"

namespace quarn {

QRN_UNIT_DEFINE_ABSTRACT(hunt_effect_u, "hunt_effect");
QRN_UNIT_DEFINE_ABSTRACT(hunt_bonus_u, "hunt_bonus");
QRN_UNIT_DEFINE_ABSTRACT(party_gift_u, "party_gift");

void hunt_bonus_u::extend(float) {}

}  // namespace quarn
