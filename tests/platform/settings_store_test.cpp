/*
 * Drives the settings store through its public calls and then compares the text file it leaves on
 * disk, so the line format is tested as strictly as the values. The fixture points XDG_CONFIG_HOME
 * at a temporary folder and gathers warnings in one file-wide vector, which it clears before each
 * test. Tests write values, read them back, and check the file, the folder's contents and the
 * warnings. Later ones make writes fail through a replaced rename, a file size limit, a held lock
 * or a blocked folder, and the last runs several writers at once.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/settings_store.h"
#include "support/env_guard.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace quarn::platform {
namespace {

constexpr const char *KEY = "Software\\TZK Software\\Fernwold";

// Lives outside the fixture because the sink is a plain function with no argument to carry a test
// object.
std::vector<std::string> warnings;
void collect(const char *text) { warnings.push_back(text); }

// Each test gets a store of its own below a temporary config folder, and sees the
// store's warnings.
class settings_store : public ::testing::Test {
protected:
    // The guards are built before the body runs, so they meet both variables as they were before
    // setenv changes them.
    settings_store() : m_xdg("XDG_CONFIG_HOME"), m_home("HOME") {
        // The folder is given with a trailing slash while store_file() has a single one, so the
        // path comparison also shows that no doubled slash gets in.
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config/").c_str(), 1);
        warnings.clear();
        settings_store_set_warning_sink(collect);
    }
    ~settings_store() override { settings_store_set_warning_sink(nullptr); }

    std::string store_file() const { return dir.path() + "/config/fernwold/registry"; }
    std::string text() const { return test::read_file(store_file()); }

    // Declared before the guards: the constructor body needs its path, and members are destroyed
    // in reverse order, so the folder outlives both guards.
    test::temp_dir_t dir;

private:
    test::env_guard_t m_xdg, m_home;
};

std::string read_string(const char *key, const char *name, size_t size = 4096) {
    // Filled with a non-zero byte, so the string ends where it should only if the store wrote the
    // terminator itself.
    std::vector<char> out(size, '?');
    return settings_read_string(key, name, out.data(), out.size()) ? std::string(out.data()) : "<none>";
}

TEST_F(settings_store, the_file_lies_in_the_config_folder_and_falls_back_to_home) {
    char path[4096];
    ASSERT_TRUE(settings_store_path(path, sizeof path));
    EXPECT_EQ(path, store_file());
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/hunter", 1);
    ASSERT_TRUE(settings_store_path(path, sizeof path));
    EXPECT_STREQ(path, "/home/hunter/.config/fernwold/registry");
    // A relative XDG_CONFIG_HOME counts as unset, so the path still comes from HOME.
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    ASSERT_TRUE(settings_store_path(path, sizeof path));
    EXPECT_STREQ(path, "/home/hunter/.config/fernwold/registry");
    char small[8];
    EXPECT_FALSE(settings_store_path(small, sizeof small));
    // With neither variable there is no path at all: asking for it fails, and a write fails too
    // and leaves a warning.
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(settings_store_path(path, sizeof path));
    EXPECT_FALSE(settings_write_number(KEY, "LogLimit", 1));
    EXPECT_FALSE(warnings.empty());
}

TEST_F(settings_store, values_round_trip_in_their_documented_lines) {
    // Holds what the line format must cope with. Backslash, newline and carriage return are stored
    // as two-character escapes, while the UTF-8 bytes and the " = " go in unchanged. That the text
    // reads back shows a separator inside a value does no harm.
    const std::string odd = "C:\\Games\\Fernwold\nsecond line\r, \xC3\xBC and = signs";
    // The largest number 32 bits hold; the malformed-line test uses the next one up, 4294967296,
    // which is turned down.
    ASSERT_TRUE(settings_write_number(KEY, "LogLimit", 4294967295u));
    ASSERT_TRUE(settings_write_string(KEY, "InstallPath", odd.c_str()));
    ASSERT_TRUE(settings_write_string("Software\\Other", "Empty", ""));
    EXPECT_EQ(text(),
              "Software\\TZK Software\\Fernwold\\LogLimit = number:4294967295\n"
              "Software\\TZK Software\\Fernwold\\InstallPath = string:C:\\\\Games\\\\Fernwold\\nsecond line\\r, "
              "\xC3\xBC and = signs\n"
              "Software\\Other\\Empty = string:\n");

    uint32_t n = 7;
    EXPECT_TRUE(settings_read_number(KEY, "LogLimit", &n));
    EXPECT_EQ(n, 4294967295u);
    EXPECT_EQ(read_string(KEY, "InstallPath"), odd);
    EXPECT_EQ(read_string("Software\\Other", "Empty"), "");
    EXPECT_EQ(settings_value_type(KEY, "LogLimit"), SETTINGS_NUMBER);
    EXPECT_EQ(settings_value_type(KEY, "InstallPath"), SETTINGS_STRING);
    EXPECT_EQ(settings_value_type(KEY, "Missing"), SETTINGS_ABSENT);

    // A value of the other type does not read, and the target stays as it was.
    n = 7;
    EXPECT_FALSE(settings_read_number(KEY, "InstallPath", &n));
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(read_string(KEY, "LogLimit"), "<none>");

    // Rewriting a value keeps its place; a new value of a known key joins its key.
    ASSERT_TRUE(settings_write_number(KEY, "LogLimit", 0));
    ASSERT_TRUE(settings_write_number(KEY, "SuppressSetup", 1));
    EXPECT_EQ(text(),
              "Software\\TZK Software\\Fernwold\\LogLimit = number:0\n"
              "Software\\TZK Software\\Fernwold\\InstallPath = string:C:\\\\Games\\\\Fernwold\\nsecond line\\r, "
              "\xC3\xBC and = signs\n"
              "Software\\TZK Software\\Fernwold\\SuppressSetup = number:1\n"
              "Software\\Other\\Empty = string:\n");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(settings_store, keys_and_names_compare_without_regard_to_case) {
    ASSERT_TRUE(settings_write_number(KEY, "SaveMeasure", 5));
    uint32_t n = 0;
    EXPECT_TRUE(settings_read_number("SOFTWARE\\tzk software\\FERNWOLD", "savemeasure", &n));
    EXPECT_EQ(n, 5u);
    // Writing in another case replaces the value and keeps the spelling it had.
    ASSERT_TRUE(settings_write_number("software\\tzk software\\fernwold", "SAVEMEASURE", 6));
    EXPECT_EQ(text(), "Software\\TZK Software\\Fernwold\\SaveMeasure = number:6\n");
    EXPECT_TRUE(settings_delete_value("SoftWare\\TZK SOFTWARE\\Fernwold", "saveMEASURE"));
    EXPECT_EQ(text(), "");
}

TEST_F(settings_store, a_key_exists_while_a_value_lies_below_it) {
    EXPECT_FALSE(settings_key_exists("Software"));
    ASSERT_TRUE(settings_write_string(KEY, "InstallPath", "/games/fernwold/"));
    // A key has no line of its own: it exists because a value's path runs through it. Case does
    // not matter, and one trailing backslash is accepted when asking, though a write refuses it.
    for (const char *k : {"Software", "software\\", "Software\\TZK Software", KEY})
        EXPECT_TRUE(settings_key_exists(k)) << k;
    // Matching goes by whole path parts, so "Soft" is not found in "Software". The full path of a
    // value is not a key either, nor is an empty path or a lone backslash.
    for (const char *k : {"Soft", "Software\\TZK", "Software\\TZK Software\\Fernwold\\InstallPath", "", "\\"})
        EXPECT_FALSE(settings_key_exists(k)) << k;
    ASSERT_TRUE(settings_delete_value(KEY, "InstallPath"));
    EXPECT_FALSE(settings_key_exists("Software"));
    // Deleting reports that the value is absent afterwards, not that something was removed, so a
    // repeat succeeds.
    EXPECT_TRUE(settings_delete_value(KEY, "InstallPath"));  // already gone
}

TEST_F(settings_store, a_missing_file_holds_nothing_and_the_first_write_makes_its_folders) {
    uint32_t n = 3;
    EXPECT_FALSE(settings_read_number(KEY, "LogLimit", &n));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(read_string(KEY, "InstallPath"), "<none>");
    EXPECT_FALSE(settings_key_exists(KEY));
    // Nothing has made the config folder yet, so this write has to create both it and the store's
    // own folder.
    ASSERT_TRUE(settings_write_number(KEY, "LogLimit", 300000));
    EXPECT_EQ(text(), "Software\\TZK Software\\Fernwold\\LogLimit = number:300000\n");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(settings_store, texts_read_only_when_they_fit_with_their_terminator) {
    // With the terminator, 511 characters fill a 512-byte buffer exactly and 512 characters need
    // 513. A text that does not fit is refused, not cut short, and the buffer keeps its old
    // content.
    const std::string fits(511, 'p'), too_long(512, 'p');
    ASSERT_TRUE(settings_write_string(KEY, "Fits", fits.c_str()));
    ASSERT_TRUE(settings_write_string(KEY, "TooLong", too_long.c_str()));
    EXPECT_EQ(read_string(KEY, "Fits", 512), fits);
    char out[512] = "untouched";
    EXPECT_FALSE(settings_read_string(KEY, "TooLong", out, sizeof out));
    EXPECT_STREQ(out, "untouched");
}

TEST_F(settings_store, names_that_would_not_read_back_are_refused) {
    ASSERT_TRUE(settings_write_number(KEY, "Kept", 1));
    const std::string before = text();
    // Key and name are joined by a backslash and end at " = ", so each entry here would read back
    // as something else or is missing. "Back\slash" would become the value "slash" under a longer
    // key, "Key = x" would be cut after "Key", and a newline would split the line in two.
    const struct {
        const char *key, *name;
    } bad[] = {
        {"", "Name"},        {KEY, ""},           {"\\Software", "Name"}, {"Software\\", "Name"},
        {"A\\\\B", "Name"},  {KEY, "Back\\slash"}, {KEY, "New\nline"},    {"Key = x", "Name"},
        {KEY, "Name ="},     {nullptr, "Name"},   {KEY, nullptr},
    };
    for (const auto &b : bad) {
        EXPECT_FALSE(settings_write_number(b.key, b.name, 2)) << (b.key ? b.key : "null") << " / " << (b.name ? b.name : "null");
        EXPECT_FALSE(settings_write_string(b.key, b.name, "x"));
    }
    EXPECT_FALSE(settings_write_string(KEY, "Kept", nullptr));
    EXPECT_EQ(text(), before);
}

TEST_F(settings_store, malformed_lines_are_skipped_with_a_warning_and_kept) {
    const std::string file =
        "# written by hand\n"
        "Software\\TZK Software\\Fernwold\\LogLimit = number:12\n"
        "no separator here\n"
        "NoKey = number:1\n"
        "Software\\A\\Big = number:4294967296\n"
        "Software\\A\\Negative = number:-1\n"
        "Software\\A\\Type = dword:1\n"
        "Software\\A\\Escape = string:\\t\n"
        "\n"
        "Software\\TZK Software\\Fernwold\\InstallPath = string:/games/\r\n";
    ASSERT_TRUE(test::write_file(store_file(), file));
    uint32_t n = 0;
    EXPECT_TRUE(settings_read_number(KEY, "LogLimit", &n));
    EXPECT_EQ(n, 12u);
    ASSERT_EQ(warnings.size(), 6u);
    EXPECT_NE(warnings[0].find("fernwold/registry:3: malformed line skipped"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[5].find("registry:8:"), std::string::npos) << warnings[5];
    EXPECT_EQ(read_string(KEY, "InstallPath"), "/games/");  // a CR LF line end is a line end
    // A number too large is treated as absent; it is neither clamped nor wrapped to 0.
    EXPECT_EQ(settings_value_type("Software\\A", "Big"), SETTINGS_ABSENT);

    // A write keeps every line it does not change, the malformed ones too.
    ASSERT_TRUE(settings_write_number(KEY, "LogLimit", 13));
    // Only the digits of the second line may differ. The comment, the blank line and the CR LF
    // ending of the last line must survive byte for byte.
    std::string expected = file;
    expected.replace(expected.find("number:12"), 9, "number:13");
    EXPECT_EQ(text(), expected);
}

// A write takes the store's place by the one lasting move of files (synced before and
// after): when that move fails, the store keeps its old text, no temporary file is
// left beside it, and the writer hears of it.
TEST_F(settings_store, a_write_whose_move_fails_keeps_the_old_store) {
    ASSERT_TRUE(settings_write_number(KEY, "LogLimit", 1));
    const std::string before = text();
    // Static so that the lambda can reach it without a capture; a lambda that captures does not
    // convert to a plain function pointer.
    static std::string moved_to;
    moved_to.clear();
    file_set_rename([](const char *, const char *to) {
        moved_to = to;
        return -1;
    });
    // An EXPECT, since a failed ASSERT would leave the test before the next line and the failing
    // move would stay installed for later tests.
    EXPECT_FALSE(settings_write_number(KEY, "LogLimit", 2));
    file_set_rename(nullptr);
    EXPECT_EQ(moved_to, store_file());
    EXPECT_EQ(text(), before);
    uint32_t n = 0;
    EXPECT_TRUE(settings_read_number(KEY, "LogLimit", &n));
    EXPECT_EQ(n, 1u);
    std::vector<std::string> beside;
    for (const auto &e : std::filesystem::directory_iterator(dir.path() + "/config/fernwold"))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    // The lock file stays in the folder between writes, so it belongs in the list; a leftover
    // temporary file would show up as a third name.
    EXPECT_EQ(beside, (std::vector<std::string>{"registry", "registry.lock"}));
    EXPECT_EQ(warnings.size(), 1u);
}

// Whether a write would be taken is tried beside the store, which stays as it is; a
// write refused tells the system's reason, as the trial does.
TEST_F(settings_store, a_trial_and_a_failed_write_tell_the_systems_reason) {
    ASSERT_TRUE(settings_write_string(KEY, "SaveMeasure", "beef0001"));
    const std::string before = text();
    int error = -1;
    EXPECT_TRUE(settings_store_can_write(&error));
    {
        // The stored line is far longer than 16 bytes, so the trial and the write both hit the
        // limit. The limit ends with this block, before the later write that must succeed.
        test::file_size_limit_t limit(16);
        ASSERT_TRUE(limit.in_force());
        EXPECT_FALSE(settings_store_can_write(&error));
        EXPECT_EQ(error, EFBIG);
        EXPECT_FALSE(settings_write_string(KEY, "SaveMeasure", "beef0002"));
        EXPECT_EQ(settings_store_last_error(), EFBIG);
    }
    EXPECT_EQ(text(), before);
    std::vector<std::string> beside;
    for (const auto &e : std::filesystem::directory_iterator(dir.path() + "/config/fernwold"))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"registry", "registry.lock"}));

    // Another program that holds the store's lock and never lets it go (stopped in the
    // middle of its write): the wait ends, and the write and the trial fail with why.
    {
        // A flock belongs to the open file, not to the process, so this second descriptor shuts
        // the store out just as another program would. The lock file already exists from the
        // writes above.
        const int held = open((store_file() + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        EXPECT_FALSE(settings_write_string(KEY, "SaveMeasure", "beef0003"));
        EXPECT_EQ(settings_store_last_error(), EWOULDBLOCK);
        EXPECT_FALSE(settings_store_can_write(&error));
        EXPECT_EQ(error, EWOULDBLOCK);
        // Searched for rather than taken by index, because the earlier failures in this test may
        // have added warnings of their own.
        EXPECT_NE(std::find_if(warnings.begin(), warnings.end(),
                               [](const std::string &w) { return w.find("another program has held its lock") != std::string::npos; }),
                  warnings.end());
        // Closing the only descriptor of this open file drops the lock, which lets the "beef0004"
        // write below go through.
        close(held);
    }
    EXPECT_EQ(text(), before);
    EXPECT_TRUE(settings_write_string(KEY, "SaveMeasure", "beef0004"));

    // A file where the store's folder belongs.
    test::write_file(dir.path() + "/blocked", "x");
    // The config folder is now a regular file, so no folder can be made below it. The exact error
    // is left open; what matters is that the trial and the write report the same one.
    setenv("XDG_CONFIG_HOME", (dir.path() + "/blocked").c_str(), 1);
    EXPECT_FALSE(settings_store_can_write(&error));
    EXPECT_NE(error, 0);
    EXPECT_FALSE(settings_write_number(KEY, "LogLimit", 1));
    EXPECT_EQ(settings_store_last_error(), error);
}

// Writers re-read the store under its lock, so concurrent writers of different
// values all find theirs afterwards.
TEST_F(settings_store, concurrent_writers_lose_no_value) {
    constexpr int WRITERS = 4, VALUES = 25;
    std::vector<std::thread> threads;
    for (int w = 0; w < WRITERS; ++w) {
        // Each thread uses names of its own, from w0_0 to w3_24, so 100 values must be there at
        // the end. Odd writers store numbers and even ones texts, which mixes both kinds in one
        // file.
        threads.emplace_back([w] {
            for (int i = 0; i < VALUES; ++i) {
                const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                if (w % 2) settings_write_number(KEY, name.c_str(), uint32_t(i));
                else settings_write_string(KEY, name.c_str(), name.c_str());
            }
        });
    }
    for (auto &t : threads) t.join();
    for (int w = 0; w < WRITERS; ++w) {
        for (int i = 0; i < VALUES; ++i) {
            const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            if (w % 2) {
                // 999 lies outside the written range of 0 to 24, so a read that leaves the target
                // alone cannot pass for a value.
                uint32_t n = 999;
                EXPECT_TRUE(settings_read_number(KEY, name.c_str(), &n)) << name;
                EXPECT_EQ(n, uint32_t(i));
            } else {
                EXPECT_EQ(read_string(KEY, name.c_str()), name);
            }
        }
    }
    // Giving up on the lock leaves a warning, so an empty list also shows that no writer ran out
    // of patience.
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace quarn::platform
