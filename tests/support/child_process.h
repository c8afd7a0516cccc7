#pragma once
// A program that runs beside a test while the test acts on it (a virtual X server, the
// game driven from outside): started from an argument vector, never through a shell,
// with its output and errors in files; the test signals it and waits for its end with
// a deadline. One still running when the object goes is killed and reaped, so that a
// failed test leaves no process behind.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quarn::test {

struct child_options_t {
    // Changes to the caller's environment for the child: "NAME=value" sets a variable,
    // a bare "NAME" leaves it out.
    std::vector<std::string> environment;
    // Where standard output and error go ("": /dev/null).
    std::string out_path, err_path;
    // A descriptor of the caller the child gets as descriptor number pass_as, another
    // number (a server's "-displayfd"); -1 for none. The caller's descriptors opened
    // close-on-exec stay closed to it.
    int pass_fd = -1, pass_as = -1;
};

class child_process_t {
public:
    child_process_t() = default;
    ~child_process_t();
    child_process_t(const child_process_t &) = delete;
    child_process_t &operator=(const child_process_t &) = delete;

    // Starts argv[0] (looked up on PATH when it has no "/"), standard input from
    // /dev/null. False, with the reason in error(), when it cannot be started or this
    // object runs one already.
    bool start(const std::vector<std::string> &argv, const child_options_t &options = {});
    // Sends the signal; false when it has ended (or never started).
    bool signal(int number);
    // True once it has ended; its exit code then in exit_code, -1 when a signal ended it.
    bool ended();
    // Waits until it ends or the deadline passes; what ended() says then.
    bool wait_until(std::chrono::steady_clock::time_point deadline);

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    const std::string &error() const { return m_error; }
    int exit_code = -1;

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    std::string m_error;
};

}  // namespace quarn::test
