#pragma once
// front_end_session_t: the one object that carries the player's game from the end of
// the game process's start-up to "quit": the game data, the windows the game has
// opened through it, the local high-score table of "/home/scores.unit" (made from
// the defaults of "/script/scores.unit" on the first start), and what the game has
// to tell the player once (notices).
//
// Every file it writes goes through a temporary file first, so a failed save keeps
// the old table. A table that does not read is kept under a name of its own
// ("/home/scores.unit.damaged") before the defaults take its place.
#include <cstdint>

#include "game/game_alloc.h"
#include "game/game_data.h"
#include "game/session/score.h"
#include "game/session/store_notice.h"
#include "game/session/window_desc.h"
#include "outside/qrnshared/c_item.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/units/unit_ptr.h"
#include "qrncore/units/unit_save.h"

namespace quarn {

class session_ui_t;

inline constexpr const char SCORES_HOME_PATH[] = "/home/scores.unit";
inline constexpr const char SCORES_DEFAULT_PATH[] = "/script/scores.unit";

// What the game tells the player once, on the screen each belongs to: posted where it
// happens, taken by the screen that shows it.
enum session_notice_t : uint32_t {
    NOTICE_SCORES_DAMAGED = 0,  // the high scores: the table did not read and was kept aside
    NOTICE_SAVE_DAMAGED,        // the play menu: the saved hunt did not read and was kept aside
    NOTICE_START_REFUSED,       // the main menu: a round or a mission did not start
    // The main menu, with the files' names as the player finds them: the settings file
    NOTICE_SETTINGS_DAMAGED,    // did not read and was kept aside (named: the copy)
    NOTICE_SETTINGS_ELSEWHERE,  // can be neither read nor replaced (named: it, and where the settings are kept)
    NOTICE_SETTINGS_TOO_BIG,    // was too big to be read (named: the file)
    NOTICE_SETTINGS_READ_ONLY,  // is read-only (named: it, and where changes are kept)
    NOTICE_SETTINGS_NOT_KEPT,   // neither it nor the file instead can take the settings (named: both)
    // The main menu: what cannot be stored (named: the notice's markup, made at the start)
    NOTICE_NOT_STORED,
    // The main menu: the settings changed on a screen could not be stored (named: the
    // notice's markup, with the file and why)
    NOTICE_SETTINGS_NOT_STORED,
    // The high scores: the table on the disk was changed by another program while the
    // game ran, and is kept aside before the new one takes its place (named: the copy)
    NOTICE_SCORES_CHANGED,
    NOTICE_COUNT
};

class front_end_session_t {
public:
    QRN_GAME_ALLOC

    // Becomes the module's session and sets its game data as the game's. Copies the
    // default table to "/home/scores.unit" when that file does not exist, then loads
    // it. A file that does not load (or whose root is no score table) is kept byte for
    // byte under a name of its own (keep_damaged_copy), the defaults take its place
    // and NOTICE_SCORES_DAMAGED is posted; when it cannot be kept the session has no
    // table and the file stays as it is. Windows open in the UI layer's window table,
    // or in ui (not owned; null: no windows open).
    front_end_session_t();
    explicit front_end_session_t(session_ui_t *ui);
    // Closes every open window, releases the table and the game data, and stops being
    // the module's session.
    ~front_end_session_t();
    front_end_session_t(const front_end_session_t &) = delete;
    front_end_session_t &operator=(const front_end_session_t &) = delete;

    game_data_t &get_game_data() { return m_game_data; }
    // The table while it is alive, else null.
    score_table_u *get_high_scores() const;
    // Writes the table to "/home/scores.unit"; false (logged, old file kept) when it
    // cannot, or when there is no table. A file changed on the disk since the session
    // read or wrote it (another game's, the player's hand: its bytes' CRC-32 and size
    // no longer those it had) is read first and takes this run's changes
    // (score_table_u::merge), so that two games at once both keep their scores: each
    // holds the home folder's lock from that read to its write (store_lock_t), and
    // the table read is the base of the next merge, so what another game stored is
    // never counted as this one's again. One that does not read is kept aside instead ("/home/scores.unit.changed",
    // keep_copy_aside) and NOTICE_SCORES_CHANGED posted, and one that cannot be kept
    // is not written over. A write that fails keeps the entries entered since the
    // table was last stored marked (score_u::not_stored), and scores_store_problem
    // says why until a save succeeds.
    bool save_high_scores();
    // What keeps the table from being stored (reason STORE_REASON_NONE: nothing): as
    // found at the start, or the write that failed last (STORE_REASON_WRITE_FAILED,
    // with the system's error). The table then lives in memory until the program
    // ends, or until a save succeeds.
    const store_problem_t &scores_store_problem() const { return m_scores_problem; }
    // An entry of the table is not stored (score_u::not_stored).
    bool has_scores_not_stored() const { return scores_not_stored() > 0; }
    // The entries of the table that are not stored.
    uint32_t scores_not_stored() const;
    // Entries are not stored because another program kept the home folder's lock at
    // the last save (store_refused_by_lock): they are kept to store again at the next
    // chance, the table's next save (whatever makes it), store_scores_again (when the
    // high scores close) and store_at_end. A failure of another kind is not tried
    // again: it is told as lasting until the game ends.
    bool scores_kept_to_store() const;
    // What store_scores_again stores: entries kept to store again, or, until the end,
    // a table from the defaults whose first file another program's lock kept out (a
    // first start's copy, or the one that replaces a table that did not read).
    bool scores_to_store_again() const;
    // Saves the table when scores_to_store_again; true when nothing is left so
    // (nothing to do, or stored now), false (logged) when the save fails again.
    bool store_scores_again();
    // Puts the defaults in place of "/home/scores.unit" and makes them the table.
    // One another program's lock kept out (why says so) is the player's reset all the
    // same: the defaults become the table, every entry marked, kept to store again as
    // a score is (scores_kept_to_store, scores_reset_kept), and true. False when the
    // copy fails for another reason (the table and the file stay; why, when given,
    // says what kept it out) or the defaults do not load (the session is then without
    // a table, or keeps the one it had when the lock kept the copy out; why's reason
    // stays STORE_REASON_NONE when no store failed).
    bool reset_high_scores(store_problem_t *why = nullptr);
    // The table is a reset another program's lock kept out of the file, still to store.
    bool scores_reset_kept() const { return m_reset_kept && has_scores_not_stored(); }

    // ---- the finished game's score ----
    // The game data's running record enters the table where it earns a place (a clone:
    // the table keeps its length), and the game is over. The entry takes the name it
    // would be kept under at the end (keep_final_score, nothing typed yet) and the
    // table is saved at once, so that the name entry can say whether the points are
    // stored. Answers the place; NO_PLACE when it earns none or there is no table, and
    // nothing is left to keep.
    int32_t enter_final_score();
    // The finished game's entry takes the name, shown as given (never read as markup),
    // and the table is saved. False, logged, when no entry was made or the save fails
    // (the entry then stays to be kept).
    bool name_final_score(const char *name);
    // At the program's end, or when a game over's scene goes: a game that is over
    // keeps the score it earned, entered now when it was not yet, under the first name
    // of: typed (what the name entry holds), the player's stored name
    // ("g_player_name"), the language's default name ("ui_default_player_name"), and
    // the table is saved. Nothing for a game not over or a score kept. True when it
    // saved the table (whatever came of it).
    bool keep_final_score(const char *typed);
    // The program ends: the table's last save, one at most. A game that is over keeps
    // its score (keep_final_score, typed as there), else the entries kept to store
    // again are stored. What still cannot be stored is logged as lost, and from now on
    // nothing is told as tried again.
    void store_at_end(const char *typed);

    // The open window of the row's group and name (letter case ignored), or null.
    c_item_t *find_window(const window_desc_t &row) const;
    // The open window of the row, inserted from its layout with its insert flags when
    // it is not open (the session then holds a reference on it). Null when it cannot
    // be inserted.
    c_item_t *open_window(const window_desc_t &row);
    // open_window, then shown with the row's show flags.
    c_item_t *show_window(const window_desc_t &row);
    // Hides the window (nothing for null or a session without a window table); it stays
    // open.
    void hide_window(c_item_t *window);
    // Removes every window opened through the session and drops its references.
    void close_all_windows();
    uint32_t get_open_window_count() const { return m_windows.get_count(); }

    // A notice for the player, shown once by the screen it belongs to; what it names
    // (files), when it names something.
    void post_notice(session_notice_t notice, const char *named = nullptr, const char *also_named = nullptr);
    // True once for each post: the screen that takes it shows it.
    bool take_notice(session_notice_t notice);
    // What the last post of the notice named first (which 0) or second (1); "" for
    // nothing.
    const char *notice_named(session_notice_t notice, uint32_t which = 0) const;

    // Writes the unit and what it owns (by the traversal mode) as unit text to path,
    // through a temporary file. False, logged, with the old file kept, on failure.
    static bool save_unit_tree(unit_base_t *unit, const char *path, unit_traversal_mode_t mode);
    // "/map/<name>/".
    static bool make_map_dir(mstring_t &out, const char *map_name);

private:
    struct open_window_t {
        c_item_ptr_t item;
        mstring_dyn_t group;
        mstring_dyn_t name;
    };

    // Loads "/home/scores.unit" as the table (null when it does not load).
    void load_high_scores();
    // The start's table: the defaults copied on a first start, a damaged file kept
    // aside and replaced by them.
    void open_high_scores();

    // The table of the defaults, in memory: the file cannot take a table, as why says.
    void load_default_scores(const store_problem_t &why);
    // The bytes of "/home/scores.unit" as the session last read or wrote them, and the
    // table's entries then (the base another program's changes are merged against).
    void remember_scores_file();
    // The file changed on the disk joins the table (merged, its entries and bytes as
    // read then the new base; or kept aside when it does not read); false when it can
    // be neither.
    bool take_changed_scores();
    // The running record in the table, as enter_final_score does; the place or NO_PLACE.
    int32_t insert_final_score();
    // The finished game's entry left with the table (a reset): nothing is kept of it.
    void forget_final_entry();
    // The defaults made the table in memory, every entry marked, kept to store once
    // another program's lock (why) goes; false when they do not load.
    bool keep_reset(const store_problem_t &why);
    // The final entry takes the name, escaped.
    void give_final_name(score_u &entry, const char *name);
    // The name a finished game's score is kept under: typed, else the player's stored
    // name ("g_player_name"), else the language's default name.
    static void final_name(const char *typed, mstring_t &name);
    // True when the file's bytes are no longer those remembered (a file gone is no
    // change).
    bool scores_file_changed() const;
    // The scores' store problem in the log: one another program's lock refused is told
    // as stored once it is done, unless the program ends.
    void log_scores_problem() const;

    game_data_t m_game_data;
    owner_ptr_t<score_table_u> m_table;
    store_problem_t m_scores_problem;
    bool m_ending = false;  // store_at_end has run: nothing comes after it
    bool m_scores_known = false;  // the file's bytes are remembered
    // The table is the defaults standing for a file another program's lock kept out;
    // the defaults are the base a file made meanwhile (by another game) merges with.
    bool m_table_unmade = false;
    // The table is a reset the player asked for that another program's lock kept out.
    bool m_reset_kept = false;
    uint32_t m_scores_crc = 0;
    uint64_t m_scores_size = 0;
    array_dyn_t<owner_ptr_t<unit_base_t>> m_scores_base;  // clones of the entries remembered
    array_dyn_t<open_window_t> m_windows;
    session_ui_t *m_ui;
    bool m_notices[NOTICE_COUNT] = {};
    mstring_dyn_t m_notice_named[NOTICE_COUNT][2];
};

// The session while one exists, else null.
front_end_session_t *get_front_end_session();

}  // namespace quarn
