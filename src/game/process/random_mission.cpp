// The random missions of the screensaver and of the menu's background hunt.
#include "game/game_module.h"
#include "game/process/game_hooks.h"
#include "game/process/game_process.h"
#include "kernel/memory/m_server.h"
#include "kernel/sys.h"
#include "outside/qrnshared/def_resource.h"
#include "qrncore/numerics/random_mt.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

constexpr const char *GAME_DEFINITION = "/def/game.def";
// The hour of every random mission.
constexpr int32_t MISSION_HOUR = 11;

// The count must match the length of the list it goes with, as the weather is drawn as an index
// below it.
struct area_t {
    const char *name;
    const char *const *weathers;
    uint32_t weather_count;
};
constexpr const char *FULL_WEATHERS[] = {"clear", "rain", "sunset", "violet"};
constexpr const char *PEAKS_WEATHERS[] = {"clear", "rain", "sunset"};
// The area draw below uses a literal 3, so an added area is not picked until that number grows
// too.
constexpr area_t AREAS[] = {{"valley", FULL_WEATHERS, 4}, {"cross", FULL_WEATHERS, 4}, {"peaks", PEAKS_WEATHERS, 3}};
constexpr const char *SPECIES[] = {"whitetail", "moose", "grizzly"};

}  // namespace

// False means only that one of the two objects could not be created; a mission left without herds
// is logged and still returns true.
bool game_process_t::make_random_mission(def_pool_t &pool, bool with_weather) {
    def_obj_t *general = nullptr;
    if (!pool.create_object("animals") || !(general = pool.create_object("general"))) return false;
    // The multiplication by 2^32 spreads a fraction below 1 over the 32-bit seed range: 0.5 gives
    // 2147483648.
    random_mt_t random(uint32_t(double(sys_rand()) * 4294967296.0));
    const area_t &area = AREAS[random.rand_u(3)];
    general->set_value("area", area.name);
    general->set_int("time", MISSION_HOUR);
    // With the weather off no number is drawn here, so the species takes the generator's second
    // number instead of its third.
    const char *weather = with_weather ? area.weathers[random.rand_u(area.weather_count)] : "clear";
    general->set_value("weather", weather);
    const char *species = SPECIES[random.rand_u(3)];
    message("A random mission: %s at %d o'clock, %s weather, herds of %s", area.name, MISSION_HOUR, weather, species);

    if (auto *write_herds = game_module_factory<game_write_herds_t>(GAME_HOOK_WRITE_HERDS)) {
        // The lock stays in scope until the herds are written, because the definition pool is
        // reached through its data.
        c_item_lock_t game(mm_obtain_resource(MM_NAMED_LOAD, GAME_DEFINITION, &def_resource_u::unit_descriptor));
        const def_pool_t *definition = def_resource_u::pool_of(game.get_data());
        if (!definition) error("%s does not load: the mission has no animals", GAME_DEFINITION);
        else if (!write_herds(pool, *definition, species, area.name, float(MISSION_HOUR)))
            error("No herds of %s for the mission in %s", species, area.name);
    } else {
        verbose("no herd writer: the mission in %s has no animals", area.name);
    }
    return true;
}

}  // namespace quarn
