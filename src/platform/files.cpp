#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quarn::platform {

namespace {

// The owner a new file or folder at path takes: the process's own, or for the
// superuser that of the folder it lies in, when that is another user's (uid and gid
// are left as they are otherwise).
void new_entry_owner(const char *path, uid_t &uid, gid_t &gid) {
    if (geteuid() != 0) return;
    const char *slash = strrchr(path, '/');
    const std::string folder = !slash ? std::string(".") : slash == path ? std::string("/") : std::string(path, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || st.st_uid == 0) return;
    uid = st.st_uid;
    gid = st.st_gid;
}

file_info_t info_of(const struct stat &st) {
    file_info_t info;
    info.kind = S_ISREG(st.st_mode) ? FILE_KIND_REGULAR : S_ISDIR(st.st_mode) ? FILE_KIND_DIRECTORY : FILE_KIND_OTHER;
    info.time = file_time_from_unix(int64_t(st.st_mtim.tv_sec), uint32_t(st.st_mtim.tv_nsec));
    info.size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    return info;
}

// ASCII case folding, the same in every locale.
int fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool name_before(const std::string &a, const std::string &b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int fa = fold(static_cast<unsigned char>(a[i])), fb = fold(static_cast<unsigned char>(b[i]));
        if (fa != fb) return fa < fb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// The error of this thread's last file operation that failed (file_last_error).
thread_local int last_error = 0;

// Keeps errno as the last failure and answers false.
bool failed() {
    last_error = errno;
    return false;
}

}  // namespace

int file_last_error() { return last_error; }

void file_clear_error() { last_error = 0; }

void file_size_limit_fails_writes() {
    // By default a write past the limit ends the process; ignored, the write fails with
    // EFBIG and the caller keeps the old file as after any failed write.
    signal(SIGXFSZ, SIG_IGN);
}

native_file_t::~native_file_t() { close(); }

native_file_t::native_file_t(native_file_t &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

native_file_t &native_file_t::operator=(native_file_t &&other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool native_file_t::open(const char *path, unsigned flags) {
    close();
    int oflags = O_CLOEXEC;
    if ((flags & FILE_READ) && (flags & FILE_WRITE)) oflags |= O_RDWR;
    else if (flags & FILE_WRITE) oflags |= O_WRONLY;
    else oflags |= O_RDONLY;
    if (flags & FILE_CREATE) oflags |= O_CREAT;
    // A sole writer empties the file only once it holds the lock.
    if ((flags & FILE_TRUNCATE) && !(flags & FILE_SOLE_WRITER)) oflags |= O_TRUNC;
    if (flags & FILE_APPEND) oflags |= O_APPEND;
    // Opening a pipe would wait for its other end: look first, without blocking.
    if (flags & FILE_DISK_ONLY) oflags |= O_NONBLOCK;
    do {
        m_fd = ::open(path, oflags, 0666);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) return failed();
    struct stat st {};
    if (fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close();
        errno = EISDIR;
        return failed();
    }
    if (flags & FILE_DISK_ONLY) {
        if (!S_ISREG(st.st_mode)) {
            close();
            errno = EINVAL;
            return failed();
        }
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    }
    // A pipe or a device (a log read by another program as it is written) has no
    // content to keep from another writer, and cannot be emptied.
    if ((flags & FILE_SOLE_WRITER) && S_ISREG(st.st_mode)) {
        int locked;
        do {
            locked = flock(m_fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        const bool emptied = locked == 0 && (!(flags & FILE_TRUNCATE) || ftruncate(m_fd, 0) == 0);
        if (!emptied) {
            const int error = errno;
            close();
            errno = error;
            return failed();
        }
    }
    return true;
}

bool native_file_t::create_new(const char *path, const char *like) {
    close();
    struct stat old {};
    const bool replaces = ::stat(like, &old) == 0 && S_ISREG(old.st_mode);
    // Readable by its user alone until it has the permissions of the file it replaces.
    do {
        m_fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replaces ? 0600 : 0666);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        // What stands at the name is told as a folder in the way, the one a player can
        // mend; anything else there is the name taken.
        struct stat there {};
        if (errno == EEXIST && ::lstat(path, &there) == 0 && S_ISDIR(there.st_mode)) errno = EISDIR;
        return failed();
    }
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (replaces) {
        uid = old.st_uid;
        gid = old.st_gid;
    } else {
        new_entry_owner(path, uid, gid);
    }
    // Only the superuser may give a file away: a user's own file stays the user's, and
    // a group the user is not in stays the user's own group.
    if ((uid != geteuid() || gid != getegid()) && fchown(m_fd, uid, gid) != 0 && gid != getegid())
        (void)!fchown(m_fd, uid_t(-1), gid);
    if (replaces && fchmod(m_fd, old.st_mode & 07777) != 0) {
        const int code = errno;
        close();
        ::unlink(path);
        errno = code;
        return failed();
    }
    return true;
}

void native_file_t::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int64_t native_file_t::read(void *buf, size_t len) {
    size_t done = 0;
    while (done < len) {
        ssize_t r = ::read(m_fd, static_cast<char *>(buf) + done, len - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return done ? int64_t(done) : -1;
        }
        if (r == 0) break;
        done += size_t(r);
    }
    return int64_t(done);
}

bool native_file_t::write(const void *buf, size_t len) {
    size_t done = 0;
    while (done < len) {
        ssize_t w = ::write(m_fd, static_cast<const char *>(buf) + done, len - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return failed();
        }
        done += size_t(w);
    }
    return true;
}

int64_t native_file_t::seek(int64_t offset, file_seek_t origin) {
    int whence = origin == SEEK_FROM_START ? SEEK_SET : origin == SEEK_FROM_CURRENT ? SEEK_CUR : SEEK_END;
    return int64_t(lseek(m_fd, off_t(offset), whence));
}

int64_t native_file_t::tell() const { return int64_t(lseek(m_fd, 0, SEEK_CUR)); }

int64_t native_file_t::size() const {
    struct stat st {};
    return fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool native_file_t::read_at(void *buf, size_t len, uint64_t offset) {
    if (m_fd < 0 || offset > uint64_t(INT64_MAX)) return false;
    size_t done = 0;
    while (done < len) {
        if (offset + done > uint64_t(INT64_MAX)) return false;
        ssize_t r = ::pread(m_fd, static_cast<char *>(buf) + done, len - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return false;
        done += size_t(r);
    }
    return true;
}

bool native_file_t::write_at(const void *buf, size_t len, uint64_t offset) {
    if (m_fd < 0 || offset > uint64_t(INT64_MAX) || len > uint64_t(INT64_MAX) - offset) return false;
    size_t done = 0;
    while (done < len) {
        ssize_t w = ::pwrite(m_fd, static_cast<const char *>(buf) + done, len - done, off_t(offset + done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return failed();
        }
        done += size_t(w);
    }
    return true;
}

bool native_file_t::stat(file_info_t *out) const {
    struct stat st {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0) return false;
    *out = info_of(st);
    return true;
}

// Writes go straight to the system, so a crash of the process loses nothing that a
// write reported as done; there is no buffer of ours to flush.
bool native_file_t::flush() { return m_fd >= 0; }

bool native_file_t::sync() { return (m_fd >= 0 && ::fsync(m_fd) == 0) || failed(); }

bool file_stat(const char *path, file_info_t *out) {
    struct stat st {};
    if (::stat(path, &st) != 0) return false;
    *out = info_of(st);
    return true;
}

bool file_remove(const char *path) { return ::unlink(path) == 0; }

namespace {

file_rename_fn_t rename_step = &::rename;

// Flushes what the system holds of a file or folder to the disk.
bool sync_path(const char *path, int flags) {
    const int fd = ::open(path, flags | O_CLOEXEC);
    if (fd < 0) return failed();
    const bool synced = ::fsync(fd) == 0 || failed();
    ::close(fd);
    return synced;
}

}  // namespace

bool file_replace(const char *from, const char *to) {
    // Renamed before its bytes are on the disk, the new name could survive a crash
    // that its content does not.
    if (!sync_path(from, O_RDONLY)) return false;
    if (rename_step(from, to) != 0) return failed();
    // The folder's entry: without it the rename itself may be lost. The files are in
    // place already, so a folder that cannot be synced does not fail the move.
    const char *slash = strrchr(to, '/');
    const std::string folder = !slash ? std::string(".") : slash == to ? std::string("/") : std::string(to, slash);
    sync_path(folder.c_str(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool file_place_new(const char *from, const char *to) {
    if (!sync_path(from, O_RDONLY)) return false;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) {
        // A file system without the exclusive move: a second name, made only where none
        // is, then the first one goes.
        if (errno != EINVAL && errno != ENOSYS) return failed();
        if (::link(from, to) != 0) return failed();
        ::unlink(from);
    }
    const char *slash = strrchr(to, '/');
    const std::string folder = !slash ? std::string(".") : slash == to ? std::string("/") : std::string(to, slash);
    sync_path(folder.c_str(), O_RDONLY | O_DIRECTORY);
    return true;
}

void file_set_rename(file_rename_fn_t rename_fn) { rename_step = rename_fn ? rename_fn : &::rename; }

namespace {

bool put(const std::string &text, char *out, size_t size) {
    if (text.size() >= size) return false;
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The user may make and rename files in the folder (the effective user: what the
// system will answer when the store comes). A folder not there yet is made by the
// store in the nearest one that is.
bool folder_writable(std::string folder, std::string &refused) {
    for (;;) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode) && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
            refused = folder;
            return false;
        }
        if (folder == "/" || folder == ".") {
            refused = folder;
            return false;
        }
        folder = folder_of(folder);
    }
}

}  // namespace

bool file_store_check(const char *path, file_store_state_t *state, char *where, size_t size) {
    std::string target = path;
    struct stat st {};
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(path, resolved)) {
            *state = FILE_STORE_DANGLING_LINK;
            return put(target, where, size);
        }
        target = resolved;
    }
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            *state = FILE_STORE_NOT_A_FILE;
            return put(target, where, size);
        }
        if (file_write_protected(target.c_str())) {
            *state = FILE_STORE_READ_ONLY;
            return put(target, where, size);
        }
    }
    // A folder the user may not write in says more than the files in it, which are
    // then not the user's either.
    std::string refused;
    if (!folder_writable(folder_of(target), refused)) {
        *state = FILE_STORE_FOLDER_LOCKED;
        return put(refused, where, size);
    }
    if (::stat(target.c_str(), &st) == 0 && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        *state = FILE_STORE_READ_ONLY;
        return put(target, where, size);
    }
    *state = FILE_STORE_OK;
    return put(target, where, size);
}

bool file_write_protected(const char *path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool file_link_loops(const char *path) {
    struct stat st {};
    return ::stat(path, &st) != 0 && errno == ELOOP;
}

bool dir_create(const char *path, unsigned mode) {
    if (::mkdir(path, mode_t(mode)) == 0) {
        uid_t uid = geteuid();
        gid_t gid = getegid();
        new_entry_owner(path, uid, gid);
        if (uid != geteuid() || gid != getegid()) {
            // Given away through the folder itself, never through a link put in its place.
            const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                (void)!fchown(fd, uid, gid);
                ::close(fd);
            }
        }
        return true;
    }
    if (errno != EEXIST) return false;
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool dir_remove(const char *path) { return ::rmdir(path) == 0; }

bool dir_list(const char *path, dir_visitor_t &visitor) {
    const char *where = *path ? path : ".";
    DIR *dir = opendir(where);
    if (!dir) return false;
    struct entry_t {
        std::string name;
        file_info_t info;
    };
    std::vector<entry_t> entries;
    const int fd = dirfd(dir);
    while (dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        entry_t entry{e->d_name, {}};
        struct stat st {};
        if (fstatat(fd, e->d_name, &st, 0) == 0) entry.info = info_of(st);
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const entry_t &a, const entry_t &b) { return name_before(a.name, b.name); });
    for (const entry_t &e : entries) visitor.on_entry(e.name.c_str(), e.info);
    return true;
}

uint64_t file_time_from_unix(int64_t seconds, uint32_t nanoseconds) {
    // 1601-01-01 to 1970-01-01: 369 years with 89 leap days.
    constexpr int64_t EPOCH_DIFFERENCE = 11644473600;
    if (seconds < -EPOCH_DIFFERENCE) return 0;
    const uint64_t since_1601 =
        seconds >= 0 ? uint64_t(seconds) + uint64_t(EPOCH_DIFFERENCE) : uint64_t(seconds + EPOCH_DIFFERENCE);
    if (since_1601 > (UINT64_MAX - 9999999u) / 10000000u) return UINT64_MAX;
    return since_1601 * 10000000u + nanoseconds / 100u;
}

}  // namespace quarn::platform
