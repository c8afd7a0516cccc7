#pragma once
// score_u: the score record of one player (points, the round reached, the shot
// counters and the two currencies that carry over between rounds). score_table_u: the
// local high-score table, best first, kept in "/home/scores.unit".
//
// Records are copied by clone: the game data's running and checkpoint records, the
// party players' records, the savegame's copy and a table entry never share a unit.
#include <cstdint>

#include "outside/qrnshared/score_cipher.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/units/unit_class.h"

namespace quarn {

class score_u : public unit_base_t {
    QRN_UNIT_CLASS(score_u, unit_base_t);

public:
    // Adds a round's record into this one: score, shots, hits, kills and valid kills
    // are summed (each stops at the largest value rather than wrapping), round becomes
    // the larger of the two; fever points, continue coins and the name stay.
    void add(const score_u &round_record);

    // The text for the online score page: "name,score,round" with its terminating
    // zero, enciphered with the score-upload key and written as two letters a byte
    // ("a" + low four bits, then "a" + high four bits). The name is player_name when
    // the one given is empty (or null). False, with out empty and the reason logged,
    // when the cipher fails: callers then open no link.
    bool make_submit_token(const char *name, mstring_t &out) const;
    // Every stored value equal (the name byte for byte): the same entry, as another
    // program's copy of a table holds it.
    bool same_record(const score_u &other) const;
    // Every stored value but the name equal: the same game's entry, named since.
    bool same_but_name(const score_u &other) const;

    mstring_dyn_t player_name;     // may hold markup and localisation keys
    uint32_t fever_points = 0;     // toward the fever bonus (level = points × 0.2)
    uint32_t continue_coins = 3;   // retries of a lost round left
    uint32_t score = 0;
    uint32_t round = 1;            // the round reached
    uint32_t shots = 0;
    uint32_t hits = 0;             // shots that hit an animal
    uint32_t kills = 0;            // legal or not
    uint32_t valid_kills = 0;      // counted against the kill limit

    // In memory only, never stored or cloned: the entry entered a table that has not
    // been stored since (the high scores mark it).
    bool not_stored = false;
};

class score_table_u : public unit_base_t {
    QRN_UNIT_CLASS(score_table_u, unit_base_t);

public:
    static constexpr int32_t NO_PLACE = -1;

    // Every entry must be a score record: a table with an empty entry or one of
    // another class fails its load (logged), as no screen could show it.
    bool _call_post_load() override;

    uint32_t get_count() const { return scores.get_count(); }
    // The entry at index, or null past the end.
    score_u *get_entry(uint32_t index) const;

    // Where a finished game of that score enters the table: the index of the first
    // entry whose score is strictly lower (an equal score keeps its place ahead), or
    // NO_PLACE when none is lower (an empty table gives none).
    int32_t find_place(uint32_t score) const;
    // Enters a clone of the record at its place, later entries moving down, and cuts
    // the table back to its length, so the last entry drops out. The place taken, or
    // NO_PLACE (table unchanged) when the record earns none or cannot be copied.
    int32_t insert(score_u &record);

    // This table, as found on the disk, takes what another copy of it (mine) changed
    // since both were base: entries of base that mine no longer holds leave, and those
    // mine holds that base did not enter. An entry mine changed (a name given: every
    // other value the same as one that left) takes the place of the one it was, so
    // that equal scores keep the order they were first stored in; a new one (a new high
    // score) enters by its score, after the equal ones. The table is then cut to mine's
    // length. Entries are matched by every value, each once. Entries taken from mine
    // are clones that keep its mark. place, when given, names an entry of mine (its
    // index) and gets where that entry stands in the merged table, NO_PLACE when it
    // left it: equal records (two games' entries under one name) are told apart. False
    // without memory: the table is then not whole.
    bool merge(const score_table_u &mine, const array_dyn_t<owner_ptr_t<unit_base_t>> &base,
               int32_t *place = nullptr);

    array_dyn_t<owner_ptr_t<unit_base_t>> scores;  // score_u entries, best first
};

// a + b, stopping at the largest value rather than wrapping: the counters and scores
// of the records, the hunt and the HUD.
uint32_t score_add_capped(uint32_t a, uint64_t b);

// Two letters a byte, low four bits first ("a" + nibble), as the submit token writes
// its bytes: 0x3C gives "md".
void score_token_letters(mstring_t &out, const uint8_t *bytes, uint32_t size);

// The cipher the submit token uses; tests put a failing one in its place. Null
// restores the shared layer's.
struct score_cipher_ops_t {
    cipher_key_t *(*key_gen)(uint32_t key_number);
    cipher_buffer_t *(*encipher)(const void *data, uint32_t size, const cipher_key_t *key);
    void (*key_free)(cipher_key_t *key);
    void (*buffer_free)(cipher_buffer_t *buffer);
};
void score_set_cipher_ops(const score_cipher_ops_t *ops);

}  // namespace quarn
