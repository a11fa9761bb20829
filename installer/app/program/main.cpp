// The driver installer: its start-up (installer/app/DrevixStartUp.h).
#include "installer/app/DrevixStartUp.h"

int main(int argc, char** argv) {
    return drevix::RunDrevix(argc, argv);
}
