/*
 * Describes a store that cannot work, or has just failed, as a store_problem_t, and words that
 * problem in English for the log or through translation keys as markup for the player. Problems
 * come from a check made before writing, from the recorded failure of the last write, or from a
 * probe of the folder's lock. The wording functions work from the problem alone, so it can be kept
 * and told later. A refusal by a lock has no reason of its own: it is STORE_REASON_WRITE_FAILED
 * with EWOULDBLOCK, and several functions branch on that pair.
 */
#include "game/session/store_notice.h"

#include <cerrno>
#include <cstring>

#include "kernel/kernel_files.h"

#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/zml.h"
#include "platform/files.h"
#include "platform/whole_file.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// The log's words (the game's own, in English) and the player's (translation keys).
constexpr const char *LOG_WHAT[STORE_WHAT_COUNT] = {"The settings", "The high scores", "A saved hunt"};
// These tables are indexed by store_what_t and must keep its order. A value added to the enum
// needs a string in each: a forgotten one still compiles, as a null pointer.
constexpr const char *LOG_NOT_KEPT[STORE_WHAT_COUNT] = {
    "changes to the settings are not kept", "new high scores are kept only until the game ends",
    "a hunt quit cannot be continued"};
constexpr const char *NOT_KEPT_KEY[STORE_WHAT_COUNT] = {"@@ui_not_kept_settings@@", "@@ui_not_kept_scores@@",
                                                       "@@ui_not_kept_save@@"};
// What the end could not store, lost with it.
constexpr const char *LOG_LOST[STORE_WHAT_COUNT] = {"the changes to the settings are lost",
                                                    "the new high scores are lost", "the hunt quit cannot be continued"};
// When what a store did not write is tried again.
constexpr const char *LOG_AGAIN_WHEN[STORE_WHAT_COUNT] = {
    "when the options close or at the end", "at the table's next store, when the high scores close or at the end",
    "as the program ends"};
// What is kept of them once another program's lock refused their store: the settings
// and the savegame are checked at the start by looking, so only the high scores (the
// defaults copied on a first start) meet a lock there.
constexpr const char *KEPT_FOR_LOCK_KEY[STORE_WHAT_COUNT] = {"@@ui_not_kept_settings@@", "@@ui_kept_scores_busy@@",
                                                            "@@ui_not_kept_save@@"};

}  // namespace

void store_log_reason(const store_problem_t &problem, mstring_t &out) {
    const char *where = problem.where.c_str();
    switch (problem.reason) {
    case STORE_REASON_NOT_A_FILE: out.printf("%s is no file the game can write", where); break;
    case STORE_REASON_READ_ONLY: out.printf("%s is read-only", where); break;
    case STORE_REASON_DANGLING_LINK: out.printf("%s is a link to a file that is not there", where); break;
    case STORE_REASON_LINK_LOOP: out.printf("%s is a loop of symbolic links", where); break;
    case STORE_REASON_FOLDER_LOCKED: out.printf("the game cannot write in the folder %s", where); break;
    // A failed write ends here. The lock is tested first because the system's text for EWOULDBLOCK
    // would not say who is in the way. ENOSPC with failed_file "/x/a.tmp" adds " (/x/a.tmp: " and
    // the system's text; error 0 adds nothing.
    default:
        out.printf("%s could not be written", where);
        if (problem.error == EWOULDBLOCK)
            out.printf_append(" (another program kept the lock of %s while it wrote there)",
                              problem.failed_file.is_empty() ? "its folder" : problem.failed_file.c_str());
        else if (problem.error && !problem.failed_file.is_empty())
            out.printf_append(" (%s: %s)", problem.failed_file.c_str(), strerror(problem.error));
        else if (problem.error)
            out.printf_append(" (%s)", strerror(problem.error));
        break;
    }
}

namespace {

// Why the system refused a write, in the player's words; the file it failed on (markup,
// escaped) fills the sentence of a folder in its way, or of a folder another program
// kept locked. False for an error without words
// of its own (the system's text then serves).
bool error_text(int error, const char *file, mstring_t &out) {
    const char *key = nullptr;
    switch (error) {
    case ENOSPC: key = "@@ui_write_error_disk_full@@"; break;
    case EDQUOT: key = "@@ui_write_error_quota@@"; break;
    case EFBIG: key = "@@ui_write_error_too_big@@"; break;
    case EROFS: key = "@@ui_write_error_read_only_disk@@"; break;
    case EACCES:
    case EPERM: key = "@@ui_write_error_refused@@"; break;
    case EIO: key = "@@ui_write_error_disk@@"; break;
    // This sentence needs the folder's name; without one the key stays null and the caller uses
    // the system's text.
    case EISDIR: key = *file ? "@@ui_write_error_folder@@" : nullptr; break;
    // Another program kept the lock of the folder (file) throughout the store's wait.
    case EWOULDBLOCK: key = *file ? "@@ui_write_error_busy_folder@@" : "@@ui_write_error_busy@@"; break;
    default: break;
    }
    // Nothing has been written to out yet, so the caller can append its own text to it.
    if (!key) return false;
    lcl_format(out, key, {file});
    return true;
}

const char *reason_key(store_reason_t reason) {
    switch (reason) {
    case STORE_REASON_NOT_A_FILE: return "@@ui_store_not_a_file@@";
    case STORE_REASON_READ_ONLY: return "@@ui_store_read_only@@";
    case STORE_REASON_DANGLING_LINK: return "@@ui_store_dangling_link@@";
    case STORE_REASON_LINK_LOOP: return "@@ui_store_link_loop@@";
    case STORE_REASON_FOLDER_LOCKED: return "@@ui_store_folder_locked@@";
    // Serves a failed write that came without an error number; one with a number gets the longer
    // sentence in store_reason_text.
    default: return "@@ui_store_failed@@";
    }
}

}  // namespace

store_reason_t store_reason_of(const store_check_t &check) {
    switch (check.state) {
    case platform::FILE_STORE_NOT_A_FILE: return STORE_REASON_NOT_A_FILE;
    case platform::FILE_STORE_READ_ONLY: return STORE_REASON_READ_ONLY;
    case platform::FILE_STORE_DANGLING_LINK:
        // The check reports a loop of links as a dangling link too, so the link is examined again
        // to tell the two apart.
        return platform::file_link_loops(check.where.c_str()) ? STORE_REASON_LINK_LOOP : STORE_REASON_DANGLING_LINK;
    case platform::FILE_STORE_FOLDER_LOCKED: return STORE_REASON_FOLDER_LOCKED;
    // Any state not named above counts as storable.
    default: return STORE_REASON_NONE;
    }
}

store_problem_t check_store_of(store_what_t what, const char *path) {
    store_check_t check;
    check_store(path, check);
    store_problem_t problem;
    problem.what = what;
    problem.reason = store_reason_of(check);
    problem.where.copy(check.where);
    return problem;
}

store_problem_t check_system_store_of(store_what_t what, const char *system_path) {
    store_check_t check;
    char where[FS_PATH_MAX];
    // where is used only when the check succeeds; otherwise the path as given names the file.
    if (platform::file_store_check(system_path, &check.state, where, sizeof where)) check.where.copy(where);
    else check.where.copy(system_path);
    store_problem_t problem;
    problem.what = what;
    problem.reason = store_reason_of(check);
    problem.where.copy(check.where);
    return problem;
}

void log_store_problem(const store_problem_t &problem, store_told_t told) {
    // The second test guards the tables below, which what indexes.
    if (problem.reason == STORE_REASON_NONE || problem.what >= STORE_WHAT_COUNT) return;
    mstring_dyn_t reason;
    store_log_reason(problem, reason);
    // Only STORE_TOLD_AGAIN looks at whether a lock was the cause; STORE_TOLD_LASTING and
    // STORE_TOLD_RECORDS share the "not kept" ending.
    if (told == STORE_TOLD_LOST)
        error("[game] %s cannot be stored: %s - %s.", LOG_WHAT[problem.what], reason.c_str(), LOG_LOST[problem.what]);
    else if (told != STORE_TOLD_AGAIN)
        error("[game] %s cannot be stored: %s - %s.", LOG_WHAT[problem.what], reason.c_str(),
              LOG_NOT_KEPT[problem.what]);
    else if (store_refused_by_lock(problem))
        error("[game] %s cannot be stored: %s - they are stored once the other program is done.",
              LOG_WHAT[problem.what], reason.c_str());
    else
        error("[game] %s cannot be stored: %s - the game tries again %s.", LOG_WHAT[problem.what],
              reason.c_str(), LOG_AGAIN_WHEN[problem.what]);
}

bool store_refused_by_lock(const store_problem_t &problem) {
    // Both parts are needed: the reason says a write was tried, the error that a lock stopped it.
    // lock_held_elsewhere fills in the same pair, so a probe and a refused store are treated
    // alike.
    return problem.reason == STORE_REASON_WRITE_FAILED && problem.error == EWOULDBLOCK;
}

store_problem_t write_failure_of(store_what_t what, const char *path) {
    store_problem_t problem;
    problem.what = what;
    problem.reason = STORE_REASON_WRITE_FAILED;
    kernel_file_system_name(string(path), problem.where);
    // Call this directly after the failed store: the error is read from a record kept outside the
    // problem, and copied so that the problem no longer depends on it.
    const write_failure_t &failure = last_write_failure();
    problem.error = failure.error;
    problem.failed_file.copy(failure.file);
    return problem;
}

void store_reason_text(const store_problem_t &problem, mstring_t &out) {
    mstring_dyn_t name;
    zml_append_escaped(name, problem.where.c_str());
    // The results of a check carry no error number, so their sentences take the name alone.
    if (problem.reason != STORE_REASON_WRITE_FAILED || !problem.error) {
        lcl_format(out, reason_key(problem.reason), {name.c_str()});
        return;
    }
    // What the system said, in the player's words where the game has them.
    mstring_dyn_t file, why;
    zml_append_escaped(file, problem.failed_file.c_str());
    // The game's own words are markup already and go in as they are; the system's text is plain
    // and must be escaped first.
    if (!error_text(problem.error, file.c_str(), why)) zml_append_escaped(why, strerror(problem.error));
    lcl_format(out, "@@ui_store_failed_because@@", {name.c_str(), why.c_str()});
}

bool lock_held_elsewhere(store_what_t what, const char *path, store_problem_t &problem) {
    mstring_dyn_t name;
    kernel_file_system_name(string(path), name);
    char folder[FS_PATH_MAX];
    // On both false returns problem is left as the caller passed it.
    if (!platform::file_folder_of(name.c_str(), folder, sizeof folder)) return false;
    // The answer holds for this moment only: the probe ends with the function, and another program
    // may take the lock before a store that follows.
    const platform::file_lock_t probe(folder, platform::file_lock_t::LOCK_FOLDER, 0);
    if (!probe.busy()) return false;
    problem = store_problem_t();
    problem.what = what;
    problem.reason = STORE_REASON_WRITE_FAILED;
    problem.where.copy(name);
    problem.error = EWOULDBLOCK;
    // For a lock, failed_file holds the folder, not a file; the lock sentences print it as the
    // folder.
    problem.failed_file.copy(folder);
    return true;
}

void lock_holder_text(const store_problem_t &problem, mstring_t &out) {
    mstring_dyn_t folder;
    zml_append_escaped(folder, problem.failed_file.c_str());
    // The result can be ignored: EWOULDBLOCK has a key with or without a folder name.
    error_text(EWOULDBLOCK, folder.c_str(), out);
}

void store_notice_text(const store_problem_t *problems, uint32_t count, mstring_t &out) {
    out.copy("");
    // Marks the problems already covered by a sentence. Its size bounds both loops, so at most the
    // first 32 problems are read.
    bool told[32] = {};
    for (uint32_t i = 0; i < count && i < 32; ++i) {
        if (told[i] || problems[i].reason == STORE_REASON_NONE) continue;
        // What is not kept for the same reason at the same place, in one sentence.
        uint32_t same[STORE_WHAT_COUNT * 4];
        uint32_t n = 0;
        // Starts at i itself, so a group holds at least one problem and n is never 0 below.
        for (uint32_t j = i; j < count && j < 32 && n < STORE_WHAT_COUNT * 4; ++j) {
            if (told[j] || problems[j].reason != problems[i].reason || problems[j].where != problems[i].where.c_str())
                continue;
            bool repeated = false;
            for (uint32_t k = 0; k < n; ++k) repeated |= problems[same[k]].what == problems[j].what;
            // Set for a repeat as well: a second problem with the same what, reason and place is
            // neither named twice nor given a sentence of its own.
            told[j] = true;
            if (!repeated) same[n++] = j;
        }
        mstring_dyn_t what;
        for (uint32_t k = 0; k < n; ++k) {
            // With three pieces, k = 1 puts a comma before the second and k = 2 the translated
            // "and" before the third; with two, only the "and" is used.
            if (k > 0 && k + 1 < n) what.append(string(", "));
            if (k > 0 && k + 1 == n) what.printf_append(" %s ", lcl_translate("ui_list_and"));
            mstring_dyn_t piece;
            const store_problem_t &one = problems[same[k]];
            // The table is chosen for each problem, not for the group. Only the high scores have
            // different words for a lock; what must be below STORE_WHAT_COUNT.
            lcl_translate_string(piece, (store_refused_by_lock(one) ? KEPT_FOR_LOCK_KEY : NOT_KEPT_KEY)[one.what]);
            what.append(string(piece.c_str()));
        }
        mstring_dyn_t reason, sentence;
        // The first problem of the group words the reason for all of it.
        store_reason_text(problems[i], reason);
        lcl_format(sentence, "@@ui_store_notice@@", {reason.c_str(), what.c_str()});
        if (!out.is_empty()) out.append(string(" "));
        out.append(string(sentence.c_str()));
    }
}

}  // namespace quarn
