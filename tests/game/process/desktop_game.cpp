#include "desktop_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "outside/qrnshared/ui/ui.h"

namespace quarn::test {

using contactsheet::picture_t;
using steady = std::chrono::steady_clock;

namespace {

// ghud.esc: the kill counter, the round, the clock and the score, in the band above
// the scene.
constexpr ui_rect_t HUD_TOP[] = {
    {20, 716, 180, 752}, {200, 716, 420, 752}, {442, 716, 582, 752}, {804, 716, 1004, 752}};
// Beside the main menu's title and entries: the upper scene (mostly sky) at both sides
// and the ground across the bottom of the scene.
constexpr ui_rect_t MENU_SKY[] = {{16, 600, 240, 708}, {784, 600, 1008, 708}};
constexpr ui_rect_t MENU_GROUND = {16, 68, 1008, 188};
// mmain.esc: the title's text box (256..768 x 520..648) and a margin around it for
// the glyphs' outline.
constexpr ui_rect_t MENU_TITLE = {240, 504, 784, 664};

pixel_rect_t pixels(const picture_t &p, const ui_rect_t &r) {
    return ui_pixels(r.left, r.bottom, r.right, r.top, p.width, p.height);
}

uint32_t count(const picture_t &p, pixel_rect_t r, const std::function<bool(const uint8_t *)> &pass) {
    r = r.within(p);
    uint32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) n += pass(p.at(uint32_t(x), uint32_t(y)));
    return n;
}

bool lit(const uint8_t *c) { return c[0] || c[1] || c[2]; }
// The white of the menus' texts: bright and grey.
bool text_white(const uint8_t *c) {
    const int low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
    return low >= 180 && high - low <= 40;
}

// The yellow of the entry under the pointer.
bool text_yellow(const uint8_t *c) { return c[0] >= 180 && c[1] >= 180 && c[2] <= 120; }

// A button's label, centred in it in that colour (white unless another is asked): its
// middle shows the strokes of text (1 % of the middle three fifths of its width and
// half of its height).
bool label_shown(const picture_t &p, const ui_rect_t &button, bool (*colour)(const uint8_t *) = text_white) {
    const float w = button.right - button.left, h = button.top - button.bottom;
    const pixel_rect_t middle =
        pixels(p, {button.left + w / 5, button.bottom + h / 4, button.right - w / 5, button.top - h / 4});
    return count(p, middle, colour) * 100 >= uint32_t(middle.width() * middle.height());
}

// A dialog button's white label on its dark fill: in the middle of the button (as
// label_shown) 1 % of the pixels are strokes, grey to white and 80 levels of luma
// above the middle's median, the fill. Strokes a pixel or two wide are blended with
// the fill, so in a small window they stay below the menus' white; against a uniform
// bright picture (the loading screen's snow) nothing stands out.
bool button_label_shown(const picture_t &p, const ui_rect_t &button) {
    const float w = button.right - button.left, h = button.top - button.bottom;
    const pixel_rect_t middle =
        pixels(p, {button.left + w / 5, button.bottom + h / 4, button.right - w / 5, button.top - h / 4}).within(p);
    const auto luma = [](const uint8_t *c) { return (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000; };
    std::vector<int> lumas;
    for (int32_t y = middle.top; y < middle.bottom; ++y)
        for (int32_t x = middle.left; x < middle.right; ++x) lumas.push_back(luma(p.at(uint32_t(x), uint32_t(y))));
    if (lumas.empty()) return false;
    std::nth_element(lumas.begin(), lumas.begin() + std::ptrdiff_t(lumas.size() / 2), lumas.end());
    const int fill = lumas[lumas.size() / 2];
    const uint32_t strokes = count(p, middle, [&](const uint8_t *c) {
        const int low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
        return low >= 120 && high - low <= 48 && luma(c) >= fill + 80;
    });
    return strokes * 100 >= uint32_t(middle.width() * middle.height());
}

// The screen's file and the log are looked at again after a tenth of a second.
void wait_a_little() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

// The rows of a band that may hold the scene's edge: a picture shown scaled (full
// screen) blends the edge's row with the band's beside it, a row or two of the screen.
int32_t edge_rows(const picture_t &p) { return std::max(2, int32_t(p.height) / 200); }

// The main menu's two links, drawn across the scene's bottom edge into the black band
// beneath it, the band black between them: no other screen draws there.
bool links_shown(const picture_t &p) {
    const pixel_rect_t view = scene_viewport(p.width, p.height);
    // Below the rows that may hold the scene's edge: a bright ground there is no link.
    for (const ui_rect_t &link : MENU_LINKS) {
        pixel_rect_t r = pixels(p, link);
        r.top = view.bottom + edge_rows(p);
        if (count(p, r, lit) < 20) return false;
    }
    // Down to the caption line's row, at the bottom of the UI's box.
    const pixel_rect_t between{pixels(p, MENU_LINKS[0]).right + 8, view.bottom + edge_rows(p),
                               pixels(p, MENU_LINKS[1]).left - 8, pixels(p, {0.0f, 0.0f, 1024.0f, 32.0f}).top};
    return count(p, between, lit) == 0;
}

::testing::AssertionResult main_menu_shown(const picture_t &p) {
    if (!links_shown(p))
        return ::testing::AssertionFailure() << "no main menu: its links are not in the band beneath the scene";
    const pixel_rect_t view = scene_viewport(p.width, p.height);
    if (count(p, pixel_rect_t{0, 0, int32_t(p.width), view.top - edge_rows(p)}, lit) != 0)
        return ::testing::AssertionFailure() << "the band above the scene is not black";
    // The entries' labels, white; the one under the pointer (the pointer stands in the
    // middle of the window at the start), lit yellow.
    int lit_entries = 0;
    for (const ui_rect_t &entry : MENU_ENTRIES) {
        if (label_shown(p, entry)) continue;
        if (label_shown(p, entry, text_yellow) && ++lit_entries == 1) continue;
        return ::testing::AssertionFailure() << "the entry at " << entry.left << "," << entry.bottom
                                             << " shows no label" << (lit_entries > 1 ? " (a second one lit)" : "");
    }
    std::vector<pixel_rect_t> sky;
    for (const ui_rect_t &r : MENU_SKY) sky.push_back(pixels(p, r));
    return textured_and_lit(p, sky, {pixels(p, MENU_GROUND)});
}

bool play_menu_shown(const picture_t &p) {
    for (const ui_rect_t &button : PLAY_BUTTONS)
        if (!button_label_shown(p, button)) return false;
    return !links_shown(p);
}

bool help_shown(const picture_t &p) {
    return button_label_shown(p, HELP_BACK) && !links_shown(p) && !play_menu_shown(p);
}

// The hunt: the HUD's texts in the band above the scene, whose first rows stay black
// (the loading screen's picture fills the window; the round's intro leaves the band
// empty), over the scene drawn (the round fades in from black).
bool hunt_shown(const picture_t &p) {
    const pixel_rect_t view = scene_viewport(p.width, p.height);
    if (count(p, pixel_rect_t{0, 0, int32_t(p.width), view.top / 4}, lit) != 0) return false;
    uint32_t texts = 0;
    for (const ui_rect_t &r : HUD_TOP) {
        pixel_rect_t band = pixels(p, r);
        band.bottom = std::min(band.bottom, view.top);
        texts += count(p, band, lit) >= 10;
    }
    const region_stats_t scene = region_stats(p, view);
    return texts >= 3 && scene.luma_mean >= 25.0 && scene.luma_deviation >= 8.0;
}

bool have_xvfb() { return std::filesystem::exists("/usr/bin/Xvfb"); }

bool has_colour(const uint8_t *c, uint32_t colour) {
    return c[0] == uint8_t(colour >> 16) && c[1] == uint8_t(colour >> 8) && c[2] == uint8_t(colour);
}

picture_t back_to_picture_size(const picture_t &screen, const screen_rect_t &shown, int width, int height) {
    picture_t picture{uint32_t(width), uint32_t(height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The screen's pixel whose middle lies nearest the picture pixel's middle.
            const int sx = shown.x + std::clamp(int((x + 0.5) * shown.width / width), 0, shown.width - 1);
            const int sy = shown.y + std::clamp(int((y + 0.5) * shown.height / height), 0, shown.height - 1);
            const uint8_t *c = screen.at(uint32_t(sx), uint32_t(sy));
            picture.set(uint32_t(x), uint32_t(y), c[0], c[1], c[2]);
        }
    return picture;
}

::testing::AssertionResult covers_the_screen(const picture_t &screen, const desktop_mode_t &mode,
                                             const std::function<::testing::AssertionResult(const picture_t &)> &check) {
    const screen_rect_t shown =
        picture_in_window(int(screen.width), int(screen.height), mode.picture_w(), mode.picture_h());
    uint32_t outside_lit = 0, desktop = 0, panel = 0, other = 0;
    for (uint32_t y = 0; y < screen.height; ++y)
        for (uint32_t x = 0; x < screen.width; ++x) {
            const uint8_t *c = screen.at(x, y);
            const bool inside = int(x) >= shown.x && int(x) < shown.x + shown.width && int(y) >= shown.y &&
                                int(y) < shown.y + shown.height;
            outside_lit += !inside && lit(c);
            desktop += has_colour(c, virtual_desktop_t::DESKTOP_COLOUR);
            panel += has_colour(c, virtual_desktop_t::PANEL_COLOUR);
            other += has_colour(c, virtual_desktop_t::OTHER_COLOUR);
        }
    if (desktop || panel || other)
        return ::testing::AssertionFailure() << "the desktop shows: " << desktop << " pixels of its background, "
                                             << panel << " of its panel, " << other << " of another window";
    if (outside_lit)
        return ::testing::AssertionFailure() << outside_lit << " pixels beside the picture of " << shown.width << " x "
                                             << shown.height << " at " << shown.x << "," << shown.y
                                             << " are not black";
    return check(back_to_picture_size(screen, shown, mode.picture_w(), mode.picture_h()));
}

::testing::AssertionResult other_window_in_front(virtual_desktop_t &desktop, const picture_t &screen) {
    screen_rect_t other;
    if (!desktop.find_window(virtual_desktop_t::OTHER_WIDTH, virtual_desktop_t::OTHER_HEIGHT, other))
        return ::testing::AssertionFailure() << "the other window is not shown";
    uint32_t own = 0;
    for (int y = other.y; y < other.y + other.height && y < int(screen.height); ++y)
        for (int x = other.x; x < other.x + other.width && x < int(screen.width); ++x)
            own += has_colour(screen.at(uint32_t(x), uint32_t(y)), virtual_desktop_t::OTHER_COLOUR);
    // The server's pointer may stand over it.
    if (own * 100 < uint32_t(other.width * other.height) * 99)
        return ::testing::AssertionFailure() << "of the other window at " << other.x << "," << other.y << ", " << own
                                             << " of " << other.width * other.height << " pixels show";
    return ::testing::AssertionSuccess();
}

double title_shape(const picture_t &p) {
    // Inside the title's box where the layout stands in the picture: the background
    // hunt's scene lights gold of its own elsewhere (a sunlit slope above the title).
    const pixel_rect_t title = title_box(p, pixels(p, MENU_TITLE));
    return title.empty() ? 0.0 : double(title.width()) / double(title.height());
}

screen_rect_t picture_in_window(int window_width, int window_height, int picture_width, int picture_height) {
    if (picture_width <= 0 || picture_height <= 0) return {0, 0, window_width, window_height};
    const double scale = std::min(double(window_width) / picture_width, double(window_height) / picture_height);
    const int width = int(std::lround(picture_width * scale)), height = int(std::lround(picture_height * scale));
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

bool start_on_desktop(const virtual_desktop_t &desktop, program_copy_t &program, child_process_t &game,
                      const std::vector<std::string> &environment, const std::vector<std::string> &args) {
    std::vector<std::string> all = {"DISPLAY=" + desktop.display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                    "FERNWOLD_INPUT_SCRIPT", "FERNWOLD_FIXED_STEP_US"};
    all.insert(all.end(), environment.begin(), environment.end());
    return program.start_with(game, all, args);
}

::testing::AssertionResult desktop_game_t::main_menu() {
    bool key_sent = false;
    // Drawing in software under the sanitizers on a busy machine: a generous deadline.
    return wait_for("the main menu over its background hunt", std::chrono::seconds(240), main_menu_shown,
                    [&](const picture_t &p) {
                        // A picture that is not the main menu's: the start screen.
                        if (key_sent || !is_a_drawn_frame(p) || links_shown(p)) return;
                        m_desktop.type_key("space");
                        key_sent = true;
                    });
}

::testing::AssertionResult desktop_game_t::wait_for(
    const char *what, std::chrono::seconds limit,
    const std::function<::testing::AssertionResult(const picture_t &)> &check,
    const std::function<void(const picture_t &)> &on_each) {
    const auto deadline = steady::now() + limit;
    std::string last = "the window never showed";
    while (steady::now() < deadline) {
        if (m_game.ended()) return ::testing::AssertionFailure() << "the game ended before " << what << ended();
        // Looked up on every pass: the window manager places a new window before it
        // takes it full screen, and moves one it gives back.
        if (!m_desktop.find_window(m_mode.width, m_mode.height, m_window)) {
            wait_a_little();
            continue;
        }
        picture_t window;
        if (!m_desktop.read_window(m_window, window)) {
            last = "the window lies beyond the screen's edge at " + std::to_string(m_window.x) + ", " +
                   std::to_string(m_window.y);
        } else {
            const screen_rect_t shown = picture_in_window(m_window.width, m_window.height, m_mode.picture_w(),
                                                          m_mode.picture_h());
            const picture_t p = back_to_picture_size(window, shown, m_mode.picture_w(), m_mode.picture_h());
            if (on_each) on_each(p);
            const ::testing::AssertionResult r = check(p);
            if (r) return r;
            last = r.message();
        }
        wait_a_little();
    }
    return ::testing::AssertionFailure() << what << " did not show within " << limit.count() << " s: " << last
                                         << log_end();
}

::testing::AssertionResult desktop_game_t::wait_for(const char *what, std::chrono::seconds limit,
                                                    bool (*shown)(const picture_t &)) {
    return wait_for(what, limit, [shown](const picture_t &p) {
        return shown(p) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "not yet";
    });
}

::testing::AssertionResult desktop_game_t::wait_for_log(const std::string &line, std::chrono::seconds limit,
                                                        size_t from_line) {
    const auto deadline = steady::now() + limit;
    while (steady::now() < deadline) {
        const std::vector<std::string> log = m_program.log();
        for (size_t i = from_line; i < log.size(); ++i)
            if (log[i].rfind(line, 0) == 0) return ::testing::AssertionSuccess();
        if (m_game.ended())
            return ::testing::AssertionFailure() << "the game ended before \"" << line << "\"" << ended();
        wait_a_little();
    }
    return ::testing::AssertionFailure() << "no \"" << line << "\" in the log within " << limit.count()
                                         << " s" << log_end();
}

std::string desktop_game_t::log_end() const {
    const std::vector<std::string> log = m_program.log();
    std::string last = "; the log ends:";
    for (size_t i = log.size() > 12 ? log.size() - 12 : 0; i < log.size(); ++i) last += "\n  " + log[i];
    return last;
}

::testing::AssertionResult desktop_game_t::wait_for_screen(
    const char *what, std::chrono::seconds limit,
    const std::function<::testing::AssertionResult(const picture_t &)> &check) {
    const auto deadline = steady::now() + limit;
    std::string last = "the screen never read";
    while (steady::now() < deadline) {
        if (m_game.ended()) return ::testing::AssertionFailure() << "the game ended before " << what << ended();
        picture_t screen;
        if (m_desktop.read_screen(screen)) {
            const ::testing::AssertionResult r = check(screen);
            if (r) return r;
            last = r.message();
        }
        wait_a_little();
    }
    return ::testing::AssertionFailure() << what << " did not show within " << limit.count() << " s: " << last
                                         << log_end();
}

void desktop_game_t::type(const std::string &text) {
    for (const char c : text) {
        if (c == '_') {
            m_desktop.press_key("Shift_L");
            m_desktop.type_key("minus");
            m_desktop.release_key("Shift_L");
        } else {
            m_desktop.type_key(c == ' ' ? "space" : std::string(1, c).c_str());
        }
    }
}

::testing::AssertionResult desktop_game_t::console_key() {
    const size_t from = m_program.log().size();
    m_desktop.type_key("grave");
    ::testing::AssertionResult toggled = wait_for_log("ui t console:system_02", std::chrono::seconds(60), from);
    if (!toggled) toggled << " (the console's key)";
    return toggled;
}

::testing::AssertionResult desktop_game_t::console_command(const std::string &line) { return console_run(line, line); }

::testing::AssertionResult desktop_game_t::console_line(const std::string &word) {
    return console_run(word, "[cmd] '" + word + "' - unknown command");
}

::testing::AssertionResult desktop_game_t::console_run(const std::string &line, const std::string &logged) {
    const size_t from = m_program.log().size();
    ::testing::AssertionResult opened = console_key();
    if (!opened) return opened;
    type(line);
    m_desktop.type_key("Return");
    ::testing::AssertionResult ran = wait_for_log(logged, std::chrono::seconds(60), from);
    ::testing::AssertionResult closed = console_key();
    return ran ? closed : ran;
}

::testing::AssertionResult desktop_game_t::picture(int &number) {
    // The pictures are numbered in the order they are taken, whoever asked for them.
    int taken = 0;
    for (const std::string &l : m_program.log()) taken += l.rfind("Screenshot written: ", 0) == 0;
    char line[96];
    snprintf(line, sizeof line, "Screenshot written: '/home/screenshots/fernwold_%05d.png'.", taken);
    m_desktop.type_key("F10");
    ::testing::AssertionResult r = wait_for_log(line, std::chrono::seconds(60));
    if (r) number = taken;
    return r;
}

::testing::AssertionResult desktop_game_t::screenshot(picture_t &out) {
    int number = 0;
    ::testing::AssertionResult taken = picture(number);
    if (!taken) return taken;
    char name[64];
    snprintf(name, sizeof name, "screenshots/fernwold_%05d.png", number);
    std::string why;
    if (!contactsheet::read_png(m_program.home_file(name), out, why))
        return ::testing::AssertionFailure() << name << ": " << why;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult desktop_game_t::wait_until(const char *what, std::chrono::seconds limit,
                                                      const std::function<bool()> &condition) {
    const auto deadline = steady::now() + limit;
    while (steady::now() < deadline) {
        if (condition()) return ::testing::AssertionSuccess();
        if (m_game.ended()) return ::testing::AssertionFailure() << "the game ended before " << what << ended();
        wait_a_little();
    }
    return ::testing::AssertionFailure() << what << " did not come within " << limit.count() << " s";
}

::testing::AssertionResult desktop_game_t::into_round_1() {
    using std::chrono::seconds;
    click(MENU_ENTRIES[0]);
    ::testing::AssertionResult step = wait_for("the help pages", seconds(60), help_shown);
    if (!step) return step;
    click(HELP_BACK);
    if (!(step = wait_for("the play menu", seconds(60), play_menu_shown))) return step;
    click(PLAY_BUTTONS[0]);
    if (!(step = wait_for_log("[game] Round 1 initialized", seconds(240)))) return step;
    // The loading screen waits for a key once the round is loaded, the round's intro
    // ends at one: a key now and then until the hunt shows (one before the loading is
    // done goes unheard; one more in the hunt spends nothing yet).
    for (int strokes = 0; strokes < 12; ++strokes) {
        m_desktop.type_key("space");
        if (wait_for("the hunt", seconds(15), hunt_shown)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the hunt never showed";
}

void desktop_game_t::click(const ui_rect_t &r) {
    // The layout's units lie in the reference screen's box in the picture (the whole
    // picture at 4:3); the cursor counts the picture's pixels.
    const int width = m_mode.picture_w(), height = m_mode.picture_h();
    const ui_box_t box = ui_reference_box(width, height);
    const float box_top = float(height) - box.bottom - box.height;
    const int x = int(std::lround(box.left + (r.left + r.right) / 2 * box.width / 1024.0f));
    const int y = int(std::lround(box_top + (768.0f - (r.bottom + r.top) / 2) * box.height / 768.0f));
    if (!m_cursor_known) {
        m_cursor_x = width / 2;
        m_cursor_y = height / 2;
        m_cursor_known = true;
    }
    m_desktop.move_mouse(x - m_cursor_x, y - m_cursor_y);
    m_cursor_x = x;
    m_cursor_y = y;
    m_desktop.click_button(1);
}

void desktop_game_t::home_cursor() {
    m_desktop.move_mouse(-4 * m_mode.picture_w() - 100, -4 * m_mode.picture_h() - 100);
    // A frame of the game's before the next move: motions read in one frame add up
    // before the cursor stops at the edges, and the next move would be lost in it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    m_cursor_x = m_cursor_y = 0;
    m_cursor_known = true;
}

std::string desktop_game_t::ended() {
    std::string log;
    for (const std::string &l : m_program.log()) log += "\n  " + l;
    return " (exit code " + std::to_string(m_game.exit_code) + "): " + read_file(m_program.file("err.txt")) + log;
}

}  // namespace quarn::test
