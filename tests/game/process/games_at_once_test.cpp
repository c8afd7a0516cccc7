// Two games started from one program folder on one home, as a player who starts the
// game a second time while it runs: each runs, and each writes a log of its own. The
// first runs on the real clock until the test ends it; the second boots to the main
// menu and quits through it on the fixed clock, its log beside the first's.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/program_run.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

using steady = std::chrono::steady_clock;

TEST(scripted_run, games_at_once_on_one_program_folder_each_write_a_log_of_their_own) {
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    const std::vector<std::string> headless = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "FERNWOLD_INPUT_SCRIPT",
                                               "FERNWOLD_FIXED_STEP_US"};
    const std::vector<std::string> small = {"-env", "r_mode=320x240x32x0"};
    child_process_t first;
    ASSERT_TRUE(program.start_with(first, headless, small)) << first.error();
    for (const auto deadline = steady::now() + std::chrono::minutes(5);
         steady::now() < deadline && !first.ended() && !lines_in_order(program.log(), {"menu"});)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(lines_in_order(program.log(), {"menu"})) << read_file(program.file("err.txt"));

    const program_result_t second = program.run_with(
        {"DISPLAY=", "FERNWOLD_FIXED_STEP_US=40000", "FERNWOLD_INPUT_SCRIPT=" + test_bin_dir() + "/menu_quit.script"},
        small);
    ASSERT_TRUE(second.started);
    EXPECT_EQ(second.exit_code, 0) << second.err;
    const std::string told = "[log] The log file '" + program.file("run.log") +
                             "' is written by another program: this one writes '" + program.file("run.2.log") + "'.";
    EXPECT_NE(second.err.find(told), std::string::npos) << second.err;
    const std::vector<std::string> own = log_lines(program.file("run.2.log"));
    EXPECT_TRUE(lines_in_order(own, {told, "menu", "quit", "[sys] process shutdown"}));

    ASSERT_TRUE(first.signal(SIGTERM));
    ASSERT_TRUE(first.wait_until(steady::now() + std::chrono::minutes(2)));
    EXPECT_EQ(first.exit_code, 0) << read_file(program.file("err.txt"));
    const std::vector<std::string> log = program.log();
    EXPECT_TRUE(lines_in_order(log, {"menu", "[sys] stop requested (SIGTERM)", "quit", "[sys] process shutdown"}));
    // Not a line of the second game's: one start, one end.
    EXPECT_EQ(std::count(log.begin(), log.end(), "[sys] process shutdown"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "quit"), 1);
    for (const std::string &line : log) EXPECT_EQ(line.find("[log] The log file"), std::string::npos) << line;
}

}  // namespace
}  // namespace quarn::test
