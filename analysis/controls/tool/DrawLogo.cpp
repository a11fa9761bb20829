// Draws the program's default logo picture into the program folder at build
// time: draw_logo <path of Logo_03.bmp>.
#include <cstdio>

#include "analysis/controls/ProgramBitmaps.h"
#include "platform/ui/WinApp.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture path>\n", argv[0]);
        return 2;
    }
    int qtArgc = 1;
    platform::ui::UiSession session(qtArgc, argv); // fonts need the toolkit's application object
    if (!trelvo::WriteDefaultLogo(argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
