// The game's maps as the build packs them into "base.tzk": each loads as a landscape
// of 4 × 4 chunks over -256..256, and a ring of 20 beyond it out to ±384, whose textures
// all have known substances, and far woods stand on that ring; the ground is found
// everywhere, the valley is gentle where the player starts, the water lies where the
// navigation cells say, and every map's water ends only on dry ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/ai/nav/ai_navigation.h"
#include "game/ai/nav/ai_sector.h"
#include "game/visuals/physics/physics_types.h"
#include "landscape_fixture.h"
#include "qrncore/qrnutils/ufs/zip_device.h"
#include "support/message_capture.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

class map_content_test : public landscape_fixture_t {
protected:
    void SetUp() override {
        landscape_fixture_t::SetUp();
        previous = fs_set_archive_factory(zip_device_create);
        archive = ufs_mount(FS_DEVICE_ZIP, (test_bin_dir() + "/base.tzk").c_str(), "", true, 50);
        ASSERT_NE(archive, nullptr);
    }
    void TearDown() override {
        landscape.reset();
        free_cached();
        if (archive) ufs_unmount(archive);
        fs_set_archive_factory(previous);
        landscape_fixture_t::TearDown();
    }

    // The ground height at (x, z), NaN when none: a terrain ray down through the
    // chunks' collision, as the world finds the ground, and the point walk at the hit
    // must find the triangle there.
    float ground(float x, float z) {
        landscape->prepare_region(aabox_t({x - 0.5f, -2000, z - 0.5f}, {x + 0.5f, 2000, z + 0.5f}), 10);
        physics_ray_hit_t hit;
        if (!scene->ray_first_hit_world(10, {x, 1000, z}, {0, -1, 0}, 2000, &hit)) return std::nanf("");
        landscape_triangle_query_t q;
        q.point = hit.position;
        if (!landscape->query_triangles_point(q, landscape_volume_t::of_point(q.point, 0.1f)) || !q.piece)
            return std::nanf("");
        return hit.position.y;
    }

    // Whether piece n of the chunk is a water surface (ground of no terrain layers).
    static bool is_water(const landscape_chunk_u &chunk, uint32_t n) {
        const landscape_chunk_piece_u *piece = chunk.get_piece(n);
        return piece->is_ground() && piece->get_layer_count() == 0;
    }
    // Whether p lies in the triangle a, b, c across the ground (x and z).
    static bool in_triangle(const vec3_t &p, const vec3_t &a, const vec3_t &b, const vec3_t &c) {
        const auto side = [](const vec3_t &p, const vec3_t &u, const vec3_t &v) {
            return (v.x - u.x) * (p.z - u.z) - (v.z - u.z) * (p.x - u.x);
        };
        const float s0 = side(p, a, b), s1 = side(p, b, c), s2 = side(p, c, a);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    }

    fs_archive_factory_t previous = nullptr;
    fs_device_t *archive = nullptr;
};

TEST_F(map_content_test, every_map_loads_whole) {
    for (const char *map : {"valley", "peaks", "cross"}) {
        message_capture_t log;
        landscape = landscape_u::create();
        landscape->load(("/map/" + std::string(map) + "/landscape.lnd").c_str(), scene);
        ASSERT_EQ(landscape->get_chunk_count(), 36u) << map;
        EXPECT_FALSE(log.contains("cannot")) << map << ": " << log.entries().back().text;
        // The ground to ±384, the far woods' crowns a little beyond.
        const aabox_t &total = landscape->get_total_box();
        EXPECT_LE(total.min.x, -384.0f) << map;
        EXPECT_GT(total.min.x, -392.0f) << map;
        EXPECT_GE(total.max.z, 384.0f) << map;
        EXPECT_LT(total.max.z, 392.0f) << map;
        uint32_t water = 0, woods = 0;
        for (uint32_t c = 0; c < 36; ++c) {
            const landscape_chunk_u *chunk = landscape->get_chunk(c);
            ASSERT_NE(chunk->get_model(), nullptr) << map << " " << c;
            ASSERT_NE(chunk->get_collision(), nullptr) << map << " " << c;
            uint32_t chunk_woods = 0;
            for (uint32_t p = 0; p < chunk->get_piece_count(); ++p) {
                const landscape_chunk_piece_u *piece = chunk->get_piece(p);
                // The far woods stand on the skirt's chunks (16 and on) alone, one draw
                // a chunk.
                if (!piece->is_ground()) {
                    EXPECT_GE(c, 16u) << map;
                    EXPECT_EQ(chunk_woods, 0u) << map << " " << c << ": one piece of far woods";
                    ++chunk_woods;
                    ++woods;
                    continue;
                }
                if (piece->get_layer_count() == 0) {
                    ++water;
                    continue;
                }
                EXPECT_GE(piece->get_layer_count(), 1u) << map;
                EXPECT_NE(piece->get_high_substance(), 0u) << map;
            }
        }
        EXPECT_GT(water, 0u) << map << " has water";
        EXPECT_GE(woods, 16u) << map << " has far woods on most of its skirt's 20 chunks";
        // The ground is found all over the map.
        for (float x = -250; x <= 250; x += 50)
            for (float z = -250; z <= 250; z += 50) EXPECT_FALSE(std::isnan(ground(x, z))) << map << " " << x << " " << z;
        landscape.reset();
        free_cached();
    }
}

TEST_F(map_content_test, the_valley_is_gentle_at_the_start_and_wet_where_its_cells_say) {
    landscape = landscape_u::create();
    landscape->load("/map/valley/landscape.lnd", scene);
    ASSERT_EQ(landscape->get_chunk_count(), 36u);
    // Flat around the centre, where the player starts.
    for (float x = -30; x <= 30; x += 5) {
        for (float z = -30; z <= 30; z += 5) {
            if (x * x + z * z <= 35 * 35) {
                EXPECT_NEAR(ground(x, z), 1.5f, 0.01f) << x << " " << z;
            }
        }
    }

    // The navigation's water cells are those whose centres lie in the water: each lies
    // below the water level (0), no open cell's centre does, and where the water shows
    // (over ground below it) it reaches beyond the water cells no farther than half a
    // cell (its shore runs smoothly through the cells that hold it).
    ai_navigation_t nav;
    ASSERT_TRUE(nav.load(0, "/map/valley/sector.ai"));
    const ai_sector_t &sector = nav.get_sector();
    uint32_t wet = 0;
    for (uint32_t c = 0; c < sector.get_cell_count(); ++c) {
        if (sector.get_cell(c).kind != 3) continue;
        const vec3_t centre = sector.get_cell(c).centre;
        EXPECT_LT(ground(centre.x, centre.z), 0.0f) << "water cell at " << centre.x << " " << centre.z;
        ++wet;
    }
    EXPECT_GT(wet, 40u);
    uint32_t surfaces = 0;
    std::vector<vec3_t> covered;  // the water triangles' corners, three a triangle
    for (uint32_t k = 0; k < landscape->get_chunk_count(); ++k) {
        const landscape_chunk_u *chunk = landscape->get_chunk(k);
        for (uint32_t n = 0; n < chunk->get_piece_count(); ++n) {
            if (!is_water(*chunk, n)) continue;
            const model_piece_t &p = chunk->get_model()->get_piece(n);
            for (uint32_t t = 0; t < p.index_count; t += 3) {
                const vec3_t corners[3] = {p.positions[p.indices[t]], p.positions[p.indices[t + 1]],
                                           p.positions[p.indices[t + 2]]};
                covered.insert(covered.end(), corners, corners + 3);
                const vec3_t centre = (corners[0] + corners[1] + corners[2]) / 3.0f;
                ++surfaces;
                if (!(ground(centre.x, centre.z) < 0.0f)) continue;  // under the bank
                float nearest = 1e30f;
                for (uint32_t c = 0; c < sector.get_cell_count(); ++c) {
                    if (sector.get_cell(c).kind != 3) continue;
                    const vec3_t &cell = sector.get_cell(c).centre;
                    const float dx = std::max(std::fabs(centre.x - cell.x) - 8.0f, 0.0f);
                    const float dz = std::max(std::fabs(centre.z - cell.z) - 8.0f, 0.0f);
                    nearest = std::min(nearest, std::hypot(dx, dz));
                }
                EXPECT_LE(nearest, 8.0f) << "water at " << centre.x << " " << centre.z;
            }
        }
    }
    EXPECT_GT(surfaces, 100u);
    for (uint32_t c = 0; c < sector.get_cell_count(); ++c) {
        if (sector.get_cell(c).kind == 3) continue;
        const vec3_t &centre = sector.get_cell(c).centre;
        for (size_t t = 0; t < covered.size(); t += 3)
            if (in_triangle(centre, covered[t], covered[t + 1], covered[t + 2])) {
                EXPECT_GE(ground(centre.x, centre.z), 0.0f) << "an open cell under water at " << centre.x << " " << centre.z;
            }
    }
}

// Where a water surface ends, the ground has risen above it: every outer edge of the
// surface (an edge of one of its cells that no other of its cells shares) has both
// corners on ground at or above the level, so the shore is the ground's and the
// surface's edge along the cells never shows (as a right-angled, stepped shore would).
TEST_F(map_content_test, every_maps_water_ends_only_on_dry_ground) {
    for (const char *map : {"valley", "peaks", "cross"}) {
        SCOPED_TRACE(map);
        landscape = landscape_u::create();
        landscape->load(("/map/" + std::string(map) + "/landscape.lnd").c_str(), scene);
        std::map<std::pair<std::pair<float, float>, std::pair<float, float>>, int> edges;
        float level = 0.0f;
        for (uint32_t k = 0; k < landscape->get_chunk_count(); ++k) {
            const landscape_chunk_u *chunk = landscape->get_chunk(k);
            for (uint32_t n = 0; n < chunk->get_piece_count(); ++n) {
                if (!is_water(*chunk, n)) continue;
                const model_piece_t &p = chunk->get_model()->get_piece(n);
                // Cells of corners a, b, c, d as (a, c, b) and (b, c, d).
                for (uint32_t q = 0; q + 6 <= p.index_count; q += 6) {
                    const vec3_t &a = p.positions[p.indices[q]], &c = p.positions[p.indices[q + 1]],
                                 &b = p.positions[p.indices[q + 2]], &d = p.positions[p.indices[q + 5]];
                    level = a.y;
                    for (const auto &[u, v] : {std::pair{a, b}, {b, d}, {d, c}, {c, a}}) {
                        const std::pair<float, float> from{u.x, u.z}, to{v.x, v.z};
                        ++edges[from < to ? std::pair{from, to} : std::pair{to, from}];
                    }
                }
            }
        }
        uint32_t outer = 0;
        for (const auto &[edge, count] : edges) {
            if (count != 1) continue;
            ++outer;
            for (const auto &[x, z] : {edge.first, edge.second})
                EXPECT_GE(ground(x, z), level - 0.001f) << "the water's edge shows at " << x << " " << z;
        }
        EXPECT_GT(outer, 20u);
        landscape.reset();
        free_cached();
    }
}

}  // namespace
}  // namespace quarn::test
