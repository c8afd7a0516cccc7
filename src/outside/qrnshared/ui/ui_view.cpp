/*
 * Gives a view its base behaviour: reading layout attributes, moving and stretching its rectangle,
 * stepping the keyboard focus, and answering whether it is visible or selected. A change alters
 * the fields first and then reaches mark_dirty(), often through the virtual changed(), so a
 * derived class can react with the new values in place. Marking only sets a flag; the rendered
 * records are rebuilt later by the window. Focus and hover live in the window, not here, so a view
 * without one is neither focused nor hovered. Actions climb from child to parent until a hook
 * answers true.
 */
#include "outside/qrnshared/ui/ui_view.h"

#include "outside/qrnshared/ui/ui_group.h"
#include "outside/qrnshared/ui/ui_window.h"

namespace quarn {

namespace {

// The size changes with the coordinates: the view renders again.
bool set_coords(entity_t *entity, const evalue_def_t &def, const char *text) {
    // A text that is refused returns before changed(), so the failed set does not mark the view
    // dirty.
    if (!evd_coords(entity, def, text)) return false;
    static_cast<ui_view_t *>(entity)->changed(UI_CHANGED_SIZE);
    return true;
}

bool set_layer(entity_t *entity, const evalue_def_t &def, const char *text) {
    if (!evd_layer(entity, def, text)) return false;
    static_cast<ui_view_t *>(entity)->changed(UI_CHANGED_LAYER);
    return true;
}

// Every focusable view of the window that can take the focus now, in tree order.
void focus_chain(ui_window_t *window, array_dyn_t<ui_view_t *> &out) {
    ui_walk(window, [&](ui_view_t *v) {
        // is_visible() also looks at the parents and the window, so a hidden window yields an
        // empty chain.
        if ((v->view_flags & UI_VIEW_FOCUSABLE) && v->is_visible() && v->is_active()) out.append(v);
    });
}

ui_view_t *step_focus(ui_view_t *from, int direction) {
    ui_window_t *window = from->get_window();
    if (!window) return nullptr;
    array_dyn_t<ui_view_t *> chain;
    focus_chain(window, chain);
    const uint32_t n = chain.get_count();
    if (n == 0) return nullptr;
    for (uint32_t i = 0; i < n; ++i)
        if (chain[i] == from) {
            // Adding n keeps a backward step from the first view in range, as unsigned arithmetic
            // wraps: with n = 3, i = 0 and direction -1 the sum is 2, the last view. Forward from
            // i = 2 it is 6, and 6 % 3 = 0, the first.
            ui_view_t *to = chain[(i + n + uint32_t(direction)) % n];
            // A chain of one steps onto itself; null tells handle_tab that there is nowhere to go.
            return to == from ? nullptr : to;
        }
    // From a view outside the chain (the window itself): the first or the last.
    return direction > 0 ? chain[0] : chain[n - 1];
}

}  // namespace

bool ui_draw_list_t::add(const zml_buffer_t &buffer, uint32_t tint) {
    ui_draw_entry_t *e = m_entries.append(ui_draw_entry_t());
    if (!e) return false;
    // The tint stays beside the buffer and is applied in flush(), not to the buffer's contents
    // here.
    e->tint = tint;
    return e->buffer.copy_from(buffer);
}

void ui_draw_list_t::flush(r_queue_t *queue) const {
    for (const ui_draw_entry_t &e : m_entries) zml_colormod(e.buffer, e.tint, queue);
}

bool ui_view_t::set_area(entity_t *entity, const evalue_def_t &, const char *text) {
    ui_view_t *v = static_cast<ui_view_t *>(entity);
    if (!evalue_read(EVT_COORDS, text, &v->area)) return false;
    // From here on hit_rect() answers with the area instead of the rectangle, and offset() moves
    // it too.
    v->has_area = true;
    v->changed(UI_CHANGED_AREA);
    return true;
}

const evalue_def_t ui_view_t::value_defs[] = {
    {"id", EVT_INT, nullptr, &evd_locate<ui_view_t, &ui_view_t::id>, &evd_flags<ui_view_t, &ui_view_t::id_flags>,
     &evd_id},
    {"coords", EVT_COORDS, nullptr, &evd_locate<ui_view_t, &ui_view_t::rect>,
     &evd_flags<ui_view_t, &ui_view_t::coords_flags>, &set_coords},
    {"area", EVT_COORDS, nullptr, &evd_locate<ui_view_t, &ui_view_t::area>,
     &evd_flags<ui_view_t, &ui_view_t::area_flags>, &ui_view_t::set_area},
    {"layer", EVT_INT, nullptr, &evd_locate<ui_view_t, &ui_view_t::layer>,
     &evd_flags<ui_view_t, &ui_view_t::layer_flags>, &set_layer},
    {"visible", EVT_BOOL, nullptr, &evd_locate<ui_view_t, &ui_view_t::visible>,
     &evd_flags<ui_view_t, &ui_view_t::visible_flags>, nullptr},
    {"active", EVT_BOOL, nullptr, &evd_locate<ui_view_t, &ui_view_t::active>,
     &evd_flags<ui_view_t, &ui_view_t::active_flags>, nullptr},
    {"tab", EVT_INT, nullptr, &evd_locate<ui_view_t, &ui_view_t::tab>, &evd_flags<ui_view_t, &ui_view_t::tab_flags>,
     nullptr},
    {"caption", EVT_TEXT, nullptr, &evd_locate<ui_view_t, &ui_view_t::caption>,
     &evd_flags<ui_view_t, &ui_view_t::caption_flags>, nullptr},
    {"bleed", EVT_BOOL, nullptr, &evd_locate<ui_view_t, &ui_view_t::bleed>,
     &evd_flags<ui_view_t, &ui_view_t::bleed_flags>, nullptr},
};
// The row count comes from the array, so a new row needs no second edit; the last member links to
// the table of entity_t.
const evalue_table_t ui_view_t::values = {value_defs, sizeof value_defs / sizeof value_defs[0], &entity_t::values};

void ui_view_t::handler() {}

int ui_view_t::init(int) { return 0; }

void ui_view_t::destroy(int) {}

void ui_view_t::mem_move() {}

const char *const *ui_view_t::get_init_list() const { return nullptr; }

const char *const *ui_view_t::get_destroy_list() const { return nullptr; }

void ui_view_t::ui_setup() {}

void ui_view_t::zml_precache(ui_draw_list_t &) {}

void ui_view_t::draw(r_queue_t *) {}

void ui_view_t::handle_event(ui_event_t *) {}

bool ui_view_t::action(ui_view_t *source, uint32_t type, ui_act_param_t *param) {
    // The source is passed on unchanged, so a hook further up still knows which view raised the
    // action. With no parent left, false means nobody answered.
    return parent ? parent->action(source, type, param) : false;
}

void ui_view_t::offset(float dx, float dy, uint32_t flags) {
    if (dx == 0.0f && dy == 0.0f) return;
    uint32_t what = 0;
    if (flags & UI_OFFSET_RECT) {
        rect.move(dx, dy);
        what |= UI_CHANGED_SIZE;
    }
    // Without an area of its own the view ignores this flag; asked to move the area alone, it
    // changes nothing and stays unmarked.
    if ((flags & UI_OFFSET_AREA) && has_area) {
        area.move(dx, dy);
        what |= UI_CHANGED_AREA;
    }
    // One call after both moves, so an override of changed() finds the rectangle and the area
    // already in their final places.
    if (what) changed(what);
}

void ui_view_t::reach_picture(const ui_box_t &box) {
    if (!bleed) return;
    // The picture's edges lie on or beyond the reference screen's: at its shape they
    // are the reference screen's own, and the view keeps its rectangle exactly.
    const ui_rect_t picture = box.picture_rect();
    // Can be repeated for each new picture size, since a stretched edge still passes the tests
    // below. In a 1920 x 1080 picture the box is 1440 wide with 240 at each side, so a full-width
    // view reaches from about -170.7 to 1194.7; back at 4:3 those edges return to 0 and 1024.
    ui_rect_t r = rect;
    if (r.left <= 0.0f) r.left = picture.left < 0.0f ? picture.left : 0.0f;
    if (r.bottom <= 0.0f) r.bottom = picture.bottom < 0.0f ? picture.bottom : 0.0f;
    if (r.right >= UI_REFERENCE_WIDTH) r.right = picture.right > UI_REFERENCE_WIDTH ? picture.right : UI_REFERENCE_WIDTH;
    if (r.top >= UI_REFERENCE_HEIGHT) r.top = picture.top > UI_REFERENCE_HEIGHT ? picture.top : UI_REFERENCE_HEIGHT;
    // An unchanged rectangle must not cause a new rendering.
    if (r == rect) return;
    rect = r;
    changed(UI_CHANGED_SIZE);
}

void ui_view_t::notify(int32_t flags) {
    // UI_NOTIFY_RECACHE is -1, which has all bits set, so it is told by its sign: a mask test for
    // UI_NOTIFY_SHOWN would match it as well.
    if (flags < 0) mark_dirty();
}

void ui_view_t::activate(bool on) {
    // Unlike show(), this leaves the window's focus alone; focus_chain passes over the view while
    // it is inactive.
    active = on;
    mark_dirty();
}

void ui_view_t::show(bool on) {
    visible = on;
    mark_dirty();
    // A hidden entry is selected no more: coming back it is not lit wherever the
    // pointer is.
    if (!on && window)
        for (const ui_view_t *v = window->get_focus(); v; v = v->parent)
            if (v == this) {
                // Walking up from the focused view finds this one whether it holds the focus
                // itself or a view at any depth below it does.
                window->set_focus(nullptr);
                break;
            }
}

bool ui_view_t::handle_tab(bool backward) {
    // Both steps are virtual, so a control can choose its own neighbours and Tab follows them.
    ui_view_t *to = backward ? prev_focus() : next_focus();
    if (!to || !window) return false;
    window->set_focus(to);
    return true;
}

ui_view_t *ui_view_t::next_focus() { return step_focus(this, 1); }

ui_view_t *ui_view_t::prev_focus() { return step_focus(this, -1); }

void ui_view_t::changed(uint32_t) { mark_dirty(); }

bool ui_view_t::is_visible() const {
    const ui_view_t *v = this;
    for (; v; v = v->parent) {
        if (!v->visible) return false;
        // Stops on the root rather than running to null, because the root is needed below to ask
        // whether the window is shown.
        if (!v->parent) break;
    }
    const ui_window_t *w = ui_as_window(const_cast<ui_view_t *>(v));
    // A root that is not a window has no shown state to check, so the flags along the path decide
    // alone.
    return !w || w->shown;
}

bool ui_view_t::is_focused() const { return window && window->get_focus() == this; }

bool ui_view_t::is_hovered() const { return window && window->get_hover() == this; }

bool ui_view_t::is_selected() const {
    if (is_focused()) return true;
    if (!is_hovered()) return false;
    const ui_view_t *focus = window->get_focus();
    // With a button focused and the pointer over another, only the focused one is selected. If the
    // focus is on a view that is no entry, such as a list, the hovered view is lit too. The window
    // is not null here, as is_hovered() has just shown.
    return !focus || !focus->is_entry();
}

// The area keeps its place relative to the rectangle: from left 100, bottom 50, a move to (120,
// 40) shifts both by 20 and -10. Moving to the present place does nothing.
void ui_view_t::move_to(float x, float y) { offset(x - rect.left, y - rect.bottom, UI_OFFSET_RECT | UI_OFFSET_AREA); }

// Several changes before the next draw therefore cost one rebuild.
void ui_view_t::mark_dirty() { cache_dirty = true; }

c_item_t *ui_view_t::get_window_item() const { return window ? window->get_item() : nullptr; }

}  // namespace quarn
