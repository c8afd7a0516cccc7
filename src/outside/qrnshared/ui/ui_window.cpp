/*
 * Draws a window's tree of views and routes input into it. Drawing and pointer lookup share one
 * flattened, sorted list of views: drawing runs through it forwards, the lookup backwards, so the
 * view drawn last is the first to be offered the pointer. A pointer event first settles the hover
 * and then goes to the captured view, the hovered view or the window, while a key event goes to
 * the focused view. What a view leaves unconsumed may become an action, which the window offers to
 * its handler and then to its owner. Focus, hover and capture are plain pointers, so a view
 * leaving the tree must go through forget.
 */
#include "outside/qrnshared/ui/ui_window.h"

#include <algorithm>

#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/ui_handler.h"
#include "outside/qrnshared/ui/ui_item.h"

namespace quarn {

namespace {

struct placed_t {
    int32_t layer;
    uint32_t index;  // tree order
    ui_view_t *view;
};

// The visible views of a window in drawing order: by layer, then tree order. Hidden
// subtrees and child windows are left out; inactive ones too when `active_only`.
void drawing_order(ui_window_t *window, array_dyn_t<placed_t> &out, bool active_only) {
    uint32_t index = 0;
    struct walker_t {
        array_dyn_t<placed_t> &out;
        uint32_t &index;
        bool active_only;
        void walk(ui_view_t *v, bool root) {
            if (!v->visible || (active_only && !v->active)) return;
            // The root flag lets the window pass its own test; without it the walk would stop at
            // the window and the list would stay empty.
            if (!root && ui_as_window(v)) return;
            // A parent takes its index before its children do, so on the same layer it is drawn
            // beneath them.
            out.append(placed_t{v->layer, index++, v});
            if (ui_group_t *g = ui_as_group(v))
                for (uint32_t i = 0; i < g->child_count(); ++i)
                    if (ui_view_t *c = g->child(i)) walk(c, false);
        }
    } walker{out, index, active_only};
    walker.walk(window, true);
    placed_t *data = out.get_data();
    // std::sort does not keep equal elements in order, so the index has to break ties. Views A, B,
    // C with layers 1, 0, 1 and indexes 0, 1, 2 come out as B, A, C.
    std::sort(data, data + out.get_count(), [](const placed_t &a, const placed_t &b) {
        return a.layer != b.layer ? a.layer < b.layer : a.index < b.index;
    });
}

ui_act_param_t pointer_param(const ui_event_t &e) {
    ui_act_param_t p;
    p.x = e.x;
    p.y = e.y;
    return p;
}

}  // namespace

// A window covers the whole reference screen until its layout says otherwise.
ui_window_t::ui_window_t() {
    rect = ui_reference_rect();
    window = this;
}

ui_window_t::~ui_window_t() {
    // Cleared first, so that nothing reached from here on finds a view through the dying window.
    m_focus = m_hover = m_capture = nullptr;
    // The handler may outlive this window through other references, so it is told to drop its link
    // before the window's reference goes.
    if (ui_handler_t *h = get_handler()) h->set_window_item(nullptr);
    handler_item.release();
}

ui_window_t *ui_window_of(const c_item_t *item) { return ui_as_window(ui_entity_of(item)); }

ui_handler_t *ui_window_t::get_handler() const { return ui_as_handler(ui_entity_of(handler_item.get())); }

bool ui_window_t::action(ui_view_t *source, uint32_t type, ui_act_param_t *param) {
    // Held: the handler may remove the window it serves.
    c_item_ptr_t hold(handler_item);
    if (ui_handler_t *h = get_handler())
        if (h->handle(source, type, param)) return true;
    return owner ? owner->action(source, type, param) : false;
}

// Does nothing when the item has no view or the view belongs to another window.
void ui_window_t::layer_change(c_item_t *item, int32_t new_layer) {
    ui_view_t *v = ui_view_of(item);
    if (!v || v->get_window() != this) return;
    v->layer = new_layer;
    v->changed(UI_CHANGED_LAYER);
}

void ui_window_t::focus(c_item_t *item) { set_focus(ui_view_of(item)); }

void ui_window_t::set_focus(ui_view_t *view) {
    if (view && view->get_window() != this) return;
    // Focus on the window itself counts as no focus; feed sends keys to the window in that case
    // anyway.
    if (view == this) view = nullptr;
    if (view == m_focus) return;
    ui_view_t *old = m_focus;
    // Set before the leave action, so a handler that asks for the focus during it sees the new
    // view, and a nested call for the same view returns at once.
    m_focus = view;
    if (old) {
        old->mark_dirty();
        ui_act_param_t p;
        // The leave action may remove the old view, so its item is held until the call returns.
        c_item_ptr_t hold(old->get_item());
        old->action(old, UI_ACT_FOCUS_LEAVE, &p);
    }
    if (view) view->mark_dirty();
}

void ui_window_t::dirty_cache(ui_view_t *view) {
    if (view) view->cache_dirty = true;
    else ui_walk(this, [](ui_view_t *v) { v->cache_dirty = true; });
}

// Raises no leave actions: the pointers are just dropped, and set_hover relies on this to notice a
// view that was removed during an action.
void ui_window_t::forget(ui_view_t *view) {
    if (m_focus == view) m_focus = nullptr;
    if (m_hover == view) m_hover = nullptr;
    if (m_capture == view) m_capture = nullptr;
}

void ui_window_t::draw_window(r_queue_t *queue) {
    // Keeps the handler alive from pre_wdraw to post_wdraw, even if drawing replaces the window's
    // handler.
    c_item_ptr_t hold(handler_item);
    ui_handler_t *h = get_handler();
    if (h) h->pre_wdraw();
    array_dyn_t<placed_t> order;
    // Inactive views are still drawn; only view_at leaves them out.
    drawing_order(this, order, false);
    for (const placed_t &p : order) {
        ui_view_t *v = p.view;
        if (v->cache_dirty) {
            v->cache.clear();
            v->zml_precache(v->cache);
            v->cache_dirty = false;
        }
        // Cached records enter the queue before those of the view's own draw. The queue refers to
        // the cache's texts, so the cache must not change until the queue is flushed.
        v->cache.flush(queue);
        v->draw(queue);
    }
    if (h) h->post_wdraw();
}

ui_view_t *ui_window_t::view_at(float x, float y) {
    array_dyn_t<placed_t> order;
    drawing_order(this, order, true);
    // The unsigned index is tested before it is decremented, so an empty list ends the loop at
    // once and the last pass sees index 0.
    for (uint32_t i = order.get_count(); i-- > 0;) {
        ui_view_t *v = order[i].view;
        // A view without an extent (a group that names no coordinates) takes no pointer,
        // nor does a plain group: a full-size one laid over a screen's controls (its
        // effect views) would take every click from them.
        const ui_rect_t &r = v->hit_rect();
        if (v == this || (v->view_flags & UI_VIEW_POINTER_THROUGH)) continue;
        if (r.width() > 0.0f && r.height() > 0.0f && r.contains(x, y)) return v;
    }
    return this;
}

void ui_window_t::set_hover(ui_view_t *view, const ui_event_t &event) {
    if (view == this) view = nullptr;
    if (view == m_hover) return;
    ui_view_t *old = m_hover;
    // Stored before any action is raised, so that forget can clear it if the leave action removes
    // the new view.
    m_hover = view;
    ui_act_param_t p = pointer_param(event);
    if (old) {
        c_item_ptr_t hold(old->get_item());
        old->mark_dirty();
        // Only an entry gives up the focus here; an input line keeps it when the pointer moves
        // away. The focus leave action comes before the pointer leave action.
        if (m_focus == old && old->is_entry()) set_focus(nullptr);
        old->action(old, UI_ACT_POINTER_LEAVE, &p);
    }
    // The leave action may have taken the new view out of the window.
    if (view && m_hover == view) {
        c_item_ptr_t hold(view->get_item());
        view->mark_dirty();
        if (view->is_entry() && view->is_active() && (!m_focus || m_focus->is_entry())) set_focus(view);
        // Tested again because moving the focus raises an action of its own, which may have
        // changed the hover.
        if (m_hover == view) view->action(view, UI_ACT_POINTER_ENTER, &p);
    }
}

void ui_window_t::feed(ui_event_t *event) {
    if (!event || event->type == ui_event_t::NONE) return;
    c_item_ptr_t hold_window(get_item());
    if (event->is_key()) {
        // A focused view that is hidden or inactive gets no keys but keeps the focus; the window
        // takes the keys meanwhile.
        ui_view_t *target = m_focus && m_focus->is_visible() && m_focus->is_active() ? m_focus : this;
        c_item_ptr_t hold(target->get_item());
        target->handle_event(event);
        if (event->consumed) return;
        const uint32_t ctrl = ui_get_ctrlcallback(event);
        if ((ctrl & UI_CTRL_TAB) && (ctrl & UI_CTRL_PRESS) && target->handle_tab((event->modifiers & UI_MOD_SHIFT) != 0)) {
            event->consumed = true;
            return;
        }
        ui_act_param_t p = pointer_param(*event);
        // The low 16 bits carry the key code and the next 8 the modifiers: code 0x41 with
        // modifiers 0x2 gives 0x00020041.
        p.word0 = (event->code & 0xFFFFu) | ((event->modifiers & 0xFFu) << 16);
        target->action(target, event->type == ui_event_t::KEY_DOWN ? UI_ACT_KEY_DOWN : UI_ACT_KEY_UP, &p);
        return;
    }
    // Runs even while a view holds the capture, so enter and leave actions still follow the
    // pointer; the capture only decides who gets the event itself.
    set_hover(view_at(event->x, event->y), *event);
    ui_view_t *target = m_capture ? m_capture : (m_hover ? m_hover : this);
    c_item_ptr_t hold(target->get_item());
    // The focus moves before the view handles the press, so its handler already finds itself
    // focused.
    if (event->type == ui_event_t::BUTTON_DOWN && (target->view_flags & UI_VIEW_FOCUSABLE) && target->is_active())
        set_focus(target);
    target->handle_event(event);
    if (event->consumed) return;
    ui_act_param_t p = pointer_param(*event);
    switch (event->type) {
        case ui_event_t::BUTTON_DOWN:
            p.word0 = event->buttons;
            target->action(target, UI_ACT_BUTTON_DOWN, &p);
            break;
        case ui_event_t::BUTTON_UP:
            p.word0 = event->buttons;
            target->action(target, UI_ACT_BUTTON_UP, &p);
            break;
        case ui_event_t::POINTER_MOVE: target->action(target, UI_ACT_POINTER_MOVE, &p); break;
        default: break;
    }
}

}  // namespace quarn
