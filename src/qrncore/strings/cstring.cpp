/*
 * Scans, trims and copies C strings in place, with no allocation. v_chop and v_next_token write
 * terminators into the caller's own text, and v_stpcpy_impl and v_stpncpy_impl return where they
 * stopped, so calls can be chained. The caller provides the room in dst.
 */
#include "qrncore/strings/cstring.h"

#include <cstring>

namespace quarn {

uint32_t v_strhash(const char *s) {
    uint32_t h = 0;
    for (; *s; ++s) h = h * 29u + uint32_t(int32_t(static_cast<signed char>(*s)));
    h += h >> 16;
    return h & 0xFFFFu;
}

void v_chop(char *s) {
    size_t n = strlen(s);
    while (n && (s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r' || s[n - 1] == ' ')) --n;
    s[n] = 0;
}

const char *v_skip_wspace(const char *s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    return s;
}

char *v_next_token(char **cursor, const char *separators) {
    char *p = *cursor + strspn(*cursor, separators);
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char *token = p;
    p += strcspn(p, separators);
    // The last token already ends at the text's own terminator; stepping past that would leave the
    // cursor outside the text.
    if (*p) *p++ = 0;
    *cursor = p;
    return token;
}

size_t v_strnlen_impl(const char *s, size_t n) {
    size_t i = 0;
    while (i < n && s[i]) ++i;
    return i;
}

char *v_stpcpy_impl(char *dst, const char *src) {
    while ((*dst = *src++) != 0) ++dst;
    return dst;
}

char *v_stpncpy_impl(char *dst, const char *src, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if ((dst[i] = src[i]) == 0) return dst + i;
    }
    // n bytes went by without a terminator, so dst is left unterminated.
    return dst + n;
}

char *v_move_string_impl(char *dst, const char *src) {
    memmove(dst, src, strlen(src) + 1);
    return dst;
}

}  // namespace quarn
