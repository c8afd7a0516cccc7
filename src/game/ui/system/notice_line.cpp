/*
 * Sets the notice window's line to the given markup and starts its effect, making and showing the
 * window first when that is needed.
 */
#include "game/ui/system/notice_line.h"

#include "game/ui/controls/find_item.h"
#include "game/ui/effects/uifx_view.h"
#include "game/ui/system/system_windows.h"
#include "outside/qrnshared/ui/ui.h"
#include "outside/qrnshared/ui/ui_view.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

constexpr int32_t LINE_ITEM = 1;

}  // namespace

bool notice_line_show(const char *markup) {
    const window_desc_t &row = WINDOW_SYSTEM_NOTICE;
    c_item_t *window = system_window_get_or_insert(row);
    if (!window) return false;
    if (!ui_wis_shown(window)) ui_wshow(window);
    auto *line = dynamic_cast<uifx_text_view_t *>(ui_view_of(find_item_by_id(ui_view_of(window), LINE_ITEM)));
    // Null markup becomes an empty string here, so only a missing item, one of another class or a
    // refused value ends in the error.
    if (!line || !line->try_set_value("value", markup ? markup : "")) {
        error("[ui] '%s': no notice line (item %d)", row.layout, LINE_ITEM);
        return false;
    }
    line->start();
    return true;
}

}  // namespace quarn
