// iconmake: the game's icon in the icon theme's sizes, from a picture of the game.
//
//   iconmake PICTURE.tga LEFT TOP WIDTH HEIGHT NAME OUTPUT-FOLDER SIZE...
//
// cuts the rectangle LEFT, TOP, WIDTH x HEIGHT (texels) out of the picture and writes
// it, square with rounded corners, as OUTPUT-FOLDER/<SIZE>x<SIZE>/apps/NAME.png for
// every SIZE: the layout of an icon theme's folder. Errors go to standard error as
// "iconmake: what is wrong", with exit status 1 (2 for a wrong command line).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "icon.h"

namespace {

bool number(const char *text, double &out) {
    char *end = nullptr;
    out = strtod(text, &end);
    return *text && !*end;
}

}  // namespace

int main(int argc, char **argv) {
    using namespace iconmake;
    if (argc < 9) {
        fprintf(stderr, "usage: iconmake PICTURE.tga LEFT TOP WIDTH HEIGHT NAME OUTPUT-FOLDER SIZE...\n");
        return 2;
    }
    crop_t crop;
    if (!number(argv[2], crop.left) || !number(argv[3], crop.top) || !number(argv[4], crop.width) ||
        !number(argv[5], crop.height)) {
        fprintf(stderr, "iconmake: the rectangle '%s %s %s %s' is not four numbers\n", argv[2], argv[3], argv[4],
                argv[5]);
        return 2;
    }
    std::vector<uint32_t> sizes;
    for (int i = 8; i < argc; ++i) {
        double size = 0;
        if (!number(argv[i], size) || size < 1 || size > ICON_SIZE_MAX || size != uint32_t(size)) {
            fprintf(stderr, "iconmake: '%s' is no icon size (1 to %u)\n", argv[i], ICON_SIZE_MAX);
            return 2;
        }
        sizes.push_back(uint32_t(size));
    }
    rgba_picture_t picture;
    std::string error;
    if (!read_tga(argv[1], picture, error)) {
        fprintf(stderr, "iconmake: %s\n", error.c_str());
        return 1;
    }
    if (!crop_fits(picture, crop)) {
        fprintf(stderr, "iconmake: the rectangle has no area or lies outside the %u x %u picture '%s'\n", picture.width,
                picture.height, argv[1]);
        return 1;
    }
    for (uint32_t size : sizes) {
        const std::string side = std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[7]) / (side + "x" + side) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            fprintf(stderr, "iconmake: cannot make the folder '%s': %s\n", folder.c_str(), ec.message().c_str());
            return 1;
        }
        if (!write_png((folder / (std::string(argv[6]) + ".png")).string(), make_icon(picture, crop, size), error)) {
            fprintf(stderr, "iconmake: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
