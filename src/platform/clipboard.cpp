/*
 * Moves text between the game's Latin-1 strings and SDL's UTF-8 clipboard, refusing when the
 * window service is stopped or its display is lost.
 */
#include "platform/clipboard.h"

#include <SDL.h>

#include <string>

#include "platform/latin1.h"
#include "platform/window.h"

namespace quarn::platform {

bool clipboard_set_text(const char *latin1) {
    if (!window_system_running() || window_display_lost()) return false;
    std::string utf8;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(latin1 ? latin1 : ""); *p; ++p) {
        if (*p < 0x80) {
            utf8 += char(*p);
        } else {
            // Latin-1 codes from 0x80 up equal their Unicode code points and take two UTF-8 bytes:
            // 0xE9 becomes 0xC3 0xA9.
            utf8 += char(0xC0 | (*p >> 6));
            utf8 += char(0x80 | (*p & 0x3F));
        }
    }
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool clipboard_get_text(char *out, size_t capacity) {
    if (capacity) out[0] = 0;
    if (!window_system_running() || window_display_lost() || !SDL_HasClipboardText()) return false;
    char *text = SDL_GetClipboardText();
    if (!text) return false;
    size_t n = 0;
    // n + 1 leaves room for the closing zero; with capacity 0 the loop is not entered.
    for (const char *p = text; *p && n + 1 < capacity;) {
        const uint32_t c = utf8_next(&p);
        out[n++] = c <= 0xFF ? char(c) : CLIPBOARD_UNKNOWN_CHAR;
    }
    if (capacity) out[n] = 0;
    SDL_free(text);
    return true;
}

}  // namespace quarn::platform
