// FennoTrelvo: the analysis program.
#include "analysis/views/TrelvoProgram.h"

int main(int argc, char** argv) {
    return trelvo::RunTrelvoProgram(argc, argv);
}
