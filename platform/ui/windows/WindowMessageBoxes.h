#pragma once
// The window-backed message box behind the platform's message-box seam. A box
// asked for from another thread is shown on the interface thread while the
// asking thread waits.
#include <string>

#include "platform/MessageBox.h"

namespace platform::ui {

// The width a window (a box, a dialog) needs for its whole caption on the
// title bar (pixels); an empty caption stands for the program's name, which
// the title bar then shows.
int TitleBarWidth(const std::string& caption);

// The environment variable that makes the window boxes of a process record
// themselves: a test that starts a program binary names a file in it, and
// each box is then shown, appended to that file as one record and answered
// with its default button, so that a box of a program without a display
// neither waits for ever nor goes unseen. A record is lines of "key=value",
// ended by an empty line: icon (none, stop, question, warning, information),
// caption, buttons (their texts, separated by '|'), windows (the other
// visible top-level windows when the box showed: their class names, separated
// by '|') and text; in the values a backslash is written "\\" and a line
// break "\n".
inline constexpr char kMessageBoxRecordVariable[] = "FENNO_MESSAGE_BOX_RECORD";
// Whether this process's window boxes are recorded (the variable is set).
bool MessageBoxesRecorded();

class WindowMessageBoxes : public IMessageBoxHandler {
public:
    int Show(const MessageBoxRequest& box) override;
};

} // namespace platform::ui
