// imagegen: writes the memory image a download of a simulated logger would
// produce, for a model's default session.
//   imagegen <model> <output file>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/imagegen/ImageFiles.h"

namespace {

constexpr const char* kUsage =
    "usage: imagegen <model: 301, 302, 320, 311..399> <output file>\n"
    "       imagegen --help\n"
    "Writes the memory image a download of that simulated logger gives, for the\n"
    "model's default session.\n";

} // namespace

int main(int argc, char** argv) {
    // Help counts only as the sole argument; with any other argument count a leading dash falls to
    // the unknown-option check below.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Any argument beginning with '-' (a lone "-" excepted) is refused with exit code 2 before the
    // count is checked, so an option never reaches the model parse.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "imagegen: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    char* end = nullptr;
    const long model = std::strtol(argv[1], &end, 10);
    // The whole first argument must be decimal: end == argv[1] means no digits and *end != '\0'
    // means trailing text such as "320x"; only 301, 302, 320 and 311 to 399 pass.
    if (end == argv[1] || *end != '\0' ||
        (model != 301 && model != 302 && model != 320 && (model < 311 || model > 399))) {
        std::fprintf(stderr, "imagegen: no memory layout for model %s\n%s", argv[1], kUsage);
        return 2;
    }
    const auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(static_cast<int>(model)));
    // A failed write exits with 1, apart from the usage errors' 2.
    if (!imagegen::WriteImageFile(memory, argv[2])) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
