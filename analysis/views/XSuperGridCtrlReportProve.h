#pragma once
// The run report of the Run loaded view: a tree grid with one column per
// loaded run (after the label column) and two sections, "General information"
// and "Conditions", each with its property rows. A double click on a value
// opens the document's general-information or weather dialog for that run.
// The grid also prints itself: pages of 52 rows by 2 run columns.
#include <memory>
#include <vector>

#include "analysis/foundations/QirGestioneRunInfo.h"
#include "analysis/shell/LanguageRunInfoTexts.h"
#include "analysis/views/RunManagerCommon.h"

namespace trelvo {

inline constexpr const char* kRunLoadedTextTable = "VIEW_RUN_LOADED";

// Row kinds of the report.
inline constexpr int kReportKindSection = -1;
inline constexpr int kReportKindDateTime = 1;
inline constexpr int kReportKindEvent = 2;
inline constexpr int kReportKindRunName = 3;
inline constexpr int kReportKindComments = 9;
// Kinds of the property rows that only the row builders add.
inline constexpr int kReportKindTime = 5;
inline constexpr int kReportKindDriveGear = 6;
inline constexpr int kReportKindDrivenGear = 7;
inline constexpr int kReportKindWheelCircumference = 8;
inline constexpr int kReportKindWindDirection = 400;
inline constexpr int kReportKindWeatherComments = 410;

class CXSuperGridCtrlReportProve : public CXSuperGridCtrl {
public:
    // What list column i shows: the run record run of document slot slot;
    // (-1, -1) for the label column.
    struct tagITEM_COL_PR {
        LONG slot = -1;
        LONG run = -1;
    };

    CXSuperGridCtrlReportProve();
    ~CXSuperGridCtrlReportProve() override;

    // The grid without a column header, its row pictures and its label
    // column; FALSE when any step fails.
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    // The language texts and the document's run slots (either may be null).
    void SetServices(const tagRUN_MANAGER_SERVICES& services);

    void InitReportColumns();
    void ResetReportColumns();
    void AddRunColumn(int slot, int run, int position);
    // Columns for the shown runs of the loaded slots, then the rows.
    void RebuildReport();
    void FillReport();
    void AutoSizeColumns();
    // Rows a printout has (section rows included); columns: the run columns.
    int CountReportRows(int* columns);
    // Left and right of a printed column slot (0 the labels, 1.. the runs).
    void GetPrintColumnRange(const CRect& body, int columnSlot, LONG* left, LONG* right) const;
    // Pages of a printout: row pages times column pages, at least 1.
    int CountPrintPages();
    void PrintReportPage(CDC* dc, const CRect& body, int page);

    // The list entry of a column; null outside the list.
    const tagITEM_COL_PR* ColumnEntry(int column) const;
    const std::vector<tagITEM_COL_PR>& Columns() const { return m_columns; }

    // Item searches by first-column text: the first root, the first child of
    // a parent, the first item of the whole tree in row order; null for none.
    CTreeItem* FindRootByText(const std::string& text) const;
    CTreeItem* FindChildByText(const CTreeItem* parent, const std::string& text) const;
    CTreeItem* FindItemByText(const std::string& text) const;
    // The picture of a value cell (list column from 1) from the sub-item
    // pictures, -1 for none; the row is repainted. FALSE for column 0 or no item.
    BOOL SetCellImage(CTreeItem* item, int column, int image);
    // Property rows the sections do not hold by themselves, added below a
    // section with one value per run column (a shown section shows them at
    // once): the event time alone, the drive and driven gear teeth (two
    // rows) and the wheel circumference in millimetres. Null or empty when
    // the section is none.
    CTreeItem* BuildTimeRow(CTreeItem* section);
    std::vector<CTreeItem*> BuildGearRows(CTreeItem* section);
    CTreeItem* BuildWheelCircumferenceRow(CTreeItem* section);
    // Asks whether the rows are to be sorted; Yes sorts the sections and
    // their rows by text. TRUE when they were sorted.
    BOOL PromptSortRows();

    // --- Hooks.
    int GetRowImage(CTreeItem* item) const override;
    COLORREF GetFocusCellColor() const override { return RGB(192, 0, 0); }
    void OnCellClick(UINT flags, CPoint point, const LVHITTESTINFO& hit) override;
    void OnCellDoubleClick(UINT flags, CPoint point, const LVHITTESTINFO& hit) override;
    std::unique_ptr<CGridImageList> MakeDragImage(int row) override;

    // One property row: its kind, language key and English text.
    struct tagROW {
        int kind;
        const char* key;
        const char* text;
    };

    LONG m_nRunColsPerPage = 2;
    LONG m_nRowsPerPage = 52;
    LONG m_bDragSwitch = 0; // nothing sets it: the report never drags

private:
    std::string Text(const char* fallback, const char* key) const;
    // The run record of a column entry, or null when the slot or run is gone.
    // The run record of a column, and the code page of its run's texts.
    const tagZOZ_RUN* RunOf(const tagITEM_COL_PR& entry, platform::CodePage* codePage = nullptr) const;
    // A section with its rows: one sub-item per run column, then expanded.
    void BuildSection(const char* key, const char* text, const std::vector<tagROW>& rows);
    // One property row below a section, shown at once when the section shows its rows.
    CTreeItem* BuildRow(CTreeItem* section, const tagROW& row);
    std::string FormatValue(int kind, const tagZOZ_RUN& run, platform::CodePage codePage);
    // Every item below a section, depth first, in tree order.
    static void CollectSubtree(CTreeItem* top, std::vector<CTreeItem*>& out);

    tagRUN_MANAGER_SERVICES m_services;
    std::unique_ptr<CLanguageRunInfoTexts> m_texts;
    std::unique_ptr<CQirGestioneRunInfo> m_runInfo;
    std::vector<tagITEM_COL_PR> m_columns;
    CGridImageList m_rowImages;
    CGridImageList m_subItemImages;
};

} // namespace trelvo
