#include "platform/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"

namespace quarn::platform {

namespace {

constexpr char TEMP_SUFFIX[] = ".tmp";

std::atomic<unsigned> temp_count{0};

std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a decimal number of at least one digit from text at pos, up to the character
// stop; false when there is none or it is larger than limit.
bool read_number(const char *text, size_t &pos, char stop, unsigned long limit, unsigned long &value) {
    value = 0;
    const size_t start = pos;
    while (text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + unsigned(text[pos] - '0');
        if (value > limit) return false;
        ++pos;
    }
    return pos > start && text[pos] == stop;
}

// The process with that id is gone (or it is this one, whose writes are not under way
// while it asks). A process the user may not signal is alive.
bool process_gone(unsigned long pid) {
    if (pid == 0 || pid > unsigned(INT_MAX)) return true;
    if (pid_t(pid) == getpid()) return true;
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

bool file_folder_of(const char *path, char *out, size_t size) {
    const std::string folder = folder_of(path);
    if (folder.size() >= size) return false;
    memcpy(out, folder.c_str(), folder.size() + 1);
    return true;
}

unsigned file_temp_count() { return temp_count.load(); }

bool file_temp_path(const char *path, char *out, size_t size) {
    const unsigned n = ++temp_count;
    const int written = snprintf(out, size, "%s.%ld.%u%s", path, long(getpid()), n, TEMP_SUFFIX);
    return written > 0 && size_t(written) < size;
}

bool file_temp_is_stale(const char *file_name, const char *name) {
    const size_t base = strlen(file_name);
    if (strncmp(name, file_name, base) != 0 || name[base] != '.') return false;
    const char *rest = name + base + 1;
    if (strcmp(rest, TEMP_SUFFIX + 1) == 0) return true;
    size_t pos = 0;
    unsigned long pid = 0, count = 0;
    if (!read_number(rest, pos, '.', ULONG_MAX / 10, pid)) return false;
    ++pos;
    if (!read_number(rest, pos, '.', UINT_MAX, count)) return false;
    return strcmp(rest + pos, TEMP_SUFFIX) == 0 && process_gone(pid);
}

bool file_stale_temps(const char *path, stale_temp_visitor_t &visitor) {
    const std::string folder = folder_of(path), file = name_of(path);
    struct names_t : dir_visitor_t {
        const std::string *file;
        std::vector<std::string> stale;
        void on_entry(const char *name, const file_info_t &info) override {
            if (info.kind == FILE_KIND_REGULAR && file_temp_is_stale(file->c_str(), name)) stale.emplace_back(name);
        }
    } names;
    names.file = &file;
    if (file.empty() || !dir_list(folder.c_str(), names)) return false;
    for (const std::string &name : names.stale) visitor.on_stale((folder == "/" ? "/" + name : folder + "/" + name).c_str());
    return true;
}

unsigned file_remove_stale_temps(const char *path) {
    struct remover_t : stale_temp_visitor_t {
        unsigned removed = 0;
        void on_stale(const char *temp) override { removed += file_remove(temp) ? 1 : 0; }
    } remover;
    file_stale_temps(path, remover);
    return remover.removed;
}

namespace {

// Where a whole write of path lands: the file itself, or the one its symbolic links
// lead to. False, with errno, for a link that leads nowhere.
bool write_target(const char *path, std::string &target) {
    target = path;
    struct stat link {};
    if (::lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) return true;
    char resolved[PATH_MAX];
    if (!::realpath(path, resolved)) return false;
    target = resolved;
    return true;
}

}  // namespace

bool file_create_temp(const char *target, const char *temp, native_file_t &out, int *error) {
    if (out.create_new(temp, target)) return true;
    if (error) *error = file_last_error();
    return false;
}

namespace {

// Makes this write's temporary file beside target (file_create_temp); false, with
// errno, when it cannot.
bool make_temp(const std::string &target, char (&temp)[PATH_MAX], native_file_t &file) {
    if (!file_temp_path(target.c_str(), temp, sizeof temp)) {
        errno = ENAMETOOLONG;
        return false;
    }
    int error = 0;
    if (file_create_temp(target.c_str(), temp, file, &error)) return true;
    errno = error;
    return false;
}

}  // namespace

bool file_write_whole(const char *path, const void *data, size_t size, int *error) {
    const auto fail = [&](int code) {
        if (error) *error = code;
        return false;
    };
    std::string target;
    if (!write_target(path, target)) return fail(errno);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) return fail(EISDIR);
    char temp[PATH_MAX];
    native_file_t file;
    if (!make_temp(target, temp, file)) return fail(errno);
    file_clear_error();
    bool ok = file.write(data, size);
    file.close();
    if (ok && file_replace(temp, target.c_str())) return true;
    const int code = file_last_error();
    ::unlink(temp);
    return fail(code ? code : EIO);
}

bool file_try_write(const char *path, size_t size, int *error) {
    std::string target;
    char temp[PATH_MAX];
    native_file_t file;
    if (!write_target(path, target) || !make_temp(target, temp, file)) {
        if (error) *error = errno;
        return false;
    }
    // Written, not only reserved: a file system that gives blocks as they are written
    // refuses them here as it would refuse the store.
    file_clear_error();
    std::vector<char> zeros(size < 65536 ? size : 65536, 0);
    bool ok = true;
    for (size_t left = size; ok && left;) {
        const size_t n = left < zeros.size() ? left : zeros.size();
        ok = file.write(zeros.data(), n);
        left -= n;
    }
    ok = ok && file.sync();
    const int code = ok ? 0 : file_last_error();
    file.close();
    ::unlink(temp);
    if (!ok && error) *error = code ? code : EIO;
    return ok;
}

namespace {

long long monotonic_us() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

// The ends of the bounds alive in this process (a few at most: an action's, and the
// program end's it was handed to).
std::mutex bounds_mutex;
std::vector<long long> bound_ends;

// The earliest end of a live bound, or LLONG_MAX without one.
long long earliest_bound_end_us() {
    const std::lock_guard<std::mutex> guard(bounds_mutex);
    long long earliest = LLONG_MAX;
    for (const long long end : bound_ends) earliest = end < earliest ? end : earliest;
    return earliest;
}

void add_bound_end(long long end_us) {
    const std::lock_guard<std::mutex> guard(bounds_mutex);
    bound_ends.push_back(end_us);
}

std::atomic<unsigned> longest_wait_ms{0};

}  // namespace

unsigned file_lock_longest_wait_ms(bool reset) {
    return reset ? longest_wait_ms.exchange(0) : longest_wait_ms.load();
}

lock_wait_bound_t::lock_wait_bound_t(unsigned wait_ms) : m_end_us(monotonic_us() + (long long)wait_ms * 1000) {
    add_bound_end(m_end_us);
}

lock_wait_bound_t::lock_wait_bound_t(const lock_wait_bound_t &other) : m_end_us(other.m_end_us) {
    add_bound_end(m_end_us);
}

lock_wait_bound_t::~lock_wait_bound_t() {
    const std::lock_guard<std::mutex> guard(bounds_mutex);
    for (size_t i = 0; i < bound_ends.size(); ++i) {
        if (bound_ends[i] != m_end_us) continue;
        bound_ends.erase(bound_ends.begin() + std::ptrdiff_t(i));
        return;
    }
}

file_lock_t::file_lock_t(const char *path, kind_t kind, unsigned wait_ms) {
    // A lock file is made as every new file of its folder is (its folder's owner's,
    // made by the superuser); one this user can only read takes the lock all the same.
    if (kind == LOCK_FILE && ::access(path, F_OK) != 0) {
        native_file_t made;
        made.create_new(path, path);
    }
    const int flags = kind == LOCK_FOLDER ? O_RDONLY | O_DIRECTORY | O_CLOEXEC : O_RDWR | O_CLOEXEC;
    do {
        m_fd = ::open(path, flags);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0 && kind == LOCK_FILE && errno == EACCES) m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    // The holder is asked again at growing steps, up to a fortieth of a second, until
    // the wait or the bound of the action it belongs to runs out.
    const long long start_us = monotonic_us();
    const long long bound_us = earliest_bound_end_us();
    const long long own_us = start_us + (long long)wait_ms * 1000;
    const long long end_us = bound_us < own_us ? bound_us : own_us;
    const auto note_wait = [&] {
        const long long waited_us = monotonic_us() - start_us;
        m_waited_ms = unsigned(waited_us > 0 ? waited_us / 1000 : 0);
        unsigned longest = longest_wait_ms.load();
        while (m_waited_ms > longest && !longest_wait_ms.compare_exchange_weak(longest, m_waited_ms)) {
        }
    };
    long long step_us = 1000;
    for (;;) {
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            note_wait();
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) break;
        const long long left_us = end_us - monotonic_us();
        if (left_us <= 0) {
            errno = EWOULDBLOCK;
            break;
        }
        const long long sleep_us = left_us < step_us ? left_us : step_us;
        const timespec pause {time_t(sleep_us / 1000000), long(sleep_us % 1000000) * 1000};
        nanosleep(&pause, nullptr);
        step_us = step_us * 2 > 25000 ? 25000 : step_us * 2;
    }
    m_error = errno;
    note_wait();
    ::close(m_fd);
    m_fd = -1;
}

file_lock_t::~file_lock_t() {
    if (m_fd >= 0) ::close(m_fd);  // closing lets the lock go
}

}  // namespace quarn::platform
