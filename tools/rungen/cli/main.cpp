// rungen <file> [hours] [channels] [rate code]: writes a long version-600 run file.
// rungen --sample <program folder>: writes the sample session and its first-start list.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/rungen/RunGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rungen <file> [hours] [channels] [rate code]\n");
        return 2;
    }
    if (std::string(argv[1]) == "--sample") {
        if (argc < 3 || !rungen::WriteSampleProgramData(argv[2])) {
            std::fprintf(stderr, "rungen: cannot write the sample session\n");
            return 1;
        }
        return 0;
    }
    rungen::LongRunPlan plan;
    if (argc > 2) plan.hours = std::atof(argv[2]);
    if (argc > 3) plan.channels = std::atoi(argv[3]);
    if (argc > 4) plan.rateCode = std::atoi(argv[4]);
    if (!rungen::GenerateLongRun600(argv[1], plan)) {
        std::fprintf(stderr, "rungen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
