#include "platform/ui/windows/MouseMessages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/windows/UiInternal.h"
#include "platform/ui/windows/Wnd.h"

namespace platform::ui {

BOOL EnableMouseMessages(CWnd& wnd) {
    QWidget* w = wnd.GetSafeHwnd();
    if (!w) return FALSE;
    // Every window already hears the mouse through its hook (CWnd::OnMouse and
    // the message handlers); moves without a button held need tracking on.
    w->setMouseTracking(true);
    return TRUE;
}

namespace {

void Send(QWidget* w, QEvent::Type type, CPoint at) {
    const QPointF local(at.x, at.y);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, w->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

void SimulateClick(CWnd& wnd, CPoint at) {
    QWidget* w = wnd.GetSafeHwnd();
    if (!w) return;
    Send(w, QEvent::MouseButtonPress, at);
    Send(w, QEvent::MouseButtonRelease, at);
}

void SimulateDoubleClick(CWnd& wnd, CPoint at) {
    QWidget* w = wnd.GetSafeHwnd();
    if (!w) return;
    // The toolkit's order: press, release, double-click, release.
    Send(w, QEvent::MouseButtonPress, at);
    Send(w, QEvent::MouseButtonRelease, at);
    Send(w, QEvent::MouseButtonDblClick, at);
    Send(w, QEvent::MouseButtonRelease, at);
}

} // namespace platform::ui
