#include "kernel/atomic_file.h"

#include <cstring>

#include "kernel/kernel_files.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

bool temp_path_of(fs_path_t &temp, const char *path) {
    if (temp.printf("%s.tmp", path)) return true;
    error("[file] The path '%s' is too long for its temporary file.", path);
    return false;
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

atomic_write_result_t write_temp_file(const char *path, atomic_writer_t writer, void *context) {
    fs_path_t temp;
    if (!temp_path_of(temp, path)) return ATOMIC_WRITE_NOT_CREATED;
    auto_ptr_t<file_t> file = kernel_file_open(temp, KERNEL_FILE_WRITE);
    if (!file) return ATOMIC_WRITE_NOT_CREATED;
    const bool written = writer(file, context);
    file.reset();  // closed before it is moved
    if (!written) {
        kernel_file_remove(temp);
        return ATOMIC_WRITE_NOT_WRITTEN;
    }
    return ATOMIC_WRITE_DONE;
}

bool replace_with_temp_file(const char *path) {
    fs_path_t temp;
    if (!temp_path_of(temp, path)) return false;
    if (kernel_file_replace(temp, string(path))) return true;
    error("[file] The file '%s' could not take the place of '%s': the old file is kept.", temp.c_str(), path);
    return false;
}

void remove_temp_file(const char *path) {
    fs_path_t temp;
    if (temp.printf("%s.tmp", path) && fs_file_exists(temp, FS_REALM_VIRTUAL)) kernel_file_remove(temp);
}

atomic_write_result_t write_file_atomically(const char *path, atomic_writer_t writer, void *context) {
    const atomic_write_result_t written = write_temp_file(path, writer, context);
    if (written != ATOMIC_WRITE_DONE) return written;
    if (replace_with_temp_file(path)) return ATOMIC_WRITE_DONE;
    remove_temp_file(path);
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
    if (result == ATOMIC_WRITE_NOT_CREATED || result == ATOMIC_WRITE_NOT_WRITTEN)
        error("[file] The file '%s' could not be copied to '%s'.", from, to);
    return result == ATOMIC_WRITE_DONE;
}

bool keep_damaged_copy(const char *path, mstring_dyn_t &kept_as) {
    for (unsigned n = 1; n <= DAMAGED_COPIES; ++n) {
        fs_path_t name;
        if (!(n == 1 ? name.printf("%s.damaged", path) : name.printf("%s.damaged.%u", path, n))) break;
        if (fs_stat(name, nullptr, FS_REALM_VIRTUAL)) {
            // A file found damaged again (at the next start, or by the next writer
            // of the same run) is kept once.
            if (!same_bytes(name.c_str(), path)) continue;
            kept_as.copy(name);
            return true;
        }
        if (!copy_file_atomically(name.c_str(), path)) return false;
        kept_as.copy(name);
        return true;
    }
    error("[file] The damaged file '%s' cannot be kept: %u damaged copies of it lie beside it already.", path,
          DAMAGED_COPIES);
    return false;
}

}  // namespace quarn
