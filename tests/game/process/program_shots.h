#pragma once
// The pictures a scripted run of the game took ("/home/screenshots/fernwold_%05u.png")
// and their frames' draw logs (FERNWOLD_SCREENSHOT_DRAW_LOGS), read back for the
// picture checks; failures said in error. And the lines of the scripts that steer such
// a run through the console.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/program_run.h"
#include "picture.h"
#include "picture_checks.h"
#include "support/gl_required.h"
#include "support/temp_dir.h"

namespace quarn::test {

// Lines of an input script that type a console line (small letters, blanks and '/')
// and Enter, two frames a key from the frame given.
inline void type_line(std::ostream &out, int frame, const std::string &line) {
    for (const char c : line) {
        const std::string key = c == ' ' ? "space" : c == '/' ? "slash" : std::string(1, c);
        out << frame << " key " << key << " down\n" << frame + 1 << " key " << key << " up\n";
        frame += 2;
    }
    out << frame << " key enter down\n" << frame + 1 << " key enter up\n";
}

// The line of a run's log that says its renderer only recorded ("[gl] ... not drawn"),
// or null when its pictures are drawn ones.
inline const std::string *not_drawn(const program_result_t &run) {
    for (const std::string &line : run.log)
        if (line.rfind("[gl] ", 0) == 0 && line.find("not drawn") != std::string::npos) return &line;
    return nullptr;
}

// A picture case of a run whose renderer draws nothing (not_drawn): skipped, or failed
// when the run requires OpenGL (FERNWOLD_REQUIRE_GL).
#define SKIP_UNLESS_RUN_DRAWN(run)                                                  \
    do {                                                                            \
        if (const std::string *line = not_drawn(run)) {                             \
            if (gl_required()) FAIL() << *line << " (FERNWOLD_REQUIRE_GL is set)"; \
            GTEST_SKIP() << *line;                                                  \
        }                                                                           \
    } while (false)

struct shots_t {
    std::vector<contactsheet::picture_t> pictures;
    std::vector<logged_frame_t> frames;
    std::string error;

    shots_t(const program_copy_t &program, int count) {
        pictures.resize(size_t(count));
        frames.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            char name[64];
            snprintf(name, sizeof name, "screenshots/fernwold_%05d.", i);
            std::string why;
            if (!contactsheet::read_png(program.home_file(std::string(name) + "png"), pictures[size_t(i)], why) ||
                !read_logged_frame(read_file(program.home_file(std::string(name) + "draw")), frames[size_t(i)], why))
                error += why + "\n";
        }
    }
};

}  // namespace quarn::test
