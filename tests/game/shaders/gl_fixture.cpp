/*
 * Drives the game's shaders through a real OpenGL device and reads the pixels back so tests can
 * judge colours. The fixture brings up the archive, visbase, gfx and the process in a fixed order,
 * and takes them down again around each test. A test draws small quads, fed either from plain
 * arrays or from a render buffer, and textures painted in locked memory. Each frame is copied into
 * one shared picture, which holds only the latest frame, and the colour helpers compare it within
 * a tolerance. Context, size and view are cached, so they are taken again after each change of
 * mode.
 */
#include "gl_fixture.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <vector>

#include "embedded_archive.h"
#include "game/visuals/shaders/shaderlib.h"
#include "kernel/gfx/gfx.h"
#include "kernel/memory/m_server.h"
#include "kernel/plugins.h"
#include "outside/qrnshared/texobj.h"
#include "outside/qrnshared/ui/zml.h"
#include "outside/visbase/queue_render.h"
#include "outside/visbase/visbase.h"
#include "qrncore/geometry/projection.h"
#include "qrncore/math/ypr.h"
#include "qrncore/qrnutils/hbmp/tga.h"
#include "qrncore/qrnutils/ufs/zip_device.h"
#include "qrncore/system/dl_lib.h"
#include "support/test_paths.h"

namespace quarn::test {

// Lets the failure text of same_picture stream a colour directly.
std::ostream &operator<<(std::ostream &out, const rgb_t &c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

::testing::AssertionResult near_colour(const rgb_t &got, const rgb_t &want, int tolerance) {
    // The bound is inclusive on each channel by itself: with tolerance 2, 100 against 102 passes
    // and 100 against 103 fails, however well the other two channels match.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r
                                         << ", " << want.g << ", " << want.b << ") within " << tolerance;
}

// The geometry is given pointers to this object's own arrays, not copies, so a quad must stay
// where it was built while its proto is in use.
gl_quad_t::gl_quad_t(c_item_t *material, r_parameter_array_t *array, float z, float h) : proto(material, array) {
    // Bottom left, top left, top right, bottom right.
    const float p[12] = {-h, -h, z, -h, h, z, h, h, z, h, -h, z};
    // v runs downwards: the bottom corners have v = 1 and the top ones v = 0, in the same corner
    // order as the positions.
    const float t[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 12; ++i) positions[i] = p[i];
    for (int i = 0; i < 4; ++i) {
        normals[i * 3] = normals[i * 3 + 1] = 0.0f;
        normals[i * 3 + 2] = 1.0f;
        vertex_colours[i] = 0xFFFFFFFFu;
    }
    for (int i = 0; i < 8; ++i) texcoords[i] = t[i];
    r_geometry_t &g = proto.geometry;
    g.positions = positions;
    g.normals = normals;
    g.colours = vertex_colours;
    g.texcoords = texcoords;
    g.indices = indices;
    g.vertex_count = 4;
    g.index_count = 6;
}

// Writes into the array the geometry already points at, so nothing needs wiring again. A quad
// drawn from a render buffer shows the change only once fill_quad has copied it.
void gl_quad_t::colours(uint32_t bl, uint32_t tl, uint32_t tr, uint32_t br) {
    vertex_colours[0] = bl;
    vertex_colours[1] = tl;
    vertex_colours[2] = tr;
    vertex_colours[3] = br;
}

namespace {

// The render buffer's layout: the four streams, then the indices.
constexpr uint32_t AT_POSITIONS = 0, AT_NORMALS = 48, AT_TEXCOORDS = 96, AT_COLOURS = 128, AT_INDICES = 144,
                   BUFFER_BYTES = 156;

// Copies the shape's arrays to the offsets above. These follow from the sizes: 12 floats of
// positions end at 48, 12 of normals at 96, 8 of texcoords at 128, 4 colours at 144 and 6 16-bit
// indices at 156. The count of fills lets a test see how often the contents were asked for.
void fill_quad(r_buffer_t *b, void *memory) {
    auto *q = static_cast<gl_buffer_quad_t *>(b->owner);
    uint8_t *to = static_cast<uint8_t *>(memory);
    memcpy(to + AT_POSITIONS, q->shape.positions, sizeof q->shape.positions);
    memcpy(to + AT_NORMALS, q->shape.normals, sizeof q->shape.normals);
    memcpy(to + AT_TEXCOORDS, q->shape.texcoords, sizeof q->shape.texcoords);
    memcpy(to + AT_COLOURS, q->shape.vertex_colours, sizeof q->shape.vertex_colours);
    memcpy(to + AT_INDICES, q->shape.indices, sizeof q->shape.indices);
    ++q->fills;
}

// Answers where a stream lies as a buffer and a byte offset, with no memory address. The table is
// indexed by stream number, so its order has to match the stream constants. The index stream is
// tested for by name because it has no entry there. For an unknown stream, out is left untouched.
bool locate_quad(const r_stream_source_t *s, uint32_t stream, r_stream_location_t *out) {
    constexpr uint32_t AT[] = {AT_POSITIONS, AT_NORMALS, AT_TEXCOORDS, AT_COLOURS};
    if (stream != R_STREAM_INDEX && stream > R_STREAM_COLOUR) return false;
    out->buffer = static_cast<gl_buffer_quad_t *>(s->owner)->buffer;
    out->offset = stream == R_STREAM_INDEX ? AT_INDICES : AT[stream];
    out->address = nullptr;
    return true;
}

}  // namespace

// The buffer's fill callback and the stream source both keep this object's address, so it must not
// move while either can be used. The counts of 4 and 6 match the shape and have to change along
// with it.
gl_buffer_quad_t::gl_buffer_quad_t(c_item_t *material, r_parameter_array_t *array, float z, float h)
    : shape(material, array, z, h) {
    buffer = gfx_alloc_buffer(4, BUFFER_BYTES);
    gfx_buffer_set_fill(buffer, fill_quad, this);
    source.locate = locate_quad;
    source.vertex_count = [](const r_stream_source_t *) { return 4u; };
    source.index_count = [](const r_stream_source_t *) { return 6u; };
    source.owner = this;
    vertices.set_buffer(R_PACKET_MODEL, &source);
    indices.set_buffer(R_PACKET_MODEL_INDEX16, &source);
    proto.packets[0] = &vertices;
    proto.index_packet = &indices;
    proto.material = material;
    proto.parameters = array;
}

gl_buffer_quad_t::~gl_buffer_quad_t() { gfx_free_buffer(buffer); }

// Builds a pixel block, then a texture object attached to it. Each step that fails returns early
// and leaves the later members unset, which is what the destructor tests for.
gl_texobj_t::gl_texobj_t(const char *name, uint32_t side_) : side(side_) {
    c_item_t *b = mm_obtain_resource(MM_ANONYMOUS_REF, "", &plain_u::unit_descriptor, c_item_t::MLRU_DISALLOWED);
    if (!b) return;
    block = b;
    // The member takes the block before the reference that came with it is dropped; the other way
    // round could free the block in between. The texture below is handled the same way.
    b->release_ref();
    // One header and then 4 bytes a texel: a side of 4 needs 64 bytes after the header. The entry
    // stays locked until the destructor, since texels and the header's pixel pointer both point
    // into it.
    uint8_t *memory = static_cast<uint8_t *>(b->lock_entry(R_PIXEL_BLOCK_HEADER + 4 * side * side));
    if (!memory) return;
    texels = memory + R_PIXEL_BLOCK_HEADER;
    hbmp_t header;
    header.width = uint16_t(side);
    header.height = uint16_t(side);
    header.mip_levels = 1;
    header.type = HBMP_RGBA;
    header.pixels = texels;
    memcpy(memory, &header, sizeof header);
    r_texture_desc_t desc;
    desc.width = desc.height = side;
    desc.flags = R_TEXTURE_LINEAR | R_TEXTURE_REPEAT;
    c_item_t *t = r_texobj_create(name, desc);
    if (!t) return;
    texture = t;
    t->release_ref();
    r_texobj_attach(t, b);
}

// The texture lets go of the block first, and only then is the block unlocked and released, so the
// texture is never left attached to memory that may go away.
gl_texobj_t::~gl_texobj_t() {
    if (texture) r_texobj_attach(texture.get(), nullptr);
    texture.release();
    if (texels) block->unlock();
    block.release();
}

// With changed false the texels are rewritten but neither resource is flagged, so a test can tell
// a renderer that reacts to the flag from one that uploads regardless.
void gl_texobj_t::paint(const rgb_t &c, bool changed) {
    if (!texels) return;
    for (uint32_t i = 0; i < side * side; ++i) {
        uint8_t *t = texels + i * 4;
        t[0] = uint8_t(c.r), t[1] = uint8_t(c.g), t[2] = uint8_t(c.b), t[3] = 255;
    }
    if (!changed) return;
    texture->flags |= c_item_t::CHANGED;
    block->flags |= c_item_t::CHANGED;
}

// Outside the picture, or before enough bytes have been read, the answer is -1 in each channel, a
// value no real byte can give. Here y counts from the top: in a picture 64 high, y = 0 reads
// stored row 63.
rgb_t gl_picture_t::at(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || rgb.size() < size_t(width) * size_t(height) * 3) return {-1, -1, -1};
    // The frame's rows come bottom first.
    const uint8_t *p = rgb.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3;
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult same_picture(const gl_picture_t &before, const gl_picture_t &after, int tolerance) {
    // Only pixels whose 3 by 3 neighbourhood is of one colour are compared, as edges may shift
    // when the size changes. The loops leave out the outermost ring, which lacks a full
    // neighbourhood.
    int compared = 0, differing = 0;
    std::string first;
    for (int32_t y = 1; y + 1 < before.height; ++y)
        for (int32_t x = 1; x + 1 < before.width; ++x) {
            const rgb_t c = before.at(x, y);
            bool inside = true;
            for (int32_t dy = -1; dy <= 1 && inside; ++dy)
                for (int32_t dx = -1; dx <= 1 && inside; ++dx) inside = near_colour(before.at(x + dx, y + dy), c, tolerance);
            if (!inside) continue;
            ++compared;
            // Maps pixel centre to pixel centre, so the two pictures may differ in size: x = 10 in
            // a width of 64 lands on 10.5 * 128 / 64 = 21 in a width of 128.
            const int32_t sx = int32_t((x + 0.5) * after.width / before.width);
            const int32_t sy = int32_t((y + 0.5) * after.height / before.height);
            const rgb_t got = after.at(sx, sy);
            if (near_colour(got, c, tolerance)) continue;
            if (++differing == 1) {
                std::ostringstream out;
                out << "first at " << x << ", " << y << ": " << c << " became " << got << " at " << sx << ", " << sy;
                first = out.str();
            }
        }
    // A picture with no flat region counts as a failure, otherwise a comparison that looked at
    // nothing would pass.
    if (compared == 0) return ::testing::AssertionFailure() << "no region to compare";
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " of " << compared << " pixels differ; " << first;
}

// The archive factory has to be in place before the mount that uses it, and the gl library
// registered before the devices are initialised. A failed assertion returns at once, but
// googletest still runs TearDown, hence the checks on process and builtin there.
void gl_fixture_t::SetUp() {
    shader_fixture_t::SetUp();
    previous_factory = fs_set_archive_factory(zip_device_create);
    builtin = ufs_mount_romfs(fernwold_builtin_archive, uint32_t(fernwold_builtin_archive_size), "", 55);
    ASSERT_NE(builtin, nullptr);
    visbase_init(dl_lib_t::get_main_handle());
    gfx_start();
    ASSERT_NE(dll_register((test_bin_dir() + "/lib/gl").c_str()), nullptr);
    gfx_init_devices();
    gfx_mode_t mode;
    ASSERT_TRUE(mode.parse("gl", "gl", (std::to_string(SIZE) + "x" + std::to_string(SIZE)).c_str(), false));
    process.emplace(0);
    ASSERT_TRUE(process->init_gfx2(mode, true));
    device = process->get_device();
    take_mode();
    live = messages.contains("[gl] OpenGL");
}

// Must run after anything that may replace the context or the size; frame, read_frame and look all
// use the values cached here.
void gl_fixture_t::take_mode() {
    gl_context = process->get_context();
    EXPECT_TRUE(process->get_screen_size(&width, &height));
    r_view_t view;
    view.width = float(width);
    view.height = float(height);
    gfx_view_set(view);
}

// Freezes graphics, restarts the device if a new context is wanted, then thaws into the new mode.
// A mode line that does not parse returns false before anything is touched.
bool gl_fixture_t::switch_mode(const char *mode_line, bool new_context) {
    gfx_mode_t mode;
    if (!mode.parse("gl", "gl", mode_line, false)) return false;
    process->freeze_gfx2();
    if (new_context) {
        gfx_device_shutdown(device);
        if (!gfx_device_init(device)) return false;
    }
    if (!process->thaw_gfx2(mode)) return false;
    take_mode();
    return true;
}

bool gl_fixture_t::leave_and_come_back() {
    // Going inactive must really take graphics down; if they are still up, the test would prove
    // nothing about coming back.
    if (!process->change_application_active(false) || process->is_gfx_up()) return false;
    if (!process->change_application_active(true)) return false;
    take_mode();
    return true;
}

void gl_fixture_t::TearDown() {
    if (process) process->shutdown_gfx2();
    process.reset();
    gfx_shutdown_devices();
    gfx_set_rendering_device(nullptr);
    // The fonts the renderer asked the text layer for (glyph runs) are the kernel's
    // resources: they go before it.
    zml_shutdown();
    // The base teardown runs in the middle, while gfx and visbase are still up, and not last as is
    // usual.
    shader_fixture_t::TearDown();
    gfx_stop();
    visbase_shutdown();
    dll_table_forget();
    if (builtin) ufs_unmount(builtin);
    // Global state goes back to what it was, the factory after the unmount and the view to its
    // default, so the next test inherits neither.
    fs_set_archive_factory(previous_factory);
    gfx_view_set(r_view_t());
}

// Renders what is queued, then lets late draw on top within the same frame. The pixels are read
// before the swap, because OpenGL leaves the back buffer's contents undefined after it.
void gl_fixture_t::frame(uint32_t clear, const std::function<void()> &late) {
    gfx_begin_frame(device);
    gfx_clear(gl_context, gfx_view_get(), clear);
    shaderlib_queue_render_and_flush(gl_context);
    if (late) late();
    gfx_end_frame(device);
    read_frame();
    gfx_swapbuffers(gl_context);
}

void gl_fixture_t::read_frame() {
    picture.width = width;
    picture.height = height;
    // Zeroed at full size first, so a failed read leaves black and not the previous frame's
    // picture.
    picture.rgb.assign(size_t(width) * size_t(height) * 3, 0);
    EXPECT_TRUE(device->read_pixels(picture.rgb.data(), r_rect_t{0, 0, width, height}));
}

// Takes over the queue: it is flushed and freed here, so the caller must not use it again.
void gl_fixture_t::ui_frame(r_queue_t *queue) {
    gfx_begin_frame(device);
    gfx_clear(gl_context, gfx_view_get(), 0xFF000000u);
    gfx_queue_render(gl_context, queue);
    gfx_end_frame(device);
    read_frame();
    gfx_queue_flush(queue);
    gfx_queue_free(queue);
}

// Stores a 4 by 4 TGA of one colour under the given name. A failed assertion leaves only this
// function, and the caller carries on.
void gl_fixture_t::solid_texture(const std::string &name, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = r, rgba[i + 1] = g, rgba[i + 2] = b, rgba[i + 3] = a;
    std::vector<uint8_t> file(tga_compress_size(4, 4, HBMP_RGBA));
    ASSERT_TRUE(tga_compress(file.data(), rgba.data(), 4, 4, HBMP_RGBA));
    put(name, std::string(file.begin(), file.end()));
}

// The projection is built from the current width and height, so it has to be set again after a
// switch to another size.
void gl_fixture_t::look(test_packets_t &packets) {
    const rectangle_t<float> rect{0.0f, float(width), float(height), 0.0f};
    r_frustum_projection_matrix(&packets.camera->projection, rect, 0.5f, 100.0f, 60.0f, 0.0f);
    packets.camera->set_placement(placement_t());
}

// Camera and model get the same turn about the origin, so they keep their relation to each other
// while both change against the world. The projection is not set here and must come from look.
void gl_fixture_t::look_down(test_packets_t &packets) {
    quat_t down;
    down.set(ypr_t(0.0f, -90.0f, 0.0f));
    packets.camera->set_placement(placement_t(vec3_t{}, down));
    packets.model->set_matrix_and_inverse(placement_scale_t(vec3_t{}, 1.0f, down));
}

void gl_fixture_t::terrain_look(test_packets_t &packets, float ambient) {
    look(packets);
    packets.light->ambient = {ambient, ambient, ambient, 0.0f};
    packets.light->diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    // Each of the three layers gets the x axis as its first column and the y axis as its second,
    // with no offset, so texture coordinates follow position one to one.
    for (int l = 0; l < 3; ++l) {
        packets.terrain->columns[l][0] = {1.0f, 0.0f, 0.0f, 0.0f};
        packets.terrain->columns[l][1] = {0.0f, 1.0f, 0.0f, 0.0f};
    }
    packets.array.set(FW_SLOT_TERRAIN_UV, packets.terrain.get());
}

}  // namespace quarn::test
