/*
 * Rebuilds a party's standings list from the game data at each showing and moves the game on when
 * the player confirms. Each player becomes one markup row plus a plain name and a sort key. The
 * rows are inserted in player order and sorted once at the end. Input is tried as a confirmation
 * first and goes to base_handler_t only when it is not one.
 */
#include "game/ui/ingame/gmatchroundhdl.h"

#include "game/game_data.h"
#include "game/ui/ingame/ingame_screen.h"
#include "game/ui/controls/list_control.h"
#include "game/ui/menus/party_rows.h"
#include "game/ui/ui_classes.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/zml.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn {

void ingame_matchround_handler_t::on_wshow() {
    show_in_game();
    // The translation is data: its "%d" place is filled by the checked formatter.
    mstring_dyn_t caption;
    lcl_format(caption, "@@ui_match_round@@", {ingame_round_number()});
    set_item_text(ITEM_CAPTION, caption.c_str());

    auto *list = ui_get<ui_list_t>(LIST_SCORES);
    if (!list) return;
    list->clear_items();
    const game_data_t *data = get_game_data();
    // Without game data the count is 0, so the list stays empty and the loop never touches the
    // null pointer.
    const uint32_t count = data ? data->get_party_player_count() : 0;
    mstring_dyn_t name;
    mstring_dyn_t row;
    for (uint32_t i = 0; i < count; ++i) {
        party_standing_t standing;
        if (!data->get_party_player(i, &name, &standing)) continue;
        row.printf("%d|", standing.rank);
        // Only the name is escaped: a "|" or markup character in it must not split the row, while
        // the separators around it have to stay raw. Rank 2 with 350 points gives "2|name|350".
        zml_append_escaped(row, name.c_str());
        row.printf_append("|%u", standing.score);
        ui_list_item_t item;
        item.zml = row.c_str();
        item.text = name.c_str();
        // The row keeps the true score; the sort key saturates (party_row_data).
        item.data = party_row_data(i, standing.score);
        list->insert_item(item, ui_list_item_t::ZML | ui_list_item_t::TEXT | ui_list_item_t::DATA, list->item_count());
    }
    list->sort_items(&party_row_compare);
}

bool ingame_matchround_handler_t::handle_next_round(ui_view_t *view, uint32_t type, const ui_act_param_t *param) {
    if (!ingame_escape_or_click(view, type, param, BUTTON_OK)) return false;
    // The input counts as handled even when there is no game data to advance.
    if (game_data_t *data = get_game_data()) data->next_round();
    return true;
}

bool ingame_matchround_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    if (handle_next_round(view, type, param)) return true;
    return base_handler_t::handle(view, type, param);
}

namespace {

constexpr entity_reg_t INGAME_MATCHROUND_REG =
    game_ui_reg<ingame_matchround_handler_t>("ui.handler.ingame.matchround");

}  // namespace

}  // namespace quarn

GAME_MODULE_ROWS(ui_matchround_screen, quarn::ui_handler_row<quarn::INGAME_MATCHROUND_REG>());
