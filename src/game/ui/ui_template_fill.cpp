// Filling a template's markers with the parts of a value. Its own source: it needs
// the core library's texts only (the fuzz target "ui_template" builds it alone).
#include <cstdio>
#include <cstring>

#include "game/ui/ui_templates.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn {

namespace {

struct part_t {
    const char *text;
    uint32_t length;
};

// The parts of the value: cut at each '|' that no backslash escapes. A backslash and
// the character after it stay together in the part, for the markup to read.
bool split(const char *value, array_dyn_t<part_t> &parts) {
    bool ok = true;
    const char *start = value;
    for (const char *p = value;; ++p) {
        if (*p == '\\' && p[1]) {
            ++p;
            continue;
        }
        if (*p && *p != '|') continue;
        ok = parts.append(part_t{start, uint32_t(p - start)}) && ok;
        if (!*p) break;
        start = p + 1;
    }
    return ok;
}

}  // namespace

bool ui_template_fill(const char *text, const char *value, mstring_t &out) {
    bool ok = out.copy("");
    if (!text) text = "";
    array_dyn_t<part_t> parts;
    if (value && *value) ok = split(value, parts) && ok;
    char marker[16];
    uint32_t length = 0;
    // One pass over the text: what a part inserts is never read for markers.
    for (const char *p = text; *p && length < UI_TEMPLATE_TEXT_MAX;) {
        uint32_t n = 0;
        size_t marker_length = 0;
        if (*p == '%')
            for (; n < parts.get_count(); ++n) {
                snprintf(marker, sizeof marker, "%%%X", n);
                marker_length = strlen(marker);
                if (strncmp(p, marker, marker_length) == 0) break;
            }
        if (*p != '%' || n == parts.get_count()) {
            ok = out.append(*p) && ok;
            ++length;
            ++p;
            continue;
        }
        const uint32_t room = UI_TEMPLATE_TEXT_MAX - length;
        const uint32_t count = parts[n].length < room ? parts[n].length : room;
        ok = out.append(string(parts[n].text), 0, count) && ok;
        length += count;
        p += marker_length;
    }
    return ok;
}

}  // namespace quarn
