/*
 * Brings up the engine services a hunt needs, runs the hunt on a hand-moved clock and takes it all
 * down again. SetUp registers unit classes, starts the UI, sound and substances, then installs the
 * test's factory rows and game data. After that, start or load_shipped_round makes a hunt current,
 * and the helpers for frames, aiming and shooting work on the shared hunt pointer, so they need
 * one of those two first. Targets and trails made by a test are owned by the fixture, and TearDown
 * drops them before the services they use.
 */
#include "animal_target_fixture.h"

#include "game/ai/zba/zba_inst.h"
#include "game/cameras/trail_camera.h"
#include "game/game_module.h"
#include "game/ui/ui_classes.h"
#include "game/visuals/effects/particle_gen.h"
#include "game/visuals/effects/particle_set.h"
#include "game/visuals/models/model_object.h"
#include "game/visuals/models/model_template.h"
#include "game/world/particle_emitter.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/zml.h"
#include "game/hunt/hunter.h"
#include "game/process/round_file.h"
#include "game/round/target_spawners.h"
#include "game/scene/current_ctrl.h"
#include "game/world/trail.h"
#include "game/world/trail_follower.h"
#include "kernel/console/cvars.h"
#include "kernel/hw_devices.h"
#include "kernel/sound/sound.h"
#include "kernel/sys.h"
#include "outside/sonbase/sonbase.h"
#include "qrncore/qrnutils/substance/substance_db.h"
#include "qrncore/system/dl_lib.h"
#include "qrncore/units/unit_bank.h"

namespace quarn::test {

namespace {

// Carries the hunter out of the factory below, a plain function with no access to the fixture. It
// outlives a single test, so SetUp clears it; the fixture never deletes what it points to.
recording_hunter_t *made_hunter = nullptr;

hunter_t *make_hunter(hunt_ctrl_u &) {
    made_hunter = new recording_hunter_t;
    return made_hunter;
}

}  // namespace

void animal_target_fixture_t::SetUp() {
    animal_body_fixture_t::SetUp();
    unit_bank_t &bank = *get_engine_ubank();
    // Every class of the module, as its registration makes them; those the bank did not
    // know go again at the end.
    const game_row_table_t &linked = game_row_table_t::linked();
    // This has to run before run_step below: once the step has registered everything, a class the
    // bank knew already could not be told from a new one, and TearDown would not know what to take
    // out.
    for (uint32_t i = 0; i < linked.count(); ++i) {
        const game_row_t &row = linked.get(i);
        if (row.step == game_step_t::REGISTER_UNIT_CLASSES && row.unit_class &&
            !bank.get_descriptor(row.unit_class->class_name->c_str()))
            registered_here.push_back(row.unit_class);
    }
    // The emitters' classes, which the model library's and the world's own steps
    // register in the game.
    for (const unit_descriptor_t *d : {&model_template_u::unit_descriptor, &model_object_u::unit_descriptor,
                                       &particle_gen_u::unit_descriptor, &particle_set_u::unit_descriptor,
                                       &particle_emitter_u::unit_descriptor})
        if (!bank.get_descriptor(d->class_name->c_str()) && bank.register_class(d)) registered_here.push_back(d);
    game_row_args_t args;
    args.bank = &bank;
    linked.run_step(game_step_t::REGISTER_UNIT_CLASSES, args);
    // The UI as the game runs it, for the markers.
    register_ui_handler_classes(linked);
    register_ui_component_classes(linked);
    ASSERT_TRUE(ui_init());
    ASSERT_TRUE(zml_init());

    sonbase_init(dl_lib_t::get_main_handle());
    snd_start(&bank, unit_system_t::get_default());
    // The recording device is in the hardware list before snd_init_devices, so it is there when
    // sound brings its devices up. TearDown keeps the reverse order: devices shut down, sound
    // stopped, device removed.
    hw_device_insert(&sound_device);
    ASSERT_TRUE(snd_init_devices());
    cvar_register_variable(&chunks_variable);
    set_substance_file("/material/material.db");
    substance_db_request();

    rows = {game_factory_row(HUNTER_FACTORY, &make_hunter),
            game_factory_row(ANIMAL_TARGET_SPAWNER, &animal_target_u::spawn_for_round)};
    // rows_list points into the storage of rows, so rows must not grow or be reassigned once this
    // is set. All three are members because the module keeps a pointer to the table until TearDown
    // clears it.
    rows_list = {"animal_target_test_rows", rows.data(), uint32_t(rows.size())};
    ASSERT_TRUE(rows_table.build(&rows_list));
    game_module_set_rows(&rows_table);
    data = std::make_unique<game_data_t>();
    data->reset_scores();
    set_game_data(data.get());
    // With the old pointer gone, a hunt that makes no hunter fails the check in start instead of
    // picking up one left from an earlier test.
    made_hunter = nullptr;
}

void animal_target_fixture_t::TearDown() {
    // Targets go before the trails, since a target's follower refers to the trail it walks.
    targets.clear();
    made_trails.clear();
    set_current_ctrl(nullptr);
    hunt = nullptr;
    hunter = nullptr;
    unit_system_t::clean_garbage();
    ui_shutdown();
    zml_shutdown();
    // The game's pointer is cleared before the data it points to is freed; the module's rows are
    // withdrawn in the same way.
    set_game_data(nullptr);
    data.reset();
    game_module_set_rows(nullptr);
    substance_db_release();
    cvar_unregister_variable(&chunks_variable);
    snd_shutdown_devices();
    snd_stop();
    hw_device_remove(&sound_device);
    // A second pass for units let go since the first, so that they are collected before their
    // classes are unregistered below.
    unit_system_t::clean_garbage();
    // Only the classes this fixture added leave the bank; those it held before SetUp stay
    // registered.
    for (const unit_descriptor_t *d : registered_here) get_engine_ubank()->unregister_class(d);
    registered_here.clear();
    animal_body_fixture_t::TearDown();
    sonbase_shutdown();
}

hunt_ctrl_u *animal_target_fixture_t::start(const std::vector<std::string> &trails, uint32_t target_count,
                                            float time_limit) {
    set_current_ctrl(hunt_ctrl_u::create());
    // The current controller slot holds the hunt; this member is a borrowed pointer, which is why
    // TearDown empties the slot and nulls the member together.
    hunt = unit_cast<hunt_ctrl_u>(get_current_ctrl());
    if (!hunt) return nullptr;
    hunter = made_hunter;
    EXPECT_NE(hunter, nullptr);
    owner_ptr_ret_t<round_logic_u> round = round_logic_u::create();
    round->map_name = "valley";
    round->weather_name = "clear";
    round->start_point_name = START;
    // The fraction is cut off, so a limit of 1.5 gives a round of 1 second.
    round->time_limit = uint32_t(time_limit);
    round->kill_limit = 20;
    round->target_count = target_count;
    for (const std::string &name : trails) {
        owner_ptr_t<trail_use_u> use(trail_use_u::create());
        use->trail_name = name.c_str();
        use->scorings_supported.append(ref_ptr_t<unit_base_t>(desc(MALE)));
        use->decoys_supported.append(ref_ptr_t<unit_base_t>(desc(FEMALE)));
        // The round takes over the trail use, and use is empty afterwards; the descriptions
        // appended above are held by reference and can serve several trails.
        round->trails.append(owner_ptr_t<unit_base_t>(std::move(use)));
    }
    // The checks a loaded round passes build its spawn table.
    if (!trails.empty()) {
        EXPECT_TRUE(round->_call_post_load());
    }
    // The cast gives the round away, so it must not be touched after this call. On failure the
    // caller gets null, but the hunt stays current until TearDown.
    if (!hunt->load_round(static_cast<owner_ptr_ret_t<round_logic_u> &&>(round))) {
        ADD_FAILURE() << "the round on valley does not load";
        return nullptr;
    }
    hunt->activate();
    return hunt;
}

animal_target_u *animal_target_fixture_t::spawn(const char *desc_name, const char *trail_name, const char *label,
                                                uint32_t seed) {
    auto *trail = unit_cast<trail_u>(unit_system_t::find_unit(trail_name));
    EXPECT_NE(trail, nullptr) << trail_name;
    owner_ptr_t<animal_target_u> target(animal_target_u::spawn(desc(desc_name), trail, label, seed));
    // Taken before the move, which empties target. The caller's pointer is borrowed and lasts as
    // long as the entry in targets; a failed spawn adds no entry.
    animal_target_u *made = target.get();
    if (made) targets.push_back(std::move(target));
    return made;
}

void animal_target_fixture_t::load_shipped_round(uint32_t n, uint32_t *count) {
    // The previous hunt is dropped and collected before the next is created, so a test may call
    // this for one round after another.
    set_current_ctrl(nullptr);
    unit_system_t::clean_garbage();
    set_current_ctrl(hunt_ctrl_u::create());
    hunt = unit_cast<hunt_ctrl_u>(get_current_ctrl());
    ASSERT_NE(hunt, nullptr);
    // The progression lives only for this call, while the round taken from it passes to the hunt.
    // The hunter member is not set here: a test that aims must first take it from the new hunt.
    owner_ptr_t<unit_base_t> progression(load_round_progression("/script/round/rounds.unit"));
    ASSERT_TRUE(progression);
    if (count) *count = round_progression_count(progression.get());
    ASSERT_TRUE(hunt->load_round(unit_cast<round_logic_u>(round_progression_take(progression.get(), n))));
    hunt->activate();
}

void animal_target_fixture_t::skip_intro(float step) {
    frame(step);
    if (auto *intro = dynamic_cast<trail_camera_t *>(hunt->get_view())) intro->reset_interpolation();
    // The bound makes an intro that does not end fail the assertion instead of looping forever.
    // With the frame above, at most six frames pass, 0.24 s at a step of 0.04.
    for (int i = 0; i < 5 && !hunt->is_intro_over(); ++i) frame(step);
    ASSERT_TRUE(hunt->is_intro_over());
}

bool animal_target_fixture_t::in_gait(animal_target_u *target) {
    animal_model_inst_u *model = target->get_model();
    zba_inst_t *zba = model ? model->get_zba() : nullptr;
    animal_model_desc_u *desc = model ? model->get_desc() : nullptr;
    if (!zba || !desc || zba->in_transition(0)) return false;
    const int32_t playing = zba->get_behavior(0);
    // Gaits are recognised by walking the codes from walk to attack inclusive, so this relies on
    // the trail gaits lying together in that range. The check on playing keeps a negative channel
    // value from matching a negative lookup.
    for (uint32_t code = ANIMAL_WALK; code <= ANIMAL_ATTACK_HUNTER; ++code)
        if (playing >= 0 && playing == desc->get_behavior_index(code)) return true;
    return false;
}

void animal_target_fixture_t::frame(float dt) {
    // Half a microsecond is added to round to nearest: 0.02f is slightly under 0.02 and would be
    // cut to 19999, where this gives 20000. Without it the clock would slip behind the dt passed
    // to the updates.
    clock.usec += uint64_t(double(dt) * 1e6 + 0.5);
    sys_frame();
    hunt->update(dt);
    for (owner_ptr_t<animal_target_u> &t : targets)
        if (t) t->update(dt);
    // The camera follows once hunt and targets have moved, so everything drawn below is seen from
    // this frame's view.
    hunt->update_camera_and_lights();
    hunt->draw();
    for (owner_ptr_t<animal_target_u> &t : targets)
        if (t) t->draw();
}

void animal_target_fixture_t::look_at(const vec3_t &eye, const vec3_t &at) {
    quat_t facing;
    // The two points must differ, or there is no direction to normalize; the same holds for shoot.
    facing.set_cartes(normalized(at - eye));
    hunter->position = eye;
    hunter->rotation = facing;
    hunter->frustum = frustum_t(60.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
    hunter->frustum.update(eye, facing);
    hunter->has_frustum = true;
}

hit_receiver_t *animal_target_fixture_t::shoot(const vec3_t &from, const vec3_t &to) {
    placement_t shot;
    shot.position = from;
    shot.rotation.set_cartes(normalized(to - from));
    vec3_t hit_point;
    return hunt->get_targets().shoot(hit_point, nullptr, shot, to);
}

animal_model_desc_u *animal_target_fixture_t::variant(const char *name, const std::string &lines,
                                                      const std::string &units) {
    // The caller's lines land inside the description's braces and its units after them, still
    // within the file's outer braces. Both go in as they stand, so they must bring their own line
    // ends.
    const std::string text = std::string("RozErere\n{\nanimal_model_desc : ") + name +
                             "\n{\n"
                             "filename: \"/model/animal/whitetail/animal.zba\"\n"
                             "gender: GENDER_male\n"
                             "shadow_dimensions: (0.5, 1.1)\n" +
                             lines + "}\n" + units + "}\n";
    if (!load_text(text)) {
        ADD_FAILURE() << name << ": " << ::testing::PrintToString(log.texts(message_t::ERROR));
        return nullptr;
    }
    return desc(name);
}

}  // namespace quarn::test

namespace quarn::test {

hit_receiver_t *animal_target_fixture_t::shoot_local(const animal_target_u *target, const vec3_t &from,
                                                     const vec3_t &to) {
    const placement_t at = target->get_placement();
    // Built from the placement at the time of the call, so the same local points hit the same spot
    // of the body wherever the target has walked. The target must have a model.
    const placement_scale_t place(at.position, target->get_model()->get_scale(), at.rotation);
    return shoot(place.from_local_space(from), place.from_local_space(to));
}

float animal_target_fixture_t::travelled(const animal_target_u *target) {
    const trail_follower_u *follower = target->get_follower();
    const trail_u *trail = follower->get_trail();
    // Starts with the distance into the current segment and adds the full length of each one
    // before it: 1.5 into segment 2, after segments of 4 and 3, gives 8.5.
    float sum = follower->get_distance();
    for (uint32_t i = 0; i < follower->get_segment(); ++i) sum += trail->get_segment(i).length();
    return sum;
}

trail_u *animal_target_fixture_t::make_trail(const std::string &name, const std::vector<vec3_t> &nodes,
                                             const std::vector<int32_t> &gaits) {
    owner_ptr_t<trail_u> trail(trail_u::create());
    EXPECT_TRUE(trail->set_name(name.c_str())) << name;
    // The four arrays run in parallel, one entry per node, and must be filled before prepare.
    // Three nodes with one gait leave the last two walking; gaits beyond the last node are
    // ignored.
    for (size_t i = 0; i < nodes.size(); ++i) {
        trail->m_position.append(nodes[i]);
        trail->m_rotation.append(quat_t());
        trail->m_speed.append(1.0f);
        trail->m_behavior.append(i < gaits.size() ? gaits[i] : int32_t(BEHAVIOR_walk));
    }
    EXPECT_TRUE(trail->prepare());
    trail_u *made = trail.get();
    made_trails.emplace_back(std::move(trail));
    return made;
}

}  // namespace quarn::test
