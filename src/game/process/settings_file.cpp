#include "game/process/settings_file.h"

#include <cstring>

#include "kernel/atomic_file.h"
#include "kernel/console/commands.h"
#include "kernel/console/cvars.h"
#include "kernel/kernel_files.h"
#include "platform/whole_file.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/strings/string_fixed.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

void run_settings(const char *path) {
    string_fixed_t<64> line;
    if (line.printf("exec \"%s\"", path)) cmd_execute(line.c_str());
}

// What a store of the file would meet, as the system names it.
store_check_t store_check_of(const char *path) {
    store_check_t check;
    check_store(path, check);
    return check;
}

// The file is the player's and stays as it is: a store would replace what is no
// settings file, or what the player keeps read-only.
bool left_as_it_is(const store_check_t &check) {
    return check.state == platform::FILE_STORE_NOT_A_FILE || check.state == platform::FILE_STORE_READ_ONLY ||
           check.state == platform::FILE_STORE_DANGLING_LINK;
}

}  // namespace

void settings_file_t::add_notice(session_notice_t notice, const char *named, const char *also_named) {
    if (m_notice_count >= MAX_NOTICES) return;
    notice_t &n = m_notices[m_notice_count++];
    n.notice = notice;
    n.named[0].copy(named ? named : "");
    n.named[1].copy(also_named ? also_named : "");
}

void settings_file_t::open() {
    const cmd_file_check_t check = cmd_file_check(PATH);
    const store_check_t store = store_check_of(PATH);
    switch (check.state) {
    case CMD_FILE_TOO_BIG:
        // Never read, it is the player's: left byte for byte, and nothing is stored
        // over it.
        add_notice(NOTICE_SETTINGS_TOO_BIG, PATH);
        return;
    case CMD_FILE_DAMAGED: {
        // None of it ran. Kept aside now, so that the main menu can name the copy, it
        // is replaced by the settings at the end (process_store_cfg finds the copy).
        mstring_dyn_t kept;
        if (!left_as_it_is(store) && keep_damaged_copy(PATH, kept)) {
            error("[game] The settings in %s do not read: the file is kept as %s, and the game starts from its "
                  "default settings.",
                  PATH, kept.c_str());
            add_notice(NOTICE_SETTINGS_DAMAGED, kept.c_str());
            break;
        }
        error("[game] The settings in %s do not read and cannot be kept aside: the file stays as it is, and the "
              "settings are kept in %s instead.",
              PATH, INSTEAD_PATH);
        keep_instead(NOTICE_SETTINGS_ELSEWHERE);
        return;
    }
    case CMD_FILE_MISSING:
        if (store.state == platform::FILE_STORE_NOT_A_FILE || store.state == platform::FILE_STORE_DANGLING_LINK) {
            // Something that is no file (a folder, a link to nothing): it can be neither
            // read nor replaced.
            error("[game] %s is no file the settings can be read from or stored in: it stays as it is, and the "
                  "settings are kept in %s instead.",
                  PATH, INSTEAD_PATH);
            keep_instead(NOTICE_SETTINGS_ELSEWHERE);
            return;
        }
        if (fs_file_exists(string(INSTEAD_PATH), FS_REALM_VIRTUAL)) {
            // What stood in the way is gone: the settings kept instead are the
            // player's, and go back into the settings file.
            message("[game] The settings kept in %s go back into %s.", INSTEAD_PATH, PATH);
            run_settings(INSTEAD_PATH);
            m_going_back = true;
        }
        break;
    case CMD_FILE_READS:
        if (store.state == platform::FILE_STORE_READ_ONLY) {
            // Read, it took effect; the player keeps it as it is.
            error("[game] %s is read-only: it stays as it is, and changes to the settings are kept in %s instead.",
                  PATH, INSTEAD_PATH);
            keep_instead(NOTICE_SETTINGS_READ_ONLY);
            return;
        }
        if (store.state == platform::FILE_STORE_OK && cmd_file_check(INSTEAD_PATH).state == CMD_FILE_READS) {
            // The settings file takes the settings again (it was read-only): those kept
            // instead are the newer, and go back into it.
            message("[game] The settings kept in %s go back into %s.", INSTEAD_PATH, PATH);
            run_settings(INSTEAD_PATH);
            m_going_back = true;
        }
        break;
    }
    if (store.state == platform::FILE_STORE_FOLDER_LOCKED) {
        m_problem.what = STORE_SETTINGS;
        m_problem.reason = STORE_REASON_FOLDER_LOCKED;
        m_problem.where.copy(store.where);
    }
}

void settings_file_t::keep_instead(session_notice_t why) {
    m_instead = true;
    const cmd_file_check_t check = cmd_file_check(INSTEAD_PATH);
    const store_check_t store = store_check_of(INSTEAD_PATH);
    switch (check.state) {
    case CMD_FILE_READS:
        run_settings(INSTEAD_PATH);
        if (store.state != platform::FILE_STORE_OK) return keep_nowhere();
        break;
    case CMD_FILE_TOO_BIG:
        // Left byte for byte: process_store_cfg stores nothing over it.
        add_notice(why, PATH, INSTEAD_PATH);
        add_notice(NOTICE_SETTINGS_TOO_BIG, INSTEAD_PATH);
        return;
    case CMD_FILE_DAMAGED: {
        // Kept aside and named as the settings file would be; the settings stored at
        // the end take its place.
        mstring_dyn_t kept;
        if (store.state != platform::FILE_STORE_OK || !keep_damaged_copy(INSTEAD_PATH, kept)) return keep_nowhere();
        error("[game] The settings in %s do not read: the file is kept as %s, and the game starts from its "
              "default settings.",
              INSTEAD_PATH, kept.c_str());
        add_notice(why, PATH, INSTEAD_PATH);
        add_notice(NOTICE_SETTINGS_DAMAGED, kept.c_str());
        break;
    }
    case CMD_FILE_MISSING:
        if (store.state != platform::FILE_STORE_OK) return keep_nowhere();
        break;
    }
    if (check.state != CMD_FILE_DAMAGED) add_notice(why, PATH, INSTEAD_PATH);
}

void settings_file_t::keep_nowhere() {
    error("[game] The settings can be stored neither in %s nor in %s: changes to the settings are not kept.", PATH,
          INSTEAD_PATH);
    m_notice_count = 0;
    add_notice(NOTICE_SETTINGS_NOT_KEPT, PATH, INSTEAD_PATH);
    m_kept = false;
}

void settings_file_t::report(front_end_session_t &session) const {
    for (uint32_t i = 0; i < m_notice_count; ++i) {
        const notice_t &n = m_notices[i];
        mstring_dyn_t shown[2];
        for (int k = 0; k < 2; ++k)
            if (!n.named[k].is_empty()) kernel_file_system_name(n.named[k], shown[k]);
        session.post_notice(n.notice, shown[0].c_str(), shown[1].c_str());
    }
}

void settings_file_t::remember() {
    m_known.clear();
    for (const cvar_t *v = cvar_get_list(); v; v = v->next) {
        if (!v->stored || v->dynamic) continue;
        setting_t setting;
        if (!setting.name.copy(v->name) || !setting.value.copy(v->get_text()) || !m_known.append(std::move(setting))) {
            // Without the whole list every setting counts as changed by the game, whose
            // values then win.
            m_known.clear();
            break;
        }
    }
    m_file_known = file_fingerprint(get_path(), m_file_crc, m_file_size);
}

bool settings_file_t::changed_since(bool players_only) const {
    uint32_t known = 0;
    for (const cvar_t *v = cvar_get_list(); v; v = v->next) {
        if (!v->stored || v->dynamic) continue;
        // A setting new to the list, or one gone from it: the list is not what was
        // stored.
        if (known >= m_known.get_count() || m_known[known].name != v->name) return true;
        if (m_known[known].value != v->get_text() && !(players_only && v->is_game_record())) return true;
        ++known;
    }
    return known != m_known.get_count();
}

void settings_file_t::take_changes_on_disk() {
    uint32_t crc = 0;
    uint64_t size = 0;
    if (!file_fingerprint(get_path(), crc, size) || (m_file_known && crc == m_file_crc && size == m_file_size)) return;
    // The player's lines win where the game left the setting as it was.
    struct context_t {
        const settings_file_t *self;
        const char *path;
    } context{this, get_path()};
    const auto take = [](const char *name, const char *value, void *data) {
        const auto *c = static_cast<const context_t *>(data);
        cvar_t *v = cvar_get(name);
        if (!v || !v->stored || v->dynamic || strcmp(v->get_text(), value) == 0) return;
        for (uint32_t i = 0; i < c->self->m_known.get_count(); ++i) {
            const setting_t &known = c->self->m_known[i];
            if (known.name != name) continue;
            if (known.value != v->get_text()) return;  // the game changed it: its value stays
            message("[game] %s was changed while the game ran: %s takes its value \"%s\".", c->path, name, value);
            v->set(value);
            return;
        }
    };
    cvar_read_settings(get_path(), take, &context);
}

bool settings_file_t::store_changes() {
    // What the start found in the way was told then; the end tries again.
    if (!m_kept || m_problem.reason != STORE_REASON_NONE) return true;
    return !changed_since(true) || write(STORE_TOLD_AGAIN);
}

bool settings_file_t::store_failed_again() {
    if (!failed_to_store()) return true;
    const platform::lock_wait_bound_t no_wait(0);
    return store_changes();
}

bool settings_file_t::store_kept() {
    if (!kept_to_store()) return true;
    if (!write(STORE_TOLD_AGAIN)) return false;
    message("[game] The settings another program kept out are stored in %s.", get_path());
    return true;
}

bool settings_file_t::store() {
    // A change of the player's waits for another program's lock within the end's one
    // wait, and is lost when that lock outlasts it. The game's own records alone (or
    // nothing changed at all) are no reason to wait: the lock is asked once, and what
    // is not stored is said as what it is.
    if (!m_kept || has_players_unstored_changes()) return write(STORE_TOLD_LOST);
    store_problem_t busy;
    if (lock_held_elsewhere(STORE_SETTINGS, get_path(), busy)) {
        log_records_not_stored(busy);
        return false;
    }
    const platform::lock_wait_bound_t no_wait(0);
    return write(STORE_TOLD_RECORDS);
}

void settings_file_t::log_records_not_stored(const store_problem_t &problem) const {
    mstring_dyn_t reason, records;
    store_log_reason(problem, reason);
    uint32_t count = 0;
    for (const cvar_t *v = cvar_get_list(); v; v = v->next) {
        if (!v->stored || v->dynamic || !v->is_game_record()) continue;
        const setting_t *known = nullptr;
        for (uint32_t i = 0; i < m_known.get_count() && !known; ++i)
            if (m_known[i].name == v->name) known = &m_known[i];
        if (known && known->value == v->get_text()) continue;
        records.printf_append("%s%s", count++ ? ", " : "", v->name);
    }
    if (count == 0) warning("[game] The settings are not stored: %s; none of them changed.", reason.c_str());
    else
        warning("[game] The game's own records (%s) are not stored: %s; no setting of the player's changed.",
                records.c_str(), reason.c_str());
}

bool settings_file_t::write(store_told_t told) {
    if (!m_kept) {
        message("[game] The settings are not stored: neither %s nor %s can take them.", PATH, INSTEAD_PATH);
        return true;
    }
    // From the read of the player's changes to the write: the launcher or another game
    // writing the file meanwhile waits, and its lines are not written over.
    const store_lock_t lock(get_path());
    cvar_store_result_t stored = CVAR_STORE_FAILED;  // another program kept the lock: as a failed write
    if (!lock.busy()) {
        take_changes_on_disk();
        stored = cvar_store_settings(get_path());
    }
    if (stored == CVAR_STORE_FAILED) {
        // The settings stay what they are in memory: a store that fails before the end
        // is tried again (changed_since still holds), the end's is the last.
        m_write_problem = write_failure_of(STORE_SETTINGS, get_path());
        if (told == STORE_TOLD_RECORDS) log_records_not_stored(m_write_problem);
        else log_store_problem(m_write_problem, told);
        // Kept out by another program, they wait for it to be done; a failure of
        // another kind is not tried before the next store.
        m_kept_out = store_refused_by_lock(m_write_problem);
        return false;
    }
    m_write_problem.reason = STORE_REASON_NONE;
    m_kept_out = false;
    remember();
    if (stored != CVAR_STORE_DONE || !m_going_back || cmd_file_check(PATH).state != CMD_FILE_READS) return true;
    // Stored in their place again, the settings kept instead are a stale copy.
    if (kernel_file_remove(INSTEAD_PATH)) message("[game] The settings are back in %s.", PATH);
    else error("[game] %s cannot be removed: it holds the settings that went back into %s.", INSTEAD_PATH, PATH);
    m_going_back = false;
    return true;
}

}  // namespace quarn
