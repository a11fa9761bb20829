// layercheck <source tree>: prints every include that breaks a folder README's
// "Must not depend on" rule; exits with 1 when there is one.
#include <cstdio>

#include "tools/layercheck/LayerCheck.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layercheck <source tree>\n");
        return 2;
    }
    const auto findings = layercheck::CheckTree(argv[1]);
    for (const auto& f : findings)
        std::printf("%s:%d: %s\n", f.file.c_str(), f.line, f.message.c_str());
    return findings.empty() ? 0 : 1;
}
