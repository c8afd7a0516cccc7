/*
 * Simulates one generator's particles and builds their camera-facing geometry on the CPU.
 * Attributes are first turned by derive into a colour table, an emission interval and an inverse
 * life, after construction, load or clone. Each frame then runs in order: update ages the list and
 * emits what is due, prepare rewrites the vertex and index arrays from the list, and render points
 * the shared geometry record at those arrays and queues the prototype. The emission timer and the
 * emitter's previous position carry over between updates, so particles are spread evenly in time
 * and along the emitter's path whatever the frame rate.
 */
#include "game/visuals/effects/particle_gen.h"

#include <algorithm>
#include <cmath>

#include "game/visuals/effects/particle_set.h"
#include "game/visuals/models/model_template.h"
#include "kernel/gfx/gfx.h"
#include "outside/qrnshared/r_queue.h"
#include "outside/visbase/camera.h"
#include "qrncore/math/matrix.h"
#include "qrncore/system/messages.h"

namespace quarn {

QRN_UNIT_DEFINE(particle_gen_u, "particle_gen", QRN_ATTR(m_list_order_up, UNIT_ATTR_BOOL, "list_order_up"),
                QRN_ATTR(m_blend_alpha, UNIT_ATTR_BOOL, "blend_alpha"),
                QRN_ATTR(m_relative_space, UNIT_ATTR_BOOL, "relative_space"),
                QRN_ATTR(m_gen_pos, UNIT_ATTR_VEC3, "gen_pos"), QRN_ATTR(m_scale_acc, UNIT_ATTR_FLOAT, "scale_acc"),
                QRN_ATTR(m_rotation_speed, UNIT_ATTR_FLOAT, "rotation_speed"),
                QRN_ATTR(m_alpha_blend_coef, UNIT_ATTR_FLOAT, "alpha_blend_coef"),
                QRN_ATTR(m_base_alpha, UNIT_ATTR_FLOAT, "base_alpha"),
                QRN_ATTR(m_alpha_attack_time, UNIT_ATTR_FLOAT, "alpha_attack_time"),
                QRN_ATTR(m_flow_speed, UNIT_ATTR_VEC3, "flow_speed"),
                QRN_ATTR(m_flow_speed_acc, UNIT_ATTR_VEC3, "flow_speed_acc"),
                QRN_ATTR(m_particle_size, UNIT_ATTR_VEC2, "particle_size"),
                QRN_ATTR(m_particle_size_var, UNIT_ATTR_VEC2, "particle_size_var"),
                QRN_ATTR(m_particle_displacement, UNIT_ATTR_VEC3, "particle_displacement"),
                QRN_ATTR(m_color_multiplier, UNIT_ATTR_UINT32, "color_multiplier"),
                QRN_ATTR(m_key_pos, UNIT_ATTR_INT32_ARRAY, "key_pos"),
                QRN_ATTR(m_key_color, UNIT_ATTR_UINT32_ARRAY, "key_color"),
                QRN_ATTR(m_time_to_live, UNIT_ATTR_FLOAT, "time_to_live"),
                QRN_ATTR(m_particles_max_count, UNIT_ATTR_UINT32, "particles_max_count"),
                QRN_ATTR(m_model, UNIT_ATTR_OWNER, "model"));

namespace {

// The first four keys meet at position 0, so only the last interval has length and it covers the
// whole table.
constexpr int32_t DEFAULT_KEY_POS[particle_gen_u::KEYS] = {0, 0, 0, 0, 255};
constexpr uint32_t DEFAULT_KEY_COLOR = 0xFFFFFF;

uint32_t alpha_byte(float alpha) {
    // 0.5 gives 127; negative values and NaN give 0, as both comparisons are then false.
    const float a = alpha * 255.0f;
    return a >= 255.0f ? 255u : a > 0.0f ? uint32_t(a) : 0u;
}

// Each byte of a times the same byte of b, over 255.
uint32_t multiply(uint32_t a, uint32_t b) {
    // All four bytes are treated alike, so the alpha is multiplied too and a byte of 0xFF changes
    // nothing: 0x80 times 0x80 gives 16384 / 255 = 64.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) / 255u) << shift;
    return out;
}

}  // namespace

void particle_gen_u::on_construct() {
    // Gives a generator that is never loaded a usable table and interval from the default
    // attributes.
    derive();
    m_vertex_packet = gfx_alloc_packet();
    m_index_packet = gfx_alloc_packet();
    m_proto = gfx_alloc_proto();
    // Both packets are bound to the m_geometry member, whose pointers render fills in later, so
    // the generator must stay at its address.
    if (m_vertex_packet) m_vertex_packet->set_buffer(R_PACKET_PCT, &m_geometry);
    if (m_index_packet) m_index_packet->set_buffer(R_PACKET_INDEX16, &m_geometry);
    if (m_proto) {
        m_proto->set_vpacket(0, m_vertex_packet);
        m_proto->set_ipacket(m_index_packet);
    }
}

particle_gen_u::~particle_gen_u() {
    if (m_proto) gfx_free_proto(m_proto);
    if (m_vertex_packet) m_vertex_packet->release();
    if (m_index_packet) m_index_packet->release();
}

bool particle_gen_u::_call_post_load() {
    if (!unit_t::_call_post_load()) return false;
    // Loading may have changed the keys, life or count, and the values made from them at
    // construction would be stale.
    derive();
    return true;
}

bool particle_gen_u::_clone_finish(unit_base_t *target) {
    // The table, interval and inverse life are not attributes, so the clone has to work them out
    // from its own.
    static_cast<particle_gen_u *>(target)->derive();
    return true;
}

void particle_gen_u::derive() {
    rebuild_colour_table();
    // Passing the attribute through its own setter corrects an unusable value and renews the
    // interval and inverse life.
    set_time_to_live(m_time_to_live);
}

model_template_u *particle_gen_u::get_model() const { return unit_cast<model_template_u>(m_model.get()); }

void particle_gen_u::set_time_to_live(float t) {
    // Written as a negation so that NaN fails the comparison and is replaced too.
    if (!(t > 0.000001f)) t = 0.0001f;
    m_time_to_live = t;
    if (m_particles_max_count < 2) {
        m_interval = 1.0f;
    } else {
        // The first and last of count particles are count - 1 intervals apart: 25 particles over 3
        // seconds give 3 / 24 = 0.125 seconds. The branch above keeps counts of 0 and 1 from
        // wrapping or dividing by zero. The timer at zero makes a particle due at the start of the
        // next step.
        m_interval = t / float(m_particles_max_count - 1);
        m_timer = 0.0f;
    }
    // A life so long that the interval is no step at all.
    if (!(m_interval > 0.0f) || !std::isfinite(m_interval)) m_interval = 1.0f;
    m_inverse_ttl = 1.0f / t;
}

void particle_gen_u::rebuild_colour_table() {
    int32_t pos[KEYS];
    uint32_t col[KEYS];
    if (m_key_pos.get_count() == KEYS && m_key_color.get_count() == KEYS) {
        for (uint32_t i = 0; i < KEYS; ++i) {
            // The clamp keeps 255 - j below within the table.
            pos[i] = std::clamp(m_key_pos[i], 0, 255);
            col[i] = m_key_color[i];
        }
    } else {
        // Lists not given at all take the default keys silently.
        if (!m_key_pos.is_empty() || !m_key_color.is_empty()) {
            mstring_dyn_t name;
            get_name(name);
            warning("[particle] The generator '%s' has %u colour key positions and %u colours, not %u of each: "
                    "the default keys are used",
                    name.c_str(), m_key_pos.get_count(), m_key_color.get_count(), KEYS);
        }
        for (uint32_t i = 0; i < KEYS; ++i) {
            pos[i] = DEFAULT_KEY_POS[i];
            col[i] = DEFAULT_KEY_COLOR;
        }
    }
    // Entries that no interval reaches stay black: rising keys that begin at position 10 leave
    // entries 246 to 255, the first ages, at 0.
    for (uint32_t &c : m_table) c = 0;
    for (uint32_t i = 0; i + 1 < KEYS; ++i) {
        const int32_t p0 = pos[i], p1 = pos[i + 1];
        if (p1 < p0) continue;  // runs backwards: nothing to fill
        // Two keys at one position would divide by zero; with length 1 the single step takes the
        // first key's colour, and a following interval from that position overwrites it with the
        // second's.
        const int32_t length = std::max(1, p1 - p0);
        for (int32_t j = p0; j <= p1; ++j) {
            uint32_t c = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int32_t a = int32_t((col[i] >> shift) & 0xFFu), b = int32_t((col[i + 1] >> shift) & 0xFFu);
                // Signed arithmetic lets a channel fall as well as rise. From 255 to 0 over
                // positions 0 to 100, position 50 gives 255 + (-12750 / 100) = 128.
                c |= uint32_t(a + (b - a) * (j - p0) / length) << shift;
            }
            // Keys count age from birth but the table is read by remaining life, so it is filled
            // in reverse: age position 64 goes to entry 191.
            m_table[255 - j] = c;
        }
    }
}

void particle_gen_u::reset() {
    m_particles.clear();
    // The path must start anew, or the first particles would be strung between the old place and
    // the new. The random sequence is not restarted.
    m_has_previous = false;
    m_timer = 0.0f;
}

void particle_gen_u::set_parameter_packets(r_parameter_array_t *array) {
    if (m_proto) m_proto->parameters = array;
}

placement_t particle_gen_u::emitter_placement() const {
    // In relative space the particles already live in the set's frame, so the emitter adds nothing
    // here; prepare applies the set's matrix when drawing.
    if (!m_set || m_relative_space) return placement_t();
    return m_set->get_node().get_absolute();
}

uint32_t particle_gen_u::colour_of(const particle_t &p) const {
    // With a life of 3 seconds, 1.5 left gives entry 127. A particle that drew a longer life than
    // that stays on entry 255 until its remaining life falls below it; one with a shorter life
    // starts further into the table.
    const float age = p.life * m_inverse_ttl * 255.0f;
    const uint32_t i = age >= 255.0f ? 255u : age > 0.0f ? uint32_t(age) : 0u;
    return (m_table[i] & 0xFFFFFFu) | alpha_byte(p.alpha) << 24;
}

void particle_gen_u::emit_one(const vec3_t &spawn, const quat_t &rotation) {
    particle_t p;
    // Draws are made in a fixed order, so adding or moving one changes every particle that follows
    // from the same seed.
    const float sx = m_random.rand_f(), sy = m_random.rand_f();
    p.size = {m_particle_size.x * (1.0f + (2.0f * sx - 1.0f) * m_particle_size_var.x),
              m_particle_size.y * (1.0f + (2.0f * sy - 1.0f) * m_particle_size_var.y)};
    const float dx = m_random.rand_f(), dy = m_random.rand_f(), dz = m_random.rand_f();
    // Unlike the size's draws, these are not mapped to -1..1, so a particle is shifted from the
    // spawn point towards the displacement and not to both sides.
    p.position = spawn + rotation.rotate({dx * m_particle_displacement.x, dy * m_particle_displacement.y,
                                          dz * m_particle_displacement.z});
    p.life = m_time_to_live * (1.0f + (2.0f * m_random.rand_f() - 1.0f) * 0.2f);
    p.velocity = rotation.rotate(m_flow_speed);
    p.acceleration = rotation.rotate(m_flow_speed_acc) * (0.6f + 0.4f * m_random.rand_f());
    p.attack = m_alpha_attack_time;
    // With an attack time the particle starts invisible and update raises its alpha; without one
    // it starts at full base alpha.
    p.alpha = p.attack > 0.0f ? 0.0f : m_base_alpha;
    p.colour = (m_table[255] & 0xFFFFFFu) | alpha_byte(p.alpha) << 24;
    p.rotation_speed = m_rotation_speed * (1.0f + (2.0f * m_random.rand_f() - 1.0f) * 0.1f);
    p.angle = 0.0f;
    // List order is also the order prepare writes the copies in, so this decides whether new
    // particles come after or before the older ones.
    if (m_list_order_up) m_particles.append(p);
    else m_particles.insert(m_particles.begin(), p);
}

void particle_gen_u::update(float seconds, bool emit, const vec3_t &wind) {
    model_template_u *model = get_model();
    // Negative, NaN and infinite steps are refused before they can reach the timer or the
    // particles.
    if (!model || !model->is_loaded() || !(seconds >= 0.0f) || !std::isfinite(seconds)) return;
    // The coefficient is the share of alpha left after one second. Raising it to the step makes
    // the fade independent of the frame rate: with 0.3, two half-second steps of about 0.548 each
    // also leave 0.3.
    const float fade = m_blend_alpha ? std::pow(m_alpha_blend_coef, seconds) : 1.0f;
    const vec2_t growth{m_scale_acc * seconds, m_scale_acc * seconds};
    for (auto it = m_particles.begin(); it != m_particles.end();) {
        particle_t &p = *it;
        p.life -= seconds;
        if (p.life <= 0.0f) {
            // erase returns the next particle, so the iterator must not be advanced again.
            it = m_particles.erase(it);
            continue;
        }
        p.velocity += p.acceleration * seconds;
        p.position += p.velocity * seconds;
        if (!m_relative_space) p.position += wind * seconds;
        if (p.attack > 0.0f) {
            p.attack -= seconds;
            // The attack counts down: with 0.5 seconds of it and 0.3 left, alpha is 0.4 of the
            // base. Fading begins in the step after it runs out.
            p.alpha = p.attack > 0.0f ? (1.0f - p.attack / m_alpha_attack_time) * m_base_alpha : m_base_alpha;
        } else {
            p.alpha *= fade;
        }
        p.size += growth;
        // Has to follow the changes to life and alpha, which it is made from.
        p.colour = colour_of(p);
        p.angle += seconds * p.rotation_speed;
        ++it;
    }

    // Emission: the particles due in this step, each from where the emitter was when
    // it became due, on the path from the previous position to this one. The path
    // starts anew here after an update without emission (hidden, emission off: the
    // emitter may have been moved meanwhile) and after a jump no emitter travels in a
    // step (placed anew, a long gap): particles spread along it would hang in the air
    // between the two places.
    const placement_t e = emitter_placement();
    if (!m_has_previous || is_jump(e.position - m_previous, seconds)) m_previous = e.position;
    const float start = m_timer;  // time into the step of the first emission
    // The timer holds the time to the next emission. With an interval of 0.125, a timer of 0.0625
    // and a step of 0.25 it falls to -0.1875: two are due, at 0.0625 and 0.1875 into the step, and
    // 0.0625 remains for the next update.
    m_timer -= seconds;
    if (m_timer < 0.0f) {
        const double interval = m_interval;
        double due = std::ceil(-double(m_timer) / interval);
        double timer = double(m_timer) + due * interval;
        // Rounding can leave the timer just below zero; one more interval brings it back into
        // range.
        if (timer < 0.0) {
            due += 1.0;
            timer += interval;
        }
        m_timer = float(std::clamp(timer, 0.0, interval));
        // At most the live count's worth an update, the latest due: the timer skips
        // the older ones.
        const uint32_t cap = m_particles_max_count;
        // Compared as doubles before the cast, since a long step over a tiny interval can make due
        // larger than 32 bits hold. With 40 due and a cap of 25, the oldest 15 are skipped.
        const uint32_t n = due > double(cap) ? cap : uint32_t(due);
        const double skipped = due - double(n);
        for (uint32_t k = 0; k < n; ++k) {
            // The timer has already moved on, so emissions missed while switched off or at the
            // full count are lost and do not burst out later.
            if (!emit || m_particles.get_count() >= m_particles_max_count) continue;
            const double at = double(start) + (skipped + double(k)) * interval;
            const float f = seconds > 0.0f ? float(std::clamp(at / double(seconds), 0.0, 1.0)) : 1.0f;
            // Only the position allows for the moment of emission; the particle starts with its
            // full life at the end of the step.
            emit_one(m_previous + (e.position - m_previous) * f, e.rotation);
        }
    }
    m_previous = e.position;
    m_has_previous = emit;
}

bool particle_gen_u::is_jump(const vec3_t &moved, float seconds) {
    const float reach = JUMP_SPEED * seconds + JUMP_SLACK;
    // The negated comparison makes a NaN distance count as a jump. A step of 0.1 seconds allows 50
    // × 0.1 + 5 = 10 units.
    return !(length_squared(moved) <= reach * reach);
}

void particle_gen_u::prepare() {
    // Cleared before the early returns, so render queues nothing when they are taken instead of
    // repeating the last frame.
    m_positions.clear();
    m_colours.clear();
    m_uvs.clear();
    m_indices.clear();
    model_template_u *model = get_model();
    if (!m_proto || !model || !model->is_loaded() || model->get_piece_count() == 0) return;
    // Every copy is drawn with the first piece's material, whatever the other pieces have. It is
    // taken once, and tried again each frame until there is one.
    if (!m_proto->material) m_proto->set_material(model->get_piece_material(0));
    if (!m_proto->material) return;
    mat4_t to_camera = gfx_camera_matrix();
    if (m_relative_space && m_set) mult_matrix_matrix(&to_camera, m_set->get_node().get_matrix(), to_camera);
    uint32_t model_vertices = 0;
    for (uint32_t piece = 0; piece < model->get_piece_count(); ++piece)
        model_vertices += model->get_piece(piece).vertex_count;
    for (const particle_t &p : m_particles) {
        const uint32_t base = m_positions.get_count();
        // Stops before a copy that would not fit whole, so indices stay within 16 bits: a 4-vertex
        // model gets at most 16383 copies, 65532 vertices. The particles at the end of the list
        // are the ones left out.
        if (base + model_vertices > MAX_VERTICES) break;
        const vec3_t &w = p.position;
        const vec3_t c{to_camera.at(0, 0) * w.x + to_camera.at(0, 1) * w.y + to_camera.at(0, 2) * w.z + to_camera.at(0, 3),
                       to_camera.at(1, 0) * w.x + to_camera.at(1, 1) * w.y + to_camera.at(1, 2) * w.z + to_camera.at(1, 3),
                       to_camera.at(2, 0) * w.x + to_camera.at(2, 1) * w.y + to_camera.at(2, 2) * w.z + to_camera.at(2, 3)};
        const float cs = std::cos(p.angle), sn = std::sin(p.angle);
        const uint32_t colour = multiply(p.colour, m_color_multiplier);
        uint32_t piece_base = base;
        for (uint32_t piece = 0; piece < model->get_piece_count(); ++piece) {
            const model_piece_t &mp = model->get_piece(piece);
            for (uint32_t v = 0; v < mp.vertex_count; ++v) {
                const vec3_t &m = mp.positions[v];
                const float x = m.x * p.size.x, y = m.y * p.size.y;
                // The corner is scaled, turned by the particle's angle and added in camera space,
                // after the centre was transformed, so the copy faces the camera however the set
                // is turned. The model's z is neither scaled nor turned.
                m_positions.append({c.x + x * cs - y * sn, c.y + x * sn + y * cs, c.z + m.z});
                m_colours.append(colour);
                m_uvs.append(mp.texcoords ? mp.texcoords[v] : vec2_t{});
            }
            for (uint32_t i = 0; i < mp.index_count; ++i) m_indices.append(uint16_t(piece_base + mp.indices[i]));
            // Each piece's indices count from its own first vertex, so the base moves on past the
            // piece just written.
            piece_base += mp.vertex_count;
        }
    }
}

void particle_gen_u::render() {
    if (!m_proto || m_positions.is_empty()) return;
    // The pointers are taken anew each frame because the arrays may have moved when prepare made
    // them grow.
    m_geometry.positions = &m_positions[0].x;
    m_geometry.colours = m_colours.get_data();
    m_geometry.texcoords = &m_uvs[0].x;
    m_geometry.indices = m_indices.get_data();
    m_geometry.vertex_count = m_positions.get_count();
    m_geometry.index_count = m_indices.get_count();
    gfx_queue_proto(m_proto);
}

}  // namespace quarn
