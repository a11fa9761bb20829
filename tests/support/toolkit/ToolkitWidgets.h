#pragma once
// The toolkit's widgets as the window tests meet them where the window layer
// has no type for them: the message boxes on screen, a dialog's buttons as a
// user clicks them, and the paint events a widget receives. Part of fenno_test_support_ui.
#include <QObject>
#include <string>
#include <vector>

class QAbstractButton;
class QEvent;
class QMessageBox;
class QWidget;

namespace testsupport {

// The message boxes visible now, in the toolkit's order of its top-level widgets.
std::vector<QMessageBox*> VisibleBoxes();

// The button of a dialog that carries the control id (its "controlId" property).
QAbstractButton* ButtonWithId(QWidget* dialog, int id);

// The user clicks: queued, so that a box or dialog the click opens runs
// outside the timer that plays the user (a timer is not entered again). A
// missing button fails the test.
void ClickLater(QAbstractButton* button);

// What the user sees, as pictures in UiOutputFolder(): under a window
// manager the whole screen (<name>_screen.png); offscreen the box
// (<name>_box.png) and the window behind it (<name>.png), either may be null.
void SaveWhatTheUserSees(const std::string& name, QWidget* box, QWidget* behind);

// Counts the paint events of the widgets it is installed on (installEventFilter).
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace testsupport
