/*
 * Shows the runs loaded in the document's slots as a two-section report grid: a label column, then
 * one column per shown run, with rows for general information and for conditions. RebuildReport
 * rebuilds m_columns, which maps each list column to a slot and a run, then FillReport builds the
 * sections, whose cells RunOf and FormatValue fill from the run records. m_columns and the list's
 * columns stay in step, list column c being sub-item c - 1. SetServices supplies the document and
 * the language texts that labels and values use; double clicks hand a cell's slot, run and row
 * kind to the document's editors, and the printing code splits rows and run columns over pages.
 */
#include "analysis/views/XSuperGridCtrlReportProve.h"

#include <algorithm>

#include "platform/MessageBox.h"
#include "platform/ui/drawing/Dc.h"

namespace trelvo {

namespace {

// Rows of the two sections, in display order.
const std::vector<CXSuperGridCtrlReportProve::tagROW>& GeneralRows();
// Each row pairs a kind, which FormatValue switches on, with a language key and the English text
// used when no language table is available.
const std::vector<CXSuperGridCtrlReportProve::tagROW>& ConditionRows();

// Paints count 16 × 16 pictures of the report: 0 a small sheet with lines
// (every report row shows it), 1 and 2 the same sheet folded and plain.
void PaintReportImages(CGridImageList& list, int count) {
    // Each picture is 16 by 16 pixels; Create reads the size back from this list.
    list.Create(16, 16);
    list.AddPainted(count, [](CDC& dc, int i) {
        CPen dark(PS_SOLID, 1, RGB(70, 70, 90));
        CPen* oldPen = dc.SelectObject(&dark);
        // Picture 1 gets the yellowish paper, and pictures 0 and 2 get the bluish white one.
        CBrush paper(i == 1 ? RGB(255, 245, 200) : RGB(245, 248, 255));
        CBrush* oldBrush = dc.SelectObject(&paper);
        dc.Rectangle(CRect(3, 1, 13, 15));
        dc.SelectObject(oldBrush);
        // Three lines at y 4, 7 and 10; picture 2 ends them at x 9 instead of 11, so its lines are
        // shorter.
        for (int y = 4; y < 13; y += 3)
            dc.FillSolidRect(CRect(5, y, i == 2 ? 9 : 11, y + 1), RGB(40, 90, 170));
        // The pen and brush are put back so the shared device context is left as it was found.
        dc.SelectObject(oldPen);
    });
}

// Division rounded up, for instance Ceil(25, 10) gives (25 + 9) / 10 = 3; a zero or negative
// divisor gives 0, which callers raise to at least one page.
int Ceil(int value, int per) {
    return per > 0 ? (value + per - 1) / per : 0;
}

} // namespace

// The run-info object starts without a database or texts, so SetServices can call SetDocument on
// it before any application is known.
CXSuperGridCtrlReportProve::CXSuperGridCtrlReportProve()
    : m_runInfo(std::make_unique<CQirGestioneRunInfo>(nullptr, nullptr)) {}

CXSuperGridCtrlReportProve::~CXSuperGridCtrlReportProve() = default;

BOOL CXSuperGridCtrlReportProve::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    // The report has no column header.
    if (!CXSuperGridCtrl::Create(style | LVS_NOCOLUMNHEADER, rect, parent, id)) return FALSE;
    PaintReportImages(m_rowImages, 3);
    // Without at least one picture the grid is not created at all.
    if (m_rowImages.GetImageCount() < 1) return FALSE;
    SetImageList(&m_rowImages, LVSIL_SMALL);
    m_cxImage = m_rowImages.GetImageSize().cx;
    m_cyImage = m_rowImages.GetImageSize().cy;
    CGridImageList subItemImages;
    PaintReportImages(subItemImages, 3);
    // The sub-item cells use a separately painted copy of the same three pictures.
    if (!SetSubItemImageList(&subItemImages)) return FALSE;
    InitReportColumns();
    return TRUE;
}

void CXSuperGridCtrlReportProve::SetServices(const tagRUN_MANAGER_SERVICES& services) {
    // The texts and run-info objects are rebuilt only when the application changes. Resetting the
    // same application keeps them and just passes on the new document.
    const bool newLanguages = services.app != m_services.app;
    m_services = services;
    if (newLanguages) {
        // The texts are made before the run-info object because it keeps a pointer to them.
        m_texts = services.app ? std::make_unique<CLanguageRunInfoTexts>(services.app->m_languages) : nullptr;
        m_runInfo = std::make_unique<CQirGestioneRunInfo>(
            services.app ? &services.app->m_testDatabase : nullptr, m_texts.get());
    }
    m_runInfo->SetDocument(services.doc);
}

std::string CXSuperGridCtrlReportProve::Text(const char* fallback, const char* key) const {
    // With no application there is no language table, so the English fallback is shown.
    if (!m_services.app) return fallback;
    return m_services.app->m_languages.LookupText(fallback, kRunLoadedTextTable, key);
}

// --- Columns ---------------------------------------------------------------------

void CXSuperGridCtrlReportProve::InitReportColumns() {
    SetExtendedStyle(LVS_EX_GRIDLINES);
    ResetReportColumns();
}

void CXSuperGridCtrlReportProve::ResetReportColumns() {
    // Every list column is dropped, leaving one label column and the entry {-1, -1}, whose
    // negative slot makes RunOf find no run for it.
    while (GetColumnCount() > 0)
        DeleteColumn(0);
    m_columns.clear();
    InsertColumn(0, "", LVCFMT_LEFT, 250);
    m_columns.push_back({-1, -1});
}

void CXSuperGridCtrlReportProve::AddRunColumn(int slot, int run, int position) {
    // The position is forced into 0..size, so an out-of-range position appends or prepends rather
    // than breaking the link between list columns and m_columns.
    position = std::clamp(position, 0, static_cast<int>(m_columns.size()));
    InsertColumn(position, "", LVCFMT_LEFT, 100);
    m_columns.insert(m_columns.begin() + position, tagITEM_COL_PR{slot, run});
}

const CXSuperGridCtrlReportProve::tagITEM_COL_PR* CXSuperGridCtrlReportProve::ColumnEntry(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= m_columns.size()) return nullptr;
    return &m_columns[static_cast<std::size_t>(column)];
}

const tagZOZ_RUN* CXSuperGridCtrlReportProve::RunOf(const tagITEM_COL_PR& entry,
                                                    platform::CodePage* codePage) const {
    CTrelvoDocSlots* doc = m_services.doc;
    // The label column's entry and any slot or run index outside the document give nullptr, and
    // the caller shows an empty cell.
    if (!doc || entry.slot < 0 || entry.slot >= CTrelvoDocSlots::kSlots || entry.run < 0) return nullptr;
    if (!doc->HasRun(entry.slot)) return nullptr;
    const auto& runs = doc->Slot(entry.slot).GetRunData().runs;
    if (static_cast<std::size_t>(entry.run) >= runs.size()) return nullptr;
    // The code page is written only when a run is found, so on nullptr the caller's default stays.
    if (codePage) *codePage = doc->Slot(entry.slot).GetRunData().codePage;
    return &runs[static_cast<std::size_t>(entry.run)];
}

void CXSuperGridCtrlReportProve::RebuildReport() {
    if (m_columns.empty()) ResetReportColumns();
    // Columns after the label column are removed one by one, always at index 1, so the label
    // column survives.
    while (GetColumnCount() > 1) {
        DeleteColumn(1);
        if (m_columns.size() > 1) m_columns.erase(m_columns.begin() + 1);
    }
    // Whatever the list held, m_columns is cut back to the single label entry before the run
    // columns are added again.
    m_columns.resize(1);
    if (CTrelvoDocSlots* doc = m_services.doc) {
        int position = 1;
        for (int slot = 0; slot < CTrelvoDocSlots::kSlots; ++slot) {
            if (!doc->HasRun(slot)) continue;
            const CQirGestioneZOZrunlap& file = doc->Slot(slot);
            // A run counts when both its record and its summary exist.
            const std::size_t runs = std::min(file.GetRunData().runs.size(), file.GetRunSummaries().size());
            for (std::size_t j = 0; j < runs; ++j)
                if (file.GetRunSummaries()[j].shown != 0) AddRunColumn(slot, static_cast<int>(j), position++);
        }
    }
    // The rows are built only after the columns exist, because each row gets one sub-item per run
    // column.
    FillReport();
    AutoSizeColumns();
}

void CXSuperGridCtrlReportProve::AutoSizeColumns() {
    // Each column, the label column included, is sized to fit its widest text.
    for (int column = 0; column < GetColumnCount(); ++column)
        SetColumnWidth(column, LVSCW_AUTOSIZE);
}

// --- Rows ------------------------------------------------------------------------

namespace {

const std::vector<CXSuperGridCtrlReportProve::tagROW>& GeneralRows() {
    static const std::vector<CXSuperGridCtrlReportProve::tagROW> rows = {
        {kReportKindDateTime, "MSG_DATE_TIME", "Date / Time"},
        {kReportKindEvent, "MSG_EVENT", "Event"},
        {kReportKindRunName, "MSG_RUN_NAME", "Run name"},
        {kReportKindComments, "MSG_COMMENTS", "Comments"},
    };
    return rows;
}

const std::vector<CXSuperGridCtrlReportProve::tagROW>& ConditionRows() {
    static const std::vector<CXSuperGridCtrlReportProve::tagROW> rows = {
        {400, "MSG_WIND", "Wind direction"},
        {401, "MSG_WIND_SPEED", "Wind speed"},
        {402, "MSG_WEATHER", "Weather"},
        {403, "MSG_TEMPERATURE", "Temperature"},
        {404, "MSG_HUMIDITY", "Humidity"},
        {405, "MSG_BAROMETER", "Barometer"},
        {406, "MSG_AIR_FACTOR", "Corrected air factor"},
        {407, "MSG_DENSITY_ALTITUDE", "Density altitude"},
        {408, "MSG_RATIO", "Air density ratio [%]"},
        {409, "MSG_DEW_POINT", "Dew point [degrees]"},
        {kReportKindWeatherComments, "MSG_COMMENTS", "Comments"},
    };
    return rows;
}

} // namespace

std::string CXSuperGridCtrlReportProve::FormatValue(int kind, const tagZOZ_RUN& run,
                                                    platform::CodePage codePage) {
    using Info = CQirGestioneRunInfo;
    switch (kind) {
    case kReportKindDateTime:
        // Date and time share one cell, separated by a spaced dash; the date comes from the
        // run-info object, which knows the document's language.
        return m_runInfo->FormatEventDate(run.dateTime) + "  -  " + Info::FormatEventTime(run.dateTime);
    case kReportKindEvent:
        return m_runInfo->GetRunTypeText(run.runType);
    case kReportKindRunName:
        return Info::FormatText(ZozText(run.name, codePage));
    case kReportKindComments:
        return ZozText(run.notes, codePage);
    case kReportKindTime:
        return Info::FormatEventTime(run.dateTime);
    case kReportKindDriveGear:
        return Info::FormatDriveGearTeeth(run.driveGear);
    case kReportKindDrivenGear:
        return Info::FormatDrivenGearTeeth(run.drivenGear);
    case kReportKindWheelCircumference:
        return Info::FormatWheelCircumference(run.wheelCircumference, 0);
    case 400:
        return Info::FormatWindDirection(run.windDirection);
    case 401:
        return Info::FormatWindSpeed(run.windSpeed);
    case 402:
        return m_runInfo->GetSkyTypeText(run.skyType);
    case 403:
        return Info::FormatTemperature(run.tempAir);
    case 404:
        return Info::FormatHumidity(run.humidity);
    case 405:
        return Info::FormatBarometer(run.pressure);
    case 406:
        return Info::FormatCorrectedAirFactor(run.correctedAir);
    case 407:
        return Info::FormatDensityAltitude(run.correctedAltitude);
    case 408:
        return Info::FormatAirDensityRatio(run.ratioAirDensity);
    case 409:
        return Info::FormatDewPoint(run.dewPoint);
    case kReportKindWeatherComments:
        return ZozText(run.weatherNotes, codePage);
    default:
        // A kind with no value, such as a section heading, gives an empty cell.
        return std::string();
    }
}

void CXSuperGridCtrlReportProve::BuildSection(const char* key, const char* text,
                                              const std::vector<tagROW>& rows) {
    // The section heading uses picture 0 and the section kind, which FormatValue leaves empty.
    auto* sectionInfo = new CItemInfo;
    sectionInfo->m_iImage = 0;
    sectionInfo->m_nKind = kReportKindSection;
    sectionInfo->SetItemText(Text(text, key));
    // The row objects are handed to the tree; this code never deletes them itself.
    CTreeItem* section = InsertRootItem(sectionInfo);
    // The run records of the columns (and their runs' code pages), looked up once for the section.
    std::vector<std::pair<const tagZOZ_RUN*, platform::CodePage>> runs;
    // Column 0 is the label column, so the lookup starts at 1, and the index in runs is the
    // sub-item index.
    for (std::size_t column = 1; column < m_columns.size(); ++column) {
        platform::CodePage codePage = platform::FileCodePage();
        const tagZOZ_RUN* run = RunOf(m_columns[column], &codePage);
        runs.emplace_back(run, codePage);
    }
    for (const tagROW& row : rows) {
        auto* info = new CItemInfo;
        info->m_iImage = 0;
        info->m_nKind = row.kind;
        info->SetItemText(Text(row.text, row.key));
        for (const auto& [run, codePage] : runs)
            info->AddSubItemText(run ? FormatValue(row.kind, *run, codePage) : std::string());
        // Children are inserted unshown, and the single ExpandItem below makes all of them visible
        // at once.
        InsertChildItem(section, info, FALSE);
    }
    ExpandItem(section, GetRowOfItem(section));
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrlReportProve::BuildRow(CTreeItem* section, const tagROW& row) {
    if (!section) return nullptr;
    auto* info = new CItemInfo;
    info->m_iImage = 0;
    info->m_nKind = row.kind;
    info->SetItemText(Text(row.text, row.key));
    // Same cell filling as BuildSection, but the run records are looked up for this one row.
    for (std::size_t column = 1; column < m_columns.size(); ++column) {
        platform::CodePage codePage = platform::FileCodePage();
        const tagZOZ_RUN* run = RunOf(m_columns[column], &codePage);
        info->AddSubItemText(run ? FormatValue(row.kind, *run, codePage) : std::string());
    }
    // The new row is shown right away only if its section is in the list and expanded; otherwise
    // it appears when the section is opened.
    const BOOL shown = GetRowOfItem(section) >= 0 && !section->m_bHideChildren;
    return InsertChildItem(section, info, shown);
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrlReportProve::BuildTimeRow(CTreeItem* section) {
    return BuildRow(section, {kReportKindTime, "MSG_TIME", "Time"});
}

std::vector<CXSuperGridCtrl::CTreeItem*> CXSuperGridCtrlReportProve::BuildGearRows(CTreeItem* section) {
    if (!section) return {};
    // Both rows are added under the same section, drive gear first.
    return {BuildRow(section, {kReportKindDriveGear, "MSG_DRIVE_GEAR", "Drive gear teeth"}),
            BuildRow(section, {kReportKindDrivenGear, "MSG_DRIVEN_GEAR", "Driven gear teeth"})};
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrlReportProve::BuildWheelCircumferenceRow(CTreeItem* section) {
    return BuildRow(section, {kReportKindWheelCircumference, "MSG_WHEEL_CIRC", "Wheel circumference"});
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrlReportProve::FindRootByText(const std::string& text) const {
    // Only the top-level rows are searched, and the first one whose label equals the text wins.
    for (CTreeItem* root : Roots())
        if (root->m_lpNodeInfo && root->m_lpNodeInfo->GetItemText() == text) return root;
    return nullptr;
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrlReportProve::FindChildByText(const CTreeItem* parent,
                                                                        const std::string& text) const {
    if (!parent) return nullptr;
    for (CTreeItem* child : parent->m_listChild)
        if (child->m_lpNodeInfo && child->m_lpNodeInfo->GetItemText() == text) return child;
    return nullptr;
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrlReportProve::FindItemByText(const std::string& text) const {
    // Every row is gathered depth first, each parent before its children, so the first match in
    // that order is returned.
    std::vector<CTreeItem*> items;
    for (CTreeItem* root : Roots()) {
        items.push_back(root);
        CollectSubtree(root, items);
    }
    for (CTreeItem* item : items)
        if (item->m_lpNodeInfo && item->m_lpNodeInfo->GetItemText() == text) return item;
    return nullptr;
}

BOOL CXSuperGridCtrlReportProve::SetCellImage(CTreeItem* item, int column, int image) {
    // Column 0 holds the labels and has no cell image; column c sets the image of sub-item c - 1.
    if (!item || !item->m_lpNodeInfo || column < 1) return FALSE;
    item->m_lpNodeInfo->SetCellImage(column - 1, image);
    // The row is repainted so the new picture shows at once.
    InvalidateRow(GetRowOfItem(item));
    return TRUE;
}

BOOL CXSuperGridCtrlReportProve::PromptSortRows() {
    if (AfxMessageBox(Text("Do you want to sort the rows?", "MSG_SORT_ROWS"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return FALSE;
    // Rows are sorted only when the user answers yes; FALSE tells the caller nothing changed.
    SortRoots(TRUE);
    return TRUE;
}

void CXSuperGridCtrlReportProve::FillReport() {
    // All rows are cleared, so the report holds the two sections and nothing else after a fill.
    DeleteAllTreeItems();
    BuildSection("MSG_GENERAL_INFO", "General information", GeneralRows());
    BuildSection("MSG_CONDITIONS", "Conditions", ConditionRows());
}

// --- Hooks -----------------------------------------------------------------------

int CXSuperGridCtrlReportProve::GetRowImage(CTreeItem* item) const {
    if (!item) return 0;
    // An item image of -1 leaves the choice to the tree: 1 for a collapsed parent, 0 for an
    // expanded one, 2 for a leaf. Rows built here all set 0.
    if (item->m_lpNodeInfo && item->m_lpNodeInfo->m_iImage != -1) return item->m_lpNodeInfo->m_iImage;
    if (ItemHasChildren(item)) return item->m_bHideChildren ? 1 : 0;
    return 2;
}

void CXSuperGridCtrlReportProve::OnCellClick(UINT, CPoint, const LVHITTESTINFO& hit) {
    // Only a combo-box cell opens something; the report has none, so no
    // click opens an editor.
    CTreeItem* item = hit.iItem >= 0 ? GetTreeItem(hit.iItem) : nullptr;
    // A click on the empty part of the list has no row index and gives no item.
    if (!item || !item->m_lpNodeInfo) return;
    // Control types are kept by sub-item: list column c is sub-item c - 1.
    const CItemInfo& info = *item->m_lpNodeInfo;
    if (hit.iSubItem < 1 || info.GetControlType(hit.iSubItem - 1) != CItemInfo::combobox) return;
    if (const auto* entries = info.GetComboEntries(hit.iSubItem - 1))
        ShowComboInCell(hit.iItem, hit.iSubItem, *entries);
}

void CXSuperGridCtrlReportProve::OnCellDoubleClick(UINT, CPoint, const LVHITTESTINFO& hit) {
    CTreeItem* item = hit.iItem >= 0 ? GetTreeItem(hit.iItem) : nullptr;
    if (!item || !item->m_lpNodeInfo) return;
    // The label column is not editable, so double clicks on it are ignored.
    if (hit.iSubItem <= 0) return;
    if (item->m_lpNodeInfo->GetControlType(hit.iSubItem - 1) == CItemInfo::combobox) return;
    // The list column's index selects the entry in m_columns that names the cell's slot and run.
    const tagITEM_COL_PR* entry = ColumnEntry(hit.iSubItem);
    CTrelvoDocSlots* doc = m_services.doc;
    if (!entry || !doc || entry->slot < 0 || entry->run < 0) return;
    // The dialog's hint rebuilds the report: nothing of the row is used after it.
    const int kind = item->m_lpNodeInfo->m_nKind;
    // Slot and run are copied here as well, since the entry points into m_columns, which a rebuild
    // replaces.
    const int slot = entry->slot;
    const int run = entry->run;
    // Kinds 1 to 3 and 5 to 9 go to the general-information editor and 400 to 410 to the weather
    // editor; any other kind, the section headings among them, opens nothing.
    if ((kind >= 1 && kind <= 3) || (kind >= 5 && kind <= 9))
        doc->EditGeneralInfo(slot, run, kind);
    else if (kind >= 400 && kind <= 410)
        doc->EditWeatherConditions(slot, run, kind);
}

std::unique_ptr<CGridImageList> CXSuperGridCtrlReportProve::MakeDragImage(int row) {
    // A drag picture is made only when m_bDragSwitch is set; nullptr means no picture.
    return m_bDragSwitch ? CXSuperGridCtrl::MakeDragImage(row) : nullptr;
}

// --- Printing --------------------------------------------------------------------

void CXSuperGridCtrlReportProve::CollectSubtree(CTreeItem* top, std::vector<CTreeItem*>& out) {
    // Pre-order walk: each child comes before its own children, matching the order the rows are
    // printed in.
    for (CTreeItem* child : top->m_listChild) {
        out.push_back(child);
        CollectSubtree(child, out);
    }
}

int CXSuperGridCtrlReportProve::CountReportRows(int* columns) {
    int rows = 0;
    int subItems = 0;
    std::vector<CTreeItem*> items;
    for (CTreeItem* section : Roots()) {
        // Each section heading counts as one row, and each of its descendants as one more.
        ++rows;
        items.clear();
        CollectSubtree(section, items);
        for (CTreeItem* item : items) {
            ++rows;
            // The column count returned is the sub-item count of the last descendant visited, or 0
            // when there is none.
            subItems = item->m_lpNodeInfo ? item->m_lpNodeInfo->GetSubItemCount() : 0;
        }
    }
    if (columns) *columns = subItems;
    return rows;
}

int CXSuperGridCtrlReportProve::CountPrintPages() {
    int columns = 0;
    const int rows = CountReportRows(&columns);
    // Without rows or run columns there is still the page of the labels.
    const int rowPages = std::max(1, Ceil(rows, m_nRowsPerPage));
    const int columnPages = std::max(1, Ceil(columns, m_nRunColsPerPage));
    return rowPages * columnPages;
}

void CXSuperGridCtrlReportProve::GetPrintColumnRange(const CRect& body, int columnSlot, LONG* left,
                                                     LONG* right) const {
    // 30 units are left at each side. The labels get a fifth of the rest, and the other four
    // fifths are split evenly among the run columns of one page.
    const float width = static_cast<float>(body.right - body.left - 60);
    const LONG labels = static_cast<LONG>(width * 0.2);
    const LONG perRun = static_cast<LONG>(width * 0.8 / std::max<LONG>(1, m_nRunColsPerPage));
    LONG l = body.left + 30;
    LONG r = body.left + labels + 30;
    // Example: a body 1060 wide gives a width of 1000, labels 200 and, at 4 runs a page, 200 per
    // run. Slot 0 spans left+30 to left+230, slot 1 left+230 to left+430, and slot 2 left+430 to
    // left+630.
    if (columnSlot >= 1) {
        l = r + perRun * (columnSlot - 1);
        r = l + perRun;
    }
    if (left) *left = l;
    if (right) *right = r;
}

void CXSuperGridCtrlReportProve::PrintReportPage(CDC* dc, const CRect& body, int page) {
    if (!dc) return;
    LOGFONT current;
    if (const CFont* font = dc->GetCurrentFont()) font->GetLogFont(&current);
    CFont thin, bold;
    // Both fonts ask for height 0, which means the default height, and differ only in weight: 100
    // for rows and 700 for section headings.
    thin.CreateFont(0, 0, 0, 0, 100, FALSE, FALSE, FALSE, GetCharset(), current.lfOutPrecision,
                    current.lfClipPrecision, current.lfQuality, current.lfPitchAndFamily, "Arial");
    bold.CreateFont(0, 0, 0, 0, 700, FALSE, FALSE, FALSE, GetCharset(), current.lfOutPrecision,
                    current.lfClipPrecision, current.lfQuality, current.lfPitchAndFamily, "Arial");
    CFont* previous = dc->SelectObject(&thin);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    // The line height is at least 1, so stepping lines always moves.
    const LONG h = std::max<LONG>(1, tm.tmHeight + tm.tmExternalLeading);

    int columns = 0;
    const int rows = CountReportRows(&columns);
    (void)rows;
    const int perPage = std::max<LONG>(1, m_nRowsPerPage);
    const int runsPerPage = std::max<LONG>(1, m_nRunColsPerPage);
    const int columnPages = std::max(1, Ceil(columns, runsPerPage));
    // Pages are numbered from 1, column pages first within each row page. Example: with 3 column
    // pages, page 5 gives index 4, so row page 1 and column page 1, which prints sub-items 3 to 5.
    const int index = std::max(1, page) - 1;
    const int rowPage = index / columnPages;
    const int columnPage = index % columnPages;
    const int firstRow = rowPage * perPage;
    const int lastRow = firstRow + perPage - 1;
    const int firstSub = columnPage * runsPerPage;
    const int lastSub = firstSub + runsPerPage - 1;

    // y grows upward: the first line lies one line below the top of the body.
    CRect line(body.left, body.top - h, body.right, body.top - 2 * h);
    // Moves the line rectangle down by one line height.
    auto nextLine = [&] {
        line.top -= h;
        line.bottom -= h;
    };
    // Only lines whose counter falls within this page's row range are drawn and move the pen; the
    // others are only counted.
    auto inRange = [&](int counter) { return counter >= firstRow && counter <= lastRow; };
    // The fonts' height: the device's default one (13 pixels at 96 dpi).
    const LONG fontHeight = dc->LengthToLogical(
        static_cast<int>((13LL * dc->GetDeviceCaps(LOGPIXELSY) + 48) / 96), true);
    // Tracks the weight of the font in use so that a shrunk font keeps the section's boldness.
    LONG weight = 100;
    // A text wider than its column is drawn in a font that makes it fit, never cut.
    auto draw = [&](const std::string& text, LONG left, LONG right) {
        CRect r(left, line.top, right, line.bottom);
        // room is the column's width, taken as absolute because x or y may run backward under the
        // mapping mode.
        const LONG room = std::abs(right - left);
        LONG width = dc->GetTextExtent(text).cx;
        CFont smaller;
        CFont* before = nullptr;
        // Glyph widths do not scale exactly with the height: smaller steps until it fits.
        for (LONG height = fontHeight * room / std::max<LONG>(1, width); width > room && room > 0 && height > 0;
             height = height * 19 / 20) {
            smaller.DeleteObject();
            smaller.CreateFont(static_cast<int>(height), 0, 0, 0, weight, FALSE, FALSE, FALSE, GetCharset(),
                               current.lfOutPrecision, current.lfClipPrecision, current.lfQuality,
                               current.lfPitchAndFamily, "Arial");
            CFont* was = dc->SelectObject(&smaller);
            // Only the font chosen before the first shrink is kept, so the original font comes
            // back even after several tries.
            if (!before) before = was;
            width = dc->GetTextExtent(text).cx;
        }
        dc->DrawText(text, &r, 0);
        if (before) dc->SelectObject(before);
    };

    int counter = 0;
    std::vector<CTreeItem*> items;
    for (CTreeItem* section : Roots()) {
        // Headings are drawn bold across the whole body width, slightly indented.
        dc->SelectObject(&bold);
        weight = 700;
        if (inRange(counter)) {
            draw(section->m_lpNodeInfo ? section->m_lpNodeInfo->GetItemText() : std::string(),
                 body.left + h / 2, body.right);
            nextLine();
        }
        ++counter;
        dc->SelectObject(&thin);
        weight = 100;
        items.clear();
        CollectSubtree(section, items);
        for (CTreeItem* item : items) {
            if (inRange(counter) && item->m_lpNodeInfo) {
                const CItemInfo& info = *item->m_lpNodeInfo;
                LONG left = 0, right = 0;
                GetPrintColumnRange(body, 0, &left, &right);
                draw(info.GetItemText(), left + h / 2, right - h / 2); // a gap before the values
                // Only this page's slice of sub-items is drawn, each in its run column on the
                // page, counted from 1 after the labels.
                for (int sub = std::max(0, firstSub); sub <= lastSub && sub < info.GetSubItemCount(); ++sub) {
                    GetPrintColumnRange(body, sub - firstSub + 1, &left, &right);
                    draw(info.GetSubItemText(sub), left, right);
                }
            }
            // Each row takes one line even without an item object, so the counter stays the same
            // as in the page count.
            if (inRange(counter)) nextLine();
            ++counter;
        }
        if (inRange(counter)) nextLine(); // an empty line after the section
        ++counter;
    }
    // The fonts are destroyed when the function ends, so the original font must be selected again
    // first.
    dc->SelectObject(previous); // the two fonts go with this function
}

} // namespace trelvo
