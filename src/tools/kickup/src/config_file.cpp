#include "config_file.h"

#include "blanks.h"
#include "disk_file.h"
#include "exceptions.h"
#include "number_text.h"
#include "qrncore/strings/command_text.h"
#include "qrncore/strings/quoted_word.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn::kickup {

namespace {

constexpr const char *SOURCE_UNIT = "config_file";

// The next word from pos on: a quoted one without its quotes and escapes, read by the
// game's own rules (qrncore/strings/quoted_word.h: to the next unescaped quote or the
// end), else up to the next blank. False at the end of the line.
bool next_word(const std::string &line, size_t &pos, std::string *word) {
    pos = line.find_first_not_of(BLANKS, pos);
    if (pos == std::string::npos) return false;
    if (line[pos] == '"') {
        const char *begin = line.data(), *end = begin + line.size();
        const size_t close = size_t(quoted_word_end(begin + pos, end) - begin);
        std::string text = line.substr(pos + 1, std::min(close, line.size()) - pos - 1);
        text.resize(quoted_word_unescape(text.data(), uint32_t(text.size())));
        *word = std::move(text);
        pos = close >= line.size() ? line.size() : close + 1;
    } else {
        const size_t end = std::min(line.find_first_of(BLANKS, pos), line.size());
        *word = line.substr(pos, end - pos);
        pos = end;
    }
    return true;
}

// text as one quoted word that reads back unchanged: '"' and '\\' escaped, as the game
// writes its own values.
std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A name written as it stands reads back as itself only when it is one word that does
// not begin with a quote (a "#" would start a comment for the game): any other is
// quoted.
bool name_needs_quotes(const std::string &name) {
    return name.empty() || name[0] == '"' || name.find_first_of(BLANKS) != std::string::npos ||
           name.find('#') != std::string::npos;
}

}  // namespace

bool parse_uset_line(const std::string &line, std::string *name, std::string *value) {
    size_t pos = 0;
    std::string word;
    if (!next_word(line, pos, &word) || word != "uset" || line[0] == '"') return false;
    if (!next_word(line, pos, name)) name->clear();
    if (!next_word(line, pos, value)) value->clear();
    return true;
}

namespace {

// Throws config_file_damaged_exception_t when the text is no command file for the game
// (qrncore/strings/command_text.h), saying what of it is not: "'" + name + "'" first.
void refuse_damaged_text(const std::string &text, const std::string &name, const char *outcome) {
    const command_text_fault_t fault = command_text_fault(text.data(), text.size());
    if (!fault) return;
    mstring_dyn_t why;
    command_text_fault_describe(why, fault);
    KICKUP_THROW(config_file_damaged_exception_t,
                 "'" + name + "' does not read as a configuration file (" + why.c_str() + "): " + outcome);
}

constexpr const char *NEITHER_READ_NOR_WRITTEN = "it is neither read nor written";

// Throws config_file_size_exception_t for a file at path larger than
// CONFIG_FILE_MAX_BYTES; the file's size, -1 for none.
int64_t refuse_oversized_config(const std::string &path) {
    const int64_t size = disk_file_size(path);
    if (size > CONFIG_FILE_MAX_BYTES)
        KICKUP_THROW(config_file_size_exception_t, "'" + path + "' has " + std::to_string(size) + " bytes, more than the " +
                                                       std::to_string(CONFIG_FILE_MAX_BYTES) +
                                                       " a configuration file may have: " + NEITHER_READ_NOR_WRITTEN);
    return size;
}

}  // namespace

void refuse_unreadable_config(const std::string &path) {
    std::string text;
    if (refuse_oversized_config(path) >= 0 && read_disk_file(path, &text))
        refuse_damaged_text(text, path, NEITHER_READ_NOR_WRITTEN);
}

void refuse_config_out_of_reach(const std::string &path) {
    const std::string why = disk_file_read_refusal(path);
    if (!why.empty()) KICKUP_THROW(config_file_access_exception_t, why);
}

void refuse_unwritable_config(const std::string &path) {
    const std::string why = disk_file_write_refusal(path);
    if (!why.empty()) KICKUP_THROW(config_file_access_exception_t, why);
    // A file that is written but was never read would lose what it holds.
    const std::string unread = disk_file_read_refusal(path);
    if (!unread.empty()) KICKUP_THROW(config_file_access_exception_t, unread + ": it is not written over");
    refuse_unreadable_config(path);
}

config_file_t config_file_t::load(const std::string &path) {
    refuse_oversized_config(path);
    std::string text, why;
    if (!read_disk_file(path, &text, &why)) KICKUP_THROW(config_file_open_exception_t, why);
    // parse refuses a text the game would not run: the file is read once.
    return parse(text, path);
}

config_file_t config_file_t::parse(const std::string &text, const std::string &name) {
    refuse_damaged_text(text, name, NEITHER_READ_NOR_WRITTEN);
    config_file_t model;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        model.add_line(std::string(trim_blanks(std::string_view(text).substr(pos, end - pos))));
        pos = end + 1;
    }
    return model;
}

void config_file_t::add_line(const std::string &line) {
    std::string name, value;
    m_lines.push_back(line);
    // The index takes the name from the same reading get_value makes of the line.
    if (!parse_uset_line(line, &name, &value)) return;
    if (name.empty()) KICKUP_THROW(config_file_read_exception_t, "cvar had zero length");
    m_index[name] = m_lines.size() - 1;  // a later line of a name wins
}

void config_file_t::save(const std::string &path) const {
    std::string text;
    for (const std::string &line : m_lines) text += line + "\r\n";
    // A value quoted and escaped takes more room than it did bare: a file the game
    // would not run is not written.
    refuse_damaged_text(text, path, "the settings would not read back, and it is not written");
    const std::string why = write_disk_file(path, text);
    if (!why.empty()) KICKUP_THROW(config_file_access_exception_t, why);
}

std::string config_file_t::get_value(const std::string &name) const {
    const auto it = m_index.find(name);
    if (it == m_index.end()) KICKUP_THROW(config_file_read_exception_t, "config file has missing uset command [" + name + "]");
    std::string n, value;
    parse_uset_line(m_lines[it->second], &n, &value);
    return value;
}

int32_t config_file_t::get_int(const std::string &name) const { return read_int_or_zero(get_value(name)); }

bool config_file_t::get_bool(const std::string &name) const { return get_value(name) == "1"; }

void config_file_t::set_value(const std::string &name, const std::string &value) {
    // The name is quoted where it would not read back as itself; a value always is.
    const std::string line = "uset " + (name_needs_quotes(name) ? quoted(name) : name) + " " + quoted(value);
    const auto it = m_index.find(name);
    if (it != m_index.end()) {
        m_lines[it->second] = line;
        return;
    }
    m_lines.push_back(line);
    m_index[name] = m_lines.size() - 1;
}

void config_file_t::merge(const config_file_t &other) {
    for (const std::string &line : other.m_lines) {
        std::string name, value;
        if (parse_uset_line(line, &name, &value)) set_value(name, value);
    }
}

}  // namespace quarn::kickup
