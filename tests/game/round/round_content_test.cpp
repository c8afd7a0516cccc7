// The shipped rounds and voice: "/script/round/rounds.unit" loads with the content's
// descriptions and lists 30 rounds in their tiers, each harder than the one before;
// "/script/hookup/voiceover.unit" holds the voice's tables with their sounds (packed
// into "base.tzk") and captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "game/round/round_fixture.h"
#include "game/unit_tree_file.h"
#include "outside/qrnshared/def_obj.h"
#include "outside/qrnshared/def_pool.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/zip_device.h"
#include "qrncore/units/unit_load.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

// The text and generated content as the game mounts them: data/builtin (the archive
// in the program) and the built "base.tzk".
class round_content : public round_fixture_t {
protected:
    // The base fixture goes first, since the unit system it sets up is what the loads below rely
    // on. The archive factory is swapped before the zip mount and the old one kept for TearDown.
    // Both mounts are tried before either is asserted, so a failed SetUp can leave one of them
    // null.
    void SetUp() override {
        round_fixture_t::SetUp();
        fs_startup();
        previous = fs_set_archive_factory(zip_device_create);
        builtin = ufs_mount(FS_DEVICE_DIRECTORY, (test_source_dir() + "/data/builtin").c_str(), "/", true, 0);
        base = ufs_mount(FS_DEVICE_ZIP, (test_bin_dir() + "/base.tzk").c_str(), "", true, 50);
        ASSERT_NE(builtin, nullptr);
        ASSERT_NE(base, nullptr);
    }
    // Undoes SetUp in reverse: devices are unmounted while the file system still runs, and the
    // base fixture goes last because it counts leaked units. GoogleTest also calls this after a
    // fatal failure in SetUp, hence the null checks on the two devices.
    void TearDown() override {
        if (base) ufs_unmount(base);
        if (builtin) ufs_unmount(builtin);
        fs_set_archive_factory(previous);
        fs_shutdown();
        round_fixture_t::TearDown();
    }
    static bool exists(const std::string &path) { return fs_stat(path.c_str(), nullptr, FS_REALM_VIRTUAL); }
    // The names the unit file defines for units of the type, lower case as names
    // are; false when the file is missing.
    static bool defined_names(const std::string &path, const std::string &type, std::set<std::string> &out) {
        // The path is looked up through the mounts, so the file may come from the builtin
        // directory or from the archive, and the mounts must be up when this is called.
        auto_ptr_t<file_t> file(fs_open(path.c_str(), FS_REALM_VIRTUAL));
        if (!file) return false;
        std::string text(size_t(file->size()), '\0');
        // An empty file skips the read and counts as found with no names. A failed read gives
        // false, like a missing file.
        if (!text.empty() && !file->block_read(text.data(), uint32_t(text.size()), 0)) return false;
        // "<type> : <name>" where a unit begins (after a blank, a brace or the start).
        auto name_char = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
        // A plain text scan rather than a unit load, so no units are created. Each hit of the type
        // word is tested on both sides, and the search resumes one character later. With type
        // "trail", the text "trail : Trails0.Trail3" adds "trails0.trail3".
        for (size_t at = text.find(type); at != std::string::npos; at = text.find(type, at + 1)) {
            // Rejects the type word as the tail of a longer one: in "my_trail : x" the character
            // before the hit is '_', so the hit is passed over.
            if (at > 0 && !isspace(static_cast<unsigned char>(text[at - 1])) && text[at - 1] != '{' &&
                text[at - 1] != '}')
                continue;
            size_t p = at + type.size();
            while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
            // Rejects the type word as the head of a longer one: in "trail_use : .t0" the
            // character after "trail" is '_', not ':'.
            if (p >= text.size() || text[p] != ':') continue;
            ++p;
            while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
            size_t end = p;
            while (end < text.size() && name_char(text[end])) ++end;
            // Nothing is added when no name character follows the colon, as with a quoted value,
            // where the scan stops at once on the quote.
            if (end > p) out.insert(lower(text.substr(p, end - p).c_str()));
        }
        return true;
    }
    static std::string lower(const char *text) {
        std::string s(text);
        // The lambda takes an unsigned char because tolower is undefined for negative values,
        // which a plain char can hold.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(tolower(c)); });
        return s;
    }

    fs_archive_factory_t previous = nullptr;
    fs_device_t *builtin = nullptr;
    fs_device_t *base = nullptr;
};

TEST_F(round_content, the_progression_lists_30_rounds_in_three_tiers) {
    // The descriptions must exist before the load, as the rounds' trail uses refer to them by
    // name. The fixture holds them until the end of the test.
    make_content_descs();
    owner_ptr_t<round_progression_u> rounds(load_unit_tree<round_progression_u>(ROUND_PROGRESSION_PATH));
    ASSERT_TRUE(rounds);
    ASSERT_EQ(rounds->get_round_count(), 30u);
    EXPECT_TRUE(log.texts(message_t::ERROR).empty());

    // One tier's ten places in order, as "<map>.<stage>". The index (n - 1) % 10 repeats them for
    // each tier: rounds 1, 11 and 21 are "valley.0", round 27 has index 6 and is "cross.2", and
    // round 30 has index 9 and is "peaks.3".
    const char *const stages[] = {"valley.0", "cross.0", "valley.1", "cross.1", "peaks.0",
                                  "peaks.1",  "cross.2", "peaks.2",  "cross.3", "peaks.3"};
    const std::set<std::string> weathers = {"clear", "sunset", "rain", "violet"};
    for (uint32_t n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        round_logic_u *round = rounds->get_round(n);
        ASSERT_NE(round, nullptr);
        const std::string stage = stages[(n - 1) % 10];
        // Splits the place at its dot: "cross.2" gives the map "cross" and the stage "2", which
        // lead to "PlayerStart.startPoint2" and "/sound/environment/cross.ogg".
        const std::string map = stage.substr(0, stage.find('.'));
        const std::string s = stage.substr(stage.find('.') + 1);
        EXPECT_EQ(round->map_name.c_str(), map);
        EXPECT_TRUE(weathers.count(round->weather_name.c_str())) << round->weather_name.c_str();
        // The weather name must also be a file in this map's own environment folder, so a name
        // known to the set above can still fail for one map.
        EXPECT_TRUE(exists(("/map/" + map + "/environment/" + round->weather_name.c_str() + ".unit").c_str()))
            << "the map has the round's weather";
        EXPECT_EQ(round->start_point_name.c_str(), "PlayerStart.startPoint" + s);
        EXPECT_EQ(round->ambient_loop.c_str(), "/sound/environment/" + map + ".ogg");
        EXPECT_TRUE(exists(round->ambient_loop.c_str()));
        ASSERT_EQ(round->cameras.get_count(), 2u);
        // Ten trails and two ambient ones; over peaks' stage 1 a buzzard's sky trail too.
        EXPECT_EQ(round->get_trail_count(), stage == "peaks.1" ? 13u : 12u);
        EXPECT_TRUE(round->unit_t::is_nameless()) << "names stay in the file, so a second load never clashes";

        // Enough scoring animals to reach the kill limit twice over, and every
        // scheduled spawn finds a trail.
        round->build_spawn_schedule(n, spawn_setup_t{n, false, 0, nullptr});
        uint32_t scoring = 0;
        // The comparison adds 1 for a scoring entry and 0 for another kind. Round 1, with a kill
        // limit of 6, needs at least 12 scoring entries among its 55.
        round->get_spawns().for_each_pending([&](const spawn_entry_t &e) { scoring += e.kind == SPAWN_SCORING; });
        EXPECT_GE(scoring, 2 * round->kill_limit);
        EXPECT_EQ(round->get_spawns().get_pending_count(), round->target_count);

        // Each tier is longer and harder than the one before at the same place.
        if (n > 10) {
            // Ten rounds back is the same place one tier down: round 11 is held against round 1,
            // round 30 against round 20. Time, kills and targets must strictly grow, while the
            // decoy period may also stay equal.
            const round_logic_u *easier = rounds->get_round(n - 10);
            EXPECT_GT(round->time_limit, easier->time_limit);
            EXPECT_GT(round->kill_limit, easier->kill_limit);
            EXPECT_GT(round->target_count, easier->target_count);
            EXPECT_LE(round->decoy_occurence, easier->decoy_occurence);
        }
    }
    // Checked a second time because building the schedules above could have logged errors after
    // the load itself went through.
    EXPECT_TRUE(log.texts(message_t::ERROR).empty());

    // Round 1 as the hunt's first round is given.
    const round_logic_u *first = rounds->get_round(1);
    EXPECT_STREQ(first->weather_name.c_str(), "clear");
    EXPECT_EQ(first->sun_azimuth, -30.0f);
    EXPECT_EQ(first->time_limit, 120u);
    EXPECT_EQ(first->kill_limit, 6u);
    EXPECT_EQ(first->target_count, 55u);
    // Three of the four kinds are in the table: the dangerous period is 0 and so is left out. The
    // longest period comes first, so entry 0 is the ambient one with 11, entry 1 the decoys with
    // 2.5, and the scoring animals come last.
    ASSERT_EQ(first->get_occurrence_count(), 3u);
    EXPECT_EQ(first->get_occurrence(0).period, 11.0f);
    EXPECT_EQ(first->get_occurrence(1).period, 2.5f);
    EXPECT_EQ(first->dangerous_occurence, 0.0f);
    for (uint32_t i = 0; i < 12; ++i) {
        const trail_use_u *trail = first->get_trail(i);
        // Trails 0 to 9 carry one scoring animal and one decoy each, and trails 10 and 11 one
        // ambient animal, so the order of the trails in the round file matters here.
        const bool ambient = i >= 10;
        EXPECT_EQ(trail->scorings_supported.get_count(), ambient ? 0u : 1u) << i;
        EXPECT_EQ(trail->decoys_supported.get_count(), ambient ? 0u : 1u) << i;
        EXPECT_EQ(trail->ambients_supported.get_count(), ambient ? 1u : 0u) << i;
        EXPECT_TRUE(trail->dangerous_supported.is_empty()) << i;
        const char *expected = ambient ? "squirrel.male.animal.model.desc"
                                       : "whitetail.male.animal.model.desc";
        const unit_base_t *desc = ambient ? trail->ambients_supported[0].get() : trail->scorings_supported[0].get();
        EXPECT_STREQ(desc->name_text().c_str(), expected);
        if (!ambient) {
            EXPECT_STREQ(trail->decoys_supported[0]->name_text().c_str(), "whitetail.female.animal.model.desc");
        }
    }
}

// Compares the names in the rounds with those in the map files. They are plain strings in a round,
// so loading the progression alone does not show that a map has them.
TEST_F(round_content, every_round_names_trails_cameras_and_a_start_point_of_its_map) {
    make_content_descs();
    owner_ptr_t<round_progression_u> rounds(load_unit_tree<round_progression_u>(ROUND_PROGRESSION_PATH));
    ASSERT_TRUE(rounds);
    // Keyed by map name. Looking up a map that was not read creates an empty set, so a round with
    // an unknown map fails the name checks below.
    std::map<std::string, std::set<std::string>> trails, starts;
    for (const char *map : {"valley", "cross", "peaks"}) {
        const std::string folder = std::string("/map/") + map + "/";
        ASSERT_TRUE(defined_names(folder + "landscape.trail.unit", "trail", trails[map])) << map;
        ASSERT_TRUE(defined_names(folder + "landscape.start.unit", "start_point", starts[map])) << map;
    }
    for (uint32_t n = 1; n <= rounds->get_round_count(); ++n) {
        SCOPED_TRACE(n);
        const round_logic_u *round = rounds->get_round(n);
        const std::string map = round->map_name.c_str();
        // The collected names are lower case, so the round's spelling is lowered too:
        // "PlayerStart.startPoint0" is looked up as "playerstart.startpoint0".
        EXPECT_TRUE(starts[map].count(lower(round->start_point_name.c_str()))) << round->start_point_name.c_str();
        for (uint32_t i = 0; i < round->get_trail_count(); ++i) {
            const char *name = round->get_trail(i)->trail_name.c_str();
            EXPECT_TRUE(trails[map].count(lower(name))) << name;
        }
        // Cameras are looked up among the map's trails, since a camera path is a trail unit in the
        // same file.
        for (const mstring_dyn_t &camera : round->cameras) EXPECT_TRUE(trails[map].count(lower(camera.c_str()))) << camera.c_str();
    }
}

// With just one of the descriptions made, the whole progression must fail to load, and the log
// must name a missing one so that the cause can be found.
TEST_F(round_content, the_progression_needs_the_descriptions_it_names) {
    make_desc("whitetail.male.animal.model.desc");
    EXPECT_FALSE(load_unit_tree<round_progression_u>(ROUND_PROGRESSION_PATH));
    EXPECT_TRUE(log.contains("whitetail.female.animal.model.desc"));
}

TEST_F(round_content, the_voice_tables_have_their_lines_sounds_and_captions) {
    // What is expected of one voice table. The caption is the text stored in each of its lines: a
    // key between two pairs of '@'.
    struct table_t {
        const char *name;
        uint32_t priority;
        uint32_t occurence;
        uint32_t lines;
        const char *caption;
    };
    // The caption key can't be derived from the table name: "vo.bad_shot" uses "vo_bad_hit".
    const table_t tables[] = {
        {"vo.bad_shot", 0, 1, 9, "@@vo_bad_hit@@"},
        {"vo.breath.control", 500, 1, 2, "@@vo_breath_control@@"},
        {"vo.danger", 100, 1, 2, "@@vo_danger@@"},
        {"vo.danger.left", 100, 1, 4, "@@vo_danger_left@@"},
        {"vo.danger.right", 100, 1, 4, "@@vo_danger_right@@"},
        {"vo.death", 1000, 1, 7, "@@vo_death@@"},
        {"vo.extended.clip", 100, 1, 2, "@@vo_extended_clip@@"},
        {"vo.gift", 100, 1, 1, "@@vo_gift@@"},
        {"vo.good_shot", 5, 1, 12, "@@vo_good_shot@@"},
        {"vo.grizzly", 20, 1, 19, "@@vo_grizzly@@"},
        {"vo.head", 10, 1, 3, "@@vo_head@@"},
        {"vo.heart", 10, 1, 3, "@@vo_heart@@"},
        {"vo.hit", 2, 3, 9, "@@vo_hit@@"},
        {"vo.illegal_shot", 50, 1, 6, "@@vo_illegal_shot@@"},
        {"vo.kill.chain", 20, 1, 6, "@@vo_kill_chain@@"},
        {"vo.lungs", 10, 1, 10, "@@vo_lungs@@"},
        {"vo.missed", 0, 5, 5, "@@vo_missed@@"},
        {"vo.moose", 20, 1, 15, "@@vo_moose@@"},
        {"vo.new_record", 400, 1, 3, "@@vo_new_record@@"},
        {"vo.quick.shooter", 100, 1, 1, "@@vo_quick_shooter@@"},
        {"vo.relief", 20, 1, 8, "@@vo_relief@@"},
        {"vo.reload", 200, 1, 2, "@@vo_reload@@"},
        {"vo.skillshot", 20, 1, 6, "@@vo_skillshot@@"},
        {"vo.sunglasses", 100, 1, 3, "@@vo_sunglasses@@"},
        {"vo.trophy_buck", 5, 1, 9, "@@vo_trophy_buck@@"},
        {"vo.weapon.bonus", 100, 1, 1, "@@vo_weapon_bonus@@"},
    };
    auto_ptr_t<file_t> opened(fs_open("/script/hookup/voiceover.unit", FS_REALM_VIRTUAL));
    ASSERT_TRUE(opened);
    unit_load_t loader(*opened, *system, nullptr, "/script/hookup/voiceover.unit");
    ASSERT_TRUE(loader.load());
    // The count must match exactly, so a table added to the unit file needs a row above as well.
    EXPECT_EQ(loader.get_root_count(), sizeof tables / sizeof tables[0]) << "every table and nothing else";

    def_pool_t local;
    ASSERT_TRUE(local.read_from("/l10n/en_us/local0.def"));
    const def_obj_t *translate = local.find("translate");
    ASSERT_NE(translate, nullptr);
    for (const table_t &t : tables) {
        SCOPED_TRACE(t.name);
        auto *table = unit_cast<voiceover_table_u>(unit_system_t::find_unit(t.name));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->priority, t.priority);
        EXPECT_EQ(table->occurence, t.occurence);
        // Fatal on a mismatch, because the loop below indexes the lines up to the expected count.
        ASSERT_EQ(table->get_line_count(), t.lines);
        for (uint32_t i = 0; i < t.lines; ++i) {
            auto *line = unit_cast<voiceover_u>(table->voiceovers[i].get());
            ASSERT_NE(line, nullptr);
            char suffix[16];
            // Lines are numbered from 1 with two digits: the first of "vo.hit" is "vo.hit.01" and
            // the last of "vo.good_shot" is "vo.good_shot.12".
            snprintf(suffix, sizeof suffix, ".%02u", i + 1);
            EXPECT_EQ(std::string(line->name_text().c_str()), std::string(t.name) + suffix);
            // The sound path in a line is relative to the language folder, so the folder is put in
            // front before the lookup.
            EXPECT_TRUE(exists(std::string("/l10n/en_us/") + line->sound_file.c_str())) << line->sound_file.c_str();
            EXPECT_STREQ(line->text.c_str(), t.caption);
        }
        // Drops the two '@' at either end: "@@vo_hit@@" has 10 characters, so 6 are taken from
        // position 2, giving "vo_hit".
        const std::string key = std::string(t.caption).substr(2, strlen(t.caption) - 4);
        const char *caption = translate->get_value(key.c_str());
        // A key that is missing and a key with an empty text both fail.
        EXPECT_TRUE(caption && *caption) << key;
    }
}

}  // namespace
}  // namespace quarn::test
