#pragma once
// A folder's lock held as another program holds it while it writes there (a game
// stopped in the middle of its store, which never lets go): flock(2) on an open file
// of the folder's own, which keeps out every other open of it, this process's stores
// among them; or held by a process of its own.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace quarn::test {

class held_folder_lock_t {
public:
    explicit held_folder_lock_t(const std::string &folder) : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        m_held = m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~held_folder_lock_t() {
        if (m_fd >= 0) close(m_fd);
    }
    held_folder_lock_t(const held_folder_lock_t &) = delete;
    held_folder_lock_t &operator=(const held_folder_lock_t &) = delete;
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

// The same lock held by a process of its own (forked), as another program holds it,
// until this goes.
class folder_locked_elsewhere_t {
public:
    explicit folder_locked_elsewhere_t(const std::string &folder) {
        int ready[2], release[2];
        if (pipe(ready) != 0) return;
        if (pipe(release) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            close(release[1]);
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || write(ready[1], "h", 1) != 1) _exit(1);
            char ignored;
            while (read(release[0], &ignored, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char held = 0;
        m_held = m_child > 0 && read(ready[0], &held, 1) == 1;
        close(ready[0]);
    }
    ~folder_locked_elsewhere_t() {
        if (m_release >= 0) close(m_release);  // the child lets go and ends
        if (m_child > 0) waitpid(m_child, nullptr, 0);
    }
    folder_locked_elsewhere_t(const folder_locked_elsewhere_t &) = delete;
    folder_locked_elsewhere_t &operator=(const folder_locked_elsewhere_t &) = delete;
    bool held() const { return m_held; }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_held = false;
};

}  // namespace quarn::test
