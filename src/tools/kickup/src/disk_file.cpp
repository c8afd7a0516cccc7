#include "disk_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/whole_file.h"

namespace quarn::kickup {

namespace {

namespace fs = std::filesystem;

constexpr int64_t FILE_SIZE_MAX = 16 << 20;

// The system's words for an error number.
std::string system_text(int code) { return std::error_code(code, std::generic_category()).message(); }
std::string system_text(std::errc code) { return std::make_error_code(code).message(); }

std::string quoted(const std::string &path) { return "'" + path + "'"; }

// What lies at path once symbolic links are followed: nothing at all, a regular file,
// or something that is no file to read or write (why says what, doing names the
// failed step: "read", "written").
enum path_kind_t { PATH_NOTHING, PATH_FILE, PATH_REFUSED };

path_kind_t examine(const std::string &path, const char *doing, std::string *why) {
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(path, ec);
    if (link.type() == fs::file_type::not_found) return PATH_NOTHING;
    if (ec) {
        *why = quoted(path) + " cannot be " + doing + ": " + ec.message();
        return PATH_REFUSED;
    }
    const fs::file_status target = fs::is_symlink(link) ? fs::status(path, ec) : link;
    if (ec || target.type() == fs::file_type::not_found) {
        std::error_code ignored;
        const bool loop = ec == std::errc::too_many_symbolic_link_levels;
        *why = quoted(path) + " is a symbolic link to " + quoted(fs::read_symlink(path, ignored).string()) +
               (loop ? ", which leads round in a loop: " : ", which leads nowhere: ") +
               (ec ? ec.message() : system_text(std::errc::no_such_file_or_directory));
        return PATH_REFUSED;
    }
    if (fs::is_directory(target)) {
        *why = quoted(path) + " cannot be " + doing + ": " + system_text(std::errc::is_a_directory);
        return PATH_REFUSED;
    }
    if (!fs::is_regular_file(target)) {
        *why = quoted(path) + " cannot be " + doing + ": it is no regular file";
        return PATH_REFUSED;
    }
    return PATH_FILE;
}

// The file a write of path lands in: the one its symbolic links lead to, or path.
std::string write_target(const std::string &path) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path target = fs::canonical(path, ec);
    return ec ? path : target.string();
}

// Whether the folder of the file at path takes a new file, as a write needs one for
// its temporary file: found by making one there and removing it at once.
std::string folder_refusal(const std::string &path, const char *doing, bool has_file) {
    const std::string target = write_target(path);
    int error = 0;
    if (platform::file_try_write(target.c_str(), 0, &error)) return "";
    if (!has_file) return quoted(path) + " cannot be " + doing + ": " + system_text(error);
    return quoted(path) + " cannot be " + doing + ": its folder " + quoted(fs::path(target).parent_path().string()) +
           " takes no new file: " + system_text(error);
}

std::string write_refusal(const std::string &path, bool try_folder) {
    std::string why;
    switch (examine(path, "written", &why)) {
        case PATH_REFUSED: return why;
        case PATH_FILE: {
            // A file with no write bit is the player's to keep, as the game keeps it,
            // even for a user the system would let write it (the superuser).
            if (platform::file_write_protected(path.c_str()))
                return quoted(path) + " cannot be written: " + system_text(std::errc::permission_denied);
            // Opened for writing without being emptied: the file stays as it is.
            platform::native_file_t f;
            if (!f.open(path.c_str(), platform::FILE_WRITE | platform::FILE_DISK_ONLY))
                return quoted(path) + " cannot be written: " + system_text(errno);
            return try_folder ? folder_refusal(path, "written", true) : "";
        }
        case PATH_NOTHING: break;
    }
    return try_folder ? folder_refusal(path, "made", false) : "";
}

}  // namespace

bool read_disk_file(const std::string &path, std::string *text, std::string *why) {
    platform::native_file_t f;
    if (!f.open(path.c_str(), platform::FILE_READ | platform::FILE_DISK_ONLY)) {
        if (why) *why = quoted(path) + " cannot be read: " + system_text(errno);
        return false;
    }
    const int64_t size = f.size();
    if (size < 0 || size > FILE_SIZE_MAX) {
        if (why) *why = quoted(path) + " cannot be read: " + system_text(std::errc::file_too_large);
        return false;
    }
    text->assign(size_t(size), '\0');
    if (size == 0 || f.read_at(text->data(), size_t(size), 0)) return true;
    if (why) *why = quoted(path) + " cannot be read: " + system_text(errno ? errno : EIO);
    return false;
}

int64_t disk_file_size(const std::string &path) {
    platform::native_file_t f;
    return f.open(path.c_str(), platform::FILE_READ | platform::FILE_DISK_ONLY) ? f.size() : -1;
}

bool disk_file_readable(const std::string &path) {
    platform::native_file_t f;
    return f.open(path.c_str(), platform::FILE_READ | platform::FILE_DISK_ONLY);
}

std::string disk_file_read_refusal(const std::string &path) {
    std::string why;
    switch (examine(path, "read", &why)) {
        case PATH_REFUSED: return why;
        case PATH_NOTHING: return "";
        case PATH_FILE: break;
    }
    platform::native_file_t f;
    if (!f.open(path.c_str(), platform::FILE_READ | platform::FILE_DISK_ONLY))
        return quoted(path) + " cannot be read: " + system_text(errno);
    return "";
}

std::string disk_file_write_refusal(const std::string &path) { return write_refusal(path, true); }

std::string write_disk_file(const std::string &path, const std::string &text) {
    std::string why = write_refusal(path, false);
    if (!why.empty()) return why;
    const std::string target = write_target(path);
    int error = 0;
    if (!platform::file_write_whole(path.c_str(), text.data(), text.size(), &error))
        return quoted(path) + " cannot be written: " + system_text(error);
    platform::file_remove_stale_temps(target.c_str());
    return "";
}

disk_folder_lock_t::disk_folder_lock_t(const std::string &path) {
    const std::string folder = fs::path(write_target(path)).parent_path().string();
    m_lock = std::make_unique<platform::file_lock_t>(folder.c_str(), platform::file_lock_t::LOCK_FOLDER,
                                                     DISK_LOCK_WAIT_MS);
    if (m_lock->busy())
        m_refusal = quoted(folder) + " is locked by another program that writes in it (the game or another launcher), " +
                    "which did not let it go within " + std::to_string(DISK_LOCK_WAIT_MS / 1000) +
                    " seconds: nothing is written";
}

disk_folder_lock_t::~disk_folder_lock_t() = default;

}  // namespace quarn::kickup
