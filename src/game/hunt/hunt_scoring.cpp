// The hunt's shot outcomes, danger warnings, voice cues, bonuses and gifts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/game_data.h"
#include "game/hunt/hunt_bonus.h"
#include "game/hunt/hunt_ctrl.h"
#include "game/hunt/hunt_hud.h"
#include "game/hunt/hunter.h"
#include "game/hunt/vital_part.h"
#include "game/round/round_logic.h"
#include "game/scene/target.h"
#include "game/session/score.h"
#include "game/voiceover/voiceover.h"
#include "kernel/sound/sound_unit.h"
#include "qrncore/geometry/frustum.h"
#include "qrncore/system/messages.h"
#include "qrncore/units/unit_system.h"

namespace quarn {

namespace {

// Compared with the cosine of the angle between view direction and animal, so the spoken cue says
// "ahead" within about 45 degrees to either side.
constexpr float FRONT_CONE = 0.7f;
// The danger level at DANGER_SOUND_RANGE and beyond; nearer animals raise it towards 1.
constexpr float DANGER_FLOOR = 0.4f;

}  // namespace

// ---- shots ----
// Each shot's outcome is logged ("[game] Shot: ..."): a player's log tells the round's
// shots, and a scripted run waits for the kill it aimed at (docs/formats/input-script.md).

void hunt_ctrl_u::on_bad_shot(const shot_record_t *, unit_t *) {
    message("[game] Shot: a bad shot");
    // Counts as a hit but not as a kill, so the kill limit comes no nearer.
    if (score_u *score = get_round_score()) ++score->hits;
    play_cue("vo.bad_shot");
    // after_shot runs next and reads this flag; without it the same shot would also be logged and
    // voiced as a miss.
    m_shot_hit = true;
    m_kill_chain = 0;
}

// An animal hit without a kill: like a bad shot it breaks the kill chain, and differs just in its
// log line and cue.
void hunt_ctrl_u::on_hit(const shot_record_t *, unit_t *) {
    message("[game] Shot: a hit");
    if (score_u *score = get_round_score()) ++score->hits;
    play_cue("vo.hit");
    m_shot_hit = true;
    m_kill_chain = 0;
}

void hunt_ctrl_u::on_illegal_shot(const shot_record_t *) {
    const uint32_t base = is_expert() ? ILLEGAL_PENALTY_EXPERT : ILLEGAL_PENALTY;
    if (hunt_hud_t *hud = get_hud()) hud->show_penalty(base);
    score_u *score = get_round_score();
    // The product is taken in 64 bits so it cannot wrap, then limited to what the round score
    // holds, which keeps the unsigned subtraction below from going under zero. Expert with
    // multiplier 3 and a score of 120: the penalty is 300, 120 is taken and the score ends at 0.
    // The HUD was given the plain 100.
    const uint64_t penalty = uint64_t(base) * m_multiplier;
    const uint32_t taken = score ? uint32_t(std::min<uint64_t>(penalty, score->score)) : 0;
    message("[game] Shot: a protected animal killed, %u points taken", taken);
    m_stats.penalty_points = score_add_capped(m_stats.penalty_points, taken);
    ++m_stats.protected_kills;
    if (score) {
        score->score -= taken;
        ++score->hits;
        // valid_kills is left alone, so a protected animal does not count towards the kill limit.
        ++score->kills;
    }
    play_cue("vo.illegal_shot");
    m_shot_hit = true;
    m_kill_chain = 0;
}

// Points for the animal and bonus for the shot are kept apart to the end, because the statistics
// list them separately. A null target is worth 0 points but still earns shot bonuses and counts as
// a trophy kill.
void hunt_ctrl_u::on_kill(target_u *target, vital_part_t *vital, bool skill_shot, float distance) {
    const bool expert = is_expert();
    const uint32_t shot_bonus = expert ? SHOT_BONUS_EXPERT : SHOT_BONUS;
    const uint32_t target_points = target ? target->get_points() : 0;
    const uint32_t points = expert ? score_add_capped(target_points, target_points) : target_points;
    uint32_t bonus = 0;
    uint32_t flags = 0;
    const bool dangerous = target && target->is_dangerous();

    // Danger is tested first, so an animal that is both dangerous and ambient is counted once, as
    // dangerous.
    if (dangerous) {
        ++m_stats.dangerous_kills;
    } else if (target && target->is_ambient()) {
        ++m_stats.ambient_kills;
    } else {
        ++m_stats.trophy_kills;
    }

    // The three shot bonuses add up. An expert's vital skill shot from 120 away earns 20 + 20 + 20
    // = 60, with flags 2 | 1 | 4 = 7. Plain assignment is enough here because both values are
    // still 0.
    if (distance >= LONG_SHOT_DISTANCE) {
        flags = hunt_hud_t::SCORE_LONG_SHOT;
        bonus = shot_bonus;
        ++m_stats.sniper_shots;
    }

    game_data_t *data = get_game_data();
    if (vital) {
        bonus += shot_bonus;
        flags |= hunt_hud_t::SCORE_VITAL;
        ++m_stats.vital_hits;
        score_u *running = data ? data->get_running_score() : nullptr;
        if (!is_party() && running) {
            // Read before the reward is added: comparing the level on both sides of the addition
            // shows the "fever enabled" hint on the kill that crosses the threshold, not again on
            // later kills above it.
            const bool below = data->get_fever_level() < FEVER_THRESHOLD;
            running->fever_points = score_add_capped(running->fever_points, vital->get_fever_reward());
            hunt_hud_t *hud = get_hud();
            if (hud) hud->pulse_fever();
            if (below && data->get_fever_level() >= FEVER_THRESHOLD && hud) hud->show_fever_enabled();
        }
        voiceover_table_u *table = vital->get_voice_table();
        if (table && table->is_alive()) play_voiceover(table, true);
    }

    if (skill_shot) {
        bonus += shot_bonus;
        ++m_stats.skill_shots;
        flags |= hunt_hud_t::SCORE_SKILL_SHOT;
        play_cue("vo.skillshot");
    }

    if (dangerous && distance < RELIEF_DISTANCE) play_cue("vo.relief");
    // Cues of one kill compete for a single waiting slot: a later one replaces an earlier one of
    // equal or lower priority, so the order of these calls matters.
    play_cue(target && target->has_trophy() ? "vo.trophy_buck" : "vo.good_shot");

    // The shot's score as the HUD shows it (before the round's multiplier).
    message("[game] Shot: a kill, %u points", score_add_capped(points, bonus));
    if (hunt_hud_t *hud = get_hud()) hud->show_shot_score(points + bonus, flags);

    // Multiplier 2, 40 points and 20 bonus: 80 go to trophy_points, 40 to shot_points and 120 to
    // the round score, while the HUD showed 60.
    m_stats.trophy_points = score_add_capped(m_stats.trophy_points, uint64_t(m_multiplier) * points);
    m_stats.shot_points = score_add_capped(m_stats.shot_points, uint64_t(m_multiplier) * bonus);

    score_u *score = get_round_score();
    if (score) {
        // The record to beat is the best entry of the table; without one there is none.
        const score_table_u *table = get_high_score_table();
        const score_u *best_entry = table && table->get_count() > 0 ? table->get_entry(0) : nullptr;
        const score_u *running = data ? data->get_running_score() : nullptr;
        // The record is measured against the running score plus this round's. With a record of
        // 1000 and 900 running, a round score going from 80 to 120 moves the total from 980 to
        // 1020 and plays the cue. Matching the record is enough, and a total already there stays
        // silent.
        const uint64_t before = uint64_t(score->score) + (running ? running->score : 0);
        score->score = score_add_capped(score->score, uint64_t(m_multiplier) * (uint64_t(points) + bonus));
        const uint64_t after = uint64_t(score->score) + (running ? running->score : 0);
        if (best_entry && before < best_entry->score && after >= best_entry->score) play_cue("vo.new_record");

        ++score->valid_kills;
        ++score->hits;
        ++score->kills;

        // Tested for equality, not "at least": valid_kills rises by one per kill, so further kills
        // during the closing countdown neither pay the time bonus again nor restart the countdown.
        if (!is_party() && score->valid_kills == get_kill_limit()) {
            const uint32_t per_second = expert ? TIME_BONUS_PER_SECOND_EXPERT : TIME_BONUS_PER_SECOND;
            // Whole seconds count, and a clock below zero counts as zero: 42.7 s left pay 42 × 2 =
            // 84, or 42 × 5 = 210 for an expert. The multiplier is not applied.
            const float seconds = std::floor(std::fmax(m_time_left, 0.0f));
            // The range is checked before the conversion, since turning a float too large for
            // uint32_t into one is undefined. The clock can be that large: it starts at FAR_AWAY.
            const uint32_t time_bonus =
                seconds >= float(UINT32_MAX / per_second) ? UINT32_MAX : uint32_t(seconds) * per_second;
            m_stats.time_bonus = time_bonus;
            score->score = score_add_capped(score->score, time_bonus);
            round_end(STATE_WON);
        }
    }

    m_shot_hit = true;
    // The fifth kill in a row plays the cue and starts a new chain. A miss, a plain hit, a bad
    // shot or an illegal shot in between sets the count back to 0.
    if (++m_kill_chain >= KILL_CHAIN_LENGTH) {
        m_kill_chain = 0;
        play_cue("vo.kill.chain");
    }
}

// Closes the shot the handlers above reported, so it has to come after them: it reads m_shot_hit
// and clears it for the next shot.
void hunt_ctrl_u::after_shot() {
    if (score_u *score = get_round_score()) ++score->shots;
    // The shot silences the ambience at once; the gain drops even when no loop exists to be turned
    // down.
    m_ambient_gain = 0.0f;
    if (m_ambient_loop) {
        auto *loop = static_cast<sound_u *>(m_ambient_loop.get());
        loop->attributes.volume = 0.0f;
        loop->set_flag(sound_u::CHANGED, true);
    }
    if (!m_shot_hit) {
        message("[game] Shot: missed");
        play_cue("vo.missed");
        m_kill_chain = 0;
    }
    m_shot_hit = false;
}

// ---- danger ----

void hunt_ctrl_u::warn_danger(float x, float y, float z, bool attacking) {
    if (m_intro_view || m_state == STATE_FINISHED || !m_player) return;
    const vec3_t position{x, y, z};
    const vec3_t eye = m_player->get_position();
    const float d = length(position - eye);
    // The stored position starts at -FAR_AWAY, so the first report is nearer than it and passes.
    // Both distances are taken from where the hunter stands now.
    const float d_prev = length(m_danger_position - eye);
    // Only the nearest report of a tick counts.
    if (d_prev < d) return;
    m_danger_position = position;

    const quat_t rotation = m_player->get_rotation();
    const vec3_t right = rotation.rotate(vec3_t{1.0f, 0.0f, 0.0f});
    // The sign of the projection on the hunter's right axis gives the side; an animal exactly in
    // line with the view counts as left.
    const bool right_side = dot(position - eye, right) > 0.0f;
    // The cue needs a step across the limit, such as from 45 to 38, so an animal staying inside
    // does not repeat it. The cooldown keeps one that moves in and out from calling again within 5
    // s.
    if (m_danger_cooldown <= 0.0f && d_prev > DANGER_CUE_DISTANCE && d < DANGER_CUE_DISTANCE) {
        vec3_t towards = position - eye;
        normalize(towards);
        const vec3_t forward = rotation.rotate(vec3_t{0.0f, 0.0f, -1.0f});
        const char *cue = dot(forward, towards) > FRONT_CONE ? "vo.danger"
                          : right_side                        ? "vo.danger.right"
                                                              : "vo.danger.left";
        // Not delayed, unlike play_cue: a warning should not wait the usual half second.
        play_voiceover_named(cue, false);
        m_danger_cooldown = DANGER_COOLDOWN;
    }

    if (hunt_hud_t *hud = get_hud()) {
        const frustum_t *frustum = m_player->get_frustum();
        // The marker goes by what is on screen, not by FRONT_CONE, so marker and voice may differ.
        // Without a frustum a side is shown.
        if (frustum && frustum->contains(position)) {
            hud->show_danger(hunt_hud_t::DANGER_AHEAD);
        } else {
            hud->show_danger(right_side ? hunt_hud_t::DANGER_RIGHT : hunt_hud_t::DANGER_LEFT);
        }
    }

    if (d < DANGER_SOUND_RANGE) {
        // A straight blend from 1 at the hunter to DANGER_FLOOR at the edge of the range: distance
        // 30 gives 0.5 + 0.4 × 0.5 = 0.7. It meets the constant of the other branch at 60 without
        // a jump.
        const float share = d / DANGER_SOUND_RANGE;
        m_danger_level = (1.0f - share) + DANGER_FLOOR * share;
    } else {
        m_danger_level = DANGER_FLOOR;
    }

    if (attacking && d < FATAL_ATTACK_DISTANCE) kill_hunter();
}

void hunt_ctrl_u::kill_hunter() {
    // The death sequence runs once; the hunter ends the round when it is over.
    if (m_player && m_player->get_state() == hunter_t::STATE_NORMAL) m_player->start_death();
}

bool hunt_ctrl_u::try_fever() {
    game_data_t *data = get_game_data();
    if (!data || data->get_fever_level() < FEVER_THRESHOLD) return false;
    // The points stay when the bonus is refused (a blocking bonus runs).
    if (!give_bonus("fever")) return false;
    data->clear_fever();
    return true;
}

// ---- bonuses and gifts ----

namespace {

// A new unit of the concrete class "<name><suffix>", or null (abstract classes, which
// cannot be made, and unknown names alike).
unit_base_t *make_by_name(const char *name, const char *suffix) {
    unit_system_t *system = unit_system_t::get_default();
    if (!system || !name) return nullptr;
    mstring_dyn_t type_name;
    // "fever" with "_bonus" becomes "fever_bonus", the class name give_bonus compares with below.
    type_name.printf("%s%s", name, suffix);
    const unit_descriptor_t *type = system->find_unit_type(type_name);
    if (!type || !type->create) return nullptr;
    return system->create_unit(*type);
}

}  // namespace

bool hunt_ctrl_u::give_bonus(const char *name) {
    owner_ptr_t<unit_base_t> made(make_by_name(name, "_bonus"));
    hunt_bonus_u *bonus = unit_cast<hunt_bonus_u>(made.get());
    // Refusal is settled before anything changes, so a blocked bonus leaves the running ones and
    // the kind masks as they were.
    if (!bonus || !bonus->is_alive() || (bonus->get_kind_bits() & m_blocked_kinds) != 0) {
        // The owner destroys what was made.
        return false;
    }
    // Running bonuses that share a kind end first, so their removal cannot disturb the bits raised
    // next. The new one is not in m_bonuses yet and cannot be ended by this call.
    end_bonuses_of_kind(bonus->get_kind_bits());
    m_active_kinds |= bonus->get_kind_bits();
    m_blocked_kinds |= bonus->get_blocked_bits();
    bonus->apply();
    if (strcmp(bonus->get_descriptor()->class_name->c_str(), "fever_bonus") == 0) m_fever_bonus = bonus;
    m_bonuses.append(std::move(made));
    return true;
}

void hunt_ctrl_u::end_bonuses_of_kind(uint32_t mask) {
    // Ending a bonus may lead back here while the loop below walks m_bonuses. Erasing then would
    // upset its index, so the request is noted and the outer call carries it out.
    if (m_ending_bonuses) {
        m_deferred_end_kinds |= mask;
        return;
    }
    m_ending_bonuses = true;
    while (mask != 0) {
        for (uint32_t i = 0; i < m_bonuses.get_count();) {
            hunt_bonus_u *bonus = get_bonus(i);
            if ((bonus->get_kind_bits() & mask) == 0) {
                ++i;
                continue;
            }
            // Erases entry i, so the next bonus moves into its place and i must not advance.
            finish_bonus(i);
        }
        // Kinds asked for during the pass get a pass of their own, until none is left.
        mask = m_deferred_end_kinds;
        m_deferred_end_kinds = 0;
    }
    m_ending_bonuses = false;
}

bool hunt_ctrl_u::give_gift(uint32_t, const char *sender_name, const char *gift_name) {
    if (get_gift()) return false;
    owner_ptr_t<unit_base_t> made(make_by_name(gift_name, "_gift"));
    party_gift_u *gift = unit_cast<party_gift_u>(made.get());
    if (!gift || !gift->is_alive()) return false;
    // Stored before apply, so get_gift already finds it, and a second gift is refused, while this
    // one takes effect.
    m_gift = std::move(made);
    gift->apply();
    if (hunt_hud_t *hud = get_hud()) hud->show_gift_received(gift_name, sender_name);
    return true;
}

// ---- voice ----

void hunt_ctrl_u::play_voiceover(voiceover_table_u *table, bool delayed) {
    if (!table || (m_player && m_player->get_state() != hunter_t::STATE_NORMAL)) return;
    owner_ptr_t<voiceover_u> line(table->pick(get_random()));
    if (!line) return;
    const int32_t priority = int32_t(table->priority);
    // The caption is shown before the priority test, so a line that loses its place in the voice
    // slot can still be read.
    if (hunt_hud_t *hud = get_hud()) hud->show_message(line->text.c_str(), priority);
    // With priority 5 waiting, a new 3 is dropped, while a new 5 replaces the line and restarts
    // the countdown.
    if (m_pending_voice && m_pending_priority > priority) return;
    m_pending_voice = std::move(line);
    m_pending_priority = priority;
    m_voice_countdown = delayed ? m_voice_delay : 0.0f;
}

void hunt_ctrl_u::play_voiceover_named(const char *name, bool delayed) {
    // Looked up by name at each call, so a cue whose table is not loaded is simply silent.
    voiceover_table_u *table = name ? unit_cast<voiceover_table_u>(unit_system_t::find_unit(name)) : nullptr;
    if (table && table->is_alive()) play_voiceover(table, delayed);
}

}  // namespace quarn
