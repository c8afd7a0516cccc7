#pragma once
// Whole files of the disk, for the launcher's small text files. What stops a file from
// being read or written is said in a sentence that names the path and gives the
// system's own words for the reason ("Is a directory", "Permission denied").
#include <cstdint>
#include <memory>
#include <string>

namespace quarn::platform {
class file_lock_t;
}

namespace quarn::kickup {

// Reads a regular file whole (directories and devices are refused); false when it
// cannot be opened or read, or is larger than 16 MiB, with why ("'PATH' cannot be
// read: ...") when asked.
bool read_disk_file(const std::string &path, std::string *text, std::string *why = nullptr);
// The size of the regular file at path; -1 when it cannot be opened for reading.
int64_t disk_file_size(const std::string &path);
// True when path names a regular file that can be opened for reading.
bool disk_file_readable(const std::string &path);

// Why the file at path cannot be read, "" when it can or when nothing is there at all.
// Something there that does not read as a file is named: a folder, anything but a
// regular file, a file this user may not read, a symbolic link that leads nowhere.
std::string disk_file_read_refusal(const std::string &path);
// Why the file at path cannot be written, "" when it can: a regular file that opens
// for writing and has a write bit (a symbolic link is followed: the file it leads to
// is written, the link stays), or nothing there, in a folder that takes a new file for
// the write's temporary file (tried by making one beside it and removing it at once). A symbolic link that
// leads nowhere (or round in a loop) is refused: writing would make a file wherever it
// points. Nothing is changed.
std::string disk_file_write_refusal(const std::string &path);
// Writes text as the whole file at path, as disk_file_write_refusal allows: through a
// temporary file of this write's own beside it, put in place once every byte is on
// the disk (platform::file_write_whole). The file a link leads to takes the bytes,
// keeping its owner and its permissions, and the link stays. "" when the file was
// replaced, else why not; the old file then stays byte for byte and no temporary file
// is left. The caller holds the folder's lock (disk_folder_lock_t) from its read of
// what it writes back.
std::string write_disk_file(const std::string &path, const std::string &text);

// How long the launcher waits at most for another program's store in the folder it
// writes in (a game storing its settings or scores, a second launcher).
inline constexpr unsigned DISK_LOCK_WAIT_MS = 3000;

// Holds the lock of the folder the file at path is written in (where its links lead)
// while it lives, as the game holds it from its read of a store to its write: the two
// programs' writes of one file follow each other. It waits DISK_LOCK_WAIT_MS at most.
class disk_folder_lock_t {
public:
    explicit disk_folder_lock_t(const std::string &path);
    ~disk_folder_lock_t();
    disk_folder_lock_t(const disk_folder_lock_t &) = delete;
    disk_folder_lock_t &operator=(const disk_folder_lock_t &) = delete;
    // Why nothing may be written now, naming the folder: another program kept its lock
    // throughout the wait. "" when the lock is held, and when it cannot be had for
    // another reason (no folder): the write then says what stands in its way.
    const std::string &refusal() const { return m_refusal; }

private:
    std::unique_ptr<platform::file_lock_t> m_lock;
    std::string m_refusal;
};

}  // namespace quarn::kickup
