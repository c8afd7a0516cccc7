// libX11's XGetGeometry leaves its outputs as they were when it fails, and the OpenGL
// driver's GLX (Mesa's software rasteriser) reads a window's size through it before
// the first draw after every present without looking at the answer. Once the window
// was destroyed by another program, or the display is gone, that size is whatever its
// stack held: the rasteriser then clears gigabytes for a frame (a hang of minutes), or
// the sanitizer's allocator stops the program. The loss can be met inside that very
// call, in the middle of a frame, so no check of ours before it can keep it safe.
//
// This library therefore defines XGetGeometry itself. The dynamic linker finds it
// before libX11's (the program links this library, which links libX11, so it comes
// first in the program's lookup order), for the driver's calls and everyone's: it asks
// libX11's and, when that fails, answers the drawable's last geometry that did not
// (zeros for a drawable never answered), so the driver goes on with the size it had.
// A caller that looks at the result still sees the failure.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <mutex>

namespace {

using get_geometry_t = Status (*)(Display *, Drawable, Window *, int *, int *, unsigned *, unsigned *, unsigned *,
                                  unsigned *);

struct geometry_t {
    Display *display = nullptr;
    Drawable drawable = 0;
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
};

// The drawables asked about last: a game has one window that is drawn to.
constexpr int REMEMBERED = 8;
geometry_t remembered[REMEMBERED];
int next_slot = 0;
std::mutex guard;

get_geometry_t libx11_get_geometry() {
    static const get_geometry_t real = reinterpret_cast<get_geometry_t>(dlsym(RTLD_NEXT, "XGetGeometry"));
    return real;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) Status XGetGeometry(Display *display, Drawable drawable,
                                                                      Window *root, int *x, int *y, unsigned *width,
                                                                      unsigned *height, unsigned *border,
                                                                      unsigned *depth) {
    const get_geometry_t real = libx11_get_geometry();
    const Status status = real ? real(display, drawable, root, x, y, width, height, border, depth) : 0;
    std::lock_guard<std::mutex> lock(guard);
    geometry_t *known = nullptr;
    for (geometry_t &g : remembered)
        if (g.display == display && g.drawable == drawable) known = &g;
    if (status) {
        if (!known) {
            known = &remembered[next_slot];
            next_slot = (next_slot + 1) % REMEMBERED;
        }
        *known = geometry_t{display, drawable, *root, *x, *y, *width, *height, *border, *depth};
        return status;
    }
    const geometry_t answer = known ? *known : geometry_t{};
    *root = answer.root;
    *x = answer.x;
    *y = answer.y;
    *width = answer.width;
    *height = answer.height;
    *border = answer.border;
    *depth = answer.depth;
    return status;
}
