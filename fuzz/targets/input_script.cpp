// Reads arbitrary bytes as an input script. A script either reads whole, with every
// line inside the limits the playback relies on, or fails with a "file:line:" message
// and keeps nothing. The bytes after a line "---" are the script "inc.script" that it
// (and that script itself) may include; every other include cannot be opened.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <strings.h>

#include "plugins/inpdev/input_script.h"
#include "qrncore/strings/string_dyn.h"

namespace {

// Matches names without regard to case, so "SPACE" gives 57, and answers -1 for a name outside the
// table. The codes 256 and 262 lie above the 255 that the key check below allows, so a script that
// names them must not yield a SCRIPT_KEY line with that code.
int32_t trigger_code(const char *name, const void *) {
    static const struct {
        const char *name;
        int32_t code;
    } names[] = {{"esc", 1}, {"h", 35}, {"lshift", 42}, {"space", 57}, {"pause", 69}, {"numlock", 197},
                 {"uarrow", 200}, {"mouse1", 262}, {"cursorx", 256}};
    for (const auto &n : names)
        if (strcasecmp(n.name, name) == 0) return n.code;
    return -1;
}

// Points into the current input without owning it; set anew before each read, since read_file
// takes its bytes from here.
const char *included = nullptr;
size_t included_size = 0;

bool read_file(const char *path, quarn::array_dyn_t<char> &text, quarn::mstring_t &why, const void *) {
    if (strcmp(path, "inc.script") != 0) {
        why.printf("cannot be opened");
        return false;
    }
    if (!text.set_size(uint32_t(included_size))) return false;
    // An empty include skips the copy, as memcpy must not be given a null pointer even for zero
    // bytes.
    if (included_size) memcpy(text.get_data(), included, included_size);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace quarn::inpdev;
    input_script_t script;
    quarn::mstring_dyn_t error;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const size_t split = bytes.find("\n---\n");
    // The newline before the dashes stays with the main script. For "a\n---\nb" (7 bytes) split is
    // 1, own is 2, and the include is the 1 byte at offset 6. Without a separator the include
    // still opens, but empty.
    const size_t own = split == std::string_view::npos ? size : split + 1;
    included = bytes.data() + (split == std::string_view::npos ? size : split + 5);
    included_size = split == std::string_view::npos ? 0 : size - split - 5;
    const bool read = script.read(bytes.data(), own, "fuzz.script", trigger_code, nullptr, error, read_file);
    if (!read) {
        if (script.count() != 0 ||
            (strncmp(error.c_str(), "fuzz.script:", 12) != 0 && strncmp(error.c_str(), "inc.script:", 11) != 0))
            __builtin_trap();
        return 0;
    }
    // Frames start at 1 and may repeat but never go back.
    uint32_t frame = 1;
    for (uint32_t i = 0; i < script.count(); ++i) {
        const script_line_t &l = script.get(i);
        // File 0 is exempt from the name check; any other index must name the one file that can be
        // included.
        if (l.frame < frame || l.line == 0 || (l.file != 0 && strcmp(script.file_name(l.file), "inc.script") != 0))
            __builtin_trap();
        frame = l.frame;
        switch (l.action) {
            case SCRIPT_KEY:
                if (l.x < 1 || l.x > 255) __builtin_trap();
                break;
            case SCRIPT_BUTTON:
                if (l.x < 1 || l.x > int32_t(SCRIPT_MOUSE_BUTTONS)) __builtin_trap();
                break;
            case SCRIPT_MOVE:
                if (l.x < -SCRIPT_MOVE_MAX || l.x > SCRIPT_MOVE_MAX || l.y < -SCRIPT_MOVE_MAX || l.y > SCRIPT_MOVE_MAX)
                    __builtin_trap();
                break;
            case SCRIPT_POINT:
                // Written as a negated range so that a NaN coordinate traps too.
                if (!(l.ui_x >= 0.0f && l.ui_x <= SCRIPT_UI_WIDTH && l.ui_y >= 0.0f && l.ui_y <= SCRIPT_UI_HEIGHT))
                    __builtin_trap();
                break;
            case SCRIPT_EXPECT:
                // For this action x is the handle of a text, not a coordinate.
                if (script.text(l.x)[0] == 0) __builtin_trap();
                break;
            default: __builtin_trap();
        }
    }
    return 0;
}
