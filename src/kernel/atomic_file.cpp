#include "kernel/atomic_file.h"

#include <cerrno>
#include <cstring>

#include "kernel/kernel_files.h"
#include "platform/whole_file.h"
#include "qrncore/numerics/crc.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/fs_device.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

write_failure_t last_failure;

// The store of the file at path (realm) failed: what the system said, and where.
void note_failure(const char *path, fs_realm_t realm) {
    last_failure.error = platform::file_last_error();
    fs_device_t *root = fs_get_device(realm);
    last_failure.file.copy("");
    if (root && !root->get_system_path(last_failure.file, string(path))) last_failure.file.copy("");
}

// A new temporary name beside path, this write's own.
bool new_temp_path(fs_path_t &temp, const char *path) {
    char name[FS_PATH_MAX];
    if (platform::file_temp_path(path, name, sizeof name) && temp.copy(string(name))) return true;
    error("[file] The path '%s' is too long for its temporary file.", path);
    return false;
}

// The system's name of a path of the virtual tree; false for one with no place in the
// system.
bool system_path_of(const char *path, mstring_dyn_t &out) {
    fs_device_t *root = fs_get_device(FS_REALM_VIRTUAL);
    out.copy("");
    return root && root->get_system_path(out, string(path)) && !out.is_empty();
}

// Where a store of path writes: the file itself (realm 1), or the file its symbolic
// links lead to (realm 2). False, logged, when what lies there is not to be replaced.
struct store_target_t {
    fs_path_t file;
    fs_realm_t realm = FS_REALM_VIRTUAL;
};

bool store_target_of(const char *path, store_target_t &target, bool tell) {
    store_check_t check;
    check_store(path, check);
    // A folder that takes no new file is tried: what the system says then is told.
    const char *why = check.state == platform::FILE_STORE_FOLDER_LOCKED ? nullptr : store_check_why(check);
    if (why) {
        if (tell) error("[file] Nothing is stored in '%s' (%s): %s, and it is left as it is.", path, check.where.c_str(), why);
        return false;
    }
    mstring_dyn_t system;
    if (check.state == platform::FILE_STORE_OK && system_path_of(path, system) &&
        strcmp(system.c_str(), check.where.c_str()) != 0) {
        // Through symbolic links: the file they lead to takes the new bytes, the links stay.
        target.realm = FS_REALM_SYSTEM;
        return target.file.copy(string(check.where.c_str()));
    }
    target.realm = FS_REALM_VIRTUAL;
    return target.file.copy(string(path));
}

// True when both files open and hold the same bytes.
bool same_bytes(const char *a, const char *b) {
    auto_ptr_t<file_t> first = fs_open(string(a), FS_REALM_VIRTUAL);
    auto_ptr_t<file_t> second = first ? fs_open(string(b), FS_REALM_VIRTUAL) : nullptr;
    if (!second) return false;
    uint64_t left = first->size();
    if (left != second->size()) return false;
    uint8_t one[4096], other[4096];
    while (left) {
        const uint32_t n = left < sizeof one ? uint32_t(left) : uint32_t(sizeof one);
        if (!first->read(one, n) || !second->read(other, n) || memcmp(one, other, n) != 0) return false;
        left -= n;
    }
    return true;
}

}  // namespace

const write_failure_t &last_write_failure() { return last_failure; }

void check_store(const char *path, store_check_t &out) {
    out.state = platform::FILE_STORE_OK;
    mstring_dyn_t system;
    if (!system_path_of(path, system)) {
        out.where.copy(path);
        return;
    }
    char where[FS_PATH_MAX];
    if (!platform::file_store_check(system.c_str(), &out.state, where, sizeof where)) {
        out.where.copy(string(system.c_str()));
        return;
    }
    out.where.copy(where);
}

const char *store_check_why(const store_check_t &check) {
    switch (check.state) {
    case platform::FILE_STORE_NOT_A_FILE: return "it is no file";
    case platform::FILE_STORE_READ_ONLY: return "it is read-only";
    case platform::FILE_STORE_DANGLING_LINK:
        return platform::file_link_loops(check.where.c_str()) ? "it is a loop of symbolic links"
                                                              : "it is a link to a file that is not there";
    case platform::FILE_STORE_FOLDER_LOCKED: {
        platform::file_info_t info;
        return platform::file_stat(check.where.c_str(), &info) && info.kind != platform::FILE_KIND_DIRECTORY
                   ? "it stands where a folder belongs"
                   : "the game may not write in that folder";
    }
    default: return nullptr;
    }
}

namespace atomic_file_detail {

bool stale_temp_files(const char *path, array_dyn_t<temp_file_t> &out) {
    out.clear();
    store_target_t target;
    if (!store_target_of(path, target, false)) target.file.copy(string(path));
    // The temporary files lie beside the file the store writes, in the system's folder.
    mstring_dyn_t system;
    if (target.realm == FS_REALM_SYSTEM) system.copy(target.file);
    else if (!system_path_of(target.file.c_str(), system)) return false;
    struct collect_t : platform::stale_temp_visitor_t {
        const char *system;
        const store_target_t *target;
        array_dyn_t<temp_file_t> *out;
        bool ok = true;
        void on_stale(const char *temp) override {
            // The same name beside the store's own path: its suffix after the file's.
            temp_file_t found;
            found.realm = target->realm;
            ok = ok && strncmp(temp, system, strlen(system)) == 0 &&
                 found.path.printf("%s%s", target->file.c_str(), temp + strlen(system)) &&
                 out->append(std::move(found));
        }
    } collect;
    collect.system = system.c_str();
    collect.target = &target;
    collect.out = &out;
    return platform::file_stale_temps(system.c_str(), collect) && collect.ok;
}

}  // namespace atomic_file_detail

void remove_stale_temp_files(const char *path) {
    for_each_stale_temp_file(path, [&](const temp_file_t &temp) {
        if (fs_remove(temp.path, temp.realm)) verbose("[file] '%s' was left by a store cut short: it is removed.", temp.path.c_str());
    });
}

namespace {

// The folders whose locks this program holds, each with the number of its holders;
// the stores that nest (a copy kept aside within a merge) reach a few at most.
struct held_lock_t {
    char folder[FS_PATH_MAX];
    platform::file_lock_t *lock;
    uint32_t holders;
};
constexpr uint32_t HELD_LOCKS_MAX = 8;
held_lock_t held_locks[HELD_LOCKS_MAX];
uint32_t held_count = 0;

}  // namespace

store_lock_t::store_lock_t(const char *path, ask_t ask) {
    store_target_t target;
    if (!store_target_of(path, target, false)) target.file.copy(string(path));
    mstring_dyn_t system;
    if (target.realm == FS_REALM_SYSTEM) system.copy(target.file);
    else if (!system_path_of(target.file.c_str(), system)) return;
    char folder[FS_PATH_MAX];
    if (!platform::file_folder_of(system.c_str(), folder, sizeof folder)) return;
    for (uint32_t i = 0; i < held_count; ++i) {
        if (strcmp(held_locks[i].folder, folder) != 0) continue;
        ++held_locks[i].holders;
        m_held = int(i);
        return;
    }
    if (held_count == HELD_LOCKS_MAX) return;
    // A folder not there yet has nothing in it to guard; one that cannot be locked for
    // another reason is written all the same. Only a holder that keeps it keeps this
    // store out.
    auto *lock = new platform::file_lock_t(folder, platform::file_lock_t::LOCK_FOLDER,
                                           ask == TRY ? 0 : STORE_LOCK_WAIT_MS);
    if (!lock->held()) {
        m_busy = lock->busy();
        const unsigned waited_ms = lock->waited_ms();
        delete lock;
        if (m_busy && ask == WAIT) {
            last_failure.error = EWOULDBLOCK;
            last_failure.file.copy(folder);
            // The time waited, which the action's one bound may have cut short
            // (platform::lock_wait_bound_t).
            error("[file] Another program keeps the folder '%s' locked while it writes there: '%s' is not stored now "
                  "(waited %u ms).",
                  folder, path, waited_ms);
        }
        return;
    }
    held_lock_t &entry = held_locks[held_count];
    memcpy(entry.folder, folder, sizeof folder);
    entry.lock = lock;
    entry.holders = 1;
    m_held = int(held_count++);
}

store_lock_t::~store_lock_t() {
    // Locks go in the reverse order they were taken: a folder whose last holder goes is
    // the last entry.
    if (m_held < 0 || uint32_t(m_held) >= held_count) return;
    held_lock_t &entry = held_locks[uint32_t(m_held)];
    if (--entry.holders > 0) return;
    delete entry.lock;
    entry.lock = nullptr;
    --held_count;
}

atomic_write_result_t write_temp_file(const char *path, temp_file_t &temp, atomic_writer_t writer, void *context) {
    last_failure.error = 0;
    last_failure.file.copy("");
    platform::file_clear_error();
    store_target_t target;
    if (!store_target_of(path, target, true)) return ATOMIC_WRITE_REFUSED;
    temp.realm = target.realm;
    if (!new_temp_path(temp.path, target.file.c_str())) return ATOMIC_WRITE_NOT_CREATED;
    auto_ptr_t<file_t> file = kernel_file_create_new(temp.path, target.realm, target.file);
    if (!file) {
        note_failure(temp.path.c_str(), target.realm);
        return ATOMIC_WRITE_NOT_CREATED;
    }
    const bool written = writer(file, context);
    file.reset();  // closed before it is moved
    if (!written) {
        note_failure(temp.path.c_str(), target.realm);
        fs_remove(temp.path, target.realm);
        return ATOMIC_WRITE_NOT_WRITTEN;
    }
    return ATOMIC_WRITE_DONE;
}

bool replace_with_temp_file(const char *path, const temp_file_t &temp) {
    store_target_t target;
    if (!store_target_of(path, target, true)) return false;
    platform::file_clear_error();
    const bool moved = target.realm == FS_REALM_VIRTUAL ? kernel_file_replace(temp.path, string(path))
                                                        : platform::file_replace(temp.path.c_str(), target.file.c_str());
    if (moved) {
        remove_stale_temp_files(path);
        return true;
    }
    note_failure(temp.path.c_str(), target.realm);
    error("[file] The file '%s' could not take the place of '%s': the old file is kept.", temp.path.c_str(),
          target.file.c_str());
    return false;
}

void remove_temp_file(const temp_file_t &temp) {
    if (!temp.path.is_empty() && fs_file_exists(temp.path, temp.realm)) fs_remove(temp.path, temp.realm);
}

atomic_write_result_t write_file_atomically(const char *path, atomic_writer_t writer, void *context) {
    const store_lock_t lock(path);
    if (lock.busy()) return ATOMIC_WRITE_BUSY;
    temp_file_t temp;
    const atomic_write_result_t written = write_temp_file(path, temp, writer, context);
    if (written != ATOMIC_WRITE_DONE) return written;
    if (replace_with_temp_file(path, temp)) return ATOMIC_WRITE_DONE;
    remove_temp_file(temp);
    return ATOMIC_WRITE_NOT_REPLACED;
}

bool copy_file_atomically(const char *to, const char *from) {
    auto_ptr_t<file_t> source = fs_open(string(from), FS_REALM_VIRTUAL);
    if (!source) {
        error("[file] The file '%s' cannot be copied to '%s': it does not open.", from, to);
        return false;
    }
    const atomic_write_result_t result =
        write_file_atomically(to, [&](auto_ptr_t<file_t> &target) { return fs_copy(*target, *source); });
    if (result == ATOMIC_WRITE_NOT_CREATED || result == ATOMIC_WRITE_NOT_WRITTEN || result == ATOMIC_WRITE_BUSY)
        error("[file] The file '%s' could not be copied to '%s'.", from, to);
    return result == ATOMIC_WRITE_DONE;
}

bool file_fingerprint(const char *path, uint32_t &crc, uint64_t &size) {
    // A file that is not there has no bytes to tell: no failure to log.
    fs_stat_t there;
    if (!fs_stat(string(path), &there, FS_REALM_VIRTUAL) || there.type != FS_TYPE_FILE) return false;
    auto_ptr_t<file_t> file = fs_open(string(path), FS_REALM_VIRTUAL);
    if (!file) return false;
    crc32_t sum;
    size = file->size();
    uint8_t block[4096];
    for (uint64_t left = size; left;) {
        const uint32_t n = left < sizeof block ? uint32_t(left) : uint32_t(sizeof block);
        if (!file->read(block, n)) return false;
        sum.compute(block, n);
        left -= n;
    }
    crc = sum.value;
    return true;
}

bool keep_copy_aside(const char *path, const char *suffix, mstring_dyn_t &kept_as) {
    for (unsigned n = 1; n <= DAMAGED_COPIES; ++n) {
        fs_path_t name;
        if (!(n == 1 ? name.printf("%s.%s", path, suffix) : name.printf("%s.%s.%u", path, suffix, n))) break;
        if (fs_stat(name, nullptr, FS_REALM_VIRTUAL)) {
            // A file found so again (at the next start, or by the next writer of the
            // same run) is kept once.
            if (!same_bytes(name.c_str(), path)) continue;
            kept_as.copy(name);
            return true;
        }
        if (!copy_file_atomically(name.c_str(), path)) return false;
        kept_as.copy(name);
        return true;
    }
    error("[file] The file '%s' cannot be kept aside: %u copies of it (\"%s.%s\", ...) lie beside it already.", path,
          DAMAGED_COPIES, path, suffix);
    return false;
}

bool keep_damaged_copy(const char *path, mstring_dyn_t &kept_as) { return keep_copy_aside(path, "damaged", kept_as); }

}  // namespace quarn
