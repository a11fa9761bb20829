/*
 * Creates standard controls in code as children of a parent window. Each control is placed at the
 * rectangle, carries its id in the control id property and is attached to its wrapper, which owns
 * it. Every function checks first that the parent has a window and the wrapper has none. A control
 * the wrapper refuses is deleted at once, and a control is shown only when visible is set.
 */
#include "platform/ui/windows/ControlCreation.h"

#include <QComboBox>
#include <QPushButton>

#include "platform/ui/windows/UiInternal.h"

using namespace platform::ui;

BOOL CreatePushButton(CButton& button, std::string_view text, CWnd* parent, const CRect& rect, UINT id,
                      BOOL visible) {
    if (!parent || !parent->GetSafeHwnd() || button.GetSafeHwnd()) return FALSE;
    auto* w = new QPushButton(ToQ(text), parent->GetSafeHwnd());
    w->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    w->setAutoDefault(false); // Enter stays with the dialog's default button
    w->setProperty(kControlIdProperty, static_cast<int>(id));
    // A widget the wrapper does not accept has no owner, so it is deleted here.
    if (!button.AttachOwned(w)) {
        delete w;
        return FALSE;
    }
    if (visible) w->show();
    return TRUE;
}

BOOL CreateDropDownList(CComboBox& combo, CWnd* parent, const CRect& rect, UINT id, BOOL visible) {
    if (!parent || !parent->GetSafeHwnd() || combo.GetSafeHwnd()) return FALSE;
    auto* w = new QComboBox(parent->GetSafeHwnd());
    // Not editable, so the box is a list to choose from with no text field.
    w->setEditable(false);
    w->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    w->setProperty(kControlIdProperty, static_cast<int>(id));
    if (!combo.AttachOwned(w)) {
        delete w;
        return FALSE;
    }
    if (visible) w->show();
    return TRUE;
}

void BringWindowToTop(CWnd& window) {
    // Does nothing when the wrapper has no widget.
    if (QWidget* w = window.GetSafeHwnd()) w->raise();
}
