/*
 * Keeps the state of the game being played: the round, the score records, the party and its gift
 * log, and the view settings applied to a camera's frustum. Two records carry the score:
 * running_score changes during play, while checkpoint_score keeps the state at the round's start
 * for retries and saves. In a party each player owns a record too; select_player copies it into
 * those two and store_player copies the running one back. Starting, continuing, retrying and
 * resuming all end in start_round, which issues the console command, so the scores must be in
 * place before it is called.
 */
#include "game/game_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/process/game_process.h"
#include "game/process/viewport.h"
#include "game/session/front_end_session.h"
#include "game/session/savegame.h"
#include "game/session/score.h"
#include "kernel/console/commands.h"
#include "qrncore/strings/string_fixed.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_system.h"

namespace quarn {

namespace {

// The pointer is only stored here and nothing in this namespace deletes it; get_game_data answers
// null until one is set.
constinit game_data_t *session_data = nullptr;

// A new record in the default unit system.
owner_ptr_ret_t<score_u> new_score() { return score_u::create(); }

// A copy of the record; null for none (or when it cannot be made, logged).
owner_ptr_ret_t<score_u> clone_score(score_u *record) {
    if (!record) return {};
    owner_ptr_ret_t<score_u> copy = unit_cast<score_u>(record->clone());
    if (!copy) error("[game] A score record could not be copied.");
    return copy;
}

void show_window(const window_desc_t &row) {
    front_end_session_t *session = get_front_end_session();
    if (session) session->show_window(row);
    else warning("[game] No session shows the window %s/%s.", row.group, row.name);
}

}  // namespace

game_data_t::game_data_t() {
    // Without a default unit system both records stay null, which is why the methods below check
    // them before use.
    if (unit_system_t::get_default()) reset_scores();
}

void game_data_t::apply_view(frustum_t &frustum) const {
    // A scene wider than the 4:3 picture's sees more at its sides and the same height.
    const game_process_t *process = get_game_process();
    const float widening = process ? process->get_scene_widening() : 1.0f;
    frustum.set_fov(widen_fov(view_fov(), widening));
    // The ratio is the inverse of the widening: a scene 1.25 times as wide gets 0.8.
    frustum.set_aspect_ratio(1.0f / widening);
    frustum.set_far_plane(far_plane);
    frustum.set_near_plane(near_plane);
}

float game_data_t::view_fov() const {
    // Written as a negated comparison so that NaN also gives the plain fov; infinity is caught by
    // the second test.
    if (!(sight_zoom > 1.0f) || !std::isfinite(sight_zoom)) return fov;
    constexpr float degrees = std::numbers::pi_v<float> / 180.0f;
    // The size of the picture goes with the tangent of the half angle, so the zoom divides the
    // tangent and not the angle. For fov 60 and zoom 2: tan 30° = 0.577, halved 0.289, whose angle
    // is 16.1°, giving a fov of about 32.2.
    return 2.0f * std::atan(std::tan(fov * 0.5f * degrees) / sight_zoom) / degrees;
}

float game_data_t::camera_zoom_factor(const frustum_t &view) {
    constexpr float degrees = std::numbers::pi_v<float> / 180.0f;
    // Measured against a 60 degree view: fov 60 at ratio 1 gives 1, and fov 32.2 at ratio 1 gives
    // about 2.
    return std::tan(30.0f * degrees) / (std::tan(view.get_fov() * 0.5f * degrees) * view.get_aspect_ratio());
}

// ---- scores ----

void game_data_t::reset_scores() {
    running_score = new_score();
    checkpoint_score = new_score();
}

// Five fever points make a level of 1.0.
float game_data_t::get_fever_level() const { return running_score ? float(running_score->fever_points) * 0.2f : 0.0f; }

void game_data_t::clear_fever() {
    if (running_score) running_score->fever_points = 0;
}

void game_data_t::add_points(uint32_t points) {
    if (!running_score) return;
    running_score->score = score_add_capped(running_score->score, points);
}

uint32_t game_data_t::get_continue_coins() const { return running_score ? running_score->continue_coins : 0; }

// ---- rounds ----

void game_data_t::start_round(uint32_t index) {
    // Set before the command is issued, so that whatever the command runs already finds it.
    round_start_pending = true;
    string_fixed_t<32> line;
    line.printf("init_round %u", index);
    cmd_execute(line.c_str());
}

bool game_data_t::take_round_start_pending() {
    // Reading clears the flag, so one round start is answered with true once.
    const bool pending = round_start_pending;
    round_start_pending = false;
    return pending;
}

void game_data_t::begin_game() {
    game_over = false;
    final_score = FINAL_NOT_ENTERED;
    final_place = score_table_u::NO_PLACE;
}

void game_data_t::round_ended(bool won) {
    if (is_party_mode()) return;
    // A win ends the game after the last round alone; a loss ends it when no continue coin is
    // left. Otherwise the game stays open for next_round or retry_round.
    if (won ? is_last_round() : get_continue_coins() == 0) end_game();
}

void game_data_t::leave_game() { savegame_forget_continued(); }

void game_data_t::start_game(uint32_t round, bool expert_mode) {
    // The game continued before is left for this one: its save goes.
    savegame_forget_continued();
    begin_game();
    round_index = round;
    expert = expert_mode;
    if (is_party_mode()) {
        for (uint32_t i = 0; i < party_players.get_count(); ++i) {
            party_player_t &p = party_players[i];
            // Keeps the last game's rank, against which get_party_player measures the change.
            p.previous_rank = p.rank;
            // Only the name passes into the new record. The party points are left as they are and
            // so add up over several games.
            owner_ptr_t<score_u> fresh(new_score());
            if (fresh && p.score) fresh->player_name = p.score->player_name;
            p.score = std::move(fresh);
        }
        party_round = 1;
        current_turn = 0;
        // A party game that ended at its standings left the flag set: the new game's
        // first round must still rank its players and show them.
        turn_order_ranked = false;
        // Fills the running and checkpoint scores from the first player's fresh record, in place
        // of reset_scores.
        select_player();
        gift_log.clear();
    } else {
        reset_scores();
    }
    start_round(round_index);
}

void game_data_t::next_round() {
    if (!is_party_mode()) {
        if (is_last_round()) {
            show_window(WINDOW_GAME_FINISHED);
            return;
        }
        ++round_index;
        // Taken before the round starts, so a retry or a save goes back to the score the player
        // entered it with.
        checkpoint_score = clone_score(running_score.get());
        start_round(round_index);
        return;
    }

    // Must come before select_player, which overwrites the running score with the next player's.
    store_player();
    const uint32_t count = party_players.get_count();
    // With three players, turns 0 and 1 pass to the next player and turn 2 falls through to the
    // standings.
    if (current_turn + 1 < count) {
        ++current_turn;
        select_player();
        start_round(round_index);
        return;
    }
    // Every player has had the turn: first the standings of the round, then (when the
    // match-round screen goes on) the end of the party game or its next round.
    if (!turn_order_ranked) {
        // The end of a party round takes two calls: this one shows the standings and returns, the
        // next finds the flag set and goes on. That next call stores the same player's score
        // again, since sorting changes the turn order but not current_player.
        sort_turn_order();
        turn_order_ranked = true;
        rank_players(false);
        show_window(WINDOW_DIALOG_MATCHROUND);
        return;
    }
    if (party_round >= 3) {
        // With four players rank 1 earns 3 points and rank 4 none; tied players earn the same.
        // This has to run before rank_players, which replaces the round's ranks by those of the
        // party points.
        for (uint32_t i = 0; i < count; ++i) party_players[i].party_points += int32_t(count) - party_players[i].rank;
        rank_players(true);
        cmd_execute("menu party");
        return;
    }
    turn_order_ranked = false;
    current_turn = 0;
    ++party_round;
    select_player();
    start_round(round_index);
}

bool game_data_t::retry_round() {
    if (!checkpoint_score || checkpoint_score->continue_coins == 0) return false;
    // The coin is taken from the checkpoint before it is copied, so the new running score and any
    // later retry both see it spent: 2 coins become 1 in both. If the copy fails the coin is given
    // back.
    --checkpoint_score->continue_coins;
    owner_ptr_t<score_u> again(clone_score(checkpoint_score.get()));
    if (!again) {
        ++checkpoint_score->continue_coins;
        return false;
    }
    running_score = std::move(again);
    start_round(round_index);
    return true;
}

// ---- savegame ----

bool game_data_t::resume(const savegame_u &save) {
    // Both copies are made before anything is changed, so a failed resume leaves the current game
    // as it was.
    owner_ptr_t<score_u> running(clone_score(save.get_score()));
    owner_ptr_t<score_u> checkpoint(clone_score(running.get()));
    if (!running || !checkpoint) {
        error("[game] The saved game cannot be resumed: its score could not be copied.");
        return false;
    }
    begin_game();
    running_score = std::move(running);
    checkpoint_score = std::move(checkpoint);
    expert = save.expert_mode;
    round_index = save.round_id;
    start_round(round_index);
    return true;
}

owner_ptr_ret_t<savegame_u> game_data_t::make_save() const {
    if (!checkpoint_score) return {};
    // The save takes the checkpoint and not the running score, so points made since the round
    // began are not in it.
    owner_ptr_t<unit_base_t> score(clone_score(checkpoint_score.get()));
    if (!score) return {};
    owner_ptr_ret_t<savegame_u> save = savegame_u::create(checkpoint_score->get_system());
    if (!save) return {};
    save->score = std::move(score);
    save->round_id = round_index;
    save->expert_mode = expert;
    return save;
}

bool game_data_t::save_point(uint32_t &round, uint32_t &points) const {
    if (!checkpoint_score) return false;
    round = round_index;
    points = checkpoint_score->score;
    return true;
}

// ---- party ----

void game_data_t::set_party_players(const char *const names[], uint32_t count) {
    clear_party();
    for (uint32_t i = 0; i < count; ++i) {
        party_player_t p;
        p.score = new_score();
        if (p.score) p.score->player_name = names[i] ? names[i] : "";
        // The player's own index is added to the turn order, so at first the turns follow the
        // order of the names. When either list cannot grow, the whole party is dropped and no
        // half-filled one remains.
        if (!party_players.append(std::move(p)) || !turn_order.append(party_players.get_count() - 1)) {
            error("[game] No memory for the party's players.");
            clear_party();
            return;
        }
    }
}

void game_data_t::clear_party() {
    party_players.clear();
    turn_order.clear();
    gift_log.clear();
}

bool game_data_t::get_party_player(uint32_t index, mstring_t *name, party_standing_t *standing) const {
    if (index >= party_players.get_count()) return false;
    const party_player_t &p = party_players[index];
    if (name) name->copy(p.score ? string(p.score->player_name) : string::EMPTY);
    if (standing) {
        standing->score = p.score ? p.score->score : 0;
        standing->party_points = p.party_points;
        standing->rank = p.rank;
        // Positive for a climb: from rank 3 to rank 1 gives 2.
        standing->rank_change = p.previous_rank - p.rank;
    }
    return true;
}

void game_data_t::select_player() {
    if (current_turn >= turn_order.get_count()) return;
    current_player = turn_order[current_turn];
    if (current_player >= party_players.get_count()) return;
    // Play changes the copy; the player's own record keeps its old score until store_player.
    running_score = clone_score(party_players[current_player].score.get());
    checkpoint_score = clone_score(running_score.get());
}

void game_data_t::store_player() {
    if (current_player >= party_players.get_count()) return;
    owner_ptr_t<score_u> copy(clone_score(running_score.get()));
    // When the copy fails the player keeps the score stored before.
    if (copy) party_players[current_player].score = std::move(copy);
}

void game_data_t::sort_turn_order() {
    auto score_of = [this](uint32_t entry) {
        // An entry without a player or without a record counts as score 0.
        const score_u *s = entry < party_players.get_count() ? party_players[entry].score.get() : nullptr;
        return s ? s->score : 0u;
    };
    uint32_t *first = turn_order.get_data();
    std::stable_sort(first, first + turn_order.get_count(), [&](uint32_t a, uint32_t b) {
        const uint32_t sa = score_of(a), sb = score_of(b);
        // Highest score first, and the lower index first among equals: scores 50, 80, 80 give the
        // order 1, 2, 0.
        return sa != sb ? sa > sb : a < b;
    });
}

void game_data_t::rank_players(bool by_party_points) {
    const uint32_t count = party_players.get_count();
    // The 64-bit type holds both the unsigned scores and the signed party points without loss.
    auto value_of = [&](uint32_t i) -> int64_t {
        const party_player_t &p = party_players[i];
        if (by_party_points) return p.party_points;
        return p.score ? int64_t(p.score->score) : 0;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t own = value_of(i);
        // Distinct values above the player's own: each counted at its first holder.
        int32_t above = 0;
        for (uint32_t j = 0; j < count; ++j) {
            const int64_t v = value_of(j);
            if (v <= own) continue;
            bool seen = false;
            // Looks for an earlier player with the same value, so that tied players above count
            // once: values 80, 80, 50 give ranks 1, 1, 2.
            for (uint32_t k = 0; k < j && !seen; ++k) seen = value_of(k) == v;
            if (!seen) ++above;
        }
        // Writing ranks during the loop is harmless, since value_of reads only scores and party
        // points.
        party_players[i].rank = 1 + above;
    }
}

// ---- party gifts ----

void game_data_t::log_gift_hit(const char *gift_name, float round_time) {
    gift_hit_t hit;
    hit.gift_name = gift_name ? gift_name : "";
    hit.sender_name = running_score ? running_score->player_name.c_str() : "";
    hit.sender = current_player;
    hit.time = round_time;
    // The number is the party's round, counted from 1, in a party game and the round index
    // otherwise.
    hit.round = is_party_mode() ? party_round : round_index;
    if (!gift_log.append(std::move(hit))) error("[game] No memory to log the party gift '%s'.", gift_name);
}

void game_data_t::note_gift_delivered(uint32_t index, uint32_t player) {
    // Each player is noted once for a gift; an index outside the log is ignored.
    if (index >= gift_log.get_count() || gift_log[index].was_delivered_to(player)) return;
    if (!gift_log[index].delivered_to.append(player))
        error("[game] No memory to note the party gift '%s' as delivered.", gift_log[index].gift_name.c_str());
}

bool gift_hit_t::was_delivered_to(uint32_t player) const {
    for (uint32_t p : delivered_to)
        if (p == player) return true;
    return false;
}

game_data_t *get_game_data() { return session_data; }

void set_game_data(game_data_t *data) { session_data = data; }

}  // namespace quarn
