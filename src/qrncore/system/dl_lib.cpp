/*
 * Loads a plug-in by name and takes it through its operation table. load looks for the entry
 * function in the main program first and opens a shared object only when it is not there;
 * register_only, register_and_execute and unregister then call the table in order. The module and
 * table pointers are set together by load and cleared together by release, so a null table means
 * nothing is loaded. Relative names depend on the library folder, which must be set before
 * loading.
 */
#include "qrncore/system/dl_lib.h"

#include <cstdio>
#include <cstring>

#include "platform/modules.h"
#include "qrncore/strings/paths.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// The folder relative names are joined to; empty for the working directory.
char library_folder[4096] = "";

}  // namespace

bool dl_set_library_folder(const char *folder) {
    if (!folder) folder = "";
    const size_t len = strlen(folder);
    // Checked before copying, so a refused folder leaves the old one intact. The longest accepted
    // has 4095 characters.
    if (len >= sizeof library_folder) return false;
    memcpy(library_folder, folder, len + 1);
    return true;
}

dl_ops_t::~dl_ops_t() = default;
bool dl_ops_t::dl_symbols(void *, void *) { return true; }
bool dl_ops_t::dl_register(void *, void *) { return true; }
bool dl_ops_t::dl_unregister(void *, void *) { return true; }
bool dl_ops_t::dl_execute(void *, void *, unsigned, void *) { return true; }

dl_lib_t::dl_lib_t() = default;

dl_lib_t::dl_lib_t(const string &name) {
    // Windows libraries were "%s.dll"; ours are shared objects.
    m_name_cut = !m_file_name.printf("%s.so", name.c_str());
}

dl_lib_t::dl_lib_t(const dl_lib_t &other) { *this = other; }

dl_lib_t &dl_lib_t::operator=(const dl_lib_t &other) {
    if (this == &other) return *this;
    m_file_name = other.m_file_name;
    m_name_cut = other.m_name_cut;
    // Both records now refer to one module, with no count of users: after one releases it, the
    // other's pointers must not be used.
    m_module = other.m_module;
    m_ops = other.m_ops;
    return *this;
}

dl_lib_t::~dl_lib_t() = default;

void *dl_lib_t::get_main_handle() { return platform::module_main(); }

bool dl_lib_t::load() {
    if (m_name_cut) {
        error("[sys] Library name too long - can not load '%s'", m_file_name.c_str());
        return false;
    }
    string_fixed_t<NAME_SIZE> base;
    v_fnsplit(m_file_name, nullptr, &base, nullptr);
    char entry[NAME_SIZE + 16];
    // "lib/gl" is stored as "lib/gl.so", has the base name "gl" and so needs the entry
    // "gl_get_dl_ops". The 16 extra bytes hold the suffix and terminator.
    snprintf(entry, sizeof entry, "%s_get_dl_ops", base.c_str());

    void *main_module = get_main_handle();
    void *symbol = platform::module_symbol(main_module, entry);
    if (symbol) {
        // A module compiled into the program is found here, and no file is opened.
        m_module = main_module;
    } else {
        // A name without a folder would make the loader search the system's library
        // path: a relative name is taken from the library folder, or the working
        // directory.
        char path[sizeof library_folder + NAME_SIZE + 2];
        const char *name = m_file_name.c_str();
        if (name[0] == '/') snprintf(path, sizeof path, "%s", name);
        else snprintf(path, sizeof path, "%s/%s", library_folder[0] ? library_folder : ".", name);
        void *module = platform::module_open(path);
        if (!module) {
            // The loader's own explanation stands where Windows gave an error code.
            error("[sys] Can't load library '%s': %s", m_file_name.c_str(), platform::module_error());
            error("[sys] Can not load the library '%s'", m_file_name.c_str());
            return false;
        }
        m_module = module;
        symbol = platform::module_symbol(module, entry);
        if (!symbol) {
            error("[sys] '%s' is not a Quarn3D dynamic library - misses entrypoint '%s'", m_file_name.c_str(), entry);
            // m_module is already set, so release closes the library just opened and empties the
            // record.
            release();
            return false;
        }
    }
    m_ops = reinterpret_cast<dl_get_ops_t>(symbol)();
    if (!m_ops) {
        // A plug-in without a table cannot be driven: it is refused like one without an
        // entry.
        error("[sys] '%s' returned no operation table from '%s'", m_file_name.c_str(), entry);
        release();
        return false;
    }
    return true;
}

void dl_lib_t::release() {
    platform::module_close(m_module);
    m_module = nullptr;
    m_ops = nullptr;
}

bool dl_lib_t::register_only() {
    if (!load()) return false;
    void *main_module = get_main_handle();
    // Symbols come first because dl_register may use them; if binding fails, dl_register is not
    // called.
    if (!m_ops->dl_symbols(main_module, m_module) || !m_ops->dl_register(main_module, m_module)) {
        release();
        return false;
    }
    return true;
}

bool dl_lib_t::register_and_execute(unsigned command, void *data) {
    if (!register_only()) return false;
    if (m_ops->dl_execute(get_main_handle(), m_module, command, data)) return true;
    // Registration had succeeded, so it has to be undone through the plug-in, not by release
    // alone.
    unregister();
    return false;
}

bool dl_lib_t::unregister() {
    if (!m_ops) return false;
    // Must come before release, since the table and its code may lie in the module being closed. A
    // refusal keeps the module loaded.
    if (!m_ops->dl_unregister(get_main_handle(), m_module)) return false;
    release();
    return true;
}

void *dl_lib_t::lookup_code(const char *name) const { return platform::module_symbol(m_module, name); }

void *dl_lib_t::lookup_data(const char *name) const { return platform::module_symbol(m_module, name); }

}  // namespace quarn
