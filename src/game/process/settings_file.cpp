#include "game/process/settings_file.h"

#include "kernel/atomic_file.h"
#include "kernel/console/commands.h"
#include "kernel/console/cvars.h"
#include "kernel/kernel_files.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/strings/string_fixed.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

void run_settings(const char *path) {
    string_fixed_t<64> line;
    if (line.printf("exec \"%s\"", path)) cmd_execute(line.c_str());
}

}  // namespace

void settings_file_t::open() {
    const cmd_file_check_t check = cmd_file_check(PATH);
    switch (check.state) {
    case CMD_FILE_TOO_BIG:
        // Never read, it is the player's: left byte for byte, and nothing is stored
        // over it.
        m_notice = NOTICE_SETTINGS_TOO_BIG;
        m_named[0].copy(PATH);
        return;
    case CMD_FILE_DAMAGED: {
        // None of it ran. Kept aside now, so that the main menu can name the copy, it
        // is replaced by the settings at the end (process_store_cfg finds the copy).
        mstring_dyn_t kept;
        if (keep_damaged_copy(PATH, kept)) {
            error("[game] The settings in %s do not read: the file is kept as %s, and the game starts from its "
                  "default settings.",
                  PATH, kept.c_str());
            m_notice = NOTICE_SETTINGS_DAMAGED;
            m_named[0].copy(kept);
            return;
        }
        error("[game] The settings in %s do not read and cannot be kept aside: the file stays as it is, and the "
              "settings are kept in %s instead.",
              PATH, INSTEAD_PATH);
        keep_instead();
        return;
    }
    case CMD_FILE_MISSING:
        if (fs_stat(string(PATH), nullptr, FS_REALM_VIRTUAL)) {
            // Something that is no file (a folder): it can be neither read nor replaced.
            error("[game] %s is no file the settings can be read from or stored in: it stays as it is, and the "
                  "settings are kept in %s instead.",
                  PATH, INSTEAD_PATH);
            keep_instead();
            return;
        }
        if (fs_file_exists(string(INSTEAD_PATH), FS_REALM_VIRTUAL)) {
            // What stood in the way is gone: the settings kept instead are the
            // player's, and go back into the settings file.
            message("[game] The settings kept in %s go back into %s.", INSTEAD_PATH, PATH);
            run_settings(INSTEAD_PATH);
            m_going_back = true;
        }
        return;
    case CMD_FILE_READS:
        return;
    }
}

void settings_file_t::keep_instead() {
    m_instead = true;
    m_notice = NOTICE_SETTINGS_ELSEWHERE;
    m_named[0].copy(PATH);
    m_named[1].copy(INSTEAD_PATH);
    if (fs_file_exists(string(INSTEAD_PATH), FS_REALM_VIRTUAL)) run_settings(INSTEAD_PATH);
}

void settings_file_t::report(front_end_session_t &session) const {
    if (m_notice >= NOTICE_COUNT) return;
    mstring_dyn_t shown[2];
    for (int i = 0; i < 2; ++i)
        if (!m_named[i].is_empty()) kernel_file_system_name(m_named[i], shown[i]);
    session.post_notice(m_notice, shown[0].c_str(), shown[1].c_str());
}

void settings_file_t::store() {
    process_store_cfg(get_path());
    if (!m_going_back || cmd_file_check(PATH).state != CMD_FILE_READS) return;
    // Stored in their place again, the settings kept instead are a stale copy.
    if (kernel_file_remove(INSTEAD_PATH)) message("[game] The settings are back in %s.", PATH);
    else error("[game] %s cannot be removed: it holds the settings that went back into %s.", INSTEAD_PATH, PATH);
    m_going_back = false;
}

}  // namespace quarn
