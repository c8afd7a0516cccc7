/*
 * Turns the actions of a screen's views into captions, focus effects, sounds and pointer shapes.
 * handle() mostly records what is wanted (a caption, a pointer state), and handler() carries it
 * out in the next frame, so the last request before a frame wins. on_wcreate() starts the id lists
 * and the effect cache afresh for its window, and on_wdestroy() lets them go. Effects borrow an
 * idle view from that cache, and handler() parks the view again once its effect is over. An
 * in-game dialog also holds the hunt, with m_holds_game remembering whether there is a hold to
 * give back.
 */
#include "game/ui/basehdl.h"

#include <cmath>

#include "game/scene/base_ctrl.h"
#include "game/ui/controls/button_control.h"
#include "game/ui/controls/find_item.h"
#include "game/ui/screen_ctrl.h"
#include "game/ui/effects/uifx_view.h"
#include "game/one_shot_sound.h"
#include "kernel/input/input.h"
#include "kernel/sound/sound.h"
#include "kernel/sound/sound_unit.h"
#include "kernel/sys.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/ui_group.h"
#include "outside/qrnshared/ui/ui_window.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

// Keeps the array ascending; false when the id was there already (or no memory).
bool add_sorted(array_dyn_t<int32_t> &ids, int32_t id) {
    // Finds the first place whose id is not below the new one: in {3, 7} the id 5 stops at index 1
    // and goes before 7, while 9 runs to the end and is appended.
    uint32_t at = 0;
    while (at < ids.get_count() && ids[at] < id) ++at;
    if (at < ids.get_count() && ids[at] == id) return false;
    return (at == ids.get_count() ? ids.append(id) : ids.insert(at, id)) != nullptr;
}

// Relies on the ascending order: the loop gives up at the first larger id.
bool contains(const array_dyn_t<int32_t> &ids, int32_t id) {
    for (uint32_t i = 0; i < ids.get_count() && ids[i] <= id; ++i)
        if (ids[i] == id) return true;
    return false;
}

// Null for an item whose view is no effect view, so callers test the result before using it.
uifx_text_view_t *uifx_view_of(const c_item_t *item) { return dynamic_cast<uifx_text_view_t *>(ui_view_of(item)); }

}  // namespace

// The text returned belongs to the button, so use it before the button or its markup changes.
const char *base_handler_t::button_markup(const ui_view_t *view) {
    const auto *button = dynamic_cast<const ui_button_t *>(view);
    if (!button) return "";
    // Only check and radio buttons stay down after a click. A normal button held by the pointer
    // still answers with its n_zml.
    const bool pressed = (button->button_type == ui_button_t::CHECK || button->button_type == ui_button_t::RADIO) &&
                         button->down;
    return (pressed ? button->p_zml : button->n_zml).c_str();
}

base_handler_t::base_handler_t() = default;

base_handler_t::~base_handler_t() = default;

// ---- the window's life ----

void base_handler_t::on_wcreate() {
    ui_handler_t::on_wcreate();
    // The lists start empty with each window, so a derived handler has to add its silent and
    // sounding ids after this call, not before it. Clearing the reported ids lets a missing item
    // be logged again for the new window.
    m_silent_ids.clear();
    m_sounding_ids.clear();
    m_reported_ids.clear();
    build_uifx_cache();
    // A name the handler already has is kept; the window's name only fills an empty one.
    if (!*get_name()) {
        if (ui_window_t *window = get_window()) set_name(window->window_name.c_str());
    }
    set_caption(" ");
}

void base_handler_t::on_wdestroy() {
    // The cache and the caption refer to items of the window, so they are dropped before the base
    // class finishes the teardown.
    m_uifx_cache.clear();
    m_caption_view.release();
    m_caption_shown = false;
    m_silent_ids.clear();
    m_sounding_ids.clear();
    ui_handler_t::on_wdestroy();
}

void base_handler_t::on_wshow() {
    ui_handler_t::on_wshow();
    m_pointer_state = POINTER_NORMAL;
    m_idle_time = IDLE_AT_SHOW;
    // Makes the next pointer move set a new reference position, so that the distance covered while
    // the screen was away does not count as use.
    m_pointer_known = false;
}

// ---- every frame ----

void base_handler_t::handler() {
    ui_handler_t::handler();
    // Writes a newly chosen caption once; m_caption_shown keeps later frames from setting the same
    // text again.
    if (m_caption_view && !m_caption_shown) {
        set_caption(m_caption_text.c_str());
        m_caption_shown = true;
    }
    // Without a pointer layer the state simply waits here until there is one.
    if (m_pointer_state != POINTER_NONE && ui_pget(0)) {
        // A pointer layout without its three groups keeps the state for the next
        // frame; the rest of this frame waits with it.
        if (!apply_pointer_state()) return;
    }
    // Clears away effects that have ended. A view with a start still pending is not idle, so it
    // keeps the rectangle run_uifx() gave it.
    for (const c_item_ptr_t &item : m_uifx_cache) {
        uifx_text_view_t *view = uifx_view_of(item.get());
        if (view && view->is_idle()) park_uifx_view(view);
    }
    // Idle is a screen's time without the player: while another window holds the
    // keyboard (the console the player types in), the player is busy there, and the
    // screen's time starts again once it has the keys back.
    if (ui_key_window() == get_window_item()) m_idle_time += float(sys_get_lastdelta());
    else m_idle_time = 0.0f;
}

bool base_handler_t::apply_pointer_state() {
    ui_view_t *pointer = ui_view_of(ui_pget(0));
    // All three groups are looked up before one is touched, so a layout lacking a group is left as
    // it was instead of half switched.
    ui_view_t *groups[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        groups[i] = ui_view_of(find_item_by_id(pointer, i + 1));
        if (!groups[i]) return false;
    }
    for (uint32_t i = 0; i < 3; ++i) {
        // State 2 shows groups[1] and hides the other two; the effect belonging to it is then item
        // 102.
        const bool current = i + 1 == m_pointer_state;
        groups[i]->show(current);
        // The shape's own effect runs while it shows; a layout without it has none.
        uifx_text_view_t *effect = uifx_view_of(find_item_by_id(pointer, POINTER_EFFECT_BASE + int32_t(i) + 1));
        if (!effect) continue;
        if (current) effect->start();
        else effect->stop();
    }
    // Marks the shape as applied, so the following frames skip this work until an action asks for
    // a shape again.
    m_pointer_state = POINTER_NONE;
    return true;
}

// ---- the UIFX cache ----

void base_handler_t::build_uifx_cache() {
    // Clearing first means a window without the group ends up with an empty cache, which is what
    // run_uifx() tests before it logs.
    m_uifx_cache.clear();
    ui_group_t *group = ui_as_group(ui_view_of(find_item(UIFX_CACHE_ITEM)));
    if (!group) return;
    // Only effect views can run effects: anything else in the group is left alone.
    for (uint32_t i = 0; i < group->child_count(); ++i)
        if (uifx_view_of(group->child_item(i))) m_uifx_cache.append(c_item_ptr_t(group->child_item(i)));
}

void base_handler_t::park_uifx_view(ui_view_t *view) {
    if (auto *effect = dynamic_cast<uifx_text_view_t *>(view)) effect->stop();
    // handler() parks idle views in each frame; this test keeps an already empty view from
    // reporting a size change every time.
    if (view->rect == ui_rect_t{}) return;
    view->rect = ui_rect_t{};
    view->changed(UI_CHANGED_SIZE);
}

void base_handler_t::run_uifx(const ui_rect_t &rect, const char *text, const char *effect_name, int32_t layer,
                              int32_t id) {
    uifx_text_view_t *view = nullptr;
    // A view just started counts as busy at once, so two effects requested in the same frame take
    // different views.
    for (const c_item_ptr_t &item : m_uifx_cache) {
        uifx_text_view_t *candidate = uifx_view_of(item.get());
        if (candidate && candidate->is_idle()) {
            view = candidate;
            break;
        }
    }
    if (!view) {
        // All busy: the effect is only decoration, so it is dropped.
        if (m_uifx_cache.is_empty()) error("UIFX not available - missing UIFX cache (9999)");
        return;
    }
    view->rect = rect;
    view->changed(UI_CHANGED_SIZE);
    view->set_value("text", text ? text : "");
    view->set_value("effect_name", effect_name ? effect_name : "");
    char id_text[16];
    // The caller's id 5 becomes "10005", which keeps it apart from the small ids of a layout, and
    // handle() subtracts the base again. The id -1 gets no base and is written as 4294967295.
    snprintf(id_text, sizeof id_text, "%u", id == -1 ? 0xFFFFFFFFu : uint32_t(id + UIFX_ID_BASE));
    view->set_value("id", id_text);
    if (ui_window_t *window = get_window()) window->layer_change(view->get_item(), layer);
    view->start();
}

// An effect run with id -1 cannot be stopped alone, as -1 here matches the whole cache. The id 5
// matches the views carrying 10005.
void base_handler_t::stop_uifx(int32_t id) {
    for (const c_item_ptr_t &item : m_uifx_cache) {
        uifx_text_view_t *view = uifx_view_of(item.get());
        if (view && (id == -1 || view->id == id + UIFX_ID_BASE)) park_uifx_view(view);
    }
}

// An empty cache counts as idle, so waiting for the effects to end does not hang on a layout
// without the group.
bool base_handler_t::uifx_idle() const {
    for (const c_item_ptr_t &item : m_uifx_cache) {
        const uifx_text_view_t *view = uifx_view_of(item.get());
        if (view && !view->is_idle()) return false;
    }
    return true;
}

// ---- actions ----

bool base_handler_t::handle(ui_view_t *view, uint32_t type, ui_act_param_t *param) {
    ui_window_t *window = get_window();
    // Input to a hidden window stops here, before track_idle(), and so leaves the idle time alone.
    if (!window || !window->is_visible()) return false;
    track_idle(type, param);
    switch (type) {
    case UI_ACT_POINTER_ENTER:
        pointer_entered(view);
        break;
    case UI_ACT_POINTER_LEAVE:
        // Leaving a view that is no button keeps the pointer state. When the pointer goes from one
        // button to the next within a frame, the enter that follows sets the active shape again
        // before handler() applies anything.
        if (view && (view->view_flags & UI_VIEW_BUTTON)) m_pointer_state = POINTER_NORMAL;
        leave_caption(view);
        break;
    case UI_ACT_LIST_LEAVE:
        leave_caption(view);
        break;
    case UI_ACT_ACTIVATE: {
        const int32_t id = view ? view->id : -1;
        // An id in neither list sounds, one in the silent list alone does not, and one in both
        // sounds again. An action without a view has the id -1 and is looked up like the others.
        if (is_sounding_id(id) || !is_silent_id(id)) play_accept_sound();
        break;
    }
    case UI_ACT_LIST_SELECT:
        play_accept_sound();
        break;
    case UI_ACT_LIST_ENTER:
        // A null answer leaves the present caption standing.
        if (const char *text = query_caption(view, param)) {
            m_caption_view = view ? view->get_item() : nullptr;
            m_caption_text = text;
            m_caption_shown = false;
        }
        break;
    case UI_ACT_EFFECT_DONE:
        // Views of the effect cache carry 10000 + the caller's id; views a layout
        // places itself keep their small ids. -1 (no id) is never reported.
        if (view && view->id != -1) on_effect_done(view->id >= UIFX_ID_BASE ? view->id - UIFX_ID_BASE : view->id);
        break;
    default:
        break;
    }
    return false;
}

void base_handler_t::track_idle(uint32_t type, const ui_act_param_t *param) {
    // Forgetting the position as well lets the next move start a new measurement from where the
    // pointer is then.
    if (type == UI_ACT_KEY_UP || type == UI_ACT_BUTTON_UP) {
        m_idle_time = 0.0f;
        m_pointer_known = false;
        return;
    }
    if (type != UI_ACT_POINTER_MOVE || !param) return;
    // The distance is taken from this reference position, not from the previous move, so small
    // steps add up: two moves of 6 to the right make 12, which is over the slack of 10. A distance
    // of exactly 10 does not count yet.
    if (!m_pointer_known) {
        m_pointer_x = param->x;
        m_pointer_y = param->y;
        m_pointer_known = true;
    }
    if (std::fabs(param->x - m_pointer_x) + std::fabs(param->y - m_pointer_y) > POINTER_IDLE_SLACK) {
        m_idle_time = 0.0f;
        m_pointer_known = false;
    }
}

void base_handler_t::pointer_entered(ui_view_t *view) {
    if (!view) return;
    // Any view with a caption shows it, button or not; the effect, the sound and the pointer shape
    // below are for buttons alone.
    if (!view->caption.is_empty()) {
        m_caption_view = view->get_item();
        m_caption_text = view->caption.c_str();
        m_caption_shown = false;
    }
    if (!(view->view_flags & UI_VIEW_BUTTON)) return;
    // The effect copies the button's look and place, one layer number below it. With the id -1 its
    // end is not reported to on_effect_done().
    run_uifx(view->rect, button_markup(view), FOCUS_EFFECT, view->layer - 1, -1);
    play_ui_sound(FOCUS_SOUND);
    m_pointer_state = POINTER_ACTIVE;
}

void base_handler_t::leave_caption(ui_view_t *view) {
    // Only the view that owns the caption may clear it. If the enter of a new view arrives before
    // the leave of the old one, the new caption survives.
    if (!view || !m_caption_view || m_caption_view.get() != view->get_item()) return;
    m_caption_view.release();
    m_caption_shown = false;
    // Blanked at once and not in handler(), which does nothing for the caption while no view owns
    // it.
    set_caption(" ");
}

// ---- its own operations ----

void base_handler_t::set_caption(const char *text) {
    // Uses find_item() and not ui_item(), as a layout may do without a caption line and that is
    // not worth a log line.
    entity_t *line = ui_view_of(find_item(CAPTION_ITEM));
    if (!line) return;
    // A templated text takes it as its value, a plain text as its text.
    if (!line->try_set_value("value", text ? text : "")) line->try_set_value("text", text ? text : "");
}

// By default list entries have no caption; a screen with captions for its entries overrides this.
const char *base_handler_t::query_caption(ui_view_t *, ui_act_param_t *) { return nullptr; }

void base_handler_t::on_effect_done(int32_t) {}

// ---- sounds ----

void base_handler_t::play_ui_sound(const char *path) {
    play_one_shot_sound(path, {.volume = UI_SOUND_VOLUME});
}

void base_handler_t::add_silent_id(int32_t id) { add_sorted(m_silent_ids, id); }

// The id goes into both lists, and the sounding one wins in handle(). A later add_silent_id() for
// the same id therefore does not silence it.
void base_handler_t::add_sounding_id(int32_t id) {
    if (is_sounding_id(id)) return;
    add_sorted(m_silent_ids, id);
    add_sorted(m_sounding_ids, id);
}

bool base_handler_t::is_silent_id(int32_t id) const { return contains(m_silent_ids, id); }

bool base_handler_t::is_sounding_id(int32_t id) const { return contains(m_sounding_ids, id); }

// ---- in-game dialogs ----

void base_handler_t::show_in_game() {
    // The qualified call bypasses overrides, so a derived on_wshow() can call show_in_game()
    // without calling itself again.
    base_handler_t::on_wshow();
    if (current_ctrl_is_hunt()) hold_game(true);
}

void base_handler_t::hide_in_game() {
    ui_handler_t::on_whide();
    // Not tied to the current controller: hold_game() itself returns early when this handler holds
    // nothing.
    hold_game(false);
}

void base_handler_t::hold_game(bool hold) {
    if (hold == m_holds_game) return;
    m_holds_game = hold;
    screens_set_paused(hold);
    snd_set_current_tag(hold ? SOUND_TAG_DIALOG : SOUND_TAG_GAME);
    ui_pshow(hold ? 0 : -1);
    inp_handle_impulses(!hold);
}

// ---- items ----

c_item_t *base_handler_t::find_item(int32_t id) const { return find_item_by_id(get_window(), id); }

c_item_t *base_handler_t::ui_item(int32_t id) {
    c_item_t *item = find_item(id);
    if (!item) report_item(id, false);
    return item;
}

bool base_handler_t::show_item(int32_t id, bool visible) {
    ui_view_t *view = ui_view(id);
    if (!view) return false;
    view->show(visible);
    return true;
}

bool base_handler_t::set_item_value(int32_t id, const char *name, const char *text) {
    ui_view_t *view = ui_view(id);
    return view && view->set_value(name, text ? text : "");
}

bool base_handler_t::set_item_text(int32_t id, const char *text) {
    ui_view_t *view = ui_view(id);
    if (!view) return false;
    // The "text" is tried only when the item refuses "value".
    return view->try_set_value("value", text ? text : "") || view->set_value("text", text ? text : "");
}

const char *base_handler_t::layout_name() const {
    ui_window_t *window = get_window();
    return window ? window->path.c_str() : "";
}

void base_handler_t::report_item(int32_t id, bool wrong_class) {
    // Both kinds of message share one list, so an id logged as missing is not logged again as
    // being of another class for the same window.
    if (!add_sorted(m_reported_ids, id)) return;
    if (wrong_class) ::quarn::error("[ui] '%s': item %d for %s is of another class", layout_name(), id, get_class_name());
    else ::quarn::error("[ui] '%s': no item %d for %s", layout_name(), id, get_class_name());
}

}  // namespace quarn
