/*
 * Places a game program in a temporary folder, runs it as a child process and hands back its exit
 * code, output and log lines for tests to check. The run functions that wait for the program build
 * one argument list, pass it to run_command, and get a program_result_t; start_with hands the list
 * to a child_process_t instead. A copy's setup methods must come before the run they are meant
 * for, and m_log and m_locked carry state from one call to the next. The remaining helpers compare
 * log lines, hide archive entries and run the kernel inside the test process.
 */
#include "program_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kernel/kernel.h"
#include "kernel/plugins.h"
#include "platform/process.h"
#include "platform/user_dirs.h"
#include "support/installation_copy.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quarn::test {

namespace {

// Output may arrive in several pieces, so each is appended. The result is held by reference and
// must outlive the collector.
class collect_t : public platform::process_output_t {
public:
    explicit collect_t(program_result_t &r) : m_r(r) {}
    void on_stdout(const char *d, size_t n) override { m_r.out.append(d, n); }
    void on_stderr(const char *d, size_t n) override { m_r.err.append(d, n); }

private:
    program_result_t &m_r;
};

// Runs the command line (program first) and reads the log it wrote at log_path.
program_result_t run_command(const std::vector<std::string> &all, const std::string &log_path) {
    // The pointers lead into the strings of all, which must stay unchanged until process_run
    // returns. The closing null ends the list.
    std::vector<const char *> argv;
    for (const auto &a : all) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    program_result_t result;
    collect_t collect(result);
    result.started = platform::process_run(argv.data(), &collect, &result.exit_code);
    // Read only now, when the run is over and the log is complete.
    result.log = log_lines(log_path);
    return result;
}

}  // namespace

std::string program_path() { return test_bin_dir() + "/fernwold"; }

// Only the pointer to the name is kept, so the name must outlive the object; a string literal
// does.
scoped_env_t::scoped_env_t(const char *name, const std::string &value) : m_name(name) {
    setenv(name, value.c_str(), 1);
}

// A value the variable had before the object is not brought back.
scoped_env_t::~scoped_env_t() { unsetenv(m_name); }

// The checks are EXPECT ones because ASSERT returns from the function, which a constructor does
// not allow. A failed placement therefore marks the test as failed but still leaves an object.
program_copy_t::program_copy_t(const std::string &program, reach_t reach) : m_dir(reach), m_reach(reach) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(place_file(program, m_dir.file("fernwold"))) << "cannot place the program in " << m_dir.path();
    fs::create_directory(m_dir.file("lib"));
    fs::create_directories(m_dir.file("docs/Fernwold"));
    fs::create_directory(m_dir.file("config"));
    std::error_code ec;
    // A copy for its maker alone can link into the build folder. One for everyone needs the
    // archive and libraries placed beside the program, since another user may be unable to follow
    // links into the build.
    if (reach == reach_t::maker) {
        fs::create_symlink(test_bin_dir() + "/base.tzk", m_dir.file("base.tzk"), ec);
        EXPECT_FALSE(ec) << "base.tzk";
        return;
    }
    // The program's run path looks beside it first.
    EXPECT_TRUE(place_file(test_bin_dir() + "/base.tzk", m_dir.file("base.tzk"))) << "base.tzk";
    // With ec given, an unreadable folder yields no entries instead of an exception; the check
    // after the loop reports it.
    for (const auto &e : fs::directory_iterator(test_bin_dir(), ec)) {
        const std::string name = e.path().filename().string();
        // Both ends of the name count: "libx.so" is placed, while "testmod.so" and "libx.so.1"
        // (extension ".1") are passed over.
        if (name.rfind("lib", 0) == 0 && e.path().extension() == ".so")
            EXPECT_TRUE(place_file(e.path().string(), m_dir.file(name))) << name;
    }
    EXPECT_FALSE(ec) << test_bin_dir();
}

// This body runs before the members are destroyed, so the folders are writable again while m_dir
// still exists.
program_copy_t::~program_copy_t() { unlock_folders(); }

std::string program_copy_t::why_not_unprivileged() {
    if (geteuid() != 0) return "";
    if (!std::filesystem::exists("/usr/bin/setpriv"))
        return "the test runs as root, and without setpriv (util-linux) the game cannot run as a user who may not write";
    return "";
}

// Root ignores mode bits, so as root the folder is given to root and the program runs as another
// user, for whom 0755 means read and enter only. Otherwise 0555 takes the write right from the
// owner, who is the user running the program.
void program_copy_t::lock_folder(const std::string &path) {
    std::filesystem::create_directories(path);
    if (geteuid() == 0) {
        EXPECT_EQ(chown(path.c_str(), 0, 0), 0) << path;
        EXPECT_EQ(chmod(path.c_str(), 0755), 0) << path;
    } else {
        EXPECT_EQ(chmod(path.c_str(), 0555), 0) << path;
    }
    // run_unprivileged compares this text with m_dir.file(...), so a user folder must be given in
    // that same spelling, or it is handed to the other user again.
    m_locked.push_back(path);
}

// Only the mode is reset, not the owner. The emptied list makes a second call, such as the
// destructor's, do nothing, and lets a later run_unprivileged hand the folders over again.
void program_copy_t::unlock_folders() {
    for (const std::string &path : m_locked) chmod(path.c_str(), 0755);
    m_locked.clear();
}

program_result_t program_copy_t::run_unprivileged(const std::vector<std::string> &variables,
                                                  const std::vector<std::string> &args) {
    namespace fs = std::filesystem;
    const bool root = geteuid() == 0;
    fs::create_directories(m_dir.file("writable/cache"));
    std::vector<std::string> wrapper;
    if (root) {
        // The user 65534 reaches the copy and writes in its own folders only.
        constexpr uid_t OTHER = 65534;
        EXPECT_EQ(m_reach, reach_t::everyone) << "the user 65534 cannot reach a copy made for its maker alone";
        // The change of owner does not go down into the folders: what already lies in them keeps
        // its owner. Locked folders are skipped, or the lock would be undone here.
        for (const char *own : {"writable", "writable/cache", "docs", "config"}) {
            const std::string at = m_dir.file(own);
            if (std::find(m_locked.begin(), m_locked.end(), at) == m_locked.end())
                EXPECT_EQ(chown(at.c_str(), OTHER, OTHER), 0) << at;
        }
        wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    // HOME and the cache folder come after the caller's variables because env(1) applies
    // assignments in order and the last one wins.
    std::vector<std::string> all = variables;
    all.insert(all.end(), {"HOME=" + m_dir.file("writable"), "XDG_CACHE_HOME=" + m_dir.file("writable/cache")});
    // run_with takes the log's place from m_log. It must lie in a folder the other user may write
    // in, and goes back to "run.log" for later runs.
    m_log = "writable/run.log";
    program_result_t r = run_with(all, args, wrapper);
    m_log = "run.log";
    return r;
}

void program_copy_t::add_plugin(const std::string &name, const std::string &file) {
    const std::string at = m_dir.file("lib/" + name + ".so");
    if (m_reach == reach_t::everyone) {
        EXPECT_TRUE(place_file(file, at)) << name;
        return;
    }
    // A link that already exists sets ec and fails the test, so each name can be added once.
    std::error_code ec;
    std::filesystem::create_symlink(file, at, ec);
    EXPECT_FALSE(ec) << name;
}

void program_copy_t::add_build_plugins() {
    for (const char *name : {"snddev", "loaders", "gl", "inpdev"}) {
        const std::string at = m_dir.file(std::string("lib/") + name + ".so");
        // symlink_status looks at the link itself, so a test's plug-in that points to a missing
        // file still counts as given. Call this after add_plugin, as adding the same name twice
        // fails.
        if (!std::filesystem::exists(std::filesystem::symlink_status(at))) add_plugin(name, test_bin_dir() + "/lib/" + name + ".so");
    }
}

void program_copy_t::remove_base_archive() { std::filesystem::remove(m_dir.file("base.tzk")); }

// This also deletes what set_home_config wrote, so call that one afterwards.
void program_copy_t::fresh_user_folders() {
    namespace fs = std::filesystem;
    for (const char *folder : {"docs", "config"}) {
        fs::remove_all(m_dir.file(folder));
        fs::create_directory(m_dir.file(folder));
    }
}

void program_copy_t::set_home_config(const std::string &lines) {
    // The home folder may not be there yet (fresh user folders): a file that is not
    // written would leave the run without its lines, and a "quit" among them unread.
    std::filesystem::create_directories(m_dir.file("docs/Fernwold"));
    std::ofstream out(home_file("config.cfg"), std::ios::binary);
    out << lines;
    if (!out) throw std::runtime_error("cannot write " + home_file("config.cfg"));
}

// The variables are set in the test's own process for the child to inherit, and they go when the
// function returns. The environment is shared by all threads, so parallel runs need run_with.
program_result_t program_copy_t::run(const std::vector<std::string> &args, const std::string &log_path) {
    scoped_env_t docs("XDG_DOCUMENTS_DIR", m_dir.file("docs"));
    scoped_env_t config("XDG_CONFIG_HOME", m_dir.file("config"));
    return run_program_at(m_dir.file("fernwold"), args, log_path.empty() ? m_dir.file("run.log") : log_path);
}

program_result_t program_copy_t::run_with(const std::vector<std::string> &variables,
                                          const std::vector<std::string> &args, const std::vector<std::string> &wrapper) {
    // The order matters: env(1) reads NAME=value words up to the first other word and takes that
    // as the command. So variables come first, then the wrapper, then the program with its
    // arguments.
    std::vector<std::string> all{"env", "XDG_DOCUMENTS_DIR=" + m_dir.file("docs"),
                                 "XDG_CONFIG_HOME=" + m_dir.file("config")};
    all.insert(all.end(), variables.begin(), variables.end());
    all.insert(all.end(), wrapper.begin(), wrapper.end());
    all.insert(all.end(), {m_dir.file("fernwold"), "-log", m_dir.file(m_log)});
    all.insert(all.end(), args.begin(), args.end());
    return run_command(all, m_dir.file(m_log));
}

program_result_t program_copy_t::run_with_file_size_limit(uint64_t limit, const std::vector<std::string> &variables,
                                                          const std::vector<std::string> &args) {
    // The log goes through a pipe, which no file size limit stops, into "run.log".
    const std::string pipe = m_dir.file("run.pipe");
    // mkfifo fails when the path exists, so a pipe left by an earlier run goes first.
    std::filesystem::remove(pipe);
    if (mkfifo(pipe.c_str(), 0600) != 0) {
        ADD_FAILURE() << "no pipe for the log: " << pipe;
        return {};
    }
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        // Without O_NONBLOCK this open would wait for a writer, and the join below would hang if
        // the program did not start.
        const int in = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        std::ofstream out(m_dir.file("run.log"), std::ios::binary | std::ios::trunc);
        char block[4096];
        // Reads until the program has ended and the pipe holds nothing more (before
        // the program opens it, and after it closes it, a read finds no writer).
        for (bool last = false; in >= 0;) {
            const ssize_t n = ::read(in, block, sizeof block);
            if (n > 0) {
                out.write(block, n);
                continue;
            }
            // With a writer but no data the read fails with EAGAIN, which only means waiting. Any
            // other error except EINTR ends the loop.
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            if (last) break;
            // The program may write between the empty read and this check, so once ended is seen
            // the pipe is read until it is empty one more time.
            last = ended;
            if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (in >= 0) ::close(in);
    });
    std::vector<std::string> all{"env", "XDG_DOCUMENTS_DIR=" + m_dir.file("docs"),
                                 "XDG_CONFIG_HOME=" + m_dir.file("config")};
    all.insert(all.end(), variables.begin(), variables.end());
    all.insert(all.end(), {"prlimit", "--fsize=" + std::to_string(limit), "--", m_dir.file("fernwold"), "-log", pipe});
    all.insert(all.end(), args.begin(), args.end());
    // No log path is passed, as the pipe is the reader's to empty; the lines are filled in below.
    program_result_t r = run_command(all, "");
    ended = true;
    reader.join();
    std::filesystem::remove(pipe);
    // Only after the join is the file complete: the reader's stream is closed when its function
    // ends.
    r.log = log_lines(m_dir.file("run.log"));
    return r;
}

bool program_copy_t::start_with(child_process_t &child, const std::vector<std::string> &environment,
                                const std::vector<std::string> &args) {
    child_options_t options;
    options.environment = {"XDG_DOCUMENTS_DIR=" + m_dir.file("docs"), "XDG_CONFIG_HOME=" + m_dir.file("config")};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    options.out_path = m_dir.file("out.txt");
    options.err_path = m_dir.file("err.txt");
    std::vector<std::string> all{m_dir.file("fernwold"), "-log", m_dir.file("run.log")};
    all.insert(all.end(), args.begin(), args.end());
    return child.start(all, options);
}

std::vector<std::string> program_copy_t::log() const { return log_lines(m_dir.file("run.log")); }

// "12:30:05 : [sys] up" has its mark at 8 and becomes "[sys] up". Only the first " : " is cut at,
// so later ones in the message stay. Lines without the mark, or starting with "****", are kept
// whole.
std::vector<std::string> log_lines(const std::string &path) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t mark = line.find(" : ");
        if (mark != std::string::npos && line.rfind("****", 0) != 0) line = line.substr(mark + 3);
        lines.push_back(line);
    }
    return lines;
}

program_result_t run_program(const std::vector<std::string> &args, const std::string &log_path) {
    return run_program_at(program_path(), args, log_path);
}

program_result_t run_program_at(const std::string &program, const std::vector<std::string> &args,
                                const std::string &log_path) {
    std::vector<std::string> all{program, "-log", log_path};
    all.insert(all.end(), args.begin(), args.end());
    return run_command(all, log_path);
}

::testing::AssertionResult lines_in_order(const std::vector<std::string> &lines,
                                          const std::vector<std::string> &expected) {
    // This only moves forward: in the lines a, b, c the expected b, a fails, because the search
    // for a starts at c.
    size_t at = 0;
    for (const auto &want : expected) {
        while (at < lines.size() && lines[at].rfind(want, 0) != 0) ++at;
        if (at == lines.size()) {
            std::string all;
            for (const auto &l : lines) all += "\n  " + l;
            return ::testing::AssertionFailure() << "missing, or out of order: \"" << want << "\" in" << all;
        }
        // A matched line is used up, so a text expected twice needs two lines.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

bool archive_without(const std::string &from, const std::string &to, const std::vector<std::string> &names) {
    std::string bytes = read_file(from);
    bool all = true;
    for (const std::string &name : names) {
        std::string hidden = name;
        // The length stays the same, so the offsets and length fields in the archive remain right:
        // "a/b.lnd" turns into "a/b.ln~". A name must not be empty.
        hidden.back() = '~';
        int renamed = 0;
        for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
            // In a zip file the name follows 30 fixed bytes in a local header and 46 in a central
            // record. A name found at byte 30 thus has its header at 0. Matches elsewhere, as in
            // packed data, are left alone.
            const bool local = at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0;
            const bool central = at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0;
            if (local || central) {
                bytes.replace(at, name.size(), hidden);
                ++renamed;
            }
        }
        all &= renamed == 2;
    }
    // If to is a link, writing through it would change the file it leads to, perhaps the build's
    // own archive. As from is already in memory, both paths may be the same.
    std::filesystem::remove(to);
    std::ofstream(to, std::ios::binary) << bytes;
    return all;
}

int run_kernel_from(const std::string &dir, std::vector<const char *> args) {
    char before[4096];
    EXPECT_TRUE(platform::working_dir_get(before, sizeof before));
    EXPECT_TRUE(platform::working_dir_set(dir.c_str()));
    dll_table_forget();  // slots left by an earlier kernel in this process
    // kernel_main expects the program's name first, as in main. args is a copy, so the caller's
    // list does not change.
    args.insert(args.begin(), "kernel_tests");
    args.push_back("-nocpu");
    const int code = kernel_main(int(args.size()), const_cast<char **>(args.data()));
    char after[4096];
    EXPECT_TRUE(platform::working_dir_get(after, sizeof after));
    // The paths are compared as text, so dir must be spelled the way working_dir_get reports it.
    EXPECT_EQ(std::string(after), dir) << "the caller's working directory is restored";
    platform::working_dir_set(before);
    return code;
}

}  // namespace quarn::test
