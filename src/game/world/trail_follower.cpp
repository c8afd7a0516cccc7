/*
 * Moves a point along a trail by distance and blends its placement between the nodes. The state is
 * a segment index, the distance into that segment and the segment's length; walk steps a copy of
 * it forward. advance stores the result, while get_placement_ahead uses the same walk just to
 * look. Once m_at_end is set, advance does nothing more. Followers should come from
 * create_trail_follower, which does the first advance.
 */
#include "game/world/trail_follower.h"

#include <algorithm>

#include "qrncore/units/unit_system.h"

namespace quarn {

namespace {

constexpr unit_attr_t<UNIT_ATTR_REF> trail_domain{{&trail_u::unit_descriptor, 0}};

}  // namespace

QRN_UNIT_DEFINE(trail_follower_u, "trail_follower", QRN_ATTR(m_trail, UNIT_ATTR_REF, "trail", &trail_domain));

trail_u *trail_follower_u::get_trail() const { return unit_cast<trail_u>(m_trail.get()); }

bool trail_follower_u::walk(const trail_u &trail, spot_t &spot, float d) {
    // The segment must exist; callers check that first. The length is measured afresh, so a node
    // moved since the last step counts.
    spot.segment_length = trail.get_segment(spot.segment).length();
    spot.distance += d > 0.0f ? d : 0.0f;  // NaN counts as 0 too
    // With segments of 10 and 5, distance 8 and d = 4 give 12, which becomes distance 2 on the
    // second. A distance equal to the length stays on its segment, so the exact end of the trail
    // is not yet past it.
    while (spot.segment_length < spot.distance) {
        if (spot.segment + 1 >= trail.get_segment_count()) {
            // Held at the segment's end, so a caller dividing by the length gets 1.
            spot.distance = spot.segment_length;
            return false;
        }
        spot.distance -= spot.segment_length;
        ++spot.segment;
        spot.segment_length = trail.get_segment(spot.segment).length();
    }
    return true;
}

void trail_follower_u::advance(float d) {
    if (m_at_end) return;
    const trail_u *trail = get_trail();
    // The creator refuses trails without a segment; one emptied since freezes here.
    if (!trail || trail->get_segment_count() == 0 || m_segment >= trail->get_segment_count()) {
        m_at_end = true;
        return;
    }
    spot_t spot{m_segment, m_distance, m_segment_length};
    const bool on = walk(*trail, spot, d);
    m_segment = spot.segment;
    m_segment_length = spot.segment_length;
    const trail_segment_t s = trail->get_segment(m_segment);
    m_distance = spot.distance;
    // Past the end the placement is taken straight from the last node; gait and speed stay as the
    // previous advance left them.
    if (!on) {
        m_placement.position = s.end_position;
        m_placement.rotation = s.end_rotation;
        m_at_end = true;
        return;
    }
    // A segment of length 0 (only in a trail made in code) stands at its start.
    const float t = m_segment_length > 0.0f ? m_distance / m_segment_length : 0.0f;
    m_placement.position = lerp(s.start_position, s.end_position, t);
    m_placement.rotation.slerp_generic(s.start_rotation, s.end_rotation, t);
    // The gait switches at a node, while the speed blends: from 2 to 6 at t = 0.25 it is 3.
    m_behavior = s.start_behavior;
    m_speed = (1.0f - t) * s.start_speed + t * s.end_speed;
}

placement_t trail_follower_u::get_placement_ahead(float d) const {
    const trail_u *trail = get_trail();
    if (m_at_end || !(d > 0.0f) || !trail || m_segment >= trail->get_segment_count()) return m_placement;
    spot_t spot{m_segment, m_distance, m_segment_length};
    // The result can be ignored: beyond the end, walk leaves distance equal to length, so t is 1
    // and the last node's placement comes out.
    walk(*trail, spot, d);
    const trail_segment_t s = trail->get_segment(spot.segment);
    const float t = spot.segment_length > 0.0f ? spot.distance / spot.segment_length : 0.0f;
    placement_t at;
    at.position = lerp(s.start_position, s.end_position, t);
    at.rotation.slerp_generic(s.start_rotation, s.end_rotation, t);
    return at;
}

float trail_follower_u::get_remaining() const {
    const trail_u *trail = get_trail();
    if (m_at_end || !trail) return 0.0f;
    // Uses the length stored by the last advance, then adds each later segment, so the cost grows
    // with the nodes ahead.
    float left = m_segment_length - m_distance;
    for (uint32_t i = m_segment + 1; i < trail->get_segment_count(); ++i) left += trail->get_segment(i).length();
    return std::max(left, 0.0f);
}

owner_ptr_ret_t<trail_follower_u> create_trail_follower(trail_u *trail) {
    if (!trail || trail->get_segment_count() == 0) return {};
    owner_ptr_ret_t<trail_follower_u> follower = trail_follower_u::create();
    if (!follower) return {};
    follower->m_trail = trail;
    // A step of 0 puts the follower on the first node and fills in segment length, gait and speed;
    // until then get_remaining would lack the first segment.
    follower->advance(0.0f);
    return follower;
}

}  // namespace quarn
