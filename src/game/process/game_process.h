#pragma once
// game_process_t: the game's main process, "game" (one; made by the module's stage 0).
// It mounts the game data, registers the game's variables and commands, opens the
// window and the devices, owns the current controller (the menu, hunt or screensaver
// scene, held through set_current_ctrl) and the front-end session, and every frame
// updates and draws the scene and the UI, follows the application's activity and the
// requested graphics mode and path, and runs its command queue (queue 1), on which
// every game command runs. "quit" lets the controller go and asks every process to
// stop; the first shutdown pass stores "/home/config.cfg", shuts the devices down and
// unmounts the data. docs/game-process.md.
#include <cstdint>
#include <optional>

#include "game/process/settings_file.h"
#include "game/process/viewport.h"
#include "game/ui/screen_ctrl.h"
#include "outside/qrnshared/c_item.h"
#include "outside/qrnshared/cmd.h"
#include "outside/qrnshared/cmd_queue.h"
#include "outside/qrnshared/common_proc.h"
#include "outside/qrnshared/def_pool.h"
#include "platform/whole_file.h"
#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/collections/data_cache.h"
#include "qrncore/qrnutils/ufs/std_mount.h"
#include "qrncore/units/unit_ptr.h"

namespace quarn {

class base_ctrl_u;
class fs_device_t;
class front_end_session_t;
class unit_base_t;

// The kinds of controller the game installs, by unit type.
enum game_ctrl_kind_t : int32_t { GAME_CTRL_HUNT = 0, GAME_CTRL_MENU = 1, GAME_CTRL_SCREENSAVER = 2 };
const char *game_ctrl_type_name(game_ctrl_kind_t kind);

// What the loading screen is shown for (show_loading): a mission closes at
// finish_loading; a round shows a tip and waits for a key.
enum game_loading_kind_t : int32_t { GAME_LOADING_MISSION = 0, GAME_LOADING_ROUND = 1 };

class game_process_t : public common_proc_t, public screen_process_t {
public:
    static constexpr int PRIORITY = -100;
    static constexpr int COMMAND_QUEUE = 1;
    static constexpr size_t DATA_CACHE_SIZE = 131072;
    static constexpr const char *ROUNDS_PATH = "/script/round/rounds.unit";
    // The name of the random missions and of "map"'s, which are made in memory: the
    // menu's scene never depends on a folder the game may write in.
    static constexpr const char *MISSION_NAME = "<random mission>";
    // The longest wall-clock time a hunt frame counts with in the average frame rate.
    static constexpr double MAX_COUNTED_FRAME = 1.0;
    // How often what another program's lock kept out is tried again (store_kept_out).
    static constexpr double KEPT_OUT_TRY_SECONDS = 1.0;

    // Installs itself as the screens' process (set_screen_process) and the menu
    // controller's accessor of the menu screens (set_menu_ctrl_access) while it lives.
    game_process_t();
    // Lets a controller still held go, unmounts what is still mounted, unregisters the
    // queue, the commands and the variables.
    ~game_process_t() override;

    // ---- start-up ----
    // The whole start-up, in order (docs/game-process.md). Mount failures and a
    // graphics mode that cannot open end the program.
    void init();
    // Its steps, for tests that need only some of them.
    void mount_game_data();
    void register_console();
    void open_devices();
    void count_rounds();
    // What the game cannot store, logged and posted for the main menu (NOTICE_NOT_STORED).
    void report_stores();

    // ---- the scheduler's operations ----
    void handler() override { frame(); }
    // At the first shutdown signal: shutdown.
    void system() override;
    bool init_gfx2(const gfx_mode_t &mode, bool activate) override;
    void shutdown_gfx2() override;
    bool thaw_gfx2(const gfx_mode_t &mode) override;
    void freeze_gfx2() override;
    void set_paused(bool paused) override { m_paused = paused; }
    bool is_paused() const override { return m_paused; }
    // Asks for a mode switch on the next frame; false (nothing asked) for a mode line
    // that does not parse.
    bool request_mode(const char *driver, const char *device, const char *mode_line, bool fullscreen) override;

    // ---- frames ----
    void frame();
    // The frame's drawing: begin_render, render_scene, render_ui, end_render, in that
    // order (apart for the benchmarks, which time the scene and the UI).
    void render_frame();
    // The frame begun, the window cleared, the scene's view pushed.
    void begin_render();
    // The running controller's scene: the camera and lights, the sky, the scene, the
    // visual objects, the overlay pass and the held weapon in the scope, each flushed
    // into the renderer.
    void render_scene();
    // The UI over the whole window (not in the frame of a capture, unless
    // "g_screenshot_ui" keeps it).
    void render_ui();
    // The view popped, the frame ended, a due capture taken, the buffers swapped.
    void end_render();
    // The render path for the context: "r_path" when it is a valid path the context
    // offers, else 3 when offered, else 1. A fall back from the path asked for is
    // logged once (the frame asks every pass).
    static int32_t choose_gfx_path(r_context_t *context);
    // The viewports from the render context's size.
    void layout_viewports();
    const viewport_t &get_full_viewport() const { return m_full; }
    const viewport_t &get_scene_viewport() const { return m_scene; }
    // How much wider the scene is than the 4:3 picture's (scene_widening): 1 at that
    // shape, in a taller picture and before there is a screen.
    float get_scene_widening() const { return scene_widening(m_scene.aspect()); }
    const viewport_t &get_scope_viewport() const { return m_scope; }
    float get_band_height() const { return m_band_height; }
    void set_band_factor(float factor);
    // Frames per second over the wall-clock time of the hunt frames counted (10 frames
    // in 1 s before any).
    float get_average_fps() const override { return float(m_frames_counted) / m_seconds_counted; }
    // Scratch memory of the frame, freed at its end.
    data_cache_t &get_data_cache() { return m_data_cache; }
    void shutdown();

    // ---- controllers ----
    // The current controller while it is alive, else null.
    base_ctrl_u *get_ctrl() const;
    // True once the controller is gone: removes the loading window, frees the unit
    // garbage, clears controller running; while the controller is busy it closes its
    // windows, which ends what holds it, and answers false only when something holds it
    // still (the caller tries again later).
    bool release_controller();
    // A new controller of the kind becomes current (the one before is let go); false,
    // logged, when the type cannot be made.
    bool install_controller(game_ctrl_kind_t kind);
    bool is_hunt_ctrl(const base_ctrl_u *ctrl) const;
    bool is_controller_running() const { return m_controller_running; }
    void set_controller_running(bool running) { m_controller_running = running; }
    // Forwards to the game data: the round-start flag, then "init_round %u".
    void start_round(uint32_t index);
    // A menu controller becomes current, activated and running; the start screen
    // "highscore" or "party" (else none: the main menu) picks its first screen. False,
    // logged, when no menu controller can be made.
    bool open_menu(const char *start_screen);

    // ---- the loading screen and the splash ----
    void show_loading(game_loading_kind_t kind);
    void finish_loading();
    c_item_t *get_loading_window() const { return m_loading_window.get(); }
    // Ends the UI splash, removes the loading window, sets controller running.
    void close_splash() override;

    // ---- others' operations ----
    double get_wall_frame_time() const override;
    void set_language(const char *language) override;
    // Opens the translation of the key in the web browser, the window deactivated;
    // false (the window active again) when no browser took it.
    bool open_link(const char *key) override;
    void request_minimize() { m_minimize_request = true; }
    // The current controller is a hunt playing a round of a single game (no party)
    // that is not over: "quit", however it comes, saves it first.
    bool is_saved_game() const override;
    // The same round of a single game, which is over: "quit" keeps its score in the
    // high scores instead.
    bool is_game_over() const override;
    // What "quit" does first (the quit question's "yes" may do it before): a single
    // game's round is saved (once: true at once when it is), a game that is over keeps
    // its score in the high scores, and a continued game that ends without a save lets
    // its save go. False when no single game's round is saved.
    bool save_game() override;
    // The settings changed on a screen are stored now (when the player changed any);
    // a store that fails is told on the next main menu (NOTICE_SETTINGS_NOT_STORED). A
    // screen that changed nothing stores only what an earlier store failed to for
    // another reason than another program's lock, asking that lock once without
    // waiting (settings_file_t::store_failed_again).
    void store_settings(bool changed) override;
    // The settings the player chose have changes the program's end would store.
    bool settings_unstored() const override { return m_settings.has_players_unstored_changes(); }
    bool settings_kept_to_store() const override { return m_settings.kept_to_store(); }
    void keep_settings_to_store() override { m_settings.keep_to_store(); }
    // "quit", its stores and those of the shutdown that follows waiting within the
    // bound of the action that asked for it (the quit question's "yes").
    void quit(const platform::lock_wait_bound_t &within) override;
    // Appends the 1-based numbers of the rounds played on the map; true when the
    // progression holds any round.
    bool find_rounds_on_map(const char *map_name, array_dyn_t<uint32_t> &rounds) const override;
    // The round progression of path ("[game] load_unit_tree() - ..." when it does not
    // load); null on failure.
    static owner_ptr_ret_t<unit_base_t> load_unit_tree(const char *path);
    // Fills the pool with a random mission: area, time 11, weather (of the area, or
    // "clear"), and the herds of one species. False when the pool cannot hold it.
    bool make_random_mission(def_pool_t &mission, bool with_weather);
    // Map start-up of the controller's scene from a mission made in memory (name
    // names it in the log); false, logged, when it does not start.
    bool start_mission_pool(base_ctrl_u &ctrl, const def_pool_t &mission, const char *name) {
        return start_mission(ctrl, mission, name);
    }

    bool is_screensaver() const { return m_screensaver; }
    uint32_t get_round_count() const { return m_round_count; }
    bool is_screenshot_pending() const { return m_screenshot_pending; }
    bool is_mode_switch_requested() const { return m_mode_request; }
    const gfx_mode_t &get_previous_mode() const { return m_previous_mode; }

    // The fatal stop without graphics: a message box and the core's abort.
    [[noreturn]] void fatal_no_graphics(unsigned line);

    // ---- the commands that are the process's (game_commands.cpp) ----
    int cmd_map(const cmd_context_t &c);
    int cmd_exit(const cmd_context_t &c);
    int cmd_menu(const cmd_context_t &c);
    int cmd_start(const cmd_context_t &c);
    int cmd_time(const cmd_context_t &c);
    int cmd_path(const cmd_context_t &c);
    int cmd_mode(const cmd_context_t &c);
    int cmd_screenshot(const cmd_context_t &c);
    int cmd_init_round(const cmd_context_t &c);
    int cmd_screensaver(const cmd_context_t &c);
    int cmd_quit(const cmd_context_t &c);

private:
    void mount_failed(const char *text, unsigned line);
    void unmount_game_data();
    void remove_console_window();
    void remove_loading_window();
    void apply_mode_switch();
    void apply_path_change(int32_t path);
    // Counts a hunt frame that took `wall` seconds of wall-clock time.
    void count_hunt_frame(double wall);
    // After a command let the controller go and started nothing: the controller that
    // did not start goes (its units with it), the loading screen goes and the menu
    // opens, so the player always has a screen that leads on; the main menu tells the
    // player (NOTICE_START_REFUSED). Answers the command's result (done).
    int leave_for_menu();
    // After "screensaver" let the controller go and started nothing: the menu
    // (leave_for_menu), or, for a program run with "-screensaver", a queued "quit".
    // Answers the command's result (done).
    int leave_screensaver();
    // A game that is over keeps its points in the high scores (front_end_session_t::
    // keep_final_score, under the name typed into the name entry so far), whatever
    // takes its scene away: "quit", or a command typed in the console ("menu").
    void keep_game_over_score();
    // What the name entry holds so far ("" when it is not up).
    const char *typed_name() const;
    // The program ends: the session's last save of the high scores (store_at_end).
    void store_scores_at_end();
    // What another program's lock kept out (the high scores kept to store again, the
    // settings kept to store, the removal of the save a continued game that ended came
    // from) is tried again every KEPT_OUT_TRY_SECONDS of the frames'
    // time while it waits, until the program's end begins: the lock asked once without
    // waiting, so the picture never stands still for it, and a try that meets it again
    // changes nothing and tells nothing. Each is stored once, as soon as that program
    // is done, wherever the player is.
    void store_kept_out(double dt);
    // What came of a store of the settings while the game runs: a notice of one that
    // failed posted for the next main menu, one stored taking a notice not shown yet
    // back.
    void tell_settings_store(bool stored);
    // The stores of the program's end wait once between them: from the first of the
    // quit question's "yes" and "quit" (or the shutdown, when no "quit" ran) to the
    // end of the shutdown.
    void begin_end_wait();
    // A hunt of the mission (name: its file, or MISSION_NAME), as "start" runs it.
    int start_hunt(const def_pool_t &mission, const char *name);
    // Map start-up of the controller's scene from the mission (path names it); false,
    // logged, when it does not start or nothing can start maps yet.
    bool start_mission(base_ctrl_u &ctrl, const def_pool_t &mission, const char *path);
    static void capture_arrived(const r_image_t *image);
    // Tells the player on the notice line that no screenshot was taken, and why: tried
    // names the file that could not be made or written ("" when none was chosen: the
    // numbers are used up).
    static void tell_screenshot_not_taken(const char *tried);
    // "g_screenshot_ui" and the draw logs' test support (game_process_frame.cpp).
    void register_screenshot_variable();
    void unregister_screenshot_variable();
    // A capture is due in this frame and shows the scene alone: no scope, no UI.
    bool is_clean_capture() const;
    // The frame's draw log as "/home/screenshots/..." with ".draw" for the picture's
    // ".png" (a failure is logged).
    void write_draw_log_beside(uint32_t number);

    data_cache_t m_data_cache{DATA_CACHE_SIZE};
    cmd_queue_t m_queue;
    viewport_t m_full, m_scene, m_scope;
    float m_band_height = 0.0f;
    float m_band_factor = 1.0f;
    c_item_ptr_t m_console_window;
    c_item_ptr_t m_loading_window;
    bool m_ui_recache_request = false;
    bool m_mode_request = false;
    bool m_minimize_request = false;
    gfx_mode_t m_requested_mode;
    gfx_mode_t m_previous_mode;
    bool m_controller_running = false;
    bool m_paused = false;
    uint32_t m_round_count = 0;
    bool m_screensaver = false;
    uint32_t m_frames_counted = 10;
    float m_seconds_counted = 1.0f;
    bool m_screenshot_pending = false;
    bool m_capture_due = false;
    bool m_draw_logs_with_screenshots = false;
    fs_device_t *m_embedded = nullptr;
    fs_device_t *m_translation = nullptr;
    std_mount_t m_mounts;
    bool m_mounted = false;
    def_pool_t m_bindings;
    bool m_bindings_read = false;
    bool m_substances = false;
    front_end_session_t *m_session = nullptr;
    settings_file_t m_settings;
    bool m_home_mounted = false;
    bool m_devices_open = false;
    // "quit" has looked at the game to save (it may run again while the scene is busy).
    bool m_quit_saved = false;
    bool m_game_saved = false;  // the single game's round is saved (save_game)
    std::optional<platform::lock_wait_bound_t> m_end_wait;  // the end's one wait (begin_end_wait)
    double m_kept_out_wait = 0.0;  // the frames' time since what was kept out was last tried
};

// The game process while it lives, else null.
game_process_t *get_game_process();

}  // namespace quarn
