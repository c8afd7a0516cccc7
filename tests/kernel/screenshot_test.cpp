// Numbered PNG screenshots, read back through libpng, and the debug line cache. The
// last test drives the renderer plug-in "lib/gl" itself from loading to a screenshot
// of what it drew.
#include <gtest/gtest.h>

#include <cstring>
#include <png.h>

#include <string>
#include <vector>

#include "kernel/gfx/debug_lines.h"
#include "kernel/gfx/gfx.h"
#include "kernel/kernel_fixture.h"
#include "kernel/plugins.h"
#include "kernel/gfx/screenshot.h"
#include "outside/qrnshared/qrnshared.h"
#include "outside/visbase/visbase.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/system/dl_lib.h"
#include "support/file_size_limit.h"
#include "support/gl_required.h"
#include "support/message_capture.h"
#include "support/next_temp_files.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quarn::test {
namespace {

// A home folder of its own at "/home", with "screenshots" in it.
class home_mount_t {
public:
    // The temporary folder backs "/home", so the virtual path "/home/x" and the real path
    // dir.file("x") name the same file. The file system has to be started before anything can be
    // mounted.
    home_mount_t() {
        fs_startup();
        m_mount = ufs_mount(FS_DEVICE_DIRECTORY, dir.path().c_str(), "/home", false, 0);
        EXPECT_NE(m_mount, nullptr);
        EXPECT_TRUE(fs_mkdir("/home/screenshots", FS_REALM_VIRTUAL));
    }
    // The mount goes before the file system that holds it. The folder itself is removed last,
    // because dir is destroyed only after this body has run.
    ~home_mount_t() {
        ufs_unmount(m_mount);
        fs_shutdown();
    }
    // Gives the real path, so that tests can create, delete and read screenshots without going
    // through the file system under test. shot(3) ends in "screenshots/fernwold_00003.png".
    std::string shot(unsigned n) const {
        char name[64];
        snprintf(name, sizeof name, "screenshots/fernwold_%05u.png", n);
        return dir.file(name);
    }

    temp_dir_t dir;

private:
    fs_device_t *m_mount = nullptr;
};

// An image whose every pixel differs from its neighbours.
struct test_image_t {
    // Rows are packed without padding, three bytes to a pixel. The bytes start 0, 13, 26, 39, and
    // from index 7 on the division adds its share: 91 + 1 = 92. image.pixels points into this
    // object's own vector, so the object must outlive every use of image.
    test_image_t(uint16_t w, uint16_t h) : pixels(size_t(w) * h * 3) {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + i / 7);
        image.width = w;
        image.height = h;
        image.format = r_image_t::FORMAT_RGB;
        image.pixels = pixels.data();
    }
    std::vector<uint8_t> pixels;
    r_image_t image;
};

// The RGB pixels of a PNG file; empty when libpng cannot read it.
std::vector<uint8_t> read_png(const std::string &path, uint32_t *width, uint32_t *height) {
    png_image png{};
    // libpng's simplified interface wants a zeroed structure with the version set before the first
    // call.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    // Reading the header has put the file's own format here. Overwriting it asks libpng to convert
    // to RGB, and it must happen before PNG_IMAGE_SIZE, which works out the buffer size from the
    // format.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means packed rows, the layout test_image_t uses, so the two vectors can be
    // compared directly. On failure width and height are left untouched, which is why callers
    // start them at 0.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = png.width;
    *height = png.height;
    return pixels;
}

class screenshots : public ::testing::Test {
protected:
    // The counter is global and outlives a test, so it is reset on both sides: the tests here
    // expect numbering from 0, and tests elsewhere should not inherit a number.
    void SetUp() override { screenshot_set_counter(0); }
    void TearDown() override { screenshot_set_counter(0); }

    home_mount_t home;
    message_capture_t log;
};

TEST_F(screenshots, the_png_reads_back_as_the_captured_image) {
    // A row is 37 * 3 = 111 bytes, not a multiple of four, so any row padding on the way to the
    // file would show up as shifted pixels.
    test_image_t shot(37, 5);
    ASSERT_TRUE(screenshot_save(&shot.image, SCREENSHOT_PATTERN));
    EXPECT_TRUE(log.contains("Screenshot written: '/home/screenshots/fernwold_00000.png'."));
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> back = read_png(home.shot(0), &w, &h);
    EXPECT_EQ(w, 37u);
    EXPECT_EQ(h, 5u);
    EXPECT_EQ(back, shot.pixels);
}

TEST_F(screenshots, numbering_skips_existing_files_and_goes_on_from_the_last) {
    for (unsigned n : {0, 1, 2}) ASSERT_TRUE(write_file(home.shot(n), "taken"));
    test_image_t shot(2, 2);
    ASSERT_TRUE(screenshot_save(&shot.image, SCREENSHOT_PATTERN));
    EXPECT_TRUE(log.contains("fernwold_00003.png"));
    // The counter holds the next number to try: 0, 1 and 2 were taken, 3 was written, so it stands
    // at 4. Removing number 1 afterwards doesn't bring it back.
    EXPECT_EQ(screenshot_counter(), 4u);
    std::remove(home.shot(1).c_str());
    ASSERT_TRUE(screenshot_save(&shot.image, SCREENSHOT_PATTERN));
    EXPECT_TRUE(log.contains("fernwold_00004.png")) << "deleted numbers are not reused";
}

TEST_F(screenshots, the_numbers_stop_at_100000) {
    test_image_t shot(1, 1);
    // Puts the counter on 99999, the last number allowed. The first save uses it up, and the
    // second finds the limit reached and fails without writing.
    screenshot_set_counter(SCREENSHOT_LIMIT - 1);
    ASSERT_TRUE(screenshot_save(&shot.image, SCREENSHOT_PATTERN));
    EXPECT_TRUE(log.contains("fernwold_99999.png"));
    EXPECT_FALSE(screenshot_save(&shot.image, SCREENSHOT_PATTERN));
    EXPECT_TRUE(log.contains("Refusing to create more screenshot images. (100000 limit exceeded)"));
}

// Each failure is one line of the log, naming the file, where it lies in the system
// and why; the caller learns which file it was. What was written in part goes.
TEST_F(screenshots, each_failure_is_told_once_with_its_place_and_reason) {
    test_image_t shot(1, 1);
    mstring_dyn_t tried;
    // Reads the captured errors afresh at each call. The log is cleared between cases, so each
    // comparison sees the errors of its own case.
    const auto errors = [&] { return log.texts(message_t::ERROR); };
    temp_dir_t locked;
    // The true makes this mount read-only; home_mount_t passes false in the same place.
    fs_device_t *ro = ufs_mount(FS_DEVICE_DIRECTORY, locked.path().c_str(), "/ro", true, 0);
    EXPECT_FALSE(screenshot_save_as(&shot.image, "/ro/shot_%u.png", tried));
    EXPECT_STREQ(tried.c_str(), "/ro/shot_0.png");
    EXPECT_EQ(errors(), std::vector<std::string>{"Unable to create screenshot file '/ro/shot_0.png' (/ro/shot_0.png): "
                                                 "no folder of the game takes a new file there."});
    // Unmounted while the folder still exists: locked is destroyed only at the end of the test.
    ufs_unmount(ro);

    // Something else where the screenshots' folder belongs: the folder is named.
    log.clear();
    ASSERT_TRUE(fs_rmdir("/home/screenshots", FS_REALM_VIRTUAL));
    ASSERT_TRUE(write_file(home.dir.file("screenshots"), "not a folder"));
    EXPECT_FALSE(screenshot_save_as(&shot.image, SCREENSHOT_PATTERN, tried));
    // A failed attempt uses up its number too. The read-only case took 0, so this one is 1, the
    // successful save below takes 2 and the empty image gets 3.
    EXPECT_STREQ(tried.c_str(), "/home/screenshots/fernwold_00001.png");
    // The place in brackets is the real path of what stands in the way, here the plain file
    // "screenshots", and not the path of the picture.
    EXPECT_EQ(errors(), std::vector<std::string>{"Unable to create screenshot file '/home/screenshots/fernwold_00001.png' (" +
                                                 home.dir.file("screenshots") + "): it stands where a folder belongs."});
    std::remove(home.dir.file("screenshots").c_str());

    // A folder gone since the start is made again.
    log.clear();
    EXPECT_TRUE(screenshot_save_as(&shot.image, SCREENSHOT_PATTERN, tried));
    EXPECT_TRUE(errors().empty());

    // libpng refuses the image: one line, and no file is left.
    r_image_t empty{};
    // A zeroed image has no width, no height and no pixels. The file name is chosen before libpng
    // sees the image, so tried is still filled in.
    EXPECT_FALSE(screenshot_save_as(&empty, SCREENSHOT_PATTERN, tried));
    EXPECT_STREQ(tried.c_str(), "/home/screenshots/fernwold_00003.png");
    ASSERT_EQ(errors().size(), 1u);
    // rfind with position 0 tests for a prefix. Only the part up to the reason is compared,
    // because the reason's text comes from libpng.
    EXPECT_EQ(errors()[0].rfind("Error writing screenshot image '/home/screenshots/fernwold_00003.png' (" + home.shot(3) + "): ", 0), 0u)
        << errors()[0];
    EXPECT_FALSE(fs_file_exists(string("/home/screenshots/fernwold_00003.png"), FS_REALM_VIRTUAL));

    // A picture cut short (a file size limit): neither a picture nor its temporary file.
    log.clear();
    {
        test_image_t large(256, 256);
        // Multiplying by a large odd constant and taking middle bits gives bytes that hardly
        // compress. The picture has 256 * 256 * 3 = 196608 of them, so the file is sure to pass
        // the 1000-byte limit while it is being written.
        for (size_t i = 0; i < large.pixels.size(); ++i) large.pixels[i] = uint8_t((i * 2654435761u) >> 13);
        // The limit lasts only for this block, so that the checks afterwards run without it.
        file_size_limit_t limit(1000);
        ASSERT_TRUE(limit.in_force());
        EXPECT_FALSE(screenshot_save_as(&large.image, SCREENSHOT_PATTERN, tried));
    }
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("File too large"), std::string::npos) << errors()[0];
    EXPECT_FALSE(fs_file_exists(string(tried.c_str()), FS_REALM_VIRTUAL));
    EXPECT_EQ(temp_files_in(home.dir.file("screenshots")), std::vector<std::string>());

    log.clear();
    EXPECT_FALSE(screenshot_save_as(&shot.image, "/home/screenshots/%s.png", tried));
    // tried still held the name from the case before, so an empty string shows that it is reset
    // when the pattern is refused.
    EXPECT_STREQ(tried.c_str(), "") << "no file was chosen";
    EXPECT_EQ(errors(), std::vector<std::string>{"Bad screenshot file name pattern '/home/screenshots/%s.png'."});
}

TEST(screenshot_name, fills_the_one_number_of_the_pattern) {
    // A null expected means the pattern must be refused: a signed conversion, two conversions, or
    // a lone percent sign. "a%%b%3u" with 7 gives "a%b  7", because the doubled sign is a literal
    // one and the number is padded with spaces to three places.
    const struct {
        const char *pattern;
        uint32_t n;
        const char *expected;
    } cases[] = {
        {"/s/f_%05u.png", 42, "/s/f_00042.png"}, {"%u", 123456, "123456"}, {"a%%b%3u", 7, "a%b  7"},
        {"%d", 1, nullptr}, {"%u%u", 1, nullptr}, {"%", 1, nullptr},
    };
    for (const auto &c : cases) {
        char out[32];
        const bool ok = screenshot_name(out, sizeof out, c.pattern, c.n);
        EXPECT_EQ(ok, c.expected != nullptr) << c.pattern;
        if (ok) {
            EXPECT_STREQ(out, c.expected);
        }
    }
    // "00001" needs six bytes with its terminator. A buffer of four must make the call fail, not
    // yield a shortened name that could match another file.
    char tiny[4];
    EXPECT_FALSE(screenshot_name(tiny, sizeof tiny, "%05u", 1));
}

// A context that records the strips it is asked to draw.
class line_context_t : public r_context_t {
public:
    line_context_t() : r_context_t(nullptr) {}
    void line_strip(const float *points, uint32_t count, uint32_t colour, const float *matrix) override {
        // Points reach the context already transformed, so no matrix may come along with them;
        // otherwise it would be applied twice.
        EXPECT_EQ(matrix, nullptr);
        strips.emplace_back(points, points + 3 * count);
        colours.push_back(colour);
    }
    std::vector<std::vector<float>> strips;
    std::vector<uint32_t> colours;
};

TEST(debug_lines, a_box_is_a_strip_of_ten_corners_and_three_lines) {
    line_context_t context;
    debug_lines_flush(&context);
    EXPECT_TRUE(context.strips.empty()) << "nothing queued: nothing drawn";

    const vec3_t centre{0, 0, 0}, size{2, 2, 2};
    debug_lines_add_box(&centre, &size, 0xffff0000);
    EXPECT_EQ(debug_lines_count(), 4u);
    debug_lines_flush(&context);
    EXPECT_EQ(debug_lines_count(), 0u);
    ASSERT_EQ(context.strips.size(), 4u);
    // The bits of k choose the sign on each axis: bit 0 for x, bit 1 for y, bit 2 for z. Size 2
    // around the origin puts the corners at plus and minus 1, so corner(5) is {1, -1, 1}.
    auto corner = [](int k) {
        return std::vector<float>{(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f};
    };
    auto points = [&](std::initializer_list<int> ks) {
        std::vector<float> out;
        for (int k : ks) {
            const std::vector<float> c = corner(k);
            out.insert(out.end(), c.begin(), c.end());
        }
        return out;
    };
    // The long strip goes round the face with z at -1 (0, 1, 3, 2, 0), crosses to 4 and goes round
    // the opposite face (4, 5, 7, 6, 4). That draws nine of the twelve edges; the three short
    // strips add the remaining ones between the faces.
    EXPECT_EQ(context.strips[0], points({0, 1, 3, 2, 0, 4, 5, 7, 6, 4}));
    EXPECT_EQ(context.strips[1], points({1, 5}));
    EXPECT_EQ(context.strips[2], points({2, 6}));
    EXPECT_EQ(context.strips[3], points({3, 7}));
    EXPECT_EQ(context.colours, (std::vector<uint32_t>(4, 0xffff0000)));
}

TEST(debug_lines, strips_take_their_matrix_or_the_world_matrix) {
    // The translation sits in elements 3, 7 and 11, the last of each row.
    float shift[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    const vec3_t a{1, 2, 3}, b{0, 0, 0};
    gfx_set_world_matrix(shift);
    debug_lines_add_line(&a, &b, 1, nullptr);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The world matrix is changed back before the flush, yet the first strip comes out shifted:
    // (1, 2, 3) becomes (11, 22, 33). So the matrix is applied when a line is queued, and changing
    // it later doesn't move lines already waiting. It also leaves the identity for later tests.
    gfx_set_world_matrix(identity);
    const mat4_t twice = [] {
        mat4_t m = mat4_t::identity();
        m[0] = m[5] = m[10] = 2;
        return m;
    }();
    // A matrix passed in is used in place of the world matrix, so (1, 2, 3) is simply doubled to
    // (2, 4, 6).
    debug_lines_add_strip(&a, 1, 2, &twice);
    line_context_t context;
    debug_lines_flush(&context);
    ASSERT_EQ(context.strips.size(), 2u);
    EXPECT_EQ(context.strips[0], (std::vector<float>{11, 22, 33, 10, 20, 30}));
    EXPECT_EQ(context.strips[1], (std::vector<float>{2, 4, 6}));
}

// The renderer plug-in as the program loads it, bound to this test program.
class gl_renderer : public kernel_fixture_t {
protected:
    // The kernel comes up first, then the shared libraries bound to the main program's handle,
    // then the graphics layer, all before a test loads the plug-in. The plug-in table is emptied
    // here and again at the end, so no entry passes from one test to another.
    void SetUp() override {
        kernel_fixture_t::SetUp();
        dll_table_forget();
        qrnshared_init(dl_lib_t::get_main_handle());
        visbase_init(dl_lib_t::get_main_handle());
        gfx_start();
        screenshot_set_counter(0);
    }
    void TearDown() override {
        kernel_fixture_t::TearDown();  // the plug-in's process goes, and the plug-in with it
        // Checked between the two steps on purpose: the kernel's teardown must already have
        // removed the driver, and gfx_stop() has not yet run.
        EXPECT_EQ(gfx_driver_count(), 0);
        gfx_stop();
        visbase_shutdown();
        qrnshared_shutdown();
        dll_table_forget();
    }

    home_mount_t home;
    message_capture_t log;
};

// Adapts screenshot_save to the capture callback, which has no room for a pattern or a result. A
// failed save therefore shows up only when the test reads the file.
void save_shot(const r_image_t *image) { screenshot_save(image, SCREENSHOT_PATTERN); }

uint32_t fills = 0;
void count_fill(r_buffer_t *b, void *memory) {
    memset(memory, 0x5A, b->size);
    ++fills;
}

// From loading to a screenshot: the device draws off-screen (no display here) into a
// frame of the mode's size, reads it back, and the screenshot shows it upright (the
// corner cleared at the view's top left lies at the image's top left). A render buffer
// is made and filled at its first draw, not when its fill is set, with a context or
// without (the scenario tests' pictures show buffers filled when drawn).
TEST_F(gl_renderer, draws_off_screen_reads_its_frame_and_takes_upright_screenshots) {
    ASSERT_NE(dll_register((test_bin_dir() + "/lib/gl").c_str()), nullptr);
    EXPECT_TRUE(log.contains("[gl] renderer registered"));
    r_driver_t *driver = gfx_driver_enum("gl");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(gfx_device_count(driver), 1);
    r_device_t *device = gfx_device_enum(driver, "gl");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->device_class, hw_device_t::GRAPHICS);
    gfx_init_devices();
    EXPECT_NE(process_get("__rend_proc"), nullptr);
    ASSERT_TRUE(gfx_device_init(device));
    gfx_set_rendering_device(device);
    fills = 0;
    r_buffer_t *buffer = gfx_alloc_buffer(3, 256);
    gfx_buffer_set_fill(buffer, count_fill, nullptr);
    EXPECT_EQ(fills, 0u) << "no context yet: the buffer is made when it can be";

    ASSERT_GE(gfx_mode_count(device), 1);
    r_mode_t mode;
    ASSERT_TRUE(gfx_mode_get(device, 0, &mode));
    EXPECT_GT(mode.width, 0);
    const r_mode_t wanted{40, 30, 32, 60, 0};
    ASSERT_TRUE(gfx_mode_init(device, &wanted, nullptr, 0));
    r_drawable_t *drawable = gfx_drawable_create(device, nullptr, 0);
    ASSERT_NE(drawable, nullptr);
    int w = 0, h = 0;
    ASSERT_TRUE(gfx_drawable_get_size(drawable, &w, &h));
    EXPECT_EQ(w, 40) << "the mode gives the frame's size";
    EXPECT_EQ(h, 30);
    r_context_t *context = gfx_drawable_context(drawable);
    // Whether OpenGL is present is known only once the context has been asked for, and the log
    // tells which way it went.
    if (!log.contains("[gl] OpenGL ")) {
        EXPECT_TRUE(log.contains("[gl] No OpenGL ("));
        // FAIL and GTEST_SKIP both return from the test at once, so everything made so far has to
        // be released before them.
        gfx_drawable_destroy(drawable);
        gfx_free_buffer(buffer);
        gfx_shutdown_devices();
        if (gl_required()) FAIL() << "no OpenGL here, and FERNWOLD_REQUIRE_GL asks for pixels";
        GTEST_SKIP() << "no OpenGL here: the renderer records only";
    }
    EXPECT_TRUE(log.contains("off-screen"));
    gfx_buffer_set_fill(buffer, count_fill, nullptr);
    EXPECT_EQ(fills, 0u) << "with a context too, the store waits for the buffer's first draw";

    gfx_begin_frame(device);
    r_view_t whole;
    whole.width = 40.0f;
    whole.height = 30.0f;
    // The lowest byte of the colour is red: 0xFF0000FF clears to opaque red, as the pixel checks
    // below expect, and 0xFF00FF00 to green.
    gfx_clear(context, whole, 0xFF0000FFu);
    r_view_t corner;
    corner.width = 10.0f;
    corner.height = 5.0f;
    gfx_clear(context, corner, 0xFF00FF00u);
    gfx_end_frame(device);
    // This only leaves the request. It is taken up by gfx_try_capture with the context at hand,
    // after the frame has ended and before the buffers are swapped.
    gfx_screen_capture(save_shot);
    gfx_try_capture(context);
    EXPECT_EQ(gfx_swapbuffers(context), 1);
    uint32_t pw = 0, ph = 0;
    const std::vector<uint8_t> back = read_png(home.shot(0), &pw, &ph);
    ASSERT_EQ(pw, 40u);
    ASSERT_EQ(ph, 30u);
    for (uint32_t y = 0; y < ph; ++y)
        for (uint32_t x = 0; x < pw; ++x) {
            const uint8_t *p = &back[(y * pw + x) * 3];
            // The second clear covered 10 by 5 pixels at the top left. In a picture turned upside
            // down the green would lie in rows 25 to 29, and the check would already fail at pixel
            // 0, 0.
            const bool green = x < 10 && y < 5;
            ASSERT_EQ(p[0], green ? 0 : 255) << x << ", " << y;
            ASSERT_EQ(p[1], green ? 255 : 0) << x << ", " << y;
            ASSERT_EQ(p[2], 0) << x << ", " << y;
        }
    // Released from the inside out: the drawable and the buffer first, then the devices they were
    // made on.
    gfx_drawable_destroy(drawable);
    gfx_free_buffer(buffer);
    gfx_shutdown_devices();
    EXPECT_EQ(device->state, hw_device_t::SHUT_DOWN);
}

}  // namespace
}  // namespace quarn::test
