#pragma once
// What the game cannot store, said to the player and in the log: the settings, the
// high scores and the savegame (with its binding value) are each stored, or the main
// menu tells once per start what will not be kept and why, naming the file (or the
// folder) as the system has it.
#include <cstdint>

#include "kernel/atomic_file.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn {

// What is not kept when a store fails.
enum store_what_t : uint32_t { STORE_SETTINGS = 0, STORE_SCORES, STORE_SAVE, STORE_WHAT_COUNT };

// Why a file cannot be stored.
enum store_reason_t : uint32_t {
    STORE_REASON_NONE = 0,
    STORE_REASON_NOT_A_FILE,      // a folder (or other) stands where the file belongs
    STORE_REASON_READ_ONLY,       // the player's read-only file, left as it is
    STORE_REASON_DANGLING_LINK,   // a symbolic link to nothing, left as it is
    STORE_REASON_LINK_LOOP,       // symbolic links that lead round in a loop, left as they are
    STORE_REASON_FOLDER_LOCKED,   // the folder cannot be written by this user (where: the folder)
    STORE_REASON_WRITE_FAILED,    // tried, and the system refused
};

struct store_problem_t {
    store_what_t what = STORE_SETTINGS;
    store_reason_t reason = STORE_REASON_NONE;
    mstring_dyn_t where;  // as the system has it
    // A write that failed (STORE_REASON_WRITE_FAILED): the system's error number (0:
    // none given) and the file it failed on, when not where itself (its temporary
    // file), as the system has it.
    int error = 0;
    mstring_dyn_t failed_file;
};

// The reason of a store check (NONE when the file can be stored).
store_reason_t store_reason_of(const store_check_t &check);
// check_store of a path of the virtual tree as a problem of what (reason NONE: none).
store_problem_t check_store_of(store_what_t what, const char *path);
// The same for a file of the system (the settings store's file).
store_problem_t check_system_store_of(store_what_t what, const char *system_path);

// The store of the file at path (virtual tree) that has just failed, as a problem of
// what: STORE_REASON_WRITE_FAILED with the system's error (last_write_failure).
store_problem_t write_failure_of(store_what_t what, const char *path);
// The write was refused because another program kept the folder's lock past the wait
// (a second game, the launcher, each in the middle of its own store): what it did not
// write is kept and stored at the next chance, which comes once that program is done.
bool store_refused_by_lock(const store_problem_t &problem);

// What becomes of what a store did not write, as the log says it.
enum store_told_t : uint32_t {
    STORE_TOLD_LASTING = 0,  // found so while the game goes on: not kept, or kept only until the game ends
    STORE_TOLD_AGAIN,        // tried again while the game runs (for a lock: once the other program is done)
    STORE_TOLD_LOST,         // the program's end: nothing comes after it, what is not stored is lost now
    STORE_TOLD_RECORDS,      // the program's end, nothing of the player's in it: the settings' store says so itself
};
// "[game] The high scores cannot be stored: /x/scores.unit is read-only - new high
// scores are kept only until the game ends." A store tried again says when instead:
// "... - the game tries again when the options close or at the end", or for one
// another program's lock refused "... - they are stored once the other program is
// done."; the end's says what is lost: "... - the new high scores are lost."
void log_store_problem(const store_problem_t &problem, store_told_t told = STORE_TOLD_LASTING);
// The reason as the log says it, in the game's own words: "/x/scores.unit is
// read-only", "/x/config.cfg could not be written (another program kept the lock of
// /x while it wrote there)".
void store_log_reason(const store_problem_t &problem, mstring_t &out);
// The reason in the player's language, markup with the name escaped: "The game cannot
// write in the folder X", "X is read-only", "X could not be written: the disk is
// full", ...
void store_reason_text(const store_problem_t &problem, mstring_t &out);
// Another program keeps the lock of the folder a store of path (virtual tree) writes
// in now, asked without waiting (and let go at once when it is free): true, with the
// problem a store of what would meet (store_refused_by_lock). False when the lock is
// free, or the file has no folder of the system.
bool lock_held_elsewhere(store_what_t what, const char *path, store_problem_t &problem);
// Who keeps a store out that another program's lock refused (store_refused_by_lock),
// in the player's language, markup with the name escaped: "another program is writing
// in the folder X".
void lock_holder_text(const store_problem_t &problem, mstring_t &out);
// The main menu's sentences, markup: one for each reason and place, saying all that is
// not kept for it ("The game cannot write in the folder X: changes to your settings
// are not kept, new high scores are kept only until the game ends and a hunt you quit
// cannot be continued.").
void store_notice_text(const store_problem_t *problems, uint32_t count, mstring_t &out);

}  // namespace quarn
