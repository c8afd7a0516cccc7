#pragma once
// Whether the run asks for OpenGL: FERNWOLD_REQUIRE_GL set to anything but "" or "0"
// (scripts/test.sh sets it). The tests that read drawn pixels skip on a machine
// without OpenGL; where it is required they fail instead, so that a run cannot pass
// by drawing nothing.
#include <cstdlib>
#include <cstring>

namespace quarn::test {

inline bool gl_required() {
    const char *v = getenv("FERNWOLD_REQUIRE_GL");
    return v && *v && strcmp(v, "0") != 0;
}

}  // namespace quarn::test
