// The first set of models, as the build packs them into "base.tzk": every file loads
// and walks, descriptors match their geometry, and each kind of model has what its
// users look for (bones, parts, looks, variants, collision, animations); every skinned
// vertex blends at most four bones whose weights sum to one, every animal body
// keeps to its triangle budgets at both levels of detail, and the grass's cards cover
// every texel their textures show.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "game/models/model_fixtures.h"
#include "qrncore/qrnutils/hbmp/tga.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/zip_device.h"
#include "qrncore/strings/name_token.h"
#include "support/message_capture.h"
#include "support/model_walk.h"
#include "support/test_paths.h"

namespace quarn {
namespace {

using bytes_t = std::vector<uint8_t>;

// Every model whose geometry has bones.
const char *const SKINNED[] = {
    "/model/animal/whitetail/animal", "/model/animal/moose/animal", "/model/animal/grizzly/animal",
    "/model/ambient/squirrel/ambient", "/model/ambient/rabbit/ambient", "/model/ambient/buzzard/ambient",
    "/model/weapon/3006bolt/weapon", "/model/weapon/3030lever/weapon",
    "/model/weapon/7mmauto/weapon",
};
// The animals' bodies and their budgets: the near parts together, the far part.
const char *const BODIES[] = {
    "/model/animal/whitetail/animal", "/model/animal/moose/animal", "/model/animal/grizzly/animal",
    "/model/ambient/squirrel/ambient", "/model/ambient/rabbit/ambient", "/model/ambient/buzzard/ambient",
};
constexpr uint32_t NEAR_BUDGET = 3000, FAR_BUDGET = 1000;

class model_content : public ::testing::Test {
protected:
    void SetUp() override {
        fs_startup();
        previous = fs_set_archive_factory(zip_device_create);
        base = ufs_mount(FS_DEVICE_ZIP, (test::test_bin_dir() + "/base.tzk").c_str(), "", true, 50);
        ASSERT_NE(base, nullptr);
    }
    void TearDown() override {
        if (base) ufs_unmount(base);
        fs_set_archive_factory(previous);
        fs_shutdown();
    }

    static bytes_t read(const std::string &path) {
        auto_ptr_t<file_t> f = fs_open(path.c_str(), FS_REALM_VIRTUAL);
        if (!f) return {};
        bytes_t b(size_t(f->size()));
        if (!b.empty() && !f->block_read(b.data(), uint32_t(b.size()), 0)) return {};
        return b;
    }

    // A model's files opened and walked: base path without extension.
    struct model_t {
        explicit model_t(const std::string &stem)
            : geom(read(stem + ".zmg"), (stem + ".zmg").c_str()), desc(read(stem + ".zmd"), (stem + ".zmd").c_str()) {}
        test::opened_t<model_geom_view_t> geom;
        test::opened_t<model_desc_view_t> desc;
    };

    void expect_sound(const model_t &m, const std::vector<const char *> &looks,
                      const std::vector<const char *> &variants) {
        ASSERT_TRUE(m.geom.ok && m.desc.ok);
        EXPECT_TRUE(test::walk_model(m.geom.view));
        EXPECT_TRUE(test::walk_model(m.desc.view));
        const model_geom_view_t &g = m.geom.view;
        const model_desc_view_t &d = m.desc.view;
        EXPECT_EQ(d.get_part_count(), g.get_part_count());
        EXPECT_GT(g.get_piece_count(), 0u);
        for (uint32_t p = 0; p < g.get_piece_count(); ++p) EXPECT_LT(g.get_material_slot(p), d.get_material_count());
        EXPECT_EQ(d.get_look_count(), looks.size());
        EXPECT_EQ(d.get_variant_count(), variants.size());
        for (const char *look : looks) EXPECT_GE(d.find_look(look), 0) << look;
        for (const char *variant : variants) EXPECT_GE(d.find_variant(variant), 0) << variant;
    }

    // The animation at path fits the skeleton of g; returns it opened.
    test::opened_t<model_anim_view_t> animation(const std::string &path, const model_geom_view_t &g) {
        test::opened_t<model_anim_view_t> a(read(path), path.c_str());
        EXPECT_TRUE(a.ok) << path;
        if (!a.ok) return a;
        EXPECT_TRUE(test::walk_model(a.view));
        for (uint32_t t = 0; t < a.view.get_track_count(); ++t)
            EXPECT_LT(a.view.get_track_map()[t], g.get_bone_count());
        return a;
    }

    // The triangles of the parts a variant shows.
    static uint32_t shown_triangles(const model_geom_view_t &g, const model_desc_view_t &d, const char *variant) {
        const int32_t v = d.find_variant(variant);
        EXPECT_GE(v, 0) << variant;
        uint32_t triangles = 0;
        for (uint32_t part = 0; part < g.get_part_count(); ++part) {
            uint32_t visible = 1;
            d.get_attribute(part, "visible", uint32_t(v), visible);
            if (!visible) continue;
            for (uint32_t p = 0; p < g.get_part_piece_count(part); ++p)
                triangles += g.get_index_count(g.get_part_first_piece(part) + p) / 3;
        }
        return triangles;
    }

    static vec3_t origin(const mat4_t &m) { return {m.m[3], m.m[7], m.m[11]}; }
    // The sign of the rotation and scale: below 0 for a mirror.
    static float determinant(const mat4_t &m) {
        return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
               m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
               m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
    }

    static uint32_t triangles(const model_geom_view_t &g) {
        uint32_t n = 0;
        for (uint32_t p = 0; p < g.get_piece_count(); ++p) n += g.get_index_count(p) / 3;
        return n;
    }

    // How many vertices of g some influence binds to the bone.
    static uint32_t bound_to(const model_geom_view_t &g, int32_t bone) {
        uint32_t n = 0;
        for (uint32_t p = 0; p < g.get_piece_count(); ++p) {
            const uint32_t size = g.get_skin_group_size(p);
            for (uint32_t v = 0; v < g.get_vertex_count(p); ++v) {
                const uint32_t group = g.get_skin_groups(p)[v];
                for (uint32_t i = 0; i < size; ++i)
                    if (g.get_skin_weights(p)[group * size + i] && g.get_skin_bones(p)[group * size + i] == bone) ++n;
            }
        }
        return n;
    }

    fs_archive_factory_t previous = nullptr;
    fs_device_t *base = nullptr;
};

TEST_F(model_content, animals) {
    for (const char *species : {"whitetail", "moose", "grizzly"}) {
        SCOPED_TRACE(species);
        const std::string dir = std::string("/model/animal/") + species + "/";
        const model_t m(dir + "animal");
        expect_sound(m, {"default"}, {"default", "far"});
        const model_geom_view_t &g = m.geom.view;
        for (const char *bone : {"root", "head", "steam", "a_l", "a_r"}) EXPECT_GE(g.find_bone(bone), 0) << bone;
        for (const char *part : {"body", "head", "legs", "far"}) EXPECT_GE(g.find_part(part), 0) << part;
        for (uint32_t p = 0; p < g.get_piece_count(); ++p) EXPECT_GE(g.get_skin_group_size(p), 1u);
        mstring_dyn_t path;
        ASSERT_TRUE(m.desc.view.get_material_path(0, 0, path));
        EXPECT_EQ(std::string(path.c_str()), std::string("/material/animal/") + species + "/body.mat");

        // Collision: set 0 walks with row 0.
        test::opened_t<model_coll_view_t> c(read(dir + "animal.zmc"));
        ASSERT_TRUE(c.ok);
        EXPECT_TRUE(test::walk_model(c.view));
        struct count_t : model_coll_visitor_t {
            bool box(const model_coll_prim_t &) override { return ++n, true; }
            bool capsule(const model_coll_prim_t &) override { return ++n, true; }
            bool sphere(const model_coll_prim_t &) override { return ++n, true; }
            bool plane(const model_coll_prim_t &) override { return ++n, true; }
            bool mesh(const model_coll_prim_t &) override { return ++n, true; }
            int n = 0;
        } count;
        EXPECT_TRUE(c.view.walk(0, 0, count));
        EXPECT_GT(count.n, 0);

        // A one-frame idle, a looping walk that moves forward, a death.
        const auto idle = animation(dir + "idle.zma", g);
        EXPECT_EQ(idle.view.get_frame_count(), 1u);
        const auto walk = animation(dir + "walk.zma", g);
        const uint32_t frames = walk.view.get_frame_count(), tracks = walk.view.get_track_count();
        ASSERT_GE(frames, 3u);
        EXPECT_EQ(memcmp(walk.view.get_keys(), walk.view.get_keys() + size_t(frames - 1) * tracks * 14, tracks * 56u),
                  0);
        ASSERT_NE(walk.view.get_root_translation(), nullptr);
        EXPECT_LT(walk.view.get_root_translation()[1].z, 0.0f);
        const auto death = animation(dir + "death.zma", g);
        EXPECT_GE(death.view.get_frame_count(), 2u);
    }
}

TEST_F(model_content, rifles) {
    struct rifle_t {
        const char *folder;
        std::vector<const char *> looks;
        float length;  // butt to muzzle, metres
    };
    const rifle_t rifles[] = {
        {"3006bolt", {"default", "3006_default"}, 1.1f},
        {"3030lever", {"default"}, 0.95f},
        {"7mmauto", {"default", "7mm_default"}, 1.05f},
    };
    for (const rifle_t &r : rifles) {
        const char *rifle = r.folder;
        SCOPED_TRACE(rifle);
        const std::string dir = std::string("/model/weapon/") + rifle + "/";
        const model_t m(dir + "weapon");
        expect_sound(m, r.looks, {"default"});
        EXPECT_GE(m.geom.view.find_bone("Bflash"), 0) << "the muzzle";
        // The walnut and the steel, each one piece drawn at once.
        for (const char *part : {"stock", "steel"}) {
            const int32_t found = m.geom.view.find_part(part);
            ASSERT_GE(found, 0) << part;
            EXPECT_EQ(m.geom.view.get_part_piece_count(uint32_t(found)), 1u) << part;
        }
        EXPECT_STREQ(m.desc.view.get_material_path(0, 0), "/material/weapon/wood.mat");
        const model_geom_view_t &g = m.geom.view;
        // Every bone an animation moves carries a moving part: a bolt, lever, hammer,
        // handle or magazine that its behaviours would move unseen is a fault.
        for (const char *name : {"fire", "reload"}) {
            const auto a = animation(dir + name + ".zma", g);
            EXPECT_GE(a.view.get_frame_count(), 2u);
            for (uint32_t t = 0; t < a.view.get_track_count(); ++t) {
                const uint8_t bone = a.view.get_track_map()[t];
                EXPECT_GT(bound_to(g, bone), 0u) << name << " moves bone " << int(bone) << " that carries nothing";
            }
        }
        // Held in the first person, within its budget; the muzzle flash starts at the
        // muzzle: the foremost point of the model lies at "Bflash".
        EXPECT_LE(triangles(g), 3000u);
        const aabox_t box = g.get_bounding_box(-1);
        const vec3_t muzzle = origin(g.get_bone(uint32_t(g.find_bone("Bflash"))).bind);
        EXPECT_NEAR(muzzle.z, box.min.z, 0.005f);
        EXPECT_NEAR(box.max.z - box.min.z, r.length, 0.03f) << "butt to muzzle";
    }
    // The bolt action's scope sits low over the bore, as rings clamp it to a base on
    // the receiver: its axis (the middle of its eyepiece) 35 to 50 mm over the bore,
    // and its tube's underside less than a tube's width over the receiver's top (a
    // scope on tall posts fails).
    const model_t bolt("/model/weapon/3006bolt/weapon");
    ASSERT_TRUE(bolt.geom.ok);
    const model_geom_view_t &g = bolt.geom.view;
    const int32_t steel = g.find_part("steel");
    ASSERT_GE(steel, 0);
    constexpr float BORE = 0.04f, RECEIVER_TOP = BORE + 0.0165f, TUBE = 2 * 0.0127f;
    float low = 1e9f, high = -1e9f;
    for (uint32_t k = 0; k < g.get_part_piece_count(uint32_t(steel)); ++k) {
        const uint32_t piece = g.get_part_first_piece(uint32_t(steel)) + k;
        for (uint32_t v = 0; v < g.get_vertex_count(piece); ++v) {
            const vec3_t &p = g.get_positions(piece)[v];
            // The eyepiece alone: behind the receiver and above it (the bolt lies lower).
            if (p.z < 0.07f || p.z > 0.135f || p.y < RECEIVER_TOP) continue;
            low = std::min(low, p.y), high = std::max(high, p.y);
        }
    }
    const float axis = (low + high) / 2;
    EXPECT_GT(axis - BORE, 0.035f);
    EXPECT_LT(axis - BORE, 0.05f) << "the scope's axis over the bore";
    EXPECT_LT(axis - TUBE / 2 - RECEIVER_TOP, 0.75f * TUBE) << "the tube over the receiver";
}

// A whitetail's neck is short and thick and its chest broad, at the model's own
// measures (the near parts' vertices at rest, the bones' places): from the withers
// (the top of the back over the fore legs) to the poll (the top of the neck where the
// head bone turns) it is 1.2 to 1.6 head lengths (poll to nose), its top line rising
// 35 to 55 degrees, the head's top 22 to 38 cm over the withers; seen from the front,
// the chest behind the shoulders is at least two and a half times as wide as the
// middle of the neck. A neck as long as the fore leg, or a chest no wider than the
// neck, fails.
TEST_F(model_content, a_whitetails_neck_is_short_and_thick_and_its_chest_broad) {
    const model_t m("/model/animal/whitetail/animal");
    ASSERT_TRUE(m.geom.ok && m.desc.ok);
    const model_geom_view_t &g = m.geom.view;
    // The skin's vertices, and its profile: the segments where its triangles cross
    // the midline (x = 0).
    std::vector<vec3_t> skin;
    std::vector<std::pair<vec3_t, vec3_t>> profile;
    for (const char *name : {"body", "head", "legs"}) {
        const int32_t part = g.find_part(name);
        ASSERT_GE(part, 0) << name;
        for (uint32_t k = 0; k < g.get_part_piece_count(uint32_t(part)); ++k) {
            const uint32_t piece = g.get_part_first_piece(uint32_t(part)) + k;
            const vec3_t *p = g.get_positions(piece);
            const uint16_t *i = g.get_indices(piece);
            skin.insert(skin.end(), p, p + g.get_vertex_count(piece));
            for (uint32_t t = 0; t + 2 < g.get_index_count(piece); t += 3) {
                std::vector<vec3_t> cut;
                for (uint32_t e = 0; e < 3; ++e) {
                    const vec3_t &a = p[i[t + e]], &b = p[i[t + (e + 1) % 3]];
                    if ((a.x < 0.0f) != (b.x < 0.0f)) cut.push_back(a + (b - a) * (a.x / (a.x - b.x)));
                }
                if (cut.size() == 2) profile.emplace_back(cut[0], cut[1]);
            }
        }
    }
    // The profile's top at z, and the width of the skin where a point is kept.
    auto top = [&](float z) {
        float y = -1e9f;
        for (const auto &[a, b] : profile)
            if ((a.z - z) * (b.z - z) <= 0.0f && a.z != b.z) y = std::max(y, a.y + (b.y - a.y) * (z - a.z) / (b.z - a.z));
        return vec3_t{0.0f, y, z};
    };
    auto width = [&](auto kept) {
        float lo = 1e9f, hi = -1e9f;
        for (const vec3_t &p : skin)
            if (kept(p)) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        return hi - lo;
    };
    auto bone = [&](const char *name) {
        const int32_t b = g.find_bone(name);
        EXPECT_GE(b, 0) << name;
        return b < 0 ? vec3_t{} : origin(g.get_bone(uint32_t(b)).bind);
    };
    const vec3_t head = bone("head"), leg = bone("leg_fl"), neck = bone("neck2");
    const vec3_t withers = top(leg.z), poll = top(head.z);
    vec3_t crown = poll;
    for (float z = head.z; z > head.z - 0.2f; z -= 0.005f) crown = top(z).y > crown.y ? top(z) : crown;
    vec3_t nose = skin[0];
    for (const vec3_t &p : skin)
        if (p.z < nose.z) nose = p;
    auto side = [](const vec3_t &a, const vec3_t &b) { return std::hypot(b.y - a.y, b.z - a.z); };
    const float head_length = side(poll, nose), neck_length = side(withers, poll);
    const float rise = std::atan2(poll.y - withers.y, withers.z - poll.z) * 57.29578f;
    EXPECT_GT(neck_length, 1.2f * head_length) << "neck " << neck_length << " m, head " << head_length << " m";
    EXPECT_LT(neck_length, 1.6f * head_length) << "neck " << neck_length << " m, head " << head_length << " m";
    EXPECT_GT(rise, 35.0f);
    EXPECT_LT(rise, 55.0f) << "the neck's top line, degrees";
    EXPECT_GT(crown.y - withers.y, 0.22f);
    EXPECT_LT(crown.y - withers.y, 0.38f) << "the head's top over the withers";
    // The chest behind the shoulders above the legs, the neck at the height of its
    // middle bone (over the withers: only the neck reaches there).
    const float chest = width([](const vec3_t &p) { return p.z >= -0.42f && p.z <= -0.34f && p.y >= 0.75f; });
    const float middle = width([&](const vec3_t &p) { return std::fabs(p.y - neck.y) < 0.03f; });
    EXPECT_GT(middle, 0.08f) << "a neck at all";
    EXPECT_GT(chest, 2.5f * middle) << "chest " << chest << " m, neck " << middle << " m";
}

// A soaring buzzard holds its wings in a shallow V with its hand and fingers nearly
// level, at the model's own measures (the near parts' vertices at rest): its left arm
// rises 5 to 10 degrees from the shoulder (12 cm out) to the wrist (37 cm), and from
// the wrist to the highest of its fingers' tips it rises less than half as steeply.
// Wings nearly flat, or fingers raised with the arm or above it (they stand up as a
// crown of points over the body when the bird is seen from its side at its height),
// fail.
TEST_F(model_content, a_buzzard_soars_on_a_shallow_v_with_its_fingers_nearly_level) {
    const model_t m("/model/ambient/buzzard/ambient");
    ASSERT_TRUE(m.geom.ok && m.desc.ok);
    const model_geom_view_t &g = m.geom.view;
    auto vertices = [&](const char *name) {
        std::vector<vec3_t> out;
        const int32_t part = g.find_part(name);
        EXPECT_GE(part, 0) << name;
        if (part < 0) return out;
        for (uint32_t k = 0; k < g.get_part_piece_count(uint32_t(part)); ++k) {
            const uint32_t piece = g.get_part_first_piece(uint32_t(part)) + k;
            const vec3_t *p = g.get_positions(piece);
            out.insert(out.end(), p, p + g.get_vertex_count(piece));
        }
        return out;
    };
    const std::vector<vec3_t> body = vertices("body"), fingers = vertices("primaries");
    // The left wing's middle (between its upper and lower faces) across the slab at x.
    auto middle = [&](float x) {
        float lo = 1e9f, hi = -1e9f;
        for (const vec3_t &p : body)
            if (std::fabs(p.x + x) < 0.02f) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
        EXPECT_LT(lo, hi) << "the wing at " << x;
        return 0.5f * (lo + hi);
    };
    const float shoulder = middle(0.12f), wrist = middle(0.37f);
    const float arm = std::atan2(wrist - shoulder, 0.25f) * 57.29578f;
    EXPECT_GT(arm, 5.0f);
    EXPECT_LT(arm, 10.0f) << "the arm's dihedral, degrees";
    vec3_t tip{0.0f, -1e9f, 0.0f};
    for (const vec3_t &p : fingers)
        if (p.x < -0.5f && p.y > tip.y) tip = p;
    ASSERT_GT(tip.y, -1e9f) << "the left fingers";
    const float hand = std::atan2(tip.y - wrist, -tip.x - 0.37f) * 57.29578f;
    EXPECT_LT(hand, 0.5f * arm) << "from the wrist to the fingers' highest tip, degrees";
}

// An antler model's part "antler" as triangles, its shapes (the sweeps, which keep
// vertices of their own) told apart: vertices joined by a triangle or standing at one
// place are of one shape.
struct rack_t {
    explicit rack_t(const model_geom_view_t &g) {
        const int32_t part = g.find_part("antler");
        if (part < 0) return;
        for (uint32_t k = 0; k < g.get_part_piece_count(uint32_t(part)); ++k) {
            const uint32_t piece = g.get_part_first_piece(uint32_t(part)) + k;
            const uint32_t first = uint32_t(positions.size());
            positions.insert(positions.end(), g.get_positions(piece), g.get_positions(piece) + g.get_vertex_count(piece));
            const uint16_t *i = g.get_indices(piece);
            for (uint32_t t = 0; t + 2 < g.get_index_count(piece); t += 3)
                triangles.push_back({first + i[t], first + i[t + 1], first + i[t + 2]});
        }
        shape.resize(positions.size());
        for (uint32_t v = 0; v < shape.size(); ++v) shape[v] = v;
        for (const auto &t : triangles) join(t[0], t[1]), join(t[0], t[2]);
        std::vector<uint32_t> order(positions.size());
        for (uint32_t v = 0; v < order.size(); ++v) order[v] = v;
        auto key = [&](uint32_t v) { return std::tuple(positions[v].x, positions[v].y, positions[v].z); };
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
        for (size_t k = 0, run = 0; k <= order.size(); ++k) {
            if (k < order.size() && key(order[k]) == key(order[run])) {
                join(order[run], order[k]);
                continue;
            }
            // A swept point: its section's corners all end at one place.
            if (k - run >= 4) points.push_back(order[run]);
            run = k;
        }
        for (uint32_t &v : shape) v = find(v);
    }
    uint32_t find(uint32_t v) {
        while (shape[v] != v) v = shape[v] = shape[shape[v]];
        return v;
    }
    void join(uint32_t a, uint32_t b) { shape[find(a)] = find(b); }
    vec3_t corner(const std::array<uint32_t, 3> &t, int k) const { return positions[t[k]]; }
    vec3_t normal(const std::array<uint32_t, 3> &t) const {
        return cross(corner(t, 1) - corner(t, 0), corner(t, 2) - corner(t, 0));
    }
    // The direction most of the surface faces: the main axis of the triangles'
    // normals weighted by their areas, turned up.
    vec3_t face() const {
        float faces[3][3] = {};
        for (const auto &t : triangles) {
            const vec3_t n = normal(t);
            const float area = length(n);
            if (area <= 0.0f) continue;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) faces[r][c] += n[r] * n[c] / area;
        }
        vec3_t f{0.3f, 1.0f, 0.3f};
        for (int step = 0; step < 64; ++step) {
            vec3_t next;
            for (int r = 0; r < 3; ++r) next[r] = faces[r][0] * f[0] + faces[r][1] * f[1] + faces[r][2] * f[2];
            f = next * (1.0f / length(next));
        }
        return f.y < 0.0f ? -f : f;
    }

    std::vector<vec3_t> positions;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<uint32_t> shape;   // each vertex's shape: one of its vertices
    std::vector<uint32_t> points;  // a vertex at each swept point
};

// Antler sets read from the stand and stay within their budget: a set draws one
// model at each mount, the left one mirrored (its mount scales x by -1), so that each
// species' pair spreads out from the head on both sides. Each has a far level of
// detail a few times cheaper.
TEST_F(model_content, antlers) {
    const char *const sets[] = {"whitetail/antlers/spike", "whitetail/antlers/fork", "whitetail/antlers/basket",
                                "whitetail/antlers/crown", "moose/antlers/young",     "moose/antlers/palmate",
                                "moose/antlers/heavy"};
    for (const char *set : sets) {
        SCOPED_TRACE(set);
        const model_t m(std::string("/model/animal/") + set);
        ASSERT_TRUE(m.geom.ok && m.desc.ok);
        const uint32_t near = shown_triangles(m.geom.view, m.desc.view, "default");
        const uint32_t far = shown_triangles(m.geom.view, m.desc.view, "far");
        EXPECT_LE(2 * near, 1500u);
        EXPECT_GT(far, 20u);
        EXPECT_LT(far * 3, near);
        // A right antler: it reaches out (+x) from its mount, and up.
        const aabox_t box = m.geom.view.get_bounding_box(-1);
        EXPECT_GT(box.max.x, 4 * -box.min.x);
        EXPECT_GT(box.max.y, 0.25f);
    }
    // A moose's palm spreads out and back nearly level from a short beam and turns its
    // face to the sky: the direction most of the rack's surface faces (the main axis
    // of its triangles' normals, weighted by their areas) is mostly up, not out to the
    // side, and seen from the side the rack is long and low (its length from front to
    // back 1.8 times its height or more). A palm standing on its beam like a disc,
    // facing sideways, fails both; one rising steeply back like an upright fan fails
    // the second.
    for (const char *set : {"young", "palmate", "heavy"}) {
        SCOPED_TRACE(set);
        const model_t m(std::string("/model/animal/moose/antlers/") + set);
        ASSERT_TRUE(m.geom.ok);
        const model_geom_view_t &g = m.geom.view;
        const rack_t rack(g);
        ASSERT_FALSE(rack.triangles.empty());
        const vec3_t face = rack.face();
        EXPECT_GT(std::fabs(face.y), 0.75f) << "the palm faces up: " << face.x << " " << face.y << " " << face.z;
        EXPECT_LT(std::fabs(face.x), 0.5f) << "not to the side";
        const aabox_t box = g.get_bounding_box(-1);
        EXPECT_GT(box.max.z - box.min.z, 1.8f * (box.max.y - box.min.y))
            << "from the side, long and low: " << box.max.z - box.min.z << " m long, " << box.max.y - box.min.y
            << " m high";
    }
    for (const char *species : {"whitetail", "moose"}) {
        SCOPED_TRACE(species);
        const model_t m(std::string("/model/animal/") + species + "/animal");
        ASSERT_TRUE(m.geom.ok);
        const model_geom_view_t &g = m.geom.view;
        const int32_t l = g.find_bone("a_l"), r = g.find_bone("a_r");
        ASSERT_GE(l, 0);
        ASSERT_GE(r, 0);
        const mat4_t left = g.get_bone(uint32_t(l)).bind, right = g.get_bone(uint32_t(r)).bind;
        EXPECT_LT(origin(left).x, 0.0f);
        EXPECT_GT(origin(right).x, 0.0f);
        EXPECT_LT(determinant(left), 0.0f) << "the left mount mirrors";
        EXPECT_GT(determinant(right), 0.0f);
    }
}

// A moose's palm is a solid, slightly cupped plate, its points continuing its rim:
// seen along its face (the rack's main facing), nine tenths of the palm's body is at
// least 1.6 cm thick; across its width its rim stands on average at least a centimetre
// over its middle; every point leaves its palm at most 40 degrees out of the face and
// reaches beyond the palm's outline, not standing on it. A flat board of a palm, thin
// at its edges, with a comb of spikes upright from its face fails all three. The
// number of points is the set's (two a point of its score).
TEST_F(model_content, moose_palms_are_cupped_plates_with_their_points_along_the_rims) {
    const struct {
        const char *name;
        size_t points;
    } sets[] = {{"young", 6}, {"palmate", 10}, {"heavy", 12}};
    constexpr float CELL = 0.01f;
    for (const auto &set : sets) {
        SCOPED_TRACE(set.name);
        const model_t m(std::string("/model/animal/moose/antlers/") + set.name);
        ASSERT_TRUE(m.geom.ok);
        rack_t rack(m.geom.view);
        ASSERT_FALSE(rack.triangles.empty());
        const vec3_t up = rack.face();
        // The palm: the shape of the largest surface. Places are measured in the
        // face's plane (along, across) and by their height over it.
        std::vector<float> area(rack.positions.size(), 0.0f);
        for (const auto &t : rack.triangles) area[rack.shape[t[0]]] += 0.5f * length(rack.normal(t));
        const uint32_t palm = uint32_t(std::max_element(area.begin(), area.end()) - area.begin());
        const vec3_t a = normalized(cross(up, vec3_t{0.0f, 0.0f, 1.0f})), b = cross(up, a);
        float mean[2] = {}, spread[3] = {};
        uint32_t count = 0;
        for (uint32_t v = 0; v < rack.positions.size(); ++v)
            if (rack.shape[v] == palm) mean[0] += dot(rack.positions[v], a), mean[1] += dot(rack.positions[v], b), ++count;
        mean[0] /= float(count), mean[1] /= float(count);
        for (uint32_t v = 0; v < rack.positions.size(); ++v) {
            if (rack.shape[v] != palm) continue;
            const float x = dot(rack.positions[v], a) - mean[0], y = dot(rack.positions[v], b) - mean[1];
            spread[0] += x * x, spread[1] += y * y, spread[2] += x * y;
        }
        const float turn = 0.5f * std::atan2(2.0f * spread[2], spread[0] - spread[1]);
        const vec3_t along = a * std::cos(turn) + b * std::sin(turn), across = cross(up, along);
        // The palm's heights over a place of the face's plane.
        auto heights = [&](float x, float y) {
            std::vector<float> h;
            for (const auto &t : rack.triangles) {
                if (rack.shape[t[0]] != palm) continue;
                float px[3], py[3], pz[3];
                for (int k = 0; k < 3; ++k)
                    px[k] = dot(rack.corner(t, k), along), py[k] = dot(rack.corner(t, k), across),
                    pz[k] = dot(rack.corner(t, k), up);
                const float d = (py[1] - py[2]) * (px[0] - px[2]) + (px[2] - px[1]) * (py[0] - py[2]);
                if (std::fabs(d) < 1e-12f) continue;
                const float l0 = ((py[1] - py[2]) * (x - px[2]) + (px[2] - px[1]) * (y - py[2])) / d;
                const float l1 = ((py[2] - py[0]) * (x - px[2]) + (px[0] - px[2]) * (y - py[2])) / d;
                if (l0 >= 0.0f && l1 >= 0.0f && l0 + l1 <= 1.0f) h.push_back(l0 * pz[0] + l1 * pz[1] + (1 - l0 - l1) * pz[2]);
            }
            return h;
        };
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (uint32_t v = 0; v < rack.positions.size(); ++v) {
            if (rack.shape[v] != palm) continue;
            const float p[2] = {dot(rack.positions[v], along), dot(rack.positions[v], across)};
            for (int k = 0; k < 2; ++k) lo[k] = std::fmin(lo[k], p[k]), hi[k] = std::fmax(hi[k], p[k]);
        }
        uint32_t cells = 0, thick = 0;
        float rise = 0.0f;
        uint32_t rows = 0;
        for (float x = lo[0] + 0.5f * CELL; x < hi[0]; x += CELL) {
            std::vector<float> middles;  // across the row, in order
            for (float y = lo[1] + 0.5f * CELL; y < hi[1]; y += CELL) {
                const std::vector<float> h = heights(x, y);
                if (h.size() < 2) continue;
                const auto [bottom, top] = std::minmax_element(h.begin(), h.end());
                ++cells;
                thick += *top - *bottom >= 0.016f;
                middles.push_back(0.5f * (*top + *bottom));
            }
            if (middles.size() < 5) continue;
            rise += 0.5f * (middles.front() + middles.back()) - middles[middles.size() / 2];
            ++rows;
        }
        ASSERT_GT(cells, 300u);
        EXPECT_GE(float(thick), 0.9f * float(cells)) << "of " << cells << " places of the palm, 1.6 cm thick or more";
        ASSERT_GT(rows, 10u);
        EXPECT_GE(rise / float(rows), 0.01f) << "the rim's rise over the palm's middle across it, m";
        // The points: from the root (the far end of the point's shape) to the tip.
        EXPECT_EQ(rack.points.size(), set.points);
        for (const uint32_t tip : rack.points) {
            const vec3_t at = rack.positions[tip];
            SCOPED_TRACE(testing::Message() << "the point at " << at.x << " " << at.y << " " << at.z);
            float reach = 0.0f;
            for (uint32_t v = 0; v < rack.positions.size(); ++v)
                if (rack.shape[v] == rack.shape[tip]) reach = std::fmax(reach, length(rack.positions[v] - at));
            vec3_t root;
            uint32_t n = 0;
            for (uint32_t v = 0; v < rack.positions.size(); ++v)
                if (rack.shape[v] == rack.shape[tip] && length(rack.positions[v] - at) > reach - 0.005f)
                    root += rack.positions[v], ++n;
            root = root / float(n);
            const float out_of_face = std::asin(std::fabs(dot(normalized(at - root), up))) * 57.29578f;
            EXPECT_LE(out_of_face, 40.0f) << "degrees out of the palm's face";
            EXPECT_TRUE(heights(dot(at, along), dot(at, across)).empty()) << "the tip stands over the palm";
        }
    }
}

TEST_F(model_content, rigid_models) {
    struct case_t {
        const char *stem;
        std::vector<const char *> variants;
        std::vector<const char *> looks = {"default"};
    };
    const case_t cases[] = {
        {"/model/weapon/projectile/bullet/projectile", {"default"}},
        {"/model/weapon/projectile/casing/projectile", {"default", "rifle"}},
        {"/model/weapon/projectile/flash/projectile", {"default"}},
        {"/model/particle/sun", {"default"}},
        // The gift targets' looks beside the default.
        {"/model/object/gift/object", {"default"}, {"default", "target", "gift"}},
        {"/model/animal/whitetail/antlers/spike", {"default", "far"}},
        {"/model/animal/whitetail/antlers/fork", {"default", "far"}},
        {"/model/animal/whitetail/antlers/basket", {"default", "far"}},
        {"/model/animal/whitetail/antlers/crown", {"default", "far"}},
        {"/model/animal/moose/antlers/young", {"default", "far"}},
        {"/model/animal/moose/antlers/palmate", {"default", "far"}},
        {"/model/animal/moose/antlers/heavy", {"default", "far"}},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.stem);
        test::message_capture_t capture;
        const model_t m(c.stem);
        expect_sound(m, c.looks, c.variants);
        EXPECT_EQ(m.geom.view.get_bone_count(), 0u);
        EXPECT_TRUE(capture.entries().empty());
    }
    // The sky: a look per weather, a variant per map, seen from inside (its triangles
    // face its centre).
    const model_t sky("/model/skybox/model");
    expect_sound(sky, {"flat", "flat_c", "flat_f", "flat_sunset", "flat_violet", "mountain"},
                 {"valley", "peaks", "cross"});
    ASSERT_TRUE(sky.geom.ok);
    const model_geom_view_t &g = sky.geom.view;
    const vec3_t *p = g.get_positions(0);
    const uint16_t *i = g.get_indices(0);
    const vec3_t n = cross(p[i[1]] - p[i[0]], p[i[2]] - p[i[0]]);
    EXPECT_LT(dot(n, p[i[0]]), 0.0f);
}

TEST_F(model_content, every_skinned_vertex_blends_at_most_four_bones_weighing_one) {
    for (const char *stem : SKINNED) {
        SCOPED_TRACE(stem);
        const bytes_t bytes = read(std::string(stem) + ".zmg");
        test::opened_t<model_geom_view_t> geom(bytes, stem);
        ASSERT_TRUE(geom.ok);
        const model_geom_view_t &g = geom.view;
        ASSERT_GT(g.get_bone_count(), 0u);
        for (uint32_t piece = 0; piece < g.get_piece_count(); ++piece) {
            const uint32_t size = g.get_skin_group_size(piece);
            const uint16_t *groups = g.get_skin_groups(piece);
            const uint8_t *bones = g.get_skin_bones(piece), *weights = g.get_skin_weights(piece);
            uint32_t faults = 0;
            for (uint32_t v = 0; v < g.get_vertex_count(piece); ++v) {
                const size_t first = size_t(groups[v]) * size;
                uint32_t sum = 0, used = 0;
                // A group ends at its size or at its first zero weight.
                for (uint32_t i = 0; i < size && weights[first + i] != 0; ++i, ++used) {
                    sum += weights[first + i];
                    faults += bones[first + i] >= g.get_bone_count();
                }
                faults += sum != 255 || used == 0 || used > 4;
            }
            EXPECT_EQ(faults, 0u) << "piece " << piece;
        }
    }
}

TEST_F(model_content, every_body_keeps_its_triangle_budgets) {
    for (const char *stem : BODIES) {
        SCOPED_TRACE(stem);
        const bytes_t gb = read(std::string(stem) + ".zmg"), db = read(std::string(stem) + ".zmd");
        test::opened_t<model_geom_view_t> geom(gb, stem);
        test::opened_t<model_desc_view_t> desc(db, stem);
        ASSERT_TRUE(geom.ok && desc.ok);
        const uint32_t near = shown_triangles(geom.view, desc.view, "default");
        const uint32_t far = shown_triangles(geom.view, desc.view, "far");
        EXPECT_LE(near, NEAR_BUDGET);
        EXPECT_LE(far, FAR_BUDGET);
        // The far level is a real one: a few times cheaper, and no empty model.
        EXPECT_GT(far, 100u);
        EXPECT_LT(far * 3, near);
    }
}

// The grass's cards are cut to outlines round what their textures show: every texel
// whose alpha the cut-out may keep (above 0.02 of full; the shaders drop below 0.1),
// and the half texel round it that filtering reaches, lies on a card's triangles, in
// the texture coordinates of every card of the material.
TEST_F(model_content, grass_cards_cover_every_texel_their_textures_show) {
    const model_t m("/model/plant/grass/grass");
    ASSERT_TRUE(m.geom.ok && m.desc.ok);
    const model_geom_view_t &g = m.geom.view;
    struct texture_t {
        const char *material, *path;
    };
    const texture_t textures[] = {{"/material/plant/grass.mat", "/texture/plant/grass.tga"},
                                  {"/material/plant/fern.mat", "/texture/plant/fern.tga"}};
    for (const texture_t &t : textures) {
        SCOPED_TRACE(t.path);
        const bytes_t file = read(t.path);
        tga_header_t h;
        ASSERT_TRUE(tga_read_header(&h, file.data(), file.size()));
        ASSERT_EQ(tga_type(h), HBMP_BGRA);
        const uint32_t w = tga_x_size(h), hgt = tga_y_size(h);
        std::vector<uint8_t> pixels(size_t(w) * hgt * 4);
        ASSERT_TRUE(tga_decompress(pixels.data(), file.data(), file.size()));
        const bool top_first = (h.descriptor & 0x20) != 0;
        uint32_t cards = 0;
        for (uint32_t piece = 0; piece < g.get_piece_count(); ++piece) {
            const char *material = m.desc.view.get_material_path(0, g.get_material_slot(piece));
            if (!material || strcmp(material, t.material) != 0) continue;
            const vec2_t *uv = g.get_texcoords(piece);
            const uint16_t *index = g.get_indices(piece);
            ASSERT_NE(uv, nullptr);
            ++cards;
            // Whether a texture coordinate lies on one of the piece's triangles.
            auto covered = [&](float u, float v) {
                for (uint32_t i = 0; i + 2 < g.get_index_count(piece); i += 3) {
                    const vec2_t &a = uv[index[i]], &b = uv[index[i + 1]], &c = uv[index[i + 2]];
                    auto side = [&](const vec2_t &p, const vec2_t &q) {
                        return (q.x - p.x) * (v - p.y) - (q.y - p.y) * (u - p.x);
                    };
                    const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a), e = 1e-5f;
                    if ((s0 >= -e && s1 >= -e && s2 >= -e) || (s0 <= e && s1 <= e && s2 <= e)) return true;
                }
                return false;
            };
            uint32_t missed = 0;
            for (uint32_t y = 0; y < hgt; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t alpha = pixels[(size_t(top_first ? y : hgt - 1 - y) * w + x) * 4 + 3];
                    if (alpha <= 5) continue;
                    for (const float dx : {-0.5f, 1.5f})
                        for (const float dy : {-0.5f, 1.5f}) {
                            const float u = std::clamp((float(x) + dx) / float(w), 0.0f, 1.0f);
                            const float v = std::clamp((float(y) + dy) / float(hgt), 0.0f, 1.0f);
                            missed += !covered(u, v);
                        }
                }
            EXPECT_EQ(missed, 0u) << "piece " << piece;
        }
        EXPECT_GT(cards, 0u);
    }
}

}  // namespace
}  // namespace quarn
