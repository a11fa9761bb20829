#pragma once
// The toolkit's widgets as the window tests meet them where the window layer
// has no type for them: the message boxes on screen, and the paint events a
// widget receives. Part of fenno_test_support_ui.
#include <QObject>
#include <vector>

class QEvent;
class QMessageBox;

namespace testsupport {

// The message boxes visible now, in the toolkit's order of its top-level widgets.
std::vector<QMessageBox*> VisibleBoxes();

// Counts the paint events of the widgets it is installed on (installEventFilter).
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace testsupport
