#pragma once
// The EGL display that off-screen OpenGL opens on, shared by the graphics probe and
// the off-screen surfaces: Mesa's surfaceless platform where the client offers it (no
// display server, no device files needed), else the default display. Internal to the
// platform layer.
#include <EGL/egl.h>

namespace quarn::platform {

// The display (EGL_NO_DISPLAY when none); surfaceless tells which one it is.
EGLDisplay egl_offscreen_display(bool *surfaceless);

// Every OpenGL driver loaded so far (Mesa's "*_dri.so") stays loaded to the process's
// end. A display unloads its driver when it is terminated (the graphics probe's) or
// when the window system stops (a window's), and what the driver keeps for the process
// would then be memory of a module that is gone, which the leak checker can no longer
// tell for the driver's. Called once a display is initialised or a window's context
// made: they load it.
void keep_gl_driver();

}  // namespace quarn::platform
