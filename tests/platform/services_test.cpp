/*
 * Runs small child programs, loads libraries, and looks up the user's folders, the game's folders
 * and the login name on the real system. A child's output reaches the tests through a collecting
 * object, or through a file when the program is only started. The folder tests set environment
 * variables or build small directory trees first, then compare the paths that come back, including
 * what happens when the buffer is too short.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/modules.h"
#include "platform/process.h"
#include "platform/user_dirs.h"
#include "platform/user_name.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace quarn::platform {
namespace {

// Gathers a child's two streams apart. Output may come in several pieces, so each is appended;
// passing the length keeps zero bytes, which the large-output test consists of.
class collect_t : public process_output_t {
public:
    void on_stdout(const char *d, size_t n) override { out.append(d, n); }
    void on_stderr(const char *d, size_t n) override { err.append(d, n); }
    std::string out, err;
};

TEST(platform_process, arguments_are_passed_apart_and_never_through_a_shell) {
    // After the script, "sh" becomes $0 and the last two words become $1 and $2. printf repeats
    // its format for each, so "a b" stays one argument, and "$HOME" comes out unexpanded because
    // no shell handled the list on its way to the child.
    const char *argv[] = {"/bin/sh", "-c", "printf '%s|' \"$@\"; echo e >&2; exit 3", "sh", "a b", "$HOME", nullptr};
    collect_t c;
    int code = 0;
    ASSERT_TRUE(process_run(argv, &c, &code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(c.out, "a b|$HOME|");
    EXPECT_EQ(c.err, "e\n");
}

TEST(platform_process, silent_missing_and_large_output) {
    collect_t c;
    int code = 99;
    // The name has no slash, so it is looked up on the search path.
    const char *silent[] = {"true", nullptr};
    ASSERT_TRUE(process_run(silent, &c, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(c.out.empty() && c.err.empty());

    const char *missing[] = {"/nonexistent/program", nullptr};
    // A program that can not be started leaves the exit code untouched: the 99 set here must
    // survive the call.
    code = 99;
    EXPECT_FALSE(process_run(missing, &c, &code));
    EXPECT_EQ(code, 99);

    // A megabyte on each stream: reading both while the child runs keeps it from
    // blocking on a full pipe.
    const char *big[] = {"/bin/sh", "-c", "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2", nullptr};
    collect_t b;
    ASSERT_TRUE(process_run(big, &b, &code));
    EXPECT_EQ(b.out.size(), 1048576u);
    EXPECT_EQ(b.err.size(), 1048576u);
}

TEST(platform_process, started_programs_run_in_their_folder_and_may_be_waited_for) {
    test::temp_dir_t dir;
    const std::string out = dir.file("out.txt");
    // The output file's path is the script's $0, so both redirections write there whatever folder
    // the child runs in. The arguments after it become "$@".
    const char *argv[] = {"/bin/sh", "-c", "pwd > \"$0\"; printf '%s|' \"$@\" >> \"$0\"; exit 4", out.c_str(),
                          "a b", "$HOME", nullptr};
    int code = 0;
    ASSERT_TRUE(process_start(argv, dir.path().c_str(), true, &code));
    EXPECT_EQ(code, 4);
    // Reading the file at once is sound because the start above waited for the child to end. The
    // first line is the folder it ran in, followed by the arguments.
    EXPECT_EQ(test::read_file(out), dir.path() + "\na b|$HOME|");

    // The shell itself exists; the missing working folder alone makes the start fail. The next
    // case shows that a missing program is reported even when nobody waits for it.
    EXPECT_FALSE(process_start(argv, dir.file("missing").c_str(), true, &code));
    const char *missing[] = {"/nonexistent/program", nullptr};
    EXPECT_FALSE(process_start(missing, nullptr, false, &code));
    EXPECT_FALSE(process_start(nullptr, nullptr, false, &code));
    // Not waited for: it returns while the program still runs.
    const char *quick[] = {"true", nullptr};
    EXPECT_TRUE(process_start(quick, nullptr, false, nullptr));
}

TEST(platform_process, only_web_addresses_are_opened) {
    EXPECT_FALSE(process_open_url("file:///etc/passwd"));
    EXPECT_FALSE(process_open_url("-h"));
    EXPECT_FALSE(process_open_url(nullptr));
}

TEST(platform_modules, main_program_and_missing_libraries) {
    module_t main = module_main();
    ASSERT_NE(main, nullptr);
    // Asking again gives the same handle, and the close further down does not change it.
    EXPECT_EQ(main, module_main());
    EXPECT_EQ(module_open("/nonexistent/lib.so"), nullptr);
    EXPECT_NE(std::string(module_error()), "");
    module_t libc = module_open("libc.so.6");
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(module_symbol(libc, "strlen"), nullptr);
    EXPECT_EQ(module_symbol(libc, "no_such_symbol_here"), nullptr);
    module_close(libc);
    module_close(main);  // never closed
    EXPECT_EQ(module_main(), main);
}

TEST(platform_user_dirs, documents_from_the_environment) {
    // The guards come before the first change to the variables they name.
    test::env_guard_t home("HOME"), xdg("XDG_DOCUMENTS_DIR"), tmp("TMPDIR");
    test::temp_dir_t dir;
    char out[4096];
    unsetenv("XDG_DOCUMENTS_DIR");
    // The slash at the end must not be doubled: the result is the folder followed by "/Documents".
    setenv("HOME", (dir.path() + "/").c_str(), 1);
    ASSERT_TRUE(user_documents_dir(out, sizeof out));
    EXPECT_EQ(std::string(out), dir.path() + "/Documents");
    // This variable wins over HOME, and its trailing slash is dropped. The result needs 11 bytes
    // with its terminator, so the 4-byte buffer below is refused.
    setenv("XDG_DOCUMENTS_DIR", "/docs/here/", 1);
    ASSERT_TRUE(user_documents_dir(out, sizeof out));
    EXPECT_STREQ(out, "/docs/here");
    char small[4];
    EXPECT_FALSE(user_documents_dir(small, sizeof small));
    unsetenv("TMPDIR");
    ASSERT_TRUE(user_temp_dir(out, sizeof out));
    EXPECT_STREQ(out, "/tmp");
    ASSERT_TRUE(program_dir(out, sizeof out));
    EXPECT_EQ(out[0], '/');
}

// A build tree keeps the whole game in the programs' folder; an installed game is told
// by <prefix>/share/fernwold beside its bin/ (a lib/fernwold alone is not enough), and
// is found again, as real paths, once the prefix has moved.
TEST(platform_user_dirs, the_game_folders_of_a_build_tree_and_of_an_installed_game) {
    namespace fs = std::filesystem;
    test::temp_dir_t dir;
    for (const char *folder : {"flat/lib", "prefix/bin", "prefix/lib/fernwold/lib", "prefix/share/fernwold", "half/bin",
                               "half/lib/fernwold"})
        fs::create_directories(dir.file(folder));
    // The tree is built under one name and moved before any lookup, so an answer that relied on
    // the old prefix would not match.
    fs::rename(dir.file("prefix"), dir.file("moved"));
    const std::string moved = fs::canonical(dir.file("moved")).string();
    // "flat" has no share/fernwold beside it and "half" has only lib/fernwold, so both fall back
    // to the programs' folder itself, without a trailing slash. Only "moved" counts as installed,
    // and there data and libraries part ways.
    const struct {
        std::string programs, data, libraries;
    } cases[] = {
        {dir.file("flat"), dir.file("flat"), dir.file("flat")},
        {dir.file("flat/"), dir.file("flat"), dir.file("flat")},
        {dir.file("half/bin"), dir.file("half/bin"), dir.file("half/bin")},
        {dir.file("moved/bin"), moved + "/share/fernwold", moved + "/lib/fernwold"},
        {dir.file("moved/bin/"), moved + "/share/fernwold", moved + "/lib/fernwold"},
    };
    for (const auto &c : cases) {
        char data[4096], libraries[4096];
        ASSERT_TRUE(game_data_dir(c.programs.c_str(), data, sizeof data)) << c.programs;
        ASSERT_TRUE(game_library_dir(c.programs.c_str(), libraries, sizeof libraries)) << c.programs;
        EXPECT_EQ(std::string(data), c.data) << c.programs;
        EXPECT_EQ(std::string(libraries), c.libraries) << c.programs;
    }
    char small[8];
    EXPECT_FALSE(game_data_dir(dir.file("moved/bin").c_str(), small, sizeof small));
    EXPECT_FALSE(game_library_dir(dir.file("flat").c_str(), small, sizeof small));
    EXPECT_FALSE(game_data_dir("", small, sizeof small));
}

// The effective user's login name, as the user database has it; a buffer too small
// for it gets nothing.
TEST(platform_user, the_name_is_the_effective_users_login_name) {
    const passwd *entry = getpwuid(geteuid());
    // A user without an entry in the database is expected to give an empty name, with the call
    // still succeeding.
    const std::string expected = entry && entry->pw_name ? entry->pw_name : "";
    // The old text shows that the call really writes its result, even when that is an empty name.
    char name[257] = "left over";
    ASSERT_TRUE(user_name(name, sizeof name));
    EXPECT_EQ(std::string(name), expected);
    if (!expected.empty()) {
        char small[257];
        // A name of 5 letters needs 6 bytes, and here it gets 5. The call must fail and still
        // leave an empty string in the buffer, which starts out uninitialized.
        EXPECT_FALSE(user_name(small, expected.size()));  // no room for the terminator
        EXPECT_STREQ(small, "");
    }
    EXPECT_FALSE(user_name(name, 0));
}

}  // namespace
}  // namespace quarn::platform
