// The program the download start-up benchmark spawns: the download
// program's start-up as its main() does it, to the first paint of its main
// dialog, then shut down. Linked like the program itself, without the
// benchmark library. Started with --t0=<ns> (the parent's steady clock at the
// spawn), it writes the nanoseconds from then to that paint on stdout.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "bench/SpawnTiming.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/QirGestioneINI.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/RunBuildingGlobals.h"
#include "download/logger/SampleRateLookup.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "download/ui/RunListOpener.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "platform/ui/frames/WinApp.h"

void RegisterDownloadUiTemplatesEmbedded();

namespace {

std::int64_t g_spawnedAt = 0;         // the parent's clock at the spawn, in ns
std::function<void()> g_onFirstPaint; // ends the child's window once it is painted

// Watches every widget's paint events; the first one of a shown window
// writes the time since the spawn (ns) to stdout and ends the window.
class FirstPaintProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->isVisible()) {
            m_done = true;
            benchspawn::ReportSinceSpawn(g_spawnedAt);
            QTimer::singleShot(0, [] {
                if (g_onFirstPaint) g_onFirstPaint();
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

// The main dialog as the program runs it, ended at its first paint.
class ProbedMainDialog : public scarvon::CScarvonDlg {
public:
    BOOL OnInitDialog() override {
        const BOOL result = scarvon::CScarvonDlg::OnInitDialog();
        g_onFirstPaint = [this] { EndDialog(IDCANCEL); };
        return result;
    }
};

// The download program's start-up as its main() does it, to its main dialog.
int DownloadChild(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    scarvon::InstallSampleRateLookup();
    scarvon::InitRunBuildingGlobals();
    auto ui = std::make_unique<platform::ui::UiSession>(argc, argv);
    FirstPaintProbe probe;
    qApp->installEventFilter(&probe);
    RegisterDownloadUiTemplatesEmbedded();
    scarvon::CScarvonApp& app = scarvon::theApp;
    app.SetCommandLine(std::string());
    if (!app.StartUp()) return 1;
    scarvon::InitDownloadEngineGlobals();
    app.StartInstanceListener([] { scarvon::BringMainDialogForward(); });
    std::string lastRunFile;
    scarvon::CQirGestioneINI::ReadLastZozFile(lastRunFile, std::string(), FALSE, app.GetAppFolder());
    scarvon::GetLanguageDb(4);
    scarvon::InstallRunListOpener();
    {
        ProbedMainDialog dlg;
        dlg.DoModal();
    }
    scarvon::WaitForDownloadWorker(15000);
    scarvon::CScarvonApp::FreeSharedObjects();
    app.StopInstanceListener();
    app.ExitInstance();
    scarvon::FreeDownloadEngineGlobals();
    qApp->removeEventFilter(&probe);
    ui.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strncmp(argv[1], "--t0=", 5) != 0) return 2;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_spawnedAt = std::atoll(argv[1] + 5);
    static int childArgc = 1;
    static char name[] = "download";
    static char* childArgv[] = {name, nullptr};
    return DownloadChild(childArgc, childArgv);
}
