#include "tests/support/UiTestSupport.h"

#include <memory>
#include <utility>

#include <QApplication>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Wnd.h"
#include "tests/support/UiOutput.h"

namespace testsupport {

namespace {

class UiSessionEnvironment : public ::testing::Environment {
public:
    UiSessionEnvironment(const std::string& programName, std::function<void()> afterStart,
                         std::function<void()> beforeEnd)
        : m_name(programName), m_afterStart(std::move(afterStart)), m_beforeEnd(std::move(beforeEnd)) {}

    void SetUp() override {
        // The toolkit keeps argc and argv for the life of its application object.
        m_argv[0] = m_name.data();
        m_session = std::make_unique<platform::ui::UiSession>(m_argc, m_argv);
        if (m_afterStart) m_afterStart();
    }
    void TearDown() override {
        if (m_beforeEnd) m_beforeEnd();
        m_session.reset();
    }

private:
    std::string m_name;
    std::function<void()> m_afterStart;
    std::function<void()> m_beforeEnd;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<platform::ui::UiSession> m_session;
};

} // namespace

::testing::Environment* AddUiSession(const std::string& programName, std::function<void()> afterStart,
                                     std::function<void()> beforeEnd) {
    return ::testing::AddGlobalTestEnvironment(
        new UiSessionEnvironment(programName, std::move(afterStart), std::move(beforeEnd)));
}

std::string Screenshot(CWnd& wnd, const std::string& name) {
    const std::string path = UiOutputFolder() + "/" + name + ".png";
    if (wnd.SavePicture(path)) return path;
    ADD_FAILURE() << "no picture saved at " << path;
    return std::string();
}

void DragBottomRightCorner(CWnd& wnd, int dx, int dy) {
    QWidget* w = wnd.GetSafeHwnd();
    ASSERT_NE(w, nullptr);
    const QPointF corner(w->width() - 2, w->height() - 2);
    auto send = [w](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    // A window just moved or sized finds its grab areas a moment later: the pointer rests on the
    // corner until the window shows it can be sized there.
    for (int round = 0; round < 500; ++round) {
        send(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
        if (w->cursor().shape() == Qt::SizeFDiagCursor) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    ASSERT_EQ(w->cursor().shape(), Qt::SizeFDiagCursor) << "the corner cannot be grabbed";
    send(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    // In steps, as the pointer goes; the corner moves by the whole distance.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, corner + QPointF(dx * step / 4.0, dy * step / 4.0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, corner + QPointF(dx, dy), Qt::LeftButton, Qt::NoButton);
}

std::vector<std::string> BoxTexts(const platform::ScriptedMessageBoxes& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes())
        texts.push_back(box.text);
    return texts;
}

} // namespace testsupport
