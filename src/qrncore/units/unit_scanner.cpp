/*
 * Reads a unit text file token by token and follows its include lines on the way, so that a caller
 * sees one continuous stream. The current text is the top of a stack of sources linked by parent:
 * push opens an included text, pop returns to the including one and retires the finished one. The
 * value readers skip blanks and comments, then test token_ahead, and take the position after that,
 * because skipping can change the current source. start has to succeed before tokens are read.
 * Errors give the place, the chain of includes and the token found.
 */
#include "qrncore/units/unit_scanner.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "qrncore/qrnutils/ufs/file.h"
#include "qrncore/strings/name_token.h"
#include "qrncore/strings/number_text.h"
#include "qrncore/system/host_alloc.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// Character classes, one table lookup each: the scanner asks them of every byte.
enum : uint8_t { C_LETTER = 1, C_DIGIT = 2, C_HEX = 4, C_WORD = 8, C_NAME = 16, C_BLANK = 32 };

// A byte can have several classes at once: 'a' is a letter, a hexadecimal digit, a word and a name
// character. The dot is a name character but no word character, and the line feed is not a blank,
// because whoever passes one must count the line.
struct char_classes_t {
    uint8_t of[256] = {};
    constexpr char_classes_t() {
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool digit = c >= '0' && c <= '9';
            const bool hex = digit || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
            const bool word = letter || digit || c == '_';
            of[c] = uint8_t((letter ? C_LETTER : 0) | (digit ? C_DIGIT : 0) | (hex ? C_HEX : 0) |
                            (word ? C_WORD : 0) | (word || c == '.' ? C_NAME : 0) |
                            (c == ' ' || c == '\t' || c == '\r' ? C_BLANK : 0));
        }
    }
};
constexpr char_classes_t CHARS;

// Values of hexadecimal digits, 0xFF for other bytes.
struct hex_values_t {
    uint8_t of[256] = {};
    // Other bytes get 0xFF rather than 0 so that one comparison with the base ends a run of
    // digits, and so that a wrong byte still shows after several values are joined with OR.
    constexpr hex_values_t() {
        for (int c = 0; c < 256; ++c) of[c] = 0xFF;
        for (int c = 0; c < 10; ++c) of['0' + c] = uint8_t(c);
        for (int c = 0; c < 6; ++c) of['a' + c] = of['A' + c] = uint8_t(10 + c);
    }
};
constexpr hex_values_t HEX_VALUES;

// The cast keeps bytes above 127 from becoming negative indexes where char is signed.
inline bool has(char c, uint8_t cls) { return CHARS.of[static_cast<unsigned char>(c)] & cls; }
inline bool is_letter(char c) { return has(c, C_LETTER); }
inline bool is_digit(char c) { return has(c, C_DIGIT); }
inline bool is_hex(char c) { return has(c, C_HEX); }
inline bool is_word(char c) { return has(c, C_WORD); }
inline bool is_name(char c) { return has(c, C_NAME); }
inline bool is_blank(char c) { return has(c, C_BLANK); }
// The byte must already be known as a hexadecimal digit. 'B' becomes 'b' by the OR, then 1 + 10 =
// 11.
int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// A keyword of the text at p in any letter case, not followed by a word character.
bool keyword_at(const char *p, const char *word) {
    // The word must be given in lower case, since the text's bytes are folded to lower case before
    // the comparison. The closing zero byte folds to a space, which equals no letter or digit, so
    // the comparison stops at the end of the text.
    size_t n = strlen(word);
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i]) return false;
    // The dot is refused too, so that "1.5" is not taken as the keyword "1" with ".5" left over.
    return !is_word(p[n]) && p[n] != '.';
}

// Digits of BASE (10 or 16) into a 64-bit magnitude; false on overflow or when none is
// there. The first DIGITS_SAFE digits cannot overflow and are taken without a test;
// a longer run (leading zeros) is tested digit by digit.
template <uint32_t BASE>
bool read_magnitude_of(const char *&p, uint64_t &out) {
    // Sixteen hexadecimal digits fill 64 bits exactly. Nineteen decimal digits reach
    // 9999999999999999999, still below 18446744073709551615, while a twentieth may go over.
    constexpr uint32_t DIGITS_SAFE = BASE == 16 ? 16 : 19;
    uint64_t v = 0;
    const char *start = p;
    uint32_t d;
    for (uint32_t n = 0; (d = HEX_VALUES.of[static_cast<unsigned char>(*p)]) < BASE; ++p, ++n) {
        if (n < DIGITS_SAFE) {
            v = v * BASE + d;
        } else if (__builtin_mul_overflow(v, uint64_t(BASE), &v) || __builtin_add_overflow(v, uint64_t(d), &v)) {
            while (is_hex(*p)) ++p;
            // The rest of the run is passed over, so p stands behind it and the caller can look at
            // what follows. The output keeps its old value.
            return false;
        }
    }
    out = v;
    return p != start;
}

bool read_magnitude(const char *&p, int base, uint64_t &out) {
    return base == 16 ? read_magnitude_of<16>(p, out) : read_magnitude_of<10>(p, out);
}

// The bytes [start, end) into out, sized once.
void assign(mstring_dyn_t &out, const char *start, const char *end) {
    // The request counts one byte more than the text, for the closing zero.
    const uint32_t n = uint32_t(end - start);
    if (!out.request_capacity(n + 1)) {
        out.copy(string(start), 0, 0, n);  // cut short, as far as it goes
        return;
    }
    memcpy(out.data(), start, n);
    out.data()[n] = 0;
}

void free_text(char *text) {
    if (text) qrncore_system_delete_vector(text);
}

}  // namespace

unit_scanner_t::unit_scanner_t(unit_file_opener_t &opener, uint32_t realm) : m_opener(opener), m_realm(realm) {}

unit_scanner_t::~unit_scanner_t() { reset(); }

// Takes over the text: it is freed here when no source can be made, otherwise with the retired
// sources. The caller must have put zero bytes behind the size bytes, as push does for included
// texts, because scanning stops at them. After a failed allocation there is no current source.
void unit_scanner_t::start(const char *path, char *text, uint64_t size) {
    reset();
    m_top_path.copy(path);
    void *memory = qrncore_system_new(sizeof(source_t));
    if (!memory) {
        free_text(text);
        return;
    }
    m_source = new (memory) source_t;
    m_source->path.copy(path);
    m_source->text = text;
    m_source->pos = text;
    m_source->end = text + size;
    m_depth = 1;
}

// Popping the whole stack first puts each source on the retired list, so one pass frees them all.
// Token pointers and locations taken earlier are dead afterwards.
void unit_scanner_t::reset() {
    while (m_source) pop();
    free_retired();
    m_finished = false;
}

// The source is retired, not freed, because token starts handed to callers point into its text and
// locations point at the source itself. Its parent link stays, so an error reported later can
// still print the chain of includes.
void unit_scanner_t::pop() {
    source_t *s = m_source;
    m_source = s->parent;
    s->retired = m_retired;
    m_retired = s;
    --m_depth;
}

void unit_scanner_t::free_retired() {
    while (source_t *s = m_retired) {
        m_retired = s->retired;
        free_text(s->text);
        // The source was built by placement new in memory from the system allocator, so it is
        // destroyed by hand before the memory goes back.
        s->~source_t();
        qrncore_system_delete(s);
    }
}

// Zero marks a byte that begins a token at once. The zero byte itself is marked because it may be
// the end of the text, which can mean a return to the including file.
const uint8_t unit_scanner_t::SKIP_CLASS[256] = {
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0,  // zero, tab, line feed, carriage return
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,  // space, '#', '/'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    1,                                               // '@'
};

// Needs a current source. The reference belongs to that source, so it must be taken after skip:
// one taken before would still move the old text's position once an include was entered or left.
const char *&unit_scanner_t::pos() { return m_source->pos; }

// Counts the current text alone, not what remains in the files that include it.
uint64_t unit_scanner_t::bytes_left() const { return m_source ? uint64_t(m_source->end - m_source->pos) : 0; }

bool unit_scanner_t::report_location() const {
    // A hook that returns false silences the report, and callers then leave out their own message
    // as well.
    if (m_hook && !m_hook(m_hook_context)) return false;
    report_location_at(location());
    return true;
}

void unit_scanner_t::report_location_at(const location_t &where) const {
    // Without a source there is no line to name, so the path given to start has to do.
    const source_t *s = static_cast<const source_t *>(where.source);
    if (!s) {
        error("[unit] File '%s':", m_top_path.c_str());
        return;
    }
    error("[unit] File '%s', line %u:", s->path.c_str(), where.line);
    // A source's directive_line is a line of its parent, which is why the parent's path is printed
    // with the child's number.
    for (; s->parent; s = s->parent) error("Included at '%s', line %u:", s->parent->path.c_str(), s->directive_line);
}

// The token shown is read at the current position. A caller that wants a certain byte shown moves
// the position there first, as string_value does for a bad escape.
void unit_scanner_t::report_expecting(const char *word) const {
    if (!report_location()) return;
    char found[48] = "";
    // At the end of the text nothing is copied, and the message shows empty quotes.
    if (m_source && m_source->pos < m_source->end) {
        const char *p = m_source->pos;
        size_t n = 0;
        // The offending token: a run of word-like characters, or one other character.
        auto token_char = [](char c) { return is_name(c) || c == '+' || c == '-' || c == '&' || c == '$' || c == '@'; };
        if (token_char(*p)) {
            while (p + n < m_source->end && token_char(p[n]) && n < sizeof(found) - 1) ++n;
        } else {
            n = 1;
        }
        // A token is cut at 47 characters, which leaves room for the closing zero.
        memcpy(found, p, n);
        found[n] = 0;
        // A line end shows as nothing; other control bytes (a zero byte would end the
        // message early) as their escape.
        if (n == 1 && (found[0] == '\n' || found[0] == '\r')) found[0] = 0;
        else if (n == 1 && static_cast<unsigned char>(found[0]) < ' ')
            snprintf(found, sizeof(found), "\\x%02x", static_cast<unsigned char>(*p));
    }
    error("Expecting %s, found '%s'", word, found);
}

// A character that skip has to look at: a blank, a line end, the start of a comment
// or of an include line.
static inline bool skip_start(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == '/' || c == '@';
}

// True means that the position is at a token or that the outermost text has ended, which
// m_finished tells apart; callers therefore ask token_ahead next. False means that an include line
// failed, and its report has been made unless the hook refused it.
bool unit_scanner_t::skip_slow() {
    {
        // Blanks and line ends, up to a token: most calls find nothing else, and they
        // need not ask at every character whether an include line starts there. A
        // comment, an '@' or the end of the text go to the loop below, from where
        // this one stopped (the line count kept).
        // The text's closing zero byte ends the run, so no bound is tested.
        source_t *s = m_source;
        const char *p = s->pos;
        for (;; ++p) {
            if (*p == '\n')
                ++s->line;
            else if (!is_blank(*p))
                break;
        }
        s->pos = p;
        // A byte that is not marked in the table begins a token, the usual way out.
        if (!SKIP_CLASS[static_cast<unsigned char>(*p)]) return true;
        // Of the marked bytes only the zero byte passes this test: inside the text it is left
        // standing as a token, for the caller to refuse, and is not taken for the end.
        if (p < s->end && !skip_start(*p)) return true;
    }
    for (;;) {
        // Fetched anew each round, because an include line or the end of an included file has
        // changed the current source.
        source_t *s = m_source;
        const char *p = s->pos;
        for (;;) {
            // An include line counts only in column 0, so an '@' further along is an ordinary
            // token. The test of the ninth byte keeps a longer word such as "@includes" out; at
            // the end of the text it reads the padding.
            if ((p == s->text || p[-1] == '\n') && *p == '@' && s->end - p >= 8 && memcmp(p, "@include", 8) == 0 &&
                !is_word(p[8])) {
                s->pos = p;
                if (!include_line(p)) return false;
                break;
            }
            const char c = *p;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p;
                while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
            } else if (c == '\n') {
                ++p;
                ++s->line;
            } else if (c == '#' || (c == '/' && p[1] == '/')) {
                while (p < s->end && *p != '\n') ++p;
            } else if (c == '/' && p[1] == '*') {
                p += 2;
                while (p < s->end && !(p[0] == '*' && p[1] == '/')) {
                    if (*p == '\n') ++s->line;
                    ++p;
                }
                // A comment left open has run to the end of the text, and the next round handles
                // that end like any other.
                if (p < s->end) p += 2;
            } else {
                s->pos = p;
                if (p < s->end) return true;
                if (!s->parent) {
                    // The outermost source is not popped, so a later error can still name its file
                    // and line.
                    m_finished = true;
                    return true;
                }
                pop();  // the end of an included file: on in the including one
                break;
            }
        }
    }
}

// An include line at p (column 0): '@include', blanks, a quoted name, blanks, the line
// end. A malformed line fails the load: reading on would load part of the file.
bool unit_scanner_t::include_line(const char *&p) {
    source_t *s = m_source;
    const char *q = p + 8;
    bool blank = false;
    while (is_blank(*q)) ++q, blank = true;
    // Moves the position to the offending byte before reporting, so the message shows that byte
    // and not the '@'.
    auto refuse = [&](const char *at) {
        s->pos = at;
        report_expecting("include file name");
        return false;
    };
    if (!blank || *q != '"') return refuse(q);
    const char *name = ++q;
    while (q < s->end && *q != '"' && *q != '\n') ++q;
    // Refuses a name that is empty or not closed on its own line.
    if (q >= s->end || *q != '"' || q == name) return refuse(q);
    const char *name_end = q++;
    while (is_blank(*q)) ++q;
    // Only blanks may stand between the name and the line feed, so a comment there is refused, and
    // so is an include on a last line without a line feed. A carriage return is a blank, so CR LF
    // line ends pass.
    if (q >= s->end || *q != '\n') return refuse(q);
    mstring_dyn_t file_name;
    if (!file_name.copy(string(name), 0, 0, uint32_t(name_end - name))) return refuse(name);
    // The including file resumes just behind the line feed, in column 0, so an include on the very
    // next line is recognized too.
    return push(file_name.c_str(), q + 1);
}

// The checks that need no file come first, then the file is read and closed, and the stack changes
// last. A failure on the way leaves the including source current, with its position and line as
// they were.
bool unit_scanner_t::push(const char *name, const char *after) {
    source_t *s = m_source;
    mstring_dyn_t path;
    if (name[0] == '/') {
        // Absolute paths are open to realm 1 alone.
        if (m_realm != 1) {
            if (report_location()) error("Could not include a file, absolute paths are forbidden: '%s'.", name);
            return false;
        }
        path.copy(name);
    } else {
        const char *slash = strrchr(s->path.c_str(), '/');
        // A relative name starts from the directory of the including file, slash included: "b"
        // included by "data/a" becomes "data/b". When the including path has no slash, the name is
        // used as it is.
        if (slash) path.copy(s->path, 0, 0, uint32_t(slash - s->path.c_str() + 1));
        path.append(name);
    }
    if (m_depth >= MAX_INCLUDE_DEPTH) {
        if (report_location())
            error("[unit] Includes nest deeper than %u files at '%s'.", MAX_INCLUDE_DEPTH, path.c_str());
        return false;
    }
    // Only the chain of open files is searched, so a file may be included twice in a row but not
    // from within itself. Paths are compared as text; a loop under differing spellings ends at the
    // depth limit instead.
    for (const source_t *o = s; o; o = o->parent) {
        if (strcmp(o->path.c_str(), path.c_str()) == 0) {
            if (report_location()) error("[unit] The file '%s' includes itself.", path.c_str());
            return false;
        }
    }
    file_t *file = m_opener.open(path.c_str(), m_realm);
    if (!file) {
        if (report_location()) error("Failed to open the file '%s'.", path.c_str());
        return false;
    }
    const uint64_t size = file->size();
    char *text = nullptr;
    bool ok = false;
    // The read below takes a 32-bit length, so a size of 2^32 or more would be cut by the cast.
    if (size >= (uint64_t(1) << 32)) {
        if (report_location())
            error("[unit] Error while reading units from file '%s'. (Size %" PRIu64 " too big!)", path.c_str(), size);
    } else if (!(text = static_cast<char *>(qrncore_system_new_vector(size_t(size) + TEXT_PADDING))) ||
               (size && !file->read(text, uint32_t(size)))) {
        if (report_location()) error("[unit] Error while reading units from file '%s'.", path.c_str());
    } else {
        ok = true;
    }
    // Reached whether the read succeeded or not, so an opened file is closed on each path.
    m_opener.close(file);
    void *memory = ok ? qrncore_system_new(sizeof(source_t)) : nullptr;
    if (!memory) {
        if (ok) {
            if (report_location()) error("[unit] Error while reading units from file '%s'.", path.c_str());
        }
        free_text(text);
        return false;
    }
    // The zero bytes end the scanning loops without a bounds test and let short look-aheads read
    // past the last character.
    memset(text + size, 0, TEXT_PADDING);
    // The include's line end belongs to the including file.
    s->pos = after;
    auto *n = new (memory) source_t;
    n->path = std::move(path);
    n->text = text;
    n->pos = text;
    n->end = text + size;
    n->directive_line = s->line++;
    n->parent = s;
    m_source = n;
    ++m_depth;
    return true;
}

// To be asked right after a successful skip, which sets m_finished but does not itself treat the
// end as an error.
bool unit_scanner_t::token_ahead() {
    if (!m_finished) return true;
    if (report_location()) error("Unexpected end of file.");
    return false;
}

// Skips nothing beforehand: the word must stand at the current byte, in any letter case.
bool unit_scanner_t::magic() {
    const char *&p = pos();
    if (m_source->end - p < 8 || strncasecmp(p, "RozErere", 8) != 0) {
        report_expecting("file magic value");
        return false;
    }
    p += 8;
    return true;
}

// The character is consumed only on a match; the word serves the error message.
bool unit_scanner_t::expect(char c, const char *word) {
    if (!skip() || !token_ahead()) return false;
    if (*pos() != c) {
        report_expecting(word);
        return false;
    }
    ++pos();
    return true;
}

// Gives 1 for an identifier, 0 for a closing brace, which is consumed, and -1 after an error. The
// identifier is not copied and has no closing zero, so the length must go with it. It stays
// readable after its source is popped, until the retired sources are freed.
int unit_scanner_t::identifier_or_close(const char *&start, uint32_t &length, const char *word) {
    if (!skip() || !token_ahead()) return -1;
    const char *&p = pos();
    if (*p == '}') {
        ++p;
        return 0;
    }
    if (!is_letter(*p)) {
        report_expecting(word);
        return -1;
    }
    start = p;
    while (is_word(*p)) ++p;
    length = uint32_t(p - start);
    return 1;
}

// Prepares a word for comparison by its first eight bytes at once. The first byte goes lowest, so
// "ab" gives head 0x6261 and mask 0xFFFF, and bytes beyond a short word do not count. A word that
// could not be an identifier returns before head, mask, word and length are set.
unit_scanner_t::word_key_t unit_scanner_t::expect_word(const char *word, bool colon) {
    word_key_t key;
    key.colon = colon;
    const size_t n = strlen(word);
    if (n == 0 || n > UINT32_MAX || !is_letter(word[0])) return key;
    for (size_t i = 0; i < n; ++i)
        if (!is_word(word[i])) return key;
    for (size_t i = 0; i < n && i < 8; ++i) {
        key.head |= uint64_t(static_cast<unsigned char>(word[i])) << (8 * i);
        key.mask |= uint64_t(0xFF) << (8 * i);
    }
    key.word = word;
    key.length = uint32_t(n);
    return key;
}

// Gives 1 for a name with its tokens packed, 0 for one whose form is refused, and -1 after a
// reported error. With 0 the position is still behind the name and start and length cover all of
// it, so the caller can name it and read on.
int unit_scanner_t::unit_name(const char *&start, uint32_t &length, uint64_t dot_token, unit_name_tokens_t &out) {
    if (!skip() || !token_ahead()) return -1;
    const char *&p = pos();
    const char *q = p;
    const bool quoted = *q == '"';
    if (quoted) ++q;
    start = q;
    // The bytes of a name are exactly the token characters and dots: one pass finds
    // its end and packs its tokens (unit_name_t::append_tokens's rule), reading on to
    // the end of a name whose form is refused.
    uint32_t count = 0;
    bool formed = true;
    // A leading dot is kept as a token of its own; later dots merely separate.
    if (*q == '.') out.token[count++] = dot_token;
    for (;;) {
        uint64_t digit = NAME_TOKEN_DIGITS.of[static_cast<unsigned char>(*q)];
        if (digit) {
            const char *first = q;
            // The first character has the lowest weight: digits a, b, c give a + b * BASE + c *
            // BASE * BASE.
            uint64_t token = digit, scale = NAME_TOKEN_BASE;
            while ((digit = NAME_TOKEN_DIGITS.of[static_cast<unsigned char>(*++q)]) != 0) {
                token += digit * scale;
                scale *= NAME_TOKEN_BASE;
            }
            // An overlong run may have wrapped the sum by now, but its token is dropped here.
            if (uint32_t(q - first) > NAME_TOKEN_MAX_CHARS || count == unit_name_tokens_t::MAX_TOKENS)
                formed = false;
            else
                out.token[count++] = token;
        } else if (*q == '.') {
            ++q;
        } else {
            break;
        }
    }
    if (q == start || (quoted && *q != '"')) {
        report_expecting("unit name");
        return -1;
    }
    out.count = count;
    length = uint32_t(q - start);
    p = quoted ? q + 1 : q;
    return formed && count ? 1 : 0;
}

bool unit_scanner_t::string_value(mstring_dyn_t &out) {
    if (!skip() || !token_ahead()) return false;
    source_t *s = m_source;
    const char *p = s->pos;
    // A value without quotes is a run of letters, digits, underscores and dots, taken as it stands
    // without escapes.
    if (*p != '"') {
        const char *start = p;
        while (is_name(*p)) ++p;
        if (p == start) {
            report_expecting("string value");
            return false;
        }
        assign(out, start, p);
        s->pos = p;
        return true;
    }
    // Find the closing quote first, so the text is sized once.
    const char *q = p + 1;
    while (q < s->end && *q != '"') q += (*q == '\\' && q + 1 < s->end) ? 2 : 1;
    if (q >= s->end || q - p > INT32_MAX) {
        report_expecting("string literal");
        return false;
    }
    // The distance from the opening to the closing quote is the content plus one, just enough for
    // the closing zero. Escapes only shorten the text: a content of four bytes, a\nb, asks for 5
    // and writes 4.
    if (!out.request_capacity(uint32_t(q - p))) {
        report_expecting("string literal");
        return false;
    }
    char *w = out.data();
    // Line feeds inside the literal are counted apart and added on success, so an error names the
    // line where the literal begins.
    uint32_t lines = 0;
    for (const char *r = p + 1; r < q; ++r) {
        char c = *r;
        if (c == '\n') ++lines;
        if (c == 0) {  // a zero byte cannot stand in a text
            s->pos = r;
            // Clears the part already written, so a failed read leaves no half text.
            out.copy(string::EMPTY);
            report_expecting("string literal");
            return false;
        }
        if (c != '\\') {
            *w++ = c;
            continue;
        }
        // There is a byte here before the closing quote, because the search for that quote stepped
        // over a backslash together with its follower.
        const char e = *++r;
        if (e == 'n') *w++ = '\n';
        else if (e == 'r') *w++ = '\r';
        else if (e == '"') *w++ = '"';
        else if (e == '\\') *w++ = '\\';
        else if ((e == 'x' || e == 'X') && r + 2 < q && is_hex(r[1]) && is_hex(r[2]) && (r[1] != '0' || r[2] != '0')) {
            *w++ = char(hex_value(r[1]) * 16 + hex_value(r[2]));
            // For \x41 the byte stored is 4 * 16 + 1 = 65. The form \x00 falls to the branch
            // below, as a zero would end the text.
            r += 2;
        } else {
            // Points back at the backslash, which the message then shows.
            s->pos = r - 1;
            out.copy(string::EMPTY);
            report_expecting("string literal");
            return false;
        }
    }
    *w = 0;
    s->line += lines;
    s->pos = q + 1;
    return true;
}

bool unit_scanner_t::integer(int64_t &out) {
    if (!skip() || !token_ahead()) return false;
    const char *p = pos();
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    // A digit must follow the x. A bare "0x" is read as a decimal 0 and then refused for the x
    // behind it.
    const bool hex = p[0] == '0' && (p[1] | 0x20) == 'x' && is_hex(p[2]);
    if (hex) p += 2;
    if (!(hex ? is_hex(*p) : is_digit(*p))) {
        report_expecting("integral value");
        return false;
    }
    uint64_t magnitude = 0;
    const bool fits = read_magnitude(p, hex ? 16 : 10, magnitude);
    // Refuses "12ab" and "12.5" whole instead of stopping at 12. The position has not moved yet,
    // so the message shows the entire token.
    if (is_name(*p)) {
        report_expecting("integral value");
        return false;
    }
    // The negative side reaches one further: 9223372036854775808 passes with a minus sign and is
    // refused without.
    if (!fits || magnitude > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) {
        report_expecting("integer number");
        return false;
    }
    // Negating in unsigned arithmetic avoids a signed overflow for 2^63, which comes out as
    // INT64_MIN.
    out = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    pos() = p;
    return true;
}

bool unit_scanner_t::unsigned_value(uint64_t &out) {
    if (!skip() || !token_ahead()) return false;
    const char *p = pos();
    // "nil" stands for the largest value, the same that 18446744073709551615 gives.
    if (keyword_at(p, "nil")) {
        out = UINT64_MAX;
        pos() = p + 3;
        return true;
    }
    bool hex = false;
    // A plus sign goes with decimal digits only: "+0x10" reads 0 and is then refused at the x. A
    // minus sign is not accepted.
    if (*p == '+') {
        ++p;
    } else if (p[0] == '0' && (p[1] | 0x20) == 'x' && is_hex(p[2])) {
        hex = true;
        p += 2;
    }
    if (!is_digit(*p) && !(hex && is_hex(*p))) {
        report_expecting("unsigned value");
        return false;
    }
    uint64_t v = 0;
    const bool fits = read_magnitude(p, hex ? 16 : 10, v);
    if (is_name(*p)) {
        report_expecting("unsigned value");
        return false;
    }
    if (!fits) {
        report_expecting("positive integer number");
        return false;
    }
    out = v;
    pos() = p;
    return true;
}

bool unit_scanner_t::boolean(bool &out) {
    if (!skip() || !token_ahead()) return false;
    const char *&p = pos();
    // The order of the words does not matter, since keyword_at accepts whole words only. They must
    // be in lower case here.
    static const struct {
        const char *word;
        bool value;
    } words[] = {{"true", true}, {"yes", true}, {"1", true}, {"false", false}, {"no", false}, {"0", false}};
    for (const auto &w : words) {
        if (keyword_at(p, w.word)) {
            out = w.value;
            p += strlen(w.word);
            return true;
        }
    }
    report_expecting("Boolean value");
    return false;
}

namespace {

// A real token at p: sign, digits, fraction, exponent and an 'f' after a fraction; or
// '&' and eight hexadecimal digits. The token must end there. False (p unchanged)
// when there is none or it does not convert.
bool read_real(const char *&p, float &out) {
    const char *q = p;
    if (*q == '&') {
        // The writer's form for fractions: the bits themselves, taken here directly.
        // Eight digits without a test each: a byte that is none gives 0xFF, which shows
        // in the union of the values (the padding makes the reads safe at the end).
        uint32_t bits = 0, all = 0;
        // The first digit is the most significant: &3f800000 gives the bits of 1.0.
        for (int i = 1; i <= 8; ++i) {
            const uint32_t v = HEX_VALUES.of[static_cast<unsigned char>(q[i])];
            all |= v;
            bits = bits << 4 | v;
        }
        if (all > 15) return false;
        q += 9;
        // A ninth digit or another token character directly behind would make this a different,
        // malformed token.
        if (is_name(*q) || *q == '&' || *q == '$') return false;
        memcpy(&out, &bits, sizeof(out));
        p = q;
        return true;
    }
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    bool digits = false, fraction = false, exponent = false;
    // The sum may wrap in a long run of digits; it is used only when there were at most seven.
    uint32_t whole = 0, count = 0;
    while (is_digit(*q)) {
        whole = whole * 10 + uint32_t(*q++ - '0');
        ++count;
        digits = true;
    }
    if (*q == '.') {
        ++q;
        fraction = true;
        while (is_digit(*q)) ++q, digits = true;
    }
    // Digits on one side of the dot are enough, so ".5" and "5." pass, while a lone dot or sign
    // does not.
    if (!digits) return false;
    if ((*q | 0x20) == 'e') {
        const char *e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        // An 'e' without digits stays unread, and the test of the token's end then refuses it.
        if (is_digit(*e)) {
            while (is_digit(*e)) ++e;
            q = e;
            exponent = true;
        }
    }
    // "1.5f" passes, but "1f" and "1.5e3f" are refused by the next test, where the 'f' is left
    // over.
    if (fraction && !exponent && (*q | 0x20) == 'f') ++q;
    if (is_name(*q) || *q == '&' || *q == '$') return false;
    // Seven digits reach at most 9999999, below 16777216. Negating after the conversion keeps the
    // sign of "-0".
    if (!fraction && !exponent && count <= 7) {
        // A plain integer below 2^24 is a float exactly: the writer's form for them.
        out = negative ? -float(whole) : float(whole);
        p = q;
        return true;
    }
    char token[64];
    // The token is copied to give it a closing zero; one of 64 characters or more is refused.
    if (size_t(q - p) >= sizeof(token)) return false;
    memcpy(token, p, size_t(q - p));
    token[q - p] = 0;
    if (!string_to_float(out, token)) return false;
    p = q;
    return true;
}

}  // namespace

bool unit_scanner_t::real(float &out) {
    if (!skip() || !token_ahead()) return false;
    // Works on the position itself, which moves only when a number was read.
    if (!read_real(pos(), out)) {
        report_expecting("real number");
        return false;
    }
    return true;
}

// n must be from 2 to 4, as it picks the word for the messages. Blanks, comments and line ends may
// stand between the parts. After a failure the first elements of out may already be overwritten.
bool unit_scanner_t::vector(float *out, int n) {
    static const char *const words[] = {"", "", "2D vector", "3D vector", "4D vector"};
    const char *word = words[n];
    if (!skip() || !token_ahead()) return false;
    if (*pos() != '(') {
        report_expecting(word);
        return false;
    }
    ++pos();
    for (int i = 0; i < n; ++i) {
        if (!skip() || !token_ahead()) return false;
        if (i > 0) {
            if (*pos() != ',') {
                report_expecting(word);
                return false;
            }
            ++pos();
            if (!skip() || !token_ahead()) return false;
        }
        if (!read_real(pos(), out[i])) {
            report_expecting(word);
            return false;
        }
    }
    if (!skip() || !token_ahead()) return false;
    if (*pos() != ')') {
        report_expecting(word);
        return false;
    }
    ++pos();
    return true;
}

bool unit_scanner_t::quaternion(float *out) {
    // The first part is set off by a semicolon and the others by commas, as in (1; 0, 0, 0). The
    // entry for part 0 is not used.
    static const char separators[] = {0, ';', ',', ','};
    if (!skip() || !token_ahead()) return false;
    if (*pos() != '(') {
        report_expecting("quaternion");
        return false;
    }
    ++pos();
    for (int i = 0; i < 4; ++i) {
        if (!skip() || !token_ahead()) return false;
        if (i > 0) {
            if (*pos() != separators[i]) {
                report_expecting("quaternion");
                return false;
            }
            ++pos();
            if (!skip() || !token_ahead()) return false;
        }
        if (!read_real(pos(), out[i])) {
            report_expecting("quaternion");
            return false;
        }
    }
    if (!skip() || !token_ahead()) return false;
    if (*pos() != ')') {
        report_expecting("quaternion");
        return false;
    }
    ++pos();
    return true;
}

// Gives 0 when a colon follows, which is left for the caller, 1 for "[]", 2 for a number in
// brackets and -1 after an error. out is set only with 2.
int unit_scanner_t::index(uint32_t &out) {
    if (!skip() || !token_ahead()) return -1;
    if (*pos() == ':') return 0;
    if (*pos() != '[') {
        report_expecting("index");
        return -1;
    }
    ++pos();
    if (!skip() || !token_ahead()) return -1;
    if (*pos() == ']') {
        ++pos();
        return 1;
    }
    const char *p = pos();
    uint64_t v = 0;
    // Decimal digits without a sign, up to 4294967295; "0x3" fails at the x.
    if (!read_magnitude(p, 10, v) || v > UINT32_MAX || is_name(*p)) {
        report_expecting("index");
        return -1;
    }
    pos() = p;
    if (!skip() || !token_ahead()) return -1;
    if (*pos() != ']') {
        report_expecting("index");
        return -1;
    }
    ++pos();
    out = uint32_t(v);
    return 2;
}

bool unit_scanner_t::enum_value(bool &is_symbol, mstring_dyn_t &symbol, int64_t &number) {
    if (!skip() || !token_ahead()) return false;
    const char *p = pos();
    if (*p == '"' || is_letter(*p) || *p == '_') {
        const bool quoted = *p == '"';
        const char *start = quoted ? p + 1 : p;
        const char *q = start;
        while (is_word(*q)) ++q;
        // A quoted symbol must close right after its word characters, and a bare one must not run
        // on into a dot. Unlike an identifier, a symbol may begin with an underscore and, in
        // quotes, with a digit.
        if (q == start || (quoted && *q != '"') || (!quoted && *q == '.')) {
            report_expecting("enum value");
            return false;
        }
        assign(symbol, start, q);
        is_symbol = true;
        pos() = quoted ? q + 1 : q;
        return true;
    }
    if (*p == '+' || *p == '-' || is_digit(*p)) {
        is_symbol = false;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        const bool hex = p[0] == '0' && (p[1] | 0x20) == 'x' && is_hex(p[2]);
        if (hex) p += 2;
        uint64_t magnitude = 0;
        // The range is that of integer, but a missing digit, a trailing character and an overflow
        // share one message here.
        if (!read_magnitude(p, hex ? 16 : 10, magnitude) || is_name(*p) ||
            magnitude > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) {
            report_expecting("enum value");
            return false;
        }
        number = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
        pos() = p;
        return true;
    }
    report_expecting("enum value");
    return false;
}

bool unit_scanner_t::end_of_file() {
    if (!skip()) return false;
    // skip leaves included files by itself, so m_finished can only mean the end of the outermost
    // text.
    if (m_finished) return true;
    report_expecting("end of file");
    return false;
}

}  // namespace quarn
