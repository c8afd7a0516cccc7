#pragma once
// The game's texts are Latin-1 bytes, one character each; the system's texts (typed
// text, the clipboard) are UTF-8. This reads the system's characters one by one, so
// that each side can keep what Latin-1 holds.
#include <cstdint>

#include "platform/api.h"

namespace quarn::platform {

// What utf8_next answers for a byte that begins no well-formed character (a stray
// continuation byte, a cut sequence, an overlong or surrogate form).
inline constexpr uint32_t UTF8_INVALID = 0xFFFD;

// The character that begins at *p (not at the text's end), and *p moved past it; a
// malformed sequence gives UTF8_INVALID and moves by one byte.
QRN_PLATFORM_API uint32_t utf8_next(const char **p);

}  // namespace quarn::platform
