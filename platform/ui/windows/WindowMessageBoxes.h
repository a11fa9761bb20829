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

class WindowMessageBoxes : public IMessageBoxHandler {
public:
    int Show(const MessageBoxRequest& box) override;
};

} // namespace platform::ui
