#pragma once
// The desktop's full screen where no window manager gives it: on X the full-screen
// state is a request to the window manager, which then lays the window over its
// screen. Without one (a bare X server) nobody would, and the window would stay as
// it was made, in a corner. And what the server says of a window among the others:
// whether a window manager manages it, whether it has the focus. Internal to the
// platform layer.
struct SDL_Window;

namespace quarn::platform::x11 {

// Lays the window over the screen's rectangle and raises it, when the display has no
// window manager; nothing with one, nothing on another video driver, nothing once
// the display is gone.
void cover_screen_without_window_manager(SDL_Window *window, int x, int y, int width, int height);
// Whether a window manager manages the display of the window; false on another video
// driver and once the display is gone.
bool window_manager_present(SDL_Window *window);
// Whether the window has the keyboard's focus now, as the server says: a round trip,
// so that a focus the driver has not yet read of counts. True on another video driver
// (no other program's window can have it), false once the display is gone.
bool has_input_focus(SDL_Window *window);

}  // namespace quarn::platform::x11
