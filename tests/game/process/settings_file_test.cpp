// The settings file as the game keeps it while it runs: stored when a screen changed
// a setting, read back first when another program (the player's editor) changed it on
// the disk, and a store the system refuses told with why, the old file whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "game/process/settings_file.h"
#include "kernel/atomic_file.h"
#include "kernel/console/cvars.h"
#include "outside/qrnshared/cvar.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "platform/whole_file.h"
#include "support/file_size_limit.h"
#include "support/held_folder_lock.h"
#include "support/next_temp_files.h"
#include "support/message_capture.h"
#include "support/temp_dir.h"

namespace quarn::test {
namespace {

class settings_file : public ::testing::Test {
protected:
    void SetUp() override {
        fs_startup();
        mount = ufs_mount(FS_DEVICE_DIRECTORY, dir.path().c_str(), "/home", false, 0);
        ASSERT_NE(mount, nullptr);
        for (cvar_t *v : {&invert, &volume, &name}) cvar_register_variable(v);
    }
    void TearDown() override {
        for (cvar_t *v : {&invert, &volume, &name}) cvar_unregister_variable(v);
        ufs_unmount(mount);
        fs_shutdown();
    }

    std::string config() const { return read_file(dir.file("config.cfg")); }
    // The file holds text as the game starts, and the options then switch m_invert on.
    void open_and_change(settings_file_t &settings, const std::string &text) {
        ASSERT_TRUE(write_file(dir.file("config.cfg"), text));
        settings.open();
        settings.remember();
        invert.set("1");
    }

    temp_dir_t dir;  // mounted at "/home"
    fs_device_t *mount = nullptr;
    message_capture_t log;
    cvar_t invert{"m_invert", "0", cvar_t::STORED};
    cvar_t volume{"s_sfx_volume", "0.5", cvar_t::STORED};
    cvar_t name{"g_player_name", "", cvar_t::STORED};
};

// The player edits the file while the game runs (the invert switch and the volume set,
// a comment added) and the game changes the volume on its options screen: at the
// store the player's invert wins, as the game left it as it was, and the game's volume
// wins, the player's comment stays. A store with nothing changed writes nothing.
TEST_F(settings_file, a_file_changed_while_the_game_runs_is_read_back_and_the_players_lines_stay) {
    ASSERT_TRUE(write_file(dir.file("config.cfg"), "# quarn3d variable config data\r\n\r\nuset m_invert \"0\"\r\n"
                                                   "uset s_sfx_volume \"0.5\"\r\n"));
    settings_file_t settings;
    settings.open();
    settings.remember();
    EXPECT_TRUE(settings.store_changes());
    EXPECT_EQ(config(), "# quarn3d variable config data\r\n\r\nuset m_invert \"0\"\r\nuset s_sfx_volume \"0.5\"\r\n")
        << "nothing changed: nothing written";

    volume.set("0.8");  // the options screen
    ASSERT_TRUE(write_file(dir.file("config.cfg"), "# quarn3d variable config data\r\n\r\nuset m_invert \"1\"\r\n"
                                                   "# louder\r\nuset s_sfx_volume \"1\"\r\n"));
    EXPECT_TRUE(settings.store_changes());
    EXPECT_STREQ(invert.get_text(), "1");
    EXPECT_STREQ(volume.get_text(), "0.8");
    const std::string kept = "# quarn3d variable config data\r\n\r\nuset m_invert \"1\"\r\n# louder\r\n"
                             "uset s_sfx_volume \"0.8\"\r\n";
    EXPECT_EQ(config().substr(0, kept.size()), kept);
    EXPECT_NE(config().find("uset g_player_name \"\"\r\n", kept.size()), std::string::npos) << "a setting not there follows";
    EXPECT_TRUE(log.contains("[game] /home/config.cfg was changed while the game ran: m_invert takes its value \"1\"."));
    EXPECT_EQ(settings.write_problem().reason, STORE_REASON_NONE);
}

// A store the system refuses after the start found nothing in its way (a folder where
// the temporary file goes, a file size limit) keeps the old file whole, leaves no
// temporary file and says why; the next store that succeeds stores the change.
TEST_F(settings_file, a_store_that_fails_keeps_the_old_file_and_says_why) {
    namespace fs = std::filesystem;
    const std::string old = "# quarn3d variable config data\r\n\r\nuset m_invert \"0\"\r\n";
    settings_file_t settings;
    open_and_change(settings, old);
    blocked_temp_files_t blocked(dir.file("config.cfg"));
    EXPECT_FALSE(settings.store_changes());
    EXPECT_EQ(settings.write_problem().reason, STORE_REASON_WRITE_FAILED);
    EXPECT_EQ(settings.write_problem().error, EISDIR);
    EXPECT_EQ(std::string(settings.write_problem().where.c_str()), dir.file("config.cfg"));
    EXPECT_EQ(std::string(settings.write_problem().failed_file.c_str()), blocked.first());
    EXPECT_TRUE(log.contains("[game] The settings cannot be stored: " + dir.file("config.cfg") + " could not be written"));
    blocked.clear();
    {
        file_size_limit_t limit(40);
        ASSERT_TRUE(limit.in_force());
        EXPECT_FALSE(settings.store());
    }
    EXPECT_EQ(settings.write_problem().error, EFBIG);
    EXPECT_EQ(config(), old);
    EXPECT_EQ(temp_files_in(dir.path()), std::vector<std::string>());

    EXPECT_TRUE(settings.store_changes());
    EXPECT_EQ(settings.write_problem().reason, STORE_REASON_NONE);
    EXPECT_NE(config().find("uset m_invert \"1\""), std::string::npos);
}

// Another program keeps the home folder's lock (its wait cut short here by a bound):
// the settings stay in memory, kept to store once that program is done, and the log
// says so. The end's store is the last: still refused there, the log says they are
// lost. Once the lock goes, the next store stores them.
TEST_F(settings_file, a_store_another_programs_lock_refuses_is_told_as_stored_once_it_is_done) {
    const std::string old = "# quarn3d variable config data\r\n\r\nuset m_invert \"0\"\r\n";
    settings_file_t settings;
    open_and_change(settings, old);
    const std::string said = "[game] The settings cannot be stored: " + dir.file("config.cfg") +
                             " could not be written (another program kept the lock of " + dir.path() +
                             " while it wrote there) - ";
    {
        const held_folder_lock_t other(dir.path());
        ASSERT_TRUE(other.held());
        const platform::lock_wait_bound_t quick(10);
        EXPECT_FALSE(settings.store_changes());
        EXPECT_TRUE(store_refused_by_lock(settings.write_problem()));
        EXPECT_TRUE(settings.kept_to_store());
        EXPECT_TRUE(log.contains(said + "they are stored once the other program is done."));
        EXPECT_FALSE(settings.store());
        EXPECT_TRUE(log.contains(said + "the changes to the settings are lost."));
    }
    EXPECT_EQ(config(), old);
    EXPECT_EQ(temp_files_in(dir.path()), std::vector<std::string>());
    EXPECT_TRUE(settings.store_changes());
    EXPECT_NE(config().find("uset m_invert \"1\""), std::string::npos);
    EXPECT_FALSE(settings.kept_to_store());
}

// What another program's lock kept out is tried again by a try of the lock that never
// waits: meeting the lock it is busy, and nothing is logged or stored; once that
// program is done it holds the lock for the store (the store's own lock of the folder
// is then the same), which stores the settings once and says so. The player told that
// the lock keeps unstored settings out (keep_to_store) has them kept to store too.
TEST_F(settings_file, what_another_programs_lock_kept_out_is_stored_once_by_a_try_that_never_waits) {
    const std::string old = "# quarn3d variable config data\r\n\r\nuset m_invert \"0\"\r\n";
    settings_file_t settings;
    open_and_change(settings, old);
    std::optional<held_folder_lock_t> other(std::in_place, dir.path());
    ASSERT_TRUE(other->held());
    {
        const platform::lock_wait_bound_t quick(10);
        EXPECT_FALSE(settings.store_changes());
    }
    ASSERT_TRUE(settings.kept_to_store());
    const size_t told = log.entries().size();
    {
        const store_lock_t tried(settings_file_t::PATH, store_lock_t::TRY);
        EXPECT_TRUE(tried.busy());
    }
    EXPECT_EQ(log.entries().size(), told) << "a try that meets the lock tells nothing";
    EXPECT_EQ(config(), old);
    other.reset();
    {
        const store_lock_t tried(settings_file_t::PATH, store_lock_t::TRY);
        ASSERT_FALSE(tried.busy());
        // Another program that comes now finds the lock held for this store.
        EXPECT_FALSE(held_folder_lock_t(dir.path()).held());
        EXPECT_TRUE(settings.store_kept());
    }
    EXPECT_TRUE(log.contains("[game] The settings another program kept out are stored in /home/config.cfg."));
    EXPECT_NE(config().find("uset m_invert \"1\""), std::string::npos);
    EXPECT_FALSE(settings.kept_to_store());
    const size_t stored = log.entries().size();
    EXPECT_TRUE(settings.store_kept()) << "nothing kept: nothing to do";
    EXPECT_EQ(log.entries().size(), stored);

    // Told that the lock keeps them out, changes the player made without a store wait
    // for it as well.
    name.set("Hunter");
    EXPECT_FALSE(settings.kept_to_store());
    settings.keep_to_store();
    EXPECT_TRUE(settings.kept_to_store());
    EXPECT_TRUE(settings.store_kept());
    EXPECT_NE(config().find("uset g_player_name \"Hunter\""), std::string::npos);
    EXPECT_EQ(temp_files_in(dir.path()), std::vector<std::string>());
}

// The game's own records (cvar_t::GAME_RECORD: the splash picture's index) are stored
// with the settings, but are none of the player's: changed alone, they make no store
// when a screen closes and no change the player would lose; with a change of the
// player's they are stored too, and the end stores them whatever.
TEST_F(settings_file, the_games_own_records_are_stored_with_the_settings_but_are_no_change_of_the_players) {
    cvar_t splash{"g_splash_index", "0", cvar_t::STORED | cvar_t::GAME_RECORD};
    cvar_register_variable(&splash);
    const std::string old = "# quarn3d variable config data\r\n\r\nuset m_invert \"0\"\r\n";
    ASSERT_TRUE(write_file(dir.file("config.cfg"), old));
    settings_file_t settings;
    settings.open();
    settings.remember();
    splash.set("4");  // the start screen's next picture
    EXPECT_TRUE(settings.has_unstored_changes());
    EXPECT_FALSE(settings.has_players_unstored_changes());
    EXPECT_TRUE(settings.store_changes());
    EXPECT_EQ(config(), old) << "a record alone makes no store";
    invert.set("1");
    EXPECT_TRUE(settings.has_players_unstored_changes());
    EXPECT_TRUE(settings.store_changes());
    EXPECT_NE(config().find("uset g_splash_index \"4\""), std::string::npos) << config();
    EXPECT_FALSE(settings.has_unstored_changes());
    splash.set("5");
    EXPECT_TRUE(settings.store());
    EXPECT_NE(config().find("uset g_splash_index \"5\""), std::string::npos) << config();
    cvar_unregister_variable(&splash);
}

// The end's store under another program's lock: a change of the player's waits within
// the end's one wait and is logged as lost (above); the game's own records alone, or
// nothing changed at all, are no reason to wait: the lock is asked once, no "lost" is
// said, and one line says what is not stored, naming the records.
TEST_F(settings_file, the_end_waits_on_no_lock_for_the_games_own_records_and_says_what_they_are) {
    cvar_t splash{"g_splash_index", "0", cvar_t::STORED | cvar_t::GAME_RECORD};
    cvar_register_variable(&splash);
    const std::string old = "# quarn3d variable config data\r\n\r\nuset m_invert \"0\"\r\n";
    const std::string reason = dir.file("config.cfg") + " could not be written (another program kept the lock of " +
                               dir.path() + " while it wrote there); ";
    const struct {
        const char *name;
        const char *splash;  // null: nothing changed
        std::string said;
    } cases[] = {
        {"a record changed", "4",
         "[game] The game's own records (g_splash_index) are not stored: " + reason +
             "no setting of the player's changed."},
        {"nothing changed", nullptr, "[game] The settings are not stored: " + reason + "none of them changed."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file(dir.file("config.cfg"), old));
        splash.set("0");
        settings_file_t settings;
        settings.open();
        settings.remember();
        if (c.splash) splash.set(c.splash);
        log.clear();
        {
            const held_folder_lock_t other(dir.path());
            ASSERT_TRUE(other.held());
            EXPECT_FALSE(settings.store());
        }
        EXPECT_TRUE(log.contains(c.said)) << c.said;
        EXPECT_FALSE(log.contains("lost"));
        EXPECT_FALSE(log.contains("[file] Another program keeps the folder")) << "the lock asked once, not waited for";
        EXPECT_EQ(config(), old);
        EXPECT_EQ(temp_files_in(dir.path()), std::vector<std::string>());
        // The lock free, the records are stored as ever.
        EXPECT_TRUE(settings.store());
        EXPECT_EQ(config().find("uset g_splash_index \"4\"") != std::string::npos, c.splash != nullptr) << config();
    }
    cvar_unregister_variable(&splash);
}

// A store that failed for another reason than a lock (a file size limit) is tried again
// as the options next close, as the main menu said, even when they changed nothing; that
// try asks another program's lock once without waiting, and one the lock keeps out is
// kept to store once that program is done. Nothing failed, a close that changed nothing
// stores nothing.
TEST_F(settings_file, a_store_that_failed_is_tried_again_by_a_close_that_changed_nothing_without_waiting) {
    const std::string old = "# quarn3d variable config data\r\n\r\nuset m_invert \"0\"\r\n";
    settings_file_t settings;
    open_and_change(settings, old);
    EXPECT_FALSE(settings.failed_to_store());
    {
        file_size_limit_t limit(40);
        ASSERT_TRUE(limit.in_force());
        EXPECT_FALSE(settings.store_changes());
    }
    EXPECT_TRUE(settings.failed_to_store());
    {
        const held_folder_lock_t other(dir.path());
        ASSERT_TRUE(other.held());
        log.clear();
        EXPECT_FALSE(settings.store_failed_again());
        EXPECT_TRUE(log.contains("is not stored now (waited "));
        EXPECT_TRUE(settings.kept_to_store());
        EXPECT_FALSE(settings.failed_to_store()) << "kept for the lock now, stored once it goes";
    }
    EXPECT_EQ(config(), old);
    EXPECT_TRUE(settings.store_kept());
    EXPECT_NE(config().find("uset m_invert \"1\""), std::string::npos);
    EXPECT_FALSE(settings.failed_to_store());
    EXPECT_TRUE(settings.store_failed_again()) << "nothing to store";
}

}  // namespace
}  // namespace quarn::test
