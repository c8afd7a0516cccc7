// Standing and keeping apart: the part of animal_target_u that stops an animal where
// it waits and keeps the round's animals from walking into one another
// (docs/animal-targets.md, "Standing and spacing").
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/ai/animals/animal_base.h"
#include "game/ai/animals/animal_model_inst.h"
#include "game/ai/animals/animal_target.h"
#include "game/ai/mind/ai_world.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/scene/target_list.h"
#include "game/world/trail.h"
#include "game/world/trail_follower.h"

namespace quarn {

namespace {

// The radius of an animal of the AI world whose body tells none.
constexpr float AI_ANIMAL_RADIUS = 1.0f;
// The walk ahead is looked at every this share of the walker's radius, but no finer
// than MIN_SAMPLE.
constexpr float SAMPLE_SHARE = 0.25f;
constexpr float MIN_SAMPLE = 0.05f;
// A place beside the trail within this of the one it walks to is reached.
constexpr float SIDE_REACHED = 1e-3f;
// Stepping aside before walking on costs as much as this share of a body length more
// to the side on a slant.
constexpr float ASIDE_COST = 0.5f;
// A move counts as coming nearer to another by more than this: what rounding leaves
// of a standing pair's distance is no move.
constexpr float NEARER = 1e-3f;
// At most this many others are weighed at once (a round has a few dozen animals).
constexpr int32_t MAX_NEAR = 64;

// Another animal on the ground, as one that keeps apart sees it.
struct neighbour_t {
    vec3_t middle;  // over the ground (y 0)
    float radius;
    bool still;     // standing, lying or dying: it makes no way of its own
    float now;      // its distance from the one looking
};

vec3_t flat(const vec3_t &v) { return vec3_t{v.x, 0.0f, v.z}; }

// The heading of a placement over the ground (zero for one straight up or down).
vec3_t heading_of(const placement_t &at) {
    vec3_t h = flat(at.rotation.get_cartes());
    if (!(normalize(h) > 0.0f)) return vec3_t{0.0f, 0.0f, 0.0f};
    return h;
}

// The way the follower's trail runs where it is, over the ground (its segment's
// direction; zero for none). A body turns along its trail over the length of each
// segment, so near a bend it faces well off this.
vec3_t direction_of(const trail_follower_u &follower) {
    const trail_u *trail = follower.get_trail();
    if (!trail || follower.get_segment() >= trail->get_segment_count()) return vec3_t{0.0f, 0.0f, 0.0f};
    const trail_segment_t segment = trail->get_segment(follower.get_segment());
    vec3_t d = flat(segment.end_position - segment.start_position);
    if (!(normalize(d) > 0.0f)) return vec3_t{0.0f, 0.0f, 0.0f};
    return d;
}

// The right of a heading over the ground.
vec3_t right_of(const vec3_t &forward) { return vec3_t{-forward.z, 0.0f, forward.x}; }

// The others that keep apart, within range of the point: the scene's animal targets
// that have entered and are not sinking (in the target list's order), then the AI
// world's animals. Returns how many were written.
int32_t gather(const animal_target_u *self, const vec3_t &point, float range, neighbour_t *out) {
    base_ctrl_u *ctrl = get_current_ctrl();
    if (!ctrl) return 0;
    int32_t n = 0;
    const auto add = [&](const vec3_t &middle, float radius, bool still) {
        const float now = length(middle - point);
        if (n < MAX_NEAR && now < range + radius) out[n++] = neighbour_t{middle, radius, still, now};
    };
    for (hit_receiver_t *receiver : ctrl->get_targets()) {
        const auto *other = dynamic_cast<const animal_target_u *>(receiver);
        if (!other || other == self || !other->has_entered() || !other->keeps_apart()) continue;
        const animal_target_u::state_id_t state = other->get_state();
        if (state == animal_target_u::STATE_SINKING) continue;
        add(other->get_middle(), other->get_model()->get_scaled_radius(),
            other->is_standing() || state != animal_target_u::STATE_RUNNING);
    }
    ai_world_t *world = ctrl->get_ai_navigation();
    for (uint32_t i = 0, count = world ? world->get_animal_count() : 0; i < count; ++i) {
        const ai_animal_t *animal = world->get_animal(i);
        if (!animal || animal->is_removed()) continue;
        const auto *body = dynamic_cast<const animal_base_t *>(animal);
        add(flat(animal->get_position()), body && body->get_radius() > 0.0f ? body->get_radius() : AI_ANIMAL_RADIUS,
            true);
    }
    return n;
}

}  // namespace

// ---- standing ----

bool animal_target_u::can_stand() const {
    for (int32_t idle : m_idles)
        if (idle >= 0) return true;
    return false;
}

bool animal_target_u::keeps_apart() const {
    const animal_model_inst_u *model = get_model();
    return model && model->is_ground_based() && can_stand();
}

void animal_target_u::start_standing() {
    animal_model_inst_u *model = get_model();
    if (!model || !can_stand()) return;
    m_standing = true;
    m_stood = 0.0f;
    for (int32_t idle : m_idles)
        if (idle >= 0) {
            model->play_behavior_index(idle, true, 0);
            return;
        }
}

void animal_target_u::stop_standing() {
    m_standing = false;
    play_segment(m_segment_kind, true);
}

void animal_target_u::play_idle() {
    animal_model_inst_u *model = get_model();
    int32_t choices[IDLE_COUNT];
    uint32_t n = 0;
    for (int32_t idle : m_idles)
        if (idle >= 0) choices[n++] = idle;
    if (model && n > 0) model->play_behavior_index(choices[m_idle_random.rand_u(n)], false, 0);
}

// ---- where the body stands ----

placement_t animal_target_u::walk_placement() const {
    placement_t at = get_follower()->get_placement();
    if (m_offset == vec3_t{0.0f, 0.0f, 0.0f} && m_turn == 0.0f) return at;
    at.position += m_offset;
    if (m_turn != 0.0f) {
        // Turned about the upright: a positive turn is to the right.
        quat_t yaw;
        yaw.set_axis_angle(vec3_t{0.0f, 1.0f, 0.0f}, -m_turn);
        at.rotation = yaw * at.rotation;
        at.rotation.normalize();
    }
    return at;
}

vec3_t animal_target_u::middle_of(const placement_t &follow, const vec3_t &offset) const {
    const animal_model_inst_u *model = get_model();
    const vec3_t h = heading_of(follow);
    // The body's middle lies this far ahead of its placement (the model's forward is
    // its −z), turned with the body.
    const float ahead = model ? -model->get_rest_centre().z : 0.0f;
    const vec3_t facing = h * std::cos(m_turn) + right_of(h) * std::sin(m_turn);
    return flat(follow.position + offset + facing * ahead);
}

bool animal_target_u::comes_too_near(const vec3_t &from, const vec3_t &to) const {
    const float radius = get_model()->get_scaled_radius();
    neighbour_t near[MAX_NEAR];
    const int32_t n = gather(this, to, KEEP_APART * radius + length(to - from), near);
    for (int32_t i = 0; i < n; ++i) {
        const float keep = KEEP_APART * (radius + near[i].radius);
        const float then = length(to - near[i].middle);
        if (then < keep && then < length(from - near[i].middle) - NEARER) return true;
    }
    return false;
}

// ---- looking ahead ----

float animal_target_u::get_side() const {
    const trail_follower_u *follower = get_follower();
    return follower ? dot(m_offset, right_of(direction_of(*follower))) : 0.0f;
}

vec3_t animal_target_u::offset_after(float x, float side, bool aside, float remaining, float &along) const {
    const vec3_t right = right_of(direction_of(*get_follower()));
    const float need = side - dot(m_offset, right);
    float moved;
    if (aside) {
        moved = std::min(x, std::fabs(need));
        along = std::min(x - moved, remaining);
    } else {
        // SIDE_RATE to the side for every unit along the trail; past its end all of it.
        along = std::min(x, remaining);
        moved = std::min(SIDE_RATE * along + std::max(x - remaining, 0.0f), std::fabs(need));
    }
    return m_offset + right * std::copysign(moved, need);
}

animal_target_u::way_t animal_target_u::look_ahead(float side, bool aside, float reach) const {
    way_t way;
    const trail_follower_u *follower = get_follower();
    const animal_model_inst_u *model = get_model();
    if (!follower || !model) return way;
    const float radius = model->get_scaled_radius();
    const float remaining = follower->get_remaining();
    // The walk ends where the trail does and its place beside the trail is reached.
    const float need = std::fabs(side - get_side());
    const float span = std::min(reach, remaining + (aside ? need : std::max(need - SIDE_RATE * remaining, 0.0f)));
    if (!(span > 0.0f)) return way;
    neighbour_t near[MAX_NEAR];
    const int32_t n = gather(this, m_middle, span + KEEP_APART * radius, near);
    if (n == 0) return way;
    const float step = std::max(SAMPLE_SHARE * radius, MIN_SAMPLE);
    float before = 0.0f;
    for (float x = step;; x += step) {
        const float at = std::min(x, span);
        float along = 0.0f;
        const vec3_t offset = offset_after(at, side, aside, remaining, along);
        const vec3_t p = middle_of(follower->get_placement_ahead(along), offset);
        for (int32_t i = 0; i < n; ++i) {
            const float keep = KEEP_APART * (radius + near[i].radius);
            const float then = length(p - near[i].middle);
            if (then < keep && then < near[i].now - NEARER) {
                way.travel = before;
                way.keep = keep;
                way.still = near[i].still;
                way.at = near[i].middle;
                return way;
            }
        }
        before = at;
        if (at >= span) return way;
    }
}

// ---- deciding and walking ----

void animal_target_u::keep_apart(float s) {
    const trail_follower_u *follower = get_follower();
    const animal_model_inst_u *model = get_model();
    if (!follower || !model || !keeps_apart()) return;
    m_stood += s;
    if (follower->is_at_end() && std::fabs(get_side() - m_side_target) < SIDE_REACHED) {
        // Where its trail ends it waits, and leaves only out of sight.
        if (!m_standing) start_standing();
        return;
    }
    const float body = 2.0f * model->get_scaled_radius();
    const float reach = LOOK_AHEAD * body;
    if (follower->get_segment() != m_segment) {
        // Round a bend its place beside the trail turns: it keeps to where it walks
        // now, and what lies ahead of or behind the trail's new line is walked off
        // along it.
        m_segment = follower->get_segment();
        m_side_target = get_side();
        m_aside = false;
    }
    if (std::fabs(get_side() - m_side_target) < SIDE_REACHED) m_aside = false;
    way_t way = look_ahead(m_side_target, m_aside, reach);
    // A place once taken is kept until it stands there a while: one chosen afresh at
    // every step would send it to and fro.
    const bool may_choose = m_side_target == 0.0f || (m_standing && m_stood >= STAND_AT_LEAST);
    if (way.travel < FLT_MAX && way.still && may_choose) {
        // One stands in the way: the nearest place beside the trail whose walk meets
        // nobody, first on the side away from it; walked to on a slant, or where that
        // meets the other, stepped to before walking on.
        const float side = get_side();
        const float away = dot(way.at - m_middle, right_of(direction_of(*follower))) > 0.0f ? -1.0f : 1.0f;
        float best = FLT_MAX;
        for (int32_t k = -SIDE_PLACES; k <= SIDE_PLACES; ++k)
            for (bool aside : {false, true}) {
                const float place = float(k) * body;
                const float cost = std::fabs(place - side) + (aside ? ASIDE_COST * body : 0.0f) +
                                   (float(k) * away < 0.0f ? 0.01f * body : 0.0f);
                if (cost < best && look_ahead(place, aside, reach).travel == FLT_MAX) {
                    best = cost;
                    m_side_target = place;
                    m_aside = aside;
                }
            }
        if (best < FLT_MAX) way = way_t{};
    } else if (way.travel == FLT_MAX && m_side_target != 0.0f && std::fabs(get_side() - m_side_target) < SIDE_REACHED &&
               look_ahead(0.0f, false, reach).travel == FLT_MAX) {
        // Back to the trail once it has reached its place and the trail's line is
        // free: turned back half way, it would walk to and fro.
        m_side_target = 0.0f;
        m_aside = false;
        way = way_t{};
    }
    m_pace = way.travel == FLT_MAX ? 1.0f : std::clamp(way.travel / (SLOW_ZONE * way.keep), 0.0f, 1.0f);
    if (!m_standing && m_pace < STOP_PACE) start_standing();
    else if (m_standing && m_pace >= 1.0f && m_stood >= STAND_AT_LEAST) stop_standing();
}

void animal_target_u::walk(float d, float s) {
    trail_follower_u *follower = get_follower();
    if (!(d > 0.0f)) return;
    const float remaining = follower->get_remaining();
    const vec3_t heading = heading_of(follower->get_placement());
    const vec3_t way = direction_of(*follower);
    const vec3_t right = right_of(way);
    const float need = m_side_target - dot(m_offset, right);
    // The legs walk d over the ground: along the trail, and to the side at SIDE_RATE
    // to that; at the trail's end all of it goes to the side.
    float along = std::min(d, remaining);
    float across = 0.0f;
    if (need != 0.0f) {
        if (m_aside || !(remaining > 0.0f)) {
            along = 0.0f;
            across = std::min(d, std::fabs(need));
        } else if (const float slant = d / std::sqrt(1.0f + SIDE_RATE * SIDE_RATE); SIDE_RATE * slant <= std::fabs(need)) {
            along = std::min(slant, remaining);
            across = SIDE_RATE * slant;
        } else {
            along = std::min(std::sqrt(d * d - need * need), remaining);
            across = std::fabs(need);
        }
        across = std::copysign(across, need);
    }
    // Its place's share along the trail is the follower's to walk: ahead of the
    // follower it is handed over at once (the body stays where it is); behind it, the
    // body catches up as it walks.
    const float ahead = dot(m_offset, way);
    float handed = 0.0f;
    if (ahead > 0.0f) handed = std::min(ahead, std::max(remaining - along, 0.0f));
    else if (ahead < 0.0f) handed = -std::min(-ahead, SIDE_RATE * along);
    const float forward = along + handed;
    const vec3_t offset = m_offset + right * across - way * handed;
    // The body turns the way it goes; back on the trail's line, with its heading.
    const vec3_t moved = way * along + right * across;
    const float wanted = across != 0.0f ? std::atan2(dot(moved, right_of(heading)), dot(moved, heading)) : 0.0f;
    const float before = m_turn;
    m_turn += (wanted - m_turn) * std::min(TURN_EASE * s, 1.0f);
    if (wanted == 0.0f && std::fabs(m_turn) < 1e-3f) m_turn = 0.0f;
    const vec3_t to = middle_of(follower->get_placement_ahead(forward), offset);
    if (comes_too_near(m_middle, to)) {
        // Another came into its way since it looked: it stops where it is.
        m_turn = before;
        start_standing();
        return;
    }
    // A step that reaches the trail's end goes past it, so the follower ends there.
    follower->advance(forward < remaining ? forward : remaining + d);
    m_offset = offset;
}

// ---- entering ----

bool animal_target_u::find_entry() {
    // A place beside the trail found while its entry was seen is found again.
    m_offset = {0.0f, 0.0f, 0.0f};
    m_side_target = 0.0f;
    m_aside = false;
    const trail_follower_u *follower = get_follower();
    const animal_model_inst_u *model = get_model();
    if (!follower || !model || !keeps_apart()) return true;
    const float radius = model->get_scaled_radius();
    const float body = 2.0f * radius;
    // Is the place taken: by one that walks off (true in *moving)?
    const auto taken = [&](const vec3_t &offset, bool *moving) {
        const vec3_t middle = middle_of(follower->get_placement(), offset);
        neighbour_t near[MAX_NEAR];
        // (gather adds the other's radius once; the half spacing more of one that
        // walks off is within a body length of the largest.)
        const int32_t n = gather(this, middle, (1.0f + SLOW_ZONE) * KEEP_APART * radius + 2.0f, near);
        bool any = false;
        for (int32_t i = 0; i < n; ++i) {
            // One that walks off swings its legs beyond its resting body: it leaves
            // room at its start once half a spacing further off.
            const float keep = KEEP_APART * (radius + near[i].radius) * (near[i].still ? 1.0f : 1.0f + SLOW_ZONE);
            if (near[i].now < keep) {
                any = true;
                if (moving && !near[i].still) *moving = true;
            }
        }
        return any;
    };
    bool moving = false;
    if (!taken(vec3_t{0.0f, 0.0f, 0.0f}, &moving)) return true;
    // One that walks off makes room soon: it waits for that.
    if (moving) return false;
    // One stands there: it enters at the nearest free place beside the trail.
    const vec3_t right = right_of(direction_of(*follower));
    for (int32_t k = 1; k <= SIDE_PLACES; ++k)
        for (float sign : {1.0f, -1.0f}) {
            const vec3_t place = right * (sign * float(k) * body);
            if (!taken(place, nullptr)) {
                m_offset = place;
                m_aside = false;
                m_side_target = sign * float(k) * body;
                return true;
            }
        }
    return false;
}

}  // namespace quarn
