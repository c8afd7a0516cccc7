#include "plugins/inpdev/input_script.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstring>

namespace quarn::inpdev {

namespace {

constexpr uint32_t WORDS = 4;
// The longest trigger name (the kernel keeps 15 characters).
constexpr size_t TRIGGER_NAME_MAX = 15;
// Words are quoted in messages up to this length.
constexpr int SHOWN_MAX = 32;
// Key triggers are the codes below the cursor's (the kernel's 256).
constexpr int32_t KEY_CODE_END = 256;

struct word_t {
    const char *text = nullptr;
    size_t size = 0;

    bool is(const char *s) const { return size == strlen(s) && memcmp(text, s, size) == 0; }
    // The length shown in messages.
    int shown() const { return size > size_t(SHOWN_MAX) ? SHOWN_MAX : int(size); }
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits a line (without its end) into at most WORDS words and counts them all; a
// "#" ends the line. A word that begins with a double quote runs to the next one,
// blanks and "#" inside it included, and keeps its quotes; *open is set when a line
// ends inside one.
uint32_t split(const char *line, size_t size, word_t (&words)[WORDS], bool *open) {
    uint32_t count = 0;
    size_t i = 0;
    *open = false;
    while (i < size) {
        if (is_blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        const size_t start = i;
        if (line[i] == '"') {
            const void *close = memchr(line + i + 1, '"', size - i - 1);
            if (!close) {
                *open = true;
                return count;
            }
            i = size_t(static_cast<const char *>(close) - line) + 1;
        }
        while (i < size && !is_blank(line[i]) && line[i] != '#') ++i;
        if (count < WORDS) words[count] = word_t{line + start, i - start};
        ++count;
    }
    return count;
}

// Appends the word's bytes (words are not terminated: they lie in the script's text).
bool append(mstring_t &out, const word_t &w) {
    if (!out.request_capacity(out.length() + uint32_t(w.size) + 1)) return false;
    for (size_t i = 0; i < w.size; ++i)
        if (!out.append(w.text[i])) return false;
    return true;
}

// The word without its quotes when it is one quoted text as a whole; false otherwise.
bool quoted(const word_t &w, word_t &inside) {
    if (w.size < 2 || w.text[0] != '"' || w.text[w.size - 1] != '"' || memchr(w.text + 1, '"', w.size - 2))
        return false;
    inside = word_t{w.text + 1, w.size - 2};
    return true;
}

// A whole number, the word entirely; false for anything else (a sign is allowed only
// where T is signed: from_chars takes "-", never "+").
template <class T>
bool whole_number(const word_t &w, T &out) {
    if (w.size == 0) return false;
    const auto [end, ec] = std::from_chars(w.text, w.text + w.size, out);
    return ec == std::errc() && end == w.text + w.size;
}

bool decimal_number(const word_t &w, float &out) {
    if (w.size == 0) return false;
    const auto [end, ec] = std::from_chars(w.text, w.text + w.size, out, std::chars_format::fixed);
    return ec == std::errc() && end == w.text + w.size;
}

}  // namespace

// Reads a script and the files it includes into the script's arrays, each file's lines
// where its include stands; the caller puts them in frame order.
class script_reader_t {
public:
    script_reader_t(input_script_t &script, script_trigger_code_t trigger_code, script_read_file_t read_file,
                    const void *context, mstring_t &error)
        : m_script(script), m_trigger_code(trigger_code), m_read_file(read_file), m_context(context), m_error(error) {}

    // The text of the file of index file (in the script's files), at include depth.
    bool file(const char *text, size_t size, uint32_t file, uint32_t depth) {
        uint32_t number = 0, last_frame = 0;
        size_t at = 0;
        while (at < size) {
            const char *start = text + at;
            const char *end = static_cast<const char *>(memchr(start, '\n', size - at));
            const size_t length = end ? size_t(end - start) : size - at;
            at += length + (end ? 1 : 0);
            ++number;
            m_file = file;
            m_line = number;
            if (!line(start, length, depth, last_frame)) return false;
        }
        return true;
    }

private:
    // One line: appended to the script (an include's lines too); true for a line
    // without words.
    bool line(const char *text, size_t size, uint32_t depth, uint32_t &last_frame) {
        word_t w[WORDS];
        bool open = false;
        const uint32_t count = split(text, size, w, &open);
        if (open) return fail("a text in quotes is not closed");
        if (count == 0) return true;
        if (w[0].is("include")) {
            if (count != 2) return fail("include takes the path of a script");
            word_t path = w[1];
            if ((w[1].text[0] == '"' && !quoted(w[1], path)) || path.size == 0)
                return fail("include takes the path of a script");
            return include(path, depth);
        }
        script_line_t out;
        out.line = m_line;
        out.file = m_file;
        if (!whole_number(w[0], out.frame)) return fail("'%.*s' is not a frame number", w[0].shown(), w[0].text);
        if (out.frame == 0) return fail("frames count from 1");
        if (out.frame < last_frame) return fail("frame %u comes after frame %u", out.frame, last_frame);
        if (count < 2) return fail("a frame number without an action (key, button, move, point or expect)");
        const word_t &action = w[1];
        if (action.is("key")) {
            out.action = SCRIPT_KEY;
            if (count != WORDS) return fail("key takes a key name and down or up");
            if (!key_code(w[2], out.x) || !direction(w[3], out.down)) return false;
        } else if (action.is("button")) {
            out.action = SCRIPT_BUTTON;
            if (count != WORDS) return fail("button takes a button (1 to %u) and down or up", SCRIPT_MOUSE_BUTTONS);
            uint32_t button = 0;
            if (!whole_number(w[2], button) || button < 1 || button > SCRIPT_MOUSE_BUTTONS)
                return fail("'%.*s' is no mouse button (1 to %u)", w[2].shown(), w[2].text, SCRIPT_MOUSE_BUTTONS);
            out.x = int32_t(button);
            if (!direction(w[3], out.down)) return false;
        } else if (action.is("move")) {
            out.action = SCRIPT_MOVE;
            if (count != WORDS) return fail("move takes two whole numbers of counts, right and down");
            for (int i = 0; i < 2; ++i) {
                int32_t &v = i == 0 ? out.x : out.y;
                if (!whole_number(w[2 + i], v) || v < -SCRIPT_MOVE_MAX || v > SCRIPT_MOVE_MAX)
                    return fail("'%.*s' is no movement (a whole number from %d to %d)", w[2 + i].shown(),
                                w[2 + i].text, -SCRIPT_MOVE_MAX, SCRIPT_MOVE_MAX);
            }
        } else if (action.is("point")) {
            out.action = SCRIPT_POINT;
            if (count != WORDS) return fail("point takes a place in UI units, x and y");
            for (int i = 0; i < 2; ++i) {
                float &v = i == 0 ? out.ui_x : out.ui_y;
                const float limit = i == 0 ? SCRIPT_UI_WIDTH : SCRIPT_UI_HEIGHT;
                if (!decimal_number(w[2 + i], v) || !(v >= 0.0f && v <= limit))
                    return fail("'%.*s' is no place on the screen (x 0 to %g, y 0 to %g)", w[2 + i].shown(),
                                w[2 + i].text, double(SCRIPT_UI_WIDTH), double(SCRIPT_UI_HEIGHT));
            }
        } else if (action.is("expect")) {
            out.action = SCRIPT_EXPECT;
            word_t inside;
            if (count != 3 || !quoted(w[2], inside) || inside.size == 0)
                return fail("expect takes a text in double quotes, a part of a line of the log");
            if (memchr(inside.text, 0, inside.size)) return fail("a text holds a zero byte");
            mstring_dyn_t text;
            if (!append(text, inside)) return fail("no memory for the text");
            out.x = int32_t(m_script.m_texts.get_count());
            if (!m_script.m_texts.append(static_cast<mstring_dyn_t &&>(text))) return fail("no memory for the text");
        } else {
            return fail("'%.*s' is no action (key, button, move, point or expect)", action.shown(), action.text);
        }
        if (!m_script.m_lines.append(out)) return fail("no memory for the script's lines");
        last_frame = out.frame;
        return true;
    }

    // The lines of the script at path, taken from the folder of the file that
    // includes it unless it begins with "/".
    bool include(const word_t &path, uint32_t depth) {
        if (memchr(path.text, 0, path.size)) return fail("'%.*s' is no path", path.shown(), path.text);
        if (depth + 1 > SCRIPT_MAX_DEPTH) return fail("includes nest deeper than %u files", SCRIPT_MAX_DEPTH);
        if (m_script.m_files.get_count() >= SCRIPT_MAX_FILES)
            return fail("a script is made of at most %u files", SCRIPT_MAX_FILES);
        if (!m_read_file) return fail("the script '%.*s' cannot be included here", path.shown(), path.text);
        mstring_dyn_t name;
        const char *from = m_script.m_files[m_file].c_str();
        const char *slash = strrchr(from, '/');
        if (path.text[0] != '/' && slash) name.copy(string(from), 0, 0, uint32_t(slash - from + 1));
        if (!append(name, path)) return fail("no memory for the path");
        array_dyn_t<char> text;
        mstring_dyn_t why;
        if (!m_read_file(name.c_str(), text, why, m_context))
            return fail("the script '%.*s' %s", path.shown(), path.text, why.c_str());
        const uint32_t file = m_script.m_files.get_count(), including = m_file, line = m_line;
        if (!m_script.m_files.append(static_cast<mstring_dyn_t &&>(name))) return fail("no memory for the path");
        if (!this->file(text.get_data(), text.get_count(), file, depth + 1)) return false;
        m_file = including;
        m_line = line;
        return true;
    }

    bool key_code(const word_t &w, int32_t &code) {
        char name[TRIGGER_NAME_MAX + 1];
        code = -1;
        if (w.size <= TRIGGER_NAME_MAX && !memchr(w.text, 0, w.size) && m_trigger_code) {
            memcpy(name, w.text, w.size);
            name[w.size] = 0;
            code = m_trigger_code(name, m_context);
        }
        if (code < 0) return fail("'%.*s' is no key", w.shown(), w.text);
        if (code == 0 || code >= KEY_CODE_END)
            return fail("'%.*s' is no key of the keyboard (buttons are 'button')", w.shown(), w.text);
        return true;
    }
    bool direction(const word_t &w, bool &down) {
        if (w.is("down")) down = true;
        else if (w.is("up")) down = false;
        else return fail("'%.*s' is neither down nor up", w.shown(), w.text);
        return true;
    }
    bool fail(const char *fmt, ...) V_PRINTF(2, 3) {
        m_error.printf("%s:%u: ", m_script.file_name(m_file), m_line);
        va_list args;
        va_start(args, fmt);
        m_error.vprintf_append(fmt, args);
        va_end(args);
        return false;
    }

    input_script_t &m_script;
    script_trigger_code_t m_trigger_code;
    script_read_file_t m_read_file;
    const void *m_context;
    mstring_t &m_error;
    uint32_t m_file = 0;  // the file and line being read
    uint32_t m_line = 0;
};

void input_script_t::clear() {
    m_lines.clear();
    m_files.clear();
    m_texts.clear();
}

bool input_script_t::read(const char *text, size_t size, const char *file, script_trigger_code_t trigger_code,
                          const void *context, mstring_t &error, script_read_file_t read_file) {
    clear();
    if (!m_files.append(mstring_dyn_t(file ? file : ""))) {
        error.printf("%s: no memory for the script", file ? file : "");
        return false;
    }
    script_reader_t reader(*this, trigger_code, read_file, context, error);
    if (!reader.file(text, size, 0, 0)) {
        clear();
        return false;
    }
    // Frame order; within a frame the order the lines were read in.
    std::stable_sort(m_lines.get_data(), m_lines.get_data() + m_lines.get_count(),
                     [](const script_line_t &a, const script_line_t &b) { return a.frame < b.frame; });
    return true;
}

}  // namespace quarn::inpdev
