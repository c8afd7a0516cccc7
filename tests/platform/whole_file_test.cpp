#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <optional>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/whole_file.h"
#include "support/file_size_limit.h"
#include "support/held_folder_lock.h"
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
        {"a folder in the temporary file's place", TEMP_BLOCKED, EISDIR},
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
        file_lock_t lock(dir.path().c_str(), file_lock_t::LOCK_FOLDER, 0);
        ASSERT_TRUE(lock.held());
        EXPECT_FALSE(another_process_could_lock(dir.path()));
    }
    EXPECT_TRUE(another_process_could_lock(dir.path()));
    file_lock_t nowhere(dir.file("nowhere").c_str(), file_lock_t::LOCK_FOLDER, 0);
    EXPECT_FALSE(nowhere.held());
    EXPECT_FALSE(nowhere.busy());
    EXPECT_EQ(nowhere.error(), ENOENT);
}

// Another process holds the lock of path and sends a byte on ready once it has it; it
// lets go when the test closes release's writing end.
pid_t hold_in_another_process(const std::string &path, int (&ready)[2], int (&release)[2]) {
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(release[1]);
        close(ready[0]);
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "h", 1) != 1) _exit(1);
        char ignored;
        while (read(release[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char held = 0;
    EXPECT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    return child;
}

// A holder that keeps the lock (a program stopped in the middle of its store) keeps a
// waiter out for its wait and no longer: the waiter is told the lock is busy. One that
// lets go within the wait is waited for. Lock files the same.
TEST(whole_file, a_lock_waits_for_its_holder_no_longer_than_it_was_told) {
    test::temp_dir_t dir;
    for (const file_lock_t::kind_t kind : {file_lock_t::LOCK_FOLDER, file_lock_t::LOCK_FILE}) {
        SCOPED_TRACE(kind == file_lock_t::LOCK_FOLDER ? "a folder" : "a lock file");
        const std::string path = kind == file_lock_t::LOCK_FOLDER ? dir.path() : dir.file("registry.lock");
        if (kind == file_lock_t::LOCK_FILE) test::write_file(path, "");
        int ready[2], release[2];
        const pid_t holder = hold_in_another_process(path, ready, release);
        {
            const file_lock_t kept_out(path.c_str(), kind, 50);
            EXPECT_FALSE(kept_out.held());
            EXPECT_TRUE(kept_out.busy());
            EXPECT_EQ(kept_out.error(), EWOULDBLOCK);
        }
        // Let go while the next lock waits, or before it starts: that lock has it.
        std::thread letting_go([&] { close(release[1]); });
        const file_lock_t waited(path.c_str(), kind, 60000);
        letting_go.join();
        EXPECT_TRUE(waited.held());
        int status = 0;
        waitpid(holder, &status, 0);
    }
}

// The locks of one action share one bound: under it, a lock told to wait a minute for
// a holder that keeps it gives up at the bound's end, and one taken after the bound
// has run out asks once and waits no more. A copy of the bound ends when it does, after
// the bound it was copied from is gone (the quit question hands its bound to the
// program's end). With
// no bound alive a lock waits its own time again.
TEST(whole_file, locks_within_one_bound_wait_for_a_holder_once_between_them) {
    test::temp_dir_t dir;
    const test::folder_locked_elsewhere_t holder(dir.path());
    ASSERT_TRUE(holder.held());
    const auto started = std::chrono::steady_clock::now();
    std::optional<lock_wait_bound_t> handed;
    {
        const lock_wait_bound_t bound(300);
        const file_lock_t first(dir.path().c_str(), file_lock_t::LOCK_FOLDER, 60000);
        EXPECT_TRUE(first.busy());
        EXPECT_GE(first.waited_ms(), 150u) << "it waits what is left of the bound";
        const file_lock_t second(dir.path().c_str(), file_lock_t::LOCK_FOLDER, 60000);
        EXPECT_TRUE(second.busy());
        EXPECT_LT(second.waited_ms(), 150u) << "the bound has run out: it asks once";
        handed.emplace(bound);
    }
    const file_lock_t after(dir.path().c_str(), file_lock_t::LOCK_FOLDER, 60000);
    EXPECT_TRUE(after.busy()) << "the copy holds the bound's end";
    EXPECT_LT(after.waited_ms(), 150u);
    handed.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "no lock waited its minute";
    const file_lock_t own(dir.path().c_str(), file_lock_t::LOCK_FOLDER, 200);
    EXPECT_TRUE(own.busy());
    EXPECT_GE(own.waited_ms(), 150u) << "without a bound, its own wait";
}

// The file a whole write puts in place is the old one's as to who owns and reads it;
// a new one takes the user's usual permissions (the umask's), and one made by the
// superuser in a folder of another user's (a game run with sudo over a player's home)
// is that user's, as are the folders it makes there. The superuser's cases run only
// as root.
TEST(whole_file, a_written_file_keeps_its_owner_and_permissions_and_a_new_one_is_the_folders_owners) {
    test::temp_dir_t dir;
    const auto mode_of = [](const std::string &path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    const auto owner_of = [](const std::string &path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return std::pair<uid_t, gid_t>(st.st_uid, st.st_gid);
    };
    for (const mode_t mode : {0600u, 0640u, 0604u, 0664u}) {
        SCOPED_TRACE(mode);
        const std::string file = dir.file("config.cfg");
        test::write_file(file, "old");
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(file_write_whole(file.c_str(), "new", 3));
        EXPECT_EQ(mode_of(file), mode);
        fs::remove(file);
    }
    for (const mode_t mask : {022u, 077u, 002u}) {
        SCOPED_TRACE(mask);
        const mode_t before = umask(mask);
        const std::string file = dir.file("scores.unit");
        const bool written = file_write_whole(file.c_str(), "new", 3);
        ASSERT_TRUE(dir_create(dir.file("screenshots").c_str()));
        umask(before);
        ASSERT_TRUE(written);
        EXPECT_EQ(mode_of(file), 0666u & ~mask);
        EXPECT_EQ(mode_of(dir.file("screenshots")), 0777u & ~mask);
        fs::remove(file);
        fs::remove(dir.file("screenshots"));
    }
    if (geteuid() != 0) GTEST_SKIP() << "giving files away needs the superuser";
    constexpr uid_t PLAYER = 65534;
    const std::string home = dir.file("home");
    ASSERT_TRUE(fs::create_directory(home));
    ASSERT_EQ(chown(home.c_str(), PLAYER, PLAYER), 0);
    const std::string kept = home + "/config.cfg";
    test::write_file(kept, "the player's");
    ASSERT_EQ(chown(kept.c_str(), PLAYER, PLAYER), 0);
    ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
    ASSERT_TRUE(file_write_whole(kept.c_str(), "root's store", 12));
    EXPECT_EQ(owner_of(kept), (std::pair<uid_t, gid_t>(PLAYER, PLAYER)));
    EXPECT_EQ(mode_of(kept), 0600u);
    const std::string made = home + "/scores.unit";
    ASSERT_TRUE(file_write_whole(made.c_str(), "new", 3));
    EXPECT_EQ(owner_of(made), (std::pair<uid_t, gid_t>(PLAYER, PLAYER)));
    ASSERT_TRUE(dir_create((home + "/screenshots").c_str()));
    EXPECT_EQ(owner_of(home + "/screenshots"), (std::pair<uid_t, gid_t>(PLAYER, PLAYER)));
    // The superuser's own folders stay the superuser's.
    ASSERT_TRUE(file_write_whole(dir.file("own.cfg").c_str(), "x", 1));
    EXPECT_EQ(owner_of(dir.file("own.cfg")).first, 0u);
}

// A temporary file is made only where nothing is: a link put at its name (by another
// user, to a file of the writer's) is never written through, and the write fails.
TEST(whole_file, a_temporary_file_is_never_made_through_a_link) {
    test::temp_dir_t dir;
    const std::string file = dir.file("config.cfg"), victim = dir.file("victim");
    test::write_file(file, "old");
    test::write_file(victim, "not the store's");
    const std::string temp = file + ".4242.1.tmp";
    fs::create_symlink(victim, temp);
    native_file_t made;
    int error = 0;
    EXPECT_FALSE(file_create_temp(file.c_str(), temp.c_str(), made, &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(test::read_file(victim), "not the store's");
    EXPECT_EQ(test::read_file(file), "old");
}

}  // namespace
}  // namespace quarn::platform
