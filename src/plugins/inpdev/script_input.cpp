/*
 * Turns the lines of a parsed script into waiting keyboard and mouse items and hands them out
 * through devices that take the place of SDL's. A keyboard read advances the frame, plays the
 * lines now due into two queues and takes from the first; a mouse read only takes from the second,
 * so it must follow the keyboard read to see the same frame. One playback object is owned here,
 * and the script system and its devices hold it by reference, so it must not be stopped or
 * replaced while they are in use.
 */
#include "plugins/inpdev/script_input.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

#include "kernel/input/input.h"
#include "outside/qrnshared/ui/ui.h"
#include "platform/files.h"
#include "plugins/inpdev/key_table.h"
#include "plugins/inpdev/plain_device.h"
#include "plugins/inpdev/sdl_input.h"
#include "qrncore/system/messages.h"

namespace quarn::inpdev {

namespace {

// The mouse's data-block button of each script button: the second and third trade
// places on the way to the kernel (the right button is "mouse3").
constexpr uint32_t BUTTON_OF_SCRIPT[SCRIPT_MOUSE_BUTTONS + 1] = {0, 0, 2, 1};

auto_ptr_t<input_playback_t> playback;

// Resolves a trigger name for the script's reader. The context must be the kernel_links_t that
// script_input_start hands over with this function; an unknown name gives -1.
int32_t trigger_code(const char *name, const void *context) {
    const inp_trigger_t *t = static_cast<const plugin::kernel_links_t *>(context)->inp_get_trigger_name(name);
    return t ? t->code : -1;
}

// SDL's keyboard and mouse events are nobody's while a script plays: dropped, so
// that they neither pile up nor reach the game.
void drop_sdl_events(Uint32 first, Uint32 last) {
    // Skips the flush while SDL's event subsystem is not running, as there is no queue to empty
    // then.
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_FlushEvents(first, last);
}

// A device whose items come from the script: acquiring it always works.
class script_device_t : public plain_device_t {
public:
    explicit script_device_t(input_playback_t &playback) : m_playback(playback) {}
    result_t acquire() override {
        m_acquired = true;
        return RESULT_OK;
    }
    result_t unacquire() override {
        m_acquired = false;
        return RESULT_OK;
    }

protected:
    input_playback_t &m_playback;
};

class script_keyboard_t : public script_device_t {
public:
    using script_device_t::script_device_t;
    // Each read is an input frame of the script.
    result_t read_buffered(input_item_t *items, uint32_t *count) override {
        if (!items || !count) return ERR_INVALID_PARAM;
        // Refused before next_frame, so the script stands still while the keyboard is not acquired
        // and loses no frame.
        if (!m_acquired) return ERR_NOT_ACQUIRED;
        drop_sdl_events(SDL_KEYDOWN, SDL_TEXTEDITING_EXT);
        // The order matters: next_frame fills the queue that take_keyboard empties, so a key of
        // frame 5 can leave with the fifth successful read. Items beyond the caller's buffer wait
        // for the next read, which plays another frame first.
        m_playback.next_frame();
        m_playback.take_keyboard(items, count);
        return RESULT_OK;
    }
};

class script_mouse_t : public script_device_t {
public:
    using script_device_t::script_device_t;
    result_t read_buffered(input_item_t *items, uint32_t *count) override {
        if (!items || !count) return ERR_INVALID_PARAM;
        if (!m_acquired) return ERR_NOT_ACQUIRED;
        drop_sdl_events(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
        // No frame is advanced here; a second call would make the script run twice as fast as the
        // device's updates.
        m_playback.take_mouse(items, count);
        return RESULT_OK;
    }
};

class script_system_t : public input_system_i {
public:
    script_system_t(input_playback_t &playback, auto_ptr_t<input_system_i> &&joysticks)
        : m_playback(playback), m_joysticks(static_cast<auto_ptr_t<input_system_i> &&>(joysticks)) {}

    result_t create_device(device_kind_t kind, uint32_t id, auto_ptr_t<device_i> &out) override {
        switch (kind) {
            case DEVICE_KEYBOARD: out.reset(new script_keyboard_t(m_playback)); break;
            case DEVICE_MOUSE: out.reset(new script_mouse_t(m_playback)); break;
            case DEVICE_JOYSTICK: return m_joysticks ? m_joysticks->create_device(kind, id, out) : ERR_NOT_FOUND;
        }
        return out ? RESULT_OK : ERR_OUT_OF_MEMORY;
    }
    result_t enum_joysticks(enum_joystick_fn receiver, void *context) override {
        // Without a joystick system the enumeration succeeds and never calls the receiver, so the
        // caller finds no joysticks instead of an error.
        return m_joysticks ? m_joysticks->enum_joysticks(receiver, context) : RESULT_OK;
    }

private:
    input_playback_t &m_playback;
    auto_ptr_t<input_system_i> m_joysticks;
};

// The whole file at path, at most SCRIPT_MAX_BYTES; false with the reason in why
// ("cannot be opened").
bool read_file(const char *path, array_dyn_t<char> &text, mstring_t &why, const void *) {
    platform::native_file_t file;
    if (!file.open(path, platform::FILE_READ | platform::FILE_DISK_ONLY)) {
        why.printf("cannot be opened");
        return false;
    }
    const int64_t size = file.size();
    // Tested before the cast below, which would turn a negative size into a huge one and report
    // the wrong reason.
    if (size < 0) {
        why.printf("cannot be read");
        return false;
    }
    if (uint64_t(size) > SCRIPT_MAX_BYTES) {
        why.printf("is larger than %u bytes", uint32_t(SCRIPT_MAX_BYTES));
        return false;
    }
    if (!text.set_size(uint32_t(size))) {
        why.printf("does not fit in memory");
        return false;
    }
    // An empty file skips the read and succeeds with an empty text.
    if (size > 0 && !file.read_at(text.get_data(), size_t(size), 0)) {
        why.printf("cannot be read");
        return false;
    }
    return true;
}

}  // namespace

// ---- the playback ----

void input_playback_t::queue_t::push(uint32_t offset, uint32_t data) {
    if (!items.append(input_item_t{offset, data})) error("[inpdev] No memory for an item of the input script - it is lost");
}

// Moves first forward instead of shifting the array, and clears the array once nothing waits. With
// five items waiting and *count 3, the first call takes three and leaves first at 3; the next
// takes two, sets *count to 2 and starts the queue afresh.
void input_playback_t::queue_t::take(input_item_t *out, uint32_t *count) {
    uint32_t n = 0;
    while (n < *count && !is_empty()) out[n++] = items[first++];
    *count = n;
    if (is_empty()) {
        items.clear();
        first = 0;
    }
}

// Collects the expects' text numbers in line order, the order in which check later counts them.
// The script is kept by reference: input_playback_t declares m_script before m_watch so that it is
// already built here.
input_playback_t::moment_watch_t::moment_watch_t(const input_script_t &script) : m_script(script) {
    for (uint32_t i = 0; i < script.count(); ++i)
        if (script.get(i).action == SCRIPT_EXPECT && !m_texts.append(script.get(i).x))
            error("[inpdev] No memory for the moments of the input script - they are not watched");
}

// Runs inside the message dispatch: it logs nothing itself.
void input_playback_t::moment_watch_t::process_message(const string &text, message_t::type_t type) {
    // A message meets one expect at most, since m_met moves by one per call: two expects in a row
    // with the same text need two messages.
    if (type == message_t::VERBOSE || m_met >= m_texts.get_count()) return;
    if (strstr(text.c_str(), m_script.text(m_texts[m_met]))) ++m_met;
}

input_playback_t::input_playback_t(input_script_t &&script, const plugin::kernel_links_t &kernel)
    : m_script(static_cast<input_script_t &&>(script)), m_kernel(kernel), m_watch(m_script) {}

bool input_playback_t::check(const script_line_t &line) {
    // The index counts expects from 0 in play order, so the third has index 2 and is met once
    // met() is at least 3. After a miss the later ones are not compared, so the error and the
    // failing of the run happen once.
    const uint32_t index = m_expects++;
    if (m_missed || index < m_watch.met()) return true;
    m_missed = true;
    error("[inpdev] %s:%u: frame %u came before the moment \"%s\": no line of the log holds it since the moment "
          "before - the run fails",
          m_script.file_name(line.file), line.line, line.frame, m_script.text(line.x));
    m_kernel.sys_fail_run();
    return false;
}

void input_playback_t::next_frame() {
    // The frame is raised first, so the first call plays the lines of frames 0 and 1. The loop
    // stops at the first line of a later frame, which is why the lines must stand in frame order.
    ++m_frame;
    while (m_next < m_script.count() && m_script.get(m_next).frame <= m_frame) play(m_script.get(m_next++));
}

void input_playback_t::take_keyboard(input_item_t *items, uint32_t *count) { m_keyboard.take(items, count); }

void input_playback_t::take_mouse(input_item_t *items, uint32_t *count) { m_mouse.take(items, count); }

bool input_playback_t::finished() const {
    return m_next == m_script.count() && m_keyboard.is_empty() && m_mouse.is_empty();
}

void input_playback_t::play(const script_line_t &line) {
    switch (line.action) {
        case SCRIPT_KEY:
            // The script holds key codes but a keyboard item carries a scan code: key code 69 is
            // queued as scan code 197, which key_code_of_scan turns back into 69.
            m_keyboard.push(scan_of_key_code(uint32_t(line.x)), line.down ? ITEM_PRESSED : 0u);
            break;
        case SCRIPT_BUTTON:
            // The button indexes the table directly, so it must not exceed SCRIPT_MOUSE_BUTTONS.
            // Script button 2 becomes MOUSE_BUTTON_0 + 2 and button 3 becomes MOUSE_BUTTON_0 + 1.
            m_mouse.push(MOUSE_BUTTON_0 + BUTTON_OF_SCRIPT[line.x], line.down ? ITEM_PRESSED : 0u);
            break;
        case SCRIPT_MOVE:
            // An axis without movement queues nothing. A negative movement travels as its unsigned
            // bit pattern, and point casts it back to int32_t.
            if (line.x) m_mouse.push(MOUSE_X, uint32_t(line.x));
            if (line.y) m_mouse.push(MOUSE_Y, uint32_t(line.y));
            break;
        case SCRIPT_POINT: point(line.ui_x, line.ui_y); break;
        case SCRIPT_EXPECT: check(line); break;
    }
}

void input_playback_t::point(float ui_x, float ui_y) {
    // The kernel keeps the cursor in pixels from the top left corner of the main
    // window and reports it as -1..1 with y upward; the user interface lies in its box
    // there (ui_reference_box: the whole window at 4:3), its 1024 x 768 units y upward.
    int width = 0, height = 0;
    m_kernel.oswindow_get_properties(nullptr, &width, &height);
    // A missing or zero size counts as 1, which keeps the divisions below defined.
    const double w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    const ui_box_t box = ui_reference_box(int32_t(w), int32_t(h));
    // The place as shares of the window, across and up.
    const double across = double(ui_x) / SCRIPT_UI_WIDTH * (double(box.width) / w) + double(box.left) / w;
    const double up = double(ui_y) / SCRIPT_UI_HEIGHT * (double(box.height) / h) + double(box.bottom) / h;
    float cx = 0.0f, cy = 0.0f;
    m_kernel.inp_cursor_info(&cx, &cy);
    // From -1..1 to pixels with y downward: in an 800 x 600 window a cursor at (0, 0.5) lies at x
    // 400, y 150.
    double x = (double(cx) + 1.0) * 0.5 * w, y = (1.0 - double(cy)) * 0.5 * h;
    // Movements still waiting will shift the cursor before the new ones do, so they are added at
    // one pixel per unit. Without this, two points played in one frame would both be measured from
    // the same place and the second would miss.
    for (uint32_t i = m_mouse.first; i < m_mouse.items.get_count(); ++i) {
        const input_item_t &item = m_mouse.items[i];
        if (item.offset == MOUSE_X) x += int32_t(item.data);
        if (item.offset == MOUSE_Y) y += int32_t(item.data);
    }
    const int64_t dx = std::llround(across * w - x);
    // The share runs up from the bottom but y runs down from the top, hence 1 - up. With the box
    // filling an 800 x 600 window, ui_y 576 of 768 gives 0.75 and row 150; a cursor already there
    // queues nothing.
    const int64_t dy = std::llround((1.0 - up) * h - y);
    if (dx) m_mouse.push(MOUSE_X, uint32_t(int32_t(dx)));
    if (dy) m_mouse.push(MOUSE_Y, uint32_t(int32_t(dy)));
}

// ---- the plug-in's script ----

bool script_input_start(const char *path, const plugin::kernel_links_t &kernel) {
    // Dropped first, so each failing return below leaves no playback behind.
    playback.reset();
    array_dyn_t<char> text;
    mstring_dyn_t reason;
    if (!read_file(path, text, reason, nullptr)) {
        error("[inpdev] %s: the input script %s", path, reason.c_str());
        return false;
    }
    input_script_t script;
    if (!script.read(text.get_data(), text.get_count(), path, trigger_code, &kernel, reason, read_file)) {
        error("[inpdev] %s", reason.c_str());
        return false;
    }
    // Counted before the script is moved into the playback.
    const uint32_t lines = script.count();
    playback.reset(new input_playback_t(static_cast<input_script_t &&>(script), kernel));
    if (!playback) {
        error("[inpdev] %s: no memory for the input script", path);
        return false;
    }
    message("[inpdev] Keyboard and mouse play the input script '%s' (%u actions).", path, lines);
    return true;
}

void script_input_stop() { playback.reset(); }

input_playback_t *script_input_playback() { return playback.get(); }

result_t script_input_system_create(void *instance, auto_ptr_t<input_system_i> &out) {
    if (!playback) return ERR_GENERIC;
    auto_ptr_t<input_system_i> joysticks;
    // A failure here is not passed on: script_system_t takes a null pointer as having no
    // joysticks, and the keyboard and mouse still play.
    if (failed(sdl_input_system_create(instance, joysticks))) joysticks.reset();
    out.reset(new script_system_t(*playback, static_cast<auto_ptr_t<input_system_i> &&>(joysticks)));
    return out ? RESULT_OK : ERR_OUT_OF_MEMORY;
}

}  // namespace quarn::inpdev
