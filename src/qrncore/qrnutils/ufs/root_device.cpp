/*
 * Answers file operations on one virtual tree by passing them to the devices mounted in it. A path
 * first goes through check_path; then the mounts are tried from the highest priority down, and the
 * device gets the part of the path below its mount point. Opening, making and removing stop at the
 * first device that succeeds, while a directory listing merges what the mounts give. The walkers
 * rely on mount keeping m_mounts sorted, since they never compare the mounts' priorities with each
 * other. Devices are held by plain pointer, so one must be unmounted before it is destroyed.
 */
#include "qrncore/qrnutils/ufs/root_device.h"

#include <cstring>

#include "qrncore/collections/vptrhash.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// The rest of path below the mount point, or null when the mount point does not hold
// the path. The match must end at a "/" or at the end of the path: raw bytes alone
// would hand "/homeX/y" to the device at "/home" as "X/y".
const char *below(const string &path, const mstring_t &mount_point) {
    // An empty mount point has n 0, so strncmp compares nothing and the whole path comes back: it
    // holds every path. The mount point "/home" turns "/home/x" into "/x", and "/home" itself into
    // an empty rest. The result points into path and lives no longer than it.
    const size_t n = mount_point.length();
    if (strncmp(path.c_str(), mount_point.c_str(), n) != 0) return nullptr;
    const char next = path.c_str()[n];
    if (n && next != 0 && next != '/') return nullptr;
    return path.c_str() + n;
}

// A mount point given as "/" becomes empty, the same as the root. below and above_mount count on
// there being no trailing slash.
void trim_trailing_slashes(mstring_t &path) {
    while (path.length() && path[path.length() - 1] == '/') path.remove(path.length() - 1, path.length());
}

// True when the mount point lies strictly below the path: it begins with the whole
// path and goes on with a "/". Sets the end of the next component after the path.
bool above_mount(const string &path, const mstring_t &mount_point, size_t *component_end) {
    // For the path "/a" and the mount point "/a/b/c", n is 2, the next component starts at 3 and
    // ends at 4, so the first 4 bytes spell "/a/b". With the mount point "/a/b" no slash follows,
    // and the end is its length. An equal path fails the length test, as it is not strictly above.
    const size_t n = path.length();
    if (mount_point.length() <= n || strncmp(path.c_str(), mount_point.c_str(), n) != 0 || mount_point[n] != '/') {
        return false;
    }
    const char *start = mount_point.c_str() + n + 1;
    const char *slash = strchr(start, '/');
    *component_end = slash ? size_t(slash - mount_point.c_str()) : mount_point.length();
    return true;
}

// Remembers the entries of a listing by type and name.
class entry_set_t {
public:
    // True when the entry was not there yet (and is now).
    bool add(const fs_direntry_t &entry) {
        // The type leads the key, so a file and a directory of one name count as two entries.
        m_key.printf("%u:%s", entry.type, entry.name.c_str());
        if (m_seen.find(m_key.c_str(), m_key.length())) return false;
        // The stored pointer is only a non-null marker that lets find tell a known key from a
        // missing one; it is not followed.
        m_seen.put(m_key.c_str(), m_key.length(), this);
        return true;
    }

private:
    vptrhash_t m_seen;
    mstring_dyn_t m_key;
};

}  // namespace

fs_root_device_t::fs_root_device_t() : fs_device_t(string::EMPTY, false) {}

fs_root_device_t::~fs_root_device_t() = default;

bool fs_root_device_t::check_path(const string &path) {
    const char *p = path.c_str();
    if (!*p) return true;
    if (*p != '/') {
        error("[fs] invalid path \"%s\" (expected absolute path, starting with slash)", p);
        return false;
    }
    // The limit counts the terminating zero, so a path of exactly FS_PATH_MAX bytes is already too
    // long.
    if (path.length() >= FS_PATH_MAX) {
        error("[fs] path too long (%zu bytes): \"%s\"", path.length(), p);
        return false;
    }
    // Only a whole ".." component is refused: "/a/../b" fails, "/a..b" passes. Stepping two bytes
    // on misses none, because such a component starts right after a slash and no earlier match
    // covers a slash.
    for (const char *c = p; (c = strstr(c, "..")) != nullptr; c += 2) {
        const bool starts = c == p || c[-1] == '/';
        const bool ends = c[2] == 0 || c[2] == '/';
        if (starts && ends) {
            error("[fs] invalid path \"%s\" (\"..\" is not allowed)", p);
            return false;
        }
    }
    return true;
}

bool fs_root_device_t::mount(fs_device_t *device, const string &mount_point, int32_t priority) {
    if (!device) return false;
    if (!mount_point.is_empty() && mount_point[0] != '/') {
        error("[fs] invalid mount point \"%s\" (expected absolute path, starting with slash)", mount_point.c_str());
        return false;
    }
    fs_mount_t record;
    record.device = device;
    record.mount_point = mount_point;
    trim_trailing_slashes(record.mount_point);
    record.priority = priority;
    // After every mount of equal or higher priority, so equal priorities keep their
    // mounting order.
    uint32_t at = 0;
    while (at < m_mounts.get_count() && m_mounts[at].priority >= priority) ++at;
    // With priorities 650, 450 and 150 mounted, a new 450 gets index 2, behind the 450 already
    // there; a new 0 goes to the end.
    if (at == m_mounts.get_count()) return m_mounts.append(std::move(record)) != nullptr;
    return m_mounts.insert(at, std::move(record)) != nullptr;
}

// Removes one mount per call, the first found, and leaves the device itself alive. A device
// mounted twice needs two calls.
bool fs_root_device_t::unmount(fs_device_t *device) {
    for (uint32_t i = 0; i < m_mounts.get_count(); ++i) {
        if (m_mounts[i].device == device) {
            m_mounts.remove(i);
            return true;
        }
    }
    return false;
}

// A device that returns null does not end the walk, so a create that fails on a higher mount may
// still succeed on a lower one.
auto_ptr_t<file_t>::ret_t fs_root_device_t::walk_file(walk_t what, const string &path, const fs_window_t &window) {
    if (!check_path(path)) return nullptr;
    for (const fs_mount_t &m : m_mounts) {
        if (!window.contains(m.priority)) continue;
        const char *rest = below(path, m.mount_point);
        if (!rest || (what != WALK_OPEN && m.device->is_read_only())) continue;
        auto_ptr_t<file_t> file = what == WALK_OPEN     ? m.device->open(rest)
                                  : what == WALK_CREATE ? m.device->create(rest)
                                                        : m.device->append(rest);
        if (file) return file;
    }
    return nullptr;
}

// Takes no window, so priority only sets the order. One mount must hold both paths, because its
// device gets both relative to the same mount point.
auto_ptr_t<file_t>::ret_t fs_root_device_t::create_new(const string &path, const string &like) {
    if (!check_path(path) || !check_path(like)) return nullptr;
    for (const fs_mount_t &m : m_mounts) {
        const char *rest = below(path, m.mount_point);
        const char *like_rest = below(like, m.mount_point);
        if (!rest || !like_rest || m.device->is_read_only()) continue;
        if (auto_ptr_t<file_t> file = m.device->create_new(rest, like_rest)) return file;
    }
    return nullptr;
}

// Stops at the first device that reports success, so remove_in deletes at most one copy; a copy of
// the same path on a lower mount then shows through.
template <class F>
bool fs_root_device_t::walk_bool(const string &path, const fs_window_t &window, F &&op) {
    if (!check_path(path)) return false;
    for (const fs_mount_t &m : m_mounts) {
        if (!window.contains(m.priority) || m.device->is_read_only()) continue;
        const char *rest = below(path, m.mount_point);
        if (rest && op(m.device, string(rest))) return true;
    }
    return false;
}

// A device that has the path wins even when a writable mount above it lacks it, so the first
// writable candidate is only remembered until the loop ends. For a new "/home/a.sav" with a
// writable mount at "/home", it is remembered with the rest "/a.sav". made_as stays valid after
// the loop because it points into path.
bool fs_root_device_t::get_system_path(mstring_t &out, const string &path) {
    if (!check_path(path)) return false;
    fs_device_t *maker = nullptr;
    const char *made_as = nullptr;
    for (const fs_mount_t &m : m_mounts) {
        const char *rest = below(path, m.mount_point);
        // The mount point itself gives an empty rest and is not resolved through that mount.
        if (!rest || !*rest) continue;
        fs_stat_t there;
        if (m.device->stat(rest, &there)) return m.device->get_system_path(out, rest);
        if (!maker && !m.device->is_read_only()) {
            maker = m.device;
            made_as = rest;
        }
    }
    if (maker) return maker->get_system_path(out, made_as);
    // Reached only when no mount has the path and no writable one holds it. The folder
    // "/docs/game" named for "/home" turns "/home/a.sav" into "/docs/game/a.sav".
    for (const unmade_t &u : m_unmade) {
        const char *rest = below(path, u.mount_point);
        if (rest && *rest) return out.printf("%s%s", u.folder.c_str(), rest);
    }
    return false;
}

bool fs_root_device_t::name_unmade_mount(const string &mount_point, const string &folder) {
    unmade_t record;
    record.mount_point = mount_point;
    trim_trailing_slashes(record.mount_point);
    // Dropping the old record first keeps at most one record per mount point, which is why the
    // search can stop at the first match. With an empty folder this removal is the whole job.
    for (uint32_t i = 0; i < m_unmade.get_count(); ++i) {
        if (m_unmade[i].mount_point == record.mount_point.c_str()) {
            m_unmade.remove(i);
            break;
        }
    }
    if (folder.is_empty()) return true;
    record.folder = folder;
    trim_trailing_slashes(record.folder);
    return m_unmade.append(std::move(record)) != nullptr;
}

auto_ptr_t<file_t>::ret_t fs_root_device_t::open_in(const string &path, const fs_window_t &window) {
    return walk_file(WALK_OPEN, path, window);
}

auto_ptr_t<file_t>::ret_t fs_root_device_t::create_in(const string &path, const fs_window_t &window) {
    return walk_file(WALK_CREATE, path, window);
}

auto_ptr_t<file_t>::ret_t fs_root_device_t::append_in(const string &path, const fs_window_t &window) {
    return walk_file(WALK_APPEND, path, window);
}

bool fs_root_device_t::remove_in(const string &path, const fs_window_t &window) {
    return walk_bool(path, window, [](fs_device_t *d, const string &rest) { return d->remove(rest); });
}

bool fs_root_device_t::mkdir_in(const string &path, const fs_window_t &window) {
    return walk_bool(path, window, [](fs_device_t *d, const string &rest) { return d->mkdir(rest); });
}

bool fs_root_device_t::rmdir_in(const string &path, const fs_window_t &window) {
    return walk_bool(path, window, [](fs_device_t *d, const string &rest) { return d->rmdir(rest); });
}

bool fs_root_device_t::stat_in(const string &path, fs_stat_t *out, const fs_window_t &window) {
    if (!check_path(path)) return false;
    const fs_stat_t directory{FS_TYPE_DIRECTORY, 0, 0};
    // The root exists even with nothing mounted, so it is answered before the loop.
    if (path.is_empty()) {
        *out = directory;
        return true;
    }
    for (const fs_mount_t &m : m_mounts) {
        if (!window.contains(m.priority)) continue;
        size_t end;
        // A mount at "/a/b" makes "/a" a directory even if no device knows it. The end is not used
        // here.
        if (above_mount(path, m.mount_point, &end)) {
            *out = directory;
            return true;
        }
        const char *rest = below(path, m.mount_point);
        if (rest && m.device->stat(rest, out)) return true;
    }
    return false;
}

auto_ptr_t<fs_dirlist_t>::ret_t fs_root_device_t::read_dir_in(const string &path, bool full_paths,
                                                              const fs_window_t &window) {
    if (!check_path(path)) return nullptr;
    auto_ptr_t<fs_dirlist_t> result = fs_new_dirlist();
    if (!result) return nullptr;
    // Two mounts below "/home" both add "home": every entry is checked, so it is
    // listed once.
    entry_set_t seen;
    for (const fs_mount_t &m : m_mounts) {
        if (!window.contains(m.priority)) continue;
        size_t end;
        if (above_mount(path, m.mount_point, &end)) {
            fs_direntry_t entry(string::EMPTY, FS_TYPE_DIRECTORY);
            // The path "/a" with the mount point "/a/b/c" has end 4: full paths copy 4 bytes from
            // 0 and give "/a/b", short names copy one byte from 3 and give "b".
            const uint32_t from = full_paths ? 0 : uint32_t(path.length() + 1);
            entry.name.copy(m.mount_point, 0, from, uint32_t(end) - from);
            if (seen.add(entry)) result->append(std::move(entry));
            // A mount strictly below the path cannot also hold it, so there is nothing to ask its
            // device.
            continue;
        }
        const char *rest = below(path, m.mount_point);
        if (!rest) continue;
        auto_ptr_t<fs_dirlist_t> listed = m.device->read_dir(rest, full_paths);
        if (!listed) continue;
        for (fs_direntry_t &entry : *listed) {
            // A device knows nothing of its mount point: its "/x/a" becomes "/home/x/a" here. This
            // must come before seen.add, so that entries of different mounts are compared by their
            // final names.
            if (full_paths && !m.mount_point.is_empty()) {
                mstring_dyn_t name;
                name.printf("%s%s", m.mount_point.c_str(), entry.name.c_str());
                entry.name = std::move(name);
            }
            if (seen.add(entry)) result->append(std::move(entry));
        }
    }
    return result;
}

}  // namespace quarn
