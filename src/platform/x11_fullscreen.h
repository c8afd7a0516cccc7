#pragma once
// The desktop's full screen where no window manager gives it: on X the full-screen
// state is a request to the window manager, which then lays the window over its
// screen. Without one (a bare X server) nobody would, and the window would stay as
// it was made, in a corner. Internal to the platform layer.
struct SDL_Window;

namespace quarn::platform::x11 {

// Lays the window over the screen's rectangle and raises it, when the display has no
// window manager; nothing with one, nothing on another video driver, nothing once
// the display is gone.
void cover_screen_without_window_manager(SDL_Window *window, int x, int y, int width, int height);

}  // namespace quarn::platform::x11
