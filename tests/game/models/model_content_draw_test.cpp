// The first models as the game gets them from "base.tzk": every descriptor makes an
// object in each of its looks, every material it names exists, has a pass and names a
// texture for each of the pass's samplers (else a stand-in would be drawn: black for
// a reflection, flat for a normal map), and every visible piece reaches the draw log;
// the animals' gaits keep their hooves where they stand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model_lib_fixture.h"
#include "outside/qrnshared/material.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/zip_device.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

class model_content_draw : public model_lib_fixture_t {
protected:
    void SetUp() override {
        model_lib_fixture_t::SetUp();
        previous = fs_set_archive_factory(zip_device_create);
        base = ufs_mount(FS_DEVICE_ZIP, (test_bin_dir() + "/base.tzk").c_str(), "", true, 50);
        ASSERT_NE(base, nullptr);
    }
    void TearDown() override {
        // Loaded resources keep no file open: the archive can go first.
        if (base) ufs_unmount(base);
        fs_set_archive_factory(previous);
        model_lib_fixture_t::TearDown();
    }

    fs_archive_factory_t previous = nullptr;
    fs_device_t *base = nullptr;
};

TEST_F(model_content_draw, every_model_draws_with_the_materials_it_names) {
    const char *const models[] = {
        "/model/animal/whitetail/animal.zmd",       "/model/animal/moose/animal.zmd",
        "/model/animal/grizzly/animal.zmd",         "/model/weapon/3006bolt/weapon.zmd",
        "/model/weapon/3030lever/weapon.zmd",       "/model/weapon/7mmauto/weapon.zmd",
        "/model/weapon/projectile/bullet/projectile.zmd", "/model/weapon/projectile/casing/projectile.zmd",
        "/model/weapon/projectile/flash/projectile.zmd",  "/model/skybox/model.zmd",
        "/model/particle/sun.zmd",                  "/model/object/gift/object.zmd",
        "/model/ambient/squirrel/ambient.zmd",      "/model/animal/whitetail/antlers/spike.zmd",
        "/model/animal/whitetail/antlers/fork.zmd", "/model/animal/whitetail/antlers/basket.zmd",
        "/model/animal/whitetail/antlers/crown.zmd", "/model/animal/moose/antlers/young.zmd",
        "/model/animal/moose/antlers/palmate.zmd",  "/model/animal/moose/antlers/heavy.zmd",
    };
    model_packets_for_all_t all(&packets->array);
    for (const char *path : models) {
        SCOPED_TRACE(path);
        model_desc_u *d = desc(path);
        ASSERT_NE(d, nullptr);
        for (uint32_t look = 0; look < d->view().get_look_count(); ++look) {
            for (uint32_t slot = 0; slot < d->get_material_count(); ++slot) {
                mstring_dyn_t material;
                ASSERT_TRUE(d->get_material_path(look, slot, material));
                EXPECT_EQ(material.c_str()[0], '/');
                c_item_t *item = get_material(material.c_str());
                ASSERT_NE(item, nullptr) << material.c_str();
                const effect_pass_u *pass = material_pass(item);
                EXPECT_NE(pass, nullptr) << material.c_str();
                for (uint32_t i = 0; pass && i < pass->get_binding_count(); ++i) {
                    // "normcube" is the renderer's own, named by no material.
                    const auto &b = pass->get_binding(i);
                    if (b.kind != EFFECT_INPUT_SAMPLER || b.name == "normcube") continue;
                    EXPECT_NE(material_of(item)->texture_for(b.name.c_str()), nullptr)
                        << material.c_str() << " names no texture for " << b.name.c_str();
                }
                item->release_ref();
            }
            log.clear();
            owner_ptr_t<model_object_u> o(d->create_object(look, 0, &all));
            ASSERT_TRUE(o);
            EXPECT_TRUE(log.texts(message_t::WARNING).empty());
            uint32_t pieces = 0;
            const model_geom_view_t &g = o->get_geom()->view();
            for (uint32_t part = 0; part < o->get_part_count(); ++part)
                if (o->is_part_visible(part)) pieces += g.get_part_piece_count(part);
            EXPECT_GT(pieces, 0u);
            EXPECT_EQ(render({o.get()}).draw_count(), pieces);
        }
    }
}

// The animals' gaits: while a hoof or paw carries weight (at the lowest it comes in the
// cycle), it stays where it stands; the body's root motion matches the legs' stride,
// species by species.
TEST_F(model_content_draw, a_hoof_on_the_ground_stays_where_it_stands) {
    const char *const hooves[] = {"hoof_fl", "hoof_fr", "hoof_bl", "hoof_br"};
    for (const char *species : {"whitetail", "moose", "grizzly"}) {
        for (const char *gait : {"walk", "trot", "gallop"}) {
            SCOPED_TRACE(std::string(species) + " " + gait);
            const std::string dir = std::string("/model/animal/") + species + "/";
            model_desc_u *d = desc(dir + "animal.zmd");
            ASSERT_NE(d, nullptr);
            owner_ptr_t<model_inst_u> inst(d->create_inst(0, 0));
            ASSERT_TRUE(inst);
            model_anim_u *a = anim(dir + gait + ".zma");
            ASSERT_NE(a, nullptr);
            // Where each hoof meets the ground: as far below its bone as the bone
            // stands above the ground at rest.
            int32_t bones[4];
            float drop[4];
            for (int h = 0; h < 4; ++h) {
                bones[h] = inst->find_bone_by_name(hooves[h]);
                ASSERT_GE(bones[h], 0);
                mat4_t m;
                inst->get_bone_matrix(uint32_t(bones[h]), &m);
                drop[h] = m[7];
            }
            ASSERT_GE(inst->play_animation(a, 0, MODEL_CHANNEL_FADE_IN, 0, 1.0f), 0);
            // Two cycles: the first finds how low each hoof comes, the second measures.
            const float dt = 1.0f / 240.0f, cycle = a->get_length();
            float body = 0.0f, lowest[4] = {1e9f, 1e9f, 1e9f, 1e9f}, travel = 0.0f, slip = 0.0f;
            float last_z[4] = {}, last_y[4] = {};
            const int steps = int(cycle / dt + 0.5f);
            for (int pass = 0; pass < 2; ++pass)
                for (int s = 0; s <= steps; ++s) {
                    inst->advance_animations(dt);
                    vec3_t move;
                    quat_t turn;
                    inst->take_root_motion(&move, &turn);
                    const float before = body;
                    body += move.z;
                    for (int h = 0; h < 4; ++h) {
                        mat4_t m;
                        inst->get_bone_matrix(uint32_t(bones[h]), &m);
                        const float y = m[7] - m[5] * drop[h], z = body + m[11] - m[9] * drop[h];
                        if (pass == 0) lowest[h] = std::fmin(lowest[h], y);
                        const float low = lowest[h] + 0.01f;
                        if (pass == 1 && s > 0 && y <= low && last_y[h] <= low) {
                            slip += std::fabs(z - last_z[h]);
                            travel += std::fabs(body - before);
                        }
                        last_z[h] = z, last_y[h] = y;
                    }
                }
            ASSERT_GT(travel, 0.0f);
            EXPECT_LT(slip / travel, 0.15f) << "slides " << slip << " over " << travel;
        }
    }
}

// A normal map leans in the frame of its surface's tangents: every piece of every
// model that one of its looks draws with a normal-mapped material (its pass binds
// "normal_sampler") carries them, or its normal map would lean any way at all.
TEST_F(model_content_draw, every_piece_drawn_with_a_normal_map_carries_tangents) {
    auto_ptr_t<fs_dirlist_t> list = fs_match_files("/model", FS_REALM_VIRTUAL, ".zmd", true);
    ASSERT_TRUE(list);
    uint32_t mapped = 0;
    for (const fs_direntry_t &e : *list) {
        SCOPED_TRACE(e.name.c_str());
        model_desc_u *d = desc(e.name.c_str());
        ASSERT_NE(d, nullptr);
        model_geom_u *geometry = d->get_geometry();
        ASSERT_NE(geometry, nullptr);
        const model_geom_view_t &g = geometry->view();
        for (uint32_t look = 0; look < d->view().get_look_count(); ++look)
            for (uint32_t slot = 0; slot < d->get_material_count(); ++slot) {
                mstring_dyn_t path;
                ASSERT_TRUE(d->get_material_path(look, slot, path));
                c_item_t *item = get_material(path.c_str());
                ASSERT_NE(item, nullptr) << path.c_str();
                const effect_pass_u *pass = material_pass(item);
                bool normal_mapped = false;
                for (uint32_t i = 0; pass && i < pass->get_binding_count(); ++i)
                    normal_mapped |= pass->get_binding(i).name == "normal_sampler";
                item->release_ref();
                if (!normal_mapped) continue;
                for (uint32_t piece = 0; piece < g.get_piece_count(); ++piece) {
                    if (g.get_material_slot(piece) != slot) continue;
                    EXPECT_TRUE(g.has_tangents(piece)) << "piece " << piece << " drawn with " << path.c_str();
                    ++mapped;
                }
            }
    }
    EXPECT_GT(mapped, 0u) << "the bark and the boulders are normal-mapped";
}

}  // namespace
}  // namespace quarn::test
