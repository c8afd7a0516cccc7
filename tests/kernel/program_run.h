#pragma once
// Runs the built game program headless as a child process and collects what it left:
// exit code, standard output and error, and the lines of its log (timestamps cut).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace quarn::test {

struct program_result_t {
    bool started = false;
    int exit_code = -1;
    std::string out, err;
    std::vector<std::string> log;  // the log file's lines without "HH:MM:SS : "
};

// The game program of this build.
std::string program_path();
// Runs the program with args; the log goes to log_path (given with "-log").
program_result_t run_program(const std::vector<std::string> &args, const std::string &log_path);
program_result_t run_program_at(const std::string &program, const std::vector<std::string> &args,
                                const std::string &log_path);

// Sets an environment variable for the life of the object, then removes it.
class scoped_env_t {
public:
    scoped_env_t(const char *name, const std::string &value);
    ~scoped_env_t();
    scoped_env_t(const scoped_env_t &) = delete;
    scoped_env_t &operator=(const scoped_env_t &) = delete;

private:
    const char *m_name;
};

// The program placed in a folder of its own beside the build's "base.tzk", whose lib/
// holds the plug-ins a test puts there (the program always loads "lib/snddev",
// "lib/loaders", "lib/gl" and "lib/inpdev" from its own folder). Its runs keep the
// user's documents ("docs/", the game's home is "docs/Fernwold") and configuration
// ("config/") inside the folder.
class program_copy_t {
public:
    // The build's game program, or another program built as it is (the directed
    // runs' fernwold_director). A copy every user reaches (reach_t::everyone, for
    // run_unprivileged) lies under the system's temporary folder and holds its own
    // links to the program, its libraries, plug-ins and archive, none into the build.
    explicit program_copy_t(const std::string &program = program_path(), reach_t reach = reach_t::maker);
    // Makes lib/NAME.so the given file.
    void add_plugin(const std::string &name, const std::string &file);
    // Adds the build's plug-ins of every name not given yet.
    void add_build_plugins();
    // Takes "base.tzk" away: the game then has no data to mount.
    void remove_base_archive();
    // The game's home configuration "/home/config.cfg" holds these lines (a "quit"
    // there ends the run at the game's first frame).
    void set_home_config(const std::string &lines);
    // Empties the documents and configuration folders, as a first start finds them
    // (the game makes its home "docs/Fernwold").
    void fresh_user_folders();
    // Runs it; the log is written beside it unless a path is given.
    program_result_t run(const std::vector<std::string> &args, const std::string &log_path = "");
    // Runs it with the variables ("NAME=value") set for the program alone (through
    // env(1), with the user folders'), so that copies may run at once from several
    // threads; the log is written beside it. A wrapper command (a virtual X server's
    // "xvfb-run ...") starts the program when one is given.
    program_result_t run_with(const std::vector<std::string> &variables, const std::vector<std::string> &args,
                              const std::vector<std::string> &wrapper = {});
    // Runs it as run_with does under a file size limit (RLIMIT_FSIZE, through
    // prlimit(1)): every file it writes fails past limit bytes. The log goes through a
    // pipe, which no limit stops, into "run.log" beside it.
    program_result_t run_with_file_size_limit(uint64_t limit, const std::vector<std::string> &variables,
                                              const std::vector<std::string> &args);
    // Runs it as run_with does, as a user who may not write where lock_folder says: a
    // test run as root runs the program as the user 65534 (setpriv), to whom the user
    // folders ("docs", "config": the folders themselves) then belong; any other runs it
    // as itself. The copy must be one every user reaches. Its log ("writable/run.log", read by log() too) and the libraries'
    // caches go to "writable/" beside it. An empty why when this can be done, else why
    // not (the test then skips).
    static std::string why_not_unprivileged();
    program_result_t run_unprivileged(const std::vector<std::string> &variables, const std::vector<std::string> &args);
    // Makes a folder of the copy one the program run by run_unprivileged may not write
    // in (as root: owned by root, mode 0755; otherwise mode 0555), until unlock_folders
    // or the copy goes.
    void lock_folder(const std::string &path);
    void unlock_folders();
    ~program_copy_t();
    // Starts it beside the test with the changes to the environment ("NAME=value", or
    // a bare "NAME" to leave one out) for it alone, the user folders' among them; its
    // output and errors go to "out.txt" and "err.txt" beside it, the log to "run.log"
    // (log() reads it while it runs). False, with the reason in child.error(), when it
    // cannot be started.
    bool start_with(child_process_t &child, const std::vector<std::string> &environment,
                    const std::vector<std::string> &args);
    std::vector<std::string> log() const;
    const std::string &path() const { return m_dir.path(); }
    std::string file(const std::string &name) const { return m_dir.file(name); }
    std::string home_file(const std::string &name) const { return m_dir.file("docs/Fernwold/" + name); }

private:
    temp_dir_t m_dir;
    const reach_t m_reach;
    std::vector<std::string> m_locked;
    std::string m_log = "run.log";
};
// The log file's lines without their time stamps.
std::vector<std::string> log_lines(const std::string &path);
// True when every line of expected occurs in lines, in that order (each as the start
// of a line); on failure, says which one is missing.
::testing::AssertionResult lines_in_order(const std::vector<std::string> &lines,
                                          const std::vector<std::string> &expected);

// Writes the game's archive at from to to with the entries of those names (paths
// inside it, "map/peaks/landscape.lnd") hidden under other names of the same length,
// in their local headers and central directory records. False when a name is not
// found in both.
bool archive_without(const std::string &from, const std::string &to, const std::vector<std::string> &names);
inline bool archive_without(const std::string &from, const std::string &to, const std::string &name) {
    return archive_without(from, to, std::vector<std::string>{name});
}

// Runs kernel_main in this process, from the folder dir, with "-nocpu" added; checks
// that dir is the working directory again afterwards. Returns the exit code.
int run_kernel_from(const std::string &dir, std::vector<const char *> args);

}  // namespace quarn::test
