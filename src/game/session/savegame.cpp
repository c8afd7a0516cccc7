#include "game/session/savegame.h"

#include <cstring>

#include "game/game_data.h"
#include "game/session/front_end_session.h"
#include "game/session/score.h"
#include "kernel/atomic_file.h"
#include "kernel/console/cvars.h"
#include "kernel/kernel_files.h"
#include "kernel/sys.h"
#include "platform/settings_store.h"
#include "platform/user_name.h"
#include "qrncore/qrnutils/ufs/cfile.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/strings/string_fixed.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_file_opener.h"
#include "qrncore/units/unit_load.h"
#include "qrncore/units/unit_save.h"

namespace quarn {

QRN_UNIT_DEFINE(savegame_u, "savegame",
                QRN_ATTR(security, UNIT_ATTR_STRING_ARRAY, "security"),
                QRN_ATTR(score, UNIT_ATTR_OWNER, "score"),
                QRN_ATTR(fever_points, UNIT_ATTR_UINT32, "fever_points"),
                QRN_ATTR(continue_coins, UNIT_ATTR_UINT32, "continue_coins"),
                QRN_ATTR(round_id, UNIT_ATTR_UINT32, "round_id"),
                QRN_ATTR(expert_mode, UNIT_ATTR_BOOL, "expert_mode"));

namespace {

// The user name buffer of the binding: 256 characters and the terminator.
constexpr size_t USER_NAME_SIZE = 257;
// The stored value is read into 64 bytes; a longer one reads as none.
constexpr size_t STORED_VALUE_SIZE = 64;

uint32_t random_binding_value() { return uint32_t(double(sys_rand()) * 4294967296.0); }

constexpr savegame_binding_t default_binding = {&platform::user_name, &random_binding_value};
constinit const savegame_binding_t *binding = &default_binding;

// The save on the disk is the one the running game was continued from: not offered
// again, kept until a newer save replaces it or the game ends without one.
bool is_continued() {
    const game_data_t *data = get_game_data();
    return data && data->continued;
}
void set_continued(bool continued) {
    if (game_data_t *data = get_game_data()) {
        data->continued = continued;
        // A save replaced or removed is no save left to remove.
        if (!continued) data->continued_to_forget = false;
    }
}
// While a save's bytes are only tried (savegame_can_write): no binding value is drawn.
constinit bool trying = false;
// The binding value a tried save holds: as long as any a save can hold.
constexpr const char TRIED_VALUE[] = "ffffffff";

// While the value a save holds is read to tell whose it is (savegame_forget_continued),
// its binding is not checked: a save another game wrote since need not hold.
constinit bool reading_value = false;

// Set by the post-load check when the save read but its binding did not hold: such a
// save belongs to another player or user (or was replaced by a later save), and is
// hidden rather than damaged.
constinit bool binding_failed = false;

// The player name in effect; empty when the variable does not exist.
const char *player_name() {
    const cvar_t *v = cvar_get("g_player_name");
    return v ? v->get_text() : "";
}

bool read_user_name(char (&out)[USER_NAME_SIZE]) {
    if (binding->user_name(out, sizeof out)) return true;
    out[0] = 0;
    error("[savegame_u] The user name does not fit %u characters.", unsigned(USER_NAME_SIZE - 1));
    return false;
}

// A save includes no other file: its text is whatever the file held.
class no_include_opener_t : public unit_file_opener_t {
public:
    file_t *open(const char *path, uint32_t) override {
        error("[savegame_u] A savegame may include no file ('%s').", path);
        return nullptr;
    }
    void close(file_t *file) override { delete file; }
};

// The save in the file at path, when it loads and its binding holds; null otherwise.
// damaged says whether the file is there but does not read as a save (its text, its
// three binding strings or its score), as against one bound to someone else.
owner_ptr_ret_t<savegame_u> load_bound_save(const char *path, bool &damaged, fs_realm_t realm = FS_REALM_VIRTUAL) {
    damaged = false;
    if (!fs_file_exists(string(path), realm)) return {};
    auto_ptr_t<file_t> file = fs_open(string(path), realm);
    if (!file) return {};
    auto_ptr_t<file_t> plain(new cfile_t(file));
    if (!plain) {
        error("[savegame_u] failed to crypt %s", path);
        return {};
    }
    unit_system_t *system = unit_system_t::get_default();
    if (!system) return {};
    no_include_opener_t opener;
    unit_load_t loader(*plain, *system, &opener, path);
    binding_failed = false;
    owner_ptr_ret_t<savegame_u> save = loader.load_tree<savegame_u>();
    damaged = !save && !binding_failed;
    binding_failed = false;
    return save;
}

// The save at SAVEGAME_PATH does not read: its bytes are kept under a name of their
// own and the player is told, so that it is neither written over by the next save nor
// silently gone from the play menu. Kept, it leaves its place to the next save.
void keep_damaged_save() {
    mstring_dyn_t kept;
    if (!keep_damaged_copy(SAVEGAME_PATH, kept)) {
        error("[savegame_u] The saved hunt in %s does not read and cannot be kept aside.", SAVEGAME_PATH);
        return;
    }
    error("[savegame_u] The saved hunt in %s does not read: the file is kept as %s.", SAVEGAME_PATH, kept.c_str());
    if (!kernel_file_remove(string(SAVEGAME_PATH))) error("[savegame_u] failed to remove %s", SAVEGAME_PATH);
    if (front_end_session_t *session = get_front_end_session()) session->post_notice(NOTICE_SAVE_DAMAGED);
}

// A save is written to a temporary file of its own, bound by storing its value, and
// then put in place. One that stopped between the last two steps (the program ended,
// or the move failed and the earlier value could not be put back) left the bound save
// under its temporary name: it is put in place now. Temporary files of a game still
// running are its own and are not looked at. The valid save, from wherever it was
// found, or null; moved says whether it now lies at SAVEGAME_PATH.
//
// Looking needs no lock, since every write puts a whole file in place; keeping a
// damaged save aside and putting a save in place write, under the folder's lock, after
// a second look. When another program keeps that lock the save found is answered
// where it lies (moved false) and nothing is settled: the next look tries again.
owner_ptr_ret_t<savegame_u> settle_save(bool &moved) {
    moved = true;
    bool damaged = false;
    owner_ptr_ret_t<savegame_u> save = load_bound_save(SAVEGAME_PATH, damaged);
    if (save) return save;
    // A temporary file that does not read is a save that stopped before its value was
    // stored: no save, and it goes once a save is put in place.
    // (Beside the file its links lead to, when the save is reached through links.)
    temp_file_t found;
    const auto find_left_save = [&] {
        for_each_stale_temp_file(SAVEGAME_PATH, [&](const temp_file_t &temp) {
            bool ignored = false;
            if (!save && (save = load_bound_save(temp.path.c_str(), ignored, temp.realm))) found = temp;
        });
    };
    find_left_save();
    if (!save && !damaged) return save;
    const store_lock_t lock(SAVEGAME_PATH);
    if (lock.busy()) {
        moved = false;
        return save;
    }
    save = load_bound_save(SAVEGAME_PATH, damaged);
    if (save) return save;
    if (damaged) keep_damaged_save();
    find_left_save();
    if (!save) return save;
    moved = replace_with_temp_file(SAVEGAME_PATH, found);
    if (moved) message("[savegame_u] The save stored last is put in place of %s.", SAVEGAME_PATH);
    return save;
}

// The valid save (settled), when it names a round that exists; null otherwise.
owner_ptr_ret_t<savegame_u> load_save() {
    bool moved = false;
    owner_ptr_ret_t<savegame_u> save = settle_save(moved);
    // A round that is not there could never be resumed: such a save is none.
    const game_data_t *data = get_game_data();
    if (save && data && (save->round_id == 0 || save->round_id > data->round_count)) {
        error("[savegame_u] The savegame names round %u, which does not exist.", save->round_id);
        return {};
    }
    return save;
}

// Puts the value stored before a save back (or none, when there was none); false when
// the store refuses.
bool restore_stored_value(bool had_value, const char *value) {
    const bool ok = had_value ? platform::settings_write_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, value)
                              : platform::settings_delete_value(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE);
    if (!ok) error("[savegame_u] The earlier %s could not be put back in the settings store.", SAVEGAME_SETTINGS_VALUE);
    return ok;
}

}  // namespace

void savegame_set_binding(const savegame_binding_t *new_binding) {
    binding = new_binding ? new_binding : &default_binding;
}

score_u *savegame_u::get_score() const { return unit_cast<score_u>(score.get()); }

bool savegame_u::_call_pre_save() {
    char user[USER_NAME_SIZE];
    string_fixed_t<16> value;
    if (!read_user_name(user) || !security.set_size(3)) return false;
    if (trying ? !value.copy(string(TRIED_VALUE)) : !value.printf("%x", binding->new_value())) return false;
    security[0] = player_name();
    security[1] = user;
    security[2] = value;
    return unit_base_t::_call_pre_save();
}

bool savegame_u::_call_post_load() {
    if (!unit_base_t::_call_post_load()) return false;
    if (security.get_count() != 3) {
        error("[savegame_u] Invalid savegame [all].");
        return false;
    }
    if (!get_score()) {
        error("[savegame_u] Invalid savegame [score].");
        return false;
    }
    if (reading_value) return true;
    binding_failed = true;
    if (security[0] != player_name()) return false;
    char user[USER_NAME_SIZE];
    if (!read_user_name(user) || security[1] != user) return false;
    char stored[STORED_VALUE_SIZE] = "";
    if (!platform::settings_read_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, stored, sizeof stored))
        stored[0] = 0;  // absent, a number or too long: none
    if (security[2].is_empty() || security[2] != stored) return false;
    binding_failed = false;
    return true;
}

namespace {

// The game data's save, written under a temporary name (temp; step 1 of
// savegame_write), after a save left under one earlier is put in place. The result of
// write_temp_file, or ATOMIC_WRITE_NOT_CREATED (logged) when there is nothing to write.
atomic_write_result_t write_save_file(owner_ptr_t<savegame_u> &save, temp_file_t &temp) {
    game_data_t *data = get_game_data();
    save = data ? data->make_save() : owner_ptr_ret_t<savegame_u>();
    if (!save) {
        error("[savegame_u] There is no game to save.");
        return ATOMIC_WRITE_NOT_CREATED;
    }
    // The new save's file is written where a save left under a temporary name lies.
    bool moved = false;
    if (settle_save(moved) && !moved) {
        error("[savegame_u] The save before could not be put in place: nothing is saved.");
        return ATOMIC_WRITE_NOT_CREATED;
    }
    const atomic_write_result_t written = write_temp_file(SAVEGAME_PATH, temp, [&](auto_ptr_t<file_t> &file) {
        auto_ptr_t<file_t> scrambled(new cfile_t(file));
        if (!scrambled) {
            error("[savegame_u] failed to crypt %s", SAVEGAME_PATH);
            return false;
        }
        unit_save_t saver(*scrambled, UNIT_TRAVERSE_OWNED_SYSTEM);
        saver.add(save.get());
        return saver.save(UNIT_PAYLOAD_TEXT);
    });
    if (written == ATOMIC_WRITE_NOT_CREATED) error("[savegame_u] failed to create a file beside %s", SAVEGAME_PATH);
    return written;
}

// Why the settings store refused the value just now, as a problem of the save: the
// store's file, with the system's reason.
store_problem_t settings_store_failure(int error) {
    store_problem_t problem;
    problem.what = STORE_SAVE;
    problem.reason = STORE_REASON_WRITE_FAILED;
    char store_file[4096];
    problem.where.copy(platform::settings_store_path(store_file, sizeof store_file) ? store_file : "");
    problem.error = error;
    return problem;
}

store_problem_t last_save_failure;

// The binding value the save in the file holds, whether its binding holds or not;
// empty when the file does not read as a save.
mstring_dyn_t value_held(const char *path, fs_realm_t realm) {
    reading_value = true;
    bool damaged = false;
    owner_ptr_t<savegame_u> save(load_bound_save(path, damaged, realm));
    reading_value = false;
    return save ? save->security[2] : mstring_dyn_t();
}

// Removes what is left of the save the game was continued from, whose binding value is
// own: the file in place, one under a temporary name, and the value in the settings
// store. Another game of the same home may have saved since this one was resumed
// (while another program's lock kept this removal out, or at any time before it), and
// its save is not this game's to remove: the file in place goes only when it holds
// own, the value only when it is own. A temporary file stays when it is another game's
// save stopped before its move (the stored value, not own, binds it, and the next look
// puts it in place); any other left there, this game's or one no value binds, goes as
// every store's leftovers go. kept: the removal waited for another program's lock, and
// is told once done.
void remove_continued_save(const char *own, bool kept) {
    const auto is_own = [&](const mstring_t &held) { return *own && held == own; };
    const auto stays = [](const char *what) {
        message("[savegame_u] %s is not removed: the save there is another game's: it stays.", what);
    };
    char stored[STORED_VALUE_SIZE] = "";
    if (!platform::settings_read_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, stored, sizeof stored))
        stored[0] = 0;  // absent, a number or too long: it binds no save
    const bool own_stored = *own && strcmp(stored, own) == 0;
    bool removed = false, failed = false;
    if (fs_file_exists(string(SAVEGAME_PATH), FS_REALM_VIRTUAL)) {
        const mstring_dyn_t held = value_held(SAVEGAME_PATH, FS_REALM_VIRTUAL);
        if (held.is_empty()) {
            // Damaged or not a save: whose it is cannot be told, and the next look at
            // it puts it aside as every damaged save.
            message("[savegame_u] %s is not removed: it does not read as a save, so whose it is cannot be told: it "
                    "stays.",
                    SAVEGAME_PATH);
        } else if (!is_own(held)) {
            stays(SAVEGAME_PATH);
        } else if (kernel_file_remove(string(SAVEGAME_PATH))) {
            removed = true;
        } else {
            error("[savegame_u] failed to remove %s", SAVEGAME_PATH);
            failed = true;
        }
    }
    // The save may lie under a temporary name alone, when it could not be moved.
    for_each_stale_temp_file(SAVEGAME_PATH, [&](const temp_file_t &temp) {
        const mstring_dyn_t held = value_held(temp.path.c_str(), temp.realm);
        if (!own_stored && stored[0] && held == stored) {
            stays(temp.path.c_str());
        } else if (fs_remove(temp.path, temp.realm)) {
            removed = removed || is_own(held);
        } else if (is_own(held)) {
            error("[savegame_u] failed to remove %s", temp.path.c_str());
            failed = true;
        }
    });
    if (own_stored) {
        if (platform::settings_delete_value(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE)) {
            removed = true;
        } else {
            error("[savegame_u] failed to remove %s from the settings store", SAVEGAME_SETTINGS_VALUE);
            failed = true;
        }
    } else if (stored[0]) {
        message("[savegame_u] %s is not removed from the settings store: the save it binds is another game's: it "
                "stays.",
                SAVEGAME_SETTINGS_VALUE);
    }
    if (kept && removed && !failed)
        message("[savegame_u] The save of the hunt that ended is removed from %s.", SAVEGAME_PATH);
}

}  // namespace

const store_problem_t &savegame_last_failure() { return last_save_failure; }

bool savegame_write() {
    // Another game's save of the same home waits for this one's three steps, so that
    // the file in place and the value stored are always one save's.
    const store_lock_t lock(SAVEGAME_PATH);
    last_save_failure = store_problem_t();
    if (lock.busy()) {
        last_save_failure = write_failure_of(STORE_SAVE, SAVEGAME_PATH);
        return false;
    }
    const bool was_continued = is_continued();
    owner_ptr_t<savegame_u> save;
    temp_file_t temp;
    char earlier[STORED_VALUE_SIZE] = "";
    const bool had_value =
        platform::settings_read_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, earlier, sizeof earlier);
    // 1. The file under the temporary name; the earlier save and its value stay valid.
    const atomic_write_result_t written = write_save_file(save, temp);
    if (written != ATOMIC_WRITE_DONE) {
        last_save_failure = written == ATOMIC_WRITE_REFUSED ? check_store_of(STORE_SAVE, SAVEGAME_PATH)
                                                            : write_failure_of(STORE_SAVE, SAVEGAME_PATH);
        if (last_save_failure.reason == STORE_REASON_NONE) last_save_failure.reason = STORE_REASON_WRITE_FAILED;
        return false;
    }
    // 2. The value: from here on the new save is the one that loads, under either name.
    if (!platform::settings_write_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, save->security[2].c_str())) {
        last_save_failure = settings_store_failure(platform::settings_store_last_error());
        error("[savegame_u] The settings store refused %s: a save it does not bind could never load.",
              SAVEGAME_SETTINGS_VALUE);
        remove_temp_file(temp);
        return false;
    }
    // The save continued from is no longer the one that loads.
    set_continued(false);
    // 3. The file in place.
    if (replace_with_temp_file(SAVEGAME_PATH, temp)) {
        last_save_failure = store_problem_t();
        return true;
    }
    last_save_failure = write_failure_of(STORE_SAVE, SAVEGAME_PATH);
    // The earlier save is still in its file: its value goes back, so it still loads.
    // Without its value the new file is the one save that loads, and it stays.
    if (restore_stored_value(had_value, earlier)) {
        remove_temp_file(temp);
        set_continued(was_continued);
    }
    return false;
}

bool savegame_exists() { return !is_continued() && bool(load_save()); }

bool savegame_is_continued() { return is_continued(); }

bool savegame_resume() {
    game_data_t *data = get_game_data();
    if (!data) {
        error("[savegame_u] There is no game to resume the save in.");
        return false;
    }
    if (data->continued) {
        error("[savegame_u] The save on the disk is the running game's: it is not resumed again.");
        return false;
    }
    owner_ptr_t<savegame_u> save(load_save());
    if (!save) return false;
    if (!data->resume(*save)) return false;
    // The save stays, the player's last good one, until a newer one is whole; the
    // play menu does not offer it meanwhile. Its value tells it from a save another
    // game writes meanwhile.
    data->continued = true;
    data->continued_value = save->security[2];
    return true;
}

bool savegame_forget_kept() {
    const game_data_t *data = get_game_data();
    return data && data->continued && data->continued_to_forget;
}

void savegame_forget_continued(store_told_t told) {
    game_data_t *data = get_game_data();
    if (!data || !data->continued) return;
    const bool kept = data->continued_to_forget;
    const store_lock_t lock(SAVEGAME_PATH);
    // Removed while another game saves into the folder, the save could be that game's
    // new one: it stays continued (never offered while the game runs), kept to remove
    // once that program is done.
    if (lock.busy()) {
        data->continued_to_forget = true;
        if (told == STORE_TOLD_LOST)
            error("[savegame_u] %s is not removed: another program is writing in its folder - the next start offers "
                  "the hunt it holds again.",
                  SAVEGAME_PATH);
        else
            error("[savegame_u] %s is not removed now: another program is writing in its folder - it is removed once "
                  "that program is done.",
                  SAVEGAME_PATH);
        return;
    }
    // Tried once: what another game saved meanwhile stays, and nothing is left to try.
    const mstring_dyn_t own = data->continued_value;
    set_continued(false);
    remove_continued_save(own.c_str(), kept);
}

bool savegame_can_write(store_problem_t &why) {
    // What a save after this trial tells is its own failure, not an earlier one's.
    last_save_failure = store_problem_t();
    why = check_store_of(STORE_SAVE, SAVEGAME_PATH);
    if (why.reason != STORE_REASON_NONE) return false;
    char store_file[4096];
    if (platform::settings_store_path(store_file, sizeof store_file)) {
        why = check_system_store_of(STORE_SAVE, store_file);
        if (why.reason != STORE_REASON_NONE) return false;
    }
    const store_lock_t lock(SAVEGAME_PATH);
    if (lock.busy()) {
        why = write_failure_of(STORE_SAVE, SAVEGAME_PATH);
        return false;
    }
    owner_ptr_t<savegame_u> save;
    temp_file_t temp;
    trying = true;
    const atomic_write_result_t written = write_save_file(save, temp);
    trying = false;
    if (written == ATOMIC_WRITE_DONE) {
        remove_temp_file(temp);
        // A save needs its value stored as well: the settings store's own disk may be
        // the one that is full.
        int store_error = 0;
        if (platform::settings_store_can_write(&store_error)) return true;
        why = settings_store_failure(store_error);
        return false;
    }
    if (written == ATOMIC_WRITE_REFUSED) why = check_store_of(STORE_SAVE, SAVEGAME_PATH);
    else why = write_failure_of(STORE_SAVE, SAVEGAME_PATH);
    if (why.reason == STORE_REASON_NONE) why.reason = STORE_REASON_WRITE_FAILED;
    return false;
}

}  // namespace quarn
