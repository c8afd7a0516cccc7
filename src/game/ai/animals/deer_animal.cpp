/*
 * Gives a live animal up to two antlers that follow its skeleton. Set-up finds each side's bone
 * and builds its piece through the scene's cache. Drawing and bounds then ask antler_matrix afresh
 * on each call, and a side without a piece or bone is passed over.
 */
#include "game/ai/animals/deer_animal.h"

#include "game/ai/antlers/antler_cache.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/visuals/models/model_object.h"
#include "outside/qrnshared/def_obj.h"
#include "qrncore/math/matrix.h"

namespace quarn {

bool deer_animal_t::setup(const ai_animal_setup_t &setup) {
    if (!simple_animal_t::setup(setup)) return false;
    model_object_u *model = get_model();
    base_ctrl_u *ctrl = get_current_ctrl();
    antler_cache_t *cache = ctrl ? ctrl->get_antler_cache() : nullptr;
    const char *species = setup.entry->get_dvalue("species", "");
    const char *gender = setup.entry->get_dvalue("type", "");
    for (int32_t side = 0; side < 2; ++side) {
        slot_t &slot = m_antlers[side];
        // Dropped before the checks below, so a repeated set-up leaves no earlier antler on a side
        // that is skipped.
        slot.piece.reset();
        slot.bone = model ? model->find_bone_by_name(BONES[side]) : -1;
        const def_obj_t *antler = setup.entry->find(ANTLERS[side]);
        if (slot.bone < 0 || !antler || !cache) continue;
        auto piece = std::make_unique<antler_piece_t>();
        // The slot takes the piece only once the build succeeds; otherwise it is freed here, the
        // side stays bare and set-up still succeeds.
        if (cache->build_antler(*piece, species, gender, side, *antler)) slot.piece = std::move(piece);
    }
    return true;
}

bool deer_animal_t::antler_matrix(const slot_t &slot, model_object_u &model, mat4_t &out) const {
    mat4_t bone;
    if (!slot.piece || slot.bone < 0 || !model.get_bone_matrix(uint32_t(slot.bone), &bone)) return false;
    // The bone's matrix is relative to the body, so the current placement carries it into the
    // world.
    mult_matrix_matrix(&out, bone, body_placement().compute_matrix());
    return true;
}

void deer_animal_t::draw_body() {
    simple_animal_t::draw_body();
    model_object_u *model = get_model();
    if (!model) return;
    mat4_t world;
    for (const slot_t &slot : m_antlers)
        if (antler_matrix(slot, *model, world)) slot.piece->draw(world, m_light);
}

bool deer_animal_t::get_posed_bounds(posed_bounds_t &out) const {
    if (!simple_animal_t::get_posed_bounds(out)) return false;
    model_object_u *model = get_model();
    mat4_t world;
    for (const slot_t &slot : m_antlers)
        if (antler_matrix(slot, *model, world)) slot.piece->add_bounds(world, out);
    return true;
}

}  // namespace quarn
