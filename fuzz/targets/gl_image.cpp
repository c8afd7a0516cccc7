// Feeds arbitrary bytes to the renderer's texture reader, as textures and glyph
// atlases are read: TGA or PNG, whichever the bytes begin like. An image that reads
// has sides of 1 to GL_IMAGE_MAX_SIDE and 4 bytes a pixel; one that does not gives a
// reason and no pixels. A read image is then taken as the glyph atlas of a small
// font: the size check answers as the sizes compare, and every cell lies inside the
// texture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "outside/gl/gl_image.h"
#include "outside/gl/glyph_atlas.h"
#include "outside/qrnshared/def_pool.h"
#include "qrncore/system/messages.h"

namespace {

class quiet_t : public quarn::message_handler_t {
public:
    void process_message(const quarn::string &, quarn::message_t::type_t) override {}
};

// Cells of 2 x 4 texels for "A" and "B" and the box, without padding: an atlas of
// 32 x 64 texels, which the seed "tga_rle_glyph_atlas_32x64" is.
const quarn::glyph_atlas_t &small_atlas() {
    static quarn::glyph_atlas_t atlas;
    static bool made = false;
    if (!made) {
        made = true;
        const char text[] = "def font { glyph_width: \"1\" line_height: \"2\" spacing: \"0\" atlas: \"/fuzz/atlas.tga\""
                            " atlas_scale: \"2\" atlas_padding: \"0\" atlas_chars: \"0x41-0x42\" }";
        quarn::def_pool_t pool;
        quarn::zml_font_t font;
        if (!pool.read_text(text, sizeof text - 1, "/fuzz/atlas.font") ||
            !quarn::zml_font_parse(pool, "/fuzz/atlas.font", &font) || !atlas.set_up("/fuzz/atlas.font", font))
            abort();
    }
    return atlas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static quiet_t quiet;
    // A copy of exactly the input's size, so that any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    quarn::gl::gl_image_t image;
    const char *why = nullptr;
    if (!quarn::gl::gl_image_read(bytes.empty() ? nullptr : bytes.data(), bytes.size(), &image, &why)) {
        if (!why || !*why || image.width || image.height || !image.rgba.is_empty()) abort();
        return 0;
    }
    if (image.width < 1 || image.height < 1 || image.width > quarn::gl::GL_IMAGE_MAX_SIDE ||
        image.height > quarn::gl::GL_IMAGE_MAX_SIDE || image.rgba.get_count() != image.width * image.height * 4)
        abort();
    const quarn::glyph_atlas_t &atlas = small_atlas();
    const bool fits = image.width == atlas.texture_width() && image.height == atlas.texture_height();
    if (atlas.check_texture(image.width, image.height) != fits) abort();
    for (uint8_t code : {uint8_t('A'), uint8_t('B'), uint8_t('C')}) {
        quarn::glyph_quad_t q;
        atlas.cell(code, &q);
        for (float v : {q.u0, q.u1, q.v0, q.v1})
            if (!(v >= 0.0f && v <= 1.0f)) abort();
    }
    return 0;
}
