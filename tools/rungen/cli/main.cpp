// rungen <file> [hours] [channels] [rate code]: writes a long version-600 run file.
// rungen --sample <program folder>: writes the sample session and its first-start list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/rungen/RunGenerator.h"

namespace {

// Printed to stderr with exit code 2 on any misuse, and to stdout with exit code 0 only for --help
// or -h.
constexpr const char* kUsage =
    "usage: rungen <file> [hours] [channels] [rate code]\n"
    "       rungen --sample <program folder>\n"
    "       rungen --help\n"
    "Writes a version-600 run file of generated samples: 2 hours, 30 channels and\n"
    "rate code 5 (100 samples a second) unless given. With --sample, writes the\n"
    "sample session into DATA of a program folder and the first-start list that\n"
    "adds it to the tests database.\n";

// Names the rejected argument, appends the usage text and returns 2, which main passes straight
// out as the exit code.
int Refuse(const char* what, const char* arg) {
    std::fprintf(stderr, "rungen: %s '%s'\n%s", what, arg, kUsage);
    return 2;
}

// Accepts the text only if strtod consumes all of it and the value lies in [low, high] inclusive:
// "2.5h" fails on the trailing 'h', and an empty string fails because end stays at text. out is
// written even when the text is refused.
bool ParseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= low && out <= high;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
        // --help takes no further argument; "rungen --help x" is refused.
        if (argc != 2) return Refuse("unexpected argument", argv[2]);
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (first == "--sample") {
        if (argc != 3) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (!rungen::WriteSampleProgramData(argv[2])) {
            std::fprintf(stderr, "rungen: cannot write the sample session\n");
            return 1;
        }
        return 0;
    }
    // A file name never starts with '-' here: that is an option this tool does not know.
    if (first.size() > 1 && first[0] == '-') return Refuse("unknown option", argv[1]);
    // At most a file name and three numbers (argv[1..4]); argv[5] is the first surplus argument.
    if (argc > 5) return Refuse("too many arguments from", argv[5]);
    rungen::LongRunPlan plan;
    double value = 0;
    if (argc > 2) {
        // The lower bound 0.0001 rejects zero and negative durations.
        if (!ParseNumber(argv[2], 0.0001, 1000.0, value)) return Refuse("hours must be a number above 0, not", argv[2]);
        plan.hours = value;
    }
    if (argc > 3) {
        // The range check alone would let 2.5 through; comparing with its int cast requires a
        // whole number.
        if (!ParseNumber(argv[3], 1, 32767, value) || value != static_cast<int>(value))
            return Refuse("channels must be a whole number from 1 to 32767, not", argv[3]);
        plan.channels = static_cast<int>(value);
    }
    if (argc > 4) {
        // The code must be whole, within 0..100, and known to SamplesPerSecond, which returns 0
        // for codes outside its table.
        if (!ParseNumber(argv[4], 0, 100, value) || value != static_cast<int>(value) ||
            rungen::SamplesPerSecond(static_cast<int>(value)) == 0)
            return Refuse("no sampling rate has the code", argv[4]);
        plan.rateCode = static_cast<int>(value);
    }
    // A failed write exits with 1, apart from the 2 used for argument errors.
    if (!rungen::GenerateLongRun600(argv[1], plan)) {
        std::fprintf(stderr, "rungen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
