#pragma once
// Shows pictures drawn apart (into a framebuffer object's colour renderbuffer) in the
// window, scaled with their shape kept between black bands, from a thread of its own
// with a context that shares the drawing context's objects. The scaling and the
// hand-over to the display then run beside the drawing of the next frame instead of
// after it: on a software rasteriser, where scaling a picture to a screen of 1920 x
// 1080 takes the rasteriser's threads some milliseconds, a context's own threads do it.
//
// One picture is in the presenter's hands at a time; the drawing thread draws the
// next one into another and hands it over once the one before is shown, so frames
// never pile up behind the program.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "outside/gl/gl_api.h"
#include "platform/gl_surface.h"
#include "qrncore/strings/mstring.h"

namespace quarn::gl {

// The picture of width x height in the colour attachment of read_framebuffer, scaled
// into the bound context's window of window_width x window_height (its back buffer)
// with its shape kept: the picture's box filled, the bands beside it black.
void present_into_window(GLuint read_framebuffer, int32_t width, int32_t height, int window_width,
                         int window_height);

// The platform's calls the presenting thread makes (tests stand in for them).
struct gl_presenter_calls_t {
    bool (*make_current)(platform::gl_surface_t surface) = platform::gl_surface_make_current;
    bool (*set_swap_interval)(platform::gl_surface_t surface, int interval) = platform::gl_surface_set_swap_interval;
};

struct gl_presentation_t {
    GLuint colour = 0;  // the picture's renderbuffer
    int32_t width = 0, height = 0;
    int window_width = 0, window_height = 0;
    bool vsync = false;
};

class gl_presenter_t {
public:
    ~gl_presenter_t() { close(); }

    // On the drawing thread with the drawing context current (and current still
    // afterwards): a shared context on its window and the thread that presents with it,
    // once the thread has made the context current. False when the window takes no
    // second context or the thread cannot make it current (the reason in why).
    bool open(platform::gl_surface_t drawing, mstring_t &why);
    // Shows what it holds, then ends the thread and lets go of its context.
    void close();
    bool is_open() const { return m_surface != nullptr; }

    // Hands the picture over, to be shown once every draw the drawing context made
    // before this call is done; first waits until the picture handed over before is
    // shown (its renderbuffer the drawing thread's again).
    void present(const gl_presentation_t &picture);
    // Until the picture handed over is shown: the window's back buffer, and every
    // picture, are the drawing thread's again.
    void wait();

    // The calls of presenters opened from now on; returns those before (for tests).
    static gl_presenter_calls_t exchange_calls(const gl_presenter_calls_t &calls);

private:
    void run();
    void show(const gl_presentation_t &picture, GLsync drawn);

    enum class start_t { starting, running, failed };

    platform::gl_surface_t m_surface = nullptr;
    gl_presenter_calls_t m_calls;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    gl_presentation_t m_picture;
    // The drawing context's fence after the picture's draws; deleted by the drawing
    // thread once the picture is shown.
    GLsync m_drawn = nullptr;
    bool m_pending = false;
    bool m_stop = false;
    // Whether the thread made its context current, said once as it begins.
    start_t m_start = start_t::starting;
    // The presenting thread's own.
    GLuint m_read_framebuffer = 0;
    // The context's swap interval as set (-1: the driver's own, as a new context has).
    int m_interval = -1;
};

}  // namespace quarn::gl
