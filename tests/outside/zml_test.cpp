// The markup layout: exact items and bounds over the fixture's font (glyphs 10 wide,
// lines 20 high, 4 apart) and its UI material (64 x 32).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "outside/qrnshared/def_pool.h"
#include "outside/qrnshared/r_queue.h"
#include "outside/qrnshared/ui/lcl.h"
#include "outside/qrnshared/ui/zml.h"
#include "ui_outside_fixture.h"

namespace quarn::test {
namespace {

// The %g format drops trailing zeros, so 100.0f reads "100" and 3.125f stays "3.125", which keeps
// the expected strings short.
std::string num(float f) {
    char b[32];
    snprintf(b, sizeof b, "%g", double(f));
    return b;
}

// One line per item: "G left bottom right top colour 'text' @first" for glyph runs,
// "I left bottom right top uv u0 u1 v0 v1 colour source" for images, " clipped" when
// the layout clipped it.
std::string items(const zml_buffer_t &b) {
    // Hidden items are listed like the others, since only the clipped flag is looked at. The
    // rectangle comes from the buffer and not from the item, so a buffer's position shows in the
    // result.
    std::string out;
    for (uint32_t i = 0; i < b.count(); ++i) {
        const zml_item_t &it = b.get(i);
        const ui_rect_t r = b.rect(i);
        char colour[16];
        snprintf(colour, sizeof colour, "%08x", it.colour);
        if (!out.empty()) out += "\n";
        out += it.kind == zml_item_t::GLYPHS ? "G " : "I ";
        out += num(r.left) + " " + num(r.bottom) + " " + num(r.right) + " " + num(r.top) + " ";
        if (it.kind == zml_item_t::GLYPHS) {
            out += std::string(colour) + " '" + it.text.c_str() + "' @" + std::to_string(it.first_char);
            // The font is named only when it differs from the default, so most expected lines end
            // at the character index.
            if (it.source != ZML_DEFAULT_FONT) out += std::string(" ") + it.source.c_str();
        } else {
            out += "uv " + num(it.uv[0]) + " " + num(it.uv[1]) + " " + num(it.uv[2]) + " " + num(it.uv[3]) + " " +
                   colour + " " + it.source.c_str();
        }
        if (it.flags & zml_item_t::CLIPPED) out += " clipped";
    }
    return out;
}

// The box is 200 wide and 100 high with y growing upwards. A first line of default text therefore
// spans 500 down to 480, and the next starts 4 lower, from 476 to 456.
const ui_rect_t BOX = {100.0f, 300.0f, 500.0f, 400.0f};  // left, right, top, bottom

class zml_layout : public ui_outside_fixture_t {
protected:
    // A failed render is recorded without ending the test, so the remaining cases of a table still
    // run.
    std::string layout(const std::string &text, const ui_rect_t &bounds = BOX) {
        zml_buffer_t b;
        EXPECT_TRUE(zml_render_to(b, text.c_str(), bounds));
        return items(b);
    }
};

#define MAT "/system/ui/default/uidefault.mat"

TEST_F(zml_layout, places_text_lines_images_alignment_and_offsets_exactly) {
    // Twice as wide and half as high again as the default font, so a mixed line shows that the
    // tallest glyph sets the height: the small glyphs drop to 470 to 490 while the big one reaches
    // 500.
    put("t/big.font", "def font {\n glyph_width: \"20\"\n line_height: \"30\"\n}\n");
    // A material without a size gives an image of zero width and height, and the text after it
    // starts at the same left edge.
    put("t/nosize.mat", "def material {\n effect: \"/effect/ui/ui_flat\"\n}\n");
    // Worked positions: four centred glyphs are 40 wide, so they start at 100 + (200 - 40) / 2 =
    // 180. A repeated image covers 200 / 64 = 3.125 tiles across and 100 / 32 = 3.125 down. Line
    // breaks take no character index, so the 'b' after two breaks is @1, 48 below the first line.
    // Clipping marks items that leave the box: 21 glyphs end at 310, past 300, and five breaks put
    // a line at 360, below 400.
    const struct {
        std::string markup;
        std::string expected;
    } cases[] = {
        {"Hi", "G 100 480 120 500 ffffffff 'Hi' @0"},
        {"ab<ret>c", "G 100 480 120 500 ffffffff 'ab' @0\nG 100 456 110 476 ffffffff 'c' @2"},
        {"ab\nc", "G 100 480 120 500 ffffffff 'ab' @0\nG 100 456 110 476 ffffffff 'c' @2"},
        {"a<RET><ret>b", "G 100 480 110 500 ffffffff 'a' @0\nG 100 432 110 452 ffffffff 'b' @1"},
        {"<align hstyle=center>abcd</align>", "G 180 480 220 500 ffffffff 'abcd' @0"},
        {"<align hstyle=right>ab</align>", "G 280 480 300 500 ffffffff 'ab' @0"},
        {"<align vstyle=center>ab</align>", "G 100 440 120 460 ffffffff 'ab' @0"},
        {"<ALIGN HSTYLE=\"center\" VSTYLE=bottom>ab</ALIGN>", "G 190 400 210 420 ffffffff 'ab' @0"},
        // A line that begins before the align tag keeps its own alignment.
        {"x<align hstyle=right>y</align>", "G 100 480 120 500 ffffffff 'xy' @0"},
        {"<offset hshift=5 vshift=10>ab", "G 105 470 125 490 ffffffff 'ab' @0"},
        {"a<offset vshift=30>b", "G 100 480 110 500 ffffffff 'a' @0\nG 100 450 110 470 ffffffff 'b' @1"},
        {"<img src=" MAT ">", "I 100 468 164 500 uv 0 1 0 1 ffffffff " MAT},
        {"<img src=" MAT " left=0.5 top=0.25 bottom=0.75>", "I 100 484 132 500 uv 0.5 1 0.25 0.75 ffffffff " MAT},
        {"<img src=" MAT " width=10 height=5 color=30ffffff>", "I 100 495 110 500 uv 0 1 0 1 30ffffff " MAT},
        {"<img src=" MAT " xscale=stretch yscale=stretch>", "I 100 400 300 500 uv 0 1 0 1 ffffffff " MAT},
        {"<img src=" MAT " xscale=repeat yscale=repeat>", "I 100 400 300 500 uv 0 3.125 0 3.125 ffffffff " MAT},
        {"<img src=/t/nosize.mat>x", "I 100 480 100 480 uv 0 1 0 1 ffffffff /t/nosize.mat\nG 100 480 110 500 ffffffff 'x' @0"},
        // Items stand on the line's bottom; the tallest sets its height.
        {"<img src=" MAT " width=10 height=40>ab",
         "I 100 460 110 500 uv 0 1 0 1 ffffffff " MAT "\nG 110 460 130 480 ffffffff 'ab' @0"},
        {"a<font src=/t/big.font>b</font>c",
         "G 100 470 110 490 ffffffff 'a' @0\nG 110 470 130 500 ffffffff 'b' @1 /t/big.font\nG 130 470 140 490 ffffffff 'c' @2"},
        {"<color value=ff0000ff>a</color>b", "G 100 480 110 500 ff0000ff 'a' @0\nG 110 480 120 500 ffffffff 'b' @1"},
        {"\\ya\\rb\\wc\\gd",
         "G 100 480 110 500 ff00ffff 'a' @0\nG 110 480 120 500 ff0000ff 'b' @1\nG 120 480 130 500 ffffffff 'c' @2\n"
         "G 130 480 140 500 ff00ff00 'd' @3"},
        {"a\\\\b\\q", "G 100 480 150 500 ffffffff 'a\\b\\q' @0"},
        {"\\<ret>\\@\\|\\q", "G 100 480 190 500 ffffffff '<ret>@|\\q' @0"},
        {"<VERBATIM><img src=x>\\y@@k@@</Verbatim>!", "G 100 480 290 500 ffffffff '<img src=x>\\y@@k@@!' @0"},
        {"<b>x</b> a<b <img", "G 100 480 270 500 ffffffff '<b>x</b> a<b <img' @0"},
        {"<color value=red>a", "G 100 480 110 500 ffffffff 'a' @0"},
        {"abcdefghijklmnopqrstu", "G 100 480 310 500 ffffffff 'abcdefghijklmnopqrstu' @0 clipped"},
        {"a<ret><ret><ret><ret><ret>b", "G 100 480 110 500 ffffffff 'a' @0\nG 100 360 110 380 ffffffff 'b' @1 clipped"},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(layout(c.markup), c.expected) << c.markup;
    // Unknown tags, a bad colour value and unclosed markup are all in the table, and none of them
    // may leave a message.
    EXPECT_FALSE(messages.contains("[zml]")) << "no markup is an error";
}

// The one translation contains a tag and a percent sequence, so the tests can see that the tag is
// acted on while "%s" is shown unchanged. Any other key gives null, which stands for a missing
// translation.
const char *translate(const char *key) {
    if (std::string(key) == "greet") return "Hello <ret>%s";
    return nullptr;
}

TEST_F(zml_layout, keys_are_translated_only_in_localized_mode) {
    // The request is paired with the release at the end of the test, where the callback is
    // expected to be gone.
    lcl_api_request();
    lcl_set_callback(&translate);
    // The callback is already set here, yet the key shows as written, at-signs included, because
    // localized mode is still off.
    EXPECT_EQ(layout("@@greet@@"), "G 100 480 190 500 ffffffff '@@greet@@' @0");
    // The call returns the mode that was set before: false here, and true when the mode is
    // switched off again below. In the next layout "Hello " fills six characters, so the line
    // after its break starts at @6 and carries on with the rest of the source text.
    EXPECT_FALSE(zml_localized(true));
    // The translation is markup of its own; a missing key is shown as the key.
    EXPECT_EQ(layout("@@greet@@ @@nokey@@"),
              "G 100 480 160 500 ffffffff 'Hello ' @0\nG 100 456 180 476 ffffffff '%s nokey' @6");
    // "@@@@" and an unclosed "@@" are text; verbatim text is not translated.
    EXPECT_EQ(layout("@@@@ @@x"), "G 100 480 180 500 ffffffff '@@@@ @@x' @0");
    EXPECT_EQ(layout("<verbatim>@@greet@@</verbatim>"), "G 100 480 190 500 ffffffff '@@greet@@' @0");
    // An escaped at-sign starts no key, an escaped backslash does not hide one.
    EXPECT_EQ(layout("\\@@greet@@"), "G 100 480 190 500 ffffffff '@@greet@@' @0");
    // The markup holds two backslashes, which show as one. With "Hello " that makes seven
    // characters, 70 wide, so the second line starts at @7.
    EXPECT_EQ(layout("\\\\@@greet@@"), "G 100 480 170 500 ffffffff '\\Hello ' @0\nG 100 456 120 476 ffffffff '%s' @7");
    EXPECT_TRUE(zml_localized(false));
    lcl_api_release();
    EXPECT_EQ(lcl_get_callback(), nullptr) << "the last release drops the callback";
}

TEST_F(zml_layout, text_inside_wrap_breaks_before_the_word_that_would_pass_the_right_edge) {
    // The box holds 20 characters a line.
    const struct {
        // In the first case four words and three blanks make 19 characters, and a blank with
        // "eeee" would make 24. The dropped blank is not counted, so the moved word is @19. A
        // colour change does not end a word: "b" and "cd" move together but stay two runs. In the
        // aligned case the two lines and the gap are 44 high, so the first line's bottom is at 400
        // + 24, and each line is centred by its own width, 190 starting at 105 and 40 at 180.
        std::string markup;
        std::string expected;
    } cases[] = {
        // The blank before the moved word is not shown (nor counted); the next line
        // holds the word.
        {"<wrap>aaaa bbbb cccc dddd eeee</wrap>",
         "G 100 480 290 500 ffffffff 'aaaa bbbb cccc dddd' @0\nG 100 456 140 476 ffffffff 'eeee' @19"},
        // A word begun on the line moves whole, with the characters after it.
        {"<wrap>aaaaaaaaaaaaaaa bbbbbbbbb</wrap>",
         "G 100 480 250 500 ffffffff 'aaaaaaaaaaaaaaa' @0\nG 100 456 190 476 ffffffff 'bbbbbbbbb' @15"},
        {"<wrap>aaaaaaaaaaaaaaaaaa b\\rcd</wrap>",
         "G 100 480 280 500 ffffffff 'aaaaaaaaaaaaaaaaaa' @0\nG 100 456 110 476 ffffffff 'b' @18\n"
         "G 110 456 130 476 ff0000ff 'cd' @19"},
        // A blank that would pass the edge ends the line unseen.
        {"<wrap>aaaaaaaaaaaaaaaaaaaa bb</wrap>",
         "G 100 480 300 500 ffffffff 'aaaaaaaaaaaaaaaaaaaa' @0\nG 100 456 120 476 ffffffff 'bb' @20"},
        // A word longer than a line breaks where it reaches the edge.
        {"<wrap>ab cdefghijklmnopqrstuvwxyz</wrap>",
         "G 100 480 120 500 ffffffff 'ab' @0\nG 100 456 300 476 ffffffff 'cdefghijklmnopqrstuv' @2\n"
         "G 100 432 140 452 ffffffff 'wxyz' @22"},
        // Each line is aligned by itself; the block as a whole.
        {"<align hstyle=center vstyle=bottom><wrap>aaaa bbbb cccc dddd eeee</wrap></align>",
         "G 105 424 295 444 ffffffff 'aaaa bbbb cccc dddd' @0\nG 180 400 220 420 ffffffff 'eeee' @19"},
        // An image that would pass the edge begins a line.
        {"<wrap>aaaaaaaaaaaaaaaaaa<img src=" MAT "></wrap>",
         "G 100 480 280 500 ffffffff 'aaaaaaaaaaaaaaaaaa' @0\nI 100 444 164 476 uv 0 1 0 1 ffffffff " MAT},
        // Outside the tag nothing wraps.
        {"<wrap>aa</wrap> bbbbbbbbbbbbbbbbbbbbbbb", "G 100 480 360 500 ffffffff 'aa bbbbbbbbbbbbbbbbbbbbbbb' @0 clipped"},
    };
    for (const auto &c : cases) EXPECT_EQ(layout(c.markup), c.expected) << c.markup;
}

TEST_F(zml_layout, escaped_text_shows_as_written_with_keys_translated) {
    lcl_api_request();
    lcl_set_callback(&translate);
    // Localized mode is on so that a key left unescaped would be replaced by its translation and
    // the comparison would fail.
    zml_localized(true);
    // The samples are texts the layout could take for markup: an unfinished tag, a key, a line
    // break, a colour code before a trailing backslash, both verbatim tags, and lone percent and
    // at-signs.
    for (const char *raw : {"<color value=ff0", "@@greet@@", "a|b<ret>", "\\y\\", "</verbatim>x", "<verbatim>@@greet@@",
                            "%s", "@"}) {
        mstring_dyn_t markup;
        ASSERT_TRUE(zml_append_escaped(markup, raw));
        zml_buffer_t b;
        ASSERT_TRUE(zml_render_to(b, markup.c_str(), BOX));
        mstring_dyn_t shown;
        // The check is a round trip: escape the raw text, lay it out, then read the text back from
        // the buffer and expect the raw string again.
        ASSERT_TRUE(b.text(shown));
        EXPECT_STREQ(shown.c_str(), raw) << markup.c_str();
        // A single item shows that nothing in the text started a new line, colour or font.
        EXPECT_EQ(b.count(), 1u) << raw;
    }
    zml_localized(false);
    lcl_api_release();
}

// Rectangles are written left, right, top, bottom here, while the item strings print left, bottom,
// right, top.
TEST_F(zml_layout, buffers_move_copy_append_and_report_bounds) {
    zml_buffer_t a, b;
    ASSERT_TRUE(zml_render_to(a, "ab<ret>c", BOX));
    ui_rect_t r;
    ASSERT_TRUE(a.get_bounds(r));
    EXPECT_EQ(r, (ui_rect_t{100, 120, 500, 456}));
    // A negative vertical offset moves down: the top goes from 500 to 494 and the bottom from 456
    // to 450.
    a.offset(5, -6);
    ASSERT_TRUE(a.get_bounds(r));
    EXPECT_EQ(r, (ui_rect_t{105, 125, 494, 450}));
    // Without the second line the bounds end at the bottom of the first, 494 - 20 = 474.
    a.get(1).flags |= zml_item_t::HIDDEN;
    ASSERT_TRUE(a.get_bounds(r));
    EXPECT_EQ(r, (ui_rect_t{105, 125, 494, 474})) << "hidden items are not counted";
    ASSERT_TRUE(zml_render_to(b, "x", {0, 100, 100, 0}));
    // The item was laid out from 80 to 100 and now shows from 90 to 110. The appended items must
    // keep the places they had in their own buffer and not take on this position as well, so 'ab'
    // stays at 105.
    b.set_position(10, 10);
    ASSERT_TRUE(b.append(a));
    EXPECT_EQ(items(b), "G 10 90 20 110 ffffffff 'x' @0\nG 105 474 125 494 ffffffff 'ab' @0\nG 105 450 115 470 ffffffff 'c' @2");
    // The copy is compared item by item before it is emptied, and an empty buffer has no bounds to
    // report.
    zml_buffer_t c(b);
    EXPECT_EQ(items(c), items(b));
    c.reset();
    EXPECT_EQ(c.count(), 0u);
    EXPECT_FALSE(c.get_bounds(r));
}

TEST_F(zml_layout, flushing_puts_one_record_per_visible_item_with_the_tint) {
    zml_buffer_t b;
    ASSERT_TRUE(zml_render_to(b, "<img src=" MAT " width=8 height=8 color=80ff00ff>ab", BOX));
    // Item 0 is the image and item 1 the text, so with the text hidden one record is left.
    b.get(1).flags |= zml_item_t::HIDDEN;
    r_queue_t *queue = gfx_queue_alloc();
    // The image's colour 80ff00ff is multiplied by 0x80 in each channel: 0x80 * 0x80 / 255 = 64.25
    // gives 40, ff gives 80 and 00 stays 00, hence 40800080.
    zml_colormod(b, 0x80808080u, queue);
    ASSERT_EQ(queue->ui_records.get_count(), 1u);
    const r_ui_record_t &rec = queue->ui_records[0];
    EXPECT_EQ(rec.kind, r_ui_record_t::IMAGE);
    EXPECT_STREQ(rec.source, MAT);
    EXPECT_EQ(rec.tint, 0x40800080u) << "channel by channel, / 255 truncated";
    EXPECT_EQ(rec.left, 100.0f);
    // The text is 20 high, so the line's bottom is at 480, and the 8 high image on it tops out at
    // 488. Hiding the text does not change the height it gave the line.
    EXPECT_EQ(rec.top, 488.0f) << "the image stands on the line of the text";
    // Flushing empties the records but keeps the queue, which is freed separately.
    gfx_queue_flush(queue);
    EXPECT_EQ(queue->ui_records.get_count(), 0u);
    gfx_queue_free(queue);
    // White leaves the other colour unchanged.
    EXPECT_EQ(zml_colour_multiply(0xFFFFFFFFu, 0x12345678u), 0x12345678u);
}

TEST_F(zml_layout, fonts_read_and_refuse_as_the_format_says) {
    const struct {
        const char *text;
        bool ok;
        const char *message;
    } cases[] = {
        {"def font { glyph_width: \"6\" line_height: \"12\" spacing: \"1.5\" }", true, ""},
        {"def font { glyph_width: \"6\" line_height: \"12\" }", true, ""},
        {"def font { line_height: \"12\" }", false, "/f.font:1: the font has no \"glyph_width\""},
        {"def font { glyph_width: \"0\" line_height: \"12\" }", false, "\"glyph_width\" must be a finite number above 0"},
        {"def font { glyph_width: \"6\" line_height: \"12\" spacing: \"-1\" }", false, "\"spacing\" must be a finite number of 0 or more"},
        {"def font { glyph_width: \"6\" line_height: \"12\"\n colour: \"1\" }", false, "/f.font:2: unknown key 'colour'"},
        {"def other { }", false, "/f.font: no \"font\" block"},
        {"def font { glyph_width: \"6\" line_height: \"12\" def x { } }", false, "a font holds no blocks"},
        // The glyph atlas.
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"2\"\n"
         " atlas_padding: \"8\" atlas_chars: \"0x41-0x43 97 0xff\" }", true, ""},
        {"def font { glyph_width: \"7.5\" line_height: \"15\" atlas: \"/f.tga\" atlas_scale: \"2\" }", true, ""},
        {"def font { glyph_width: \"8\" line_height: \"16\"\n atlas_padding: \"8\" }", false,
         "/f.font:2: \"atlas_padding\" needs an \"atlas\""},
        {"def font { glyph_width: \"8\" line_height: \"16\"\n atlas: \"f.tga\" atlas_scale: \"2\" }", false,
         "/f.font:2: \"atlas\" must be a path from the root of at most 127 characters"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" }", false,
         "/f.font:1: the font has no \"atlas_scale\""},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\"\n atlas_scale: \"1.1\" }", false,
         "/f.font:2: \"atlas_scale\" must make the glyph width and line height whole numbers of texels from 1 to 128"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"9\" }", false,
         "whole numbers of texels from 1 to 128"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"0\" }", false,
         "\"atlas_scale\" must be a finite number above 0"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"2\"\n"
         " atlas_padding: \"33\" }", false, "/f.font:2: \"atlas_padding\" must be a whole number of texels from 0 to 32"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"2\" atlas_padding: \"x\" }",
         false, "'atlas_padding' of 'font' is not an integer"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"2\"\n"
         " atlas_chars: \"0x20-0x7E 0x1F\" }", false,
         "/f.font:2: \"atlas_chars\": '0x1F' is not a character code or range from 0x20 to 0xFF"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"2\" atlas_chars: \"0x7E-0x20\" }",
         false, "'0x7E-0x20' is not a character code or range"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"2\" atlas_chars: \"32-256\" }",
         false, "'32-256' is not"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"2\" atlas_chars: \"0x-0x30\" }",
         false, "'0x-0x30' is not"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"2\" atlas_chars: \"-32\" }",
         false, "'-32' is not"},
        {"def font { glyph_width: \"8\" line_height: \"16\" atlas: \"/f.tga\" atlas_scale: \"2\" atlas_chars: \" \" }", false,
         "\"atlas_chars\" lists no character"},
    };
    for (const auto &c : cases) {
        // Messages are emptied for each case, or one left by an earlier case could satisfy the
        // check.
        messages.clear();
        def_pool_t pool;
        // The text itself must read without error, so a refusal below comes from the font rules
        // and not from the block syntax.
        ASSERT_TRUE(pool.read_text(c.text, strlen(c.text), "/f.font")) << c.text;
        zml_font_t f;
        EXPECT_EQ(zml_font_parse(pool, "/f.font", &f), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_TRUE(messages.contains(c.message)) << c.text;
        }
    }
    // An atlas path one character too long for the font.
    const std::string path = "/" + std::string(ZML_ATLAS_PATH_SIZE - 1, 'a');
    // The slash and the letters make ZML_ATLAS_PATH_SIZE characters, which leaves no room for a
    // terminating null in a buffer of that size.
    const std::string text = "def font { glyph_width: \"8\" line_height: \"16\" atlas_scale: \"2\" atlas: \"" + path + "\" }";
    def_pool_t pool;
    ASSERT_TRUE(pool.read_text(text.c_str(), text.size(), "/f.font"));
    zml_font_t f;
    EXPECT_FALSE(zml_font_parse(pool, "/f.font", &f));
}

TEST_F(zml_layout, a_fonts_atlas_lists_its_characters_and_gives_its_cell_grid) {
    // A cell is the glyph size times the scale: 8 x 16 at scale 2 gives 16 x 32, and at 0.5 gives
    // 4 x 8. The second list names 'A' twice, as 65 and 0x41, and out of order, and still yields
    // the one range 41-43.
    const struct {
        const char *text;
        const char *chars;  // the characters the atlas holds, as ranges
        zml_atlas_layout_t layout;
    } cases[] = {
        // Without a list: every printable character of Latin-1.
        {"atlas: \"/a.tga\" atlas_scale: \"2\"", "20-7e a0-ff", {16, 32, 0}},
        {"atlas: \"/a.tga\" atlas_scale: \"1\" atlas_padding: \"4\" atlas_chars: \"65 0x42-0x43 0x41 255\"",
         "41-43 ff", {8, 16, 4}},
        {"atlas: \"/a.tga\" atlas_scale: \"0.5\" atlas_chars: \"0x20-0xFF\"", "20-ff", {4, 8, 0}},
    };
    for (const auto &c : cases) {
        const std::string text = std::string("def font { glyph_width: \"8\" line_height: \"16\" ") + c.text + " }";
        def_pool_t pool;
        ASSERT_TRUE(pool.read_text(text.c_str(), text.size(), "/f.font"));
        zml_font_t f;
        ASSERT_TRUE(zml_font_parse(pool, "/f.font", &f)) << text;
        EXPECT_STREQ(f.atlas, "/a.tga");
        EXPECT_EQ(f.glyph_width, 8.0f) << "the glyph model stays as it is";
        std::string ranges;
        for (uint32_t code = 0; code < 256; ++code) {
            // Only the first character of a run gets past this line: a code that is not held is
            // skipped, and so is one whose predecessor is held.
            if (!zml_atlas_has(f, uint8_t(code)) || (code > 0 && zml_atlas_has(f, uint8_t(code - 1)))) continue;
            uint32_t last = code;
            while (last < 255 && zml_atlas_has(f, uint8_t(last + 1))) ++last;
            char b[16];
            // A run of one character uses the short format, and the extra argument is then
            // ignored.
            snprintf(b, sizeof b, last == code ? "%x" : "%x-%x", code, last);
            ranges += (ranges.empty() ? "" : " ") + std::string(b);
        }
        EXPECT_EQ(ranges, c.chars) << text;
        zml_atlas_layout_t l;
        ASSERT_TRUE(zml_atlas_layout(f, &l));
        EXPECT_EQ(l.cell_width, c.layout.cell_width) << text;
        EXPECT_EQ(l.cell_height, c.layout.cell_height) << text;
        EXPECT_EQ(l.padding, c.layout.padding) << text;
        // Sixteen columns, each padded on both sides: the second case gives 16 * (8 + 2 * 4) = 256
        // texels.
        EXPECT_EQ(l.width(), 16 * (l.cell_width + 2 * l.padding));
        // A cell's place follows from the character code, not from its position in the list: 0x41
        // is 4 * 16 + 1, so column 1 of row 4, whichever characters the atlas holds.
        EXPECT_EQ(l.cell_x(0x41), l.stride_x() + l.padding) << "'A' is in column 1";
        EXPECT_EQ(l.cell_y(0x41), 4 * l.stride_y() + l.padding) << "and row 4";
    }
    // A font without an atlas holds no characters and has no grid.
    def_pool_t pool;
    const char plain[] = "def font { glyph_width: \"8\" line_height: \"16\" }";
    ASSERT_TRUE(pool.read_text(plain, strlen(plain), "/f.font"));
    zml_font_t f;
    ASSERT_TRUE(zml_font_parse(pool, "/f.font", &f));
    zml_atlas_layout_t l;
    EXPECT_FALSE(zml_atlas_layout(f, &l));
    // The counter is wider than a byte because a uint8_t could never reach 256 and the loop would
    // not end.
    for (uint32_t code = 0; code < 256; ++code) EXPECT_FALSE(zml_atlas_has(f, uint8_t(code)));
}

TEST_F(zml_layout, a_font_that_cannot_be_loaded_is_reported_once_and_text_keeps_the_current_font) {
    // The failed tag changes nothing, so both letters join in one run of the default font.
    EXPECT_EQ(layout("a<font src=/t/missing.font>b</font>"), "G 100 480 120 500 ffffffff 'ab' @0");
    EXPECT_EQ(layout("<font src=/t/missing.font>c"), "G 100 480 110 500 ffffffff 'c' @0");
    int reports = 0;
    // Each comparison adds 0 or 1. Both layouts above asked for the same font, so a count of 1
    // shows that the failure is remembered from one layout to the next.
    for (const auto &e : messages.entries()) reports += e.text.find("Failed to load the font '/t/missing.font'") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace quarn::test
