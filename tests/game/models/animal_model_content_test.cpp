// The animals' models as the build packs them into "base.tzk": every skinned vertex
// blends at most four bones whose weights sum to one, and every animal keeps to its
// triangle budgets at both levels of detail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/visuals/models/model_desc_view.h"
#include "game/visuals/models/model_geom_view.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/zip_device.h"
#include "game/models/model_fixtures.h"
#include "support/test_paths.h"

namespace quarn {
namespace {

using bytes_t = std::vector<uint8_t>;

// Every model whose geometry has bones.
const char *const SKINNED[] = {
    "/model/animal/whitetail/animal", "/model/animal/moose/animal", "/model/animal/grizzly/animal",
    "/model/ambient/squirrel/ambient", "/model/weapon/3006bolt/weapon", "/model/weapon/3030lever/weapon",
    "/model/weapon/7mmauto/weapon",
};
// The animals' bodies and their budgets: the near parts together, the far part.
const char *const BODIES[] = {
    "/model/animal/whitetail/animal", "/model/animal/moose/animal", "/model/animal/grizzly/animal",
};
constexpr uint32_t NEAR_BUDGET = 3000, FAR_BUDGET = 1000;

class animal_model_content : public ::testing::Test {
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

    fs_archive_factory_t previous = nullptr;
    fs_device_t *base = nullptr;
};

TEST_F(animal_model_content, every_skinned_vertex_blends_at_most_four_bones_weighing_one) {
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

TEST_F(animal_model_content, every_body_keeps_its_triangle_budgets) {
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

}  // namespace
}  // namespace quarn
