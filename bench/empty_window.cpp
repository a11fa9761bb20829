// The baseline of the start-up benchmarks: an empty Qt program that shows one
// empty window (a maximised main window, or a dialog with --dialog) and ends
// after its first paint. With --t0=<ns> (the starting process's steady clock
// at the spawn) it writes the nanoseconds from the spawn to that first paint.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/SpawnTiming.h"

namespace {

std::int64_t g_spawnedAt = 0;

class FirstPaintProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_done = true;
            if (g_spawnedAt > 0) benchspawn::ReportSinceSpawn(g_spawnedAt);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv) {
    bool dialog = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--t0=", 5) == 0) g_spawnedAt = std::atoll(argv[i] + 5);
        if (std::strcmp(argv[i], "--dialog") == 0) dialog = true;
    }
    QApplication app(argc, argv);
    FirstPaintProbe probe;
    app.installEventFilter(&probe);
    std::unique_ptr<QWidget> window;
    // A main window is shown maximised, as the analysis program's main frame is.
    if (dialog) {
        window = std::make_unique<QDialog>();
        window->show();
    } else {
        window = std::make_unique<QMainWindow>();
        window->showMaximized();
    }
    return app.exec();
}
