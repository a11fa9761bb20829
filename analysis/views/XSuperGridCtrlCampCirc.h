#pragma once
// The Run manager's left grid: "Show all", then the championships, each with
// the tracks on which it has tests. A click chooses the filter of the tests
// grid: the names are stored in the main settings file and the parent is told
// with "WM_CAMBIATA_SELEZIONE_CAMPCIRC-{...}".
#include "analysis/views/RunManagerCommon.h"

namespace trelvo {

inline constexpr const char* kMsgCampCircChanged =
    "WM_CAMBIATA_SELEZIONE_CAMPCIRC-{4CAB9A77-BD29-4e0b-AB41-3AEF32F3067E}";

class CXSuperGridCtrlCampCirc : public CXSuperGridCtrl {
public:
    CXSuperGridCtrlCampCirc();
    // The tree grid, its pictures and its one column (the "WM_CREATE" of the grid).
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    void SetServices(const tagRUN_MANAGER_SERVICES& services) { m_services = services; }

    void FillChampionshipsAndTracks();
    void Refresh();

    CItemInfo* CloneItemInfo(CItemInfo* info) override;
    int GetRowImage(CTreeItem* item) const override;
    void OnCellClick(UINT flags, CPoint point, const LVHITTESTINFO& hit) override;
    std::unique_ptr<CGridImageList> MakeDragImage(int row) override;
    BOOL OnClickNotify(const NMLISTVIEW& nm) override;

    BOOL m_bDragAllowed = FALSE;

private:
    tagRUN_MANAGER_SERVICES m_services;
    CGridImageList m_images;
};

} // namespace trelvo
