#include "kernel/console/cvars.h"

#include <cinttypes>
#include <cstring>

#include "kernel/atomic_file.h"
#include "kernel/console/commands.h"
#include "kernel/kernel_files.h"
#include "outside/qrnshared/arg.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/strings/string_fixed.h"
#include "qrncore/system/cmdline.h"
#include "qrncore/system/messages.h"

using quarn::cvar_t;

namespace quarn {

namespace {

cvar_t *variables = nullptr;

void list_remove(cvar_t *v) {
    if (v->prev) v->prev->next = v->next;
    else variables = v->next;
    if (v->next) v->next->prev = v->prev;
    v->next = v->prev = nullptr;
}

void list_add(cvar_t *v) {
    if (v->hash != 0) {
        warning("[cvar] Ignoring attempt to register a cvar '%s' for the second time.", v->name);
        return;
    }
    v->prev = nullptr;
    v->next = variables;
    if (variables) variables->prev = v;
    variables = v;
    v->hash = cvar_hash(v->name);
}

void free_dynamic(cvar_t *v) {
    cvar_unregister_variable(v);
    delete v;
}

// A new dynamic variable of that name; null when there is no memory.
cvar_t *make_dynamic(const char *name, const char *default_value) {
    cvar_t *v = new cvar_t;
    if (!v) {
        error("[cvar] Out of memory for the variable '%s'", name);
        return nullptr;
    }
    v->reset();
    v->set_name(name);
    v->set_default(default_value);
    _cvar_register_variable(v, true);
    if (v->hash == 0) {
        // A name that was cut may now name an existing variable: nothing was added.
        delete v;
        return nullptr;
    }
    return v;
}

}  // namespace

uint32_t cvar_hash(const char *name) {
    int32_t sum = 0;
    for (const char *p = name; *p; ++p) sum += static_cast<signed char>(*p);
    return sum == 0 ? 13385u : uint32_t(sum);
}

cvar_t *cvar_set_or_create(const char *name, const char *value) {
    if (cvar_t *v = cvar_get(name)) {
        v->set(value);
        return v;
    }
    return make_dynamic(name, value);
}

bool cvar_command(const char *line) {
    arg_t args;
    args.split(line, 0, false);
    if (args.count() == 0) return false;
    cvar_t *v = cvar_get(args.c_word(0));
    if (!v) return false;
    if (args.count() == 1) v->print();
    else v->set(args.c_word(1));
    return true;
}

void cvar_apply_command_line(const char *option) {
    for (unsigned at = cdl_param(option, 1); at != unsigned(-1); at = cdl_param(option, at + 1)) {
        const unsigned values = cdl_argc();
        for (unsigned i = 1; i < values; ++i) {
            const char *entry = cdl_argv(i);
            if (!entry) break;
            const char *equals = strchr(entry, '=');
            const size_t name_len = equals ? size_t(equals - entry) : 0;
            if (!equals || name_len >= 64) {
                error("invalid env: %s", entry);
                continue;
            }
            string_fixed_t<64> name;
            name.copy(string(entry), 0, 0, uint32_t(name_len));
            cvar_t *v = cvar_get(name.c_str());
            if (!v) v = make_dynamic(name.c_str(), "");
            // The value goes straight into the value text: no hooks run.
            if (v) v->set_value_text(equals + 1);
        }
    }
}

void cvar_free_dynamic() {
    for (cvar_t *v = variables; v;) {
        cvar_t *next = v->next;
        if (v->dynamic) free_dynamic(v);
        v = next;
    }
}

}  // namespace quarn

using namespace quarn;

void _cvar_register_variable(cvar_t *v, bool dynamic) {
    // Checked before anything of the record is touched, its value included.
    if (v->hash != 0) {
        list_add(v);
        return;
    }
    v->dynamic = dynamic ? 1 : 0;
    v->value = v->value_text;
    v->default_value = v->default_text;
    if (!v->default_in_use) memcpy(v->value_text, v->default_text, sizeof v->value_text);
    cvar_t *existing = cvar_get(v->name);
    if (dynamic) {
        if (existing) {
            error("[cvar] error registering shadow variable '%s'", v->name);
            return;
        }
    } else if (existing && !existing->dynamic) {
        cvar_link(existing, v);
        return;
    } else if (existing) {
        if (v->is_read_only()) return;
        v->set(existing->get_text());
        free_dynamic(existing);
    }
    list_add(v);
}

void cvar_unregister_variable(cvar_t *v) {
    if (v->hash == 0) {
        // A shadow (a second static registration) is not in the list, but the first
        // variable forwards to it; that link must go too, or it would point at a
        // record that may be gone with its module.
        if (v->linked_from) {
            v->linked_from->unlink();
            return;
        }
        warning("[cvar] Ignoring attempt to unregister an unregistered cvar '%s'.", v->name);
        return;
    }
    list_remove(v);
    if (v->linked_from) v->linked_from->unlink();
    v->unlink();
    v->hash = 0;
    v->link_target = v->linked_from = nullptr;
}

cvar_t *cvar_get(const char *name) {
    if (!name) return nullptr;
    const uint32_t hash = cvar_hash(name);
    for (cvar_t *v = variables; v; v = v->next)
        if (v->hash == hash && strcmp(v->name, name) == 0) return v;
    return nullptr;
}

cvar_t *cvar_get_list() { return variables; }

void cvar_link(cvar_t *v, cvar_t *target) {
    if (!v) return;
    v->unlink();
    v->link(target);
}

void cvar_unlink(cvar_t *v) {
    if (v) v->unlink();
}

namespace quarn {

namespace {

// The header's first line, as it stands in the file.
constexpr const char HEADER_LINE[] = "# quarn3d variable config data";

// Calls each (line, its length) for every line of the text, without its end (LF or
// CR LF). A last line without an end counts.
template <class F>
void for_each_line(const char *text, F &&each) {
    for (const char *p = text; *p;) {
        const char *end = strchr(p, '\n');
        const char *next = end ? end + 1 : p + strlen(p);
        if (!end) end = next;
        const char *cut = end > p && end[-1] == '\r' ? end - 1 : end;
        each(p, uint32_t(cut - p));
        p = next;
    }
}

// A line "uset NAME VALUE" as "uset" takes it: true with the words in args.
bool uset_line(const char *line, uint32_t length, arg_t &args) {
    mstring_dyn_t text;
    if (!text.copy(string(line), 0, 0, length)) return false;
    args.split(string(text.c_str()), 0, true);
    return args.count() == 3 && strcmp(args.c_word(0), "uset") == 0;
}

// The variable a "uset" line of the file sets that the store writes itself.
cvar_t *stored_variable(const char *name) {
    cvar_t *v = cvar_get(name);
    return v && v->stored && !v->dynamic ? v : nullptr;
}

bool contains(const array_dyn_t<const cvar_t *> &list, const cvar_t *v) {
    for (uint32_t i = 0; i < list.get_count(); ++i)
        if (list[i] == v) return true;
    return false;
}

}  // namespace

bool cvar_read_settings(const char *path, cvar_setting_fn each, void *context) {
    mstring_dyn_t text;
    if (cmd_file_read(path, text).state != CMD_FILE_READS) return false;
    arg_t args;
    for_each_line(text.c_str(), [&](const char *line, uint32_t length) {
        if (uset_line(line, length, args)) each(args.c_word(1), args.c_word(2), context);
    });
    return true;
}

cvar_store_result_t cvar_store_settings(const char *path) {
    // What another program writes into the file meanwhile is neither lost under these
    // settings nor written over them half-way.
    const store_lock_t lock(path);
    if (lock.busy()) return CVAR_STORE_FAILED;
    mstring_dyn_t old_text;
    const cmd_file_check_t old = cmd_file_read(path, old_text);
    // A file that "exec" refuses for its size was never read: it is the player's, kept
    // byte for byte, not replaced by the settings.
    if (old.state == CMD_FILE_TOO_BIG) {
        error("[cvar] '%s' has %" PRIu64 " bytes, more than the %" PRIu64
              " a command file may have - the settings are not stored over it.",
              path, old.size, CMD_FILE_MAX_BYTES);
        return CVAR_STORE_LEFT;
    }
    // One that does not read was not run either; its bytes are kept under a name of
    // their own before the settings take its place, or it stays as it is.
    if (old.state == CMD_FILE_DAMAGED) {
        mstring_dyn_t kept;
        if (!keep_damaged_copy(path, kept)) {
            error("[cvar] '%s' does not read as a command file and cannot be kept aside - the settings are not stored "
                  "over it.",
                  path);
            return CVAR_STORE_LEFT;
        }
        message("[cvar] '%s' does not read as a command file: it is kept as '%s', and the settings take its place.",
                path, kept.c_str());
    }
    // The file is written beside the old one and then put in its place, so a failed
    // write never loses the settings already stored. What the player wrote into the
    // old file (comments, other commands, variables the game does not store) stays,
    // in its order; each stored variable's line takes the place of its first line
    // there, and those not there yet follow.
    verbose("storing cvars");
    temp_file_t temp;
    const atomic_write_result_t written = write_temp_file(path, temp, [&](auto_ptr_t<file_t> &file) {
        array_dyn_t<const cvar_t *> done;
        const char *text = old_text.c_str();
        bool ok = true;
        if (strncmp(text, HEADER_LINE, sizeof HEADER_LINE - 1) != 0 ||
            (text[sizeof HEADER_LINE - 1] != '\r' && text[sizeof HEADER_LINE - 1] != '\n'))
            ok = file->write(CVAR_FILE_HEADER, uint32_t(sizeof CVAR_FILE_HEADER - 1));
        arg_t args;
        for_each_line(text, [&](const char *line, uint32_t length) {
            if (!ok) return;
            if (cvar_t *v = uset_line(line, length, args) ? stored_variable(args.c_word(1)) : nullptr) {
                // A second line of the same variable would set it back: it goes.
                if (!contains(done, v)) ok = v->store(*file) && done.append(v);
                return;
            }
            ok = file->write(line, length) && file->write("\r\n", 2);
        });
        for (cvar_t *v = variables; v && ok; v = v->next)
            if (v->stored && !v->dynamic && !contains(done, v)) ok = v->store(*file);
        return ok;
    });
    if (written == ATOMIC_WRITE_NOT_CREATED) {
        error("[cvar] Unable to open a cvar file beside '%s' for writing ('%s').", path, temp.path.c_str());
        return CVAR_STORE_FAILED;
    }
    if (written == ATOMIC_WRITE_REFUSED) {
        // Logged with the reason: what lies there is the player's, and stays.
        error("[cvar] The settings are not stored in '%s'.", path);
        return CVAR_STORE_LEFT;
    }
    if (written != ATOMIC_WRITE_DONE) {
        error("[cvar] Unable to write cvar file '%s' - the old file is kept.", path);
        return CVAR_STORE_FAILED;
    }
    // The written file stays when it cannot take the old one's place: it holds the
    // settings.
    if (!replace_with_temp_file(path, temp)) {
        error("[cvar] The settings stay in '%s'.", temp.path.c_str());
        return CVAR_STORE_FAILED;
    }
    return CVAR_STORE_DONE;
}

}  // namespace quarn

void process_store_cfg(const char *path) { quarn::cvar_store_settings(path); }
