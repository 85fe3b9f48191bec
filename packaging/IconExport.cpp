// Writes the application icon into an icon theme's folders, one PNG per size, all
// drawn from the one description the window's own icon comes from, so that menus
// and docks get a sharp picture at every size instead of a scaled 32 x 32 one.
#include "app/AppIcon.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// RGBA bytes of a picture, row by row; a transparent pixel is black with alpha 0.
std::vector<unsigned char> RgbaBytes(const TBitmap &picture) {
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(picture.Width()) * picture.Height() * 4);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const TColor c = picture.Pixel(x, y);
            const bool clear = c == clNone;
            bytes.push_back(clear ? 0 : static_cast<unsigned char>(c & 0xFF));
            bytes.push_back(clear ? 0 : static_cast<unsigned char>((c >> 8) & 0xFF));
            bytes.push_back(clear ? 0 : static_cast<unsigned char>((c >> 16) & 0xFF));
            bytes.push_back(clear ? 0 : 0xFF);
        }
    }
    return bytes;
}

// Writes picture to path as an 8-bit RGBA PNG; returns "" or what went wrong.
std::string WritePng(const TBitmap &picture, const std::string &path) {
    const std::vector<unsigned char> bytes = RgbaBytes(picture);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width());
    image.height = static_cast<png_uint_32>(picture.Height());
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
        return image.message;
    }
    return "";
}

} // namespace

// ombrel-icon-export THEME SIZE...: writes THEME/SIZExSIZE/apps/ombrel.png for each size.
int main(int argc, char **argv) {
    if (argc < 3) {
        std::fputs("Usage: ombrel-icon-export THEME-FOLDER SIZE...\n", stderr);
        return 2;
    }
    const std::filesystem::path theme = argv[1];
    for (int i = 2; i < argc; ++i) {
        char *end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 16 || size > 1024) {
            std::fprintf(stderr, "ombrel-icon-export: bad size '%s' (16 to 1024)\n", argv[i]);
            return 2;
        }
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = theme / name / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string path = (folder / "ombrel.png").string();
        const std::string problem =
            error ? error.message() : WritePng(DrawAppIcon(static_cast<int>(size)), path);
        if (!problem.empty()) {
            std::fprintf(stderr, "ombrel-icon-export: cannot write '%s': %s\n", path.c_str(),
                         problem.c_str());
            return 1;
        }
    }
    return 0;
}
