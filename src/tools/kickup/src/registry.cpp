/*
 * Reads and writes the launcher's settings through key objects that hold nothing but a path, so
 * opening a key acquires no handle and needs no closing. Loading walks down from the user's root
 * and checks each key on the way, while saving builds the same path unchecked. The load and save
 * functions catch the launcher's own exceptions, so a missing key does not reach their callers.
 */
#include "registry.h"

#include <vector>

#include "exceptions.h"
#include "platform/settings_store.h"
#include "string_table.h"

namespace quarn::kickup {

namespace {

constexpr const char *SOURCE_UNIT = "registry";
constexpr size_t INSTALL_PATH_SIZE = 512;

}  // namespace

registry_key_t registry_key_t::current_user() { return registry_key_t(""); }

registry_key_t registry_key_t::open(const std::string &name, bool read, bool write) const {
    // The root's path is empty, so its direct sub-keys get no leading backslash.
    const std::string path = m_path.empty() ? name : m_path + "\\" + name;
    // A key opened for writing needs nothing of the store yet.
    if (read && !write && !platform::settings_key_exists(path.c_str()))
        KICKUP_THROW(registry_read_exception_t, name);
    return registry_key_t(path);
}

bool registry_key_t::read_dword(const std::string &name, uint32_t *value) const {
    return platform::settings_read_number(m_path.c_str(), name.c_str(), value);
}

bool registry_key_t::read_bool(const std::string &name, bool *value) const {
    uint32_t v = 0;
    // Reads into a local first, so a failed read leaves the caller's default in place.
    if (!read_dword(name, &v)) return false;
    *value = v != 0;
    return true;
}

bool registry_key_t::read_text(const std::string &name, std::string *value, size_t max_size) const {
    std::vector<char> buffer(max_size);
    // The size test comes first so that the store is never handed an empty buffer.
    if (max_size == 0 || !platform::settings_read_string(m_path.c_str(), name.c_str(), buffer.data(), max_size))
        return false;
    *value = buffer.data();
    return true;
}

bool registry_key_t::write_bool(const std::string &name, bool value) const {
    return platform::settings_write_number(m_path.c_str(), name.c_str(), value ? 1 : 0);
}

bool registry_key_t::write_text(const std::string &name, const std::string &value) const {
    return platform::settings_write_string(m_path.c_str(), name.c_str(), value.c_str());
}

void load_launcher_registry(launcher_registry_t &values) {
    try {
        const registry_key_t key = registry_key_t::current_user()
                                       .open_read("Software")
                                       .open_read(load_resource_string(110))
                                       .open_read(load_resource_string(111));
        // Each value is read on its own: one that is absent keeps its default and does not stop
        // the others.
        uint32_t limit = 0;
        if (key.read_dword("LogLimit", &limit)) values.log_limit = int32_t(limit);
        key.read_bool("SuppressSetup", &values.suppress_setup);
        key.read_text("InstallPath", &values.install_path, INSTALL_PATH_SIZE);
    } catch (const base_exception_t &) {
        // A missing key means the defaults.
    }
}

namespace {

// Must name the same keys as load_launcher_registry, or saved values would not be found again.
registry_key_t launcher_key_for_writing() {
    return registry_key_t::current_user()
        .open_write("Software")
        .open_write(load_resource_string(110))
        .open_write(load_resource_string(111));
}

}  // namespace

void save_suppress_setup(bool suppress_setup) {
    try {
        launcher_key_for_writing().write_bool("SuppressSetup", suppress_setup);
    } catch (const base_exception_t &) {
    }
}

bool save_install_path(const std::string &install_path) {
    // The terminator needs a byte of the read buffer: 511 characters fit into 512, 512 do not.
    if (install_path.size() >= INSTALL_PATH_SIZE) return false;
    try {
        return launcher_key_for_writing().write_text("InstallPath", install_path);
    } catch (const base_exception_t &) {
        return false;
    }
}

}  // namespace quarn::kickup
