/*
 * Picks the EGL display for off-screen drawing from the client's extension list, and pins loaded
 * Mesa drivers in memory.
 */
#include "platform/egl_display.h"

#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace quarn::platform {

namespace {

// True when word stands whole in the blank-separated list.
bool has_word(const char *list, const char *word) {
    if (!list) return false;
    const size_t n = strlen(word);
    // A hit inside a longer word does not count: for "foo" in "foo_bar foo" the first fails, as
    // '_' follows it, and the second passes.
    for (const char *p = list; (p = strstr(p, word)) != nullptr; p += n) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[n] == 0 || p[n] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

EGLDisplay egl_offscreen_display(bool *surfaceless) {
    const char *client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    *surfaceless = has_word(client, "EGL_MESA_platform_surfaceless");
    return *surfaceless ? eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                        : eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

void keep_gl_driver() {
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            const char *name = info->dlpi_name;
            const size_t n = name ? strlen(name) : 0;
            // RTLD_NOLOAD loads nothing new: it finds the module already in memory, so that
            // RTLD_NODELETE can mark it to stay.
            if (n > 7 && strcmp(name + n - 7, "_dri.so") == 0) dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace quarn::platform
