#include "platform/ui/windows/WindowMessageBoxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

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

// A value of a box record: backslashes and line breaks written out.
std::string RecordValue(const QString& value) {
    std::string out;
    for (char c : FromQ(value)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

const char* IconWord(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Critical:
        return "stop";
    case QMessageBox::Question:
        return "question";
    case QMessageBox::Warning:
        return "warning";
    case QMessageBox::Information:
        return "information";
    default:
        return "none";
    }
}

// Appends the shown box to the record file (one write, so that boxes of
// several threads or processes do not mix) and answers its default button.
void RecordAndAnswer(QMessageBox& box, const std::string& file) {
    std::string buttons, windows;
    for (QAbstractButton* button : box.buttons())
        buttons += (buttons.empty() ? "" : "|") + RecordValue(button->text());
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &box && widget->isVisible())
            windows += (windows.empty() ? "" : "|") + std::string(widget->metaObject()->className());
    const std::string record = std::string("icon=") + IconWord(box.icon()) + "\ncaption=" +
                               RecordValue(box.windowTitle()) + "\nbuttons=" + buttons + "\nwindows=" + windows +
                               "\ntext=" + RecordValue(box.text()) + "\n\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const ssize_t written = ::write(fd, record.data(), record.size());
        (void)written; // a record not written shows as a box missing from the file
        ::close(fd);
    }
    QAbstractButton* answer = box.defaultButton();
    if (!answer && !box.buttons().isEmpty()) answer = box.buttons().front();
    if (answer)
        answer->click();
    else
        box.reject();
}

} // namespace

bool MessageBoxesRecorded() {
    const char* file = std::getenv(kMessageBoxRecordVariable);
    return file && *file;
}

int TitleBarWidth(const std::string& caption) {
    // The window manager draws the title in a font of its own: the program's
    // font in bold is a fair measure, with room for the title bar's icon and
    // its three buttons (each about one and a half lines square) and margins.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int button = metrics.height() * 3 / 2;
    // A window without a title shows the program's name.
    const QString title = caption.empty() ? QGuiApplication::applicationDisplayName() : ToQ(caption);
    return metrics.horizontalAdvance(title) + 4 * button + 4 * metrics.averageCharWidth();
}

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
        // The box sizes itself to its layout: a spacer as wide as the title
        // bar needs keeps the whole caption on it.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(TitleBarWidth(request.caption), 0, QSizePolicy::Minimum,
                                          QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
        if (request.type & (MB_SYSTEMMODAL | MB_TOPMOST)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (MessageBoxesRecorded())
            QTimer::singleShot(0, &box, [&box, file = std::string(std::getenv(kMessageBoxRecordVariable))] {
                RecordAndAnswer(box, file);
            });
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
