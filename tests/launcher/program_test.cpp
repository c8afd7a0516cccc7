// The built launcher, headless, with documents and config folders of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings_store.h"
#include "support/env_guard.h"
#include "support/file_size_limit.h"
#include "support/held_folder_lock.h"
#include "support/installation_copy.h"
#include "support/next_temp_files.h"
#include "support/small_file_system.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "tools/kickup/src/config_file.h"
#include "tools/kickup/src/string_table.h"
#include "unprivileged.h"

extern char **environ;

namespace quarn::kickup {
namespace {

const std::string BIN = quarn::test::test_bin_dir();
constexpr auto PATIENCE = std::chrono::seconds(120);

class launcher_run : public ::testing::Test {
protected:
    launcher_run() : m_docs("XDG_DOCUMENTS_DIR"), m_config("XDG_CONFIG_HOME") {
        test::write_file(dir.file("docs/.keep"), "");
        setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    }

    // Starts a program with no display, its output into a file; its pid.
    pid_t start(const std::vector<std::string> &args) {
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
        std::vector<char *> argv, envp;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string &e : env) envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0) << args[0];
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Its exit code, or -2 when it has not ended in good time (it is then killed).
    static int wait_for(pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -2;
            }
            std::this_thread::yield();
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() const { return dir.file("output.txt"); }
    std::string user_file(const std::string &name) const { return dir.file("docs/Fernwold/" + name); }

    // Every user reaches it: some cases run the launcher as a user who owns nothing.
    test::temp_dir_t dir{test::reach_t::everyone};

private:
    test::env_guard_t m_docs, m_config;
};

// The uset lines of a file as name=value, in order.
std::string usets(const std::string &path) {
    std::string out;
    const config_file_t file = config_file_t::load(path);
    for (const std::string &line : file.lines()) {
        std::string name, value;
        if (parse_uset_line(line, &name, &value)) out += name + "=" + value + " ";
    }
    return out;
}

TEST_F(launcher_run, quiet_configuration_writes_the_seven_variables_and_the_rated_preset) {
    const pid_t pid = start({BIN + "/launcher", "/q"});
    ASSERT_EQ(wait_for(pid), 0) << test::read_file(output());
    const config_file_t config = config_file_t::load(user_file("config.cfg"));
    for (const char *name : {"r_device", "r_path", "r_mode", "r_fullscreen", "s_device", "s_acceleration", "s_mix_rate"})
        EXPECT_TRUE(config.has_value(name)) << name;
    EXPECT_EQ(config.get_value("r_device"), "gl");
    EXPECT_EQ(config.get_value("s_device"), "snddev");
    const int32_t level = config.get_int("g_quality");
    ASSERT_GE(level, 0);
    ASSERT_LE(level, 2);
    // Every line of the rated preset made it into the file.
    const std::string preset = usets(BIN + "/quality" + std::to_string(level) + ".cfg");
    EXPECT_EQ(usets(user_file("config.cfg")).substr(0, preset.size()), preset);
    EXPECT_EQ(test::read_file(user_file("config.cfg")).find('\n'), test::read_file(user_file("config.cfg")).find("\r\n") + 1);
}

// The game as a screensaver: the launcher returns only after it has ended. Once the
// game has loaded its plug-ins it stops on SIGTERM as on "quit"; it may also have
// ended by itself before.
TEST_F(launcher_run, the_screensaver_runs_the_game_and_waits_for_it) {
    const pid_t launcher = start({BIN + "/launcher", "/s"});
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    int status = 0;
    bool ended = false;
    while (!(ended = waitpid(launcher, &status, WNOHANG) != 0) && std::chrono::steady_clock::now() < deadline &&
           test::read_file(user_file("screensaver.log")).find("[gl] renderer registered") == std::string::npos)
        std::this_thread::yield();
    if (!ended) {
        const std::string children = "/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) + "/children";
        const pid_t game = pid_t(atoi(test::read_file(children).c_str()));
        if (game > 0) {
            std::string cmdline = test::read_file("/proc/" + std::to_string(game) + "/cmdline");
            for (char &c : cmdline) c = c ? c : ' ';
            EXPECT_EQ(cmdline, BIN + "/fernwold -screensaver ");
            kill(game, SIGTERM);
        }
        EXPECT_EQ(wait_for(launcher), 0) << test::read_file(output());
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::read_file(output());
    }
    // The game wrote its screensaver log, to its end, before the launcher returned.
    const std::string log = test::read_file(user_file("screensaver.log"));
    EXPECT_NE(log.find("[sys] process shutdown"), std::string::npos) << log;
}

TEST_F(launcher_run, with_suppress_setup_the_game_starts_at_once_with_its_log) {
    // A launcher with a stand-in game beside it that notes its folder and arguments and
    // then waits until the test lets it go.
    const std::string game_folder = dir.file("game/");
    test::write_file(game_folder + "launcher", test::read_file(BIN + "/launcher"));
    test::write_file(game_folder + "fernwold",
                     "#!/bin/sh\nexec >/dev/null 2>&1\nprintf '%s\\n' \"$PWD\" \"$@\" > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.args\"\n"
                     "read line < \"$0.release\"\n");
    ASSERT_EQ(chmod((game_folder + "launcher").c_str(), 0755), 0);
    ASSERT_EQ(chmod((game_folder + "fernwold").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((game_folder + "fernwold.release").c_str(), 0600), 0);
    ASSERT_TRUE(platform::settings_write_number("Software\\TZK Software\\Fernwold", "SuppressSetup", 1));

    // The launcher ends while the game still waits.
    ASSERT_EQ(wait_for(start({game_folder + "launcher"})), 0) << test::read_file(output());
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    std::string args;
    while ((args = test::read_file(game_folder + "fernwold.args")).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(args, dir.file("game") + "\n-log\n" + user_file("quarn3d.log") + "\n300000\n");
    const int release = open((game_folder + "fernwold.release").c_str(), O_WRONLY);
    ASSERT_GE(release, 0);
    EXPECT_EQ(write(release, "\n", 1), 1);
    close(release);
}

// The built launcher run as a user who owns nothing (test_support::as_nobody_prefix):
// "/q" over a "config.cfg" it cannot write says why on standard error, names the file,
// fails and leaves everything as it was; "/s" starts no game while the game would take
// no settings from the file. A symbolic link to a file is written through.
TEST_F(launcher_run, quiet_configuration_and_screensaver_refuse_a_configuration_they_cannot_use) {
    namespace fs = std::filesystem;
    test::env_guard_t home_guard("HOME");
    setenv("HOME", dir.path().c_str(), 1);
    const std::string home = user_file(""), config = user_file("config.cfg");
    const std::string settings = "uset g_player_name \"Red Fox\"\r\n";
    const struct {
        const char *name;
        std::function<void()> make;
        std::string why;  // "": written
    } cases[] = {
        {"a folder", [&] { test::write_file(config + "/notes.txt", "mine"); },
         "'" + config + "' cannot be written: Is a directory"},
        {"a read-only file",
         [&] {
             test::write_file(config, settings);
             chmod(config.c_str(), 0444);
         },
         "'" + config + "' cannot be written: Permission denied"},
        {"nothing there in a read-only home", [&] { chmod(home.c_str(), 0555); },
         "'" + config + "' cannot be made: Permission denied"},
        {"a symbolic link that leads nowhere", [&] { fs::create_symlink("gone.cfg", config); },
         "'" + config + "' is a symbolic link to 'gone.cfg', which leads nowhere: No such file or directory"},
        {"a symbolic link to a file",
         [&] {
             test::write_file(home + "kept.cfg", settings);
             fs::create_symlink("kept.cfg", config);
         },
         ""},
    };
    // The build's own folder may lie where nobody cannot pass: the launcher and the
    // game run from an installation laid out where every user reaches them.
    test::temp_dir_t installed(test::reach_t::everyone);
    ASSERT_TRUE(test::lay_out_installation(installed.path()));
    const std::string launcher = installed.file("launcher");
    std::vector<std::string> quiet = test_support::as_nobody_prefix();
    quiet.insert(quiet.end(), {launcher, "/q"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test_support::fresh_home(home, c.make, dir.path());
        const std::string config_before = test_support::what_lies_at(config);
        const std::string home_before = test_support::what_lies_at(home);
        fs::remove(output());
        const int code = wait_for(start(quiet));
        const std::string said = test::read_file(output());
        if (c.why.empty()) {
            EXPECT_EQ(code, 0) << said;
            EXPECT_EQ(test_support::what_lies_at(config), config_before);
            EXPECT_NE(test::read_file(config).find(settings + "uset g_quality"), std::string::npos);
            continue;
        }
        EXPECT_EQ(code, 1) << said;
        EXPECT_NE(said.find("Harlstock 3D: " + load_resource_string(115) + "\n\nError was:  [" + c.why + "]\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(test_support::what_lies_at(config), config_before);
        EXPECT_EQ(test_support::what_lies_at(home), home_before);
    }

    // A folder in its place: the game as a screensaver is not started.
    chmod(home.c_str(), 0755);
    fs::remove_all(home);
    fs::create_directories(config);
    test_support::give_to_nobody(dir.path());
    fs::remove(output());
    std::vector<std::string> screensaver = test_support::as_nobody_prefix();
    screensaver.insert(screensaver.end(), {launcher, "/s"});
    EXPECT_EQ(wait_for(start(screensaver)), 1) << test::read_file(output());
    EXPECT_NE(test::read_file(output()).find("Harlstock 3D: " + load_resource_string(116) + "\n\nError was:  ['" +
                                             config + "' cannot be read: Is a directory]\n"),
              std::string::npos)
        << test::read_file(output());
    EXPECT_EQ(test_support::what_lies_at(home), "folder 755: config.cfg") << "no game wrote its log";
}

// The built launcher as the test's own user, the superuser where the tests run as
// root: "/q" writes no "config.cfg" that has no write bit, and names the home folder
// that cannot be made, with the system's reason; over such a home no game is started,
// and the refusal says that its folder cannot be made.
TEST_F(launcher_run, quiet_configuration_leaves_alone_what_the_game_leaves_alone) {
    namespace fs = std::filesystem;
    const std::string docs = dir.file("docs"), config = user_file("config.cfg");
    const struct {
        const char *name;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"a file with no write bit",
         [&] {
             test::write_file(config, "uset g_player_name \"Red Fox\"\r\n");
             chmod(config.c_str(), 0444);
         },
         "'" + config + "' cannot be written: Permission denied"},
        {"a documents folder that is a file", [&] { test::write_file(docs, "not a folder"); },
         "'" + docs + "/Fernwold' cannot be made: the file '" + docs + "' stands where a folder belongs: Not a "
         "directory"},
        {"a file in the home folder's place", [&] { test::write_file(docs + "/Fernwold", "not a folder"); },
         "'" + docs + "/Fernwold' cannot be made: a file stands in the folder's place: File exists"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(docs);
        c.make();
        const std::string before = test_support::what_lies_at(docs) + " | " + test_support::what_lies_at(config);
        fs::remove(output());
        EXPECT_EQ(wait_for(start({BIN + "/launcher", "/q"})), 1);
        const std::string said = test::read_file(output());
        EXPECT_NE(said.find("Harlstock 3D: " + load_resource_string(115) + "\n\nError was:  [" + c.why + "]\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(test_support::what_lies_at(docs) + " | " + test_support::what_lies_at(config), before);

        // The game is not started over a home it cannot make, as a screensaver or not:
        // nothing it did would be kept.
        if (c.why.find("cannot be made") == std::string::npos) continue;
        for (const char *start_switch : {"/s", ""}) {
            SCOPED_TRACE(start_switch);
            if (!*start_switch) platform::settings_write_number("Software\\TZK Software\\Fernwold", "SuppressSetup", 1);
            fs::remove(output());
            std::vector<std::string> args = {BIN + "/launcher"};
            if (*start_switch) args.push_back(start_switch);
            EXPECT_EQ(wait_for(start(args)), 1);
            const std::string refused = test::read_file(output());
            EXPECT_NE(refused.find("Harlstock 3D: " + load_resource_string(117) + "\n\nError was:  [" + c.why + "]\n"),
                      std::string::npos)
                << refused;
            EXPECT_EQ(test_support::what_lies_at(docs) + " | " + test_support::what_lies_at(config), before)
                << "no game wrote its log";
        }
        platform::settings_delete_value("Software\\TZK Software\\Fernwold", "SuppressSetup");
    }
}

// "/q" over a home whose disk fills, or under a file size limit, with a "config.cfg" of
// the player's own lines: the settings are refused with the system's reason, the file
// stays byte for byte and no temporary file is left.
TEST_F(launcher_run, quiet_configuration_that_cannot_be_written_whole_keeps_the_file_byte_for_byte) {
    namespace fs = std::filesystem;
    const std::string config = user_file("config.cfg");
    std::string own;
    for (int n = 0; own.size() < 3848; ++n) own += "uset x_note_" + std::to_string(n) + " \"the player's own line\"\r\n";
    own.resize(3848 - 2);
    own += "\r\n";
    enum way_t { FULL, LIMIT };
    const struct {
        const char *name;
        way_t way;
        const char *said;
    } cases[] = {
        {"a disk that is full", FULL, "No space left on device"},
        {"a file size limit", LIMIT, "File too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(user_file(""));
        std::unique_ptr<test::small_file_system_t> disk;
        if (c.way == FULL) {
            disk = std::make_unique<test::small_file_system_t>(user_file(""), "64k");
            if (!disk->why().empty()) {
                std::cerr << "not run: " << c.name << ": " << disk->why() << "\n";
                continue;
            }
        }
        fs::create_directories(user_file(""));
        test::write_file(config, own);
        if (disk) {
            ASSERT_TRUE(disk->fill());
        }
        fs::remove(output());
        int code = -1;
        {
            std::unique_ptr<test::file_size_limit_t> limit;
            if (c.way == LIMIT) {
                limit = std::make_unique<test::file_size_limit_t>(2048);
                ASSERT_TRUE(limit->in_force());
            }
            code = wait_for(start({BIN + "/launcher", "/q"}));
        }
        const std::string said = test::read_file(output());
        EXPECT_EQ(code, 1) << said;
        EXPECT_NE(said.find("Error was:  ['" + config + "' cannot be written: " + c.said + "]\n"), std::string::npos)
            << said;
        EXPECT_EQ(test::read_file(config), own) << "byte for byte";
        EXPECT_EQ(test::temp_files_in(user_file("")), std::vector<std::string>()) << "no temporary file left";
        if (disk) fs::remove(user_file("filler"));
    }
}

// "/q" while another program keeps the home folder's lock and never lets go (a game
// or a launcher stopped in the middle of its store): the launcher waits a few seconds,
// not for good, then refuses, naming the folder and why; "config.cfg" stays byte for
// byte and nothing is left beside it. Once the lock goes, "/q" writes.
TEST_F(launcher_run, quiet_configuration_over_a_home_another_program_keeps_locked_refuses_in_a_few_seconds) {
    const std::string config = user_file("config.cfg"), folder = dir.file("docs/Fernwold");
    std::filesystem::create_directories(folder);
    test::write_file(config, "uset g_player_name \"Red Fox\"\r\n");
    std::string said;
    {
        const test::held_folder_lock_t other(folder);
        ASSERT_TRUE(other.held());
        EXPECT_EQ(wait_for(start({BIN + "/launcher", "/q"})), 1);
        said = test::read_file(output());
    }
    EXPECT_NE(said.find("Harlstock 3D: " + load_resource_string(115) + "\n\nError was:  ['" + folder +
                        "' is locked by another program that writes in it (the game or another launcher), which did "
                        "not let it go within 3 seconds: nothing is written]\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(test::read_file(config), "uset g_player_name \"Red Fox\"\r\n");
    EXPECT_EQ(test::temp_files_in(user_file("")), std::vector<std::string>());
    std::filesystem::remove(output());
    EXPECT_EQ(wait_for(start({BIN + "/launcher", "/q"})), 0) << test::read_file(output());
    EXPECT_NE(test::read_file(config).find("Red Fox"), std::string::npos);
    EXPECT_NE(test::read_file(config).find("r_mode"), std::string::npos);
}

}  // namespace
}  // namespace quarn::kickup
