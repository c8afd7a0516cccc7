// The game data across rounds: starting a game, going on, retrying for a coin, the end
// of a single game, and party play with its turns, rankings and points.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/session/session_fixture.h"

namespace quarn::test {
namespace {

// These tests drive the session's game data through its public calls and check the state it
// leaves, along with two recordings, commands and ui.calls, which hold what the game asked for as
// text. A single game keeps a checkpoint record beside the running one, while party play gives
// each player a record and ranks them. In party play next_round depends on where the game stands:
// it passes the turn on, shows the standings after the last turn, and from the standings starts
// the next party round or returns to the menu. The recordings grow with each call, so tests clear
// them before a step they want to see alone.
class game_rounds : public session_fixture_t {
protected:
    // The base setup has to come first, as start_session works on what it prepares. Three rounds
    // make round 3 the last one, which the tests on finishing and on game over count on.
    void SetUp() override {
        session_fixture_t::SetUp();
        start_session();
        data().round_count = 3;
    }
    // The players are set before the game starts, so start_game already begins a party game. The
    // default round 2 shows up in the expected "init_round 2 pending" commands.
    void start_party(std::vector<const char *> names, uint32_t round = 2) {
        data().set_party_players(names.data(), uint32_t(names.size()));
        data().start_game(round, false);
    }
    // Plays the turns of one party round: each player in turn scores its points (by
    // entry index) and goes on. The names of the players in the order they played.
    std::vector<std::string> play_party_round(const std::map<uint32_t, uint32_t> &points) {
        std::vector<std::string> order;
        for (uint32_t turn = 0; turn < data().get_party_player_count(); ++turn) {
            // Read before next_round, which moves on to another player. Asking for the current
            // player each time also keeps the helper right after a ranking has changed the turn
            // order.
            const uint32_t player = data().get_current_player();
            order.push_back(name_of(player));
            EXPECT_STREQ(data().get_running_score()->player_name.c_str(), name_of(player).c_str());
            auto it = points.find(player);
            // A player missing from the map scores nothing, so an empty map plays a round that
            // leaves the scores and their order as they were.
            if (it != points.end()) data().add_points(it->second);
            // After the last player's turn this call opens the standings, so a caller needs one
            // more next_round to leave them.
            data().next_round();
        }
        return order;
    }
    std::string name_of(uint32_t player) {
        mstring_dyn_t name;
        EXPECT_TRUE(data().get_party_player(player, &name, nullptr));
        return name.c_str();
    }
    party_standing_t standing_of(uint32_t player) {
        party_standing_t s;
        EXPECT_TRUE(data().get_party_player(player, nullptr, &s));
        return s;
    }
    // Ranks are listed by entry index, not by turn order, so the results line up with the names
    // given to start_party even after the best player has moved to the front.
    std::vector<int32_t> ranks() {
        std::vector<int32_t> r;
        for (uint32_t i = 0; i < data().get_party_player_count(); ++i) r.push_back(standing_of(i).rank);
        return r;
    }
    std::vector<int32_t> points() {
        std::vector<int32_t> r;
        for (uint32_t i = 0; i < data().get_party_player_count(); ++i) r.push_back(standing_of(i).party_points);
        return r;
    }
};

TEST_F(game_rounds, a_new_game_sets_the_round_start_flag_and_runs_init_round) {
    data().add_points(500);
    // Kept only to compare addresses: a new game must put another record in place, not go on with
    // the one that holds 500 points.
    score_u *old_running = data().get_running_score();
    data().start_game(1, true);
    EXPECT_EQ(commands, std::vector<std::string>{"init_round 1 pending"});
    EXPECT_TRUE(data().expert);
    EXPECT_EQ(data().round_index, 1u);
    ASSERT_NE(data().get_running_score(), nullptr);
    EXPECT_NE(data().get_running_score(), old_running);
    EXPECT_EQ(data().get_running_score()->score, 0u);
    EXPECT_EQ(data().get_continue_coins(), 3u);
    EXPECT_TRUE(data().take_round_start_pending());
    EXPECT_FALSE(data().take_round_start_pending()) << "init_round asks once";
}

TEST_F(game_rounds, single_rounds_go_on_from_a_checkpoint_until_the_last_shows_finished) {
    data().start_game(2, false);
    data().add_points(700);
    // Going on from round 2 stores the 700 points as the checkpoint. It must be a separate record,
    // or points scored in round 3 would change what a retry goes back to.
    data().next_round();
    EXPECT_EQ(data().round_index, 3u);
    EXPECT_EQ(data().get_checkpoint_score()->score, 700u);
    EXPECT_NE(data().get_checkpoint_score(), data().get_running_score());
    EXPECT_TRUE(ui.calls.empty());

    commands.clear();
    data().next_round();  // round 3 of 3
    EXPECT_EQ(data().round_index, 3u);
    EXPECT_TRUE(commands.empty()) << "no round beyond the progression";
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"insert game/finished 0 /ui/gfinished.esc", "show game/finished 0"}));
}

TEST_F(game_rounds, a_retry_costs_a_coin_and_restarts_from_the_checkpoint) {
    data().start_game(2, false);
    // Score and coin are set on the checkpoint because a retry pays there and then restores the
    // running record from it. The 100 points come back, the 40 added below do not, and the coin
    // goes from 1 to 0 in both records, so a second retry cannot spend it again.
    data().get_checkpoint_score()->score = 100;
    data().get_checkpoint_score()->continue_coins = 1;
    data().add_points(40);  // lost in the retry
    commands.clear();

    EXPECT_TRUE(data().retry_round());
    EXPECT_EQ(commands, std::vector<std::string>{"init_round 2 pending"});
    EXPECT_EQ(data().get_running_score()->score, 100u);
    EXPECT_EQ(data().get_continue_coins(), 0u);
    EXPECT_EQ(data().get_checkpoint_score()->continue_coins, 0u);

    data().add_points(5);
    EXPECT_FALSE(data().retry_round());
    // Still the one command from the first retry: a refused retry must not start a round.
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(data().get_running_score()->score, 105u) << "nothing changes without a coin";
}

// A single game is over once it cannot go on: its last round won, or a round lost
// with no continue coin left. Party players' games go on to the party's end, and a
// new game begins anew.
TEST_F(game_rounds, a_game_is_over_once_its_last_round_is_won_or_a_round_lost_without_a_retry) {
    const struct {
        const char *what;
        uint32_t round, coins;
        bool party, won, over;
    } cases[] = {
        {"a round won before the last", 2, 3, false, true, false},
        {"the last round won", 3, 3, false, true, true},
        {"the last round won, no coin left", 3, 0, false, true, true},
        {"a round lost with a retry left", 2, 1, false, false, false},
        {"a round lost with no retry left", 2, 0, false, false, true},
        {"a party's last round", 3, 0, true, true, false},
        {"a party's round lost", 2, 0, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.party) start_party({"Ann", "Bob"}, c.round);
        else {
            // Drops any players left by an earlier case, so the order of the table does not
            // matter.
            data().clear_party();
            data().start_game(c.round, false);
        }
        // Set after the start, since a new game gets a fresh record with its own coins. For
        // example, a loss in round 2 with 0 coins ends a single game, while the same loss in a
        // party does not.
        data().get_running_score()->continue_coins = c.coins;
        EXPECT_FALSE(data().is_game_over()) << "a new game";
        data().round_ended(c.won);
        EXPECT_EQ(data().is_game_over(), c.over);
    }
    // The last case leaves a party game behind, and the checks below are about a single game.
    data().clear_party();
    data().start_game(1, false);
    data().end_game();  // the hub's "ok": the retry declined
    EXPECT_TRUE(data().is_game_over());
    data().start_game(1, false);
    EXPECT_FALSE(data().is_game_over()) << "a new game after the end";
}

TEST_F(game_rounds, three_players_take_turns_then_see_the_standings_then_the_best_goes_first) {
    start_party({"Ann", "Bob", "Cid"});
    EXPECT_TRUE(data().is_party_mode());
    EXPECT_EQ(play_party_round({{0, 30}, {1, 50}, {2, 10}}), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    // One command comes from start_party and two from the turns passed on to Bob and Cid. The
    // third next_round shows the standings and starts no round.
    EXPECT_EQ(commands, (std::vector<std::string>{"init_round 2 pending", "init_round 2 pending", "init_round 2 pending"}));
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"insert dialog/matchround 0 /ui/gmatchround.esc",
                                                  "show dialog/matchround 0"}));
    // Scores 30, 50 and 10 rank Ann second, Bob first and Cid third.
    EXPECT_EQ(ranks(), (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(standing_of(1).score, 50u);
    EXPECT_EQ(standing_of(1).rank_change, 0) << "previous rank 1, rank 1";
    // The change is the previous rank minus the new one, and the previous rank begins at 1: 1 - 3
    // = -2 for Cid, so a negative number means a fall.
    EXPECT_EQ(standing_of(2).rank_change, -2);
    EXPECT_EQ(data().party_round, 1u);

    // The match-round screen goes on: party round 2, same round index, best first.
    commands.clear();
    data().next_round();
    EXPECT_EQ(data().party_round, 2u);
    EXPECT_EQ(commands, std::vector<std::string>{"init_round 2 pending"});
    EXPECT_EQ(data().get_current_player(), 1u);
    EXPECT_EQ(data().get_running_score()->score, 50u) << "each player goes on from their own score";
    EXPECT_EQ(play_party_round({}), (std::vector<std::string>{"Bob", "Ann", "Cid"}));

    mstring_dyn_t name("untouched");
    party_standing_t s;
    s.score = 77;
    // Index 3 is one past the last of three players. The call fails and must leave both outputs as
    // the caller set them.
    EXPECT_FALSE(data().get_party_player(3, &name, &s));
    EXPECT_STREQ(name.c_str(), "untouched");
    EXPECT_EQ(s.score, 77u);
}

TEST_F(game_rounds, after_the_third_party_round_the_ranks_give_points_and_the_menu_returns) {
    struct case_t {
        const char *what;
        std::map<uint32_t, uint32_t> first_round;
        std::vector<int32_t> round_ranks;
        std::vector<int32_t> points;
    } cases[] = {
        {"distinct scores", {{0, 10}, {1, 30}, {2, 20}}, {3, 1, 2}, {0, 2, 1}},
        {"tied players share", {{0, 50}, {1, 50}, {2, 30}}, {1, 1, 2}, {2, 2, 1}},
        {"all tied", {{0, 5}, {1, 5}, {2, 5}}, {1, 1, 1}, {2, 2, 2}},
    };
    // One session plays them all, so every game after the first begins where a party
    // game ended, at its last standings: the new one still ranks and shows its own.
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        commands.clear();
        start_party({"Ann", "Bob", "Cid"});
        play_party_round(c.first_round);
        EXPECT_EQ(ranks(), c.round_ranks);
        data().next_round();  // from the standings into round 2
        play_party_round({});
        data().next_round();
        play_party_round({});
        EXPECT_EQ(data().party_round, 3u);
        EXPECT_EQ(points(), (std::vector<int32_t>{0, 0, 0})) << "points only at the end";

        commands.clear();
        // Points are handed out when the last standings are left, not when they appear, and no
        // further init_round may follow the menu command.
        data().next_round();  // the last standings go on
        EXPECT_EQ(commands, std::vector<std::string>{"menu party"});
        EXPECT_EQ(points(), c.points);
        EXPECT_EQ(ranks(), c.round_ranks) << "ranked by the points, which follow the scores here";
    }
}

TEST_F(game_rounds, a_new_party_game_begins_with_empty_records_and_the_old_ranks_as_previous) {
    start_party({"Ann", "Bob"});
    play_party_round({{0, 10}, {1, 20}});
    EXPECT_EQ(ranks(), (std::vector<int32_t>{2, 1}));
    // Starting again without setting the players keeps their names and ranks while the scores go
    // back to 0.
    data().start_game(5, false);
    EXPECT_EQ(standing_of(0).score, 0u);
    EXPECT_STREQ(name_of(0).c_str(), "Ann");
    EXPECT_EQ(standing_of(0).rank_change, 0);  // previous rank = rank = 2
    EXPECT_EQ(data().party_round, 1u);
    EXPECT_EQ(data().get_current_player(), 1u) << "the turn order stays as the ranking sorted it";

    data().clear_party();
    EXPECT_FALSE(data().is_party_mode());
    EXPECT_EQ(data().get_turn_order().get_count(), 0u);
}

TEST_F(game_rounds, gifts_won_are_logged_with_sender_time_and_round) {
    data().start_game(7, false);
    // Outside party play the sender's name is taken from the running record, so it has to be there
    // before the gift is logged.
    data().get_running_score()->player_name = "Solo";
    data().log_gift_hit("cloak", 3.0f);
    ASSERT_EQ(data().get_gift_log().get_count(), 1u);
    EXPECT_EQ(data().get_gift_log()[0].round, 7u) << "the round index outside party play";
    EXPECT_STREQ(data().get_gift_log()[0].sender_name.c_str(), "Solo");

    start_party({"Ann", "Bob"});
    EXPECT_EQ(data().get_gift_log().get_count(), 0u) << "a new party begins without gifts";
    data().next_round();  // Bob's turn
    data().log_gift_hit("speed", 1.0f);
    data().add_points(10);
    // Bob has 10 points and Ann none, so the ranking puts him first for party round 2, and he
    // sends the second gift too.
    data().next_round();  // standings
    data().next_round();  // party round 2
    data().log_gift_hit("annoy", 40.0f);
    const array_t<gift_hit_t> &gifts = data().get_gift_log();
    ASSERT_EQ(gifts.get_count(), 2u);
    EXPECT_STREQ(gifts[0].gift_name.c_str(), "speed");
    EXPECT_STREQ(gifts[0].sender_name.c_str(), "Bob");
    EXPECT_EQ(gifts[0].sender, 1u);
    EXPECT_EQ(gifts[0].time, 1.0f);
    // In party play the party round is logged. The round index is 2 throughout, so this 1 is what
    // tells the two apart.
    EXPECT_EQ(gifts[0].round, 1u);
    EXPECT_EQ(gifts[1].round, 2u);
    EXPECT_EQ(gifts[1].sender, 1u) << "Bob scored more and goes first";
}

TEST_F(game_rounds, fever_and_points_live_in_the_running_record) {
    data().start_game(1, false);
    data().get_running_score()->fever_points = 4;
    // 4 points read as 4 / 5 = 0.8, compared with a tolerance because 0.8 has no exact float
    // value.
    EXPECT_FLOAT_EQ(data().get_fever_level(), 0.8f);
    data().clear_fever();
    EXPECT_EQ(data().get_fever_level(), 0.0f);
    data().add_points(UINT32_MAX - 1);
    // The sum stops at the largest value. Plain unsigned addition would wrap round to 8 and wipe
    // out the score.
    data().add_points(10);
    EXPECT_EQ(data().get_running_score()->score, UINT32_MAX);
}

}  // namespace
}  // namespace quarn::test
