#pragma once
// A file size limit (RLIMIT_FSIZE) on this process while the object lives, as a user's
// "ulimit -f" sets it: every write past limit bytes of a file fails with EFBIG. The
// signal such a write raises is ignored meanwhile, as the game program ignores it, and
// both are put back at the end. Nothing else may write big files while it lives.
#include <sys/resource.h>

#include <csignal>

namespace quarn::test {

class file_size_limit_t {
public:
    explicit file_size_limit_t(rlim_t limit) {
        m_previous_handler = signal(SIGXFSZ, SIG_IGN);
        m_set = getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        if (!m_set) return;
        rlimit lower = m_previous;
        lower.rlim_cur = limit;
        m_set = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~file_size_limit_t() {
        if (m_set) setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_previous_handler);
    }
    file_size_limit_t(const file_size_limit_t &) = delete;
    file_size_limit_t &operator=(const file_size_limit_t &) = delete;

    // The limit holds.
    bool in_force() const { return m_set; }

private:
    rlimit m_previous{};
    bool m_set = false;
    void (*m_previous_handler)(int) = SIG_DFL;
};

}  // namespace quarn::test
