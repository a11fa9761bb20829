// imagegen: writes the memory image a download of a simulated logger would
// produce, for a model's default session.
//   imagegen <model> <output file>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/imagegen/ImageFiles.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: imagegen <model: 301, 302, 320, 311..399> <output file>\n");
        return 2;
    }
    const int model = std::atoi(argv[1]);
    if (model != 301 && model != 302 && model != 320 && (model < 311 || model > 399)) {
        std::fprintf(stderr, "imagegen: no memory layout for model %s\n", argv[1]);
        return 2;
    }
    const auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(model));
    if (!imagegen::WriteImageFile(memory, argv[2])) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
