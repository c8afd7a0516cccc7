#pragma once
// The launcher's model of the game's configuration file ("config.cfg") and of the
// quality presets: text lines, of which the "uset" lines set console variables:
//
//   uset r_mode "800x600x16x0"
//
// A line is a "uset" line when its first word is exactly "uset"; its second word is
// the variable's name and its third the value: a quoted word runs to the next
// unescaped quote (blanks included) and is read without its quotes and escapes, as
// the game reads it; an unquoted one runs to the next blank. One reading
// (parse_uset_line) gives the name a line is indexed under and the value it is read
// for. The launcher writes lines ending in CR LF, as the game does, quoting every
// value and every name that would not read back as itself.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarn::kickup {

// The largest configuration file read, as the game's "exec" takes it: far past any
// real one. A larger file is refused, and never written over.
constexpr int64_t CONFIG_FILE_MAX_BYTES = 1 << 20;

// Throws config_file_size_exception_t when a file at path is larger than
// CONFIG_FILE_MAX_BYTES, config_file_damaged_exception_t when it is no text the game
// runs (qrncore/strings/command_text.h: a byte no text line holds, a line longer than
// the game's reader takes). The game runs none of such a file and keeps it aside
// before it stores its settings; the launcher neither reads it nor writes over it. A
// missing file passes, and so does one that does not open.
void refuse_unreadable_config(const std::string &path);
// Throws config_file_access_exception_t when something lies at path that does not
// open as a file to read (a folder, a symbolic link that leads nowhere, a file this
// user may not read): the game would take none of its settings from there. Nothing
// there passes. The message names the path and the system's reason.
void refuse_config_out_of_reach(const std::string &path);
// Throws config_file_access_exception_t when the launcher cannot write its settings at
// path (disk_file_write_refusal: a folder, a read-only file, a folder that takes no new
// file, a symbolic link that leads nowhere) or when a file there does not read (what
// it holds would be lost); then as refuse_unreadable_config. Nothing is changed.
void refuse_unwritable_config(const std::string &path);

class config_file_t {
public:
    // Reads a file. Throws config_file_open_exception_t ("'PATH' cannot be read: " and
    // the system's reason) when it cannot be opened, config_file_size_exception_t or config_file_damaged_exception_t when it
    // is one refuse_unreadable_config refuses, and config_file_read_exception_t "cvar
    // had zero length" for a "uset" line without a name.
    static config_file_t load(const std::string &path);
    // The same reading over a text in memory, named in the messages as name.
    static config_file_t parse(const std::string &text, const std::string &name = "the text");
    // Writes every line, replacing the file's content (a symbolic link is written
    // through); config_file_access_exception_t, naming the path and the system's
    // reason, when it cannot be written, config_file_damaged_exception_t (nothing
    // written) when the lines would make a file the game does not run (a value that
    // escaped grew past the longest line).
    void save(const std::string &path) const;

    bool has_value(const std::string &name) const { return m_index.count(name) != 0; }
    // The value of the variable's (last) "uset" line; config_file_read_exception_t
    // "config file has missing uset command [name]" without one.
    std::string get_value(const std::string &name) const;
    // Decimal; 0 for a value that is no number.
    int32_t get_int(const std::string &name) const;
    // True exactly for "1".
    bool get_bool(const std::string &name) const;

    // Replaces the variable's "uset" line, or appends one.
    void set_value(const std::string &name, const std::string &value);
    void set_int(const std::string &name, int32_t value) { set_value(name, std::to_string(value)); }
    void set_bool(const std::string &name, bool value) { set_value(name, value ? "1" : "0"); }

    // Sets every variable of other's "uset" lines, in their order; other lines are
    // not taken. Merging into an empty model copies the variables only.
    void merge(const config_file_t &other);

    const std::vector<std::string> &lines() const { return m_lines; }

private:
    void add_line(const std::string &line);

    std::vector<std::string> m_lines;
    std::map<std::string, size_t> m_index;
};

// The variable's name and value of a "uset" line; false for any other line.
bool parse_uset_line(const std::string &line, std::string *name, std::string *value);

}  // namespace quarn::kickup
