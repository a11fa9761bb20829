#include "tests/support/toolkit/ToolkitWidgets.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>

namespace testsupport {

std::vector<QMessageBox*> VisibleBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
    return boxes;
}

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
}

} // namespace testsupport
