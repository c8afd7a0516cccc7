#pragma once
// lens_surroundings_t: what the animal camera knows of what stands around its lens.
// - The scene's other animals near the camera or its animal (the AI world's and the
//   round's targets in the scene's target list): their posed bounds and world boxes,
//   their largest extents (an animal's length), their velocities from where they
//   stood at the refresh before, and where they go over the next seconds: a round's
//   target along its trail at its pace (animal_target_u::get_placement_ahead), an
//   animal of the AI world, whose plans are its own, at its velocity. The camera keeps
//   a share of each one's length off its box, and tells by their bounds how much of
//   its animal they stand before.
// - The grass, asked of the cells near a point or a line (grass_u's bins), never of
//   every blade: whether the eye stands among plants, how high it must stand to clear
//   them, whether a blade crosses a line.
// Both are reached through the current controller, as the camera reaches the scene.
#include <cstdint>

#include "game/visuals/models/posed_bounds.h"
#include "qrncore/geometry/aabox.h"
#include "qrncore/math/vec.h"

namespace quarn {

class lens_surroundings_t {
public:
    static constexpr uint32_t MAX_NEIGHBOURS = 64;

    // Another animal: its posed bounds and their world box, its largest extent and its
    // velocity over the time between the last two refreshes.
    // Where an animal's way is known ahead: its move at each of these times (seconds).
    static constexpr uint32_t WAY_POINTS = 5;
    static constexpr float WAY_TIMES[WAY_POINTS] = {0.25f, 0.5f, 1.0f, 2.0f, 3.0f};
    struct neighbour_t {
        const void *who = nullptr;
        vec3_t position;
        vec3_t velocity;
        vec3_t way[WAY_POINTS];  // its move at WAY_TIMES
        posed_bounds_t bounds;
        aabox_t box;
        float reach = 0.0f;
        // Its move t seconds on: between the way's points, beyond the last at the pace
        // between the last two.
        vec3_t moved(float t) const;
    };

    // The scene's animals other than self within range of the subject or the eye, at
    // most MAX_NEIGHBOURS; step is the time since the last refresh (0: no velocities).
    // An animal of the AI world that tells no bounds is taken for a box fallback_height
    // high, as wide, standing at its position. None without a controller or a self.
    void refresh(const void *self, const vec3_t &subject, const vec3_t &eye, float range, float step,
                 float fallback_height);
    // Forgets every animal: the next refresh measures no velocities.
    void forget() {
        m_count = 0;
        m_source_count = 0;
    }
    uint32_t get_count() const { return m_count; }
    const neighbour_t &get(uint32_t i) const { return m_neighbours[i]; }
    // No animal, each moved on t seconds along its way, within share of its length of
    // the eye; with sources, nor the place an animal comes onto its trail from (the
    // start of a trail of the round, where one may appear any moment) within share of
    // a large animal's length.
    bool clear_of(const vec3_t &eye, float t, float share, bool sources = false) const;
    // At most MAX_SOURCES starts of the round's trails near the subject or the eye are
    // heeded; SOURCE_REACH is the length of the largest animal that may come from one.
    static constexpr uint32_t MAX_SOURCES = 16;
    static constexpr float SOURCE_REACH = 3.2f;
    // How many of the points some animal, moved on t seconds along its way, stands
    // before, seen from the eye (their bounds as posed meet the lines to them). Only
    // animals whose boxes meet the box around the eye and the points are asked, and
    // only the first MAX_POINTS points.
    // Each point covered is marked in covered when given (count entries).
    static constexpr uint32_t MAX_POINTS = 16;
    uint32_t covered_points(const vec3_t &eye, const vec3_t *points, uint32_t count, float t,
                            bool *covered = nullptr) const;

    // How far the eye stands off the box, and its largest extent (an animal's length).
    static float box_distance(const vec3_t &eye, const aabox_t &box);
    static float box_reach(const aabox_t &box);

    // The eye keeps margin off every plant of the scene's grass.
    static bool out_of_grass(const vec3_t &eye, float margin);
    // How high an eye over the point on the ground must stand to keep margin over the
    // plants around it and along the move (within column above and below): the
    // ground, the tallest plant and margin; -FLT_MAX with no plant there.
    static float grass_clearance(const vec3_t &ground, const vec3_t &move, float margin, float column);
    // A blade of the scene's grass crosses the line; how many of the lines from the eye
    // to the points blades cross, counted no further than enough, the plants whose
    // boxes meet apart (those an animal stands in) left out.
    static bool blade_on_line(const vec3_t &from, const vec3_t &to);
    static uint32_t bladed_lines(const vec3_t &from, const vec3_t *to, uint32_t count, uint32_t enough,
                                 const aabox_t *apart = nullptr, bool *crossed = nullptr);

private:
    neighbour_t m_neighbours[MAX_NEIGHBOURS];
    uint32_t m_count = 0;
    vec3_t m_sources[MAX_SOURCES];
    uint32_t m_source_count = 0;
};

}  // namespace quarn
