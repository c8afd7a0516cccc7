// The plants' picture sheet (scripts/pictures.sh, docs/pictures.md): the plant models
// as the build packs them, drawn off-screen through the renderer plug-in in daylight:
// the acatia from four sides, from under its crown and from a hillside above, then as
// a hunter meets it across a meadow (40, 70 and 100 units out, and through the scope)
// and in its far level of detail beyond 100 units, beside a full-grown oak; every
// plant of the maps side by side through the scope, near and far detail; and the
// screening spruce as it stands before a trail's start, a bull moose waiting behind
// it, seen from a start on level ground and from one high above.
// Disabled: the script runs it with FERNWOLD_PICTURES_DIR, where it writes one PNG a
// view.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model_pictures_fixture.h"

namespace quarn::test {
namespace {

const char *const ACATIA = "/model/plant/acatia/plant.zmd";
const char *const OAK = "/model/plant/oak/plant.zmd";
const char *const SCREEN = "/model/plant/spruce/screen.zmd";
const char *const MOOSE = "/model/animal/moose/animal.zmd";
const char *const PALMS = "/model/animal/moose/antlers/palmate.zmd";
// The far level of detail of a plant model (its variant "far").
constexpr uint32_t FAR_VARIANT = 1;
// A hunter's eye over the ground at a start.
constexpr float EYE = 2.55f;
// How the maps plant a screen: scaled and sunk so that its boughs sweep the grass.
constexpr float SCREEN_SCALE = 1.8f;
constexpr float SCREEN_LIFT = -0.6f;

class plant_pictures : public model_pictures_fixture_t {
protected:
    // A bull moose at a spot, turned by yaw, wearing his palms.
    void place_moose(const vec3_t &at, float yaw, const r_parameter_array_t &array) {
        const mat4_t world = world_matrix(at, yaw, 1.0f);
        ASSERT_TRUE(place(MOOSE, world, array)) << MOOSE;
        place_antlers(*objects.back(), world, PALMS, array);
    }
};

TEST_F(plant_pictures, DISABLED_sheet) {
    SKIP_WITHOUT_GL();
    ASSERT_NO_FATAL_FAILURE(open_sheet());
    // Near: 16 units from the trunk at a hunter's eye, looking at the crown's underside;
    // from under the crown's rim looking up into it; from a hillside 30 units off and
    // 16 above.
    const struct {
        const char *name;
        vec3_t eye, target;
    } near[] = {{"acatia_east", {16.0f, EYE, 0.0f}, {0.0f, 3.4f, 0.0f}},
                {"acatia_north", {0.0f, EYE, -16.0f}, {0.0f, 3.4f, 0.0f}},
                {"acatia_west", {-16.0f, EYE, 0.0f}, {0.0f, 3.4f, 0.0f}},
                {"acatia_south_east", {11.3f, EYE, 11.3f}, {0.0f, 3.4f, 0.0f}},
                {"acatia_under_its_rim", {4.5f, 1.7f, 3.0f}, {0.0f, 5.6f, 0.0f}},
                {"acatia_from_a_hillside", {21.0f, 16.0f, 21.0f}, {0.0f, 3.4f, 0.0f}}};
    for (const auto &v : near) {
        test_packets_t packets;
        camera(packets, v.eye, v.target);
        ASSERT_TRUE(place(ACATIA, world_matrix({0.0f, 0.0f, 0.0f}, 0.0f, 1.0f), packets.array));
        shoot(v.name);
    }
    // Across a meadow, an oak 14 units to its left: as the eye sees it (60 degrees) and
    // through the scope (15); beyond 100 units each in its far level of detail, as the
    // landscape draws it there.
    const struct {
        float distance, fov;
        uint32_t variant;
        const char *name;
    } far[] = {{40.0f, 60.0f, 0, "acatia_and_oak_at_40"},
               {70.0f, 60.0f, 0, "acatia_and_oak_at_70"},
               {100.0f, 60.0f, 0, "acatia_and_oak_at_100"},
               {100.0f, 15.0f, 0, "acatia_and_oak_at_100_in_the_scope"},
               {150.0f, 15.0f, FAR_VARIANT, "acatia_and_oak_far_detail_at_150_in_the_scope"}};
    for (const auto &f : far) {
        test_packets_t packets;
        camera(packets, {0.0f, EYE, 0.0f}, {-7.0f, 3.4f, -f.distance}, f.fov);
        ASSERT_TRUE(place(ACATIA, world_matrix({0.0f, 0.0f, -f.distance}, 30.0f, 1.0f), packets.array, f.variant));
        ASSERT_TRUE(place(OAK, world_matrix({-14.0f, 0.0f, -f.distance}, 0.0f, 1.0f), packets.array, f.variant));
        shoot(f.name);
    }
    // Every plant the maps strew, side by side 90 units out (a 40-degree view), in its
    // own detail and in its far one (the screen has none: it is drawn whole there too).
    const char *const every[] = {OAK,
                                 "/model/plant/oak/young.zmd",
                                 "/model/plant/birch/plant.zmd",
                                 ACATIA,
                                 "/model/plant/spruce/plant.zmd",
                                 "/model/plant/spruce/young.zmd",
                                 SCREEN,
                                 "/model/plant/pine/plant.zmd",
                                 "/model/plant/deadtree/plant.zmd",
                                 "/model/plant/juniper/plant.zmd",
                                 "/model/plant/bush/plant.zmd",
                                 "/model/plant/hazel/plant.zmd",
                                 "/model/plant/sapling/conifer.zmd",
                                 "/model/plant/sapling/broadleaf.zmd"};
    for (const uint32_t variant : {0u, FAR_VARIANT}) {
        test_packets_t packets;
        camera(packets, {0.0f, EYE, 0.0f}, {-2.0f, 6.0f, -90.0f}, 40.0f);
        float x = -30.0f;
        for (const char *model : every) {
            const bool whole = model == SCREEN;
            const float room = model == ACATIA || model == OAK ? 4.5f : 2.0f;
            x += room;
            ASSERT_TRUE(place(model, world_matrix({x, 0.0f, -90.0f}, 0.0f, 1.0f), packets.array, whole ? 0 : variant))
                << model;
            x += room;
        }
        shoot(variant ? "every_plant_far_detail_at_90" : "every_plant_at_90");
    }
    // A screen as the maps plant it before a trail's start, a bull moose waiting 8 units
    // behind it across the line of sight: through the scope from 85 units on level
    // ground and from a start 30 units higher; near, from beside it.
    const struct {
        vec3_t eye;
        float fov;
        const char *name;
    } screens[] = {{{0.0f, EYE, 85.0f}, 15.0f, "screen_level_in_the_scope"},
                   {{0.0f, EYE + 30.0f, 80.0f}, 15.0f, "screen_from_above_in_the_scope"},
                   {{12.0f, EYE, 12.0f}, 60.0f, "screen_near"}};
    for (const auto &s : screens) {
        test_packets_t packets;
        camera(packets, s.eye, {0.0f, 5.0f, 0.0f}, s.fov);
        ASSERT_TRUE(place(SCREEN, world_matrix({0.0f, SCREEN_LIFT, 0.0f}, 0.0f, SCREEN_SCALE), packets.array));
        ASSERT_NO_FATAL_FAILURE(place_moose({0.3f, 0.0f, -8.0f}, 90.0f, packets.array));
        shoot(s.name);
    }
}

}  // namespace
}  // namespace quarn::test
