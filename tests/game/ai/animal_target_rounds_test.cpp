// Every round of the shipped progression, its animals walking and running their trails
// on the fixed clock from the round's start to its end, with no shot fired. In every
// frame:
// - no animal plays a gait (walk, gallop, leap, charge) on channel 0 while it stays in
//   place: over the last second, with the gait played throughout, it walked less
//   than STILL_SHARE of its body's length over the ground (the way its body went,
//   frame by frame: one that turns about still walks);
// - no two animals' bodies overlap: the body's posed box of each (the model's box in
//   its pose, carried by its placement) shrunk by BOX_SHRINK about its middle, as two
//   oriented boxes;
// - no animal comes into being where the hunter could see it: as it enters its
//   trail's start, nothing of its body as drawn (the vertices of its parts in their
//   pose and of its antlers, DRAWN_POINTS of them spread over it) lies in any view the
//   hunter may take from the round's start point (the yaw within the start's view
//   limit, the pitch over all the player looks) with nothing of the map on the line
//   from his eye to it (world_u::sight_blocked, the plants' and rocks' drawn models):
//   each point outside each view, hidden by the land or the woods, or beyond the fog;
//   one that enters beside its start (taken by one that stands there) is out of the
//   view the hunter has. What the pixels would show between a screen's boughs or
//   beside it is seen so, whatever the game's own sight test (four lines to its
//   middle, top and sides) made of it;
// - no animal has waited unseen at its trail's start for MAX_UNSEEN seconds (for
//   room, or while its place was in the hunter's view, which looks the start's way).
// The rounds are dealt to SHARDS cases (round n to case (n − 1) mod SHARDS), each some
// four and a half minutes under the sanitizers with all six at once on 8 cores (eleven
// to twelve on a machine loaded twice over), each a group of the test list (tests/CMakeLists.txt) so that they
// run beside each other.
#include <gtest/gtest.h>

#include <cmath>
#include <strings.h>
#include <deque>
#include <map>
#include <sstream>
#include <string>

#include "animal_target_fixture.h"
#include "game/ai/animals/animal_hookup.h"
#include "game/player/player.h"
#include "game/world/landscape.h"
#include "game/world/start_point.h"
#include "game/world/world.h"
#include "qrncore/math/matrix.h"
#include "qrncore/math/matrix_table.h"

namespace quarn::test {
namespace {

constexpr float STEP = 0.04f;  // the run command's fixed step
constexpr uint32_t SHARDS = 6;
// Moving less than this share of its body's length in a second with a gait played
// all that second is running on the spot.
constexpr float STILL_SHARE = 0.25f;
constexpr float STILL_TIME = 1.0f;
// The half extents of each body's posed box are taken at this share.
constexpr float BOX_SHRINK = 0.9f;
// An animal waits unseen at its trail's start no longer than this (seconds) for one
// that walks off from there, or out of the hunter's sight: the round's animals are the
// player's to find. A round sends one every two to three seconds over a dozen trails;
// one that comes some seconds late on its trail is not missed among them, and the
// schedule keeps up. The shipped rounds' longest wait is some 9 s (a moose behind a
// slow one in round 6).
constexpr float MAX_UNSEEN = 10.0f;
// The hunter's eye above the ground at his start: the avatar's capsule (0.8 long,
// radius 0.5) stands its middle 0.9 above the ground, the eye 1.65 above that.
constexpr float EYE_ABOVE_GROUND = 2.55f;
// The views from the start are this far apart (degrees), in yaw and in pitch: a
// quarter of the view's angle, so that together they hold all the hunter may see.
constexpr float VIEW_STEP = 15.0f;
// About this many of an animal's vertices as drawn stand for its body: one every few
// centimetres over a whitetail, a few pixels apart through the scope at the range of
// the trails' starts.
constexpr uint32_t DRAWN_POINTS = 400;

// An oriented box from the eight corners posed_bounds_t gives a box (corner i takes
// max x for bit 0, max y for bit 1, max z for bit 2).
struct obb_t {
    vec3_t centre;
    vec3_t axis[3];
    float half[3];
};

obb_t box_of(const vec3_t *corners, float shrink) {
    obb_t b;
    b.centre = (corners[0] + corners[7]) * 0.5f;
    for (int i = 0; i < 3; ++i) {
        const vec3_t d = corners[1 << i] - corners[0];
        const float l = length(d);
        b.axis[i] = l > 0.0f ? d / l : vec3_t{0.0f, 0.0f, 0.0f};
        b.half[i] = 0.5f * l * shrink;
    }
    return b;
}

// Separating axes: the faces of both and the cross products of their edges.
bool overlap(const obb_t &a, const obb_t &b) {
    const vec3_t t = b.centre - a.centre;
    auto separated = [&](const vec3_t &l) {
        if (length_squared(l) < 1e-10f) return false;
        float ra = 0.0f, rb = 0.0f;
        for (int i = 0; i < 3; ++i) {
            ra += a.half[i] * std::fabs(dot(a.axis[i], l));
            rb += b.half[i] * std::fabs(dot(b.axis[i], l));
        }
        return std::fabs(dot(t, l)) > ra + rb;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(a.axis[i]) || separated(b.axis[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(cross(a.axis[i], b.axis[j]))) return false;
    return true;
}

std::string desc_name(const animal_target_u *target) {
    mstring_dyn_t name;
    animal_model_inst_u *model = target->get_model();
    if (model && model->get_desc()) model->get_desc()->get_name(name);
    return name.c_str();
}

std::string describe(const animal_target_u *t) {
    std::ostringstream out;
    out.precision(2);
    out << (t->is_standing() ? "standing" : "walking") << ", pace " << t->get_pace() << ", beside its trail "
        << t->get_side() << " of " << t->get_side_target() << ", trail's end "
        << t->reached_trail_end();
    return out.str();
}

// The hunter at the round's start point: his eye, and every view he may take from
// there.
struct start_sight_t {
    vec3_t eye{0.0f, 0.0f, 0.0f};
    float facing = 0.0f;  // yaw, degrees
    std::vector<frustum_t> views;
};

start_sight_t sight_from_start(hunt_ctrl_u &hunt, const game_data_t &data) {
    start_sight_t out;
    const round_logic_u *round = hunt.get_round();
    world_u *world = hunt.get_world<world_u>();
    array_dyn_t<owner_ptr_t<unit_base_t>> starts;
    if (!round || !world || !load_start_points(starts, round->map_name.c_str())) return out;
    const start_point_u *start = nullptr;
    for (const owner_ptr_t<unit_base_t> &unit : starts) {
        auto *point = unit_cast<start_point_u>(unit.get());
        mstring_dyn_t name;
        if (point && point->get_name(name) && strcasecmp(name.c_str(), round->start_point_name.c_str()) == 0)
            start = point;
    }
    if (!start) return out;
    physics_ray_hit_t ground;
    const vec3_t at = start->get_placement().position;
    out.eye = (world->find_ground(ground, at, world_u::MASK_GROUND) ? ground.position : at) +
              vec3_t{0.0f, EYE_ABOVE_GROUND, 0.0f};
    out.facing = start->get_placement().rotation.get_ypr().yaw;
    const float limit = start->get_view_limit();
    const int yaws = int(std::ceil(2.0f * limit / VIEW_STEP));
    const int pitches = int(std::ceil((player_t::PITCH_MAX - player_t::PITCH_MIN) / VIEW_STEP));
    for (int y = 0; y <= yaws; ++y)
        for (int p = 0; p <= pitches; ++p) {
            const float yaw = out.facing - limit + 2.0f * limit * float(y) / float(std::max(yaws, 1));
            const float pitch = player_t::PITCH_MIN + (player_t::PITCH_MAX - player_t::PITCH_MIN) * float(p) / float(pitches);
            frustum_t view;
            data.apply_view(view);
            view.update(out.eye, quat_of(ypr_t(yaw, pitch, 0.0f)));
            out.views.push_back(view);
        }
    return out;
}

// The vertices of a model's visible parts in their pose (skinned as a segment test
// skins them), one of every stride, carried into the world by the matrix.
void add_drawn_points(model_inst_u &model, const mat4_t &matrix, uint32_t stride, std::vector<vec3_t> &out) {
    const model_geom_view_t &g = model.get_geom()->view();
    for (uint32_t part = 0; part < model.get_part_count(); ++part) {
        if (!model.is_part_visible(part)) continue;
        const uint32_t first = g.get_part_first_piece(part);
        for (uint32_t i = first; i < first + g.get_part_piece_count(part); ++i) {
            const vec3_t *positions = model.get_positions(i);
            for (uint32_t v = 0; v < model.get_piece(i).vertex_count; v += stride) {
                vec3_t p = positions[v];
                fptr_mult_point_matrix_fast(&p, &p, matrix, 1, sizeof(vec3_t), sizeof(vec3_t));
                out.push_back(p);
            }
        }
    }
}

uint32_t visible_vertices(const model_inst_u &model) {
    const model_geom_view_t &g = model.get_geom()->view();
    uint32_t n = 0;
    for (uint32_t part = 0; part < model.get_part_count(); ++part)
        if (model.is_part_visible(part))
            for (uint32_t i = 0; i < g.get_part_piece_count(part); ++i)
                n += model.get_piece(g.get_part_first_piece(part) + i).vertex_count;
    return n;
}

// Some DRAWN_POINTS points over the animal as it is drawn where it stands: its body's
// vertices and its antlers' (on their bones, as animal_model_inst_u::get_posed_bounds
// carries them), in the world.
std::vector<vec3_t> drawn_points(const animal_target_u &target) {
    std::vector<vec3_t> out;
    animal_model_inst_u *animal = target.get_model();
    model_object_u *model = animal ? animal->get_model() : nullptr;
    aabox_t box;
    // The posed box skins every visible part first.
    if (!model || !model->get_posed_box(box)) return out;
    struct piece_t {
        model_object_u *model;
        mat4_t matrix;
    };
    const placement_t &at = target.get_placement();
    std::vector<piece_t> pieces{
        {model, placement_scale_t(at.position, animal->get_scale(), at.rotation).compute_matrix()}};
    animal_model_desc_u *desc = animal->get_desc();
    for (uint32_t i = 0; i < animal->get_antler_count(); ++i) {
        const int32_t bone = desc && i < desc->get_antler_bone_count() ? desc->get_antler_bone(i) : -1;
        animal_antler_u *antler = animal->get_antler(i);
        model_object_u *antler_model = antler ? antler->get_model() : nullptr;
        mat4_t bone_matrix, world;
        if (!antler_model || bone < 0 || uint32_t(bone) >= model->get_bone_count() ||
            !model->get_bone_matrix(uint32_t(bone), &bone_matrix) || !antler_model->get_posed_box(box))
            continue;
        mult_matrix_matrix(&world, bone_matrix, pieces[0].matrix);
        pieces.push_back({antler_model, world});
    }
    uint32_t vertices = 0;
    for (const piece_t &p : pieces) vertices += visible_vertices(*p.model);
    const uint32_t stride = std::max(1u, vertices / DRAWN_POINTS);
    for (const piece_t &p : pieces) add_drawn_points(*p.model, p.matrix, stride, out);
    return out;
}

// How many of the animal's drawn points the hunter at the start could see where it
// stands (in one of the views, nothing of the map before it), of how many.
std::pair<uint32_t, uint32_t> seen_from_start(const start_sight_t &start, world_u &world,
                                              const animal_target_u &target) {
    const std::vector<vec3_t> points = drawn_points(target);
    uint32_t seen = 0;
    for (const vec3_t &p : points) {
        bool in_a_view = false;
        for (const frustum_t &view : start.views) in_a_view = in_a_view || view.contains(p);
        seen += in_a_view && !world.sight_blocked(start.eye, p);
    }
    return {seen, uint32_t(points.size())};
}

std::string where(const vec3_t &p) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << "(" << p.x << ", " << p.z << ")";
    return out.str();
}

// One animal's last second.
struct track_t {
    std::string name;
    std::deque<std::pair<vec3_t, bool>> frames;  // horizontal position, a gait played
};

class animal_target_rounds : public animal_target_fixture_t, public ::testing::WithParamInterface<uint32_t> {
protected:
    // Round n of a fresh load of the shipped progression taken by a new hunt, its
    // intro skipped as a key skips it.
    // The hunter stands at its start point looking its way, his view the player's.
    void start_round(uint32_t n) {
        ASSERT_NO_FATAL_FAILURE(load_shipped_round(n, &rounds));
        skip_intro(STEP);
        sight = sight_from_start(*hunt, *data);
        ASSERT_FALSE(sight.views.empty()) << "the round's start point";
        hunter = dynamic_cast<recording_hunter_t *>(hunt->get_hunter());
        ASSERT_NE(hunter, nullptr);
        hunter->position = sight.eye;
        hunter->rotation = quat_of(ypr_t(sight.facing, 0.0f, 0.0f));
        data->apply_view(hunter->frustum);
        hunter->frustum.update(sight.eye, hunter->rotation);
        hunter->has_frustum = true;
    }
    start_sight_t sight;
    // An animal that comes onto its trail's start, out of every view the hunter may
    // take from the round's start point; one that comes beside it (its start taken by
    // one that stands there) out of the view he has, since it waits while that sees
    // it and the start is free again once the one there walks on.
    std::pair<uint32_t, uint32_t> came_in_view(const animal_target_u &target, world_u &world) const {
        if (length_squared(target.get_offset()) == 0.0f) return seen_from_start(sight, world, target);
        start_sight_t now = sight;
        now.views = {hunter->frustum};
        return seen_from_start(now, world, target);
    }

    // The progression's rounds, read as a round starts (its animals are the hunt's).
    uint32_t rounds = 0;

    // The round's live animals on the ground (not those waiting unseen at a trail's
    // start), trail by trail.
    std::vector<animal_target_u *> animals() const {
        std::vector<animal_target_u *> out;
        round_logic_u *round = hunt->get_round();
        for (uint32_t t = 0; round && t < round->get_trail_count(); ++t) {
            const trail_use_u *use = round->get_trail(t);
            for (uint32_t a = 0, n = use ? use->get_animal_count() : 0; a < n; ++a)
                if (auto *target = unit_cast<animal_target_u>(use->get_animal(a)))
                    if (target->is_alive() && target->has_entered() &&
                        target->get_state() == animal_target_u::STATE_RUNNING)
                        out.push_back(target);
        }
        return out;
    }
};

TEST_P(animal_target_rounds, every_animal_stands_when_still_and_none_overlaps) {
    rounds = 1 + GetParam();
    for (uint32_t n = 1 + GetParam(); n <= rounds; n += SHARDS) {
        SCOPED_TRACE("round " + std::to_string(n));
        start_round(n);
        ASSERT_FALSE(HasFatalFailure());
        const float limit = hunt->get_time_limit();
        ASSERT_LT(limit, 10000.0f) << "the round has a time limit";
        std::map<const animal_target_u *, track_t> tracks;
        int on_spot = 0, overlaps = 0, seen = 0, came_in_sight = 0;
        std::string first_on_spot, first_overlap, longest_wait, first_in_sight;
        // The round's animals that were on the ground after the last frame (held, so
        // that none of them is replaced by a new one at its address meanwhile).
        std::map<const animal_target_u *, ref_ptr_t<unit_base_t>> were_in;
        world_u *world = hunt->get_world<world_u>();
        ASSERT_NE(world, nullptr);
        float waited = 0.0f;
        const int window = int(std::lround(STILL_TIME / STEP));
        float t = 0.0f;
        for (; t < limit && hunt->get_time_left() > 0.0f; t += STEP) {
            frame(STEP);
            const std::vector<animal_target_u *> live = animals();
            std::map<const animal_target_u *, track_t> now;
            for (animal_target_u *a : live) {
                track_t &track = now[a];
                if (auto old = tracks.find(a); old != tracks.end()) track = std::move(old->second);
                else track.name = desc_name(a);
                const vec3_t p = a->get_placement().position;
                track.frames.emplace_back(vec3_t{p.x, 0.0f, p.z}, in_gait(a));
                if (int(track.frames.size()) > window + 1) track.frames.pop_front();
                if (int(track.frames.size()) <= window) continue;
                bool gait = true;
                for (const auto &f : track.frames) gait = gait && f.second;
                const float length = 2.0f * a->get_model()->get_scaled_radius();
                float moved = 0.0f;
                for (size_t k = 1; k < track.frames.size(); ++k)
                    moved += quarn::length(track.frames[k].first - track.frames[k - 1].first);
                if (!gait || moved >= STILL_SHARE * length) continue;
                if (++on_spot > 1) continue;
                std::ostringstream out;
                out << track.name << " plays a gait at " << where(p) << " at " << t << " s, moving " << moved
                    << " in " << STILL_TIME << " s";
                first_on_spot = out.str();
            }
            tracks = std::move(now);
            seen = std::max(seen, int(live.size()));
            round_logic_u *round = hunt->get_round();
            std::map<const animal_target_u *, ref_ptr_t<unit_base_t>> are_in;
            for (uint32_t u = 0; round && u < round->get_trail_count(); ++u) {
                const trail_use_u *use = round->get_trail(u);
                for (uint32_t a = 0, count = use ? use->get_animal_count() : 0; a < count; ++a) {
                    auto *target = unit_cast<animal_target_u>(use->get_animal(a));
                    if (!target) continue;
                    if (target->has_entered()) {
                        are_in[target] = ref_ptr_t<unit_base_t>(target);
                        const auto [shown, points] =
                            were_in.count(target) ? std::pair{0u, 0u} : came_in_view(*target, *world);
                        if (shown > 0 && ++came_in_sight == 1) {
                            std::ostringstream out;
                            out << desc_name(target) << " comes on " << use->trail_name.c_str() << " at "
                                << where(target->get_placement().position) << ", "
                                << length(target->get_placement().position - sight.eye) << " from the hunter, at "
                                << t << " s, " << shown << " of " << points << " points of it in sight";
                            first_in_sight = out.str();
                        }
                    }
                    if (target->get_waited() <= waited) continue;
                    waited = target->get_waited();
                    longest_wait = desc_name(target) + " waits unseen at " + where(target->get_placement().position);
                }
            }
            were_in = std::move(are_in);
            for (size_t i = 0; i < live.size(); ++i)
                for (size_t j = i + 1; j < live.size(); ++j) {
                    animal_model_inst_u *a = live[i]->get_model(), *b = live[j]->get_model();
                    // Far apart: their bounding spheres do not meet.
                    const float reach = a->get_world_sphere().radius + b->get_world_sphere().radius;
                    if (length(a->get_world_sphere().center - b->get_world_sphere().center) > reach) continue;
                    posed_bounds_t pa, pb;
                    ASSERT_TRUE(a->get_posed_bounds(pa));
                    ASSERT_TRUE(b->get_posed_bounds(pb));
                    if (!overlap(box_of(pa.corners, BOX_SHRINK), box_of(pb.corners, BOX_SHRINK))) continue;
                    if (++overlaps > 1) continue;
                    std::ostringstream out;
                    out << tracks[live[i]].name << " at " << where(live[i]->get_placement().position) << " and "
                        << tracks[live[j]].name << " at " << where(live[j]->get_placement().position)
                        << " overlap at " << t << " s (" << describe(live[i]) << "; " << describe(live[j]) << ")";
                    first_overlap = out.str();
                }
        }
        EXPECT_GE(t, limit - 1.0f) << "the round ran to its end";
        EXPECT_GT(seen, 0) << "the round brought animals";
        EXPECT_EQ(came_in_sight, 0) << first_in_sight;
        EXPECT_LT(waited, MAX_UNSEEN) << longest_wait;
        EXPECT_EQ(on_spot, 0) << first_on_spot;
        EXPECT_EQ(overlaps, 0) << first_overlap;
    }
}

INSTANTIATE_TEST_SUITE_P(every_round, animal_target_rounds, ::testing::Range(0u, SHARDS));

}  // namespace
}  // namespace quarn::test
