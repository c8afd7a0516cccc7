#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launcher_world.h"
#include "unprivileged.h"
#include "platform/settings_store.h"
#include "tools/kickup/src/config_file.h"
#include "tools/kickup/src/kickup.h"
#include "tools/kickup/src/string_table.h"

namespace quarn::kickup {
namespace {

using fakes::launcher_world_t;
using fakes::recording_host_t;

// A desktop that answers the dialog with OK (or Cancel) at once and notes what it was
// asked to show. An OK that is refused leaves the dialog open: the user then quits.
class fake_ui_t : public launcher_ui_t {
public:
    bool display = true;
    bool answer_ok = true;
    std::function<void()> before_ok;  // what the user does while the dialog is open
    std::vector<std::string> shown;

    bool open_display() override { return display; }
    void run_dialog(dialog_presenter_t &presenter, uint64_t parent) override {
        shown.push_back("dialog " + std::to_string(parent) + " " + presenter.control(ID_OK).text);
        if (!answer_ok) return presenter.cancel();
        if (before_ok) before_ok();
        presenter.react([&] { presenter.ok(); });
        if (presenter.result() != DIALOG_OPEN) return;
        shown.push_back("start refused");
        presenter.cancel();
    }
    void run_preview(uint64_t window) override { shown.push_back("preview " + std::to_string(window)); }
};

class launcher_program : public ::testing::Test {
protected:
    // Runs the launcher with args; what it showed and started, one item a line.
    std::string run(const std::vector<std::string> &args, int expected_exit = 0) {
        ui.shown.clear();
        world.spawner.started.clear();
        launcher_app_t app(args, world.game_folder() + "launcher", world.machine, world.spawner, ui);
        EXPECT_EQ(app.run(), expected_exit);
        std::string out;
        for (const std::string &s : ui.shown) out += s + "\n";
        for (const auto &s : world.spawner.started) {
            out += "start";
            for (const std::string &a : s.argv) out += " " + (a.rfind(world.dir.path(), 0) == 0 ? "~" + a.substr(world.dir.path().size()) : a);
            out += s.wait ? " (waits)" : "";
            out += s.folder == world.game_folder() ? " in the game folder" : s.folder.empty() ? "" : " in " + s.folder;
            out += "\n";
        }
        return out;
    }

    launcher_world_t world;
    recording_host_t host;
    fake_ui_t ui;
};

const std::string GAME_WITH_LOG = "start ~/game/fernwold -log ~/docs/Fernwold/quarn3d.log 300000 in the game folder\n";

TEST_F(launcher_program, the_command_line) {
    const struct {
        std::vector<std::string> args;
        std::string outcome;
    } cases[] = {
        {{}, "dialog 0 Harlstock 3D starten\n" + GAME_WITH_LOG},
        {{"  ", "\t"}, "dialog 0 Harlstock 3D starten\n" + GAME_WITH_LOG},
        {{"/e"}, "dialog 0 Harlstock 3D starten\n" + GAME_WITH_LOG},
        {{"-E"}, "dialog 0 Harlstock 3D starten\n" + GAME_WITH_LOG},
        {{"/S"}, "start ~/game/fernwold -screensaver (waits) in the game folder\n"},
        {{"-s"}, "start ~/game/fernwold -screensaver (waits) in the game folder\n"},
        {{"/c"}, "start ~/game/launcher /e /c (waits)\n"},
        {{"/C:77"}, "start ~/game/launcher /e /C:77 (waits)\n"},
        {{"/e", "/c:1234"}, "dialog 1234 OK\n"},
        {{"/e", "/c"}, "dialog 0 Harlstock 3D starten\n" + GAME_WITH_LOG},
        {{"/p", "1234"}, "preview 1234\n"},
        {{"/P", "4294967295"}, "preview 4294967295\n"},
        {{"/p"}, ""},
        {{"/x"}, ""},
        {{"/"}, ""},
        {{"e"}, ""},
        {{"hello", "/s"}, ""},
        {{"/m"}, "start xdg-screensaver activate (waits)\n"},
        {{"/q"}, ""},
    };
    for (const auto &c : cases) {
        std::string args;
        for (const std::string &a : c.args) args += "[" + a + "]";
        EXPECT_EQ(run(c.args), c.outcome) << args;
    }
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(launcher_program, ok_stores_suppress_setup_writes_the_file_and_starts_the_game) {
    EXPECT_EQ(run({}), "dialog 0 Harlstock 3D starten\n" + GAME_WITH_LOG);
    EXPECT_NE(world.config_text().find("uset r_device \"gl\"\r\n"), std::string::npos);
    EXPECT_NE(world.config_text().find("uset g_quality \"1\"\r\n"), std::string::npos);
    uint32_t suppress = 9;
    EXPECT_TRUE(platform::settings_read_number("Software\\TZK Software\\Fernwold", "SuppressSetup", &suppress));
    EXPECT_EQ(suppress, 0u);

    // Cancel writes nothing and starts nothing.
    std::remove((world.user_folder() + "config.cfg").c_str());
    ui.answer_ok = false;
    EXPECT_EQ(run({}), "dialog 0 Harlstock 3D starten\n");
    EXPECT_EQ(world.config_text(), "");

    // As the screensaver's settings, OK writes the file and starts no game.
    ui.answer_ok = true;
    EXPECT_EQ(run({"/e", "/c:99"}), "dialog 99 OK\n");
    EXPECT_NE(world.config_text().find("uset r_path"), std::string::npos);

    // With SuppressSetup the game starts at once.
    ASSERT_TRUE(platform::settings_write_number("Software\\TZK Software\\Fernwold", "SuppressSetup", 1));
    EXPECT_EQ(run({}), GAME_WITH_LOG);
    EXPECT_EQ(run({"/e"}), GAME_WITH_LOG);
}

TEST_F(launcher_program, a_dialog_that_fails_to_open_ends_quietly) {
    world.machine.gl_connector.fail = [] { throw opengl_context_exception_t("opengl_context", 1, "eglMakeCurrent() failed"); };
    ui.shown.clear();
    EXPECT_EQ(run({}), "");  // the dialog closed before showing; nothing started
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, load_resource_string(112) + "\n\nError was:  [eglMakeCurrent() failed]");
}

TEST_F(launcher_program, without_a_display_only_the_dialog_tasks_fail) {
    ui.display = false;
    EXPECT_EQ(run({}, 1), "");
    EXPECT_EQ(run({"/e", "/c:5"}, 1), "");
    EXPECT_EQ(run({"/p", "5"}, 1), "");
    EXPECT_EQ(run({"/s"}), "start ~/game/fernwold -screensaver (waits) in the game folder\n");
    EXPECT_EQ(run({"/q"}), "");
    EXPECT_NE(world.config_text().find("uset r_mode"), std::string::npos);
}

// A configuration far past any real one, or one the game would not run (here a
// binary file), is neither read nor written over: the dialog does not open, and
// neither the silent configuration nor the fresh defaults for a machine that cannot be
// probed replace it. (The game keeps such a file aside before its settings take its
// place; the launcher leaves it alone.)
TEST_F(launcher_program, a_configuration_it_would_not_read_is_reported_and_never_written) {
    std::string oversized = "uset g_player_name \"Red Fox\"\r\n";
    oversized.resize(size_t(CONFIG_FILE_MAX_BYTES) + 1, '#');
    const struct {
        const char *name;
        std::string config, why;
    } cases[] = {
        {"oversized", oversized,
         "' has 1048577 bytes, more than the 1048576 a configuration file may have: it is neither read nor written]"},
        {"binary", std::string("uset g_player_name \"Red Fox\"\r\n") + '\0' + "\x01\xff",
         "' does not read as a configuration file (line 2 holds the byte 0x00, which no text line holds): it is "
         "neither read nor written]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.shown.clear();
        world.machine.gl_connector.fail = nullptr;
        world.write_config(c.config);
        const std::string said =
            load_resource_string(115) + "\n\nError was:  ['" + world.user_folder() + "config.cfg" + c.why;
        EXPECT_EQ(run({}), "");
        EXPECT_EQ(run({"/q"}, 1), "");
        world.machine.gl_connector.fail = [] { throw device_init_exception_t("device_specs", 1, "No render devices found!"); };
        EXPECT_EQ(run({"/q"}, 1), "");
        ASSERT_EQ(host.shown.size(), 4u);
        for (size_t i : {0, 1, 2}) EXPECT_EQ(host.shown[i].text, said) << i;
        EXPECT_EQ(host.shown[3].text, load_resource_string(108));
        EXPECT_TRUE(world.config_text() == c.config) << "the file is kept byte for byte";
    }
}

TEST_F(launcher_program, a_missing_game_is_reported) {
    std::remove((world.game_folder() + "fernwold").c_str());
    EXPECT_EQ(run({"/s"}), "");
    EXPECT_EQ(run({"/c"}), "start ~/game/launcher /e /c (waits)\n");  // the second run reports it
    ASSERT_EQ(host.shown.size(), 1u);
    // Without InstallPath the second place searched is the working folder.
    EXPECT_EQ(host.shown[0].text,
              load_resource_string(112) + "\n\nError was:  [Quarn executable was not found:  [./fernwold]]");
}

TEST_F(launcher_program, silent_configuration) {
    world.write_config("uset g_player_name \"Red Fox\"\r\n");
    // The device's default path: the automatic choice belongs to the dialog.
    EXPECT_EQ(run({"/q"}), "");
    EXPECT_EQ(world.config_text(),
              "uset g_player_name \"Red Fox\"\r\nuset g_quality \"1\"\r\nuset g_zclip \"0.6\"\r\nuset r_device \"gl\"\r\n"
              "uset r_path \"10\"\r\nuset r_mode \"1024x768x32x0\"\r\nuset r_fullscreen \"1\"\r\nuset s_device \"snddev\"\r\n"
              "uset s_acceleration \"0\"\r\nuset s_mix_rate \"44100\"\r\n");

    // No render device: the fresh defaults and string 108.
    world.machine.gl_connector.fail = [] { throw device_init_exception_t("device_specs", 1, "No render devices found!"); };
    EXPECT_EQ(run({"/q"}), "");
    EXPECT_NE(world.config_text().find("uset r_mode \"800x600x16x0\"\r\n"), std::string::npos);
    EXPECT_NE(world.config_text().find("uset g_quality \"0\"\r\n"), std::string::npos);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, load_resource_string(108));

    // A broken database is reported and leaves the file alone.
    const std::string before = world.config_text();
    world.machine.gl_connector.fail = nullptr;
    world.write("game/specs.settings", "broken");
    EXPECT_EQ(run({"/q"}, 1), "");
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[1].text,
              load_resource_string(112) + "\n\nError was:  [Opening quote not found on line:  1]");
    EXPECT_EQ(world.config_text(), before);
}

// A "config.cfg" the launcher cannot write is named with the system's reason as the
// dialog opens and again at "start", which starts no game; "/q" writes nothing and
// fails; the game as a screensaver is not started while it would take no settings from
// the file. Whatever is there stays as it was. A symbolic link is written through; a
// file that can be written in a folder that takes no new one is not, as it is written
// whole through a file beside it, but the game still starts on it. The launcher
// acts as a user who owns nothing (test_support::acting_as_nobody_t), whom read-only
// modes refuse.
TEST_F(launcher_program, a_configuration_it_cannot_write_is_named_and_starts_no_game) {
    namespace fs = std::filesystem;
    const std::string home = world.user_folder(), config = home + "config.cfg";
    const std::string settings = "uset g_player_name \"Red Fox\"\r\n";
    const struct {
        const char *name;
        std::function<void()> make;
        std::string why_not_written;  // "": the settings are written
        std::string why_not_started;  // "": the game as a screensaver starts
    } cases[] = {
        {"a folder",
         [&] { test::write_file(config + "/notes.txt", "mine"); },
         "'" + config + "' cannot be written: Is a directory", "'" + config + "' cannot be read: Is a directory"},
        {"a read-only file",
         [&] {
             world.write_config(settings);
             chmod(config.c_str(), 0444);
         },
         "'" + config + "' cannot be written: Permission denied", ""},
        {"a file it may write but not read",
         [&] {
             world.write_config(settings);
             chmod(config.c_str(), 0200);
         },
         "'" + config + "' cannot be read: Permission denied: it is not written over",
         "'" + config + "' cannot be read: Permission denied"},
        {"nothing there in a read-only home", [&] { chmod(home.c_str(), 0555); },
         "'" + config + "' cannot be made: Permission denied", ""},
        {"a symbolic link that leads nowhere", [&] { fs::create_symlink("gone/settings.cfg", config); },
         "'" + config + "' is a symbolic link to 'gone/settings.cfg', which leads nowhere: No such file or directory",
         "'" + config + "' is a symbolic link to 'gone/settings.cfg', which leads nowhere: No such file or directory"},
        {"a symbolic link to a file",
         [&] {
             test::write_file(home + "kept/settings.cfg", settings);
             fs::create_symlink("kept/settings.cfg", config);
         },
         "", ""},
        // Written whole, the file needs a temporary file beside it, as the game's stores do.
        {"a writable file in a read-only home",
         [&] {
             world.write_config(settings);
             chmod(home.c_str(), 0555);
         },
         "'" + config + "' cannot be written: its folder '" + home.substr(0, home.size() - 1) +
             "' takes no new file: Permission denied",
         ""},
    };
    const std::string lead = load_resource_string(115) + "\n\nError was:  [";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test_support::fresh_home(home, c.make, world.dir.path());
        const std::string config_before = test_support::what_lies_at(config);
        const std::string home_before = test_support::what_lies_at(home);
        host.shown.clear();
        std::string dialog, quiet, screensaver;
        {
            test_support::acting_as_nobody_t nobody;
            dialog = run({}, 0);
            quiet = run({"/q"}, c.why_not_written.empty() ? 0 : 1);
            screensaver = run({"/s"}, c.why_not_started.empty() ? 0 : 1);
        }
        std::vector<std::string> said;
        for (const auto &m : host.shown) said.push_back(m.text);
        std::vector<std::string> expected;
        if (c.why_not_written.empty()) {
            EXPECT_EQ(dialog, "dialog 0 Harlstock 3D starten\n" + GAME_WITH_LOG);
            const auto kind = [](const std::string &what) { return what.substr(0, what.find(':')); };
            EXPECT_EQ(kind(test_support::what_lies_at(config)), kind(config_before)) << "a link stays a link";
            EXPECT_NE(test::read_file(config).find(settings + "uset g_quality \"1\""), std::string::npos)
                << test::read_file(config);
        } else {
            // Told as the dialog opens, and again at "start": no game, nothing stored.
            EXPECT_EQ(dialog, "dialog 0 Harlstock 3D starten\nstart refused\n");
            EXPECT_EQ(quiet, "");
            expected.assign(3, lead + c.why_not_written + "]");
            EXPECT_EQ(test_support::what_lies_at(config), config_before);
            EXPECT_EQ(test_support::what_lies_at(home), home_before);
        }
        if (c.why_not_started.empty()) {
            EXPECT_EQ(screensaver, "start ~/game/fernwold -screensaver (waits) in the game folder\n");
        } else {
            EXPECT_EQ(screensaver, "");
            expected.push_back(load_resource_string(116) + "\n\nError was:  [" + c.why_not_started + "]");
        }
        EXPECT_EQ(said, expected);
        uint32_t suppress = 9;
        EXPECT_EQ(platform::settings_read_number("Software\\TZK Software\\Fernwold", "SuppressSetup", &suppress),
                  c.why_not_written.empty())
            << "SuppressSetup is stored with the settings only";
        platform::settings_delete_value("Software\\TZK Software\\Fernwold", "SuppressSetup");
    }
    chmod(home.c_str(), 0755);
}

// What the game leaves alone, the launcher leaves alone for every user, the superuser
// too (whom the system lets write anywhere): a file with no write bit, also behind a
// link, and a loop of links. A home folder that cannot be made is named with the
// system's reason, and nothing is written anywhere else. The launcher runs as the
// test's own user.
TEST_F(launcher_program, what_the_game_leaves_alone_is_refused_for_every_user) {
    namespace fs = std::filesystem;
    const std::string docs = world.dir.file("docs"), home = world.user_folder(), config = home + "config.cfg";
    const std::string settings = "uset g_player_name \"Red Fox\"\r\n";
    const struct {
        const char *name;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"a file with no write bit",
         [&] {
             world.write_config(settings);
             chmod(config.c_str(), 0444);
         },
         "'" + config + "' cannot be written: Permission denied"},
        {"a link to a file with no write bit",
         [&] {
             test::write_file(home + "kept.cfg", settings);
             chmod((home + "kept.cfg").c_str(), 0444);
             fs::create_symlink("kept.cfg", config);
         },
         "'" + config + "' cannot be written: Permission denied"},
        {"a loop of links",
         [&] {
             fs::create_symlink("other.cfg", config);
             fs::create_symlink("config.cfg", home + "other.cfg");
         },
         "'" + config + "' is a symbolic link to 'other.cfg', which leads round in a loop: Too many levels of "
                        "symbolic links"},
        {"a home folder in a documents folder that is a file",
         [&] {
             fs::remove_all(docs);
             test::write_file(docs, "not a folder");
         },
         "'" + world.dir.file("docs/Fernwold") + "' cannot be made: the file '" + docs +
             "' stands where a folder belongs: Not a directory"},
    };
    const std::string lead = load_resource_string(115) + "\n\nError was:  [";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(docs);
        fs::create_directories(home);
        c.make();
        const std::string docs_before = test_support::what_lies_at(docs);
        const std::string config_before = test_support::what_lies_at(config);
        const std::string target_before = test_support::what_lies_at(home + "kept.cfg");
        host.shown.clear();
        EXPECT_EQ(run({}), "dialog 0 Harlstock 3D starten\nstart refused\n");
        EXPECT_EQ(run({"/q"}, 1), "");
        std::vector<std::string> said;
        for (const auto &m : host.shown) said.push_back(m.text);
        EXPECT_EQ(said, std::vector<std::string>(3, lead + c.why + "]"));
        EXPECT_EQ(test_support::what_lies_at(docs), docs_before);
        EXPECT_EQ(test_support::what_lies_at(config), config_before);
        EXPECT_EQ(test_support::what_lies_at(home + "kept.cfg"), target_before);
    }
    fs::remove_all(docs);
    fs::create_directories(docs);
}

// A player told as the dialog opens can mend the file and then start: "start" tries
// again, and the game starts on the settings written.
TEST_F(launcher_program, start_is_refused_only_while_the_configuration_cannot_be_written) {
    const std::string config = world.user_folder() + "config.cfg";
    ASSERT_TRUE(std::filesystem::create_directories(config));
    ui.before_ok = [&] {
        ASSERT_EQ(host.shown.size(), 1u);
        std::filesystem::remove(config);
    };
    EXPECT_EQ(run({}), "dialog 0 Harlstock 3D starten\n" + GAME_WITH_LOG);
    EXPECT_NE(world.config_text().find("uset r_device \"gl\"\r\n"), std::string::npos);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text,
              load_resource_string(115) + "\n\nError was:  ['" + config + "' cannot be written: Is a directory]");
}

}  // namespace
}  // namespace quarn::kickup
