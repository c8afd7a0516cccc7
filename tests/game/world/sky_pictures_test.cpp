// The sky as a player sees it, drawn off-screen through the renderer plug-in: every
// weather preset the maps ship, over every map, applied to a scene at noon, its sky
// box drawn by the scene's sky camera and lit colour. Looking straight up, the zenith
// is a point of the sky like any other (no pinwheel of sectors meeting there) and the
// sky's gradient falls away from it without rings (no steps of its colour), the sky
// covering the whole view; and the clouds drift with the preset's wind while the sky
// stays. With FERNWOLD_PICTURES_DIR set, each map's and preset's look straight up, at
// 45 degrees and at the horizon is written there as "<map>_<preset>_<look>.png", and
// the clouds before and after the wind carried them, looking downwind and upwind, as
// "<map>_<preset>_<down|up>_clouds_<before|after>.png".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../shaders/gl_fixture.h"
#include "game/visuals/models/model_desc.h"
#include "game/visuals/models/model_geom.h"
#include "game/visuals/models/model_lib.h"
#include "kernel/memory/m_server.h"
#include "outside/qrnshared/effect_registry.h"
#include "picture.h"
#include "qrncore/math/ypr.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/zip_device.h"
#include "qrncore/units/unit_system.h"
#include "support/test_paths.h"
#include "game/world/skybox.h"
#include "game/world/sun.h"
#include "game/world/wind.h"
#include "weather_fixture.h"

namespace quarn::test {
namespace {

constexpr int32_t WIDTH = 512, HEIGHT = 384;

// Every preset the game ships, by map: "/map/<map>/environment/<preset>.unit".
std::map<std::string, std::vector<std::string>> shipped_presets() {
    std::map<std::string, std::vector<std::string>> out;
    auto_ptr_t<fs_dirlist_t> files = fs_match_files("/map", FS_REALM_VIRTUAL, ".unit", true);
    if (!files) return out;
    for (const fs_direntry_t &e : *files) {
        const std::string path = e.name.c_str();
        const size_t at = path.find("/environment/");
        if (path.rfind("/map/", 0) != 0 || at == std::string::npos) continue;
        const std::string map = path.substr(5, at - 5);
        const std::string name = path.substr(at + 13, path.size() - at - 13 - 5);
        if (map.find('/') == std::string::npos && name.find('/') == std::string::npos) out[map].push_back(name);
    }
    for (auto &[map, names] : out) std::sort(names.begin(), names.end());
    return out;
}

// One channel of a picture (red, green, blue) or its luminance (3), read between
// pixel centres.
struct plane_t {
    plane_t(const gl_picture_t &p, int channel) : w(p.width), h(p.height), v(size_t(w) * size_t(h)) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const rgb_t c = p.at(x, y);
                const float rgb[3] = {float(c.r), float(c.g), float(c.b)};
                v[size_t(y) * size_t(w) + size_t(x)] =
                    channel < 3 ? rgb[channel] : 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
            }
    }
    // x, y from the left and the top, pixel centres at whole numbers plus 0.5.
    float at(float x, float y) const {
        x = std::clamp(x - 0.5f, 0.0f, float(w - 1));
        y = std::clamp(y - 0.5f, 0.0f, float(h - 1));
        const int32_t x0 = std::min(int32_t(x), w - 2), y0 = std::min(int32_t(y), h - 2);
        const float fx = x - float(x0), fy = y - float(y0);
        auto p = [&](int32_t i, int32_t j) { return v[size_t(j) * size_t(w) + size_t(i)]; };
        return (p(x0, y0) * (1 - fx) + p(x0 + 1, y0) * fx) * (1 - fy) + (p(x0, y0 + 1) * (1 - fx) + p(x0 + 1, y0 + 1) * fx) * fy;
    }
    // Each value the mean of the square of 2 r + 1 values round it (cut at the edges),
    // along the rows and then down the columns.
    plane_t blurred(int r) const {
        plane_t rows = *this, out = *this;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                float sum = 0.0f;
                const int32_t a = std::max(0, x - r), b = std::min(w - 1, x + r);
                for (int32_t i = a; i <= b; ++i) sum += v[size_t(y) * size_t(w) + size_t(i)];
                rows.v[size_t(y) * size_t(w) + size_t(x)] = sum / float(b - a + 1);
            }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                float sum = 0.0f;
                const int32_t a = std::max(0, y - r), b = std::min(h - 1, y + r);
                for (int32_t j = a; j <= b; ++j) sum += rows.v[size_t(j) * size_t(w) + size_t(x)];
                out.v[size_t(y) * size_t(w) + size_t(x)] = sum / float(b - a + 1);
            }
        return out;
    }
    // The detail of the picture: blurred by fine, less blurred by coarse. The frame's
    // dither and the sky's slow gradients (which stand still) drop out; the clouds'
    // edges stay.
    plane_t detail(int fine, int coarse) const {
        plane_t out = blurred(fine);
        const plane_t base = blurred(coarse);
        for (size_t i = 0; i < out.v.size(); ++i) out.v[i] -= base.v[i];
        return out;
    }
    int32_t w, h;
    std::vector<float> v;
};

constexpr float PI = 3.14159265f;

// How much the colour changes round a point against how much it changes away from
// it: over circles 4 to 48 pixels round it, the mean difference across 3 pixels
// along each circle and along its radius. Clouds and grain change alike every way
// (about 1), a gradient from the point changes along the radius (below 1); sectors
// that meet at the point (a pinwheel) change round it.
float swirl(const plane_t &l, float cx, float cy) {
    float round = 0.0f, away = 0.0f;
    constexpr float T = 1.5f;
    for (int r = 4; r <= 48; r += 2)
        for (int k = 0; k < 64; ++k) {
            const float a = 2.0f * PI * float(k) / 64.0f, ux = std::cos(a), uy = std::sin(a);
            const float px = cx + float(r) * ux, py = cy + float(r) * uy;
            round += std::fabs(l.at(px - uy * T, py + ux * T) - l.at(px + uy * T, py - ux * T));
            away += std::fabs(l.at(px + ux * T, py + uy * T) - l.at(px - ux * T, py - uy * T));
        }
    return round / std::max(away, 1e-3f);
}

// How much the colour differs across a point: the mean difference between the two
// ends of short diameters (2 to 6 pixels long) through it, every way round.
float across(const plane_t &l, float cx, float cy) {
    float sum = 0.0f;
    int n = 0;
    for (float r : {1.0f, 2.0f, 3.0f})
        for (int k = 0; k < 48; ++k) {
            const float a = PI * float(k) / 48.0f, dx = r * std::cos(a), dy = r * std::sin(a);
            sum += std::fabs(l.at(cx + dx, cy + dy) - l.at(cx - dx, cy - dy));
            ++n;
        }
    return sum / float(n);
}

// The zenith (the picture's middle) against six points 120 to 150 pixels from it,
// by both measures.
struct zenith_t {
    float swirl = 0.0f, swirl_elsewhere = 0.0f;
    float across = 0.0f, across_elsewhere = 0.0f;
};
zenith_t zenith(const plane_t &l) {
    zenith_t out;
    const float cx = float(l.w) / 2, cy = float(l.h) / 2;
    out.swirl = swirl(l, cx, cy);
    out.across = across(l, cx, cy);
    const float others[6][2] = {{-120, -80}, {120, -80}, {-120, 80}, {120, 80}, {0, -120}, {0, 120}};
    for (const auto &o : others) {
        out.swirl_elsewhere += swirl(l, cx + o[0], cy + o[1]) / 6.0f;
        out.across_elsewhere += across(l, cx + o[0], cy + o[1]) / 6.0f;
    }
    return out;
}

// The rings' measure: a channel's mean round the zenith at each distance from it
// (every pixel out to the picture's nearer edge), and the largest step of that
// profile off a straight line through its neighbours 6 pixels either side. A ring is
// a step of the mean colour, which no angle averages away; the grain of a dithered
// gradient, and clouds, average away round a circle. The largest over the three
// channels: each rounds to its own steps.
float ring_step(const gl_picture_t &picture) {
    float worst = 0.0f;
    for (int channel = 0; channel < 3; ++channel) {
        const plane_t l(picture, channel);
        const float cx = float(l.w) / 2, cy = float(l.h) / 2;
        const int32_t last = std::min(l.w, l.h) / 2 - 2;
        std::vector<float> mean(size_t(last) + 1, 0.0f);
        for (int32_t r = 4; r <= last; ++r) {
            const int k_count = 512;
            float sum = 0.0f;
            for (int k = 0; k < k_count; ++k) {
                const float a = 2.0f * PI * float(k) / float(k_count);
                sum += l.at(cx + float(r) * std::cos(a), cy + float(r) * std::sin(a));
            }
            mean[size_t(r)] = sum / float(k_count);
        }
        constexpr int32_t SIDE = 6;
        for (int32_t r = 4 + SIDE; r + SIDE <= last; ++r) {
            const float line = 0.5f * (mean[size_t(r - SIDE)] + mean[size_t(r + SIDE)]);
            worst = std::max(worst, std::fabs(mean[size_t(r)] - line));
        }
    }
    return worst;
}

// How far (in pixels, x to the right and y down) the middle strip of the picture before
// moved in the one after. The strip is taken in tiles, each moved by every shift
// within the reaches: the shift that makes the tiles of the one after most alike to
// those of the one before, summed over the tiles (mean difference of the luminance),
// is how they moved as one; tiles higher in the picture move farther, so it is a
// middle value of theirs. With the difference left and the one unmoved.
struct shift_t {
    int dx = 0, dy = 0;
    float difference = 0.0f, unmoved = 0.0f;
};
shift_t strip_shift(const plane_t &before, const plane_t &after, int dx_reach, int dy_reach) {
    const int w = 96, h = 48, x0 = after.w / 2 - w / 2;
    const int side = 2 * dx_reach + 1;
    std::vector<float> sums(size_t(side * (2 * dy_reach + 1)), 0.0f);
    int pixels = 0;
    for (int y0 = dy_reach + 4; y0 + h + dy_reach + 4 <= after.h; y0 += h) {
        pixels += w * h;
        for (int dy = -dy_reach; dy <= dy_reach; ++dy)
            for (int dx = -dx_reach; dx <= dx_reach; ++dx) {
                float &sum = sums[size_t((dy + dy_reach) * side + dx + dx_reach)];
                for (int y = y0; y < y0 + h; ++y)
                    for (int x = x0; x < x0 + w; ++x)
                        sum += std::fabs(after.v[size_t(y) * size_t(after.w) + size_t(x)] -
                                         before.v[size_t(y - dy) * size_t(before.w) + size_t(x - dx)]);
            }
    }
    shift_t out;
    out.difference = 1e30f;
    for (int dy = -dy_reach; dy <= dy_reach; ++dy)
        for (int dx = -dx_reach; dx <= dx_reach; ++dx) {
            const float mean = sums[size_t((dy + dy_reach) * side + dx + dx_reach)] / float(pixels);
            if (dx == 0 && dy == 0) out.unmoved = mean;
            if (mean < out.difference) {
                out.difference = mean;
                out.dx = dx;
                out.dy = dy;
            }
        }
    return out;
}

class sky_pictures : public gl_fixture_t {
protected:
    void SetUp() override {
        gl_fixture_t::SetUp();
        ASSERT_TRUE(model_register_classes(*get_engine_ubank()));
        base = ufs_mount(FS_DEVICE_ZIP, (test_bin_dir() + "/base.tzk").c_str(), "", true, 50);
        ASSERT_NE(base, nullptr);
        register_weather_classes(*get_engine_ubank());
        clock.cycles = 12345;
        sys_reset_random();
        ASSERT_TRUE(switch_mode((std::to_string(WIDTH) + "x" + std::to_string(HEIGHT)).c_str()));
    }
    void TearDown() override {
        r_effect_set_path(GFX_PATH_DEFAULT);
        set_current_ctrl({});
        free_unreferenced_models();
        if (base) ufs_unmount(base);
        gl_fixture_t::TearDown();
    }

    // A scene on the map under the preset at noon, as a round starts it.
    bool weather(const std::string &map, const std::string &preset) {
        set_current_ctrl(weather_test_ctrl_u::create());
        ctrl = static_cast<weather_test_ctrl_u *>(get_current_ctrl());
        environment_u *env = ctrl ? ctrl->get_environment() : nullptr;
        owner_ptr_t<environment_preset_u> p(load_environment_preset(map.c_str(), preset.c_str()));
        if (!env || !p || !env->apply_preset(map.c_str(), p.get())) return false;
        env->set_time_of_day(12.0f);
        env->freeze_time();
        ctrl->view.position = {0.0f, 2.0f, 0.0f};
        for (int i = 0; i < 3; ++i) ctrl->update(0.25f);
        return env->get_skybox()->get_sky() != nullptr;
    }

    // The sky seen from the scene's camera turned up by pitch degrees (toward yaw).
    void look(float pitch, float yaw = 30.0f) {
        quat_t up;
        up.set(ypr_t(yaw, pitch, 0.0f));
        ctrl->set_view_rotation(up);
        ctrl->update_camera_and_lights();
        ctrl->get_environment()->update_skybox();
        frame();
    }

    void write(const std::string &name) const {
        const char *dir = std::getenv("FERNWOLD_PICTURES_DIR");
        if (!dir || !*dir) return;
        contactsheet::picture_t out(uint32_t(picture.width), uint32_t(picture.height));
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x) {
                const rgb_t c = picture.at(x, y);
                out.set(uint32_t(x), uint32_t(y), uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
            }
        std::string error;
        EXPECT_TRUE(contactsheet::write_png(std::string(dir) + "/" + name + ".png", out, error)) << error;
    }

    fs_device_t *base = nullptr;
    weather_test_ctrl_u *ctrl = nullptr;
};

TEST_F(sky_pictures, the_sky_straight_up_has_no_pinwheel_and_no_rings_under_every_preset_on_every_map) {
    SKIP_WITHOUT_GL();
    const auto presets = shipped_presets();
    ASSERT_GE(presets.size(), 3u) << "the maps' presets are not in base.tzk";
    for (const auto &[map, names] : presets) {
        for (const std::string &preset : names) {
            SCOPED_TRACE(map + "/" + preset);
            ASSERT_TRUE(weather(map, preset));
            // On every render path the launcher offers, the default (14) last: the
            // pictures are drawn on it.
            for (int32_t path : {1, 6, 8, 3, 14}) {
                SCOPED_TRACE("render path " + std::to_string(path));
                r_effect_set_path(path);
                look(90.0f);
                // The sky covers the whole view (the frame is cleared to black).
                uint32_t bare = 0;
                for (int32_t y = 0; y < picture.height; ++y)
                    for (int32_t x = 0; x < picture.width; ++x) bare += picture.at(x, y) == rgb_t{0, 0, 0};
                EXPECT_EQ(bare, 0u) << "pixels the sky left";
                // A pinwheel changes some 3 times as much round the zenith as away from
                // it (1 elsewhere); a ring is a step of 0.5 of the mean (a step of 8 bits).
                const zenith_t z = zenith(plane_t(picture, 3));
                EXPECT_LE(z.swirl, 1.5f * z.swirl_elsewhere + 0.3f) << "a pinwheel round the zenith: " << z.swirl
                                                                     << " round/away, " << z.swirl_elsewhere
                                                                     << " elsewhere";
                EXPECT_LE(z.across, 2.0f * z.across_elsewhere + 0.15f)
                    << "a spot at the zenith: " << z.across << " across it, " << z.across_elsewhere << " elsewhere";
                EXPECT_LE(ring_step(picture), 0.25f) << "rings round the zenith";
            }
            write(map + "_" + preset + "_up");
            if (std::getenv("FERNWOLD_PICTURES_DIR")) {
                look(45.0f);
                write(map + "_" + preset + "_45");
                look(0.0f);
                write(map + "_" + preset + "_horizon");
            }
            set_current_ctrl({});
            ctrl = nullptr;
        }
    }
}

// The clouds move with each preset's own wind, over each map, while the sky stays:
// seen 30 degrees up, looking downwind the clouds drift down the middle of the picture
// (away toward the horizon), looking upwind up it (they come overhead), with little
// sideways, in the time the wind carries the deck 0.02 of its width (some 5 to 15
// pixels, the more the higher). Below the horizon nothing moves. On the
// default render path and on the first (a lookup folded at the vertices).
TEST_F(sky_pictures, the_clouds_move_with_the_wind_under_every_preset_on_every_map) {
    SKIP_WITHOUT_GL();
    const auto presets = shipped_presets();
    ASSERT_GE(presets.size(), 3u) << "the maps' presets are not in base.tzk";
    constexpr float CARRIED = 0.02f;  // of the deck's width
    for (const auto &[map, names] : presets) {
        for (const std::string &preset : names) {
            SCOPED_TRACE(map + "/" + preset);
            ASSERT_TRUE(weather(map, preset));
            environment_u *env = ctrl->get_environment();
            const wind_u *wind = env->get_wind();
            ASSERT_NE(wind, nullptr);
            ASSERT_GT(wind->get_speed(), 0.0f);
            const float seconds = CARRIED / (skybox_u::CLOUD_SPEED * wind->get_speed());
            // The sun disc, which stands still, is turned out of both views (across the
            // wind), so that what moves is the clouds.
            sun_u *sun = env->get_sun();
            ASSERT_NE(sun, nullptr);
            for (int turn = 0; turn < 4 && std::fabs(dot(sun->get_direction(), wind->get_direction())) > 0.5f; ++turn)
                sun->set_azimuth(sun->get_azimuth() + 90.0f);
            ASSERT_LE(std::fabs(dot(sun->get_direction(), wind->get_direction())), 0.5f);
            for (int32_t path : {1, 14}) {
                SCOPED_TRACE("render path " + std::to_string(path));
                r_effect_set_path(path);
                for (bool downwind : {true, false}) {
                    SCOPED_TRACE(downwind ? "downwind" : "upwind");
                    ypr_t toward;
                    toward.set_direction(wind->get_direction() * (downwind ? 1.0f : -1.0f));
                    look(30.0f, toward.yaw);
                    const gl_picture_t before = picture;
                    // The wind as it blows now, held while it carries the clouds (the
                    // scene's wind turns slowly; the scene's update moving the clouds by
                    // it is the sky box's own test).
                    env->get_skybox()->move_clouds(seconds, wind->get_direction(), wind->get_speed());
                    look(30.0f, toward.yaw);
                    // Down the middle of the picture the clouds move straight toward
                    // the horizon or away from it (farther out to the sides they also
                    // close in on the point downwind).
                    const shift_t moved =
                        strip_shift(plane_t(before, 3).detail(2, 12), plane_t(picture, 3).detail(2, 12), 8, 30);
                    if (downwind) {
                        EXPECT_GE(moved.dy, 4) << "down the picture";
                    } else {
                        EXPECT_LE(moved.dy, -4) << "up the picture";
                    }
                    EXPECT_LE(std::abs(moved.dx), std::max(1, std::abs(moved.dy) / 4)) << "not sideways";
                    EXPECT_LT(moved.difference, 0.9f * moved.unmoved) << "the clouds moved as one";
                    if (path == 14 && std::getenv("FERNWOLD_PICTURES_DIR")) {
                        const gl_picture_t after = picture;
                        picture = before;
                        write(map + "_" + preset + (downwind ? "_down" : "_up") + "_clouds_before");
                        picture = after;
                        write(map + "_" + preset + (downwind ? "_down" : "_up") + "_clouds_after");
                    }
                    // Below the horizon the sky stays as it was.
                    look(-20.0f, toward.yaw);
                    const gl_picture_t low = picture;
                    env->get_skybox()->move_clouds(seconds, wind->get_direction(), wind->get_speed());
                    look(-20.0f, toward.yaw);
                    int changed = 0;
                    for (int32_t y = picture.height / 2; y < picture.height; ++y)
                        for (int32_t x = 0; x < picture.width; ++x) changed += !(picture.at(x, y) == low.at(x, y));
                    EXPECT_EQ(changed, 0) << "pixels below the horizon that moved";
                }
            }
            set_current_ctrl({});
            ctrl = nullptr;
        }
    }
}

}  // namespace
}  // namespace quarn::test
