// The game as a player or a packager installs it: `cmake --install` of this build into
// a fresh prefix, which is then moved, so that nothing can lean on the place it was
// installed to. From the moved prefix, and from a working folder of their own, in
// fresh user folders, the game boots to the main menu and quits through it with the
// tests' input script, and the launcher configures it silently. The desktop's entry
// and metadata validate (where the validators are installed) and the icon comes in
// every size of the icon theme.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/settings_store.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

constexpr const char *APP_ID = "com.tzksoftware.fernwold";
constexpr uint32_t ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct run_t {
    bool started = false;
    int exit_code = -1;
    std::string out, err;
};

class collect_t : public platform::process_output_t {
public:
    explicit collect_t(run_t &r) : m_r(r) {}
    void on_stdout(const char *d, size_t n) override { m_r.out.append(d, n); }
    void on_stderr(const char *d, size_t n) override { m_r.err.append(d, n); }

private:
    run_t &m_r;
};

run_t run(const std::vector<std::string> &args) {
    std::vector<const char *> argv;
    for (const std::string &a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    run_t r;
    collect_t collect(r);
    r.started = platform::process_run(argv.data(), &collect, &r.exit_code);
    return r;
}

// True when a program of that name lies on the search path.
bool on_path(const std::string &name) {
    const char *path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Every line of text that begins with start.
std::vector<std::string> lines_starting(const std::string &text, const std::string &start) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) out.push_back(line);
    return out;
}

// The lines of a log without their time stamps.
std::vector<std::string> log_lines(const std::string &path) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t mark = line.find(" : ");
        lines.push_back(mark == std::string::npos ? line : line.substr(mark + 3));
    }
    return lines;
}

// Width and height from a PNG file's header; 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> png_size(const std::string &path) {
    const std::string b = read_file(path);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
               uint32_t(uint8_t(b[at + 3]));
    };
    return {be32(16), be32(20)};
}

// One installation for the suite: installing copies every program and library.
class install : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<temp_dir_t>();
        const char *cmake = getenv("FERNWOLD_CMAKE");
        const std::string build = fs::path(test_bin_dir()).parent_path().string();
        const run_t r = run({cmake && *cmake ? cmake : "cmake", "--install", build, "--prefix", dir->file("installed")});
        installed = r.started && r.exit_code == 0;
        if (!installed) failure = "cmake --install " + build + ": " + r.out + r.err;
        std::error_code ec;
        fs::rename(dir->file("installed"), dir->file("moved"), ec);
        installed = installed && !ec;
        fs::create_directories(dir->file("work"));
        prefix = installed ? fs::canonical(dir->file("moved")).string() : "";
    }
    static void TearDownTestSuite() { dir.reset(); }
    void SetUp() override { ASSERT_TRUE(installed) << failure; }

    // Runs an installed program from the working folder, with fresh user folders and
    // no display; its user folders are left for the test to read.
    static run_t run_installed(const std::string &program, const std::vector<std::string> &variables,
                               const std::vector<std::string> &args) {
        for (const char *folder : {"docs", "config"}) {
            fs::remove_all(dir->file(folder));
            fs::create_directories(dir->file(folder));
        }
        std::vector<std::string> all{"env",
                                     "-C",
                                     dir->file("work"),
                                     "-u",
                                     "DISPLAY",
                                     "-u",
                                     "WAYLAND_DISPLAY",
                                     "XDG_DOCUMENTS_DIR=" + dir->file("docs"),
                                     "XDG_CONFIG_HOME=" + dir->file("config")};
        all.insert(all.end(), variables.begin(), variables.end());
        all.push_back(prefix + "/bin/" + program);
        all.insert(all.end(), args.begin(), args.end());
        return run(all);
    }

    static std::unique_ptr<temp_dir_t> dir;
    static std::string prefix, failure;
    static bool installed;
};

std::unique_ptr<temp_dir_t> install::dir;
std::string install::prefix, install::failure;
bool install::installed = false;

TEST_F(install, lays_out_programs_libraries_and_data_with_run_paths_relative_to_them) {
    const std::vector<std::string> modules = {
        "bin/fernwold",
        "bin/launcher",
        "lib/fernwold/libqrncore.so",
        "lib/fernwold/libqrnplatform.so",
        "lib/fernwold/libqrnshared.so",
        "lib/fernwold/libvisbase.so",
        "lib/fernwold/libsonbase.so",
        "lib/fernwold/libctlbase.so",
        "lib/fernwold/lib/gl.so",
        "lib/fernwold/lib/loaders.so",
        "lib/fernwold/lib/inpdev.so",
        "lib/fernwold/lib/snddev.so",
    };
    for (const std::string &m : modules) {
        ASSERT_TRUE(fs::is_regular_file(prefix + "/" + m)) << m;
        // Every folder a module finds its libraries in is named from its own place.
        const run_t r = run({"readelf", "-d", prefix + "/" + m});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const size_t at = r.out.find("Library runpath: [");
        ASSERT_NE(at, std::string::npos) << m << "\n" << r.out;
        EXPECT_EQ(r.out.find("Library rpath: ["), std::string::npos) << m;
        std::istringstream entries(r.out.substr(at + 18, r.out.find(']', at) - at - 18));
        for (std::string entry; std::getline(entries, entry, ':');)
            EXPECT_EQ(entry.rfind("$ORIGIN", 0), 0u) << m << ": " << entry;
    }
    for (const char *data : {"base.tzk", "specs.settings", "quality0.cfg", "quality1.cfg", "quality2.cfg"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/share/fernwold/" + data)) << data;
}

TEST_F(install, the_moved_game_boots_to_the_menu_and_quits_and_the_launcher_configures_it) {
    const std::string log = dir->file("run.log");
    const run_t game = run_installed(
        "fernwold",
        {"FERNWOLD_FIXED_STEP_US=40000", "FERNWOLD_INPUT_SCRIPT=" + test_source_dir() + "/data/run/menu_quit.script"},
        {"-log", log, "-env", "r_mode=320x240x32x0"});
    ASSERT_TRUE(game.started);
    EXPECT_EQ(game.exit_code, 0) << game.err;
    EXPECT_EQ(game.err, "");
    const std::vector<std::string> lines = log_lines(log);
    const std::vector<std::string> road = {"[loaders] resource type 'def' registered",
                                           "[game] Fernwold init ver.",
                                           "[ufs] Home directory: '" + dir->file("docs") + "/Fernwold'",
                                           "[snddev] Initialization OK.",
                                           "menu",
                                           "Loading landscape [/map/",
                                           "quit",
                                           "[sys] process shutdown"};
    size_t at = 0;
    for (const std::string &want : road) {
        while (at < lines.size() && lines[at].rfind(want, 0) != 0) ++at;
        ASSERT_LT(at, lines.size()) << "missing, or out of order: " << want << "\n" << read_file(log);
    }
    for (const std::string &line : lines) EXPECT_EQ(line.find("Can not load the library"), std::string::npos) << line;

    const run_t launcher = run_installed("launcher", {}, {"/q"});
    ASSERT_TRUE(launcher.started);
    EXPECT_EQ(launcher.exit_code, 0) << launcher.out << launcher.err;
    // The database and the rated preset came from the installed data.
    const std::string config = read_file(dir->file("docs/Fernwold/config.cfg"));
    EXPECT_EQ(lines_starting(config, "uset r_device ").size(), 1u) << config;
    EXPECT_EQ(lines_starting(config, "uset g_quality ").size(), 1u) << config;
    // The installed folder, where the game is, for launchers elsewhere.
    env_guard_t config_home("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", dir->file("config").c_str(), 1);
    char install_path[4096] = "";
    EXPECT_TRUE(platform::settings_read_string("Software\\TZK Software\\Fernwold", "InstallPath", install_path,
                                               sizeof install_path));
    EXPECT_EQ(std::string(install_path), prefix + "/bin/");
}

TEST_F(install, the_desktop_entry_and_metadata_validate_and_the_icon_comes_in_every_size) {
    const std::string entry = prefix + "/share/applications/" + APP_ID + ".desktop";
    const std::string metainfo = prefix + "/share/metainfo/" + APP_ID + ".metainfo.xml";
    const std::string text = read_file(entry);
    EXPECT_EQ(lines_starting(text, "Exec=launcher"), std::vector<std::string>{"Exec=launcher"});
    EXPECT_EQ(lines_starting(text, "Icon="), std::vector<std::string>{std::string("Icon=") + APP_ID});
    ASSERT_TRUE(fs::is_regular_file(metainfo));
    for (uint32_t size : ICON_SIZES) {
        const std::string side = std::to_string(size);
        const std::string icon = prefix + "/share/icons/hicolor/" + side + "x" + side + "/apps/" + APP_ID + ".png";
        EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
    }
    if (on_path("desktop-file-validate")) {
        const run_t r = run({"desktop-file-validate", entry});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out + r.err, "");
    } else {
        std::cerr << "desktop-file-validate is not installed (scripts/setup.sh installs it): the entry is not validated\n";
    }
    if (on_path("appstreamcli")) {
        // The tree: the metadata, and the desktop entry it names.
        const run_t r = run({"appstreamcli", "validate-tree", "--no-net", prefix});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    } else {
        std::cerr << "appstreamcli is not installed (scripts/setup.sh installs it): the metadata is not validated\n";
    }
}

}  // namespace
}  // namespace quarn::test
