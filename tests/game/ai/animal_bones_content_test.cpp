// Every bone the shipped animals name exists in their models: the bones the hit zones
// and the antler mounts of every description name, the bones of every ragdoll file's
// joints and end pins (the ragdoll fits the model it is named for), and the bones the
// animal code looks up (root and head; steam, the breath, on the animals of the hunt).
#include <gtest/gtest.h>

#include <string>

#include "animal_body_fixture.h"
#include "qrncore/units/unit_load_tree.h"

namespace quarn::test {
namespace {

class animal_bones_content : public animal_body_fixture_t {};

TEST_F(animal_bones_content, every_bone_a_description_or_its_ragdoll_names_is_in_the_model) {
    ASSERT_TRUE(load_hookups());
    const char *const descriptions[] = {
        "whitetail.male.animal.model.desc", "whitetail.female.animal.model.desc",
        "moose.male.animal.model.desc",     "moose.female.animal.model.desc",
        "grizzly.male.animal.model.desc",   "grizzly.female.animal.model.desc",
        "squirrel.male.animal.model.desc",  "rabbit.male.animal.model.desc",
        "buzzard.male.animal.model.desc",
    };
    for (const char *name : descriptions) {
        SCOPED_TRACE(name);
        animal_model_desc_u *desc = find<animal_model_desc_u>(name);
        ASSERT_NE(desc, nullptr);
        for (uint32_t p = 0; p < desc->get_part_count(); ++p) {
            const animal_part_u *part = desc->get_part(p);
            ASSERT_NE(part, nullptr);
            EXPECT_GE(part->get_bone_index(), 0) << part->bone_name.c_str();
            EXPECT_GE(part->get_piece_index(), 0) << part->part_name.c_str();
        }
        for (uint32_t b = 0; b < desc->get_antler_bone_count(); ++b) EXPECT_GE(desc->get_antler_bone(b), 0) << b;

        owner_ptr_t<animal_model_inst_u> inst(animal_model_inst_u::create(desc, 1.0f, 1, nullptr));
        ASSERT_TRUE(inst);
        model_object_u *model = inst->get_model();
        ASSERT_NE(model, nullptr);
        for (const char *bone : {"root", "head"}) EXPECT_GE(model->find_bone_by_name(bone), 0) << bone;
        if (desc->type != animal_model_desc_u::TYPE_AMBIENT) {
            EXPECT_GE(model->find_bone_by_name("steam"), 0);
        }
        // Each ragdoll file named binds every joint and end pin to a bone of the model.
        for (uint32_t level = 0; level < desc->ragdoll_lod_filename.get_count(); ++level) {
            const char *file = desc->ragdoll_lod_filename[level].c_str();
            SCOPED_TRACE(file);
            owner_ptr_t<ragdoll_u> r(load_unit_tree<ragdoll_u>(file));
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->fit(model, placement_t(), desc->scale, scene))
                << (log.entries().empty() ? "" : log.entries().back().text);
            r->release();
        }
    }
}

}  // namespace
}  // namespace quarn::test
