// The main menu's film on a desktop, watched from the screen as a player sees it: the
// game full screen at 1024 x 768 on a screen of that size, on the real clock, its
// picture read many times a frame. Every cut of the film flashes black and fades back
// to the scene; nothing of a flash is ever white (a tint the picture's text layer
// refused draws its colour image untinted, white over the whole picture). The band
// above the scene is black in every picture, through five of the film's cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "desktop_game.h"

namespace quarn::test {
namespace {

using contactsheet::picture_t;
using std::chrono::seconds;
using steady = std::chrono::steady_clock;

// The picture's rows (1024 x 768): the band above the scene (7 % of the height) and a
// strip of the scene beneath it, sky and trees with no text of the menu over it.
constexpr int BAND_FIRST = 2, BAND_ROWS = 46;
constexpr int SCENE_FIRST = 64, SCENE_ROWS = 48;

// A cut: the scene's strip black (the flash's first pictures are opaque black), lit
// before it and lit again within the flash's fade-out and some frames of a busy
// machine. A dark stretch of the film itself that lasts longer is no cut.
constexpr double DARK = 10.0, LIT = 20.0;
constexpr std::chrono::milliseconds LONGEST_CUT{2500};
constexpr int CUTS = 5;
// The film cuts some five times a minute: long enough for five on a busy machine.
constexpr seconds WATCHED{360};
// How bright a pixel of the band may be: black, as the renderer clears it.
constexpr int BAND_MAX = 8;

double mean_of(const picture_t &p) {
    double sum = 0.0;
    for (uint8_t v : p.rgb) sum += v;
    return p.rgb.empty() ? 0.0 : sum / double(p.rgb.size());
}

TEST(desktop_flash, the_main_menus_film_cuts_flash_black_and_never_white) {
    if (!have_xvfb()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    virtual_desktop_t desktop(SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_TRUE(desktop.running()) << desktop.error();
    program_copy_t program;
    program.add_build_plugins();
    program.fresh_user_folders();
    child_process_t game;
    ASSERT_TRUE(start_on_desktop(desktop, program, game)) << game.error();
    desktop_game_t player(desktop, program, game, FULL_SCREEN);
    ASSERT_TRUE(player.main_menu());

    int cuts = 0;
    long samples = 0;
    bool lit = false;
    bool in_cut = false;
    steady::time_point dark_since{};
    const steady::time_point end = steady::now() + WATCHED;
    while (cuts < CUTS && steady::now() < end) {
        ASSERT_FALSE(game.ended()) << "the game ended while the film played" << player.ended();
        picture_t band, scene;
        if (!desktop.read_rows(BAND_FIRST, BAND_ROWS, band) || !desktop.read_rows(SCENE_FIRST, SCENE_ROWS, scene)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ++samples;
        const int brightest = int(*std::max_element(band.rgb.begin(), band.rgb.end()));
        ASSERT_LE(brightest, BAND_MAX) << "the band above the scene is not black after " << cuts
                                       << " cuts (the scene's strip at " << mean_of(scene) << ")";
        const double shown = mean_of(scene);
        if (shown < DARK) {
            if (lit && !in_cut) {
                in_cut = true;
                dark_since = steady::now();
            }
            lit = false;
        } else if (shown > LIT) {
            if (in_cut && steady::now() - dark_since <= LONGEST_CUT) ++cuts;
            in_cut = false;
            lit = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(cuts, CUTS) << "the film cut " << cuts << " times in " << WATCHED.count() << " s (" << samples
                          << " pictures read)";
    if (game.signal(SIGTERM)) game.wait_until(steady::now() + seconds(120));
}

}  // namespace
}  // namespace quarn::test
