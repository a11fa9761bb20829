// The baseline of the start-up benchmark: a Qt program that starts its core
// application object and ends.
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return 0;
}
