#pragma once
// filmed_animal_t: what the animal camera knows of the animal it films. Where it stands
// and which way it faces; its posed bounds (body, antlers, tail: every drawn vertex lies
// within them) with their middle, height and length; its velocity as seen over the last
// update; and its way ahead over the seconds a spot is judged for, from what the game
// knows of it: a round's target along its trail at its pace, turned as the trail turns
// (animal_target_u::get_placement_ahead), an animal of the AI world, whose plans are its
// own, at the velocity it was seen going. Any point of the animal can be asked where it
// will be t seconds on.
#include <cstdint>

#include "game/visuals/models/posed_bounds.h"
#include "qrncore/math/quat.h"
#include "qrncore/math/vec.h"

namespace quarn {

class ai_animal_t;
class animal_target_u;

class filmed_animal_t {
public:
    // An animal that tells no bounds is taken for a box this high standing at its
    // position, as wide as high, holding its head point.
    static constexpr float REFERENCE_HEIGHT = 1.8f;
    // Lower than this, on the ground, an animal hides in the grass (a squirrel, a
    // rabbit).
    static constexpr float SMALL_HEIGHT = 1.0f;
    // The way ahead is known every WAY_STEP seconds up to WAY_SAMPLES - 1 steps on.
    static constexpr float WAY_STEP = 0.125f;
    static constexpr uint32_t WAY_SAMPLES = 25;
    // The points over the body that the camera keeps in sight: posed_bounds_t's spread
    // over the body, then the middle.
    static constexpr uint32_t BODY_SIGHT = posed_bounds_t::BODY_POINTS + 1;
    // A cut's opening also looks at the points this share of the animal's extents from
    // its middle: below and above it, behind and ahead of it along its heading.
    static constexpr float OPEN_SIGHT_SHARE = 0.4f;
    static constexpr uint32_t OPENING_POINTS = 4;
    // Its line of action is its way over LINE_AHEAD seconds, where that way is
    // LINE_LEAST of its length or longer.
    static constexpr float LINE_AHEAD = 2.0f;
    static constexpr float LINE_LEAST = 0.25f;

    // Films the animal of the AI world or the round's target (one of them; both null
    // forgets). The animal must outlive the filming.
    void set(ai_animal_t *animal, animal_target_u *target);
    ai_animal_t *get_animal() const { return m_animal; }
    animal_target_u *get_target() const { return m_target; }
    bool is_set() const { return m_animal || m_target; }
    // The filmed animal's address, to tell it from its neighbours.
    const void *who() const;

    // Where it stands, which way it faces, its yaw, and its head point in the world
    // (the middle of its bounds when it tells none). Only while set.
    vec3_t position() const;
    quat_t rotation() const;
    float heading() const;
    vec3_t head() const;

    // A fresh start: no velocity is known of an animal of the AI world until it has
    // been seen over an update; a round's target walks its trail the way it faces, at
    // its pace. Measures it and its way.
    void start();
    // One update of dt seconds: the velocity from where it stood at the update before
    // (none for dt 0), then its bounds and its way.
    void observe(float dt);
    // Its bounds as it stands now.
    void measure();
    // Its way ahead from what the game knows of it.
    void predict_way();

    // The bounds as last measured, the middle of their box, its height and its length
    // (the largest extent of the box).
    const posed_bounds_t &bounds() const { return m_bounds; }
    const vec3_t &middle() const { return m_middle; }
    float height() const { return m_height; }
    float reach() const;
    // It keeps to its trail's height, not the ground (the buzzard).
    bool is_flying() const { return m_flying; }
    // It stands lower than SMALL_HEIGHT on the ground.
    bool is_small() const { return !m_flying && m_height < SMALL_HEIGHT; }
    // Its velocity over the last update, and that update's time step: how far a frame
    // looks ahead.
    const vec3_t &velocity() const { return m_velocity; }
    float step() const { return m_step; }

    // Its line of action: the direction across the ground of its way over the next
    // LINE_AHEAD seconds, or its heading where that way is shorter than LINE_LEAST of
    // its length (it stands, or grazes on the spot). Of unit length.
    vec3_t line() const;
    // Where it will have moved t seconds on, and its turn of yaw (degrees) by then.
    vec3_t way_shift(float t) const;
    float way_turn(float t) const;
    // A point of the animal as it will stand t seconds on: turned with it about its
    // position and moved with it.
    vec3_t moved_point(const vec3_t &p, float t) const;
    // The corners of the bounds t seconds on; their count.
    uint32_t moved_corners(vec3_t *out, float t) const;
    // The points over its body (BODY_SIGHT: posed_bounds_t::body_points, then the
    // middle) t seconds on; their count.
    uint32_t body_points(vec3_t *out, float t) const;
    // The points a cut must see besides the middle (OPENING_POINTS, or 2 when its
    // heading is not known); their count.
    uint32_t opening_points(vec3_t *out) const;

private:
    struct way_point_t {
        vec3_t shift;
        float turn = 0.0f;
    };

    ai_animal_t *m_animal = nullptr;
    animal_target_u *m_target = nullptr;
    posed_bounds_t m_bounds;
    vec3_t m_middle;
    float m_height = REFERENCE_HEIGHT;
    bool m_flying = false;
    vec3_t m_last_position;  // where it stood at the last update
    vec3_t m_velocity;
    float m_step = 0.0f;
    way_point_t m_way[WAY_SAMPLES];
};

}  // namespace quarn
