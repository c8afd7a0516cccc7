// The animals' picture sheet (scripts/pictures.sh, docs/pictures.md): the models as the
// build packs them, drawn off-screen through the renderer plug-in with their own
// materials and hides in daylight: every animal from the side, the front and three
// quarters at 3 m (the small ones at 1 m), the herd at 100 m from a hunter's eye, the
// rifles as held, and the buck grazing and sniffing.
// Disabled: the script runs it with FERNWOLD_PICTURES_DIR, where it writes one PNG a
// view. Beside it, the buck told from the doe by his antlers at 150 units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "model_pictures_fixture.h"
#include "game/visuals/models/model_anim.h"
#include "game/visuals/models/model_coll.h"
#include "game/visuals/models/model_geom.h"

namespace quarn::test {
namespace {

// One animal as a player meets it: its model, the scale its description gives, the
// antler model it wears (none: empty), where its middle stands for the camera, how far
// the near views stand from it and through what field (degrees), and whether it flies
// (its root at its middle, not on the ground). The buzzard is seen from afar through a
// narrow field, as large as the others: a bird's wings reach out to the eye, and from
// 1.8 m the near wing's tip, a third nearer than its body, would stand over it, which
// no hunter ever sees.
struct animal_t {
    const char *name;
    const char *model;
    float scale;
    const char *antler;
    vec3_t middle;
    float near;
    bool flies = false;
    float fov = 60.0f;
};
// The herd: the first five.
const animal_t ANIMALS[] = {
    {"whitetail_buck", "/model/animal/whitetail/animal.zmd", 1.0f, "/model/animal/whitetail/antlers/crown.zmd",
     {0.0f, 0.9f, -0.2f}, 3.0f},
    {"whitetail_doe", "/model/animal/whitetail/animal.zmd", 0.9f, "", {0.0f, 0.8f, -0.2f}, 3.0f},
    {"moose_bull", "/model/animal/moose/animal.zmd", 1.0f, "/model/animal/moose/antlers/palmate.zmd",
     {0.0f, 1.3f, -0.35f}, 4.0f},
    {"moose_cow", "/model/animal/moose/animal.zmd", 0.92f, "", {0.0f, 1.2f, -0.3f}, 4.0f},
    {"grizzly", "/model/animal/grizzly/animal.zmd", 1.0f, "", {0.0f, 0.65f, -0.2f}, 3.0f},
    {"squirrel", "/model/ambient/squirrel/ambient.zmd", 1.0f, "", {0.0f, 0.12f, 0.0f}, 1.0f},
    {"rabbit", "/model/ambient/rabbit/ambient.zmd", 1.0f, "", {0.0f, 0.17f, 0.0f}, 1.0f},
    {"buzzard", "/model/ambient/buzzard/ambient.zmd", 1.0f, "", {0.0f, 6.0f, 0.0f}, 6.0f, true, 20.0f},
};
constexpr size_t HERD = 5;
// The middle of a bull moose's head (at the description's scale 1, from the eyes to
// the muzzle's end), where the near views of the head look.
const vec3_t MOOSE_HEAD{0.0f, 1.62f, -1.6f};
// The buzzard's walk: it soars along its trail.
const char *const SOAR = "/model/ambient/buzzard/soar.zma";
const char *const RIFLES[] = {"3006bolt", "3030lever", "7mmauto"};

class animal_pictures : public model_pictures_fixture_t {
protected:
    // The animal at a spot, turned by yaw, and its antlers at its mounts; posed, when
    // an animation is named, as that animation stands seconds after its start.
    void place_animal(const animal_t &a, const vec3_t &at, float yaw, const r_parameter_array_t &array,
                      const char *animation = nullptr, float seconds = 0.0f) {
        const mat4_t world = world_matrix(at, yaw, a.scale);
        ASSERT_TRUE(place(a.model, world, array)) << a.model;
        model_object_u *body = objects.back().get();
        if (animation) {
            model_anim_u *anim = model_anim_u_obtain(animation);
            ASSERT_NE(anim, nullptr) << animation;
            obtained.push_back(anim);
            const int32_t channel = body->play_animation(anim, 0, 0x2, 0, 1.0f);
            ASSERT_GE(channel, 0) << animation;
            body->advance_channel(uint32_t(channel), seconds);
            body->update_bones();
        }
        if (!*a.antler || !exists(a.antler)) return;
        place_antlers(*body, world, a.antler, array);
    }
};

float luma(const rgb_t &c) { return 0.299f * float(c.r) + 0.587f * float(c.g) + 0.114f * float(c.b); }

// Pixels of the last frame that differ from the same pixels of before (RGB distance
// above a little), within the box [x0, x1) x [y0, y1) from the top left.
uint32_t differing(const gl_picture_t &now, const gl_picture_t &before, int32_t x0 = 0, int32_t y0 = 0,
                   int32_t x1 = 1 << 20, int32_t y1 = 1 << 20) {
    uint32_t n = 0;
    for (int32_t y = std::max(0, y0); y < std::min(now.height, y1); ++y)
        for (int32_t x = std::max(0, x0); x < std::min(now.width, x1); ++x) {
            const rgb_t a = now.at(x, y), b = before.at(x, y);
            n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
        }
    return n;
}

// A buck and a doe side by side 150 units away through the scope (15 degrees), as
// they cross the hunter's view and as they face him: round each head (the same box
// of the body, from the neck's top to above the antler tips, at each animal's scale)
// the buck covers more pixels than the doe, whichever antler set a round's buck
// carries, and his antlers are in them.
TEST_F(animal_pictures, a_bucks_antlers_cover_more_pixels_than_a_does_head_at_150_units) {
    SKIP_WITHOUT_GL();
    const vec3_t eye{0.0f, 1.7f, 0.0f};
    const vec3_t buck_at{-2.0f, 0.0f, -150.0f}, doe_at{2.0f, 0.0f, -150.0f};
    const animal_t &doe = ANIMALS[1];
    struct frame_t {
        gl_picture_t picture;
        mat4_t view_projection;
    };
    auto draw = [&](const char *antler, float yaw, bool animals = true) {
        test_packets_t packets;
        camera(packets, eye, {0.0f, 1.0f, -150.0f}, 15.0f);
        if (animals) {
            animal_t buck = ANIMALS[0];
            buck.antler = antler;
            place_animal(buck, buck_at, yaw, packets.array);
            place_animal(doe, doe_at, yaw, packets.array);
        }
        frame_t f;
        mult_matrix_matrix(&f.view_projection, packets.camera->view, packets.camera->projection);
        snap();
        f.picture = picture;
        return f;
    };
    // Pixels that differ from the empty frame in the head's box of an animal at a spot.
    auto head_pixels = [&](const frame_t &f, const gl_picture_t &before, const vec3_t &at, float yaw, float scale) {
        const mat4_t world = world_matrix(at, yaw, scale);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            const vec3_t model{corner & 1 ? 0.4f : -0.4f, corner & 2 ? 1.9f : 1.1f, corner & 4 ? -1.1f : -0.55f};
            vec3_t w;
            fptr_mult_point_matrix(&w, &model, world, 1, sizeof(vec3_t), sizeof(vec3_t));
            const vec2_t p = pixel_of(f.view_projection, w);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        return differing(f.picture, before, int32_t(std::floor(x0)), int32_t(std::floor(y0)),
                         int32_t(std::ceil(x1)) + 1, int32_t(std::ceil(y1)) + 1);
    };
    for (const float yaw : {90.0f, 180.0f}) {
        SCOPED_TRACE(yaw == 90.0f ? "crossing" : "facing");
        const gl_picture_t empty = draw("", yaw, false).picture;
        const frame_t bare = draw("", yaw);
        const uint32_t bare_head = head_pixels(bare, empty, buck_at, yaw, 1.0f);
        for (const char *set : {"spike", "fork", "basket", "crown"}) {
            SCOPED_TRACE(set);
            const std::string antler = std::string("/model/animal/whitetail/antlers/") + set + ".zmd";
            const frame_t f = draw(antler.c_str(), yaw);
            const uint32_t buck = head_pixels(f, empty, buck_at, yaw, 1.0f);
            const uint32_t her = head_pixels(f, empty, doe_at, yaw, doe.scale);
            EXPECT_GT(buck, her);
            EXPECT_GE(buck, bare_head + 3) << "the antlers show";
        }
    }
}

// A bull moose met face to face, seen from the front as through a long lens (12 m
// away, 8 degrees across, so that near and far parts of the head keep their sizes)
// with the far plane behind his eyes, so that the head alone shows against the sky
// (no antlers: the head's own shape). It is drawn twice: in the hide's own colours
// (ambient light only), and lit only along the view, where the light over the hide's
// colour is how squarely each pixel's surface faces the view. The head is broad where
// the eyes stand out at its sides, broader than the muzzle below them; each eye is a
// dark mark at a side of the head; the nostrils are two dark marks on the muzzle's
// front, apart, with hide between them; and the muzzle's end is round: no large part
// of it faces the view at one angle, as a disc cut across a tube does.
TEST_F(animal_pictures, a_moose_face_to_face_shows_a_broad_head_its_eyes_its_nostrils_and_a_round_muzzle) {
    SKIP_WITHOUT_GL();
    animal_t bull = ANIMALS[2];
    bull.antler = "";
    constexpr float DISTANCE = 12.0f, FOV = 8.0f;
    // Behind the eyes (z -1.46 at the bull's scale) and before the ears (-1.29).
    constexpr float CUT = -1.36f;
    const vec3_t eye = MOOSE_HEAD + vec3_t{0.0f, 0.0f, -DISTANCE};
    mat4_t view_projection;
    auto draw = [&](bool animal, bool from_the_eye) {
        test_packets_t packets;
        camera(packets, eye, MOOSE_HEAD, FOV, CUT - eye.z);
        ground.reset();
        packets.light->ambient = from_the_eye ? vec4_t{0.0f, 0.0f, 0.0f, 0.0f} : vec4_t{1.0f, 1.0f, 1.0f, 0.0f};
        packets.light->diffuse = from_the_eye ? vec4_t{1.0f, 1.0f, 1.0f, 0.0f} : vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
        packets.light->specular = {0.0f, 0.0f, 0.0f, 0.0f};
        // The way the light travels, in the camera's frame: along the view, which looks
        // down -z.
        packets.light->es_direction = {0.0f, 0.0f, -1.0f, 0.0f};
        if (animal) place_animal(bull, {0.0f, 0.0f, 0.0f}, 0.0f, packets.array);
        mult_matrix_matrix(&view_projection, packets.camera->view, packets.camera->projection);
        snap();
        return picture;
    };
    const gl_picture_t sky = draw(false, false), hide = draw(true, false), lit = draw(true, true);
    const vec2_t middle = pixel_of(view_projection, MOOSE_HEAD);
    // His right side (+x) is at the picture's left.
    const float ppm =
        std::fabs(pixel_of(view_projection, MOOSE_HEAD + vec3_t{0.1f, 0.0f, 0.0f}).x - middle.x) / 0.1f;
    ASSERT_GT(ppm, 100.0f) << "pixels a metre at the head";

    // The head's outline, row by row.
    std::vector<int32_t> left(size_t(height), width), right(size_t(height), -1);
    auto head = [&](int32_t x, int32_t y) {
        const rgb_t a = hide.at(x, y), b = sky.at(x, y);
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
    };
    int32_t top = height, bottom = -1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (head(x, y)) {
                left[size_t(y)] = std::min(left[size_t(y)], x), right[size_t(y)] = std::max(right[size_t(y)], x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(bottom - top, int32_t(0.4f * ppm)) << "the head from the brow to the lip";
    const int32_t rows = bottom - top;
    auto broadest = [&](int32_t from, int32_t to) {
        int32_t most = 0;
        for (int32_t y = from; y < to; ++y) most = std::max(most, right[size_t(y)] - left[size_t(y)] + 1);
        return float(most) / ppm;
    };
    // The upper half holds the eyes; the lowest third the muzzle.
    const float skull = broadest(top, top + rows / 2), muzzle = broadest(bottom - rows / 3, bottom + 1);
    EXPECT_GT(skull, 0.23f) << "the head across the eyes, m";
    EXPECT_GT(skull, 1.15f * muzzle) << "the head " << skull << " m, the muzzle " << muzzle << " m";

    // The paint's darkest marks: the hide's own colours are 40 and more.
    auto dark = [&](int32_t x, int32_t y) { return head(x, y) && luma(hide.at(x, y)) < 28.0f; };
    int eyes[2] = {0, 0};
    for (int32_t y = top; y < top + rows / 2; ++y) {
        const int32_t fifth = (right[size_t(y)] - left[size_t(y)] + 1) / 5;
        for (int32_t x = left[size_t(y)]; x < left[size_t(y)] + fifth; ++x) eyes[0] += dark(x, y);
        for (int32_t x = right[size_t(y)] - fifth + 1; x <= right[size_t(y)]; ++x) eyes[1] += dark(x, y);
    }
    EXPECT_GE(eyes[0], 6) << "his right eye";
    EXPECT_GE(eyes[1], 6) << "his left eye";
    int nostrils[2] = {0, 0}, between = 0;
    for (int32_t y = bottom - 2 * rows / 5; y <= bottom; ++y)
        for (int32_t x = left[size_t(y)]; x <= right[size_t(y)]; ++x) {
            if (!dark(x, y)) continue;
            const float off = (float(x) - middle.x) / ppm;
            if (off < -0.02f) ++nostrils[0];
            else if (off > 0.02f) ++nostrils[1];
            else if (std::fabs(off) < 0.015f) ++between;
        }
    EXPECT_GE(nostrils[0], 15) << "his right nostril";
    EXPECT_GE(nostrils[1], 15) << "his left nostril";
    EXPECT_LE(between, 2) << "hide between the nostrils";

    // How squarely the muzzle's lowest quarter faces the view, in steps of 0.05 of the
    // cosine: a flat end fills one step.
    int steps[21] = {}, counted = 0;
    for (int32_t y = bottom - rows / 4; y <= bottom; ++y)
        for (int32_t x = left[size_t(y)]; x <= right[size_t(y)]; ++x) {
            const float own = luma(hide.at(x, y));
            if (!head(x, y) || own < 35.0f) continue;
            ++steps[std::clamp(int(std::lround(20.0f * luma(lit.at(x, y)) / own)), 0, 20)];
            ++counted;
        }
    ASSERT_GT(counted, 100);
    const int flattest = *std::max_element(std::begin(steps), std::end(steps));
    EXPECT_LT(flattest, 3 * counted / 20) << "of " << counted << " pixels of the muzzle's end, " << flattest
                                          << " face the view at one angle";
}

// A soaring buzzard seen from its side at its height, as the sheet shows it, at every
// frame of its soar (the beats, the glides, the banks): its wings are a thin line,
// level or in a shallow V, and no part of it stands above the line of its shoulders
// by more than its body is deep. A hand raised over the arm on a beat, or fingers
// lifted out of the wing's plane, stand over the body as a crown of points. The
// camera looks from the bird's own right side, turned with its body (the bird is
// drawn with its root's pose undone), since a bank tilts the whole bird and raises
// no wing over the other.
TEST_F(animal_pictures, a_soaring_buzzard_from_its_side_is_a_thin_wing_line) {
    SKIP_WITHOUT_GL();
    const animal_t &buzzard = ANIMALS[std::size(ANIMALS) - 1];
    const vec3_t eye = buzzard.middle + vec3_t{buzzard.near, 0.0f, 0.0f};
    // The root's frame: the near (right) shoulder where the wing leaves the trunk, and
    // the body's depth at its chest.
    const vec3_t shoulder{0.11f, 0.03f, 0.02f};
    const float body_depth = 0.09f;
    auto row = [&](const mat4_t &view_projection, const vec3_t &p) {
        return pixel_of(view_projection, p + buzzard.middle).y;
    };
    test_packets_t empty_packets;
    camera(empty_packets, eye, buzzard.middle, buzzard.fov);
    snap();
    const gl_picture_t empty = picture;
    for (int frame = 0; frame < 12; ++frame) {
        const float seconds = 0.5f * float(frame);
        SCOPED_TRACE(testing::Message() << "soaring, " << seconds << " s");
        test_packets_t packets;
        camera(packets, eye, buzzard.middle, buzzard.fov);
        place_animal(buzzard, buzzard.middle, 0.0f, packets.array, SOAR, seconds);
        model_object_u *bird = objects.back().get();
        mat4_t unposed, draw;
        ASSERT_TRUE(bird->get_bone_matrix_inverse(uint32_t(bird->find_bone_by_name("root")), &unposed));
        mult_matrix_matrix(&draw, unposed, world_matrix(buzzard.middle, 0.0f, 1.0f));
        bird->set_draw_matrix(draw);
        mat4_t view_projection;
        mult_matrix_matrix(&view_projection, packets.camera->view, packets.camera->projection);
        snap();
        int32_t top = height;
        for (int32_t y = 0; y < height && top == height; ++y)
            if (differing(picture, empty, 0, y, width, y + 1)) top = y;
        ASSERT_LT(top, height) << "the bird is drawn";
        const float wing_line = row(view_projection, shoulder);
        const float body = row(view_projection, {0.0f, -0.5f * body_depth, 0.0f}) -
                           row(view_projection, {0.0f, 0.5f * body_depth, 0.0f});
        EXPECT_LE(wing_line - float(top), body)
            << "its highest point " << wing_line - float(top) << " pixels over the shoulders, its body " << body
            << " deep";
    }
}

TEST_F(animal_pictures, DISABLED_sheet) {
    SKIP_WITHOUT_GL();
    ASSERT_NO_FATAL_FAILURE(open_sheet());
    // Near: 3 m from the animal's middle (the moose 4, the small ones 1), at its height.
    struct view_t {
        const char *name;
        vec3_t from;  // from the middle
    };
    // A bird is seen from below too.
    const view_t views[] = {{"side", {1.0f, 0.0f, 0.0f}},
                            {"front", {0.0f, 0.0f, -1.0f}},
                            {"three_quarter", {0.683f, 0.2f, -0.7f}},
                            {"below", {0.3f, -0.9f, -0.3f}}};
    for (const animal_t &a : ANIMALS)
        for (const view_t &v : views) {
            if (v.from.y < 0.0f && !a.flies) continue;
            test_packets_t packets;
            camera(packets, a.middle + v.from * a.near, a.middle, a.fov);
            place_animal(a, {0.0f, a.flies ? a.middle.y : 0.0f, 0.0f}, 0.0f, packets.array);
            shoot(std::string(a.name) + "_" + v.name);
        }
    // The herd at 100 m from a hunter standing on a round's start point (eye 1.7 above
    // the ground), across the view as they cross it: as the eye sees it (60 degrees)
    // and through the scope (4 times closer, 15 degrees); then at 50 m.
    const struct {
        float distance, fov;
        const char *name;
    } herds[] = {{100.0f, 60.0f, "herd_at_100_m"}, {100.0f, 15.0f, "herd_at_100_m_in_the_scope"}, {50.0f, 60.0f, "herd_at_50_m"}};
    for (const auto &h : herds) {
        const float distance = h.distance;
        test_packets_t packets;
        camera(packets, {0.0f, 1.7f, 0.0f}, {0.0f, 0.8f, -distance}, h.fov);
        const float xs[HERD] = {-10.0f, -5.0f, 0.0f, 5.0f, 10.0f};
        for (size_t i = 0; i < HERD; ++i)
            place_animal(ANIMALS[i], {xs[i], 0.0f, -distance - 2.0f * float(i % 2)}, i % 2 ? -90.0f : 90.0f,
                         packets.array);
        shoot(h.name);
    }
    // The buzzard soaring over the hunter, gliding across his view 40 m and 60 m away,
    // as the eye sees it and through the scope.
    const animal_t &buzzard = ANIMALS[std::size(ANIMALS) - 1];
    const struct {
        vec3_t at;
        float fov;
        const char *name;
    } overhead[] = {{{0.0f, 30.0f, -25.0f}, 60.0f, "buzzard_at_40_m"},
                    {{0.0f, 30.0f, -25.0f}, 15.0f, "buzzard_at_40_m_in_the_scope"},
                    {{0.0f, 45.0f, -38.0f}, 60.0f, "buzzard_at_60_m"}};
    for (const auto &o : overhead) {
        test_packets_t packets;
        camera(packets, {0.0f, 1.7f, 0.0f}, o.at, o.fov);
        place_animal(buzzard, o.at, 60.0f, packets.array, SOAR, 2.5f);
        shoot(o.name);
    }
    // The buzzard as it flies, near the camera as above: soaring (its walk) from the
    // side at the top and the bottom of a beat, gliding and banked into each turn, and
    // from below at the top of a beat and in a bank; flapping (its flight from the
    // hunter) from the side at the top of a beat.
    const struct {
        const char *animation;
        float seconds;
        const char *name;
        vec3_t from;
    } flying[] = {{SOAR, 1.0f, "buzzard_soaring_beat_up_side", {1.0f, 0.0f, 0.0f}},
                  {SOAR, 1.5f, "buzzard_soaring_beat_down_side", {1.0f, 0.0f, 0.0f}},
                  {SOAR, 2.5f, "buzzard_soaring_gliding_side", {1.0f, 0.0f, 0.0f}},
                  {SOAR, 3.5f, "buzzard_soaring_banked_left_side", {1.0f, 0.0f, 0.0f}},
                  {SOAR, 5.0f, "buzzard_soaring_banked_right_side", {1.0f, 0.0f, 0.0f}},
                  {SOAR, 1.0f, "buzzard_soaring_beat_up_below", {0.3f, -0.9f, -0.3f}},
                  {SOAR, 3.5f, "buzzard_soaring_banked_left_below", {0.3f, -0.9f, -0.3f}},
                  {"/model/ambient/buzzard/flap.zma", 0.7f, "buzzard_flapping_beat_up_side", {1.0f, 0.0f, 0.0f}}};
    for (const auto &f : flying) {
        test_packets_t packets;
        camera(packets, buzzard.middle + f.from * buzzard.near, buzzard.middle, buzzard.fov);
        place_animal(buzzard, buzzard.middle, 0.0f, packets.array, f.animation, f.seconds);
        shoot(f.name);
    }
    // The rifles as the hunter holds them: the stock at the shoulder below the eye, the
    // barrel along the view.
    for (const char *rifle : RIFLES) {
        test_packets_t packets;
        camera(packets, {0.0f, 1.7f, 0.0f}, {0.0f, 1.7f, -10.0f});
        const std::string path = std::string("/model/weapon/") + rifle + "/weapon.zmd";
        ASSERT_TRUE(place(path.c_str(), world_matrix({0.18f, 1.5f, -0.35f}, 0.0f, 1.0f), packets.array)) << path;
        shoot(std::string("rifle_") + rifle);
    }
    // The buck grazing (the muzzle in the grass) and sniffing the ground, from the side.
    const struct {
        const char *animation;
        float seconds;
        const char *name;
    } poses[] = {{"/model/animal/whitetail/graze.zma", 0.5f, "whitetail_buck_grazing"},
                 {"/model/animal/whitetail/sniff.zma", 1.0f, "whitetail_buck_sniffing"}};
    for (const auto &p : poses) {
        const animal_t &buck = ANIMALS[0];
        test_packets_t packets;
        camera(packets, buck.middle + vec3_t{buck.near, 0.0f, 0.0f}, buck.middle);
        place_animal(buck, {0.0f, 0.0f, 0.0f}, 0.0f, packets.array, p.animation, p.seconds);
        shoot(p.name);
    }
    // The bull's head near, 1.6 m from it, from the front, three quarters and the
    // side: the muzzle's end, the nostrils and the eyes are a few pixels at 4 m.
    for (const view_t &v : views) {
        if (v.from.y < 0.0f) continue;
        const animal_t &bull = ANIMALS[2];
        test_packets_t packets;
        camera(packets, MOOSE_HEAD + v.from * 1.6f, MOOSE_HEAD);
        place_animal(bull, {0.0f, 0.0f, 0.0f}, 0.0f, packets.array);
        shoot(std::string("moose_bull_head_") + v.name);
    }
}

}  // namespace
}  // namespace quarn::test
