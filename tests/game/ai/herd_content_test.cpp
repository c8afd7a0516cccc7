// The herds of random missions as the game writes them: the shipped game definition,
// on "valley", with the round targets' descriptions of the shipped hookups loaded (a
// herd animal is drawn at 0.8 to 1.2 times its description's scale).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "animal_target_fixture.h"
#include "game/ai/animals/species.h"
#include "game/scene/herd_writer.h"
#include "outside/qrnshared/def_obj.h"
#include "outside/qrnshared/def_pool.h"
#include "qrncore/numerics/randomizer.h"

namespace quarn::test {
namespace {

using herd_content = animal_target_fixture_t;

// Herds of five, many of them: every size-scored gender's scores, and every gender's
// weights, spread across its natural range (times the draws' random factors), from
// near its low end to near its high end; every animal's size factor lies within the
// band of √1.47 to √5.07 that the ranges are given at, and its gender's "scale" draws
// it at 0.8 to 1.2 times its description's scale.
TEST_F(herd_content, random_herds_spread_over_the_natural_scores_and_weights_at_their_natural_sizes) {
    ASSERT_NE(start(), nullptr);
    def_pool_t game;
    ASSERT_TRUE(game.read_from("/def/game.def"));
    const struct {
        const char *species, *type;
        float score_lo, score_hi;  // 0 0: scored by its antlers
        float weight_lo, weight_hi;
    } ranges[] = {
        {"whitetail", "male", 0, 0, 60, 130},     {"whitetail", "female", 10, 20, 40, 85},
        {"moose", "male", 150, 220, 380, 600},    {"moose", "female", 100, 150, 300, 450},
        {"grizzly", "male", 20, 27, 180, 360},    {"grizzly", "female", 17, 23, 120, 230},
    };
    struct spread_t {
        float score[2] = {1e9f, -1e9f}, weight[2] = {1e9f, -1e9f};
        uint32_t count = 0;
    } seen[std::size(ranges)];
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        for (const char *species : {"whitetail", "moose", "grizzly"}) {
            def_pool_t mission;
            def_obj_t *animals = mission.create_object("animals");
            randomizer_t random(seed);
            herd_order_t order{&mission, animals, &game, "valley", vec3_t{}, 11.0f, &random};
            const herd_request_t request{species, 5};
            ASSERT_EQ(write_herds(order, &request, 1), 5u);
            for (const def_obj_t *o = animals->get_first_child(); o; o = o->get_next()) {
                const char *type = o->get_dvalue("type", "");
                const size_t r = size_t(std::find_if(std::begin(ranges), std::end(ranges), [&](const auto &x) {
                                            return !strcmp(x.species, species) && !strcmp(x.type, type);
                                        }) -
                                        std::begin(ranges));
                ASSERT_LT(r, std::size(ranges)) << species << "." << type;
                float size = 0.0f, score = 0.0f, weight = 0.0f, drawn_per_size = 0.0f;
                ASSERT_TRUE(o->get_real("scale", size) && o->get_real("score", score) && o->get_real("weight", weight));
                ASSERT_TRUE(game.find(("species." + std::string(species) + "." + type).c_str())
                                ->get_real("scale", drawn_per_size));
                const animal_model_desc_u *description =
                    desc((std::string(species) + "." + type + ".animal.model.desc").c_str());
                ASSERT_NE(description, nullptr);
                EXPECT_GE(size, ANIMAL_SIZE_L07) << o->get_name();
                EXPECT_LE(size, ANIMAL_SIZE_L13) << o->get_name();
                EXPECT_GE(size * drawn_per_size, 0.8f * description->scale - 1e-5f) << o->get_name();
                EXPECT_LE(size * drawn_per_size, 1.2f * description->scale + 1e-5f) << o->get_name();
                spread_t &s = seen[r];
                s.score[0] = std::min(s.score[0], score), s.score[1] = std::max(s.score[1], score);
                s.weight[0] = std::min(s.weight[0], weight), s.weight[1] = std::max(s.weight[1], weight);
                ++s.count;
            }
        }
    }
    for (size_t r = 0; r < std::size(ranges); ++r) {
        const auto &n = ranges[r];
        const spread_t &s = seen[r];
        SCOPED_TRACE(std::string(n.species) + "." + n.type);
        ASSERT_GE(s.count, 60u);
        const float sw = n.score_hi - n.score_lo, ww = n.weight_hi - n.weight_lo;
        EXPECT_GE(s.score[0], n.score_lo * 0.98f);
        EXPECT_LE(s.score[1], n.score_hi * 1.02f);
        EXPECT_LE(s.score[0], n.score_lo + 0.1f * sw + 0.02f * n.score_lo);
        EXPECT_GE(s.score[1], n.score_hi - 0.1f * sw - 0.02f * n.score_hi);
        EXPECT_GE(s.weight[0], n.weight_lo * 0.93f);
        EXPECT_LE(s.weight[1], n.weight_hi * 1.07f);
        EXPECT_LE(s.weight[0], n.weight_lo + 0.1f * ww);
        EXPECT_GE(s.weight[1], n.weight_hi - 0.1f * ww);
    }
}

}  // namespace
}  // namespace quarn::test
