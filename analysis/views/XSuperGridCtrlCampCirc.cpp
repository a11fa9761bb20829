/*
 * Fills and serves a two-level tree grid: a fixed "Show all" row, then one row per championship,
 * each with the tracks on which it has tests. The tree is built from three database reads, and the
 * championship and track saved in the main settings are used to expand and select their row. A
 * click writes the chosen names back to the settings and tells the parent through a registered
 * message. A track row sets both names, while any other row clears them.
 */
#include "analysis/views/XSuperGridCtrlCampCirc.h"

#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/RegisteredMessages.h"

#include <set>

namespace trelvo {

CXSuperGridCtrlCampCirc::CXSuperGridCtrlCampCirc() = default;

BOOL CXSuperGridCtrlCampCirc::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CXSuperGridCtrl::Create(style, rect, parent, id)) return FALSE;
    // The images are painted into m_images, and their size is stored for the grid's row layout.
    PaintRunManagerImages(m_images, 7);
    SetImageList(&m_images, LVSIL_SMALL);
    m_cxImage = m_images.GetImageSize().cx;
    m_cyImage = m_images.GetImageSize().cy;
    SetSubItemImageList(&m_images);
    return TRUE;
}

void CXSuperGridCtrlCampCirc::Refresh() {
    DeleteAllTreeItems();
    FillChampionshipsAndTracks();
}

void CXSuperGridCtrlCampCirc::FillChampionshipsAndTracks() {
    // The single column is added only on the first fill; a refresh keeps it.
    if (GetColumnCount() == 0) InsertColumn(0, "", LVCFMT_LEFT, 200);
    std::string savedChampionship, savedTrack;
    ReadSelectedChampionship(savedChampionship);
    ReadSelectedTrack(savedTrack);
    CTrelvoAppCore* app = m_services.app;
    // "Show all" is always inserted first, so it is row 0, the default selection.
    auto* all = new CItemInfo;
    all->SetItemText(RmText(app, "Show all", "MSG_SHOW_ALL"));
    all->m_iImage = kImageShowAll;
    InsertRootItem(all);
    int selectRow = 0;
    if (app && app->m_testDatabase.IsOpened()) {
        CDatabase& db = app->m_testDatabase;
        try {
            // Both lookup tables in table order, and the pairs that have tests, read once.
            const auto championships = db.Query("SELECT CODICE_CAMPIONATO, NOME_CAMPIONATO FROM "
                                                "TAB_CAMPIONATI ORDER BY COUNTER_TAB_CAMPIONATI");
            const auto tracks =
                db.Query("SELECT CODICE_PISTA, NOME_PISTA FROM TAB_PISTE ORDER BY COUNTER_TAB_PISTE");
            // The set of championship/track code pairs that appear in the tests lets each track be
            // checked by a lookup instead of a query per pair.
            std::set<std::pair<LONG, LONG>> pairs;
            for (const auto& row : db.Query("SELECT DISTINCT CODICE_CAMPIONATO, CODICE_PISTA FROM TAB_PROVE"))
                pairs.insert({VarLong(row[0]), VarLong(row[1])});
            int rootCounter = 0;
            for (const auto& c : championships) {
                const std::string name = VarText(c[1]);
                // Blank names and the literal "None" are not listed.
                if (name.empty() || name == "None") continue;
                auto* info = new CItemInfo;
                info->SetItemText(name);
                info->m_iImage = kImageChampionship;
                CTreeItem* root = InsertRootItem(info);
                ++rootCounter;
                int trackCounter = 0;
                bool open = false;
                for (const auto& t : tracks) {
                    const std::string trackName = VarText(t[1]);
                    if (trackName.empty() || trackName == "None") continue;
                    // A track appears only under a championship that has at least one test on it.
                    if (!pairs.count({VarLong(c[0]), VarLong(t[0])})) continue;
                    auto* trackInfo = new CItemInfo;
                    trackInfo->SetItemText(trackName);
                    trackInfo->m_iImage = kImageTrack;
                    InsertChildItem(root, trackInfo, FALSE);
                    ++trackCounter;
                    if (trackName == savedTrack && name == savedChampionship) {
                        selectRow = GetItemCount() - 1 + trackCounter;
                        open = true;
                    }
                }
                // Only the championship that holds the saved track is opened.
                if (open) ExpandItem(root, GetRowOfItem(root));
            }
            (void)rootCounter;
        } catch (const std::exception&) {
            // A database that cannot be read shows "Show all" alone.
        }
    }
    // A row index past the end falls back to "Show all".
    if (selectRow >= GetItemCount()) selectRow = 0;
    SetItemState(selectRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

CXSuperGridCtrl::CItemInfo* CXSuperGridCtrlCampCirc::CloneItemInfo(CItemInfo* info) {
    auto* copy = new CItemInfo;
    if (info) copy->CopyFrom(*info);
    return copy;
}

int CXSuperGridCtrlCampCirc::GetRowImage(CTreeItem* item) const {
    // The image is the node's own if it is set; otherwise it is 1 for a node with hidden children,
    // 0 for an expanded one and 2 for a leaf.
    if (item && item->m_lpNodeInfo && item->m_lpNodeInfo->m_iImage != -1) return item->m_lpNodeInfo->m_iImage;
    if (item && ItemHasChildren(item)) return item->m_bHideChildren ? 1 : 0;
    return 2;
}

void CXSuperGridCtrlCampCirc::OnCellClick(UINT, CPoint, const LVHITTESTINFO&) {
    // Only combo-box cells would open an editor; this grid has none.
}

std::unique_ptr<CGridImageList> CXSuperGridCtrlCampCirc::MakeDragImage(int row) {
    // With dragging off, no drag image is made.
    return m_bDragAllowed ? CXSuperGridCtrl::MakeDragImage(row) : nullptr;
}

BOOL CXSuperGridCtrlCampCirc::OnClickNotify(const NMLISTVIEW& nm) {
    if (GetItemCount() == 0) return TRUE;
    LVHITTESTINFO hit;
    hit.pt = nm.ptAction;
    const int row = SubItemHitTest(&hit);
    CTreeItem* item = row >= 0 ? GetTreeItem(row) : nullptr;
    // A click that misses every row is treated like "Show all", so both names are written empty.
    const int image = item ? GetRowImage(item) : kImageShowAll;
    std::string championship, track;
    if (image == kImageChampionship) {
        // A championship alone is no filter: "Show all" is selected and empty names are stored.
        SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else if (image == kImageTrack && item->m_pParent && item->m_pParent->m_lpNodeInfo) {
        track = GetItemText(row, 0);
        championship = item->m_pParent->m_lpNodeInfo->GetItemText();
    }
    WriteSelectedChampionship(championship);
    WriteSelectedTrack(track);
    // The parent is told even when the names did not change.
    if (CWnd* parent = GetParent()) parent->SendMessage(RegisterWindowMessageA(kMsgCampCircChanged), 0, 0);
    return TRUE;
}

} // namespace trelvo
