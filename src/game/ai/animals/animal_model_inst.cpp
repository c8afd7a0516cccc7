/*
 * Builds one animal from its description, advances its pose, draws it with antlers and a ground
 * shadow, tests shots against it and hands its pose to a ragdoll. An instance is usable only after
 * build succeeds, because the model is reached through the animation instance made there. animate
 * moves the model-space bounding sphere with the skeleton; draw turns that sphere into the world
 * sphere, which decides visibility and level of detail. The ragdoll is loaded on first use and
 * then kept, and each time it is switched on, the hunt's count for its level goes up and must come
 * down again on switching off or destruction.
 */
#include "game/ai/animals/animal_model_inst.h"

#include "game/ai/antlers/antler_units.h"
#include "game/ai/animals/ragdoll.h"
#include "game/ai/zba/zba_inst.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/scene/scene_view.h"
#include "game/visuals/models/model_geom.h"
#include "game/visuals/physics/physics_body.h"
#include "game/visuals/physics/physics_shape.h"
#include "game/world/particle_emitter.h"
#include "game/world/landscape.h"
#include "game/world/world.h"
#include "kernel/sys.h"
#include "outside/visbase/camera.h"
#include "qrncore/math/matrix.h"
#include "qrncore/numerics/randomizer.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_load_tree.h"

namespace quarn {

namespace {

// The antler set an animal carries is drawn from its seed plus this.
constexpr uint32_t ANTLER_SEED_OFFSET = 222;
constexpr uint32_t SHADOW_COLOUR = 0xFFFFFFFFu;

// Shared by all instances and held as a plain pointer, so the scene has to outlive its use here or
// be replaced by null first. ragdoll_on reads it only when there is no hunt or the hunt has no
// world.
physics_scene_t *fallback_scene = nullptr;


// A parent of 255 marks a bone without a parent, and the first such bone is taken as the root.
// Gives -1 for a null model, a model without geometry or bones, or a skeleton with no such bone,
// so callers must check before indexing.
int32_t root_bone_of(model_object_u *model) {
    model_geom_u *geom = model ? model->get_geom() : nullptr;
    const model_bone_t *bones = geom ? geom->get_bones() : nullptr;
    if (!bones) return -1;
    for (uint32_t b = 0; b < model->get_bone_count(); ++b)
        if (bones[b].parent == 255) return int32_t(b);
    return -1;
}

}  // namespace

QRN_UNIT_DEFINE(animal_model_inst_u, "animal_model_inst");

// Neither packet is checked here; build tests both and fails if one could not be made.
void animal_model_inst_u::on_construct() {
    m_model_packet = fw4pp_model_u::create(get_system());
    m_tint_packet = fw4pp_light_modulator_u::create(get_system());
}

// Tears down in dependency order. The ragdoll was fitted to the model, and the model is reached
// through m_zba, so the ragdoll goes first. The packets given to the model go only after the
// animation instance. This also runs for an instance whose build failed halfway, so members may
// still be empty.
void animal_model_inst_u::on_destroy() {
    // An animal destroyed while its ragdoll is on never passes through set_ragdoll(false), so it
    // is counted out here; otherwise the hunt would go on counting it.
    if (m_ragdoll_active) {
        if (hunt_ctrl_u *hunt = hunt_ctrl_u::current()) hunt->remove_ragdoll(uint32_t(m_ragdoll_level));
        m_ragdoll_active = false;
    }
    if (ragdoll_u *ragdoll = get_ragdoll()) ragdoll->release();
    m_ragdoll.reset();
    m_antlers.clear();
    m_zba.release();
    m_packets.clear();
    m_tint_packet.reset();
    m_model_packet.reset();
    m_desc.reset();
}

// A copy would share the original's animation instance and ragdoll: instances are
// made by create only.
bool animal_model_inst_u::_clone_finish(unit_base_t *) {
    error("[animal] An animal model instance cannot be copied; make another with its description");
    return false;
}

// When build fails, inst goes out of scope and takes the partly built animal with it, so callers
// get either a finished instance or null.
owner_ptr_ret_t<animal_model_inst_u> animal_model_inst_u::create(animal_model_desc_u *desc, float scale,
                                                                 uint32_t seed, zba_listener_t *listener) {
    owner_ptr_ret_t<animal_model_inst_u> inst = animal_model_inst_u::create(unit_system_t::get_default());
    if (!inst) return {};
    if (!desc || !inst->build(desc, scale, seed, listener)) return {};
    return inst;
}

bool animal_model_inst_u::build(animal_model_desc_u *desc, float scale, uint32_t seed, zba_listener_t *listener) {
    m_desc = desc;
    // The caller's scale multiplies the description's: 1.2 for an animal described at 0.5 gives
    // 0.6. Everything later uses this product, so the description's scale must not be applied
    // again.
    m_scale = scale * desc->scale;
    m_zba = desc->create_zba_inst(listener);
    model_object_u *model = get_model();
    if (!m_zba || !model || !m_model_packet || !m_tint_packet) {
        error("Failed to load ZBA model");
        return false;
    }
    // The tint packet put into the array here is the one draw writes to before it submits the
    // model.
    antler_fill_packets(m_packets, m_model_packet.get(), m_tint_packet.get());
    model_packets_for_all_t all(&m_packets);
    model->apply_materials(&all);
    model->set_packets(&m_packets, m_model_packet.get());
    model->set_placement_mode(MODEL_PLACE_BY_MATRIX);

    const sphere_t sphere = model->get_geom()->get_bounding_sphere(-1);
    // Two radii are kept. With a model radius of 1.0 and a scale of 0.5, m_scaled_radius is 0.5,
    // the body's size used by hidden_from, while m_sphere keeps 1.3 unscaled and becomes 0.65 in
    // the world. The margin leaves room for poses that reach beyond the rest shape.
    m_scaled_radius = m_scale * sphere.radius;
    m_rest_centre = sphere.center * m_scale;
    m_sphere = sphere_t(sphere.center, sphere.radius * SPHERE_MARGIN);
    const int32_t root = root_bone_of(model);
    if (root >= 0) {
        const model_bone_t &bone = model->get_geom()->get_bones()[root];
        // Storing the centre relative to the root bone at rest lets animate carry it along with
        // the animated bone. Without a root bone the sphere simply stays at its rest centre.
        m_root_centre = placement_t(bone.translation, bone.rotation).to_local_space(sphere.center);
    } else {
        m_root_centre = sphere.center;
    }

    if (desc->has_antlers && desc->get_antler_count() > 0) {
        // The seed fixes the choice, so the same seed and description give the same antlers. One
        // set is drawn and instanced twice, once per side, and each copy made adds its reward: a
        // set worth 50 scores 100. The description's own score_reward counts only for animals that
        // take the other branch.
        randomizer_t random(seed + ANTLER_SEED_OFFSET);
        animal_antler_u *set = desc->get_antler(random.rand_u(desc->get_antler_count()));
        m_trophy_score = 0;
        for (int side = 0; side < 2 && set; ++side) {
            owner_ptr_t<unit_base_t> antler(set->create_model_instance());
            if (!antler) continue;
            m_trophy_score += unit_cast<animal_antler_u>(antler.get())->score_reward;
            m_antlers.append(std::move(antler));
        }
    } else {
        m_trophy_score = desc->score_reward;
    }
    // Comes last so that a failed build announces nothing.
    if (!desc->spawn_voiceover.is_empty())
        if (hunt_ctrl_u *hunt = hunt_ctrl_u::current()) hunt->play_voiceover_named(desc->spawn_voiceover.c_str(), true);
    return true;
}

// Needs a built instance, since the description is read to turn the code into a number of this
// file. The same code can therefore mean different numbers for different species.
int32_t animal_model_inst_u::play_behavior(uint32_t code, bool force, uint32_t channel) {
    return play_behavior_index(m_desc->get_behavior_index(code), force, channel);
}

int32_t animal_model_inst_u::play_behavior_index(int32_t behavior, bool force, uint32_t channel) {
    zba_inst_t *inst = get_zba();
    return inst ? inst->play_behavior(behavior, channel, force) : ZBA_ERR_BEHAVIOR;
}

// Takes the placement as an argument so that a spot can be tested without moving the animal. The
// radius includes the 1.3 margin, unlike get_scaled_radius.
sphere_t animal_model_inst_u::world_sphere_at(const placement_t &placement) const {
    const placement_scale_t place(placement.position, m_scale, placement.rotation);
    return sphere_t(place.from_local_space(m_sphere.center), m_sphere.radius * m_scale);
}

bool animal_model_inst_u::in_current_view(const sphere_t &sphere) {
    base_ctrl_u *ctrl = get_current_ctrl();
    scene_view_t *view = ctrl ? ctrl->get_view() : nullptr;
    const frustum_t *frustum = view ? view->get_frustum() : nullptr;
    // The sphere is already in world space, hence the identity matrix.
    return frustum ? frustum->intersects(sphere) : gfx_sphere_visible(sphere, mat4_t::identity());
}

bool animal_model_inst_u::hidden_from(world_u &world, const vec3_t &eye, const placement_t &placement) const {
    const vec3_t middle = world_sphere_at(placement).center;
    const float r = m_scaled_radius;
    // The cross product with the up axis gives a horizontal direction at right angles to the line
    // of sight. From an eye at the origin to a middle at (0, 0, 10) it is (-10, 0, 0), normalized
    // to (-1, 0, 0), so with r = 0.8 the side points lie at x = -0.8 and x = 0.8.
    vec3_t across = cross(middle - eye, vec3_t{0.0f, 1.0f, 0.0f});
    across.y = 0.0f;
    // Straight above or below the eye the line has no side: the middle and top stand
    // for all.
    if (!(normalize(across) > 1e-4f)) across = {0.0f, 0.0f, 0.0f};
    const vec3_t points[] = {middle, middle + vec3_t{0.0f, r, 0.0f}, middle + across * r, middle - across * r};
    // One open line is enough to count as seen, so the remaining sight tests are skipped.
    for (const vec3_t &p : points)
        if (!world.sight_blocked(eye, p)) return false;
    return true;
}

void animal_model_inst_u::draw(float tint) {
    model_object_u *model = get_model();
    const placement_scale_t place(m_placement.position, m_scale, m_placement.rotation);
    // Has to be set before choose_detail, which measures the animal by this sphere. It is updated
    // even when the animal turns out to be outside the view.
    m_world_sphere = world_sphere_at(m_placement);
    m_visible = model && in_current_view(m_world_sphere);
    if (!m_visible) return;
    base_ctrl_u *ctrl = get_current_ctrl();
    scene_view_t *view = ctrl ? ctrl->get_view() : nullptr;
    // The detail is chosen before the model is submitted, so a switch shows in this same frame.
    // Without a view or camera packet the last choice stands.
    if (const pp_camera_u *camera = view ? ctrl->get_camera_packet(0) : nullptr)
        choose_detail(*model, view->get_placement().position, camera->projection.at(1, 1));
    const mat4_t matrix = place.compute_matrix();
    model->set_draw_matrix(matrix);
    m_tint_packet->modulator = {tint, tint, tint, 1.0f};
    get_zba()->submit_model();
    animal_model_desc_u *desc = get_desc();
    for (uint32_t i = 0; i < m_antlers.get_count(); ++i) {
        // Antler i hangs on antler bone i. Where the description has fewer bones than antlers the
        // index becomes -1, and draw_at_bone then draws nothing.
        const int32_t bone = i < desc->get_antler_bone_count() ? desc->get_antler_bone(i) : -1;
        if (animal_antler_u *antler = get_antler(i)) {
            antler->show_far(m_far);
            antler->draw_at_bone(model, bone, matrix, tint);
        }
    }
}

// Works from the current placement and pose and ignores the visible flag, so it also answers for
// an animal that the last draw left out.
bool animal_model_inst_u::get_posed_bounds(posed_bounds_t &out) {
    out.clear();
    model_object_u *model = get_model();
    aabox_t box;
    if (!model || !model->get_posed_box(box)) return false;
    const mat4_t matrix = placement_scale_t(m_placement.position, m_scale, m_placement.rotation).compute_matrix();
    out.add(box, matrix);
    animal_model_desc_u *desc = get_desc();
    for (uint32_t i = 0; i < m_antlers.get_count(); ++i) {
        const int32_t bone = desc && i < desc->get_antler_bone_count() ? desc->get_antler_bone(i) : -1;
        animal_antler_u *antler = get_antler(i);
        model_object_u *antler_model = antler ? antler->get_model() : nullptr;
        mat4_t bone_matrix, world;
        // As drawn (animal_antler_u::draw_at_bone): no bone, no antler.
        if (!antler_model || bone < 0 || uint32_t(bone) >= model->get_bone_count() ||
            !model->get_bone_matrix(uint32_t(bone), &bone_matrix) || !antler_model->get_posed_box(box))
            continue;
        // Bone space goes to model space first and then to the world; matrix already holds the
        // animal's scale, so the antler is scaled with the body.
        mult_matrix_matrix(&world, bone_matrix, matrix);
        out.add(box, world);
    }
    return true;
}

// Between the two limits the present state is kept. With radius 0.8 and projection scale 2, a
// distance of 25 gives 0.064 and turns far on, 18 gives about 0.089 and changes nothing, and 15
// gives about 0.107 and turns it off. A distance of zero, with the eye at the centre, counts as
// near.
bool animal_model_inst_u::far_detail(float radius, float distance, float projection_scale, bool far_now) {
    if (!(distance > 0.0f)) return false;
    const float share = radius * projection_scale / distance;
    return far_now ? !(share > NEAR_ABOVE) : share < FAR_BELOW;
}

void animal_model_inst_u::choose_detail(model_object_u &model, const vec3_t &eye, float projection_scale) {
    // Runs until the near variant is known, before this function has switched anything, so the
    // variant read is the one the model was built with. A "far" variant equal to it is treated as
    // none.
    if (m_near_variant < 0) {
        model_desc_u *desc = model.get_desc();
        m_near_variant = int32_t(model.get_variant());
        m_far_variant = desc ? desc->find_variant("far") : -1;
        if (m_far_variant == m_near_variant) m_far_variant = -1;
    }
    if (m_far_variant < 0) return;
    const bool far = far_detail(m_world_sphere.radius, length(m_world_sphere.center - eye),
                                projection_scale, m_far);
    if (far == m_far) return;
    // m_far changes only when the model accepts the variant, so a refused switch is tried again on
    // the next draw and the antlers stay matched to the body.
    if (model.set_variant(uint32_t(far ? m_far_variant : m_near_variant))) m_far = far;
}

void animal_model_inst_u::animate(float seconds) {
    if (ragdoll_u *ragdoll = get_ragdoll(); ragdoll && m_ragdoll_active) ragdoll->update(seconds);
    if (m_zba) zba_inst_update_item(m_zba.get(), seconds * (m_desc ? m_desc->animation_speed : 1.0f));
    model_object_u *model = get_model();
    const int32_t root = root_bone_of(model);
    mat4_t m;
    // Read after the animation update so that the sphere follows the new pose. If the bone matrix
    // is not available, the previous centre is kept.
    if (root >= 0 && model->get_bone_matrix(uint32_t(root), &m))
        m_sphere.center = placement_t::from_matrix(m).from_local_space(m_root_centre);
}

float animal_model_inst_u::take_root_motion() {
    model_object_u *model = get_model();
    if (!model) return 0.0f;
    vec3_t translation;
    quat_t rotation;
    // Taking the motion uses it up, so the sideways and vertical parts and the rotation are
    // dropped, not saved for later. A z of 0.05 at scale 1.2 returns 0.06.
    model->take_root_motion(&translation, &rotation);
    return translation.z * m_scale;
}

bool animal_model_inst_u::intersect(model_hit_t &hit, const placement_t &placement, const vec3_t &start,
                                    const vec3_t &end) {
    hit.reset();
    model_object_u *model = get_model();
    if (!model) return false;
    const placement_scale_t place(placement.position, m_scale, placement.rotation);
    // The segment is brought into model space instead of moving the model into the world, so
    // m_sphere and the pieces can be tested unscaled.
    const vec3_t a = place.to_local_space(start);
    const vec3_t b = place.to_local_space(end);
    if (!m_sphere.intersects(a, b)) return false;
    bool any = false;
    const uint32_t pieces = model->get_geom()->get_piece_count();
    // All pieces are tested, even after a hit, because a later piece may be nearer; hit carries
    // the best result from one to the next.
    for (uint32_t piece = 0; piece < pieces; ++piece) any |= model->intersect_piece(a, b, piece, hit);
    return any;
}

animal_part_u *animal_model_inst_u::find_hit_zone(const vec3_t &local_start, const vec3_t &local_end) {
    model_object_u *model = get_model();
    animal_model_desc_u *desc = get_desc();
    if (!model || !desc) return nullptr;
    const model_geom_view_t &g = model->get_geom()->view();
    animal_part_u *chosen = nullptr;
    float chosen_distance = FLT_MAX;
    for (uint32_t i = 0; i < desc->get_part_count(); ++i) {
        animal_part_u *part = desc->get_part(i);
        // Parts whose name was not found in the model keep the index -1 and can never be hit.
        if (!part || part->get_piece_index() < 0 || uint32_t(part->get_piece_index()) >= g.get_part_count()) continue;
        const uint32_t zone = uint32_t(part->get_piece_index());
        // A fresh hit per zone keeps its distance separate from other zones', while the pieces
        // within the zone share it.
        model_hit_t hit;
        bool met = false;
        const uint32_t first = g.get_part_first_piece(zone);
        for (uint32_t p = first; p < first + g.get_part_piece_count(zone); ++p)
            met |= model->intersect_piece(local_start, local_end, p, hit);
        if (!met) continue;
        const uint32_t fever = chosen ? chosen->fever_reward : 0;
        // A later part replaces the chosen one only if it is nearer and its reward is no lower. A
        // part worth 2 at distance 4 replaces one worth 1 at distance 5; a part worth 1 at
        // distance 3 then does not replace it.
        if (part->fever_reward >= fever && hit.distance < chosen_distance) {
            chosen = part;
            chosen_distance = hit.distance;
        }
    }
    return chosen;
}

void animal_model_inst_u::draw_shadow(const placement_t &placement) {
    hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    if (!hunt || !m_desc) return;
    // The scale stays 1 because the dimensions are multiplied by m_scale below; scaling both would
    // apply it twice.
    placement_scale_t at(placement.position, 1.0f, placement.rotation);
    if (ragdoll_u *ragdoll = get_ragdoll(); ragdoll && m_ragdoll_active) {
        placement_t root;
        world_u *world = hunt->get_world();
        // A ragdoll moves away from the owner's placement, so the shadow goes to the terrain found
        // from its root, keeping the placement's rotation. If no root or ground is found, no
        // shadow is drawn this time.
        physics_ray_hit_t ground;
        if (!ragdoll->get_root_placement(root) || !world ||
            !world->find_ground(ground, root.position, world_u::MASK_TERRAIN))
            return;
        at.position = ground.position;
    }
    hunt->add_shadow_quad(at, m_desc->shadow_dimensions.x * m_scale, m_desc->shadow_dimensions.y * m_scale,
                          SHADOW_COLOUR);
}

void animal_model_inst_u::set_fallback_physics_scene(physics_scene_t *scene) { fallback_scene = scene; }

// For the names "", "b", "" and level 5, the level is cut to 2; that entry is empty, nothing
// follows it, and the search back returns 1.
int32_t animal_model_inst_u::pick_ragdoll_file(const array_dyn_t<mstring_dyn_t> &names, uint32_t level) {
    const uint32_t n = names.get_count();
    if (n == 0) return -1;
    const uint32_t at = level < n ? level : n - 1;
    if (!names[at].is_empty()) return int32_t(at);
    for (uint32_t i = at + 1; i < n; ++i)
        if (!names[i].is_empty()) return int32_t(i);
    // The test comes before the decrement, so the unsigned index reaches 0 and stops without
    // wrapping.
    for (uint32_t i = at; i-- > 0;)
        if (!names[i].is_empty()) return int32_t(i);
    return -1;
}

bool animal_model_inst_u::ragdoll_on() {
    hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    ragdoll_u *ragdoll = get_ragdoll();
    // A ragdoll that is already fitted is reused with its old level; the hunt is asked for a level
    // only when one has to be loaded or fitted.
    if (!ragdoll || !ragdoll->is_fitted()) {
        const uint32_t level = hunt ? hunt->pick_ragdoll_level() : 0;
        const int32_t file = pick_ragdoll_file(m_desc->ragdoll_lod_filename, level);
        if (file < 0) {
            error("[animal] '%s' names no ragdoll file: the animal keeps its animation", m_desc->filename.c_str());
            return false;
        }
        const char *path = m_desc->ragdoll_lod_filename[uint32_t(file)].c_str();
        if (!ragdoll) {
            m_ragdoll = load_unit_tree<ragdoll_u>(path);
            ragdoll = get_ragdoll();
        }
        world_u *world = hunt ? hunt->get_world() : nullptr;
        physics_scene_t *scene = world ? world->get_physics_scene() : fallback_scene;
        // Fitting uses m_placement, so the owner must have set the current placement before
        // switching the ragdoll on.
        if (!ragdoll || !ragdoll->fit(get_model(), m_placement, m_scale, scene)) {
            error("[animal] The ragdoll '%s' could not be set up: the animal keeps its animation", path);
            m_ragdoll.reset();
            return false;
        }
        // Holds the index of the file actually chosen, which may differ from the level asked for.
        // Counting in and counting out both use this number, so it must not change while the
        // ragdoll is active.
        m_ragdoll_level = file;
    }
    if (ragdoll->get_total_mass() > CONTACT_MASS) ragdoll->set_contact_handler(this);
    ragdoll->activate();
    m_ragdoll_active = true;
    if (hunt) hunt->add_ragdoll(uint32_t(m_ragdoll_level));
    return true;
}

bool animal_model_inst_u::set_ragdoll(bool active) {
    // Asking for the present state does nothing, which keeps the hunt's count balanced when calls
    // are repeated.
    if (active == m_ragdoll_active) return true;
    if (active) return m_desc && ragdoll_on();
    if (ragdoll_u *ragdoll = get_ragdoll()) ragdoll->deactivate();
    m_ragdoll_active = false;
    if (hunt_ctrl_u *hunt = hunt_ctrl_u::current()) hunt->remove_ragdoll(uint32_t(m_ragdoll_level));
    return true;
}

animal_model_desc_u *animal_model_inst_u::get_desc() const { return m_desc.get(); }

ragdoll_u *animal_model_inst_u::get_ragdoll() const { return unit_cast<ragdoll_u>(m_ragdoll.get()); }

// The first antler speaks for both, since they are copies of one set.
bool animal_model_inst_u::has_monster_trophy() const {
    const animal_antler_u *first = get_antler(0);
    return first && first->monster_trophy;
}

zba_inst_t *animal_model_inst_u::get_zba() const { return m_zba ? zba_inst_t::of(m_zba.get()) : nullptr; }

model_object_u *animal_model_inst_u::get_model() const {
    zba_inst_t *inst = get_zba();
    return inst ? inst->get_model() : nullptr;
}

animal_antler_u *animal_model_inst_u::get_antler(uint32_t index) const {
    return index < m_antlers.get_count() ? unit_cast<animal_antler_u>(m_antlers[index].get()) : nullptr;
}

// The time and the count are changed only when an effect is emitted, so contacts rejected as too
// slow or not on the terrain use up neither the pause nor the limit.
void animal_model_inst_u::on_contact(physics_shape_t *self, physics_shape_t *other, const vec3_t &position,
                                     const vec3_t &normal) {
    const double now = sys_get_time();
    if (now - m_last_effect < CONTACT_EFFECT_PAUSE) return;
    if (m_effect_count >= MAX_CONTACT_EFFECTS) return;
    if (self->get_collision_group() != 0 && other->get_collision_group() != 0) return;
    // The ragdoll may be either shape of the pair. Its body supplies the speed, and the normal is
    // turned round when it is the second one, so the effect is oriented the same way in both
    // cases.
    const bool self_is_ragdoll = self->get_collision_group() == world_link_t::GROUP_RAGDOLL;
    physics_shape_t *mine = self_is_ragdoll ? self : other;
    physics_body_t *body = mine->get_owner();
    if (!body) return;
    const vec3_t v = body->get_world_linear_velocity();
    // Compares squares to avoid a root: a body moving at 3 gives 9 and is ignored, one moving at 5
    // gives 25 and passes.
    if (dot(v, v) < CONTACT_SPEED2) return;
    placement_t at;
    at.position = position;
    at.rotation.set_cartes(self_is_ragdoll ? normal : -normal);
    trigger_emitter(CONTACT_EMITTER, at);
    ++m_effect_count;
    m_last_effect = now;
}

}  // namespace quarn
