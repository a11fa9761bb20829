/*
 * Gives tests hold of toolkit widgets that have no window-layer type: the visible message boxes, a
 * dialog's buttons found by their "controlId" property, clicks queued to the event loop, screen
 * pictures saved under UiOutputFolder(), and an event filter that counts paint events.
 */
#include "tests/support/toolkit/ToolkitWidgets.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include "tests/support/UiOutput.h"

namespace testsupport {

std::vector<QMessageBox*> VisibleBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
    return boxes;
}

QAbstractButton* ButtonWithId(QWidget* dialog, int id) {
    if (!dialog) return nullptr;
    // The first button with the id wins. A button without the property reads as 0, so id 0 matches
    // it.
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->property("controlId").toInt() == id) return b;
    return nullptr;
}

void ClickLater(QAbstractButton* button) {
    if (!button) {
        ADD_FAILURE() << "the button to click is not there";
        return;
    }
    // The guarded pointer becomes null if the button is deleted before the queued call runs, and
    // the click is then skipped.
    QPointer<QAbstractButton> b(button);
    QMetaObject::invokeMethod(
        button,
        [b] {
            if (b) b->click();
        },
        Qt::QueuedConnection);
}

void SaveWhatTheUserSees(const std::string& name, QWidget* box, QWidget* behind) {
    const QString path = QString::fromStdString(UiOutputFolder() + "/" + name);
    // Under xcb, window id 0 grabs the whole root screen. On other platforms each widget renders
    // itself.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path + "_screen.png")) << name;
        return;
    }
    if (box) EXPECT_TRUE(box->grab().save(path + "_box.png")) << name;
    if (behind) EXPECT_TRUE(behind->grab().save(path + ".png")) << name;
}

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets the paint still reach the widget.
    return false;
}

} // namespace testsupport
