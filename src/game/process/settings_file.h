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
#include "game/session/front_end_session.h"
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
    // The settings stored where they live (process_store_cfg), unless they are kept
    // nowhere; those kept instead that went back into PATH are then removed.
    void store();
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

    notice_t m_notices[MAX_NOTICES];
    uint32_t m_notice_count = 0;
    store_problem_t m_problem;
    bool m_instead = false;
    bool m_kept = true;
    bool m_going_back = false;  // the settings kept instead were run: PATH takes them
};

}  // namespace quarn
