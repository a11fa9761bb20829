// layercheck <source tree>: prints every include that breaks a folder README's
// "Must not depend on" rule and every include cycle between components;
// exits with 1 when there is one.
#include <cstdio>
#include <string>

#include "tools/layercheck/LayerCheck.h"

namespace {

constexpr const char* kUsage =
    "usage: layercheck <source tree>\n"
    "       layercheck --help\n"
    "Prints every include that breaks the \"Must not depend on\" rule of a folder's\n"
    "README (or of a README above it), and every include cycle between components\n"
    "(.h/.cpp pairs); exits with 1 when there is one.\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "layercheck: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const auto findings = layercheck::CheckTree(argv[1]);
    for (const auto& f : findings)
        std::printf("%s:%d: %s\n", f.file.c_str(), f.line, f.message.c_str());
    return findings.empty() ? 0 : 1;
}
