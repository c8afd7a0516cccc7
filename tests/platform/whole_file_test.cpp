#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/whole_file.h"
#include "support/file_size_limit.h"
#include "support/next_temp_files.h"
#include "support/temp_dir.h"

namespace quarn::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(whole_file, temporary_names_are_each_writes_own_and_tell_their_process) {
    char a[256], b[256];
    ASSERT_TRUE(file_temp_path("/x/scores.unit", a, sizeof a));
    ASSERT_TRUE(file_temp_path("/x/scores.unit", b, sizeof b));
    EXPECT_NE(std::string(a), std::string(b));
    const std::string mine = "scores.unit." + std::to_string(getpid()) + ".";
    EXPECT_EQ(std::string(a).rfind("/x/" + mine, 0), 0u) << a;
    EXPECT_EQ(std::string(b), "/x/" + mine + std::to_string(file_temp_count()) + ".tmp");
    EXPECT_FALSE(file_temp_path("/x/scores.unit", a, 20)) << "does not fit";

    // Another process's names are its own: a child's first name differs from ours.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        char theirs[256];
        const bool ok = file_temp_path("/x/scores.unit", theirs, sizeof theirs);
        const ssize_t n = write(pipe_fds[1], theirs, ok ? strlen(theirs) : 0);
        _exit(ok && n > 0 ? 0 : 1);
    }
    close(pipe_fds[1]);
    char theirs[256] = {};
    const ssize_t n = read(pipe_fds[0], theirs, sizeof theirs - 1);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(theirs).find(mine), std::string::npos) << theirs;
}

TEST(whole_file, a_temporary_file_is_stale_once_its_process_is_gone) {
    const std::string gone = std::to_string(test::ended_pid()), alive = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    const struct {
        const char *name;
        std::string temp;
        bool stale;
    } cases[] = {
        {"of a process that ended", "config.cfg." + gone + ".3.tmp", true},
        {"of this process, which writes none while it asks", "config.cfg." + own + ".1.tmp", true},
        {"the one name every writer once used", "config.cfg.tmp", true},
        {"of a process alive", "config.cfg." + alive + ".7.tmp", false},
        {"of another file", "config.cfg2." + gone + ".1.tmp", false},
        {"the file itself", "config.cfg", false},
        {"no count", "config.cfg." + gone + ".tmp", false},
        {"letters for a count", "config.cfg." + gone + ".x.tmp", false},
        {"another ending", "config.cfg." + gone + ".1.tmpx", false},
        {"a process id beyond any", "config.cfg.99999999999999999999.1.tmp", false},
    };
    for (const auto &c : cases) EXPECT_EQ(file_temp_is_stale("config.cfg", c.temp.c_str()), c.stale) << c.name;

    test::temp_dir_t dir;
    for (const auto &c : cases) test::write_file(dir.file(c.temp), "x");
    fs::create_directory(dir.file("config.cfg." + gone + ".9.tmp"));  // a folder is no one's file
    std::vector<std::string> found;
    struct collect_t : stale_temp_visitor_t {
        std::vector<std::string> *found;
        void on_stale(const char *temp) override { found->push_back(temp); }
    } collect;
    collect.found = &found;
    ASSERT_TRUE(file_stale_temps(dir.file("config.cfg").c_str(), collect));
    std::vector<std::string> expected;
    for (const auto &c : cases)
        if (c.stale) expected.push_back(dir.file(c.temp));
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(file_remove_stale_temps(dir.file("config.cfg").c_str()), expected.size());
    for (const auto &c : cases) EXPECT_EQ(fs::exists(dir.file(c.temp)), !c.stale) << c.name;
}

TEST(whole_file, a_whole_write_replaces_the_file_keeping_its_permissions_and_links) {
    test::temp_dir_t dir;
    const std::string file = dir.file("config.cfg");
    ASSERT_TRUE(file_write_whole(file.c_str(), "made", 4));
    EXPECT_EQ(test::read_file(file), "made");
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(file_write_whole(file.c_str(), "second", 6));
    EXPECT_EQ(test::read_file(file), "second");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "who may read it does not change with a write";

    // Through a link the file it leads to is written; the link stays.
    fs::create_directory(dir.file("real"));
    test::write_file(dir.file("real/config.cfg"), "old");
    fs::create_symlink(dir.file("real/config.cfg"), dir.file("link.cfg"));
    ASSERT_TRUE(file_write_whole(dir.file("link.cfg").c_str(), "new", 3));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.cfg")));
    EXPECT_EQ(test::read_file(dir.file("real/config.cfg")), "new");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"config.cfg", "link.cfg", "real"}));
    EXPECT_EQ(names_in(dir.file("real")), (std::vector<std::string>{"config.cfg"}));
}

TEST(whole_file, a_write_that_fails_keeps_the_old_file_byte_for_byte_and_leaves_no_temporary_file) {
    test::temp_dir_t dir;
    const std::string file = dir.file("config.cfg");
    const std::string old(3848, 'o'), longer(6000, 'n');
    enum way_t { SIZE_LIMIT, TEMP_BLOCKED, FOLDER_IN_PLACE };
    const struct {
        const char *name;
        way_t way;
        int error;
    } cases[] = {
        {"a write past the file size limit", SIZE_LIMIT, EFBIG},
        {"a folder in the temporary file's place", TEMP_BLOCKED, EEXIST},
        {"a folder in the file's place", FOLDER_IN_PLACE, EISDIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.way == FOLDER_IN_PLACE) fs::create_directory(file);
        else test::write_file(file, old);
        int error = 0;
        bool written = true;
        if (c.way == SIZE_LIMIT) {
            test::file_size_limit_t limit(4096);
            ASSERT_TRUE(limit.in_force());
            written = file_write_whole(file.c_str(), longer.data(), longer.size(), &error);
        } else {
            test::blocked_temp_files_t blocked(file, c.way == TEMP_BLOCKED ? 8 : 0);
            written = file_write_whole(file.c_str(), longer.data(), longer.size(), &error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, c.error) << strerror(error);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.cfg"});
        if (c.way == FOLDER_IN_PLACE) fs::remove(file);
        else EXPECT_EQ(test::read_file(file), old);
    }
}

TEST(whole_file, a_new_file_is_placed_under_its_name_only_where_nothing_is) {
    test::temp_dir_t dir;
    test::write_file(dir.file("picture.tmp"), "mine");
    test::write_file(dir.file("taken.png"), "theirs");
    EXPECT_FALSE(file_place_new(dir.file("picture.tmp").c_str(), dir.file("taken.png").c_str()));
    EXPECT_EQ(file_last_error(), EEXIST);
    EXPECT_EQ(test::read_file(dir.file("taken.png")), "theirs");
    EXPECT_EQ(test::read_file(dir.file("picture.tmp")), "mine");
    ASSERT_TRUE(file_place_new(dir.file("picture.tmp").c_str(), dir.file("free.png").c_str()));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"free.png", "taken.png"}));
    EXPECT_EQ(test::read_file(dir.file("free.png")), "mine");
}

TEST(whole_file, a_trial_write_changes_nothing_and_fails_as_the_write_would) {
    test::temp_dir_t dir;
    const std::string file = dir.file("registry");
    test::write_file(file, "kept");
    int error = 0;
    EXPECT_TRUE(file_try_write(file.c_str(), 10000, &error));
    {
        test::file_size_limit_t limit(4096);
        ASSERT_TRUE(limit.in_force());
        EXPECT_FALSE(file_try_write(file.c_str(), 10000, &error));
        EXPECT_EQ(error, EFBIG);
    }
    EXPECT_FALSE(file_try_write(dir.file("no/such/folder/registry").c_str(), 1, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(test::read_file(file), "kept");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"registry"});
}

// Whether another process could take the folder's lock now (it tries, never waits).
bool another_process_could_lock(const std::string &folder) {
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(whole_file, a_folder_lock_keeps_other_programs_out_until_it_goes) {
    test::temp_dir_t dir;
    EXPECT_TRUE(another_process_could_lock(dir.path()));
    {
        file_lock_t lock(dir.path().c_str(), file_lock_t::LOCK_FOLDER);
        ASSERT_TRUE(lock.held());
        EXPECT_FALSE(another_process_could_lock(dir.path()));
    }
    EXPECT_TRUE(another_process_could_lock(dir.path()));
    file_lock_t nowhere(dir.file("nowhere").c_str(), file_lock_t::LOCK_FOLDER);
    EXPECT_FALSE(nowhere.held());
    EXPECT_EQ(nowhere.error(), ENOENT);
}

}  // namespace
}  // namespace quarn::platform
