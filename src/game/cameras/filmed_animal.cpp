/*
 * Gives one set of answers about the animal being filmed, be it a live animal or a round's target:
 * its box, middle and height, and its way over the coming seconds. start() and observe() first
 * renew the velocity, then measure the body, then sample the way ahead. The queries for later
 * moments read those stored results, moving points of the measured body along the sampled way.
 */
#include "game/cameras/filmed_animal.h"

#include <algorithm>
#include <cmath>

#include "game/ai/animals/animal_base.h"
#include "game/ai/animals/animal_model_inst.h"
#include "game/ai/animals/animal_target.h"
#include "game/ai/mind/ai_animal.h"
#include "game/cameras/lens_surroundings.h"
#include "qrncore/geometry/placement.h"
#include "qrncore/math/ypr.h"

namespace quarn {

void filmed_animal_t::set(ai_animal_t *animal, animal_target_u *target) {
    m_animal = animal;
    // The animal wins when both are given, so the two are never set together. One of them must be
    // set before start(), because position() reads the target whenever there is no animal.
    m_target = animal ? nullptr : target;
}

const void *filmed_animal_t::who() const {
    return m_animal ? static_cast<const void *>(m_animal) : static_cast<const void *>(m_target);
}

vec3_t filmed_animal_t::position() const {
    return m_animal ? m_animal->get_position() : m_target->get_placement().position;
}

quat_t filmed_animal_t::rotation() const {
    return m_animal ? m_animal->get_rotation() : m_target->get_placement().rotation;
}

float filmed_animal_t::heading() const { return rotation().get_ypr().yaw; }

vec3_t filmed_animal_t::head() const {
    if (!m_animal) return m_middle;
    vec3_t head;
    m_animal->get_head_offset(&head);
    return head;
}

float filmed_animal_t::reach() const { return lens_surroundings_t::box_reach(m_bounds.get_box()); }

void filmed_animal_t::start() {
    m_last_position = position();
    m_velocity = {};
    // A target tells its speed, so its velocity is known at once. A live animal starts at zero and
    // is predicted to stand still until observe() has seen it move.
    if (m_target) {
        vec3_t heading = rotation().get_cartes();
        heading.y = 0.0f;
        if (normalize(heading) > 0.0f) m_velocity = heading * m_target->get_speed();
    }
    m_step = 0.0f;
    measure();
    predict_way();
}

void filmed_animal_t::observe(float dt) {
    const vec3_t now = position();
    // A zero dt would divide by zero, so the velocity before it stays. Moving 0.5 units in 0.1 s
    // gives 5 units per second.
    if (dt > 0.0f) {
        m_velocity = (now - m_last_position) * (1.0f / dt);
        m_step = dt;
    }
    m_last_position = now;
    measure();
    predict_way();
}

// A round's target and a live animal of the AI world tell their posed bounds. Any
// other animal (or one without a model) is taken for one REFERENCE_HEIGHT high
// standing at its position, as wide as it is high, its head point inside.
void filmed_animal_t::measure() {
    bool measured = false;
    // Cleared at each measuring, so only a target whose model is not ground based counts as
    // flying.
    m_flying = false;
    if (m_target) {
        animal_model_inst_u *model = m_target->get_model();
        m_flying = model && !model->is_ground_based();
        measured = model && model->get_posed_bounds(m_bounds);
    } else if (auto *body = dynamic_cast<animal_base_t *>(m_animal)) {
        measured = body->get_posed_bounds(m_bounds);
    }
    if (!measured) {
        const vec3_t feet = position();
        const float half = REFERENCE_HEIGHT * 0.5f;
        aabox_t box(feet - vec3_t{half, 0.0f, half}, feet + vec3_t{half, REFERENCE_HEIGHT, half});
        box.enlarge(head());
        // The box is already in world space, hence the identity matrix.
        m_bounds.clear();
        m_bounds.add(box, mat4_t::identity());
    }
    const aabox_t box = m_bounds.get_box();
    m_middle = box.get_center();
    m_height = box.max.y - box.min.y;
}

void filmed_animal_t::predict_way() {
    const placement_t now = m_target ? m_target->get_placement() : placement_t(position(), rotation());
    const float yaw_now = now.rotation.get_ypr().yaw;
    for (uint32_t k = 0; k < WAY_SAMPLES; ++k) {
        const float t = float(k) * WAY_STEP;
        way_point_t &w = m_way[k];
        if (m_target) {
            const placement_t ahead = m_target->get_placement_ahead(t);
            w.shift = ahead.position - now.position;
            float turn = ahead.rotation.get_ypr().yaw - yaw_now;
            // Wraps the difference into -180 up to 180, so the short way round is taken: from yaw
            // 175 to -175 is -350, which becomes 10.
            turn -= 360.0f * std::floor((turn + 180.0f) / 360.0f);
            w.turn = turn;
        } else {
            // A live animal is carried straight on at its last velocity, without turning.
            w.shift = m_velocity * t;
            w.turn = 0.0f;
        }
    }
}

vec3_t filmed_animal_t::line() const {
    vec3_t way = way_shift(LINE_AHEAD);
    way.y = 0.0f;
    // A shift that is short against the body's reach tells no direction, so the heading serves as
    // the line instead.
    if (length(way) >= LINE_LEAST * reach() && normalize(way) > 0.0f) return way;
    return ypr_t(heading(), 0.0f, 0.0f).get_direction();
}

vec3_t filmed_animal_t::way_shift(float t) const {
    if (!(t > 0.0f)) return {};
    const float at = t / WAY_STEP;
    // Stopping at the last pair of samples lets times past the end run on along the last segment.
    // With at = 2.5, k is 2 and half of the step to sample 3 is added.
    const uint32_t k = std::min(uint32_t(at), WAY_SAMPLES - 2);
    return m_way[k].shift + (m_way[k + 1].shift - m_way[k].shift) * (at - float(k));
}

float filmed_animal_t::way_turn(float t) const {
    if (!(t > 0.0f)) return 0.0f;
    const float at = t / WAY_STEP;
    const uint32_t k = std::min(uint32_t(at), WAY_SAMPLES - 2);
    // Unlike the shift, the turn is not carried on past the last sample but stays at its value.
    if (at >= float(WAY_SAMPLES - 1)) return m_way[WAY_SAMPLES - 1].turn;
    return m_way[k].turn + (m_way[k + 1].turn - m_way[k].turn) * (at - float(k));
}

vec3_t filmed_animal_t::moved_point(const vec3_t &p, float t) const {
    const vec3_t shift = way_shift(t);
    const float turn = way_turn(t);
    if (turn == 0.0f) return p + shift;
    const vec3_t pivot = position();
    const vec3_t off = p - pivot;
    // A turn of the yaw by a about the vertical through the animal's position, the way
    // its heading (ypr_t's direction) turns.
    const vec3_t heading = ypr_t(turn, 0.0f, 0.0f).get_direction();
    const vec3_t ahead = ypr_t(0.0f, 0.0f, 0.0f).get_direction();
    const float c = dot(heading, ahead);
    // c and sn are the cosine and sine of the turn, taken from the two directions so that its
    // sense follows ypr_t. Were ahead +z and heading +x, c would be 0 and sn -1, and an offset of
    // (0, 0, 2) would become (2, 0, 0).
    const float sn = ahead.x * heading.z - ahead.z * heading.x;
    const vec3_t turned{c * off.x - sn * off.z, off.y, sn * off.x + c * off.z};
    return pivot + turned + shift;
}

// The caller's array must have room for every corner of the bounds.
uint32_t filmed_animal_t::moved_corners(vec3_t *out, float t) const {
    for (uint32_t i = 0; i < m_bounds.count; ++i) out[i] = moved_point(m_bounds.corners[i], t);
    return m_bounds.count;
}

uint32_t filmed_animal_t::body_points(vec3_t *out, float t) const {
    uint32_t n = m_bounds.body_points(out);
    // The middle goes in after the points of the bounds, so the array needs room for one more than
    // they fill.
    out[n++] = m_middle;
    for (uint32_t i = 0; i < n; ++i) out[i] = moved_point(out[i], t);
    return n;
}

uint32_t filmed_animal_t::opening_points(vec3_t *out) const {
    const vec3_t up{0.0f, OPEN_SIGHT_SHARE * m_height, 0.0f};
    out[0] = m_middle - up;
    out[1] = m_middle + up;
    vec3_t heading = rotation().get_cartes();
    heading.y = 0.0f;
    // An animal pointing straight up or down has no level heading, so only the lower and upper
    // points are given; callers must go by the returned count.
    if (!(normalize(heading) > 0.0f)) return 2;
    float front = 0.0f, back = 0.0f;
    for (uint32_t i = 0; i < m_bounds.count; ++i) {
        const float along = dot(m_bounds.corners[i] - m_middle, heading);
        front = std::max(front, along), back = std::min(back, along);
    }
    // front and back are measured from the middle while m_height spans the whole body, so the 2
    // evens the shares. With a share of 0.25, a height of 2 puts a point 0.5 up, half way to the
    // top, and a front of 1.5 puts one 0.75 ahead, also half way.
    out[2] = m_middle + heading * (OPEN_SIGHT_SHARE * 2.0f * front);
    out[3] = m_middle + heading * (OPEN_SIGHT_SHARE * 2.0f * back);
    return OPENING_POINTS;
}

}  // namespace quarn
