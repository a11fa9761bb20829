/*
 * Provides helpers on the wrapper's widget: CreatePushButton makes a shown child button that
 * carries its id in the control id property, and the other two read the pressed and focus states.
 * Each gives FALSE when the wrapper has no widget.
 */
#include "platform/ui/windows/ButtonWindows.h"

#include <QPushButton>

#include "platform/ui/windows/UiInternal.h"

namespace platform::ui {

BOOL CreatePushButton(CButton& button, std::string_view text, const CRect& rect, CWnd* parent, UINT id) {
    if (button.GetSafeHwnd() || !parent || !parent->GetSafeHwnd()) return FALSE;
    auto* b = new QPushButton(ToQ(text), parent->GetSafeHwnd());
    b->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    b->setProperty(kControlIdProperty, static_cast<int>(id));
    // When the wrapper will not take the button, nothing owns it, so it is deleted here.
    if (!button.AttachOwned(b)) {
        delete b;
        return FALSE;
    }
    b->show();
    return TRUE;
}

BOOL IsButtonDown(const CWnd& button) {
    auto* b = qobject_cast<QAbstractButton*>(button.GetSafeHwnd());
    return b && b->isDown() ? TRUE : FALSE;
}

BOOL HasFocus(const CWnd& wnd) {
    QWidget* w = wnd.GetSafeHwnd();
    return w && w->hasFocus() ? TRUE : FALSE;
}

} // namespace platform::ui
