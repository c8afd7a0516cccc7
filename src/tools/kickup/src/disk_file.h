#pragma once
// Whole files of the disk, for the launcher's small text files. What stops a file from
// being read or written is said in a sentence that names the path and gives the
// system's own words for the reason ("Is a directory", "Permission denied").
#include <cstdint>
#include <string>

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
// is written, the link stays), or nothing there and a folder that takes a new file
// (tried by making a file beside it and removing it at once). A symbolic link that
// leads nowhere (or round in a loop) is refused: writing would make a file wherever it
// points. Nothing is changed.
std::string disk_file_write_refusal(const std::string &path);
// Writes text as the whole file at path, as disk_file_write_refusal allows: the file a
// link leads to is written in place, keeping its owner and its permissions. "" when
// every byte was written, else why not.
std::string write_disk_file(const std::string &path, const std::string &text);

}  // namespace quarn::kickup
