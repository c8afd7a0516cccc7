// The shipped screens' texts stand inside their boxes: every localised text a layout
// places, and every text a screen writes into a box of its layout, is laid out in the
// box's rectangle without a clipped glyph, on the smallest screen the launcher offers
// and on the reference one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "game/ui/controls/button_control.h"
#include "game/ui/controls/text_control.h"
#include "game/ui/effects/uifx_view.h"
#include "ingame_fixture.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/ui_group.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

// The markup a view shows in its rectangle: a text's, an effect text's, or each look
// of a button.
std::vector<std::string> markups(ui_view_t *view) {
    if (auto *text = dynamic_cast<ui_text_t *>(view)) return {text->text.c_str()};
    if (auto *fx = dynamic_cast<uifx_text_view_t *>(view)) return {fx->text.c_str()};
    std::vector<std::string> out;
    if (auto *button = dynamic_cast<ui_button_t *>(view))
        for (int32_t look = 0; look < ui_button_t::LOOK_COUNT; ++look) out.push_back(button->look_text(look).c_str());
    return out;
}

// The glyph runs of the markup laid out in the rectangle that stick out of it, as
// "'text'"; empty when it fits.
std::string overflow(const std::string &markup, const ui_rect_t &rect) {
    zml_buffer_t buffer;
    EXPECT_TRUE(zml_render_to(buffer, markup.c_str(), rect));
    std::string out;
    for (uint32_t i = 0; i < buffer.count(); ++i) {
        const zml_item_t &item = buffer.get(i);
        if (item.kind == zml_item_t::GLYPHS && (item.flags & zml_item_t::CLIPPED))
            out += std::string(out.empty() ? "'" : " '") + item.text.c_str() + "'";
    }
    return out;
}

void every_view(ui_view_t *view, std::vector<ui_view_t *> &out) {
    if (!view) return;
    out.push_back(view);
    if (ui_group_t *group = ui_as_group(view))
        for (uint32_t i = 0; i < group->child_count(); ++i) every_view(group->child(i), out);
}

// The keys of the translations that match the pattern, as "@@key@@".
std::vector<std::string> keys_like(const char *pattern) {
    std::ifstream in(test_source_dir() + "/data/builtin/l10n/en_us/local0.def");
    const std::regex line("^\\s*([a-z0-9_]+):"), match(pattern);
    std::vector<std::string> out;
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line) && std::regex_match(m[1].str(), match)) out.push_back("@@" + m[1].str() + "@@");
    }
    EXPECT_FALSE(out.empty()) << pattern;
    return out;
}

// What the screens write into their layouts' boxes, by layout and item: the texts of
// each, filled as the screen fills them.
struct written_t {
    const char *layout;
    int32_t item;
    std::vector<std::string> values;
};

// A home folder of a long path, as a system names it (120 characters to the file's
// name).
const std::string LONG_HOME =
    "/media/hunter_of_the_north/the_second_disk/home/hunter_of_the_north/My_Documents_and_Papers/Fernwold/";

const std::string LONG_FOLDER = LONG_HOME.substr(0, LONG_HOME.size() - 1);

std::vector<written_t> written_texts() {
    std::vector<written_t> out = {
        {"ghub.esc", 50, {"@@ui_retry_caption@@", "@@ui_game_over_caption@@"}},
        // The offer with what "ok" does instead, with the most points a game can hold.
        {"ghub.esc", 10,
         {"You may try this round again. Retries left: 3<ret>Ok ends your game here, and it cannot be continued: its "
          "4294967295 points go into the high-score table if they earn a place there, and are lost if not.",
          "@@ui_better_next_time@@"}},
        {"ground.esc", 52, {"@@ui_end_round_complete@@", "@@ui_end_time_over@@", "@@ui_end_player_killed@@"}},
        {"ground.esc", 50, {"12|@@ui_round_success@@", "12|@@ui_round_failure@@", "12|@@ui_party_turn_over@@"}},
        {"gmatchround.esc", 20, {"Standings after party round 12"}},
        {"mquit.esc", 50,
         {"@@ui_quit_text@@", "@@ui_quit_text3@@",
          "Quit Fernwold? Your game is saved at round 30: you will play this round again, with the 1234567 points "
          "you had before it.",
          "Quit Fernwold? Your game cannot be saved: " + LONG_HOME +
              "savegame could not be written (a folder stands in its way at " + LONG_HOME +
              "savegame.tmp). If you quit, the save you continued it from stays, and you can continue from there.",
          // A continued game's save another program's lock refused, and what the end
          // would store that it kept out.
          "Quit Fernwold? Your game cannot be saved yet: " + LONG_HOME +
              "savegame could not be written (another program is writing in the folder " + LONG_FOLDER +
              "). If you quit, it is saved if the other program is done by then; otherwise the save you continued it "
              "from stays, and you can continue from there. Your new high scores and your settings are not stored "
              "yet: another program is writing in the folder " + LONG_FOLDER + ". If you quit now, they are stored "
              "only if that program is done by then, and lost otherwise; if you stay, the game stores them once that "
              "program is done.",
          // The same with a reset of the high scores that lock kept out.
          "Quit Fernwold? Your game cannot be saved yet: " + LONG_HOME +
              "savegame could not be written (another program is writing in the folder " + LONG_FOLDER +
              "). If you quit, it is saved if the other program is done by then; otherwise the save you continued it "
              "from stays, and you can continue from there. The reset of the high scores and your settings are not "
              "stored yet: another program is writing in the folder " + LONG_FOLDER + ". If you quit now, they are "
              "stored only if that program is done by then, and lost otherwise; if you stay, the game stores them "
              "once that program is done."}},
        // The leave question, with the most points a game can hold.
        {"gforfeitgame.esc", 50,
         {"@@ui_forfeit_question@@", "@@ui_forfeit_party@@",
          "Leave this hunt and go back to the menu? Your game ends here and cannot be continued, and its 4294967295 "
          "points are lost: they go into no high-score table."}},
        // What a store that failed as it was written says, with the file and why.
        {"groster.esc", 60,
         {LONG_HOME + "scores.unit could not be written (the file would pass the size limit set for your files): "
                      "your score stays in the high scores only until the game ends."}},
        {"mhighscore.esc", 46,
         {"The scores marked * are not stored: " + LONG_HOME +
          "scores.unit could not be written (a folder stands in its way at " + LONG_HOME +
          "scores.unit.tmp). They stay in the high scores only until the game ends.",
          // Every notice that still holds, and a reset refused below them: for the reason
          // of the line above, or for one of its own.
          "The high scores could not be read. Their file is kept as it was, and a new table starts.<ret>The scores "
          "marked * are not stored yet: " + LONG_HOME + "scores.unit could not be written (another program is "
          "writing in the folder " + LONG_FOLDER + "). They will be stored when the other program is done: the game "
          "tries again when you leave the high scores and when it ends.<ret>The high scores were not reset either, "
          "for the same reason: they stay as they were, and you can reset them again.",
          "The scores marked * are not stored yet: " + LONG_HOME + "scores.unit could not be written (another "
          "program is writing in the folder " + LONG_FOLDER + "). They will be stored when the other program is "
          "done: the game tries again when you leave the high scores and when it ends.<ret>The high scores were not "
          "reset: " + LONG_HOME + "scores.unit could not be written (the disk is full). They stay as they were, and "
          "you can reset them again."}},
        // The settings file named as a system names it, in a home folder of a long path
        // (120 characters to the file's name).
        {"mmain.esc", 70,
         {"Your settings could not be read, so the game starts with its default settings. The file is kept as "
          "/media/hunter_of_the_north/the_second_disk/home/hunter_of_the_north/My_Documents_and_Papers/Fernwold/"
          "config.cfg.damaged.20.",
          "Your settings in /media/hunter_of_the_north/the_second_disk/home/hunter_of_the_north/My_Documents_and_"
          "Papers/Fernwold/config.cfg could not be read, so the game starts with its default settings. The file is "
          "left as it is: changes made now are not kept.",
          "Your settings file /media/hunter_of_the_north/the_second_disk/home/hunter_of_the_north/My_Documents_and_"
          "Papers/Fernwold/config.cfg is too big to be read, so the game starts with its default settings. The file "
          "is left as it is: changes made now are not kept.",
          "Your settings could not be stored: " + LONG_HOME + "config.cfg could not be written (a folder stands in "
          "its way at " + LONG_HOME + "config.cfg.tmp). The file keeps the settings stored before, and your changes "
          "last only until the game ends."}},
        {"ghud.esc", 85, {"@@ui_round@@  12"}},
        {"ghud.esc", 210, {"@@ui_fever_enabled@@"}},
        {"ghud.esc", 230, {"A headstand from Hunter_name_of_20!"}},
        {"ghud.esc", 220, keys_like("bonus_.*")},
        {"ghud.esc", 205, keys_like("flag_.*")},
        {"gbonus.esc", 10, keys_like(".*_name")},
        {"gbonus.esc", 20, keys_like(".*_desc")},
        {"sload.esc", 20, keys_like("tip_.*")},
    };
    return out;
}

class layout_text_fit : public ingame_fixture_t {};

TEST_F(layout_text_fit, every_text_of_a_shipped_screen_stands_inside_its_box) {
    start_round();
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(test_source_dir() + "/data/builtin/ui"))
        if (entry.path().extension() == ".esc") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<written_t> written = written_texts();
    std::set<std::string> used;
    for (const auto &[width, height] : {std::pair{640, 480}, std::pair{1024, 768}}) {
        screen(width, height);
        uint32_t checked = 0;
        for (const std::string &name : names) {
            c_item_t *item = insert("t", name.c_str(), "/ui/" + name);
            ASSERT_NE(item, nullptr) << name;
            ui_wshow(item);
            step();
            std::vector<ui_view_t *> views;
            every_view(ui_window_of(item), views);
            for (ui_view_t *view : views) {
                // The layout's own localised texts, and the captions its views show
                // on the caption line.
                for (const std::string &markup : markups(view)) {
                    if (markup.find("@@") == std::string::npos) continue;
                    EXPECT_EQ(overflow(markup, view->rect), "")
                        << name << " at " << width << " x " << height << ": item " << view->id << " '"
                        << view->get_name() << "' shows " << markup;
                    ++checked;
                }
            }
            for (ui_view_t *view : views) {
                const std::string caption = view->caption.c_str();
                if (caption.empty()) continue;
                ui_view_t *line = ui_view_of(find_item_by_id(ui_window_of(item), 999, false));
                ASSERT_NE(line, nullptr) << name;
                line->set_value("value", caption.c_str());
                step();
                for (const std::string &markup : markups(line))
                    EXPECT_EQ(overflow(markup, line->rect), "") << name << ": the caption of " << view->id;
            }
            for (const written_t &w : written) {
                if (name != w.layout) continue;
                used.insert(std::string(w.layout) + "/" + std::to_string(w.item));
                ui_view_t *box = ui_view_of(find_item_by_id(ui_window_of(item), w.item, false));
                ASSERT_NE(box, nullptr) << name << ": no item " << w.item;
                for (const std::string &value : w.values) {
                    ASSERT_TRUE(box->set_value(dynamic_cast<ui_common_text_t *>(box) ||
                                                       dynamic_cast<uifx_common_text_view_t *>(box)
                                                   ? "value"
                                                   : "text",
                                               value.c_str()));
                    step();
                    for (const std::string &markup : markups(box)) {
                        EXPECT_EQ(overflow(markup, box->rect), "")
                            << name << " at " << width << " x " << height << ": item " << w.item << " with " << value;
                        ++checked;
                    }
                }
            }
            ui_wremove(item);
        }
        EXPECT_GT(checked, 100u);
    }
    EXPECT_EQ(used.size(), written.size()) << "every written box is in its layout";
}

}  // namespace
}  // namespace quarn::test
