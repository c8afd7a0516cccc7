/*
 * Makes a uniquely named folder per object and deletes the tree in the destructor, with helpers to
 * read and write whole files. Failures while making the folder are reported as gtest expectations,
 * so the constructor carries on after them.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace quarn::test {

namespace {

// The first folder from path up to the root that other users may not pass, or "".
std::string first_closed_folder(const std::filesystem::path &path) {
    // Climbs from the innermost folder, so /tmp/t-x is tested before /tmp and /. A folder that
    // cannot be examined counts as closed.
    for (std::filesystem::path at = path;; at = at.parent_path()) {
        struct stat st {};
        if (stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return at.string();
        if (at == at.root_path() || at.empty()) return "";
    }
}

}  // namespace

temp_dir_t::temp_dir_t(reach_t reach) {
    namespace fs = std::filesystem;
    const char *base = getenv("FERNWOLD_TEST_TMP");
    // The environment's folder serves only the maker's reach.
    fs::path root = reach == reach_t::maker && base && *base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    // mkdtemp replaces the X's in this buffer and returns a pointer into it, hence the copy into
    // m_path.
    std::string pattern = (root / "t-XXXXXX").string();
    char *made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "cannot make a temporary folder under " << root;
    m_path = made ? made : pattern;
    if (made && reach == reach_t::everyone) {
        // mkdtemp makes the folder its maker's alone.
        EXPECT_EQ(chmod(made, 0755), 0) << made;
        const std::string closed = first_closed_folder(made);
        EXPECT_EQ(closed, "") << "other users cannot pass " << closed << " to reach " << made
                              << ": set TMPDIR to a folder they can reach";
    }
}

temp_dir_t::~temp_dir_t() {
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string temp_dir_t::file(const std::string &name) const { return m_path + "/" + name; }

// An empty file and an unreadable one give the same result.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool write_file(const std::string &path, const std::string &content) {
    std::error_code ec;
    // An error here is ignored; opening the stream then fails if the folder is missing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    return bool(out);
}

}  // namespace quarn::test
