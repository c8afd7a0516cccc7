// The hookup descriptions: the shipped whitetail and squirrel load and resolve, the
// post-load refusals, and the runtime's sounds on an injected clock.
#include <gtest/gtest.h>

#include <string>

#include "animal_body_fixture.h"
#include "kernel/sound/sound.h"
#include "kernel/sound/sound_unit.h"
#include "kernel/sys.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "support/fake_clock.h"

namespace quarn::test {
namespace {

using animal_hookup = animal_body_fixture_t;

TEST_F(animal_hookup, the_shipped_descriptions_load_with_every_behaviour_part_and_antler_bone_resolved) {
    // The failure text is the last log entry; the empty check is needed because an empty log has
    // no last element to read.
    ASSERT_TRUE(load_hookups()) << (log.entries().empty() ? "" : log.entries().back().text);
    animal_model_desc_u *male = find<animal_model_desc_u>(MALE);
    animal_model_desc_u *female = find<animal_model_desc_u>(FEMALE);
    animal_model_desc_u *squirrel = find<animal_model_desc_u>("squirrel.male.animal.model.desc");
    ASSERT_TRUE(male && female && squirrel);
    for (animal_model_desc_u *desc : {male, female, squirrel}) {
        SCOPED_TRACE(desc->filename.c_str());
        // A code is a behaviour's fixed number, from 0 up to the count; an index is its place in
        // the loaded file. A negative index means the file lacks that behaviour.
        for (uint32_t code = 0; code < ANIMAL_REQUIRED_BEHAVIORS; ++code) EXPECT_GE(desc->get_behavior_index(code), 0);
        ASSERT_NE(desc->get_runtime(), nullptr);
        for (uint32_t i = 0; i < desc->get_part_count(); ++i) {
            const animal_part_u *part = desc->get_part(i);
            ASSERT_NE(part, nullptr);
            EXPECT_GE(part->get_piece_index(), 0) << part->part_name.c_str();
            EXPECT_GE(part->get_bone_index(), 0) << part->bone_name.c_str();
            // The enum value is cast to signed because an unmatched behaviour name leaves the code
            // at -1; in an unsigned comparison that would turn into a huge number and pass.
            EXPECT_GE(part->get_behavior_code(), int32_t(ANIMAL_HEADSHOT)) << part->behavior_name.c_str();
        }
        // Lookup by name and lookup by code must lead to the same index, and an unknown name gives
        // a negative one, not the first behaviour.
        EXPECT_EQ(desc->find_behavior("walk"), desc->get_behavior_index(ANIMAL_WALK));
        EXPECT_LT(desc->find_behavior("no_such_behaviour"), 0);
    }
    EXPECT_EQ(male->get_part(0)->get_behavior_code(), int32_t(ANIMAL_HEADSHOT));
    EXPECT_TRUE(male->has_antlers);
    // This one stops the test on a mismatch, since the next two lines index both bones.
    ASSERT_EQ(male->get_antler_bone_count(), 2u);
    EXPECT_GE(male->get_antler_bone(0), 0);
    EXPECT_GE(male->get_antler_bone(1), 0);
    // These are the sets a buck can be given, not the antlers it wears: an instance picks one set
    // by its seed and puts it on both bones.
    EXPECT_EQ(male->get_antler_count(), 4u);
    EXPECT_FALSE(female->has_antlers);
    EXPECT_EQ(female->gender, animal_model_desc_u::GENDER_FEMALE);
    EXPECT_TRUE(male->has_ragdoll());
    EXPECT_FALSE(squirrel->has_ragdoll());
    EXPECT_EQ(squirrel->type, animal_model_desc_u::TYPE_AMBIENT);
    // Every kind the rounds name is there.
    for (const char *name : {"moose.male.animal.model.desc", "moose.female.animal.model.desc",
                             "grizzly.male.animal.model.desc", "grizzly.female.animal.model.desc"})
        EXPECT_NE(find<animal_model_desc_u>(name), nullptr) << name;
    EXPECT_EQ(find<animal_model_desc_u>("grizzly.male.animal.model.desc")->type, animal_model_desc_u::TYPE_DANGEROUS);
    // The runtime's defaults stay where the description does not set them.
    EXPECT_STREQ(male->get_runtime()->drop_sound.c_str(), "/sound/animal/drop.ogg");
    EXPECT_STREQ(male->get_runtime()->run_sound.c_str(), "/sound/animal/loop_8hoofs.ogg");
}

// Every sound a kind of the hookups names is one the game ships; an empty name is a
// kind without that sound (it plays nothing, and asks the kernel for nothing).
TEST_F(animal_hookup, every_sound_a_kind_names_is_in_the_content) {
    ASSERT_TRUE(load_hookups());
    int kinds = 0;
    // Goes through the roots of the latest load, so a kind added to the hookups is covered without
    // being listed here. Roots of other types fail the cast and are skipped.
    const unit_load_t &loaded = *loaders.back();
    for (uint32_t i = 0; i < loaded.get_root_count(); ++i) {
        auto *kind = unit_cast<animal_model_desc_u>(loaded.get_root(i));
        if (!kind) continue;
        ++kinds;
        SCOPED_TRACE(kind->filename.c_str());
        const animal_runtime_u *runtime = kind->get_runtime();
        ASSERT_NE(runtime, nullptr);
        // The list holds pointers because a braced list of the strings themselves would copy each
        // one.
        for (const mstring_dyn_t *sound : {&runtime->drop_sound, &runtime->run_sound, &runtime->animal_sound})
            if (!sound->is_empty()) EXPECT_TRUE(fs_file_exists(sound->c_str(), FS_REALM_VIRTUAL)) << sound->c_str();
    }
    // Without a lower bound the test would pass when no root is an animal description and the loop
    // checks nothing.
    EXPECT_GE(kinds, 6);
}

// The squirrel's behaviour file with one behaviour renamed, written under "/t".
std::string squirrel_without(const std::string &behaviour) {
    // A file that cannot be opened gives an empty string, which the caller must check before
    // writing the copy.
    auto_ptr_t<file_t> file(fs_open("/model/ambient/squirrel/ambient.zba", FS_REALM_VIRTUAL));
    if (!file) return {};
    std::string text(size_t(file->size()), char(0));
    file->read(text.data(), uint32_t(text.size()));
    // Relative model and animation names are made absolute, so the copy finds them.
    for (const char *ending : {".zmd\"", ".zma\""}) {
        // Each match is the end of a quoted name; the search back from it finds the opening quote.
        // A name such as "a.zmd" becomes "/model/ambient/squirrel/a.zmd", and one that already
        // starts with a slash is left as it is.
        for (size_t at = text.find(ending); at != std::string::npos; at = text.find(ending, at + 1)) {
            const size_t open = text.rfind('"', at);
            if (open != std::string::npos && text[open + 1] != '/') text.insert(open + 1, "/model/ambient/squirrel/");
            // An insertion moves the ending 24 characters on, so it is found again from the start
            // of the name; the loop then steps past it to the next name.
            at = text.find(ending, open + 1);
        }
    }
    // The quotes are part of the pattern, so a longer name that merely contains this one is not
    // touched.
    const std::string name = "\"" + behaviour + "\"";
    // The replacement has "renamed_" between the quote and the old name, so it no longer matches
    // the pattern and the search moves on to the end.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
        text.replace(at, name.size(), "\"renamed_" + behaviour + "\"");
    return text;
}

TEST_F(animal_hookup, post_load_refusals_and_unknown_behaviour_names) {
    const std::string broken = squirrel_without("lungshot");
    ASSERT_FALSE(broken.empty());
    // The fixture writes below "/t", which is why the first row names the file as
    // "/t/zba/broken.zba".
    put("zba/broken.zba", broken);
    const std::string squirrel = "/model/ambient/squirrel/ambient.zba";
    struct row_t {
        const char *what;
        std::string body;  // the description's attributes
        const char *message;
    };
    // Each row breaks one thing. The third links an antler but names one bone, and a single bone
    // is reported as none found; the fourth names two bones, the same one twice, but links no
    // antler.
    const row_t rows[] = {
        {"a behaviour file without lungshot", "filename: \"/t/zba/broken.zba\"",
         "/t/zba/broken.zba: Missing required behaviors"},
        {"no behaviour file", "filename: \"/t/zba/none.zba\"", "Missing required behaviors"},
        {"antlers on one bone", "filename: \"" + squirrel + "\" has_antlers: true antler_bone_names: 1 "
                                "antler_bone_names[0]: \"head\" antlers: 1 antlers[0]: .antler",
         "No antler_bone_names found"},
        {"antlers without antler units", "filename: \"" + squirrel + "\" has_antlers: true antler_bone_names: 2 "
                                         "antler_bone_names[0]: \"head\" antler_bone_names[1]: \"head\"",
         "No linked animal_antler objects found"},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        // The first two rows expect the same words, so a message left from one row could satisfy
        // the next.
        log.clear();
        // The antler unit stands in every row's text, but only the third row links it; it has its
        // model, so the refusal comes from the description.
        const std::string text = "RozErere\n{\nanimal_model_desc : .desc\n{\n" + row.body +
                                 "\n}\nanimal_antler : .antler { model_desc: \"/model/animal/whitetail/antlers/"
                                 "spike.zmd\" }\n}\n";
        EXPECT_FALSE(load_text(text));
        EXPECT_TRUE(log.contains(row.message));
    }
    log.clear();
    EXPECT_FALSE(load_text("RozErere\n{\nanimal_antler : .antler { score_reward: 3 }\n}\n"));
    EXPECT_TRUE(log.contains("Failed to load model_desc"));

    // A hit zone that names no required behaviour keeps code -1; one that differs in
    // case only, too.
    ASSERT_TRUE(load_text("RozErere\n{\nanimal_model_desc : .desc\n{\nfilename: \"" + squirrel +
                          "\"\nparts: 3\nparts[0]: .a\nparts[1]: .b\nparts[2]: .c\n}\n"
                          "animal_part : .a { part_name: \"body\" behavior_name: \"kick\" }\n"
                          "animal_part : .b { part_name: \"head\" behavior_name: \"Headshot\" }\n"
                          "animal_part : .c { part_name: \"nope\" bone_name: \"nope\" behavior_name: \"hit\" }\n}\n"));
    animal_model_desc_u *desc = root<animal_model_desc_u>();
    ASSERT_NE(desc, nullptr);
    // An unknown behaviour name does not refuse the load, unlike a required behaviour missing from
    // the file; the zone just stays without a code.
    EXPECT_EQ(desc->get_part(0)->get_behavior_code(), -1);
    EXPECT_EQ(desc->get_part(1)->get_behavior_code(), -1);
    // Behaviour, piece and bone are resolved independently: this zone gets its code although the
    // model has neither its piece nor its bone.
    EXPECT_EQ(desc->get_part(2)->get_behavior_code(), int32_t(ANIMAL_HIT));
    EXPECT_EQ(desc->get_part(2)->get_piece_index(), -1);
    EXPECT_EQ(desc->get_part(2)->get_bone_index(), -1);
    EXPECT_EQ(animal_required_behavior_code("gallop_leap"), int32_t(ANIMAL_GALLOP_LEAP));
    EXPECT_EQ(animal_required_behavior_name(8), nullptr);
}

TEST_F(animal_hookup, animal_sounds_wait_three_seconds_and_run_sound_slots_are_taken_and_given_back) {
    fake_clock_t clock;
    // Sound must be started before the first request; without it play_oneshot returns false and no
    // slot can be taken, as the last test shows.
    snd_start(get_engine_ubank(), unit_system_t::get_default());
    {
        // The inner block lets the runtime go before the garbage is cleaned and the sound is
        // stopped below.
        owner_ptr_t<animal_runtime_u> runtime(animal_runtime_u::create());
        runtime->animal_sound = "/sound/animal/whitetail/snort.ogg";
        const vec3_t at{1.0f, 2.0f, 3.0f};
        struct step_t {
            double at;
            bool plays;
        };
        // The kernel's system time moves with its frames (steps of at most 0.1 s).
        sys_frame();
        const double start = sys_get_time();
        // The pause counts from the last sound played, not from the last request: 3.5 plays
        // although 2.0 was refused 1.5 s earlier, and 6.4 is refused because only 2.9 s have
        // passed since 3.5.
        for (const step_t &s : {step_t{0.0, true}, step_t{2.0, false}, step_t{3.5, true}, step_t{6.4, false}}) {
            // Time advances 0.05 s a frame, below the kernel's limit, so nothing is cut off and
            // 2.0 s takes 40 frames. The small tolerance keeps rounding from adding one more.
            while (sys_get_time() - start < s.at - 1e-9) {
                clock.usec += 50000;
                sys_frame();
            }
            EXPECT_EQ(runtime->play_oneshot(animal_runtime_u::SOUND_ANIMAL, at), s.plays) << s.at;
        }
        // The drop sound has no pause: two requests at the same moment both play.
        EXPECT_TRUE(runtime->play_oneshot(animal_runtime_u::SOUND_DROP, at));
        EXPECT_TRUE(runtime->play_oneshot(animal_runtime_u::SOUND_DROP, at));
        EXPECT_FALSE(runtime->play_oneshot(7, at));
        runtime->drop_sound = "";
        EXPECT_FALSE(runtime->play_oneshot(animal_runtime_u::SOUND_DROP, at));

        EXPECT_EQ(runtime->take_run_sound_slot(), 0);
        EXPECT_EQ(runtime->take_run_sound_slot(), 1);
        EXPECT_EQ(runtime->take_run_sound_slot(), 2);
        // Three slots are handed out in order from 0; with all of them taken the answer is -1.
        EXPECT_EQ(runtime->take_run_sound_slot(), -1);
        sound_u *second = runtime->get_run_sound(1);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(second->has_flag(sound_u::KEEP));
        runtime->release_run_sound_slot(1);
        // Giving back -1 does nothing, so a caller may return the result of a failed take without
        // checking it.
        runtime->release_run_sound_slot(-1);
        EXPECT_EQ(runtime->get_run_sound(1), nullptr);
        EXPECT_EQ(runtime->get_run_sound(-1), nullptr);
        // Slots 0 and 2 are still held, so the one given back is the only one to hand out.
        EXPECT_EQ(runtime->take_run_sound_slot(), 1);
    }
    unit_system_t::clean_garbage();
    snd_stop();
}

// An antler set makes drawable copies of itself (the annoy gift shows them too): the
// copy has its own model and packets and draws at the matrix with a uniform tint; a
// look its model lacks makes no copy, says so and leaves nothing behind.
TEST_F(animal_hookup, an_antler_makes_a_drawable_copy_or_says_why_not) {
    ASSERT_TRUE(load_hookups());
    animal_antler_u *set = find<animal_antler_u>("whitetail.antler.fork");
    ASSERT_NE(set, nullptr);
    owner_ptr_t<animal_antler_u> copy(set->create_model_instance());
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->get_model(), nullptr);
    EXPECT_EQ(set->get_model(), nullptr) << "the set itself stays a template";
    EXPECT_EQ(copy->score_reward, set->score_reward);
    mat4_t at = mat4_t::identity();
    // Elements 3, 7 and 11 hold the translation. With no rotation the inverse just negates it,
    // hence -4 for the depth of 4 below.
    at.m[3] = 1.0f, at.m[7] = -0.5f, at.m[11] = 4.0f;
    // The packets are checked only after this draw, which is what fills in the tint and the
    // matrices.
    EXPECT_GT(frame([&] { copy->draw_at(at, 0.25f); }).draw_count(), 0u);
    EXPECT_EQ(copy->get_tint_packet()->modulator, (vec4_t{0.25f, 0.25f, 0.25f, 1.0f}));
    EXPECT_EQ(copy->get_model_packet()->matrix.m[11], 4.0f);
    EXPECT_EQ(copy->get_model_packet()->matrix_inv.m[11], -4.0f);

    // The load succeeds even with an unknown look; the look is resolved only when a copy is made.
    ASSERT_TRUE(load_text("RozErere\n{\nanimal_antler : .odd { model_desc: \"/model/animal/whitetail/antlers/"
                          "fork.zmd\" model_look: \"nope\" }\n}\n"));
    animal_antler_u *odd = root<animal_antler_u>();
    ASSERT_NE(odd, nullptr);
    // Cleaning before the count and again after the failed copy leaves only units still in use in
    // both numbers, so a difference would be a unit left behind.
    unit_system_t::clean_garbage();
    const uint32_t live = unit_base_t::get_live_count();
    log.clear();
    EXPECT_FALSE(odd->create_model_instance());
    EXPECT_TRUE(log.contains("Failed to create model look (nope) variant (default)"));
    unit_system_t::clean_garbage();
    EXPECT_EQ(unit_base_t::get_live_count(), live);
}

// Without the sound front-end the kernel makes no sound: every request is skipped, and
// the slots stay free.
TEST_F(animal_hookup, sounds_the_kernel_cannot_make_are_skipped) {
    owner_ptr_t<animal_runtime_u> runtime(animal_runtime_u::create());
    runtime->animal_sound = "/sound/animal/whitetail/snort.ogg";
    const vec3_t at{1.0f, 2.0f, 3.0f};
    // The drop sound keeps its default name here, so the refusal comes from the missing sound
    // system and not from an empty name.
    EXPECT_FALSE(runtime->play_oneshot(animal_runtime_u::SOUND_DROP, at));
    EXPECT_FALSE(runtime->play_oneshot(animal_runtime_u::SOUND_ANIMAL, at));
    // A failed take returns -1 just as a full pool does, so the next loop looks at each slot to
    // show that none was filled.
    for (uint32_t i = 0; i <= animal_runtime_u::RUN_SOUND_SLOTS; ++i) EXPECT_EQ(runtime->take_run_sound_slot(), -1);
    for (int32_t i = 0; i < int32_t(animal_runtime_u::RUN_SOUND_SLOTS); ++i) EXPECT_EQ(runtime->get_run_sound(i), nullptr);
    EXPECT_TRUE(log.contains("[snd] No unit system for sounds"));
}

}  // namespace
}  // namespace quarn::test
