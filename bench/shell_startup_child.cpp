// The program the shell start-up benchmark spawns: the analysis program's
// start-up to the first paint of its main frame's Run manager. Linked like the
// program itself, without the benchmark library. Started with --t0=<ns> (the
// parent's steady clock at the spawn), it writes the nanoseconds from then to
// that paint on stdout.
#include <cstdlib>
#include <cstring>

#include "bench/ShellStartupProgram.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::strncmp(argv[1], "--t0=", 5) != 0) return 2;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    shellstartup::g_spawnedAt = std::atoll(argv[1] + 5);
    static int childArgc = 1;
    static char name[] = "FennoTrelvo";
    static char* childArgv[] = {name, nullptr};
    platform::ui::UiSession session(childArgc, childArgv);
    return shellstartup::Program() < 0 ? 1 : 0;
}
