#pragma once
// A small file system mounted over a folder while the object lives (tmpfs, as root),
// for a disk that fills while a program runs. why() says why not when the machine does
// not allow it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/child_process.h"

namespace quarn::test {

class small_file_system_t {
public:
    small_file_system_t(const std::string &folder, const char *size) : m_folder(folder) {
        if (geteuid() != 0) {
            m_why = "only the superuser mounts a file system, and the test does not run as it";
            return;
        }
        child_process_t mount;
        std::filesystem::create_directories(folder);
        if (!mount.start({"mount", "-t", "tmpfs", "-o", std::string("size=") + size, "tmpfs", folder}, {}) ||
            !mount.wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(1)) || mount.exit_code != 0) {
            m_why = "this machine does not let the test mount a small file system (mount -t tmpfs failed)";
            return;
        }
        m_mounted = true;
    }
    ~small_file_system_t() {
        if (!m_mounted) return;
        child_process_t umount;
        if (umount.start({"umount", m_folder}, {})) umount.wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(1));
    }
    small_file_system_t(const small_file_system_t &) = delete;
    small_file_system_t &operator=(const small_file_system_t &) = delete;
    const std::string &why() const { return m_why; }
    // Fills the file system with the file name inside it until the system refuses a
    // write; true when it refused for want of room.
    bool fill(const std::string &name = "filler") const {
        std::FILE *f = std::fopen((m_folder + "/" + name).c_str(), "wb");
        if (!f) return false;
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
        }
        const bool full = std::fflush(f) != 0 || errno == ENOSPC;
        std::fclose(f);
        return full;
    }

private:
    std::string m_folder, m_why;
    bool m_mounted = false;
};


}  // namespace quarn::test
