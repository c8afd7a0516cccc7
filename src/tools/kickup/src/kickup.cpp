/*
 * Turns the command line into one task and carries it out. run() parses the arguments and hands
 * the command to do_task(), whose result is the exit code. The launcher state is built on first
 * use through state(), so the preview, the rerun and the immediate screensaver never need it.
 * Exceptions not handled closer to their cause end in run(), which reports them and returns 0.
 */
#include "kickup.h"

#include <cstdio>

#include "blanks.h"
#include "exceptions.h"
#include "message_host.h"
#include "string_table.h"

namespace quarn::kickup {

namespace {

// In the order they are tried.
constexpr const char *SWITCHES[] = {"e", "p", "c", "s", "q", "m"};

}  // namespace

launcher_command_t parse_launcher_command(const std::vector<std::string> &args) {
    std::string text;
    // Joining the arguments makes "/p 123" read the same whether it came as one argument or two.
    for (size_t i = 0; i < args.size(); ++i) text += (i ? " " : "") + args[i];
    text = std::string(trim_blanks(text));
    // Lowers ASCII letters only, independent of the locale.
    for (char &ch : text) ch = ch >= 'A' && ch <= 'Z' ? char(ch + ('a' - 'A')) : ch;

    launcher_command_t command;
    if (text.empty()) {
        command.task = launcher_command_t::DEFAULT;
        return command;
    }
    size_t pos = 0;
    bool behind_e = false;
    std::string word;
    for (;;) {
        if (text[pos] != '-' && text[pos] != '/') return command;
        // A switch counts where its word first occurs in the text, right after the
        // "-" or "/" at hand.
        word.clear();
        for (const char *s : SWITCHES) {
            if (text.find(s) == pos + 1) {
                word = s;
                break;
            }
        }
        if (word.empty()) return command;
        // "e" is only a marker, so the scan moves on to the next "-" or "/". In "/e /c" it matches
        // at 1, the scan resumes at 3, and "c" at 4 is the word that counts; "/e" alone is the
        // default task.
        if (word != "e") break;
        behind_e = true;
        pos = text.find_first_of("-/", pos + 1);
        if (pos == std::string::npos) {
            command.task = launcher_command_t::DEFAULT;
            return command;
        }
    }
    // The window: the first number from the third character on.
    const size_t digit = text.find_first_of("0123456789", 2);
    if (digit != std::string::npos) {
        command.has_window = true;
        // Reads digits up to the first other character, so "/p:1234x" gives 1234. A number near
        // the 64-bit limit sticks at UINT64_MAX instead of wrapping round to some other window's
        // id.
        for (size_t i = digit; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            command.window = command.window > (UINT64_MAX - 9) / 10 ? UINT64_MAX : command.window * 10 + uint64_t(text[i] - '0');
    }
    switch (word[0]) {
        case 'p': command.task = launcher_command_t::PREVIEW; break;
        // Behind "e" the launcher is the second run already.
        case 'c': command.task = behind_e ? launcher_command_t::SETTINGS : launcher_command_t::RERUN; break;
        case 's': command.task = launcher_command_t::SCREENSAVER; break;
        case 'q': command.task = launcher_command_t::QUIET; break;
        default: command.task = launcher_command_t::SCREEN_SAVER_NOW; break;
    }
    return command;
}

launcher_app_t::launcher_app_t(std::vector<std::string> args, std::string launcher_path, machine_t &machine,
                               spawner_t &spawner, launcher_ui_t &ui)
    : m_args(std::move(args)), m_launcher_path(std::move(launcher_path)), m_machine(machine), m_spawner(spawner),
      m_ui(ui) {}

launcher_state_t &launcher_app_t::state() {
    // If construction throws, m_state stays empty and the next call tries again.
    if (!m_state) m_state = std::make_unique<launcher_state_t>(m_launcher_path, m_machine, m_spawner);
    return *m_state;
}

int launcher_app_t::run() {
    try {
        return do_task(parse_launcher_command(m_args));
    } catch (const base_exception_t &e) {
        report_exception(e);
    } catch (...) {
        show_error(load_resource_string(112) + "\nUnknown Error");
    }
    return 0;
}

int launcher_app_t::no_display(const char *what) {
    fprintf(stderr, "launcher: no display to show the %s on\n", what);
    return 1;
}

int launcher_app_t::do_task(const launcher_command_t &command) {
    switch (command.task) {
        case launcher_command_t::NOTHING: return 0;
        case launcher_command_t::DEFAULT:
            // With the setup suppressed the game starts at once, and no display is asked for.
            if (state().registry().suppress_setup) return start_game();
            return run_dialog(0);
        case launcher_command_t::PREVIEW:
            if (!command.has_window) return 0;
            if (!m_ui.open_display()) return no_display("screensaver preview");
            m_ui.run_preview(command.window);
            return 0;
        case launcher_command_t::RERUN: rerun_with_e(); return 0;
        case launcher_command_t::SETTINGS:
            // A window given with the settings task means that the dialog belongs to a
            // screensaver's settings; the mode set here keeps run_dialog() from starting the game
            // after OK.
            if (command.has_window) state().set_screensaver_mode(true);
            return run_dialog(command.has_window ? command.window : 0);
        case launcher_command_t::SCREENSAVER:
            state().set_screensaver_mode(true);
            return start_game();
        case launcher_command_t::QUIET: return silent_configuration() ? 0 : 1;
        case launcher_command_t::SCREEN_SAVER_NOW:
            // As the desktop allows: silent when it cannot.
            m_spawner.spawn({"xdg-screensaver", "activate"}, "", true);
            return 0;
    }
    return 0;
}

int launcher_app_t::run_dialog(uint64_t parent) {
    launcher_state_t &s = state();
    if (!m_ui.open_display()) return no_display("settings dialog");
    dialog_presenter_t presenter(s);
    if (presenter.open()) m_ui.run_dialog(presenter, parent);
    // OK has written "config.cfg": the game starts on the settings chosen, or not at all.
    if (presenter.result() != DIALOG_OK) return 0;
    // Reached only after OK, so a cancelled dialog leaves the saved choice alone.
    save_suppress_setup(s.registry().suppress_setup);
    return s.screensaver_mode() ? 0 : start_game();
}

int launcher_app_t::start_game() {
    try {
        state().start_game();
    } catch (const user_folder_exception_t &e) {
        report_exception(e, load_resource_string(117));
        return 1;
    } catch (const config_file_access_exception_t &e) {
        report_exception(e, load_resource_string(116));
        return 1;
    }
    return 0;
}

void launcher_app_t::rerun_with_e() {
    // "/e" goes in front of the original arguments: "/c" comes back as "/e /c", which the second
    // run parses as the settings task instead of running itself again.
    std::vector<std::string> argv = {m_launcher_path, "/e"};
    argv.insert(argv.end(), m_args.begin(), m_args.end());
    try {
        m_spawner.spawn(argv, "", true);
    } catch (...) {
    }
}

bool launcher_app_t::silent_configuration() {
    try {
        state().create_specs();
        state().save_config_cvars();
        return true;
    } catch (const device_init_exception_t &) {
        bool written = false;
        try {
            state().write_default_config();
            written = true;
        } catch (const base_exception_t &e) {
            report_exception(e);
        }
        show_error_string(108);
        return written;
    } catch (const base_exception_t &e) {
        report_exception(e);
    } catch (...) {
        show_error(load_resource_string(112) + "\nUnknown Error");
    }
    return false;
}

}  // namespace quarn::kickup
