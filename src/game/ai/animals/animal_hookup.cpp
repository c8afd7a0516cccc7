/*
 * Describes animals as loadable units and turns the names in those descriptions into indices the
 * game can use directly. After loading or cloning, a description opens its behaviour file, binds
 * the behaviours that every animal must have, and looks up its parts and antler bones in the
 * model; if the required behaviours or the antler data are missing, the load fails. Antlers are
 * drawn from separate copies, each with its own model object and render packets. The runtime unit
 * owned by a description holds its sounds: one-shots, and a fixed set of slots for looping run
 * sounds that callers take and must give back.
 */
#include "game/ai/animals/animal_hookup.h"

#include <cstring>

#include "game/ai/antlers/antler_units.h"
#include "game/ai/zba/zba_bind.h"
#include "game/ai/zba/zba_inst.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/visuals/models/model_desc.h"
#include "game/visuals/models/model_geom.h"
#include "game/visuals/models/model_lib.h"
#include "game/voiceover/voiceover.h"
#include "game/one_shot_sound.h"
#include "kernel/sound/sound.h"
#include "kernel/sound/sound_unit.h"
#include "kernel/sys.h"
#include "outside/qrnshared/material.h"
#include "qrncore/collections/arrays/array_check.h"
#include "qrncore/math/matrix.h"
#include "qrncore/math/matrix_table.h"
#include "qrncore/strings/name_token.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// The position in this table is the behaviour's code: walk is 0 and hit is 7. Callers pass these
// codes around, so reordering the names changes their meaning, and each entry needs a name because
// the search below compares them all without a null check.
constexpr const char *required_names[ANIMAL_REQUIRED_BEHAVIORS] = {
    "walk", "gallop", "gallop_leap", "attack_hunter", "headshot", "heartshot", "lungshot", "hit",
};

constexpr unit_enum_symbol_t gender_by_value[] = {
    {animal_model_desc_u::GENDER_MALE, "GENDER_male"},
    {animal_model_desc_u::GENDER_FEMALE, "GENDER_female"},
    {animal_model_desc_u::GENDER_YOUNG, "GENDER_young"},
};
// Holds the same three symbols as the table above, but in alphabetical order. A new gender belongs
// in both tables, and the count in gender_domain must grow with them.
constexpr unit_enum_symbol_t gender_by_name[] = {
    {animal_model_desc_u::GENDER_FEMALE, "GENDER_female"},
    {animal_model_desc_u::GENDER_MALE, "GENDER_male"},
    {animal_model_desc_u::GENDER_YOUNG, "GENDER_young"},
};
constexpr unit_attr_t<UNIT_ATTR_ENUM> gender_domain{{0, 3, gender_by_value, gender_by_name}};
constexpr unit_enum_symbol_t type_by_value[] = {
    {animal_model_desc_u::TYPE_HARMLESS, "TYPE_harmless"},
    {animal_model_desc_u::TYPE_DANGEROUS, "TYPE_dangerous"},
    {animal_model_desc_u::TYPE_AMBIENT, "TYPE_ambient"},
};
// Also alphabetical, so ambient comes first here and last in the table by value. Both tables and
// the count in type_domain have to change together.
constexpr unit_enum_symbol_t type_by_name[] = {
    {animal_model_desc_u::TYPE_AMBIENT, "TYPE_ambient"},
    {animal_model_desc_u::TYPE_DANGEROUS, "TYPE_dangerous"},
    {animal_model_desc_u::TYPE_HARMLESS, "TYPE_harmless"},
};
constexpr unit_attr_t<UNIT_ATTR_ENUM> type_domain{{0, 3, type_by_value, type_by_name}};

constexpr unit_attr_t<UNIT_ATTR_RESOURCE> model_desc_domain{{&model_desc_u::unit_descriptor, 0, nullptr}};
// Shared by the HUD icon of a part and the shadow material of an animal.
constexpr unit_attr_t<UNIT_ATTR_RESOURCE> material_domain{{&material_u::unit_descriptor, 0, nullptr}};
constexpr unit_attr_t<UNIT_ATTR_REF> voice_domain{{&voiceover_table_u::unit_descriptor, 0}};
constexpr unit_attr_t<UNIT_ATTR_REF_ARRAY> parts_domain{{&animal_part_u::unit_descriptor, 1}};
constexpr unit_attr_t<UNIT_ATTR_REF_ARRAY> antlers_domain{{&animal_antler_u::unit_descriptor, 1}};
constexpr unit_attr_t<UNIT_ATTR_OWNER> runtime_domain{{&animal_runtime_u::unit_descriptor, 0}};

// Sound set-ups: one-shots are positional in the hunt's tag, run sounds loop.
constexpr uint32_t ONESHOT_FLAGS = 1;
constexpr uint32_t RUN_SOUND_FLAGS = 3;
constexpr int32_t SOUND_TAG = 10;
constexpr float ONESHOT_VOLUME = 0.8f;

// A token as text for the model and behaviour lookups; the empty token is "default".
mstring_dyn_t token_text(uint64_t token) {
    // A zero token, a token without known text and one whose text is empty all end as "default",
    // so the result can go straight into a lookup or an error message.
    mstring_dyn_t text;
    if (token == 0 || !token_to_string(text, token) || text.is_empty()) text = "default";
    return text;
}

}  // namespace

QRN_UNIT_DEFINE(animal_runtime_u, "animal_runtime", QRN_ATTR(drop_sound, UNIT_ATTR_STRING, "drop_sound"),
                QRN_ATTR(run_sound, UNIT_ATTR_STRING, "run_sound"),
                QRN_ATTR(animal_sound, UNIT_ATTR_STRING, "animal_sound"));
QRN_UNIT_DEFINE(animal_antler_u, "animal_antler",
                QRN_ATTR(model_desc, UNIT_ATTR_RESOURCE, "model_desc", &model_desc_domain),
                QRN_ATTR(model_look, UNIT_ATTR_TOKEN, "model_look"),
                QRN_ATTR(model_variant, UNIT_ATTR_TOKEN, "model_variant"),
                QRN_ATTR(score_reward, UNIT_ATTR_UINT32_PLAIN, "score_reward"),
                QRN_ATTR(monster_trophy, UNIT_ATTR_BOOL, "monster_trophy"));
QRN_UNIT_DEFINE(animal_part_u, "animal_part", QRN_ATTR(part_name, UNIT_ATTR_STRING, "part_name"),
                QRN_ATTR(bone_name, UNIT_ATTR_STRING, "bone_name"),
                QRN_ATTR(behavior_name, UNIT_ATTR_STRING, "behavior_name"),
                QRN_ATTR(voice_table, UNIT_ATTR_REF, "voice_table", &voice_domain),
                QRN_ATTR(hud_icon, UNIT_ATTR_RESOURCE, "hud_icon", &material_domain),
                QRN_ATTR(fever_reward, UNIT_ATTR_UINT32_PLAIN, "fever_reward"),
                QRN_ATTR(score_reward, UNIT_ATTR_UINT32_PLAIN, "score_reward"),
                QRN_ATTR(immune, UNIT_ATTR_BOOL, "immune"));
// Attributes that refer to other units or to enum symbols are given one of the domains above,
// which carries the class descriptor or the symbol tables. The results of resolve are not
// attributes; they are worked out again from the names.
QRN_UNIT_DEFINE(animal_model_desc_u, "animal_model_desc",
                QRN_ATTR(spawn_voiceover, UNIT_ATTR_STRING, "spawn_voiceover"),
                QRN_ATTR(filename, UNIT_ATTR_STRING, "filename"), QRN_ATTR(look, UNIT_ATTR_TOKEN, "look"),
                QRN_ATTR(variant, UNIT_ATTR_TOKEN, "variant"), QRN_ATTR(scale, UNIT_ATTR_FLOAT, "scale"),
                QRN_ATTR(animation_speed, UNIT_ATTR_FLOAT, "animation_speed"),
                QRN_ATTR(hit_points, UNIT_ATTR_UINT32_PLAIN, "hit_points"),
                QRN_ATTR(ragdoll_lod_filename, UNIT_ATTR_STRING_ARRAY, "ragdoll_lod_filename"),
                QRN_ATTR(gender, UNIT_ATTR_ENUM, "gender", &gender_domain),
                QRN_ATTR(type, UNIT_ATTR_ENUM, "type", &type_domain),
                QRN_ATTR(ground_based, UNIT_ATTR_BOOL, "ground_based"),
                QRN_ATTR(shadow_dimensions, UNIT_ATTR_VEC2, "shadow_dimensions"),
                QRN_ATTR(shadow_material, UNIT_ATTR_RESOURCE, "shadow_material", &material_domain),
                QRN_ATTR(parts, UNIT_ATTR_REF_ARRAY, "parts", &parts_domain),
                QRN_ATTR(has_antlers, UNIT_ATTR_BOOL, "has_antlers"),
                QRN_ATTR(antler_bone_names, UNIT_ATTR_STRING_ARRAY, "antler_bone_names"),
                QRN_ATTR(antlers, UNIT_ATTR_REF_ARRAY, "antlers", &antlers_domain),
                QRN_ATTR(score_reward, UNIT_ATTR_UINT32_PLAIN, "score_reward"),
                QRN_ATTR(runtime, UNIT_ATTR_OWNER, "runtime", &runtime_domain));

// The counterpart of animal_required_behavior_code; a code outside the table gives null.
const char *animal_required_behavior_name(uint32_t code) {
    return code < ANIMAL_REQUIRED_BEHAVIORS ? required_names[code] : nullptr;
}

// The match is exact, case included: "headshot" gives 4, while "Headshot", an empty name and null
// give -1.
int32_t animal_required_behavior_code(const char *name) {
    if (!name) return -1;
    for (uint32_t i = 0; i < ANIMAL_REQUIRED_BEHAVIORS; ++i)
        if (strcmp(required_names[i], name) == 0) return int32_t(i);
    return -1;
}

// ---- animal_runtime_u ----

bool animal_runtime_u::_call_post_load() {
    if (!unit_t::_call_post_load()) return false;
    // A freshly loaded runtime starts with all run sound slots free.
    for (owner_ptr_t<unit_base_t> &slot : m_run_sounds) slot.reset();
    return true;
}

void animal_runtime_u::on_destroy() {
    // Going through the release method rather than just clearing the slots also withdraws the play
    // request of a sound that is still running.
    for (uint32_t i = 0; i < RUN_SOUND_SLOTS; ++i) release_run_sound_slot(int32_t(i));
}

// Returns true only if a sound was really made. An unknown kind leaves the name null and ends the
// same way as an empty name.
bool animal_runtime_u::play_oneshot(uint32_t kind, const vec3_t &position) {
    const char *name = nullptr;
    if (kind == SOUND_DROP) {
        name = drop_sound.c_str();
    } else if (kind == SOUND_ANIMAL) {
        const double now = sys_get_time();
        // The pause belongs to this runtime, so all animals that share it also share the pause. A
        // refused call does not move the time, so frequent calls cannot put the next sound off
        // forever.
        if (now - m_last_animal_sound < ANIMAL_SOUND_PAUSE) return false;
        // The time is noted before the name is checked and the sound made, so a call that ends up
        // silent starts the pause as well.
        m_last_animal_sound = now;
        name = animal_sound.c_str();
    }
    if (!name || !*name) return false;
    base_ctrl_u *ctrl = get_current_ctrl();
    // Null when the kernel could not make it: skipped.
    return play_one_shot_sound(name, {.flags = ONESHOT_FLAGS,
                                      .tag = SOUND_TAG,
                                      .volume = ONESHOT_VOLUME,
                                      .rate = ctrl ? ctrl->get_sound_time_scale(1.0f) : 1.0f,
                                      .position = position}) != nullptr;
}

// Creates a looping sound in the first free slot and returns the slot's index, which the caller
// keeps for get_run_sound and must hand to release_run_sound_slot. The result is -1 when no run
// sound is named, when creation fails or when every slot is taken.
int32_t animal_runtime_u::take_run_sound_slot() {
    if (run_sound.is_empty()) return -1;
    for (uint32_t i = 0; i < RUN_SOUND_SLOTS; ++i) {
        // A slot counts as taken until it is released, even if its sound is no longer alive.
        if (m_run_sounds[i]) continue;
        sound_u *sound = _snd_create(run_sound.c_str(), RUN_SOUND_FLAGS, SOUND_TAG);
        if (!sound) return -1;
        m_run_sounds[i].reset(sound);
        return int32_t(i);
    }
    return -1;
}

void animal_runtime_u::release_run_sound_slot(int32_t index) {
    // The -1 of a failed take and a slot that is already empty are accepted, so a caller can
    // release without checking first.
    if (index < 0 || index >= int32_t(RUN_SOUND_SLOTS) || !m_run_sounds[index]) return;
    // The request is withdrawn while the sound can still be reached through its slot. A sound that
    // is no longer alive is left alone, but its slot is freed all the same.
    if (sound_u *sound = get_run_sound(index)) sound->set_flag(sound_u::PLAY_REQUESTED, false);
    m_run_sounds[index].reset();
}

sound_u *animal_runtime_u::get_run_sound(int32_t index) const {
    if (index < 0 || index >= int32_t(RUN_SOUND_SLOTS)) return nullptr;
    unit_base_t *unit = m_run_sounds[index].get();
    // The cast holds because take_run_sound_slot is the only place that fills the slots, and it
    // puts in nothing but sounds. The life check comes first, so callers must be ready for null
    // even with a valid index.
    return unit && unit->is_alive() ? static_cast<sound_u *>(unit) : nullptr;
}

// ---- animal_antler_u ----

void animal_antler_u::on_destroy() {
    // The model object goes first because build_model gave it pointers to the packets that are
    // released after it.
    m_object.reset();
    m_packets.clear();
    m_tint_packet.reset();
    m_model_packet.reset();
}

bool animal_antler_u::_call_post_load() {
    if (!unit_t::_call_post_load()) return false;
    // build_model needs this description to make anything, so an antler without one is refused at
    // load.
    if (!model_desc.value) {
        error("Failed to load model_desc");
        return false;
    }
    return true;
}

// Makes the drawable half of an antler: its packets, its model object and the variants for near
// and far. On failure the object and the packet list are emptied again, so a set m_object also
// means that both packets exist; draw_at relies on this.
bool animal_antler_u::build_model() {
    // The tied description is loaded while the model is made (the model then holds
    // what it uses).
    model_desc_u *desc = unit_cast<model_desc_u>(model_desc.value);
    // Remembers whether the resource was really acquired, so that it is given back once, on
    // success and on failure alike, and not when the acquire failed.
    const bool held = desc && model_res_acquire(desc);
    m_model_packet = fw4pp_model_u::create(get_system());
    m_tint_packet = fw4pp_light_modulator_u::create(get_system());
    const mstring_dyn_t look_text = token_text(model_look);
    const mstring_dyn_t variant_text = token_text(model_variant);
    if (held && m_model_packet && m_tint_packet) {
        antler_fill_packets(m_packets, m_model_packet.get(), m_tint_packet.get());
        model_packets_for_all_t all(&m_packets);
        // An empty look or variant is the model's first (antler models may name none).
        const int32_t l = model_look ? desc->find_look(look_text.c_str()) : 0;
        // A token that is set but not found gives a negative index, and then no object is made.
        // Only an empty token falls back to index 0; the "default" text made for it serves the
        // error message alone.
        const int32_t v = model_variant ? desc->find_variant(variant_text.c_str()) : 0;
        if (l >= 0 && v >= 0) m_object = desc->create_object(uint32_t(l), uint32_t(v), &all);
        const int32_t far = desc->find_variant("far");
        m_near_variant = v;
        // With variant 0 chosen and "far" at 2, show_far can switch between the two. If the chosen
        // variant is itself "far", or the model has none, -1 turns the switching off.
        m_far_variant = far != v ? far : -1;
    }
    if (held) model_res_give_back(desc);
    if (!m_object || !m_object->is_loaded()) {
        error("Failed to create model look (%s) variant (%s)", look_text.c_str(), variant_text.c_str());
        m_object.reset();
        m_packets.clear();
        return false;
    }
    m_object->set_packets(&m_packets, m_model_packet.get());
    // draw_at sets a whole matrix on each call, so the object is told to take its place from that.
    m_object->set_placement_mode(MODEL_PLACE_BY_MATRIX);
    return true;
}

// The antler in the description serves as a pattern and stays without a model; each caller gets a
// clone with its own object and packets, so several animals can draw the same antlers with
// different matrices and tints. The result is empty if cloning or building fails.
owner_ptr_ret_t<animal_antler_u> animal_antler_u::create_model_instance() const {
    owner_ptr_t<unit_base_t> copy(const_cast<animal_antler_u *>(this)->clone());
    animal_antler_u *antler = unit_cast<animal_antler_u>(copy.get());
    if (!antler || !antler->build_model()) return {};  // the copy goes with its owner
    // The general owner must let go before the typed one takes the same unit, otherwise both would
    // release it.
    copy.release().take();
    return owner_ptr_ret_t<animal_antler_u>(antler);
}

// An antler without a model, such as the pattern inside a description, draws nothing.
void animal_antler_u::draw_at(const mat4_t &matrix, float tint) {
    if (!m_object) return;
    m_model_packet->matrix = matrix;
    // A matrix that cannot be inverted, for instance one with a zero scale, gets the identity as
    // its inverse so that no leftover from an earlier draw is used.
    if (!fptr_matrix_get_inverse(&m_model_packet->matrix_inv, &matrix)) m_model_packet->matrix_inv = mat4_t::identity();
    m_tint_packet->modulator = {tint, tint, tint, 1.0f};
    m_object->set_draw_matrix(matrix);
    m_object->draw();
}

void animal_antler_u::show_far(bool far) {
    // Calls that ask for the present state end here, so this can be called each frame without
    // setting the variant again.
    if (!m_object || m_far_variant < 0 || far == m_far) return;
    // The state is noted only after the change succeeded, so a failed switch is tried again on the
    // next call.
    if (m_object->set_variant(uint32_t(far ? m_far_variant : m_near_variant))) m_far = far;
}

// Hangs the antler on a bone of the animal's model. A bone that resolve did not find is stored as
// -1 and ends in the early return, so such an antler is left out without an error.
void animal_antler_u::draw_at_bone(model_object_u *model, int32_t bone, const mat4_t &model_matrix, float tint) {
    mat4_t bone_matrix;
    if (!model || bone < 0 || uint32_t(bone) >= model->get_bone_count() ||
        !model->get_bone_matrix(uint32_t(bone), &bone_matrix))
        return;
    mat4_t world;
    // The order matters: the bone's matrix is applied first and the model's after it, so the
    // antler follows both the pose and the body's place in the world.
    mult_matrix_matrix(&world, bone_matrix, model_matrix);
    draw_at(world, tint);
}

// ---- animal_part_u ----

voiceover_table_u *animal_part_u::get_voice_table() const { return unit_cast<voiceover_table_u>(voice_table.get()); }

// The resolved piece, bone and behaviour are not among the declared attributes, so they are handed
// to the copy here. A target of another class fails the clone.
bool animal_part_u::_clone_finish(unit_base_t *target) {
    animal_part_u *copy = unit_cast<animal_part_u>(target);
    if (!copy) return false;
    copy->set_resolved(m_piece, m_bone, m_behavior);
    return true;
}

// ---- animal_model_desc_u ----

void animal_model_desc_u::on_construct() { runtime = animal_runtime_u::create(get_system()); }

void animal_model_desc_u::on_destroy() {
    // The behaviour instance is released first, then the indices that were looked up in it and in
    // its model.
    m_zba.release();
    m_behaviors.clear();
    m_antler_bones.clear();
}

// Each call makes a separate instance, so a live animal can have its own with a listener while the
// description keeps one without. An empty filename is not tried at all and reports the same error
// as a failed load; the caller gets an empty pointer.
c_item_ptr_t animal_model_desc_u::create_zba_inst(zba_listener_t *listener) const {
    const mstring_dyn_t look_text = token_text(look);
    const mstring_dyn_t variant_text = token_text(variant);
    c_item_ptr_t item;
    if (!filename.is_empty())
        item = zba_inst_create(filename.c_str(), look_text.c_str(), variant_text.c_str(), listener, ZBA_CHANNELS);
    if (!item) error("Failed to load zba '%s'", filename.c_str());
    return item;
}

// The code is a position in required_names, so 5 asks for the heartshot behaviour. The table is
// filled by resolve, and before that every code counts as out of range.
int32_t animal_model_desc_u::get_behavior_index(uint32_t code) const {
    if (code >= m_behaviors.get_count()) array_index_check_failed(__LINE__);
    return m_behaviors[code];
}

// For behaviours outside the required set: this searches by name in the description's own
// instance, and gives -1 when the instance or the name is missing.
int32_t animal_model_desc_u::find_behavior(const char *name) const {
    zba_inst_t *inst = get_zba();
    if (!inst || !name) return -1;
    return inst->get_info().find_behavior(name);
}

// A list whose entries are all empty strings counts as no ragdoll, so the length of the array
// alone does not answer this.
bool animal_model_desc_u::has_ragdoll() const {
    for (const mstring_dyn_t &name : ragdoll_lod_filename)
        if (!name.is_empty()) return true;
    return false;
}

animal_part_u *animal_model_desc_u::get_part(uint32_t index) const {
    // Null comes back for an index past the end and also for a link that is not an animal part, so
    // loops over the count still have to check each entry.
    return index < parts.get_count() ? unit_cast<animal_part_u>(parts[index].get()) : nullptr;
}

animal_antler_u *animal_model_desc_u::get_antler(uint32_t index) const {
    return index < antlers.get_count() ? unit_cast<animal_antler_u>(antlers[index].get()) : nullptr;
}

animal_runtime_u *animal_model_desc_u::get_runtime() const { return unit_cast<animal_runtime_u>(runtime.get()); }

// Stays null until resolve has made the instance, and is null again after on_destroy.
zba_inst_t *animal_model_desc_u::get_zba() const { return m_zba ? zba_inst_t::of(m_zba.get()) : nullptr; }

bool animal_model_desc_u::_call_post_load() {
    if (!unit_t::_call_post_load()) return false;
    return resolve();
}

bool animal_model_desc_u::_clone_finish(unit_base_t *target) {
    animal_model_desc_u *copy = unit_cast<animal_model_desc_u>(target);
    // The clone resolves its names itself and so gets its own behaviour instance instead of
    // sharing this one's; if that fails, the clone fails.
    return copy && copy->resolve();
}

// Turns the names of the description into indices. The behaviour instance has to come first,
// because the model used for the part and bone lookups is taken from it.
bool animal_model_desc_u::resolve() {
    // This instance serves lookups, so nobody listens to its notices.
    m_zba = create_zba_inst(nullptr);
    zba_name_request_t requests[ANIMAL_REQUIRED_BEHAVIORS];
    // Each name is requested under its table position, which is the code get_behavior_index is
    // later asked for.
    for (uint32_t i = 0; i < ANIMAL_REQUIRED_BEHAVIORS; ++i) requests[i] = {required_names[i], i};
    if (!m_zba || !zba_bind_behavior_names(m_behaviors, m_zba.get(), requests, ANIMAL_REQUIRED_BEHAVIORS)) {
        error("%s: Missing required behaviors", filename.c_str());
        return false;
    }
    zba_inst_t *inst = get_zba();
    model_object_u *model = inst ? inst->get_model() : nullptr;
    model_geom_u *geom = model ? model->get_geom() : nullptr;
    for (uint32_t i = 0; i < parts.get_count(); ++i) {
        animal_part_u *part = get_part(i);
        if (!part) continue;
        // A missing piece, bone or behaviour is stored as -1 and does not stop the load, unlike a
        // missing required behaviour. A part without a behaviour name ends up with -1 in the same
        // way.
        const int32_t piece = geom ? geom->find_part(part->part_name.c_str()) : -1;
        const int32_t bone = model ? model->find_bone_by_name(part->bone_name.c_str()) : -1;
        part->set_resolved(piece, bone, animal_required_behavior_code(part->behavior_name.c_str()));
    }
    if (has_antlers) {
        // At least two bone names are needed, and only their number is checked: a name that the
        // model does not know still passes and becomes -1 below.
        if (antler_bone_names.get_count() < 2) {
            error("No antler_bone_names found");
            return false;
        }
        if (antlers.get_count() == 0) {
            error("No linked animal_antler objects found");
            return false;
        }
    }
    // The list is emptied first so that resolving again does not append a second set. Bones that
    // are not found stay in as -1, which keeps each index in step with antler_bone_names: if the
    // first of two names is unknown, the second is still at index 1.
    m_antler_bones.clear();
    for (const mstring_dyn_t &name : antler_bone_names)
        m_antler_bones.append(model ? model->find_bone_by_name(name.c_str()) : -1);
    return true;
}

}  // namespace quarn
