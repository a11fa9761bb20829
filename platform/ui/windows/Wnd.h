#pragma once
// CWnd: a window of the suite over a Qt widget. It carries the control id,
// finds its parent window and its child controls by id, sets text, shows,
// enables, runs timers by id and dispatches messages to handlers:
// SendMessage runs the handler now; PostMessage queues it for the interface
// thread and may be called from any thread. No Qt header is needed to use it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/drawing/PaintSurface.h"
#include "platform/ui/windows/Object.h"

class QWidget;
class QPainter;
class QTimer;
class CDC;
class CFont;
class CMenu;
class CFrameWnd;

namespace platform::ui {
class WndHook;
struct WndAlive;
} // namespace platform::ui

// Keys of OnWindowKey beyond Return and Escape.
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;

class CWnd : public CCmdTarget, public platform::ui::IPaintSurface {
public:
    DECLARE_DYNAMIC(CWnd)

    CWnd();
    ~CWnd() override; // destroys the widget when this window created it
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // --- The widget.
    QWidget* GetSafeHwnd() const;
    BOOL IsWindow() const { return GetSafeHwnd() != nullptr; }
    // Wraps an existing widget (not owned). FALSE when this window already has one
    // or the widget already has a window of the suite.
    BOOL Attach(QWidget* widget);
    QWidget* Detach();
    // Wraps the dialog's control with this id, as SubclassDlgItem does.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // A plain child window (or top-level window without parent) owned by this object.
    BOOL CreateChild(CWnd* parent, const CRect& rect, UINT id, BOOL visible = TRUE);
    // Destroys the widget (and the child windows with it).
    virtual BOOL DestroyWindow();
    // The window of the suite over a widget, or null.
    static CWnd* FromHandle(const QWidget* widget);
    // Saves the window's picture as a PNG file (screenshots); FALSE without a
    // widget or when the file cannot be written.
    BOOL SavePicture(const std::string& path) const;

    // --- Ids, parent, children.
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int id);
    // The nearest enclosing window of the suite (layout boxes between are skipped).
    CWnd* GetParent() const;
    CFrameWnd* GetParentFrame() const;
    // This window as a frame, or null: CFrameWnd gives itself, so windows
    // find their frame without depending on the frame classes.
    virtual CFrameWnd* AsFrameWnd() { return nullptr; }
    CWnd* GetTopLevelParent() const;
    // The descendant control with this id (first found, breadth first), or null.
    CWnd* GetDlgItem(int id) const;
    template <class T> T* GetDlgItemAs(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    void SetDlgItemText(int id, std::string_view text);
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;

    // --- Text, state, geometry.
    virtual void SetWindowText(std::string_view text);
    virtual std::string GetWindowText() const;
    int GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }
    // SW_HIDE hides, every other command shows (SW_SHOWMAXIMIZED maximises,
    // SW_MINIMIZE minimises, SW_RESTORE restores); gives whether it was visible.
    BOOL ShowWindow(int cmd);
    // The window's icon from picture file bytes (big: the caption's icon; the
    // toolkit keeps one icon in all sizes).
    BOOL SetIcon(const std::vector<std::uint8_t>& picture, BOOL big);
    BOOL HasIcon() const;
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE); // gives whether it was disabled
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void SetFocus();
    void SetForegroundWindow();
    void GetClientRect(CRect* rect) const;
    void GetWindowRect(CRect* rect) const; // in screen coordinates
    void ScreenToClient(CPoint* point) const;
    void ScreenToClient(CRect* rect) const;
    void ClientToScreen(CPoint* point) const;
    BOOL HasFocus() const; // the window or one of its children has the keyboard focus
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const CRect& rect, BOOL repaint = TRUE) {
        MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
    }
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow(); // paints pending invalid areas now
    void RedrawWindow(); // invalidates and paints now
    void SetFont(CFont* font, BOOL redraw = TRUE);
    // Lets a click or SetFocus give the window the keyboard focus (windows
    // that draw themselves take none by default).
    void SetWantsFocus(BOOL wants);
    // The text shown while the mouse rests on the window; empty for none.
    void SetToolTipText(std::string_view text);
    std::string GetToolTipText() const;
    CFont* GetFont() const { return m_pFont; }

    // --- Timers by id. A running timer of the same id is restarted.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    BOOL KillTimer(UINT_PTR id);
    bool HasTimer(UINT_PTR id) const;
    UINT GetTimerElapse(UINT_PTR id) const; // 0 when there is no such timer

    // --- Messages.
    // Runs the message's handler now, on the interface thread (another thread
    // waits for it). 0 when the window is gone.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for the interface thread; safe from any thread. FALSE
    // when there is no interface event loop object. A message posted to a
    // window destroyed before delivery is dropped.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Sends WM_COMMAND (code, id) to the parent, as controls notify.
    void NotifyParent(WORD code);

protected:
    // In place of a message map: ON_MESSAGE / ON_REGISTERED_MESSAGE.
    void OnMessageId(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler) {
        m_messages[message] = std::move(handler);
    }
    // ON_EN_CHANGE, ON_BN_CLICKED, ON_CBN_SELCHANGE ...: a notification from the child with this id.
    void OnNotification(WORD code, int controlId, std::function<void()> handler) {
        m_notifications[{code, controlId}] = std::move(handler);
    }

public:
    // The dispatcher: registered handlers first, then the virtual handlers below.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: a control notification goes to its handler, a command
    // (menu, toolbar, button without notification handler) is routed through OnCmdMsg.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnClose(); // default: DestroyWindow
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnDestroy() {}
    // Mouse messages (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
    // WM_MOUSEMOVE; the point in client coordinates). TRUE swallows the event,
    // FALSE lets the toolkit's own handling (selection, pressing) run after it.
    virtual BOOL OnMouse(UINT message, UINT keys, CPoint point) {
        (void)message, (void)keys, (void)point;
        return FALSE;
    }
    // WM_MOVE: the window moved (x, y of its client area in its parent).
    virtual void OnMove(int x, int y) { (void)x, (void)y; }
    // Keyboard focus came (TRUE) or went; controls turn it into their notifications.
    virtual void OnFocusChanged(BOOL gained) { (void)gained; }
    // A key pressed while the window has the keyboard focus: a VK_ code (the
    // arrows, page keys, Home, End, Return, Escape) or, for letters and
    // digits, the upper-case character. TRUE takes the key.
    virtual BOOL OnWindowKey(UINT key) {
        (void)key;
        return FALSE;
    }
    // Painting: windows that draw themselves return TRUE from WantsPaint and
    // draw in OnPaint through CPaintDC(this).
    virtual BOOL WantsPaint() const { return FALSE; }
    virtual void OnPaint() {}
    // Called after the widget is gone; windows that own themselves delete themselves here.
    virtual void PostNcDestroy() {}

    // --- Layer internals (used by the other window classes).
    std::weak_ptr<platform::ui::WndAlive> AliveToken() const { return m_alive; }
    platform::ui::WndHook* Hook() const { return m_pHook; }
    // Wraps every descendant control that carries an id and has no window yet.
    void WrapChildControls();
    // Called when a widget was attached; controls connect their notifications here.
    virtual void OnAttached() {}
    QPainter* CurrentPainter() const override { return m_pPainter; }
    void SetCurrentPainter(QPainter* painter) { m_pPainter = painter; }
    // Wraps a widget this window owns (deleted with the window).
    BOOL AttachOwned(QWidget* widget);
    void WidgetDestroyed();
    BOOL m_bAutoDelete = FALSE; // delete this object once its widget is gone

private:
    QWidget* m_hWnd = nullptr;
    bool m_bOwnsWidget = false;
    platform::ui::WndHook* m_pHook = nullptr;
    std::shared_ptr<platform::ui::WndAlive> m_alive;
    std::map<UINT_PTR, QTimer*> m_timers;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> m_messages;
    std::map<std::pair<WORD, int>, std::function<void()>> m_notifications;
    QPainter* m_pPainter = nullptr;
    CFont* m_pFont = nullptr;
    mutable std::map<const QWidget*, std::unique_ptr<CWnd>> m_wrappers; // controls wrapped on demand
};

namespace platform::ui {
// True on the interface thread (the thread of the application object), or
// when there is no application object yet.
bool IsInterfaceThread();
// Runs fn on the interface thread and waits for it (runs it now when called there).
void RunOnInterfaceThread(const std::function<void()>& fn);
// Delivers every queued event and posted message (tests and modal loops).
void ProcessPendingEvents();
// Waits until done() gives true. On the interface thread the windows keep
// painting, timers run and boxes other threads hand over are shown meanwhile;
// input to the windows waits until the end. step() runs each time stepMs of
// the process clock have passed (it may show a box itself; it is not entered
// again while it runs). Elsewhere, or without windows, it sleeps stepMs
// through the process clock between the checks.
void WaitKeepingWindowsAlive(const std::function<bool()>& done, std::uint32_t stepMs,
                             const std::function<void()>& step);
} // namespace platform::ui
