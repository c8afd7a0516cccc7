#pragma once
// menu_quit_handler_t, "ui.handler.menu.quit" ("/ui/mquit.esc", menu/quit): the quit
// question, over the main menu (its stripes shown) or over a hunt (held while it is
// up), where it says what is kept: of a single game the round, to be played again,
// and the points before it (game_data_t::save_point), when the save can be written
// (savegame_can_write, tried as the question shows), else why it cannot and that the
// hunt cannot be continued (for a continued game: that the save it came from stays);
// of a party or a mission nothing; a save another program's lock refused is told as
// tried once more by "yes". Over the menu and over a hunt alike, while another
// program keeps the home folder's lock as the question shows, what the program's end
// would store there (a high score that lock kept out before, the settings' changes)
// follows the question, with the folder: "yes" stores it only if that program is done
// by then, and loses it otherwise; "no" keeps it until that program is done, when the
// game stores it, and the question, if it still shows, asks again without it. Yes (10) saves
// the game as promised (one that fails after all is told on the question, and the
// next yes runs "quit", which tries it once more) and runs "quit", the save and the
// end's stores waiting for another program's lock once between them (screens_quit);
// no (20) and Escape go back: to the main menu over a menu controller, else the
// question hides. A layout without the question's items shows what it has and logs
// the rest.
#include <cstdint>
#include <initializer_list>

#include "game/session/store_notice.h"
#include "game/ui/menuhdl.h"
#include "outside/qrnshared/text_format.h"

namespace quarn {

class menu_quit_handler_t : public menu_screen_handler_t {
public:
    enum item_t : int32_t { BUTTON_YES = 10, BUTTON_NO = 20, ITEM_TEXT = 50, GROUP_STRIPES = 101 };

    void on_wshow() override;
    void on_whide() override { hide_menu_or_game(); }
    void handler() override;
    bool handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) override;

private:
    // The question for the scene it shows over, with what it keeps.
    void ask();
    // Another program's lock keeps out what the end would store: the high scores kept
    // to store again, or the settings kept to store.
    static bool kept_out_now();
    // The question's text when the game cannot be saved, with why.
    void tell_not_saved(const store_problem_t &why);
    // The question (a key, filled with args), followed by what the program's end
    // would store that another program's lock keeps out (tell_kept_out): the key
    // itself when there is neither.
    void set_question(const char *key, std::initializer_list<format_arg_t> args = {});
    // The sentence that names what the end would store in the home folder that another
    // program's lock keeps out, that folder, and what becomes of it; empty when nothing
    // is so.
    // The settings it names are kept to store from then on (screens_keep_settings_to_store):
    // the sentence promises that they are stored once that program is done.
    static void tell_kept_out(mstring_t &out);

    bool m_promised = false;        // the question says the game is saved
    bool m_over_menu = false;       // shown over a menu controller
    bool m_told_kept_out = false;   // the question names what another program's lock keeps out
};

}  // namespace quarn
