// The herd writer of random missions and the species' day curves: start points split
// around the centre, the herds written with a fixed generator (golden text), and the
// curve's readings and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../world/world_unit_fixture.h"
#include "game/ai/animals/species.h"
#include "game/scene/herd_writer.h"
#include "outside/qrnshared/def_obj.h"
#include "outside/qrnshared/def_pool.h"
#include "qrncore/numerics/randomizer.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "support/test_paths.h"

namespace quarn::test {

// A model description as the hookup files name them: only its "scale" matters here.
class herd_desc_u : public unit_t {
    QRN_UNIT_CLASS(herd_desc_u, unit_t);

public:
    float scale = 1.0f;
};
QRN_UNIT_DEFINE(herd_desc_u, "herd_desc", QRN_ATTR(scale, UNIT_ATTR_FLOAT, "scale"));

namespace {

TEST(species_curve, values_before_between_and_after_the_hours_and_refused_lists) {
    def_pool_t pool;
    const char text[] = "def s {\n"
                        "  curve: \"6:0.4:12:0.2:18:0.5\"\n"
                        "  falls: \"6:0.4:6:0.2\"\n"
                        "  zero: \"0:0.4:6:0.2\"\n"
                        "  odd: \"6:0.4:12\"\n"
                        "  word: \"6:x\"\n"
                        "  huge: \"6:-3e38:12:3e38:999999999:3e38\"\n"
                        "}\n";
    ASSERT_TRUE(pool.read_text(text, sizeof text - 1, "/t/curve.def"));
    const def_obj_t *s = pool.find("s");
    ASSERT_NE(s, nullptr);
    const struct {
        const char *key;
        float x, expected;
        const char *error;
    } cases[] = {
        {"curve", 2, 0.4f, nullptr},      // before the first hour: the first value
        {"curve", 9, 0.3f, nullptr},      // halfway between 6 and 12
        {"curve", 16, 0.4f, nullptr},     // two thirds from 12 to 18
        {"curve", 23, 0.5f, nullptr},     // after the last: the last value
        {"missing", 9, 0.7f, "[game] cannot get (missing) value of species (s)"},
        {"falls", 9, 0.7f, "[game] invalid (falls) value of species (s)"},
        {"zero", 9, 0.7f, "[game] invalid (zero) value of species (s)"},
        {"odd", 9, 0.7f, "[game] invalid (odd) value of species (s)"},
        {"word", 9, 0.7f, "[game] invalid (word) value of species (s)"},
        // Values near the largest float between hours far apart: the line between them
        // stays a number.
        {"huge", 9, 0.0f, nullptr},
        {"huge", 11, 2e38f, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.x));
        message_capture_t log;
        EXPECT_NEAR(read_species_curve(*s, c.key, c.x, 0.7f), c.expected, 1e-6f * std::max(1.0f, std::fabs(c.expected)));
        const std::vector<std::string> errors = log.texts(message_t::ERROR);
        if (c.error) EXPECT_EQ(errors, std::vector<std::string>{c.error});
        else EXPECT_TRUE(errors.empty());
    }
}

TEST(species_curve, the_shipped_species_have_their_day_curves_and_a_default_preset) {
    fs_startup();
    fs_device_t *mount = ufs_mount(FS_DEVICE_DIRECTORY, (test_source_dir() + "/data/builtin").c_str(), "/", true, 0);
    ASSERT_NE(mount, nullptr);
    {
        def_pool_t game;
        ASSERT_TRUE(game.read_from("/def/game.def"));
        message_capture_t log;
        for (const char *name : {"whitetail", "moose", "grizzly"}) {
            SCOPED_TRACE(name);
            const def_obj_t *species = game.find((std::string("species.") + name).c_str());
            ASSERT_NE(species, nullptr);
            for (const char *key : {"thirst_pattern", "rest_pattern"})
                for (float hour : {0.0f, 7.5f, 12.0f, 23.0f}) {
                    const float v = read_species_curve(*species, key, hour, -1.0f);
                    EXPECT_GE(v, 0.0f);
                    EXPECT_LE(v, 1.0f);
                }
            EXPECT_NE(species->find("ai_presets.default"), nullptr);
        }
        EXPECT_TRUE(log.texts(message_t::ERROR).empty());
    }
    ufs_unmount(mount);
    fs_shutdown();
}

class herd_writer : public world_unit_fixture_t {
protected:
    void SetUp() override {
        world_unit_fixture_t::SetUp();
        ASSERT_TRUE(get_engine_ubank()->register_class(&herd_desc_u::unit_descriptor));
    }
    void TearDown() override {
        loader.reset();
        unit_system_t::clean_garbage();
        get_engine_ubank()->unregister_class(&herd_desc_u::unit_descriptor);
        world_unit_fixture_t::TearDown();
    }
    // Start points at these positions (x z) of "/map/herd".
    void put_starts(const std::vector<std::pair<float, float>> &points) {
        std::string text = "RozErere\n{\n";
        for (size_t i = 0; i < points.size(); ++i)
            text += "start_point : s" + std::to_string(i) + " { placement: (" + std::to_string(points[i].first) +
                    ", 0, " + std::to_string(points[i].second) + ") 1 (1; 0, 0, 0) }\n";
        put_text("herd/landscape.start.unit", text + "}\n");
    }
    // Every written object, its own keys in order.
    static std::string dump(const def_obj_t &parent) {
        std::string out;
        for (const def_obj_t *o = parent.get_first_child(); o; o = o->get_next()) {
            out += std::string(o->get_name()) + "\n";
            for (const def_value_t *v = o->get_first_value(); v; v = v->get_next())
                out += std::string("  ") + v->get_key() + ": " + v->get_text() + "\n";
            for (const def_obj_t *c = o->get_first_child(); c; c = c->get_next()) out += "  [" + std::string(c->get_name()) + "]\n";
        }
        return out;
    }
};

TEST_F(herd_writer, start_points_split_near_and_far_around_the_centre) {
    put_starts({{1.5f, 0}, {5, 0}, {0, 1000}, {1001, 0}, {-3, 4}});
    array_dyn_t<vec3_t> near_list, far_list;
    ASSERT_TRUE(collect_start_points(vec3_t{0, 0, 0}, "herd", near_list, far_list));
    ASSERT_EQ(near_list.get_count(), 3u) << "1.5 from the centre is in neither list";
    EXPECT_EQ(near_list[0].x, 5.0f);
    EXPECT_EQ(near_list[1].z, 1000.0f) << "1000 away is still near";
    EXPECT_EQ(near_list[2].x, -3.0f);
    ASSERT_EQ(far_list.get_count(), 1u);
    EXPECT_EQ(far_list[0].x, 1001.0f);

    messages.clear();
    EXPECT_FALSE(collect_start_points(vec3_t{}, "nowhere", near_list, far_list));
    EXPECT_TRUE(messages.contains("[game] no start points found"));
}

TEST_F(herd_writer, herds_are_written_around_the_nearest_start_point_until_the_points_run_out) {
    put_starts({{1.5f, 0}, {12, 0}, {5, 0}, {0, 20}, {3000, 0}});
    ASSERT_TRUE(load("herd_desc : whitetail.male.animal.model.desc { scale: 1.2 }"));
    def_pool_t game;
    const char game_text[] =
        "def species {\n"
        "  def whitetail {\n"
        "    thirst_pattern: \"6:0.4:12:0.2:18:0.5:24:0.2\"\n"
        "    rest_pattern: \"6:0.1:12:0.4\"\n"
        "    def carcass {}\n"
        "    def female { gender: \"2\" }\n"
        "    def male { gender: \"1\" type: \"deer\" scoring_type: \"size\" score_range: \"10:20\"\n"
        "               weight_range: \"60:130\" fact_enemy: \"2\"\n"
        "               def ai_presets { def default { val_stress: \"0.5\" fact_enemy: \"8\" } } }\n"
        "  }\n"
        "  def moose {\n"
        "    def ai_presets { def default { fade_pain: \"0.5\" } }\n"
        "    def male { gender: \"1\" scoring_type: \"size\" score_range: \"100:200\" weight_range: \"300:600\" }\n"
        "  }\n"
        "}\n";
    ASSERT_TRUE(game.read_text(game_text, sizeof game_text - 1, "/t/game.def"));
    def_pool_t mission;
    def_obj_t *animals = mission.create_object("animals");
    ASSERT_NE(animals, nullptr);
    randomizer_t random(42);
    const herd_request_t requests[] = {{"whitetail", 3}, {"moose", 2}};
    herd_order_t order;
    order.pool = &mission;
    order.parent = animals;
    order.game = &game;
    order.map = "herd";
    order.hour = 9.0f;
    order.random = &random;
    messages.clear();
    EXPECT_EQ(write_herds(order, requests, 2), 4u) << "four start points for five animals";
    EXPECT_TRUE(messages.contains("[game] no start point left on herd: the herds end after 4 animals"));
    EXPECT_TRUE(messages.contains("[game] cannot get (thirst_pattern) value of species (moose)"));
    // The first animal of a herd stands nearest the centre (near list, then far); the
    // whitetail's description scales it by 1.2, the moose has none; the preset's
    // values come first, scaled by the gender's own (fact_enemy 8 x 2). Scores and
    // weights by size, compared with the band of 1.21 to 2.25 as they are: the
    // whitetails of 1.24 to 1.40 a little into 10:20 and 60:130, the moose of 0.93
    // below the band, at the bottom of 100:200 and weighing less than 300.
    EXPECT_EQ(dump(*animals), R"(whitetail_male00
  name: whitetail_male00
  species: whitetail
  type: male
  position: 5 0 0
  orientation: -0.7086606 0 0.7055495
  val_stress: 0.3
  fact_enemy: 16
  val_hunger: 0.52290237
  val_thirst: 0.30818802
  val_tiredness: 0.26467407
  val_sex: 0
  val_aggression: 0.02968107
  val_mate: 0
  scale: 1.2378362
  weight: 62.411217
  score: 10.449096
whitetail_male01
  name: whitetail_male01
  species: whitetail
  type: male
  mate: whitetail_male00
  position: 0 0 20
  orientation: -0.9540538 0 -0.2996353
  val_stress: 0.3
  fact_enemy: 16
  val_hunger: 0.5188486
  val_thirst: 0.2982763
  val_tiredness: 0.24164237
  val_sex: 0
  val_aggression: 0.037897233
  val_mate: 0
  scale: 1.3675961
  weight: 70.60396
  score: 11.493033
whitetail_male02
  name: whitetail_male02
  species: whitetail
  type: male
  mate: whitetail_male00
  position: 12 0 0
  orientation: -0.71834725 0 0.6956848
  val_stress: 0.3
  fact_enemy: 16
  val_hunger: 0.46976736
  val_thirst: 0.30554572
  val_tiredness: 0.2277842
  val_sex: 0
  val_aggression: 0.019433012
  val_mate: 0
  scale: 1.4017184
  weight: 77.84002
  score: 11.820817
moose_male03
  name: moose_male03
  species: moose
  type: male
  position: 3000 0 0
  orientation: -0.3777014 0 0.9259274
  fade_pain: 0.5
  val_hunger: 0.52226865
  val_thirst: 0.18269147
  val_tiredness: 0.0916448
  val_sex: 0
  val_aggression: 0.16208991
  val_stress: 0.3
  val_mate: 0
  scale: 0.92964685
  weight: 209.5702
  score: 98.224724
)");
}

TEST_F(herd_writer, a_herd_is_shared_among_the_genders_by_their_shares) {
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 30; ++i) points.emplace_back(float(10 + i), 0.0f);
    put_starts(points);
    def_pool_t game;
    const char game_text[] =
        "def species {\n"
        "  def deer {\n"
        "    def carcass {}\n"
        "    def male { gender: \"1\" herd_share: \"0.2\" }\n"
        "    def female { gender: \"2\" herd_share: \"0.8\" }\n"
        "    def young { gender: \"3\" }\n"
        "  }\n"
        "  def bear {\n"
        "    def male { gender: \"1\" herd_share: \"1\" }\n"
        "    def female { gender: \"2\" herd_share: \"1\" }\n"
        "    def young { gender: \"3\" herd_share: \"1\" }\n"
        "  }\n"
        "  def hare { def female { gender: \"2\" } def male { gender: \"1\" } }\n"
        "  def odd { def male { gender: \"1\" herd_share: \"x\" } def female { gender: \"2\" herd_share: \"2\" } }\n"
        "}\n";
    ASSERT_TRUE(game.read_text(game_text, sizeof game_text - 1, "/t/game.def"));
    const struct {
        const char *species;
        uint32_t count;
        const char *types;  // each animal's type, in the order written
    } cases[] = {
        {"deer", 5, "male female female female female"},
        {"deer", 2, "female female"},  // 0.4 and 1.6: the larger remainder
        {"deer", 1, "female"},
        {"bear", 4, "male male female young"},  // a third each; the tie to the earlier
        {"bear", 5, "male male female female young"},
        {"hare", 3, "male male male"},  // no shares: the male takes the herd
        {"odd", 2, "female female"},    // a share that does not read is none
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.species) + " " + std::to_string(c.count));
        def_pool_t mission;
        def_obj_t *animals = mission.create_object("animals");
        ASSERT_NE(animals, nullptr);
        randomizer_t random(7);
        herd_order_t order;
        order.pool = &mission;
        order.parent = animals;
        order.game = &game;
        order.map = "herd";
        order.random = &random;
        messages.clear();
        const herd_request_t request{c.species, c.count};
        ASSERT_EQ(write_herds(order, &request, 1), c.count);
        std::string types, leader;
        for (const def_obj_t *o = animals->get_first_child(); o; o = o->get_next()) {
            types += (types.empty() ? "" : " ") + std::string(o->get_dvalue("type", ""));
            if (leader.empty()) {
                leader = o->get_name();
                EXPECT_EQ(o->get_value("mate"), nullptr) << "the first leads";
            } else {
                EXPECT_STREQ(o->get_dvalue("mate", ""), leader.c_str()) << "all follow the first";
            }
        }
        // Each type's animals together, the types in file order.
        EXPECT_EQ(types, c.types);
        if (std::string(c.species) == "odd") {
            EXPECT_TRUE(messages.contains("[game] invalid (herd_share) value of species (odd.male)"));
        }
    }
}

// The shipped game definition's herds of five hold both genders. (Their sizes, scores
// and weights, which the round targets' descriptions take part in, are checked where
// the shipped hookups load: tests/game/ai/herd_content_test.cpp.)
TEST_F(herd_writer, the_shipped_herds_hold_both_genders) {
    fs_device_t *builtin =
        ufs_mount(FS_DEVICE_DIRECTORY, (test_source_dir() + "/data/builtin").c_str(), "/", true, 0);
    ASSERT_NE(builtin, nullptr);
    def_pool_t game;
    const bool read = game.read_from("/def/game.def");
    ufs_unmount(builtin);
    ASSERT_TRUE(read);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 10; ++i) points.emplace_back(float(10 + i), 0.0f);
    put_starts(points);
    const struct {
        const char *species;
        const char *five;  // the types of a herd of five
    } herds[] = {{"whitetail", "male female female female female"},
                 {"moose", "male male female female female"},
                 {"grizzly", "male male female female female"}};
    for (const auto &h : herds) {
        SCOPED_TRACE(h.species);
        def_pool_t mission;
        def_obj_t *animals = mission.create_object("animals");
        randomizer_t random(3);
        herd_order_t order{&mission, animals, &game, "herd", vec3_t{}, 11.0f, &random};
        const herd_request_t request{h.species, 5};
        ASSERT_EQ(write_herds(order, &request, 1), 5u);
        std::string types;
        for (const def_obj_t *o = animals->get_first_child(); o; o = o->get_next())
            types += (types.empty() ? "" : " ") + std::string(o->get_dvalue("type", ""));
        EXPECT_EQ(types, h.five);
    }
}

// A gender's "scale" is what an animal of size factor 1 is drawn at: the writer draws
// an animal's size (0.8 to 1.2 times its description's scale) and writes as its
// "scale" the size factor that the gender's scale draws at that size; the score and
// the weight are drawn from that factor. A scale that is no positive number is
// warned of (or, not read, logged by the definition) and taken as 1.
TEST_F(herd_writer, the_size_written_is_the_drawn_size_over_the_genders_scale) {
    put_starts({{5, 0}, {6, 0}, {7, 0}, {8, 0}});
    const char *warned = "[animal] invalid (scale) value of species (deer.male): taken as 1";
    const struct {
        const char *scale;  // the gender's, null: none
        float factor;       // the size factor over the drawn size
        const char *said;
    } cases[] = {
        {nullptr, 1.0f, nullptr},
        {"0.5", 2.0f, nullptr},
        {"0.57735", 1.0f / 0.57735f, nullptr},
        {"0", 1.0f, warned},
        {"-2", 1.0f, warned},
        {"inf", 1.0f, "[def] /t/game.def:1: 'scale' of 'species.deer.male' is not a number: \"inf\""},
        {"abc", 1.0f, "[def] /t/game.def:1: 'scale' of 'species.deer.male' is not a number: \"abc\""},
    };
    std::vector<float> drawn;  // the sizes of the herd without a scale
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale ? c.scale : "none");
        const std::string text = std::string("def species { def deer { def male { gender: \"1\" score_range: \"0:100\" "
                                             "weight_range: \"100:200\" ") +
                                 (c.scale ? std::string("scale: \"") + c.scale + "\" " : "") + "} } }\n";
        def_pool_t game;
        ASSERT_TRUE(game.read_text(text.data(), text.size(), "/t/game.def"));
        def_pool_t mission;
        def_obj_t *animals = mission.create_object("animals");
        randomizer_t random(5);
        herd_order_t order{&mission, animals, &game, "herd", vec3_t{}, 11.0f, &random};
        messages.clear();
        const herd_request_t request{"deer", 4};
        ASSERT_EQ(write_herds(order, &request, 1), 4u);
        if (c.said) {
            EXPECT_TRUE(messages.contains(c.said)) << c.said;
        }
        for (const message_t::type_t kind : {message_t::WARNING, message_t::ERROR}) {
            for (const std::string &m : messages.texts(kind)) {
                if (!c.said || m != c.said) {
                    EXPECT_EQ(m.find("scale"), std::string::npos) << m;
                }
            }
        }
        uint32_t i = 0;
        for (const def_obj_t *o = animals->get_first_child(); o; o = o->get_next(), ++i) {
            float size = 0.0f, score = 0.0f, weight = 0.0f;
            ASSERT_TRUE(o->get_real("scale", size) && o->get_real("score", score) && o->get_real("weight", weight));
            if (!c.scale) {
                EXPECT_GE(size, 0.8f);
                EXPECT_LE(size, 1.2f);
                drawn.push_back(size);
            } else {
                ASSERT_LT(i, drawn.size());
                EXPECT_NEAR(size, drawn[i] * c.factor, 1e-5f) << "the same draw, as a size factor";
            }
            // Drawn from the size factor: 0 at √1.47 and 100 at √5.07 (held there),
            // 100 at √1.47 and 200 at √5.07 (extrapolated), times the random factors.
            const float fraction = (size - ANIMAL_SIZE_L07) / (ANIMAL_SIZE_L13 - ANIMAL_SIZE_L07);
            const float held = std::clamp(fraction, 0.0f, 1.0f);
            EXPECT_NEAR(score, 100.0f * held, 2.0f * held + 1e-4f);
            EXPECT_NEAR(weight, 100.0f + 100.0f * fraction, 7.0f * std::fabs(1.0f + fraction) + 1e-4f);
        }
    }
}

TEST_F(herd_writer, nothing_is_written_without_animals_species_or_start_points) {
    def_pool_t game, mission;
    const char game_text[] = "def other {}\n";
    ASSERT_TRUE(game.read_text(game_text, sizeof game_text - 1, "/t/game.def"));
    herd_order_t order;
    order.pool = &mission;
    order.game = &game;
    order.map = "herd";
    const herd_request_t requests[] = {{"whitetail", 0}};
    EXPECT_EQ(write_herds(order, requests, 1), 0u);
    EXPECT_TRUE(messages.contains("[game] cannot find game.def (species) section"));
    const char species_text[] = "def species { def whitetail { def male { gender: \"1\" } } }\n";
    ASSERT_TRUE(game.read_text(species_text, sizeof species_text - 1, "/t/game.def"));
    EXPECT_EQ(write_herds(order, requests, 1), 0u);
    EXPECT_TRUE(messages.contains("[game] no animals created"));
    const herd_request_t one[] = {{"whitetail", 1}};
    EXPECT_EQ(write_herds(order, one, 1), 0u) << "no start file";
    EXPECT_TRUE(messages.contains("[game] no start points found"));
    EXPECT_EQ(mission.get_object_count(), 0u);
}

}  // namespace
}  // namespace quarn::test
