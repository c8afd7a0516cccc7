#include "outside/gl/gl_target.h"

#include <cmath>

#include "qrncore/strings/string_dyn.h"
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
    m_presenter.close();
    m_presenter_tried = false;
    for (int i = 0; i < m_pictures; ++i) {
        glDeleteFramebuffers(1, &m_framebuffers[i]);
        glDeleteRenderbuffers(1, &m_colours[i]);
        m_framebuffers[i] = m_colours[i] = 0;
    }
    if (m_depth) glDeleteRenderbuffers(1, &m_depth);
    m_depth = 0;
    m_pictures = m_picture = 0;
    m_width = m_height = 0;
    platform::gl_surface_close(m_surface);
    m_surface = nullptr;
    m_window = nullptr;
    m_vsync = -1;
}

bool gl_target_t::make_current() { return platform::gl_surface_make_current(m_surface); }

bool gl_target_t::resize(int32_t width, int32_t height) {
    if (!m_surface || m_window) return true;
    return pictures(width, height, 1);
}

bool gl_target_t::pictures(int32_t width, int32_t height, int count) {
    const bool sized = width == m_width && height == m_height;
    if (m_pictures >= count && sized) return true;
    // The presenter may be reading one of them.
    m_presenter.wait();
    if (!m_depth) glGenRenderbuffers(1, &m_depth);
    if (!sized || !m_pictures) {
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    }
    bool complete = true;
    for (int i = 0; i < count || i < m_pictures; ++i) {
        const bool made = i < m_pictures;
        if (made && sized) continue;
        if (!made) {
            glGenFramebuffers(1, &m_framebuffers[i]);
            glGenRenderbuffers(1, &m_colours[i]);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, m_colours[i]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colours[i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (count > m_pictures) m_pictures = count;
    if (m_picture >= m_pictures) m_picture = 0;
    m_width = width;
    m_height = height;
    return complete;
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
        const bool apart = picture_width > 0 && picture_height > 0 &&
                           (picture_width != window_width || picture_height != window_height);
        m_scaled = apart && (presents_on_thread() ? pictures(picture_width, picture_height, MAX_PICTURES)
                                                  : pictures(picture_width, picture_height, 1));
        if (apart && !m_scaled) {
            if (!m_scale_failed_told)
                error("[gl] The picture of %d x %d pixels cannot be drawn apart from the window of %d x %d: it is "
                      "drawn into the window's corner",
                      picture_width, picture_height, window_width, window_height);
            m_scale_failed_told = true;
        }
        // The window's back buffer is the presenter's until what it holds is shown;
        // of the pictures, only the last one handed over is: this frame draws into
        // the other.
        if (!m_scaled) m_presenter.wait();
        else if (m_presenter.is_open()) m_picture = (m_picture + 1) % MAX_PICTURES;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, draws_apart() ? m_framebuffers[m_picture] : 0);
    if (!draws_apart()) glDrawBuffer(GL_BACK);
}

bool gl_target_t::presents_on_thread() {
    if (m_presenter.is_open()) return true;
    if (m_presenter_tried) return false;
    m_presenter_tried = true;
    mstring_dyn_t why;
    if (m_presenter.open(m_surface, why)) return true;
    warning("[gl] The picture is scaled into the window at each frame's end, not beside the next frame: no "
            "second context presents it (%s)",
            why.c_str());
    return false;
}

bool gl_target_t::read(void *rgb, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!m_surface || width <= 0 || height <= 0) return false;
    // Errors of earlier calls would be taken for the read's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, draws_apart() ? m_framebuffers[m_picture] : 0);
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
    if (m_presenter.is_open()) {
        m_presenter.present(
            {m_colours[m_picture], m_width, m_height, window_width, window_height, m_vsync == 1});
        return;
    }
    present_into_window(m_framebuffers[m_picture], m_width, m_height, window_width, window_height);
    platform::gl_surface_swap(m_surface);
    // Whatever draws before the next frame begins draws into the picture.
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[m_picture]);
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
