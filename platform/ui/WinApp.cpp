/*
 * Holds the application object, the per-run toolkit session and a local-socket instance listener.
 * CWinApp registers itself as the global application when constructed and owns its document
 * templates. Its Run enters the toolkit's event loop only when both a toolkit and a main window
 * exist. RunWinApp ties these together by opening a UiSession, then calling InitInstance and Run.
 * UiSession creates the QApplication when none exists, installs a WindowMessageBoxes handler and
 * switches the instance channel to an event-loop listener, undoing the last two when destroyed.
 * That listener accepts only same-user peers and answers one request line per client.
 */
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <clocale>
#include <sys/stat.h>

#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Seams.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/WindowMessageBoxes.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {
CWinApp* g_app = nullptr;
} // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "") {
    // The latest application constructed wins; the destructor clears the global only if it still
    // points here.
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

CWnd* AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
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
    // Restore is idempotent, so calling it early and then letting the destructor run pops the
    // override cursor once.
    if (!m_bShown) return;
    QApplication::restoreOverrideCursor();
    m_bShown = false;
}

int CWinApp::Run() {
    // With no toolkit or no main window there is no loop to run, and ExitInstance's result is
    // returned at once.
    if (!QCoreApplication::instance() || !m_pMainWnd) return ExitInstance();
    QCoreApplication::exec();
    return ExitInstance();
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
    if (docTemplate) m_templates.emplace_back(docTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const char* path) {
    // Only the first registered template opens files.
    return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    for (auto& t : m_templates)
        t->CloseAllDocuments(endSession);
}

void CWinApp::OnFilePrintSetup() {
    QPrinter printer;
    platform::ui::CommonDialogs().ChoosePrinter(m_pMainWnd, printer);
}

BOOL CWinApp::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    // Handlers found by the base routing come first; ID_APP_EXIT is handled here only when none
    // claimed it.
    if (CCmdTarget::OnCmdMsg(id, code, ui)) return TRUE;
    if (id == ID_APP_EXIT) {
        if (code == CN_UPDATE_COMMAND_UI) {
            if (ui) ui->Enable(TRUE);
        } else if (m_pMainWnd) {
            // The close is posted rather than sent, so the window closes after the current command
            // returns.
            m_pMainWnd->PostMessage(WM_CLOSE);
        }
        return TRUE;
    }
    return FALSE;
}

namespace platform::ui {

namespace {

// The instance channel on the event loop: Qt's local server, restricted to the user.
class EventLoopInstanceListener : public IInstanceListenerBackend {
public:
    ~EventLoopInstanceListener() override { Stop(); }

    bool Start(const std::string& name, const std::string& path, UINT id,
               std::function<void()> onMessage) override {
        m_name = name;
        m_id = id;
        m_onMessage = std::move(onMessage);
        // The toolkit's server with user-only access binds beside the path and renames over
        // it, which would take a live copy's socket: the path is checked first. A live
        // listener, or a file that is no socket, keeps it; a socket left by a copy that ended goes.
        struct stat st {};
        // lstat looks at the path itself, so a symbolic link there counts as no socket and blocks
        // the start.
        if (::lstat(path.c_str(), &st) == 0) {
            // Start fails when the path is not a socket, when another copy still listens there, or
            // when a stale socket cannot be removed.
            if (!S_ISSOCK(st.st_mode) || InstanceSocketLive(path) || ::unlink(path.c_str()) != 0)
                return false;
        }
        m_server = new QLocalServer();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(ToQ(path))) {
            delete m_server;
            m_server = nullptr;
            return false;
        }
        // The server is the context object, so this connection goes away with the server in Stop.
        QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this] { Accept(); });
        return true;
    }

    void Stop() override {
        if (!m_server) return;
        m_server->close(); // removes the socket file
        delete m_server;
        m_server = nullptr;
    }

private:
    void Accept() {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            // Peers of another user are dropped before anything is read from them.
            if (!InstancePeerIsSameUser(static_cast<int>(client->socketDescriptor()))) {
                client->abort();
                client->deleteLater();
                continue;
            }
            // A sender has a short time to say what it wants.
            auto* timer = new QTimer(client);
            timer->setSingleShot(true);
            // The timer is a child of the client, so it is freed along with the client.
            QObject::connect(timer, &QTimer::timeout, client, [client] { client->abort(); });
            timer->start(kInstanceRequestWaitMs);
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] { Read(client); });
            // Bytes that came before the readyRead connection are read now, since no new signal
            // would report them.
            if (client->bytesAvailable() > 0) Read(client);
        }
    }

    void Read(QLocalSocket* client) {
        if (!client->canReadLine()) {
            // A partial line longer than the limit ends the connection; a shorter one waits for
            // more bytes.
            if (client->bytesAvailable() > static_cast<qint64>(kInstanceMaxLineBytes)) client->abort();
            return;
        }
        QByteArray line = client->readLine(static_cast<qint64>(kInstanceMaxLineBytes) + 2);
        // A line that still lacks its newline after the bounded read was too long, and the client
        // is aborted.
        if (!line.endsWith('\n')) {
            client->abort();
            return;
        }
        line.chop(1);
        std::string asked;
        bool known = false;
        std::string answer = ParseInstanceRequest(line.toStdString(), asked)
                                 ? InstanceAnswer(asked, m_name, m_id, &known)
                                 : std::string("NO\n");
        client->write(answer.data(), static_cast<qint64>(answer.size()));
        client->flush();
        client->disconnectFromServer();
        // One request per connection: any further data from the client is ignored.
        QObject::disconnect(client, &QLocalSocket::readyRead, nullptr, nullptr);
        if (known && m_onMessage) {
            // Calling a copy keeps the function object alive while it runs, even if it replaces
            // m_onMessage or deletes this listener.
            auto fn = m_onMessage; // may stop this listener
            fn();
        }
    }

    std::string m_name;
    UINT m_id = 0;
    std::function<void()> m_onMessage;
    QLocalServer* m_server = nullptr;
};

std::unique_ptr<IInstanceListenerBackend> MakeEventLoopListener() {
    // Only on the interface thread of a running toolkit; elsewhere the listener keeps its thread.
    if (!QCoreApplication::instance() || !IsInterfaceThread()) return nullptr;
    return std::make_unique<EventLoopInstanceListener>();
}

} // namespace

void UseEventLoopInstanceChannel(bool on) {
    // Off clears the factory that on installs.
    SetInstanceListenerFactory(on ? &MakeEventLoopListener : nullptr);
}

struct UiSession::State {
    std::unique_ptr<QApplication> app;
    WindowMessageBoxes boxes;
};

UiSession::UiSession(int& argc, char** argv) : m_state(std::make_unique<State>()) {
    // An existing application is reused and not owned; only one made here is destroyed with the
    // session.
    if (!QCoreApplication::instance()) m_state->app = std::make_unique<QApplication>(argc, argv);
    // The toolkit sets the locale from the environment; numbers and times stay in C.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    SetMessageBoxHandler(&m_state->boxes);
    UseEventLoopInstanceChannel(true);
}

// Undoes the constructor's hooks in reverse order; a QApplication made here goes last, with
// m_state.
UiSession::~UiSession() {
    UseEventLoopInstanceChannel(false);
    SetMessageBoxHandler(nullptr);
}

int RunWinApp(CWinApp& app, int& argc, char** argv) {
    UiSession session(argc, argv);
    if (!app.InitInstance()) {
        // A failed InitInstance still gets ExitInstance, and the run ends with 1 without entering
        // the loop.
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}

} // namespace platform::ui
