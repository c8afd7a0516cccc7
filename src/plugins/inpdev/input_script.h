#pragma once
// The input script: keyboard and mouse input written down input frame by input frame,
// which the input device plays instead of the real keyboard and mouse (test support:
// FERNWOLD_INPUT_SCRIPT, docs/formats/input-script.md). A line is a frame number and
// one action:
//
//     12 key space down          # a key, by the kernel's trigger name
//     14 key space up
//     30 point 512 460           # the pointer to a place in UI units
//     31 button 1 down           # mouse button 1 to 3, as the triggers "mouse1"-"mouse3"
//     32 button 1 up
//     40 move -120 0             # mouse movement in counts
//     60 expect "menu highscore" # a moment: a line of the log by this frame
//     include hunt.script        # the lines of another script, joined by frame
//
// The reader only reads: what the actions do to the devices, and how moments are
// watched, is the playback's (script_input.h).
#include <cstddef>
#include <cstdint>

#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/strings/mstring.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn::inpdev {

enum script_action_t : uint8_t { SCRIPT_KEY, SCRIPT_BUTTON, SCRIPT_MOVE, SCRIPT_POINT, SCRIPT_EXPECT };

// The limits of the values.
constexpr uint32_t SCRIPT_MOUSE_BUTTONS = 3;
constexpr int32_t SCRIPT_MOVE_MAX = 100000;
constexpr float SCRIPT_UI_WIDTH = 1024.0f;
constexpr float SCRIPT_UI_HEIGHT = 768.0f;
// The largest script read (a longer one is refused before it is read).
constexpr uint64_t SCRIPT_MAX_BYTES = uint64_t(16) << 20;
// The files a script may be made of: itself and what it includes, however nested.
constexpr uint32_t SCRIPT_MAX_FILES = 64;
// How deep includes nest (the script itself is depth 0): a file that includes itself
// runs into it.
constexpr uint32_t SCRIPT_MAX_DEPTH = 8;

struct script_line_t {
    uint32_t frame = 0;  // the input frame it is played in, counted from 1
    uint32_t line = 0;   // its line in its file, from 1
    uint32_t file = 0;   // its file: 0 the script, then what it includes (file_name)
    script_action_t action = SCRIPT_KEY;
    bool down = false;  // key and button
    // key: the key's trigger code (1-255); button: 1 to SCRIPT_MOUSE_BUTTONS;
    // move: the counts right (x) and toward the user (y); expect: the text (text(x)).
    int32_t x = 0, y = 0;
    // point: the place in UI units, y upward from the bottom edge.
    float ui_x = 0.0f, ui_y = 0.0f;
};

// The code of the trigger of that name (case ignored), or -1 when there is none;
// context is the caller's.
using script_trigger_code_t = int32_t (*)(const char *name, const void *context);
// Reads the whole file at path (an include's path, already taken from the folder of
// the file that includes it) into text; false with the reason in why ("cannot be
// opened"). context is the caller's.
using script_read_file_t = bool (*)(const char *path, array_dyn_t<char> &text, mstring_t &why, const void *context);

class input_script_t {
public:
    // Reads the text of the file named file (for messages, and the folder its
    // includes are taken from). Blank lines and everything from "#" outside quotes on
    // are skipped; a line holds a frame, an action and its values, parted by blanks or
    // tabs, or an include and a path. Frames count from 1 and never go back within a
    // file; the lines of the script and of what it includes (read through read_file,
    // refused when it is null) are then put in frame order, lines of one frame in the
    // order they stand with every include's lines in its place. On the first bad line
    // the result is false, error holds "file:line: what is wrong" (of the file that
    // holds the line) and the script is empty.
    bool read(const char *text, size_t size, const char *file, script_trigger_code_t trigger_code, const void *context,
              mstring_t &error, script_read_file_t read_file = nullptr);

    uint32_t count() const { return m_lines.get_count(); }
    const script_line_t &get(uint32_t i) const { return m_lines[i]; }
    // The name of a line's file: the script's as given, an included one's as the
    // path it was read by; "" for an index past them.
    const char *file_name(uint32_t file) const { return file < m_files.get_count() ? m_files[file].c_str() : ""; }
    // The text of an expect line; "" for an index past them.
    const char *text(int32_t i) const {
        return i >= 0 && uint32_t(i) < m_texts.get_count() ? m_texts[uint32_t(i)].c_str() : "";
    }

private:
    friend class script_reader_t;
    void clear();

    array_dyn_t<script_line_t> m_lines;
    array_dyn_t<mstring_dyn_t> m_files;
    array_dyn_t<mstring_dyn_t> m_texts;
};

}  // namespace quarn::inpdev
