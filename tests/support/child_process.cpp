/*
 * Starts a program with posix_spawnp and follows it with waitpid until it is reaped. A successful
 * start sets m_pid for good, so an object runs one program in its life, while a failed start may
 * be tried again. signal, wait_until and the destructor ask ended() first, which reaps a finished
 * child and remembers it, so no signal goes to a pid the system may have given to another process.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char **environ;

namespace quarn::test {

namespace {

// The caller's environment with the changes applied, in the caller's order.
std::vector<std::string> child_environment(const std::vector<std::string> &changes) {
    std::vector<std::string> out;
    for (char **e = environ; *e; ++e) out.emplace_back(*e);
    for (const std::string &change : changes) {
        const size_t eq = change.find('=');
        // The "=" belongs to the match, so a change to "FOO" leaves "FOOBAR=1" alone. For a bare
        // name eq is npos and substr takes the whole string.
        const std::string name = change.substr(0, eq) + "=";
        std::erase_if(out, [&name](const std::string &v) { return v.rfind(name, 0) == 0; });
        if (eq != std::string::npos) out.push_back(change);
    }
    return out;
}

// The result points into the strings' own buffers, so they must outlive it unchanged. The closing
// null ends the list for the spawn call.
std::vector<char *> pointers(std::vector<std::string> &strings) {
    std::vector<char *> out;
    for (std::string &s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

child_process_t::~child_process_t() {
    if (!started() || ended()) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // A signal caught by the test can interrupt the wait; without the retry the killed child would
    // stay a zombie.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool child_process_t::start(const std::vector<std::string> &argv, const child_options_t &options) {
    if (started()) {
        m_error = "a program runs already";
        return false;
    }
    if (argv.empty() || argv[0].empty()) {
        m_error = "no program";
        return false;
    }
    std::vector<std::string> args = argv, env = child_environment(options.environment);
    std::vector<char *> arg_ptrs = pointers(args), env_ptrs = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string out = options.out_path.empty() ? "/dev/null" : options.out_path;
    const std::string err = options.err_path.empty() ? "/dev/null" : options.err_path;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The duplicate does not inherit close-on-exec, so the child gets pass_as even when the caller
    // opened pass_fd with that flag.
    if (options.pass_fd >= 0 && options.pass_as >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.pass_fd, options.pass_as);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number, so the message is made from rc and not from errno.
    if (rc != 0) {
        m_error = "cannot start " + args[0] + ": " + strerror(rc);
        return false;
    }
    m_pid = pid;
    m_ended = false;
    exit_code = -1;
    return true;
}

bool child_process_t::signal(int number) { return started() && !ended() && ::kill(m_pid, number) == 0; }

bool child_process_t::ended() {
    if (!started()) return false;
    if (m_ended) return true;
    int status = 0;
    pid_t got;
    while ((got = waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG the result is 0 while the child still runs.
    if (got != m_pid) return false;
    m_ended = true;
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool child_process_t::wait_until(std::chrono::steady_clock::time_point deadline) {
    if (!started()) return false;
    // A descriptor of the process turns readable when it ends; where the system has none
    // to give, its state is looked at every few milliseconds. (The C library's header of
    // pidfd_open lacks C linkage for C++ in some releases: the call goes direct.)
    const int pidfd = int(syscall(SYS_pidfd_open, m_pid, 0));
    while (!ended()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            // Each wait is cut to a second, which also keeps the value within int: with 2500 ms
            // left it polls for up to 1000, then looks again.
            poll(&p, 1, int(std::min<int64_t>(left.count(), 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left.count(), 10)));
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    // A last look, so that a child ending just as the deadline passes still counts.
    return ended();
}

}  // namespace quarn::test
