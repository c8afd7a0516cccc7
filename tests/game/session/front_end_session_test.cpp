// The front-end session: the high-score table of the home folder (made from the
// defaults on the first start, saved and reset through temporary files, kept aside
// when it does not read), the windows it opens in the window table and the notices
// it holds for the player.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/session/session_fixture.h"
#include "platform/whole_file.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "support/held_folder_lock.h"
#include "support/next_temp_files.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

class front_end_session : public session_fixture_t {
protected:
    // The table another game leaves after storing Ann's 1030 into base (place 14).
    std::string table_with_anns_entry(const std::string &base) {
        EXPECT_TRUE(write_file(home_file("scores.unit"), base));
        start_session();
        data().start_game(1, false);
        data().add_points(1030);
        EXPECT_EQ(session->enter_final_score(), 13);
        EXPECT_TRUE(session->name_final_score("Ann"));
        return read_file(home_file("scores.unit"));
    }
    // The defaults, the last five entries made low enough for any game to pass.
    static std::string low_defaults() {
        std::string base = read_file(test_source_dir() + "/data/builtin/script/scores.unit");
        for (const char *score : {"score: 10000 ", "score: 8000 ", "score: 5000 ", "score: 3000 ", "score: 1000 "}) {
            const size_t at = base.find(score);
            EXPECT_NE(at, std::string::npos) << score;
            if (at != std::string::npos) base.replace(at, strlen(score), "score: 1 ");
        }
        return base;
    }
};

const std::string broken_table = "RozErere\n{\nscore_table : .t { scores: 1 scores[0]: .gone }\n";

TEST_F(front_end_session, a_first_start_makes_the_home_table_from_the_defaults) {
    EXPECT_EQ(home_listing(), std::vector<std::string>{});
    start_session();
    EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
    EXPECT_EQ(read_file(home_file("scores.unit")), read_file(test_source_dir() + "/data/builtin/script/scores.unit"));
    ASSERT_NE(session->get_high_scores(), nullptr);
    EXPECT_EQ(session->get_high_scores()->get_count(), 15u);
    EXPECT_EQ(get_front_end_session(), session.get());
    EXPECT_EQ(get_game_data(), &data());
    end_session();
    EXPECT_EQ(get_front_end_session(), nullptr);
    EXPECT_EQ(get_game_data(), nullptr);
}

// A table that does not read (broken text, or a root that is no table) is kept byte
// for byte under a name of its own, the defaults take its place, and the player is
// told once; another damaged table later goes beside the first.
TEST_F(front_end_session, an_unreadable_home_table_is_kept_aside_and_the_defaults_take_its_place) {
    const std::string defaults = read_file(test_source_dir() + "/data/builtin/script/scores.unit");
    const struct {
        std::string text;
        const char *kept;
    } cases[] = {
        {broken_table, "scores.unit.damaged"},
        {"RozErere\n{\nscore : .s { score: 5 }\n}\n", "scores.unit.damaged.2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kept);
        ASSERT_TRUE(write_file(home_file("scores.unit"), c.text));
        start_session();
        ASSERT_NE(session->get_high_scores(), nullptr);
        EXPECT_EQ(session->get_high_scores()->get_count(), 15u);
        EXPECT_EQ(read_file(home_file(c.kept)), c.text);
        EXPECT_EQ(read_file(home_file("scores.unit")), defaults);
        EXPECT_TRUE(log.contains(std::string("do not read: the file is kept as /home/") + c.kept));
        EXPECT_TRUE(session->take_notice(NOTICE_SCORES_DAMAGED));
        EXPECT_FALSE(session->take_notice(NOTICE_SCORES_DAMAGED)) << "told once";
    }
    EXPECT_EQ(home_listing(), (std::vector<std::string>{"scores.unit", "scores.unit.damaged", "scores.unit.damaged.2"}));
    start_session();
    EXPECT_FALSE(session->take_notice(NOTICE_SCORES_DAMAGED)) << "a table that reads tells nothing";
}

// A damaged table that cannot be kept aside is never written over: the defaults serve
// in memory, and the file stays as it was.
TEST_F(front_end_session, an_unreadable_table_that_cannot_be_kept_stays_as_it_was) {
    ASSERT_TRUE(write_file(home_file("scores.unit"), broken_table));
    home->write_limit = 10;
    start_session();
    ASSERT_NE(session->get_high_scores(), nullptr);
    EXPECT_EQ(session->get_high_scores()->get_count(), 15u) << "the defaults";
    EXPECT_EQ(session->scores_store_problem().reason, STORE_REASON_WRITE_FAILED);
    EXPECT_TRUE(log.contains("do not read and cannot be kept aside"));
    EXPECT_EQ(read_file(home_file("scores.unit")), broken_table);
    EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
    EXPECT_FALSE(session->take_notice(NOTICE_SCORES_DAMAGED));
    EXPECT_FALSE(session->save_high_scores());
    EXPECT_EQ(read_file(home_file("scores.unit")), broken_table);
}

// What the table cannot be stored in stays as it is: a folder, a read-only file, a link
// to nothing. The table (the file's, or the defaults) lives in memory, the reason is
// told, and a save changes nothing on the disk. A file reached through a link is
// stored where the link leads, and the link stays.
TEST_F(front_end_session, a_table_that_cannot_be_stored_lives_in_memory_and_what_is_there_stays) {
    namespace fs = std::filesystem;
    const std::string defaults = read_file(test_source_dir() + "/data/builtin/script/scores.unit");
    const struct {
        const char *name;
        std::function<void()> set_up;
        store_reason_t reason;
    } cases[] = {
        {"a folder", [&] { fs::create_directories(home_file("scores.unit")); }, STORE_REASON_NOT_A_FILE},
        {"read-only",
         [&] {
             write_file(home_file("scores.unit"), defaults);
             fs::permissions(home_file("scores.unit"), fs::perms(0444));
         },
         STORE_REASON_READ_ONLY},
        {"a link to nothing", [&] { fs::create_symlink(dir.file("gone.unit"), home_file("scores.unit")); },
         STORE_REASON_DANGLING_LINK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home_file("scores.unit"));
        c.set_up();
        const auto there = [&] {
            const fs::file_status st = fs::symlink_status(home_file("scores.unit"));
            return std::to_string(int(st.type())) + " " + std::to_string(int(st.permissions())) + " " +
                   (fs::is_regular_file(st) ? read_file(home_file("scores.unit")) : "");
        };
        const std::string before = there();
        start_session();
        ASSERT_NE(session->get_high_scores(), nullptr);
        EXPECT_EQ(session->get_high_scores()->get_count(), 15u);
        EXPECT_EQ(session->scores_store_problem().reason, c.reason);
        EXPECT_TRUE(log.contains("[game] The high scores cannot be stored: "));
        EXPECT_FALSE(session->save_high_scores());
        EXPECT_EQ(there(), before) << "left as it is";
        EXPECT_FALSE(fs::exists(dir.file("gone.unit")));
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
        end_session();
    }
    fs::remove_all(home_file("scores.unit"));
    write_file(dir.file("elsewhere.unit"), defaults);
    fs::create_symlink(dir.file("elsewhere.unit"), home_file("scores.unit"));
    start_session();
    EXPECT_EQ(session->scores_store_problem().reason, STORE_REASON_NONE);
    session->get_high_scores()->get_entry(0)->player_name = "Red Fox";
    ASSERT_TRUE(session->save_high_scores());
    EXPECT_TRUE(fs::is_symlink(home_file("scores.unit"))) << "the link stays";
    EXPECT_NE(read_file(dir.file("elsewhere.unit")).find("Red Fox"), std::string::npos) << "stored where it leads";
    EXPECT_EQ(temp_files_in(dir.path()), std::vector<std::string>());
}

// The shipped defaults with room for two more scores of 1030 at the bottom (200 and
// 100 in places 14 and 15).
std::string roomy_defaults() {
    std::string text = read_file(test_source_dir() + "/data/builtin/script/scores.unit");
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"score: 3000 ", "score: 200 "},
                                   std::pair<std::string, std::string>{"score: 1000 ", "score: 100 "}}) {
        const size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

// The names of the table's entries from place 13 on.
std::vector<std::string> bottom_names(const score_table_u &table) {
    std::vector<std::string> out;
    for (uint32_t i = 12; i < table.get_count(); ++i)
        out.push_back(std::string(table.get_entry(i)->player_name.c_str()) + " " +
                      std::to_string(table.get_entry(i)->score));
    return out;
}

// Two games at once: the other's table reaches the disk while this one runs, before
// or after this game's first store of its entry. At each save the two join: both
// games' entries stand, each in its place (an equal score after the one there before),
// none twice (the name given since is no new entry), and nothing is kept aside. A file
// that does not read cannot be joined: it is kept aside before this table takes its
// place, and the high scores are told once. A file removed meanwhile is no change.
TEST_F(front_end_session, a_table_changed_on_the_disk_joins_this_one_or_is_kept_aside_when_it_does_not_read) {
    const std::string base = roomy_defaults();
    const std::string anns = table_with_anns_entry(base);  // the other game's

    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "the other table stored before this game's entry" : "stored after it");
        ASSERT_TRUE(write_file(home_file("scores.unit"), base));
        start_session();
        data().start_game(1, false);
        data().add_points(1030);
        if (before) {
            ASSERT_TRUE(write_file(home_file("scores.unit"), anns));
        }
        session->enter_final_score();
        if (!before) {
            ASSERT_TRUE(write_file(home_file("scores.unit"), anns));
        }
        ASSERT_TRUE(session->name_final_score("Bo"));
        EXPECT_EQ(data().final_place, 14);
        EXPECT_EQ(bottom_names(*session->get_high_scores()),
                  (std::vector<std::string>{"<color value=@@rgb_ibtn@@>@@hs_rating_5@@ 5000", "Ann 1030", "Bo 1030"}));
        start_session();  // what the next start reads
        EXPECT_EQ(bottom_names(*session->get_high_scores()),
                  (std::vector<std::string>{"<color value=@@rgb_ibtn@@>@@hs_rating_5@@ 5000", "Ann 1030", "Bo 1030"}));
        EXPECT_TRUE(log.contains("were changed by another program while the game ran: its scores and this game's are "
                                 "stored together."));
        EXPECT_FALSE(session->take_notice(NOTICE_SCORES_CHANGED)) << "nothing lost, nothing to tell";
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
    }

    ASSERT_TRUE(write_file(home_file("scores.unit"), broken_table));
    session->get_high_scores()->get_entry(0)->player_name = "Red Fox";
    ASSERT_TRUE(session->save_high_scores());
    EXPECT_EQ(read_file(home_file("scores.unit.changed")), broken_table);
    EXPECT_NE(read_file(home_file("scores.unit")).find("Red Fox"), std::string::npos);
    EXPECT_TRUE(log.contains("were changed by another program while the game ran and do not read: that file is kept "
                             "as /home/scores.unit.changed"));
    EXPECT_TRUE(session->take_notice(NOTICE_SCORES_CHANGED));
    EXPECT_EQ(std::string(session->notice_named(NOTICE_SCORES_CHANGED)), home_file("scores.unit.changed"));
    EXPECT_FALSE(session->take_notice(NOTICE_SCORES_CHANGED));
    ASSERT_TRUE(session->save_high_scores());
    EXPECT_FALSE(session->take_notice(NOTICE_SCORES_CHANGED)) << "its own file is no change";
    std::filesystem::remove(home_file("scores.unit"));
    ASSERT_TRUE(session->save_high_scores());
    EXPECT_EQ(home_listing(), (std::vector<std::string>{"scores.unit", "scores.unit.changed"}));
}

// Another game's entry joined at a save that then fails is that game's, not this
// one's: the save after it stores each entry once, whether the table on the disk
// stayed as read or another program changed it again meanwhile.
TEST_F(front_end_session, entries_joined_at_a_save_that_failed_are_not_counted_again_at_the_next) {
    const std::string base = roomy_defaults();
    const std::string anns = table_with_anns_entry(base);  // the other game's

    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "the table changed again before the next save" : "the table as read");
        ASSERT_TRUE(write_file(home_file("scores.unit"), base));
        start_session();
        data().start_game(1, false);
        data().add_points(1030);
        ASSERT_TRUE(write_file(home_file("scores.unit"), anns));  // Ann's game stores first
        {
            blocked_temp_files_t blocked(home_file("scores.unit"));
            session->enter_final_score();
            EXPECT_FALSE(session->name_final_score("Bo"));
        }
        EXPECT_EQ(read_file(home_file("scores.unit")), anns) << "the failed save changed nothing";
        if (again) {
            // The player's hand renames the top entry meanwhile.
            std::string changed = anns;
            const size_t at = changed.find("player_name: ");
            ASSERT_NE(at, std::string::npos);
            changed.insert(changed.find('"', at) + 1, "Old ");
            ASSERT_TRUE(write_file(home_file("scores.unit"), changed));
        }
        ASSERT_TRUE(session->save_high_scores());
        start_session();  // what the next start reads
        EXPECT_EQ(bottom_names(*session->get_high_scores()),
                  (std::vector<std::string>{"<color value=@@rgb_ibtn@@>@@hs_rating_5@@ 5000", "Ann 1030", "Bo 1030"}));
        EXPECT_EQ(session->get_high_scores()->get_count(), 15u);
        if (again) {
            EXPECT_EQ(std::string(session->get_high_scores()->get_entry(0)->player_name.c_str()).rfind("Old ", 0), 0u);
        }
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
    }
}

// Four games over one home storing their scores at the same moment, many times over:
// each takes its turn from its read of the table to its write, so every game's entry
// stands in the table once, and each game that was told its score is stored is right.
TEST_F(front_end_session, games_storing_one_table_at_once_each_keep_their_entry_once) {
    const std::string base = low_defaults();
    constexpr int GAMES = 4, TIMES = 12;
    for (int time = 0; time < TIMES; ++time) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(write_file(home_file("scores.unit"), base));
        start_session();
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> games;
        for (int game = 0; game < GAMES; ++game) {
            const pid_t pid = fork();
            if (pid == 0) {
                // One game: it waits for the others, enters its points and names them.
                close(go[1]);
                char ready;
                if (read(go[0], &ready, 1) != 1) _exit(3);
                data().start_game(1, false);
                data().add_points(uint32_t(2000 + 10 * game));
                if (session->enter_final_score() == score_table_u::NO_PLACE) _exit(2);
                const bool stored = session->name_final_score(("G" + std::to_string(game)).c_str());
                _exit(stored && session->scores_store_problem().reason == STORE_REASON_NONE ? 0 : 1);
            }
            ASSERT_GT(pid, 0);
            games.push_back(pid);
        }
        close(go[0]);
        ASSERT_EQ(write(go[1], "gggg", GAMES), GAMES);  // all at once
        close(go[1]);
        for (const pid_t pid : games) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game told its score is not stored";
        }
        start_session();  // what the next start reads
        const score_table_u &table = *session->get_high_scores();
        ASSERT_EQ(table.get_count(), 15u);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < table.get_count(); ++i) names.push_back(table.get_entry(i)->player_name.c_str());
        for (int game = 0; game < GAMES; ++game)
            EXPECT_EQ(std::count(names.begin(), names.end(), "G" + std::to_string(game)), 1) << game;
        EXPECT_EQ(names[10], "G3") << "best first";
        EXPECT_EQ(table.get_entry(14)->score, 1u) << "one low entry of the five is left";
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
    }
}

// Games over one home that end with equal scores: each enters its points and stores
// them as its name entry opens, one after another, and gives its name later, in any
// order. The equal entries stand in the order they were first stored, each game's
// place as it was told at its entry, however the names come.
TEST_F(front_end_session, equal_scores_of_games_at_once_stand_in_the_order_they_were_stored) {
    const std::string base = low_defaults();
    const struct {
        const char *name;
        std::vector<int> naming;  // the games, by the order of their entries, in the order they are named
    } cases[] = {
        {"two games, named in the order they entered", {0, 1}},
        {"two games, the later named first", {1, 0}},
        {"three games, named backwards", {2, 1, 0}},
        {"three games, the first named last", {1, 2, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int games = int(c.naming.size());
        ASSERT_TRUE(write_file(home_file("scores.unit"), base));
        start_session();
        // Per game a pipe that tells it to go on and one on which it answers its place.
        std::vector<std::array<int, 2>> go(static_cast<size_t>(games)), told(static_cast<size_t>(games));
        std::vector<pid_t> pids;
        for (int game = 0; game < games; ++game) {
            ASSERT_EQ(pipe(go[size_t(game)].data()), 0);
            ASSERT_EQ(pipe(told[size_t(game)].data()), 0);
            const pid_t pid = fork();
            if (pid == 0) {
                const auto wait_for_go = [&] {
                    char step;
                    if (read(go[size_t(game)][0], &step, 1) != 1) _exit(3);
                };
                const auto tell = [&](int32_t place) {
                    if (write(told[size_t(game)][1], &place, sizeof place) != sizeof place) _exit(4);
                };
                wait_for_go();
                data().start_game(1, false);
                data().add_points(2000);
                tell(session->enter_final_score());
                wait_for_go();
                tell(session->name_final_score(("G" + std::to_string(game)).c_str()) ? data().final_place : -2);
                _exit(0);
            }
            ASSERT_GT(pid, 0);
            pids.push_back(pid);
        }
        const auto step = [&](int game) {
            EXPECT_EQ(write(go[size_t(game)][1], "g", 1), 1);
            int32_t place = -3;
            EXPECT_EQ(read(told[size_t(game)][0], &place, sizeof place), ssize_t(sizeof place));
            return place;
        };
        std::vector<int32_t> entered, named(static_cast<size_t>(games));
        for (int game = 0; game < games; ++game) entered.push_back(step(game));
        for (const int game : c.naming) named[size_t(game)] = step(game);
        for (const pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (int game = 0; game < games; ++game) {
            for (int end = 0; end < 2; ++end) {
                close(go[size_t(game)][end]);
                close(told[size_t(game)][end]);
            }
            EXPECT_EQ(entered[size_t(game)], 10 + game) << "G" << game << " entered after the games before it";
            EXPECT_EQ(named[size_t(game)], 10 + game) << "G" << game << " keeps its place when named";
        }
        start_session();  // what the next start reads
        const score_table_u &table = *session->get_high_scores();
        ASSERT_EQ(table.get_count(), 15u);
        for (int game = 0; game < games; ++game) {
            EXPECT_EQ(std::string(table.get_entry(uint32_t(10 + game))->player_name.c_str()), "G" + std::to_string(game));
            EXPECT_EQ(table.get_entry(uint32_t(10 + game))->score, 2000u);
        }
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
    }
}

// A store the system refuses after the start found nothing in its way: a folder where
// its temporary file goes, a file size limit, another program that keeps the home
// folder's lock and never lets go (the store waits for it a moment, not for good). The
// old file stays whole and no temporary file is left; the entry stays in the table,
// marked as not stored, and the reason names the file and what the system said (the
// folder another program is writing in). The next save that succeeds stores it and
// clears the mark.
TEST_F(front_end_session, a_store_that_fails_keeps_the_old_table_and_marks_the_entry_with_why) {
    namespace fs = std::filesystem;
    enum way_t { FOLDER, LIMIT, BUSY };
    const std::string home = dir.file("home");
    const struct {
        const char *name;
        way_t way;
        const char *said;
    } cases[] = {
        {"a folder where its temporary file goes", FOLDER, "Is a directory"},
        {"a file size limit", LIMIT, "File too large"},
        {"another program holding the home folder's lock", BUSY, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file(home_file("scores.unit"), roomy_defaults()));
        start_session();
        ASSERT_EQ(session->scores_store_problem().reason, STORE_REASON_NONE) << "the start finds nothing in the way";
        data().start_game(1, false);
        data().add_points(1030);
        // The store's temporary file: the next name the game draws.
        const std::string temp = next_temp_files(home_file("scores.unit"), 1)[0];
        {
            blocked_temp_files_t blocked(home_file("scores.unit"), c.way == FOLDER ? 8 : 0);
            const std::unique_ptr<file_size_limit_t> limit(c.way == LIMIT ? new file_size_limit_t(100) : nullptr);
            ASSERT_TRUE(!limit || limit->in_force());
            std::optional<held_folder_lock_t> other;
            if (c.way == BUSY) {
                other.emplace(home);
                ASSERT_TRUE(other->held());
            }
            EXPECT_EQ(session->enter_final_score(), 13) << "the points keep their place";
        }
        const store_problem_t &why = session->scores_store_problem();
        EXPECT_EQ(why.reason, STORE_REASON_WRITE_FAILED);
        EXPECT_EQ(std::string(why.where.c_str()), home_file("scores.unit"));
        EXPECT_EQ(std::string(why.failed_file.c_str()), c.way == BUSY ? home : temp);
        const std::string because = c.way == BUSY ? "another program kept the lock of " + home + " while it wrote there"
                                                  : temp + ": " + c.said;
        // What another program's lock kept out is stored at the next chance; the rest is
        // not tried again.
        EXPECT_TRUE(log.contains("[game] The high scores cannot be stored: " + home_file("scores.unit") +
                                 " could not be written (" + because + ") - " +
                                 (c.way == BUSY ? "they are stored once the other program is done."
                                                : "new high scores are kept only until the game ends.")));
        EXPECT_EQ(session->scores_kept_to_store(), c.way == BUSY);
        EXPECT_EQ(read_file(home_file("scores.unit")), roomy_defaults());
        EXPECT_EQ(temp_files_in(home_file("")), std::vector<std::string>());
        EXPECT_TRUE(session->get_high_scores()->get_entry(13)->not_stored);
        EXPECT_TRUE(session->has_scores_not_stored());

        ASSERT_TRUE(session->name_final_score("Ann"));
        EXPECT_EQ(session->scores_store_problem().reason, STORE_REASON_NONE);
        EXPECT_FALSE(session->has_scores_not_stored());
        start_session();
        EXPECT_EQ(bottom_names(*session->get_high_scores())[1], "Ann 1030");
    }
}

// A game's entry that another program's lock kept out (the name entry's "save" meeting
// a second game or the launcher in the middle of its store) stays kept to store again,
// and is stored at the next chance once the lock goes: as the high scores close, or at
// the program's end; the mark goes with the store. Still kept out at the end, it is
// logged as lost there. A failure of another kind (a file size limit) is not tried
// again. Each refused wait is cut short by a bound.
TEST_F(front_end_session, what_another_programs_lock_kept_out_is_stored_at_the_next_chance) {
    enum chance_t { CLOSE, END, HELD_TO_THE_END, LIMIT };
    const struct {
        const char *name;
        chance_t chance;
    } cases[] = {
        {"the lock gone as the high scores close", CLOSE},
        {"the lock gone before the end", END},
        {"the lock held to the end", HELD_TO_THE_END},
        {"a file size limit, gone before the end", LIMIT},
    };
    const std::string home = dir.file("home");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file(home_file("scores.unit"), roomy_defaults()));
        start_session();
        data().start_game(1, false);
        data().add_points(1030);
        {
            std::optional<held_folder_lock_t> other;
            const std::unique_ptr<file_size_limit_t> limit(c.chance == LIMIT ? new file_size_limit_t(100) : nullptr);
            if (c.chance != LIMIT) other.emplace(home);
            const platform::lock_wait_bound_t quick(10);
            EXPECT_EQ(session->enter_final_score(), 13);
            EXPECT_FALSE(session->name_final_score("Ann"));
        }
        EXPECT_EQ(session->scores_kept_to_store(), c.chance != LIMIT);
        EXPECT_TRUE(session->has_scores_not_stored());
        switch (c.chance) {
        case CLOSE:
            EXPECT_TRUE(session->store_scores_again());
            EXPECT_TRUE(log.contains("[game] The high scores another program kept out are stored in /home/scores.unit."));
            EXPECT_FALSE(session->has_scores_not_stored()) << "the mark goes";
            session->store_at_end("");
            break;
        case END:
        case LIMIT:
            session->store_at_end("");
            break;
        case HELD_TO_THE_END: {
            const held_folder_lock_t other(home);
            const platform::lock_wait_bound_t quick(10);
            session->store_at_end("");
            EXPECT_TRUE(log.contains("[game] The high scores cannot be stored: " + home_file("scores.unit") +
                                     " could not be written (another program kept the lock of " + home +
                                     " while it wrote there) - the new high scores are lost."));
            break;
        }
        }
        const bool stored = c.chance == CLOSE || c.chance == END;
        EXPECT_EQ(read_file(home_file("scores.unit")) == roomy_defaults(), !stored);
        EXPECT_EQ(session->has_scores_not_stored(), !stored);
        start_session();  // the table read back
        EXPECT_EQ(bottom_names(*session->get_high_scores())[1] == "Ann 1030", stored);
        EXPECT_EQ(temp_files_in(home_file("")), std::vector<std::string>());
    }
}

// What the player changes after the entry's first store is kept as the entry was until
// its first: the name given to an entry stored as it was entered, and the reset of the
// table. Refused by another program's lock, each is marked and kept to store again:
// stored once at the next chance, the marks gone; kept out to the end, the log says
// what is lost. A reset another game's store met meanwhile takes this table's old
// entries out of that file and keeps the other game's.
TEST_F(front_end_session, a_change_after_the_first_store_is_marked_and_kept_while_a_lock_refuses_it) {
    enum change_t { NAME, RESET };
    const std::string home = dir.file("home");
    const struct {
        const char *name;
        change_t change;
        bool held_to_the_end, other_game;
    } cases[] = {
        {"a name, the lock let go", NAME, false, false},
        {"a name, the lock held to the end", NAME, true, false},
        {"a reset, the lock let go", RESET, false, false},
        {"a reset, another game's store meanwhile", RESET, false, true},
        {"a reset, the lock held to the end", RESET, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        use_defaults(roomy_defaults());
        // The other game's table: Ann's 1030 at place 14 of the defaults.
        const std::string anns = c.other_game ? table_with_anns_entry(roomy_defaults()) : "";
        ASSERT_TRUE(write_file(home_file("scores.unit"), roomy_defaults()));
        start_session();
        data().start_game(1, false);
        data().add_points(6000);
        EXPECT_EQ(session->enter_final_score(), 12);
        EXPECT_FALSE(session->has_scores_not_stored()) << "stored as it was entered";
        const std::string stored = read_file(home_file("scores.unit"));
        log.clear();
        const auto stored_lines = [&] {
            return std::count_if(log.entries().begin(), log.entries().end(), [](const auto &e) {
                return e.text == "[game] The high scores another program kept out are stored in /home/scores.unit.";
            });
        };
        {
            const held_folder_lock_t other(home);
            ASSERT_TRUE(other.held());
            const platform::lock_wait_bound_t quick(10);
            if (c.change == NAME) {
                EXPECT_FALSE(session->name_final_score("HunterZed"));
                EXPECT_TRUE(session->get_high_scores()->get_entry(12)->not_stored) << "the name, marked";
                EXPECT_EQ(session->scores_not_stored(), 1u);
            } else {
                store_problem_t why;
                EXPECT_TRUE(session->reset_high_scores(&why)) << "the player's reset is made";
                EXPECT_TRUE(store_refused_by_lock(why));
                EXPECT_EQ(session->get_high_scores()->get_entry(12)->score, 5000u) << "the defaults";
                EXPECT_EQ(session->scores_not_stored(), 15u) << "every entry marked";
                EXPECT_TRUE(session->scores_reset_kept());
                EXPECT_EQ(data().final_place, score_table_u::NO_PLACE) << "the game's entry left with the table";
            }
            EXPECT_TRUE(session->scores_kept_to_store());
            if (c.held_to_the_end) {
                session->store_at_end("");
                const std::string reason = "[game] The high scores cannot be stored: " + home_file("scores.unit") +
                                           " could not be written (another program kept the lock of " + home +
                                           " while it wrote there) - ";
                EXPECT_TRUE(log.contains(reason + (c.change == NAME ? "the new high scores are lost."
                                                                    : "the reset of the high scores is lost (with "
                                                                      "any score entered since), and the file keeps "
                                                                      "the scores it held.")));
            }
        }
        EXPECT_EQ(read_file(home_file("scores.unit")), stored) << "nothing stored while the lock is held";
        if (c.other_game) {
            ASSERT_TRUE(write_file(home_file("scores.unit"), anns));
        }
        if (!c.held_to_the_end) {
            EXPECT_TRUE(session->store_scores_again());
            EXPECT_EQ(stored_lines(), 1);
            EXPECT_FALSE(session->has_scores_not_stored()) << "the marks go";
            EXPECT_FALSE(session->scores_reset_kept());
            EXPECT_TRUE(session->store_scores_again()) << "stored once: nothing left";
            EXPECT_EQ(stored_lines(), 1);
        }
        start_session();  // what the next start reads
        const score_table_u &table = *session->get_high_scores();
        EXPECT_EQ(table.get_count(), 15u);
        const bool named = c.change == NAME && !c.held_to_the_end, reset = c.change == RESET && !c.held_to_the_end;
        EXPECT_EQ(std::string(table.get_entry(12)->player_name.c_str()),
                  named ? "HunterZed" : reset ? "<color value=@@rgb_ibtn@@>@@hs_rating_5@@" : "Hunter");
        EXPECT_EQ(table.get_entry(12)->score, reset ? 5000u : 6000u);
        const std::vector<std::string> names = bottom_names(table);
        EXPECT_EQ(std::count(names.begin(), names.end(), "Ann 1030"), c.other_game ? 1 : 0) << "the other game's stays";
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
    }
}

// A first start whose copy of the defaults another program's lock kept out makes the
// player's table once the lock goes, at the next try, with a new score or none; the
// table alone is no score of the player's to speak of. A table another game stored
// meanwhile is the player's: this game's entry joins it, and the defaults are never
// stored over it. Kept out to the end, only a new score is lost, and only then said.
TEST_F(front_end_session, a_first_table_another_programs_lock_kept_out_is_made_once_it_goes) {
    use_defaults(roomy_defaults());
    const std::string anns = table_with_anns_entry(roomy_defaults());  // the other game's
    const std::string home = dir.file("home");
    const struct {
        const char *name;
        bool entry, other_game;
    } cases[] = {
        {"no score, alone", false, false},
        {"a score, alone", true, false},
        {"no score, another game's table meanwhile", false, true},
        {"a score, another game's table meanwhile", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(home_file("scores.unit"));
        {
            const held_folder_lock_t other(home);
            const platform::lock_wait_bound_t quick(10);
            start_session();
            if (c.entry) {
                data().start_game(1, false);
                data().add_points(1030);
                EXPECT_EQ(session->enter_final_score(), 13);
                EXPECT_FALSE(session->name_final_score("Bo"));
            }
        }
        EXPECT_FALSE(std::filesystem::exists(home_file("scores.unit")));
        EXPECT_TRUE(session->scores_to_store_again());
        EXPECT_EQ(session->scores_kept_to_store(), c.entry);
        if (c.other_game) {
            ASSERT_TRUE(write_file(home_file("scores.unit"), anns));
        }
        EXPECT_TRUE(session->store_scores_again());
        EXPECT_FALSE(session->scores_to_store_again());
        start_session();  // what the next start reads
        const std::vector<std::string> names = bottom_names(*session->get_high_scores());
        EXPECT_EQ(std::count(names.begin(), names.end(), "Ann 1030"), c.other_game ? 1 : 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), "Bo 1030"), c.entry ? 1 : 0);
        EXPECT_EQ(session->get_high_scores()->get_count(), 15u);
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"}) << "nothing kept aside";
    }
    std::filesystem::remove(home_file("scores.unit"));
    const held_folder_lock_t other(home);
    const platform::lock_wait_bound_t quick(10);
    start_session();
    log.clear();
    session->store_at_end("");
    EXPECT_FALSE(log.contains("lost")) << "no new score, nothing lost";
    EXPECT_FALSE(session->scores_to_store_again()) << "nothing comes after the end";
}

TEST_F(front_end_session, the_table_is_saved_and_reset_to_the_defaults) {
    start_session();
    owner_ptr_t<score_u> game(score_u::create());
    game->score = 31000;
    ASSERT_EQ(session->get_high_scores()->insert(*game), 2);
    session->get_high_scores()->get_entry(2)->player_name = "Red Fox";
    ASSERT_TRUE(session->save_high_scores());

    start_session();  // reads the saved table back
    ASSERT_NE(session->get_high_scores(), nullptr);
    EXPECT_EQ(session->get_high_scores()->get_count(), 15u);
    EXPECT_STREQ(session->get_high_scores()->get_entry(2)->player_name.c_str(), "Red Fox");
    EXPECT_EQ(session->get_high_scores()->get_entry(14)->score, 3000u);

    ASSERT_TRUE(session->reset_high_scores());
    EXPECT_EQ(session->get_high_scores()->get_entry(2)->score, 30000u);
    EXPECT_EQ(session->get_high_scores()->get_entry(14)->score, 1000u);
    EXPECT_EQ(read_file(home_file("scores.unit")), read_file(test_source_dir() + "/data/builtin/script/scores.unit"));
    EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
}

// A game that is over keeps the score it earned when the program ends, whether the
// name entry had entered it or had not opened yet: under the name typed so far, else
// the stored name, else the default one, saved as the name entry saves it, and once.
TEST_F(front_end_session, a_game_over_keeps_its_score_at_the_end_under_the_name_it_has) {
    const struct {
        const char *what;
        bool entered;  // the name entry had opened
        const char *typed, *stored, *kept_as;
    } cases[] = {
        {"the name typed so far", true, "Bo", "Ann", "Bo"},
        {"the stored name, before the name entry", false, "", "Ann", "Ann"},
        {"the default name", true, "", "", "Hunter"},
        {"markup typed is kept as text", false, "<b>x", "", "\\<b>x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file(home_file("scores.unit"), read_file(test_source_dir() + "/data/builtin/script/scores.unit")));
        start_session();
        set_player_name(c.stored);
        data().start_game(1, false);
        data().add_points(1030);
        data().end_game();
        if (c.entered) {
            ASSERT_EQ(session->enter_final_score(), 14);
        }
        session->keep_final_score(c.typed);
        EXPECT_TRUE(log.contains("[game] The game's 1030 points are kept in the high scores: place 15"));
        start_session();  // the table read back
        const score_u *entry = session->get_high_scores()->get_entry(14);
        EXPECT_EQ(entry->score, 1030u);
        EXPECT_EQ(std::string(entry->player_name.c_str()), c.kept_as);
        EXPECT_EQ(session->get_high_scores()->get_entry(13)->score, 3000u) << "entered once";
    }
}

// Nothing is kept for a game that goes on, a score that earned no place, or one that
// the name entry stored already.
TEST_F(front_end_session, a_game_that_goes_on_or_a_score_without_a_place_or_stored_keeps_nothing_more) {
    start_session();
    const std::string before = read_file(home_file("scores.unit"));
    data().start_game(1, false);
    data().add_points(5000);
    session->keep_final_score("Bo");
    EXPECT_EQ(read_file(home_file("scores.unit")), before) << "a game not over is saved, not kept";

    data().start_game(1, false);
    data().add_points(1000);  // equal to the last entry: no place
    data().end_game();
    session->keep_final_score("Bo");
    EXPECT_EQ(read_file(home_file("scores.unit")), before);

    data().start_game(1, false);
    data().add_points(5000);
    ASSERT_EQ(session->enter_final_score(), 13);
    ASSERT_TRUE(session->name_final_score("Ann"));  // the name entry's "save"
    const std::string saved = read_file(home_file("scores.unit"));
    EXPECT_NE(saved, before);
    session->keep_final_score("Bo");
    EXPECT_EQ(read_file(home_file("scores.unit")), saved) << "kept once";
    EXPECT_STREQ(session->get_high_scores()->get_entry(13)->player_name.c_str(), "Ann");
}

TEST_F(front_end_session, a_reset_from_broken_defaults_leaves_no_table_and_a_missing_one_keeps_both) {
    start_session();
    use_defaults(broken_table);
    EXPECT_FALSE(session->reset_high_scores());
    EXPECT_EQ(session->get_high_scores(), nullptr);

    ufs_unmount(defaults);
    defaults = nullptr;
    ASSERT_TRUE(write_file(home_file("scores.unit"), read_file(test_source_dir() + "/data/builtin/script/scores.unit")));
    start_session();
    ASSERT_NE(session->get_high_scores(), nullptr);
    EXPECT_FALSE(session->reset_high_scores());
    EXPECT_NE(session->get_high_scores(), nullptr) << "no defaults: the table stays";
    EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
}

TEST_F(front_end_session, a_save_that_fails_part_way_keeps_the_old_table_readable) {
    home->write_limit = 10;  // the first start's copy fails: the defaults in memory, nothing left over
    start_session();
    ASSERT_NE(session->get_high_scores(), nullptr);
    EXPECT_EQ(session->scores_store_problem().reason, STORE_REASON_WRITE_FAILED);
    EXPECT_EQ(home_listing(), std::vector<std::string>{});
    home->write_limit = -1;

    start_session();
    const std::string before = read_file(home_file("scores.unit"));
    session->get_high_scores()->get_entry(0)->player_name = "changed";
    home->write_limit = 10;
    EXPECT_FALSE(session->save_high_scores());
    EXPECT_TRUE(log.contains("save_unit_tree() - Failed to save units to file (/home/scores.unit)"));
    EXPECT_EQ(read_file(home_file("scores.unit")), before);
    EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"}) << "no temporary file left";

    // Nor does a failed reset touch it.
    EXPECT_FALSE(session->reset_high_scores());
    EXPECT_EQ(read_file(home_file("scores.unit")), before);
    EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});

    home->write_limit = -1;
    start_session();
    ASSERT_NE(session->get_high_scores(), nullptr);
    EXPECT_EQ(session->get_high_scores()->get_count(), 15u);
}

TEST_F(front_end_session, windows_open_once_are_found_by_group_and_name_in_any_case_and_close_together) {
    start_session();
    const window_desc_t hud = {"game", "hud", 4, 2, "/ui/ghud.esc"};
    const window_desc_t hud_upper = {"GAME", "Hud", 0, 7, "/ui/other.esc"};
    EXPECT_EQ(session->find_window(hud), nullptr);

    c_item_t *w = session->show_window(hud);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(session->find_window(hud_upper), w);
    EXPECT_EQ(session->show_window(hud_upper), w) << "shown again with the row's flags, not inserted again";
    c_item_t *finished = session->open_window(WINDOW_GAME_FINISHED);
    EXPECT_EQ(finished, ui.windows.back().get());
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"insert game/hud 4 /ui/ghud.esc", "show game/hud 2", "show game/hud 7",
                                                  "insert game/finished 0 /ui/gfinished.esc"}));
    EXPECT_EQ(w->ref_count, 2u) << "the table's reference and the session's";

    ui.refuse = true;
    EXPECT_EQ(session->show_window(WINDOW_DIALOG_MATCHROUND), nullptr);
    EXPECT_EQ(session->get_open_window_count(), 2u);

    ui.calls.clear();
    session->close_all_windows();
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"remove game/hud", "remove game/finished"}));
    EXPECT_EQ(session->find_window(hud), nullptr);
    for (const auto &window : ui.windows) EXPECT_EQ(window->ref_count, 0u);

    // The session's end closes what is still open.
    ui.refuse = false;
    session->open_window(hud);
    ui.calls.clear();
    end_session();
    EXPECT_EQ(ui.calls, std::vector<std::string>{"remove game/hud"});
}

TEST_F(front_end_session, the_map_folder_is_named_after_the_map) {
    mstring_dyn_t dir_name;
    ASSERT_TRUE(front_end_session_t::make_map_dir(dir_name, "valley"));
    EXPECT_STREQ(dir_name.c_str(), "/map/valley/");
}

}  // namespace
}  // namespace quarn::test
