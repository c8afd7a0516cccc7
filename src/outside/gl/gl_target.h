#pragma once
// Where "lib/gl" draws: an OpenGL 3.3 core context on the game's window, whose frames
// are swapped to the screen, or, without a display (or a window that takes no
// context), an off-screen context drawing into a framebuffer object of the mode's
// size (colour and depth). The drawing is the same either way; only the frame buffer
// bound and what a swap does differ: either way a frame's end waits until the frame
// is drawn, so the driver never holds frames the program has run ahead of.
//
// The frame on a window is the window's client area, as the window service gives it:
// a full-screen window's picture. Where the window shows a picture of another size
// than its own (full screen on a screen of another size), the frame is drawn into a
// framebuffer object of the picture's size and presented at the swap: scaled into the
// window with its shape kept, black bands beside it (platform::window_picture_box), by
// a presenter with a thread and a context of its own, so that the next frame is drawn
// meanwhile into a second picture (gl_presenter_t; where the window takes no second
// context, or the presenter's thread cannot make it current, the swap scales the
// picture itself). Such a frame's end waits for the frame before it to be shown,
// which waits for that frame to be drawn: the driver holds at most the frame being
// drawn and the one being shown. Where the sizes agree, frames go straight to the
// window, as off-screen frames go straight to their framebuffer object.
#include <cstdint>

#include "outside/gl/gl_api.h"
#include "outside/gl/gl_presenter.h"
#include "outside/gl/gl_renderer.h"
#include "platform/gl_surface.h"

namespace quarn::gl {

class gl_target_t : public gl_frame_t {
public:
    ~gl_target_t() override { close(); }

    // A context on the window when it takes one, else off-screen; false (the reason
    // in why) when OpenGL 3.3 is to be had neither way.
    bool open(platform::window_t window, mstring_t &why);
    void close();
    bool is_open() const { return m_surface != nullptr; }
    bool on_window() const { return m_window != nullptr; }
    platform::window_t window() const { return m_window; }
    // The off-screen frame buffer of that size (made again when the size changes);
    // nothing on a window. False when the framebuffer object is incomplete.
    bool resize(int32_t width, int32_t height);
    bool make_current();

    void frame_size(int32_t *width, int32_t *height) const override;
    // Also decides, on a window, whether this frame is drawn into the framebuffer
    // object and presented scaled: the frame's reads and its swap go by that.
    void bind_frame() override;
    // width x height pixels at (x, y) from the frame's bottom left: RGB, bottom row
    // first.
    bool read(void *rgb, int32_t x, int32_t y, int32_t width, int32_t height);
    // The frame to the screen (scaled first where it was drawn apart), or, off-screen,
    // the wait for it.
    void swap();
    void set_vsync(bool on);
    // Whether the last frame begun on the window is drawn apart and presented scaled.
    bool presents_scaled() const { return m_scaled; }

private:
    // count pictures of that size (framebuffer objects sharing one depth buffer), made
    // or sized anew; false when one is incomplete.
    bool pictures(int32_t width, int32_t height, int count);
    // The frame drawn apart, scaled into the window's back buffer between black bands.
    void present_scaled();
    // Frames go to the framebuffer object: off-screen, or a picture presented scaled.
    bool draws_apart() const { return !m_window || m_scaled; }
    // Whether pictures drawn apart are shown by the presenter (opened at the first).
    bool presents_on_thread();

    static constexpr int MAX_PICTURES = 2;
    platform::gl_surface_t m_surface = nullptr;
    platform::window_t m_window = nullptr;
    GLuint m_framebuffers[MAX_PICTURES] = {};
    GLuint m_colours[MAX_PICTURES] = {};
    GLuint m_depth = 0;
    int m_pictures = 0;
    // The picture the frame is drawn into (the last one drawn, once it is swapped).
    int m_picture = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    gl_presenter_t m_presenter;
    bool m_presenter_tried = false;
    int m_vsync = -1;
    bool m_scaled = false;
    bool m_scale_failed_told = false;
};

}  // namespace quarn::gl
