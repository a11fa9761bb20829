#include "tests/support/toolkit/ToolkitKeys.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

#include "platform/ui/windows/Wnd.h"

namespace testsupport {

namespace {

QWidget* Widget(CWnd& box) {
    QWidget* widget = box.GetSafeHwnd();
    if (!widget) ADD_FAILURE() << "the box has no widget";
    return widget;
}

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
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
    PressKeys(box, QKeySequence::Paste);
}

void CommitInputMethod(CWnd& box, const std::string& utf8) {
    QWidget* widget = Widget(box);
    if (!widget) return;
    QInputMethodEvent event;
    event.setCommitString(QString::fromStdString(utf8));
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace testsupport
