#pragma once
// The one way the kernel opens files: command files, "exec" and the configuration
// file name paths of the virtual tree ("/home/config.cfg"), realm 1.
#include <cstdint>

#include "qrncore/qrnutils/ufs/file.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/strings/mstring.h"
#include "qrncore/strings/string.h"
#include "qrncore/system/auto_ptr.h"

namespace quarn {

enum kernel_file_mode_t {
    KERNEL_FILE_READ,   // an existing file, for reading
    KERNEL_FILE_WRITE,  // created, or emptied when it exists, for writing
};

// The file at path, or null (the file system logs why).
auto_ptr_t<file_t>::ret_t kernel_file_open(const string &path, kernel_file_mode_t mode);
// Creates the file at path (realm), a name of this program's own beside the file at
// like (a temporary file of a store of like), for writing: only where nothing is and
// never through a link, with like's permissions and, where the system allows, its
// owner, or as a new file of its folder (fs_device_t::create_new); its folder is made
// when missing. Null, with the system's reason in platform::file_last_error for a
// file of the system, when it cannot be.
auto_ptr_t<file_t>::ret_t kernel_file_create_new(const string &path, fs_realm_t realm, const string &like);
// Puts the file at from, which must be to with a suffix ("/home/config.cfg.tmp"), in
// place of the file at to. A file in a folder of the operating system is moved over
// the old one in one step that lasts (platform::file_replace), never copied over it:
// a copy stopped part way would leave neither whole. A file with no place in the
// system (a memory device) is copied over the old one and removed. False when that
// cannot be done; after a failed move both files are as they were.
bool kernel_file_replace(const string &from, const string &to);
// Puts the file at from under the name to, in the same folder, only while nothing is
// there (platform::file_place_new), never over another file; a file with no place in
// the system is copied there and removed. False when it cannot: something took the
// name meanwhile (fs_stat then finds it), or the system refused (file_last_error).
bool kernel_file_place_new(const string &from, const string &to);
// Deletes a file; false when it cannot.
bool kernel_file_remove(const string &path);
// The size of the file at path; false, silently, when there is no file there.
bool kernel_file_size(const string &path, uint64_t *size);
// The file at path as the player finds it: its place in the operating system's
// folders (also for what does not open, a folder or a file the player may not read,
// and for a file not there yet: where it would be made), or path itself for a file
// that has none (a memory device).
void kernel_file_system_name(const string &path, mstring_t &out);

}  // namespace quarn
