/*
 * Exercises the message channel, its sinks and the crash dumper together. Handlers join the
 * channel on construction and leave it on destruction, so a test keeps a file sink in an inner
 * block and reads the file once that block has ended. Abort and fault cases run in the child
 * process of a gtest death test; the child writes its log and report into a temporary folder, and
 * the parent reads them back afterwards.
 */
#include "qrncore/system/messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "qrncore/system/crash_log.h"
#include "support/message_capture.h"
#include "support/temp_dir.h"

namespace quarn {
namespace {

using test::read_file;
using test::temp_dir_t;

class order_handler_t : public message_handler_t {
public:
    // The vector is borrowed, so it must outlive the handler; the test declares it first, which
    // destroys it last.
    order_handler_t(std::vector<int> *log, int id) : m_log(log), m_id(id) {}
    void process_message(const string &, message_t::type_t) override { m_log->push_back(m_id); }

private:
    std::vector<int> *m_log;
    int m_id;
};

TEST(messages, handlers_run_in_registration_order_and_leave_on_destruction) {
    std::vector<int> calls;
    order_handler_t a(&calls, 1);
    {
        order_handler_t b(&calls, 2);
        order_handler_t c(&calls, 3);
        message("one");
        // One message calls each live handler once, so the ids also show the order of the calls.
        EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    }
    calls.clear();
    // Registered after b and c have left, d is called behind a, which gives {1, 4}.
    order_handler_t d(&calls, 4);
    message("two");
    EXPECT_EQ(calls, (std::vector<int>{1, 4}));
}

TEST(messages, levels_and_formatting_reach_handlers) {
    test::message_capture_t capture;
    error("e %d", 1);
    warning("w %s", "x");
    message("m");
    verbose("v %u", 7u);
    // A text far longer than the other messages must arrive whole, not cut to some formatting
    // buffer.
    std::string longer(3000, 'q');
    message("%s", longer.c_str());
    // An ASSERT, because the indexing below would read past the end if an entry were missing.
    ASSERT_EQ(capture.entries().size(), 5u);
    EXPECT_EQ(capture.entries()[0].type, message_t::ERROR);
    EXPECT_EQ(capture.entries()[0].text, "e 1");
    EXPECT_EQ(capture.entries()[1].type, message_t::WARNING);
    EXPECT_EQ(capture.entries()[1].text, "w x");
    EXPECT_EQ(capture.entries()[2].type, message_t::MESSAGE);
    EXPECT_EQ(capture.entries()[3].type, message_t::VERBOSE);
    EXPECT_EQ(capture.entries()[3].text, "v 7");
    EXPECT_EQ(capture.entries()[4].text, longer);
}

// Splits a log file into its CRLF lines.
std::vector<std::string> log_lines(const std::string &content) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = content.find("\r\n", start)) != std::string::npos) {
        lines.push_back(content.substr(start, end - start));
        start = end + 2;
    }
    // Text after the last CRLF counts as a line of its own, while a closing CRLF adds no empty
    // one: "a\r\nb" gives two lines, "a\r\n" gives one.
    if (start < content.size()) lines.push_back(content.substr(start));
    return lines;
}

TEST(file_logger, header_and_line_forms_without_verbose) {
    temp_dir_t dir;
    {
        file_logger_t log(dir.file("x.log").c_str(), 0);
        ASSERT_TRUE(log.is_open());
        message("[sys] hello %d", 5);
        verbose("not in the file");
        error("[sys] bad");
    }
    auto lines = log_lines(read_file(dir.file("x.log")));
    // The header, the message and the error make three; the verbose text is left out of the file.
    ASSERT_EQ(lines.size(), 3u);
    using ::testing::MatchesRegex;
    EXPECT_THAT(lines[0], MatchesRegex(R"(\*{8} : log created on : [A-Za-z]+ [A-Za-z]+ [0-9]{2} [0-9]{4} @ [0-9:]{8})"));
    EXPECT_THAT(lines[1], MatchesRegex(R"([0-9:]{8} : \[sys\] hello 5)"));
    EXPECT_THAT(lines[2], MatchesRegex(R"([0-9:]{8} : \[sys\] bad)"));
}

TEST(file_logger, limit_writes_the_passing_line_then_the_notice_then_nothing) {
    temp_dir_t dir;
    {
        file_logger_t log(dir.file("x.log").c_str(), 100);
        message("0123456789");  // 70 + 20 = 90
        // 90 is still under the limit of 100, so the next line is accepted in full even though it
        // takes the count to 110. Only what comes after that is dropped.
        EXPECT_EQ(log.get_written(), 90u);
        message("abcdefghij");  // 110: written, then the notice
        message("dropped");
    }
    std::string content = read_file(dir.file("x.log"));
    EXPECT_NE(content.find("abcdefghij\r\n****** The log file exceeded its limit size, truncated."), std::string::npos);
    EXPECT_EQ(content.find("dropped"), std::string::npos);
    // The notice is the very end of the file, without a CRLF behind it; "truncated." is exactly 10
    // characters.
    EXPECT_EQ(content.substr(content.size() - 10), "truncated.");
}

TEST(file_logger, no_limit_and_no_path) {
    temp_dir_t dir;
    {
        file_logger_t unlimited(dir.file("u.log").c_str(), 0);
        // An empty path opens no file, yet the handler still receives the 200 messages below and
        // has to ignore them.
        file_logger_t silent("", 0);
        EXPECT_FALSE(silent.is_open());
        for (int i = 0; i < 200; ++i) message("line %d", i);
    }
    // One header line plus 200 messages.
    EXPECT_EQ(log_lines(read_file(dir.file("u.log"))).size(), 201u);
}

TEST(file_logger, a_file_that_cannot_be_created_is_ignored) {
    file_logger_t log("/nonexistent-folder/x.log", 0);
    EXPECT_FALSE(log.is_open());
    message("nothing happens");
}

// Only the last path component is searched for an extension, so the dot in "game.v2" stays. A
// leading dot belongs to the name: ".hidden" becomes ".hidden.crash", while "fernwold.bin" loses
// ".bin" first.
TEST(crash_log, default_path_works_on_the_base_name) {
    struct case_t {
        const char *program;
        const char *crash;
    } cases[] = {
        {"/opt/game/fernwold", "/opt/game/fernwold.crash"},
        {"/opt/game.v2/fernwold", "/opt/game.v2/fernwold.crash"},
        {"/opt/game/fernwold.bin", "/opt/game/fernwold.crash"},
        {"/opt/game/.hidden", "/opt/game/.hidden.crash"},
        {"fernwold", "fernwold.crash"},
    };
    for (const auto &c : cases) {
        char out[256];
        ASSERT_TRUE(dumper_default_path(c.program, out, sizeof out));
        EXPECT_STREQ(out, c.crash);
    }
    // Eight bytes cannot hold the path, and the call must report failure instead of handing back a
    // shortened name.
    char small[8];
    EXPECT_FALSE(dumper_default_path("/opt/game/fernwold", small, sizeof small));
}

// Body of the death tests, run in the child process. The sinks are allocated and never deleted, so
// they are still registered when V_ABORT ends the process. Both dumper calls have to come before
// the abort, or the report would not go to the given path.
[[noreturn]] void die_logged(const std::string &log_path, const std::string &crash_path) {
    static file_logger_t *log = new file_logger_t(log_path.c_str(), 0);
    static message_stdio_t *out = new message_stdio_t;
    (void)log;
    (void)out;
    dumper_init();
    dumper_set_file_name(crash_path.c_str());
    V_ABORT("something broke");
}

int count(const std::string &text, const std::string &what) {
    int n = 0;
    // The search resumes one character after the start of a match, so overlapping matches count
    // too: "aa" occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(abort_death, logs_the_source_position_and_appends_a_crash_report) {
    temp_dir_t dir;
    const std::string log = dir.file("a.log"), crash = dir.file("a.crash");
    EXPECT_DEATH(die_logged(log, crash), R"(\*\*\* ERROR \*\*\* : .*messages_test\.cpp\([0-9]+\): die_logged: something broke)");
    EXPECT_THAT(read_file(log), ::testing::ContainsRegex(R"(messages_test\.cpp\([0-9]+\): die_logged: something broke)"));
    std::string report = read_file(crash);
    // The separator line occurs once per report, so a count of 1 shows that a single abort wrote a
    // single report.
    EXPECT_EQ(count(report, "-----------------------------------------\n"), 1);
    EXPECT_NE(report.find("Crash log created on: "), std::string::npos);
    EXPECT_NE(report.find("Abort: something broke\n"), std::string::npos);
    EXPECT_NE(report.find("\nCall stack:\n"), std::string::npos);

    // A second child dies with the same paths. Two call stacks in the file afterwards prove that
    // the report is appended and the first one kept.
    EXPECT_DEATH(die_logged(log, crash), "something broke");
    EXPECT_EQ(count(read_file(crash), "\nCall stack:\n"), 2);
}

TEST(abort_death, assertion_form) {
    message_stdio_t out;
    temp_dir_t dir;
    dumper_set_file_name(dir.file("b.crash").c_str());
    int two = 2;
    // The message quotes the condition as it stands in the source, so it shows the name "two" and
    // not its value.
    EXPECT_DEATH(V_ASSERT(two == 3), R"(Assertion `two == 3' failed\.)");
}

// Without a log or standard output sink (the game without "-log") an abort still
// says on standard error why the process ends and where the report went.
TEST(abort_death, says_why_on_standard_error_without_any_sink) {
    temp_dir_t dir;
    // The folder "missing" is never created, so opening the second path for writing fails.
    const std::string crash = dir.file("d.crash"), unwritable = dir.file("missing/d.crash");
    auto die = [](const std::string &path) {
        dumper_init();
        dumper_set_file_name(path.c_str());
        V_ABORT("no game data");
    };
    EXPECT_DEATH(die(crash), R"(Abort: no game data - report appended to .*d\.crash)");
    EXPECT_NE(read_file(crash).find("Abort: no game data\n"), std::string::npos);
    // A report that cannot be written must not hide the cause: the reason is still printed,
    // followed by the failure and the path.
    EXPECT_DEATH(die(unwritable), R"(Abort: no game data - no report could be written to .*missing/d\.crash)");
}

TEST(crash_death, a_fault_writes_registers_code_bytes_and_the_stack) {
    temp_dir_t dir;
    const std::string crash = dir.file("c.crash");
    auto fault = [&] {
        // Called inside the lambda, so the dumper is set up in the child only and the test process
        // keeps its own signal handling.
        dumper_init();
        dumper_set_file_name(crash.c_str());
        // Raising the signal needs no bad memory access, and the instruction pointer stays in
        // valid code whose bytes can be dumped.
        raise(SIGSEGV);
    };
    EXPECT_DEATH(fault(), R"(Signal: 11 SIGSEGV - report appended to .*c\.crash)");
    std::string report = read_file(crash);
    EXPECT_NE(report.find("Signal: 11 SIGSEGV"), std::string::npos) << report;
    // The register names tie this test to x86-64, as the signal number 11 above ties it to the
    // platform's numbering.
    EXPECT_NE(report.find("\nRegisters:\nRAX:"), std::string::npos);
    EXPECT_NE(report.find("RIP preamble:"), std::string::npos);
    EXPECT_NE(report.find("RIP bytecode:"), std::string::npos);
    EXPECT_EQ(count(report, "\nCall stack:\n"), 1);
}

}  // namespace
}  // namespace quarn
