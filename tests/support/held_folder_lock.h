#pragma once
// A folder's lock held as another program holds it while it writes there (a game
// stopped in the middle of its store, which never lets go): flock(2) on an open file
// of the folder's own, which keeps out every other open of it, this process's stores
// among them.
#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace quarn::test
