/*
 * Maps device calls onto the operating system's files and directories. Each call that takes a path
 * first composes root + path into a fixed buffer and gives up if that fails, so the platform layer
 * never sees a cut path. Opened files become os_file_t objects that own their native handle, and
 * listings arrive entry by entry through a visitor that filters them and fills a directory list.
 * The list-only device composes its path in the same way but asks the file system's system realm
 * instead of the platform.
 */
#include "qrncore/qrnutils/ufs/os_device.h"

#include <cstring>

#include "platform/files.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

fs_stat_t stat_of(const platform::file_info_t &info) {
    fs_stat_t st;
    st.type = info.kind == platform::FILE_KIND_REGULAR     ? FS_TYPE_FILE
              : info.kind == platform::FILE_KIND_DIRECTORY ? FS_TYPE_DIRECTORY
                                                           : FS_TYPE_OTHER;
    st.time = info.time;
    st.size = info.size;
    return st;
}

// A disk file of the operating system. It keeps its composed path, so it stays
// usable (and can name itself) after its device is gone.
class os_file_t : public file_t {
public:
    os_file_t(const string &name, const string &system_path, platform::native_file_t &&file)
        : file_t(name), m_system_path(system_path), m_file(std::move(file)) {}

    auto_ptr_t<file_request_t>::ret_t block_read_request(void *buf, uint32_t len, uint64_t offset) override {
        // The request refers to this file by reference, so the file has to outlive it.
        return auto_ptr_t<file_request_t>(new file_request_t(*this, buf, len, offset, false));
    }
    auto_ptr_t<file_request_t>::ret_t block_write_request(const void *buf, uint32_t len, uint64_t offset) override {
        // The request type takes one non-const buffer pointer for both directions, hence the cast.
        // The last argument, true here and false for reads, marks a write.
        return auto_ptr_t<file_request_t>(new file_request_t(*this, const_cast<void *>(buf), len, offset, true));
    }
    void get_system_location(mstring_t &out) override { out.copy(m_system_path); }

protected:
    bool io_read(void *buf, uint32_t len, uint64_t offset) override { return m_file.read_at(buf, len, offset); }
    bool io_write(const void *buf, uint32_t len, uint64_t offset) override { return m_file.write_at(buf, len, offset); }
    bool io_stat(fs_stat_t *out) override {
        platform::file_info_t info;
        // Anything but a regular file counts as a failure, and out is then left untouched.
        if (!m_file.stat(&info) || info.kind != platform::FILE_KIND_REGULAR) return false;
        *out = stat_of(info);
        return true;
    }

private:
    mstring_dyn_t m_system_path;
    platform::native_file_t m_file;
};

// Receives a system listing into a directory list.
class dirlist_fill_t : public platform::dir_visitor_t {
public:
    dirlist_fill_t(fs_dirlist_t &list, const string &prefix, bool full_paths)
        : m_list(list), m_prefix(prefix), m_full(full_paths) {
        // "path/name", without doubling a "/" the path already ends with.
        const size_t n = m_prefix.length();
        // "/maps" and "/maps/" both give "/maps/a.txt". An empty path also gets the separator,
        // giving "/a.txt".
        m_separator = n && m_prefix[n - 1] == '/' ? "" : "/";
    }

    void on_entry(const char *name, const platform::file_info_t &info) override {
        if (strcmp(name, ".svn") == 0) return;
        const fs_stat_t st = stat_of(info);
        if (st.type == FS_TYPE_OTHER) return;
        fs_direntry_t entry(string::EMPTY, st.type);
        if (m_full) entry.name.printf("%s%s%s", m_prefix.c_str(), m_separator, name);
        else entry.name = string(name);
        m_list.append(std::move(entry));
    }

private:
    fs_dirlist_t &m_list;
    string m_prefix;
    bool m_full;
    const char *m_separator;
};

}  // namespace

// ---- operating-system directory ----

os_dir_device_t::os_dir_device_t(const string &root, bool read_only) : fs_device_t(root, read_only) {
    platform::file_info_t info;
    // An empty root is accepted without asking the system, since there is no directory name to
    // check.
    set_valid(root.is_empty() || (platform::file_stat(root.c_str(), &info) && info.kind == platform::FILE_KIND_DIRECTORY));
}

// Common end of open, create and append, which differ in their flags. The disk-only flag is added
// here so that none of them can leave it out. The new file takes over the native handle and keeps
// both names: the device-relative path as its name and the composed one as its system location.
auto_ptr_t<file_t>::ret_t os_dir_device_t::open_file(const string &path, unsigned flags) {
    fs_path_t system_path;
    if (!get_system_path(system_path, path)) return nullptr;
    platform::native_file_t file;
    if (!file.open(system_path.c_str(), flags | platform::FILE_DISK_ONLY)) return nullptr;
    return auto_ptr_t<file_t>(new os_file_t(path, system_path, std::move(file)));
}

auto_ptr_t<file_t>::ret_t os_dir_device_t::open(const string &path) { return open_file(path, platform::FILE_READ); }

auto_ptr_t<file_t>::ret_t os_dir_device_t::create(const string &path) {
    // The result is ignored on purpose: if the directory is still missing, opening the file fails
    // and gives null.
    create_parent_directory(path);
    return open_file(path, platform::FILE_READ | platform::FILE_WRITE | platform::FILE_CREATE | platform::FILE_TRUNCATE);
}

auto_ptr_t<file_t>::ret_t os_dir_device_t::append(const string &path) {
    create_parent_directory(path);
    // The same flags as create without truncation, so the contents of an existing file survive.
    return open_file(path, platform::FILE_READ | platform::FILE_WRITE | platform::FILE_CREATE);
}

auto_ptr_t<file_t>::ret_t os_dir_device_t::create_new(const string &path, const string &like) {
    fs_path_t system_path, system_like;
    // Both paths are composed before anything is made, so a like that is too long leaves no new
    // file behind.
    if (!get_system_path(system_path, path) || !get_system_path(system_like, like)) return nullptr;
    platform::native_file_t file;
    if (!file.create_new(system_path.c_str(), system_like.c_str())) return nullptr;
    return auto_ptr_t<file_t>(new os_file_t(path, system_path, std::move(file)));
}

bool os_dir_device_t::remove(const string &path) {
    fs_path_t system_path;
    return get_system_path(system_path, path) && platform::file_remove(system_path.c_str());
}

bool os_dir_device_t::rmdir(const string &path) {
    fs_path_t system_path;
    return get_system_path(system_path, path) && platform::dir_remove(system_path.c_str());
}

bool os_dir_device_t::stat(const string &path, fs_stat_t *out) {
    fs_path_t system_path;
    platform::file_info_t info;
    if (!get_system_path(system_path, path) || !platform::file_stat(system_path.c_str(), &info)) return false;
    *out = stat_of(info);
    return true;
}

bool os_dir_device_t::mkdir(const string &path) {
    if (path.is_empty()) return true;
    fs_path_t system_path;
    if (!get_system_path(system_path, path)) return false;
    // Every directory on the way: each prefix that ends before a "/", the first byte
    // (a leading "/") excepted.
    const size_t root = m_root.length();
    // The composed path is cut in place at each slash, handed to the system and then restored.
    // With root "/data" and path "/a/b", the scan starts at index 6, creates "/data/a" at the
    // slash at index 7, and the last call creates "/data/a/b". The root itself is not created by
    // the loop. Since path is not empty here, root + 1 lies at most on the terminator.
    char *text = system_path.data();
    for (size_t i = root + 1; text[i]; ++i) {
        if (text[i] != '/') continue;
        text[i] = 0;
        platform::dir_create(text);
        text[i] = '/';
    }
    return platform::dir_create(text);
}

auto_ptr_t<fs_dirlist_t>::ret_t os_dir_device_t::read_dir(const string &path, bool full_paths) {
    fs_path_t system_path;
    if (!get_system_path(system_path, path)) return nullptr;
    auto_ptr_t<fs_dirlist_t> list = fs_new_dirlist();
    if (!list) return nullptr;
    dirlist_fill_t fill(*list, path, full_paths);
    // A listing that fails part way gives null, not the entries gathered so far.
    if (!platform::dir_list(system_path.c_str(), fill)) return nullptr;
    return list;
}

// ---- list-only directory ----

list_dir_device_t::list_dir_device_t(const string &root) : fs_device_t(root, true) {}

// Goes through fs_stat in the system realm, so the composed path is looked up there and not in
// this device again.
bool list_dir_device_t::stat(const string &path, fs_stat_t *out) {
    fs_path_t system_path;
    return get_system_path(system_path, path) && fs_stat(system_path, out, FS_REALM_SYSTEM);
}

auto_ptr_t<fs_dirlist_t>::ret_t list_dir_device_t::read_dir(const string &path, bool full_paths) {
    fs_path_t system_path;
    if (!get_system_path(system_path, path)) return nullptr;
    auto_ptr_t<fs_dirlist_t> list = fs_read_dir(system_path, full_paths, FS_REALM_SYSTEM);
    // Bare names carry no root, so they are returned as they came.
    if (!list || !full_paths) return list;
    const uint32_t cut = m_root.length();
    for (fs_direntry_t &entry : *list) {
        // With root "/data", the entry "/data/maps/a.txt" loses its first 5 bytes and becomes
        // "/maps/a.txt". The length test keeps the removal within the name.
        if (entry.name.length() >= cut) entry.name.remove(0, cut);
    }
    return list;
}

}  // namespace quarn
