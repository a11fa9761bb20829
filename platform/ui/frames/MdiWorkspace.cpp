#include "platform/ui/frames/MdiWorkspace.h"

#include <algorithm>

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <QVariant>

namespace platform::ui {

namespace {

constexpr char kWorkspaceName[] = "fennoMdiWorkspace";
constexpr char kWorkspaceTabsName[] = "fennoMdiWorkspaceTabs";

QMdiSubWindow* SubWindowOfTab(const QTabBar* tabs, int index) {
    return qobject_cast<QMdiSubWindow*>(tabs->tabData(index).value<QObject*>());
}

int TabOfSubWindow(const QTabBar* tabs, const QObject* sub) {
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabData(i).value<QObject*>() == sub) return i;
    return -1;
}

constexpr char kWorkspaceStateName[] = "fennoMdiWorkspaceState";

// What one workspace keeps between events, owned by its area.
class WorkspaceState : public QObject {
public:
    explicit WorkspaceState(QMdiArea* area) : QObject(area), m_area(area) {
        setObjectName(kWorkspaceStateName);
    }

    static WorkspaceState* Of(const QMdiArea* area) {
        return area ? dynamic_cast<WorkspaceState*>(
                          area->findChild<QObject*>(kWorkspaceStateName, Qt::FindDirectChildrenOnly))
                    : nullptr;
    }

    // A child window just minimised: as in MDI, the window used before it (not minimised)
    // becomes the active one, maximised when the minimised one was; the minimised window stays
    // minimised only (the toolkit keeps it active, and the pending maximising of the window
    // activated next may otherwise land on it). The hand-over changes window states, which
    // come back here: they are left alone.
    void OnSubWindowMinimised(QMdiSubWindow* sub, bool wasMaximised) {
        if (m_handingOver) return;
        const QScopedValueRollback<bool> handingOver(m_handingOver, true);
        if (m_area->activeSubWindow() == sub || !m_area->activeSubWindow()) HandOver(sub, wasMaximised);
        if (!sub->isMinimized() || sub->isMaximized()) sub->setWindowState(Qt::WindowMinimized);
    }

    // The active child window is about to close: the same hand-over, while it is still
    // there to be told it is no longer active. False when no other window can take over.
    bool OnSubWindowClosing(QMdiSubWindow* sub) {
        if (m_handingOver) return true;
        const QScopedValueRollback<bool> handingOver(m_handingOver, true);
        return HandOver(sub, sub->isMaximized());
    }

private:
    bool HandOver(QMdiSubWindow* sub, bool maximise) {
        QMdiSubWindow* next = nullptr;
        const QList<QMdiSubWindow*> history = m_area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = history.rbegin(); it != history.rend() && !next; ++it)
            if (*it != sub && !(*it)->isHidden() && !(*it)->isMinimized()) next = *it;
        if (!next) return false;
        m_area->setActiveSubWindow(next);
        if (maximise && !next->isMaximized()) next->showMaximized();
        return true;
    }

    QMdiArea* m_area;
    bool m_handingOver = false;
};

} // namespace

QMdiArea* MdiWorkspaceOf(QMainWindow* main, bool make) {
    if (!main) return nullptr;
    if (QWidget* central = main->centralWidget(); central && central->objectName() == kWorkspaceName)
        return central->findChild<QMdiArea*>(QString(), Qt::FindDirectChildrenOnly);
    if (!make) return nullptr;
    auto* workspace = new QWidget(main);
    workspace->setObjectName(kWorkspaceName);
    auto* layout = new QVBoxLayout(workspace);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tabs = new QTabBar(workspace);
    tabs->setObjectName(kWorkspaceTabsName);
    tabs->setDocumentMode(true);
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    tabs->setExpanding(false);
    tabs->setElideMode(Qt::ElideNone); // whole titles; scroll buttons when they do not fit
    tabs->setUsesScrollButtons(true);
    tabs->hide(); // shown with the first child window
    auto* area = new QMdiArea(workspace);
    area->setViewMode(QMdiArea::SubWindowView);
    new WorkspaceState(area);
    layout->addWidget(tabs);
    layout->addWidget(area, 1);
    main->setCentralWidget(workspace);

    // A tab chosen activates its window (a minimised one comes back); the window activated
    // in the workspace makes its tab the current one.
    QObject::connect(tabs, &QTabBar::currentChanged, area, [area, tabs](int index) {
        QMdiSubWindow* sub = index >= 0 ? SubWindowOfTab(tabs, index) : nullptr;
        if (!sub) return;
        if (sub->isMinimized()) sub->showNormal();
        if (area->activeSubWindow() != sub) area->setActiveSubWindow(sub);
    });
    QObject::connect(tabs, &QTabBar::tabCloseRequested, area, [tabs](int index) {
        if (QMdiSubWindow* sub = SubWindowOfTab(tabs, index)) sub->close();
    });
    QObject::connect(area, &QMdiArea::subWindowActivated, tabs, [tabs](QMdiSubWindow* sub) {
        const int index = sub ? TabOfSubWindow(tabs, sub) : -1;
        if (index < 0 || index == tabs->currentIndex()) return;
        const QSignalBlocker quiet(tabs);
        tabs->setCurrentIndex(index);
    });
    return area;
}

QTabBar* WorkspaceTabs(const QMdiArea* area) {
    QWidget* workspace = area ? area->parentWidget() : nullptr;
    return workspace ? workspace->findChild<QTabBar*>(kWorkspaceTabsName, Qt::FindDirectChildrenOnly)
                     : nullptr;
}

void AddWorkspaceTab(QMdiArea* area, QMdiSubWindow* sub) {
    QTabBar* tabs = WorkspaceTabs(area);
    if (!tabs || !sub || TabOfSubWindow(tabs, sub) >= 0) return;
    {
        // The tab becomes current when its window is activated, not before.
        const QSignalBlocker quiet(tabs);
        const int index = tabs->addTab(sub->windowIcon(), sub->windowTitle());
        tabs->setTabData(index, QVariant::fromValue<QObject*>(sub));
        if (area->activeSubWindow()) tabs->setCurrentIndex(TabOfSubWindow(tabs, area->activeSubWindow()));
    }
    tabs->show();
    QObject::connect(sub, &QWidget::windowTitleChanged, tabs, [tabs, sub](const QString& title) {
        if (const int index = TabOfSubWindow(tabs, sub); index >= 0) tabs->setTabText(index, title);
    });
    QObject::connect(sub, &QWidget::windowIconChanged, tabs, [tabs, sub](const QIcon& icon) {
        if (const int index = TabOfSubWindow(tabs, sub); index >= 0) tabs->setTabIcon(index, icon);
    });
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, area,
                     [area, sub](Qt::WindowStates before, Qt::WindowStates now) {
                         if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized))
                             if (WorkspaceState* state = WorkspaceState::Of(area))
                                 state->OnSubWindowMinimised(sub, (before & Qt::WindowMaximized) != 0);
                     });
    QObject::connect(sub, &QObject::destroyed, tabs, [tabs, sub] {
        const int index = TabOfSubWindow(tabs, sub);
        if (index < 0) return;
        const QSignalBlocker quiet(tabs);
        tabs->removeTab(index);
        if (tabs->count() == 0) tabs->hide();
    });
}

bool HandOverBeforeClose(QMdiArea* area, QMdiSubWindow* sub) {
    WorkspaceState* state = WorkspaceState::Of(area);
    if (!state || !sub || area->activeSubWindow() != sub) return false;
    return state->OnSubWindowClosing(sub);
}

std::vector<QMdiSubWindow*> SubWindowsInTabOrder(const QMdiArea* area) {
    std::vector<QMdiSubWindow*> out;
    const QTabBar* tabs = WorkspaceTabs(area);
    if (!tabs) return out;
    for (int i = 0; i < tabs->count(); ++i)
        if (QMdiSubWindow* sub = SubWindowOfTab(tabs, i); sub && !sub->isHidden()) out.push_back(sub);
    return out;
}

std::vector<QRect> TileRects(const QRect& area, int count, bool sideBySide, QSize minimum) {
    std::vector<QRect> out;
    if (count <= 0 || area.isEmpty()) return out;
    // "Along" is the way the windows line up, "across" the other way.
    const int along = sideBySide ? area.width() : area.height();
    const int across = sideBySide ? area.height() : area.width();
    const int alongMinimum = std::max(1, sideBySide ? minimum.width() : minimum.height());
    const int fit = std::clamp(along / alongMinimum, 1, count);
    const int lines = (count + fit - 1) / fit;
    const int perLine = (count + lines - 1) / lines; // the lines evenly filled
    for (int i = 0; i < count; ++i) {
        const int line = i / perLine;
        const int place = i % perLine;
        const int inLine = line == lines - 1 ? count - perLine * (lines - 1) : perLine;
        const int a0 = along * place / inLine, a1 = along * (place + 1) / inLine;
        const int c0 = across * line / lines, c1 = across * (line + 1) / lines;
        out.push_back(sideBySide ? QRect(area.left() + a0, area.top() + c0, a1 - a0, c1 - c0)
                                 : QRect(area.left() + c0, area.top() + a0, c1 - c0, a1 - a0));
    }
    return out;
}

std::vector<QRect> CascadeRects(const QRect& area, int count, int step, QSize minimum) {
    std::vector<QRect> out;
    if (count <= 0 || area.isEmpty()) return out;
    step = std::max(1, step);
    const int width = std::min(area.width(), std::max(minimum.width(), area.width() - (count - 1) * step));
    const int height =
        std::min(area.height(), std::max(minimum.height(), area.height() - (count - 1) * step));
    // How many steps fit before a window would leave the area.
    const int fit = std::max(1, std::min((area.width() - width) / step, (area.height() - height) / step) + 1);
    for (int i = 0; i < count; ++i) {
        const int k = i % fit;
        out.emplace_back(area.left() + k * step, area.top() + k * step, width, height);
    }
    return out;
}

namespace {

// The windows to arrange (not minimised, maximised ones restored), the room
// above the row of minimised windows and the largest minimum size among them.
std::vector<QMdiSubWindow*> PrepareArrangement(QMdiArea* area, QRect* room, QSize* minimum) {
    std::vector<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : SubWindowsInTabOrder(area))
        if (!sub->isMinimized()) subs.push_back(sub);
    bool restored = false;
    for (QMdiSubWindow* sub : subs)
        if (sub->isMaximized()) sub->showNormal(), restored = true;
    // A maximised window's buttons leave the menu bar: the main window, then the workspace
    // under it, lay themselves out again before the workspace is measured (their own pending
    // layout requests only).
    if (restored)
        for (QWidget* w : {area->window(), area->parentWidget()})
            if (w) QCoreApplication::sendPostedEvents(w, QEvent::LayoutRequest);
    *room = area->viewport()->rect();
    *minimum = QSize(1, 1);
    for (QMdiSubWindow* sub : SubWindowsInTabOrder(area)) {
        if (sub->isMinimized()) {
            const int top = sub->geometry().top();
            if (top > room->center().y()) room->setBottom(std::min(room->bottom(), top - 1));
        } else {
            *minimum = minimum->expandedTo(sub->minimumSize());
        }
    }
    return subs;
}

} // namespace

void TileWorkspace(QMdiArea* area, bool sideBySide) {
    if (!area) return;
    QRect room;
    QSize minimum;
    const std::vector<QMdiSubWindow*> subs = PrepareArrangement(area, &room, &minimum);
    const std::vector<QRect> rects = TileRects(room, static_cast<int>(subs.size()), sideBySide, minimum);
    for (std::size_t i = 0; i < rects.size(); ++i)
        subs[i]->setGeometry(rects[i]);
}

void CascadeWorkspace(QMdiArea* area) {
    if (!area) return;
    QRect room;
    QSize minimum;
    std::vector<QMdiSubWindow*> subs = PrepareArrangement(area, &room, &minimum);
    if (subs.empty()) return;
    // The active window ends in front, where every title above it stays in sight.
    QMdiSubWindow* active = area->activeSubWindow();
    if (auto it = std::find(subs.begin(), subs.end(), active); it != subs.end())
        std::rotate(it, it + 1, subs.end());
    const QStyle* style = subs.front()->style();
    const int step = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, subs.front()) +
                     style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, subs.front());
    const std::vector<QRect> rects = CascadeRects(room, static_cast<int>(subs.size()), step, minimum);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        subs[i]->setGeometry(rects[i]);
        subs[i]->raise();
    }
    if (active && !active->isMinimized()) area->setActiveSubWindow(active);
}

void ArrangeMinimisedWindows(QMdiArea* area) {
    if (!area) return;
    const QRect room = area->viewport()->rect();
    int x = room.left(), bottom = room.bottom() + 1, rowHeight = 0;
    for (QMdiSubWindow* sub : SubWindowsInTabOrder(area)) {
        if (!sub->isMinimized()) continue;
        const QSize size = sub->size();
        if (x > room.left() && x + size.width() > room.right() + 1) {
            x = room.left();
            bottom -= rowHeight;
            rowHeight = 0;
        }
        sub->move(x, bottom - size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

} // namespace platform::ui
