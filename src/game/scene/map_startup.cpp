// Map start-up: a scene from a mission definition ("general": area, weather, wind,
// time, start point, dangerous animals; "animals"; "script_points"), for the menu's
// background, the screensaver and the "start" command (docs/scene.md, "Map start-up").
#include "game/game_data.h"
#include "game/scene/game_ctrl.h"
#include "game/scene/scene_object.h"
#include "game/world/environment.h"
#include "game/world/environment_preset.h"
#include "game/world/start_point.h"
#include "game/world/wind.h"
#include "game/world/landscape.h"
#include "game/world/world.h"
#include "kernel/memory/m_manager.h"
#include "kernel/memory/m_server.h"
#include "kernel/sys.h"
#include "outside/qrnshared/c_item.h"
#include "outside/qrnshared/def_obj.h"
#include "outside/qrnshared/def_pool.h"
#include "outside/qrnshared/def_resource.h"
#include "qrncore/math/ypr.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// A wind direction shorter than this (squared) is no direction: a random one is taken.
constexpr float SHORTEST_WIND_SQUARED = 0.1f;

}  // namespace

// Runs the whole start inside the lifetime of one lock: the definition's pool is borrowed from the
// locked item, so the lock has to outlive start_map. A null pool is still passed on, because
// start_map logs that case and returns false before it loads anything.
bool game_ctrl_u::start_mission(const def_pool_t &mission) {
    c_item_lock_t game(mm_obtain_resource(MM_NAMED_LOAD, GAME_DEFINITION, &def_resource_u::unit_descriptor));
    const def_pool_t *pool = def_resource_u::pool_of(game.get_data());
    if (!start_map(mission, pool) || !pool) return false;
    message("[game] ...load successful");
    // The zero step updates the environment with the weather, wind and hour just set, without
    // moving time on.
    if (environment_u *environment = get_environment()) environment->update(0.0f);
    return true;
}

bool game_ctrl_u::apply_weather(const char *area, const char *weather) {
    environment_u *environment = get_environment();
    if (!environment) return false;
    owner_ptr_t<environment_preset_u> preset(load_environment_preset(area, weather));
    // The load is not tested by itself: apply_preset gets whatever pointer came back, and its
    // answer decides for both steps.
    if (environment->apply_preset(area, preset.get())) return true;
    // The preset's file or one of its parts is missing (both logged by the weather):
    // the clear sky once more, else the environment keeps its defaults.
    if (strcmp(weather, FALLBACK_WEATHER) == 0) return false;
    warning("[game] the weather '%s' of %s cannot be had: trying '%s'", weather, area, FALLBACK_WEATHER);
    owner_ptr_t<environment_preset_u> fallback(load_environment_preset(area, FALLBACK_WEATHER));
    if (!environment->apply_preset(area, fallback.get()))
        warning("[game] no weather for %s: the environment keeps its defaults", area);
    // False even when the fallback was applied: the result tells whether the weather asked for is
    // in place, not whether there is one.
    return false;
}

// Only the two early exits, no game definition and a refused world, give false. Once load_world
// has succeeded, each missing piece has a default or is skipped, and the result is true.
bool game_ctrl_u::start_map(const def_pool_t &mission, const def_pool_t *game) {
    if (!game) {
        error("[game] cannot load /defs/game.def");
        return false;
    }
    const def_obj_t *general = mission.find("general");
    const def_obj_t *animals = mission.find("animals");
    const def_obj_t *script_points = mission.find("script_points");
    mstring_dyn_t area;
    area.copy(general ? general->get_dvalue("area", "") : "");

    mstring_dyn_t folder;
    folder.printf("/map/%s/", area.c_str());
    // Comes before every change below, so that a refused map leaves the stored map name, the
    // environment and the player as they were.
    if (!load_world(folder.c_str(), needs_ground())) return false;
    if (game_data_t *data = get_game_data()) data->map_name.copy(area);
    message("[game] spawning map %s", area.c_str());
    environment_u *environment = get_environment();
    if (environment) environment->apply_view_distance(true);

    message("[game] determining weather...");
    const char *weather = general ? general->get_dvalue("weather", FALLBACK_WEATHER) : FALLBACK_WEATHER;
    vec3_t wind{0.0f, 0.0f, 0.0f};
    if (general) general->get_point("wind_dir", wind);
    // Written as a negated >= so that a NaN length also takes the random heading. A wind of (0.3,
    // 0, 0) has the squared length 0.09 and is replaced; (0.4, 0, 0) has 0.16 and is kept.
    if (!(length_squared(wind) >= SHORTEST_WIND_SQUARED))
        wind = ypr_t(sys_rand() * 360.0f, 0.0f, 0.0f).get_direction();
    // The result is ignored on purpose: a map starts under the fallback or default weather too.
    apply_weather(area.c_str(), weather);
    if (environment) {
        if (wind_u *w = environment->get_wind()) w->set_base_direction(wind);
        float hours = 0.0f;
        // Without a "time" value the environment keeps the hour it has, and that hour is then
        // frozen.
        if (general && general->get_real("time", hours)) environment->set_time_of_day(hours);
        // The map has loaded: the scene keeps its time of day (only "g_time" moves it).
        environment->freeze_time();
    }

    message("[game] spawning avatar");
    placement_t start;
    int32_t start_id = 0;
    if (general) general->get_int("start_id", start_id);
    array_dyn_t<owner_ptr_t<unit_base_t>> starts;
    if (load_start_points(starts, area.c_str()) && starts.get_count() > 0) {
        // An id outside the list selects the first point: with 3 points, 2 stays 2, while 3 and -1
        // both become 0.
        const uint32_t index = start_id >= 0 && uint32_t(start_id) < starts.get_count() ? uint32_t(start_id) : 0;
        if (const auto *point = unit_cast<start_point_u>(starts[index].get()))
            start = placement_t(point->get_placement().position, point->get_placement().rotation);
    }
    world_u *world = get_world();
    physics_ray_hit_t ground;
    // Only the position moves to the ground hit; the rotation stays. Without a world or a hit, the
    // start point's own height is used.
    if (world && world->find_ground(ground, start.position, world_u::MASK_GROUND)) start.position = ground.position;

    message("[game] positioning avatar...");
    if (scene_object_t *player = get_player()) {
        player->set_position(start.position);
        player->set_rotation(start.rotation);
    }

    // A mission without animal entries leaves the AI world untouched, script points included.
    // Otherwise the script points and the dangerous flag are set first, so both are in place when
    // the animals are created.
    if (animals && animals->get_child_count() > 0) {
        if (ai_world_t *ai = get_ai_navigation()) {
            ai->load_script_points(script_points);
            bool dangerous = false;
            if (general) general->get_bool("dangerous_animals", dangerous);
            ai->set_dangerous_animals(dangerous);
            ai->create_animals(animals, game);
        }
    }
    return true;
}

}  // namespace quarn
