// The frame's side of docking: its dock bars, the order of its toolbars in
// each, their layout and their saved state (CFrameWnd's docking members).
#include <QLayout>
#include <QMainWindow>
#include <QToolBar>
#include <algorithm>

#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/ui/frames/DockBar.h"
#include "platform/ui/frames/Frame.h"
#include "platform/ui/windows/UiInternal.h"

using namespace platform::ui;

namespace {

// Any id other than the bottom, left or right dock bar, including 0 and unknown ids, maps to the
// top toolbar area.
Qt::ToolBarArea AreaOf(UINT id) {
    switch (id) {
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomToolBarArea;
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

} // namespace

// Does nothing before docking exists; a toolbar already listed in any dock bar's order, or one
// without a window, is skipped, so no bar is listed twice and the rest join the top order in the
// order they were added to the frame.
void CFrameWnd::SyncDockOrder() {
    if (!m_dock) return;
    for (CToolBar* bar : m_toolBars) {
        if (GetBarDockId(bar) != 0 || !bar->GetSafeHwnd()) continue;
        m_dock->order[AFX_IDW_DOCKBAR_TOP].push_back(bar);
    }
}

// The layout is made on the first call only and existing dock bars are kept, so a later call just
// adds the sides not made yet; without a main window widget the layout exists but no dock bars are
// made.
void CFrameWnd::EnableDocking(DWORD style) {
    if (!m_dock) m_dock = std::make_unique<DockLayout>();
    SyncDockOrder();
    auto* main = qobject_cast<QMainWindow*>(GetSafeHwnd());
    if (!main) return;
    const std::pair<DWORD, UINT> sides[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                                            {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                                            {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                                            {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};
    for (const auto& [align, id] : sides) {
        if (!(style & align) || m_dock->bars.count(id)) continue;
        // Each dock bar is a background-less child widget of the main window whose control id is
        // its dock bar id, which is how GetControlBar finds it.
        auto bar = std::make_unique<CDockBar>(this, id, m_dock.get());
        auto* w = new QWidget(main);
        w->setAttribute(Qt::WA_NoSystemBackground);
        bar->AttachOwned(w);
        bar->SetDlgCtrlID(static_cast<int>(id));
        w->show();
        m_dock->bars[id] = std::move(bar);
    }
    RecalcLayout();
}

// Returns a copy of the order; empty for an id with no order or before docking exists.
std::vector<CToolBar*> CFrameWnd::GetDockedBars(UINT dockBarId) const {
    if (!m_dock) return {};
    auto it = m_dock->order.find(dockBarId);
    return it == m_dock->order.end() ? std::vector<CToolBar*>() : it->second;
}

CDockBar* CFrameWnd::GetDockBar(UINT dockBarId) const {
    if (!m_dock) return nullptr;
    auto it = m_dock->bars.find(dockBarId);
    return it == m_dock->bars.end() ? nullptr : it->second.get();
}

// A dock bar wins over a toolbar with the same id; toolbars without a window are never returned.
CWnd* CFrameWnd::GetControlBar(UINT id) const {
    if (CDockBar* dock = GetDockBar(id)) return dock;
    for (CToolBar* bar : m_toolBars)
        if (bar->GetSafeHwnd() && static_cast<UINT>(bar->GetDlgCtrlID()) == id) return bar;
    return nullptr;
}

// The first order containing the bar, in the map's key order, gives the id.
UINT CFrameWnd::GetBarDockId(const CToolBar* bar) const {
    if (!m_dock) return 0;
    for (const auto& [id, bars] : m_dock->order)
        if (std::find(bars.begin(), bars.end(), bar) != bars.end()) return id;
    return 0;
}

// Does nothing unless the frame is a main window and the bar has a toolbar widget.
void CFrameWnd::DockControlBar(CToolBar* bar, UINT dockBarId, const CRect* rect) {
    auto* main = qobject_cast<QMainWindow*>(GetSafeHwnd());
    auto* tb = bar ? qobject_cast<QToolBar*>(bar->GetSafeHwnd()) : nullptr;
    if (!main || !tb) return;
    if (!m_dock) m_dock = std::make_unique<DockLayout>();
    SyncDockOrder();
    if (dockBarId == 0) dockBarId = AFX_IDW_DOCKBAR_TOP;
    if (rect) RecalcLayout(); // the place among the docked bars follows their current rectangles
    // The bar is taken out of every order first, so it ends up in exactly one.
    for (auto& [id, bars] : m_dock->order)
        bars.erase(std::remove(bars.begin(), bars.end(), bar), bars.end());
    std::vector<CToolBar*>& bars = m_dock->order[dockBarId];
    std::size_t at = bars.size();
    // at becomes one past the last shown bar left of the rectangle: with shown bars at left edges
    // 0, 120 and 300 and a rectangle at 150, at is 2, between the second and third; hidden bars
    // never move it.
    if (rect) {
        at = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            CRect r;
            bars[i]->GetWindowRect(&r);
            if (bars[i]->IsVisible() && r.left < rect->left) at = i + 1;
        }
    }
    bars.insert(bars.begin() + static_cast<std::ptrdiff_t>(at), bar);
    // The toolkit keeps toolbars in the order they were added: add them again in ours.
    const Qt::ToolBarArea area = AreaOf(dockBarId);
    // Each bar's hidden state is read before it is removed and restored after it is added back, so
    // reordering never changes which bars show.
    for (CToolBar* b : bars) {
        auto* w = qobject_cast<QToolBar*>(b->GetSafeHwnd());
        if (!w) continue;
        const bool shown = !w->isHidden();
        main->removeToolBar(w);
        main->addToolBar(area, w);
        w->setVisible(shown);
    }
    RecalcLayout();
}

// Does nothing without a main window or before docking exists.
void CFrameWnd::RecalcLayout() {
    auto* main = qobject_cast<QMainWindow*>(GetSafeHwnd());
    if (!main || !m_dock) return;
    SyncDockOrder();
    // Laid out now: the menu bar on top and the toolbars and the workspace below it. (The
    // layout's own geometry is the room under the menu bar; activating it places both.)
    if (QLayout* layout = main->layout()) {
        // Invalidating then activating lays the window out at once, so the geometries read below
        // are current.
        layout->invalidate();
        layout->activate();
    }
    // Each dock bar spans its side of the frame, as deep as its deepest shown toolbar.
    const int menuBottom = main->menuWidget() && !main->menuWidget()->isHidden()
                               ? main->menuWidget()->geometry().bottom() + 1
                               : 0;
    // Worked case for the top bar: a shown menu ending at y 19 gives menuBottom 20, and toolbars
    // ending at y 47 give a strip at y 20 of height 28; with no shown toolbars each strip is zero
    // deep at its edge.
    for (auto& [id, dock] : m_dock->bars) {
        QRect united;
        for (CToolBar* b : dock->GetControlBars(true))
            united = united.united(b->GetSafeHwnd()->geometry());
        QRect r;
        switch (id) {
        case AFX_IDW_DOCKBAR_TOP:
            r = QRect(0, menuBottom, main->width(), united.isNull() ? 0 : united.bottom() + 1 - menuBottom);
            break;
        case AFX_IDW_DOCKBAR_BOTTOM:
            r = united.isNull() ? QRect(0, main->height(), main->width(), 0)
                                : QRect(0, united.top(), main->width(), main->height() - united.top());
            break;
        case AFX_IDW_DOCKBAR_LEFT:
            r = QRect(0, united.top(), united.isNull() ? 0 : united.right() + 1, united.height());
            break;
        default:
            r = united.isNull()
                    ? QRect(main->width(), 0, 0, 0)
                    : QRect(united.left(), united.top(), main->width() - united.left(), united.height());
            break;
        }
        // Raised so the dock bar lies over the toolbars it spans.
        dock->GetSafeHwnd()->setGeometry(r);
        dock->GetSafeHwnd()->raise();
        dock->UpdateMask();
    }
}

// Writes nothing when the program has no profile file. Sections are numbered consecutively over
// toolbars with a window only (section-Bar0, section-Bar1, ...); Floating is always 0, an undocked
// bar gets DockBarID 0, and the summary records how many were written.
void CFrameWnd::SaveBarState(const std::string& section) const {
    const std::string file = ProgramProfileFile();
    if (file.empty()) return;
    int n = 0;
    for (CToolBar* bar : m_toolBars) {
        if (!bar->GetSafeHwnd()) continue;
        const std::string s = platform::Format("%s-Bar%d", section.c_str(), n++);
        WritePrivateProfileString(s, "BarID", std::to_string(bar->GetDlgCtrlID()), file);
        WritePrivateProfileString(s, "Visible", bar->IsVisible() ? "1" : "0", file);
        WritePrivateProfileString(s, "Floating", "0", file);
        WritePrivateProfileString(s, "DockBarID", std::to_string(GetBarDockId(bar)), file);
    }
    WritePrivateProfileString(section + "-Summary", "Bars", std::to_string(n), file);
}
