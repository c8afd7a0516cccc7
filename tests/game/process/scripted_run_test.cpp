// The game as the run command plays it (scripts/run.sh): on the fixed clock
// (FERNWOLD_FIXED_STEP_US) with an input script that the build installs beside the
// program (FERNWOLD_INPUT_SCRIPT), in fresh home and settings folders. A run goes
// the road its script drives, quits through the game's own screens with exit code 0,
// logs no failure, leaves no temporary file, and runs the same way every time; the
// round's pictures repeat pixel for pixel and show what their frames drew
// (docs/pictures.md).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/console/commands.h"
#include "kernel/program_run.h"
#include "picture.h"
#include "picture_checks.h"
#include "support/held_folder_lock.h"
#include "support/next_temp_files.h"
#include "support/small_file_system.h"
#include "support/child_process.h"
#include "support/gl_required.h"
#include "support/test_paths.h"
#include "virtual_desktop.h"

namespace quarn::test {
namespace {

// The run command's step: 25 frames a second.
constexpr const char STEP_USEC[] = "40000";
// The runs draw every frame (the renderer off-screen, on the software rasteriser),
// whose work grows with the frame: those that read no pixels draw in a small mode,
// the round's pictures in the run command's mode, where a distant buck and the HUD's
// text have pixels enough. The game plays the same in any mode of the same shape.
const std::vector<std::string> SMALL_MODE = {"-env", "r_mode=320x240x32x0"};
constexpr uint32_t PICTURE_WIDTH = 1024, PICTURE_HEIGHT = 768;

std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log with the memory the machine reports at boot ("[mm] physical memory detected
// (TOTAL/FREE)" and the virtual line) written as "(<machine>)": the free memory
// changes from one run to the next with whatever else the machine runs.
std::vector<std::string> without_machine_memory(std::vector<std::string> log) {
    for (std::string &line : log)
        if (line.rfind("[mm] ", 0) == 0 && line.find(" memory detected (") != std::string::npos)
            line.replace(line.find('('), std::string::npos, "(<machine>)");
    return log;
}

// One run of an input script, in fresh folders; script is a name of the program's
// folder or a path.
program_result_t run_script(program_copy_t &program, const std::string &script) {
    program.fresh_user_folders();
    scoped_env_t step("FERNWOLD_FIXED_STEP_US", STEP_USEC);
    scoped_env_t input("FERNWOLD_INPUT_SCRIPT", script.find('/') == std::string::npos ? test_bin_dir() + "/" + script
                                                                                       : script);
    return program.run(SMALL_MODE);
}

// The lines that tell of a failure: something the program needs that is not there or
// cannot be used.
std::vector<std::string> failure_lines(const std::vector<std::string> &log) {
    static const char *const words[] = {"error",         "fail",         "unable",   "cannot",  "can not",
                                        "can't",         "not found",    "does not exist", "missing", "invalid",
                                        "out of memory", "no memory",    "not created",    "is no "};
    std::vector<std::string> out;
    for (const std::string &line : log) {
        std::string lower = line;
        for (char &c : lower) c = char(tolower(static_cast<unsigned char>(c)));
        bool failure = false;
        for (const char *w : words) failure |= lower.find(w) != std::string::npos;
        if (failure) out.push_back(line);
    }
    return out;
}

// Files of the user's folders whose names end in ".tmp" (a store that did not finish).
std::vector<std::string> temporary_files(const program_copy_t &program) {
    std::vector<std::string> out;
    for (const char *folder : {"docs", "config"})
        for (const auto &e : std::filesystem::recursive_directory_iterator(program.file(folder)))
            if (e.path().extension() == ".tmp") out.push_back(e.path().string());
    return out;
}

// The number that follows the text on the first line of the log holding it; -1 when
// no line holds it.
double figure_after(const std::vector<std::string> &log, const std::string &text) {
    for (const std::string &line : log) {
        const size_t at = line.find(text);
        if (at != std::string::npos) return std::stod(line.substr(at + text.size()));
    }
    return -1.0;
}

// What every scripted run shows: exit code 0; the start-up, the input script, then the
// road in order, the quit and the shutdown last; no failure logged; no temporary file;
// nothing on standard error (a machine without a sound card falls back to a loopback
// that nobody hears, which is normal and which the log tells); the processor at the
// fixed clock's nominal speed, as real play takes it; sound mixed for the game's time,
// once a frame.
void expect_scripted_run(const program_copy_t &program, const program_result_t &r,
                         const std::vector<std::string> &road) {
    ASSERT_TRUE(r.started) << program_path();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> expected = {
        "[inpdev] Keyboard and mouse play the input script '",
        "[game] Fernwold init ver.1.52D\t(rev. \"32571\")",
        "[ufs] Home directory: '",
        "exec \"/default.cfg\"",
        "[game] language en_us",
        "[sys] windows on the '",
        "[snd] select device (snddev)",
        "[game] graphics up: ",
        "[game] session started",
        "[game] 30 rounds",
    };
    expected.insert(expected.end(), road.begin(), road.end());
    expected.insert(expected.end(), {"quit", "[sys] fixed clock: ", "[sys] process shutdown"});
    EXPECT_TRUE(lines_in_order(r.log, expected));
    EXPECT_FALSE(r.log.empty() || r.log.back() != "[sys] process shutdown");
    EXPECT_EQ(failure_lines(r.log), std::vector<std::string>());
    EXPECT_EQ(temporary_files(program), std::vector<std::string>());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(figure_after(r.log, "] at ~"), 2000.0) << "the nominal speed of the fixed clock";
    // Where a sound card plays, nothing is mixed for nobody.
    const double game = figure_after(r.log, " us, "), mixed = figure_after(r.log, "[snddev] The loopback mixed ");
    EXPECT_GT(game, 0.0);
    if (mixed >= 0.0) {
        EXPECT_LE(mixed, game + 0.001) << "seconds of sound against seconds of game";
        EXPECT_GE(mixed, game - 1.0) << "seconds of sound against seconds of game";
    }
}

// Two runs of the menu's script: the same log line by line (frame times and the
// kernel's random draws included: the menu's background map is drawn from them, and
// the fixed clock's record gives the run's length), and the same random mission.
TEST(scripted_run, the_menu_script_boots_to_the_menu_and_quits_through_it_the_same_every_time) {
    program_copy_t program;
    program.add_build_plugins();
    program_result_t runs[2];
    std::string missions[2];
    for (int i = 0; i < 2; ++i) {
        runs[i] = run_script(program, "menu_quit.script");
        expect_scripted_run(program, runs[i], {"menu", "Loading landscape [/map/"});
        for (const std::string &line : runs[i].log)
            if (line.rfind("[game] A random mission: ", 0) == 0) missions[i] = line;
    }
    EXPECT_FALSE(missions[0].empty());
    EXPECT_EQ(missions[0], missions[1]) << "the background mission is drawn from the kernel's random sequence";
    const std::vector<std::string> logs[2] = {without_machine_memory(runs[0].log), without_machine_memory(runs[1].log)};
    ASSERT_EQ(logs[0].size(), logs[1].size());
    for (size_t i = 1; i < logs[0].size(); ++i) EXPECT_EQ(logs[0][i], logs[1][i]) << "line " << i;
    bool clock_line = false;
    for (const std::string &line : runs[0].log)
        clock_line |= line.rfind("[sys] fixed clock: ", 0) == 0 && line.find(" passes of 40000 us, ") != std::string::npos;
    EXPECT_TRUE(clock_line);
}

std::string file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One entry of the high-score table as the file holds it.
struct score_entry_t {
    std::string player_name;  // as written: quoted when it holds blanks or markup
    unsigned score = 0;
    unsigned round = 0;
    bool operator==(const score_entry_t &o) const {
        return player_name == o.player_name && score == o.score && round == o.round;
    }
};

std::ostream &operator<<(std::ostream &out, const score_entry_t &e) {
    return out << e.player_name << " " << e.score << " round " << e.round;
}

// The entries of "/home/scores.unit" in the table's order (its root's "scores[i]"
// references), read from the text. The units' names are the writer's own
// ("_nameless.N", numbered within the file): only what the entries hold is compared.
std::vector<score_entry_t> score_table(const std::string &path) {
    std::istringstream in(read_text(path));
    std::vector<std::string> order;
    std::map<std::string, score_entry_t> units;
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto field = [&](const char *key) -> const char * {
            const std::string head = std::string(" ") + key + ": ";
            return line.rfind(head, 0) == 0 ? line.c_str() + head.size() : nullptr;
        };
        if (line.rfind(" scores[", 0) == 0) {
            order.push_back(line.substr(line.find(": ") + 2));
        } else if (line.rfind("score : ", 0) == 0) {
            current = line.substr(8, line.find(' ', 8) - 8);
        } else if (const char *v = field("player_name")) {
            units[current].player_name = v;
        } else if (const char *v = field("score")) {
            units[current].score = unsigned(std::stoul(v));
        } else if (const char *v = field("round")) {
            units[current].round = unsigned(std::stoul(v));
        }
    }
    std::vector<score_entry_t> out;
    for (const std::string &name : order) out.push_back(units[name]);
    return out;
}

// The log with the folder of the program's copy written as "<dir>", so that runs of
// two copies compare.
std::vector<std::string> without_folder(std::vector<std::string> log, const std::string &folder) {
    for (std::string &line : log)
        for (size_t at; (at = line.find(folder)) != std::string::npos;) line.replace(at, folder.size(), "<dir>");
    return log;
}

// The pictures the round script takes with F10 ("screenshot"), in their order, and
// the renderer's read-back of the stand-in that draws nothing.
constexpr int PICTURES = 7;
enum moment_t { MAIN_MENU, ROUND_START, CLEARING, BUCK_IN_SIGHTS, AFTER_KILL, ROUND_RESULT, HIGH_SCORES };
const char *const MOMENTS[PICTURES] = {"the main menu", "the round's start screen", "the view along the clearing",
                                       "the buck in the sights", "the moment after the kill", "the round's result",
                                       "the high scores"};

std::string picture_name(int i, const char *extension) {
    char name[64];
    snprintf(name, sizeof name, "screenshots/fernwold_%05d.%s", i, extension);
    return name;
}

// The line of the fixed clock's record: the run's passes and game time.
std::string clock_record(const std::vector<std::string> &log) {
    for (const std::string &line : log)
        if (line.rfind("[sys] fixed clock: ", 0) == 0) return line;
    return "";
}

// The boot benchmark's script (bench/game/program_bench.cpp) ends its run right after
// the first frame of the main menu: the run starts the background map and quits.
// F10 pressed in an input frame pictures the frame of the next pass, so the script
// with F10 in its last input frame pictures the run's last frame, in a run of as many
// passes: the main menu over the drawn map. F10 a frame earlier pictures the start
// screen: the run's last frame is the menu's first.
TEST(scripted_run, the_boot_script_quits_right_after_the_first_frame_of_the_main_menu) {
    program_copy_t program;
    program.add_build_plugins();
    const program_result_t boot = run_script(program, "boot_menu.script");
    expect_scripted_run(program, boot, {"menu", "Loading landscape [/map/", "[game] ...load successful"});
    const std::string record = clock_record(boot.log);
    EXPECT_NE(record, "");

    // The script's lines, and where its last input frame's lines start.
    std::vector<std::string> lines;
    std::istringstream text(read_text(test_bin_dir() + "/boot_menu.script"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    int last_frame = 0;
    size_t last_start = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i][0] == '#') continue;
        const int frame = std::stoi(lines[i]);
        if (frame > last_frame) last_frame = frame, last_start = i;
    }
    ASSERT_GT(last_frame, 1);

    std::vector<std::string> args = {"-lenv", "g_screenshot_ui=1"};
    args.insert(args.end(), SMALL_MODE.begin(), SMALL_MODE.end());
    for (const int frame : {last_frame, last_frame - 1}) {
        std::vector<std::string> pictured = lines;
        pictured.insert(pictured.begin() + std::ptrdiff_t(last_start), std::to_string(frame) + " key f10 down");
        const std::string script = program.file("pictured.script");
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        for (const std::string &line : pictured) out << line << "\n";
        out.close();
        program.fresh_user_folders();
        const program_result_t shot = program.run_with({std::string("FERNWOLD_FIXED_STEP_US=") + STEP_USEC,
                                                        "FERNWOLD_INPUT_SCRIPT=" + script,
                                                        "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
                                                       args);
        EXPECT_EQ(shot.exit_code, 0) << shot.err;
        EXPECT_EQ(clock_record(shot.log), record) << "F10 changes nothing of the run";
        const std::string draw_log = read_text(program.home_file(picture_name(0, "draw")));
        logged_frame_t drawn;
        std::string error;
        ASSERT_TRUE(read_logged_frame(draw_log, drawn, error)) << error;
        const bool menu = draw_log.find("\"/system/ui/menu/mainmenu.mat\"") != std::string::npos;
        if (frame == last_frame) {
            EXPECT_TRUE(menu) << "the run's last frame shows the main menu's rows";
            EXPECT_NE(draw_log.find("\"/system/ui/menu/title.mat\""), std::string::npos)
                << "the main menu shows the game's name";
            EXPECT_FALSE(drawn.draws.empty()) << "the run's last frame draws the background map";
        } else {
            EXPECT_FALSE(menu) << "the frame before the run's last is the start screen's";
            EXPECT_TRUE(drawn.draws.empty()) << "the frame before the run's last is the start screen's";
        }
    }
}

// ---- the player's settings ----

// The boot script with the first frame of the main menu pictured (F10 in the last
// input frame, the UI in the picture, the frame's draw log beside it), in the user
// folders as they are (the pictures of a run before gone).
program_result_t run_to_the_main_menu_pictured(program_copy_t &program) {
    std::filesystem::remove_all(program.home_file("screenshots"));
    const std::string script = program.file("menu_pictured.script");
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << "1 key space down\n2 key space up\n2 key f10 down\n2 key lalt down\n2 key f4 down\n";
    // The notice's text needs the room of the reference screen.
    return program.run_with({std::string("FERNWOLD_FIXED_STEP_US=") + STEP_USEC, "FERNWOLD_INPUT_SCRIPT=" + script,
                             "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
                            {"-lenv", "g_screenshot_ui=1", "-env",
                             "r_mode=" + std::to_string(PICTURE_WIDTH) + "x" + std::to_string(PICTURE_HEIGHT) + "x32x0"});
}

// The same in fresh folders whose home holds config as "config.cfg".
program_result_t run_to_the_main_menu_pictured(program_copy_t &program, const std::string &config) {
    program.fresh_user_folders();
    std::filesystem::create_directories(program.home_file(""));
    std::ofstream(program.home_file("config.cfg"), std::ios::binary) << config;
    return run_to_the_main_menu_pictured(program);
}

// The texts the frame draws inside the box (reference units), from the top line down,
// joined by blanks.
std::string texts_within(const logged_frame_t &frame, float left, float bottom, float right, float top) {
    std::vector<const logged_text_t *> inside;
    for (const logged_text_t &t : frame.texts)
        if (t.left >= left && t.right <= right && t.bottom >= bottom && t.top <= top) inside.push_back(&t);
    std::stable_sort(inside.begin(), inside.end(), [](const logged_text_t *a, const logged_text_t *b) {
        return a->top != b->top ? a->top > b->top : a->left < b->left;
    });
    std::string out;
    for (const logged_text_t *t : inside) out += (out.empty() ? "" : " ") + t->text;
    return out;
}

// Where the main menu tells of settings that were not read (its item 70).
constexpr float NOTICE_LEFT = 16.0f, NOTICE_BOTTOM = 652.0f, NOTICE_RIGHT = 1008.0f, NOTICE_TOP = 764.0f;

// Settings that are not text (a binary file, a line of a megabyte that the reader
// would cut) run none of their lines: the game starts from its defaults (the junk
// sets no player's name), keeps the file byte for byte beside it and says so on the
// main menu's first frame, naming the copy; at the end the stored settings take the
// file's place, and the copy stays the only one.
TEST(scripted_run, settings_that_are_not_text_are_kept_and_named_on_the_main_menu) {
    std::string binary = "# quarn3d variable config data\r\n\r\nuset g_lang \"xx\"\r\n";
    for (uint32_t i = 0; binary.size() < 600 * 1024; ++i) {
        binary += char(i * 2654435761u >> 24);
        if (i % 4096 == 0) binary += "\r\nuset g_player_name \"Junk\x01Name\"\r\n";
    }
    const std::string long_line = "uset g_lang \"xx\"\r\nuset g_player_name \"" + std::string(1000000, 'A') + "\"\r\n";
    const struct {
        const char *name;
        const std::string &config;
        const char *why;
    } cases[] = {
        {"binary", binary, "line 4 holds the byte 0x00, which no text line holds"},
        {"a line of a megabyte", long_line, "line 2 has 1000021 bytes, more than the 1024 a line may have"},
    };
    program_copy_t programs[2];
    program_result_t runs[2];
    std::thread second([&] {
        programs[1].add_build_plugins();
        runs[1] = run_to_the_main_menu_pictured(programs[1], cases[1].config);
    });
    programs[0].add_build_plugins();
    runs[0] = run_to_the_main_menu_pictured(programs[0], cases[0].config);
    second.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        const program_copy_t &program = programs[i];
        const program_result_t &r = runs[i];
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(lines_in_order(
            r.log, {"exec \"/home/config.cfg\"",
                    std::string("[cmd] The command file '/home/config.cfg' does not read as text: ") + cases[i].why +
                        " - none of it is run.",
                    "[game] The settings in /home/config.cfg do not read: the file is kept as "
                    "/home/config.cfg.damaged, and the game starts from its default settings.",
                    "[game] language en_us", "[game] session started", "menu", "quit",
                    "[cvar] '/home/config.cfg' does not read as a command file: it is kept as "
                    "'/home/config.cfg.damaged', and the settings take its place.",
                    "[sys] process shutdown"}));
        EXPECT_TRUE(file_bytes(program.home_file("config.cfg.damaged")) == cases[i].config) << "kept byte for byte";
        EXPECT_FALSE(std::filesystem::exists(program.home_file("config.cfg.damaged.2"))) << "kept once";
        const std::string stored = file_bytes(program.home_file("config.cfg"));
        EXPECT_NE(stored.find("uset g_player_name \"\"\r\n"), std::string::npos) << "the default name";
        EXPECT_NE(stored.find("uset g_lang \"en_us\"\r\n"), std::string::npos) << "the default language";
        EXPECT_LT(stored.size(), 4096u);

        const std::string draw_log = read_text(program.home_file(picture_name(0, "draw")));
        logged_frame_t menu;
        std::string error;
        ASSERT_TRUE(read_logged_frame(draw_log, menu, error)) << error;
        EXPECT_NE(draw_log.find("\"/system/ui/menu/mainmenu.mat\""), std::string::npos) << "the main menu's frame";
        EXPECT_EQ(texts_within(menu, NOTICE_LEFT, NOTICE_BOTTOM, NOTICE_RIGHT, NOTICE_TOP),
                  "Your settings could not be read, so the game starts with its default settings. The file is kept "
                  "as " + program.home_file("config.cfg.damaged") + ".");
    }
}

// Settings too big to be read are named on the main menu too; the file stays as it
// is, byte for byte, with no copy beside it.
TEST(scripted_run, settings_too_big_to_be_read_are_named_on_the_main_menu_and_left_alone) {
    program_copy_t program;
    program.add_build_plugins();
    std::string config = "uset g_player_name \"Red Fox\"\r\n";
    while (config.size() <= CMD_FILE_MAX_BYTES) config += "# a comment line of the player's own making\r\n";
    const program_result_t r = run_to_the_main_menu_pictured(program, config);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(lines_in_order(r.log, {"The command file '/home/config.cfg' is bigger than we can handle", "menu",
                                       "quit", "[cvar] '/home/config.cfg' has "}));
    EXPECT_TRUE(file_bytes(program.home_file("config.cfg")) == config) << "left byte for byte";
    EXPECT_FALSE(std::filesystem::exists(program.home_file("config.cfg.damaged")));
    logged_frame_t menu;
    std::string error;
    ASSERT_TRUE(read_logged_frame(read_text(program.home_file(picture_name(0, "draw"))), menu, error)) << error;
    EXPECT_EQ(texts_within(menu, NOTICE_LEFT, NOTICE_BOTTOM, NOTICE_RIGHT, NOTICE_TOP),
              "Your settings file " + program.home_file("config.cfg") +
                  " is too big to be read, so the game starts with its default settings. The file is left as it is: "
                  "changes made now are not kept.");
}

// What the main menu's first frame says of the settings (its notice, "" for none).
std::string settings_notice(const program_copy_t &program) {
    logged_frame_t menu;
    std::string error;
    if (!read_logged_frame(read_text(program.home_file(picture_name(0, "draw"))), menu, error)) return error;
    return texts_within(menu, NOTICE_LEFT, NOTICE_BOTTOM, NOTICE_RIGHT, NOTICE_TOP);
}

// A folder where the settings file belongs: the game can neither read nor replace it.
// It is left as it is, with what it holds; the settings are kept in "settings.cfg"
// instead and the main menu names both, at every start while the folder stands; the
// next start runs the settings kept there; once the folder is gone they go back into
// "config.cfg". Every run ends with exit code 0.
TEST(scripted_run, settings_that_can_be_neither_read_nor_replaced_are_kept_instead_and_named_on_the_main_menu) {
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    std::filesystem::create_directories(program.home_file("config.cfg"));
    std::ofstream(program.home_file("config.cfg/notes.txt"), std::ios::binary) << "the player's own";
    const std::string told = "Your settings file " + program.home_file("config.cfg") +
                             " can be neither read nor replaced, so it is left as it is: your settings are kept in " +
                             program.home_file("settings.cfg") + " instead.";
    const std::string kept_instead = "[game] /home/config.cfg is no file the settings can be read from or stored in: "
                                     "it stays as it is, and the settings are kept in /home/settings.cfg instead.";
    for (const char *start : {"the first start", "the next start"}) {
        SCOPED_TRACE(start);
        const program_result_t r = run_to_the_main_menu_pictured(program);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(lines_in_order(r.log, {kept_instead, "menu", "quit", "[sys] process shutdown"}));
        EXPECT_EQ(settings_notice(program), told);
        EXPECT_EQ(file_bytes(program.home_file("config.cfg/notes.txt")), "the player's own");
        const std::string stored = file_bytes(program.home_file("settings.cfg"));
        EXPECT_NE(stored.find("uset g_lang \"en_us\"\r\n"), std::string::npos) << "the settings are kept";
        EXPECT_EQ(temporary_files(program), std::vector<std::string>());
        // The player's name set between the starts: the next start runs it.
        if (stored.find("Red Fox") == std::string::npos)
            std::ofstream(program.home_file("settings.cfg"), std::ios::app) << "uset g_player_name \"Red Fox\"\r\n";
        else
            EXPECT_NE(stored.find("uset g_player_name \"Red Fox\"\r\n"), std::string::npos);
    }
    std::filesystem::remove_all(program.home_file("config.cfg"));
    const program_result_t r = run_to_the_main_menu_pictured(program);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(lines_in_order(r.log, {"[game] The settings kept in /home/settings.cfg go back into /home/config.cfg.",
                                       "menu", "quit", "[game] The settings are back in /home/config.cfg.",
                                       "[sys] process shutdown"}));
    EXPECT_EQ(failure_lines(r.log), std::vector<std::string>());
    EXPECT_EQ(settings_notice(program), "") << "nothing to tell";
    EXPECT_NE(file_bytes(program.home_file("config.cfg")).find("uset g_player_name \"Red Fox\"\r\n"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(program.home_file("settings.cfg")));
}

// ---- what the game cannot store ----

// The path without a trailing "/".
std::string without_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string &folder) {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The screenshots' folder of a home the program may not write in, made its own
// beforehand: the pictures tell what the main menu shows.
void make_screenshots_folder(const program_copy_t &program) {
    const std::string shots = program.home_file("screenshots");
    std::filesystem::create_directories(shots);
    if (geteuid() == 0) ASSERT_EQ(chown(shots.c_str(), 65534, 65534), 0);
}

// A start in which something of the player's keeps the game from storing what it
// keeps, with two starts: the main menu's first frame names it (its notice), the log
// says it in a line of the game's own, what lies there is left as it is (no file
// replaced, no temporary file left), and the second start sees what the first stored.
struct store_case_t {
    const char *name;
    bool unprivileged;  // the game runs as a user who may not write in the home folder
    std::function<void(program_copy_t &)> set_up;
    // The notice of the start (0 or 1), "" for none (null: the start takes no picture);
    // the log's lines in order.
    std::function<std::string(const program_copy_t &, int)> notice;
    std::function<std::vector<std::string>(const program_copy_t &, int)> log;
    std::function<void(const program_copy_t &, int)> files;
};

TEST(scripted_run, what_the_game_cannot_store_is_named_on_the_main_menu_and_left_as_it_is) {
    const std::string why_not = program_copy_t::why_not_unprivileged();
    const std::string scores_tail = "new high scores are kept only until the game ends.";
    // The locks of home folders held as another program holds them, until the end.
    std::mutex held_mutex;
    std::vector<std::unique_ptr<held_folder_lock_t>> held;
    const store_case_t cases[] = {
        {"a first start while another program keeps the home folder's lock", false,
         [&](program_copy_t &p) {
             std::filesystem::create_directories(p.home_file(""));
             const std::lock_guard<std::mutex> guard(held_mutex);
             held.push_back(std::make_unique<held_folder_lock_t>(without_slash(p.home_file(""))));
             EXPECT_TRUE(held.back()->held());
         },
         // Kept out by a lock, the table is kept to store again.
         [](const program_copy_t &p, int) {
             return p.home_file("scores.unit") + " could not be written (another program is writing in the folder " +
                    without_slash(p.home_file("")) + "): new high scores will be stored when the other program is done.";
         },
         [](const program_copy_t &p, int) {
             return std::vector<std::string>{"[game] The high scores cannot be stored: " + p.home_file("scores.unit") +
                                                 " could not be written (another program kept the lock of " +
                                                 without_slash(p.home_file("")) +
                                                 " while it wrote there) - they are stored once the other program is "
                                                 "done.",
                                             "menu", "quit"};
         },
         [](const program_copy_t &p, int) {
             EXPECT_FALSE(std::filesystem::exists(p.home_file("scores.unit")));
             EXPECT_FALSE(std::filesystem::exists(p.home_file("config.cfg"))) << "the settings wait for the lock too";
         }},
        {"a home the game cannot write in", true,
         [](program_copy_t &p) {
             p.set_home_config("uset g_player_name \"Red Fox\"\r\n");
             make_screenshots_folder(p);
             p.lock_folder(without_slash(p.home_file("")));
         },
         [](const program_copy_t &p, int) {
             return "The game cannot write in the folder " + without_slash(p.home_file("")) +
                    ": changes to your settings are not kept, new high scores are kept only until the game ends and "
                    "a hunt you quit cannot be continued.";
         },
         [](const program_copy_t &p, int) {
             const std::string home = without_slash(p.home_file(""));
             return std::vector<std::string>{
                 "[game] The high scores cannot be stored: the game cannot write in the folder " + home +
                     " - new high scores are kept only until the game ends.",
                 "[game] The settings cannot be stored: the game cannot write in the folder " + home +
                     " - changes to the settings are not kept.",
                 "[game] A saved hunt cannot be stored: the game cannot write in the folder " + home +
                     " - a hunt quit cannot be continued.",
                 "menu", "Loading landscape [/map/", "quit"};
         },
         [](const program_copy_t &p, int) {
             EXPECT_EQ(names_in(p.home_file("")), (std::vector<std::string>{"config.cfg", "screenshots"}));
             EXPECT_EQ(file_bytes(p.home_file("config.cfg")), "uset g_player_name \"Red Fox\"\r\n");
         }},
        {"a documents folder the game cannot make its home in", true,
         [](program_copy_t &p) {
             std::filesystem::remove_all(p.home_file(""));
             p.lock_folder(p.file("docs"));
         },
         // No home, no screenshots: the log tells.
         nullptr,
         [](const program_copy_t &p, int) {
             const std::string docs = p.file("docs");
             // The high scores, opened first, are told by their real place too.
             return std::vector<std::string>{
                 "[game] The home folder is not mounted: nothing is stored",
                 "[game] The high scores cannot be stored: the game cannot write in the folder " + docs +
                     " - new high scores are kept only until the game ends.",
                 "[game] The settings cannot be stored: the game cannot write in the folder " + docs +
                     " - changes to the settings are not kept.",
                 "[game] A saved hunt cannot be stored: the game cannot write in the folder " + docs +
                     " - a hunt quit cannot be continued.",
                 "menu", "Loading landscape [/map/", "quit"};
         },
         [](const program_copy_t &p, int) { EXPECT_TRUE(std::filesystem::is_empty(p.file("docs"))); }},
        {"config.cfg and settings.cfg both folders", false,
         [](program_copy_t &p) {
             std::filesystem::create_directories(p.home_file("config.cfg"));
             std::filesystem::create_directories(p.home_file("settings.cfg"));
         },
         [](const program_copy_t &p, int) {
             return "Your settings can be stored neither in " + p.home_file("config.cfg") + " nor in " +
                    p.home_file("settings.cfg") + ", so changes made now are not kept.";
         },
         [](const program_copy_t &, int) {
             return std::vector<std::string>{"[game] The settings can be stored neither in /home/config.cfg nor in "
                                             "/home/settings.cfg: changes to the settings are not kept.",
                                             "menu", "quit",
                                             "[game] The settings are not stored: neither /home/config.cfg nor "
                                             "/home/settings.cfg can take them."};
         },
         [](const program_copy_t &p, int) {
             EXPECT_TRUE(std::filesystem::is_directory(p.home_file("config.cfg")));
             EXPECT_TRUE(std::filesystem::is_directory(p.home_file("settings.cfg")));
         }},
        {"config.cfg a folder and settings.cfg damaged", false,
         [](program_copy_t &p) {
             std::filesystem::create_directories(p.home_file("config.cfg"));
             std::ofstream(p.home_file("settings.cfg"), std::ios::binary)
                 << std::string("uset g_player_name \"Red Fox\"\r\n\0junk\r\n", 38);
         },
         [](const program_copy_t &p, int start) {
             std::string told = "Your settings file " + p.home_file("config.cfg") +
                                " can be neither read nor replaced, so it is left as it is: your settings are kept "
                                "in " +
                                p.home_file("settings.cfg") + " instead.";
             if (start == 0)
                 told += " Your settings could not be read, so the game starts with its default settings. The file "
                         "is kept as " +
                         p.home_file("settings.cfg.damaged") + ".";
             return told;
         },
         [](const program_copy_t &, int start) {
             if (start == 1) return std::vector<std::string>{"exec \"/home/settings.cfg\"", "menu", "quit"};
             return std::vector<std::string>{
                 "[game] The settings in /home/settings.cfg do not read: the file is kept as "
                 "/home/settings.cfg.damaged, and the game starts from its default settings.",
                 "menu", "quit"};
         },
         [](const program_copy_t &p, int) {
             EXPECT_EQ(file_bytes(p.home_file("settings.cfg.damaged")),
                       std::string("uset g_player_name \"Red Fox\"\r\n\0junk\r\n", 38));
             EXPECT_FALSE(std::filesystem::exists(p.home_file("settings.cfg.damaged.2"))) << "kept once";
             EXPECT_NE(file_bytes(p.home_file("settings.cfg")).find("uset g_lang \"en_us\"\r\n"), std::string::npos)
                 << "the settings stored";
         }},
        {"config.cfg a link to nothing", false,
         [](program_copy_t &p) {
             std::filesystem::create_directories(p.home_file(""));
             std::filesystem::create_symlink(p.file("gone.cfg"), p.home_file("config.cfg"));
         },
         [](const program_copy_t &p, int) {
             return "Your settings file " + p.home_file("config.cfg") +
                    " can be neither read nor replaced, so it is left as it is: your settings are kept in " +
                    p.home_file("settings.cfg") + " instead.";
         },
         [](const program_copy_t &, int start) {
             std::vector<std::string> lines = {"[game] /home/config.cfg is no file the settings can be read from or "
                                               "stored in: it stays as it is, and the settings are kept in "
                                               "/home/settings.cfg instead."};
             if (start == 1) lines.push_back("exec \"/home/settings.cfg\"");
             lines.insert(lines.end(), {"menu", "quit"});
             return lines;
         },
         [](const program_copy_t &p, int) {
             EXPECT_TRUE(std::filesystem::is_symlink(p.home_file("config.cfg")));
             EXPECT_EQ(std::filesystem::read_symlink(p.home_file("config.cfg")).string(), p.file("gone.cfg"));
             EXPECT_FALSE(std::filesystem::exists(p.file("gone.cfg")));
             EXPECT_NE(file_bytes(p.home_file("settings.cfg")).find("uset g_lang \"en_us\"\r\n"), std::string::npos);
         }},
        {"config.cfg a link to a file elsewhere", false,
         [](program_copy_t &p) {
             std::filesystem::create_directories(p.home_file(""));
             std::filesystem::create_directories(p.file("elsewhere"));
             std::ofstream(p.file("elsewhere/my.cfg"), std::ios::binary) << "uset g_player_name \"Red Fox\"\r\n";
             std::filesystem::create_symlink(p.file("elsewhere/my.cfg"), p.home_file("config.cfg"));
         },
         [](const program_copy_t &, int) { return std::string(); },
         [](const program_copy_t &, int) {
             return std::vector<std::string>{"exec \"/home/config.cfg\"", "menu", "quit"};
         },
         [](const program_copy_t &p, int) {
             EXPECT_TRUE(std::filesystem::is_symlink(p.home_file("config.cfg"))) << "the link stays";
             const std::string stored = file_bytes(p.file("elsewhere/my.cfg"));
             EXPECT_NE(stored.find("uset g_lang \"en_us\"\r\n"), std::string::npos) << "written through";
             EXPECT_NE(stored.find("uset g_player_name \"Red Fox\"\r\n"), std::string::npos);
             EXPECT_EQ(names_in(p.file("elsewhere")), std::vector<std::string>{"my.cfg"});
             EXPECT_FALSE(std::filesystem::exists(p.home_file("settings.cfg")));
         }},
        {"scores.unit read-only", false,
         [](program_copy_t &p) {
             std::filesystem::create_directories(p.home_file(""));
             std::filesystem::copy_file(test_source_dir() + "/data/builtin/script/scores.unit", p.home_file("scores.unit"));
             std::filesystem::permissions(p.home_file("scores.unit"), std::filesystem::perms(0444));
         },
         [scores_tail](const program_copy_t &p, int) {
             return p.home_file("scores.unit") + " is read-only, so the game leaves it as it is: " + scores_tail;
         },
         [](const program_copy_t &p, int) {
             return std::vector<std::string>{"[game] The high scores cannot be stored: " + p.home_file("scores.unit") +
                                                 " is read-only - new high scores are kept only until the game ends.",
                                             "menu", "quit"};
         },
         [](const program_copy_t &p, int) {
             EXPECT_EQ(file_bytes(p.home_file("scores.unit")), file_bytes(test_source_dir() + "/data/builtin/script/scores.unit"));
             EXPECT_EQ(std::filesystem::status(p.home_file("scores.unit")).permissions(), std::filesystem::perms(0444));
         }},
        {"scores.unit a folder", false,
         [](program_copy_t &p) { std::filesystem::create_directories(p.home_file("scores.unit")); },
         [scores_tail](const program_copy_t &p, int) {
             return p.home_file("scores.unit") + " is no file the game can write: " + scores_tail;
         },
         [](const program_copy_t &p, int) {
             return std::vector<std::string>{"[game] The high scores cannot be stored: " + p.home_file("scores.unit") +
                                                 " is no file the game can write - new high scores are kept only "
                                                 "until the game ends.",
                                             "menu", "quit"};
         },
         [](const program_copy_t &p, int) {
             EXPECT_TRUE(std::filesystem::is_directory(p.home_file("scores.unit")));
         }},
        {"scores.unit a loop of links", false,
         [](program_copy_t &p) {
             std::filesystem::create_directories(p.home_file(""));
             std::filesystem::create_symlink("scores.other", p.home_file("scores.unit"));
             std::filesystem::create_symlink("scores.unit", p.home_file("scores.other"));
         },
         [scores_tail](const program_copy_t &p, int) {
             return p.home_file("scores.unit") + " is a loop of links that leads to no file, so the game leaves it as it "
                                                 "is: " + scores_tail;
         },
         [](const program_copy_t &p, int) {
             return std::vector<std::string>{"[game] The high scores cannot be stored: " + p.home_file("scores.unit") +
                                                 " is a loop of symbolic links - new high scores are kept only until "
                                                 "the game ends.",
                                             "menu", "quit"};
         },
         [](const program_copy_t &p, int) {
             EXPECT_EQ(std::filesystem::read_symlink(p.home_file("scores.unit")).string(), "scores.other");
             EXPECT_EQ(std::filesystem::read_symlink(p.home_file("scores.other")).string(), "scores.unit");
         }},
    };
    constexpr size_t COUNT = std::size(cases);
    std::deque<program_copy_t> programs;
    for (const store_case_t &c : cases)
        programs.emplace_back(program_path(), c.unprivileged ? reach_t::everyone : reach_t::maker);
    // Four at a time, each case's two starts one after the other.
    std::atomic<size_t> next{0};
    std::string results[COUNT][2];
    program_result_t runs[COUNT][2];
    std::string notices[COUNT][2];
    const auto work = [&] {
        for (size_t i; (i = next++) < COUNT;) {
            const store_case_t &c = cases[i];
            program_copy_t &p = programs[i];
            if (c.unprivileged && !why_not.empty()) continue;
            p.add_build_plugins();
            p.fresh_user_folders();
            c.set_up(p);
            for (int start = 0; start < 2; ++start) {
                for (const char *extension : {"png", "draw"})
                    std::filesystem::remove(p.home_file(picture_name(0, extension)));
                if (c.unprivileged) {
                    const std::string script = p.file("menu_pictured.script");
                    std::ofstream(script, std::ios::binary | std::ios::trunc)
                        << "1 key space down\n2 key space up\n2 key f10 down\n2 key lalt down\n2 key f4 down\n";
                    runs[i][start] = p.run_unprivileged(
                        {std::string("FERNWOLD_FIXED_STEP_US=") + STEP_USEC, "FERNWOLD_INPUT_SCRIPT=" + script,
                         "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
                        {"-lenv", "g_screenshot_ui=1", "-env",
                         "r_mode=" + std::to_string(PICTURE_WIDTH) + "x" + std::to_string(PICTURE_HEIGHT) + "x32x0"});
                } else {
                    runs[i][start] = run_to_the_main_menu_pictured(p);
                }
                notices[i][start] = settings_notice(p);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
    for (std::thread &t : threads) t.join();
    for (size_t i = 0; i < COUNT; ++i) {
        const store_case_t &c = cases[i];
        SCOPED_TRACE(c.name);
        if (c.unprivileged && !why_not.empty()) {
            ADD_FAILURE() << "not run: " << why_not;
            continue;
        }
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start == 0 ? "the first start" : "the next start");
            const program_result_t &r = runs[i][start];
            ASSERT_TRUE(r.started);
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_TRUE(lines_in_order(r.log, c.log(programs[i], start)));
            for (const std::string &line : r.log)
                EXPECT_EQ(line.find("cannot be stored: /home/"), std::string::npos) << "a path inside the game: " << line;
            if (c.notice) {
                EXPECT_EQ(notices[i][start], c.notice(programs[i], start));
            }
            EXPECT_EQ(temporary_files(programs[i]), std::vector<std::string>());
            c.files(programs[i], start);
        }
    }
}

// A screenshot that cannot be taken is logged once, in one line that names the file
// where it lies and why, and told to the player on the screen where F10 was pressed:
// the main menu's second F10, a second later, pictures the first's notice line. Here
// the first number's name is a loop of links, which stays as it is.
TEST(scripted_run, a_screenshot_that_cannot_be_taken_is_told_once_on_the_screen_where_f10_was_pressed) {
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    const std::string first = program.home_file(picture_name(0, "png"));
    std::filesystem::create_directories(program.home_file("screenshots"));
    std::filesystem::create_symlink("fernwold_00000.png", first);
    const std::string script = program.file("two_shots.script");
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << "1 key space down\n2 key space up\n2 key f10 down\n3 key f10 up\n"
           "28 key f10 down\n28 key lalt down\n28 key f4 down\n";
    const program_result_t r = program.run_with(
        {std::string("FERNWOLD_FIXED_STEP_US=") + STEP_USEC, "FERNWOLD_INPUT_SCRIPT=" + script,
         "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"},
        {"-lenv", "g_screenshot_ui=1", "-env",
         "r_mode=" + std::to_string(PICTURE_WIDTH) + "x" + std::to_string(PICTURE_HEIGHT) + "x32x0"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(failure_lines(r.log),
              std::vector<std::string>{"Unable to create screenshot file '/home/screenshots/fernwold_00000.png' (" +
                                       first + "): it is a loop of symbolic links."});
    EXPECT_TRUE(lines_in_order(r.log, {"menu", "screenshot", "screenshot",
                                       "Screenshot written: '/home/screenshots/fernwold_00001.png'.", "quit"}));
    EXPECT_EQ(std::filesystem::read_symlink(first).string(), "fernwold_00000.png") << "the loop stays";

    const std::string draw_log = read_text(program.home_file(picture_name(1, "draw")));
    logged_frame_t frame;
    std::string error;
    ASSERT_TRUE(read_logged_frame(draw_log, frame, error)) << error;
    // The line wraps wherever its box ends, also inside the path: read without blanks.
    const auto unbroken = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    };
    EXPECT_EQ(unbroken(texts_within(frame, 300.0f, 84.0f, 724.0f, 172.0f)),
              unbroken(first + " is a loop of links that leads to no file, so the game leaves it as it is: no "
                               "screenshot was taken."));
    EXPECT_NE(draw_log.find("\"/system/ui/menu/mainmenu.mat\""), std::string::npos) << "told over the main menu";
}

// F10 runs "screenshot", whose capture is due in the frame after the key's press; that
// frame pictures the scene alone. Keys of that frame still reach the console's line
// (-lenv g_console=1, the key left of 1 opens it): a letter pressed with F10 and let go
// with it, a letter held while F10 is pressed and let go with it, and a letter pressed
// and let go in the frame of the capture are each typed once, and none repeats on
// into the next line; the pictures keep their numbers.
TEST(scripted_run, keys_let_go_in_the_frame_of_a_screenshot_are_typed_once_in_the_console) {
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    const std::string script = program.file("console_keys.script");
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << "10 key space down\n11 key space up\n40 key grave down\n41 key grave up\n"
           // The letter pressed and let go in the frames of F10.
           "160 key d down\n160 key f10 down\n161 key d up\n161 key f10 up\n162 key enter down\n163 key enter up\n"
           // Held 0.24 s (below the repeat's 0.75 s), F10 pressed while it is held.
           "200 key h down\n205 key f10 down\n206 key h up\n206 key f10 up\n207 key enter down\n208 key enter up\n"
           // Pressed and let go in the frame of the capture.
           "220 key f10 down\n221 key f10 up\n221 key k down\n221 key k up\n222 key enter down\n223 key enter up\n"
           // A second and more later, the next line.
           "260 key g down\n261 key g up\n262 key enter down\n263 key enter up\n"
           "270 key q down\n271 key q up\n272 key u down\n273 key u up\n274 key i down\n275 key i up\n"
           "276 key t down\n277 key t up\n278 key enter down\n279 key enter up\n";
    std::vector<std::string> args = {"-lenv", "g_console=1"};
    args.insert(args.end(), SMALL_MODE.begin(), SMALL_MODE.end());
    const program_result_t r =
        program.run_with({std::string("FERNWOLD_FIXED_STEP_US=") + STEP_USEC, "FERNWOLD_INPUT_SCRIPT=" + script}, args);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto written = [](int i) { return "Screenshot written: '/home/" + picture_name(i, "png") + "'."; };
    EXPECT_TRUE(lines_in_order(r.log, {"ui t console:system_02", written(0), "[cmd] 'd' - unknown command", written(1),
                                       "[cmd] 'h' - unknown command", written(2), "[cmd] 'k' - unknown command",
                                       "[cmd] 'g' - unknown command", "quit", "[sys] process shutdown"}));
    std::vector<std::string> typed;
    for (const std::string &line : r.log)
        if (line.find("' - unknown command") != std::string::npos) typed.push_back(line);
    EXPECT_EQ(typed, (std::vector<std::string>{"[cmd] 'd' - unknown command", "[cmd] 'h' - unknown command",
                                               "[cmd] 'k' - unknown command", "[cmd] 'g' - unknown command"}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::filesystem::is_regular_file(program.home_file(picture_name(i, "png")))) << i;
    EXPECT_FALSE(std::filesystem::exists(program.home_file(picture_name(3, "png"))));
}

// Round 1 as the run command plays it (scripts/run.sh, with "g_screenshot_ui" so that
// the pictures show the UI, and the draw logs beside them), twice at once in two
// copies of the program; made once for the cases that read the runs.
struct round_runs_t {
    program_copy_t programs[2];
    program_result_t runs[2];
    contactsheet::picture_t pictures[2][PICTURES];
    logged_frame_t frames[2][PICTURES];
    std::string errors;  // pictures or draw logs that do not read

    round_runs_t() {
        std::thread second;
        for (int i = 0; i < 2; ++i) {
            programs[i].add_build_plugins();
            programs[i].fresh_user_folders();
        }
        const std::vector<std::string> variables = {std::string("FERNWOLD_FIXED_STEP_US=") + STEP_USEC,
                                                    "FERNWOLD_INPUT_SCRIPT=" + test_bin_dir() + "/round1.script",
                                                    "FERNWOLD_SCREENSHOT_DRAW_LOGS=1"};
        const std::vector<std::string> args = {"-lenv", "g_screenshot_ui=1", "-env",
                                               "r_mode=" + std::to_string(PICTURE_WIDTH) + "x" +
                                                   std::to_string(PICTURE_HEIGHT) + "x32x0"};
        second = std::thread([&] { runs[1] = programs[1].run_with(variables, args); });
        runs[0] = programs[0].run_with(variables, args);
        second.join();
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < PICTURES; ++i) {
                std::string error;
                if (!contactsheet::read_png(programs[r].home_file(picture_name(i, "png")), pictures[r][i], error) ||
                    !read_logged_frame(read_text(programs[r].home_file(picture_name(i, "draw"))), frames[r][i], error))
                    errors += error + "\n";
            }
    }
};

const round_runs_t &round_runs() {
    static const round_runs_t runs;
    return runs;
}

// Round 1 as the run command plays it: boot, the menu, the round on "valley" with the
// hunter's one shot at the first buck (a harmless kill of the crown buck, a vital hit:
// 1020 + 10 points), time over, the round and hub screens, "Hunter" typed and saved in
// the roster, the high scores, the quit, with a picture at each telling moment. Both
// runs log the same and save the same table.
TEST(scripted_run, the_round_script_plays_a_whole_hunt_and_saves_the_score_the_same_every_time) {
    const round_runs_t &r = round_runs();
    std::vector<score_entry_t> tables[2];
    const auto written = [](int i) { return "Screenshot written: '/home/" + picture_name(i, "png") + "'."; };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first run" : "second run");
        const program_copy_t &program = r.programs[i];
        expect_scripted_run(program, r.runs[i],
                            {"menu", written(MAIN_MENU), "init_round 1", "[game] Starting round '1'.",
                             "[game] Round 1 initialized", written(ROUND_START), written(CLEARING),
                             written(BUCK_IN_SIGHTS), "[game] Shot: a kill, 1030 points", written(AFTER_KILL),
                             "[game] Round 1 over: time is up, 1030 points", written(ROUND_RESULT),
                             "[ui.handler.ingame.roster:roster] [game] A new high score: place 15, 1030 points",
                             "menu highscore",
                             written(HIGH_SCORES)});
        tables[i] = score_table(program.home_file("scores.unit"));
        ASSERT_EQ(tables[i].size(), 15u);
        // The default table (40000 down to 1000) with its last entry gone: the kill's
        // score takes the fifteenth place.
        const unsigned defaults[] = {40000, 35000, 30000, 25000, 22000, 20000, 18000,
                                     16000, 14000, 12000, 10000, 8000,  5000,  3000};
        for (int k = 0; k < 14; ++k) {
            EXPECT_EQ(tables[i][k].score, defaults[k]) << k;
            EXPECT_EQ(tables[i][k].round, 0u) << k;
        }
        EXPECT_EQ(tables[i][14], (score_entry_t{"Hunter", 1030, 1}));
        const std::vector<std::string> config = log_lines(program.home_file("config.cfg"));
        EXPECT_NE(std::find(config.begin(), config.end(), "uset g_player_name \"Hunter\""), config.end());
    }
    EXPECT_EQ(tables[0], tables[1]);
    // The saved files repeat byte for byte (nothing in them follows memory layout).
    for (const char *file : {"scores.unit", "config.cfg"})
        EXPECT_EQ(file_bytes(r.programs[0].home_file(file)), file_bytes(r.programs[1].home_file(file))) << file;
    const std::vector<std::string> logs[2] = {
        without_folder(without_machine_memory(r.runs[0].log), r.programs[0].path()),
        without_folder(without_machine_memory(r.runs[1].log), r.programs[1].path())};
    ASSERT_EQ(logs[0].size(), logs[1].size());
    for (size_t i = 1; i < logs[0].size(); ++i) EXPECT_EQ(logs[0][i], logs[1][i]) << "line " << i;
}

// The seven pictures are PNG files of the run's mode (PICTURE_WIDTH x PICTURE_HEIGHT),
// pixel for pixel the same in both runs, as are their frames' draw logs; nothing else
// lies in the folder.
TEST(scripted_run, the_round_script_takes_the_same_seven_pictures_every_time) {
    const round_runs_t &r = round_runs();
    ASSERT_EQ(r.errors, "");
    for (int i = 0; i < PICTURES; ++i) {
        SCOPED_TRACE(MOMENTS[i]);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(r.pictures[k][i].width, PICTURE_WIDTH);
            EXPECT_EQ(r.pictures[k][i].height, PICTURE_HEIGHT);
        }
        EXPECT_TRUE(r.pictures[0][i] == r.pictures[1][i]) << "the pictures of the two runs differ";
        EXPECT_EQ(read_text(r.programs[0].home_file(picture_name(i, "draw"))),
                  read_text(r.programs[1].home_file(picture_name(i, "draw"))));
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(r.programs[0].home_file("screenshots")))
        ++files;
    EXPECT_EQ(files, size_t(2 * PICTURES));
}

// Why the pictures cannot show the round, or "" when they can: a renderer that draws
// nothing reads back its test pattern, or says in the log that it only records.
std::string renderer_draws_nothing(const round_runs_t &r) {
    for (const std::string &line : r.runs[0].log)
        if (line.rfind("[gl] ", 0) == 0 && line.find("not drawn") != std::string::npos)
            return "the renderer draws nothing here: \"" + line + "\"";
    for (const contactsheet::picture_t &p : r.pictures[0])
        if (is_test_pattern(p)) return "the renderer draws nothing: its read-back is the stand-in's test pattern";
    return "";
}

// The picture cases first find in the frame's draw log what the picture must show
// (that holds whatever the renderer), then skip when the renderer draws nothing, or
// fail when the run requires OpenGL.
#define SKIP_UNLESS_DRAWN(r)                                                      \
    do {                                                                          \
        if (const std::string why = renderer_draws_nothing(r); !why.empty()) {    \
            if (gl_required()) FAIL() << why << " (FERNWOLD_REQUIRE_GL is set)"; \
            GTEST_SKIP() << why;                                                  \
        }                                                                         \
    } while (false)

// Every picture is a frame drawn (not black, not one colour) and no two are the same:
// a stale frame captured twice, or a frame of nothing, fails.
TEST(scripted_run, every_picture_is_a_frame_of_its_own) {
    const round_runs_t &r = round_runs();
    ASSERT_EQ(r.errors, "");
    SKIP_UNLESS_DRAWN(r);
    for (int i = 0; i < PICTURES; ++i) {
        EXPECT_TRUE(is_a_drawn_frame(r.pictures[0][i])) << MOMENTS[i];
        for (int k = 0; k < i; ++k)
            EXPECT_FALSE(r.pictures[0][i] == r.pictures[0][k]) << MOMENTS[k] << " and " << MOMENTS[i] << " are one frame";
    }
}

// Along the clearing: the sky above the horizon and the ground below it, both
// textured, where the terrain's transform puts the horizon.
TEST(scripted_run, the_clearing_shows_the_sky_over_the_ground) {
    const round_runs_t &r = round_runs();
    ASSERT_EQ(r.errors, "");
    const logged_frame_t &frame = r.frames[0][CLEARING];
    const logged_draw_t *world = nullptr;
    for (const logged_draw_t &d : frame.draws)
        if (!world && d.effect == "fw_terrain" && d.has_transform) world = &d;
    ASSERT_NE(world, nullptr) << "the frame draws no terrain";
    EXPECT_FALSE(frame.of_material("/material/skybox/flat.mat").empty()) << "the frame draws no sky";
    SKIP_UNLESS_DRAWN(r);
    EXPECT_TRUE(sky_over_ground(r.pictures[0][CLEARING], *world));
}

// Just before the shot, the whitetail under the crosshair (the centre of the scene's
// viewport) shows where the projection of its box puts it.
TEST(scripted_run, the_buck_in_the_sights_is_where_its_projection_says) {
    const round_runs_t &r = round_runs();
    ASSERT_EQ(r.errors, "");
    const contactsheet::picture_t &picture = r.pictures[0][BUCK_IN_SIGHTS];
    const pixel_rect_t view = scene_viewport(picture.width, picture.height);
    const float centre_x = float(view.left + view.right) / 2.0f, centre_y = float(view.top + view.bottom) / 2.0f;
    // The whitetail's body (data/models/animal/whitetail/animal.def): the animal faces
    // -z from hooves at y 0 to the ears' tips, from the nose to the tail; the model's
    // scale is in its transform.
    model_look_t whitetail;
    const float low[3] = {-0.25f, 0.0f, -1.08f}, high[3] = {0.25f, 1.6f, 0.7f};
    std::copy(low, low + 3, whitetail.low);
    std::copy(high, high + 3, whitetail.high);
    const logged_draw_t *buck = nullptr;
    for (const logged_draw_t *d : r.frames[0][BUCK_IN_SIGHTS].of_material("/material/animal/whitetail/body.mat")) {
        pixel_rect_t box;
        if (!buck && project_box(*d, whitetail.low, whitetail.high, view, box) && box.contains(centre_x, centre_y))
            buck = d;
    }
    ASSERT_NE(buck, nullptr) << "no whitetail lies under the crosshair";
    SKIP_UNLESS_DRAWN(r);
    EXPECT_TRUE(model_seen(picture, *buck, whitetail));
}

// The orthonormal part of a draw's model-view (its uniform scale taken out), columns
// the model's axes in the camera's frame; its determinant's sign in mirrored. (The
// two antlers' scales differ: each side draws its own.)
struct frame_of_draw_t {
    float axes[3][3];  // axes[c][r]: axis c, component r
    float origin[3];
    bool mirrored;
};
frame_of_draw_t frame_of(const logged_draw_t &d) {
    frame_of_draw_t f;
    const float *m = d.model_view;
    const float det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                      m[2] * (m[4] * m[9] - m[5] * m[8]);
    const float scale = std::cbrt(std::fabs(det));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) f.axes[c][r] = scale > 0.0f ? m[r * 4 + c] / scale : 0.0f;
    for (int r = 0; r < 3; ++r) f.origin[r] = m[r * 4 + 3];
    f.mirrored = det < 0.0f;
    return f;
}

// The two antlers stand mirrored about a plane between them: one of them mirrored (the
// left mount's matrix is the right's reflected), and each axis of the one the other's
// reflected through the plane through the middle of their mounts, across the line
// joining them.
::testing::AssertionResult mirrored_pair(const logged_draw_t &a, const logged_draw_t &b) {
    const frame_of_draw_t fa = frame_of(a), fb = frame_of(b);
    float n[3], apart = 0.0f;
    for (int r = 0; r < 3; ++r) n[r] = fb.origin[r] - fa.origin[r], apart += n[r] * n[r];
    apart = std::sqrt(apart);
    if (apart < 0.05f) return ::testing::AssertionFailure() << "both antlers are drawn at one place";
    for (float &v : n) v /= apart;
    if (fa.mirrored == fb.mirrored) return ::testing::AssertionFailure() << "neither or both antlers are mirrored";
    for (int c = 0; c < 3; ++c) {
        const float *u = fa.axes[c];
        const float along = u[0] * n[0] + u[1] * n[1] + u[2] * n[2];
        for (int r = 0; r < 3; ++r) {
            const float reflected = u[r] - 2.0f * along * n[r];
            if (std::fabs(reflected - fb.axes[c][r]) > 0.05f)
                return ::testing::AssertionFailure()
                       << "axis " << c << " of one antler, reflected, is not the other's (component " << r << ": "
                       << reflected << " against " << fb.axes[c][r] << ")";
        }
    }
    return ::testing::AssertionSuccess() << apart << " apart";
}

// The main menu films a bull moose of the AI world (his palms one antler part, drawn
// for both sides): each moose's antler draws come in pairs mirrored about the plane of
// his head, never both at one place.
TEST(scripted_run, the_menus_moose_wears_two_antlers_mirrored_about_his_head) {
    const round_runs_t &r = round_runs();
    ASSERT_EQ(r.errors, "");
    std::vector<const logged_draw_t *> antlers = r.frames[0][MAIN_MENU].of_material("/material/animal/moose/antler.mat");
    ASSERT_FALSE(antlers.empty()) << "the menu draws no antler";
    ASSERT_EQ(antlers.size() % 2, 0u) << "an antler without its pair";
    // Each antler's pair: the nearest other.
    for (const logged_draw_t *a : antlers) {
        const logged_draw_t *pair = nullptr;
        float nearest = 1e30f;
        for (const logged_draw_t *b : antlers) {
            if (b == a) continue;
            float d = 0.0f;
            for (int i = 0; i < 3; ++i) d += std::pow(b->model_view[i * 4 + 3] - a->model_view[i * 4 + 3], 2.0f);
            if (d < nearest) nearest = d, pair = b;
        }
        ASSERT_NE(pair, nullptr);
        EXPECT_LT(std::sqrt(nearest), 1.5f) << "the nearest other antler is not on the same head";
        EXPECT_TRUE(mirrored_pair(*a, *pair));
    }
}

// After the kill the HUD shows its score; the high scores show their rows, "Hunter"
// with 1030 in the fifteenth.
TEST(scripted_run, the_hud_and_the_high_scores_show_their_texts) {
    const round_runs_t &r = round_runs();
    ASSERT_EQ(r.errors, "");
    std::vector<std::pair<int, const logged_text_t *>> texts;
    texts.emplace_back(AFTER_KILL, r.frames[0][AFTER_KILL].text("1030"));
    for (const char *wanted : {"High Scores", "1.", "Master Hunter", "40000", "15.", "Hunter", "1030"})
        texts.emplace_back(HIGH_SCORES, r.frames[0][HIGH_SCORES].text(wanted));
    for (const auto &[moment, text] : texts) ASSERT_NE(text, nullptr) << MOMENTS[moment] << ": a text is missing";
    // "Hunter" and its score share the fifteenth row.
    EXPECT_EQ(texts[6].second->top, texts[7].second->top);
    EXPECT_EQ(texts[5].second->top, texts[6].second->top);
    SKIP_UNLESS_DRAWN(r);
    for (const auto &[moment, text] : texts) EXPECT_TRUE(text_drawn(r.pictures[0][moment], *text)) << MOMENTS[moment];
}

// ---- directed runs ----
// The game program with a director beside the game (tests/fixtures/director/), which
// plays a scenario through the game's own ways in (games started as the play menu
// starts them, the screens' buttons clicked, keys on the loading and start screens,
// a round's clock set near its end) and logs each step it sees done. It fails the run
// when a step does not come, or when the scene's busy count is ever above the number
// of UI effects running in shown windows (so it is 0 whenever none runs).

// The fixed clock's largest step: 10 frames a second, below the 19 under which the
// round screen offers the performance tip (once a run).
constexpr const char DIRECTED_STEP_USEC[] = "100000";

std::string director_program() { return test_plugins_dir() + "/fernwold_director"; }

// The director's scenario (its words after "-director") played by the copy of its
// program in fresh folders (or in those the copy's last run left), on the directed
// clock and in the small mode.
program_result_t run_directed(program_copy_t &program, std::vector<std::string> scenario, bool fresh = true) {
    program.add_build_plugins();
    if (fresh) program.fresh_user_folders();
    scenario.insert(scenario.begin(), "-director");
    scenario.insert(scenario.end(), SMALL_MODE.begin(), SMALL_MODE.end());
    return program.run_with({std::string("FERNWOLD_FIXED_STEP_US=") + DIRECTED_STEP_USEC}, scenario);
}

// The number after head in every line that begins with head and ends with tail.
std::vector<int> numbers_between(const std::vector<std::string> &log, const std::string &head,
                                 const std::string &tail) {
    std::vector<int> out;
    for (const std::string &line : log)
        if (line.size() >= head.size() + tail.size() && line.rfind(head, 0) == 0 &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            out.push_back(atoi(line.c_str() + head.size()));
    return out;
}

// Every round of "/script/round/rounds.unit", each in a program of its own (two at a
// time): a new game at the round, played until an animal's marker holds the scene
// (from round 3 on, where animals carry bonuses) or a few seconds, then its clock runs
// out; the round screen's "ok" (and the performance tip's), the hub's "retry" starts the
// same round again; its clock runs out at once, and the hub's "ok" leads to the menu.
// Then the round anew, and a quit mid-round (by the quit question, SIGTERM, closing the
// window or the command, in turn) ends the program with exit code 0.
TEST(scripted_run, every_round_ends_by_its_clock_retries_returns_to_the_menu_and_quits_mid_round) {
    constexpr uint32_t ROUNDS = 30;
    const char *const quit_ways[] = {"the quit question", "SIGTERM", "closing the window", "the quit command"};
    std::vector<std::unique_ptr<program_copy_t>> programs;
    for (uint32_t n = 1; n <= ROUNDS; ++n) programs.push_back(std::make_unique<program_copy_t>(director_program()));
    std::vector<program_result_t> runs(ROUNDS + 1);
    std::atomic<uint32_t> next{1};
    const auto work = [&] {
        for (uint32_t n; (n = next++) <= ROUNDS;)
            runs[n] = run_directed(*programs[n - 1], {"round", std::to_string(n)});
    };
    std::thread second(work);
    work();
    second.join();

    for (uint32_t n = 1; n <= ROUNDS; ++n) {
        SCOPED_TRACE("round " + std::to_string(n));
        const program_result_t &r = runs[n];
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::string id = std::to_string(n), d = "[director] round " + id + ": ";
        const std::string init = "init_round " + id, start = "[game] Starting round '" + id + "'.";
        const std::vector<std::string> enter = {d + "loaded", d + "the loading screen closed", d + "the intro skipped"};
        std::vector<std::string> road = {"[game] 30 rounds", "[director] the menu", d + "a new game starts at it",
                                         init, start, "[game] Round " + id + " initialized"};
        const auto append = [&road](const std::vector<std::string> &more) {
            road.insert(road.end(), more.begin(), more.end());
        };
        append(enter);
        append({d + "played", d + "the clock ran out and the round screen shows", d + "the round screen's ok",
                "[director] the performance tip's ok", d + "the hub offers a retry", init, start,
                d + "the hub's retry"});
        append(enter);
        append({d + "the clock ran out and the round screen shows", d + "the round screen's ok", d + "the hub again",
                "menu", d + "the hub's ok leads to the menu", d + "a new game starts at it", init, start});
        append(enter);
        append({d + "played", std::string("[director] quit by ") + quit_ways[n % 4], "quit",
                "[sys] process shutdown"});
        EXPECT_TRUE(lines_in_order(r.log, road));
        EXPECT_EQ(failure_lines(r.log), std::vector<std::string>());
        // From round 3 on the round ends and the quit comes while markers of animals
        // that carry bonuses hold the scene with effects that never end.
        const std::vector<int> holds =
            numbers_between(r.log, d, " effects of the animals' markers hold the scene");
        ASSERT_EQ(holds.size(), 2u);
        for (int h : holds) EXPECT_EQ(h > 0, n >= 3) << h;
    }
}

// A round started by its number alone, as a developer types it, is the round the game
// is at: its spawn schedule and the HUD count round 3, not the game data's round 1.
TEST(scripted_run, a_round_started_by_its_number_is_the_round_the_game_is_at) {
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    program.set_home_config("init_round 3\nquit\n");
    const program_result_t r = program.run_with({"FERNWOLD_FIXED_STEP_US=40000"}, SMALL_MODE);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(lines_in_order(r.log, {"init_round 3", "[game] Starting round '3'.", "[game] Round 3 initialized",
                                       "quit", "[sys] process shutdown"}));
    EXPECT_EQ(failure_lines(r.log), std::vector<std::string>());
}

// A single game whose first three rounds are won (the director shoots the scoring
// animals as they come, each shot delivered to the scene's targets as the rifle
// delivers its own), through the round screens, the performance tip and the bonus
// choice after round 2, reaches round 4; the quit question mid-round saves the game and
// ends the program.
TEST(scripted_run, a_directed_game_wins_three_rounds_in_a_row_and_reaches_round_4) {
    program_copy_t program(director_program());
    const program_result_t r = run_directed(program, {"game"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> road = {"[director] the menu"};
    for (int n = 1; n <= 3; ++n) {
        const std::string id = std::to_string(n), d = "[director] round " + id + ": ";
        // The round screen's "ok" starts the next round in the frame it is taken, so
        // the director's line for it may come after that round's first lines.
        road.insert(road.end(), {"init_round " + id, "[game] Starting round '" + id + "'.", d + "loaded",
                                 d + "the loading screen closed", d + "the intro skipped", d + "won"});
        if (n == 1) road.push_back("[director] the performance tip's ok");
        if (n == 2) road.push_back("[director] the bonus choice's ok");
    }
    road.insert(road.end(), {"init_round 4", "[game] Starting round '4'.", "[director] round 4: loaded",
                             "[director] the game reaches round 4 with ", "[director] the in-game menu",
                             "[director] the quit question", "[director] quit by the quit question", "quit",
                             "[sys] process shutdown"});
    EXPECT_TRUE(lines_in_order(r.log, road));
    EXPECT_EQ(failure_lines(r.log), std::vector<std::string>());
    const std::vector<int> points = numbers_between(r.log, "[director] the game reaches round 4 with ", " points");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_GT(points[0], 0);
    EXPECT_TRUE(std::filesystem::exists(program.home_file("savegame"))) << "quitting from a hunt saves the game";
}

// A party game of two plays its three party rounds, each player's turn in it ending
// by its clock, the standings after both turns; the third standings lead to the party
// menu.
TEST(scripted_run, a_party_game_of_two_plays_three_rounds_and_returns_to_the_party_menu) {
    program_copy_t program(director_program());
    const program_result_t r = run_directed(program, {"party"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> road = {"[director] the menu", "[director] a party game of two starts"};
    for (int n = 1; n <= 3; ++n) {
        const std::string d = "[director] party round " + std::to_string(n) + ": ";
        for (const char *player : {"Ann", "Bob"})
            road.insert(road.end(), {d + player + "'s turn", "[director] round 1: the intro skipped",
                                     "[director] round 1: the round screen's ok"});
        road.push_back(d + "the standings");
        // The third standings' "ok" leads to the party menu in the frame it is taken.
        if (n == 3) road.push_back("menu party");
        road.push_back(d + "the standings' ok");
    }
    road.insert(road.end(), {"[director] the party menu", "quit", "[sys] process shutdown"});
    EXPECT_TRUE(lines_in_order(r.log, road));
    EXPECT_EQ(failure_lines(r.log), std::vector<std::string>());
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "init_round 1"), 6) << "a round for each turn";
}

// The last round won ends the game: its round screen leads to the end of the game,
// whose "ok" leads to the name entry; "save" puts the player into the high scores,
// which show. Nothing follows the last round. The table on the disk here does not
// read: it is kept byte for byte under a name of its own, a new table starts from the
// defaults, the player's score still enters it, and the high scores say so once.
TEST(scripted_run, the_last_round_won_ends_the_game_in_the_high_scores_even_over_a_damaged_table) {
    program_copy_t program(director_program());
    program.add_build_plugins();
    program.fresh_user_folders();
    const std::string damaged = "RozErere\n{\nscore_table : .t { scores: 1 scores[0]: .gone }\n";
    std::filesystem::create_directories(program.home_file(""));
    std::ofstream(program.home_file("scores.unit"), std::ios::binary) << damaged;
    const program_result_t r = run_directed(program, {"last"}, false);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string d = "[director] round 30: ", notice = "[director] the high scores' notice of a table that did not read ";
    EXPECT_TRUE(lines_in_order(
        r.log, {"[game] The high scores in /home/scores.unit do not read: the file is kept as "
                "/home/scores.unit.damaged, and a new table starts from the defaults.",
                "[director] the menu", "init_round 30", "[game] Starting round '30'.", d + "loaded",
                d + "the intro skipped", d + "won", d + "the round screen's ok", "[director] the end of the game",
                "[director] the end of the game's ok leads to the name entry",
                "[director] the name entry's save shows the high scores", notice + "shows",
                "[director] the high scores again", notice + "does not show", "quit", "[sys] process shutdown"}));
    // Only the table's reading failed.
    for (const std::string &line : failure_lines(r.log))
        EXPECT_NE(line.find("/home/scores.unit"), std::string::npos) << line;
    EXPECT_EQ(file_bytes(program.home_file("scores.unit.damaged")), damaged);
    EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(),
                            [](const std::string &line) { return line.find("init_round ") != std::string::npos; }),
              1)
        << "no round follows the last";
    const std::vector<score_entry_t> table = score_table(program.home_file("scores.unit"));
    EXPECT_TRUE(std::any_of(table.begin(), table.end(),
                            [](const score_entry_t &e) { return e.round == 30 && e.player_name == "Hunter"; }));
}

// Points that earn a place are never lost in silence: a table that cannot be stored
// (a folder in its place, a home the game may not write in) is named on the name entry,
// which the end of the game still leads to, and the score shows in the high scores
// until the game ends; the console's "menu" at the name entry stores the entry as its
// "save" does; a table another program changed on the disk while the game ran joins
// this game's, so nothing of it is lost or kept aside. The last round won in each.
TEST(scripted_run, points_that_earn_a_place_are_stored_or_named_where_they_are_entered) {
    const std::string why_not = program_copy_t::why_not_unprivileged();
    const std::string stays = ": your score stays in the high scores only until the game ends.";
    struct case_t {
        const char *name, *way;
        bool unprivileged;
        std::function<void(program_copy_t &)> set_up;
        std::function<std::vector<std::string>(const program_copy_t &)> log;
        std::function<void(const program_copy_t &)> files;
    };
    const case_t cases[] = {
        {"scores.unit a folder", "save", false,
         [](program_copy_t &p) { std::filesystem::create_directories(p.home_file("scores.unit")); },
         [stays](const program_copy_t &p) {
             return std::vector<std::string>{
                 "[director] the end of the game's ok leads to the name entry",
                 "[director] the name entry's notice says " + p.home_file("scores.unit") +
                     " is no file the game can write" + stays,
                 "[game] The high scores cannot be stored: " + p.home_file("scores.unit") +
                     " is no file the game can write - new high scores are kept only until the game ends.",
                 "[director] the name entry's save shows the high scores"};
         },
         [](const program_copy_t &p) { EXPECT_TRUE(std::filesystem::is_empty(p.home_file("scores.unit"))); }},
        {"a home the game cannot write in", "save", true,
         [](program_copy_t &p) {
             make_screenshots_folder(p);
             p.lock_folder(without_slash(p.home_file("")));
         },
         [stays](const program_copy_t &p) {
             return std::vector<std::string>{"[director] the end of the game's ok leads to the name entry",
                                             "[director] the name entry's notice says The game cannot write in the "
                                             "folder " + without_slash(p.home_file("")) + stays,
                                             "[director] the name entry's save shows the high scores"};
         },
         [](const program_copy_t &p) { EXPECT_EQ(names_in(p.home_file("")), std::vector<std::string>{"screenshots"}); }},
        {"the console's menu at the name entry", "console", false, [](program_copy_t &) {},
         [](const program_copy_t &) {
             return std::vector<std::string>{"[director] the name entry's notice does not show",
                                             "[director] the console's menu at the name entry",
                                             "[game] The game's ", "[director] the main menu"};
         },
         [](const program_copy_t &p) {
             const std::vector<score_entry_t> table = score_table(p.home_file("scores.unit"));
             EXPECT_TRUE(std::any_of(table.begin(), table.end(), [](const score_entry_t &e) {
                 return e.round == 30 && e.player_name == "Hunter";
             })) << "stored, for the next start to read";
         }},
        {"scores.unit changed by another program", "changed", false, [](program_copy_t &) {},
         [](const program_copy_t &) {
             return std::vector<std::string>{
                 "[director] another program changes the high scores",
                 "[game] The high scores in /home/scores.unit were changed by another program while the game ran: its "
                 "scores and this game's are stored together.",
                 "[director] the name entry's save shows the high scores",
                 "[director] the high scores' notice of a table that did not read does not show"};
         },
         [](const program_copy_t &p) {
             EXPECT_FALSE(std::filesystem::exists(p.home_file("scores.unit.changed"))) << "nothing lost, nothing kept aside";
             const std::vector<score_entry_t> table = score_table(p.home_file("scores.unit"));
             EXPECT_TRUE(std::any_of(table.begin(), table.end(), [](const score_entry_t &e) {
                 return e.round == 30 && e.player_name == "Hunter";
             }));
         }},
    };
    constexpr size_t COUNT = std::size(cases);
    std::deque<program_copy_t> programs;
    for (const case_t &c : cases)
        programs.emplace_back(director_program(), c.unprivileged ? reach_t::everyone : reach_t::maker);
    program_result_t runs[COUNT];
    std::vector<std::thread> threads;
    for (size_t i = 0; i < COUNT; ++i) {
        if (cases[i].unprivileged && !why_not.empty()) continue;
        threads.emplace_back([&, i] {
            program_copy_t &p = programs[i];
            p.add_build_plugins();
            p.fresh_user_folders();
            cases[i].set_up(p);
            std::vector<std::string> args = {"-director", "last", cases[i].way};
            args.insert(args.end(), SMALL_MODE.begin(), SMALL_MODE.end());
            const std::vector<std::string> variables = {std::string("FERNWOLD_FIXED_STEP_US=") + DIRECTED_STEP_USEC};
            runs[i] = cases[i].unprivileged ? p.run_unprivileged(variables, args) : p.run_with(variables, args);
        });
    }
    for (std::thread &t : threads) t.join();
    for (size_t i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].unprivileged && !why_not.empty()) {
            ADD_FAILURE() << "not run: " << why_not;
            continue;
        }
        const program_result_t &r = runs[i];
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> road = cases[i].log(programs[i]);
        road.insert(road.end(), {"quit", "[sys] process shutdown"});
        EXPECT_TRUE(lines_in_order(r.log, road));
        EXPECT_EQ(temporary_files(programs[i]), std::vector<std::string>());
        cases[i].files(programs[i]);
    }
}

// The name entry's line takes its keys as the console's does in the frame of a
// screenshot: after "Hunter", "s" pressed with F10 and let go with it in the frame of
// the capture, and "r" held while F10 is pressed and let go with it, are each typed
// once (two seconds pass after each, past the line's repeat delay); the table keeps
// "Huntersr" and the two pictures are taken.
TEST(scripted_run, keys_let_go_in_the_frame_of_a_screenshot_are_typed_once_in_the_name_entry) {
    program_copy_t program(director_program());
    const program_result_t r = run_directed(program, {"last", "screenshots"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(lines_in_order(r.log, {"[director] the end of the game's ok leads to the name entry", "screenshot",
                                       "Screenshot written: '/home/screenshots/fernwold_00000.png'.", "screenshot",
                                       "Screenshot written: '/home/screenshots/fernwold_00001.png'.",
                                       "[director] the name entry's save shows the high scores", "quit",
                                       "[sys] process shutdown"}));
    const std::vector<score_entry_t> table = score_table(program.home_file("scores.unit"));
    std::vector<std::string> names;
    for (const score_entry_t &e : table)
        if (e.round == 30) names.push_back(e.player_name);
    EXPECT_EQ(names, std::vector<std::string>{"Huntersr"});
}

// ---- what an end or a refusal leaves ----

// The binding value in the save's file (its unscrambled text's "security[2]"), or "".
std::string saved_binding(const program_copy_t &program) {
    std::string text = file_bytes(program.home_file("savegame"));
    // The savegame's scrambling (docs/files.md): the byte at p is XORed with the mask
    // of k = (p mod 256 + 0xA7) mod 256.
    for (size_t p = 0; p < text.size(); ++p) {
        const unsigned k = (p % 256 + 0xA7) % 256;
        text[p] = char(uint8_t(text[p]) ^ uint8_t((((k << 2) ^ ~k) << 3) ^ k));
    }
    const std::string head = " security[2]: ";
    const size_t at = text.find(head);
    if (at == std::string::npos) return "";
    const size_t from = at + head.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

// The binding value in the settings store, or "".
std::string stored_binding(const program_copy_t &program) {
    const std::string head = "Software\\TZK Software\\Fernwold\\SaveMeasure = string:";
    for (const std::string &line : log_lines(program.file("config/fernwold/registry")))
        if (line.rfind(head, 0) == 0) return line.substr(head.size());
    return "";
}

// A continued game's save stays on the disk while it runs, not offered again; closing
// the window, SIGTERM, SIGINT and SIGHUP (the terminal that started the game closed)
// each end it as the quit question does: its save written anew, bound by the value in
// the settings store, and continued by the next start (each run continues the save the one before
// left, the last by the "quit" command).
TEST(scripted_run, a_continued_game_ended_by_the_window_or_a_signal_leaves_its_save_bound_and_resumable) {
    program_copy_t program(director_program());
    const program_result_t saved = run_directed(program, {"save"});
    ASSERT_TRUE(saved.started);
    ASSERT_EQ(saved.exit_code, 0) << saved.err;
    const std::vector<int> points = numbers_between(saved.log, "[director] the game reaches round 2 with ", " points");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_GT(points[0], 0) << "round 1 was won";
    // The question tells what the save keeps: the round to play again, with the points
    // before it.
    const std::string question = "[director] the quit question says Quit Fernwold? Your game is saved at round 2: "
                                 "you will play this round again, with the " +
                                 std::to_string(points[0]) + " points you had before it.";
    // Its "yes" saves the game as it promised, then quits.
    ASSERT_TRUE(lines_in_order(saved.log, {question, "[game] The game is saved at round 2.", "quit",
                                           "[sys] process shutdown"}));
    const struct {
        const char *word, *name;
        bool signal;
    } ways[] = {{"window", "closing the window", false}, {"SIGTERM", "SIGTERM", true}, {"SIGINT", "SIGINT", true},
                {"SIGHUP", "SIGHUP", true},                {"command", "the quit command", false}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NE(saved_binding(program), "");
        ASSERT_EQ(saved_binding(program), stored_binding(program)) << "the save is bound by the stored value";
        const program_result_t r = run_directed(program, {"continue", way.word}, false);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::string continued = "[director] the game continues at round 2 with " + std::to_string(points[0]) +
                                      " points";
        std::vector<std::string> road = {"[director] the play menu offers to continue",
                                         "[director] the save stays while the continued game runs, not offered again", continued,
                                         std::string("[director] quit by ") + way.name};
        if (way.signal) road.push_back(std::string("[sys] stop requested (") + way.name + ")");
        road.insert(road.end(), {"quit", "[game] The game is saved at round 2.", "[sys] process shutdown"});
        EXPECT_TRUE(lines_in_order(r.log, road));
        EXPECT_EQ(failure_lines(r.log), std::vector<std::string>());
        EXPECT_EQ(temporary_files(program), std::vector<std::string>());
    }
}

// A continued game on a desktop whose session goes under it: the game in a window on a
// virtual X server; once the director waits for an end from outside, another client
// destroys the window (as `xdotool windowclose`, a session tool or a crashing
// compositor does), or the server is stopped (the desktop session ended). Each is an
// orderly end: what the display did is logged, "quit" writes the save again, bound by
// the stored value, and the program exits with 0 (an end from outside is no failure of
// the run) without a crash log. The second continues the save the first left.
TEST(desktop_end, a_continued_game_whose_window_is_destroyed_or_whose_display_goes_leaves_its_save) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    program_copy_t program(director_program());
    const program_result_t saved = run_directed(program, {"save"});
    ASSERT_TRUE(saved.started);
    ASSERT_EQ(saved.exit_code, 0) << saved.err;
    // In a window of the small mode, which the director's runs draw in.
    std::ofstream(program.home_file("config.cfg"), std::ios::app) << "uset r_fullscreen \"0\"\n";
    constexpr int WIDTH = 320, HEIGHT = 240;
    const struct {
        const char *name;
        bool server_stopped;
    } ends[] = {{"the window destroyed by another client", false}, {"the server stopped", true}};
    using steady = std::chrono::steady_clock;
    for (const auto &end : ends) {
        SCOPED_TRACE(end.name);
        ASSERT_NE(saved_binding(program), "");
        virtual_desktop_t desktop(640, 480);
        ASSERT_TRUE(desktop.running()) << desktop.error();
        std::filesystem::remove(program.file("run.log"));
        child_process_t game;
        ASSERT_TRUE(program.start_with(game,
                                       {"DISPLAY=" + desktop.display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                        "FERNWOLD_INPUT_SCRIPT", std::string("FERNWOLD_FIXED_STEP_US=") + DIRECTED_STEP_USEC},
                                       {"-director", "continue", "outside", SMALL_MODE[0], SMALL_MODE[1]}))
            << game.error();
        // Drawn into a window under the sanitizers on a busy machine: generous deadlines.
        const std::string waiting = "[director] quit by an end from outside";
        for (const auto deadline = steady::now() + std::chrono::minutes(10);
             !lines_in_order(program.log(), {waiting}) && !game.ended() && steady::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(lines_in_order(program.log(), {"[sys] windows on the 'x11' video driver", waiting}))
            << read_file(program.file("err.txt"));
        if (end.server_stopped) ASSERT_TRUE(desktop.stop_server());
        else ASSERT_TRUE(desktop.destroy_window(WIDTH, HEIGHT)) << "no window of the game's size";
        ASSERT_TRUE(game.wait_until(steady::now() + std::chrono::minutes(5))) << "the game did not end";

        const std::vector<std::string> log = program.log();
        EXPECT_EQ(game.exit_code, 0);
        const std::string told = end.server_stopped ? "[sys] The display '" + desktop.display() + "' is lost"
                                                    : "[sys] The window '";
        EXPECT_TRUE(lines_in_order(log, {"[director] the game continues at round 2 with ", waiting, told, "quit",
                                         "[game] The game is saved at round 2.", "[sys] process shutdown"}));
        for (const std::string &line : log)
            EXPECT_EQ(line.find("refused a request"), std::string::npos) << "every error was the window's: " << line;
        EXPECT_EQ(read_file(program.file("err.txt")), "");
        EXPECT_FALSE(std::filesystem::exists(program.file("quarn3d.crash")));
        EXPECT_NE(saved_binding(program), "");
        EXPECT_EQ(saved_binding(program), stored_binding(program)) << "the save is bound by the stored value";
    }
}

// ---- a game that is over ----

// Writes the keys that type the text into the script from the frame on (capitals with
// the left Shift); the frame after them.
int type_into_script(std::ostream &out, int frame, const std::string &typed) {
    for (const char c : typed) {
        const bool capital = isupper(static_cast<unsigned char>(c));
        const char key = char(tolower(static_cast<unsigned char>(c)));
        if (capital) out << frame++ << " key lshift down\n";
        out << frame << " key " << key << " down\n" << frame + 1 << " key " << key << " up\n";
        frame += 2;
        if (capital) out << frame++ << " key lshift up\n";
    }
    return frame;
}

// The run command's round 1 (round1_hunt.script) to its name entry, where the player
// types the name given (capitals with the left Shift) and takes a picture (F10): the
// moment its test ends the program from outside. The script's path.
std::string name_entry_script(const program_copy_t &program, const std::string &typed) {
    const std::string path = program.file("name_entry.script");
    std::ofstream out(path, std::ios::binary);
    out << "include " << test_bin_dir() << "/round1_hunt.script\n";
    const int frame = type_into_script(out, 3300, typed);
    out << frame + 5 << " key f10 down\n" << frame + 6 << " key f10 up\n";
    return path;
}

constexpr const char NAME_ENTRY_PICTURED[] = "Screenshot written: '/home/screenshots/fernwold_00000.png'.";

// Starts the program on the name entry's script and waits until its picture is taken.
::testing::AssertionResult start_to_the_name_entry(program_copy_t &program, child_process_t &game,
                                                   const std::string &typed, std::vector<std::string> environment,
                                                   std::vector<std::string> args) {
    environment.push_back(std::string("FERNWOLD_FIXED_STEP_US=") + STEP_USEC);
    environment.push_back("FERNWOLD_INPUT_SCRIPT=" + name_entry_script(program, typed));
    if (!program.start_with(game, environment, args)) return ::testing::AssertionFailure() << game.error();
    // The round's 3,300 frames drawn under the sanitizers on a busy machine.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(15);
         !lines_in_order(program.log(), {NAME_ENTRY_PICTURED}) && !game.ended() &&
         std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return lines_in_order(program.log(), {"[ui.handler.ingame.roster:roster] [game] A new high score: place 15, 1030 points", NAME_ENTRY_PICTURED});
}

// What a game over ended from outside at its name entry leaves: the end (what the log
// tells of it) in order with exit code 0, the game not saved (no file, no binding
// value), and the round's 1030 points in the fifteenth place under the name given.
void expect_points_kept_and_nothing_saved(const program_copy_t &program, const child_process_t &game,
                                          const std::vector<std::string> &end, const std::string &name) {
    const std::vector<std::string> log = program.log();
    EXPECT_EQ(game.exit_code, 0) << read_file(program.file("err.txt"));
    std::vector<std::string> road = {"[game] Round 1 over: time is up, 1030 points",
                                     "[ui.handler.ingame.roster:roster] [game] A new high score: place 15, 1030 points",
                                     NAME_ENTRY_PICTURED};
    road.insert(road.end(), end.begin(), end.end());
    road.insert(road.end(), {"quit",
                             "[game] The game's 1030 points are kept in the high scores: place 15, under the name '" +
                                 name + "'.",
                             "[sys] process shutdown"});
    EXPECT_TRUE(lines_in_order(log, road));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string &line) { return line.find("The game is saved") != std::string::npos; }),
              0);
    EXPECT_EQ(failure_lines(log), std::vector<std::string>());
    EXPECT_FALSE(std::filesystem::exists(program.home_file("savegame")));
    EXPECT_FALSE(std::filesystem::exists(program.home_file("savegame.tmp")));
    EXPECT_EQ(stored_binding(program), "");
    const std::vector<score_entry_t> table = score_table(program.home_file("scores.unit"));
    ASSERT_EQ(table.size(), 15u);
    EXPECT_EQ(table[13].score, 3000u);
    EXPECT_EQ(table[14], (score_entry_t{name, 1030, 1}));
    EXPECT_EQ(temporary_files(program), std::vector<std::string>());
    EXPECT_FALSE(std::filesystem::exists(program.file("quarn3d.crash")));
}

// The user folders of a program's runs, for the next start of another program.
void copy_user_folders(const program_copy_t &from, program_copy_t &to) {
    for (const char *folder : {"docs", "config"}) {
        std::filesystem::remove_all(to.file(folder));
        std::filesystem::copy(from.file(folder), to.file(folder), std::filesystem::copy_options::recursive);
    }
}

// The next start finds the same folders: the play menu offers no continue.
void expect_no_continue_offered(const program_copy_t &program) {
    program_copy_t next(director_program());
    copy_user_folders(program, next);
    const program_result_t r = run_directed(next, {"nocontinue"}, false);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(lines_in_order(r.log, {"[director] the play menu shows", "[director] the play menu offers no continue",
                                       "quit", "[sys] process shutdown"}));
}

// The README's round played to its name entry, where "Hu" is typed, and ended there by
// SIGTERM (a logout): the game is over, so nothing is saved, and the points it earned
// are kept in the high scores under the name typed so far.
TEST(scripted_run, a_game_over_ended_by_a_signal_at_its_name_entry_keeps_its_points_and_leaves_no_save) {
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    child_process_t game;
    ASSERT_TRUE(start_to_the_name_entry(program, game, "Hu", {}, SMALL_MODE));
    ASSERT_TRUE(game.signal(SIGTERM));
    ASSERT_TRUE(game.wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(5))) << "the game did not end";
    expect_points_kept_and_nothing_saved(program, game, {"[sys] stop requested (SIGTERM)"}, "Hu");
    expect_no_continue_offered(program);
}

// The same round ended on its round screen, before the hub's "ok": the game goes on (a
// retry is left), so it is saved as ever, and the next start continues it at round 1
// with the points it had before it.
TEST(scripted_run, a_lost_round_ended_on_its_round_screen_is_saved_and_continued_at_that_round) {
    program_copy_t program;
    program.add_build_plugins();
    const std::string script = program.file("round_screen.script");
    std::ofstream(script, std::ios::binary) << "include " << test_bin_dir()
                                            << "/round1_hunt.script\n3170 key lalt down\n3171 key f4 down\n";
    const program_result_t ended = run_script(program, script);
    ASSERT_TRUE(ended.started);
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
    EXPECT_TRUE(lines_in_order(ended.log, {"[game] Round 1 over: time is up, 1030 points", "quit",
                                           "[game] The game is saved at round 1.", "[sys] process shutdown"}));
    EXPECT_NE(saved_binding(program), "");
    EXPECT_EQ(saved_binding(program), stored_binding(program));
    EXPECT_EQ(file_bytes(program.home_file("scores.unit")),
              file_bytes(test_source_dir() + "/data/builtin/script/scores.unit"))
        << "a game that goes on enters no high score";

    program_copy_t next(director_program());
    copy_user_folders(program, next);
    const program_result_t r = run_directed(next, {"continue", "command"}, false);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(lines_in_order(r.log, {"[director] the play menu offers to continue",
                                       "[director] the game continues at round 1 with 0 points", "quit",
                                       "[game] The game is saved at round 1.", "[sys] process shutdown"}));
}

// ---- stores that fail while the game runs ----

// Regular files of the user's folders whose names end in ".tmp".
std::vector<std::string> temporary_regular_files(const program_copy_t &program) {
    std::vector<std::string> out;
    for (const std::string &path : temporary_files(program))
        if (std::filesystem::is_regular_file(path)) out.push_back(path);
    return out;
}

// The program run as run_with does, a folder standing where each of the first
// temporary files of its stores of the named home files goes ("<name>.<pid>.<n>.tmp":
// made as soon as its process is there, long before its first store), its log's
// temporary names written "<name>.PID.N.tmp".
program_result_t run_with_temp_files_blocked(program_copy_t &program, const std::vector<std::string> &names,
                                             std::vector<std::string> variables, const std::vector<std::string> &args) {
    program_result_t result;
    child_process_t game;
    result.started = program.start_with(game, variables, args);
    if (!result.started) return result;
    for (const std::string &name : names)
        for (const std::string &temp : next_temp_files(program.home_file(name), 64, game.pid()))
            std::filesystem::create_directories(temp);
    game.wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(20));
    result.exit_code = game.exit_code;
    result.err = read_file(program.file("err.txt"));
    const std::regex temp_name(R"(\.[0-9]+\.[0-9]+\.tmp)");
    for (const std::string &line : program.log()) result.log.push_back(std::regex_replace(line, temp_name, ".PID.N.tmp"));
    return result;
}

// The time each store another program's lock refused waited, as the log tells it
// ("... is not stored now (waited N ms)."), from the first line that begins with from on.
std::vector<unsigned> lock_waits_after(const std::vector<std::string> &log, const std::string &from) {
    std::vector<unsigned> waits;
    bool after = false;
    const std::string lead = "[file] Another program keeps the folder '", mark = " is not stored now (waited ";
    for (const std::string &line : log) {
        after = after || line.rfind(from, 0) == 0;
        const size_t at = line.find(mark);
        if (!after || line.rfind(lead, 0) != 0 || at == std::string::npos) continue;
        waits.push_back(unsigned(std::stoul(line.substr(at + mark.size()))));
    }
    return waits;
}

// The player's hunt saved at round 2 under the name "Hunter" (the save is bound to it,
// and the name entry offers it), in fresh folders: what the "stores" scenarios
// continue.
::testing::AssertionResult save_a_hunt(program_copy_t &saved) {
    saved.add_build_plugins();
    saved.fresh_user_folders();
    saved.set_home_config("uset g_player_name \"Hunter\"\r\n");
    const program_result_t first = run_directed(saved, {"save"}, false);
    if (!first.started) return ::testing::AssertionFailure() << "the saving run did not start";
    if (first.exit_code != 0) return ::testing::AssertionFailure() << first.err;
    return ::testing::AssertionSuccess();
}

// Every store the game makes while it runs, failing after the start found nothing in
// its way: the settings on the options' "ok", the high scores on the name entry and its
// "save", the savegame on the quit question or at a signal's end (SIGTERM). Each
// failure is told where its data shows, with the file and why: the main menu after the
// options, the name entry, the high scores (the entry marked as not stored), the quit
// question, which promises no save; the log says the continued game's save stays. The
// files stay as the run before left them (its save bound, continued by the next start),
// and no temporary file is left. The failures: a folder where each temporary file goes,
// a file size limit, a small file system that fills once the menu shows, another
// program that holds the home folder's lock from before the start and never lets go
// (each store waits a moment for it, never for good; the start needs no lock), and
// (for the quit question) a home the game may not write in.
TEST(scripted_run, stores_that_fail_while_the_game_runs_are_told_where_their_data_shows_and_keep_the_last_copy) {
    program_copy_t saved(director_program());
    ASSERT_TRUE(save_a_hunt(saved));
    const std::vector<std::string> kept = {"config.cfg", "scores.unit", "savegame"};
    ASSERT_NE(stored_binding(saved), "");

    enum failure_t { FOLDERS, LIMIT, FULL, BUSY, LOCKED };
    const struct {
        const char *name;
        failure_t failure;
        const char *way;
    } cases[] = {
        {"folders where the temporary files go, the quit question", FOLDERS, "question"},
        {"folders where the temporary files go, SIGTERM", FOLDERS, "SIGTERM"},
        {"a file size limit, the quit question", LIMIT, "question"},
        {"a file size limit, SIGTERM", LIMIT, "SIGTERM"},
        {"a disk that fills, the quit question", FULL, "question"},
        {"a disk that fills, SIGTERM", FULL, "SIGTERM"},
        {"another program holding the home folder's lock, the quit question", BUSY, "question"},
        {"a home the game cannot write in, the quit question", LOCKED, "question"},
    };
    constexpr size_t COUNT = std::size(cases);
    const std::string why_not_unprivileged = program_copy_t::why_not_unprivileged();
    std::vector<std::unique_ptr<program_copy_t>> programs;
    std::vector<std::unique_ptr<small_file_system_t>> disks(COUNT);
    std::string skipped[COUNT];
    for (size_t i = 0; i < COUNT; ++i) {
        programs.push_back(std::make_unique<program_copy_t>(
            director_program(), cases[i].failure == LOCKED ? reach_t::everyone : reach_t::maker));
        program_copy_t &p = *programs[i];
        p.add_build_plugins();
        copy_user_folders(saved, p);
        if (cases[i].failure == FULL) {
            std::filesystem::remove_all(p.home_file(""));
            disks[i] = std::make_unique<small_file_system_t>(without_slash(p.home_file("")), "2m");
            skipped[i] = disks[i]->why();
            if (skipped[i].empty())
                std::filesystem::copy(saved.home_file(""), p.home_file(""), std::filesystem::copy_options::recursive);
        }
        // The game in a home it may not write in runs as another user, whose own save
        // it continues (a save is bound to its user): made in the run before, which
        // the worker starts.
        if (cases[i].failure == LOCKED) skipped[i] = why_not_unprivileged;
    }
    program_result_t runs[COUNT];
    std::map<std::string, std::string> before[COUNT];
    std::string bindings[COUNT];
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next++) < COUNT;) {
            if (!skipped[i].empty()) continue;
            program_copy_t &p = *programs[i];
            if (cases[i].failure == LOCKED) {
                p.fresh_user_folders();
                // Named on the command line: a home made by the test would be the
                // test's, where the other user cannot save.
                std::vector<std::string> save = {"-director", "save", "-lenv", "g_player_name=Hunter"};
                save.insert(save.end(), SMALL_MODE.begin(), SMALL_MODE.end());
                runs[i] = p.run_unprivileged({std::string("FERNWOLD_FIXED_STEP_US=") + DIRECTED_STEP_USEC}, save);
                if (runs[i].exit_code != 0) continue;
                p.lock_folder(without_slash(p.home_file("")));
            }
            for (const std::string &name : kept) before[i][name] = file_bytes(p.home_file(name));
            bindings[i] = stored_binding(p);
            std::vector<std::string> args = {"-director", "stores", cases[i].way};
            if (cases[i].failure == FULL) args.push_back("-fill");
            args.insert(args.end(), SMALL_MODE.begin(), SMALL_MODE.end());
            const std::vector<std::string> variables = {std::string("FERNWOLD_FIXED_STEP_US=") + DIRECTED_STEP_USEC};
            if (cases[i].failure == FOLDERS) runs[i] = run_with_temp_files_blocked(p, kept, variables, args);
            else if (cases[i].failure == LIMIT) runs[i] = p.run_with_file_size_limit(64, variables, args);
            else if (cases[i].failure == LOCKED) runs[i] = p.run_unprivileged(variables, args);
            else if (cases[i].failure == BUSY) {
                const held_folder_lock_t other(without_slash(p.home_file("")));
                if (other.held()) runs[i] = p.run_with(variables, args);
            } else runs[i] = p.run_with(variables, args);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
    for (std::thread &t : threads) t.join();

    for (size_t i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(cases[i].name);
        if (!skipped[i].empty()) {
            // The other failures still stand for this one.
            std::cerr << "not run: " << cases[i].name << ": " << skipped[i] << "\n";
            if (cases[i].failure == LOCKED) ADD_FAILURE() << "not run: " << skipped[i];
            continue;
        }
        const program_copy_t &p = *programs[i];
        const program_result_t &r = runs[i];
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::string home = without_slash(p.home_file(""));
        const auto why = [&](const std::string &name) -> std::string {
            const std::string file = p.home_file(name);
            switch (cases[i].failure) {
            case FOLDERS: return file + " could not be written (a folder stands in its way at " + file + ".PID.N.tmp)";
            case LIMIT: return file + " could not be written (the file would pass the size limit set for your files)";
            case FULL: return file + " could not be written (the disk is full)";
            case BUSY: return file + " could not be written (another program is writing in the folder " + home + ")";
            case LOCKED: return "The game cannot write in the folder " + home;
            }
            return "";
        };
        // Another program's lock keeps a store out only for a while: what it refused is
        // told as stored once that program is done.
        const bool busy = cases[i].failure == BUSY;
        const std::string stays = busy ? ": your score will be stored when the other program is done."
                                       : ": your score stays in the high scores only until the game ends.";
        std::vector<std::string> road = {"[director] the menu"};
        if (cases[i].failure == FULL) road.push_back("[director] the disk is full");
        road.push_back("[director] the main menu shows");
        if (cases[i].failure == LOCKED) {
            road.insert(road.end(), {"[director] the main menu at the start: its notice says " + why("") +
                                         ": changes to your settings are not kept, new high scores are kept only "
                                         "until the game ends and a hunt you quit cannot be continued.",
                                     "[director] the main menu after the options: its notice does not show"});
        } else {
            road.insert(road.end(), {"[director] the main menu at the start: its notice does not show",
                                     "[director] the main menu after the options: its notice says Your settings "
                                     "could not be stored" + std::string(busy ? " yet: " : ": ") + why("config.cfg") +
                                         (busy ? ". They will be stored when the other program is done: the game "
                                                 "tries again when you close the options and when it ends."
                                               : ". The file keeps the settings stored before, and the game tries "
                                                 "again to store your changes when you close the options and when it "
                                                 "ends.")});
        }
        road.insert(road.end(),
                    {"[director] the name entry's notice says " + why("scores.unit") + stays,
                     "[director] the name entry's save shows the high scores",
                     "[director] the high scores' notice says The scores marked * are not stored" +
                         std::string(busy ? " yet: " : ": ") + why("scores.unit") +
                         (busy ? ". They will be stored when the other program is done: the game tries again when "
                                 "you leave the high scores and when it ends."
                               : ". They stay in the high scores only until the game ends."),
                     "[director] the high scores' place ", "[director] the main menu again: its notice does not show",
                     "[director] the play menu offers to continue", "[director] the game continues at round 2 with "});
        // While that program keeps the lock, the question names what the end would
        // store besides the save.
        if (std::string(cases[i].way) == "question")
            road.push_back("[director] the quit question says Quit Fernwold? Your game cannot be saved" +
                           std::string(busy ? " yet: " : ": ") + why("savegame") +
                           (busy ? ". If you quit, it is saved if the other program is done by then; otherwise the "
                                   "save you continued it from stays, and you can continue from there. Your new "
                                   "high score and your settings are not stored yet: another program is writing in "
                                   "the folder " + home + ". If you quit now, they are stored only if that program "
                                   "is done by then, and lost otherwise; if you stay, the game stores them once "
                                   "that program is done."
                                 : ". If you quit, the save you continued it from stays, and you can continue from "
                                   "there."));
        else road.push_back("[sys] stop requested (SIGTERM)");
        road.insert(road.end(), {"quit",
                                 "[game] The game is not saved: the save it was continued from stays, and the next "
                                 "start offers it.",
                                 "[sys] process shutdown"});
        EXPECT_TRUE(lines_in_order(r.log, road));
        EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(), [](const std::string &line) {
            return line.rfind("[director] the high scores' place ", 0) == 0 &&
                   line.ends_with(" holds Hunter, marked as not stored");
        })) << "the entry shows, marked";
        if (busy) {
            // One action, one wait: the quit question's "yes" and the program's end that
            // follows wait for the lock at most 2 s from the click between their stores
            // (the save, the high scores kept to store again, the settings), not 2 s each.
            const std::vector<unsigned> waits = lock_waits_after(r.log, "[director] the quit question says");
            EXPECT_GE(waits.size(), 3u) << "each of the end's stores met the lock";
            unsigned total = 0;
            for (const unsigned w : waits) total += w;
            EXPECT_LT(total, 3000u) << "well under two waits of 2 s";
        }
        for (const std::string &name : kept) EXPECT_EQ(file_bytes(p.home_file(name)), before[i][name]) << name;
        EXPECT_NE(bindings[i], "");
        EXPECT_EQ(stored_binding(p), bindings[i]) << "the save stays bound";
        EXPECT_EQ(temporary_regular_files(p), std::vector<std::string>());
        EXPECT_FALSE(std::filesystem::exists(p.file("quarn3d.crash")));
    }
    // The next start offers the save the continued game came from, on the disk still
    // full.
    for (size_t i = 0; i < COUNT; ++i) {
        if (cases[i].failure != FULL || !skipped[i].empty()) continue;
        const program_result_t r = run_directed(*programs[i], {"offers"}, false);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(lines_in_order(r.log, {"[director] the play menu offers to continue", "quit"}));
        break;
    }
}

// What another program's lock kept out, stored once that program is done: after the
// lock's wait began, lines that tell of a store that met the lock or failed (the tries
// met it again, and tell nothing new); the kept-out stores, each where it must be
// (between the director's wait and its "stored" line), each once in the whole run; and
// the director's measures: within 2 s of the run's clock, no pass by the wall clock
// near the lock's wait.
void expect_kept_out_stored_once(const std::vector<std::string> &log, bool scores, bool settings = true) {
    const std::string waits = "[director] waits for the other program";
    const std::string done = !scores    ? "[director] the settings are stored"
                             : settings ? "[director] the high scores and the settings are stored"
                                        : "[director] the high scores are stored";
    const std::vector<std::string> stored_lines = {
        "[game] The high scores another program kept out are stored in /home/scores.unit.",
        "[game] The settings another program kept out are stored in /home/config.cfg."};
    EXPECT_EQ(std::count(log.begin(), log.end(), stored_lines[0]), scores ? 1 : 0) << "the score stored once";
    EXPECT_EQ(std::count(log.begin(), log.end(), stored_lines[1]), settings ? 1 : 0) << "the settings stored once";
    if (scores) {
        EXPECT_TRUE(lines_in_order(log, {waits, stored_lines[0], done}));
    }
    if (settings) {
        EXPECT_TRUE(lines_in_order(log, {waits, stored_lines[1], done}));
    }
    EXPECT_TRUE(lines_in_order(log, {waits, "[director] the other program is done", done}));
    const auto from = std::find(log.begin(), log.end(), waits);
    const auto to = std::find(from, log.end(), done);
    for (auto line = from; line != to; ++line) {
        EXPECT_EQ(line->rfind("[file] Another program keeps the folder ", 0), std::string::npos) << *line;
        EXPECT_EQ(line->find(" cannot be stored: "), std::string::npos) << *line;
    }
    const double after = figure_after(log, "[director] stored ");
    EXPECT_GE(after, 0.0);
    EXPECT_LE(after, 2.0) << "seconds of the run's clock after the other program was done";
    // A try that waited for the lock would hold the picture still until the lock went
    // (a second at least): the stores' own waits, which a busy machine's slow passes do
    // not lengthen.
    EXPECT_GE(figure_after(log, "no store waited more than "), 0.0);
    EXPECT_LT(figure_after(log, "no store waited more than "), 100.0) << "milliseconds a store waited for the lock";
}

// ---- another program beside a directed run ----
// The test plays the other program: it starts the directed run beside it, follows its
// log, and takes and lets go the home folder's lock at the moments the run names.

using steady = std::chrono::steady_clock;
// How long a directed run beside the test may take at most.
constexpr std::chrono::minutes DIRECTED_RUN_LIMIT{15};

// The director's scenario started beside the test by the copy of its program, on the
// directed clock and in the small mode; false when it does not start.
bool start_directed(program_copy_t &p, child_process_t &game, std::vector<std::string> scenario) {
    scenario.insert(scenario.begin(), "-director");
    scenario.insert(scenario.end(), SMALL_MODE.begin(), SMALL_MODE.end());
    return p.start_with(game, {std::string("FERNWOLD_FIXED_STEP_US=") + DIRECTED_STEP_USEC}, scenario);
}

// Waits until the run's log holds the line; false when the game ended first or the
// deadline passed.
bool wait_for_line(const program_copy_t &p, child_process_t &game, const std::string &line,
                   steady::time_point deadline) {
    while (!game.ended() && steady::now() < deadline && !lines_in_order(p.log(), {line}))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !game.ended() && steady::now() < deadline;
}

// Takes the home folder's lock as another program takes it, asked again while the game
// holds it for a moment of its own (its tries never wait); true once held.
bool take_home_lock(const program_copy_t &p, child_process_t &game, std::optional<held_folder_lock_t> &other,
                    steady::time_point deadline) {
    while (!game.ended() && steady::now() < deadline && !other.emplace(without_slash(p.home_file(""))).held())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return other && other->held();
}

// Lets the lock go a second after the director waits for it ("[director] waits for the
// other program"), so that the game's tries meet it first; true when the game still
// ran then.
bool let_go_once_waited_for(const program_copy_t &p, child_process_t &game, std::optional<held_folder_lock_t> &other,
                            steady::time_point deadline) {
    if (!wait_for_line(p, game, "[director] waits for the other program", deadline)) return false;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const bool running = !game.ended();
    other.reset();
    return running;
}

// Another program keeps the home folder's lock from the start, as a second game or the
// launcher keeps it for a moment in the middle of its store: the options' "ok" is
// refused and the main menu says the settings will be stored when the other program is
// done; the lock then let go while the main menu shows, the game stores them within
// 2 s and the notice goes, and nothing further is refused. Kept longer, the name
// entry's stores are refused too, the name entry and the high scores say so; let go
// while the high scores show, the game stores the score and the settings there, and
// the notice and the entry's mark go; let go only in the continued hunt, it stores
// them in the hunt. Each is stored once, the picture never standing still for it; the
// quit question, the lock gone, promises the save and makes it.
TEST(scripted_run, stores_that_fail_for_another_programs_lock_are_stored_once_it_is_done) {
    program_copy_t saved(director_program());
    ASSERT_TRUE(save_a_hunt(saved));
    enum where_t { MENU, HIGHSCORES, HUNT };
    const struct {
        const char *name;
        where_t where;
        const char *free_at;  // the director's step that waits for the lock to go
    } cases[] = {
        {"let go while the main menu tells of the settings", MENU, "menu"},
        {"let go while the high scores show", HIGHSCORES, "highscores"},
        {"let go in the hunt", HUNT, "hunt"},
    };
    constexpr size_t COUNT = std::size(cases);
    std::vector<std::unique_ptr<program_copy_t>> programs;
    child_process_t games[COUNT];
    bool let_go[COUNT] = {};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < COUNT; ++i) {
        programs.push_back(std::make_unique<program_copy_t>(director_program()));
        programs[i]->add_build_plugins();
        copy_user_folders(saved, *programs[i]);
        threads.emplace_back([&, i] {
            program_copy_t &p = *programs[i];
            std::optional<held_folder_lock_t> other(std::in_place, without_slash(p.home_file("")));
            if (!other->held() || !start_directed(p, games[i], {"stores", "question", "-free", cases[i].free_at}))
                return;
            const auto deadline = steady::now() + DIRECTED_RUN_LIMIT;
            let_go[i] = let_go_once_waited_for(p, games[i], other, deadline);
            games[i].wait_until(deadline);
        });
    }
    for (std::thread &t : threads) t.join();

    for (size_t i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(cases[i].name);
        const program_copy_t &p = *programs[i];
        ASSERT_TRUE(let_go[i]) << "the game ended before the lock was let go: " << read_file(p.file("err.txt"));
        EXPECT_EQ(games[i].exit_code, 0) << read_file(p.file("err.txt"));
        const std::string home = without_slash(p.home_file(""));
        const auto why = [&](const std::string &name) {
            return p.home_file(name) + " could not be written (another program is writing in the folder " + home + ")";
        };
        const std::vector<std::string> log = p.log();
        std::vector<std::string> road = {
            "[director] the main menu after the options: its notice says Your settings could not be stored yet: " +
            why("config.cfg") +
            ". They will be stored when the other program is done: the game tries again when you close the options "
            "and when it ends."};
        const std::string kept_score = "[director] the name entry's notice says " + why("scores.unit") +
                                       ": your score will be stored when the other program is done.";
        const std::string kept_table = "[director] the high scores' notice says The scores marked * are not stored "
                                       "yet: " + why("scores.unit") +
                                       ". They will be stored when the other program is done: the game tries again "
                                       "when you leave the high scores and when it ends.";
        const std::string marked = " holds Hunter, marked as not stored", unmarked = " holds Hunter, not marked";
        std::string place = "[director] the high scores' place ";
        switch (cases[i].where) {
        case MENU:
            road.insert(road.end(), {"[director] the settings are stored",
                                     "[director] the main menu once stored: its notice does not show",
                                     "[director] the name entry's notice does not show",
                                     "[director] the high scores' notice does not show"});
            break;
        case HIGHSCORES:
            road.insert(road.end(), {kept_score, kept_table, "[director] the high scores and the settings are stored",
                                     "[director] the high scores' notice once stored does not show",
                                     "[director] the main menu again: its notice does not show"});
            place = "[director] the high scores' place once stored ";
            break;
        case HUNT:
            road.insert(road.end(), {kept_score, kept_table, "[director] the main menu again: its notice does not show",
                                     "[director] the game continues at ",
                                     "[director] the high scores and the settings are stored"});
            break;
        }
        road.insert(road.end(), {"[director] the quit question says Quit Fernwold? Your game is saved at round 2",
                                 "[game] The game is saved at round 2.", "[sys] process shutdown"});
        EXPECT_TRUE(lines_in_order(log, road));
        // The entry as the table shows it: stored, or once stored.
        if (cases[i].where != HUNT) {
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string &line) {
                return line.rfind(place, 0) == 0 && line.ends_with(unmarked) &&
                       isdigit(static_cast<unsigned char>(line[place.size()]));
            })) << "the mark goes";
        }
        if (cases[i].where != MENU) {
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string &line) {
                return line.rfind("[director] the high scores' place ", 0) == 0 && line.ends_with(marked);
            })) << "marked while the lock keeps it out";
        }
        expect_kept_out_stored_once(log, cases[i].where != MENU);
        const std::vector<score_entry_t> table = score_table(p.home_file("scores.unit"));
        EXPECT_TRUE(std::any_of(table.begin(), table.end(), [](const score_entry_t &e) {
            return e.player_name == "Hunter";
        })) << "the game's score is in scores.unit at the end";
        EXPECT_NE(file_bytes(p.home_file("config.cfg")).find("uset m_invert \"1\"\r\n"), std::string::npos);
        EXPECT_EQ(temporary_regular_files(p), std::vector<std::string>());
        EXPECT_FALSE(std::filesystem::exists(p.file("quarn3d.crash")));
    }
}

// Another program takes the home folder's lock as a round's end shows and keeps it (a
// second game or the launcher stopped with Ctrl+Z): the name entry and the high scores
// say the score will be stored when it is done; the player's reset of the table is
// made all the same, its entries marked as kept to store; and the quit question from
// the main menu names the reset and the settings (the name typed; "Played" among the
// run flags is the game's own record, no setting of the player's), the folder that
// program writes in and that quitting now stores them only if it is done by then.
// "yes", the lock kept past the program's end: the end's stores wait once between them
// and are lost, and the log says what is lost, the files as they were. "no", the lock
// let go while the main menu shows: the game stores the reset and the settings within
// 2 s, each once, the picture never standing still for it, and the question asked
// again says no more. A start under that lock where the player changed nothing (the
// splash picture's index moves on, the game's own record) asks the plain question, and
// the end waits for no lock: its log says in one line that the game's own record is
// not stored, and nothing is lost.
TEST(scripted_run, the_quit_question_tells_what_another_programs_lock_keeps_out_before_it_is_lost) {
    enum answer_t { YES, NO, PLAIN };
    const struct {
        const char *answer;
        answer_t kind;
    } cases[] = {{"yes", YES}, {"no", NO}, {"plain", PLAIN}};
    constexpr size_t COUNT = std::size(cases);
    std::vector<std::unique_ptr<program_copy_t>> programs;
    child_process_t games[COUNT];
    bool held[COUNT] = {}, let_go_after[COUNT] = {};
    std::string scores_before[COUNT], config_before[COUNT];
    std::vector<std::thread> threads;
    for (size_t i = 0; i < COUNT; ++i) {
        programs.push_back(std::make_unique<program_copy_t>(director_program()));
        programs[i]->add_build_plugins();
        programs[i]->fresh_user_folders();
        threads.emplace_back([&, i] {
            program_copy_t &p = *programs[i];
            std::optional<held_folder_lock_t> other;
            if (cases[i].kind == PLAIN) {
                // Taken before the start, in a home with nothing in it yet.
                std::filesystem::create_directories(p.home_file(""));
                held[i] = other.emplace(without_slash(p.home_file(""))).held();
                if (!held[i]) return;
            }
            if (!start_directed(p, games[i], {"kept", cases[i].answer})) return;
            const auto deadline = steady::now() + DIRECTED_RUN_LIMIT;
            if (cases[i].kind != PLAIN && wait_for_line(p, games[i], "[director] round 30: won", deadline)) {
                held[i] = take_home_lock(p, games[i], other, deadline);
                scores_before[i] = file_bytes(p.home_file("scores.unit"));
                config_before[i] = file_bytes(p.home_file("config.cfg"));
            }
            if (held[i] && cases[i].kind == NO) let_go_after[i] = let_go_once_waited_for(p, games[i], other, deadline);
            games[i].wait_until(deadline);
            if (cases[i].kind != NO) let_go_after[i] = games[i].ended();
        });
    }
    for (std::thread &t : threads) t.join();

    for (size_t i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(cases[i].answer);
        const program_copy_t &p = *programs[i];
        ASSERT_TRUE(held[i]) << "the lock was not taken: " << read_file(p.file("err.txt"));
        EXPECT_TRUE(let_go_after[i]) << (cases[i].kind == NO ? "the lock let go after the no" : "the game ended");
        EXPECT_EQ(games[i].exit_code, 0) << read_file(p.file("err.txt"));
        const std::string home = without_slash(p.home_file(""));
        const std::string busy = "another program is writing in the folder " + home;
        const std::string why = p.home_file("scores.unit") + " could not be written (" + busy + ")";
        const std::string logged = "(another program kept the lock of " + home + " while it wrote there)";
        const std::string lost_settings = "[game] The settings cannot be stored: " + p.home_file("config.cfg") +
                                          " could not be written " + logged + " - the changes to the settings are lost.";
        const std::string lost_scores = "[game] The high scores cannot be stored: " + p.home_file("scores.unit") +
                                        " could not be written " + logged + " - the new high scores are lost.";
        const std::string lost_reset = "[game] The high scores cannot be stored: " + p.home_file("scores.unit") +
                                       " could not be written " + logged + " - the reset of the high scores is lost "
                                       "(with any score entered since), and the file keeps the scores it held.";
        // Its item holds the plain question's key.
        const std::string plain = "[director] the quit question says @@ui_quit_text@@";
        const std::vector<std::string> log = p.log();
        if (cases[i].kind == PLAIN) {
            const std::string records = "[game] The game's own records (g_splash_index) are not stored: " +
                                        p.home_file("config.cfg") + " could not be written " + logged +
                                        "; no setting of the player's changed.";
            EXPECT_TRUE(lines_in_order(log, {"[director] another program writes in the home folder",
                                             "[director] the main menu shows", plain, "quit", records,
                                             "[sys] process shutdown"}));
            EXPECT_FALSE(lines_in_order(log, {lost_settings})) << "no setting of the player's to lose";
            EXPECT_FALSE(lines_in_order(log, {lost_scores})) << "no new high score to lose";
            EXPECT_EQ(lock_waits_after(log, plain), std::vector<unsigned>()) << "the end waits for no lock";
            EXPECT_FALSE(std::filesystem::exists(p.home_file("config.cfg")));
            continue;
        }
        const std::string question =
            "[director] the quit question says Quit Fernwold? The reset of the high scores and your settings are not "
            "stored yet: " + busy + ". If you quit now, they are stored only if that program is done by then, and "
            "lost otherwise; if you stay, the game stores them once that program is done.";
        const std::string kept = "The scores marked * are not stored yet: " + why +
                                 ". They will be stored when the other program is done: the game tries again when you "
                                 "leave the high scores and when it ends.";
        std::vector<std::string> road = {
            "[director] the run flags are 'Played;'",
            "[director] round 30: won",
            "[director] another program writes in the home folder",
            "[director] the name entry's notice says " + why + ": your score will be stored when the other program is "
            "done.",
            "[director] the high scores' notice at first says " + kept,
            // The reset is made, its table kept to store as the score was.
            "[director] the high scores' notice after the reset says " + kept, question};
        if (cases[i].kind == NO) {
            // Asked again once that program is done and the game stored what it kept
            // out, the question has nothing to fear.
            EXPECT_EQ(std::count(log.begin(), log.end(), plain), 1) << "the lock let go, the question says no more";
            road.insert(road.end(), {"[director] the quit question's no shows the main menu",
                                     "[director] the high scores and the settings are stored", plain, "quit",
                                     "[sys] process shutdown"});
            expect_kept_out_stored_once(log, true);
        } else {
            road.insert(road.end(), {"quit", lost_reset, lost_settings, "[sys] process shutdown"});
        }
        EXPECT_TRUE(lines_in_order(log, road));
        const std::vector<score_entry_t> table = score_table(p.home_file("scores.unit"));
        const bool hunter = std::any_of(table.begin(), table.end(),
                                        [](const score_entry_t &e) { return e.player_name == "Hunter"; });
        const std::string config = file_bytes(p.home_file("config.cfg"));
        if (cases[i].kind == NO) {
            EXPECT_FALSE(hunter) << "the reset is stored";
            EXPECT_EQ(table.size(), 15u);
            EXPECT_NE(config.find("uset g_run_flags \"Played;\"\r\n"), std::string::npos) << config;
            EXPECT_NE(config.find("uset g_player_name \"Hunter\"\r\n"), std::string::npos) << config;
        } else {
            EXPECT_EQ(file_bytes(p.home_file("scores.unit")), scores_before[i]);
            EXPECT_FALSE(hunter);
            EXPECT_EQ(config, config_before[i]);
            // One action, one wait: "yes" and the end's stores (the high scores, the
            // settings) wait for the lock 2 s at most from the click, not 2 s each.
            const std::vector<unsigned> waits = lock_waits_after(log, question);
            EXPECT_GE(waits.size(), 2u) << "each of the end's stores met the lock";
            unsigned total = 0;
            for (const unsigned w : waits) total += w;
            EXPECT_LT(total, 3000u) << "well under two waits of 2 s";
        }
        EXPECT_EQ(temporary_regular_files(p), std::vector<std::string>());
        EXPECT_FALSE(std::filesystem::exists(p.file("quarn3d.crash")));
    }
}

// The name entry stores the round's score under the name it offers ("Hunter") as it
// opens; another program then takes the home folder's lock and keeps it (a second game
// or the launcher stopped in the middle of its store), and the player types "Zed" after
// the name and saves. The name is the player's change to the stored entry: the high
// scores show "HunterZed" marked as not stored, and the game stores it once that
// program is done, within 2 s, once, the picture never standing still for it: while
// the player stays in the high scores (whose mark then goes), or in the main menu after
// them. Kept out past the program's end, the log says the new high scores are lost,
// and the file keeps the score under "Hunter".
TEST(scripted_run, a_name_given_under_another_programs_lock_is_kept_until_it_is_stored_or_told_as_lost) {
    const char *const wheres[] = {"highscores", "menu", "never"};
    constexpr size_t COUNT = std::size(wheres);
    std::vector<std::unique_ptr<program_copy_t>> programs;
    child_process_t games[COUNT];
    bool held[COUNT] = {}, let_go[COUNT] = {};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < COUNT; ++i) {
        programs.push_back(std::make_unique<program_copy_t>(director_program()));
        programs[i]->add_build_plugins();
        programs[i]->fresh_user_folders();
        programs[i]->set_home_config("uset g_player_name \"Hunter\"\r\n");
        threads.emplace_back([&, i] {
            program_copy_t &p = *programs[i];
            if (!start_directed(p, games[i], {"named", wheres[i]})) return;
            const auto deadline = steady::now() + DIRECTED_RUN_LIMIT;
            std::optional<held_folder_lock_t> other;
            if (wait_for_line(p, games[i], "[director] the name entry's notice does not show", deadline))
                held[i] = take_home_lock(p, games[i], other, deadline);
            if (held[i] && i + 1 < COUNT) let_go[i] = let_go_once_waited_for(p, games[i], other, deadline);
            games[i].wait_until(deadline);
            if (i + 1 == COUNT) let_go[i] = games[i].ended();
        });
    }
    for (std::thread &t : threads) t.join();

    for (size_t i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(wheres[i]);
        const program_copy_t &p = *programs[i];
        ASSERT_TRUE(held[i]) << "the lock was not taken: " << read_file(p.file("err.txt"));
        EXPECT_TRUE(let_go[i]) << "the lock let go where the case says";
        EXPECT_EQ(games[i].exit_code, 0) << read_file(p.file("err.txt"));
        const std::vector<std::string> log = p.log();
        const std::string marked = "[director] the high scores' place ";
        std::vector<std::string> road = {"[director] the name entry's notice does not show",
                                         "[director] another program writes in the home folder",
                                         "[director] the name entry holds 'HunterZed'",
                                         "[director] the name entry's save shows the high scores", marked};
        const bool stored = i + 1 < COUNT;
        if (i == 0) {
            road.insert(road.end(), {"[director] waits for the other program", "[director] the high scores are stored",
                                     "[director] the high scores' place once stored ",
                                     "[director] the high scores' back shows the main menu"});
        } else if (stored) {
            road.insert(road.end(), {"[director] the high scores' back shows the main menu",
                                     "[director] waits for the other program", "[director] the high scores are stored"});
        } else {
            const std::string home = without_slash(p.home_file(""));
            road.insert(road.end(), {"[director] the high scores' back shows the main menu", "quit",
                                     "[game] The high scores cannot be stored: " + p.home_file("scores.unit") +
                                         " could not be written (another program kept the lock of " + home +
                                         " while it wrote there) - the new high scores are lost."});
        }
        road.push_back("[sys] process shutdown");
        EXPECT_TRUE(lines_in_order(log, road));
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string &line) {
            return line.rfind(marked, 0) == 0 && isdigit(static_cast<unsigned char>(line[marked.size()])) &&
                   line.ends_with(" holds HunterZed, marked as not stored");
        })) << "the name shows, marked";
        if (i == 0) {
            const std::string once = "[director] the high scores' place once stored ";
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string &line) {
                return line.rfind(once, 0) == 0 && line.ends_with(" holds HunterZed, not marked");
            })) << "the mark goes where it shows";
        }
        if (stored) expect_kept_out_stored_once(log, true, false);
        const std::vector<score_entry_t> table = score_table(p.home_file("scores.unit"));
        const auto named = [&](const char *name) {
            return std::count_if(table.begin(), table.end(), [&](const score_entry_t &e) { return e.player_name == name; });
        };
        EXPECT_EQ(named("HunterZed"), stored ? 1 : 0);
        EXPECT_EQ(named("Hunter"), stored ? 0 : 1) << "the score as the name entry stored it first";
        EXPECT_EQ(temporary_regular_files(p), std::vector<std::string>());
    }
}

// A control the player did not touch changes nothing: the options opened and closed by
// their "ok" over "config.cfg" as the launcher leaves it with each of its quality
// presets (the presets read from the files beside the program) leave the file byte for
// byte as it was, but for the game's own records, which move on at every start (the
// start screen's picture). The grass of presets 1 and 2 lies past the grass slider's
// end, "1.0" stays "1.0", and the main menu says nothing. Under another program's lock,
// taken before the start, the untouched "ok" holds the picture no longer than a frame,
// tells nothing, and the end waits for no lock: it says in one line that the game's
// own records are not stored, and the file stays as it was.
TEST(scripted_run, options_closed_untouched_leave_every_quality_presets_settings_as_they_were) {
    program_copy_t first(director_program());
    const program_result_t made = run_directed(first, {"options"});
    ASSERT_TRUE(made.started);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string made_config = file_bytes(first.home_file("config.cfg"));
    // The defaults as the first start stored them, "1.0" and the grass among them.
    EXPECT_NE(made_config.find("uset s_sfx_volume \"1.0\"\r\n"), std::string::npos) << made_config;
    EXPECT_NE(made_config.find("uset g_grass_density \"0.5\"\r\n"), std::string::npos) << made_config;

    // The presets' "uset" lines, each as the launcher merges it: in place of the line of
    // the same variable.
    struct case_t {
        std::string name;
        std::vector<std::string> lines;
        bool locked = false;
    };
    std::vector<case_t> cases;
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(program_path()).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("quality") || !name.ends_with(".cfg")) continue;
        case_t c{name, {}};
        std::istringstream in(file_bytes(entry.path().string()));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("uset ", 0) == 0) c.lines.push_back(line);
        }
        cases.push_back(c);
    }
    std::sort(cases.begin(), cases.end(), [](const case_t &a, const case_t &b) { return a.name < b.name; });
    ASSERT_EQ(cases.size(), 3u) << "quality0.cfg to quality2.cfg";
    cases.push_back(cases[1]);
    cases.back().name += ", another program holding the home folder's lock";
    cases.back().locked = true;

    // The file's lines but those of the game's own records.
    const auto players = [](const std::string &config) {
        std::string out;
        std::istringstream in(config);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("uset g_splash_index ", 0) != 0 && line.rfind("uset g_run_flags ", 0) != 0 &&
                line.rfind("uset g_performance_tipped ", 0) != 0)
                out += line + "\n";
        return out;
    };
    const size_t count = cases.size();
    std::vector<std::unique_ptr<program_copy_t>> programs;
    std::vector<std::string> before(count);
    std::vector<program_result_t> runs(count);
    for (size_t i = 0; i < count; ++i) {
        programs.push_back(std::make_unique<program_copy_t>(director_program()));
        programs[i]->add_build_plugins();
        copy_user_folders(first, *programs[i]);
        std::string config = made_config;
        for (const std::string &line : cases[i].lines) {
            const std::string head = line.substr(0, line.find(' ', 5) + 1);  // "uset NAME "
            const size_t at = config.find("\r\n" + head);
            ASSERT_NE(at, std::string::npos) << head;
            const size_t end = config.find("\r\n", at + 2);
            config.replace(at + 2, end - at - 2, line);
        }
        ASSERT_TRUE(write_file(programs[i]->home_file("config.cfg"), config));
        before[i] = config;
    }
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next++) < count;) {
            program_copy_t &p = *programs[i];
            std::optional<held_folder_lock_t> other;
            if (cases[i].locked && !other.emplace(without_slash(p.home_file(""))).held()) continue;
            std::vector<std::string> args = {"-director", "options"};
            args.insert(args.end(), SMALL_MODE.begin(), SMALL_MODE.end());
            runs[i] = p.run_with({std::string("FERNWOLD_FIXED_STEP_US=") + DIRECTED_STEP_USEC}, args);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
    for (std::thread &t : threads) t.join();

    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        const program_copy_t &p = *programs[i];
        const program_result_t &r = runs[i];
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(lines_in_order(r.log, {"[director] the main menu's options show",
                                           "[director] the options' ok shows the main menu",
                                           "[director] the main menu after the options: its notice does not show",
                                           "quit", "[sys] process shutdown"}));
        const std::string after = file_bytes(p.home_file("config.cfg"));
        EXPECT_EQ(players(after), players(before[i])) << "nothing of the player's changed";
        for (const std::string &line : cases[i].lines)
            EXPECT_NE(after.find(line + "\r\n"), std::string::npos) << line << " stays";
        EXPECT_FALSE(lines_in_order(r.log, {"[game] The settings cannot be stored"}));
        EXPECT_FALSE(lines_in_order(r.log, {"[game] The settings another program kept out"}));
        if (cases[i].locked) {
            EXPECT_EQ(after, before[i]) << "nothing stored under the lock";
            const std::string home = without_slash(p.home_file(""));
            EXPECT_TRUE(lines_in_order(r.log, {"quit", "[game] The game's own records (g_splash_index) are not "
                                                       "stored: " + p.home_file("config.cfg") +
                                                       " could not be written (another program kept the lock of " +
                                                       home + " while it wrote there); no setting of the player's "
                                                       "changed.",
                                               "[sys] process shutdown"}));
            EXPECT_EQ(lock_waits_after(r.log, "[director] the menu"), std::vector<unsigned>()) << "no store waited";
            EXPECT_LT(figure_after(r.log, "[director] no pass took more than "), 1000.0)
                << "milliseconds the picture stood still";
        } else {
            EXPECT_NE(after, before[i]) << "the game's own records move on";
        }
        EXPECT_EQ(temporary_regular_files(p), std::vector<std::string>());
    }
}

// The hunt's leave question says what leaving costs, as the quit question says what
// quitting does, and its "yes" does what it says: over a new game's round 2 and over a
// saved hunt continued, it names the points the HUD shows, says that the game ends
// there and cannot be continued and that the points are lost; after "yes" the main
// menu shows, the play menu offers no continue (the continued game's save is gone,
// its file and its value), and the high scores are as they were.
TEST(scripted_run, the_leave_question_says_what_its_yes_does) {
    program_copy_t saved(director_program());
    ASSERT_TRUE(save_a_hunt(saved));
    const char *const games[] = {"new", "continued"};
    std::vector<std::unique_ptr<program_copy_t>> programs;
    program_result_t runs[2];
    std::string scores_before[2];
    for (size_t i = 0; i < 2; ++i) {
        programs.push_back(std::make_unique<program_copy_t>(director_program()));
        programs[i]->add_build_plugins();
        if (i == 1) copy_user_folders(saved, *programs[i]);
        else programs[i]->fresh_user_folders();
        scores_before[i] = i == 1 ? file_bytes(programs[i]->home_file("scores.unit"))
                                  : file_bytes(test_source_dir() + "/data/builtin/script/scores.unit");
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 2; ++i)
        threads.emplace_back([&, i] { runs[i] = run_directed(*programs[i], {"leave", games[i]}, false); });
    for (std::thread &t : threads) t.join();
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(games[i]);
        const program_result_t &r = runs[i];
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const double points = figure_after(r.log, "[director] the game has ");
        ASSERT_GT(points, 0.0) << "a game with points to lose";
        const std::string question = "[director] the leave question says Leave this hunt and go back to the menu? "
                                     "Your game ends here and cannot be continued, and its " +
                                     std::to_string(unsigned(points)) +
                                     " points are lost: they go into no high-score table.";
        EXPECT_TRUE(lines_in_order(r.log, {question, "[director] the leave question's yes shows the main menu",
                                           "[director] after the leave the save's file is gone, its value is gone",
                                           "[director] the play menu offers no continue", "quit",
                                           "[sys] process shutdown"}));
        EXPECT_FALSE(lines_in_order(r.log, {"[game] The game is saved"}));
        EXPECT_FALSE(std::filesystem::exists(programs[i]->home_file("savegame")));
        EXPECT_EQ(file_bytes(programs[i]->home_file("scores.unit")), scores_before[i]) << "no score entered";
        EXPECT_EQ(temporary_regular_files(*programs[i]), std::vector<std::string>());
    }
}

// Every store the game makes while it runs (the settings on the options' "ok", the
// high scores at the name entry, the savegame at the quit question) puts its file in
// place as the player's: with the permissions it had and its owner, also when the game
// runs as the superuser over a player's home (as with sudo), after which the player's
// own game finds the files as it left them. A file new to the home (the high scores
// made from the defaults) takes the player's usual permissions, the umask's, and its
// folder's owner.
TEST(scripted_run, stores_keep_each_files_owner_and_permissions) {
    namespace fs = std::filesystem;
    constexpr uid_t PLAYER = 65534;
    const struct {
        const char *name;
        bool unprivileged;
    } cases[] = {
        {"the superuser's game over a player's files", false},
        {"the player's own game", true},
    };
    constexpr size_t COUNT = std::size(cases);
    const std::vector<std::string> variables = {std::string("FERNWOLD_FIXED_STEP_US=") + DIRECTED_STEP_USEC};
    // The player's files, each of permissions of its own; a new one takes the umask's.
    const std::map<std::string, mode_t> modes = {{"config.cfg", 0600}, {"scores.unit", 0640}, {"savegame", 0604}};
    std::string skipped[COUNT];
    program_result_t runs[COUNT];
    std::map<std::string, std::string> before[COUNT];
    std::vector<std::unique_ptr<program_copy_t>> programs;
    for (size_t i = 0; i < COUNT; ++i) {
        programs.push_back(std::make_unique<program_copy_t>(director_program(), reach_t::everyone));
        programs[i]->add_build_plugins();
        programs[i]->fresh_user_folders();
        skipped[i] = cases[i].unprivileged ? program_copy_t::why_not_unprivileged()
                     : geteuid() != 0      ? "the superuser's game needs the tests run as root"
                                           : "";
    }
    // The games' umask, once the copies every user reaches are made.
    const mode_t umask_before = umask(027);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < COUNT; ++i) {
        if (!skipped[i].empty()) continue;
        threads.emplace_back([&, i] {
            program_copy_t &p = *programs[i];
            const auto run = [&](std::vector<std::string> args) {
                args.insert(args.end(), SMALL_MODE.begin(), SMALL_MODE.end());
                return cases[i].unprivileged ? p.run_unprivileged(variables, args) : p.run_with(variables, args);
            };
            runs[i] = run({"-director", "save", "-lenv", "g_player_name=Hunter"});
            if (!runs[i].started || runs[i].exit_code != 0) return;
            for (const auto &[name, mode] : modes) {
                const std::string file = p.home_file(name);
                if (!cases[i].unprivileged && chown(file.c_str(), PLAYER, PLAYER) != 0) return;
                chmod(file.c_str(), mode);
                before[i][name] = file_bytes(file);
            }
            if (!cases[i].unprivileged) {
                // A new table in the player's home, made from the defaults at the start.
                if (chown(without_slash(p.home_file("")).c_str(), PLAYER, PLAYER) != 0) return;
                fs::remove(p.home_file("scores.unit"));
            }
            runs[i] = run({"-director", "stores", "question"});
        });
    }
    for (std::thread &t : threads) t.join();
    umask(umask_before);
    for (size_t i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(cases[i].name);
        if (!skipped[i].empty()) {
            std::cerr << "not run: " << cases[i].name << ": " << skipped[i] << "\n";
            continue;
        }
        const program_copy_t &p = *programs[i];
        const program_result_t &r = runs[i];
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(lines_in_order(r.log, {"[director] the main menu after the options: its notice does not show",
                                           "[director] the name entry's save shows the high scores",
                                           "[director] the quit question says Quit Fernwold? Your game is saved at "
                                           "round ",
                                           "quit", "[sys] process shutdown"}));
        const uid_t owner = !cases[i].unprivileged || geteuid() == 0 ? PLAYER : geteuid();
        for (const auto &[name, mode] : modes) {
            SCOPED_TRACE(name);
            struct stat st {};
            ASSERT_EQ(stat(p.home_file(name).c_str(), &st), 0);
            EXPECT_NE(file_bytes(p.home_file(name)), before[i][name]) << "stored anew";
            EXPECT_EQ(st.st_mode & 07777, mode);
            EXPECT_EQ(st.st_uid, owner);
        }
        EXPECT_EQ(temporary_regular_files(p), std::vector<std::string>());
    }
}

// The settings store's disk fills while the home folder keeps its room: a save needs
// its value stored there as well, so the quit question of a continued game names the
// store's file and the full disk, not the save's file, and promises nothing; after its
// "yes" the save the game came from stays, file and value.
TEST(scripted_run, stores_that_fail_a_full_settings_disk_is_named_by_the_quit_question) {
    program_copy_t saved(director_program());
    ASSERT_TRUE(save_a_hunt(saved));

    program_copy_t p(director_program());
    p.add_build_plugins();
    copy_user_folders(saved, p);
    std::filesystem::remove_all(p.file("config"));
    small_file_system_t disk(p.file("config"), "1m");
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    std::filesystem::copy(saved.file("config"), p.file("config"), std::filesystem::copy_options::recursive);
    const std::string save = file_bytes(p.home_file("savegame")), binding = stored_binding(p);
    ASSERT_NE(binding, "");

    const program_result_t r = run_directed(p, {"continue", "question", "-fillsettings"}, false);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string store = p.file("config/fernwold/registry");
    EXPECT_TRUE(lines_in_order(
        r.log, {"[director] the settings store's disk is full", "[director] the game continues at round 2 with ",
                "[director] the quit question says Quit Fernwold? Your game cannot be saved: " + store +
                    " could not be written (the disk is full). If you quit, the save you continued it from stays, "
                    "and you can continue from there.",
                "quit", "[game] The game is not saved: the save it was continued from stays, and the next start offers it.",
                "[sys] process shutdown"}));
    EXPECT_EQ(file_bytes(p.home_file("savegame")), save);
    EXPECT_EQ(stored_binding(p), binding);
    EXPECT_EQ(temporary_regular_files(p), std::vector<std::string>());
    std::filesystem::remove(p.file("config/fernwold/filler"));
}

// The README's round played to its name entry, where the name given is typed and "ok"
// shows the high scores, which then lead back to the main menu, whose
// quit question's "yes" ends the program. The script's path.
std::string named_round_script(const program_copy_t &program, const std::string &typed) {
    const std::string path = program.file("named_round.script");
    std::ofstream out(path, std::ios::binary);
    out << "include " << test_bin_dir() << "/round1_hunt.script\n";
    type_into_script(out, 3320, typed);
    out << "3380 point 402 260\n3381 button 1 down\n3382 button 1 up\n3430 expect \"menu highscore\"\n"
           "3440 point 312 80\n3441 button 1 down\n3442 button 1 up\n3500 point 512 220\n3501 button 1 down\n"
           "3502 button 1 up\n3560 point 407 340\n3561 button 1 down\n3562 button 1 up\n";
    return path;
}

// Three games at once by one player, each the README's round with a high score, in a
// table with room for all: each store finds the others' table on the disk (each
// waiting for the one storing) and joins it, so every score stands in the table the
// next start reads once, each under its name, the equal scores in the order they were
// first stored (as each game was told its place); nothing is kept aside, no game is
// told of a store that failed, and no temporary file is left.
TEST(scripted_run, games_at_once_each_keep_their_scores_in_one_table) {
    constexpr size_t GAMES = 3;
    std::vector<std::unique_ptr<program_copy_t>> programs;
    for (size_t i = 0; i < GAMES; ++i) {
        programs.push_back(std::make_unique<program_copy_t>());
        programs[i]->add_build_plugins();
    }
    program_copy_t &first = *programs[0];
    first.fresh_user_folders();
    // The other games' user folders are the first's.
    for (size_t i = 1; i < GAMES; ++i)
        for (const char *folder : {"docs", "config"}) {
            std::filesystem::remove_all(programs[i]->file(folder));
            std::filesystem::create_directory_symlink(first.file(folder), programs[i]->file(folder));
        }
    std::filesystem::create_directories(first.home_file(""));
    std::string table = file_bytes(test_source_dir() + "/data/builtin/script/scores.unit");
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"score: 5000 ", "score: 300 "},
                                   std::pair<std::string, std::string>{"score: 3000 ", "score: 200 "},
                                   std::pair<std::string, std::string>{"score: 1000 ", "score: 100 "}}) {
        const size_t at = table.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        table.replace(at, from.size(), to);
    }
    std::ofstream(first.home_file("scores.unit"), std::ios::binary) << table;

    program_result_t runs[GAMES];
    const char *names[GAMES] = {"ann", "bo", "cy"};
    std::vector<std::thread> others;
    for (size_t i = 0; i < GAMES; ++i)
        others.emplace_back([&, i] {
            runs[i] = programs[i]->run_with({std::string("FERNWOLD_FIXED_STEP_US=") + STEP_USEC,
                                             "FERNWOLD_INPUT_SCRIPT=" + named_round_script(*programs[i], names[i])},
                                            SMALL_MODE);
        });
    for (std::thread &t : others) t.join();
    for (size_t i = 0; i < GAMES; ++i) {
        SCOPED_TRACE(names[i]);
        const program_result_t &r = runs[i];
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(lines_in_order(r.log, {"[game] Round 1 over: time is up, 1030 points",
                                           "[ui.handler.ingame.roster:roster] [game] A new high score: place ",
                                           "menu highscore", "quit", "[sys] process shutdown"}));
        EXPECT_EQ(failure_lines(r.log), std::vector<std::string>());
    }
    const auto joined = [](const program_result_t &r) {
        return std::count_if(r.log.begin(), r.log.end(), [](const std::string &line) {
            return line.find("were changed by another program while the game ran: its scores and this game's are "
                             "stored together.") != std::string::npos;
        });
    };
    EXPECT_GE(joined(runs[0]) + joined(runs[1]) + joined(runs[2]), 2) << "the later stores join the others' table";
    const std::vector<score_entry_t> stored = score_table(first.home_file("scores.unit"));
    ASSERT_EQ(stored.size(), 15u);
    EXPECT_EQ(stored[11].score, 8000u);
    std::vector<std::string> bottom;
    for (size_t i = 12; i < 15; ++i) {
        bottom.push_back(stored[i].player_name);
        EXPECT_EQ(stored[i].score, 1030u) << i;
    }
    // The equal scores stand in the order they were stored: each where its game was
    // told it stood as its name entry opened.
    std::vector<std::string> by_place(3);
    for (size_t i = 0; i < GAMES; ++i) {
        const std::vector<int> places = numbers_between(runs[i].log, "[ui.handler.ingame.roster:roster] [game] A new "
                                                                     "high score: place ", ", 1030 points");
        ASSERT_EQ(places.size(), 1u) << names[i];
        ASSERT_TRUE(places[0] >= 13 && places[0] <= 15) << names[i] << " at " << places[0];
        by_place[size_t(places[0] - 13)] = names[i];
    }
    EXPECT_EQ(bottom, by_place);
    std::sort(bottom.begin(), bottom.end());
    EXPECT_EQ(bottom, (std::vector<std::string>{"ann", "bo", "cy"}));
    EXPECT_EQ(names_in(first.home_file("")), (std::vector<std::string>{"config.cfg", "scores.unit", "screenshots"}));
}

// The same round in a window on a virtual X server, its name entry closed by the
// window's close button (as the window manager asks it): nothing is saved, and the
// points are kept under the name the table can show, the player having none yet.
TEST(desktop_end, a_game_over_whose_window_is_closed_at_its_name_entry_keeps_its_points_and_leaves_no_save) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    std::filesystem::create_directories(program.home_file(""));
    std::ofstream(program.home_file("config.cfg"), std::ios::binary) << "uset r_fullscreen \"0\"\n";
    virtual_desktop_t desktop(640, 480);
    ASSERT_TRUE(desktop.running()) << desktop.error();
    child_process_t game;
    ASSERT_TRUE(start_to_the_name_entry(program, game, "", {"DISPLAY=" + desktop.display(), "WAYLAND_DISPLAY",
                                                            "SDL_VIDEODRIVER"}, SMALL_MODE))
        << read_file(program.file("err.txt"));
    ASSERT_TRUE(lines_in_order(program.log(), {"[sys] windows on the 'x11' video driver"}));
    ASSERT_TRUE(desktop.close_window(320, 240)) << "no window of the game's size";
    ASSERT_TRUE(game.wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(5))) << "the game did not end";
    expect_points_kept_and_nothing_saved(program, game, {}, "Hunter");
    EXPECT_EQ(read_file(program.file("err.txt")), "");
}

// A party is not a single game: its quit (by the question, which says so, or by a
// signal) leaves no save and no binding value.
TEST(scripted_run, a_party_quit_leaves_no_single_player_save) {
    const struct {
        const char *word, *seen;
    } ways[] = {{"question", "[director] the quit question says @@ui_quit_text3@@"}, {"SIGTERM", "[director] quit by SIGTERM"}};
    program_copy_t programs[2] = {program_copy_t(director_program()), program_copy_t(director_program())};
    program_result_t runs[2];
    std::thread second([&] { runs[1] = run_directed(programs[1], {"partyquit", ways[1].word}); });
    runs[0] = run_directed(programs[0], {"partyquit", ways[0].word});
    second.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(ways[i].word);
        ASSERT_TRUE(runs[i].started);
        EXPECT_EQ(runs[i].exit_code, 0) << runs[i].err;
        EXPECT_TRUE(lines_in_order(runs[i].log, {"[director] party round 1: Ann's turn", "[director] round 1: loaded",
                                                 ways[i].seen, "quit", "[sys] process shutdown"}));
        EXPECT_EQ(failure_lines(runs[i].log), std::vector<std::string>());
        EXPECT_FALSE(std::filesystem::exists(programs[i].home_file("savegame")));
        EXPECT_EQ(stored_binding(programs[i]), "");
    }
}

// A round whose map has no ground (here peaks', round 5's, taken away) leads back to
// the main menu, which says so once; the scene that did not start goes first, so the
// menu's scene loads its units without a clash of names.
TEST(scripted_run, a_round_whose_map_has_no_ground_leads_to_the_menu_which_says_so) {
    program_copy_t program(director_program());
    ASSERT_TRUE(archive_without(test_bin_dir() + "/base.tzk", program.file("base.tzk"), "map/peaks/landscape.lnd"));
    const program_result_t r = run_directed(program, {"refused", "5"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(lines_in_order(
        r.log, {"[director] round 5: a new game starts at it", "init_round 5", "[game] Starting round '5'.",
                "[game] The map /map/peaks/ has no ground: its landscape.lnd is missing, does not load or holds no "
                "chunk",
                "[game] The hunt does not take round 5", "[game] Back to the menu: nothing was started.",
                "[director] round 5: back to the main menu, which says the hunt did not start",
                "[director] the main menu shown again says nothing", "quit", "[sys] process shutdown"}));
    EXPECT_EQ(failure_lines(r.log),
              (std::vector<std::string>{
                  "[fs] Unable to open file for reading. (/map/peaks/landscape.lnd)",
                  "[game] The map /map/peaks/ has no ground: its landscape.lnd is missing, does not load or holds no "
                  "chunk"}));
}

// Missions typed in the console: one naming a map that does not exist and an empty
// one lead back to the main menu, which says so; one on a map runs a hunt without a
// round, whose HUD shows no clock and whose quit question says it is not saved.
TEST(scripted_run, console_missions_without_ground_lead_to_the_menu_and_a_mission_shows_no_clock) {
    program_copy_t program(director_program());
    const program_result_t r = run_directed(program, {"missions"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string refused = "' leads back to the main menu, which says the hunt did not start";
    EXPECT_TRUE(lines_in_order(
        r.log, {"[director] the menu", "[game] The mission '<random mission>' does not start",
                "[game] Back to the menu: nothing was started.", "[director] 'map nosuchmap" + refused,
                "[game] The mission '/home/empty.def' does not start", "[game] Back to the menu: nothing was started.",
                "[director] 'start /home/empty.def" + refused, "[director] the mission on valley runs",
                "[director] the HUD shows no clock", "[director] the quit question says @@ui_quit_text3@@", "quit",
                "[sys] process shutdown"}));
    EXPECT_EQ(failure_lines(r.log),
              (std::vector<std::string>{
                  "[fs] Unable to open file for reading. (/map/nosuchmap/landscape.lnd)",
                  "[game] The map /map/nosuchmap/ has no ground: its landscape.lnd is missing, does not load or holds "
                  "no chunk",
                  "[fs] Unable to open file for reading. (/map//landscape.lnd)",
                  "[game] The map /map// has no ground: its landscape.lnd is missing, does not load or holds no chunk"}));
    EXPECT_FALSE(std::filesystem::exists(program.home_file("savegame"))) << "a mission is no game to continue";
}

TEST(scripted_run, a_bad_script_line_says_file_line_and_what_is_wrong_and_fails_the_run) {
    const struct {
        const char *text;  // null: no such file
        const char *said;
    } cases[] = {
        {"10 key space down\n11 jump\n", ":2: 'jump' is no action (key, button, move, point or expect)"},
        {"10 key space down\n\n5 key space up\n", ":3: frame 5 comes after frame 10"},
        {"# the kernel's trigger names\n10 key nosuchkey down\n", ":2: 'nosuchkey' is no key"},
        {"10 key mouse1 down\n", ":1: 'mouse1' is no key of the keyboard (buttons are 'button')"},
        {"10 point 512 800\n", ":1: '800' is no place on the screen (x 0 to 1024, y 0 to 768)"},
        {nullptr, ": the input script cannot be opened"},
    };
    program_copy_t program;
    program.add_build_plugins();
    for (const auto &c : cases) {
        const std::string script = program.file("bad.script");
        std::filesystem::remove(script);
        if (c.text) std::ofstream(script, std::ios::binary) << c.text;
        const program_result_t r = run_script(program, script);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 1) << c.said;
        EXPECT_TRUE(lines_in_order(r.log, {"[inpdev] " + script + c.said,
                                           "[sys] The run failed while the plug-ins loaded - nothing is executed",
                                           "[sys] process shutdown"}));
        for (const std::string &line : r.log) EXPECT_EQ(line.find("[game] Fernwold init"), std::string::npos) << c.said;
    }
}

// A script that lost its way (here: it waits in the main menu for a round that never
// starts) ends at the frame of the first moment the log did not reach, instead of
// playing on into screens it does not know; the moments before it were met.
TEST(scripted_run, a_moment_the_log_did_not_reach_ends_the_run_at_its_frame) {
    program_copy_t program;
    program.add_build_plugins();
    const std::string script = program.file("lost.script");
    std::ofstream(script, std::ios::binary) << "10 key space down\n11 key space up\n20 expect \"menu\"\n"
                                               "40 expect \"[game] Round 1 initialized\"\n"
                                               "41 expect \"menu\"\n";
    const program_result_t r = run_script(program, script);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(lines_in_order(r.log, {"[game] session started", "menu",
                                       "[inpdev] " + script +
                                           ":4: frame 40 came before the moment \"[game] Round 1 initialized\": no "
                                           "line of the log holds it since the moment before - the run fails",
                                       "[sys] process shutdown"}));
    unsigned passes = 0;
    const std::string record = clock_record(r.log);
    ASSERT_EQ(sscanf(record.c_str(), "[sys] fixed clock: %u passes", &passes), 1) << record;
    EXPECT_LT(passes, 50u) << "the run ends within frames of the miss";
}

// The round script with its aim lifted into the sky just before the shot: the shot
// misses, the kill its round's lines expect right after the shot is not in the log,
// and the run ends there (exit code 1, the moment named) within a second of game time,
// before the picture of the moment after the kill. Naming the run's pictures
// (scripts/release_run.sh) then names none and writes no contact sheet: after the
// run's failure, and after a picture not taken in a run told to have ended well.
TEST(scripted_run, a_shot_that_misses_ends_the_run_at_the_kill_and_no_picture_is_named_for_a_moment) {
    program_copy_t program;
    program.add_build_plugins();
    const std::string script = program.file("miss.script");
    std::ofstream(script, std::ios::binary) << "include " << test_bin_dir() << "/round1.script\n590 move 0 -300\n";
    const program_result_t r = run_script(program, script);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 1);
    const std::string missed = "\"[game] Shot: a kill, 1030 points\": no line of the log holds it";
    const auto said = std::find_if(r.log.begin(), r.log.end(), [&](const std::string &line) {
        return line.rfind("[inpdev] " + test_bin_dir() + "/round1_hunt.script:", 0) == 0 &&
               line.find(missed) != std::string::npos;
    });
    ASSERT_NE(said, r.log.end()) << "the log names the kill not reached";
    EXPECT_TRUE(lines_in_order(r.log, {"[game] Round 1 initialized", "[game] Shot: missed", *said,
                                       "[sys] process shutdown"}));
    unsigned passes = 0;
    const std::string record = clock_record(r.log);
    ASSERT_EQ(sscanf(record.c_str(), "[sys] fixed clock: %u passes", &passes), 1) << record;
    EXPECT_LT(passes, 599u + 25u) << "the shot at input frame 599, the run ended a second after it at most";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::filesystem::exists(program.home_file(picture_name(i, "png"))), i < 4) << MOMENTS[i];

    const std::vector<std::string> moments = {"1_main_menu", "2_round_start", "3_along_the_clearing",
                                              "4_buck_in_the_sights", "5_after_the_kill"};
    const struct {
        int status;  // the run's status as the naming finds it
        const char *said;
    } namings[] = {{r.exit_code, "run: the run failed: its pictures keep their numbers"},
                   {0, "run: picture 4 (5_after_the_kill) was not taken"}};
    for (const auto &n : namings) {
        std::vector<std::string> argv = {"bash", "-c",
                                         ". \"$1/scripts/release_run.sh\"; shift; release_name_pictures run \"$@\"; "
                                         "echo \"status $status\"",
                                         "bash", test_source_dir()};
        argv.insert(argv.end(), moments.begin(), moments.end());
        child_process_t naming;
        const std::string out = program.file("naming.txt"), err = program.file("naming_err.txt");
        ASSERT_TRUE(naming.start(argv, {{"status=" + std::to_string(n.status),
                                         "XDG_DOCUMENTS_DIR=" + program.file("docs")},
                                        out, err}))
            << naming.error();
        ASSERT_TRUE(naming.wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(1)));
        EXPECT_EQ(naming.exit_code, 0) << read_text(err);
        const std::string told = read_text(out);
        EXPECT_NE(told.find(n.said), std::string::npos) << told;
        EXPECT_NE(told.find("status 1"), std::string::npos) << told;
        for (const auto &e : std::filesystem::directory_iterator(program.home_file("screenshots")))
            EXPECT_EQ(e.path().filename().string().rfind("fernwold_", 0), 0u) << e.path() << " after: " << told;
    }
}

TEST(scripted_run, a_step_that_is_no_whole_number_of_microseconds_stops_the_program) {
    program_copy_t program;
    program.add_build_plugins();
    for (const char *step : {"abc", "0", "100001", "-40000"}) {
        scoped_env_t fixed("FERNWOLD_FIXED_STEP_US", step);
        const program_result_t r = program.run({});
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 1) << step;
        EXPECT_NE(r.err.find(std::string("FERNWOLD_FIXED_STEP_US: '") + step +
                             "' is not a step of 1 to 100000 microseconds"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
}  // namespace quarn::test
