#include "outside/gl/gl_target.h"

#include <cmath>

#include "qrncore/system/messages.h"

namespace quarn::gl {

bool gl_target_t::open(platform::window_t window, mstring_t &why) {
    close();
    if (window) {
        m_surface = platform::gl_surface_open_window(window);
        if (m_surface) m_window = window;
        else why.printf("window: %s; ", platform::gl_surface_error());
    }
    if (!m_surface) m_surface = platform::gl_surface_open_offscreen();
    if (!m_surface) {
        why.printf_append("off-screen: %s", platform::gl_surface_error());
        return false;
    }
    // The programs are GLSL 3.30: an older context draws nothing of them.
    if (epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
        why.printf_append("the context offers OpenGL %d.%d", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
        close();
        return false;
    }
    return true;
}

void gl_target_t::close() {
    if (!m_surface) return;
    platform::gl_surface_make_current(m_surface);
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    if (m_colour) glDeleteRenderbuffers(1, &m_colour);
    if (m_depth) glDeleteRenderbuffers(1, &m_depth);
    m_framebuffer = m_colour = m_depth = 0;
    m_width = m_height = 0;
    platform::gl_surface_close(m_surface);
    m_surface = nullptr;
    m_window = nullptr;
    m_vsync = -1;
}

bool gl_target_t::make_current() { return platform::gl_surface_make_current(m_surface); }

bool gl_target_t::resize(int32_t width, int32_t height) {
    if (!m_surface || m_window) return true;
    return framebuffer(width, height);
}

bool gl_target_t::framebuffer(int32_t width, int32_t height) {
    if (m_framebuffer && width == m_width && height == m_height) return true;
    if (!m_framebuffer) {
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_colour);
        glGenRenderbuffers(1, &m_depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    m_width = width;
    m_height = height;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Beside the target whose pixels it names (its tests build without the renderer).
gl_pixel_box_t gl_pixel_box(const r_view_t &view, int32_t frame_height) {
    // Views count y down from the top; OpenGL up from the bottom.
    const long left = std::lround(view.x), right = std::lround(view.x + view.width);
    const long top = std::lround(view.y), bottom = std::lround(view.y + view.height);
    gl_pixel_box_t box;
    box.x = GLint(left);
    box.y = GLint(frame_height - bottom);
    box.width = GLsizei(right - left);
    box.height = GLsizei(bottom - top);
    return box;
}

void gl_target_t::frame_size(int32_t *width, int32_t *height) const {
    int w = m_width, h = m_height;
    // A window's client area (a full-screen window's picture); a window the service
    // no longer answers for (its display or the window gone) keeps the frame's last.
    if (m_window && !platform::window_get_client_size(m_window, &w, &h) && !m_scaled)
        platform::gl_surface_window_size(m_surface, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void gl_target_t::bind_frame() {
    if (m_window) {
        int32_t picture_width = 0, picture_height = 0;
        int window_width = 0, window_height = 0;
        frame_size(&picture_width, &picture_height);
        platform::gl_surface_window_size(m_surface, &window_width, &window_height);
        m_scaled = picture_width > 0 && picture_height > 0 &&
                   (picture_width != window_width || picture_height != window_height);
        if (m_scaled && !framebuffer(picture_width, picture_height)) {
            if (!m_scale_failed_told)
                error("[gl] The picture of %d x %d pixels cannot be drawn apart from the window of %d x %d: it is "
                      "drawn into the window's corner",
                      picture_width, picture_height, window_width, window_height);
            m_scale_failed_told = true;
            m_scaled = false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, draws_apart() ? m_framebuffer : 0);
    if (!draws_apart()) glDrawBuffer(GL_BACK);
}

bool gl_target_t::read(void *rgb, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!m_surface || width <= 0 || height <= 0) return false;
    // Errors of earlier calls would be taken for the read's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, draws_apart() ? m_framebuffer : 0);
    if (!draws_apart()) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return glGetError() == GL_NO_ERROR;
}

void gl_target_t::present_scaled() {
    // A window the service no longer answers for (another program destroyed it, its
    // display is gone) shows nothing: its drawable is not touched.
    if (!platform::window_get_client_size(m_window, nullptr, nullptr)) return;
    int window_width = 0, window_height = 0;
    platform::gl_surface_window_size(m_surface, &window_width, &window_height);
    const platform::window_box_t box = platform::picture_box(m_width, m_height, window_width, window_height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // The box counts from the top, OpenGL from the bottom.
    const GLint left = box.x, bottom = window_height - (box.y + box.height);
    // The bands, and only they: a software rasteriser clears by writing every pixel,
    // and the picture covers the rest. The renderer leaves no scissor after its flush;
    // its state keeps the scissor's box, which is put back.
    GLint saved_box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, saved_box);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    const GLint bands[4][4] = {{0, 0, left, window_height},
                               {left + box.width, 0, window_width - left - box.width, window_height},
                               {left, 0, box.width, bottom},
                               {left, bottom + box.height, box.width, window_height - bottom - box.height}};
    for (const GLint *band : bands) {
        if (band[2] <= 0 || band[3] <= 0) continue;
        glScissor(band[0], band[1], band[2], band[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glScissor(saved_box[0], saved_box[1], saved_box[2], saved_box[3]);
    const bool same_size = box.width == m_width && box.height == m_height;
    glBlitFramebuffer(0, 0, m_width, m_height, left, bottom, left + box.width, bottom + box.height,
                      GL_COLOR_BUFFER_BIT, same_size ? GL_NEAREST : GL_LINEAR);
    platform::gl_surface_swap(m_surface);
    // Whatever draws before the next frame begins draws into the picture.
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
}

void gl_target_t::swap() {
    if (m_window) {
        if (m_scaled) present_scaled();
        else platform::gl_surface_swap(m_surface);
        return;
    }
    // A window's swap waits for the frame; nothing waits for an off-screen one unless
    // the frame's end does. Without the wait a driver that draws behind the program (a
    // software rasteriser's threads) is handed frame after frame and holds each one's
    // commands and the buffer stores it draws from until it has drawn it: hundreds of
    // megabytes, more the more the frames carry, when the program runs ahead of it.
    glFinish();
}

void gl_target_t::set_vsync(bool on) {
    if (!m_window || m_vsync == int(on)) return;
    platform::gl_surface_set_swap_interval(m_surface, on ? 1 : 0);
    m_vsync = int(on);
}

}  // namespace quarn::gl
