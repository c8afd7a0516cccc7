#pragma once
// The pictures a scripted run of the game took ("/home/screenshots/fernwold_%05u.png")
// and their frames' draw logs (FERNWOLD_SCREENSHOT_DRAW_LOGS), read back for the
// picture checks; failures said in error.
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/program_run.h"
#include "picture.h"
#include "picture_checks.h"
#include "support/temp_dir.h"

namespace quarn::test {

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
