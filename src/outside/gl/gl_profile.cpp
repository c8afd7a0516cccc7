/*
 * Counts the fragment shader runs of a frame through OpenGL queries, in one of two ways. Without a
 * path in the environment, one query spans the frame and its result is fetched when somebody asks.
 * With a path, each draw has its own pair of queries, and the end of the frame sums them by
 * material and writes a table to that file. Draws are bracketed inside a frame, and a draw must be
 * ended before its frame is, since the sums read every query of the frame.
 */
#include "outside/gl/gl_profile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace quarn::gl {

bool gl_profile_t::init() {
    m_offered = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    // Left false, this keeps begin_frame from opening a frame, and the calls that follow it then
    // do nothing.
    if (!m_offered) return false;
    glGenQueries(1, &m_frame_query);
    const char *path = std::getenv("FERNWOLD_GL_PROFILE");
    m_path = path ? path : "";
    return true;
}

void gl_profile_t::release() {
    if (m_frame_query) glDeleteQueries(1, &m_frame_query);
    // Queries still held by draws join the free pools first, so the loop below deletes everything
    // in one call for each pool.
    for (const draw_t &d : m_draws) m_free.push_back(d.query), m_free_passed.push_back(d.passed);
    for (std::vector<GLuint> *free : {&m_free, &m_free_passed}) {
        if (!free->empty()) glDeleteQueries(GLsizei(free->size()), free->data());
        free->clear();
    }
    m_draws.clear();
    m_frame_query = 0;
    m_offered = m_frame_open = m_frame_pending = m_draw_open = false;
}

// Queries of one target do not nest: with the profile on, the draws' queries make
// up the frame's count.
void gl_profile_t::begin_frame() {
    if (!m_offered || m_frame_open) return;
    // The last frame's queries are reused, so the pools grow only up to the largest number of
    // draws a frame has had.
    for (const draw_t &d : m_draws) m_free.push_back(d.query), m_free_passed.push_back(d.passed);
    m_draws.clear();
    if (m_path.empty()) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, m_frame_query);
    m_frame_open = true;
    // A count nobody fetched since the last end_frame is given up here, as the query is begun
    // anew.
    m_frame_pending = false;
}

void gl_profile_t::end_frame() {
    if (!m_frame_open) return;
    m_frame_open = false;
    m_frame_pending = true;
    if (m_path.empty()) {
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        return;
    }
    struct sum_t {
        uint64_t fragments = 0, passed = 0, vertices = 0;
        uint32_t draws = 0;
    };
    std::map<std::string, sum_t> by_material;
    sum_t frame;
    for (const draw_t &d : m_draws) {
        GLuint64 n = 0, passed = 0;
        // Waits until the GPU has finished the draw, so profiling by draw holds up the end of each
        // frame.
        glGetQueryObjectui64v(d.query, GL_QUERY_RESULT, &n);
        glGetQueryObjectui64v(d.passed, GL_QUERY_RESULT, &passed);
        // Draws ended with a null material are summed together under "ui".
        sum_t &s = by_material[d.material ? d.material : "ui"];
        s.fragments += n;
        s.passed += passed;
        frame.passed += passed;
        s.vertices += d.vertices;
        ++s.draws;
        frame.fragments += n;
        frame.vertices += d.vertices;
        ++frame.draws;
    }
    m_frame_fragments = frame.fragments;
    m_frame_pending = false;
    std::vector<std::pair<std::string, sum_t>> rows(by_material.begin(), by_material.end());
    // The costliest material comes first. Equal ones keep the map's order by name: a with 50, b
    // with 200 and c with 50 come out as b, a, c.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.second.fragments > b.second.fragments; });
    // Opened for writing from scratch, so the file holds the latest frame alone. If it cannot be
    // opened, the frame's count is still kept.
    if (FILE *f = std::fopen(m_path.c_str(), "w")) {
        std::fprintf(f, "frame %llu %llu %u %llu\n", (unsigned long long)frame.fragments,
                     (unsigned long long)frame.passed, frame.draws, (unsigned long long)frame.vertices);
        for (const auto &[name, s] : rows)
            std::fprintf(f, "%llu %llu %u %llu %s\n", (unsigned long long)s.fragments, (unsigned long long)s.passed,
                         s.draws, (unsigned long long)s.vertices, name.c_str());
        std::fclose(f);
    }
}

void gl_profile_t::begin_draw() {
    if (!m_frame_open || m_path.empty() || m_draw_open) return;
    draw_t d{0, 0, nullptr, 0};
    // A query object keeps the target it was first begun on: each kind has its own.
    const std::pair<GLuint *, std::vector<GLuint> *> kinds[] = {{&d.query, &m_free}, {&d.passed, &m_free_passed}};
    for (const auto &[q, free] : kinds) {
        if (free->empty()) {
            glGenQueries(1, q);
        } else {
            *q = free->back();
            free->pop_back();
        }
    }
    // Stored before its material and vertices are known: end_draw fills them into the last entry.
    m_draws.push_back(d);
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, d.query);
    glBeginQuery(GL_SAMPLES_PASSED, d.passed);
    m_draw_open = true;
}

void gl_profile_t::end_draw(const char *material, uint32_t vertices) {
    if (!m_draw_open) return;
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    glEndQuery(GL_SAMPLES_PASSED);
    m_draw_open = false;
    // Only the pointer is kept, and it is read in end_frame, so the name must stay valid until
    // then.
    m_draws.back().material = material;
    m_draws.back().vertices = vertices;
}

// The first call after a frame ends waits for the GPU's result and keeps it; later calls return
// the kept number. While a frame is open, the last number fetched is returned. With a path set,
// end_frame has already stored the sum.
uint64_t gl_profile_t::frame_fragments() {
    if (m_frame_pending && m_path.empty()) {
        GLuint64 n = 0;
        glGetQueryObjectui64v(m_frame_query, GL_QUERY_RESULT, &n);
        m_frame_fragments = n;
        m_frame_pending = false;
    }
    return m_frame_fragments;
}

}  // namespace quarn::gl
