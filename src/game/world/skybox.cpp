/*
 * Builds a sky model and a sun disc, scrolls the sky's clouds and places both models around the
 * camera. The packets are created once at construction, and set_sky puts them, with the scene's
 * camera and light, into the array the models draw with. update only changes the stored scroll;
 * draw_sky copies it into the texture packet just before drawing. set_sky may be called again at
 * will, since it drops the old models first.
 */
#include "game/world/skybox.h"

#include <cmath>

#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/visuals/models/model_desc.h"
#include "game/visuals/shaders/sky_reflection.h"
#include "game/world/environment.h"
#include "game/world/sun.h"
#include "game/world/wind.h"
#include "outside/qrnshared/material.h"

namespace quarn {

QRN_UNIT_DEFINE(skybox_u, "skybox");

void skybox_u::on_construct() {
    unit_system_t *system = get_system();
    m_model_packet = fw4pp_model_u::create(system);
    m_texture_packet = fw4pp_texture_transform_u::create(system);
    m_fog_packet = pp_fog_u::create(system);
}

// Leaving the scene's list comes first, so that the scene keeps no pointer to a dying object. The
// models go next, before the packet array and the packets they draw with.
void skybox_u::on_destroy() {
    if (m_listed) {
        if (base_ctrl_u *ctrl = get_current_ctrl()) ctrl->remove_list_object(this);
        m_listed = false;
    }
    drop_models();
    m_packets.clear();
    m_model_packet.reset();
    m_texture_packet.reset();
    m_fog_packet.reset();
}

// Each object is dropped before the template it was created from.
void skybox_u::drop_models() {
    m_sun.reset();
    m_sun_template.reset();
    m_sky.reset();
    m_sky_template.reset();
}

void skybox_u::set_sky(const char *map_name, const char *look_name) {
    drop_models();
    m_sky_template.reset(model_desc_u_obtain(SKY_MODEL));
    model_desc_u *sky = m_sky_template.get();
    if (!sky) return;
    // A null name is looked up as the empty string. When either lookup fails the old models are
    // already gone, so nothing is drawn, but an earlier entry in the update list stays.
    const int32_t look = sky->find_look(look_name ? look_name : "");
    const int32_t variant = sky->find_variant(map_name ? map_name : "");
    if (look < 0 || variant < 0) return;

    // Without a current scene the camera and light slots are set to null and the sky is still
    // made; it is then not listed either.
    base_ctrl_u *ctrl = get_current_ctrl();
    m_packets.clear();
    m_packets.set(FW_SLOT_CAMERA, ctrl ? ctrl->get_camera_packet(SCENE_CAMERA) : nullptr);
    m_packets.set(FW_SLOT_MODEL, m_model_packet.get());
    m_packets.set(FW_SLOT_FOG, m_fog_packet.get());
    m_packets.set(FW_SLOT_LIGHT, ctrl ? ctrl->get_light_packet(SCENE_LIGHT) : nullptr);
    m_packets.set(FW_SLOT_TEXTURE_TRANSFORM, m_texture_packet.get());

    model_packets_for_all_t provider(&m_packets);
    m_sky = sky->create_object(uint32_t(look), uint32_t(variant), &provider, true);
    if (!m_sky || !m_sky->is_alive()) {
        m_sky.reset();
        return;
    }
    m_sky->set_packets(&m_packets, m_model_packet.get());
    mirror_sky(*sky, uint32_t(look));

    // The flag holds the result of the call, so a refused entry is tried again at the next
    // set_sky, while a successful one is never repeated.
    if (ctrl && !m_listed) m_listed = ctrl->add_list_object(this);

    m_sun_template.reset(model_desc_u_obtain(SUN_MODEL));
    if (model_desc_u *sun = m_sun_template.get()) {
        m_sun = sun->create_object(0, 0, &provider, true);
        // Its own model packet: the disc is placed apart from the sky.
        if (m_sun && !m_sun->make_own_packets(m_packets)) m_sun.reset();
    }
}

// The texture names come from the material, so the item's reference is held until set_image has
// been given them. The release stands outside the condition because an item without a usable
// texture must be given back too.
void skybox_u::mirror_sky(const model_desc_u &sky, uint32_t look) {
    sky_reflection_t *reflection = game_sky_reflection();
    mstring_dyn_t path;
    if (!reflection || !sky.get_material_path(look, 0, path)) return;
    c_item_t *item = get_material(path.c_str());
    const material_t *material = material_of(item);
    if (const char *texture = material ? material->texture_for("texture_sampler") : nullptr)
        reflection->set_image(texture, material->texture_for("cloud_sampler"));
    if (item) item->release_ref();
}

void skybox_u::update(float dt) {
    const environment_u *environment = get_current_environment();
    const wind_u *wind = environment ? environment->get_wind() : nullptr;
    if (wind) move_clouds(dt, wind->get_direction(), wind->get_speed());
}

void skybox_u::move_clouds(float dt, const vec3_t &direction, float speed) {
    // A wind of 10 along +x for 0.5 seconds moves u by -0.02. fmod keeps the sign of its first
    // argument, so -1.01 becomes -0.01; dropping whole units does not show on a repeating texture.
    const float u = std::fmod(m_scroll.x - direction.x * speed * dt * CLOUD_SPEED, 1.0f);
    const float v = std::fmod(m_scroll.y - dt * speed * direction.z * CLOUD_SPEED, 1.0f);
    // A broken wind (not a number) leaves the clouds where they are.
    if (std::isfinite(u) && std::isfinite(v)) m_scroll = {u, v};
}

bool skybox_u::draw_sky(const vec3_t &camera, const sun_u *sun) {
    if (fw4pp_texture_transform_u *texture = m_texture_packet.get()) {
        texture->matrix = mat4_t::identity();
        texture->matrix[3] = m_scroll.x;
        texture->matrix[7] = m_scroll.y;
    }
    if (m_sky) {
        // Height 0 rather than the camera's means the sky follows the camera sideways but does not
        // rise with it.
        m_sky->set_placement({{camera.x, 0.0f, camera.z}, quat_t()});
        m_sky->draw();
    }
    if (!m_sun || !sun) return false;
    quat_t facing;
    facing.set_cartes(sun->get_direction());
    // Placed before is_visible is asked, so that the answer concerns this frame's position. The
    // false returns here speak of the disc alone; the sky may already have been drawn.
    m_sun->set_placement({camera + sun->get_position() * SUN_DISTANCE, facing});
    if (!m_sun->is_visible()) return false;
    return m_sun->draw();
}

}  // namespace quarn
