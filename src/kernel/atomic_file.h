#pragma once
// Files of the virtual tree written so that a failure never costs the old file: the
// new content goes to a temporary file of this write's own beside it first
// ("<path>.<pid>.<n>.tmp", platform/whole_file.h), which then takes the old file's
// place in one step that lasts (kernel_file_replace). Whatever fails, the old file
// stays as it was and no temporary file is left behind; another program writing the
// same file at the same time never meets this one's. A caller that must do more
// between the two steps (the savegame stores its binding value there) takes them one
// by one; one that reads the file and writes it back merged holds the store's lock
// (store_lock_t) from the read to the write.
#include <type_traits>

#include "platform/files.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/qrnutils/ufs/file.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/system/auto_ptr.h"

namespace quarn {

enum atomic_write_result_t {
    ATOMIC_WRITE_DONE = 0,
    ATOMIC_WRITE_NOT_CREATED,   // the temporary file could not be created
    ATOMIC_WRITE_NOT_WRITTEN,   // the writer failed
    ATOMIC_WRITE_NOT_REPLACED,  // the written file could not take the old one's place (logged)
    ATOMIC_WRITE_REFUSED,       // what lies there is the player's to keep (check_store; logged)
    ATOMIC_WRITE_BUSY,          // another program kept the folder's lock throughout the wait (store_lock_t; logged)
};

// What a store of the file at path (realm 1) would meet: where names, as the system
// has it, the file a store writes (through symbolic links, to the file they lead to),
// or the folder it may not write in (FILE_STORE_FOLDER_LOCKED). A file with no place
// in the system (a memory device) can be stored, and is named by its path.
struct store_check_t {
    platform::file_store_state_t state = platform::FILE_STORE_OK;
    mstring_dyn_t where;
};
void check_store(const char *path, store_check_t &out);
// What keeps a store from the file, in the log's words about what where names ("it is
// read-only", "the game may not write in that folder"); null when it can be stored.
const char *store_check_why(const store_check_t &check);
// The temporary file of one store: where it lies ("<path>.<pid>.<n>.tmp" in realm 1,
// or, for a file reached through symbolic links, beside the file they lead to in
// realm 2).
struct temp_file_t {
    fs_path_t path;
    fs_realm_t realm = FS_REALM_VIRTUAL;
};

// Calls each(temp_file_t &) for every stale temporary file of a store of path: one
// whose program ended before it was put in place (platform::file_temp_is_stale), in
// name order. Nothing for a file with no place in the system.
template <class F>
void for_each_stale_temp_file(const char *path, F &&each);
// Removes them.
void remove_stale_temp_files(const char *path);

// A store waits this long at most for another program's store in the same folder
// to end: a holder that never lets go (a program stopped in the middle of its store)
// fails the store instead of freezing the game.
inline constexpr unsigned STORE_LOCK_WAIT_MS = 2000;

// Holds the lock of the folder a store of path writes in while it lives
// (platform::file_lock_t), so that another program's read, merge and write of the
// same file waits for this one's; within the program a lock taken again while held
// is the same lock. A file with no place in the system, or a folder that is not
// there, takes none. Reading a store needs none: every write puts a whole file in
// place.
class store_lock_t {
public:
    // How the lock is asked for: waited for (STORE_LOCK_WAIT_MS at most, within the
    // bound of the player's action), or asked once without waiting (TRY), for a store
    // that comes again later: one another program keeps out then is busy, and nothing
    // is logged or taken for a failed store.
    enum ask_t { WAIT, TRY };
    explicit store_lock_t(const char *path, ask_t ask = WAIT);
    ~store_lock_t();
    store_lock_t(const store_lock_t &) = delete;
    store_lock_t &operator=(const store_lock_t &) = delete;
    // Another program held the folder's lock throughout STORE_LOCK_WAIT_MS (or when it
    // was tried): the store must not go on. Waited for, it is logged, and
    // last_write_failure() names the folder with the error EWOULDBLOCK, which the
    // callers tell as any failed store.
    bool busy() const { return m_busy; }

private:
    int m_held = -1;  // the held folder's entry in the program's table, or -1
    bool m_busy = false;
};

// Why the last store of this thread failed (write_temp_file, replace_with_temp_file,
// store_lock_t and what calls them): the system's error number (0 when the system gave
// none, as for a writer that gave up; EWOULDBLOCK for a lock another program kept) and
// the file of the system that could not be made, written or moved (the temporary file;
// the folder of a lock; "" when it has no place in the system). Cleared as each store
// begins; the callers tell it to the player with the file they store.
struct write_failure_t {
    int error = 0;
    mstring_dyn_t file;
};
const write_failure_t &last_write_failure();

// Fills the temporary file; it may wrap the file (taking it out of the holder) and
// close it. False fails the write.
using atomic_writer_t = bool (*)(auto_ptr_t<file_t> &file, void *context);

// Creates a temporary file beside path (realm 1), lets the writer fill it, closes it
// and puts it in place of path, holding the store's lock. Only the replacement and a
// refusal log their failure; the callers word the others. What is the player's is
// never replaced: a folder, a read-only file or a symbolic link that leads to nothing
// is refused and left as it is; a file reached through symbolic links is written
// where they lead (its temporary file beside it), and the links stay. Once it is in
// place, stale temporary files of path go.
atomic_write_result_t write_file_atomically(const char *path, atomic_writer_t writer, void *context);

// A callable (a lambda) as an atomic_writer_t: its address is the context.
template <class F>
bool call_atomic_writer(auto_ptr_t<file_t> &file, void *context) {
    return (*static_cast<std::remove_reference_t<F> *>(context))(file);
}

template <class F>
atomic_write_result_t write_file_atomically(const char *path, F &&writer) {
    return write_file_atomically(path, call_atomic_writer<F>, static_cast<void *>(&writer));
}

// The first step alone: a temporary file of path's (temp) created, filled by the
// writer and closed; the file at path is not touched. DONE, else NOT_CREATED,
// NOT_WRITTEN or REFUSED with no temporary file left.
atomic_write_result_t write_temp_file(const char *path, temp_file_t &temp, atomic_writer_t writer, void *context);

template <class F>
atomic_write_result_t write_temp_file(const char *path, temp_file_t &temp, F &&writer) {
    return write_temp_file(path, temp, call_atomic_writer<F>, static_cast<void *>(&writer));
}

// The second step: the temporary file takes the place of the file at path, and stale
// temporary files of path go. False, logged, when it cannot; both files are then as
// they were.
bool replace_with_temp_file(const char *path, const temp_file_t &temp);
// Removes a temporary file; nothing when it is not there.
void remove_temp_file(const temp_file_t &temp);

// Copies the file at from over the file at to in the same way. False, logged, when
// from does not open or the copy fails.
bool copy_file_atomically(const char *to, const char *from);

// The CRC-32 and size of the bytes of the file at path (realm 1): what tells that
// another program changed a file the game wrote. False when it does not open or read.
bool file_fingerprint(const char *path, uint32_t &crc, uint64_t &size);

// The most copies of damaged files kept beside one file ("<path>.damaged",
// "<path>.damaged.2", ...): a file found damaged at every start does not fill the
// folder.
inline constexpr unsigned DAMAGED_COPIES = 20;
// Keeps a file that does not read, byte for byte, under a name of its own: the first
// of "<path>.damaged", "<path>.damaged.2", ... that does not exist, copied in the same
// way; kept_as names it. A copy of the same bytes under one of those names is kept
// already: kept_as names that one, and nothing is written. The file at path is not
// touched. False, logged, when every name is taken or the copy fails (nothing new is
// then left behind).
bool keep_damaged_copy(const char *path, mstring_dyn_t &kept_as);
// The same under "<path>.<suffix>", "<path>.<suffix>.2", ...: a file kept aside for
// another reason (one changed by another program, "changed").
bool keep_copy_aside(const char *path, const char *suffix, mstring_dyn_t &kept_as);

namespace atomic_file_detail {
// The stale temporary files of a store of path, as for_each_stale_temp_file gives them.
bool stale_temp_files(const char *path, array_dyn_t<temp_file_t> &out);
}  // namespace atomic_file_detail

template <class F>
void for_each_stale_temp_file(const char *path, F &&each) {
    array_dyn_t<temp_file_t> stale;
    if (!atomic_file_detail::stale_temp_files(path, stale)) return;
    for (uint32_t i = 0; i < stale.get_count(); ++i) each(stale[i]);
}

}  // namespace quarn
