#pragma once
// savegame_u: a single game saved when the program ends in an orderly way during one of
// its rounds ("quit", however it comes), resumed once from the play menu; a party is
// never saved. It lives in "/home/savegame" as unit text scrambled through cfile_t,
// and is bound to the player name (g_player_name), the user the program runs as and a
// random value also kept in the settings store (key "Software\TZK Software\Fernwold",
// value "SaveMeasure"): a save that does not match all three is no save, and neither
// is one naming a round that does not exist.
//
// A save resumed stays on the disk, bound, while the game continued from it runs, and
// is not offered again: until a newer save is whole it is the player's last good one,
// so a save that fails at the end leaves it to be continued at the next start (as
// does a crash). The continued game ends without a save (over, given up, a new game
// begun, a party): then it goes, file and value, unless another game has saved over it
// meanwhile (savegame_forget_continued).
//
// Whatever fails, a save and its value stay valid together: the new file is written
// under a temporary name of its own beside "/home/savegame" ("savegame.<pid>.<n>.tmp"),
// its value stored, and only then the file put in place, all under the home folder's
// lock, so that two games saving at once leave one save and its value. A save that
// stopped between the last two steps is found under its temporary name, bound by the
// value, and put in place when the save is next looked for.
//
// A "/home/savegame" that does not read as a save (as against one bound to someone
// else, which is only hidden) is kept byte for byte under a name of its own
// ("/home/savegame.damaged", keep_damaged_copy), taken from its place and the player
// told once (NOTICE_SAVE_DAMAGED) when the save is next looked for.
#include <cstddef>
#include <cstdint>

#include "game/session/store_notice.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/units/unit_class.h"

namespace quarn {

class score_u;

inline constexpr const char SAVEGAME_PATH[] = "/home/savegame";
inline constexpr const char SAVEGAME_SETTINGS_KEY[] = "Software\\TZK Software\\Fernwold";
inline constexpr const char SAVEGAME_SETTINGS_VALUE[] = "SaveMeasure";

class savegame_u : public unit_base_t {
    QRN_UNIT_CLASS(savegame_u, unit_base_t);

public:
    // Binds the save: security = [g_player_name, user name, a new binding value].
    // savegame_write stores the value once the file is written. False when the user
    // name does not fit.
    bool _call_pre_save() override;
    // Checks the binding: exactly three strings ("Invalid savegame [all]." otherwise),
    // equal to the player name, the user name and the stored value; and a score.
    bool _call_post_load() override;

    // The saved score record, or null.
    score_u *get_score() const;

    array_dyn_t<mstring_dyn_t> security;
    owner_ptr_t<unit_base_t> score;  // a score_u: the game's checkpoint
    uint32_t fever_points = 0;       // written as 0; the score carries the points
    uint32_t continue_coins = 0;     // written as 0; the score carries the coins
    uint32_t round_id = 0;           // the round to resume at
    bool expert_mode = false;
};

// Saves the game data's game at its checkpoint. False (logged) when there is no game,
// the save cannot be bound, or the file cannot be written or put in place; the
// earlier save then stays as it was, still loadable with its value, and
// savegame_last_failure says which store refused (the save's file, or the settings
// store's for its value) and why.
bool savegame_write();
const store_problem_t &savegame_last_failure();
// True when a valid save loads (a damaged one is kept aside first) that is not the
// one the running game was continued from.
bool savegame_exists();
// Loads a valid save and restarts the game from it; the save stays on the disk as the
// continued game's. False (the save kept) when there is no valid save to offer or no
// game data to take it.
bool savegame_resume();
// The continued game ended without a save of its own: the save it came from goes,
// file and value. Nothing when no game was continued (or its save was replaced).
// Only that save goes, known by the binding value it was resumed with: a save another
// game of the same home wrote since (in place, or under a temporary name bound by the
// stored value) and its value stay ("[savegame_u] ... is not removed: the save there
// is another game's: it stays."). Another program's lock keeps the removal out only
// for a while: it is kept to do (savegame_forget_kept), tried again once that program
// is done, and logged when it removed the save ("[savegame_u] The save of the hunt
// that ended is removed from ..."); refused at the program's end (told
// STORE_TOLD_LOST), the log says the next start offers that hunt again. Once tried
// without the lock in the way the game is no longer continued, whatever stayed.
void savegame_forget_continued(store_told_t told = STORE_TOLD_AGAIN);
// A removal of the continued game's save waits for another program's lock to go.
bool savegame_forget_kept();
// The save on the disk is the one the running game was continued from.
bool savegame_is_continued();
// Whether a save of the game data's game can be stored now: what lies at
// "/home/savegame" and the settings store's file can take it (check_store), its bytes
// can be written, found by writing them as savegame_write does into a temporary file,
// which then goes again, and the settings store can take its value
// (platform::settings_store_can_write; nothing else changes, no binding value is
// drawn). False, with why naming the store that refused, when not, or when there is
// no game to save.
bool savegame_can_write(store_problem_t &why);

// Where the binding comes from; tests put in their own. Null restores the defaults:
// platform::user_name and uint32_t(sys_rand() × 4294967296).
struct savegame_binding_t {
    bool (*user_name)(char *out, size_t size);
    uint32_t (*new_value)();
};
void savegame_set_binding(const savegame_binding_t *binding);

}  // namespace quarn
