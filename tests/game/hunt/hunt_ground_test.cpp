// A round is played on its map's ground: a map whose terrain gives none is refused
// before anything else of it loads (the game then leads back to the menu), so no
// round starts with its hunter and its bodies standing on nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../player/player_fixture.h"
#include "game/scene/current_ctrl.h"
#include "game/world/landscape.h"
#include "game/world/landscape_folder.h"
#include "game/world/world.h"
#include "support/temp_dir.h"

namespace quarn::test {
namespace {

using hunt_ground = player_fixture_t;

// The landscape file's head: version, chunk count, material slots, chunk table offset.
std::string landscape_head(uint32_t version, uint32_t chunks) {
    const uint32_t words[4] = {version, chunks, 0, 16};
    return std::string(reinterpret_cast<const char *>(words), sizeof words);
}

TEST_F(hunt_ground, a_round_on_a_map_without_ground_is_refused) {
    put_start_points("start_point : start.a { placement: (0, 0, 0) 1 (1; 0, 0, 0) view_limit: 55 }\n");
    const std::string written = map_base.file("map/hunt/landscape.lnd");
    // The hunt's own folder lies over the written map: a file there takes its place.
    const std::string over = maps_dir.file("landscape.lnd");
    const struct {
        const char *name;
        const char *file;  // what lies over the written terrain; null: nothing
        bool remove;       // the written terrain is taken away
        bool ground;
    } cases[] = {
        {"the written terrain", nullptr, false, true},
        {"another version", "version 4", false, false},
        {"no chunk", "no chunk", false, false},
        {"no terrain file", nullptr, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) {
            ASSERT_TRUE(write_file(over, strcmp(c.file, "no chunk") == 0 ? landscape_head(5, 0) : landscape_head(4, 1)));
        }
        if (c.remove) {
            ASSERT_EQ(std::remove(written.c_str()), 0);
        }
        set_current_ctrl(test_hunt_ctrl_u::create());
        hunt = unit_cast<test_hunt_ctrl_u>(get_current_ctrl());
        ASSERT_NE(hunt, nullptr);
        messages.clear();
        data->map_name.copy("");
        EXPECT_EQ(hunt->load_round(make_round()), c.ground);
        const bool told =
            messages.contains("[game] The map /map/hunt/ has no ground: its landscape.lnd is missing, does not "
                              "load or holds no chunk");
        EXPECT_EQ(told, !c.ground);
        world_u *world = hunt->get_world();
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->get_landscape()->get_chunk_count() > 0, c.ground);
        if (!c.ground) {
            EXPECT_EQ(world->get_game_unit_count(), 0u) << "nothing else of the map loads";
            EXPECT_STREQ(data->map_name.c_str(), "") << "the game is not on the map";
        }
        set_current_ctrl(nullptr);
        hunt = nullptr;
        unit_system_t::clean_garbage();
        landscape_folder_free_unreferenced();
        std::remove(over.c_str());
    }
}

}  // namespace
}  // namespace quarn::test
