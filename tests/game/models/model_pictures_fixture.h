#pragma once
// Models as the build packs them ("base.tzk"), drawn off-screen through the renderer
// plug-in in daylight over a plain ground, for the picture sheets (scripts/pictures.sh,
// docs/pictures.md) and the tests that read their pixels: the camera and the sun, the
// models queued at their matrices, and the frame written as a PNG.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../shaders/gl_fixture.h"
#include "model_lib_fixture.h"
#include "game/visuals/models/model_desc.h"
#include "game/visuals/models/model_lib.h"
#include "game/visuals/models/model_object.h"
#include "kernel/memory/m_server.h"
#include "picture.h"
#include "qrncore/geometry/projection.h"
#include "qrncore/math/matrix.h"
#include "qrncore/math/matrix_table.h"
#include "qrncore/math/ypr.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/zip_device.h"
#include "qrncore/units/unit_system.h"
#include "support/test_paths.h"

namespace quarn::test {

// The world matrix of a model standing at a spot, turned by yaw (degrees), scaled.
inline mat4_t world_matrix(const vec3_t &at, float yaw, float scale) {
    mat4_t s, r, t, rs, out;
    matrix_pair_set_scale(&s, nullptr, {scale, scale, scale});
    quat_of(ypr_t{yaw, 0.0f, 0.0f}).get_matrix(&r);
    fptr_matrix_set_translate(&t, at);
    mult_matrix_matrix(&rs, s, r);
    mult_matrix_matrix(&out, rs, t);
    return out;
}

class model_pictures_fixture_t : public gl_fixture_t {
protected:
    void SetUp() override {
        gl_fixture_t::SetUp();
        ASSERT_TRUE(model_register_classes(*get_engine_ubank()));
        base = ufs_mount(FS_DEVICE_ZIP, (test_bin_dir() + "/base.tzk").c_str(), "", true, 50);
        ASSERT_NE(base, nullptr);
        ASSERT_TRUE(switch_mode("1024x768"));
        solid_texture("ground.tga", 96, 112, 62);
        ground_material = material("ground.mat", "/effect/fw4/fw_dif",
                                   "    def textures { texture_sampler: \"/t/ground.tga\" }\n");
        ASSERT_NE(ground_material, nullptr);
    }
    void TearDown() override {
        objects.clear();
        for (resource_unit_u *u : obtained) model_release(u);
        obtained.clear();
        free_unreferenced_models();
        if (base) ufs_unmount(base);
        gl_fixture_t::TearDown();
    }

    // The camera at eye looking at target, the sun high over the scene (behind the
    // left shoulder of a viewer looking along -z), the sky's light round it.
    // Nothing beyond far is drawn.
    void camera(test_packets_t &p, const vec3_t &eye, const vec3_t &target, float fov = 60.0f, float far = 400.0f) {
        const rectangle_t<float> rect{0.0f, float(width), float(height), 0.0f};
        r_frustum_projection_matrix(&p.camera->projection, rect, 0.2f, far, fov, 0.0f);
        quat_t look;
        look.set_cartes(target - eye);
        p.camera->set_placement(placement_t(eye, look));
        const vec3_t sun = look.inverse_rotate(vec3_t{-0.35f, -0.8f, -0.5f});
        p.light->ambient = {0.42f, 0.43f, 0.46f, 0.0f};
        p.light->diffuse = {1.0f, 0.96f, 0.88f, 0.0f};
        p.light->es_direction = {sun.x, sun.y, sun.z, 0.0f};
        // The ground: a square of 400 units round the view.
        ground = std::make_unique<gl_quad_t>(ground_material, &p.array, 0.0f, 200.0f);
        for (int i = 0; i < 4; ++i) {
            float *v = &ground->positions[i * 3];
            v[2] = -v[1] + target.z, v[1] = 0.0f, v[0] += target.x;
            ground->normals[i * 3 + 1] = 1.0f, ground->normals[i * 3 + 2] = 0.0f;
        }
    }

    model_desc_u *desc(const char *path) {
        model_desc_u *d = model_desc_u_obtain(path);
        if (d) obtained.push_back(d);
        return d;
    }

    // Queues the model (in its variant of that index: a plant's far level of detail
    // is its variant 1) at the matrix; false when it does not load.
    bool place(const char *path, const mat4_t &matrix, const r_parameter_array_t &array, uint32_t variant = 0) {
        model_desc_u *d = desc(path);
        if (!d) return false;
        model_packets_for_all_t all(const_cast<r_parameter_array_t *>(&array));
        owner_ptr_t<model_object_u> o(d->create_object(0, variant, &all));
        if (!o || !o->make_own_packets(array)) return false;
        o->set_draw_matrix(matrix);
        objects.push_back(std::move(o));
        return true;
    }

    // Antlers (a model) at both mounts of the body placed with that world matrix.
    void place_antlers(model_object_u &body, const mat4_t &world, const char *antlers, const r_parameter_array_t &array) {
        for (const char *mount : {"a_l", "a_r"}) {
            const int32_t bone = body.find_bone_by_name(mount);
            ASSERT_GE(bone, 0) << mount;
            mat4_t m, at_mount;
            body.get_bone_matrix(uint32_t(bone), &m);
            mult_matrix_matrix(&at_mount, m, world);
            EXPECT_TRUE(place(antlers, at_mount, array)) << antlers;
        }
    }

    // Where a world point lands in the picture: pixels from the left and the top.
    vec2_t pixel_of(const mat4_t &view_projection, const vec3_t &world) const {
        vec3_t clip;
        fptr_mult_point_matrix(&clip, &world, view_projection, 1, sizeof(vec3_t), sizeof(vec3_t));
        return {(clip.x + 1.0f) * 0.5f * float(width), (1.0f - clip.y) * 0.5f * float(height)};
    }

    static bool exists(const char *path) {
        auto_ptr_t<file_t> f = fs_open(path, FS_REALM_VIRTUAL);
        return bool(f);
    }

    // Draws what is queued into picture, and empties the queue.
    void snap() {
        if (ground) {
            EXPECT_TRUE(gfx_queue_proto(&ground->proto.proto));
        }
        for (owner_ptr_t<model_object_u> &o : objects) o->draw();
        frame(0xFFD6B89Du);
        objects.clear();
        ground.reset();
    }

    // Draws what is queued and writes the frame as <dir>/<name>.png.
    // A sheet's pictures go to the folder FERNWOLD_PICTURES_DIR names, numbered in the
    // order they are taken ("01_<what>.png", ...).
    void open_sheet() {
        const char *folder = getenv("FERNWOLD_PICTURES_DIR");
        ASSERT_NE(folder, nullptr) << "FERNWOLD_PICTURES_DIR names the folder for the pictures";
        sheet_dir = folder;
        sheet_number = 1;
    }
    void shoot(const std::string &what) {
        char prefix[8];
        snprintf(prefix, sizeof prefix, "%02d_", sheet_number++);
        const std::string name = prefix + what;
        snap();
        contactsheet::picture_t out(uint32_t(picture.width), uint32_t(picture.height));
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x) {
                const rgb_t c = picture.at(x, y);
                out.set(uint32_t(x), uint32_t(y), uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
            }
        std::string error;
        EXPECT_TRUE(contactsheet::write_png(sheet_dir + "/" + name + ".png", out, error)) << error;
    }
    std::string sheet_dir;
    int sheet_number = 1;

    fs_device_t *base = nullptr;
    c_item_t *ground_material = nullptr;
    std::unique_ptr<gl_quad_t> ground;
    std::vector<resource_unit_u *> obtained;
    std::vector<owner_ptr_t<model_object_u>> objects;
};

}  // namespace quarn::test
