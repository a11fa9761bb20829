#pragma once
// Internals shared by the window classes (includes Qt; not for callers).
#include <QEvent>
#include <QIODevice>
#include <QLocale>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/drawing/QtText.h"

class CWnd;
class QWidget;
class QMouseEvent;

namespace platform::ui {

// Property names: the control id of a widget (the resource id in the
// templates), the command id of an action, and the window of the suite over a widget.
inline constexpr char kControlIdProperty[] = "controlId";
inline constexpr char kCommandIdProperty[] = "commandId";
inline constexpr char kWndProperty[] = "fennoWnd";

// Liveness of a window, shared with posted messages and timers.
struct WndAlive {
    CWnd* wnd = nullptr;
};

// Watches a window's widget: painting, closing, resizing, focus.
class WndHook : public QObject {
public:
    WndHook(CWnd* wnd, QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;
    CWnd* m_wnd;
};

// Turns a mouse event on `from` (the window's widget or one of its parts,
// such as a scroll area's viewport) into the window's mouse message; true
// when the window swallowed it.
bool ForwardMouse(CWnd* wnd, QWidget* from, QMouseEvent* event);
// Forwards the mouse events of a part of a window (a viewport) to the window.
class MouseForwarder : public QObject {
public:
    MouseForwarder(CWnd* wnd, QWidget* from);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::weak_ptr<WndAlive> m_alive;
};

// The control id of a widget, or 0.
int ControlIdOf(const QObject* object);
// A window of the kind that suits the widget (edit, combo box, button ...), attached to it.
std::unique_ptr<CWnd> WrapControl(QWidget* widget);
// Label texts: "&&" shows one "&", a single "&" marks the mnemonic.
QString LabelText(const QString& text);
// Labels of a freshly loaded template without a buddy show their text as the
// platform does (the "&" marks go; the text as written is kept for GetWindowText).
void PrepareTemplateLabels(QWidget* root);

// The locale of the toolkit language installed (the system's for English),
// for the toolkit dialogs' dates, sizes and type names; set on those dialogs
// only, never as the default, so that the programs' numbers stay as they are.
QLocale ToolkitLocale();
// The comment for the locale's language ("de_DE", else "de") in a type's file
// of the shared MIME database; empty when it has none (or is no such file).
QString MimeCommentInLanguage(QIODevice& xmlFile, const QLocale& locale);

} // namespace platform::ui
