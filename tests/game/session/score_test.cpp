// Score records and the high-score table: adding a round's record, where a finished
// game enters the table, the shipped defaults, and the token for the online page.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/session/session_fixture.h"
#include "game/unit_tree_file.h"
#include "outside/qrnshared/score_cipher.h"

namespace quarn::test {
namespace {

// The helpers go both ways between plain numbers and game objects: record and table_of build score
// units, scores_of and decipher turn results back into values that can be compared. The units must
// be gone when a test body ends, because TearDown compares the count of live units with the one
// SetUp took. TearDown also puts the cipher functions back, so a test may replace them and leave
// them so.
class score : public session_fixture_t {
protected:
    owner_ptr_ret_t<score_u> record(uint32_t points, const char *name = "") {
        owner_ptr_ret_t<score_u> r = score_u::create();
        r->score = points;
        r->player_name = name;
        return r;
    }
    // A table of these scores, best first.
    owner_ptr_ret_t<score_table_u> table_of(std::initializer_list<uint32_t> points) {
        // Nothing is sorted here: the entries stand in the order of the list, so the caller has to
        // give the scores in descending order.
        owner_ptr_ret_t<score_table_u> t = score_table_u::create();
        for (uint32_t p : points) EXPECT_TRUE(t->scores.append(owner_ptr_t<unit_base_t>(record(p))));
        return t;
    }
    static std::vector<uint32_t> scores_of(const score_table_u &t) {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < t.get_count(); ++i) v.push_back(t.get_entry(i)->score);
        return v;
    }
    // The token's letters back to bytes, deciphered.
    static std::string decipher(const std::string &token) {
        std::string bytes;
        // The low half of a byte comes first: "md" gives 12 | 3 << 4, which is 0x3C. The test i +
        // 1 < size keeps the second read inside the text and also holds for an empty token, where
        // size - 1 would wrap.
        for (size_t i = 0; i + 1 < token.size(); i += 2)
            bytes += char((token[i] - 'a') | (token[i + 1] - 'a') << 4);
        cipher_key_t *key = cipher_key_gen(CIPHER_KEY_SCORE_UPLOAD);
        cipher_buffer_t *plain = decipher_buf(bytes.data(), uint32_t(bytes.size()), key);
        // The size is passed because the deciphered text ends in a zero that belongs to the
        // result. The string is a copy, so the buffer can be freed before returning.
        std::string text(reinterpret_cast<char *>(plain->data), plain->size);
        cipher_buf_free(plain);
        cipher_key_free(key);
        return text;
    }
};

// The running record is the target and the round's record is only read. Score, shots, hits, kills
// and valid_kills are summed, round becomes the larger of the two, and fever_points,
// continue_coins and the name stay as the running record had them.
TEST_F(score, a_round_record_adds_its_counters_and_keeps_the_higher_round) {
    owner_ptr_t<score_u> running(record(1000, "Red Fox"));
    running->round = 5;
    running->shots = 10, running->hits = 6, running->kills = 4, running->valid_kills = 3;
    running->fever_points = 7, running->continue_coins = 2;
    owner_ptr_t<score_u> round(record(250, "someone else"));
    round->round = 4;
    round->shots = 3, round->hits = 2, round->kills = 2, round->valid_kills = 1;
    // The 9 differs from the running record's 7 so that a sum (16), a copy or a maximum (both 9)
    // would all be noticed.
    round->fever_points = 9, round->continue_coins = 0;

    running->add(*round);
    EXPECT_EQ(running->round, 5u);
    EXPECT_EQ(running->score, 1250u);
    EXPECT_EQ(running->shots, 13u);
    EXPECT_EQ(running->hits, 8u);
    EXPECT_EQ(running->kills, 6u);
    EXPECT_EQ(running->valid_kills, 4u);
    EXPECT_EQ(running->fever_points, 7u);
    EXPECT_EQ(running->continue_coins, 2u);
    EXPECT_STREQ(running->player_name.c_str(), "Red Fox");

    round->round = 6;
    round->score = UINT32_MAX;  // a sum past the largest value stops there
    // Score is 1250 by now, so plain 32-bit addition would wrap round to 1249. The round number 6
    // is now the higher one and replaces the 5.
    running->add(*round);
    EXPECT_EQ(running->round, 6u);
    EXPECT_EQ(running->score, UINT32_MAX);
}

// Another copy of the table (another game's, found on the disk) takes what this one
// changed since both were the base: its entries that left go, new ones enter after the
// equal scores, also at the end, one named since takes the place of the entry it was
// (before another game's equal score stored meanwhile), and the table is cut to this
// one's length. Entries are matched by their values, each once, so two equal records
// are two entries; an entry followed through the merge is found where it went.
TEST_F(score, a_table_found_on_the_disk_takes_what_this_one_changed_since_the_base) {
    // In the first case "c" left and "me" entered here. In the other table "me" goes behind "you",
    // which has the same 30, so it lands at index 2; "b" is then a fourth entry and is cut. In the
    // last case "b" is followed, but the other table no longer has it and nothing here puts it
    // back, so the answer is NO_PLACE.
    struct case_t {
        const char *what;
        std::vector<std::pair<uint32_t, const char *>> base, mine, theirs, after;
        int32_t followed;  // where mine's second entry stands after the merge
    } cases[] = {
        {"both entered a score", {{50, "a"}, {20, "b"}, {10, "c"}}, {{50, "a"}, {30, "me"}, {20, "b"}},
         {{50, "a"}, {30, "you"}, {20, "b"}}, {{50, "a"}, {30, "you"}, {30, "me"}}, 2},
        {"a name given since", {{50, "a"}, {30, "Hunter"}, {20, "b"}}, {{50, "a"}, {30, "Bo"}, {20, "b"}},
         {{50, "a"}, {30, "Hunter"}, {25, "x"}}, {{50, "a"}, {30, "Bo"}, {25, "x"}}, 1},
        {"a name given to the later of two equal entries",
         {{50, "a"}, {30, "Hunter"}, {30, "Hunter"}}, {{50, "a"}, {30, "Hunter"}, {30, "Ann"}},
         {{50, "a"}, {30, "Hunter"}, {30, "Hunter"}}, {{50, "a"}, {30, "Hunter"}, {30, "Ann"}}, 1},
        {"a name given to an entry before another game's equal one",
         {{50, "a"}, {30, "Hunter"}, {20, "b"}}, {{50, "a"}, {30, "Ann"}, {20, "b"}},
         {{50, "a"}, {30, "Hunter"}, {30, "Bo"}}, {{50, "a"}, {30, "Ann"}, {30, "Bo"}}, 1},
        {"nothing changed here", {{50, "a"}, {20, "b"}}, {{50, "a"}, {20, "b"}}, {{60, "n"}, {50, "a"}},
         {{60, "n"}, {50, "a"}}, score_table_u::NO_PLACE},
    };
    // Like table_of but with names, since the merge tells entries apart by name as well as by
    // score. The lambda captures this because record is a member of the fixture.
    const auto make = [this](const std::vector<std::pair<uint32_t, const char *>> &entries) {
        owner_ptr_ret_t<score_table_u> t = score_table_u::create();
        for (const auto &[points, name] : entries) EXPECT_TRUE(t->scores.append(owner_ptr_t<unit_base_t>(record(points, name))));
        return t;
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        // Three tables are built from separate records, so no entry is shared between them and a
        // match can come only from equal values, not from equal pointers.
        owner_ptr_t<score_table_u> base(make(c.base)), mine(make(c.mine)), theirs(make(c.theirs));
        mine->get_entry(1)->not_stored = true;
        // The index goes in as a place in mine and comes out as a place in theirs, the table that
        // merge changes.
        int32_t followed = 1;
        ASSERT_TRUE(theirs->merge(*mine, base->scores, &followed));
        // Names are held as std::string on both sides, because pairs of const char pointers would
        // compare addresses instead of text.
        std::vector<std::pair<uint32_t, std::string>> after;
        for (uint32_t i = 0; i < theirs->get_count(); ++i)
            after.emplace_back(theirs->get_entry(i)->score, theirs->get_entry(i)->player_name.c_str());
        std::vector<std::pair<uint32_t, std::string>> expected;
        for (const auto &[points, name] : c.after) expected.emplace_back(points, name);
        EXPECT_EQ(after, expected);
        EXPECT_EQ(followed, c.followed);
        // A followed entry that dropped out has a negative place, which must not be turned into an
        // unsigned index.
        if (followed >= 0) {
            EXPECT_TRUE(theirs->get_entry(uint32_t(followed))->same_record(*mine->get_entry(1)));
            // The mark set on mine's second entry is expected in the merged table only if that
            // entry differs from the base's second one. With "Bo" in place of "Hunter" it is
            // carried over; with the unchanged "Hunter" of the two equal entries, the merged
            // table's entry stays unmarked.
            EXPECT_EQ(theirs->get_entry(uint32_t(followed))->not_stored,
                      !mine->get_entry(1)->same_record(*base->get_entry(1)))
                << "a new entry keeps its mark";
        }
    }
}

TEST_F(score, a_finished_game_enters_before_the_first_lower_entry_and_the_last_entry_drops) {
    // Copies of an initializer_list share one array, so this variable has to live as long as the
    // cases that use it.
    const std::initializer_list<uint32_t> defaults = {40000, 35000, 30000, 25000, 22000, 20000, 18000, 16000,
                                                      14000, 12000, 10000, 8000,  5000,  3000,  1000};
    // The place is the index of the first entry with a lower score. For 22000 that is index 5, as
    // index 4 holds 22000 itself; for 1001 it is index 14, as 1000 is the first lower one. If no
    // entry is lower, as with 1000 or an empty table, the place is -1. The table never grows: an
    // entry that goes in pushes the last one out.
    struct case_t {
        const char *what;
        std::initializer_list<uint32_t> table;
        uint32_t score;
        int32_t place;
        std::vector<uint32_t> after;
    } cases[] = {
        {"equal to the 15th gets no place", defaults, 1000, -1,
         {40000, 35000, 30000, 25000, 22000, 20000, 18000, 16000, 14000, 12000, 10000, 8000, 5000, 3000, 1000}},
        {"one point more replaces the 15th", defaults, 1001, 14,
         {40000, 35000, 30000, 25000, 22000, 20000, 18000, 16000, 14000, 12000, 10000, 8000, 5000, 3000, 1001}},
        {"beating the first becomes entry 1", defaults, 50000, 0,
         {50000, 40000, 35000, 30000, 25000, 22000, 20000, 18000, 16000, 14000, 12000, 10000, 8000, 5000, 3000}},
        {"equal to an entry goes after it", defaults, 22000, 5,
         {40000, 35000, 30000, 25000, 22000, 22000, 20000, 18000, 16000, 14000, 12000, 10000, 8000, 5000, 3000}},
        {"equal scores filling the table leave no place", {500, 500, 500}, 500, -1, {500, 500, 500}},
        {"an empty table gets no place", {}, 99999, -1, {}},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        owner_ptr_t<score_table_u> table(table_of(c.table));
        owner_ptr_t<score_u> game(record(c.score, "Red Fox"));
        // The place has to be asked for before inserting: once 50000 stands at index 0, the first
        // lower entry is at index 1.
        EXPECT_EQ(table->find_place(c.score), c.place);
        EXPECT_EQ(table->insert(*game), c.place);
        // This also covers the refused scores, which must leave the table exactly as it was.
        EXPECT_EQ(scores_of(*table), c.after);
        if (c.place >= 0) {
            score_u *entry = table->get_entry(uint32_t(c.place));
            EXPECT_NE(entry, game.get()) << "the table keeps a copy";
            EXPECT_STREQ(entry->player_name.c_str(), "Red Fox");
        }
    }
}

TEST_F(score, the_shipped_table_holds_fifteen_named_entries_best_first) {
    // The file comes from the builtin script folder that SetUp mounts at "/script", so this test
    // fails when the shipped data changes, not only when the loader does.
    owner_ptr_t<score_table_u> table(load_unit_tree<score_table_u>("/script/scores.unit"));
    ASSERT_TRUE(table);
    EXPECT_EQ(scores_of(*table), (std::vector<uint32_t>{40000, 35000, 30000, 25000, 22000, 20000, 18000, 16000, 14000,
                                                        12000, 10000, 8000, 5000, 3000, 1000}));
    for (uint32_t i = 0; i < 15; ++i) {
        const score_u *e = table->get_entry(i);
        EXPECT_EQ(e->round, 0u);
        // Three neighbouring entries share a rating text: indexes 0 to 2 give 1, index 7 gives 7 /
        // 3 + 1 = 3, and 12 to 14 give 5.
        EXPECT_EQ(e->player_name, ("<color value=@@rgb_ibtn@@>@@hs_rating_" + std::to_string(i / 3 + 1) + "@@").c_str());
    }
}

TEST_F(score, a_table_whose_entries_are_not_all_score_records_does_not_load) {
    // Two ways for an entry to be wrong: an empty slot, and a unit of another class, since
    // ".other" is itself a score_table.
    for (const char *entry : {"null", ".other"}) {
        SCOPED_TRACE(entry);
        // Entry 0 is a proper record, so the load has to look past the first entry to fail, and
        // the message counts from zero.
        use_defaults(std::string("RozErere\n{\nscore_table : .t { scores: 2 scores[0]: .a scores[1]: ") + entry +
                     " }\nscore : .a { score: 5 }\nscore_table : .other { }\n}\n");
        EXPECT_FALSE(load_unit_tree<score_table_u>("/script/scores.unit"));
        EXPECT_TRUE(log.contains("[game] Entry 1 of the high-score table is no score record."));
        // Without this the second pass could be satisfied by the message of the first.
        log.clear();
    }
}

TEST_F(score, the_token_is_the_enciphered_text_with_its_zero_two_letters_a_byte) {
    mstring_dyn_t letters;
    const uint8_t bytes[] = {0x3C, 0x00, 0xFF, 0xA5};
    // The length is given because a zero byte is data here and must not end the input. Each byte
    // gives its low half first, with 'a' for 0 and 'p' for 15: 0x3C becomes "md" and 0xA5 becomes
    // "fk".
    score_token_letters(letters, bytes, 4);
    EXPECT_STREQ(letters.c_str(), "mdaappfk");

    owner_ptr_t<score_u> r(record(12345, "<color value=x>Stored"));
    r->round = 7;
    mstring_dyn_t token;
    ASSERT_TRUE(r->make_submit_token("Red Fox", token));
    // The text has 15 characters and its ending zero, and enciphering keeps the length, so 16
    // bytes give 32 letters.
    EXPECT_EQ(token.length(), 2u * sizeof "Red Fox,12345,7");
    EXPECT_EQ(decipher(token.c_str()), std::string("Red Fox,12345,7", sizeof "Red Fox,12345,7"));

    // An empty name takes the record's own.
    ASSERT_TRUE(r->make_submit_token("", token));
    // The token variable still held the previous token, so this also shows that the new one
    // replaces it and is not appended.
    EXPECT_EQ(decipher(token.c_str()), std::string("<color value=x>Stored,12345,7", sizeof "<color value=x>Stored,12345,7"));
    ASSERT_TRUE(r->make_submit_token(nullptr, token));
    // A null name works like an empty one. The 21 characters are the length of the stored name
    // with its colour tag, which is passed on unchanged.
    EXPECT_EQ(decipher(token.c_str()).substr(0, 21), "<color value=x>Stored");
}

TEST_F(score, a_failing_cipher_gives_an_empty_token_and_says_why) {
    // Only the key function is replaced; the other three are the real ones. The tables are static
    // because they stay set after the body returns, until TearDown sets null.
    static const score_cipher_ops_t no_key = {[](uint32_t) -> cipher_key_t * { return nullptr; }, &cipher_buf,
                                              &cipher_key_free, &cipher_buf_free};
    // It is static because a lambda can become a plain function pointer only if it captures
    // nothing.
    static int keys_freed = 0;
    // The key is a real one and only the enciphering fails. The replaced free function counts and
    // then passes the key on, so that it is still released.
    static const score_cipher_ops_t no_buffer = {
        &cipher_key_gen, [](const void *, uint32_t, const cipher_key_t *) -> cipher_buffer_t * { return nullptr; },
        [](cipher_key_t *k) {
            ++keys_freed;
            cipher_key_free(k);
        },
        &cipher_buf_free};
    owner_ptr_t<score_u> r(record(10, "Red Fox"));
    mstring_dyn_t token("left over");

    score_set_cipher_ops(&no_key);
    EXPECT_FALSE(r->make_submit_token("x", token));
    EXPECT_TRUE(token.is_empty());
    EXPECT_TRUE(log.contains("[game] The score token cannot be made: the cipher gave no key."));

    score_set_cipher_ops(&no_buffer);
    // The first failure emptied the token, so it is filled again to show that this failure path
    // empties it too.
    token = "left over";
    EXPECT_FALSE(r->make_submit_token("x", token));
    EXPECT_TRUE(token.is_empty());
    EXPECT_EQ(keys_freed, 1) << "the key goes back even when enciphering fails";
    EXPECT_TRUE(log.contains("[game] The score token cannot be made: the text could not be enciphered."));
}

TEST_F(score, the_cipher_turns_back_only_with_its_key_and_refuses_what_it_cannot_take) {
    const char text[] = "Red Fox,40000,15";
    cipher_key_t *key = cipher_key_gen(CIPHER_KEY_SCORE_UPLOAD);
    cipher_key_t *other = cipher_key_gen(2);
    ASSERT_TRUE(key && other);
    cipher_buffer_t *sealed = cipher_buf(text, sizeof text, key);
    ASSERT_NE(sealed, nullptr);
    // The cipher keeps the length, on which the token's length of two letters a byte rests.
    EXPECT_EQ(sealed->size, sizeof text);
    EXPECT_NE(std::string(reinterpret_cast<char *>(sealed->data), sealed->size), std::string(text, sizeof text));
    // A wrong key is not reported by a null result: a buffer comes back and only its bytes differ
    // from the text.
    cipher_buffer_t *wrong = decipher_buf(sealed->data, sealed->size, other);
    cipher_buffer_t *right = decipher_buf(sealed->data, sealed->size, key);
    EXPECT_NE(std::string(reinterpret_cast<char *>(wrong->data), wrong->size), std::string(text, sizeof text));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(right->data), right->size), std::string(text, sizeof text));
    // The sealed buffer is the input of both decipher calls, so it can be freed only after them.
    for (cipher_buffer_t *b : {sealed, wrong, right}) cipher_buf_free(b);

    // Both numbers lie outside the range of keys and give null instead of a key.
    EXPECT_EQ(cipher_key_gen(0), nullptr);
    EXPECT_EQ(cipher_key_gen(256), nullptr);
    EXPECT_EQ(cipher_buf(text, 0, key), nullptr);
    EXPECT_EQ(cipher_buf(nullptr, 4, key), nullptr);
    EXPECT_EQ(cipher_buf(text, sizeof text, nullptr), nullptr);
    // The length claims far more than the array holds, so the refusal has to come before any byte
    // is read.
    EXPECT_EQ(cipher_buf(text, CIPHER_MAX_BYTES + 1, key), nullptr);
    EXPECT_TRUE(log.contains("[cipher] There is no key number 256."));
    cipher_key_free(key);
    cipher_key_free(other);
    // Both free functions take null and do nothing, so callers can release without checking first.
    cipher_key_free(nullptr);
    cipher_buf_free(nullptr);
}

}  // namespace
}  // namespace quarn::test
