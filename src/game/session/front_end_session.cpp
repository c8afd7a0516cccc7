#include "game/session/front_end_session.h"

#include <cstring>
#include <strings.h>

#include "game/session/session_ui.h"
#include "game/unit_tree_file.h"
#include "kernel/atomic_file.h"
#include "kernel/console/cvars.h"
#include "kernel/kernel_files.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/zml.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

constinit front_end_session_t *the_session = nullptr;

// The name a kept score takes when the player gave none: the language's, or this one
// while no language knows the key.
constexpr const char DEFAULT_PLAYER_NAME_KEY[] = "ui_default_player_name";
constexpr const char FALLBACK_PLAYER_NAME[] = "Hunter";

}  // namespace

front_end_session_t *get_front_end_session() { return the_session; }

front_end_session_t::front_end_session_t() : front_end_session_t(&ui_layer_session_ui()) {}

front_end_session_t::front_end_session_t(session_ui_t *ui) : m_ui(ui) {
    the_session = this;
    set_game_data(&m_game_data);
    open_high_scores();
}

front_end_session_t::~front_end_session_t() {
    close_all_windows();
    m_table.reset();
    m_scores_base.clear();
    if (quarn::get_game_data() == &m_game_data) set_game_data(nullptr);
    if (the_session == this) the_session = nullptr;
}

void front_end_session_t::load_high_scores() { m_table = load_unit_tree<score_table_u>(SCORES_HOME_PATH); }

void front_end_session_t::open_high_scores() {
    const string home(SCORES_HOME_PATH);
    const store_problem_t store = check_store_of(STORE_SCORES, SCORES_HOME_PATH);
    // Why the defaults cannot serve from the file: what stands in its way, else the
    // write that failed (the copy of the defaults, or of the damaged table aside).
    const auto not_stored = [&]() -> store_problem_t {
        return store.reason != STORE_REASON_NONE ? store : write_failure_of(STORE_SCORES, SCORES_HOME_PATH);
    };
    // The first start: the defaults become the player's table. A link to nothing is
    // the player's and stays.
    store_problem_t copy_failed;
    if (!fs_stat(home, nullptr, FS_REALM_VIRTUAL) && store.reason == STORE_REASON_NONE &&
        !copy_file_atomically(SCORES_HOME_PATH, SCORES_DEFAULT_PATH))
        copy_failed = not_stored();
    fs_stat_t there;
    const bool found = fs_stat(home, &there, FS_REALM_VIRTUAL);
    if (found && there.type == FS_TYPE_FILE) load_high_scores();
    if (m_table) {
        remember_scores_file();
        if (store.reason != STORE_REASON_NONE) {
            m_scores_problem = store;
            log_scores_problem();
        }
        return;
    }
    if (!found || there.type != FS_TYPE_FILE) {
        // No file to read (the defaults could not be made one) or something else in its
        // place: the defaults serve, in memory.
        load_default_scores(copy_failed.reason != STORE_REASON_NONE ? copy_failed : not_stored());
        return;
    }
    // The player's table does not read. Left as it is, no score could ever enter it;
    // written over, the scores in it would be lost for good. Its bytes go aside first.
    mstring_dyn_t kept;
    if (!keep_damaged_copy(SCORES_HOME_PATH, kept)) {
        error("[game] The high scores in %s do not read and cannot be kept aside: the file stays as it is, and a "
              "table from the defaults is kept until the game ends.",
              SCORES_HOME_PATH);
        load_default_scores(not_stored());
        return;
    }
    error("[game] The high scores in %s do not read: the file is kept as %s, and a new table starts from the "
          "defaults.",
          SCORES_HOME_PATH, kept.c_str());
    post_notice(NOTICE_SCORES_DAMAGED);
    m_table.reset();
    if (store.reason != STORE_REASON_NONE) {
        load_default_scores(store);
        return;
    }
    if (copy_file_atomically(SCORES_HOME_PATH, SCORES_DEFAULT_PATH)) load_high_scores();
    if (m_table) {
        remember_scores_file();
        return;
    }
    load_default_scores(not_stored());
}

namespace {

// Clones of the table's entries into out; false (out empty) without memory.
bool clone_entries(const score_table_u *table, array_dyn_t<owner_ptr_t<unit_base_t>> &out) {
    out.clear();
    for (uint32_t i = 0; table && i < table->get_count(); ++i) {
        owner_ptr_t<unit_base_t> copy(table->get_entry(i)->clone());
        if (!copy || !out.append(std::move(copy))) {
            out.clear();
            return false;
        }
    }
    return true;
}

}  // namespace

void front_end_session_t::load_default_scores(const store_problem_t &why) {
    m_table.reset();
    m_table = load_unit_tree<score_table_u>(SCORES_DEFAULT_PATH);
    m_scores_known = false;
    // Without the whole base a merge could take a default entry for this game's own.
    m_table_unmade = store_refused_by_lock(why) && get_high_scores() && clone_entries(get_high_scores(), m_scores_base);
    m_scores_problem = why;
    m_scores_problem.what = STORE_SCORES;
    log_scores_problem();
}

void front_end_session_t::log_scores_problem() const {
    if (m_ending && m_reset_kept && m_scores_problem.reason != STORE_REASON_NONE) {
        // What is lost is the player's reset, not a new high score.
        mstring_dyn_t reason;
        store_log_reason(m_scores_problem, reason);
        error("[game] The high scores cannot be stored: %s - the reset of the high scores is lost (with any score "
              "entered since), and the file keeps the scores it held.",
              reason.c_str());
        return;
    }
    log_store_problem(m_scores_problem, m_ending                                 ? STORE_TOLD_LOST
                                        : store_refused_by_lock(m_scores_problem) ? STORE_TOLD_AGAIN
                                                                                  : STORE_TOLD_LASTING);
}

void front_end_session_t::remember_scores_file() {
    m_scores_known = file_fingerprint(SCORES_HOME_PATH, m_scores_crc, m_scores_size);
    m_table_unmade = false;
    // Without the whole base a merge could take an entry for new: none is made.
    if (!clone_entries(get_high_scores(), m_scores_base)) m_scores_known = false;
}

bool front_end_session_t::scores_file_changed() const {
    fs_stat_t there;
    if (!fs_stat(string(SCORES_HOME_PATH), &there, FS_REALM_VIRTUAL) || there.type != FS_TYPE_FILE) return false;
    uint32_t crc = 0;
    uint64_t size = 0;
    if (!file_fingerprint(SCORES_HOME_PATH, crc, size)) return true;
    return !m_scores_known || crc != m_scores_crc || size != m_scores_size;
}

void front_end_session_t::post_notice(session_notice_t notice, const char *named, const char *also_named) {
    if (notice >= NOTICE_COUNT) return;
    m_notices[notice] = true;
    m_notice_named[notice][0].copy(named ? named : "");
    m_notice_named[notice][1].copy(also_named ? also_named : "");
}

const char *front_end_session_t::notice_named(session_notice_t notice, uint32_t which) const {
    return notice < NOTICE_COUNT && which < 2 ? m_notice_named[notice][which].c_str() : "";
}

bool front_end_session_t::take_notice(session_notice_t notice) {
    if (notice >= NOTICE_COUNT || !m_notices[notice]) return false;
    m_notices[notice] = false;
    return true;
}

score_table_u *front_end_session_t::get_high_scores() const {
    return m_table && m_table->is_alive() ? m_table.get() : nullptr;
}

uint32_t front_end_session_t::scores_not_stored() const {
    const score_table_u *table = get_high_scores();
    uint32_t count = 0;
    for (uint32_t i = 0; table && i < table->get_count(); ++i)
        if (table->get_entry(i)->not_stored) ++count;
    return count;
}

bool front_end_session_t::scores_kept_to_store() const {
    return store_refused_by_lock(m_scores_problem) && has_scores_not_stored();
}

bool front_end_session_t::scores_to_store_again() const {
    return store_refused_by_lock(m_scores_problem) && (has_scores_not_stored() || (m_table_unmade && !m_ending));
}

bool front_end_session_t::store_scores_again() {
    if (!scores_to_store_again()) return true;
    if (!save_high_scores()) return false;
    message("[game] The high scores another program kept out are stored in %s.", SCORES_HOME_PATH);
    return true;
}

bool front_end_session_t::take_changed_scores() {
    // The base of the next merge is the table as read now: what this game adds after
    // it, and only that, counts as its own, whether the store that follows succeeds or
    // fails.
    uint32_t crc = 0;
    uint64_t size = 0;
    const bool read = (m_scores_known || m_table_unmade) && file_fingerprint(SCORES_HOME_PATH, crc, size);
    owner_ptr_t<score_table_u> theirs(read ? load_unit_tree<score_table_u>(SCORES_HOME_PATH)
                                           : owner_ptr_ret_t<score_table_u>());
    array_dyn_t<owner_ptr_t<unit_base_t>> base;
    // The finished game's entry is followed into the merged table: another game's equal
    // record under the same name is not this one's.
    game_data_t &data = m_game_data;
    const bool following = data.final_score != game_data_t::FINAL_NOT_ENTERED && data.final_place >= 0;
    int32_t place = following ? data.final_place : score_table_u::NO_PLACE;
    if (theirs && clone_entries(theirs.get(), base) && theirs->merge(*m_table, m_scores_base, &place)) {
        if (following) {
            data.final_place = place;
            if (data.final_place == score_table_u::NO_PLACE)
                error("[game] The game's points left the high scores: another game's scores in %s are higher.",
                      SCORES_HOME_PATH);
        }
        message("[game] The high scores in %s were changed by another program while the game ran: its scores and "
                "this game's are stored together.",
                SCORES_HOME_PATH);
        m_table = std::move(theirs);
        m_scores_base = std::move(base);
        m_scores_crc = crc;
        m_scores_size = size;
        return true;
    }
    // What does not read cannot be merged: its bytes are kept before this table takes
    // its place.
    mstring_dyn_t kept;
    if (!keep_copy_aside(SCORES_HOME_PATH, "changed", kept)) {
        error("[game] The high scores in %s were changed by another program and cannot be kept aside: the "
              "table is not stored over them.",
              SCORES_HOME_PATH);
        return false;
    }
    error("[game] The high scores in %s were changed by another program while the game ran and do not read: that "
          "file is kept as %s, and this table takes its place.",
          SCORES_HOME_PATH, kept.c_str());
    mstring_dyn_t shown;
    kernel_file_system_name(kept, shown);
    post_notice(NOTICE_SCORES_CHANGED, shown.c_str());
    return true;
}

bool front_end_session_t::save_high_scores() {
    if (!get_high_scores()) {
        error("[game] There is no high-score table to save.");
        return false;
    }
    if (m_scores_problem.reason != STORE_REASON_NONE && m_scores_problem.reason != STORE_REASON_WRITE_FAILED) {
        // What stood in the way at the start may be gone.
        const store_problem_t now = check_store_of(STORE_SCORES, SCORES_HOME_PATH);
        if (now.reason != STORE_REASON_NONE) {
            m_scores_problem = now;
            log_scores_problem();
            return false;
        }
    }
    // Another game's store of the table waits from this one's read to its write, so
    // neither writes over what the other has just stored.
    const store_lock_t lock(SCORES_HOME_PATH);
    if (!lock.busy() && scores_file_changed() && !take_changed_scores()) return false;
    score_table_u *table = get_high_scores();
    if (lock.busy() || !save_unit_tree(table, SCORES_HOME_PATH, UNIT_TRAVERSE_OWNED_SYSTEM)) {
        // The old file is whole and the table lives on in memory, its new entries
        // marked until a save succeeds.
        m_scores_problem = write_failure_of(STORE_SCORES, SCORES_HOME_PATH);
        log_scores_problem();
        return false;
    }
    for (uint32_t i = 0; i < table->get_count(); ++i) table->get_entry(i)->not_stored = false;
    remember_scores_file();
    m_scores_problem.reason = STORE_REASON_NONE;
    m_reset_kept = false;
    return true;
}

int32_t front_end_session_t::insert_final_score() {
    game_data_t &data = m_game_data;
    data.end_game();
    score_table_u *table = get_high_scores();
    score_u *running = data.get_running_score();
    int32_t place = table && running ? table->find_place(running->score) : score_table_u::NO_PLACE;
    if (place != score_table_u::NO_PLACE) place = table->insert(*running);
    if (place != score_table_u::NO_PLACE) table->get_entry(uint32_t(place))->not_stored = true;
    data.final_place = place;
    data.final_score = place == score_table_u::NO_PLACE ? game_data_t::FINAL_KEPT : game_data_t::FINAL_ENTERED;
    return place;
}

int32_t front_end_session_t::enter_final_score() {
    const int32_t place = insert_final_score();
    if (place == score_table_u::NO_PLACE) return place;
    mstring_dyn_t name;
    final_name("", name);
    give_final_name(*get_high_scores()->get_entry(uint32_t(place)), name.c_str());
    // Stored now, the points outlast whatever ends the program; the name entry says
    // so when they cannot be.
    save_high_scores();
    return m_game_data.final_place;
}

void front_end_session_t::give_final_name(score_u &entry, const char *name) {
    // The table's names are markup (the defaults' hold a colour and keys): a player's
    // name goes in escaped, to show as typed.
    entry.player_name.copy("");
    zml_append_escaped(entry.player_name, name ? name : "");
}

bool front_end_session_t::name_final_score(const char *name) {
    game_data_t &data = m_game_data;
    score_table_u *table = get_high_scores();
    score_u *entry = table && data.final_score != game_data_t::FINAL_NOT_ENTERED && data.final_place >= 0
                         ? table->get_entry(uint32_t(data.final_place))
                         : nullptr;
    if (!entry) {
        error("[game] The game's score has no entry in the high scores to name.");
        return false;
    }
    give_final_name(*entry, name);
    // The name is a change of the player's since the entry was stored: marked until a
    // store takes it, as the entry was until its first. Named, the entry is the
    // player's for the rest of the run, stored or not: a store that failed is shown
    // where the table is (marked, with the reason), and one another program's lock
    // refused is kept to store again with the table (scores_kept_to_store).
    entry->not_stored = true;
    data.final_score = game_data_t::FINAL_KEPT;
    return save_high_scores();
}

void front_end_session_t::final_name(const char *typed, mstring_t &name) {
    name.copy(typed ? typed : "");
    if (name.is_empty()) {
        const cvar_t *stored = cvar_get("g_player_name");
        name.copy(stored ? stored->get_text() : "");
    }
    if (name.is_empty()) {
        const char *text = lcl_translate(DEFAULT_PLAYER_NAME_KEY);
        name.copy(text && *text && strcmp(text, DEFAULT_PLAYER_NAME_KEY) != 0 ? text : FALLBACK_PLAYER_NAME);
    }
}

bool front_end_session_t::keep_final_score(const char *typed) {
    game_data_t &data = m_game_data;
    if (!data.is_game_over() || data.final_score == game_data_t::FINAL_KEPT) return false;
    if (data.final_score == game_data_t::FINAL_NOT_ENTERED && insert_final_score() == score_table_u::NO_PLACE)
        return false;
    mstring_dyn_t name;
    final_name(typed, name);
    const score_u *running = data.get_running_score();
    const unsigned points = running ? running->score : 0u;
    if (name_final_score(name.c_str()))
        message("[game] The game's %u points are kept in the high scores: place %d, under the name '%s'.", points,
                data.final_place + 1, name.c_str());
    else if (m_ending)
        error("[game] The game's %u points are lost: they could not be stored in the high scores, place %d, under the "
              "name '%s'.",
              points, data.final_place + 1, name.c_str());
    else if (scores_kept_to_store())
        error("[game] The game's %u points are stored in the high scores once the other program is done: place %d, "
              "under the name '%s'.",
              points, data.final_place + 1, name.c_str());
    else
        error("[game] The game's %u points are in the high scores only until the game ends: place %d, under the "
              "name '%s'.",
              points, data.final_place + 1, name.c_str());
    return true;
}

void front_end_session_t::store_at_end(const char *typed) {
    // Told as lasting until the game ends from here on: no chance comes after this.
    m_ending = true;
    // A game over's save writes the whole table, the entries kept to store with it.
    if (!keep_final_score(typed)) store_scores_again();
}

void front_end_session_t::forget_final_entry() {
    m_game_data.final_place = score_table_u::NO_PLACE;
    if (m_game_data.final_score == game_data_t::FINAL_ENTERED) m_game_data.final_score = game_data_t::FINAL_KEPT;
}

bool front_end_session_t::keep_reset(const store_problem_t &why) {
    owner_ptr_t<score_table_u> defaults(load_unit_tree<score_table_u>(SCORES_DEFAULT_PATH));
    if (!defaults) return false;
    // The table as it was stays the base: a store once the other program is done takes
    // its entries out of the file, and what another game stored meanwhile stays.
    for (uint32_t i = 0; i < defaults->get_count(); ++i) defaults->get_entry(i)->not_stored = true;
    m_table = std::move(defaults);
    m_reset_kept = true;
    m_scores_problem = why;
    m_scores_problem.what = STORE_SCORES;
    message("[game] The high scores are reset: the defaults are stored in %s once the other program is done.",
            SCORES_HOME_PATH);
    forget_final_entry();
    return true;
}

bool front_end_session_t::reset_high_scores(store_problem_t *why) {
    if (why) *why = store_problem_t();
    if (!copy_file_atomically(SCORES_HOME_PATH, SCORES_DEFAULT_PATH)) {
        // What lies there refused it, else the write failed. Another program's lock
        // keeps it out only for a while: the player's reset is made, and kept to store
        // once that program is done, as a score is. Of any other kind, the player is
        // told, and may ask again.
        store_problem_t problem = check_store_of(STORE_SCORES, SCORES_HOME_PATH);
        if (problem.reason == STORE_REASON_NONE) problem = write_failure_of(STORE_SCORES, SCORES_HOME_PATH);
        if (why) *why = problem;
        return store_refused_by_lock(problem) && keep_reset(problem);
    }
    // The old table goes first: the loaded one is made while it is released.
    m_table.reset();
    load_high_scores();
    remember_scores_file();
    m_scores_problem.reason = STORE_REASON_NONE;
    m_reset_kept = false;
    // The entry of a game over left with the old table.
    forget_final_entry();
    return get_high_scores() != nullptr;
}

c_item_t *front_end_session_t::find_window(const window_desc_t &row) const {
    for (uint32_t i = 0; i < m_windows.get_count(); ++i) {
        const open_window_t &w = m_windows[i];
        if (strcasecmp(w.group.c_str(), row.group) == 0 && strcasecmp(w.name.c_str(), row.name) == 0)
            return w.item.get();
    }
    return nullptr;
}

c_item_t *front_end_session_t::open_window(const window_desc_t &row) {
    if (c_item_t *open = find_window(row)) return open;
    if (!m_ui) {
        error("[game] The window %s/%s cannot open: the session has no window table.", row.group, row.name);
        return nullptr;
    }
    c_item_t *item = m_ui->insert_window(row.group, row.name, row.insert_flags, row.layout);
    if (!item) return nullptr;
    open_window_t entry;
    entry.item = item;
    entry.group = row.group;
    entry.name = row.name;
    if (entry.group != row.group || entry.name != row.name || !m_windows.append(std::move(entry))) {
        // Without its entry the session could never close the window: take it out now.
        error("[game] No memory to keep the window %s/%s open.", row.group, row.name);
        m_ui->remove_window(item);
        return nullptr;
    }
    return item;
}

c_item_t *front_end_session_t::show_window(const window_desc_t &row) {
    c_item_t *item = open_window(row);
    if (item) m_ui->show_window(item, row.show_flags);
    return item;
}

void front_end_session_t::hide_window(c_item_t *window) {
    if (window && m_ui) m_ui->hide_window(window);
}

void front_end_session_t::close_all_windows() {
    // Each window leaves the list before the table lets it go, and the session's
    // reference outlives the removal, so the item is never reached after its last
    // reference; a window that a handler opens meanwhile is closed in turn.
    while (!m_windows.is_empty()) {
        c_item_ptr_t item = m_windows[0].item;
        m_windows.remove(0u);
        if (m_ui) m_ui->remove_window(item.get());
    }
}

bool front_end_session_t::save_unit_tree(unit_base_t *unit, const char *path, unit_traversal_mode_t mode) {
    return quarn::save_unit_tree(unit, path, mode);
}

bool front_end_session_t::make_map_dir(mstring_t &out, const char *map_name) {
    return out.printf("/map/%s/", map_name ? map_name : "");
}

}  // namespace quarn
