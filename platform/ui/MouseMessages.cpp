/*
 * Turns a widget's left-button press, release and double-click events, and every mouse move, into
 * the matching window messages, sent at once to the CWnd. The conversion is done by an event
 * filter installed on the widget, and it also builds synthetic toolkit events for tests. The
 * filter is a child of the widget under a fixed object name, which is how a second enable finds
 * it. It never consumes an event, so the widget still handles each one afterwards.
 */
#include "platform/ui/MouseMessages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/UiInternal.h"

namespace platform::ui {

namespace {

constexpr char kFilterName[] = "fennoMouseMessages";

// Turns the widget's left-button events into the window's messages.
class MouseFilter : public QObject {
public:
    explicit MouseFilter(QWidget* widget) : QObject(widget) { setObjectName(kFilterName); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only events of the widget that owns the filter are turned into messages.
        if (watched != parent()) return false;
        UINT message = 0;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            message = WM_LBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            message = WM_LBUTTONUP;
            break;
        case QEvent::MouseButtonDblClick:
            message = WM_LBUTTONDBLCLK;
            break;
        case QEvent::MouseMove:
            message = WM_MOUSEMOVE;
            break;
        default:
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves pass with whatever buttons are held; button events pass only for the left button.
        if (message != WM_MOUSEMOVE && mouse->button() != Qt::LeftButton) return false;
        CWnd* wnd = CWnd::FromHandle(static_cast<QWidget*>(watched));
        if (!wnd) return false;
        const QPoint p = mouse->position().toPoint();
        // Client coordinates, each packed into 16 bits by MakePointParam.
        wnd->SendMessage(message, 0, MakePointParam(p.x(), p.y()));
        return false;
    }
};

} // namespace

BOOL EnableMouseMessages(CWnd& wnd) {
    QWidget* w = wnd.GetSafeHwnd();
    if (!w) return FALSE;
    if (w->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly)) return TRUE;
    w->installEventFilter(new MouseFilter(w));
    // Tracking makes moves arrive with no button held too.
    w->setMouseTracking(true);
    return TRUE;
}

namespace {

void Send(QWidget* w, QEvent::Type type, CPoint at) {
    const QPointF local(at.x, at.y);
    // A release reports no button held and every other event the left one, as a real click would.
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
