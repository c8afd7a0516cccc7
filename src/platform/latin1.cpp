/*
 * Decodes one UTF-8 character per call, stepping a single byte past a malformed one so the caller
 * can resume there.
 */
#include "platform/latin1.h"

namespace quarn::platform {

uint32_t utf8_next(const char **p) {
    const auto *s = reinterpret_cast<const unsigned char *>(*p);
    const uint32_t lead = s[0];
    *p += 1;
    if (lead < 0x80) return lead;
    const int more = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
    if (more == 0) return UTF8_INVALID;
    // 0xC3 0xA9: the mask 0x1F leaves 3, then 3 << 6 | 0x29 gives 0xE9.
    uint32_t c = lead & (0x3Fu >> more);
    for (int i = 1; i <= more; ++i) {
        // A terminating zero fails this test, so nothing past it is read.
        if ((s[i] & 0xC0) != 0x80) return UTF8_INVALID;
        c = c << 6 | (s[i] & 0x3Fu);
    }
    // The shortest form only, and no surrogates or values past Unicode's end.
    static constexpr uint32_t LEAST[] = {0, 0x80, 0x800, 0x10000};
    if (c < LEAST[more] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return UTF8_INVALID;
    *p += more;
    return c;
}

}  // namespace quarn::platform
