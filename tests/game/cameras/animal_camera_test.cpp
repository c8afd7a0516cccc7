// The animal camera on a flat meadow: the zoom, the cuts and the sun behind the camera,
// riding shots, and spots picked where there is no ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "camera_fixture.h"
#include "game/cameras/animal_camera.h"
#include "game/cameras/cut_decision.h"
#include "game/game_data.h"
#include "game/scene/current_ctrl.h"
#include "game/world/environment.h"
#include "game/world/sun.h"
#include "game/world/world.h"
#include "kernel/sys.h"
#include "qrncore/math/ypr.h"

namespace quarn::test {
namespace {

// Counts its black flashes instead of painting them.
class counting_camera_t : public animal_camera_t {
public:
    int flashes = 0;

protected:
    void flash_cut() override { ++flashes; }
};

class counting_head_camera_t : public head_animal_camera_t {
protected:
    void flash_cut() override {}
};

class animal_camera : public camera_fixture_t {
protected:
    void SetUp() override {
        camera_fixture_t::SetUp();
        start_scene(flat_map());
        deer = add_animals({"deer"}).at(0);
        deer->position = {32, 0, 32};
    }
    // The scene's next shot kind becomes the kind.
    void next_kind(uint32_t kind) {
        for (uint32_t seed = 0;; ++seed) {
            randomizer_t r{seed};
            if (r.rand_u(animal_camera_t::SHOT_KINDS) == kind) {
                ctrl->get_random().seed = seed;
                return;
            }
        }
    }
    // Follows the deer with a first shot of the kind.
    void follow(animal_camera_t &camera, uint32_t kind = animal_camera_t::SHOT_TRACKING) {
        next_kind(kind);
        camera.follow(deer, 1.0f);
        ASSERT_EQ(camera.get_shot_kind(), kind);
    }
    // Updates with the step until the camera cuts (the shot count grows); the number
    // of updates, or 0 after max_steps without a cut.
    static int steps_to_cut(animal_camera_t &camera, float dt, int max_steps) {
        const uint32_t shots = camera.get_shot_count();
        for (int i = 1; i <= max_steps; ++i) {
            camera.update(dt);
            if (camera.get_shot_count() != shots) return i;
        }
        return 0;
    }
    float sun_azimuth() const { return ctrl->get_environment()->get_sun()->get_azimuth(); }
    // The sun behind the camera: seen from above, 150 degrees from the view's heading.
    void expect_sun_behind(const animal_camera_t &camera) const {
        vec3_t ahead = camera.get_placement().rotation.get_cartes();
        vec3_t sun = ctrl->get_environment()->get_sun()->get_direction();
        ahead.y = sun.y = 0.0f;
        const float degrees = std::acos(dot(normalized(ahead), normalized(sun))) * 57.29578f;
        EXPECT_NEAR(degrees, animal_camera_t::SUN_OFFSET, 0.1f) << "sun azimuth " << sun_azimuth();
    }

    fake_animal_t *deer = nullptr;
};

TEST_F(animal_camera, a_zooming_shot_closes_toward_45_degrees_and_gives_the_view_back) {
    game_data_t &data = session->get_game_data();
    const struct {
        float dt;
        int steps;
        float expected;
        float tolerance;
    } cases[] = {
        {1.0f / 30.0f, 30, 54.06f, 0.05f},  // 1 s at 30 frames a second
        {1.0f / 30.0f, 3000, 45.0f, 1e-3f},  // 100 s
        {0.0f, 1, 60.0f, 0.0f},              // no time, no zoom
        // A step longer than two seconds closes at once, to 45 or as near as leaves the
        // deer its room in the picture (it comes nearer the camera in that step).
        {5.0f, 1, 45.0f, 1.0f},
    };
    for (const auto &k : cases) {
        data.fov = 60.0f;
        counting_camera_t camera;
        camera.shot_min_time = camera.shot_max_time = 1000.0f;
        follow(camera, animal_camera_t::SHOT_ZOOMING);
        EXPECT_EQ(camera.get_zoom_fov(), 60.0f);
        float lowest = 60.0f;
        for (int i = 0; i < k.steps; ++i) {
            camera.update(k.dt);
            lowest = std::min(lowest, camera.get_zoom_fov());
        }
        EXPECT_NEAR(camera.get_zoom_fov(), k.expected, k.tolerance) << k.dt << " x " << k.steps;
        EXPECT_GE(lowest, 45.0f);
        EXPECT_EQ(data.fov, camera.get_zoom_fov()) << "the game's view zooms";
        EXPECT_EQ(camera.get_frustum()->get_fov(), data.fov);
        EXPECT_EQ(camera.get_shot_count(), 1u);
        camera.follow(nullptr, 0.0f);
        EXPECT_EQ(data.fov, 60.0f) << "given back";
    }
}

TEST_F(animal_camera, a_shot_of_another_kind_films_with_the_saved_view) {
    game_data_t &data = session->get_game_data();
    data.fov = 70.0f;
    counting_camera_t camera;
    follow(camera, animal_camera_t::SHOT_ZOOMING);
    for (int i = 0; i < 30; ++i) camera.update(0.1f);
    ASSERT_LT(data.fov, 70.0f);
    camera.begin_shot(animal_camera_t::SHOT_TRACKING, true);
    EXPECT_EQ(data.fov, 70.0f);
}

TEST_F(animal_camera, cuts_come_from_sight_length_and_nearness_with_the_sun_behind) {
    enum what_t { HIDDEN, SEEN, NEAR };
    const struct {
        const char *name;
        what_t what;
        float length;  // of every shot
        int cut_step;  // at 0.25 s a step
    } cases[] = {
        // The sight is tested every 0.5 s; hidden for more than 4 s cuts at 4.25 s.
        {"hidden", HIDDEN, 60.0f, 17},
        // A shot of 22 s ends at the first step past 22 s, with the animal in view.
        {"22 s in view", SEEN, 22.0f, 89},
        // Nearer than 0.9 × the minimum distance (framed all the same): the cut comes
        // once the shot ran 4 s.
        {"near", NEAR, 60.0f, 16},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        deer->position = {32, k.what == HIDDEN ? -5.0f : 0.0f, 32};
        counting_camera_t camera;
        camera.shot_min_time = camera.shot_max_time = k.length;
        follow(camera);
        EXPECT_EQ(camera.get_shot_length(), k.length);
        EXPECT_EQ(camera.flashes, 0) << "the first shot starts without a flash";
        expect_sun_behind(camera);
        if (k.what == NEAR) {
            // 4.45 units from the camera (nearer than 0.9 × 5) on the way it looks: near,
            // and framed.
            const vec3_t eye = camera.get_shot_position();
            const vec3_t spot{eye.x, 0.0f, eye.z};
            deer->position = spot + normalized(deer->position - spot) * std::sqrt(4.45f * 4.45f - eye.y * eye.y);
            camera.update(0.0f);
        }
        EXPECT_EQ(steps_to_cut(camera, 0.25f, 200), k.cut_step);
        EXPECT_EQ(camera.flashes, 1);
        EXPECT_EQ(camera.get_shot_time(), 0.0f);
        EXPECT_EQ(camera.get_hidden_time(), 0.0f);
        expect_sun_behind(camera);
        // A cut is a jump: the placement is the new shot's.
        const placement_t p = camera.get_placement();
        EXPECT_LT(length(p.position - camera.get_shot_position()), 0.2f) << "one smoothing step at most";
    }
}

TEST_F(animal_camera, the_sun_follows_every_cut) {
    counting_camera_t camera;
    camera.shot_min_time = camera.shot_max_time = 1.0f;
    follow(camera);
    for (int cut = 0; cut < 12; ++cut) {
        ASSERT_GT(steps_to_cut(camera, 0.25f, 20), 0);
        expect_sun_behind(camera);
    }
    EXPECT_EQ(camera.flashes, 12);
}

TEST_F(animal_camera, a_riding_shot_takes_its_side_and_offset_from_the_draws) {
    const struct {
        float draw;
        float side;
    } sides[] = {{0.0f, -1.0f}, {0.25f, -1.0f}, {0.4999f, -1.0f}, {0.5f, 0.0f}, {0.5001f, 1.0f}, {0.99f, 1.0f}};
    for (const auto &s : sides) EXPECT_EQ(animal_camera_t::ride_side(s.draw), s.side) << s.draw;

    counting_camera_t camera;
    follow(camera);
    for (int shot = 0; shot < 4; ++shot) {
        sys_reset_random();
        for (int skip = 0; skip < shot * 3; ++skip) sys_rand();
        const float side = animal_camera_t::ride_side(sys_rand());
        const float r1 = sys_rand(), r2 = sys_rand(), r3 = sys_rand();
        sys_reset_random();
        for (int skip = 0; skip < shot * 3; ++skip) sys_rand();
        camera.begin_shot(animal_camera_t::SHOT_RIDING, false);
        EXPECT_FLOAT_EQ(camera.get_ride_yaw(), r1 * 90.0f * side);
        EXPECT_FLOAT_EQ(camera.get_ride_distance(), 5.0f + r2 * 5.0f);
        EXPECT_FLOAT_EQ(camera.get_ride_height(), 1.0f + r3);
        const vec3_t offset = camera.get_shot_position() - deer->position;
        EXPECT_NEAR(offset.y, camera.get_ride_height(), 1e-3f) << "above the ground";
        EXPECT_NEAR(std::hypot(offset.x, offset.z), camera.get_ride_distance(), 1e-3f);
    }

    // The offset stays fixed in the world while the animal walks, and the camera rides
    // along with it: trailing the spot it would close on an animal walking toward it.
    const vec3_t offset = camera.get_shot_position() - deer->position;
    for (int i = 0; i < 10; ++i) {
        deer->position = deer->position + vec3_t{0.3f, 0.0f, 0.2f};
        camera.update(0.1f);
        const vec3_t now = camera.get_shot_position() - deer->position;
        EXPECT_NEAR(now.x, offset.x, 1e-3f);
        EXPECT_NEAR(now.z, offset.z, 1e-3f);
        const vec3_t ridden = camera.get_placement().position - deer->position;
        EXPECT_NEAR(ridden.x, offset.x, 1e-3f) << i;
        EXPECT_NEAR(ridden.z, offset.z, 1e-3f) << i;
    }
}

TEST_F(animal_camera, with_no_ground_around_the_animal_the_spot_picking_ends) {
    // Beyond the map: no probe finds ground. The first shot stands over the animal.
    deer->position = {500, 3, 500};
    counting_camera_t camera;
    sys_reset_random();
    follow(camera);
    EXPECT_EQ(camera.get_shot_position(), (vec3_t{500, 4, 500}));
    // The pick's three draws (its probes spread from them), the riding offsets' four
    // it then asks for, then the shot's length.
    const float after = sys_rand();
    sys_reset_random();
    for (int i = 0; i < 3 + 4 + 1; ++i) sys_rand();
    EXPECT_EQ(after, sys_rand());
    for (int i = 0; i < 20; ++i) camera.update(0.1f);
    const placement_t p = camera.get_placement();
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
    EXPECT_TRUE(std::isfinite(p.rotation.w));

    // Over ground first, then off the map: a later shot keeps the spot it had.
    deer->position = {32, 0, 32};
    counting_camera_t second;
    follow(second);
    const vec3_t spot = second.get_shot_position();
    EXPECT_GE(spot.y, 1.0f);
    deer->position = {500, 0, 500};
    second.begin_shot(animal_camera_t::SHOT_TRACKING, true);
    EXPECT_EQ(second.get_shot_position(), spot);
}

// A deer of the AI world's kind with a body: its head 1.4 above its feet and 0.6
// ahead (it faces -z).
class tall_deer_t : public fake_animal_t {
public:
    vec3_t get_head_offset(vec3_t *head) const override {
        *head = position + vec3_t{0.0f, 1.4f, -0.6f};
        return *head;
    }
};

// Where the point lies in the picture of the camera: across and up as shares of the
// half extents of the 1024 × 768 screen's scene (beyond 1 out of it; depth 0 or less
// behind it).
struct in_picture_t {
    float across = 0.0f, up = 0.0f, depth = 0.0f;
    bool inside() const { return depth > 0.0f && std::fabs(across) <= 1.0f && std::fabs(up) <= 1.0f; }
};

in_picture_t in_picture(const animal_camera_t &camera, float fov, const vec3_t &p) {
    const placement_t eye = camera.get_placement();
    const vec3_t d = p - eye.position;
    in_picture_t seen;
    seen.depth = dot(d, eye.rotation.get_cartes());
    const float across = std::tan(fov * 0.5f * 0.017453292f) * seen.depth;
    const float scene_aspect = 1024.0f / (768.0f * (1.0f - 2.0f * 0.07f));
    seen.across = dot(d, eye.rotation.rotate(vec3_t{1, 0, 0})) / across;
    seen.up = dot(d, eye.rotation.rotate(vec3_t{0, 1, 0})) * scene_aspect / across;
    return seen;
}

// Shots a tenth of a second long: each ends only once its spot (the follow's first)
// has been held cut_decision_t::SPOT_HOLD, so the picture changes no more often than
// that, each cut flashes, and each goes to a real change of the picture: the camera
// spot_finder_t::NEW_ANGLE or more around the deer, or the deer NEW_SIZE times larger
// or smaller.
TEST_F(animal_camera, a_spot_is_held_before_the_next_shot) {
    counting_camera_t camera;
    camera.shot_min_time = camera.shot_max_time = 0.1f;
    follow(camera);
    constexpr float DT = 0.04f;
    float since = 0.0f;  // the follow is a cut
    uint32_t cuts = camera.get_cut_count();
    const auto size = [&] {
        float low = 1e9f, high = -1e9f;
        for (uint32_t i = 0; i < camera.get_bounds().count; ++i) {
            const in_picture_t seen = in_picture(camera, 60.0f, camera.get_bounds().corners[i]);
            low = std::min(low, seen.up), high = std::max(high, seen.up);
        }
        return high - low;
    };
    vec3_t eye = camera.get_placement().position;
    float was = size();
    for (int i = 0; i < 300; ++i) {
        camera.update(DT);
        since += DT;
        if (camera.get_cut_count() == cuts) {
            eye = camera.get_placement().position, was = size();
            continue;
        }
        EXPECT_EQ(camera.get_cut_count(), cuts + 1) << "two cuts in one frame";
        EXPECT_GE(since, cut_decision_t::SPOT_HOLD - 1e-4f) << "at frame " << i;
        vec3_t from = eye - deer->position, to = camera.get_placement().position - deer->position;
        from.y = to.y = 0.0f;
        const float angle = std::acos(std::clamp(dot(normalized(from), normalized(to)), -1.0f, 1.0f)) * 57.29578f;
        const float grown = std::max(size() / was, was / size());
        EXPECT_TRUE(angle >= 30.0f || grown >= 1.5f) << angle << " degrees round, " << grown << " times the size";
        eye = camera.get_placement().position, was = size();
        cuts = camera.get_cut_count();
        since = 0.0f;
    }
    EXPECT_GE(camera.get_shot_count(), 4u) << "shots end as soon as the spot was held";
    EXPECT_EQ(uint32_t(camera.flashes), camera.get_cut_count() - 1) << "every cut but the follow flashes";
}

// A deer walking straight across the meadow, filmed in shots a tenth of a second long:
// every cut keeps the line, so that the deer faces the same way on screen after it as
// before (or the picture cut to looks at it head-on, a neutral picture after which
// either side may follow), and none opens on its tail.
TEST_F(animal_camera, every_cut_keeps_the_deer_facing_the_same_way) {
    for (const uint32_t seed : {0u, 1u, 2u}) {
        SCOPED_TRACE("draws from seed " + std::to_string(seed));
        sys_reset_random();
        for (uint32_t i = 0; i < seed * 7; ++i) sys_rand();
        counting_camera_t camera;
        camera.shot_min_time = camera.shot_max_time = 0.1f;
        deer->position = {32, 0, 58};
        follow(camera);
        constexpr float DT = 0.04f;
        const vec3_t heading{0.0f, 0.0f, -1.0f};  // the deer faces -z, and walks so
        const auto facing = [&] {
            return dot(heading, camera.get_placement().rotation.rotate(vec3_t{1, 0, 0})) > 0.0f;
        };
        // The camera's bearing round the deer from straight ahead of it (degrees).
        const auto bearing = [&] {
            vec3_t from = camera.get_placement().position - deer->position;
            from.y = 0.0f;
            return std::acos(std::clamp(dot(normalized(from), heading), -1.0f, 1.0f)) * 57.29578f;
        };
        uint32_t cuts = camera.get_cut_count(), crossings = 0;
        bool was = facing();
        float was_bearing = bearing();
        for (int i = 0; i < 300; ++i) {
            deer->position = deer->position + heading * (1.5f * DT);
            camera.update(DT);
            const bool now = facing();
            if (camera.get_cut_count() != cuts) {
                if (now != was && bearing() > 30.0f && was_bearing > 30.0f) ++crossings;
                EXPECT_LT(bearing(), 180.0f - spot_finder_t::BEHIND_ANGLE) << "a cut opens on the tail at frame " << i;
                cuts = camera.get_cut_count();
            }
            was = now, was_bearing = bearing();
        }
        EXPECT_GE(camera.get_shot_count(), 4u);
        EXPECT_EQ(crossings, 0u);
    }
}

// The ground's directions seen from the camera's spot toward a point: ahead to it,
// across (to the left of ahead), and the spot at the ground's height 0.
struct from_spot_t {
    vec3_t ahead, side, spot;
};

from_spot_t from_spot(const animal_camera_t &camera, const vec3_t &toward) {
    from_spot_t f;
    f.ahead = toward - camera.get_shot_position();
    f.ahead.y = 0.0f;
    f.ahead = normalized(f.ahead);
    f.side = {-f.ahead.z, 0.0f, f.ahead.x};
    f.spot = {camera.get_shot_position().x, 0.0f, camera.get_shot_position().z};
    return f;
}

// After every update the camera's frame holds the whole of the animal's bounds (the
// corners of the box it takes the deer to be), at animal_camera_t::MIN_SHARE of the
// picture's height or more; the first fault.
std::string frame_fault(const animal_camera_t &camera, float fov) {
    const posed_bounds_t &bounds = camera.get_bounds();
    float low = 1e9f, high = -1e9f;
    for (uint32_t i = 0; i < bounds.count; ++i) {
        const in_picture_t seen = in_picture(camera, fov, bounds.corners[i]);
        if (!seen.inside())
            return "a corner at " + std::to_string(seen.across) + " across, " + std::to_string(seen.up) + " up";
        low = std::min(low, seen.up), high = std::max(high, seen.up);
    }
    if ((high - low) * 0.5f < animal_camera_t::MIN_SHARE) return "a speck: " + std::to_string((high - low) * 0.5f);
    return {};
}

// A fixed shot follows a deer that crosses before it, runs at it or runs off: the look
// keeps up with a deer walking across, one that would swing the view faster than the
// eye follows (a run across 7 units out) or comes too near for the frame is filmed
// anew from another spot at once, not 4 s into the shot, and the camera moves after
// one that runs off. After every update the frame holds the deer's bounds and head,
// and between cuts the view turns no faster than animal_camera_t::MAX_TURN_RATE.
TEST_F(animal_camera, a_fixed_shot_keeps_its_deer_in_the_frame_crossing_or_coming_near) {
    const struct {
        const char *name;
        float across;   // where the deer starts, to the camera's side of its line of sight
        float ahead;    // and along it from the camera
        float speed;    // toward the other side, and toward the camera
        float toward;
        int frames;     // of 0.04 s
        bool cuts;      // the camera cuts within them
        bool moves;     // the camera leaves its spot to keep up
    } cases[] = {
        {"crossing at a run 7 units out", -6.0f, 7.0f, 14.0f, 0.0f, 21, true, false},
        {"walking across 7 units out", -2.0f, 7.0f, 1.5f, 0.0f, 60, false, false},
        {"running at the camera", 0.0f, 8.0f, 0.0f, 8.0f, 75, true, false},
        {"passing a unit beside it", -1.0f, 6.0f, 0.0f, 4.0f, 75, true, false},
        // Off until it would be a speck: the camera follows it.
        {"running away", 0.0f, 6.0f, 0.0f, -6.0f, 75, false, true},
    };
    // The AI world's deer stands off, out of the camera's way.
    deer->position = {1000, 0, 1000};
    for (const bool head : {false, true})
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.name) + (head ? ", aimed at the head" : ", aimed at the body"));
        tall_deer_t tall;
        tall.position = {32, 0, 32};
        counting_camera_t body_camera;
        counting_head_camera_t head_camera;
        animal_camera_t &camera = head ? static_cast<animal_camera_t &>(head_camera) : body_camera;
        camera.shot_min_time = camera.shot_max_time = 60.0f;
        next_kind(animal_camera_t::SHOT_TRACKING);
        camera.follow(&tall, 1.0f);
        // The deer's way, put in the frame of the camera's spot.
        const from_spot_t f = from_spot(camera, tall.position);
        const vec3_t &ahead = f.ahead, &side = f.side, &spot = f.spot;
        tall.position = spot + ahead * k.ahead + side * k.across;
        camera.update(0.0f);
        // The follow was a cut: the next may come only CUT_GAP later.
        for (float waited = 0.0f; waited < animal_camera_t::CUT_GAP; waited += 0.04f) camera.update(0.04f);
        const uint32_t cuts = camera.get_cut_count();
        const vec3_t step = (side * k.speed - ahead * k.toward) * 0.04f;
        float cut_at = -1.0f;
        for (int frame = 1; frame <= k.frames; ++frame) {
            tall.position = tall.position + step;
            const vec3_t looked = camera.get_placement().rotation.get_cartes();
            const uint32_t cuts_before = camera.get_cut_count();
            camera.update(0.04f);
            if (cut_at < 0.0f && camera.get_cut_count() != cuts) cut_at = frame * 0.04f;
            const float turn = std::acos(std::clamp(dot(looked, camera.get_placement().rotation.get_cartes()), -1.0f, 1.0f));
            if (camera.get_cut_count() == cuts_before) {
                EXPECT_LE(turn, animal_camera_t::MAX_TURN_RATE * 0.04f * 0.017453292f * 1.01f) << "at " << frame * 0.04f << " s";
            }
            vec3_t head_point;
            tall.get_head_offset(&head_point);
            EXPECT_EQ(frame_fault(camera, 60.0f), "") << "at " << frame * 0.04f << " s";
            EXPECT_TRUE(in_picture(camera, 60.0f, head_point).inside()) << "the head at " << frame * 0.04f << " s";
        }
        EXPECT_EQ(cut_at >= 0.0f, k.cuts) << "cut at " << cut_at << " s";
        if (!k.cuts) {
            const vec3_t now = camera.get_shot_position();
            EXPECT_EQ(std::hypot(now.x - spot.x, now.z - spot.z) > 5.0f, k.moves);
        }
        EXPECT_EQ(camera.get_shot_count(), 1u) << "the cuts reframe the shot";
    }
}

// A zooming shot closes its lens only as far as the frame holds the whole animal: a
// tall deer standing still nearer than the shot's spots lie (where another animal's
// spacing left it) stays whole in the frame as the lens closes, for the 3.8 s before
// its nearness ends the shot; one farther off is zoomed as far as the lens closes.
TEST_F(animal_camera, a_zooming_shot_never_zooms_the_animal_out_of_the_frame) {
    game_data_t &data = session->get_game_data();
    deer->position = {1000, 0, 1000};
    for (const float ahead : {3.9f, 9.0f}) {
        SCOPED_TRACE(std::to_string(ahead) + " units from the spot");
        data.fov = 60.0f;
        tall_deer_t tall;
        tall.position = {32, 0, 32};
        counting_camera_t camera;
        camera.shot_min_time = camera.shot_max_time = 60.0f;
        next_kind(animal_camera_t::SHOT_ZOOMING);
        camera.follow(&tall, 1.0f);
        ASSERT_EQ(camera.get_shot_kind(), animal_camera_t::SHOT_ZOOMING);
        vec3_t way = tall.position - camera.get_shot_position();
        way.y = 0.0f;
        const vec3_t spot{camera.get_shot_position().x, 0.0f, camera.get_shot_position().z};
        tall.position = spot + normalized(way) * ahead;
        camera.update(0.0f);
        const uint32_t cuts = camera.get_cut_count();
        for (int frame = 1; frame <= 95; ++frame) {
            camera.update(0.04f);
            EXPECT_EQ(frame_fault(camera, data.fov), "") << "at " << frame * 0.04f << " s, " << data.fov << " degrees";
        }
        EXPECT_EQ(camera.get_cut_count(), cuts) << "reframed";
        if (ahead > 5.0f) EXPECT_LT(data.fov, 47.5f);
        else EXPECT_GT(data.fov, 50.0f) << "the lens stops short";
        camera.follow(nullptr, 0.0f);
    }
}

// No animal comes nearer to the lens than its own length: the AI world's deer, a box
// 1.8 wide and high to the camera (it tells no bounds), walks or runs at the camera of
// a fixed or riding shot of a deer standing still, through its spot or just beside it,
// or stands where the shot's spot would be; after every update the camera stands no
// nearer to its box than 1.8, and the shot goes on (reframed or stepped aside).
TEST_F(animal_camera, no_other_animal_comes_into_the_lens) {
    const struct {
        const char *name;
        uint32_t kind;
        float across;  // where the other starts, to the camera's side of its line of sight
        float behind;  // and behind the camera
        float speed;   // toward the camera (along the line of sight)
    } cases[] = {
        {"walking through the spot", animal_camera_t::SHOT_TRACKING, 0.0f, 6.0f, 1.5f},
        {"running through the spot", animal_camera_t::SHOT_ZOOMING, 0.0f, 12.0f, 7.0f},
        {"walking a unit beside it", animal_camera_t::SHOT_TRACKING, 1.0f, 6.0f, 1.5f},
        {"walking through a riding shot's spot", animal_camera_t::SHOT_RIDING, 0.0f, 6.0f, 1.5f},
        {"standing at the spot", animal_camera_t::SHOT_TRACKING, 0.0f, 0.0f, 0.0f},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        tall_deer_t tall;
        tall.position = {32, 0, 32};
        counting_camera_t camera;
        camera.shot_min_time = camera.shot_max_time = 60.0f;
        deer->position = {1000, 0, 1000};
        next_kind(k.kind);
        camera.follow(&tall, 1.0f);
        const from_spot_t f = from_spot(camera, tall.position);
        const vec3_t &ahead = f.ahead, &side = f.side;
        deer->position = f.spot - ahead * k.behind + side * k.across;
        if (k.speed == 0.0f) camera.begin_shot(k.kind, true);
        const uint32_t shots = camera.get_shot_count();
        const vec3_t step = ahead * (k.speed * 0.04f);
        for (int frame = 1; frame <= 100; ++frame) {
            deer->position = deer->position + step;
            camera.update(0.04f);
            const vec3_t p = deer->position;
            const aabox_t box(p - vec3_t{0.9f, 0.0f, 0.9f}, p + vec3_t{0.9f, 1.8f, 0.9f});
            EXPECT_GE(lens_surroundings_t::box_distance(camera.get_placement().position, box), 1.8f)
                << "at " << frame * 0.04f << " s";
        }
        EXPECT_EQ(camera.get_shot_count(), shots);
    }
}

// Spots lie at the settings' distances for an animal REFERENCE_HEIGHT high (as the
// camera takes the fake deer, which tells no bounds of its own, to be) seen through a
// 60° view, and farther through a narrower one, so that the animal keeps its share of
// the frame; through a wide one no nearer than keeps the animal off the lens.
TEST_F(animal_camera, spots_lie_farther_through_a_narrower_view) {
    game_data_t &data = session->get_game_data();
    for (const float fov : {60.0f, 30.0f, 90.0f})
    for (const uint32_t kind : {animal_camera_t::SHOT_TRACKING, animal_camera_t::SHOT_RIDING}) {
        SCOPED_TRACE(std::to_string(fov) + " degrees, kind " + std::to_string(kind));
        data.fov = fov;
        counting_camera_t camera;
        follow(camera, kind);
        // Through a wide view the nearest spot still keeps the animal off the lens:
        // LENS_SHARE of its length off its box, which stands half its length about its
        // middle.
        const float length = lens_surroundings_t::box_reach(camera.get_bounds().get_box());
        const float scale = std::max(std::tan(30.0f * 0.017453292f) / std::tan(fov * 0.5f * 0.017453292f),
                                     (animal_camera_t::LENS_SHARE + 0.5f) * length / 5.0f);
        EXPECT_NEAR(camera.get_distance_scale(), scale, 1e-4f);
        const vec3_t offset = camera.get_shot_position() - deer->position;
        const float across = std::hypot(offset.x, offset.z);
        EXPECT_GE(across, 5.0f * scale - 1e-3f);
        EXPECT_LE(across, 10.0f * scale + 1e-3f);
        EXPECT_EQ(frame_fault(camera, fov), "");
        camera.follow(nullptr, 0.0f);
    }
}

// A low tree: its crown (4 × 3 × 4, from 0.5 to 3.5 above the ground) is drawn, but
// only its trunk collides, so the physics sees through the crown.
const char *LOW_TREE = R"(def model {
    materials: "bark"
    def bones { def root {} }
    def parts {
        def DefaultPart {
            def wood { def post { shape: "box" size: "0.4 4 0.4" position: "0 2 0" } }
            def leaves { def crown { shape: "box" size: "4 3 4" position: "0 2 0" } }
        }
    }
    def looks { def default { bark: "/t/bark.mat" } }
    def collision {
        materials: "wood"
        def material_sets { def default { wood: "1" } }
        def sets { def trunk { def post { shape: "box" size: "0.4 4 0.4" position: "0 2 0" } } }
    }
}
)";

// The meadow with a row of low trees across the middle.
class animal_camera_by_trees : public animal_camera {
protected:
    void SetUp() override {
        camera_fixture_t::SetUp();
        write_model(LOW_TREE, "tree", "low");
        start_scene(flat_map() + R"(
def objects {
    def low { kind: "plant" name: "plant.low" model: "/map/model/tree/low.ma" collidable: "yes" }
    def row { kind: "place" of: "low" at: "20 30, 27 31, 33 30, 40 31, 46 30" }
}
def trails {
    def t { name: "trail.meadow" points: "2 2, 14 2" }
}
)");
        ASSERT_EQ(ctrl->get_world()->get_game_unit_count(), 7u) << "the tree, five of it and the trail";
        deer = add_animals({"deer"}).at(0);
    }
    // Something of the map stands between the camera and the middle of the deer.
    bool hidden(const animal_camera_t &camera) {
        return ctrl->get_world()->sight_blocked(camera.get_placement().position,
                                                camera.get_bounds().get_box().get_center());
    }
};

// Behind the row, two units off the crowns (the deer faces it: most spots lie beyond
// the crowns), every shot's spot sees the deer; and a deer walking along the row is
// filmed anew before a crown comes between, by each kind of shot. After every update
// the frame holds the deer.
TEST_F(animal_camera_by_trees, the_camera_films_past_the_crowns_the_physics_sees_through) {
    world_u *world = ctrl->get_world();
    physics_ray_hit_t hit;
    // Beside the trunk, through the crown.
    ASSERT_FALSE(world->trace_segment_filtered(hit, {34.5f, 1.5f, 26}, {34.5f, 1.5f, 34}, world_u::MASK_GROUND))
        << "the crowns are not in the physics";
    ASSERT_TRUE(world->sight_blocked({34.5f, 1.5f, 26}, {34.5f, 1.5f, 34}));
    for (const uint32_t kind : {animal_camera_t::SHOT_TRACKING, animal_camera_t::SHOT_ZOOMING,
                                animal_camera_t::SHOT_RIDING}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        deer->position = {33, 0, 35.0f};
        counting_camera_t camera;
        camera.shot_min_time = camera.shot_max_time = 1000.0f;
        follow(camera, kind);
        for (int shot = 0; shot < 20; ++shot) {
            camera.begin_shot(kind, true);
            EXPECT_FALSE(hidden(camera)) << "shot " << shot;
        }
        // Seen walking for a second before the shot begins, so that its spot knows the
        // deer's pace.
        deer->position = {14, 0, 35.0f};
        camera.update(0.0f);
        for (int frame = 1; frame <= 25; ++frame) {
            deer->position = deer->position + vec3_t{0.12f, 0.0f, 0.0f};
            camera.update(0.04f);
        }
        camera.begin_shot(kind, true);
        for (int frame = 1; frame <= 250; ++frame) {
            deer->position = deer->position + vec3_t{0.12f, 0.0f, 0.0f};  // 3 units a second
            camera.update(0.04f);
            const float fov = session->get_game_data().view_fov();
            EXPECT_FALSE(hidden(camera)) << "at " << frame * 0.04f << " s";
            EXPECT_EQ(frame_fault(camera, fov), "") << "at " << frame * 0.04f << " s";
        }
    }
}

// Seen running, a deer gets its next fixed shot's spot off its way: it does not come
// nearer than 0.9 × min_distance to the spot within the next 4 s.
TEST_F(animal_camera, a_running_deer_gets_spots_off_its_way) {
    counting_camera_t camera;
    follow(camera);
    const vec3_t run{0.0f, 0.0f, -8.0f};  // ahead, 8 units a second
    for (int shot = 0; shot < 20; ++shot) {
        deer->position = {32, 0, 40};
        camera.update(0.0f);
        deer->position = deer->position + run * 0.04f;
        camera.update(0.04f);
        EXPECT_NEAR(camera.get_subject_velocity().z, run.z, 1e-3f);
        camera.begin_shot(animal_camera_t::SHOT_TRACKING, true);
        float nearest = 1e9f;
        for (float t = 0.0f; t <= 4.0f; t += 0.05f) {
            const vec3_t at = deer->position + run * t;
            nearest = std::min(nearest, std::hypot(at.x - camera.get_shot_position().x, at.z - camera.get_shot_position().z));
        }
        EXPECT_GE(nearest, 0.9f * camera.min_distance) << "shot " << shot;
    }
}

}  // namespace
}  // namespace quarn::test

namespace quarn::test {
namespace {

TEST(animal_head_point, without_a_head_bone_it_stands_ahead_and_above_turned_with_the_animal) {
    const struct {
        float yaw;
        float height;
        vec3_t expected;  // from the position (1, 2, 3)
    } cases[] = {
        {0.0f, 2.0f, {1.0f, 3.4f, 1.4f}},    // ahead is -z
        {90.0f, 2.0f, {-0.6f, 3.4f, 3.0f}},  // yaw 90 looks along -x
        {180.0f, 1.0f, {1.0f, 2.7f, 3.8f}},
        {0.0f, 0.0f, {1.0f, 2.0f, 3.0f}},
    };
    for (const auto &k : cases) {
        quat_t rotation;
        rotation.set(ypr_t(k.yaw, 0.0f, 0.0f));
        const vec3_t head = ai_animal_t::fallback_head_point({1, 2, 3}, rotation, k.height);
        EXPECT_LT(length(head - k.expected), 1e-4f) << k.yaw << " " << k.height;
    }
}

}  // namespace
}  // namespace quarn::test
