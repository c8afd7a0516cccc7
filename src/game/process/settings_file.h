#pragma once
// settings_file_t: where the player's settings (the console variables' "uset" lines)
// are read at the start and stored at the end: "/home/config.cfg", unless what lies
// there can be neither read nor replaced by the game (a folder, a file that does not
// read and cannot be kept aside). The settings then live in "/home/settings.cfg"
// instead, read at every start and stored at every end while that lasts, and the
// other is left as it is; once "/home/config.cfg" is gone, the settings kept instead
// are read once more and go back into it (docs/game-process.md).
//
// What the player must know of it is told once, on the main menu, naming the files as
// the system has them: a file kept aside as damaged (NOTICE_SETTINGS_DAMAGED), one
// too big to be read (NOTICE_SETTINGS_TOO_BIG), or the settings kept instead
// (NOTICE_SETTINGS_ELSEWHERE).
#include "game/session/front_end_session.h"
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
    // Posts the notice of what open found, with the files' names (nothing when all was
    // well).
    void report(front_end_session_t &session) const;
    // The settings stored where they live (process_store_cfg); those kept instead that
    // went back into PATH are then removed.
    void store();
    // Where the settings are stored.
    const char *get_path() const { return m_instead ? INSTEAD_PATH : PATH; }

private:
    // The settings live in INSTEAD_PATH: those stored there before are run now.
    void keep_instead();

    session_notice_t m_notice = NOTICE_COUNT;  // none
    mstring_dyn_t m_named[2];                  // virtual paths the notice names
    bool m_instead = false;
    bool m_going_back = false;  // the settings kept instead were run: PATH takes them
};

}  // namespace quarn
