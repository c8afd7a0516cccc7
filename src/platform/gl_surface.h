#pragma once
// OpenGL 3.3 core contexts to draw with: on a window of the window service, whose
// frames are swapped to the screen, or off-screen, where the caller draws into a
// framebuffer object of its own (EGL on Mesa's surfaceless platform, else the default
// EGL display with a 1 x 1 pbuffer). Windows take a context only when the window
// service runs on a real display ("x11", "wayland"): windows of the off-screen and
// dummy drivers have none. The caller loads the OpenGL functions itself (libepoxy
// finds them for either kind). A surface is current on the thread that made it
// current; a thread has one current at a time, and a window's shared context (made
// for a thread of its own) may be current beside the window's own on another thread.
#include "platform/api.h"
#include "platform/window.h"

namespace quarn::platform {

struct gl_surface_tag_t;
using gl_surface_t = gl_surface_tag_t *;

// True when windows made now take an OpenGL context (the driver shows them on a
// display); window_create then makes them ready for one.
QRN_PLATFORM_API bool gl_windows_supported();

// A context on the window, made current; null when the window takes none (the
// reason in gl_surface_error).
QRN_PLATFORM_API gl_surface_t gl_surface_open_window(window_t window);
// A second context on the surface's window sharing the surface's objects (textures,
// renderbuffers, sync objects), for another thread to make current; the calling
// thread's current context stays as it was. Null off-screen, once the display is
// lost, or when the driver shares none (the reason in gl_surface_error).
QRN_PLATFORM_API gl_surface_t gl_surface_open_shared(gl_surface_t surface);
// The last call of a thread that made a surface current and now ends (not the main
// thread's): lets go of the surface where it is current there, and of what the window
// service keeps for the thread.
QRN_PLATFORM_API void gl_surface_thread_end(gl_surface_t surface);
// An off-screen context, made current; null when EGL offers none.
QRN_PLATFORM_API gl_surface_t gl_surface_open_offscreen();
// Starts bringing the off-screen EGL display up on a thread of its own when windows
// will take no context (window_system_without_display): the driver's start (a software
// rasteriser loads and readies its compiler) is the longest part of opening a
// context, and what the caller does meanwhile hides it. gl_surface_open_offscreen
// waits for it and, whatever it achieved, opens as it would without it; so does the
// process's end. Nothing after the first call.
QRN_PLATFORM_API void gl_offscreen_prepare();
// Waits for the display's start begun by gl_offscreen_prepare, if one runs. Whoever
// began it calls this before the program heads for its end: a driver still starting
// while the C library runs its exit handlers (the driver's own among them, which stop
// its threads) can leave the start waiting for ever.
QRN_PLATFORM_API void gl_offscreen_settle();
// Releases the context (not current on the calling thread afterwards; a shared
// context is let go on its own thread first); null is ignored.
QRN_PLATFORM_API void gl_surface_close(gl_surface_t surface);
QRN_PLATFORM_API bool gl_surface_make_current(gl_surface_t surface);
QRN_PLATFORM_API bool gl_surface_is_window(gl_surface_t surface);
// Shows the window's back buffer; nothing off-screen.
QRN_PLATFORM_API void gl_surface_swap(gl_surface_t surface);
// Swaps of the context current on the calling thread, which is the surface's, wait
// for interval vertical blanks (0: none); false when the driver refuses.
QRN_PLATFORM_API bool gl_surface_set_swap_interval(gl_surface_t surface, int interval);
// The window's drawable size in pixels; false off-screen.
QRN_PLATFORM_API bool gl_surface_window_size(gl_surface_t surface, int *width, int *height);
// Why the last open failed ("" after a success).
QRN_PLATFORM_API const char *gl_surface_error();

}  // namespace quarn::platform
