#pragma once
// A user who owns nothing, for the files a player's launcher may not write. Run as
// root, this process and the programs it starts act as "nobody" (uid and gid 65534),
// whom a read-only file or folder refuses as it refuses a player; run as anyone else,
// they act as that user, whom the same modes refuse.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn::kickup::test_support {

constexpr uid_t NOBODY = 65534;

inline bool running_as_root() { return geteuid() == 0; }

// Gives path and everything below it to nobody (when root), and lets everyone reach
// and read it: the folders a test makes are its own alone.
inline void give_to_nobody(const std::string &path) {
    namespace fs = std::filesystem;
    chmod(path.c_str(), 0755);
    if (!running_as_root()) return;
    lchown(path.c_str(), NOBODY, NOBODY);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        lchown(it->path().c_str(), NOBODY, NOBODY);
}

// While it lives, this process acts as nobody (root only: its real ids stay, so the
// destructor takes root back).
class acting_as_nobody_t {
public:
    acting_as_nobody_t() : m_switched(running_as_root()) {
        if (m_switched && (setegid(NOBODY) != 0 || seteuid(NOBODY) != 0)) m_switched = false;
    }
    ~acting_as_nobody_t() {
        if (!m_switched) return;
        if (seteuid(0) != 0 || setegid(0) != 0) std::terminate();
    }
    acting_as_nobody_t(const acting_as_nobody_t &) = delete;
    acting_as_nobody_t &operator=(const acting_as_nobody_t &) = delete;

private:
    bool m_switched;
};

// The words in front of a program's arguments that start it as nobody (none unless
// root).
inline std::vector<std::string> as_nobody_prefix() {
    if (!running_as_root()) return {};
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

// What lies at path, links not followed: "nothing", "folder MODE: NAMES", "link to
// TARGET" or "file MODE: CONTENT", to see that a run left it as it was.
inline std::string what_lies_at(const std::string &path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(path, ec);
    if (s.type() == fs::file_type::not_found) return "nothing";
    if (fs::is_symlink(s)) return "link to " + fs::read_symlink(path, ec).string();
    char mode[8];
    snprintf(mode, sizeof mode, "%03o", unsigned(s.permissions()) & 0777u);
    if (fs::is_directory(s)) {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string out = std::string("folder ") + mode + ":";
        for (const std::string &n : names) out += " " + n;
        return out;
    }
    std::string content;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
        fclose(f);
    }
    return std::string("file ") + mode + ": " + content;
}

}  // namespace quarn::kickup::test_support
