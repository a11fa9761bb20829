#pragma once
// The MDI workspace of a main frame: a tab strip with one tab per child window
// over a client area whose child windows are free windows (moved, sized,
// minimised and maximised by the user). The tabs follow the child windows
// (title, icon, creation, destruction, activation); a click on a tab
// activates its window, a tab's close button closes it. The active window
// minimised or closed hands over to the one used before it, maximised when
// the one that goes was. Cascade and the two tilings place the child windows in
// tab order.
#include <vector>

#include <QRect>
#include <QSize>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QTabBar;

namespace platform::ui {

// The main window's workspace, made the first time it is asked for.
QMdiArea* MdiWorkspaceOf(QMainWindow* main, bool make);
// The tab strip over the workspace.
QTabBar* WorkspaceTabs(const QMdiArea* area);
// Gives a new child window its tab, kept in step with the window.
void AddWorkspaceTab(QMdiArea* area, QMdiSubWindow* sub);

// The active child window is about to close: the window used before it (not
// minimised) becomes the active one, maximised when the closing one is, as
// when it is minimised; the closing window is told it is no longer active
// while it still exists. False when it is not the active one or no other
// window can take over.
bool HandOverBeforeClose(QMdiArea* area, QMdiSubWindow* sub);

// The workspace's child windows in tab order (hidden ones left out).
std::vector<QMdiSubWindow*> SubWindowsInTabOrder(const QMdiArea* area);

// Tiling: `sideBySide` puts the windows next to each other, each as high as
// the area (more rows only when the area is too narrow for that many at the
// minimum width, the rows then filled evenly); otherwise one above another,
// each as wide as the area (more columns only when it is too low). The rows
// (columns) share the area, and the windows of the last one share its width
// (height), so nothing is left empty.
std::vector<QRect> TileRects(const QRect& area, int count, bool sideBySide, QSize minimum);
// Cascade: each window one step right and down from the one before, all of
// the same size (the area less the steps, at least the minimum); when the
// steps would leave the area the staircase starts again at the top left.
std::vector<QRect> CascadeRects(const QRect& area, int count, int step, QSize minimum);

// Arrange the workspace's windows that are not minimised; a maximised one is
// restored first. The minimised ones keep their row at the bottom, which the
// arrangement leaves free.
void TileWorkspace(QMdiArea* area, bool sideBySide);
void CascadeWorkspace(QMdiArea* area);
// Arrange icons: the minimised windows in tab order along the bottom of the
// workspace from the left, a further row above when a row is full.
void ArrangeMinimisedWindows(QMdiArea* area);

} // namespace platform::ui
