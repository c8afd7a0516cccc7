#include "game/world/landscape_chunk.h"

#include "game/visuals/effects/coll_shapes.h"
#include "game/visuals/effects/merged_model.h"
#include "game/visuals/effects/projected_decal.h"
#include "game/visuals/models/model_coll.h"
#include "game/visuals/models/model_geom.h"
#include "game/visuals/models/model_object.h"
#include "game/visuals/physics/physics_scene.h"
#include "game/visuals/physics/physics_shape.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/visuals/shaders/fw_families.h"
#include "game/world/body.h"
#include "game/world/landscape.h"
#include "game/world/landscape_folder.h"
#include "game/world/plant.h"
#include "game/world/landscape_scene.h"
#include "game/world/texture_substance.h"
#include "game/world/world.h"
#include "outside/qrnshared/material.h"
#include "qrncore/spatial/triangle_heap.h"
#include "qrncore/system/messages.h"

#include <algorithm>
#include <cmath>

namespace quarn {

QRN_UNIT_DEFINE(landscape_chunk_u, "landscape_chunk");

namespace {

// The scene's packet set plants draw with: 2, and 3 for materials of the fw_dif_opac
// effect (their leaves and needles).
r_parameter_array_t *plant_packet_set(const unit_descriptor_t *effect_class) {
    base_ctrl_u *ctrl = get_current_ctrl();
    if (!ctrl) return nullptr;
    return ctrl->get_packet_set(effect_class == &fw_dif_opac_u::unit_descriptor ? 3 : 2);
}

}  // namespace

landscape_shape_class_t landscape_shape_class(uint32_t collision_material) {
    switch (collision_material) {
    case 1:
        return {5, world_u::GROUP_TERRAIN};
    case uint32_t(world_u::WATER_SUBSTANCE):
        return {4, world_u::GROUP_WATER};
    default:
        return {3, world_u::GROUP_TERRAIN};
    }
}

void landscape_chunk_u::on_construct() {
    // The first chunk made loads the texture table, the last one destroyed frees it.
    texture_db_request();
    m_holds_texture_table = true;
    m_own_packet = create_fw4pp_model_unit();
}

landscape_chunk_u::~landscape_chunk_u() { teardown(); }

void landscape_chunk_u::on_destroy() { teardown(); }

template <class F>
void landscape_chunk_u::for_each_body(F f) {
    for (body_inst_u *b : m_bodies) f(*b);
    for (plant_inst_u *p : m_plants) f(*p);
}

void landscape_chunk_u::teardown() {
    release_bodies();
    m_bodies.clear();
    m_plants.clear();
    m_merged_models.clear();
    release_shadows();
    release_collision();
    m_pieces.clear();
    m_model.reset();
    m_collision.reset();
    m_own_packet.reset();
    if (m_holds_texture_table) {
        m_holds_texture_table = false;
        texture_db_release();
    }
}

void landscape_chunk_u::build(int32_t index, landscape_folder_u *folder, const aabox_t &box, physics_scene_t *) {
    m_index = index;
    m_box = m_current_box = box;
    if (!folder || index < 0) return;
    m_model = folder->get_chunk_model(uint32_t(index));
    m_collision.reset(folder->get_chunk_collision(uint32_t(index)));
    model_object_u *model = m_model.get();
    if (!model) return;

    landscape_folder_lock_t lock(folder);
    const uint32_t pieces = model->get_piece_count();
    // The far woods' pieces, when the chunk has some.
    uint32_t woods_first = pieces, woods_end = pieces;
    if (const model_geom_u *geom = model->get_geom()) {
        const int32_t part = geom->find_part(WOODS_PART);
        if (part >= 0) {
            woods_first = geom->view().get_part_first_piece(uint32_t(part));
            woods_end = woods_first + geom->view().get_part_piece_count(uint32_t(part));
        }
    }
    for (uint32_t n = 0; n < pieces; ++n) {
        owner_ptr_t<landscape_chunk_piece_u> piece(landscape_chunk_piece_u::create());
        if (!piece) continue;
        piece->set_piece(model, int32_t(n));
        piece->set_ground(n < woods_first || n >= woods_end);
        // The piece's texture transforms come from the record of its material slot; a
        // slot the file has no record for gets the identity.
        const uint32_t slot = model->get_piece(n).material_slot;
        float layers[3][3];
        for (uint32_t l = 0; l < 3; ++l) {
            if (!lock.ok() || !lock.view().get_slot_layer(uint32_t(index), slot, l, layers[l])) {
                layers[l][0] = 1.0f;
                layers[l][1] = layers[l][2] = 0.0f;
                if (lock.ok() && folder->first_missing_slot())
                    warning("[game] Landscape '%s' chunk %d: piece %u uses material slot %u, beyond the file's %u "
                            "slots; its textures keep their coordinates.",
                            folder->get_path(), index, n, slot, lock.view().get_slot_count());
            }
        }
        piece->set_uv_layers(layers);
        r_parameter_array_t &packets = piece->get_packets();
        if (piece->is_ground()) {
            landscape_fill_scene_slots(packets);
            packets.set(FW_SLOT_TERRAIN_UV, piece->get_uv_packet());
        } else {
            // Trees: lit as the map's plants of the same material are.
            const material_t *material = material_of(model->get_piece_material(n));
            const effect_u *effect = material ? material->effect.get() : nullptr;
            if (r_parameter_array_t *set = plant_packet_set(effect ? effect->get_descriptor() : nullptr))
                for (uint32_t slot : {uint32_t(FW_SLOT_CAMERA), uint32_t(FW_SLOT_FOG), uint32_t(FW_SLOT_LIGHT)})
                    packets.set(slot, set->get(slot));
        }
        packets.set(FW_SLOT_MODEL, m_own_packet.get());
        m_pieces.append(std::move(piece));
    }
    // Every prototype draws with the packets of its piece; the object keeps the chunk's
    // model packet placed.
    model->set_packets(nullptr, m_own_packet.get());
    for (uint32_t n = 0; n < m_pieces.get_count() && n < pieces; ++n)
        if (r_proto_t *proto = model->get_proto(n)) proto->parameters = &m_pieces[n]->get_packets();
}

void landscape_chunk_u::activate(physics_scene_t *scene, const aabox_t &box, int mask) {
    m_idle_time = -1.0f;
    if (!scene) return;
    if (scene->get_pair_collides(mask, world_u::GROUP_TERRAIN) && m_collision && !m_collision_ready) {
        m_shape_scene = scene;
        coll_model_to_physics_shapes(m_collision->view(), 0, 0, 1.0f, *scene, nullptr, m_collision_shapes);
        for (physics_shape_t *s : m_collision_shapes) {
            const landscape_shape_class_t c = landscape_shape_class(uint32_t(s->get_material()));
            s->set_material(c.material);
            s->set_collision_group(c.group);
            s->set_draw_mode(PHYSICS_DRAW_NEVER);
            s->set_user_data(static_cast<unit_base_t *>(this));
        }
        m_collision_ready = true;
    }
    if (!scene->get_pair_collides(mask, world_u::GROUP_OBJECTS)) return;
    if (!m_bodies_ready) {
        // Made disabled: only the regions below enable them.
        for_each_body([&](body_inst_u &b) {
            b.create_shapes(*scene);
            b.disable_shapes();
        });
        m_shape_scene = scene;
        m_bodies_ready = true;
        m_region_count = 0;
    }
    // A region serves the box only when it holds it whole: one that merely meets it
    // (the viewer's, met by every shot fired from there) would leave the bodies along
    // the rest of the box without shapes.
    for (uint32_t r = 0; r < m_region_count; ++r) {
        if (m_regions[r].contains(box)) {
            const aabox_t hit = m_regions[r];
            for (uint32_t k = r; k > 0; --k) m_regions[k] = m_regions[k - 1];
            m_regions[0] = hit;
            return;
        }
    }
    // A fourth region disables every body shape before the new region's are enabled.
    if (m_region_count == MAX_REGIONS) {
        for_each_body([](body_inst_u &b) { b.disable_shapes(); });
        m_region_count = 0;
    }
    aabox_t region = box;
    region.min -= vec3_t{5.0f, 5.0f, 5.0f};
    region.max += vec3_t{5.0f, 5.0f, 5.0f};
    for_each_body([&](body_inst_u &b) {
        if (b.get_world_box().intersects(region)) b.enable_shapes();
    });
    for (uint32_t k = m_region_count; k > 0; --k) m_regions[k] = m_regions[k - 1];
    m_regions[0] = region;
    ++m_region_count;
}

void landscape_chunk_u::deactivate(physics_scene_t *, bool timed) {
    if (!m_bodies_ready && !m_collision_ready) return;
    if (timed) {
        if (m_idle_time == -1.0f) m_idle_time = 0.0f;
        if (m_idle_time > DISABLE_DELAY && m_bodies_ready && m_region_count > 0) {
            for_each_body([](body_inst_u &b) { b.disable_shapes(); });
            m_region_count = 0;
        }
        if (m_idle_time < RELEASE_DELAY) return;
    }
    m_idle_time = -1.0f;
    release_collision();
    release_bodies();
}

void landscape_chunk_u::release_collision() {
    for (physics_shape_t *s : m_collision_shapes) delete s;
    m_collision_shapes.clear();
    m_collision_ready = false;
}

void landscape_chunk_u::release_bodies() {
    if (m_bodies_ready) for_each_body([](body_inst_u &b) { b.delete_shapes(); });
    m_bodies_ready = false;
    m_region_count = 0;
}

void landscape_chunk_u::add_to_heap(triangle_heap_t &heap) {
    model_object_u *model = m_model.get();
    if (m_in_heap || !model || !model->is_alive() || m_index < 0) return;
    for (uint32_t n = 0; n < m_pieces.get_count(); ++n) {
        if (!m_pieces[n]->is_ground()) continue;
        const model_piece_t &p = model->get_piece(n);
        const material_t *material = material_of(model->get_piece_material(n));
        if (material && material->substance == uint32_t(world_u::WATER_SUBSTANCE)) continue;
        if (!heap.append(p.vertex_count, p.positions, p.index_count, p.indices, uint32_t(m_index), sizeof(vec3_t),
                         m_pieces[n].get())) {
            // A chunk half in the heap would have queries miss the rest of it.
            error("[game] The landscape's triangle heap refused chunk %d (piece %u); its triangles stay out of "
                  "the ground queries.",
                  m_index, n);
            heap.remove(uint32_t(m_index));
            return;
        }
    }
    m_in_heap = true;
}

void landscape_chunk_u::remove_from_heap(triangle_heap_t &heap) {
    if (!m_in_heap) return;
    heap.remove(uint32_t(m_index));
    m_in_heap = false;
}

void landscape_chunk_u::update_timers(float dt) {
    if (m_idle_time != -1.0f) m_idle_time += dt;
    if (m_heap_idle_time < HEAP_KEEP_DELAY) m_heap_idle_time += dt;
}

namespace {

// The squared distance across the ground (x and z) from p to the nearest point of box.
float flat_distance_squared(const aabox_t &box, const vec3_t &p) {
    const float dx = p.x < box.min.x ? box.min.x - p.x : (p.x > box.max.x ? p.x - box.max.x : 0.0f);
    const float dz = p.z < box.min.z ? box.min.z - p.z : (p.z > box.max.z ? p.z - box.max.z : 0.0f);
    return dx * dx + dz * dz;
}

}  // namespace

bool landscape_chunk_u::is_far(const aabox_t &box, const vec3_t &camera) {
    return flat_distance_squared(box, camera) > FAR_DETAIL_DISTANCE * FAR_DETAIL_DISTANCE;
}

void landscape_chunk_u::draw(landscape_u *owner) {
    if (model_object_u *model = m_model.get()) model->draw();
    vec3_t camera{0.0f, 0.0f, 0.0f};
    const bool placed = landscape_camera_position(camera);
    if (!m_bodies.is_empty() || !m_plants.is_empty()) {
        // A level is merged when a square of the chunk first needs it: the chunk's
        // nearest point decides whether one can be near, its farthest whether one can
        // be far, so that chunks the camera keeps away from never hold their near copies.
        const bool near = !placed || !is_far(m_box, camera);
        vec3_t across = camera;
        across.x = camera.x * 2.0f < m_box.min.x + m_box.max.x ? m_box.max.x : m_box.min.x;
        across.z = camera.z * 2.0f < m_box.min.z + m_box.max.z ? m_box.max.z : m_box.min.z;
        const bool far = placed && is_far(aabox_t(across, across), camera);
        for (merged_model_u::detail_t d : {merged_model_u::DETAIL_EVERY, merged_model_u::DETAIL_NEAR,
                                           merged_model_u::DETAIL_FAR}) {
            const bool wanted = d == merged_model_u::DETAIL_EVERY || (d == merged_model_u::DETAIL_NEAR ? near : far);
            if (wanted && !(m_merged & (1u << d))) build_merged_models(owner, d);
        }
    }
    for (owner_ptr_t<merged_model_u> &m : m_merged_models) {
        if (m->get_detail() != merged_model_u::DETAIL_EVERY &&
            (m->get_detail() == merged_model_u::DETAIL_FAR) != (placed && is_far(m->get_area(), camera)))
            continue;
        const aabox_t &bounds = m->get_bounds();
        if (!bounds.is_void() && !landscape_box_in_view(bounds)) continue;
        m->queue_render();
    }
    for (decal_mesh_t *shadow : m_shadows) shadow->queue();
}

void landscape_chunk_u::release_shadows() {
    for (decal_mesh_t *shadow : m_shadows) delete shadow;
    m_shadows.clear();
}

void landscape_chunk_u::add_unit(body_inst_u *unit) {
    if (!unit) return;
    if (auto *plant = unit_cast<plant_inst_u>(unit))
        m_plants.append(plant);
    else
        m_bodies.append(unit);
}

void landscape_chunk_u::forget_units(physics_scene_t *scene) {
    deactivate(scene, false);
    m_merged_models.clear();
    release_shadows();
    m_merged = 0;
    m_bodies.clear();
    m_plants.clear();
}

void landscape_chunk_u::recompute_box() {
    m_current_box = m_box;
    for_each_body([&](body_inst_u &b) {
        if (!b.get_world_box().is_void()) m_current_box.enlarge(b.get_world_box());
    });
}

namespace {

// The packets merged bodies and plants draw with: the scene's packet set 1 for
// bodies; for plants set 2, and set 3 for materials of the fw_dif_opac effect.
class merged_packets_t : public model_packet_provider_t {
public:
    explicit merged_packets_t(bool plants) : m_plants(plants) {}
    r_parameter_array_t *get_packets(const unit_descriptor_t *effect_class) override {
        if (m_plants) return plant_packet_set(effect_class);
        base_ctrl_u *ctrl = get_current_ctrl();
        return ctrl ? ctrl->get_packet_set(1) : nullptr;
    }

private:
    bool m_plants;
};

// One body or plant to merge: its model and its distance from the camera.
struct merge_entry_t {
    body_inst_u *body;
    model_template_u *model;
    uint32_t cell;  // the square of MERGE_CELL units of the chunk it stands in
    uint32_t rank;  // models in the order they first appear
    float distance2;
};

// How many squares of MERGE_CELL units cover lo..hi (at least 1, at most 64).
uint32_t cells_across(float lo, float hi) {
    const float across = (hi - lo) / landscape_chunk_u::MERGE_CELL;
    return across >= 1.0f && across < 64.0f ? uint32_t(std::ceil(across)) : 1u;
}

// The square of the chunk's ground a position lies in, counted along x, then z; one
// outside the box counts in the nearest square.
uint32_t merge_cell(const aabox_t &box, const vec3_t &p) {
    auto index = [](float v, float lo, uint32_t count) {
        const float i = (v - lo) / landscape_chunk_u::MERGE_CELL;
        return i >= float(count) ? count - 1 : (i > 0.0f ? uint32_t(i) : 0u);
    };
    const uint32_t columns = cells_across(box.min.x, box.max.x);
    return index(p.x, box.min.x, columns) + columns * index(p.z, box.min.z, cells_across(box.min.z, box.max.z));
}

// The parts a merged model of `model` takes at a detail level; false when the model
// has no copy at that level: a model without a far part is merged whole at
// DETAIL_EVERY, one with a far part at DETAIL_NEAR (the other parts) and DETAIL_FAR.
bool detail_parts(model_template_u *model, merged_model_u::detail_t detail, array_dyn_t<uint32_t> &parts) {
    parts.clear();
    model_geom_u *geom = model->get_geom();
    const int32_t far = geom ? geom->find_part("far") : -1;
    if ((far < 0) != (detail == merged_model_u::DETAIL_EVERY)) return false;
    if (detail == merged_model_u::DETAIL_FAR) return parts.append(uint32_t(far));
    for (uint32_t p = 0; p < model->get_part_count(); ++p)
        if (int32_t(p) != far && !parts.append(p)) return false;
    return true;
}

// The square of the chunk's ground of a cell.
aabox_t cell_area(const aabox_t &box, uint32_t cell) {
    const float size = landscape_chunk_u::MERGE_CELL;
    const uint32_t columns = cells_across(box.min.x, box.max.x);
    const float x = box.min.x + float(cell % columns) * size, z = box.min.z + float(cell / columns) * size;
    return aabox_t({x, box.min.y, z}, {std::min(x + size, box.max.x), box.max.y, std::min(z + size, box.max.z)});
}

// Merges the units' copies at one detail level (near: every model's near parts, or its
// whole where it has no far part; far: the far parts of the models that have one).
template <class T>
void merge_group(const array_dyn_t<T *> &units, bool plants, merged_model_u::detail_t detail, const aabox_t &box,
                 const vec3_t &camera, array_dyn_t<owner_ptr_t<merged_model_u>> &out) {
    array_dyn_t<merge_entry_t> entries;
    for (T *u : units) {
        body_desc_u *desc = u->get_desc();
        model_template_u *model = desc && desc->get_instance_count() > 0 ? desc->get_instance(0) : nullptr;
        if (!model) continue;
        uint32_t rank = entries.get_count();
        for (const merge_entry_t &e : entries)
            if (e.model == model) {
                rank = e.rank;
                break;
            }
        const vec3_t &at = u->get_placement().position;
        entries.append({u, model, merge_cell(box, at), rank, length_squared(at - camera)});
    }
    // By square, then by model, then nearest first.
    std::stable_sort(entries.get_data(), entries.get_data() + entries.get_count(),
                     [](const merge_entry_t &a, const merge_entry_t &b) {
                         if (a.cell != b.cell) return a.cell < b.cell;
                         if (a.rank != b.rank) return a.rank < b.rank;
                         return a.distance2 < b.distance2;
                     });
    merged_packets_t packets(plants);
    owner_ptr_t<merged_model_u> current;
    array_dyn_t<uint32_t> parts;
    uint32_t cell = 0;
    auto finish = [&]() {
        if (!current) return;
        current->alloc_buffers(&packets);
        out.append(std::move(current));
    };
    auto start = [&](model_template_u *model) {
        current = merged_model_u::create();
        if (!current || !current->set_model(model, parts.get_data(), parts.get_count())) {
            current.reset();
            return false;
        }
        current->set_detail(detail, cell_area(box, cell));
        return true;
    };
    model_template_u *skipped = nullptr;
    for (const merge_entry_t &e : entries) {
        if (e.model == skipped) continue;
        if (current && (current->get_model() != e.model || e.cell != cell)) finish();
        cell = e.cell;
        if (!current) {
            if (!detail_parts(e.model, detail, parts)) {
                skipped = e.model;
                continue;
            }
            if (!start(e.model)) continue;
        }
        if (!current->merge_geometry(e.body->get_placement(), e.body->get_light())) {
            // Full: this one starts the next merged model of the same model.
            finish();
            if (!start(e.model) || !current->merge_geometry(e.body->get_placement(), e.body->get_light()))
                current.reset();
        }
    }
    finish();
}

}  // namespace

void landscape_chunk_u::build_merged_models(landscape_u *owner, merged_model_u::detail_t detail) {
    const bool first = m_merged == 0;
    m_merged |= uint8_t(1u << detail);
    vec3_t camera{0.0f, 0.0f, 0.0f};
    landscape_camera_position(camera);
    merge_group(m_bodies, false, detail, m_box, camera, m_merged_models);
    merge_group(m_plants, true, detail, m_box, camera, m_merged_models);
    if (!first || !owner) return;
    // The plants' ground shadows draw as few prototypes as their meshes' size allows:
    // each a draw of its own cost the frame more than its few pixels.
    decal_mesh_t *last = nullptr;
    for (plant_inst_u *p : m_plants) {
        body_desc_u *desc = p->get_desc();
        std::unique_ptr<decal_mesh_t> shadow = desc ? desc->make_ground_shadow(*owner, p->get_placement()) : nullptr;
        if (!shadow || (last && last->append(*shadow))) continue;
        if (m_shadows.append(shadow.get())) last = shadow.release();
    }
}

}  // namespace quarn
