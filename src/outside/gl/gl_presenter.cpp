#include "outside/gl/gl_presenter.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

#include "platform/window.h"

namespace quarn::gl {

void present_into_window(GLuint read_framebuffer, int32_t width, int32_t height, int window_width,
                         int window_height) {
    const platform::window_box_t box = platform::picture_box(width, height, window_width, window_height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // The box counts from the top, OpenGL from the bottom.
    const GLint left = box.x, bottom = window_height - (box.y + box.height);
    // The bands, and only they: a software rasteriser clears by writing every pixel,
    // and the picture covers the rest. A renderer's state may keep the scissor's box,
    // which is put back.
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
    const bool same_size = box.width == width && box.height == height;
    glBlitFramebuffer(0, 0, width, height, left, bottom, left + box.width, bottom + box.height, GL_COLOR_BUFFER_BIT,
                      same_size ? GL_NEAREST : GL_LINEAR);
}

namespace {

gl_presenter_calls_t presenter_calls;

}  // namespace

gl_presenter_calls_t gl_presenter_t::exchange_calls(const gl_presenter_calls_t &calls) {
    const gl_presenter_calls_t before = presenter_calls;
    presenter_calls = calls;
    return before;
}

bool gl_presenter_t::open(platform::gl_surface_t drawing, mstring_t &why) {
    close();
    m_surface = platform::gl_surface_open_shared(drawing);
    if (!m_surface) {
        why.printf("%s", platform::gl_surface_error());
        return false;
    }
    m_calls = presenter_calls;
    m_stop = m_pending = false;
    m_drawn = nullptr;
    m_start = start_t::starting;
    // A new context swaps at the driver's own interval until it is set.
    m_interval = -1;
    // The thread takes no signal: they are the main thread's (SIGINT runs "quit").
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        m_thread = std::thread(&gl_presenter_t::run, this);
    } catch (const std::system_error &e) {
        why.printf("no thread: %s", e.what());
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    bool running = false;
    if (m_thread.joinable()) {
        // The thread says either way before it waits for pictures or ends.
        std::unique_lock<std::mutex> hold(m_mutex);
        m_changed.wait(hold, [this] { return m_start != start_t::starting; });
        running = m_start == start_t::running;
        hold.unlock();
        if (!running) {
            m_thread.join();
            why.printf("its thread cannot make the second context current");
        }
    }
    if (!running) {
        // Current on no thread now, so closing it leaves the drawing context current.
        platform::gl_surface_close(m_surface);
        m_surface = nullptr;
        return false;
    }
    return true;
}

void gl_presenter_t::close() {
    if (!m_surface) return;
    wait();
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    platform::gl_surface_close(m_surface);
    m_surface = nullptr;
}

void gl_presenter_t::present(const gl_presentation_t &picture) {
    wait();
    // After the picture's draws in the drawing context's stream, and sent on: the
    // presenting context waits for it before it reads the picture.
    const GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_picture = picture;
        m_drawn = drawn;
        m_pending = true;
    }
    m_changed.notify_all();
}

void gl_presenter_t::wait() {
    if (!m_surface) return;
    GLsync drawn = nullptr;
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_changed.wait(hold, [this] { return !m_pending; });
        drawn = m_drawn;
        m_drawn = nullptr;
    }
    if (drawn) glDeleteSync(drawn);
}

void gl_presenter_t::run() {
    const bool current = m_calls.make_current(m_surface);
    if (current) glGenFramebuffers(1, &m_read_framebuffer);
    std::unique_lock<std::mutex> hold(m_mutex);
    m_start = current ? start_t::running : start_t::failed;
    m_changed.notify_all();
    // Without its context (a driver refusing the binding, a display lost as it began)
    // the thread ends at once: the drawing thread scales the pictures itself.
    if (!current) {
        hold.unlock();
        platform::gl_surface_thread_end(m_surface);
        return;
    }
    for (;;) {
        m_changed.wait(hold, [this] { return m_pending || m_stop; });
        if (!m_pending) break;
        const gl_presentation_t picture = m_picture;
        const GLsync drawn = m_drawn;
        hold.unlock();
        show(picture, drawn);
        hold.lock();
        m_pending = false;
        m_changed.notify_all();
    }
    hold.unlock();
    glDeleteFramebuffers(1, &m_read_framebuffer);
    m_read_framebuffer = 0;
    platform::gl_surface_thread_end(m_surface);
}

void gl_presenter_t::show(const gl_presentation_t &picture, GLsync drawn) {
    // Bounded: a driver that never signals costs a picture shown early, not a hang.
    constexpr GLuint64 DRAWN_WAIT_NS = 2'000'000'000;
    if (drawn) glClientWaitSync(drawn, 0, DRAWN_WAIT_NS);
    if (m_interval != int(picture.vsync)) {
        m_calls.set_swap_interval(m_surface, picture.vsync ? 1 : 0);
        m_interval = int(picture.vsync);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_read_framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, picture.colour);
    present_into_window(m_read_framebuffer, picture.width, picture.height, picture.window_width,
                        picture.window_height);
    const GLsync read = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    platform::gl_surface_swap(m_surface);
    // The picture goes back to the drawing thread once it has been read, not merely
    // queued to be.
    if (read) {
        glClientWaitSync(read, GL_SYNC_FLUSH_COMMANDS_BIT, DRAWN_WAIT_NS);
        glDeleteSync(read);
    }
}

}  // namespace quarn::gl
