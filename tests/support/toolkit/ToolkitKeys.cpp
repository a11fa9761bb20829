/*
 * Drives a box's toolkit widget the way a user would, with key clicks, standard key sequences,
 * pastes, context-menu actions and input-method commits, each sent to the QWidget that the box's
 * GetSafeHwnd gives. Every entry point first fetches that widget through Widget and does nothing
 * further when there is none. The once-answering pastes put an AnswersOnce object on the clipboard
 * and share a request counter with it. The caller reads that counter right after the paste keys or
 * the menu action.
 */
#include "tests/support/toolkit/ToolkitKeys.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include "platform/ui/windows/Wnd.h"

namespace testsupport {

namespace {

// A box without a widget adds a non-fatal test failure and gives null, so the caller sends no
// event to it.
QWidget* Widget(CWnd& box) {
    QWidget* widget = box.GetSafeHwnd();
    if (!widget) ADD_FAILURE() << "the box has no widget";
    return widget;
}

// Plain text that is handed over on the first request only; later requests
// get nothing, as from an owner that has gone. The count outlives the data,
// which the clipboard owns and may delete.
class AnswersOnce : public QMimeData {
public:
    AnswersOnce(QString text, std::shared_ptr<int> requests)
        : m_text(std::move(text)), m_requests(std::move(requests)) {}
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == u"text/plain"; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        // The short-circuit counts only text/plain requests, refused ones included. Only the first
        // request, which takes the count to 1, gets the data, and the final count is the number of
        // times the box asked.
        if (mimeType != u"text/plain" || ++*m_requests > 1) return {};
        // A request for a QString gets the text itself, and a request for any other type gets its
        // UTF-8 bytes.
        return type.id() == QMetaType::QString ? QVariant(m_text) : QVariant(m_text.toUtf8());
    }

private:
    QString m_text;
    std::shared_ptr<int> m_requests;
};

} // namespace

void TypeKeys(CWnd& box, const std::string& utf8) {
    QWidget* widget = Widget(box);
    if (!widget) return;
    const QString text = QString::fromStdString(utf8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        // A character outside the Basic Plane is one key with both its halves.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString key = text.mid(i, length);
        i += length - 1;
        // Latin-1 letters have keys of their own (the upper-case code); others none.
        const char16_t upper = key.size() == 1 ? key.at(0).toUpper().unicode() : 0;
        const auto code = upper >= 0x20 && upper <= 0xFF ? static_cast<Qt::Key>(upper) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, code, key, Qt::NoModifier);
    }
}

void PressKeys(CWnd& box, QKeySequence::StandardKey key) {
    if (QWidget* widget = Widget(box)) QTest::keySequence(widget, QKeySequence(key));
}

void PressKey(CWnd& box, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (QWidget* widget = Widget(box)) QTest::keyClick(widget, key, modifiers);
}

void PasteText(CWnd& box, const std::string& utf8) {
    // This replaces whatever the clipboard held before.
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
    PressKeys(box, QKeySequence::Paste);
}

// The counter starts at 0. The clipboard takes ownership of the mime data, while the caller keeps
// a read-only share of the counter, which stays valid after the clipboard deletes the data.
std::shared_ptr<const int> SetClipboardAnsweringOnce(const std::string& utf8) {
    auto requests = std::make_shared<int>(0);
    QGuiApplication::clipboard()->setMimeData(new AnswersOnce(QString::fromStdString(utf8), requests));
    return requests;
}

int PasteFromOwnerAnsweringOnce(CWnd& box, const std::string& utf8) {
    const std::shared_ptr<const int> requests = SetClipboardAnsweringOnce(utf8);
    PressKeys(box, QKeySequence::Paste);
    // The count is read once the paste keys have been delivered, so it covers the requests made
    // while the box handled them.
    return *requests;
}

QMenu* OpenContextMenu(CWnd& box) {
    QWidget* widget = Widget(box);
    if (!widget) return nullptr;
    // A multi-line box gets its mouse events on its viewport, so the event is sent there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();
    // The point sits just inside the widget's top-left corner, and the event carries both the
    // local point and its screen position.
    const QPoint at(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
    // The menu counts as shown only if it is the active popup when the event returns. Anything
    // else gives null.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

bool ChooseFromContextMenu(CWnd& box, const char* name) {
    QMenu* menu = OpenContextMenu(box);
    if (!menu) {
        ADD_FAILURE() << "the box shows no context menu";
        return false;
    }
    QAction* chosen = nullptr;
    // When several actions share the name, the last one wins.
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String(name)) chosen = action;
    const bool enabled = chosen && chosen->isEnabled();
    if (enabled) chosen->trigger();
    // The menu is closed whether or not an action ran, so no popup is left for the next step.
    menu->close();
    if (!enabled) ADD_FAILURE() << "the context menu has no enabled " << name;
    return enabled;
}

int MenuPasteFromOwnerAnsweringOnce(CWnd& box, const std::string& utf8) {
    const std::shared_ptr<const int> requests = SetClipboardAnsweringOnce(utf8);
    // The result is not checked here because a missing or disabled Paste has already failed the
    // test.
    ChooseFromContextMenu(box, "edit-paste");
    return *requests;
}

void CommitInputMethod(CWnd& box, const std::string& utf8) {
    QWidget* widget = Widget(box);
    if (!widget) return;
    // The event carries only a commit string with no preedit text, so the box receives finished
    // text at the caret.
    QInputMethodEvent event;
    event.setCommitString(QString::fromStdString(utf8));
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace testsupport
