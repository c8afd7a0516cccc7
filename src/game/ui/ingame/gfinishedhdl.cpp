/*
 * Shows the final score of a game and leads on to the name entry. The score is read once, when the
 * window is created, so a later change of the running record does not reach the text. Showing and
 * hiding pair show_in_game() with hide_in_game(), and input other than Escape or the button goes
 * to the base handler.
 */
#include "game/ui/ingame/gfinishedhdl.h"

#include <cstdio>

#include "game/game_data.h"
#include "game/session/score.h"
#include "game/session/window_desc.h"
#include "game/ui/ingame/ingame_screen.h"
#include "game/ui/menuhdl.h"
#include "game/ui/ui_classes.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/ui_window.h"

namespace quarn {

void ingame_finished_handler_t::on_wcreate() {
    base_handler_t::on_wcreate();
    const game_data_t *data = get_game_data();
    const score_u *running = data ? data->get_running_score() : nullptr;
    char text[16];
    // An unsigned 32-bit score has ten digits at most, which fit with the terminator.
    snprintf(text, sizeof text, "%u", running ? running->score : 0u);
    set_item_text(ITEM_SCORE, text);
}

void ingame_finished_handler_t::on_wshow() {
    show_in_game();
    menu_play_sound(JINGLE, JINGLE_VOLUME, SOUND_TAG_DIALOG);
}

bool ingame_finished_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    if (ingame_escape_or_click(view, type, param, BUTTON_OK)) {
        // The name entry takes the screen, as after the hub: left up, this screen's
        // score and "ok" would show through the entry's frame.
        if (ui_window_t *window = get_window()) ui_whide(window->get_item());
        ingame_show_window(WINDOW_GAME_ROSTER);
        return true;
    }
    return base_handler_t::handle(view, type, param);
}

namespace {

constexpr entity_reg_t INGAME_FINISHED_REG = game_ui_reg<ingame_finished_handler_t>("ui.handler.ingame.finished");

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(ui_finished_screen, quarn::ui_handler_row<quarn::INGAME_FINISHED_REG>());
