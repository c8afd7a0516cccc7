#pragma once
// Files written whole by more than one program at a time: the game and the launcher
// over one home folder, or two games. Each write goes to a temporary file of its own
// beside the file and is then moved over it (file_replace), so a write that fails or
// is cut short leaves the old file as it was; the writers of one folder take turns
// through its lock, so a read, merge and write of one program never crosses
// another's.
//
// A temporary file is named "<file>.<pid>.<n>.tmp": the writing process's id and a
// count of its own, so no two processes alive at once ever use one name. One whose
// process is gone is stale (its write was cut short), as is "<file>.tmp", the one
// name every writer used before.
#include <cerrno>
#include <cstddef>

#include "platform/api.h"
#include "platform/files.h"

namespace quarn::platform {

// The next temporary name for a write of path (a system path, or a path of the game's
// virtual tree, whose folder maps onto one of the system's): "<path>.<pid>.<n>.tmp",
// n counting up in this process. False when it does not fit size bytes.
QRN_PLATFORM_API bool file_temp_path(const char *path, char *out, size_t size);
// How many temporary names this process has drawn: the next is "<path>.<pid>.<n>.tmp"
// with n one more. Tests foresee a store's temporary file by it.
QRN_PLATFORM_API unsigned file_temp_count();
// True when name (a file name, no folder) is a temporary file of the file named
// file_name (no folder) whose write was cut short: "<file_name>.<pid>.<n>.tmp" of a
// process that is gone (this process's own count too, as no write of it is under way
// while it asks), or "<file_name>.tmp".
QRN_PLATFORM_API bool file_temp_is_stale(const char *file_name, const char *name);

// Receives the stale temporary files of a file: each one's system path.
class QRN_PLATFORM_API stale_temp_visitor_t {
public:
    virtual ~stale_temp_visitor_t() = default;
    virtual void on_stale(const char *temp_path) = 0;
};
// Lists the stale temporary files beside the file at path (a system path), in name
// order; false when its folder cannot be read.
QRN_PLATFORM_API bool file_stale_temps(const char *path, stale_temp_visitor_t &visitor);
// Removes them; the number removed.
QRN_PLATFORM_API unsigned file_remove_stale_temps(const char *path);

// Makes the temporary file temp of a write of the file target (both system paths, in
// one folder; target where its links lead) and opens it for writing in out. It is
// created exclusively and never through a link, so no file of another's is ever
// written in its place; it takes target's permissions and, where the system allows,
// its owner, before a byte is written, so that who may read the file never changes
// with a write. A file new to its folder takes the user's usual permissions (0666
// less the process's umask) and, for a program of the superuser, the owner of the
// folder it lies in: a game run as root over a player's home leaves the player's files
// the player's. False, with the system's error number in error (when given) and
// nothing made, when it cannot.
QRN_PLATFORM_API bool file_create_temp(const char *target, const char *temp, native_file_t &out, int *error = nullptr);

// Writes size bytes as the whole file at path: a temporary file made beside it
// (file_create_temp), every byte on the disk, then put in place by file_replace. A
// symbolic link at path is followed: the file it leads to takes the bytes and the link
// stays. On any failure the old file stays byte for byte, no temporary file is left,
// and error (when given) gets the system's error number. The caller holds the folder's
// lock when it read what it writes back.
QRN_PLATFORM_API bool file_write_whole(const char *path, const void *data, size_t size, int *error = nullptr);

// Whether a write of size bytes whole at path would be taken now: a temporary file of
// that size made beside it (where path's links lead) and its bytes on the disk, then
// removed. Nothing else is changed. False, with the system's error number in error
// (when given), when it cannot be.
QRN_PLATFORM_API bool file_try_write(const char *path, size_t size, int *error = nullptr);

// Holds the lock of a folder while it lives: every program that writes a file of the
// folder whole takes it around what it reads, merges and writes, so that two
// programs' stores of one file follow each other. A lock is flock(2) on the folder
// (or, for a lock file, on that file, made when missing). It waits for the holder at
// most wait_ms milliseconds: a holder that never lets go (a program stopped in the
// middle of its store) keeps this one out, never waiting for good; busy() then says
// so. Not re-entrant: a second lock of the same folder in one process is kept out as
// another program's is.
class QRN_PLATFORM_API file_lock_t {
public:
    enum kind_t { LOCK_FOLDER, LOCK_FILE };
    file_lock_t(const char *path, kind_t kind, unsigned wait_ms);
    ~file_lock_t();
    file_lock_t(const file_lock_t &) = delete;
    file_lock_t &operator=(const file_lock_t &) = delete;
    // The lock is held; when not, error() gives the system's reason (EWOULDBLOCK: the
    // wait ran out while another held it).
    bool held() const { return m_fd >= 0; }
    bool busy() const { return m_error == EWOULDBLOCK; }
    int error() const { return m_error; }
    // How long it waited for the holder, in milliseconds (0 when it got the lock at
    // once or never asked for it).
    unsigned waited_ms() const { return m_waited_ms; }

private:
    int m_fd = -1;
    int m_error = 0;
    unsigned m_waited_ms = 0;
};

// The longest any lock of this process waited for its holder, in milliseconds, since
// the last call that reset it (or the start): a store that waited, told apart from a
// pass a busy machine made long.
QRN_PLATFORM_API unsigned file_lock_longest_wait_ms(bool reset);

// One bound on the waits of one action of the player: the stores it makes (the quit
// question's "yes" saves the game, then the program's end stores the high scores and
// the settings) wait for another program's lock once, not once each. While a bound
// lives, every file_lock_t of this process gives up at the bound's end, whatever its
// own wait: the first store that meets a holder waits what is left, and those after
// it, once the bound has run out, ask once and do not wait. A copy ends when the
// bound it was copied from does (the question hands its bound to the program's end);
// of bounds that overlap, the earliest end holds.
class QRN_PLATFORM_API lock_wait_bound_t {
public:
    explicit lock_wait_bound_t(unsigned wait_ms);
    lock_wait_bound_t(const lock_wait_bound_t &other);
    ~lock_wait_bound_t();
    lock_wait_bound_t &operator=(const lock_wait_bound_t &) = delete;

private:
    long long m_end_us;  // on the monotonic clock
};

// The folder a file at path lies in ("." for a bare name, "/" at the root); false when
// it does not fit size bytes.
QRN_PLATFORM_API bool file_folder_of(const char *path, char *out, size_t size);

}  // namespace quarn::platform
