#include "game/cameras/animal_camera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "game/ai/animals/animal_target.h"
#include "game/game_data.h"
#include "game/process/viewport.h"
#include "game/scene/base_ctrl.h"
#include "game/scene/current_ctrl.h"
#include "game/scene/game_ctrl.h"
#include "game/world/environment.h"
#include "game/world/sun.h"
#include "kernel/sys.h"
#include "qrncore/math/ypr.h"

namespace quarn {

animal_camera_t::~animal_camera_t() { stop(); }

void animal_camera_t::stop() {
    if (is_following())
        if (game_data_t *data = get_game_data()) data->fov = m_saved_fov;
    m_animal.set(nullptr, nullptr);
}

// The round lets an animal at its trail's end go as soon as no eye sees it: filmed, a
// flying one would hang there in the sky for good (over the map's corner).
void animal_camera_t::let_go() {
    stop();
    auto *game = dynamic_cast<game_ctrl_u *>(get_current_ctrl());
    if (!game || game->get_view() != this) return;
    flash_cut();
    m_cuts.cut();
    game->pop_view(this);
}

void animal_camera_t::follow(ai_animal_t *animal, float height_range) {
    stop();
    m_animal.set(animal, nullptr);
    start(height_range);
}

void animal_camera_t::follow_target(animal_target_u *target, float height_range) {
    stop();
    m_animal.set(nullptr, target);
    start(height_range);
}

void animal_camera_t::start(float height_range) {
    if (!is_following()) return;
    m_spots.height_range = height_range;
    game_data_t *data = get_game_data();
    m_saved_fov = data ? data->fov : lens_t::NO_DATA_FOV;
    m_has_spot = false;
    m_rig.lift = 0.0f;
    m_cuts.follow();
    m_around.forget();
    m_animal.start();
    refresh_neighbours();
    new_shot(false);
}

lens_t animal_camera_t::lens() const {
    lens_t l;
    const game_data_t *data = get_game_data();
    l.fov = data ? data->view_fov() : m_rig.aim_fov();
    l.near_distance = data ? data->near_plane : 0.0f;
    l.aspect = frame_aspect();
    return l;
}

void animal_camera_t::scale_spots() {
    m_spots.min_distance = min_distance;
    m_spots.max_distance = max_distance;
    m_spots.yaw_spread = yaw_spread;
    m_spots.min_height = min_height;
    spot_finder_t::scale(m_spots, m_animal, m_rig.shot_fov > 0.0f ? m_rig.shot_fov : lens_t::NO_DATA_FOV);
    m_rig.least_eye_height = finder(picture_judge_t(m_animal, m_around)).eye_height(0.0f);
}

spot_finder_t animal_camera_t::finder(const picture_judge_t &judge) const {
    return spot_finder_t(judge, lens(), get_aim_point(), m_spots);
}

float animal_camera_t::ride_side(float draw) {
    if (draw < 0.5f) return -1.0f;
    if (draw > 0.5f) return 1.0f;
    return 0.0f;
}

bool animal_camera_t::new_shot(bool flash, cut_decision_t::reason_t reason) {
    base_ctrl_u *ctrl = get_current_ctrl();
    return begin_shot(ctrl ? ctrl->get_random().rand_u(SHOT_KINDS) : SHOT_TRACKING, flash, reason);
}

cut_from_t animal_camera_t::left_picture() const {
    const lens_t l = lens();
    const posed_bounds_t &bounds = m_animal.bounds();
    cut_from_t from;
    from.eye = m_rig.placement.position;
    from.size = spot_finder_t::cut_size(
        picture_extent(m_rig.placement, l.fov, l.aspect, l.near_distance, bounds.corners, bounds.count), is_flying());
    from.heading = yaw_direction(m_animal.heading());
    from.line = m_animal.line();
    const vec3_t &middle = m_animal.middle();
    const float turn = std::cos(spot_finder_t::NEW_LINE_TURN * DEG_TO_RAD);
    const bool turned = dot(from.line, m_line) < turn || dot(from.heading, m_heading) < turn;
    const auto along = [&](float angle, bool ahead) {
        return spot_finder_t::along_line(from.heading, middle, from.eye, angle, ahead);
    };
    from.side = turned || along(spot_finder_t::NEUTRAL_ANGLE, true)
                    ? 0.0f
                    : spot_finder_t::facing(m_rig.placement.rotation, from.heading);
    from.tail = along(spot_finder_t::TAIL_ANGLE, false);
    return from;
}

// The riding shot's offset or the fixed shot's spot; where its best keeps no good
// picture (a running squirrel's way through the tufts, a herd's companions beside it, a
// buzzard sweeping past a fixed eye), the other's best when that beats it: the shot
// goes on as the other kind.
bool animal_camera_t::choose(const spot_finder_t &spots, const std::function<bool(const spot_score_t &)> &takes,
                             choice_t &out) const {
    const bool riding = m_rig.shot_kind == SHOT_RIDING;
    choice_t ride, fixed;
    ride.kind = SHOT_RIDING;
    fixed.kind = riding ? uint32_t(SHOT_TRACKING) : m_rig.shot_kind;
    const auto try_ride = [&] { return spots.pick_ride(ride.ride, ride.score) && takes(ride.score); };
    const auto try_fixed = [&] {
        return spots.pick_spot(fixed.eye, fixed.raise, fixed.lift, fixed.score) && takes(fixed.score);
    };
    const auto good = [](const choice_t &c) {
        return c.score.keeps() && !c.score.crosses && c.score.worth() >= spot_finder_t::ENOUGH_WORTH;
    };
    choice_t &first = riding ? ride : fixed, &other = riding ? fixed : ride;
    const bool has_first = riding ? try_ride() : try_fixed();
    if (has_first && good(first)) {
        out = first;
        return true;
    }
    const bool has_other = riding ? try_fixed() : try_ride();
    if (has_other && (!has_first || spot_finder_t::beats(other.score, 0.0f, first.score, 0.0f))) {
        out = other;
        return true;
    }
    if (!has_first) return false;
    out = first;
    return true;
}

void animal_camera_t::take(const choice_t &choice, spot_moves_t &moves) {
    m_rig.shot_kind = choice.kind;
    if (choice.kind == SHOT_RIDING) {
        m_rig.ride = choice.ride;
        moves.ride_step(0.0f, true);
        return;
    }
    m_rig.shot_position = choice.eye, m_rig.spot_raise = choice.raise, m_rig.lift = choice.lift;
    if (choice.kind == SHOT_ZOOMING) moves.zoom_step(lens(), 0.0f);
    else moves.aim();
}

bool animal_camera_t::begin_shot(uint32_t kind, bool flash, cut_decision_t::reason_t reason) {
    if (!is_following()) return false;
    // A cut within the follow goes to a real change of the picture that keeps the
    // animal, or not at all: the running shot then goes on until a search finds one.
    const bool leaving = flash && m_has_spot;
    const camera_rig_t before = m_rig;
    const cut_from_t left = leaving ? left_picture() : cut_from_t{};
    m_rig.shot_kind = kind < SHOT_KINDS ? kind : SHOT_TRACKING;
    m_animal.measure();
    // A zooming shot leaves the field of view narrowed: every shot starts with the
    // saved one again, or for a small animal with the longer lens.
    m_rig.shot_fov = is_small() ? m_saved_fov * SMALL_LENS_SHARE : m_saved_fov;
    m_rig.zoom_limit = is_small() ? ZOOM_LIMIT * SMALL_LENS_SHARE : ZOOM_LIMIT;
    if (game_data_t *data = get_game_data()) data->fov = m_rig.shot_fov;
    m_rig.zoom_fov = m_rig.shot_fov;
    scale_spots();
    // The rise over the blades and the pan aside are the old spot's: a new one is
    // probed without them.
    m_rig.sight_lift = 0.0f;
    m_rig.aim_shift = 0.0f;
    const picture_judge_t judge(m_animal, m_around);
    spot_moves_t moves(m_rig, judge, get_aim_point());
    spot_finder_t spots = finder(judge);
    if (leaving) spots.leave(left, cut_decision_t::lost(reason));
    const auto takes = [&](const spot_score_t &s) {
        return !leaving || cut_decision_t::worth_the_cut(reason, s, nullptr);
    };
    choice_t choice;
    bool found = choose(spots, takes, choice);
    if (found) {
        take(choice, moves);
    } else if (!leaving) {
        // With no ground around the animal (open water, beyond the map's edge) the
        // camera keeps the spot it had, or stands over the animal for its first shot.
        if (!m_has_spot) m_rig.shot_position = m_animal.position() + vec3_t{0.0f, spots.eye_height(0.0f), 0.0f};
        if (m_rig.shot_kind == SHOT_ZOOMING) moves.zoom_step(lens(), 0.0f);
        else if (m_rig.shot_kind == SHOT_RIDING) moves.ride_step(0.0f, true);
        else moves.aim();
        found = true;
    }
    if (!found) {
        const float least = m_rig.least_eye_height;
        m_rig = before;
        m_rig.least_eye_height = least;
        if (game_data_t *data = get_game_data()) data->fov = m_rig.aim_fov();
        m_cuts.search_failed(cut_decision_t::LOST);
        return false;
    }
    m_has_spot = true;
    m_shot_time = 0.0f;
    m_hidden_time = 0.0f;
    m_cuts.begin_shot();
    m_shot_length = between(shot_min_time, shot_max_time, sys_rand());
    ++m_shot_count;
    cut(flash);
    return true;
}

void animal_camera_t::cut(bool flash) {
    if (flash) flash_cut();
    m_cuts.cut();
    m_line = m_animal.line();
    m_heading = yaw_direction(m_animal.heading());
    m_rig.sight_lift = 0.0f;
    m_rig.side_shift = {};
    m_rig.aside_way = {};
    const picture_judge_t judge(m_animal, m_around);
    const spot_moves_t moves(m_rig, judge, get_aim_point());
    m_rig.placement = placement_t(m_rig.shot_position, moves.fit_look(m_rig.shot_position, m_rig.shot_rotation, lens()));
    ++m_cut_count;
    environment_u *environment = get_current_environment();
    sun_u *sun = environment ? environment->get_sun() : nullptr;
    // The sun's direction is the yaw -azimuth (sun_u::recompute): the camera's bearing
    // is its yaw turned the other way.
    if (sun) sun->set_azimuth(SUN_OFFSET - m_rig.placement.rotation.get_ypr().yaw);
    refresh_frustum();
}

void animal_camera_t::flash_cut() {
    if (base_ctrl_u *ctrl = get_current_ctrl()) ctrl->flash_color(CUT_FLASH_COLOUR, -1.0f, CUT_FLASH_FADE_OUT);
}

vec3_t animal_camera_t::get_aim_point() const { return m_animal.middle(); }

vec3_t head_animal_camera_t::get_aim_point() const { return subject_head(); }

bool animal_camera_t::reframe(cut_decision_t::reason_t reason, const spot_score_t *running) {
    if (!m_cuts.may_search(reason == cut_decision_t::TRADE)) return false;
    const camera_rig_t before = m_rig;
    const cut_from_t left = left_picture();
    scale_spots();
    m_rig.sight_lift = 0.0f;
    m_rig.aim_shift = 0.0f;
    // A zooming shot's new spot opens on the shot's own lens and closes again from
    // there: its distances are those of that lens, and a large animal overflows the
    // narrowed one from most of them.
    const auto set_zoom = [&](float fov) {
        m_rig.zoom_fov = fov;
        if (game_data_t *data = get_game_data()) data->fov = fov;
    };
    if (m_rig.shot_kind == SHOT_ZOOMING) set_zoom(m_rig.shot_fov);
    const picture_judge_t judge(m_animal, m_around);
    spot_moves_t moves(m_rig, judge, get_aim_point());
    spot_finder_t spots = finder(judge);
    spots.leave(left, cut_decision_t::lost(reason));
    const auto worth = [&](const spot_score_t &s) { return cut_decision_t::worth_the_cut(reason, s, running); };
    choice_t choice;
    const bool found = choose(spots, worth, choice);
    if (found) take(choice, moves);
    if (!found) {
        // The scales stay the animal's as it stands now.
        const float least = m_rig.least_eye_height;
        m_rig = before;
        m_rig.least_eye_height = least;
        if (m_rig.shot_kind == SHOT_ZOOMING) set_zoom(before.zoom_fov);
        m_cuts.search_failed(reason);
        return false;
    }
    cut(true);
    return true;
}

void animal_camera_t::update(float dt) {
    // A target out of the scene's target list may be gone already: the list is asked
    // by its address alone. A land animal at its trail's end waits there and is filmed
    // on; a flying one cannot wait in the air, and the round lets it go only unseen: it
    // is let go once the cut before is CUT_GAP old.
    if (animal_target_u *target = m_animal.get_target()) {
        base_ctrl_u *ctrl = get_current_ctrl();
        if (!ctrl || !ctrl->get_targets().contains(static_cast<hit_receiver_t *>(target)) ||
            (is_flying() && target->reached_trail_end() && m_cuts.age() + dt >= CUT_GAP))
            let_go();
    }
    if (!is_following()) return;
    const vec3_t eye_before = m_rig.placement.position, middle_before = m_animal.middle();
    const quat_t look_before = m_rig.placement.rotation;
    m_cuts.advance(dt);
    m_animal.observe(dt);
    refresh_neighbours();
    const picture_judge_t judge(m_animal, m_around);
    spot_moves_t moves(m_rig, judge, get_aim_point());
    const vec3_t spot = m_rig.shot_position;
    switch (m_rig.shot_kind) {
    case SHOT_TRACKING: moves.aim(); break;
    case SHOT_ZOOMING: moves.zoom_step(lens(), dt); break;
    default:
        moves.orbit_to_level(dt);
        moves.ride_step(dt, false);
        break;
    }
    moves.rise_from_grass(dt);
    // The camera rides along with a spot that moves with the animal and moves toward
    // the spot slowly, but looks at the animal from where it is: trailing a riding spot,
    // or aimed from a spot it has not reached yet, a walking animal would come too near
    // or leave the frame.
    placement_t &placement = m_rig.placement;
    placement.position += m_rig.shot_position - spot;
    placement.position = lerp(placement.position, m_rig.shot_position, std::min(dt * spot_moves_t::MOVE_RATE, 1.0f));
    const lens_t l = lens();
    if (m_rig.shot_kind != SHOT_RIDING) moves.keep_up(l, dt);
    // The body as the frame shows it (the animal moves on after the camera in the same
    // frame) and a little ahead (SIGHT_AHEAD), from where the eye will be then: nothing
    // of the map, no blade and no other animal before it; the eye rises over blades on
    // the way.
    spot_moves_t::body_view_t views[2];
    const float step = m_animal.step();
    const float times[2] = {step, std::max(step, picture_judge_t::SIGHT_AHEAD)};
    for (int i = 0; i < 2; ++i) {
        const vec3_t ahead = m_animal.way_shift(times[i]);
        views[i].eye = placement.position + (m_rig.shot_kind == SHOT_RIDING ? ahead : vec3_t{});
        views[i].count = m_animal.body_points(views[i].points, times[i]);
        views[i].t = times[i];
    }
    // The crane and the glide aside past what comes before the body (a flying animal's
    // eye keeps its height over it).
    if (!is_flying()) moves.lift_over_blades(views, 2, dt);
    // The glide aside or back from a companion that crowds the picture.
    moves.clear_crowd(views, 2, lens(), dt);
    // An animal near the lens, or one that comes there LENS_AHEAD on, is glided away
    // from no faster than the view follows; one in the lens already as fast as a glide
    // may go without reading as a cut, and one that glide cannot leave loses the spot
    // (below).
    float way_out = 0.0f;
    const bool in_lens = judge.in_lens(placement.position, 0.0f, 1.0f) || judge.in_lens(placement.position, step, 1.0f);
    if (in_lens)
        way_out = moves.step_aside(spot_moves_t::STEP_ASIDE_GLIDE, l);
    else if (!judge.lens_clear(placement.position, 0.0f) || !judge.lens_clear(placement.position, step) ||
             !judge.lens_clear(placement.position, picture_judge_t::LENS_AHEAD))
        way_out = moves.step_aside(moves.glide_speed() * dt, l);
    moves.glide_from(eye_before, middle_before, l, m_cuts.age());
    // The pan, from where the eye has moved: turned aside past a companion across the
    // frame's edge, eased after the animal, turned as far as the frame needs, no faster
    // than the eye follows. An animal the held turn would lose from the picture is lost
    // from the spot (a cut may come); where none may yet, the view swings after it
    // rather than lose it.
    moves.frame_companions(l, dt);
    const float fov = m_rig.aim_fov();
    moves.turn_toward(aimed_look(placement.position, get_aim_point(), fov, m_rig.aim_shift), dt, fov);
    placement.rotation = moves.fit_look(placement.position, placement.rotation, l);
    // Lost: from where the eye stood and from where it moved, the view turned after the
    // animal no faster than the eye follows no longer frames it.
    const vec3_t eye_then_before =
        eye_before + (m_rig.shot_kind == SHOT_RIDING ? m_animal.middle() - middle_before : vec3_t{});
    const bool turn_loses = !moves.held_turn_frames(eye_then_before, look_before, l, dt, m_cuts.age()) &&
                            !moves.held_turn_frames(placement.position, look_before, l, dt, m_cuts.age());
    moves.cap_turn(look_before, l, dt, m_cuts.age());
    const vec3_t eye = placement.position;
    const bool seen = judge.sees(eye, m_animal.middle() + m_animal.way_shift(step), true);
    m_hidden_time = seen ? 0.0f : m_hidden_time + dt;
    m_shot_time += dt;

    // The picture as the frame shows it, its faults by rank.
    cut_decision_t::frame_t frame;
    frame.shot_time = m_shot_time;
    frame.shot_length = m_shot_length;
    frame.hidden_time = m_hidden_time;
    const float distance = length(m_animal.position() - m_rig.shot_position);
    frame.too_near = distance < spot_finder_t::NEAR_SHARE * min_distance * m_spots.distance_scale &&
                     m_shot_time >= cut_decision_t::MIN_NEAR_SHOT_TIME;
    const vec3_t eye_then = eye + (m_rig.shot_kind == SHOT_RIDING ? m_animal.way_shift(step) : vec3_t{});
    frame.hidden = judge.hidden_share(eye_then, views[0].points, views[0].count, step) > picture_judge_t::HIDDEN_SHARE;
    frame.lost = turn_loses || ((judge.in_lens(eye, 0.0f, 1.0f) || judge.in_lens(eye, step, 1.0f)) &&
                                way_out > spot_moves_t::STEP_ASIDE_GLIDE);
    frame.level = judge.level_enough(eye, m_animal.middle(), m_animal.position().y);
    // Hidden for a glance: does it only pass behind something the spot sees past soon?
    if (const float left = m_cuts.passing_left(frame.hidden); left > 0.0f)
        frame.seen_again = finder(judge).seen_again(eye, m_rig.shot_kind == SHOT_RIDING, step, left);
    // The running spot's coming seconds, as the animals' ways foretell them.
    spot_score_t running;
    const bool looked = m_cuts.look_again(frame);
    if (looked) running = finder(judge).score(eye, m_rig.shot_kind == SHOT_RIDING, false);
    const cut_decision_t::answer_t answer = m_cuts.decide(frame, looked ? &running : nullptr);
    if (answer.verdict == cut_decision_t::NEW_SHOT && m_cuts.may_search() && new_shot(true, answer.reason)) return;
    if (answer.verdict == cut_decision_t::REFRAME && reframe(answer.reason, looked ? &running : nullptr)) return;
    refresh_frustum();
}

void animal_camera_t::refresh_neighbours() {
    m_around.refresh(is_following() ? m_animal.who() : nullptr, is_following() ? m_animal.position() : vec3_t{},
                     m_rig.placement.position, picture_judge_t::NEIGHBOUR_RANGE, m_animal.step(),
                     filmed_animal_t::REFERENCE_HEIGHT);
}

float animal_camera_t::frame_aspect() { return reference_scene_aspect(); }

void animal_camera_t::refresh_frustum() {
    if (const game_data_t *data = get_game_data()) data->apply_view(m_frustum);
    m_frustum.update(m_rig.placement.position, m_rig.placement.rotation);
}

}  // namespace quarn
