#include "platform/ui/frames/WinApp.h"

#include <QApplication>
#include <QPointer>
#include <QPrinter>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <clocale>
#include <map>
#include <mutex>
#include <optional>

#include "platform/CrashHandler.h"
#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/ui/drawing/ToolkitStyle.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/windows/UiInternal.h"
#include "platform/ui/windows/WindowMessageBoxes.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
CWinApp* g_app = nullptr;
} // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "") {
    g_app = this;
}

CWinApp::~CWinApp() {
    // Documents close while the templates still exist.
    for (auto& t : m_templates)
        t->CloseAllDocuments(TRUE);
    m_templates.clear();
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

namespace {
// The wait cursors shown now, and those taken away while a box is shown
// (boxDepth boxes deep); the window thread changes them.
std::atomic<int> g_waitCursors{0}, g_suspendedCursors{0}, g_boxDepth{0};

bool OnWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A box waits for its answer under the normal cursor: the wait cursors go
// while it shows and come back once the outermost box is answered.
void TakeWaitCursorsAway() {
    if (!OnWindowThread()) return;
    ++g_boxDepth;
    for (; g_waitCursors > 0; --g_waitCursors, ++g_suspendedCursors)
        QApplication::restoreOverrideCursor();
}

void BringWaitCursorsBack() {
    if (!OnWindowThread() || g_boxDepth == 0 || --g_boxDepth > 0) return;
    for (; g_suspendedCursors > 0; --g_suspendedCursors, ++g_waitCursors)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}
} // namespace

bool platform::ui::WaitCursorShown() {
    return g_waitCursors.load() > 0;
}

CWaitCursor::CWaitCursor() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    static std::once_flag boxesTakeItAway;
    std::call_once(boxesTakeItAway,
                   [] { platform::SetMessageBoxSurround(&TakeWaitCursorsAway, &BringWaitCursorsBack); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bShown = true;
    ++g_waitCursors;
}

CWaitCursor::~CWaitCursor() {
    Restore();
}

void CWaitCursor::Restore() {
    if (!m_bShown) return;
    m_bShown = false;
    // One ending while a box shows had been taken away already.
    if (g_waitCursors > 0) {
        QApplication::restoreOverrideCursor();
        --g_waitCursors;
    } else if (g_suspendedCursors > 0) {
        --g_suspendedCursors;
    }
}

int CWinApp::Run() {
    if (!QCoreApplication::instance() || !m_pMainWnd) return ExitInstance();
    QCoreApplication::exec();
    return ExitInstance();
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
    if (docTemplate) m_templates.emplace_back(docTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const char* path) {
    return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    for (auto& t : m_templates)
        t->CloseAllDocuments(endSession);
}

namespace {
// What a printer choice carries from one printer object to another.
void CopyPrinterChoice(const QPrinter& from, QPrinter& to) {
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::PdfFormat)
        to.setOutputFileName(from.outputFileName());
    else if (!from.printerName().isEmpty())
        to.setPrinterName(from.printerName());
    to.setPageLayout(from.pageLayout());
    to.setCopyCount(from.copyCount());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
}
} // namespace

void CWinApp::OnFilePrintSetup() {
    QPrinter choice(QPrinter::HighResolution);
    ApplyPrinterSetup(choice);
    if (!platform::ui::CommonDialogs().SetupPrinter(m_pMainWnd, choice)) return;
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    CopyPrinterChoice(choice, *m_printer);
}

BOOL CWinApp::ApplyPrinterSetup(QPrinter& printer) const {
    if (!m_printer) return FALSE;
    CopyPrinterChoice(*m_printer, printer);
    return TRUE;
}

BOOL CWinApp::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    if (CCmdTarget::OnCmdMsg(id, code, ui)) return TRUE;
    if (id == ID_APP_EXIT) {
        if (code == CN_UPDATE_COMMAND_UI) {
            if (ui) ui->Enable(TRUE);
        } else if (m_pMainWnd) {
            m_pMainWnd->PostMessage(WM_CLOSE);
        }
        return TRUE;
    }
    return FALSE;
}

namespace platform::ui {

namespace {

// Drives the instance channel's server from the event loop: a socket notifier
// of the interface thread per watched descriptor and one timer for the
// server's next expiry (no thread, no network module).
class EventLoopInstanceDriver : public IInstanceChannelDriver {
public:
    explicit EventLoopInstanceDriver(InstanceChannelServer& server) : m_server(server) {
        m_timer = new QTimer(m_owner.get());
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { m_server.Expire(); });
    }

    void Watch(int fd) override {
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, m_owner.get());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [this, fd] { m_server.Readable(fd); });
        m_notifiers[fd] = notifier;
    }

    void Unwatch(int fd) override {
        auto it = m_notifiers.find(fd);
        if (it == m_notifiers.end()) return;
        // Deleted later: this may run inside the notifier's own signal.
        it->second->setEnabled(false);
        it->second->deleteLater();
        m_notifiers.erase(it);
    }

    void DeadlineChanged() override {
        const int ms = m_server.MsUntilExpire();
        if (ms < 0)
            m_timer->stop();
        else
            m_timer->start(ms);
    }

private:
    InstanceChannelServer& m_server;
    // The notifiers and the timer belong to one owner, which takes them all with the driver.
    std::unique_ptr<QObject> m_owner = std::make_unique<QObject>();
    QTimer* m_timer = nullptr;
    std::map<int, QSocketNotifier*> m_notifiers;
};

std::unique_ptr<IInstanceChannelDriver> MakeEventLoopDriver(InstanceChannelServer& server) {
    // Only on the interface thread of a running toolkit; elsewhere the listener keeps its thread.
    if (!QCoreApplication::instance() || !IsInterfaceThread()) return nullptr;
    return std::make_unique<EventLoopInstanceDriver>(server);
}

} // namespace

void UseEventLoopInstanceChannel(bool on) {
    SetInstanceListenerFactory(on ? &MakeEventLoopDriver : nullptr);
}

struct UiSession::State {
    std::unique_ptr<QApplication> app;
    WindowMessageBoxes boxes;
};

UiSession::UiSession(int& argc, char** argv) : m_state(std::make_unique<State>()) {
    if (!QCoreApplication::instance()) m_state->app = std::make_unique<QApplication>(argc, argv);
    InstallToolkitStyle();
    // The toolkit sets the locale from the environment; numbers and times stay in C.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    SetMessageBoxHandler(&m_state->boxes);
    UseEventLoopInstanceChannel(true);
}

UiSession::~UiSession() {
    UseEventLoopInstanceChannel(false);
    SetMessageBoxHandler(nullptr);
}

int ShowCrashNotice(const std::string& caption, const std::string& text) {
    return MessageBox(nullptr, text, caption, MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL | MB_SETFOREGROUND);
}

std::optional<int> RunCrashNoticeCall(int& argc, char** argv) {
    std::string caption, text;
    if (!crash::IsCrashNoticeCall(argc, argv, caption, text)) return std::nullopt;
    UiSession session(argc, argv);
    // Offscreen nobody could answer the box: unless a test records the
    // boxes, the notice goes to the standard error.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && !MessageBoxesRecorded())
        SetMessageBoxHandler(nullptr);
    ShowCrashNotice(caption, text);
    return 0;
}

int RunWinApp(CWinApp& app, int& argc, char** argv) {
    if (const std::optional<int> notice = RunCrashNoticeCall(argc, argv)) return *notice;
    UiSession session(argc, argv);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}

} // namespace platform::ui
