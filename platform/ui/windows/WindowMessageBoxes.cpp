#include "platform/ui/windows/WindowMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/windows/UiInternal.h"
#include "platform/ui/windows/WinThread.h"
#include "platform/ui/windows/Wnd.h"

namespace platform::ui {

namespace {

QMessageBox::StandardButton ButtonFor(int id) {
    switch (id) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::Icon IconFor(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int WindowMessageBoxes::Show(const MessageBoxRequest& request) {
    if (!QCoreApplication::instance()) return DefaultMessageBoxAnswer(request.type);
    int answer = DefaultMessageBoxAnswer(request.type);
    RunOnInterfaceThread([&] {
        const CWnd* owner = request.owner;
        QWidget* parent =
            owner ? owner->GetSafeHwnd() : (AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
        QMessageBox box(IconFor(request.type), ToQ(request.caption), ToQ(request.text), QMessageBox::NoButton,
                        parent);
        const std::vector<int> ids = MessageBoxButtons(request.type);
        for (int id : ids) {
            QAbstractButton* button = box.addButton(ButtonFor(id));
            const std::string text = MessageBoxButtonText(id);
            if (button && !text.empty()) button->setText(ToQ(text));
        }
        box.setDefaultButton(ButtonFor(DefaultMessageBoxAnswer(request.type)));
        if (request.type & (MB_SYSTEMMODAL | MB_TOPMOST)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (int id : ids)
            if (clicked && box.button(ButtonFor(id)) == clicked) answer = id;
        // Closed without a button: Cancel (or No) when the box has one, as Escape gives.
        if (!clicked)
            for (int id : ids)
                if (id == IDCANCEL || (id == IDNO && ids.size() == 2)) answer = id;
    });
    return answer;
}

} // namespace platform::ui
