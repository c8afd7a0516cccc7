#pragma once
// settings_file_t: where the player's settings (the console variables' "uset" lines)
// are read at the start and stored at the end: "/home/config.cfg", unless what lies
// there cannot take them: a folder, a symbolic link to nothing, a file that does not
// read and cannot be kept aside (none of which can be read or replaced), or a
// read-only file (which is read, and left as it is). The settings then live in
// "/home/settings.cfg" instead, read at every start (after the other) and stored at
// every end while that lasts, and the other is left as it is; once "/home/config.cfg"
// can take them again, the settings kept instead are read once more and go back into
// it (docs/game-process.md). "/home/settings.cfg" is judged as the other is: one that
// does not read is kept aside, and when it cannot take the settings either, they are
// not stored at all.
//
// What the player must know of it is told once, on the main menu, naming the files as
// the system has them: a file kept aside as damaged (NOTICE_SETTINGS_DAMAGED), one
// too big to be read (NOTICE_SETTINGS_TOO_BIG), the settings kept instead
// (NOTICE_SETTINGS_ELSEWHERE, NOTICE_SETTINGS_READ_ONLY) or kept nowhere
// (NOTICE_SETTINGS_NOT_KEPT). A file that could take them in a folder the game may not
// write in is the store problem the game tells with the others (store_problem).
//
// The settings are stored when a screen that changes them closes (store_changes) and
// at the end. A store the system refuses (a full disk, another program that keeps the
// home folder's lock) keeps the file as it was and the settings in memory, is tried
// again when the screen next closes and at the end, and is told on the next main menu
// (NOTICE_SETTINGS_NOT_STORED, posted by the game process); what another program's
// lock kept out is stored as soon as that program is done (kept_to_store, store_kept,
// which the game process tries while the game runs).
// A file another program changed while the game ran (the player's editor) is read
// back first: each setting it changed that the game did not takes the file's value,
// and the player's other lines stay (cvar_store_settings).
#include "game/session/front_end_session.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "game/session/store_notice.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn {

class settings_file_t {
public:
    static constexpr const char *PATH = "/home/config.cfg";
    static constexpr const char *INSTEAD_PATH = "/home/settings.cfg";

    // After the autoexec, which ran PATH when it is a file that reads: keeps a file
    // that does not read aside (keep_damaged_copy), decides where the settings live and
    // runs the settings kept instead when they are the player's.
    void open();
    // Posts the notices of what open found, with the files' names (nothing when all
    // was well).
    void report(front_end_session_t &session) const;
    // What keeps the settings from being stored where they live that no notice of
    // report tells (reason STORE_REASON_NONE: nothing).
    const store_problem_t &store_problem() const { return m_problem; }
    // The program's end: the settings stored where they live (cvar_store_settings),
    // unless they are kept nowhere; those kept instead that went back into PATH are then
    // removed. False when the system refused the write (write_problem says why); a file
    // left as it is because it is the player's counts as told (at the start). A store
    // that fails with a change of the player's is logged as lost; with none (the game's
    // own records alone, or nothing changed) the store waits for no other program's
    // lock, and the log says in one line what is not stored ("[game] The game's own
    // records (g_splash_index) are not stored: ...; no setting of the player's
    // changed.").
    bool store();
    // The same, only when a setting the player chose is not what was last read or
    // stored (the game's own records, cvar_t::GAME_RECORD, go with the next store and
    // never make one), and nothing found at the start stands in the way (which the
    // start told; the end tries again). A store that fails here is tried again by the
    // next one and at the end, and is logged so.
    bool store_changes();
    // The last store failed for another reason than another program's lock (a full
    // disk), with a change of the player's still to store: the main menu said the game
    // tries again as the options next close.
    bool failed_to_store() const {
        return m_write_problem.reason != STORE_REASON_NONE && !m_kept_out && has_players_unstored_changes();
    }
    // store_changes for failed_to_store, asking another program's lock once without
    // waiting: a close that changed nothing never holds the picture still.
    bool store_failed_again();
    // What another program's lock kept out (kept_to_store), stored now with the game's
    // own records: true when it is stored ("[game] The settings another program kept
    // out are stored in ...") or nothing is kept so, false (logged) when the store
    // fails again.
    bool store_kept();
    // The stored settings' values and the file's bytes now, as the game starts (every
    // variable registered, the file read): what the game has not changed when the file
    // is next read back. Each store remembers again.
    void remember();
    // Why the last store failed (reason STORE_REASON_NONE: it did not).
    const store_problem_t &write_problem() const { return m_write_problem; }
    // A stored setting is not what was last read or stored, and the settings have
    // somewhere to go: the program's end has them to store.
    bool has_unstored_changes() const { return m_kept && changed_since(false); }
    // The same for the settings the player chose alone: what the player would lose.
    bool has_players_unstored_changes() const { return m_kept && changed_since(true); }
    // Changes wait for another program's lock to go: the last store met it, or the
    // player was told that it keeps them out (keep_to_store). The game stores them
    // once that program is done (store_kept).
    bool kept_to_store() const { return m_kept_out && m_problem.reason == STORE_REASON_NONE && has_unstored_changes(); }
    // The player was told that another program's lock keeps the changes out and that
    // they are stored once it is done: they are kept to store from now on, until a
    // store succeeds.
    void keep_to_store() { m_kept_out = true; }
    // Where the settings are stored.
    const char *get_path() const { return m_instead ? INSTEAD_PATH : PATH; }
    bool is_kept() const { return m_kept; }

private:
    static constexpr uint32_t MAX_NOTICES = 3;
    struct notice_t {
        session_notice_t notice = NOTICE_COUNT;
        mstring_dyn_t named[2];  // virtual paths the notice names
    };

    void add_notice(session_notice_t notice, const char *named, const char *also_named = nullptr);
    // The settings live in INSTEAD_PATH (why: the notice that says so); those stored
    // there before are run now.
    void keep_instead(session_notice_t why);
    // Settings with nowhere to go: nothing is stored at the end.
    void keep_nowhere();
    // store; a failure is logged as tried again (STORE_TOLD_AGAIN), as lost at the end
    // (STORE_TOLD_LOST), or as the game's own records not stored (STORE_TOLD_RECORDS).
    bool write(store_told_t told);
    // The end's store without a change of the player's failed (problem says why): the
    // game's own records that changed keep their stored values, in one line.
    void log_records_not_stored(const store_problem_t &problem) const;
    // A setting differs from what was remembered; the player's alone, or the game's
    // own records too.
    bool changed_since(bool players_only) const;
    // The file changed on the disk since it was remembered: its settings that the game
    // has not changed since take the file's values.
    void take_changes_on_disk();

    struct setting_t {
        mstring_dyn_t name, value;
    };

    notice_t m_notices[MAX_NOTICES];
    uint32_t m_notice_count = 0;
    store_problem_t m_problem;
    bool m_instead = false;
    bool m_kept = true;
    bool m_going_back = false;  // the settings kept instead were run: PATH takes them
    store_problem_t m_write_problem;
    bool m_kept_out = false;  // kept to store once another program's lock goes
    array_dyn_t<setting_t> m_known;  // the stored settings as last read or stored
    bool m_file_known = false;       // the file's bytes as last read or stored
    uint32_t m_file_crc = 0;
    uint64_t m_file_size = 0;
};

}  // namespace quarn
