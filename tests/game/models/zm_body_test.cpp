// Animal bodies in model descriptions (tools/zmgen, "body"): the lofts and branches
// make one closed surface, cut into its parts by their bones and kept to its budgets,
// every vertex blending at most four bones whose weights sum to one; a broken body is
// refused with the file and line of the fault.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "support/message_capture.h"
#include "zm_description.h"

namespace quarn {
namespace {

// A small four-legged body: a trunk and neck in one loft, the left legs and their
// mirror images, a tail; near parts head, legs and body and a far part.
std::string body_model(const std::string &body_keys = "triangles: \"1500\" far: \"far 300\"",
                       const std::string &extra = "") {
    return R"(def model {
    materials: "hide"
    def bones {
        def root { translation: "0 0.9 0" }
        def spine { parent: "root" translation: "0 0 -0.4" }
        def head { parent: "spine" translation: "0 0.5 -0.3" }
        def leg_fl { parent: "spine" translation: "-0.1 -0.1 0" }
        def leg_fr { parent: "spine" translation: "0.1 -0.1 0" }
        def leg_bl { parent: "root" translation: "-0.1 -0.1 0.4" }
        def leg_br { parent: "root" translation: "0.1 -0.1 0.4" }
        def tail { parent: "root" translation: "0 0.1 0.5" }
    }
    def looks { def default { hide: "hide.mat" } }
    def body {
        )" + body_keys + R"(
        def parts { head: "head" legs: "leg_fl leg_fr leg_bl leg_br" body: "*" }
        def trunk {
            around: "8"
            def rump { at: "0 0.9 0.55" size: "0.1 0.1 0.12" bone: "root" }
            def hips { at: "0 0.9 0.35" size: "0.15 0.13 0.17" bone: "root" }
            def waist { at: "0 0.9 0" size: "0.16 0.13 0.2" weights: "root 1 spine 1" }
            def chest { at: "0 0.9 -0.35" size: "0.15 0.15 0.22" bone: "spine" }
            def neck { at: "0 1.2 -0.6" size: "0.07 0.08 0.08" weights: "spine 1 head 2" }
            def head { at: "0 1.4 -0.8" size: "0.06 0.06 0.06" bone: "head" }
        }
        def leg_fl {
            on: "trunk" between: "waist chest" columns: "5 6" mirror: "l r"
            def knee { at: "-0.1 0.4 -0.2" size: "0.03 0.04" weights: "leg_fl 3 spine 1" }
            def hoof { at: "-0.1 0.02 -0.2" size: "0.025 0.03" bone: "leg_fl" }
        }
        def leg_bl {
            on: "trunk" between: "hips waist" columns: "5 6" mirror: "l r"
            def hock { at: "-0.1 0.4 0.2" size: "0.03 0.05" bone: "leg_bl" }
            def hoof { at: "-0.1 0.02 0.2" size: "0.025 0.03" bone: "leg_bl" }
        }
        def tail {
            on: "trunk" between: "rump hips" columns: "3 5"
            def tip { at: "0 0.8 0.7" size: "0.03 0.02" bone: "tail" }
        }
    }
)" + extra + "}\n";
}

TEST(zm_body, lofts_and_branches_make_one_closed_surface_in_its_parts) {
    test::message_capture_t capture;
    zmgen::zm_model_t m;
    ASSERT_TRUE(zmgen::zm_read_description_text(body_model(), "body.def", m))
        << (capture.entries().empty() ? "" : capture.entries()[0].text);
    const zmgen::zm_geometry_t &g = m.geometry;
    ASSERT_EQ(g.parts.size(), 4u);
    const char *names[] = {"head", "legs", "body", "far"};
    for (size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(g.parts[p].name, names[p]);
        ASSERT_EQ(g.parts[p].piece_count, 1u);
    }
    // Closed: over the near parts every edge, by its corners' positions, borders
    // exactly two triangles, once each way; a tear, a hole or a flap would not.
    using key_t = std::tuple<long, long, long>;
    auto key = [](const vec3_t &v) { return key_t{std::lround(v.x * 1e4), std::lround(v.y * 1e4), std::lround(v.z * 1e4)}; };
    std::map<std::pair<key_t, key_t>, int> edges;
    uint32_t near = 0;
    float low_x = 0, high_x = 0;
    for (size_t p = 0; p < 3; ++p) {
        const zmgen::zm_piece_t &piece = g.pieces[g.parts[p].first_piece];
        near += uint32_t(piece.indices.size() / 3);
        for (size_t i = 0; i < piece.indices.size(); i += 3)
            for (size_t c = 0; c < 3; ++c) {
                const key_t a = key(piece.vertices[piece.indices[i + c]].position);
                const key_t b = key(piece.vertices[piece.indices[i + (c + 1) % 3]].position);
                ++edges[{a, b}];
            }
        for (const zmgen::zm_vertex_t &v : piece.vertices) {
            low_x = std::min(low_x, v.position.x), high_x = std::max(high_x, v.position.x);
            uint32_t sum = 0;
            for (const zmgen::zm_influence_t &inf : v.influences) sum += inf.weight;
            EXPECT_EQ(sum, 255u);
            EXPECT_LE(v.influences.size(), 4u);
        }
    }
    uint32_t open = 0;
    for (const auto &[edge, n] : edges) open += n != 1 || edges.count({edge.second, edge.first}) != 1;
    EXPECT_EQ(open, 0u);
    // Facing out, near and far: the triangles' corner normals agree with their winding
    // (all but a few, where the cut to a budget or a crease bends them) and the belly's
    // point down, away from the body. Normals turned in would light the belly from a sun
    // overhead and leave the back in shade.
    for (size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(names[p]);
        const zmgen::zm_piece_t &piece = g.pieces[g.parts[p].first_piece];
        size_t against = 0;
        for (size_t i = 0; i < piece.indices.size(); i += 3) {
            const zmgen::zm_vertex_t &a = piece.vertices[piece.indices[i]];
            const zmgen::zm_vertex_t &b = piece.vertices[piece.indices[i + 1]];
            const zmgen::zm_vertex_t &c = piece.vertices[piece.indices[i + 2]];
            const vec3_t wound = cross(b.position - a.position, c.position - a.position);
            against += dot(wound, a.normal + b.normal + c.normal) <= 0.0f;
        }
        EXPECT_LT(against * 20, piece.indices.size() / 3) << against << " triangles face against their normals";
    }
    for (const zmgen::zm_vertex_t &v : g.pieces[g.parts[2].first_piece].vertices) {
        if (std::fabs(v.position.x) < 0.02f && std::fabs(v.position.z) < 0.1f && v.position.y < 0.85f) {
            EXPECT_LT(v.normal.y, -0.5f) << "the belly at " << v.position.z;
        }
    }
    EXPECT_LE(near, 1500u);
    EXPECT_LE(g.pieces[g.parts[3].first_piece].indices.size() / 3, 300u);
    // The mirrored legs: as far out on the right as the left.
    EXPECT_NEAR(high_x, -low_x, 0.01f);
    // Every leg vertex follows a leg bone the most; the right legs the right bones.
    const zmgen::zm_piece_t &legs = g.pieces[g.parts[1].first_piece];
    uint32_t wrong_side = 0;
    for (const zmgen::zm_vertex_t &v : legs.vertices) {
        const std::string bone = g.bones[v.influences[0].bone].name;
        if (std::fabs(v.position.x) > 0.05f && bone.rfind("leg_", 0) == 0)
            wrong_side += (bone.back() == 'r') != (v.position.x > 0.0f);
    }
    EXPECT_EQ(wrong_side, 0u);
}

// A broken body is refused with "[zmgen] file:line: what is wrong".
TEST(zm_body, refuses_broken_bodies) {
    struct case_t {
        const char *name;
        std::string text;
        const char *error;
    };
    const std::string good = body_model();
    auto with = [&](const std::string &from, const std::string &to) {
        std::string t = good;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const case_t cases[] = {
        {"no budget", body_model("far: \"far 300\""), "body.def:14: a body needs its 'triangles' budget"},
        {"budget too small", body_model("triangles: \"12\""), "over its budgets"},
        {"branch on no loft", with("on: \"trunk\" between: \"waist chest\"", "on: \"torso\" between: \"waist chest\""),
         "body.def:27: 'torso' is no loft given before 'leg_fl'"},
        {"section of no loft", with("between: \"hips waist\"", "between: \"hips belly\""),
         "body.def:31: 'belly' is no section of 'trunk'"},
        {"faces taken twice", with("between: \"hips waist\"", "between: \"waist chest\""),
         "body.def:31: its faces are taken by another branch"},
        {"columns round the whole loft", with("columns: \"3 5\"", "columns: \"3 11\""), "the columns must rise by 1 to 7"},
        {"section without a bone", with("def tip { at: \"0 0.8 0.7\" size: \"0.03 0.02\" bone: \"tail\" }",
                                        "def tip { at: \"0 0.8 0.7\" size: \"0.03 0.02\" }"),
         "body.def:38: a section needs a 'bone' or 'weights'"},
        {"unknown bone", with("bone: \"tail\"", "bone: \"tale\""), "body.def:38: 'tale' is not a bone of the model"},
        {"odd corners", with("around: \"8\"", "around: \"7\""), "body.def:18: a loft's corners come in pairs"},
        {"no part for the other bones", with("body: \"*\"", "body: \"root\""), "one part must take the other bones"},
        {"part named twice", body_model("triangles: \"1500\"", "def parts { def head {} }\n"),
         "the body's part 'head' is a part of 'parts' too"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        test::message_capture_t capture;
        zmgen::zm_model_t m;
        EXPECT_FALSE(zmgen::zm_read_description_text(c.text, "body.def", m));
        EXPECT_TRUE(capture.contains(c.error)) << (capture.entries().empty() ? "" : capture.entries()[0].text);
    }
}

}  // namespace
}  // namespace quarn
