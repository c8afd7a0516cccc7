// The live animal's body: construction and set-up (docs/animal-ai.md, "Live animals").
// The per-frame work is in animal_body.cpp.
#include "game/ai/animals/animal_base.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "game/ai/mind/ai_world.h"
#include "game/ai/animals/species.h"
#include "game/ai/animals/species_interaction.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/visuals/effects/bits.h"
#include "game/visuals/effects/particle_set.h"
#include "game/visuals/effects/projected_decal.h"
#include "game/visuals/models/model_geom.h"
#include "game/visuals/models/model_object.h"
#include "game/visuals/shaders/fw_packets.h"
#include "kernel/console/cvars.h"
#include "kernel/sound/sound.h"
#include "outside/qrnshared/cvar.h"
#include "outside/qrnshared/def_obj.h"
#include "outside/qrnshared/def_pool.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_load_tree.h"
#include "qrncore/units/unit_system.h"

namespace quarn {

// Builds the body of a live animal from its definition blocks and takes it down again. The set-up
// reads and checks the entry, gender and species first, then runs the helpers for sounds, trails,
// model, particles and parts, which rely on the scale, position and gender index settled before
// them. The model comes before the parts, since the parts are looked up in its geometry. The
// helpers carry on when a resource is missing, leaving an empty pointer or an index of -1 that the
// accessors report as none. Both tables are read by position, so their order must match the sound
// enum and the part arrays.
const char *const animal_base_t::SOUND_KEYS[SOUND_COUNT] = {
    "s_dirt1",  "s_dirt2",  "s_grass1", "s_grass2", "s_lvs1",   "s_lvs2",    "s_snow1",
    "s_snow2",  "s_water1", "s_water2", "s_drop1",  "s_drop2",  "s_specific"};

// Row name, hit-zone text, required, then impact absorption, travel absorption,
// impact damage, travel damage, vital, instant.
const animal_part_row_t animal_base_t::PART_TABLE[PART_ROWS] = {
    {"male", "@@az_nothit@@", true, {50, 650, 5, 20, false, false}},
    {"female", "@@az_nothit@@", false, {50, 650, 5, 20, false, false}},
    {"young", "@@az_nothit@@", false, {50, 650, 5, 20, false, false}},
    {"ptail", "@@az_nothit@@", false, {50, 650, 5, 20, false, false}},
    {"pc_lungs", "@@az_lungs@@", true, {200, 100, 30, 15, true, false}},
    {"pc_bowls", "@@az_nothit@@", true, {100, 600, 20, 15, false, false}},
    {"pc_lf_leg", "@@az_nothit@@", true, {200, 200, 5, 10, false, false}},
    {"pc_rf_leg", "@@az_nothit@@", true, {200, 200, 5, 10, false, false}},
    {"pc_lr_leg", "@@az_nothit@@", true, {800, 1200, 5, 10, false, false}},
    {"pc_rr_leg", "@@az_nothit@@", true, {800, 1200, 5, 10, false, false}},
    {"pc_butt", "@@az_nothit@@", false, {2000, 1000, 5, 20, false, false}},
    {"pc_head", "@@az_head@@", true, {300, 400, 40, 40, true, true}},
    {"pc_heart", "@@az_heart@@", true, {300, 1400, 60, 100, true, true}},
    {"pc_spine", "@@az_spine@@", true, {400, 1500, 90, 100, true, true}},
    {"pc_brain", "@@az_head@@", true, {300, 2000, 90, 100, true, true}},
};

namespace {

// Sound sources: volume, minimum and maximum distance; the call carries farther.
constexpr float SOUND_VOLUME = 0.8f;
constexpr float SOUND_MIN_DISTANCE = 5.0f;
constexpr float SOUND_MAX_DISTANCE = 120.0f;
constexpr float CALL_MAX_DISTANCE = 320.0f;
// Positional sounds of the game's own tag.
constexpr uint32_t SOUND_FLAGS = sound_u::POSITIONAL;
constexpr int32_t SOUND_TAG = 10;
// Body proportions: the probes 0.4 of the box's depth before and behind the centre;
// a step up of 0.566 of its height.
constexpr float PROBE_SHARE = 0.4f;
constexpr float STEP_SHARE = 0.566f;

// The real of key, or fallback.
float real_or(const def_obj_t &block, const char *key, float fallback) {
    // The fallback is returned explicitly on failure, so the result does not depend on what a
    // failed read left in v.
    float v = fallback;
    return block.get_real(key, v) ? v : fallback;
}

}  // namespace

// The extreme floats mean that no ground has been read yet; 0 would not do, because it is a
// possible ground height.
animal_base_t::animal_base_t()
    : m_probe_position{FLT_MAX, FLT_MAX, FLT_MAX},
      m_ground_height(-FLT_MAX),
      m_top_height(-FLT_MAX),
      m_height_above_ground(-FLT_MAX) {
    // The part array has no initial value in the class, so it is filled here; get_part_index then
    // answers -1 for a row until the set-up has found its part.
    for (int32_t &p : m_parts) p = -1;
    for (uint32_t i = 0; i < PART_ROWS; ++i) m_hit[i] = PART_TABLE[i].factors;
    // The packets the model is drawn with; the particle sets come with the set-up.
    if (unit_system_t *system = unit_system_t::get_default()) {
        // Without a unit system both packets stay null, and setup_model puts those null pointers
        // in the packet slots.
        m_model_packet = fw4pp_model_u::create(system);
        m_tint_packet = fw4pp_light_modulator_u::create(system);
    }
}

// The order matters: the instance was given a plain pointer to this animal, so the listener is
// cleared before the reference is dropped, in case another holder keeps the instance alive. The
// packet array is emptied before the two packets it was given are destroyed.
animal_base_t::~animal_base_t() {
    // The instance reports to this animal: it goes first.
    if (zba_inst_t *inst = get_zba()) inst->set_listener(nullptr);
    m_instance.release();
    for (owner_ptr_t<unit_base_t> &s : m_sounds) s.reset();
    m_breath.reset();
    m_step_sand.reset();
    m_step_dirt.reset();
    m_shadow.reset();
    // This is a bare counted pointer, not a smart one, so its reference has to be given back by
    // hand.
    if (m_shadow_material) m_shadow_material->release_ref();
    m_packets.clear();
    m_tint_packet.reset();
    m_model_packet.reset();
}

void animal_base_t::set_name(const char *name) { m_name.copy(name ? name : "unnamed"); }

// Null until setup_model has created the instance, and afterwards if that failed; callers have to
// test for it.
model_object_u *animal_base_t::get_model() const {
    zba_inst_t *inst = get_zba();
    return inst ? inst->get_model() : nullptr;
}

bool animal_base_t::get_posed_bounds(posed_bounds_t &out) const {
    out.clear();
    model_object_u *model = get_model();
    aabox_t box;
    if (!model || !model->get_posed_box(box)) return false;
    out.add(box, body_placement().compute_matrix());
    return true;
}

// The downcast holds because setup_sounds puts only sound_u objects in these slots. A slot whose
// unit is no longer alive counts as empty.
sound_u *animal_base_t::get_sound(uint32_t slot) const {
    if (slot >= SOUND_COUNT) return nullptr;
    unit_base_t *unit = m_sounds[slot].get();
    return unit && unit->is_alive() ? static_cast<sound_u *>(unit) : nullptr;
}

float animal_base_t::get_species_relation(int32_t species_index) const {
    return species_interaction_of(m_interaction, species_index);
}

// The return value is the body's position, not the head's. The fallback point, used without a
// model or a head bone, is built from m_radius, which already includes the scale.
vec3_t animal_base_t::get_head_offset(vec3_t *head) const {
    vec3_t at;
    if (m_head_bone >= 0 && bone_world_position(m_head_bone, &at)) {
        if (head) *head = at;
    } else if (head) {
        *head = fallback_head_point(m_position, m_rotation, m_radius);
    }
    return m_position;
}

bool animal_base_t::bone_world_position(int32_t bone, vec3_t *out) const {
    model_object_u *model = get_model();
    mat4_t m;
    if (!model || bone < 0 || uint32_t(bone) >= model->get_bone_count() || !model->get_bone_matrix(uint32_t(bone), &m))
        return false;
    *out = body_placement().from_local_space(vec3_t{m.m[3], m.m[7], m.m[11]});
    return true;
}

// The set starts hidden at the current position, so the position must be read before this is
// called. Null comes back when the file does not load; otherwise the caller owns the set.
owner_ptr_ret_t<particle_set_u> animal_base_t::load_particles(const char *path) {
    owner_ptr_ret_t<particle_set_u> set = load_unit_tree<particle_set_u>(path);
    if (!set) return set;
    set->attach_to(nullptr, placement_t(m_position, quat_t()), true);
    if (base_ctrl_u *ctrl = get_current_ctrl())
        set->set_parameter_packets(ctrl->get_packet_set(scene_root_t::SHARED_PACKET_SET));
    set->set_visible(false);
    return set;
}

// Each refusal comes before the helpers run, so a refused animal has made no sounds, instance or
// particles. Fields read up to that point, such as position and scale, keep their new values.
bool animal_base_t::setup(const ai_animal_setup_t &setup) {
    m_world = setup.world;
    // Must precede setup_trails, which draws a random number; without a world the body's own
    // generator serves.
    if (m_world) m_random = &m_world->get_random();
    const def_obj_t *entry = setup.entry;
    const def_obj_t *gender = setup.gender;
    if (!entry || !gender) return false;

    // Placement.
    if (!entry->get_point("position", m_position)) return false;
    vec3_t facing{0.0f, 0.0f, -1.0f};
    // A zero or tiny vector cannot be normalized, so the default facing along -z stays. An
    // orientation of (0, 0, 4) becomes (0, 0, 1).
    if (entry->get_point("orientation", facing) && length_squared(facing) > vec_traits_t<float>::EPSILON)
        m_facing = normalized(facing);
    m_rotation.set_cartes(m_facing);
    // Target and current rotation start equal, so the body begins with no turn pending.
    m_target_rotation = m_rotation;
    // The entry's "scale" is the animal's size factor, drawn at that times its gender's
    // "scale"; an entry without one is drawn at its natural size.
    float scale = 1.0f;
    // The product goes into m_scale, which starts at 1: a size of 1.2 drawn at 0.5 per unit gives
    // 0.6. It has to be final before the helpers, which use it for the spoor distance, radius and
    // box.
    if (entry->get_real("scale", scale)) m_scale *= scale * animal_drawn_per_size(*gender, setup.species_name);

    const char *model = gender->get_value("model");
    if (!model || !*model) {
        error("[ai] gamedef pool has no animal model !");
        return false;
    }
    bool dangerous = false;
    gender->get_bool("dangerous", dangerous);
    m_dangerous = dangerous;
    // A missing score or weight is logged and counts as 0; it does not refuse the animal.
    if (!entry->get_real("score", m_score)) {
        error("[ai] cannot get animal (%s) score !", m_name.c_str());
        m_score = 0.0f;
    }
    if (!entry->get_real("weight", m_weight)) {
        error("[ai] cannot get animal (%s) weight !", m_name.c_str());
        m_weight = 0.0f;
    }

    const def_obj_t *kind = setup.species;
    if (!kind) {
        error("[ai] Cannot find species object for %s", setup.species_name ? setup.species_name : "");
        return false;
    }
    m_species_name.copy(setup.species_name ? setup.species_name : "");
    m_score_max = real_or(*kind, "score_max", 1.0f);
    int32_t gender_value = 0;
    gender->get_int("gender", gender_value);
    // The gender picks one of the three hull parts (male, female, young).
    if (gender_value < 1 || gender_value > 3) {
        error("[ai] animal (%s) has an invalid gender (%i): 1 male, 2 female or 3 young", m_name.c_str(),
              gender_value);
        return false;
    }
    // Gender 3 becomes index 2, the "young" row of the part table.
    m_gender_index = gender_value - 1;
    int32_t index = 0;
    kind->get_int("index", index);
    m_species_index = index;
    // A score of 340 with a maximum of 400 gives 0.85. A species without "score_max" divides by 1,
    // and a maximum of 0 gives 0. The ratio is not clamped, so a score above the maximum exceeds
    // 1.
    m_score_ratio = m_score_max != 0.0f ? m_score / m_score_max : 0.0f;
    species_interaction_read(kind->get_value("species_interaction"), m_interaction);

    setup_sounds(setup);
    setup_trails(*kind);
    // A failed model does not end the set-up: setup_parts then finds no geometry and leaves each
    // part at -1.
    setup_model(setup);
    m_step_sand = load_particles(STEP_SAND_PARTICLES);
    m_step_dirt = load_particles(STEP_DIRT_PARTICLES);
    m_particles_enabled = true;
    setup_parts(*kind);
    return true;
}

void animal_base_t::setup_sounds(const ai_animal_setup_t &setup) {
    for (uint32_t i = 0; i < SOUND_COUNT; ++i) {
        const char *key = SOUND_KEYS[i];
        const char *path = setup.gender->get_value(key);
        // Only a missing gender key falls back to the species. An empty gender value does not, so
        // it silences that sound for the gender.
        if (!path && setup.species) path = setup.species->get_value(key);
        if (!path || !*path) {
            message("[ai] no defined sound (%s) for (%s:%s)", key, setup.species_name, setup.gender_name);
            continue;
        }
        // The kernel makes no sound without its unit system: the animal goes on
        // without this one.
        sound_u *sound = snd_create(path, SOUND_FLAGS, SOUND_TAG);
        if (!sound) {
            error("[ai] cannot find sound (%s)", path);
            continue;
        }
        sound->attributes.volume = SOUND_VOLUME;
        sound->attributes.min_distance = SOUND_MIN_DISTANCE;
        sound->attributes.max_distance = i == SOUND_SPECIFIC ? CALL_MAX_DISTANCE : SOUND_MAX_DISTANCE;
        sound->set_flag(sound_u::CHANGED, true);
        // The slot takes ownership. Slots skipped above stay empty, and get_sound returns null for
        // them.
        m_sounds[i].reset(sound);
    }
}

void animal_base_t::setup_trails(const def_obj_t &kind) {
    m_spoor_distance = m_scale * real_or(kind, "spoor_dist", 0.0f);
    // A random share of the distance counts as already walked, so animals set up together need not
    // print in step.
    m_walked = random().rand() * m_spoor_distance;
    base_ctrl_u *ctrl = get_current_ctrl();
    bits_t *bits = ctrl ? ctrl->get_bits() : nullptr;
    const char *trail = kind.get_dvalue("trail_type", "");
    m_footprint_trail = bits ? bits->find_trail(trail) : -1;
    if (m_footprint_trail < 0) {
        message("[ai] cannot get animal trail (%s)", trail);
        m_spoor_distance = NO_FOOTPRINTS;
    }
    // A spoor distance of 0 or less would print for ever in one step: no prints.
    if (!(m_spoor_distance > 0.0f)) m_spoor_distance = NO_FOOTPRINTS;
    // The exact float comparison works because the constant itself was assigned. This drops the
    // start value drawn from the earlier distance.
    if (m_spoor_distance == NO_FOOTPRINTS) m_walked = 0.0f;
    const cvar_t *gore = cvar_get("g_gore");
    // A missing "g_gore" variable counts as gore on.
    m_blood_trail = bits ? bits->find_trail(blood_trail_name(!gore || gore->get_int() != 0)) : -1;
}

// Passes this animal as the instance's listener, which is why the destructor has to detach it.
bool animal_base_t::setup_model(const ai_animal_setup_t &setup) {
    const char *path = setup.gender->get_value("model");
    m_instance = zba_inst_create(path, setup.gender->get_value("look"), setup.gender->get_value("variant"), this,
                                 CHANNELS);
    model_object_u *model = get_model();
    if (!model) {
        error("[ai] couldn't create animal '%s'", path);
        return false;
    }
    if (base_ctrl_u *ctrl = get_current_ctrl())
        if (const r_parameter_array_t *shared = ctrl->get_packet_set(scene_root_t::SHARED_PACKET_SET))
            for (uint32_t slot = 0; slot < r_parameter_array_t::SLOTS; ++slot) m_packets.set(slot, shared->get(slot));
    // These two slots are set after the shared packets are copied; the other way round, the copy
    // would overwrite the animal's own packets.
    m_packets.set(FW_SLOT_MODEL, m_model_packet.get());
    m_packets.set(FW_SLOT_LIGHT_MODULATOR, m_tint_packet.get());
    model_packets_for_all_t all(&m_packets);
    model->apply_materials(&all);
    model->set_packets(&m_packets, m_model_packet.get());
    model->set_placement_mode(MODEL_PLACE_BY_MATRIX);

    // Bones.
    m_root_bone = model->find_bone_by_name("root");
    if (m_root_bone < 0) error("[ai] [%s] cannot find root bone '%s'", path, "root");
    // The breath is loaded only when there is a steam bone to place it at, so m_breath can stay
    // null.
    m_steam_bone = model->find_bone_by_name("steam");
    if (m_steam_bone < 0)
        message("[ai] [%s] cannot find steam bone '%s'", path, "steam");
    else
        m_breath = load_particles(BREATH_PARTICLES);
    m_head_bone = model->find_bone_by_name("head");
    if (m_head_bone < 0) message("[ai] [%s] cannot find head bone '%s'", path, "head");

    // Size.
    const sphere_t sphere = model->get_geom()->get_bounding_sphere(-1);
    // Adding the centre's distance makes the sphere hold around the position under any rotation. A
    // centre 0.6 away with radius 1.1 at scale 2 gives 3.4.
    m_radius = (length(sphere.center) + sphere.radius) * m_scale;
    const aabox_t box = model->get_geom()->get_bounding_box(-1);
    m_box_min = box.min * m_scale;
    m_box_max = box.max * m_scale;
    const float depth = m_box_max.z - m_box_min.z;
    // The distances are signed: a scaled depth of 2 gives 0.8 in front and -0.8 behind.
    m_front_distance = PROBE_SHARE * depth;
    m_back_distance = -PROBE_SHARE * depth;
    m_step_height = STEP_SHARE * (m_box_max.y - m_box_min.y);
    return true;
}

void animal_base_t::setup_parts(const def_obj_t &kind) {
    model_object_u *model = get_model();
    model_geom_u *geom = model ? model->get_geom() : nullptr;
    char key[96];
    for (uint32_t row = 0; row < PART_ROWS; ++row) {
        const animal_part_row_t &r = PART_TABLE[row];
        m_parts[row] = geom ? geom->find_part(r.part) : -1;
        if (m_parts[row] < 0 && r.required && geom) error("[ai] cannot find required animal part (%s)", r.part);
        // The kind scales the row's factors and may replace its flags.
        animal_hit_factors_t &f = m_hit[row];
        // Starting again from the table keeps the multiplications below from piling up on earlier
        // results.
        f = r.factors;
        const struct {
            const char *suffix;
            float *value;
        } factors[] = {{"impact_absorption", &f.impact_absorption},
                       {"travel_absorption", &f.travel_absorption},
                       {"impact_damage", &f.impact_damage},
                       {"travel_damage", &f.travel_damage}};
        for (const auto &x : factors) {
            // The key joins part and factor: "pc_heart_impact_damage" set to 1.5 raises the
            // heart's 60 to 90. An absent key multiplies by 1.
            snprintf(key, sizeof key, "%s_%s", r.part, x.suffix);
            *x.value *= real_or(kind, key, 1.0f);
        }
        snprintf(key, sizeof key, "%s_vital", r.part);
        kind.get_bool(key, f.vital);
        snprintf(key, sizeof key, "%s_instant", r.part);
        kind.get_bool(key, f.instant);
    }
    // Relies on the hull rows being the first three, in gender order. Female and young are not
    // required in the table, so their absence is an error only for an animal of that gender.
    m_hull_part = m_parts[m_gender_index];
    if (m_hull_part < 0 && geom) error("[ai] missing hull part (%s)", PART_TABLE[m_gender_index].part);
}

}  // namespace quarn
