// The game data's view settings: what a new game starts with, how a frustum takes
// them, and the zoom factor of a view.
#include <gtest/gtest.h>

#include <cmath>

#include "game/game_data.h"

namespace quarn::test {
namespace {

TEST(game_data, a_frustum_takes_the_view_settings_and_the_zoom_is_one_at_sixty_degrees) {
    game_data_t data;
    EXPECT_EQ(data.mode, game_data_t::MODE_IDLE);
    EXPECT_EQ(data.round_index, 1u);
    EXPECT_FALSE(data.expert);
    EXPECT_EQ(data.look_sensitivity, 1.0f);
    EXPECT_EQ(data.first_person_fov, 60.0f);

    frustum_t frustum;
    data.apply_view(frustum);
    EXPECT_EQ(frustum.get_fov(), 60.0f);
    EXPECT_EQ(frustum.get_near_plane(), 0.1f);
    EXPECT_EQ(frustum.get_far_plane(), 1000.0f);
    EXPECT_FLOAT_EQ(game_data_t::camera_zoom_factor(frustum), 1.0f);

    data.fov = 90.0f;
    data.near_plane = 0.5f;
    data.far_plane = 400.0f;
    data.apply_view(frustum);
    EXPECT_EQ(frustum.get_fov(), 90.0f);
    EXPECT_EQ(frustum.get_near_plane(), 0.5f);
    EXPECT_EQ(frustum.get_far_plane(), 400.0f);
    EXPECT_NEAR(game_data_t::camera_zoom_factor(frustum), 0.57735f, 1e-5f);  // tan 30° / tan 45°
    frustum.set_fov(30.0f);
    EXPECT_NEAR(game_data_t::camera_zoom_factor(frustum), 2.1547f, 1e-4f);  // zoomed in
}

TEST(game_data, a_sight_narrows_the_view_by_its_magnification) {
    struct case_t {
        float fov, zoom, view;
    };
    const case_t cases[] = {
        {60.0f, 1.0f, 60.0f},
        {60.0f, 4.0f, 16.426f},
        {45.0f, 4.0f, 11.824f},  // the fever's narrowed view, through the scope
        {60.0f, 0.5f, 60.0f},    // a sight never widens the view
        {60.0f, std::nanf(""), 60.0f},
        {60.0f, INFINITY, 60.0f},
    };
    for (const case_t &c : cases) {
        game_data_t data;
        data.fov = c.fov;
        data.sight_zoom = c.zoom;
        EXPECT_NEAR(data.view_fov(), c.view, 1e-3f) << c.fov << " " << c.zoom;
        frustum_t frustum;
        data.apply_view(frustum);
        EXPECT_NEAR(frustum.get_fov(), c.view, 1e-3f);
    }
}

TEST(game_data, the_session_data_is_what_was_set_last) {
    EXPECT_EQ(get_game_data(), nullptr);
    game_data_t data;
    set_game_data(&data);
    EXPECT_EQ(get_game_data(), &data);
    set_game_data(nullptr);
    EXPECT_EQ(get_game_data(), nullptr);
}

}  // namespace
}  // namespace quarn::test
