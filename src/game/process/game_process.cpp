#include "game/process/game_process.h"

#include "embedded_archive.h"
#include "game/ctrl/menu_ctrl.h"
#include "game/game_localisation.h"
#include "game/game_module.h"
#include "game/game_data.h"
#include "game/game_version.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/process/game_commands.h"
#include "game/process/game_cvars.h"
#include "game/process/round_file.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/session/front_end_session.h"
#include "game/session/savegame.h"
#include "game/session/store_notice.h"
#include "game/session/window_desc.h"
#include "game/ui/menus/loading_screen.h"
#include "game/ui/menu_ctrl_link.h"
#include "game/ui/system/profilerhdl.h"
#include "game/ui/system/system_windows.h"
#include "kernel/atomic_file.h"
#include "kernel/console/commands.h"
#include "kernel/console/cvars.h"
#include "kernel/gfx/gfx.h"
#include "kernel/input/input.h"
#include "kernel/oswindow.h"
#include "kernel/process_table.h"
#include "kernel/sound/sound.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/ui.h"
#include "platform/memory.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "qrncore/qrnutils/substance/substance_db.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/strings/string_dyn.h"
#include "qrncore/system/cmdline.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_bank.h"
#include "qrncore/units/unit_system.h"

namespace quarn {

namespace {

game_process_t *the_process = nullptr;

constexpr const char *CONTROLLER_TYPES[] = {"hunt_ctrl", "menu_ctrl", "screensaver_ctrl"};

// Priorities of the game's own mounts: the stored archive between "base.tzk" (50) and
// the patch archives (60 on); translations above every archive.
constexpr int32_t EMBEDDED_PRIORITY = 55;
constexpr int32_t TRANSLATION_PRIORITY = 360;

// The game's impulses and its built-in bindings, the system layer of the bindings.
const inp_impulse_name_t game_impulses[] = {
    {100, "forward"},  {101, "backward"},   {102, "left"},       {103, "right"},       {105, "strafeleft"},
    {106, "straferight"}, {107, "lookup"},  {108, "lookdown"},   {109, "fastturn"},    {110, "mleft"},
    {111, "mright"},   {112, "mlookup"},    {113, "mlookdown"},  {130, "weap_fire"},   {131, "weap_reload"},
    {158, "FIXME-HELP"}, {160, "FIXME-BUGREPORT"}, {161, "FIXME-TELEPORT"}, {0, nullptr}};

// The keys of the developer's commands. They are not typed (they are privileged), so
// the screensaver, which ends on any typed key, goes without them: its commands are
// only "screensaver" and "quit", and a key that ran nothing would not end it.
const char command_bindings[] = R"(def commands {
    def grave { command: "ui t console:system_02" privileged: "1" }
    def f6 { command: "profiler" privileged: "1" }
    def f11 { command: "bugreport" privileged: "1" }
    def f10 { command: "screenshot" privileged: "1" }
}
)";
const char screensaver_command_bindings[] = "def commands {\n}\n";
const char impulse_bindings[] = R"(def impulses {
    def w { impulse: "forward" }
    def s { impulse: "backward" }
    def a { impulse: "strafeleft" }
    def d { impulse: "straferight" }
    def larrow { impulse: "left" }
    def rarrow { impulse: "right" }
    def uarrow { impulse: "lookup" }
    def darrow { impulse: "lookdown" }
    def lshift { impulse: "fastturn" }
    def rshift { impulse: "fastturn" }
    def lctrl { impulse: "weap_fire" }
    def rctrl { impulse: "weap_fire" }
    def mouse1 { impulse: "weap_fire" }
    def enter { impulse: "weap_reload" }
    def r { impulse: "weap_reload" }
    def mouse3 { impulse: "weap_reload" }
    def mouseup { impulse: "mlookdown" }
    def mousedown { impulse: "mlookup" }
    def mouseleft { impulse: "mleft" }
    def mouseright { impulse: "mright" }
}
)";

const char *cvar_text(const char *name, const char *fallback) {
    const cvar_t *v = cvar_get(name);
    return v ? v->get_text() : fallback;
}

int32_t cvar_int(const char *name) {
    const cvar_t *v = cvar_get(name);
    return v ? v->get_int() : 0;
}

// The mode taken when "r_mode" holds no mode line.
constexpr const char *DEFAULT_MODE_LINE = "1024x768x32x0";

void settings_warning(const char *text) { warning("%s", text); }

}  // namespace

const char *game_ctrl_type_name(game_ctrl_kind_t kind) {
    return kind >= GAME_CTRL_HUNT && kind <= GAME_CTRL_SCREENSAVER ? CONTROLLER_TYPES[kind] : "";
}

game_process_t *get_game_process() { return the_process; }

namespace {

// The menu screens write these two fields of the current menu controller.
bool menu_ctrl_fields(base_ctrl_u &ctrl, menu_ctrl_fields_t &out) {
    auto *menu = dynamic_cast<menu_ctrl_u *>(&ctrl);
    if (!menu) return false;
    out.scene_visible = &menu->scene_visible;
    out.pending_step = &menu->pending_step;
    return true;
}

}  // namespace

game_process_t::game_process_t() : common_proc_t(PRIORITY) {
    set_name("game");
    the_process = this;
    game_module_set_process(this);
    set_screen_process(this);
    set_menu_ctrl_access(menu_ctrl_fields);
}

game_process_t::~game_process_t() {
    if (get_current_ctrl() || m_controller_running) set_current_ctrl(nullptr);
    unmount_game_data();
    unregister_game_commands();
    unregister_profiler_command();
    if (m_queue.id >= 0) cmd_unregister_queue(&m_queue);
    unregister_game_cvars();
    unregister_screenshot_variable();
    if (the_process == this) the_process = nullptr;
    if (game_module_process() == this) game_module_set_process(nullptr);
    if (get_screen_process() == this) set_screen_process(nullptr);
    if (get_menu_ctrl_access() == menu_ctrl_fields) set_menu_ctrl_access(nullptr);
}

// ---- start-up ----

void game_process_t::init() {
    mount_game_data();
    m_screensaver = cdl_param("-screensaver", 1) != unsigned(-1);
    register_console();
    message("%s init ver.%s\t(rev. \"%s\")", "Fernwold", GAME_VERSION, GAME_BUILD);
    m_home_mounted = m_mounts.mount_home(STD_HOME_FOLDER);
    if (!m_home_mounted) error("The home folder is not mounted: nothing is stored");
    fs_mkdir("/home/screenshots", FS_REALM_VIRTUAL);
    run_autoexec();
    m_settings.open();
    if (cvar_t *language = cvar_get("g_lang"); language && strcmp(language->get_text(), "en") == 0)
        language->set("en_us");
    const char *language = cvar_text("g_lang", "en_us");
    load_localisation(language);
    message("language %s", language);
    if (cvar_t *device = cvar_get("s_device")) device->set("snddev");
    open_devices();
    platform::settings_store_set_warning_sink(settings_warning);
    m_session = new front_end_session_t();
    if (m_session) message("session started");
    else error("No memory for the front-end session");
    if (m_session) m_settings.report(*m_session);
    if (m_session) report_stores();
    if (!inp_restore_bindings(m_bindings_read ? &m_bindings : nullptr)) error("The built-in key bindings do not apply");
    inp_set_active(true);
    count_rounds();
    // Every variable is there and the settings read: what the game has not changed
    // when the file is read back at a store.
    m_settings.remember();
    cmd_execute(m_screensaver ? "screensaver" : "menu");
}

void game_process_t::store_settings(bool changed) {
    if (changed) tell_settings_store(m_settings.store_changes());
    else if (m_settings.failed_to_store()) tell_settings_store(m_settings.store_failed_again());
}

void game_process_t::tell_settings_store(bool stored) {
    if (!m_session) return;
    if (stored) {
        // Stored now: a failure not shown yet no longer holds.
        m_session->take_notice(NOTICE_SETTINGS_NOT_STORED);
        return;
    }
    // Tried again when the options next close and at the end: what another program's
    // lock refused is stored once it is done.
    const store_problem_t &problem = m_settings.write_problem();
    mstring_dyn_t reason, text;
    store_reason_text(problem, reason);
    lcl_format(text, store_refused_by_lock(problem) ? "@@ui_settings_not_stored_busy@@" : "@@ui_settings_not_stored@@",
               {reason.c_str()});
    m_session->post_notice(NOTICE_SETTINGS_NOT_STORED, text.c_str());
}

void game_process_t::store_kept_out(double dt) {
    // The end's stores are the last: what they cannot store is lost, never stored
    // after them.
    const bool scores = m_session && !m_end_wait && m_session->scores_to_store_again();
    const bool settings = m_session && !m_end_wait && m_settings.kept_to_store();
    const bool save = m_session && !m_end_wait && savegame_forget_kept();
    if (!scores && !settings && !save) {
        m_kept_out_wait = 0.0;
        return;
    }
    m_kept_out_wait += dt;
    if (m_kept_out_wait < KEPT_OUT_TRY_SECONDS) return;
    m_kept_out_wait = 0.0;
    // Each lock is asked once and, when free, held for the store, whose own locks of
    // the folder are then this one; nothing in between may wait.
    const platform::lock_wait_bound_t no_wait(0);
    if (scores) {
        const store_lock_t hold(SCORES_HOME_PATH, store_lock_t::TRY);
        if (!hold.busy()) m_session->store_scores_again();
    }
    if (settings) {
        const store_lock_t hold(m_settings.get_path(), store_lock_t::TRY);
        if (!hold.busy()) tell_settings_store(m_settings.store_kept());
    }
    if (save) {
        const store_lock_t hold(SAVEGAME_PATH, store_lock_t::TRY);
        if (!hold.busy()) savegame_forget_continued();
    }
}

void game_process_t::mount_failed(const char *text, unsigned line) {
    v_abort_fail(text, "game_process", line, "mount_game_data");
}

void game_process_t::mount_game_data() {
    if (!m_mounts.mount_directories(STD_MOUNT_GAME)) mount_failed("[game] Error mounting external game data.", __LINE__);
    if (m_embedded) ufs_unmount(m_embedded);
    m_embedded = ufs_mount_romfs(fernwold_builtin_archive, uint32_t(fernwold_builtin_archive_size), "",
                                 EMBEDDED_PRIORITY);
    if (!m_embedded) mount_failed("[game] Error mounting embedded game data.", __LINE__);
    if (fs_directory_exists("translation", FS_REALM_SYSTEM)) {
        if (m_translation) ufs_unmount(m_translation);
        m_translation = ufs_mount(FS_DEVICE_DIRECTORY, "translation", "/l10n", true, TRANSLATION_PRIORITY);
    }
    m_mounted = true;
}

void game_process_t::unmount_game_data() {
    if (m_translation) ufs_unmount(m_translation);
    m_translation = nullptr;
    if (m_mounted) m_mounts.unmount_directories();
    m_mounted = false;
    if (m_embedded) ufs_unmount(m_embedded);
    m_embedded = nullptr;
}

void game_process_t::register_console() {
    register_game_cvars();
    if (m_queue.id < 0) cmd_register_queue(&m_queue, COMMAND_QUEUE);
    register_game_commands(m_screensaver);
    register_screenshot_variable();
    // Runs at once, off the queue (the built-in F6 binding).
    register_profiler_command();
}

void game_process_t::open_devices() {
    mstring_dyn_t title;
    if (!lcl_translate_string(title, "@@game_name@@")) title.copy("Fernwold");
    // A program without any window system runs on without windows.
    oswindow_init(title.c_str(), "game.exe", 1);
    ui_init();
    snd_init_devices();
    gfx_init_devices();
    inp_init_devices();
    m_devices_open = true;

    const bool fullscreen = m_screensaver || cvar_int("r_fullscreen") != 0;
    gfx_mode_t mode;
    if (!mode.parse(cvar_text("r_driver", ""), cvar_text("r_device", ""), cvar_text("r_mode", ""), fullscreen)) {
        warning("[game] r_mode '%s' is no video mode: %s is used", cvar_text("r_mode", ""), DEFAULT_MODE_LINE);
        mode.parse(cvar_text("r_driver", ""), cvar_text("r_device", ""), DEFAULT_MODE_LINE, fullscreen);
    }
    // The renderer opens no window of its own: the game's main window is made here.
    if (!oswindow_get_window(OSWINDOW_MAIN))
        oswindow_create(OSWINDOW_MAIN, title.c_str(), 0, mode.mode.width, mode.mode.height, mode.fullscreen);
    oswindow_show(oswindow_get_window(OSWINDOW_MAIN));
    if (!init_gfx2(mode, true)) fatal_no_graphics(__LINE__);

    oswindow_activate_main_window();
    inp_init_input(game_impulses);
    snd_distance_factor(1.0f);
    snd_def_mm_distances(20.0f, 500.0f);
    m_bindings.clear();
    mstring_dyn_t bindings(m_screensaver ? screensaver_command_bindings : command_bindings);
    m_bindings_read = bindings.append(string(impulse_bindings)) &&
                      m_bindings.read_text(bindings.c_str(), bindings.length(), "<built-in bindings>");
    set_substance_file("/material/material.db");
    substance_db_request();
    m_substances = true;
    if (cvar_int("g_console") != 0) {
        const window_desc_t &console = WINDOW_SYSTEM_CONSOLE;
        m_console_window = ui_winsert(console.group, console.name, console.insert_flags, console.layout);
    }
}

void game_process_t::report_stores() {
    // Whatever is stored only at the end (the settings, the savegame and its binding
    // value) is looked at now, so that the player hears of it in this start: a store
    // found failing at the end could only be logged.
    store_problem_t problems[4];
    uint32_t count = 0;
    fs_path_t home, inside;
    if (!m_home_mounted && std_mount_t::get_home_directory(home, STD_HOME_FOLDER) &&
        inside.printf("%s/x", home.c_str())) {
        // A home folder that could not be made holds nothing: what keeps it from being
        // made is told, once for all.
        for (store_what_t what : {STORE_SETTINGS, STORE_SCORES, STORE_SAVE}) {
            // The session told its own.
            if (what == STORE_SCORES && m_session->scores_store_problem().reason != STORE_REASON_NONE) {
                problems[count++] = m_session->scores_store_problem();
                continue;
            }
            problems[count] = check_system_store_of(what, inside.c_str());
            if (problems[count].reason == STORE_REASON_NONE) {
                problems[count].reason = STORE_REASON_WRITE_FAILED;
                problems[count].where.copy(home);
            }
            log_store_problem(problems[count++]);
        }
        mstring_dyn_t text;
        store_notice_text(problems, count, text);
        m_session->post_notice(NOTICE_NOT_STORED, text.c_str());
        return;
    }
    if (m_settings.store_problem().reason != STORE_REASON_NONE) {
        problems[count] = m_settings.store_problem();
        log_store_problem(problems[count++]);
    }
    // The session told its own.
    if (m_session->scores_store_problem().reason != STORE_REASON_NONE) problems[count++] = m_session->scores_store_problem();
    problems[count] = check_store_of(STORE_SAVE, SAVEGAME_PATH);
    if (problems[count].reason != STORE_REASON_NONE) log_store_problem(problems[count++]);
    char store_file[4096];
    if (platform::settings_store_path(store_file, sizeof store_file)) {
        problems[count] = check_system_store_of(STORE_SAVE, store_file);
        if (problems[count].reason != STORE_REASON_NONE) log_store_problem(problems[count++]);
    }
    if (count == 0) return;
    mstring_dyn_t text;
    store_notice_text(problems, count, text);
    m_session->post_notice(NOTICE_NOT_STORED, text.c_str());
}

void game_process_t::count_rounds() {
    // The hunt controller's hookup units are what the rounds' trails name: a hunt
    // controller stands while the progression loads.
    unit_system_t *system = unit_system_t::get_default();
    const bool hunt = system && system->get_bank().get_descriptor(CONTROLLER_TYPES[GAME_CTRL_HUNT]) &&
                      install_controller(GAME_CTRL_HUNT);
    owner_ptr_t<unit_base_t> progression(load_round_progression(ROUNDS_PATH));
    m_round_count = round_progression_count(progression.get());
    progression.reset();
    if (hunt) set_current_ctrl(nullptr);
    if (game_data_t *data = get_game_data()) data->round_count = m_round_count;
    message("%u rounds", m_round_count);
}

// ---- shutdown ----

void game_process_t::system() {
    if (signal == SIGNAL_SHUTDOWN) shutdown();
    common_proc_t::system();
}

void game_process_t::shutdown() {
    // The last stores (the high scores when no "quit" ran, the settings) share the
    // end's one wait.
    begin_end_wait();
    store_scores_at_end();
    // Whatever scene is still up goes before the devices it draws and sounds on.
    if (get_current_ctrl()) set_current_ctrl(nullptr);
    m_controller_running = false;
    remove_loading_window();
    remove_console_window();
    delete m_session;
    m_session = nullptr;
    m_settings.store();
    m_end_wait.reset();
    if (m_devices_open) {
        shutdown_gfx2();
        snd_device_shutdown();
        gfx_shutdown_devices();
        snd_shutdown_devices();
    }
    // One-shots still sounding (a camera click in the last frames) go now, while the
    // unit system they live in still frees what is released.
    snd_finish();
    if (m_substances) substance_db_release();
    m_substances = false;
    m_bindings.clear();
    m_bindings_read = false;
    if (m_devices_open) oswindow_shutdown();
    m_devices_open = false;
    platform::settings_store_set_warning_sink(nullptr);
    unmount_game_data();
}

void game_process_t::remove_console_window() {
    if (!m_console_window) return;
    c_item_t *window = m_console_window.get();
    m_console_window.release();
    if (ui_is_running()) ui_wremove(window);
}

void game_process_t::remove_loading_window() {
    if (!m_loading_window) return;
    c_item_t *window = m_loading_window.get();
    m_loading_window.release();
    if (ui_get_splash() == window) ui_set_splash(nullptr);
    if (ui_is_running()) ui_wremove(window);
}

[[noreturn]] void game_process_t::fatal_no_graphics(unsigned line) {
    mstring_dyn_t text, caption;
    if (!lcl_translate_string(text, "@@sys_no_graphics@@")) text.copy("sys_no_graphics");
    if (!lcl_translate_string(caption, "@@game_name@@")) caption.copy("game_name");
    error("%s", text.c_str());
    platform::shell_message_box(caption.c_str(), text.c_str());
    v_abort_fail(text.c_str(), "game_process", line, "fatal_no_graphics");
}

// ---- controllers ----

base_ctrl_u *game_process_t::get_ctrl() const { return get_current_ctrl(); }

bool game_process_t::release_controller() {
    keep_game_over_score();
    remove_loading_window();
    unit_system_t::clean_garbage();
    m_controller_running = false;
    base_ctrl_u *ctrl = get_current_ctrl();
    if (!ctrl) {
        set_current_ctrl(nullptr);
        return true;
    }
    if (ctrl->get_busy_count() != 0) {
        // Closing the windows ends every UI effect that holds the scene, the game's
        // only holders (docs/game-process.md); a count raised some other way is
        // waited for.
        ctrl->close_windows();
        if (ctrl->get_busy_count() != 0) return false;
    }
    set_current_ctrl(nullptr);
    return true;
}

bool game_process_t::install_controller(game_ctrl_kind_t kind) {
    const char *type = game_ctrl_type_name(kind);
    unit_system_t *system = unit_system_t::get_default();
    owner_ptr_ret_t<base_ctrl_u> ctrl;
    if (system) ctrl = unit_cast<base_ctrl_u>(owner_ptr_ret_t<unit_base_t>(system->create_unit(type)));
    if (!ctrl) {
        set_current_ctrl(nullptr);
        error("No controller of the type '%s' can be made", type);
        return false;
    }
    set_current_ctrl(std::move(ctrl));
    return true;
}

bool game_process_t::is_hunt_ctrl(const base_ctrl_u *ctrl) const {
    if (!ctrl) return false;
    unit_system_t *system = unit_system_t::get_default();
    const unit_descriptor_t *hunt = system ? system->get_bank().get_descriptor(CONTROLLER_TYPES[GAME_CTRL_HUNT]) : nullptr;
    return hunt && unit_system_t::inherits_from(ctrl->get_descriptor(), hunt);
}

void game_process_t::start_round(uint32_t index) {
    if (game_data_t *data = get_game_data()) data->start_round(index);
    else error("No game data: round %u is not started", index);
}

// ---- the loading screen ----

void game_process_t::show_loading(game_loading_kind_t kind) {
    remove_loading_window();
    m_loading_window = ui_winsert(WINDOW_SPLASH_LOAD.group, WINDOW_SPLASH_LOAD.name, WINDOW_SPLASH_LOAD.insert_flags,
                                  WINDOW_SPLASH_LOAD.layout);
    if (!m_loading_window) return;
    ui_set_splash(m_loading_window.get());
    if (loading_screen_t *screen = loading_screen_of(m_loading_window.get()))
        screen->start_loading(kind == GAME_LOADING_ROUND);
    // One frame, so that the screen shows while the scene loads.
    if (gfx_is_active() && is_gfx_up()) render_frame();
}

void game_process_t::finish_loading() {
    if (loading_screen_t *screen = loading_screen_of(m_loading_window.get())) screen->finish_loading();
    // The scene before this one is gone: its memory goes back to the system.
    platform::memory_give_back();
}

void game_process_t::close_splash() {
    if (ui_is_running()) ui_set_splash(nullptr);
    remove_loading_window();
    m_controller_running = true;
}

// ---- others' operations ----

void game_process_t::set_language(const char *language) {
    load_localisation(language ? language : "");
    m_ui_recache_request = true;
}

namespace {

// The main window's activation as the window system would report it.
void post_activation(bool active) {
    oswindow_record_t *main = oswindow_main_window();
    if (!main) return;
    platform::window_event_t event;
    event.window = main->handle;
    event.active = active ? 1 : 0;
    event.type = platform::WINDOW_EVENT_ACTIVATE;
    oswindow_procedure(main, event);
    event.type = platform::WINDOW_EVENT_APP_ACTIVATE;
    oswindow_procedure(main, event);
}

}  // namespace

bool game_process_t::open_link(const char *key) {
    // The game leaves the screen to the browser.
    post_activation(false);
    mstring_dyn_t url;
    const bool opened = lcl_translate_string(url, key ? key : "") && platform::shell_open_page(url.c_str());
    if (opened) return true;
    if (!url.is_empty()) error("The page '%s' does not open", url.c_str());
    // No browser comes to take the screen, and the window keeps the focus it had, so
    // the window system would never report the game active again: it takes the
    // screen back at once rather than stay frozen.
    post_activation(true);
    return false;
}

namespace {

// The scene is a round of a single game: what a save could resume, or the end of one.
const game_data_t *single_game_round() {
    const hunt_ctrl_u *hunt = hunt_ctrl_u::current();
    const game_data_t *data = get_game_data();
    return hunt && hunt->plays_round() && data && !data->is_party_mode() ? data : nullptr;
}

}  // namespace

bool game_process_t::is_saved_game() const {
    const game_data_t *data = single_game_round();
    return data && !data->is_game_over();
}

bool game_process_t::is_game_over() const {
    const game_data_t *data = single_game_round();
    return data && data->is_game_over();
}

bool game_process_t::find_rounds_on_map(const char *map_name, array_dyn_t<uint32_t> &rounds) const {
    owner_ptr_t<unit_base_t> progression(load_round_progression(ROUNDS_PATH));
    const uint32_t count = round_progression_count(progression.get());
    for (uint32_t n = 1; n <= count; ++n) {
        unit_base_t *round = round_progression_get(progression.get(), n);
        if (round && map_name && strcmp(round_map_name(round), map_name) == 0) rounds.append(n);
    }
    return count > 0;
}

owner_ptr_ret_t<unit_base_t> game_process_t::load_unit_tree(const char *path) { return load_round_progression(path); }

}  // namespace quarn
