/*
 * Plays the user in a real GTK dialog and checks that widgets, presenter and stored settings
 * agree. A test builds a launcher world, opens the presenter on its state and sets
 * desktop.on_shown; run_dialog then shows the dialog, and the callback works the widgets until an
 * accepted OK ends the run. Some results are checked inside the callback, the rest after
 * run_dialog returns. Both tests begin with rerun_under_xvfb, which, without a display, has a
 * child process do the whole test and leaves the parent only the child's result to check.
 */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "launcher_world.h"
#include "platform/process.h"
#include "platform/user_dirs.h"
#include "support/env_guard.h"
#include "support/held_folder_lock.h"
#include "tools/kickup/src/gtk/gtk_desktop.h"
#include "tools/kickup/src/gtk/gtk_dialog_view.h"
#include "tools/kickup/src/string_table.h"

namespace quarn::kickup {
namespace {

// Gathers both output streams in one string, so that the parent's assertion messages can show all
// the child printed.
class collect_t : public platform::process_output_t {
public:
    void on_stdout(const char *d, size_t n) override { text.append(d, n); }
    void on_stderr(const char *d, size_t n) override { text.append(d, n); }
    std::string text;
};

// Without a display this test runs itself again under a virtual X server. GTK keeps
// caches to the end of the process, which the leak checker would take for leaks.
bool rerun_under_xvfb() {
    const char *display = getenv("DISPLAY");
    // The child gets its DISPLAY from xvfb-run and leaves here with false, which stops the test
    // from starting itself without end.
    if (display && *display) return false;
    test::env_guard_t asan("ASAN_OPTIONS"), bridge("NO_AT_BRIDGE"), backend("GDK_BACKEND");
    const char *asan_options = getenv("ASAN_OPTIONS");
    // Options are separated by colons and a later one overrides an earlier, so the caller's others
    // stay in force: "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0".
    setenv("ASAN_OPTIONS", (std::string(asan_options ? asan_options : "") + ":detect_leaks=0").c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GDK_BACKEND", "x11", 1);
    char self[4096];
    EXPECT_TRUE(platform::program_path(self, sizeof self));
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = "--gtest_filter=" + std::string(test->test_suite_name()) + "." + test->name();
    // With -a xvfb-run picks a free server number, so runs side by side do not collide; the filter
    // limits the child to the current test.
    const char *argv[] = {"xvfb-run", "-a", self, filter.c_str(), "--gtest_brief=1", nullptr};
    collect_t output;
    int code = -1;
    EXPECT_TRUE(platform::process_run(argv, &output, &code)) << "xvfb-run is missing: scripts/setup.sh installs it";
    EXPECT_EQ(code, 0) << output.text;
    // Exit code 0 is not enough, as gtest also returns it when a filter matches no test; the
    // summary line proves that one ran and passed.
    EXPECT_NE(output.text.find("[  PASSED  ] 1 test"), std::string::npos) << output.text;
    return true;
}

TEST(launcher_gtk_view, the_dialog_mirrors_the_presenter_and_closes_on_ok) {
    if (rerun_under_xvfb()) return;
    fakes::launcher_world_t world;
    fakes::recording_host_t host;
    auto state = world.state();
    dialog_presenter_t presenter(*state);
    ASSERT_TRUE(presenter.open());
    gtk_desktop_t desktop;
    ASSERT_TRUE(desktop.open_display());
    // The checks in the callback count for nothing if it is never called; this flag makes that
    // case fail.
    bool played = false;
    desktop.on_shown = [&](gtk_dialog_view_t &view) {
        played = true;
        EXPECT_TRUE(gtk_widget_get_visible(view.dialog()));
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(view.dialog())), "Harlstock 3D - Launcher Anwendung");
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view.widget(ID_OVERVIEW_DETAILS))), "[ better ]    Besser");
        EXPECT_FALSE(gtk_widget_get_visible(view.widget(ID_SUPPRESS_SETUP)));

        gtk_notebook_set_current_page(view.notebook(), 1);
        EXPECT_EQ(presenter.current_tab(), 1);
        EXPECT_TRUE(gtk_widget_get_visible(view.widget(ID_SUPPRESS_SETUP)));
        EXPECT_FALSE(gtk_widget_get_visible(view.widget(ID_QUALITY_0 + 3)));
        EXPECT_TRUE(gtk_widget_get_visible(view.widget(ID_QUALITY_CUSTOM)));
        EXPECT_FALSE(gtk_widget_get_sensitive(view.widget(ID_QUALITY_CUSTOM)));

        // This 0 is a row of the list, not a path number: choosing it has to reach the specs as
        // path 10.
        gtk_combo_box_set_active(GTK_COMBO_BOX(view.widget(ID_PATHS)), 0);
        EXPECT_EQ(state->specs()->current_path_id(), 10);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view.widget(ID_WINDOWED)), TRUE);
        EXPECT_FALSE(state->specs()->fullscreen());
        EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(view.widget(ID_MODES))), presenter.control(ID_MODES).selection);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view.widget(ID_QUALITY_0 + 2)), TRUE);
        EXPECT_EQ(state->specs()->quality_level(), 2);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view.widget(ID_SUPPRESS_SETUP)), TRUE);

        // Back on the first page, the label has to follow the level 2 chosen on the second: "[
        // better ]" at the start, "[ best ]" now.
        gtk_notebook_set_current_page(view.notebook(), 0);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view.widget(ID_OVERVIEW_DETAILS))), "[ best ]    Hoch");
        gtk_button_clicked(GTK_BUTTON(view.widget(ID_OK)));
    };
    desktop.run_dialog(presenter, 0);
    EXPECT_TRUE(played);
    EXPECT_EQ(presenter.result(), DIALOG_OK);
    EXPECT_TRUE(state->registry().suppress_setup);
    EXPECT_TRUE(host.shown.empty());
}

// "start" refused keeps the dialog on screen with the choices made; once what was in
// the way is gone, "start" closes it: a "config.cfg" that cannot be written (said as
// the dialog opens, and again), and another program that keeps the home folder's lock
// (a game stopped in the middle of its store, a process of its own), after which
// "start" is refused within a few seconds, naming the folder.
TEST(launcher_gtk_view, a_refused_start_keeps_the_dialog_open) {
    if (rerun_under_xvfb()) return;
    // One desktop serves both passes; on_shown is set anew in each, since it refers to that pass's
    // own world, presenter and messages.
    gtk_desktop_t desktop;
    ASSERT_TRUE(desktop.open_display());
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "the home folder locked by another program" : "config.cfg a folder");
        fakes::launcher_world_t world;
        fakes::recording_host_t host;
        const std::string config = world.user_folder() + "config.cfg";
        // The lock and its message take the folder without the final slash that user_folder() ends
        // with.
        const std::string folder = world.user_folder().substr(0, world.user_folder().size() - 1);
        // Optional, so that mend can let go of the lock with reset() while the dialog is still
        // open.
        std::optional<test::folder_locked_elsewhere_t> other;
        if (locked) {
            std::filesystem::create_directories(folder);
            other.emplace(folder);
            ASSERT_TRUE(other->held());
        } else {
            ASSERT_TRUE(std::filesystem::create_directories(config));
        }
        auto state = world.state();
        dialog_presenter_t presenter(*state);
        ASSERT_TRUE(presenter.open());
        const size_t opened = host.shown.size();
        ASSERT_EQ(opened, locked ? 0u : 1u);  // what cannot be written is said as it opens
        // g_idle_add takes a plain function and one pointer, so the callback cannot capture; this
        // carries what it needs. It has to outlive the callback, which runs inside run_dialog.
        struct play_t {
            gtk_dialog_view_t *view;
            std::function<void()> mend;
        } play{nullptr, [&] {
                   if (locked) other.reset();
                   else std::filesystem::remove(config);
               }};
        desktop.on_shown = [&](gtk_dialog_view_t &view) {
            gtk_notebook_set_current_page(view.notebook(), 1);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view.widget(ID_QUALITY_0 + 2)), TRUE);
            const auto started = std::chrono::steady_clock::now();
            // The click's handlers run before this call returns, so the two clock readings enclose
            // the whole refused start.
            gtk_button_clicked(GTK_BUTTON(view.widget(ID_OK)));
            const auto refused_after = std::chrono::steady_clock::now() - started;
            EXPECT_EQ(presenter.result(), DIALOG_OPEN);
            ASSERT_EQ(host.shown.size(), opened + 1);
            if (locked) {
                EXPECT_EQ(host.shown.back().text, load_resource_string(115) + "\n\nError was:  ['" + folder +
                                                      "' is locked by another program that writes in it (the game or "
                                                      "another launcher), which did not let it go within 3 seconds: "
                                                      "nothing is written]");
                // The message speaks of a 3 second wait; the limit of 10 leaves room for a slow
                // machine.
                EXPECT_LT(refused_after, std::chrono::seconds(10)) << "refused within a few seconds";
            } else {
                EXPECT_EQ(host.shown.back().text, host.shown.front().text);
            }
            // The next time the dialog waits, the player has mended it and starts.
            play.view = &view;
            // Deferred to the main loop, so the second click comes after the first one's handlers
            // have returned and not from within them.
            g_idle_add(
                [](gpointer data) -> gboolean {
                    auto *p = static_cast<play_t *>(data);
                    EXPECT_TRUE(gtk_widget_get_visible(p->view->dialog()));
                    EXPECT_EQ(gtk_notebook_get_current_page(p->view->notebook()), 1);
                    p->mend();
                    gtk_button_clicked(GTK_BUTTON(p->view->widget(ID_OK)));
                    // Runs once only: a repeat would use play and the view after the pass has
                    // ended.
                    return G_SOURCE_REMOVE;
                },
                &play);
        };
        desktop.run_dialog(presenter, 0);
        EXPECT_EQ(presenter.result(), DIALOG_OK);
        EXPECT_NE(world.config_text().find("uset g_quality \"2\""), std::string::npos) << "the choices made before";
        // The start that succeeds adds no message: the totals are 1 for the lock and 2 for the
        // folder.
        EXPECT_EQ(host.shown.size(), opened + 1);
    }
}

}  // namespace
}  // namespace quarn::kickup
