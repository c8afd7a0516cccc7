#include "game/session/score.h"

#include "qrncore/system/messages.h"

namespace quarn {

QRN_UNIT_DEFINE(score_u, "score",
                QRN_ATTR(player_name, UNIT_ATTR_STRING, "player_name"),
                QRN_ATTR(fever_points, UNIT_ATTR_UINT32, "fever_points"),
                QRN_ATTR(continue_coins, UNIT_ATTR_UINT32, "continue_coins"),
                QRN_ATTR(score, UNIT_ATTR_UINT32, "score"),
                QRN_ATTR(round, UNIT_ATTR_UINT32, "round"),
                QRN_ATTR(shots, UNIT_ATTR_UINT32, "shots"),
                QRN_ATTR(hits, UNIT_ATTR_UINT32, "hits"),
                QRN_ATTR(kills, UNIT_ATTR_UINT32, "kills"),
                QRN_ATTR(valid_kills, UNIT_ATTR_UINT32, "valid_kills"));

QRN_UNIT_DEFINE(score_table_u, "score_table", QRN_ATTR(scores, UNIT_ATTR_OWNER_ARRAY, "scores"));

namespace {

constexpr score_cipher_ops_t shared_layer_cipher = {&cipher_key_gen, &cipher_buf, &cipher_key_free, &cipher_buf_free};
constinit const score_cipher_ops_t *cipher_ops = &shared_layer_cipher;

}  // namespace

uint32_t score_add_capped(uint32_t a, uint64_t b) {
    const uint64_t sum = uint64_t(a) + b;
    return sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
}

void score_set_cipher_ops(const score_cipher_ops_t *ops) { cipher_ops = ops ? ops : &shared_layer_cipher; }

void score_u::add(const score_u &round_record) {
    score = score_add_capped(score, round_record.score);
    shots = score_add_capped(shots, round_record.shots);
    hits = score_add_capped(hits, round_record.hits);
    kills = score_add_capped(kills, round_record.kills);
    valid_kills = score_add_capped(valid_kills, round_record.valid_kills);
    if (round_record.round > round) round = round_record.round;
}

void score_token_letters(mstring_t &out, const uint8_t *bytes, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        out.append(char('a' + (bytes[i] & 0x0F)));
        out.append(char('a' + (bytes[i] >> 4)));
    }
}

bool score_u::make_submit_token(const char *name, mstring_t &out) const {
    out.copy(string::EMPTY);
    mstring_dyn_t text;
    if (!text.printf("%s,%u,%u", name && *name ? name : player_name.c_str(), score, round)) {
        error("[game] The score token cannot be made: no memory for its text.");
        return false;
    }
    cipher_key_t *key = cipher_ops->key_gen(CIPHER_KEY_SCORE_UPLOAD);
    if (!key) {
        error("[game] The score token cannot be made: the cipher gave no key.");
        return false;
    }
    // The terminating zero is enciphered with the text.
    cipher_buffer_t *bytes = cipher_ops->encipher(text.c_str(), text.length() + 1, key);
    cipher_ops->key_free(key);
    if (!bytes) {
        error("[game] The score token cannot be made: the text could not be enciphered.");
        return false;
    }
    const bool fits = out.request_capacity(bytes->size * 2 + 1);
    if (fits) score_token_letters(out, bytes->data, bytes->size);
    cipher_ops->buffer_free(bytes);
    if (!fits) {
        out.copy(string::EMPTY);
        error("[game] The score token cannot be made: no memory for its letters.");
    }
    return fits;
}

bool score_u::same_record(const score_u &o) const { return player_name == o.player_name.c_str() && same_but_name(o); }

bool score_u::same_but_name(const score_u &o) const {
    return fever_points == o.fever_points && continue_coins == o.continue_coins && score == o.score &&
           round == o.round && shots == o.shots && hits == o.hits && kills == o.kills && valid_kills == o.valid_kills;
}

namespace {

using entries_t = array_dyn_t<owner_ptr_t<unit_base_t>>;

// Of the entries of the list equal to the record and not used yet, the one nearest to
// index near (the earlier of two as near), now used when use is set; -1 when there is
// none. Equal records are told apart by where they stand: an entry keeps its place
// when another game names its own.
int32_t nearest_entry(const entries_t &list, array_dyn_t<uint8_t> &used, const score_u &record, uint32_t near,
                      bool use) {
    int32_t found = -1;
    uint32_t distance = UINT32_MAX;
    for (uint32_t i = 0; i < list.get_count(); ++i) {
        const score_u *entry = unit_cast<score_u>(list[i].get());
        if (used[i] || !entry || !entry->same_record(record)) continue;
        const uint32_t d = i > near ? i - near : near - i;
        if (d >= distance) continue;
        distance = d;
        found = int32_t(i);
    }
    if (found >= 0 && use) used[uint32_t(found)] = 1;
    return found;
}

bool cleared_flags(array_dyn_t<uint8_t> &flags, uint32_t count) {
    if (!flags.set_size(count)) return false;
    for (uint32_t i = 0; i < count; ++i) flags[i] = 0;
    return true;
}

}  // namespace

bool score_table_u::merge(const score_table_u &mine, const entries_t &base, int32_t *place) {
    const uint32_t mine_count = mine.get_count(), theirs_count = scores.get_count();
    array_dyn_t<uint8_t> in_base, new_in_mine, gone;
    if (!cleared_flags(in_base, base.get_count()) || !cleared_flags(new_in_mine, mine_count) ||
        !cleared_flags(gone, theirs_count))
        return false;
    // The entry followed (place): the unit that stands for it in the merged table.
    const int32_t followed = place ? *place : -1;
    int32_t followed_base = -1;
    const unit_base_t *follows = nullptr;
    // What mine added: its entries that base does not hold.
    for (uint32_t i = 0; i < mine_count; ++i) {
        const score_u *entry = mine.get_entry(i);
        if (!entry) continue;
        const int32_t in = nearest_entry(base, in_base, *entry, i, true);
        new_in_mine[i] = in < 0;
        if (int32_t(i) == followed) followed_base = in;
    }
    // What mine took away: base's entries left unmatched, taken out of this table (of
    // equal entries the one nearest to where it stood in base). One that mine holds
    // changed takes its place there: the entry of mine paired with it (by every value
    // but the name) stands where it stood.
    array_dyn_t<int32_t> in_place_of;  // for each entry of this table, the entry of mine that replaces it
    array_dyn_t<uint8_t> paired;
    if (!in_place_of.set_size(theirs_count) || !cleared_flags(paired, mine_count)) return false;
    for (uint32_t i = 0; i < theirs_count; ++i) in_place_of[i] = -1;
    for (uint32_t i = 0; i < base.get_count(); ++i) {
        const score_u *entry = unit_cast<score_u>(base[i].get());
        if (!entry || in_base[i]) continue;
        const int32_t at = nearest_entry(scores, gone, *entry, i, true);
        if (at < 0) continue;
        for (uint32_t m = 0; m < mine_count; ++m) {
            if (!new_in_mine[m] || paired[m] || !mine.get_entry(m)->same_but_name(*entry)) continue;
            paired[m] = 1;
            in_place_of[uint32_t(at)] = int32_t(m);
            break;
        }
    }
    const auto copy_of = [&](uint32_t m, owner_ptr_t<unit_base_t> &copy) {
        score_u *entry = mine.get_entry(m);
        copy = entry->clone();
        score_u *copied = unit_cast<score_u>(copy.get());
        if (copied) copied->not_stored = entry->not_stored;
        if (int32_t(m) == followed) follows = copied;
        return copied != nullptr;
    };
    // An entry mine kept is this table's equal one nearest to its place in base.
    if (followed_base >= 0) {
        const int32_t at = nearest_entry(scores, gone, *unit_cast<score_u>(base[uint32_t(followed_base)].get()),
                                         uint32_t(followed_base), false);
        if (at >= 0) follows = scores[uint32_t(at)].get();
    }
    entries_t merged;
    for (uint32_t i = 0; i < theirs_count; ++i) {
        if (!gone[i]) {
            if (!merged.append(std::move(scores[i]))) return false;
            continue;
        }
        owner_ptr_t<unit_base_t> copy;
        if (in_place_of[i] >= 0 && (!copy_of(uint32_t(in_place_of[i]), copy) || !merged.append(std::move(copy))))
            return false;
    }
    for (uint32_t i = 0; i < mine_count; ++i) {
        const score_u *entry = mine.get_entry(i);
        if (!entry || !new_in_mine[i] || paired[i]) continue;
        owner_ptr_t<unit_base_t> copy;
        if (!copy_of(i, copy)) return false;
        // After the entries of an equal score, as a new high score enters.
        uint32_t at = 0;
        while (at < merged.get_count() && unit_cast<score_u>(merged[at].get())->score >= entry->score) ++at;
        if (at < merged.get_count() ? !merged.insert(at, std::move(copy)) : !merged.append(std::move(copy)))
            return false;
    }
    while (merged.get_count() > mine_count) merged.remove(merged.get_count() - 1);
    scores = std::move(merged);
    if (place) {
        *place = NO_PLACE;
        for (uint32_t i = 0; follows && i < scores.get_count(); ++i)
            if (scores[i].get() == follows) *place = int32_t(i);
    }
    return true;
}

score_u *score_table_u::get_entry(uint32_t index) const {
    return index < scores.get_count() ? unit_cast<score_u>(scores[index].get()) : nullptr;
}

bool score_table_u::_call_post_load() {
    if (!unit_base_t::_call_post_load()) return false;
    for (uint32_t i = 0; i < scores.get_count(); ++i) {
        if (get_entry(i)) continue;
        error("[game] Entry %u of the high-score table is no score record.", i);
        return false;
    }
    return true;
}

int32_t score_table_u::find_place(uint32_t new_score) const {
    for (uint32_t i = 0; i < scores.get_count(); ++i) {
        const score_u *entry = get_entry(i);
        if (entry && entry->score < new_score) return int32_t(i);
    }
    return NO_PLACE;
}

int32_t score_table_u::insert(score_u &record) {
    const int32_t place = find_place(record.score);
    if (place == NO_PLACE) return NO_PLACE;
    owner_ptr_t<unit_base_t> copy(record.clone());
    if (!copy) {
        error("[game] The score could not be copied into the high-score table.");
        return NO_PLACE;
    }
    // The last entry leaves first, so the table never grows (and so the insert below
    // cannot fail for want of room).
    scores.remove(scores.get_count() - 1);
    if (uint32_t(place) < scores.get_count()) scores.insert(uint32_t(place), std::move(copy));
    else scores.append(std::move(copy));
    return place;
}

}  // namespace quarn
