#include "platform/ui/frames/WinApp.h"

#include <QApplication>
#include <QPointer>
#include <QPrinter>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <map>

#include "platform/CrashHandler.h"
#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/drawing/ToolkitStyle.h"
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

CWaitCursor::CWaitCursor() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bShown = true;
}

CWaitCursor::~CWaitCursor() {
    Restore();
}

void CWaitCursor::Restore() {
    if (!m_bShown) return;
    QApplication::restoreOverrideCursor();
    m_bShown = false;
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
    if (!platform::ui::CommonDialogs().ChoosePrinter(m_pMainWnd, choice)) return;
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

// The instance channel on the event loop: a user-only local socket watched by
// socket notifiers of the interface thread (no thread, no network module).
class EventLoopInstanceListener : public IInstanceListenerBackend {
public:
    ~EventLoopInstanceListener() override { Stop(); }

    bool Start(const std::string& name, const std::string& path, UINT id,
               std::function<void()> onMessage) override {
        Stop();
        m_name = name;
        m_id = id;
        m_onMessage = std::move(onMessage);
        m_socket = OpenInstanceSocket(path, true);
        if (m_socket.fd < 0) return false;
        m_path = path;
        // The notifiers and timers belong to one owner, which takes them all when the listener stops.
        m_owner = std::make_unique<QObject>();
        auto* notifier = new QSocketNotifier(m_socket.fd, QSocketNotifier::Read, m_owner.get());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] { Accept(); });
        return true;
    }

    void Stop() override {
        for (auto& [fd, client] : m_clients)
            ::close(fd);
        m_clients.clear();
        m_owner.reset();
        CloseInstanceSocket(m_socket, m_path); // its file goes only while it is still the one made here
        m_path.clear();
    }

private:
    struct Client {
        QSocketNotifier* notifier = nullptr;
        QTimer* timer = nullptr;
        std::string line;
    };

    void Accept() {
        for (;;) {
            const int fd = ::accept4(m_socket.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR) continue;
                return; // none waiting (or a passing error): the notifier calls again
            }
            if (!InstancePeerIsSameUser(fd)) {
                ::close(fd);
                continue;
            }
            Client& client = m_clients[fd];
            client.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, m_owner.get());
            QObject::connect(client.notifier, &QSocketNotifier::activated, client.notifier,
                             [this, fd] { Read(fd); });
            // A sender has a short time to say what it wants.
            client.timer = new QTimer(m_owner.get());
            client.timer->setSingleShot(true);
            QObject::connect(client.timer, &QTimer::timeout, client.timer, [this, fd] { Drop(fd); });
            client.timer->start(kInstanceRequestWaitMs);
        }
    }

    void Drop(int fd) {
        auto it = m_clients.find(fd);
        if (it == m_clients.end()) return;
        // Deleted later: this runs inside one of the client's own signals.
        it->second.notifier->setEnabled(false);
        it->second.notifier->deleteLater();
        it->second.timer->stop();
        it->second.timer->deleteLater();
        m_clients.erase(it);
        ::close(fd);
    }

    void Read(int fd) {
        auto it = m_clients.find(fd);
        if (it == m_clients.end()) return;
        std::string& line = it->second.line;
        char buffer[128];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return; // more to come
            if (n <= 0) {
                Drop(fd); // the sender went, or the socket failed, before a whole line
                return;
            }
            const char* end =
                static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
            line.append(buffer, end ? static_cast<std::size_t>(end - buffer) : static_cast<std::size_t>(n));
            if (line.size() > kInstanceMaxLineBytes) {
                Drop(fd);
                return;
            }
            if (end) break;
        }
        std::string asked;
        bool known = false;
        const std::string answer = ParseInstanceRequest(line, asked)
                                       ? InstanceAnswer(asked, m_name, m_id, &known)
                                       : std::string("NO\n");
        const bool sent =
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(answer.size());
        Drop(fd);
        if (known && sent && m_onMessage) {
            auto fn = m_onMessage; // may stop, or end, this listener: nothing here is used after it
            fn();
        }
    }

    std::string m_name;
    UINT m_id = 0;
    std::function<void()> m_onMessage;
    InstanceSocket m_socket;
    std::string m_path;
    std::unique_ptr<QObject> m_owner;
    std::map<int, Client> m_clients;
};

std::unique_ptr<IInstanceListenerBackend> MakeEventLoopListener() {
    // Only on the interface thread of a running toolkit; elsewhere the listener keeps its thread.
    if (!QCoreApplication::instance() || !IsInterfaceThread()) return nullptr;
    return std::make_unique<EventLoopInstanceListener>();
}

} // namespace

void UseEventLoopInstanceChannel(bool on) {
    SetInstanceListenerFactory(on ? &MakeEventLoopListener : nullptr);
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

int RunWinApp(CWinApp& app, int& argc, char** argv) {
    std::string caption, text;
    if (crash::IsCrashNoticeCall(argc, argv, caption, text)) {
        UiSession session(argc, argv);
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) SetMessageBoxHandler(nullptr);
        ShowCrashNotice(caption, text);
        return 0;
    }
    UiSession session(argc, argv);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}

} // namespace platform::ui
