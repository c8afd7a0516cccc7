#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kernel/log_setup.h"
#include "platform/files.h"
#include "qrncore/system/cmdline.h"
#include "support/temp_dir.h"

namespace quarn::test {
namespace {

TEST(message_history, keeps_the_last_256_messages_newest_first) {
    message_history_t history;
    for (int i = 1; i <= 300; ++i) {
        const std::string text = "message " + std::to_string(i);
        history.process_message(text.c_str(), i % 2 ? message_t::VERBOSE : message_t::ERROR);
    }
    ASSERT_EQ(history.count(), 256);
    EXPECT_STREQ(history.get(0)->text.c_str(), "message 300");
    EXPECT_EQ(history.get(0)->type, message_t::ERROR);
    EXPECT_STREQ(history.get(255)->text.c_str(), "message 45");
    EXPECT_EQ(history.get(255)->type, message_t::VERBOSE) << "verbose messages are held too";
    // Outside the history there is no message (never a stale slot).
    EXPECT_EQ(history.get(256), nullptr);
    EXPECT_EQ(history.get(-1), nullptr);
}

TEST(message_history, a_short_history_answers_only_for_what_it_holds) {
    message_history_t history;
    EXPECT_EQ(history.get(0), nullptr);
    history.process_message("one", message_t::WARNING);
    EXPECT_EQ(history.count(), 1);
    EXPECT_STREQ(history.get(0)->text.c_str(), "one");
    EXPECT_EQ(history.get(1), nullptr);
}

TEST(log_setup, log_options_from_the_command_line) {
    struct case_t {
        std::vector<const char *> args;
        const char *file;
        uint32_t limit;
    };
    const case_t cases[] = {
        {{"prog"}, "", 0},
        {{"prog", "-log"}, "quarn3d.log", 0},
        {{"prog", "-log", "-nocpu"}, "quarn3d.log", 0},
        {{"prog", "-log", "my.log"}, "my.log", 0},
        {{"prog", "-log", "my.log", "300000"}, "my.log", 300000},
        {{"prog", "-log", "my.log", "0x100"}, "my.log", 256},
        {{"prog", "-log", "my.log", "010"}, "my.log", 8},
        {{"prog", "-log", "my.log", "lots"}, "my.log", 0},
        {{"prog", "-load", "a", "-log", "x.log", "5", "extra"}, "x.log", 5},
    };
    for (const auto &c : cases) {
        cdl_init(int(c.args.size()), c.args.data());
        const log_options_t options = log_options_from_command_line();
        EXPECT_STREQ(options.file.c_str(), c.file) << c.args.size();
        EXPECT_EQ(options.limit, c.limit) << c.args.size();
    }
}

TEST(log_setup, the_history_fills_with_or_without_a_file) {
    temp_dir_t dir;
    log_options_t with_file;
    with_file.file = dir.file("k.log").c_str();
    for (const log_options_t &options : {log_options_t{}, with_file}) {
        kernel_log_start(options);
        verbose("[test] hidden from the file");
        message("[test] in both");
        EXPECT_EQ(message_history_count(), 2);
        EXPECT_STREQ(message_history_get(0)->text.c_str(), "[test] in both");
        EXPECT_EQ(message_history_get(2), nullptr);
        kernel_log_stop();
    }
    const std::string file = read_file(dir.file("k.log"));
    EXPECT_NE(file.find("[test] in both\r\n"), std::string::npos);
    EXPECT_EQ(file.find("hidden"), std::string::npos);
    EXPECT_EQ(message_history_count(), 0);
    EXPECT_EQ(message_history_get(0), nullptr);
}

// A path that does not fit is refused, never cut (a cut path names another file); a
// file that cannot be opened is reported. Either way standard error says so once,
// no file is made, and the run goes on with its history.
TEST(log_setup, unusable_log_paths_are_reported_and_leave_no_file) {
    temp_dir_t dir;
    // The command-line store keeps CDL_TEXT_SIZE bytes of argument text, terminators
    // included ("prog" and "-log" take 10): beyond that a path cannot arrive whole.
    const size_t room = CDL_TEXT_SIZE - 10 - 1;
    const std::string longest = dir.path() + "/" + std::string(room - dir.path().size() - 1, 'a');
    const std::string too_long = longest + "b";
    std::vector<const char *> args = {"prog", "-log", longest.c_str()};
    cdl_init(int(args.size()), args.data());
    EXPECT_EQ(log_options_from_command_line().file.c_str(), longest);

    args[2] = too_long.c_str();
    cdl_init(int(args.size()), args.data());
    ::testing::internal::CaptureStderr();
    const log_options_t refused = log_options_from_command_line();
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(refused.file.c_str(), "");
    EXPECT_EQ(said, "[log] The path given to -log is too long - no log file is written.\n");

    log_options_t unopenable;
    unopenable.file = dir.file("no/such/folder/k.log").c_str();
    for (const log_options_t &options : {refused, unopenable}) {
        ::testing::internal::CaptureStderr();
        kernel_log_start(options);
        message("[test] the run goes on");
        EXPECT_EQ(message_history_count(), 1);
        kernel_log_stop();
        said = ::testing::internal::GetCapturedStderr();
        if (options.file.is_empty()) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said, "[log] Unable to open the log file '" + dir.file("no/such/folder/k.log") +
                                "' - no log file is written.\n");
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    cdl_init(1, args.data());
}

// The log of a game that runs already, as its logger holds it: written alone.
std::unique_ptr<platform::native_file_t> first_games_log(const std::string &path) {
    auto file = std::make_unique<platform::native_file_t>();
    EXPECT_TRUE(file->open(path.c_str(), platform::FILE_WRITE | platform::FILE_CREATE | platform::FILE_TRUNCATE |
                                             platform::FILE_SOLE_WRITER))
        << path;
    const std::string line = "the first game's line\r\n";
    EXPECT_TRUE(file->write(line.data(), line.size()));
    return file;
}

// A second game started on the same folder finds the log written by the first (the
// file's lock): it writes the first numbered neighbour that none writes, says so on
// standard error and in its own log, and leaves the first's lines as they are.
TEST(log_setup, a_log_another_program_writes_is_left_to_it_and_a_numbered_one_is_written) {
    temp_dir_t dir;
    std::filesystem::create_directory(dir.file("a.folder"));
    const struct {
        std::vector<std::string> held;  // written by "another program" (a logger of its own)
        const char *asked, *written;
    } cases[] = {
        {{"quarn3d.log"}, "quarn3d.log", "quarn3d.2.log"},
        {{"quarn3d.log", "quarn3d.2.log"}, "quarn3d.log", "quarn3d.3.log"},
        {{"a.folder/log"}, "a.folder/log", "a.folder/log.2"},
        {{".log"}, ".log", ".log.2"},
        {{}, "free.log", "free.log"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        std::vector<std::unique_ptr<platform::native_file_t>> others;
        for (const std::string &held : c.held) others.push_back(first_games_log(dir.file(held)));
        log_options_t options;
        options.file = dir.file(c.asked).c_str();
        ::testing::internal::CaptureStderr();
        kernel_log_start(options);
        message("[test] the second game's line");
        kernel_log_stop();
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string own = read_file(dir.file(c.written));
        EXPECT_NE(own.find("[test] the second game's line"), std::string::npos);
        if (c.held.empty()) {
            EXPECT_EQ(said, "");
        } else {
            const std::string told = "[log] The log file '" + dir.file(c.asked) +
                                     "' is written by another program: this one writes '" + dir.file(c.written) + "'.";
            EXPECT_EQ(said, told + "\n");
            EXPECT_NE(own.find(told), std::string::npos);
        }
        others.clear();
        for (const std::string &held : c.held) {
            const std::string first = read_file(dir.file(held));
            EXPECT_NE(first.find("the first game's line"), std::string::npos) << held;
            EXPECT_EQ(first.find("second game"), std::string::npos) << held;
        }
    }
    // With every neighbour written, no file is: standard error says so.
    std::vector<std::unique_ptr<platform::native_file_t>> all;
    all.push_back(first_games_log(dir.file("busy.log")));
    for (int n = 2; n <= 9; ++n) all.push_back(first_games_log(dir.file("busy." + std::to_string(n) + ".log")));
    log_options_t busy;
    busy.file = dir.file("busy.log").c_str();
    ::testing::internal::CaptureStderr();
    kernel_log_start(busy);
    message("[test] nowhere");
    kernel_log_stop();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[log] The log file '" + dir.file("busy.log") +
                  "' and its numbered neighbours are written by other programs - no log file is written.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("busy.10.log")));

    // A log that is a pipe (a program reads it as it is written) has nothing to keep
    // and cannot be emptied: it is written as it is.
    const std::string pipe = dir.file("log.pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    log_options_t piped;
    piped.file = pipe.c_str();
    kernel_log_start(piped);
    message("[test] through the pipe");
    kernel_log_stop();
    char got[4096];
    const ssize_t n = read(reader, got, sizeof got);
    close(reader);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(got, size_t(n)).find("[test] through the pipe"), std::string::npos);
}

}  // namespace
}  // namespace quarn::test
