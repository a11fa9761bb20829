#pragma once
// The Run manager's right grid: the tests (TAB_PROVE rows) that pass the
// championship and track filter, newest last row first, each with its runs
// (TAB_RUN rows) below it. A test without run rows gets them on its first
// display, built from its run file in one transaction (never waiting for a
// tests database another program holds: tried again a moment later). A run file that cannot
// be read is named to the user once, with its test, after the fill, and is not
// opened again until it changes; a tests database that cannot be read is told
// the same way, once while the failure stays. Loaded tests and shown runs
// carry their own pictures; a double click loads a test or a run. The grid
// keeps the selection state the view's commands act on.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/foundations/QirGestioneRunInfo.h"
#include "analysis/shell/LanguageRunInfoTexts.h"
#include "analysis/views/RunManagerCommon.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"

namespace trelvo {

class CXSuperGridCtrlProveRun : public CXSuperGridCtrl {
public:
    CXSuperGridCtrlProveRun();
    ~CXSuperGridCtrlProveRun() override;
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    void SetServices(const tagRUN_MANAGER_SERVICES& services);
    void SetDocument(CTrelvoDocSlots* doc) { m_services.doc = doc; }

    void InitColumns();
    // Rebuilds the tree; what went wrong on the way is shown once the program
    // is idle. A fill asked for while one runs or while its boxes are shown
    // (the program's activation when a box is answered) follows once, after.
    void FillTestsAndRuns();
    // 1 with the selection state recomputed, 0 when no row is selected.
    int UpdateSelectionInfo();
    void AutoSizeColumns();
    // Adds the TAB_RUN rows of a test from its run file, all or none; TRUE
    // when they were added. Defaults given to empty texts are written back
    // into the run file. What fails is kept for the fill to show, naming the
    // test (testName) and its file.
    BOOL CreateRunRows(LONG codiceProva, const std::string& folder, const std::string& name,
                       const std::string& testName = std::string());
    // While another program holds the tests database, the rows of a test are
    // not waited for: this timer fills the grid again a moment later.
    static constexpr UINT_PTR kRetryTimer = 0x5251;
    static constexpr UINT kRetryMs = 2000;
    void OnTimer(UINT_PTR id) override;

    CItemInfo* CloneItemInfo(CItemInfo* info) override;
    int GetRowImage(CTreeItem* item) const override;
    void OnCellClick(UINT flags, CPoint point, const LVHITTESTINFO& hit) override;
    std::unique_ptr<CGridImageList> MakeDragImage(int row) override;
    // Loads the test or run under the pointer; never toggles a test.
    void OnDblClkNotify(const NMLISTVIEW& nm) override;

    BOOL m_bDragAllowed = FALSE;
    UINT m_nSelectedRows = 0;
    LONG m_nSelectedTest = -1;
    LONG m_nSelectedRun = -1;
    BOOL m_bSelectedLoaded = FALSE;
    int m_nFillCount = 0;    // fills so far
    int m_nRunFileOpens = 0; // run files opened to create run rows

private:
    void FillOnce();
    void ShowFillReports();
    // A run file whose runs could not be read, as it was then. It is not
    // opened again, nor reported again, while it stays so.
    struct tagUNREADABLE_FILE {
        bool present = false;
        platform::FileStamp stamp;
        bool settled = true; // the stamp shows any later change of the file
    };
    std::map<std::string, tagUNREADABLE_FILE> m_unreadable; // by path ("#" and the code without a name)
    std::set<std::string> m_notAdded;       // files whose runs the database refused, told once
    std::string m_strQueryFailure;          // the failure of the last fill's reads, told once
    std::vector<std::string> m_fillReports; // the messages of the fill under way
    bool m_bBusy = false;                   // filling, or showing the boxes of the fills
    bool m_bRefillAsked = false;
    bool m_bReportsPosted = false;

    tagRUN_MANAGER_SERVICES m_services;
    std::unique_ptr<CLanguageRunInfoTexts> m_texts;
    std::unique_ptr<CQirGestioneRunInfo> m_runInfo;
    CGridImageList m_images;
};

} // namespace trelvo
