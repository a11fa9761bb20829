// The program's start-up as a user meets it: a real display with a window
// manager, real message boxes, and the activation the window manager gives.
// A tests database with a test whose run file was moved away and a test
// without a file name must give one box per file, naming it and its test,
// and then the main window with its menu bar and the Run manager listing the
// tests; making the program active again shows nothing more. The suite runs
// only in such a display (CTest entry StartUpUnderWindowManager.RealWindows).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/TrelvoProgram.h"
#include "analysis/views/ViewFormPrincipale.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/ScopedProgramLanguage.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ModalUser.h"

namespace {

namespace fs = std::filesystem;
using namespace trelvo;

// Watches for the program's message boxes while the program runs its own
// event loops, and answers each like a user: once the window manager has
// shown it and given it the focus, a click on its OK button. The first box
// is photographed with the whole screen.
class BoxWatcher {
public:
    explicit BoxWatcher(std::string screenshot)
        : m_screenshot(std::move(screenshot)), m_user([this](testsupport::ModalUser& u) { Look(u); }) {}
    std::vector<std::string> boxes; // the texts of the boxes answered
    std::string savedScreenshot;

private:
    void Look(testsupport::ModalUser& user) {
        // A box answered before is gone before the next one comes (which may
        // take its place in memory).
        auto* box = user.Find<QMessageBox>([this](QMessageBox* b) { return b != m_answered.data(); });
        if (!box) return;
        // Wait for the window manager to map and focus it, however long a busy machine takes.
        QWindow* window = box->windowHandle();
        if (!user.Until("the window manager to show and focus the box \"" + box->text().toStdString() + "\"",
                        window && window->isExposed() && box->isActiveWindow()))
            return;
        boxes.push_back(box->text().toStdString());
        if (savedScreenshot.empty()) {
            QApplication::processEvents(); // the box painted
            if (QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(m_screenshot)))
                savedScreenshot = m_screenshot;
        }
        m_answered = box;
        if (boxes.size() > 20) {
            // Each answer brings another box: the start-up never ends.
            std::cerr << "boxes keep coming; the last one: " << boxes.back() << "\n";
            std::_Exit(1);
        }
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (!ok) ok = box->buttons().isEmpty() ? nullptr : box->buttons().front();
        if (!ok) {
            box->reject();
            return;
        }
        const QPointF centre = QRectF(ok->rect()).center();
        const QPointF global = ok->mapToGlobal(centre);
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(ok, &press);
        QApplication::sendEvent(ok, &release);
    }

    std::string m_screenshot;
    QPointer<QMessageBox> m_answered;
    testsupport::ModalUser m_user;
};

class StartUpUnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs in a display with a window manager (tests/support/under-window-manager.sh)";
        const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
        ASSERT_NE(built, nullptr);
        fs::copy(built, m_program, fs::copy_options::recursive);
        fs::remove(m_program + "/" + GetMainIniName());
    }
    void TearDown() override {
        if (m_trelvo) {
            if (m_trelvo->App().m_pMainWnd) m_trelvo->App().m_pMainWnd->SendMessage(WM_CLOSE);
            platform::ui::ProcessPendingEvents();
            m_trelvo->Exit();
        }
    }
    // A TAB_PROVE row as the older-database import leaves it: no run rows, and
    // maybe no file name (NULL).
    void AddTest(const std::string& name, const std::string& folder, const std::string* file) {
        CQirGestioneDBProveTrelvo db;
        std::string error;
        ASSERT_EQ(db.OpenTestDatabase(m_program + "/DATABASE", error), 1) << error;
        db.ExecuteSQL("INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE) "
                      "VALUES ((SELECT COALESCE(MAX(CODICE_PROVA), 0) + 1 FROM TAB_PROVE), ?, ?, ?)",
                      {CDBVariant(name), file ? CDBVariant(*file) : CDBVariant(), CDBVariant(folder)});
        db.CloseTestDatabase();
    }
    static bool ProgramActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

    testsupport::TempDir m_dir;
    testsupport::TempDir m_runtime;
    std::string m_program = m_dir.File("program");
    testsupport::ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.c_str()};
    testsupport::ScopedEnv m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    testsupport::ScopedEnv m_domain{"USERDOMAIN", "REALWINDOWSTEST"};
    // The program's start-up sets its language (the files' code page with it); what was there is put back.
    testsupport::ScopedProgramLanguage m_language;
    std::unique_ptr<CTrelvoProgram> m_trelvo;
};

TEST_F(StartUpUnderWindowManager, RealWindows) {
    const std::string data = m_program + "/DATA/";
    const std::string movedAway = "moved away.zoz";
    AddTest("Moved away", data, &movedAway);
    AddTest("Without a file name", data, nullptr);
    BoxWatcher watcher(testsupport::UiOutputFolder() + "/FennoTrelvo-start-up-unreadable-run-files.png");

    // The program starts as its main starts it; its boxes are answered as they come.
    m_trelvo = std::make_unique<CTrelvoProgram>();
    ASSERT_TRUE(m_trelvo->Start());
    CMainFrame* frame = m_trelvo->App().MainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(testsupport::EventsUntil("the main window's focus", [&] { return ProgramActive(); }));
    platform::ui::ProcessPendingEvents();

    // One box per file, each naming its test and its file.
    ASSERT_EQ(watcher.boxes.size(), 2u);
    const std::string notThere = "Unable to open file (file path or name do not exist).";
    const std::vector<std::string> expected = {
        "The runs of the test 'Without a file name' could not be read from its file.\n" + notThere + "\n" +
            data,
        "The runs of the test 'Moved away' could not be read from its file.\n" + notThere + "\n" + data +
            "moved away.zoz"};
    EXPECT_EQ(watcher.boxes, expected);
    EXPECT_FALSE(watcher.savedScreenshot.empty());
    std::cout << "screenshot: " << watcher.savedScreenshot << "\n";

    // The Run manager lists both tests; the menu bar is there.
    CTrelvoDoc* doc = frame->GetTrelvoDocument();
    ASSERT_NE(doc, nullptr);
    CViewFormPrincipale* view = nullptr;
    for (CView* v : doc->Views())
        if (auto* p = dynamic_cast<CViewFormPrincipale*>(v)) view = p;
    ASSERT_NE(view, nullptr);
    std::vector<std::string> listed;
    for (int row = 0; row < view->m_gridProveRun.GetItemCount(); ++row)
        listed.push_back(view->m_gridProveRun.GetItemText(row, 0));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Moved away"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Without a file name"), listed.end());
    auto* main = qobject_cast<QMainWindow*>(frame->GetSafeHwnd());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->menuBar()->isVisible());
    EXPECT_GT(main->menuBar()->height(), 0);
    EXPECT_EQ(main->menuBar()->actions().size(), 6);

    // Another program takes the focus and goes; the program becomes active
    // again, refills its Run manager, and shows no box.
    const int fills = view->m_gridProveRun.m_nFillCount;
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        execlp("xmessage", "xmessage", "-center", "Another program", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto left =
        testsupport::EventsUntil("the other program taking the focus", [&] { return !ProgramActive(); });
    kill(other, SIGTERM);
    waitpid(other, nullptr, 0);
    ASSERT_TRUE(left);
    // The window manager gives the focus back by itself; if it has not after
    // a while, the user clicks the main window (either way the program
    // becomes active again, which is what is checked).
    if (!testsupport::EventsUntil(
            "the focus given back", [&] { return ProgramActive(); }, std::chrono::seconds(3))) {
        frame->SetForegroundWindow();
        ASSERT_TRUE(
            testsupport::EventsUntil("the main window's focus again", [&] { return ProgramActive(); }));
    }
    ASSERT_TRUE(testsupport::EventsUntil("the Run manager refilled on activation",
                                         [&] { return view->m_gridProveRun.m_nFillCount > fills; }));
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(watcher.boxes.size(), 2u) << "activation showed no box";
    EXPECT_TRUE(main->menuBar()->isVisible());

    const std::string png = testsupport::UiOutputFolder() + "/FennoTrelvo-start-up-after-activation.png";
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(png)));
    std::cout << "screenshot: " << png << "\n";
}

} // namespace
