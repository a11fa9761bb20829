/*
 * Lets window objects (CWnd) drive toolkit widgets. Attach ties a CWnd to a widget through a
 * widget property that FromHandle reads back. It also installs a WndHook filter that turns paint,
 * close, size, move, key, mouse and focus events into window messages, which go through WindowProc
 * to the virtual handlers. A shared WndAlive token, cleared when the CWnd dies, lets timers,
 * queued messages and signal handlers outlive the window without calling into it. Calls from other
 * threads run on the interface thread while the caller waits; fixed system colours and metrics and
 * synthetic mouse input sit alongside.
 */
#include "platform/ui/windows/Wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <deque>
#include <thread>

#include "platform/Clock.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/drawing/ImageBytes.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace platform::ui {

// With no application object yet, every thread counts as the interface thread, so callers run
// their work directly; otherwise only the application object's thread does.
bool IsInterfaceThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// From another thread fn is queued to the application object and this call blocks until it has
// run; capturing fn by reference holds only because the caller waits.
void RunOnInterfaceThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (IsInterfaceThread() || !app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void ProcessPendingEvents() {
    if (!QCoreApplication::instance()) return;
    // Posted messages may post further ones; a few rounds deliver chains too.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Returns once done() holds. Off the interface thread, or with no application, it polls in a
// sleeping loop that calls step() on each pass. On the interface thread it runs a nested event
// loop driven by a 10 ms poll timer, calling step() at most once per stepMs.
void WaitKeepingWindowsAlive(const std::function<bool()>& done, std::uint32_t stepMs,
                             const std::function<void()>& step) {
    if (!QCoreApplication::instance() || !IsInterfaceThread()) {
        while (!done()) {
            if (step) step();
            // The pause is on the platform clock, which may be a test's clock rather than real
            // time.
            Clock().SleepMs(stepMs);
            // A real pause as well, so that a test's clock does not race ahead of the worker.
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return;
    }
    // Already done: no nested loop is started at all.
    if (done()) return;
    // lastStep starts at now, so on this path the first step() runs only after a full stepMs, not
    // at once as in the sleeping loop.
    std::uint64_t lastStep = Clock().TickMs();
    bool inStep = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (inStep) return; // a box of step() runs its own loop meanwhile
        if (!done()) {
            const std::uint64_t now = Clock().TickMs();
            // The difference is unsigned. With stepMs 0, step() runs on every poll tick, about
            // every 10 ms; with no step given, the loop only watches done().
            if (now - lastStep < stepMs || !step) return;
            lastStep = now;
            inStep = true;
            step();
            inStep = false;
            // Checked again so that a step which completes the wait ends the loop on this tick
            // rather than the next.
            if (!done()) return;
        }
        poll.stop();
        loop.quit();
    });
    poll.start();
    // Paint, timers and posted calls go on; clicks and keys wait, so that no
    // handler of the waiting window runs again in the middle of its own work.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Null objects and objects without the id property both give 0, so 0 means no id to callers such
// as WrapChildControls.
int ControlIdOf(const QObject* object) {
    if (!object) return 0;
    QVariant v = object->property(kControlIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

// Strips mnemonic markers as a label shows them: a lone '&' is dropped and "&&" becomes one '&',
// so "Save && &Exit" gives "Save & Exit". A trailing '&' is dropped too.
QString LabelText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Labels with a buddy keep their '&' for the toolkit's own mnemonic, and rich-text labels are left
// alone. A label already carrying fennoText is skipped, so a second call strips nothing twice. The
// raw text kept there is what GetWindowText returns.
void PrepareTemplateLabels(QWidget* root) {
    if (!root) return;
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->buddy() || l->textFormat() == Qt::RichText || l->property("fennoText").isValid()) continue;
        l->setProperty("fennoText", l->text());
        l->setText(LabelText(l->text()));
    }
}

// Only left-button press, release and double-click and every move become messages. Other buttons
// give no message and return false, leaving the event to the toolkit. The event counts as handled
// only when the window's handler returns non-zero.
bool ForwardMouse(CWnd* wnd, QWidget* from, QMouseEvent* e) {
    UINT message = 0;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        message = e->button() == Qt::LeftButton ? WM_LBUTTONDOWN : 0;
        break;
    case QEvent::MouseButtonRelease:
        message = e->button() == Qt::LeftButton ? WM_LBUTTONUP : 0;
        break;
    case QEvent::MouseButtonDblClick:
        message = e->button() == Qt::LeftButton ? WM_LBUTTONDBLCLK : 0;
        break;
    case QEvent::MouseMove:
        message = WM_MOUSEMOVE;
        break;
    default:
        break;
    }
    QWidget* target = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!message || !target) return false;
    QPoint p = e->position().toPoint();
    // Events from a child widget are given in the target window's client coordinates.
    if (from != target) p = from->mapTo(target, p);
    UINT keys = 0;
    if (e->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    return wnd->SendMessage(message, keys, MAKELPARAM(p.x(), p.y())) != 0;
}

// Parented to the watched widget, so it goes with it. It holds only a weak token, so once the
// window is destroyed every event passes through untouched.
MouseForwarder::MouseForwarder(CWnd* wnd, QWidget* from) : QObject(from), m_alive(wnd->AliveToken()) {
    from->installEventFilter(this);
}

bool MouseForwarder::eventFilter(QObject* watched, QEvent* event) {
    auto a = m_alive.lock();
    if (!a || !a->wnd || watched != parent()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return ForwardMouse(a->wnd, static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

// The window key of a toolkit key, 0 for keys windows are not told.
static UINT WindowKeyOf(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    default:
        // Letters and digits keep their toolkit code, which is the character code: Qt::Key_A gives
        // 0x41, Qt::Key_7 gives 0x37.
        if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
            return static_cast<UINT>(key); // the upper-case character
        return 0;
    }
}

// A child of the widget that dies with it; it holds a raw CWnd pointer, which Detach nulls before
// removing the filter.
WndHook::WndHook(CWnd* wnd, QWidget* widget) : QObject(widget), m_wnd(wnd) {
    widget->installEventFilter(this);
}

bool WndHook::eventFilter(QObject* watched, QEvent* event) {
    // A detached hook, or any other watched object, lets events reach the widget untouched.
    if (!m_wnd || watched != parent()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Paint:
        // Only windows that paint themselves take the paint event. The painter is current just for
        // the OnPaint call, and the event is consumed so the widget draws nothing of its own.
        if (m_wnd->WantsPaint()) {
            QPainter painter(widget);
            m_wnd->SetCurrentPainter(&painter);
            m_wnd->OnPaint();
            m_wnd->SetCurrentPainter(nullptr);
            return true;
        }
        return false;
    case QEvent::Close: {
        // The window decides in OnClose; it destroys the widget itself when it agrees.
        event->ignore();
        // Held in a local, since WM_CLOSE may destroy the widget and this hook, its child, before
        // the call returns.
        CWnd* wnd = m_wnd;
        wnd->SendMessage(WM_CLOSE);
        return true;
    }
    // Width and height are cut to 16 bits each and packed low and high: a 640x480 widget sends
    // 0x01E00280. The event still reaches the widget.
    case QEvent::Resize: {
        auto* r = static_cast<QResizeEvent*>(event);
        m_wnd->SendMessage(WM_SIZE, 0,
                           static_cast<LPARAM>(MAKEWPARAM(static_cast<WORD>(r->size().width()),
                                                          static_cast<WORD>(r->size().height()))));
        return false;
    }
    case QEvent::KeyPress: {
        // Escape in a dialog is its Cancel button, routed like a click on it.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape && qobject_cast<QDialog*>(widget)) {
            m_wnd->SendMessage(WM_COMMAND, MAKEWPARAM(2, 0), 0);
            return true;
        }
        const UINT vk = WindowKeyOf(key);
        // The event is consumed only when the key maps to a window key and OnWindowKey accepts it.
        return vk != 0 && m_wnd->OnWindowKey(vk);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return ForwardMouse(m_wnd, widget, static_cast<QMouseEvent*>(event));
    // Reported but not consumed, so the toolkit still handles the move.
    case QEvent::Move: {
        auto* m = static_cast<QMoveEvent*>(event);
        m_wnd->SendMessage(WM_MOVE, 0, MAKELPARAM(m->pos().x(), m->pos().y()));
        return false;
    }
    case QEvent::FocusIn:
        m_wnd->OnFocusChanged(TRUE);
        return false;
    case QEvent::FocusOut:
        m_wnd->OnFocusChanged(FALSE);
        return false;
    default:
        return false;
    }
}

} // namespace platform::ui

using namespace platform::ui;

// The token is shared with timers, queued messages and signal handlers, which check its wnd before
// calling back.
CWnd::CWnd() : m_alive(std::make_shared<WndAlive>()) {
    m_alive->wnd = this;
}

// The token is cleared first so callbacks still queued find no window. An owned widget is detached
// before it is deleted, so its destroyed signal does not reach WidgetDestroyed on a window being
// destroyed. A borrowed widget is only detached and lives on.
CWnd::~CWnd() {
    m_alive->wnd = nullptr;
    for (auto& [id, timer] : m_timers)
        delete timer;
    m_timers.clear();
    m_wrappers.clear();
    if (m_hWnd) {
        if (m_bOwnsWidget) {
            QWidget* w = m_hWnd;
            Detach();
            delete w;
        } else {
            Detach();
        }
    }
}

QWidget* CWnd::GetSafeHwnd() const {
    return m_hWnd;
}

// FALSE when there is no widget or the PNG cannot be saved at path.
BOOL CWnd::SavePicture(const std::string& path) const {
    QWidget* w = GetSafeHwnd();
    return w && w->grab().save(QString::fromStdString(path), "PNG") ? TRUE : FALSE;
}

// Reads the pointer Attach stored on the widget; widgets never attached, or detached since, give
// null.
CWnd* CWnd::FromHandle(const QWidget* widget) {
    if (!widget) return nullptr;
    QVariant v = widget->property(kWndProperty);
    return v.isValid() ? reinterpret_cast<CWnd*>(v.value<quintptr>()) : nullptr;
}

// Refuses a null widget, a second widget, or a widget another CWnd already holds, so a widget has
// at most one window. The widget stays borrowed unless AttachOwned marks it owned afterwards. The
// destroyed handler also checks that the widget is still this window's, so a widget destroyed
// after Detach does not reach WidgetDestroyed.
BOOL CWnd::Attach(QWidget* widget) {
    if (!widget || m_hWnd || FromHandle(widget)) return FALSE;
    m_hWnd = widget;
    m_bOwnsWidget = false;
    widget->setProperty(kWndProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
    m_pHook = new WndHook(this, widget);
    std::weak_ptr<WndAlive> alive = m_alive;
    QObject::connect(widget, &QObject::destroyed, [alive, widget] {
        if (auto a = alive.lock(); a && a->wnd && a->wnd->GetSafeHwnd() == widget) a->wnd->WidgetDestroyed();
    });
    // Runs last, when FromHandle and the hook already work.
    OnAttached();
    return TRUE;
}

// Ownership is set only after Attach succeeds; on failure the caller keeps the widget.
BOOL CWnd::AttachOwned(QWidget* widget) {
    if (!Attach(widget)) return FALSE;
    m_bOwnsWidget = true;
    return TRUE;
}

// Hands the widget back alive. The hook is disarmed and removed at once but deleted only later, so
// a Detach reached from inside one of its events does not delete the filter that is running.
QWidget* CWnd::Detach() {
    QWidget* w = m_hWnd;
    if (!w) return nullptr;
    if (m_pHook) {
        m_pHook->m_wnd = nullptr;
        w->removeEventFilter(m_pHook);
        m_pHook->deleteLater();
        m_pHook = nullptr;
    }
    w->setProperty(kWndProperty, QVariant());
    m_hWnd = nullptr;
    m_bOwnsWidget = false;
    return w;
}

// Reached from the widget's destroyed signal, so nothing is detached. State is cleared, then
// OnDestroy and PostNcDestroy run in that order. An auto-deleting window deletes itself last, and
// no member may be touched after that.
void CWnd::WidgetDestroyed() {
    m_hWnd = nullptr;
    m_pHook = nullptr; // a child of the widget, gone with it
    m_bOwnsWidget = false;
    for (auto& [id, timer] : m_timers)
        delete timer;
    m_timers.clear();
    m_wrappers.clear();
    OnDestroy();
    PostNcDestroy();
    if (m_bAutoDelete) delete this;
}

// When the control found by id is only a generic wrapper kept in parent's m_wrappers, that wrapper
// is detached and dropped so Attach can claim the widget. If this window already holds the
// control, Attach refuses it and FALSE comes back.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    CWnd* existing = parent->GetDlgItem(static_cast<int>(id));
    if (!existing || !existing->GetSafeHwnd()) return FALSE;
    QWidget* w = existing->GetSafeHwnd();
    // The generic wrapper made for the control gives way to this one.
    auto it = parent->m_wrappers.find(w);
    if (it != parent->m_wrappers.end()) {
        it->second->Detach();
        parent->m_wrappers.erase(it);
    } else if (existing != this) {
        return FALSE; // another window of the suite already has it
    }
    return Attach(w);
}

// Makes a plain child widget owned by this window, placed at rect in the parent's client
// coordinates; a null parent makes it top-level. Fails only when a widget is already attached.
BOOL CWnd::CreateChild(CWnd* parent, const CRect& rect, UINT id, BOOL visible) {
    if (m_hWnd) return FALSE;
    QWidget* pw = parent ? parent->GetSafeHwnd() : nullptr;
    auto* w = new QWidget(pw);
    w->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    AttachOwned(w);
    SetDlgCtrlID(static_cast<int>(id));
    if (visible) w->show();
    return TRUE;
}

// Ownership is dropped first so the destructor does not delete the widget again. A borrowed widget
// is deleted here as well.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    QWidget* w = m_hWnd;
    // Destroying the widget reaches WidgetDestroyed through its destroyed signal.
    m_bOwnsWidget = false;
    delete w;
    return TRUE;
}

int CWnd::GetDlgCtrlID() const {
    return ControlIdOf(m_hWnd);
}

void CWnd::SetDlgCtrlID(int id) {
    if (m_hWnd) m_hWnd->setProperty(kControlIdProperty, id);
}

// A top-level widget has no parent window. The walk passes widgets no CWnd holds, and group boxes,
// and stops at the first top-level widget.
CWnd* CWnd::GetParent() const {
    if (!m_hWnd || m_hWnd->isWindow()) return nullptr;
    for (QWidget* p = m_hWnd->parentWidget(); p; p = p->parentWidget()) {
        // A group box only frames the controls drawn in it: their parent is the dialog.
        if (CWnd* w = FromHandle(p); w && !qobject_cast<QGroupBox*>(p)) return w;
        if (p->isWindow()) break;
    }
    return nullptr;
}

// Unlike GetParent it crosses top-level boundaries, searching every ancestor for a frame window.
CFrameWnd* CWnd::GetParentFrame() const {
    if (!m_hWnd) return nullptr;
    for (QWidget* p = m_hWnd->parentWidget(); p; p = p->parentWidget())
        if (CWnd* w = FromHandle(p); w && w->AsFrameWnd()) return w->AsFrameWnd();
    return nullptr;
}

// An unwrapped top-level widget gives null.
CWnd* CWnd::GetTopLevelParent() const {
    if (!m_hWnd) return nullptr;
    return FromHandle(m_hWnd->window());
}

// Breadth-first, so a shallower control wins over a deeper one with the same id. A control already
// held by a window returns that window. Otherwise a generic wrapper is made and kept in
// m_wrappers, owned by this window, and returned.
CWnd* CWnd::GetDlgItem(int id) const {
    if (!m_hWnd) return nullptr;
    std::deque<QObject*> queue(m_hWnd->children().begin(), m_hWnd->children().end());
    while (!queue.empty()) {
        QObject* o = queue.front();
        queue.pop_front();
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) continue;
        if (ControlIdOf(w) == id) {
            if (CWnd* existing = FromHandle(w)) return existing;
            auto wrapper = WrapControl(w);
            CWnd* raw = wrapper.get();
            m_wrappers[w] = std::move(wrapper);
            return raw;
        }
        // Child windows of their own (another dialog, a frame) are not searched.
        if (!w->isWindow()) queue.insert(queue.end(), w->children().begin(), w->children().end());
    }
    return nullptr;
}

// Wraps every descendant with a non-zero id that no window holds yet, at all depths in one pass,
// skipping controls that sit in another top-level window.
void CWnd::WrapChildControls() {
    if (!m_hWnd) return;
    for (QWidget* w : m_hWnd->findChildren<QWidget*>()) {
        int id = ControlIdOf(w);
        if (id == 0 || FromHandle(w) || w->window() != m_hWnd->window()) continue;
        m_wrappers[w] = WrapControl(w);
    }
}

void CWnd::SetDlgItemText(int id, std::string_view text) {
    if (CWnd* w = GetDlgItem(id)) w->SetWindowText(text);
}

std::string CWnd::GetDlgItemText(int id) const {
    CWnd* w = GetDlgItem(id);
    return w ? w->GetWindowText() : std::string();
}

// Signed shows the value as int, so 4294967295 shows as -1.
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    SetDlgItemText(id, isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value));
}

// The trimmed text must parse whole. Failure or a value out of range gives 0 with translated
// FALSE; the range is -2147483648 to 2147483647 signed, 0 to 4294967295 unsigned. A signed "-5"
// comes back as the UINT 4294967291.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    std::string text = GetDlgItemText(id);
    bool ok = false;
    QString t = ToQ(text).trimmed();
    long long v = isSigned ? t.toLongLong(&ok) : static_cast<long long>(t.toULongLong(&ok));
    if (ok && (v > (isSigned ? 2147483647LL : 4294967295LL) || v < (isSigned ? -2147483648LL : 0)))
        ok = false;
    if (translated) *translated = ok ? TRUE : FALSE;
    return ok ? static_cast<UINT>(v) : 0u;
}

// Chosen by widget kind. Multi-line editors turn CRLF into LF. Labels keep the raw text in
// fennoText and show it with markers stripped unless they have a buddy. A non-editable combo box
// selects the matching item, and selects none when no item matches. Any other widget takes the
// text as its window title.
void CWnd::SetWindowText(std::string_view text) {
    if (!m_hWnd) return;
    QString q = ToQ(text);
    QWidget* w = m_hWnd;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(q);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(q.replace("\r\n", "\n"));
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->setPlainText(q.replace("\r\n", "\n"));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setProperty("fennoText", q);
        l->setText(l->buddy() ? q : LabelText(q));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(q);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(q);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable())
            c->setEditText(q);
        else
            c->setCurrentIndex(c->findText(q));
    } else {
        w->setWindowTitle(q);
    }
}

// Mirrors SetWindowText: multi-line editors give LF back as CRLF, and labels return the text as
// last set, markers included, falling back to the shown text.
std::string CWnd::GetWindowText() const {
    if (!m_hWnd) return {};
    QWidget* w = m_hWnd;
    if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQ(e->text());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return FromQ(p->toPlainText().replace("\n", "\r\n"));
    if (auto* t = qobject_cast<QTextEdit*>(w)) return FromQ(t->toPlainText().replace("\n", "\r\n"));
    if (auto* l = qobject_cast<QLabel*>(w)) {
        QVariant v = l->property("fennoText");
        return FromQ(v.isValid() ? v.toString() : l->text());
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQ(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return FromQ(g->title());
    if (auto* c = qobject_cast<QComboBox*>(w)) return FromQ(c->currentText());
    return FromQ(w->windowTitle());
}

// The widget is checked first, so nothing is decoded when there is none; undecodable bytes also
// give FALSE.
BOOL CWnd::SetIcon(const std::vector<std::uint8_t>& picture, BOOL big) {
    (void)big; // the toolkit keeps one icon in all sizes
    QImage image;
    QWidget* w = GetSafeHwnd();
    if (!w || !DecodeImageBytes(picture.data(), picture.size(), image)) return FALSE;
    w->setWindowIcon(QIcon(QPixmap::fromImage(image)));
    return TRUE;
}

BOOL CWnd::HasIcon() const {
    QWidget* w = GetSafeHwnd();
    return w && !w->windowIcon().isNull();
}

// Returns whether the widget was visible before the call. Restore and normal-show leave the
// minimized or maximized state only when in it; any command not listed just shows the widget.
BOOL CWnd::ShowWindow(int cmd) {
    if (!m_hWnd) return FALSE;
    BOOL was = m_hWnd->isVisible() ? TRUE : FALSE;
    switch (cmd) {
    case SW_HIDE:
        m_hWnd->hide();
        break;
    case SW_SHOWMAXIMIZED:
        m_hWnd->showMaximized();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        m_hWnd->showMinimized();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (m_hWnd->isMinimized() || m_hWnd->isMaximized())
            m_hWnd->showNormal();
        else
            m_hWnd->show();
        break;
    default:
        m_hWnd->show();
        break;
    }
    return was;
}

BOOL CWnd::IsWindowVisible() const {
    return m_hWnd && m_hWnd->isVisible();
}

// Returns TRUE when the widget was disabled before the call.
BOOL CWnd::EnableWindow(BOOL enable) {
    if (!m_hWnd) return FALSE;
    BOOL wasDisabled = m_hWnd->isEnabled() ? FALSE : TRUE;
    m_hWnd->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_hWnd && m_hWnd->isEnabled();
}

BOOL CWnd::IsIconic() const {
    return m_hWnd && m_hWnd->isMinimized();
}

BOOL CWnd::IsZoomed() const {
    return m_hWnd && m_hWnd->isMaximized();
}

void CWnd::SetWantsFocus(BOOL wants) {
    if (m_hWnd) m_hWnd->setFocusPolicy(wants ? Qt::StrongFocus : Qt::NoFocus);
}

void CWnd::SetToolTipText(std::string_view text) {
    if (m_hWnd) m_hWnd->setToolTip(ToQ(text));
}

std::string CWnd::GetToolTipText() const {
    return m_hWnd ? FromQ(m_hWnd->toolTip()) : std::string();
}

void CWnd::SetFocus() {
    if (m_hWnd) m_hWnd->setFocus(Qt::OtherFocusReason);
}

void CWnd::SetForegroundWindow() {
    if (!m_hWnd) return;
    QWidget* top = m_hWnd->window();
    top->raise();
    top->activateWindow();
}

// Client coordinates start at 0,0; without a widget the rectangle is a default CRect.
void CWnd::GetClientRect(CRect* rect) const {
    if (!rect) return;
    *rect = m_hWnd ? CRect(0, 0, m_hWnd->width(), m_hWnd->height()) : CRect();
}

// The screen position of the widget's own top-left corner, plus its size; the frame the window
// manager draws is not included.
void CWnd::GetWindowRect(CRect* rect) const {
    if (!rect) return;
    if (!m_hWnd) {
        *rect = CRect();
        return;
    }
    QPoint p = m_hWnd->mapToGlobal(QPoint(0, 0));
    *rect = CRect(p.x(), p.y(), p.x() + m_hWnd->width(), p.y() + m_hWnd->height());
}

void CWnd::ScreenToClient(CPoint* point) const {
    if (!point || !m_hWnd) return;
    QPoint p = m_hWnd->mapFromGlobal(QPoint(point->x, point->y));
    *point = CPoint(p.x(), p.y());
}

// Only the top-left corner is mapped; the rectangle shifts by the same amount and keeps its size.
void CWnd::ScreenToClient(CRect* rect) const {
    if (!rect || !m_hWnd) return;
    QPoint p = m_hWnd->mapFromGlobal(QPoint(rect->left, rect->top));
    rect->OffsetRect(p.x() - rect->left, p.y() - rect->top);
}

void CWnd::ClientToScreen(CPoint* point) const {
    if (!point || !m_hWnd) return;
    QPoint p = m_hWnd->mapToGlobal(QPoint(point->x, point->y));
    *point = CPoint(p.x(), p.y());
}

// True when the focus widget is this widget or one of its descendants.
BOOL CWnd::HasFocus() const {
    QWidget* f = QApplication::focusWidget();
    return m_hWnd && f && (f == m_hWnd || m_hWnd->isAncestorOf(f));
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    if (!m_hWnd) return;
    m_hWnd->setGeometry(x, y, width, height);
    if (repaint) m_hWnd->update();
}

// The erase flag is ignored; update only schedules a repaint.
void CWnd::Invalidate(BOOL) {
    if (m_hWnd) m_hWnd->update();
}

// Paints at once only when visible, and a hidden widget is not touched; RedrawWindow schedules a
// repaint for a hidden one instead.
void CWnd::UpdateWindow() {
    if (m_hWnd && m_hWnd->isVisible()) m_hWnd->repaint();
}

void CWnd::RedrawWindow() {
    if (!m_hWnd) return;
    if (m_hWnd->isVisible())
        m_hWnd->repaint();
    else
        m_hWnd->update();
}

// The font pointer is kept even without a widget but applied only when both exist. For tables, a
// 12-pixel line keeps rows 18 pixels tall, while a 22-pixel line makes them 22.
void CWnd::SetFont(CFont* font, BOOL redraw) {
    m_pFont = font;
    if (!m_hWnd || !font) return;
    const QFont qfont = font->ToQFont();
    m_hWnd->setFont(qfont);
    // A list's rows are as tall as a line of its font (18 pixels at least).
    if (auto* table = qobject_cast<QTableWidget*>(m_hWnd))
        table->verticalHeader()->setDefaultSectionSize(std::max(18, QFontMetrics(qfont).height()));
    if (redraw) m_hWnd->update();
}

// Reuses the timer of an id and restarts it with the new period, so setting an id twice never
// makes two timers. The timer has no parent and is deleted by KillTimer, WidgetDestroyed or the
// destructor. It sends WM_TIMER with the id only while the window exists. Returns 0 without a
// widget.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
    if (!m_hWnd) return 0;
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer();
        std::weak_ptr<WndAlive> alive = m_alive;
        QObject::connect(timer, &QTimer::timeout, [alive, id] {
            if (auto a = alive.lock(); a && a->wnd) a->wnd->SendMessage(WM_TIMER, id, 0);
        });
    }
    timer->start(static_cast<int>(elapseMs));
    return id;
}

// An unknown id gives FALSE.
BOOL CWnd::KillTimer(UINT_PTR id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return FALSE;
    // A timer may be killed from its own handler: stop now, delete later.
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
    return TRUE;
}

// An id counts only while its timer is running.
bool CWnd::HasTimer(UINT_PTR id) const {
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

// The period last given to SetTimer, or 0 for an unknown id.
UINT CWnd::GetTimerElapse(UINT_PTR id) const {
    auto it = m_timers.find(id);
    return it == m_timers.end() ? 0u : static_cast<UINT>(it->second->interval());
}

// Synchronous either way: directly on the interface thread, otherwise by blocking on a queued
// call. The token is copied so the queued call can see whether the window still exists; a window
// gone by then gives 0.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsInterfaceThread()) return WindowProc(message, wParam, lParam);
    LRESULT result = 0;
    std::shared_ptr<WndAlive> alive = m_alive;
    RunOnInterfaceThread([&] {
        if (alive->wnd) result = alive->wnd->WindowProc(message, wParam, lParam);
    });
    return result;
}

// Returns TRUE at once without waiting, and the call is dropped if the window has gone by the time
// it runs. With no application object nothing is queued and FALSE comes back.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return FALSE;
    std::shared_ptr<WndAlive> alive = m_alive;
    QMetaObject::invokeMethod(
        app,
        [alive, message, wParam, lParam] {
            if (alive->wnd) alive->wnd->WindowProc(message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return TRUE;
}

// The id goes in the low word, the code in the high word and this window in lParam; the parent's
// OnCommand looks the notification up by code and id.
void CWnd::NotifyParent(WORD code) {
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), code),
                            reinterpret_cast<LPARAM>(this));
}

// A handler registered for the message in m_messages takes precedence over all built-in handling
// below.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = m_messages.find(message);
    if (it != m_messages.end()) {
        auto handler = it->second; // the handler may destroy this window
        return handler(wParam, lParam);
    }
    switch (message) {
    case WM_COMMAND:
        // Falls to DefWindowProc only when OnCommand does not handle it.
        return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
        return OnMouse(message, static_cast<UINT>(wParam),
                       CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    case WM_MOVE:
        OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    // LOWORD and HIWORD undo the resize packing: 0x01E00280 gives width 640 and height 480.
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
               HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) {
    return 0;
}

// A handler registered for the exact code and id pair wins. Without one, only code 0 goes on to
// OnCmdMsg with the id, and any other code gives FALSE.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    auto it = m_notifications.find({code, id});
    if (it != m_notifications.end()) {
        // Copied before the call for the same reason as in WindowProc.
        auto handler = it->second;
        handler();
        return TRUE;
    }
    (void)lParam;
    if (code != 0) return FALSE;
    return OnCmdMsg(static_cast<UINT>(id), CN_COMMAND, nullptr);
}

void CWnd::OnTimer(UINT_PTR) {}

// Overriding without calling DestroyWindow keeps the window open, since the hook ignores the
// toolkit's own close.
void CWnd::OnClose() {
    DestroyWindow();
}

void CWnd::OnSize(UINT, int, int) {}

// --- System colours, metrics, the cursor and the simulated mouse.

COLORREF GetSysColor(int index) {
    // Fixed colours, not read from the desktop; an unknown index gives black.
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0, 120, 215);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
        return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
        return RGB(109, 109, 109);
    default:
        return RGB(0, 0, 0);
    }
}

// Edge sizes are 2 pixels; every other index gives 0.
int GetSystemMetrics(int index) {
    return index == SM_CXEDGE || index == SM_CYEDGE ? 2 : 0;
}

BOOL GetCursorPos(CPoint* point) {
    if (!point) return FALSE;
    QPoint p = QCursor::pos();
    *point = CPoint(p.x(), p.y());
    return TRUE;
}

namespace platform::ui {

// Sends the event to the deepest child under point, given in wnd's client coordinates, or to wnd's
// widget when no child is there; the real cursor moves there first. sendEvent passes the target's
// event filters as a real event would. Any other message is a move, whose button state follows
// MK_LBUTTON.
void SimulateMouse(CWnd* wnd, UINT message, CPoint point, UINT keys) {
    QWidget* w = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!w) return;
    QPoint local(point.x, point.y);
    QWidget* target = w->childAt(local);
    if (!target) target = w;
    const QPoint at = target == w ? local : target->mapFrom(w, local);
    const QPoint global = w->mapToGlobal(local);
    QCursor::setPos(global);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = (keys & MK_LBUTTON) ? Qt::LeftButton : Qt::NoButton;
    switch (message) {
    case WM_LBUTTONDOWN:
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        buttons = Qt::LeftButton;
        break;
    case WM_LBUTTONUP:
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        buttons = Qt::NoButton;
        break;
    case WM_LBUTTONDBLCLK:
        type = QEvent::MouseButtonDblClick;
        button = Qt::LeftButton;
        buttons = Qt::LeftButton;
        break;
    default:
        break;
    }
    Qt::KeyboardModifiers mods;
    if (keys & MK_SHIFT) mods |= Qt::ShiftModifier;
    if (keys & MK_CONTROL) mods |= Qt::ControlModifier;
    QMouseEvent e(type, QPointF(at), QPointF(global), button, buttons, mods);
    QApplication::sendEvent(target, &e);
}

// A press with the button held, then a release with none, at the same point.
void SimulateClick(CWnd* wnd, CPoint point) {
    SimulateMouse(wnd, WM_LBUTTONDOWN, point, MK_LBUTTON);
    SimulateMouse(wnd, WM_LBUTTONUP, point, 0);
}

// Hovers two pixels in from the bottom-right corner until the diagonal resize cursor shows, trying
// up to 500 times with a 10 ms sleep each; it gives false if the cursor never appears. Then it
// presses, moves in quarter steps and releases: dx 100 moves by 25, 50, 75 and 100.
bool SimulateCornerDrag(CWnd* wnd, int dx, int dy) {
    QWidget* w = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!w) return false;
    const QPointF corner(w->width() - 2, w->height() - 2);
    auto send = [w](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    for (int round = 0; round < 500 && w->cursor().shape() != Qt::SizeFDiagCursor; ++round) {
        send(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
        if (w->cursor().shape() == Qt::SizeFDiagCursor) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    if (w->cursor().shape() != Qt::SizeFDiagCursor) return false;
    send(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    // In steps, as the pointer goes; the corner moves by the whole distance.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, corner + QPointF(dx * step / 4.0, dy * step / 4.0), Qt::NoButton,
             Qt::LeftButton);
    send(QEvent::MouseButtonRelease, corner + QPointF(dx, dy), Qt::LeftButton, Qt::NoButton);
    return true;
}

// Only for a subwindow in normal state. With width 300, a 4-pixel frame and a 20-pixel title, the
// grab is at (100, 14). Moves go in quarter steps relative to the grab, and the global positions
// shift by the same offsets.
bool SimulateTitleBarDrag(CWnd* wnd, int dx, int dy) {
    auto* w = qobject_cast<QMdiSubWindow*>(wnd ? wnd->GetSafeHwnd() : nullptr);
    if (!w || w->isMaximized() || w->isMinimized()) return false;
    const int frame = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
    const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    // A third along the title: clear of its buttons.
    const QPointF grab(w->width() / 3, frame + title / 2);
    const QPointF globalGrab = w->mapToGlobal(grab);
    auto send = [w, grab, globalGrab](QEvent::Type type, QPointF by, Qt::MouseButton button,
                                     Qt::MouseButtons buttons) {
        QMouseEvent event(type, grab + by, globalGrab + by, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    send(QEvent::MouseMove, {}, Qt::NoButton, Qt::NoButton);
    // A real press gives the window the focus first (which activates it in its workspace).
    if (w->focusPolicy() & Qt::ClickFocus) w->setFocus(Qt::MouseFocusReason);
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, QPointF(dx * step / 4.0, dy * step / 4.0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(dx, dy), Qt::LeftButton, Qt::NoButton);
    return true;
}

} // namespace platform::ui
