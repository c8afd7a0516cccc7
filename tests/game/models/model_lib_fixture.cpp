/*
 * Builds small models in memory, writes them as files into the test's folder and obtains them
 * through the model library with the graphics front-end running. The builders return plain zmgen
 * structures, write_model turns these into files under "/t", and desc and anim load them by path
 * and record each unit for release. SetUp starts the graphics before it registers the model
 * classes and makes the packets. TearDown releases the units, frees what is then unreferenced and
 * checks the lock balance before the callbacks go. The lock counters are static because the
 * callbacks carry no object.
 */
#include "model_lib_fixture.h"

#include "kernel/gfx/gfx.h"
#include "kernel/memory/m_server.h"
#include "qrncore/units/unit_system.h"
#include "zm_shapes.h"
#include "zm_writer.h"

namespace quarn::test {

namespace {

// The translation is relative to the parent: the rig's tip at (0, 0, -1) under a root at (0, 1, 0)
// ends up at (0, 1, -1) in model space. A root passes 255 as its parent, which no bone index can
// equal because a geometry holds at most 255 bones.
zmgen::zm_bone_t bone(const char *name, uint8_t parent, const vec3_t &at) {
    zmgen::zm_bone_t b;
    b.name = name;
    b.parent = parent;
    b.translation = at;
    return b;
}

// A triangle of three vertices, each with its influence list.
zmgen::zm_piece_t triangle(uint32_t material, const vec3_t (&corners)[3],
                           const std::vector<std::vector<zmgen::zm_influence_t>> &skin) {
    zmgen::zm_piece_t p;
    p.material = material;
    // Both optional streams are switched on for every triangle, since a geometry is refused when
    // its pieces disagree on having them.
    p.tangents = p.further = true;
    for (int i = 0; i < 3; ++i) {
        zmgen::zm_vertex_t v;
        v.position = corners[i];
        v.normal = {0, 0, 1};
        v.uv = {corners[i].x, corners[i].y};
        v.tangent = {1, 0, 0, i == 2 ? -1.0f : 1.0f};
        // The skin argument must hold one list for each of the three corners; it is indexed
        // without a check.
        v.influences = skin[size_t(i)];
        p.vertices.push_back(v);
        p.indices.push_back(uint16_t(i));
    }
    return p;
}

}  // namespace

zmgen::zm_model_t rig_model() {
    zmgen::zm_model_t m;
    zmgen::zm_geometry_t &g = m.geometry;
    g.bones = {bone("root", 255, {0, 1, 0}), bone("tip", 0, {0, 0, -1})};
    const vec3_t a[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The three triangles differ in z alone (0, 1 and 2), so the whole rig spans (0, 0, 0) to (1,
    // 1, 2).
    const vec3_t b[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    const vec3_t c[3] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
    g.pieces.push_back(triangle(0, a, {{{0, 255}}, {{0, 128}, {1, 127}}, {{1, 255}}}));
    g.pieces.push_back(triangle(0, b, {{{1, 255}}, {{1, 255}}, {{0, 255}}}));
    g.pieces.push_back(triangle(1, c, {{{1, 255}}, {{1, 255}}, {{1, 255}}}));
    g.parts = {{"body", 0, 2}, {"head", 2, 1}};
    zmgen::zm_descriptor_t &d = m.descriptor;
    d.material_count = 2;
    d.looks = {{"default", {"skin.mat", "/t/mat/eye.mat"}}, {"winter", {"winter.mat", "/t/mat/eye.mat"}}};
    d.variants = {"default", "hidden"};
    // There is one entry for each part, in part order: the body has no keys, and the head has one
    // value for each variant, 1 for "default" and 0 for "hidden".
    d.parts = {{}, {{"visible", 0, {1, 0}, ""}}};
    return m;
}

zmgen::zm_model_t rock_model() {
    zmgen::zm_model_t m;
    zmgen::zm_piece_t piece;
    zmgen::zm_add_quad(piece, zmgen::zm_shape_t{}, {1, 1});
    m.geometry.pieces.push_back(piece);
    m.geometry.parts = {{"rock", 0, 1}};
    m.descriptor.material_count = 1;
    m.descriptor.looks = {{"default", {"rock.mat"}}};
    m.descriptor.variants = {"default"};
    m.descriptor.parts = {{}};
    return m;
}

// The frame count must be at least 1, because it is the divisor that wraps the loop frame. With
// three looping frames k runs 0, 1, 2, 0 and the tip's z runs -1, -2, -3, -1.
zmgen::zm_animation_t rig_animation(const char *name, uint32_t frames, bool loop) {
    zmgen::zm_animation_t a;
    a.name = name;
    a.tracks = {0, 1};
    for (uint32_t f = 0; f < frames + (loop ? 1 : 0); ++f) {
        const uint32_t k = f % frames;
        zmgen::zm_frame_t frame;
        frame.duration = 0.25f;
        frame.keys.resize(2);
        frame.keys[0].translation = {0, 1, 0};
        frame.keys[1].translation = {0, 0, -1.0f - float(k)};
        a.frames.push_back(frame);
    }
    // The last frame adds no time, as it only closes the interval before it: three looping frames
    // store four and last 0.75 s, three without a loop last 0.5 s.
    a.length = 0.25f * float(a.frames.size() - 1);
    return a;
}

void model_lib_fixture_t::SetUp() {
    shader_fixture_t::SetUp();
    gfx_start();
    // Static counters outlive a test, so each one starts them again from zero.
    locks = unlocks = 0;
    model_lib_set_lock_callbacks([] { ++locks; }, [] { ++unlocks; });
    ASSERT_TRUE(model_register_classes(*get_engine_ubank()));
    packets = std::make_unique<test_packets_t>();
}

void free_unreferenced_models() {
    // Units let go during the test still hold what they used until they are freed.
    unit_system_t::clean_garbage();
    for (int pass = 0; pass < 2; ++pass) {
        for (const unit_descriptor_t *d : {&model_desc_u::unit_descriptor, &model_geom_u::unit_descriptor,
                                           &model_coll_u::unit_descriptor, &model_anim_u::unit_descriptor}) {
            _mm_mem_free_unreferenced(-1, d);
            mm_remove_unreferenced(-1, d);
        }
    }
}

void model_lib_fixture_t::TearDown() {
    // Releasing comes before freeing, because the sweep below takes only resources that nobody
    // references.
    for (resource_unit_u *u : obtained) model_release(u);
    obtained.clear();
    packets.reset();
    free_unreferenced_models();
    // The balance is read after the sweep, which can still give locks back, and while the counting
    // callbacks are installed.
    EXPECT_EQ(bound(), 0) << "every bound model resource gives its lock back";
    model_lib_set_lock_callbacks(nullptr, nullptr);
    gfx_stop();
    shader_fixture_t::TearDown();
}

std::string model_lib_fixture_t::write_model(const zmgen::zm_model_t &model, const std::string &folder,
                                             const std::string &base) {
    // A failed write is recorded here, but the path is returned all the same.
    EXPECT_TRUE(zmgen::zm_write_model(model, dir.file(folder), base));
    return "/t/" + folder + "/" + base + ".zmd";
}

void model_lib_fixture_t::write_material(const std::string &name) {
    put(name, "def material {\n    effect: \"/effect/fw4/fw_dif\"\n}\n");
}

void model_lib_fixture_t::write_fixture_models() {
    write_model(rig_model(), "model/rig", "rig");
    write_model(rock_model(), "model/rock", "rock");
    for (const char *m : {"model/rig/skin.mat", "model/rig/winter.mat", "mat/eye.mat", "model/rock/rock.mat"})
        write_material(m);
}

model_desc_u *model_lib_fixture_t::desc(const std::string &path) {
    model_desc_u *d = model_desc_u_obtain(path.c_str());
    // Each successful obtain is recorded once, even for a path already obtained, so releases match
    // obtains one for one. A failed one returns null and leaves nothing to release.
    if (d) obtained.push_back(d);
    return d;
}

model_anim_u *model_lib_fixture_t::anim(const std::string &path) {
    model_anim_u *a = model_anim_u_obtain(path.c_str());
    if (a) obtained.push_back(a);
    return a;
}

// Drawing an object only queues its pieces; the flush is what puts them into the log. The result
// refers to the context's own log, so finish reading it before rendering again.
const r_draw_log_t &model_lib_fixture_t::render(std::initializer_list<model_hookup_u *> drawn) {
    context.begin_frame();
    for (model_hookup_u *h : drawn) h->draw();
    shaderlib_queue_render_and_flush(&context);
    return context.get_draw_log();
}

}  // namespace quarn::test
