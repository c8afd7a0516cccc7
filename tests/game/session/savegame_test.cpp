// The savegame: bound to the player name, the user and a value in the settings store,
// scrambled on disk, resumed once, written so that a failed save keeps the one before
// it, and kept aside when it does not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/session/session_fixture.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/whole_file.h"
#include "qrncore/qrnutils/ufs/cfile.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "support/held_folder_lock.h"
#include "support/next_temp_files.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace quarn::test {
namespace {

class savegame : public session_fixture_t {
protected:
    void SetUp() override {
        session_fixture_t::SetUp();
        start_session();
        data().round_count = 30;
        data().start_game(4, true);
        data().get_running_score()->score = 1234;
        data().get_checkpoint_score()->score = 1000;
        data().get_checkpoint_score()->continue_coins = 2;
        commands.clear();
    }

public:
    // The save's file, its temporary file and the stored value ("<none>" for each
    // missing), as a program that ended at some step leaves them.
    struct state_t {
        std::string file, temp, value;
    };
    // The temporary file of a save beside it: "savegame.<pid>.<n>.tmp" of the game
    // that wrote it, or the one name every game once used; "" for none.
    std::string temp_name() const {
        for (const auto &e : std::filesystem::directory_iterator(home_file("")))
            if (const std::string name = e.path().filename().string(); name.starts_with("savegame.") && name.ends_with(".tmp"))
                return name;
        return "";
    }
    state_t state() const {
        auto bytes = [&](const std::string &name) {
            return !name.empty() && std::filesystem::exists(home_file(name)) ? read_file(home_file(name))
                                                                             : std::string("<none>");
        };
        return {bytes("savegame"), bytes(temp_name()), stored()};
    }
    // The state as a program left it that ended at that step; its temporary file under
    // the name given.
    void set_state(const state_t &s, const std::string &temp) {
        if (const std::string left = temp_name(); !left.empty()) std::filesystem::remove(home_file(left));
        const std::pair<std::string, const std::string *> files[] = {{"savegame", &s.file}, {temp, &s.temp}};
        for (const auto &[name, bytes] : files) {
            std::filesystem::remove(home_file(name));
            if (*bytes != "<none>") {
                ASSERT_TRUE(write_file(home_file(name), *bytes));
            }
        }
        if (s.value == "<none>") {
            ASSERT_TRUE(platform::settings_delete_value(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE));
        } else {
            ASSERT_TRUE(platform::settings_write_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, s.value.c_str()));
        }
    }
    static std::string stored() {
        char value[64] = "";
        if (!platform::settings_read_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, value, sizeof value))
            return "<none>";
        return value;
    }
    std::string save_bytes() const { return read_file(home_file("savegame")); }
    // A game at round 4 saved (bound by beef0001) and continued from that save, the log
    // cleared. Called under ASSERT_NO_FATAL_FAILURE.
    void continue_a_saved_game() {
        next_value = 0xbeef0001;
        data().start_game(4, true);
        ASSERT_TRUE(savegame_write());
        ASSERT_TRUE(savegame_resume());
        log.clear();
    }
    // The save's text as the game reads it.
    static std::string plain_text() {
        auto_ptr_t<file_t> file = fs_open("/home/savegame", FS_REALM_VIRTUAL);
        if (!file) return "";
        cfile_t plain(file);
        std::string text(size_t(plain.size()), '\0');
        if (!plain.read(text.data(), uint32_t(text.size()))) return "";
        return text;
    }
    // Puts a save of this text in place, scrambled as the game writes it.
    static void write_plain(const std::string &text) {
        auto_ptr_t<file_t> file = fs_create("/home/savegame", FS_REALM_VIRTUAL);
        ASSERT_TRUE(file);
        cfile_t scrambled(file);
        ASSERT_TRUE(scrambled.write(text.data(), uint32_t(text.size())));
    }
};

TEST_F(savegame, a_save_loads_only_while_its_binding_holds) {
    struct case_t {
        const char *what;
        std::function<void(savegame &)> change;
        bool loads;
        std::function<void(savegame &)> undo;
    } cases[] = {
        {"as saved", [](savegame &) {}, true, nullptr},
        {"another player name hides it, the name back shows it",
         [](savegame &t) { t.set_player_name("Someone Else"); }, false,
         [](savegame &t) { t.set_player_name("Hunter"); }},
        {"another user hides it", [](savegame &) { user = "intruder"; }, false, [](savegame &) { user = "ranger"; }},
        {"a changed stored value hides it",
         [](savegame &) { platform::settings_write_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, "1234"); },
         false, nullptr},
        {"a removed stored value hides it",
         [](savegame &) { platform::settings_delete_value(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE); }, false,
         nullptr},
        {"a stored number is no value",
         [](savegame &) {
             platform::settings_write_number(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, 0xbeef0001);
         },
         false, nullptr},
        {"a second save makes the first invalid",
         [](savegame &t) {
             const std::string first = t.save_bytes();
             ASSERT_TRUE(savegame_write());
             EXPECT_TRUE(savegame_exists());
             ASSERT_TRUE(write_file(t.home_file("savegame"), first));
         },
         false, nullptr},
        {"two security entries are no save",
         [](savegame &) {
             write_plain("RozErere\n{\nsavegame : .s { security: 2 security[0]: Hunter security[1]: ranger score: .c "
                         "round_id: 4 }\nscore : .c { }\n}\n");
         },
         false, nullptr},
        {"a save without a score is no save",
         [](savegame &) {
             write_plain("RozErere\n{\nsavegame : .s { security: 3 security[0]: Hunter security[1]: ranger "
                         "security[2]: beef0001 }\n}\n");
             platform::settings_write_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, "beef0001");
         },
         false, nullptr},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        next_value = 0xbeef0001;
        ASSERT_TRUE(savegame_write());
        ASSERT_TRUE(savegame_exists());
        c.change(*this);
        EXPECT_EQ(savegame_exists(), c.loads);
        if (c.undo) {
            c.undo(*this);
            EXPECT_TRUE(savegame_exists());
        }
    }
    EXPECT_TRUE(log.contains("[savegame_u] Invalid savegame [all]."));
    EXPECT_TRUE(log.contains("[savegame_u] Invalid savegame [score]."));
}

TEST_F(savegame, the_file_is_scrambled_unit_text_of_the_checkpoint) {
    ASSERT_TRUE(savegame_write());
    EXPECT_EQ(stored(), "beef0001");
    const std::string bytes = save_bytes();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("RozErere"), std::string::npos);
    EXPECT_EQ(bytes.find("savegame"), std::string::npos);
    const std::string text = plain_text();
    EXPECT_EQ(text.rfind("RozErere", 0), 0u) << text;
    for (const char *line : {"security[0]: Hunter", "security[1]: ranger", "security[2]: beef0001", "round_id: 4",
                             "expert_mode: true", "score: 1000", "continue_coins: 2"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(home_listing(), (std::vector<std::string>{"savegame", "scores.unit"}));
}

// Resumed, the save stays on the disk with its value, not offered again, until the
// continued game ends without a save of its own: over or left (at the end), or for a
// new game.
TEST_F(savegame, resuming_restores_the_game_once_and_its_save_stays_until_the_game_ends_without_one) {
    const struct {
        const char *how;
        std::function<void(savegame &)> end;
    } ends[] = {
        {"the game ends without a save", [](savegame &) { savegame_forget_continued(); }},
        {"a new game begins", [](savegame &t) { t.data().start_game(1, false); }},
    };
    for (const auto &e : ends) {
        SCOPED_TRACE(e.how);
        next_value = 0xbeef0001;
        data().start_game(4, true);
        data().get_checkpoint_score()->score = 1000;
        data().get_checkpoint_score()->continue_coins = 2;
        ASSERT_TRUE(savegame_write());
        const std::string bytes = save_bytes();
        data().start_game(1, false);  // another game meanwhile
        commands.clear();

        ASSERT_TRUE(savegame_resume());
        EXPECT_EQ(commands, std::vector<std::string>{"init_round 4 pending"});
        EXPECT_EQ(data().round_index, 4u);
        EXPECT_TRUE(data().expert);
        EXPECT_EQ(data().get_running_score()->score, 1000u);
        EXPECT_EQ(data().get_checkpoint_score()->score, 1000u);
        EXPECT_EQ(data().get_continue_coins(), 2u);
        EXPECT_NE(data().get_running_score(), data().get_checkpoint_score());

        EXPECT_EQ(save_bytes(), bytes) << "the save stays while the continued game runs";
        EXPECT_EQ(stored(), "beef0001");
        EXPECT_TRUE(savegame_is_continued());
        EXPECT_FALSE(savegame_exists()) << "not offered again";
        EXPECT_FALSE(savegame_resume());

        e.end(*this);
        EXPECT_FALSE(savegame_is_continued());
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
        EXPECT_EQ(stored(), "<none>");
        EXPECT_FALSE(savegame_exists());
    }
}

// A continued game left (the leave question's "yes") while another program keeps the
// home folder's lock cannot remove its save then: the removal is kept to do, the save
// is not offered meanwhile, and it goes once that program is done, said once. Kept out
// to the program's end, the log says the next start offers that hunt again, and so it
// does.
TEST_F(savegame, a_continued_games_save_another_programs_lock_keeps_is_removed_once_it_goes) {
    const std::string home = dir.file("home");
    const std::string removed = "[savegame_u] The save of the hunt that ended is removed from /home/savegame.";
    for (const bool held_to_the_end : {false, true}) {
        SCOPED_TRACE(held_to_the_end ? "held to the end" : "let go");
        ASSERT_NO_FATAL_FAILURE(continue_a_saved_game());
        {
            const held_folder_lock_t other(home);
            ASSERT_TRUE(other.held());
            const platform::lock_wait_bound_t quick(10);
            data().leave_game();
            EXPECT_TRUE(savegame_forget_kept());
            EXPECT_FALSE(savegame_exists()) << "not offered while the game runs";
            EXPECT_TRUE(log.contains("[savegame_u] /home/savegame is not removed now: another program is writing in "
                                     "its folder - it is removed once that program is done."));
            if (held_to_the_end) {
                savegame_forget_continued(STORE_TOLD_LOST);
                EXPECT_TRUE(log.contains("[savegame_u] /home/savegame is not removed: another program is writing in "
                                         "its folder - the next start offers the hunt it holds again."));
            }
        }
        EXPECT_EQ(stored(), "beef0001");
        if (held_to_the_end) {
            start_session();  // the next start
            data().round_count = 30;
            EXPECT_TRUE(savegame_exists());
            ASSERT_TRUE(savegame_resume());
            savegame_forget_continued();
            EXPECT_FALSE(log.contains(removed)) << "removed at the first try";
        } else {
            savegame_forget_continued();  // the try once the lock is free
            savegame_forget_continued();
            EXPECT_EQ(std::count_if(log.entries().begin(), log.entries().end(),
                                    [&](const auto &e) { return e.text == removed; }),
                      1);
        }
        EXPECT_FALSE(savegame_forget_kept());
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
        EXPECT_EQ(stored(), "<none>");
    }
}

// A continued game's removal takes only the save it was continued from, known by its
// binding value. Another game of the same home that saved meanwhile (under the lock that
// kept the removal out, or before an end nothing kept out) keeps its save, in place or
// stopped before its move under a temporary name, and its value; the play menu offers
// that save, and the removal is not tried again. The game's own save, unchanged, goes.
TEST_F(savegame, a_continued_games_removal_takes_only_its_own_save) {
    // The other game's save: round 7, bound by beef0002.
    next_value = 0xbeef0002;
    data().start_game(7, false);
    ASSERT_TRUE(savegame_write());
    const std::string others_save = save_bytes();
    const std::string left = "savegame." + std::to_string(ended_pid()) + ".3.tmp";
    const std::string removed = "[savegame_u] The save of the hunt that ended is removed from /home/savegame.";
    const std::string stays = " is not removed: the save there is another game's: it stays.";
    enum where_t { NONE, IN_PLACE, LEFT };
    const struct {
        const char *what;
        bool kept;      // the home folder's lock held as the game is left, then let go
        where_t other;  // where the other game's save lies once the removal is tried
    } cases[] = {
        {"its own save, kept out by the lock", true, NONE},
        {"another game's save written under the lock", true, IN_PLACE},
        {"another game's save stopped before its move under the lock", true, LEFT},
        {"another game's save written before the end", false, IN_PLACE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(continue_a_saved_game());
        const std::string others_file = c.other == LEFT ? left : "savegame";
        const auto other_game_saves = [&] {
            if (c.other == NONE) return;
            EXPECT_TRUE(write_file(home_file(others_file), others_save));
            EXPECT_TRUE(platform::settings_write_string(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE, "beef0002"));
        };
        if (c.kept) {
            const held_folder_lock_t other(dir.file("home"));
            ASSERT_TRUE(other.held());
            const platform::lock_wait_bound_t quick(10);
            data().leave_game();
            ASSERT_TRUE(savegame_forget_kept());
            other_game_saves();
        } else {
            other_game_saves();
            data().leave_game();
        }
        savegame_forget_continued();  // the game process's try once the lock is free
        EXPECT_FALSE(savegame_is_continued());
        EXPECT_FALSE(savegame_forget_kept()) << "tried once";
        if (c.other == NONE) {
            EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
            EXPECT_EQ(stored(), "<none>");
            EXPECT_TRUE(log.contains(removed));
            EXPECT_FALSE(log.contains(stays));
            continue;
        }
        EXPECT_EQ(home_listing(), (std::vector<std::string>{others_file, "scores.unit"}));
        EXPECT_EQ(read_file(home_file(others_file)), others_save);
        EXPECT_EQ(stored(), "beef0002");
        EXPECT_TRUE(log.contains("/home/" + others_file + stays));
        EXPECT_TRUE(log.contains("[savegame_u] SaveMeasure is not removed from the settings store: the save it binds "
                                 "is another game's: it stays."));
        // Only the continued game's own file was there to remove, under the lock.
        EXPECT_EQ(log.contains(removed), c.other == LEFT);
        // The other game's save is offered; continued and left, it goes in its turn.
        EXPECT_TRUE(savegame_exists());
        ASSERT_TRUE(savegame_resume());
        EXPECT_EQ(data().round_index, 7u);
        data().leave_game();
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
        EXPECT_EQ(stored(), "<none>");
    }
}

// A file in place that does not read as a save cannot be told as the continued game's
// own or another's: the removal leaves it, says why, and still takes its own value; the
// next look at the file puts it aside as any damaged save.
TEST_F(savegame, a_continued_games_removal_leaves_a_file_that_does_not_read) {
    ASSERT_NO_FATAL_FAILURE(continue_a_saved_game());
    const std::string garbage("\x01\x02 no save", 10);
    ASSERT_TRUE(write_file(home_file("savegame"), garbage));
    data().leave_game();
    EXPECT_EQ(read_file(home_file("savegame")), garbage);
    EXPECT_EQ(stored(), "<none>");
    EXPECT_TRUE(log.contains("[savegame_u] /home/savegame is not removed: it does not read as a save, so whose it is "
                             "cannot be told: it stays."));
    EXPECT_FALSE(log.contains("another game's"));
    EXPECT_FALSE(savegame_exists());
    EXPECT_EQ(read_file(home_file("savegame.damaged")), garbage);
}

// A continued game whose own save fails (a folder where the temporary file goes, a file
// size limit) leaves the save it came from whole, bound and offered by the next start;
// one that succeeds replaces it.
TEST_F(savegame, a_continued_game_whose_save_fails_leaves_the_save_it_came_from) {
    namespace fs = std::filesystem;
    const struct {
        const char *name;
        bool folder;  // else a file size limit
    } cases[] = {
        {"a folder where the temporary file goes", true},
        {"a file size limit", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        next_value = 0xbeef0001;
        data().start_game(4, true);
        ASSERT_TRUE(savegame_write());
        const std::string bytes = save_bytes();
        ASSERT_TRUE(savegame_resume());
        data().round_index = 9;  // played on
        const std::string temp = next_temp_files(home_file("savegame"), 1)[0];
        {
            blocked_temp_files_t blocked(home_file("savegame"), c.folder ? 8 : 0);
            const std::unique_ptr<file_size_limit_t> limit(c.folder ? nullptr : new file_size_limit_t(100));
            ASSERT_TRUE(!limit || limit->in_force());
            EXPECT_FALSE(savegame_write());
        }
        EXPECT_EQ(last_write_failure().file.c_str(), temp);
        EXPECT_EQ(std::string(savegame_last_failure().failed_file.c_str()), temp) << "the save's own file refused";
        EXPECT_EQ(save_bytes(), bytes);
        EXPECT_EQ(stored(), "beef0001");
        EXPECT_EQ(temp_files_in(home_file("")), std::vector<std::string>());
        EXPECT_TRUE(savegame_is_continued());

        start_session();  // the next start
        data().round_count = 30;
        EXPECT_TRUE(savegame_exists());
        ASSERT_TRUE(savegame_resume());
        EXPECT_EQ(data().round_index, 4u);
        data().round_index = 9;
        ASSERT_TRUE(savegame_write());
        EXPECT_FALSE(savegame_is_continued());
        EXPECT_TRUE(savegame_exists());
        ASSERT_TRUE(savegame_resume());
        EXPECT_EQ(data().round_index, 9u);
        savegame_forget_continued();
    }
}

// The quit question asks whether the save can be written before it promises one: the
// save's bytes are written under the temporary name and removed again, and nothing
// else changes (no value drawn or stored). What is in the way says why.
TEST_F(savegame, whether_a_save_can_be_written_is_tried_without_leaving_anything) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(savegame_write());
    const std::string bytes = save_bytes();
    const uint32_t value_before = next_value;
    store_problem_t why;
    EXPECT_TRUE(savegame_can_write(why));
    EXPECT_EQ(why.reason, STORE_REASON_NONE);
    EXPECT_EQ(next_value, value_before) << "no binding value drawn";
    EXPECT_EQ(save_bytes(), bytes);
    EXPECT_EQ(stored(), "beef0001");
    EXPECT_EQ(home_listing(), (std::vector<std::string>{"savegame", "scores.unit"}));

    {
        blocked_temp_files_t blocked(home_file("savegame"));
        EXPECT_FALSE(savegame_can_write(why));
        EXPECT_EQ(why.reason, STORE_REASON_WRITE_FAILED);
        EXPECT_EQ(std::string(why.where.c_str()), home_file("savegame"));
        EXPECT_EQ(std::string(why.failed_file.c_str()), blocked.first());
    }
    {
        file_size_limit_t limit(100);
        ASSERT_TRUE(limit.in_force());
        EXPECT_FALSE(savegame_can_write(why));
    }
    EXPECT_EQ(why.error, EFBIG);
    fs::remove(home_file("savegame"));
    fs::create_directories(home_file("savegame"));
    EXPECT_FALSE(savegame_can_write(why));
    EXPECT_EQ(why.reason, STORE_REASON_NOT_A_FILE);
    EXPECT_EQ(home_listing(), (std::vector<std::string>{"savegame", "scores.unit"}));
    EXPECT_EQ(stored(), "beef0001");
}

TEST_F(savegame, a_save_that_fails_part_way_keeps_the_earlier_save_loadable) {
    ASSERT_TRUE(savegame_write());
    const std::string before = save_bytes();
    data().round_index = 9;

    home->write_limit = 10;
    EXPECT_FALSE(savegame_write());
    EXPECT_EQ(save_bytes(), before);
    EXPECT_EQ(home_listing(), (std::vector<std::string>{"savegame", "scores.unit"})) << "no temporary file left";
    EXPECT_EQ(stored(), "beef0001") << "the earlier value is back";
    home->write_limit = -1;
    EXPECT_TRUE(savegame_exists());

    // A settings store that cannot be written refuses the binding: nothing is saved.
    const std::string not_a_folder = dir.file("config-file");
    ASSERT_TRUE(write_file(not_a_folder, "x"));
    setenv("XDG_CONFIG_HOME", not_a_folder.c_str(), 1);
    static std::vector<std::string> store_warnings;
    platform::settings_store_set_warning_sink([](const char *text) { store_warnings.push_back(text); });
    EXPECT_FALSE(savegame_write());
    platform::settings_store_set_warning_sink(nullptr);
    EXPECT_EQ(store_warnings.size(), 1u);
    EXPECT_TRUE(log.contains("[savegame_u] The settings store refused SaveMeasure"));
    EXPECT_EQ(save_bytes(), before);
    EXPECT_EQ(home_listing(), (std::vector<std::string>{"savegame", "scores.unit"}));
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    EXPECT_TRUE(savegame_exists());

    // The first save of all, failing, leaves no value behind.
    ASSERT_TRUE(platform::settings_delete_value(SAVEGAME_SETTINGS_KEY, SAVEGAME_SETTINGS_VALUE));
    ASSERT_TRUE(fs_remove("/home/savegame", FS_REALM_VIRTUAL));
    home->write_limit = 10;
    EXPECT_FALSE(savegame_write());
    EXPECT_EQ(stored(), "<none>");
    EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
}

// The new file takes the old one's place in one move, never by being copied over
// it: when the move fails, the earlier save keeps its bytes and its value and still
// loads, and no temporary file is left.
TEST_F(savegame, a_save_whose_file_cannot_be_moved_keeps_the_earlier_one) {
    ASSERT_TRUE(savegame_write());
    const std::string before = save_bytes();
    data().round_index = 9;
    // The settings store moves its file the same way: only the save's move fails.
    platform::file_set_rename([](const char *from, const char *to) {
        return std::string(to).ends_with("/savegame") ? -1 : ::rename(from, to);
    });
    EXPECT_FALSE(savegame_write());
    platform::file_set_rename(nullptr);
    EXPECT_TRUE(log.contains("could not take the place of '/home/savegame': the old file is kept."));
    EXPECT_EQ(save_bytes(), before);
    EXPECT_EQ(stored(), "beef0001");
    EXPECT_EQ(home_listing(), (std::vector<std::string>{"savegame", "scores.unit"}));
    ASSERT_TRUE(savegame_resume());
    EXPECT_EQ(data().round_index, 4u);
}

// A save stopped part way, as when the program ends between its steps, still leaves
// one save that loads with its value: before the value is stored, the earlier one;
// from then on the new one, whose file is put in place when the save is looked for.
TEST_F(savegame, a_save_stopped_between_its_steps_leaves_a_save_with_its_value) {
    ASSERT_TRUE(savegame_write());  // round 4, value beef0001
    // The files and the value as the new file is about to take the old one's place,
    // and just after.
    static savegame *self = nullptr;
    static state_t before_move, after_move;
    self = this;
    platform::file_set_rename([](const char *from, const char *to) {
        const bool save = std::string(to).ends_with("/savegame");
        if (save) before_move = self->state();
        const int moved = ::rename(from, to);
        if (save) after_move = self->state();
        return moved;
    });
    data().round_index = 9;
    ASSERT_TRUE(savegame_write());  // round 9, value beef0002
    platform::file_set_rename(nullptr);
    ASSERT_NE(before_move.temp, "<none>");
    ASSERT_EQ(after_move.temp, "<none>");

    state_t unbound = before_move;
    unbound.value = "beef0001";
    // A game that ended part way left its temporary file under its own name; a game
    // of before, under the one name every game used.
    const std::string ended = "savegame." + std::to_string(ended_pid()) + ".3.tmp";
    const struct {
        const char *stopped;
        state_t state;
        std::string temp;
        uint32_t round;
    } cases[] = {
        {"before its value was stored", unbound, ended, 4},
        {"after its value was stored", before_move, ended, 9},
        {"after its value was stored, under the one name of before", before_move, "savegame.tmp", 9},
        {"after its file was moved", after_move, ended, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stopped);
        set_state(c.state, c.temp);
        EXPECT_TRUE(savegame_exists());
        ASSERT_TRUE(savegame_resume());
        EXPECT_EQ(data().round_index, c.round);
        EXPECT_TRUE(std::filesystem::exists(home_file("savegame"))) << "in its place";
        savegame_forget_continued();  // the continued game ended without a save
        EXPECT_EQ(home_listing(), std::vector<std::string>{"scores.unit"});
        EXPECT_EQ(stored(), "<none>");
    }

    // Another game still running, between its value and its move: its file is its own,
    // and it puts it in place itself.
    set_state(before_move, "savegame." + std::to_string(getppid()) + ".1.tmp");
    EXPECT_FALSE(savegame_exists());
    EXPECT_EQ(state().temp, before_move.temp) << "left alone";
    std::filesystem::remove(home_file(temp_name()));
}

// A save naming a round the progression no longer has could never be resumed: it is
// not offered, and resuming it changes nothing, the save included.
TEST_F(savegame, a_save_of_a_round_that_does_not_exist_is_not_offered_and_stays) {
    ASSERT_TRUE(savegame_write());
    data().round_count = 3;
    EXPECT_FALSE(savegame_exists());
    EXPECT_TRUE(log.contains("[savegame_u] The savegame names round 4, which does not exist."));
    EXPECT_FALSE(savegame_resume());
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(home_listing(), (std::vector<std::string>{"savegame", "scores.unit"}));
    EXPECT_EQ(stored(), "beef0001");
    data().round_count = 30;
    EXPECT_TRUE(savegame_exists());
}

// A save that does not read (its text, its binding strings) is kept byte for byte as
// "savegame.damaged" and the player told once; the next save takes its place, and the
// next damaged one goes beside it. A save bound to someone else is hidden, not
// damaged: it stays where it is, and nothing is told.
TEST_F(savegame, a_damaged_save_is_kept_aside_and_told_once_and_a_hidden_one_stays) {
    const struct {
        const char *what;
        std::function<void(savegame &)> change;
        const char *kept;  // null: the save is hidden, not damaged
    } cases[] = {
        {"bytes that are no unit text",
         [](savegame &t) { ASSERT_TRUE(write_file(t.home_file("savegame"), std::string("\x01\x02 no save", 10))); },
         "savegame.damaged"},
        {"two binding strings",
         [](savegame &) {
             write_plain("RozErere\n{\nsavegame : .s { security: 2 security[0]: Hunter security[1]: ranger score: .c "
                         "round_id: 4 }\nscore : .c { }\n}\n");
         },
         "savegame.damaged.2"},
        {"another player's", [](savegame &t) { t.set_player_name("Someone Else"); }, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(savegame_write());
        c.change(*this);
        const std::string bytes = save_bytes();
        EXPECT_FALSE(savegame_exists());
        EXPECT_EQ(session->take_notice(NOTICE_SAVE_DAMAGED), c.kept != nullptr);
        EXPECT_FALSE(session->take_notice(NOTICE_SAVE_DAMAGED)) << "told once";
        if (c.kept) {
            EXPECT_EQ(read_file(home_file(c.kept)), bytes);
            EXPECT_FALSE(std::filesystem::exists(home_file("savegame")));
            EXPECT_TRUE(log.contains(std::string("[savegame_u] The saved hunt in /home/savegame does not read: the "
                                                 "file is kept as /home/") +
                                     c.kept));
        } else {
            EXPECT_EQ(save_bytes(), bytes);
        }
        EXPECT_FALSE(savegame_exists());
        EXPECT_FALSE(session->take_notice(NOTICE_SAVE_DAMAGED));
        set_player_name("Hunter");
    }
    EXPECT_EQ(home_listing(),
              (std::vector<std::string>{"savegame", "savegame.damaged", "savegame.damaged.2", "scores.unit"}));
    EXPECT_TRUE(savegame_exists()) << "the hidden save shows again under its own name";
}

TEST_F(savegame, the_binding_is_the_users_login_and_a_random_hexadecimal_value) {
    savegame_set_binding(nullptr);
    ASSERT_TRUE(savegame_write());
    const std::string value = stored();
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos) << value;
    EXPECT_TRUE(value == "0" || value[0] != '0') << value;
    EXPECT_NE(plain_text().find("security[2]: " + value), std::string::npos);
    EXPECT_TRUE(savegame_exists());
}

TEST_F(savegame, without_a_game_there_is_nothing_to_save_or_resume_into) {
    ASSERT_TRUE(savegame_write());
    end_session();
    EXPECT_FALSE(savegame_write());
    EXPECT_FALSE(savegame_resume());
    EXPECT_TRUE(log.contains("[savegame_u] There is no game to save."));
    EXPECT_EQ(stored(), "beef0001") << "the save is still there to resume";
}

}  // namespace
}  // namespace quarn::test
