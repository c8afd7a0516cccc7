#pragma once
// The notice line (window "system_04"/"notice", "/ui/system/notice.esc"): a short word
// to the player over whatever screen shows, dropped in, read and faded as the hunt's
// message line is. It tells what a key asked for and did not get, where it was
// pressed: a screenshot that could not be taken. The window is passive and sits in
// the system band, so the screens beneath it keep their input; its line is seen only
// while its effect runs.
namespace quarn {

// Shows the markup on the notice line, from the start of its effect again. False
// when the window or its line cannot be made (the UI layer logs a layout that does
// not build).
bool notice_line_show(const char *markup);

}  // namespace quarn
