#pragma once
// The temporary files the next stores of this process will make beside a file
// (platform/whole_file.h): "<path>.<pid>.<n>.tmp" for the next few n. A test blocks a
// store by standing a folder in their place, as a folder in a temporary file's place
// blocks any store.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/whole_file.h"

namespace quarn::test {

inline std::vector<std::string> next_temp_files(const std::string &path, unsigned count = 8, long pid = getpid()) {
    std::vector<std::string> names;
    const unsigned drawn = pid == getpid() ? platform::file_temp_count() : 0;
    for (unsigned n = drawn + 1; n <= drawn + count; ++n)
        names.push_back(path + "." + std::to_string(pid) + "." + std::to_string(n) + ".tmp");
    return names;
}

// The id of a process that has ended (and was waited for), so that no process has it
// now: the writer of a temporary file left by a store cut short.
inline pid_t ended_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// The files of a folder whose names end in ".tmp": what a store cut short left.
inline std::vector<std::string> temp_files_in(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".tmp" && e.is_regular_file()) names.push_back(e.path().filename().string());
    return names;
}

// Folders in the place of the next few temporary files of path; removed by the
// returned object's end.
class blocked_temp_files_t {
public:
    explicit blocked_temp_files_t(const std::string &path, unsigned count = 8, long pid = getpid())
        : m_names(next_temp_files(path, count, pid)) {
        for (const std::string &name : m_names) std::filesystem::create_directories(name);
    }
    ~blocked_temp_files_t() { clear(); }
    blocked_temp_files_t(const blocked_temp_files_t &) = delete;
    blocked_temp_files_t &operator=(const blocked_temp_files_t &) = delete;
    void clear() {
        std::error_code ec;
        for (const std::string &name : m_names) std::filesystem::remove_all(name, ec);
        m_names.clear();
    }
    // The first of them: the one the next store meets.
    const std::string &first() const { return m_names.front(); }

private:
    std::vector<std::string> m_names;
};

}  // namespace quarn::test
