// texgen: what each generator, operation and canvas statement makes, that the same
// description always gives the same bytes, that the TGA it writes reads back through
// the core's reader, and that a description with a fault names its file and line and
// writes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "qrncore/qrnutils/hbmp/tga.h"
#include "support/temp_dir.h"
#include "tex_field.h"
#include "tex_render.h"

namespace texgen {
namespace {

// Parses under the name test.tex, which the error messages carry, and renders. As it returns a
// value it cannot ASSERT, so a parse error is recorded as a failure and the rendering still runs.
tex_image_t render(const std::string &text) {
    tex_program_t program;
    std::string error;
    EXPECT_TRUE(tex_parse(text, "test.tex", program, error)) << error;
    return tex_render(program);
}

// The red byte of a texel: the tests paint the field under test as grey.
struct grey_t {
    tex_image_t image;
    int at(uint32_t x, uint32_t y) const {
        // Rows lie one after the other without padding, first row at the top. In a 64 wide rgb
        // image the texel (2, 1) starts at byte (64 + 2) * 3 = 198.
        const uint32_t bpp = image.alpha ? 4 : 3;
        return image.pixels[(size_t(y) * image.width + x) * bpp];
    }
    int alpha(uint32_t x, uint32_t y) const { return image.pixels[(size_t(y) * image.width + x) * 4 + 3]; }
    int min() const {
        int m = 255;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) m = std::min(m, at(x, y));
        return m;
    }
    int max() const {
        int m = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) m = std::max(m, at(x, y));
        return m;
    }
    double mean() const {
        double s = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) s += at(x, y);
        return s / (double(image.width) * image.height);
    }
    // The largest step between neighbours inside the image, and across its edges
    // (the last column to the first, the last row to the first): a pattern that tiles
    // has no larger step across the edges than inside.
    int inner_step() const {
        int m = 0;
        // The limits keep both neighbours inside the image; the steps along the last row and the
        // last column are left out.
        for (uint32_t y = 0; y + 1 < image.height; ++y)
            for (uint32_t x = 0; x + 1 < image.width; ++x)
                m = std::max({m, std::abs(at(x, y) - at(x + 1, y)), std::abs(at(x, y) - at(x, y + 1))});
        return m;
    }
    int edge_step() const {
        const uint32_t w = image.width, h = image.height;
        int m = 0;
        for (uint32_t y = 0; y < h; ++y) m = std::max(m, std::abs(at(w - 1, y) - at(0, y)));
        for (uint32_t x = 0; x < w; ++x) m = std::max(m, std::abs(at(x, h - 1) - at(x, 0)));
        return m;
    }
};

// Renders the statements in a square image with a fixed seed and paints the named field as grey.
// The statements must define that name. A value v becomes v * 255 rounded, so 0.25 reads as 64 and
// 1 as 255.
grey_t field(const std::string &statements, const char *name = "f", uint32_t side = 64) {
    const std::string s = std::to_string(side);
    return {render("texture " + s + " " + s + " rgb seed=9\n" + statements + "\npaint field=" + name + "\n")};
}

TEST(texture_writer, every_generator_and_operation_makes_what_it_says) {
    struct case_t {
        const char *name;
        std::string text;
        std::function<void(const grey_t &)> check;
    };
    const case_t cases[] = {
        {"constant", "f = constant 0.5",
         [](const grey_t &g) {
             // 0.5 * 255 is 127.5, which rounds up to 128.
             EXPECT_EQ(g.min(), 128);
             EXPECT_EQ(g.max(), 128);
         }},
        {"noise spans 0..1 about its middle and tiles", "f = noise scale=4 octaves=5",
         [](const grey_t &g) {
             // The bounds are loose on purpose of the shape, not of exact values: the noise must
             // use nearly half the range or more and keep its mean within 25 of the middle grey.
             EXPECT_GT(g.max() - g.min(), 120);
             EXPECT_NEAR(g.mean(), 128, 25);
             EXPECT_LE(g.edge_step(), g.inner_step());
         }},
        {"turbulent and ridged noise tile",
         "a = noise scale=3,6 octaves=4 style=turbulent\nb = noise style=ridged\nf = mix a b",
         [](const grey_t &g) {
             // Both kinds of noise go into the mix, so a seam in either of them would raise the
             // step across the edges.
             EXPECT_LE(g.edge_step(), g.inner_step());
             EXPECT_GT(g.max() - g.min(), 100);
         }},
        {"value noise tiles", "f = value scale=8 octaves=3",
         [](const grey_t &g) {
             EXPECT_LE(g.edge_step(), g.inner_step());
             EXPECT_GT(g.max() - g.min(), 100);
         }},
        {"cells: near is 0 at the points", "f = cells scale=4 output=near",
         [](const grey_t &g) {
             // At scale=4 a cell is 16 texels wide, so some texel lies close to a point but need
             // not hit it; the darkest one is near 0 rather than exactly 0.
             EXPECT_LT(g.min(), 25);
             EXPECT_GT(g.max(), 100);
             EXPECT_LE(g.edge_step(), g.inner_step());
         }},
        {"cells: edge is 0 between cells", "f = cells scale=4 output=edge jitter=1",
         [](const grey_t &g) { EXPECT_LT(g.min(), 15); }},
        {"cells: id is flat in each cell", "f = cells scale=2 jitter=0 output=id",
         [](const grey_t &g) {
             // Four square cells of 32 texels, each of one value.
             for (uint32_t cy = 0; cy < 2; ++cy)
                 for (uint32_t cx = 0; cx < 2; ++cx)
                     EXPECT_EQ(g.at(cx * 32 + 1, cy * 32 + 1), g.at(cx * 32 + 30, cy * 32 + 30));
         }},
        {"stripes repeat their count across", "f = stripes x=4 shape=triangle",
         [](const grey_t &g) {
             // Four stripes over 64 texels repeat every 16. Comparing row 5 with row 40 also shows
             // that nothing changes down the image, and stopping at 48 keeps x + 16 inside.
             for (uint32_t x = 0; x < 48; ++x) EXPECT_EQ(g.at(x, 5), g.at(x + 16, 40));
             // Texels are read at their centres, so the peaks are missed a little: half a texel in
             // a period of 16 gives 1/16, or 16, at the bottom and 239 at the top.
             EXPECT_LT(g.min(), 20);
             EXPECT_GT(g.max(), 235);
         }},
        {"square stripes keep their duty", "f = stripes x=0 y=2 shape=square duty=0.25",
         [](const grey_t &g) {
             // Two stripes down 64 rows have a period of 32, and a duty of 0.25 makes the first 8
             // rows white. Row 3 is inside, row 12 is past them, and row 35 is row 3 of the next
             // period.
             EXPECT_EQ(g.at(3, 3), 255);
             EXPECT_EQ(g.at(3, 12), 0);
             EXPECT_EQ(g.at(3, 35), 255);
         }},
        {"linear runs from 0 to 1", "f = linear from=0.25,0 to=0.75,0",
         [](const grey_t &g) {
             // The gradient runs from column 16 to column 48 and is held at 0 and 1 beyond. Column
             // 32 has its centre at 32.5 / 64, which gives 0.516, or about 131.
             EXPECT_EQ(g.at(5, 9), 0);
             EXPECT_EQ(g.at(60, 9), 255);
             EXPECT_NEAR(g.at(32, 9), 128, 5);
         }},
        {"radial is 0 in the middle, 1 outside", "f = radial radius=0.25",
         [](const grey_t &g) {
             // The radius is 16 texels. The centre of texel (32, 32) lies 0.7 texels from the
             // middle, so it reads about 11 and not 0; the corner is far outside and held at 1.
             EXPECT_LT(g.at(32, 32), 15);
             EXPECT_EQ(g.at(1, 1), 255);
         }},
        {"rect", "f = rect x=0.25,0.5 y=0,0.5",
         [](const grey_t &g) {
             // The rectangle covers columns 16 to 31 and rows 0 to 31, so the three points are one
             // inside, one to its right and one below it.
             EXPECT_EQ(g.at(20, 10), 255);
             EXPECT_EQ(g.at(40, 10), 0);
             EXPECT_EQ(g.at(20, 40), 0);
         }},
        {"skyline: sky above, ground below, the line between base - height and base",
         "f = skyline base=0.75 height=0.5 scale=4",
         [](const grey_t &g) {
             // Both start at the opposite end of the image, so the first column already replaces
             // them.
             int top = 64, bottom = 0;
             for (uint32_t x = 0; x < 64; ++x) {
                 EXPECT_EQ(g.at(x, 0), 0);
                 EXPECT_EQ(g.at(x, 63), 255);
                 uint32_t y = 0;
                 while (y < 64 && g.at(x, y) < 128) ++y;
                 // y is the first row of ground in this column. The smallest over the columns is
                 // the highest roof, the largest the lowest one.
                 top = std::min(top, int(y)), bottom = std::max(bottom, int(y));
             }
             // Base 0.75 is row 48, and a height of 0.5 reaches 32 rows above it, to row 16. The
             // heights must come close to both ends, not merely stay between them.
             EXPECT_NEAR(top, 16, 2);
             EXPECT_NEAR(bottom, 48, 2);
         }},
        {"a disc covers its place", "f = spots count=1 x=0.5 y=0.5 size=0.2 softness=0.1",
         [](const grey_t &g) {
             EXPECT_EQ(g.at(32, 32), 255);
             EXPECT_EQ(g.at(32, 48), 0);
             EXPECT_EQ(g.at(5, 5), 0);
         }},
        {"a disc over an edge comes in at the other", "f = spots count=1 x=0 y=0.5 size=0.1 softness=0.1",
         [](const grey_t &g) {
             // The disc's centre is on the left edge, so half of it falls outside and must appear
             // in the last column.
             EXPECT_EQ(g.at(0, 32), 255);
             EXPECT_EQ(g.at(63, 32), 255);
         }},
        {"wrap=no clips it", "f = spots count=1 x=0 y=0.5 size=0.1 softness=0.1 wrap=no",
         [](const grey_t &g) {
             EXPECT_EQ(g.at(0, 32), 255);
             // The same disc as in the case before; its outside half is now dropped and the last
             // column stays empty.
             EXPECT_EQ(g.at(63, 32), 0);
         }},
        {"a blade grows from its place toward its angle",
         "f = spots count=1 x=0.5 y=0.9 size=0.6 stretch=0.2 angle=90 shape=blade",
         [](const grey_t &g) {
             // The blade starts at row 57.6 and is 0.6 * 64 = 38.4 texels long. At 90 degrees it
             // points up the image, so it ends near row 19: row 62 is behind its root, row 5
             // beyond its tip, and column 36 beside it.
             EXPECT_EQ(g.at(32, 50), 255);
             EXPECT_EQ(g.at(32, 62), 0);
             EXPECT_EQ(g.at(32, 5), 0);
             EXPECT_EQ(g.at(36, 50), 0);
         }},
        {"a leaf is pointed at both ends",
         "f = spots count=1 x=0.1 y=0.5 size=0.8 stretch=0.3 angle=0 shape=leaf softness=0.05",
         [](const grey_t &g) {
             // The leaf runs from column 6 to about column 58 along row 32. Seven rows above that
             // line, close to either end, the shape must already have narrowed to nothing.
             EXPECT_EQ(g.at(32, 32), 255);
             EXPECT_EQ(g.at(8, 25), 0);
             EXPECT_EQ(g.at(56, 25), 0);
         }},
        {"tone: the value of the last spot", "f = spots count=1 x=0.5 y=0.5 size=0.2 value=0.5 output=tone",
         [](const grey_t &g) {
             // Inside the spot the output is its value, 0.5, instead of its cover, which would be
             // 255; where no spot lies it is 0.
             EXPECT_EQ(g.at(32, 32), 128);
             EXPECT_EQ(g.at(2, 2), 0);
         }},
        {"height: a dome", "f = spots count=1 x=0.5 y=0.5 size=0.3 softness=1 output=height",
         [](const grey_t &g) {
             // With softness=1 the height falls all the way from the middle, so a texel farther
             // out is lower than one nearer in.
             EXPECT_GT(g.at(32, 32), 240);
             EXPECT_LT(g.at(32, 48), g.at(32, 40));
         }},
        {"a column: pairs mirrored about the line",
         "f = spots layout=column count=3 from=0.5,0.9 to=0.5,0.1 angle=90 size=0.3 stretch=0.4 shape=blade",
         [](const grey_t &g) {
             // The line at x=0.5 lies between columns 31 and 32, so column x mirrors column 63 -
             // x.
             for (uint32_t y = 0; y < 64; ++y)
                 for (uint32_t x = 0; x < 32; ++x) EXPECT_EQ(g.at(x, y), g.at(63 - x, y)) << x << "," << y;
             // Three pairs spaced from 0.9 to 0.1 have their roots near rows 57, 32 and 6. Two
             // points are on left blades, and row 20 is in the gap between the second and third
             // pair.
             EXPECT_GT(g.at(26, 57), 200);
             EXPECT_GT(g.at(26, 31), 200);
             EXPECT_EQ(g.at(26, 20), 0);
         }},
        {"levels, also downward, with gamma", "a = linear\nf = levels a in=1,0 out=0.2,0.6 gamma=2",
         [](const grey_t &g) {
             // in=1,0 turns the gradient round and gamma=2 takes the square root. Column 32 has
             // 0.508, turned to 0.492, whose root is 0.702; 0.2 + 0.4 * 0.702 = 0.481, or 123. At
             // column 63 the root of 0.0078 is 0.088, giving 60.
             EXPECT_NEAR(g.at(0, 0), 153, 2);
             EXPECT_NEAR(g.at(63, 0), 60, 2);
             EXPECT_NEAR(g.at(32, 0), 123, 3);
         }},
        {"threshold", "a = linear\nf = threshold a at=0.5",
         [](const grey_t &g) {
             // The columns on either side of the step: 30.5 / 64 = 0.477 is below 0.5 and 33.5 /
             // 64 = 0.523 above it.
             EXPECT_EQ(g.at(30, 0), 0);
             EXPECT_EQ(g.at(33, 0), 255);
         }},
        {"invert", "a = constant 0.25\nf = invert a", [](const grey_t &g) { EXPECT_EQ(g.at(7, 7), 191); }},
        {"normalize", "a = noise\nb = multiply a 0.2\nf = normalize b",
         [](const grey_t &g) {
             // The factor 0.2 first squeezes the noise into a narrow range, so exact ends of 0 and
             // 255 can come only from the stretching.
             EXPECT_EQ(g.min(), 0);
             EXPECT_EQ(g.max(), 255);
         }},
        {"blur keeps the mean and softens", "a = stripes x=8 shape=square\nf = blur a radius=3",
         [](const grey_t &g) {
             // Half of each period of 8 texels is white, so the mean is 127.5 before and after. A
             // radius of 3 reaches across the 4 texel stripes and pulls both extremes inward.
             EXPECT_NEAR(g.mean(), 127.5, 1);
             EXPECT_GT(g.min(), 20);
             EXPECT_LT(g.max(), 235);
         }},
        {"warp moves", "a = rect x=0,0.5\nd = constant 0.75\nf = warp a d 0.5 amount=1",
         // Read half an image to the right: the left half shows the right half.
         [](const grey_t &g) {
             // An offset of 0.5 means no shift, so d moves the reading across and the constant 0.5
             // leaves the rows alone. Column 5 reads column 37, outside the rectangle; column 40
             // reads 72, which wraps to 8, inside it.
             EXPECT_EQ(g.at(5, 5), 0);
             EXPECT_EQ(g.at(40, 5), 255);
         }},
        {"relief: 0.5 where flat, lit faces brighter",
         "a = linear from=0.5,0 to=0.25,0\nf = relief a azimuth=0 elevation=45 strength=20",
         [](const grey_t &g) {
             // The height is 1 up to column 16, falls to 0 at column 32 and is flat after that.
             // Column 24 is on the slope, which faces right, toward a light at azimuth 0; column
             // 60 is on the flat part.
             EXPECT_NEAR(g.at(60, 5), 128, 1);
             EXPECT_GT(g.at(24, 5), 150);
         }},
        {"add, subtract, multiply, screen, max, min, difference, mix",
         "a = constant 0.5\nb = constant 0.25\nf1 = add a b\nf2 = subtract a b\nf3 = multiply a b\nf4 = screen a b\n"
         "f5 = max a b\nf6 = min a b\nf7 = difference b a\nf8 = mix a b by=0.5\n"
         "s = rect x=0,0.125\nf = mix f1 f1\nf = mix f f2 by=s",
         [](const grey_t &g) {
             // s is 1 in the first 8 columns, where the last mix gives f2: 0.5 - 0.25 = 0.25, or
             // 64. Elsewhere f1 remains: 0.75, or 191. f is also defined anew from its own earlier
             // value, which the language allows.
             EXPECT_EQ(g.at(2, 2), 64);
             EXPECT_EQ(g.at(40, 2), 191);
         }},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(field(c.text));
    }
    // The combinations one by one.
    const std::pair<const char *, int> combined[] = {{"add", 191}, {"subtract", 64}, {"multiply", 32},  {"screen", 159},
                                                     {"max", 128}, {"min", 64},      {"difference", 64}};
    for (const auto &[op, value] : combined) {
        SCOPED_TRACE(op);
        // With 0.5 and 0.25, multiply gives 0.125, or 32, and screen gives 1 - 0.5 * 0.75 = 0.625,
        // or 159. Difference is the same as subtract here, since the first operand is the larger.
        EXPECT_EQ(field(std::string("a = constant 0.5\nb = constant 0.25\nf = ") + op + " a b").at(3, 3), value);
    }
}

TEST(texture_writer, paint_blends_and_alpha_and_normals_write_their_channels) {
    // Shared by the cases below, whose own statements start from a black, opaque canvas: painting
    // white at a quarter cover gives 64 and leaves the alpha at 255.
    const char *head = "texture 4 4 rgba\nhalf = constant 0.5\nquarter = constant 0.25\nramp r 0:000000 1:ff8000\n";
    struct case_t {
        const char *statements;
        int r, g, b, a;
    };
    // Some of the sums: multiply takes 128 * 128 / 255 = 64, screen 255 - 127 * 127 / 255 = 192,
    // and add stops at 255 where 128 + 128 would pass it. The ramp at 0.5 is halfway from black to
    // ff8000, so 128, 64, 0.
    const case_t cases[] = {
        {"paint colour=804020", 128, 64, 32, 255},
        {"paint colour=804020 opacity=0.5", 64, 32, 16, 255},
        {"paint colour=ffffff80", 128, 128, 128, 255},  // the colour's alpha is cover
        {"paint colour=ffffff mask=quarter", 64, 64, 64, 255},
        {"paint ramp=r field=half", 128, 64, 0, 255},
        {"paint field=quarter", 64, 64, 64, 255},
        {"paint colour=808080\npaint colour=808080 blend=multiply", 64, 64, 64, 255},
        {"paint colour=808080\npaint colour=808080 blend=screen", 192, 192, 192, 255},
        {"paint colour=808080\npaint colour=ffffff blend=overlay", 255, 255, 255, 255},
        {"paint colour=808080\npaint colour=808080 blend=add", 255, 255, 255, 255},
        {"paint colour=808080\npaint colour=404040 blend=darken", 64, 64, 64, 255},
        {"paint colour=808080\npaint colour=404040 blend=lighten", 128, 128, 128, 255},
        {"alpha value=0.5", 0, 0, 0, 128},
        {"alpha field=quarter\nalpha value=0.5 mode=multiply", 0, 0, 0, 32},
        {"alpha field=quarter\nalpha value=0.5 mode=max", 0, 0, 0, 128},
        {"alpha value=0.5\nalpha field=quarter mode=min", 0, 0, 0, 64},
        {"normals field=half", 128, 128, 255, 255},  // flat: straight out
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.statements);
        const tex_image_t image = render(std::string(head) + c.statements + "\n");
        ASSERT_EQ(image.pixels.size(), 4u * 4u * 4u);
        // Byte 20 is texel 5 at four bytes each, the second texel of the second row. The fields in
        // use are constant, so one texel stands for the image.
        EXPECT_EQ(image.pixels[20], c.r);
        EXPECT_EQ(image.pixels[21], c.g);
        EXPECT_EQ(image.pixels[22], c.b);
        EXPECT_EQ(image.pixels[23], c.a);
    }
    // A slope's normal leans away from the rise, up the image where the height grows
    // downward.
    const tex_image_t slope = render("texture 8 8 rgb\nh = linear from=0,0 to=0,1\nnormals field=h strength=8\n");
    // The height does not change across, so the x part of the normal is 0, stored as 128 as in the
    // flat case. Green above that middle value means the normal leans in y.
    EXPECT_EQ(slope.pixels[(3 * 8 + 3) * 3], 128);
    EXPECT_GT(slope.pixels[(3 * 8 + 3) * 3 + 1], 140);
}

TEST(texture_writer, a_sky_reads_its_deck_from_below_and_a_dithered_gradient_keeps_its_share_of_each_step) {
    // A sky texture's first row is the zenith all round: it reads one place of the
    // deck however much the deck changes there, where the deck itself (or anything
    // made in the sky's layout by u) runs through all its values along the row: a
    // pinwheel at the zenith.
    for (const char *deck : {"d = stripes x=4", "d = noise scale=4 octaves=5"}) {
        SCOPED_TRACE(deck);
        // Rendered with the same size and seed as the sky below, so both see the same deck and
        // their texels can be compared.
        const grey_t flat = field(deck, "d", 64);
        const grey_t sky = field(std::string(deck) + "\nf = sky d", "f", 64);
        int flat_lo = 255, flat_hi = 0, sky_lo = 255, sky_hi = 0;
        for (uint32_t x = 0; x < 64; ++x) {
            flat_lo = std::min(flat_lo, flat.at(x, 0)), flat_hi = std::max(flat_hi, flat.at(x, 0));
            sky_lo = std::min(sky_lo, sky.at(x, 0)), sky_hi = std::max(sky_hi, sky.at(x, 0));
        }
        // Makes sure the deck does vary along its first row; without that the next check would
        // prove nothing.
        EXPECT_GT(flat_hi - flat_lo, 60);
        // The sky's first row may vary by at most an eighth of what the deck's varies.
        EXPECT_LE((sky_hi - sky_lo) * 8, flat_hi - flat_lo);
        // The zenith over the deck's middle.
        EXPECT_NEAR(sky.at(0, 0), flat.at(32, 32), 6);
    }
    // Toward +x (u 0) the deck is met ever farther out, as far as `horizon` times its
    // height at the horizon: with the deck's image 0.4 of its width from the zenith
    // to there, just above the horizon (row 31 of 64, 88.6 degrees from the zenith)
    // 0.910 of that way. Toward -x (u 0.5) it runs the other way.
    const grey_t out = field("d = linear from=0.5,0 to=1,0\nf = sky d size=0.4", "f", 64);
    // Stops at row 31, the last one above the horizon. Going down from the zenith the reading
    // moves outward along a rising gradient, so it may not fall.
    for (uint32_t y = 1; y < 32; ++y) EXPECT_GE(out.at(0, y), out.at(0, y - 1)) << y;
    // The gradient starts in the deck's middle and takes half its width to reach 1. The reading is
    // 0.910 * 0.4 = 0.364 of the width from there, so 0.364 / 0.5 = 0.728, or about 186.
    EXPECT_NEAR(out.at(0, 31), 0.910 * 0.4 / 0.5 * 255, 8);
    // On the opposite side the reading goes left of the deck's middle, before the gradient's
    // start, where it is held at 0.
    EXPECT_EQ(out.at(32, 31), 0);

    // A gradient over one step of 8 bits: rounded, half the texels on each step, in
    // two bands; dithered, each step in the share the gradient lies between them.
    const char *ramp = "f = linear from=0,0 to=1,0\nf = levels f out=0.2,0.2039216\npaint field=f\n";
    const tex_image_t banded = render(std::string("texture 256 16 rgb\n") + ramp);
    const tex_image_t grain = render(std::string("texture 256 16 rgb dither=yes\n") + ramp);
    auto texel = [](const tex_image_t &i, uint32_t x, uint32_t y) { return int(i.pixels[(y * 256 + x) * 3]); };
    // Rounding changes over at the middle, column 128, so one column from each half shows the two
    // bands.
    EXPECT_EQ(texel(banded, 60, 3), 51);
    EXPECT_EQ(texel(banded, 200, 3), 52);
    // Eight blocks of 32 columns by 16 rows, each averaging 512 texels, follow the gradient from
    // left to right.
    for (uint32_t block = 0; block < 8; ++block) {
        double sum = 0.0;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = block * 32; x < block * 32 + 32; ++x) {
                const int v = texel(grain, x, y);
                // Dithering may choose between the two neighbouring steps but never go beyond
                // them.
                EXPECT_TRUE(v == 51 || v == 52) << v;
                sum += v;
            }
        // The gradient at a block's middle is (block + 0.5) / 8 of the step, so the means run from
        // 51.06 in the first block to 51.94 in the last. The tolerance of 0.08 is about 41 texels
        // of 512.
        EXPECT_NEAR(sum / 512.0, 51.0 + (double(block) + 0.5) / 8.0, 0.08) << block;
    }
    // A colour on a step stays on it.
    const tex_image_t even = render("texture 16 16 rgb dither=yes\npaint colour=336699\n");
    // 33 and 99 in hex are whole 8 bit values, so there is no fraction to spread and any grain
    // would be a fault in the dithering.
    for (size_t i = 0; i < even.pixels.size(); i += 3) {
        EXPECT_EQ(even.pixels[i], 0x33);
        EXPECT_EQ(even.pixels[i + 2], 0x99);
    }
}

TEST(texture_writer, the_same_description_gives_the_same_bytes_and_the_seed_changes_them) {
    // Noise, cells and spots all flow into m, which is painted both directly and through the
    // relief, and the skyline goes into the alpha. A result that varied from run to run in any of
    // them could therefore reach the bytes.
    const std::string text =
        "texture 64 32 rgba seed=5\n"
        "n = noise scale=4,2 octaves=5 style=turbulent\nc = cells scale=8\ns = spots count=40 output=tone value=0,1\n"
        "k = skyline\nm = mix n c by=s\nm = warp m n c\nm = blur m radius=1\nl = relief m\n"
        "ramp r 0:102030 0.5:808000 1:ffffff\npaint ramp=r field=m\npaint field=l blend=overlay\nalpha field=k\n";
    std::vector<uint8_t> first, second, other;
    std::string error;
    ASSERT_TRUE(tex_encode(render(text), false, first, error)) << error;
    ASSERT_TRUE(tex_encode(render(text), false, second, error)) << error;
    EXPECT_EQ(first, second);
    std::string reseeded = text;
    // Both strings are 6 characters long, so nothing but the seed's digit changes.
    reseeded.replace(reseeded.find("seed=5"), 6, "seed=6");
    ASSERT_TRUE(tex_encode(render(reseeded), false, other, error)) << error;
    EXPECT_NE(first, other);
}

TEST(texture_writer, the_tga_it_writes_reads_back_through_the_core) {
    quarn::test::temp_dir_t dir;
    const std::string description = dir.file("d.tex");
    ASSERT_TRUE(
        quarn::test::write_file(description, "texture 16 8 rgba\nx = linear\npaint field=x\nalpha value=0.5\n"));
    std::string error;
    // The same description goes to both names, and the ending picks the format. The test does not
    // create the folder out, so tex_make has to.
    for (const char *name : {"out/a.tga", "out/a.png"})
        ASSERT_TRUE(tex_make(description, dir.file(name), error)) << error;
    std::ifstream in(dir.file("out/a.tga"), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    quarn::tga_header_t header;
    ASSERT_TRUE(quarn::tga_read_header(&header, bytes.data(), bytes.size()));
    EXPECT_EQ(quarn::tga_type(header), quarn::HBMP_BGRA);
    EXPECT_EQ(quarn::tga_x_size(header), 16u);
    EXPECT_EQ(quarn::tga_y_size(header), 8u);
    EXPECT_EQ(header.descriptor & 0x20, 0x20);  // first row at the top
    // Four bytes for each of the 16 * 8 texels; the decoder gets no size for this buffer, so it
    // must be large enough beforehand.
    std::vector<uint8_t> pixels(16 * 8 * 4);
    ASSERT_TRUE(quarn::tga_decompress(pixels.data(), bytes.data(), bytes.size()));
    // Must repeat the statements written to the file above, as this rendering is what the decoded
    // pixels are compared with.
    const tex_image_t image = render("texture 16 8 rgba\nx = linear\npaint field=x\nalpha value=0.5\n");
    for (size_t i = 0; i < 16 * 8; ++i) {
        // The file holds blue first and the rendered image red first, so bytes 0 and 2 are
        // compared crosswise.
        EXPECT_EQ(pixels[i * 4], image.pixels[i * 4 + 2]);  // B, G, R, A
        EXPECT_EQ(pixels[i * 4 + 2], image.pixels[i * 4]);
        EXPECT_EQ(pixels[i * 4 + 3], 128);
    }
    std::ifstream png(dir.file("out/a.png"), std::ios::binary);
    // Zeroed first, so a file that is missing or too short fails the comparison instead of leaving
    // the bytes undefined.
    char signature[8] = {};
    png.read(signature, 8);
    // Byte 0 of a PNG signature is not a letter; the three letters follow it at 1 to 3.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

TEST(texture_writer, a_description_with_a_fault_names_its_line_and_writes_nothing) {
    const char *head = "texture 32 32 rgb\n";
    struct case_t {
        std::string text;
        const char *error;
    };
    // Blank and comment lines count toward the line number. A field can be used only after its own
    // line, so f = blur f is refused when f is new. The case with a zero byte gives its length,
    // 16, because a plain literal would end at the zero and be a valid description.
    const case_t cases[] = {
        {"", "test.tex:1: no 'texture WIDTH HEIGHT rgb|rgba' statement"},
        {"# only a comment\n\n", "test.tex:2: no 'texture"},
        {"f = noise\n", "test.tex:1: the description must begin with 'texture"},
        {"texture 30 32 rgb\n", "test.tex:1: the side 30 is not a power of two"},
        {"texture 4096 4096 rgb\n", "test.tex:1: 4096x4096 has more than"},
        {"texture 32 32 grey\n", "test.tex:1: 'grey' is no channel set"},
        {"texture 32 32 rgb seed=-1\n", "test.tex:1: 'seed' must be from 0 to"},
        {std::string(head) + "texture 32 32 rgb\n", "test.tex:2: a second 'texture' statement"},
        {std::string(head) + "pain colour=ffffff\n", "test.tex:2: unknown statement 'pain'"},
        {std::string(head) + "\nf = nois\n", "test.tex:3: unknown generator or operation 'nois'"},
        {std::string(head) + "f = noise octave=3\n", "test.tex:2: unknown setting 'octave' for noise"},
        {std::string(head) + "f = noise octaves=3 octaves=4\n", "test.tex:2: 'octaves' is given twice"},
        {std::string(head) + "f = noise octaves=13\n", "test.tex:2: 'octaves' must be from 1 to 12, not 13"},
        {std::string(head) + "f = noise octaves=2.5\n", "test.tex:2: '2.5' of 'octaves' is not a whole number"},
        {std::string(head) + "f = noise gain=x\n", "test.tex:2: 'x' of 'gain' is not a number"},
        {std::string(head) + "f = noise gain=inf\n", "test.tex:2: 'inf' of 'gain' is not a number"},
        {std::string(head) + "f = noise scale=64\n",
         "test.tex:2: 'scale' 64,64 is finer than the image's 32x32 texels"},
        {std::string(head) + "f = noise style=wavy\n",
         "test.tex:2: 'wavy' is no choice of 'style' (smooth turbulent ridged)"},
        {std::string(head) + "f = blur g\n", "test.tex:2: no field 'g' before this line"},
        {std::string(head) + "f = blur f\n", "test.tex:2: no field 'f' before this line"},
        {std::string(head) + "f = blur\n", "test.tex:2: blur needs 1 operand"},
        {std::string(head) + "f = noise 3\n", "test.tex:2: noise takes no operands"},
        {std::string(head) + "a = constant 1\nf = add a a a\n", "test.tex:3: add takes at most 2 operands"},
        {std::string(head) + "f = linear from=0.5,0.5 to=0.5,0.5\n",
         "test.tex:2: 'from' and 'to' of a linear gradient"},
        {std::string(head) + "9f = constant 1\n", "test.tex:2: '9f' is no field name"},
        {std::string(head) + "paint = constant 1\n", "test.tex:2: 'paint' is no field name"},
        {std::string(head) + "ramp r 0:000000 x:ffffff\n", "test.tex:2: 'x:ffffff' is no stop"},
        {std::string(head) + "ramp r 0.5:000000 0.2:ffffff\n", "test.tex:2: the stop '0.2:ffffff' comes before"},
        {std::string(head) + "ramp r 0:00000g\n", "test.tex:2: '0:00000g' is no stop"},
        {std::string(head) + "ramp r 0:000000\nramp r 1:000000\n", "test.tex:3: a second ramp 'r'"},
        {std::string(head) + "f = constant 1\nramp f 0:000000\n", "test.tex:3: 'f' is already a field"},
        {std::string(head) + "paint colour=ffffff field=x\n", "test.tex:2: no field 'x' before this line"},
        {std::string(head) + "f = constant 1\npaint colour=ffffff field=f\n", "test.tex:3: paint takes either"},
        {std::string(head) + "ramp r 0:000000\npaint ramp=r\n", "test.tex:3: paint with a ramp needs field=NAME"},
        {std::string(head) + "paint ramp=q field=x\n", "test.tex:2: no ramp 'q' before this line"},
        {std::string(head) + "paint colour=fff\n", "test.tex:2: 'fff' is no colour"},
        {std::string(head) + "paint white\n", "test.tex:2: 'paint' takes settings KEY=VALUE only"},
        {std::string(head) + "alpha\n", "test.tex:2: alpha takes either field=NAME or value=NUMBER"},
        {std::string(head) + "normals strength=2\n", "test.tex:2: normals needs field=NAME"},
        {std::string(head) + "f = spots count=0\n", "test.tex:2: 'count' must be from 1 to 100000, not 0"},
        {std::string(head) + "f = spots shape=star\n", "test.tex:2: 'star' is no choice of 'shape'"},
        {std::string(head) + "f = constant 1\r\ng = blur f radius=-1\r\n",
         "test.tex:3: 'radius' must be from 0 to 1024"},
        {std::string(head) + std::string("f = constant 1\0\n", 16), "test.tex:2: a zero byte"},
        {"texture 32 32 rgb dither=maybe\n", "test.tex:1: 'maybe' is no choice of 'dither' (yes no)"},
        {std::string(head) + "d = constant 1\nf = sky d horizon=0.5\n", "test.tex:3: 'horizon' must be from 1 to 100"},
        {std::string(head) + "f = sky\n", "test.tex:2: sky needs 1 operand"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.text);
        tex_program_t program;
        std::string error;
        EXPECT_FALSE(tex_parse(c.text, "test.tex", program, error));
        // Matches at position 0 only, so the name, line and start of the message must agree, while
        // the texts above may leave off the message's end.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }

    // Through the file: the error names it, and no image (nor a part of one) is left.
    quarn::test::temp_dir_t dir;
    const std::string description = dir.file("bad.tex");
    // The first three lines are accepted, so the fault is met after valid statements have already
    // been read.
    ASSERT_TRUE(quarn::test::write_file(description, "texture 8 8 rgb\nf = noise\nf = levels f in=0\ng = nosie\n"));
    std::string error;
    EXPECT_FALSE(tex_make(description, dir.file("out/bad.tga"), error));
    // Here the whole message is compared, and it carries the description's full path in place of a
    // bare name.
    EXPECT_EQ(error, description + ":4: unknown generator or operation 'nosie'");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/bad.tga")));
    // Neither the image nor the .part file beside it may exist, so a build that looks for the
    // image will not take a failed one as done.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/bad.tga.part")));
    EXPECT_FALSE(tex_make(dir.file("missing.tex"), dir.file("out/missing.tga"), error));
    // With no file there is no line to name, so the message gives the path alone.
    EXPECT_EQ(error, "cannot read '" + dir.file("missing.tex") + "'");
}

}  // namespace
}  // namespace texgen
