/*
 * Mirrors the build's bin folder under another folder, entry by entry: subfolders are made anew
 * and regular files go through place_file. The target folder itself must exist beforehand if a
 * top-level file comes first. A hard-linked file shares its bytes with the build's, so writing to
 * it in place changes both.
 */
#include "support/installation_copy.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace quarn::test {

bool place_file(const std::string &from, const std::string &to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (!ec) return true;
    // An existing target also makes the link fail and lands here, so it is overwritten.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    fs::permissions(to, fs::status(from).permissions(), ec);
    return !ec;
}

bool lay_out_installation(const std::string &folder) {
    namespace fs = std::filesystem;
    const fs::path bin = test_bin_dir();
    std::error_code ec;
    bool all = true;
    for (auto it = fs::recursive_directory_iterator(bin, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path to = fs::path(folder) / fs::relative(it->path(), bin);
        if (it->is_directory()) {
            fs::create_directories(to);
            // The umask may have narrowed the new folder's mode; other users need 0755 to pass
            // through it.
            fs::permissions(to, fs::perms(0755));
        } else if (it->is_regular_file() && !place_file(it->path(), to)) {
            ADD_FAILURE() << "cannot place " << it->path() << " at " << to;
            all = false;
        }
    }
    EXPECT_FALSE(ec) << "cannot list " << bin << ": " << ec.message();
    return all && !ec;
}

}  // namespace quarn::test
