// The rifles as the game loads them: the unit files, behaviour files, generated models
// and ammunition of the packed content, and the post-load's refusals of broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../models/model_lib_fixture.h"
#include "embedded_archive.h"
#include "game/ai/zba/zba_model_link.h"
#include "game/ai/zba/zba_resources.h"
#include "game/game_data.h"
#include "game/visuals/models/model_object.h"
#include "game/weapons/projectile.h"
#include "game/weapons/weapon_rifle.h"
#include "kernel/memory/m_server.h"
#include "qrncore/math/matrix_table.h"
#include "qrncore/math/scalar.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/zip_device.h"
#include "qrncore/units/unit_load.h"
#include "qrncore/units/unit_load_tree.h"
#include "support/test_paths.h"
#include "weapon_test_host.h"

namespace quarn::test {
namespace {

// SetUp registers these classes with the engine's unit bank and TearDown unregisters them from the
// same table. A class that the weapon files name has to be in this table to be there for the loads
// below.
const unit_descriptor_t *const weapon_classes[] = {
    &casing_u::unit_descriptor, &pellet_u::unit_descriptor, &projectile_u::unit_descriptor,
    &item_u::unit_descriptor,   &weapon_u::unit_descriptor, &weapon_rifle_u::unit_descriptor,
};

class rifle_content : public model_lib_fixture_t {
protected:
    // The steps build on each other: the archive factory must be set before the zip archive is
    // mounted, and both archives must be mounted before a test opens a packed file. The asserts
    // stop a test before its body when an archive or a class is not there.
    void SetUp() override {
        model_lib_fixture_t::SetUp();
        // The factory in force before is kept, so that TearDown can put it back for the tests that
        // follow in the same process.
        previous = fs_set_archive_factory(zip_device_create);
        base = ufs_mount(FS_DEVICE_ZIP, (test_bin_dir() + "/base.tzk").c_str(), "", true, 50);
        ASSERT_NE(base, nullptr);
        builtin = ufs_mount_romfs(fernwold_builtin_archive, uint32_t(fernwold_builtin_archive_size), "", 55);
        ASSERT_NE(builtin, nullptr);
        zba_set_model_source(&models);
        for (const unit_descriptor_t *d : weapon_classes) ASSERT_TRUE(get_engine_ubank()->register_class(d));
        data_before = get_game_data();
        set_game_data(&data);
    }
    void TearDown() override {
        // The units go first, while their classes, the model source and the mounted archives still
        // exist. Garbage is then collected, and animation resources that no unit refers to any
        // more can be freed.
        roots.clear();
        unit_system_t::clean_garbage();
        zba_free_unreferenced();
        zba_set_model_source(nullptr);
        for (const unit_descriptor_t *d : weapon_classes) get_engine_ubank()->unregister_class(d);
        set_game_data(data_before);
        // gtest calls TearDown even when an assert in SetUp failed, so either device may still be
        // null here.
        if (builtin) ufs_unmount(builtin);
        if (base) ufs_unmount(base);
        fs_set_archive_factory(previous);
        model_lib_fixture_t::TearDown();
    }

    // Loads every unit of the file; false when the load fails.
    bool load_all(const char *path) {
        auto_ptr_t<file_t> file(fs_open(path, FS_REALM_VIRTUAL));
        if (!file) return false;
        unit_load_t loader(*file, *unit_system_t::get_default(), nullptr, path);
        if (!loader.load()) return false;
        // Ownership of each root moves from the loader, which ends with this function, to the
        // fixture. A second call adds to the roots of the first and does not replace them.
        for (uint32_t i = 0; i < loader.get_root_count(); ++i) roots.push_back(owner_ptr_t<unit_base_t>(loader.take_root(i)));
        return true;
    }
    // The pointer returned is borrowed: roots keeps the rifle alive until TearDown. An unknown
    // name records a failure and returns null without ending the test, so a caller must assert on
    // the result before using it.
    weapon_rifle_u *rifle(const char *name) {
        for (const owner_ptr_t<unit_base_t> &u : roots)
            if (auto *r = unit_cast<weapon_rifle_u>(u.get())) {
                mstring_dyn_t own;
                if (r->get_name(own) && strcmp(own.c_str(), name) == 0) return r;
            }
        ADD_FAILURE() << "no rifle " << name;
        return nullptr;
    }
    // Updates by 0.05 s until the rifle is no longer busy (at most 5 s).
    void settle(weapon_rifle_u *r) {
        // A rifle that is not busy at the call gets no update at all. The bound of 100 steps keeps
        // a rifle that never finishes from hanging the test; the check after the loop then reports
        // it.
        for (int i = 0; i < 100 && r->get_state() == item_u::STATE_BUSY; ++i) r->update(0.05f);
        EXPECT_NE(r->get_state(), item_u::STATE_BUSY);
    }

    fs_archive_factory_t previous = nullptr;
    fs_device_t *base = nullptr;
    fs_device_t *builtin = nullptr;
    zba_model_library_source_t models;
    std::vector<owner_ptr_t<unit_base_t>> roots;
    game_data_t data;
    game_data_t *data_before = nullptr;
    // Rifles keep using this recorder once a test passes it to set_host. TearDown clears the roots
    // before the fixture's members are destroyed, so no rifle in them outlives it.
    recording_weapon_host_t host;
};

TEST_F(rifle_content, the_three_rifles_load_on_their_generated_models) {
    ASSERT_TRUE(load_all("/script/item/items.unit"));
    struct row_t {
        const char *name;
        int32_t clip;
        bool cycles;
        const char *fire;
    };
    // The clip sizes and sounds are those expected from the packed unit files, so a change of that
    // content has to be matched here. The flag is false for 7mm_auto because that rifle has no
    // behaviour for working the action after a shot.
    const row_t rows[] = {
        {"3006_bolt", 5, true, "/sound/weapon/ws_3006_fire_v2.ogg"},
        {"3030_lever", 7, true, "/sound/weapon/ws_3030_fire_v1.ogg"},
        {"7mm_auto", 5, false, "/sound/weapon/ws_7mm_fire_v1.ogg"},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.name);
        weapon_rifle_u *r = rifle(row.name);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->is_loaded());
        EXPECT_EQ(r->get_ammo(), row.clip);
        EXPECT_EQ(r->get_state(), item_u::STATE_LOWERED);
        EXPECT_EQ(r->snd_fire, row.fire);
        EXPECT_GE(r->get_flash_bone(), 0) << "the muzzle bone";
        EXPECT_NE(r->get_flash_model(), nullptr);
        // Two slots may be absent, and just for a rifle that does not cycle. For 7mm_auto,
        // B_RELOAD gives !true || false, so it must be unbound, while B_FIRE gives !false and must
        // be bound; for 3006_bolt each slot comes out true.
        for (uint32_t slot = 0; slot < weapon_u::BEHAVIOR_COUNT; ++slot) {
            const bool cycle = slot == weapon_u::B_RELOAD || slot == weapon_u::B_I_RELOAD;
            EXPECT_EQ(r->has_behavior(slot), !cycle || row.cycles) << weapon_u::behavior_names[slot];
        }
        // The projectile comes from the ammunition file that the rifle's own file names, so these
        // checks show that the nested load worked too, down to the casing's model and the pellet.
        projectile_u *p = r->get_projectile();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->muzzle_smoke, "emitter.muzzle.smoke");
        ASSERT_NE(p->get_casing(), nullptr);
        EXPECT_NE(p->get_casing()->get_model_packet(), nullptr);
        EXPECT_NE(p->get_pellet(), nullptr);
    }
}

TEST_F(rifle_content, the_bolt_rifle_comes_up_fires_cycles_aims_and_flashes_only_while_drawn) {
    ASSERT_TRUE(load_all("/script/item/items.unit"));
    weapon_rifle_u *r = rifle("3006_bolt");
    ASSERT_NE(r, nullptr);
    // The host has to be in place before the raise, because the ammunition row checked below is
    // what the rifle reports to it while coming up.
    r->set_host(&host);
    ASSERT_TRUE(r->raise());
    settle(r);
    ASSERT_EQ(r->get_state(), item_u::STATE_READY);
    EXPECT_EQ(host.ammo_row, "R 5/5");

    r->fire();
    // Action 1 is the firing itself; 0 further down means that no action is running.
    EXPECT_EQ(r->get_action(), 1u);
    EXPECT_FLOAT_EQ(r->get_flash_time(), weapon_rifle_u::FLASH_TIME);
    // The flash time runs down only after a draw, so that a flash cannot end unseen when updates
    // come faster than frames. This update without a draw must leave it whole.
    r->update(0.05f);
    EXPECT_FLOAT_EQ(r->get_flash_time(), weapon_rifle_u::FLASH_TIME) << "not drawn: the flash waits";
    r->draw();
    r->update(0.05f);
    // One draw lets the next update take its 0.05 s off. A rest of 0.01 means that the flash
    // started at 0.06.
    EXPECT_NEAR(r->get_flash_time(), 0.01f, 1e-5f);
    settle(r);
    // One round of the five is gone. Settling went through the firing and the bolt's cycle, and
    // neither of them loads a round.
    EXPECT_EQ(r->get_ammo(), 4);
    EXPECT_EQ(r->get_action(), 0u) << "fire, then the bolt's cycle, then ready";

    r->set_aim(true);
    settle(r);
    ASSERT_TRUE(r->is_aiming());
    // The rifle's own field of view narrows from 60 to 35 degrees at the eye and must be back at
    // 60 once the aim is released.
    EXPECT_FLOAT_EQ(r->get_first_person_fov(), 35.0f);
    r->set_aim(false);
    settle(r);
    EXPECT_FLOAT_EQ(r->get_first_person_fov(), 60.0f);

    // The reload: "open" loads the clip (load_one_round), "close" follows.
    r->reload();
    settle(r);
    EXPECT_EQ(r->get_ammo(), 5);
    EXPECT_EQ(r->get_action(), 0u);
}

// In camera space, where the rifle's model puts a point of its own (the rifle drawn
// at its offset, the root bone's pose applied).
vec3_t in_camera(weapon_rifle_u *r, const vec3_t &point) {
    // The model is taken from the rifle's running animation instance, so bone 0 has the pose of
    // the moment. The result is good for the current frame only and has to be computed again after
    // an update.
    model_object_u *model = zba_inst_t::of(r->get_animation())->get_model();
    mat4_t root = mat4_t::identity();
    model->get_bone_matrix(0, &root);
    vec3_t out{0.0f, 0.0f, 0.0f};
    fptr_mult_point_matrix(&out, &point, root, 1, sizeof(vec3_t), sizeof(vec3_t));
    // The offset is added after the bone's matrix, so the root's rotation does not turn it.
    return out + r->offset_pos;
}

// The rifle drawn as it stands shows the scope's eyepiece: a point of its back face (the
// middle, and the rim of its radius about it) lands in the view of a 1024 x 768 screen
// less its bands, at the rifle's own field of view across.
bool eyepiece_seen(weapon_rifle_u *r, const vec3_t &middle, float radius) {
    // Half the width of the view at a distance of one. At 60 degrees this is tan 30 = 0.577, and
    // the half height is 0.577 * 660.48 / 1024 = 0.372, the bands leaving 86 percent of the 768
    // rows.
    const float across = std::tan(r->get_first_person_fov() * 0.5f * DEG_TO_RAD);
    const float up = across * (768.0f * 0.86f) / 1024.0f;
    // The pass at -1 tests the middle; the other 32 go round the rim in steps of 11.25 degrees, in
    // the plane of the model's x and y. The middle alone would miss an eyepiece that shows just
    // its edge.
    for (int i = -1; i < 32; ++i) {
        const float a = float(i) * (2.0f * PI_F / 32.0f);
        const vec3_t rim = i < 0 ? middle : middle + vec3_t{radius * std::cos(a), radius * std::sin(a), 0.0f};
        const vec3_t p = in_camera(r, rim);
        // The camera looks along negative z, so -p.z is the distance ahead, and points nearer than
        // 0.01 or behind the eye are not counted. At z = -0.1 and 60 degrees, x may reach 0.0577
        // to either side.
        if (p.z < -0.01f && std::fabs(p.x) <= -p.z * across && std::fabs(p.y) <= -p.z * up) return true;
    }
    return false;
}

// Plays the rifle's way to the eye or from it on frames of 1/60 s until it is ready
// again: in no frame is the rifle drawn with its scope's eyepiece in the view (that
// close to the eye, a dark shape over much of it): the scope is before the eye and
// magnifies instead. A rifle with open sights has no eyepiece, and is off the eye
// while it moves. The frames with the sight at the eye, and with the rifle drawn.
struct way_t {
    int held = 0, drawn = 0;
};
// Call it right after the order that makes the rifle busy; a rifle already ready gives zero frames
// of both kinds. A radius of 0 stands for open sights and selects the stricter rule that no moving
// frame is at the eye.
way_t move_at_the_eye(weapon_rifle_u *r, const vec3_t &sight, float radius, float zoom) {
    way_t way;
    // 200 frames are about 3.3 s, a bound against a rifle that never gets ready; the check after
    // the loop reports such a rifle.
    for (int frame = 0; frame < 200 && r->get_state() == item_u::STATE_BUSY; ++frame) {
        // Read once before the update, so that the checks and the count below speak of the same
        // frame.
        const bool at_eye = r->is_sight_at_eye();
        if (radius > 0.0f) {
            EXPECT_TRUE(at_eye || !eyepiece_seen(r, sight, radius)) << "frame " << frame << ", action " << r->get_action();
        } else {
            EXPECT_FALSE(at_eye) << "frame " << frame;
        }
        // A zoom of 1 makes the right side false in every frame: a rifle with open sights never
        // draws a sight picture, even when it is at the eye.
        EXPECT_EQ(r->is_sight_drawn(), at_eye && zoom > 1.0f) << "frame " << frame;
        EXPECT_EQ(r->get_sight_zoom(), at_eye ? zoom : 1.0f) << "frame " << frame;
        (at_eye ? way.held : way.drawn) += 1;
        r->update(1.0f / 60.0f);
    }
    EXPECT_NE(r->get_state(), item_u::STATE_BUSY);
    return way;
}

TEST_F(rifle_content, each_rifle_comes_to_the_eye_with_its_sights_on_the_view_axis_and_back) {
    ASSERT_TRUE(load_all("/script/item/items.unit"));
    // The point the eye looks through: the scope's eyepiece, or the front sight's tip
    // (data/models/weapon/<rifle>/weapon.def).
    struct row_t {
        const char *name;
        vec3_t sight;
        float zoom;
        float eyepiece;  // the scope eyepiece's radius, 0 for open sights
    };
    const row_t rows[] = {
        {"3006_bolt", {0.0f, 0.084f, 0.13f}, 4.0f, 0.019f},
        {"3030_lever", {0.0f, 0.058f, -0.605f}, 1.0f, 0.0f},
        {"7mm_auto", {0.0f, 0.058f, -0.695f}, 1.0f, 0.0f},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.name);
        weapon_rifle_u *r = rifle(row.name);
        ASSERT_NE(r, nullptr);
        r->set_host(&host);
        ASSERT_TRUE(r->raise());
        settle(r);
        // The hip position is kept as the reference for the end of the loop, where the rifle must
        // return to it on all three axes.
        const vec3_t hip = in_camera(r, row.sight);
        EXPECT_GT(std::hypot(hip.x, hip.y), 0.05f) << "low at the right from the hip";

        // The vector holds the eyepiece's point in the model and its radius in w. Open sights
        // leave both z and w at 0, although the table's own sight point lies at the front sight.
        EXPECT_FLOAT_EQ(r->sight_eyepiece.w, row.eyepiece);
        EXPECT_FLOAT_EQ(r->sight_eyepiece.z, row.eyepiece > 0.0f ? row.sight.z : 0.0f);

        r->set_aim(true);
        EXPECT_FALSE(host.crosshair);
        r->update(1.0f / 60.0f);
        // fov_modif is negative, so this bound and the next one together mean partway: after one
        // frame the view has begun to narrow but has not arrived.
        EXPECT_LT(r->get_fov_offset(), 0.0f) << "the view narrows as it comes up";
        EXPECT_GT(r->get_fov_offset(), r->fov_modif);
        EXPECT_EQ(r->get_sight_zoom(), 1.0f) << "not yet at the eye";
        // The scope comes before the eye as the eyepiece comes into the view.
        const way_t raised = move_at_the_eye(r, row.sight, row.eyepiece, row.zoom);
        // At least one frame of each kind is asked for, since the rule inside the helper would
        // also hold for a scope that covers the whole way, or for a rifle that took no frame to
        // come up.
        if (row.eyepiece > 0.0f) {
            EXPECT_GE(raised.drawn, 1) << "the rifle seen on its way up";
            EXPECT_GE(raised.held, 1) << "the scope before the rifle's last frames up";
        }
        ASSERT_TRUE(r->is_aiming());
        EXPECT_TRUE(r->is_sight_at_eye());
        EXPECT_FLOAT_EQ(r->get_fov_offset(), r->fov_modif);
        // The same model point is now on the view axis: x and y vanish and z is negative. This
        // ties the sight position in the model to the offset and the aimed pose, so a change of
        // one alone fails here.
        const vec3_t eye = in_camera(r, row.sight);
        EXPECT_NEAR(eye.x, 0.0f, 0.001f);
        EXPECT_NEAR(eye.y, 0.0f, 0.001f);
        EXPECT_LT(eye.z, -0.05f) << "before the eye";
        EXPECT_EQ(r->get_sight_zoom(), row.zoom);
        EXPECT_EQ(r->get_sight_model() != nullptr, row.zoom > 1.0f) << "a scope's eyepiece, or open sights";

        // A shot at the eye kicks from the aimed hold and comes back to it.
        r->fire();
        // Settling waits until the shot and any cycling are over; the sight point must then be
        // back on the axis without a new aim order.
        settle(r);
        const vec3_t after = in_camera(r, row.sight);
        EXPECT_NEAR(after.x, 0.0f, 0.001f);
        EXPECT_NEAR(after.y, 0.0f, 0.001f);
        EXPECT_EQ(r->get_sight_zoom(), row.zoom);
        EXPECT_FLOAT_EQ(r->get_fov_offset(), r->fov_modif) << "the raise's motion all spent";

        // Refilling the magazine takes the rifle off the eye and back; the scope stays
        // while the rifle would show its eyepiece.
        r->reload();
        // The shot above left the clip one round short, so this reload has something to load.
        const way_t refilled = move_at_the_eye(r, row.sight, row.eyepiece, row.zoom);
        if (row.eyepiece > 0.0f) {
            EXPECT_GE(refilled.held, 2) << "at the eye as the refill begins and as it ends";
            EXPECT_GE(refilled.drawn, 1) << "the rifle seen with its magazine open";
        }
        EXPECT_TRUE(r->is_sight_at_eye());
        EXPECT_FLOAT_EQ(r->get_fov_offset(), r->fov_modif);

        // Off the eye to the hip, as the fever's end takes it: the scope and its
        // magnification stay while the rifle would show its eyepiece.
        r->set_aim(false);
        // The frames are watched again on the way down, because the scope has to give way to the
        // drawn rifle at a moment when the eyepiece is already out of the view.
        const way_t lowered = move_at_the_eye(r, row.sight, row.eyepiece, row.zoom);
        if (row.eyepiece > 0.0f) {
            EXPECT_GE(lowered.held, 1) << "at the eye as the aim is let go";
            EXPECT_GE(lowered.drawn, 1) << "the rifle seen on its way down";
        }
        EXPECT_FALSE(r->is_aiming());
        EXPECT_TRUE(host.crosshair) << "the crosshair back at the hip";
        // The narrowing must be gone completely, not just nearly; a rest would add up over
        // repeated aims.
        EXPECT_FLOAT_EQ(r->get_fov_offset(), 0.0f);
        const vec3_t back = in_camera(r, row.sight);
        EXPECT_NEAR(back.x, hip.x, 0.001f);
        EXPECT_NEAR(back.y, hip.y, 0.001f);
        EXPECT_NEAR(back.z, hip.z, 0.001f);
    }
}

TEST_F(rifle_content, broken_rifle_and_ammunition_files_fail_the_load_with_their_message) {
    // This head leaves two blocks open, the file's and the projectile's. Each text built on it
    // must close the projectile, may then add the parts, and must close the file.
    const std::string ammo_head = "RozErere\n{\nprojectile : _nameless\n{\n";
    // The named parts that the projectile's casing and pellet keys refer to; they stand beside the
    // projectile in the file's block, not inside it.
    const std::string parts =
        "casing : .casing { model_object: .model.casing }\n"
        "pellet : .pellet { model_object: .model.pellet }\n"
        "model_object : .model.casing { model_desc: \"/model/weapon/projectile/casing/projectile.zmd\" variant: rifle }\n"
        "model_object : .model.pellet { model_desc: \"/model/weapon/projectile/bullet/projectile.zmd\" }\n";
    ASSERT_TRUE(write_file(dir.file("good.unit"), ammo_head + "casing: .casing\npellet: .pellet\n}\n" + parts + "}\n"));
    // Differs from the good file in one key, so the refusal can come from nothing but the count of
    // zero.
    ASSERT_TRUE(write_file(dir.file("zero.unit"),
                           ammo_head + "casing: .casing\npellet: .pellet\npellet_count: 0\n}\n" + parts + "}\n"));
    ASSERT_TRUE(write_file(dir.file("empty.unit"), ammo_head + "}\n}\n"));
    // A file that is well formed in itself, but whose root is a casing where the rifle needs a
    // projectile.
    ASSERT_TRUE(write_file(dir.file("casing.unit"),
                           "RozErere\n{\ncasing : _nameless { model_object: .model }\n"
                           "model_object : .model { model_desc: \"/model/weapon/projectile/casing/projectile.zmd\" }\n}\n"));

    struct case_t {
        const char *name;
        // These are written after the good keys, so a repeated key such as "ammo_max: 0" follows
        // "ammo_max: 5" and is the one that counts.
        std::string keys;  // the rifle's keys besides the good ones it keeps
        // The expected messages in the order they are logged: a fault inside the ammunition file
        // gives its own message first, then that of the failed load of that file.
        std::vector<std::string> errors;
    };
    const case_t cases[] = {
        {"no behaviour file", "zba_filename: \"/t/none.zba\"", {"[game] Failed to load zba model '/t/none.zba'"}},
        {"no ammunition file", "ammo_filename: \"/t/none.unit\"",
         {"[unit] load_unit_tree() - Failed to open file (/t/none.unit)"}},
        {"a root that is no projectile", "ammo_filename: \"/t/casing.unit\"",
         {"[unit] load_unit_tree() - Failed to load unit tree from file (/t/casing.unit)"}},
        {"no flash model", "flash_model: null", {"[game] flash_model not found"}},
        {"no pellets", "ammo_filename: \"/t/zero.unit\"",
         {"[game] pellet_count must be > 0", "[unit] load_unit_tree() - Failed to load unit tree from file (/t/zero.unit)"}},
        {"neither pellet nor casing", "ammo_filename: \"/t/empty.unit\"",
         {"[game] No pellet found", "[unit] load_unit_tree() - Failed to load unit tree from file (/t/empty.unit)"}},
        {"an empty clip", "ammo_max: 0", {"[game] ammo_max must be > 0"}},
        {"a sight that shrinks the view", "sight_zoom: 0.5", {"[game] sight_zoom must be 1 or more"}},
        {"an eyepiece of a negative radius", "sight_eyepiece: (0, 0.084, 0.13, -0.019)",
         {"[game] sight_eyepiece's radius must be 0 or more"}},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("RozErere\n{\nweapon_rifle : test_rifle\n{\n") +
                                 "zba_filename: \"/model/weapon/3006bolt/weapon.zba\"\n"
                                 "ammo_filename: \"/t/good.unit\"\nammo_max: 5\nflash_model: .flash\n" +
                                 c.keys + "\n}\nmodel_object : .flash { model_desc: " +
                                 "\"/model/weapon/projectile/flash/projectile.zmd\" }\n}\n";
        ASSERT_TRUE(write_file(dir.file("rifle.unit"), text));
        // Errors of earlier cases, and of writing this one, must not count towards this load.
        log.clear();
        owner_ptr_t<weapon_rifle_u> r(load_unit_tree<weapon_rifle_u>("/t/rifle.unit"));
        EXPECT_EQ(r.get(), nullptr);
        std::vector<std::string> own;
        // Two kinds of message are compared: those that begin with "[game]" and those of
        // load_unit_tree(). Other errors that the load may log along the way are left out.
        for (const std::string &e : log.texts(message_t::ERROR))
            if (e.rfind("[game]", 0) == 0 || e.find("load_unit_tree()") != std::string::npos) own.push_back(e);
        // The failure of the rifle's own file is the same for each case, so it is taken out and
        // the cause remains. For "ammo_max: 0" that leaves the one message about ammo_max.
        own.erase(std::remove(own.begin(), own.end(),
                              "[unit] load_unit_tree() - Failed to load unit tree from file (/t/rifle.unit)"),
                  own.end());
        EXPECT_EQ(own, c.errors);
    }

    // The good file loads.
    ASSERT_TRUE(write_file(dir.file("rifle.unit"),
                           "RozErere\n{\nweapon_rifle : test_rifle\n{\n"
                           "zba_filename: \"/model/weapon/3006bolt/weapon.zba\"\nammo_filename: \"/t/good.unit\"\n"
                           "ammo_max: 5\nflash_model: .flash\n}\nmodel_object : .flash { model_desc: "
                           "\"/model/weapon/projectile/flash/projectile.zmd\" }\n}\n"));
    // The control for the table: the same rifle without an extra key loads, so the refusals above
    // come from the keys and not from the common text.
    owner_ptr_t<weapon_rifle_u> r(load_unit_tree<weapon_rifle_u>("/t/rifle.unit"));
    EXPECT_NE(r.get(), nullptr);
}

TEST_F(rifle_content, a_casing_placed_twice_lies_at_the_second_place) {
    owner_ptr_t<projectile_u> p(load_projectile_tree("/script/ammo/30-06.unit"));
    ASSERT_NE(p.get(), nullptr);
    casing_u *c = p->get_casing();
    ASSERT_NE(c, nullptr);
    c->place(placement_t({1.0f, 2.0f, 3.0f}, quat_t{}));
    const float radius = c->get_bounds().radius;
    c->place(placement_t({-4.0f, 0.5f, 7.0f}, quat_t{}));
    // Placing moves the casing without scaling it, so the radius must not grow from one placement
    // to the next.
    EXPECT_FLOAT_EQ(c->get_bounds().radius, radius);
    // The model's own sphere, not yet placed. With no rotation the expected centre is the second
    // position plus this centre; bounds built on the first placement would be off by (1, 2, 3).
    const sphere_t whole = c->get_model()->get_geom()->get_bounding_sphere(-1);
    EXPECT_NEAR(c->get_bounds().center.x, -4.0f + whole.center.x, 1e-5f);
    EXPECT_NEAR(c->get_bounds().center.y, 0.5f + whole.center.y, 1e-5f);
    EXPECT_NEAR(c->get_bounds().center.z, 7.0f + whole.center.z, 1e-5f);
    // The matrix used for drawing has to follow the second placement too, or the casing would be
    // drawn in one place and culled in another.
    const mat4_t m = c->get_model_packet()->matrix;
    EXPECT_EQ(m, placement_scale_t({-4.0f, 0.5f, 7.0f}, 1.0f, quat_t{}).compute_matrix());
}

}  // namespace
}  // namespace quarn::test
