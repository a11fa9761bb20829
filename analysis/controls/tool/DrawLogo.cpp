// Draws the program's pictures into the program folder at build time:
// draw_logo <picture path>... where each file's name says which picture it is:
// "Logo_03.bmp" (the default logo) or a sky picture of the weather dialog
// ("Sunny.jpg", "PartlyCloudy.jpg", "Cloudy.jpg", "Rainy.jpg").
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/controls/ProgramBitmaps.h"
#include "analysis/controls/SkyPictures.h"
#include "platform/ui/frames/WinApp.h"

namespace {

constexpr const char* kUsage =
    "usage: draw_logo <picture path>...\n"
    "       draw_logo --help\n"
    "Draws each picture its file name names: Logo_03.bmp, Sunny.jpg,\n"
    "PartlyCloudy.jpg, Cloudy.jpg or Rainy.jpg.\n";

// The sky type a file name names (0 to 3), -1 for the logo, -2 for none.
int PictureOf(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name == "Logo_03.bmp") return -1;
    for (int sky = 0; sky < 4; ++sky)
        if (name == trelvo::kSkyPictureFiles[sky]) return sky;
    return -2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "draw_logo: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
        if (PictureOf(argv[i]) == -2) {
            std::fprintf(stderr, "draw_logo: no picture is named like '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    int qtArgc = 1;
    platform::ui::UiSession session(qtArgc, argv); // fonts need the toolkit's application object
    for (int i = 1; i < argc; ++i) {
        const int picture = PictureOf(argv[i]);
        const bool ok = picture == -1 ? trelvo::WriteDefaultLogo(argv[i]) : trelvo::WriteSkyPicture(picture, argv[i]);
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
