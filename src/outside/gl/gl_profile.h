#pragma once
// What a frame costs the rasteriser: the fragments its shaders ran (the pipeline
// statistics of GL_ARB_pipeline_statistics_query, where the context offers them),
// over the whole frame, and, for a developer's profile, draw by draw summed by
// material.
//
// The frame's count is one query from the frame's beginning to its end, read only
// when the statistics are asked for after the frame has ended (by then the frame's
// end has waited for the rasteriser). The profile is asked for with the environment
// variable FERNWOLD_GL_PROFILE naming a file: every draw then has a query of its own
// (which costs the driver a little, so the timed figures never run with it), and
// every frame's end writes that frame's table to the file, one line a material
// (or "ui" for the UI's batches), most fragments first:
//     <fragments> <passed> <draws> <vertices> <material path>
// after a first line "frame <fragments> <passed> <draws> <vertices>" of the whole
// frame. The fragments are what the rasteriser covered, whether or not the depth
// test then passed them; the passed ones (an occlusion count) are those the depth
// test let through: a fragment the early depth test rejects costs no shading.
#include <cstdint>
#include <string>
#include <vector>

#include "outside/gl/gl_api.h"

namespace quarn::gl {

class gl_profile_t {
public:
    // Sets up in the current context: false when it counts no fragments.
    bool init();
    void release();
    bool counts() const { return m_offered; }

    void begin_frame();
    void end_frame();
    // Around one draw, named by its material's path (null: the UI).
    void begin_draw();
    void end_draw(const char *material, uint32_t vertices);

    // The fragments of the last ended frame; 0 before any or where none are counted.
    uint64_t frame_fragments();

private:
    struct draw_t {
        GLuint query, passed;
        const char *material;
        uint32_t vertices;
    };
    bool m_offered = false;
    GLuint m_frame_query = 0;
    bool m_frame_open = false, m_frame_pending = false;
    uint64_t m_frame_fragments = 0;
    std::string m_path;  // the profile's file; empty: no profile
    std::vector<GLuint> m_free, m_free_passed;
    std::vector<draw_t> m_draws;
    bool m_draw_open = false;
};

}  // namespace quarn::gl
