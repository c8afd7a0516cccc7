// The game process's frame: the scene's update and drawing, the UI, the graphics
// path and mode, the application's activity, the command queue.
#include <cstdlib>
#include <cstring>

#include "game/one_shot_sound.h"
#include "game/process/game_cvars.h"
#include "game/process/game_process.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/scene_object.h"
#include "game/session/store_notice.h"
#include "game/ui/system/notice_line.h"
#include "game/visuals/effects/visual_objects.h"
#include "game/visuals/shaders/shaderlib.h"
#include "game/world/environment.h"
#include "kernel/console/commands.h"
#include "kernel/console/cvars.h"
#include "kernel/gfx/gfx.h"
#include "kernel/input/input.h"
#include "kernel/kernel_files.h"
#include "kernel/oswindow.h"
#include "kernel/gfx/screenshot.h"
#include "kernel/sound/sound.h"
#include "kernel/sys.h"
#include "outside/qrnshared/cvar.h"
#include "outside/qrnshared/effect_registry.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/visbase/camera.h"
#include "qrncore/profiler/profiler.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// The render paths a renderer may offer; "r_path" names one of them.
constexpr int32_t VALID_PATHS[] = {1, 2, 3, 5, 6, 8, 10, 12, 14};
constexpr int32_t FALLBACK_PATH = 3;
constexpr int32_t LAST_PATH = 1;

// The path asked for and the one drawn in its place, as last reported. The path is
// chosen again every frame: a fall back is reported once, and again only after the
// path asked for was drawn or another fall back came.
struct path_fallback_t {
    bool reported = false;
    int32_t asked = 0, drawn = 0;
};
path_fallback_t last_fallback;

void report_path_fallback(int32_t asked, int32_t drawn) {
    if (asked == drawn) {
        last_fallback.reported = false;
        return;
    }
    if (last_fallback.reported && last_fallback.asked == asked && last_fallback.drawn == drawn) return;
    last_fallback = {true, asked, drawn};
    message("[game] The renderer offers no render path %d: path %d is drawn instead.", asked, drawn);
}

// Left Alt and F4 together end the game.
constexpr int TRIGGER_LEFT_ALT = 56;
constexpr int TRIGGER_F4 = 62;

constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;

constexpr const char *CAMERA_CLICK = "/sound/ui/cameraclick.ogg";
constexpr float CAMERA_CLICK_VOLUME = 0.5f;

// A screenshot shows the scene alone unless "g_screenshot_ui" is 1: then the scope
// and the UI stay in its frame, and the picture is what the player sees. A choice of
// the moment, not stored.
cvar_t screenshot_ui_variable("g_screenshot_ui", "0");

// Test support: with this variable set, every screenshot also writes its frame's draw
// log as text beside the picture (the same name, ".draw" for ".png"), so that tests
// know what the picture must show and where.
constexpr const char DRAW_LOG_VARIABLE[] = "FERNWOLD_SCREENSHOT_DRAW_LOGS";

bool trigger_down(int code) {
    const inp_trigger_t *t = inp_get_trigger_code(code);
    return t && t->down;
}

}  // namespace

// ---- graphics ----

bool game_process_t::init_gfx2(const gfx_mode_t &mode, bool activate) {
    if (!common_proc_t::init_gfx2(mode, activate)) return false;
    layout_viewports();
    set_path(choose_gfx_path(get_context()));
    common_init_effects(get_context(), get_path());
    if (const cvar_t *gamma = cvar_get("r_gamma")) gfx_set_gamma(get_device(), gamma->get_float());
    return true;
}

void game_process_t::shutdown_gfx2() {
    common_shutdown_effects(get_context(), get_path());
    common_proc_t::shutdown_gfx2();
}

bool game_process_t::thaw_gfx2(const gfx_mode_t &mode) {
    if (!common_proc_t::thaw_gfx2(mode)) return false;
    layout_viewports();
    set_path(choose_gfx_path(get_context()));
    common_init_effects(get_context(), get_path());
    return inp_thaw_input();
}

void game_process_t::freeze_gfx2() {
    inp_freeze_input();
    common_shutdown_effects(get_context(), get_path());
    common_proc_t::freeze_gfx2();
}

bool game_process_t::request_mode(const char *driver, const char *device, const char *mode_line, bool fullscreen) {
    if (!m_requested_mode.parse(driver, device, mode_line, fullscreen)) return false;
    m_mode_request = true;
    return true;
}

int32_t game_process_t::choose_gfx_path(r_context_t *context) {
    const cvar_t *path = cvar_get("r_path");
    const int32_t asked = path ? path->get_int() : FALLBACK_PATH;
    bool valid = false;
    for (int32_t v : VALID_PATHS) valid = valid || v == asked;
    // Without a context there is nothing to draw with, and nothing to report.
    if (!context) return LAST_PATH;
    int32_t drawn = LAST_PATH;
    if (valid && gfx_is_path_available(context, asked)) drawn = asked;
    else if (gfx_is_path_available(context, FALLBACK_PATH)) drawn = FALLBACK_PATH;
    report_path_fallback(asked, drawn);
    return drawn;
}

void game_process_t::layout_viewports() {
    int32_t width = 0, height = 0;
    if (!get_screen_size(&width, &height)) return;
    const viewport_layout_t l = quarn::layout_viewports(float(width), float(height), m_band_factor);
    m_full = l.full;
    m_scene = l.scene;
    m_scope = l.scope;
    m_band_height = l.band;
}

void game_process_t::set_band_factor(float factor) {
    m_band_factor = factor;
    layout_viewports();
}

// ---- the frame ----

void game_process_t::frame() {
    const double dt = get_frame_time();
    if (gfx_is_active() && is_gfx_up()) {
        if (game_cvar(2)->get_int() != 0) {
            // The renderer's counts of the frame before.
            const r_stats_t stats = get_context() ? get_context()->get_stats() : r_stats_t();
            const uint32_t textures = stats.texture_binds, vertices = stats.vertices, draws = stats.draws;
            const double fps = dt > 0.0 ? 1.0 / dt : 0.0;
            gfx_reset_stats(get_context());
            verbose("%-5.1f\tms / %-5.1f fps\t/ tc:%u\t/ vc:%u / dc:%u / TPS: %-5.1f M", dt * 1000.0, fps, textures,
                    vertices, draws, double(textures) * fps * 0.000001);
        }
        if (!m_paused && m_controller_running)
            if (base_ctrl_u *ctrl = get_ctrl()) ctrl->update(float(dt));
        render_frame();
        if (m_controller_running && is_hunt_ctrl(get_ctrl())) count_hunt_frame(get_wall_frame_time());
    }

    bool path_change = false;
    int32_t wanted = get_path();
    if (get_device() && get_context()) {
        wanted = choose_gfx_path(get_context());
        path_change = wanted != get_path();
    }
    if (m_screensaver && !oswindow_is_monitor_active()) cmd_execute("quit");

    enum step_t { NOTHING, ACTIVITY, PATH, MODE, MINIMIZE } step = NOTHING;
    const bool active = oswindow_is_application_active();
    if (active != is_gfx_up()) step = ACTIVITY;
    if (is_gfx_up()) {
        if (path_change) step = PATH;
        if (m_mode_request) step = MODE;
        if (m_minimize_request) step = MINIMIZE;
    }
    switch (step) {
        case MODE: apply_mode_switch(); break;
        case PATH: apply_path_change(wanted); break;
        case ACTIVITY:
            if (!change_application_active(active)) fatal_no_graphics(__LINE__);
            break;
        case MINIMIZE: m_minimize_request = false; break;
        case NOTHING: break;
    }
    if (m_ui_recache_request) {
        ui_recache();
        m_ui_recache_request = false;
    }
    cmd_process_queue(COMMAND_QUEUE);
    store_kept_out(dt);
    m_data_cache.free_all();
    snd_update_state();
    profiler_advance_frame();
    if (trigger_down(TRIGGER_LEFT_ALT) && trigger_down(TRIGGER_F4)) cmd_execute("quit");
}

double game_process_t::get_wall_frame_time() const { return sys_get_real_step(); }

void game_process_t::count_hunt_frame(double wall) {
    // A stall longer than a second (a window dragged, the system busy) is no frame
    // rate: it counts as one slow frame of a second.
    ++m_frames_counted;
    m_seconds_counted += float(wall < MAX_COUNTED_FRAME ? wall : MAX_COUNTED_FRAME);
}

void game_process_t::apply_mode_switch() {
    m_previous_mode = get_mode();
    freeze_gfx2();
    if (!thaw_gfx2(m_requested_mode)) {
        error("Failed to switch\tvideo mode.");
        if (!thaw_gfx2(m_previous_mode)) {
            error("Failed to switch\tback to\tprevious video mode.");
            fatal_no_graphics(__LINE__);
        }
    }
    ui_recache();
    m_mode_request = false;
}

void game_process_t::apply_path_change(int32_t path) {
    common_shutdown_effects(get_context(), get_path());
    set_path(path);
    common_init_effects(get_context(), path);
    ui_recache();
}

void game_process_t::render_frame() {
    begin_render();
    render_scene();
    render_ui();
    end_render();
}

void game_process_t::begin_render() {
    // The draw logs written beside screenshots need the log of every frame kept.
    if (m_draw_logs_with_screenshots && get_context()) get_context()->set_draw_log(true);
    gfx_begin_frame(get_device());
    gfx_clear(get_context(), m_full.to_view(), OPAQUE_BLACK);
    gfx_view_push(m_scene.to_view());
}

void game_process_t::render_scene() {
    r_context_t *context = get_context();
    base_ctrl_u *ctrl = m_controller_running ? get_ctrl() : nullptr;
    if (!ctrl) return;
    ctrl->update_camera_and_lights();
    // The sky is queued first and drawn with the scene: its materials come after the
    // scene's opaque ones and lie at the far end of the depth range, behind
    // everything the scene draws and shaded only where the scene leaves the view empty.
    // Its step has a profiler zone of its own, which reads the clock: under the fixed
    // clock every reading moves the cycle count the random draws mix in (sys_rand), so
    // the zones of a frame are part of what makes a scripted run's random draws (the
    // menu's hunt, the intro's camera) what they are.
    {
        profiler_sample_t sample("update_skybox", "update_skybox");
        if (environment_u *environment = ctrl->get_environment()) environment->update_skybox();
    }
    ctrl->draw();
    // The main camera's view and camera matrices for what draws after the scene.
    if (const pp_camera_u *camera = ctrl->get_camera_packet(0)) gfx_camera_load(*camera);
    visual_objects_render();
    shaderlib_queue_render_and_flush(context);
    if (ctrl->has_overlay_pass()) {
        ctrl->draw_overlay();
        shaderlib_queue_render_and_flush(context);
    }
    scene_object_t *player = ctrl->get_player();
    if (!is_clean_capture() && player && player->has_weapon_overlay()) {
        m_scope.select();
        player->draw_weapon_overlay();
        shaderlib_queue_render_and_flush(context);
    }
}

void game_process_t::render_ui() {
    gfx_cache_sweep();
    // A picture of the scene alone leaves the UI's drawing out, not its frame: the
    // keys of this input frame reach their windows, or a release would be lost and
    // its key left held (an input line repeating it).
    if (is_clean_capture()) {
        ui_process(get_context(), false);
        return;
    }
    gfx_cache_push();
    m_full.select();
    ui_process(get_context());
    gfx_cache_pop();
}

void game_process_t::end_render() {
    r_context_t *context = get_context();
    gfx_view_pop();
    gfx_end_frame(get_device());
    gfx_try_capture(context);
    gfx_swapbuffers(context);
    // The capture was due in this frame: whether or not one came, the UI and the
    // scope draw again from the next frame on.
    m_screenshot_pending = false;
}

// ---- screenshots ----

void game_process_t::register_screenshot_variable() {
    if (screenshot_ui_variable.hash == 0) cvar_register_variable(&screenshot_ui_variable);
    m_draw_logs_with_screenshots = getenv(DRAW_LOG_VARIABLE) != nullptr;
}

void game_process_t::unregister_screenshot_variable() {
    if (screenshot_ui_variable.hash != 0) cvar_unregister_variable(&screenshot_ui_variable);
}

bool game_process_t::is_clean_capture() const {
    return m_screenshot_pending && screenshot_ui_variable.get_int() == 0;
}

void game_process_t::write_draw_log_beside(uint32_t number) {
    char name[FS_PATH_MAX];
    r_context_t *context = get_context();
    if (!context || !screenshot_name(name, sizeof name, SCREENSHOT_PATTERN, number)) return;
    // ".draw" is a byte longer than the ".png" it stands for.
    const size_t length = strlen(name);
    if (length < 4 || length + 2 > sizeof name || strcmp(name + length - 4, ".png") != 0) return;
    memcpy(name + length - 4, ".draw", 6);
    mstring_dyn_t text;
    auto_ptr_t<file_t> file(fs_create(name, FS_REALM_VIRTUAL));
    if (!context->get_draw_log().dump(text) || !file || !file->write(text.c_str(), text.length()))
        error("[game] The draw log of screenshot %u is not written to '%s'", number, name);
}

int game_process_t::cmd_screenshot(const cmd_context_t &) {
    m_screenshot_pending = true;
    if (gfx_screen_capture(&capture_arrived) < 0) m_screenshot_pending = false;
    return cmd_t::DONE;
}

void game_process_t::capture_arrived(const r_image_t *image) {
    game_process_t *game = get_game_process();
    mstring_dyn_t tried;
    if (image && screenshot_save_as(image, SCREENSHOT_PATTERN, tried)) {
        // The file just written holds the number before the counter's.
        if (game && game->m_draw_logs_with_screenshots) game->write_draw_log_beside(screenshot_counter() - 1);
        play_one_shot_sound(CAMERA_CLICK, {.volume = CAMERA_CLICK_VOLUME});
    } else if (image) {
        tell_screenshot_not_taken(tried.c_str());
    }
    if (game) game->m_screenshot_pending = false;
}

void game_process_t::tell_screenshot_not_taken(const char *tried) {
    // The log has told why; the player hears it where F10 was pressed, in the words
    // the main menu uses for what cannot be stored.
    mstring_dyn_t text;
    if (*tried) {
        store_check_t check;
        check_store(tried, check);
        store_problem_t problem;
        problem.reason = store_reason_of(check);
        problem.where.copy(check.where);
        if (problem.reason == STORE_REASON_NONE) {
            // The folder takes files: the system refused this one (a full disk).
            problem.reason = STORE_REASON_WRITE_FAILED;
            kernel_file_system_name(string(tried), problem.where);
        }
        mstring_dyn_t reason;
        store_reason_text(problem, reason);
        lcl_format(text, "@@ui_screenshot_not_taken@@", {reason.c_str()});
    } else {
        lcl_translate_string(text, "@@ui_screenshot_numbers_used@@");
    }
    notice_line_show(text.c_str());
}

}  // namespace quarn
