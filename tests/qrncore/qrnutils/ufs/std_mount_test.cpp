/*
 * Each test builds a small tree of folders and zip archives in its own working folder, mounts it
 * through std_mount_t and checks the slots, priorities, log messages and files that result. The
 * fixed modes take relative names such as "base.tzk" from the working folder, user modifications
 * come from a folder given by path, and the home and temporary folders follow environment
 * variables. A device is looked up by slot in std_mount_t and then searched for in the root
 * device, so both views have to agree. Everything mounted must be taken down before the file
 * system shuts down, which the fixture's hook does.
 */
#include "qrncore/qrnutils/ufs/std_mount.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/mount_fixture.h"
#include "support/message_capture.h"
#include "support/ufs_read.h"
#include "support/test_paths.h"
#include "zip_writer.h"

namespace quarn {
namespace {

using test::read_virtual;

// Adds the object under test and helpers to the mounted working folder. The environment variables
// that the tests set are restored by the base class.
class std_mount_fixture : public test::mount_fixture_t {
protected:
    // The mounts member is destroyed only after TearDown, when the root device is already gone, so
    // its devices have to be released here.
    void before_shutdown() override { mounts.unmount_directories(); }

    // An archive holding name -> content.
    void write_archive(const std::string &path, const std::string &name, const std::string &content) {
        // The parent folders are made first, so a path such as "mods/a.tzk" works in an empty
        // folder. A failed ASSERT returns from this helper only; the calling test runs on.
        zippack::zip_writer_t w;
        w.add_file(name, content);
        std::filesystem::create_directories(std::filesystem::path(dir.file(path)).parent_path());
        ASSERT_TRUE(w.write(dir.file(path)));
    }
    // The mount point and priority of a device, as "point@priority".
    static std::string mount_of(const fs_device_t *device) {
        // Compares device pointers over the root's mount list. A device mounted at the root has an
        // empty mount point, so priority 50 there reads "@50".
        fs_root_device_t *root = fs_get_root_device();
        for (uint32_t i = 0; i < root->get_mount_count(); ++i) {
            const fs_mount_t &m = root->get_mount(i);
            if (m.device == device) return std::string(m.mount_point.c_str()) + "@" + std::to_string(m.priority);
        }
        return "<not mounted>";
    }
    static bool is_dir(const std::string &path) {
        // A missing path makes stat fail and counts as no directory.
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    std_mount_t mounts;
};

TEST_F(std_mount_fixture, the_game_mode_needs_its_archive) {
    test::message_capture_t capture;
    EXPECT_FALSE(mounts.mount_directories(STD_MOUNT_GAME));
    // The whole list is compared, so the order matters too: opening the file fails first, then
    // creating the device, then mounting the required entry.
    EXPECT_EQ(capture.texts(message_t::ERROR),
              (std::vector<std::string>{"[fs] Unable to open file for reading. (base.tzk)", "UFS: error creating device!",
                                        "[ufs] Unable to mount required device 'base.tzk'."}));
    EXPECT_EQ(mounts.get_device(4), nullptr);

    write_archive("base.tzk", "def/game.def", "game");
    ASSERT_TRUE(mounts.mount_directories(STD_MOUNT_GAME));
    EXPECT_EQ(mount_of(mounts.get_device(4)), "@50");
    EXPECT_EQ(read_virtual("/def/game.def"), "game");
    // Mounting again replaces the device in the slot.
    ASSERT_TRUE(mounts.mount_directories(STD_MOUNT_GAME));
    // Were the old device left behind in the root, the count would be 2.
    EXPECT_EQ(fs_get_root_device()->get_mount_count(), 1u);

    // Mode 1 stops at the missing secure archive; what was mounted before stays.
    capture.clear();
    EXPECT_FALSE(mounts.mount_directories(STD_MOUNT_GAME_SECURE));
    EXPECT_TRUE(capture.contains("[ufs] Unable to mount required device 'secure.tzk'."));
    // Slot 4 still holds the base archive from the calls above, so a failed mount does not roll
    // back.
    EXPECT_NE(mounts.get_device(4), nullptr);

    mounts.unmount_directories();
    EXPECT_EQ(fs_get_root_device()->get_mount_count(), 0u);
    EXPECT_EQ(mounts.get_device(4), nullptr);
}

TEST_F(std_mount_fixture, modes_without_a_table_mount_nothing) {
    test::message_capture_t capture;
    for (int32_t mode : {3, 4, 9, -1}) EXPECT_FALSE(mounts.mount_directories(mode)) << mode;
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(fs_get_root_device()->get_mount_count(), 0u);
}

TEST_F(std_mount_fixture, optional_entries_may_be_missing) {
    // Only "rsrc" is put in place; the "user" folder and "base.tzk" are absent when mounting
    // starts.
    ASSERT_TRUE(test::write_file(dir.file("rsrc/model/tree.zmd"), "converted"));
    test::message_capture_t capture;
    ASSERT_TRUE(mounts.mount_directories(STD_MOUNT_CONVERTED));
    // "user" is made and mounted; the missing archive is only logged below.
    EXPECT_TRUE(is_dir(dir.file("user")));
    EXPECT_EQ(mount_of(mounts.get_device(1)), "@350");
    EXPECT_EQ(mount_of(mounts.get_device(3)), "@150");
    EXPECT_EQ(mounts.get_device(4), nullptr);
    EXPECT_TRUE(capture.contains("[fs] Unable to open file for reading. (base.tzk)"));
    EXPECT_FALSE(capture.contains("[ufs] Unable to mount required device"));
    // The folder is mounted at the root, so "rsrc" itself is not part of the virtual path.
    EXPECT_EQ(read_virtual("/model/tree.zmd"), "converted");
    // The read-only mounts take no new files.
    EXPECT_EQ(fs_create("/new.txt", FS_REALM_VIRTUAL).get(), nullptr);

    // Mode 8 has writable "rsrc" and ".dep" for the converter's output.
    mounts.unmount_directories();
    ASSERT_TRUE(test::write_file(dir.file("base/src.txt"), "source"));
    ASSERT_TRUE(mounts.mount_directories(STD_MOUNT_CONVERTER_OUTPUT));
    EXPECT_EQ(mount_of(mounts.get_device(0)), "@450");
    EXPECT_EQ(mounts.get_device(10), nullptr);
    EXPECT_TRUE(is_dir(dir.file(".dep")));
    auto_ptr_t<file_t> out = fs_create("/made.txt", FS_REALM_VIRTUAL);
    ASSERT_TRUE(out);
    // The new file of the virtual root appears on disk inside "rsrc". It is empty because nothing
    // has been written through out.
    EXPECT_EQ(test::read_file(dir.file("rsrc/made.txt")), "");
}

TEST_F(std_mount_fixture, nine_user_modifications_at_most_in_name_order) {
    // Ten archives, one more than there are slots, made out of order and in mixed case. Sorting by
    // byte value would put "B" and "D" before "a"; the order expected below ignores case. Each
    // archive stores its own name in "which.txt", which tells later which one answers a lookup.
    const char *names[] = {"j.tzk", "B.tzk", "a.tzk", "c.tzk", "D.tzk", "e.tzk", "f.tzk", "g.tzk", "h.tzk", "i.tzk"};
    for (const char *n : names) write_archive(std::string("mods/") + n, "which.txt", n);
    write_archive("mods/upper.TZK", "which.txt", "upper");
    // This name would sort between "f.tzk" and "g.tzk", so taking a folder for an archive would
    // shift g and h and push i out of the nine slots.
    ASSERT_TRUE(test::write_file(dir.file("mods/folder.tzk/x"), "a folder"));
    ASSERT_TRUE(test::write_file(dir.file("mods/notes.txt"), "not an archive"));

    test::message_capture_t capture;
    EXPECT_EQ(mounts.mount_user_mods(dir.file("mods").c_str()), 9u);
    EXPECT_EQ(capture.texts(message_t::ERROR),
              std::vector<std::string>{"[ufs] Too many user modifications to mount - remove some of modifications from "
                                       "the directory '" +
                                       dir.file("mods") + "'."});
    // a, B, c, D, e, f, g, h, i at 60..68; j is left out.
    const char *order = "aBcDefghi";
    for (uint32_t n = 0; n < 9; ++n) {
        fs_device_t *d = mounts.get_device(std_mount_t::SLOT_FIRST_MOD + n);
        ASSERT_NE(d, nullptr);
        // Slot and priority rise together: n = 0 gives 60 and n = 8 gives 68.
        EXPECT_EQ(mount_of(d), "@" + std::to_string(60 + n));
        EXPECT_EQ(std::string(d->get_root()), dir.file("mods/" + std::string(1, order[n]) + ".tzk"));
    }
    // All nine archives hold this path; the one with the highest priority, 68, answers.
    EXPECT_EQ(read_virtual("/which.txt"), "i.tzk");
    EXPECT_EQ(mounts.get_user_mod_count(), 9u);
    // The count is not reset: the slots are spent.
    mounts.unmount_directories();
    capture.clear();
    // All nine slots count as used although nothing is mounted now, so the first archive already
    // exceeds the limit.
    EXPECT_EQ(mounts.mount_user_mods(dir.file("mods").c_str()), 0u);
    EXPECT_TRUE(capture.contains("[ufs] Too many user modifications"));
}

TEST_F(std_mount_fixture, a_broken_modification_is_skipped) {
    // It sorts before "b.tzk" and fails, yet b still gets the first slot and priority 60: a failed
    // archive uses up neither.
    ASSERT_TRUE(test::write_file(dir.file("mods/a.tzk"), "not a zip archive at all, sorry"));
    write_archive("mods/b.tzk", "b.txt", "b");
    test::message_capture_t capture;
    EXPECT_EQ(mounts.mount_user_mods(dir.file("mods").c_str()), 1u);
    EXPECT_TRUE(capture.contains("[ufs] Failed mounting user modification '" + dir.file("mods/a.tzk") + "'."));
    EXPECT_EQ(mount_of(mounts.get_device(std_mount_t::SLOT_FIRST_MOD)), "@60");
    EXPECT_EQ(read_virtual("/b.txt"), "b");
    // A folder that does not exist simply gives no modifications.
    EXPECT_EQ(mounts.mount_user_mods(dir.file("none").c_str()), 0u);
}

TEST_F(std_mount_fixture, home_and_temp_folders) {
    // With this variable unset, the documents folder is taken as "Documents" below HOME.
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("HOME", dir.file("user-home").c_str(), 1);
    // Writing this file also makes sure that the home folder exists.
    ASSERT_TRUE(test::write_file(dir.file("user-home/.profile"), ""));
    mstring_dyn_t home;
    ASSERT_TRUE(std_mount_t::get_home_directory(home, STD_HOME_FOLDER));
    EXPECT_EQ(std::string(home.c_str()), dir.file("user-home/Documents/Fernwold"));

    test::message_capture_t capture;
    ASSERT_TRUE(mounts.mount_home("Games"));
    EXPECT_TRUE(capture.contains("[ufs] Home directory: '" + dir.file("user-home/Documents/Games") + "'."));
    EXPECT_TRUE(is_dir(dir.file("user-home/Documents/Games")));
    EXPECT_EQ(mount_of(mounts.get_device(std_mount_t::SLOT_HOME)), "/home@650");
    {
        // The inner scope releases the file before it is read back from disk, so nothing can still
        // be waiting in a buffer.
        auto_ptr_t<file_t> cfg = fs_create("/home/config.cfg", FS_REALM_VIRTUAL);
        ASSERT_TRUE(cfg);
        ASSERT_TRUE(cfg->printf("uset x 1\r\n"));
    }
    EXPECT_EQ(test::read_file(dir.file("user-home/Documents/Games/config.cfg")), "uset x 1\r\n");

    // The trailing "/" is deliberate: the logged directory below has lost it.
    setenv("TMPDIR", dir.file("tmp/").c_str(), 1);
    ASSERT_TRUE(test::write_file(dir.file("tmp/scratch"), "s"));
    ASSERT_TRUE(mounts.mount_temp());
    EXPECT_TRUE(capture.contains("[ufs] Temporary directory: '" + dir.file("tmp") + "'."));
    EXPECT_EQ(mount_of(mounts.get_device(std_mount_t::SLOT_TEMP)), "/temp@1");
    EXPECT_EQ(read_virtual("/temp/scratch"), "s");
    // Takes down the temporary mount alone; the home mount in its own slot stays.
    mounts.unmount_temp();
    EXPECT_EQ(mounts.get_device(std_mount_t::SLOT_TEMP), nullptr);
    EXPECT_NE(mounts.get_device(std_mount_t::SLOT_HOME), nullptr);

    // A temporary folder that does not exist fails the mount.
    setenv("TMPDIR", dir.file("gone").c_str(), 1);
    capture.clear();
    // Unlike the home folder, which was created above, the temporary folder has to exist already.
    EXPECT_FALSE(mounts.mount_temp());
    EXPECT_TRUE(capture.contains("[ufs] Temporary directory mount failed."));

    // Without a home there is no documents folder: false, nothing logged.
    unsetenv("HOME");
    capture.clear();
    EXPECT_FALSE(mounts.mount_home("Games"));
    EXPECT_TRUE(capture.entries().empty());
}

// A home folder that cannot be made (a file stands where the documents folder should
// be) is mounted nowhere: nothing can be made below "/home", yet its paths are named
// where they would lie, until the directories are unmounted or the home is mounted.
TEST_F(std_mount_fixture, a_home_that_cannot_be_made_still_names_its_paths) {
    // A plain file at this path makes it impossible to create "docs/Games" below it.
    ASSERT_TRUE(test::write_file(dir.file("docs"), "not a folder"));
    setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1);
    test::message_capture_t capture;
    EXPECT_FALSE(mounts.mount_home("Games"));
    EXPECT_TRUE(capture.contains("[ufs] Home directory mount failed!"));
    EXPECT_EQ(mounts.get_device(std_mount_t::SLOT_HOME), nullptr);
    // The same root device serves the whole test; mounting and unmounting change what it answers.
    fs_device_t *root = fs_get_device(FS_REALM_VIRTUAL);
    mstring_dyn_t where;
    ASSERT_TRUE(root->get_system_path(where, string("/home/scores.unit")));
    EXPECT_EQ(std::string(where.c_str()), dir.file("docs/Games/scores.unit"));
    EXPECT_FALSE(root->get_system_path(where, string("/home"))) << "the folder itself is no file in it";
    // "/homework" begins with "/home" too, so the match has to end at a "/" and not at any letter.
    EXPECT_FALSE(root->get_system_path(where, string("/homework/x")));
    auto_ptr_t<file_t> made = fs_create("/home/scores.unit", FS_REALM_VIRTUAL);
    EXPECT_FALSE(made) << "nothing is made there";
    // Passing null for the result asks only whether the path exists.
    EXPECT_FALSE(fs_stat("/home/scores.unit", nullptr, FS_REALM_VIRTUAL));

    // Mounted after all: the mount names its own paths.
    std::filesystem::remove(dir.file("docs"));
    // create_directories returns true only if it made something, so this also confirms that the
    // blocking file is gone.
    ASSERT_TRUE(std::filesystem::create_directories(dir.file("docs")));
    ASSERT_TRUE(mounts.mount_home("Games"));
    ASSERT_TRUE(root->get_system_path(where, string("/home/scores.unit")));
    EXPECT_EQ(std::string(where.c_str()), dir.file("docs/Games/scores.unit"));
    mounts.unmount_directories();
    EXPECT_FALSE(root->get_system_path(where, string("/home/scores.unit")));

    // Unmounting forgets the name of a home that was never made.
    setenv("XDG_DOCUMENTS_DIR", dir.file("docs/.keep/none").c_str(), 1);
    ASSERT_TRUE(test::write_file(dir.file("docs/.keep"), ""));
    EXPECT_FALSE(mounts.mount_home("Games"));
    // The failed mount has recorded the name again; this must hold first, or the last check would
    // prove nothing.
    EXPECT_TRUE(root->get_system_path(where, string("/home/x")));
    mounts.unmount_directories();
    EXPECT_FALSE(root->get_system_path(where, string("/home/x")));
}

// The archive the build packs from data/base/ is what mode 0 mounts beside the program.
TEST_F(std_mount_fixture, the_built_base_archive_serves_mode_0) {
    // "base.tzk" is looked up relative to the working folder, so the test moves to where the build
    // put it. TearDown changes back to the saved folder.
    ASSERT_EQ(chdir(test::test_bin_dir().c_str()), 0);
    ASSERT_TRUE(mounts.mount_directories(STD_MOUNT_GAME));
    EXPECT_EQ(read_virtual("/base.txt"), "base archive\n");
}

}  // namespace
}  // namespace quarn
