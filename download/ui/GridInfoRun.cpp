/*
 * Builds and runs the run grid. SetupColumns makes the 17 descriptors from kRunColumns, with
 * titles from language database 4, and creates one CInfoColGrid record per column. It then takes
 * visibility from the settings file and applies it as widths. SortRecords builds one key per run
 * for the current sort column and sorts stably, and FillRows writes the sorted runs into rows
 * through SetRowFromRecord. The last sort column and direction are file-level globals shared by
 * every run grid, so sorting the column that was sorted last, in any grid, reverses the direction.
 * The destructor writes the current column widths back to the settings file.
 */
#include "download/ui/GridInfoRun.h"

#include <cstdio>
#include <ctime>

#include "download/foundations/GestioneLingue.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/ui/Dlg_GridColManager.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/Time.h"

namespace scarvon {

namespace {

// The language database number given to GetLanguageManager for every text in this file.
constexpr LONG kLanguageDb = 4;

// key is the language key looked up in table "IDC_GRID_INFO_RUN" and title is the default text
// passed with it. weight is the column's starting width share.
struct RunColumnSpec {
    const char* key;
    const char* title;
    int weight;
};
// Indexed by column number. The order must match the case numbers in SortRecords and the cells
// SetRowFromRecord writes; for example, index 4 is kRunGridDateColumn.
constexpr RunColumnSpec kRunColumns[kRunGridColumns] = {
    {"COL_N", "N", 80},
    {"COL_SEL", "Sel.", 80},
    {"COL_DWNLDED", "Downloaded", 80},
    {"COL_DRIVER", "Driver", 300},
    {"COL_RUN_DATE", "Date of the Run", 300},
    {"COL_RUN_LAPS", "Laps of the Run", 100},
    {"COL_TRACK", "Track", 300},
    {"COL_RUN_HOUR", "Start time of the Run", 200},
    {"COL_LOGGER_TYPE", "Logger Type", 300},
    {"COL_LOGGER_ID", "Logger ID", 150},
    {"COL_RUN_NUMBER", "Run number", 100},
    {"COL_BEST_LAP_TIME", "Best lap time", 200},
    {"COL_MAX_RPM", "Max rpm", 200},
    {"COL_MAX_VEL", "Max speed", 150},
    {"COL_MAX_T1", "Max Temp. 1", 150},
    {"COL_MAX_T2", "Max Temp. 2", 150},
    {"COL_ZOZ_NAME", "Zoz file name", 400},
};

// kRunGridColumns is one past the last column, so no column matches it and the first sort of any
// column takes that column's default direction.
int g_lastSortColumn = kRunGridColumns; // none yet
bool g_lastSortAscending = true;

std::string Text(const char* def, const char* table, const char* key) {
    return GetLanguageManager(kLanguageDb)->GetText(def, table, key);
}

// Formats one integer into a 32-byte buffer, truncating longer output. The format must take a long
// long, as "%lld" and "%lli" do.
std::string Printf(const char* format, long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Returns false when the time cannot be converted to local time, so callers can tell an unusable
// value apart.
bool LocalDay(std::int64_t t, std::tm& out) {
    std::time_t tt = static_cast<std::time_t>(t);
    return localtime_r(&tt, &out) != nullptr;
}

} // namespace

int CGridInfoRun::LastSortColumn() {
    return g_lastSortColumn;
}
bool CGridInfoRun::LastSortAscending() {
    return g_lastSortAscending;
}
void CGridInfoRun::ForgetLastSort() {
    g_lastSortColumn = kRunGridColumns;
    g_lastSortAscending = true;
}

// Compares only year, month and day. For example, a run at 10:00 seen at 09:00 the next day fails
// the "today" test, but now minus 86400 falls on the run's day, so the result is "Yesterday". If
// date itself cannot be converted, the result is an empty string.
std::string RunDateText(std::int64_t date, std::int64_t now) {
    std::tm d{}, today{}, yesterday{};
    if (!LocalDay(date, d)) return std::string();
    if (LocalDay(now, today) && d.tm_year == today.tm_year && d.tm_mon == today.tm_mon &&
        d.tm_mday == today.tm_mday)
        return Text("Today", "CONF_APP_MESSAGES", "IDS_MSGAPP_427_TODAY");
    if (LocalDay(now - 86400, yesterday) && d.tm_year == yesterday.tm_year && d.tm_mon == yesterday.tm_mon &&
        d.tm_mday == yesterday.tm_mday)
        return Text("Yesterday", "CONF_APP_MESSAGES", "IDS_MSGAPP_428_YESTERDAY");
    return platform::FormatLocalTime(date, " %B  %d,  %Y");
}

CGridInfoRun::CGridInfoRun() = default;

// Widths are saved only after SetupColumns has made the records. Clearing the map does not free
// the records; m_ownedColumns frees them.
CGridInfoRun::~CGridInfoRun() {
    if (!m_ownedColumns.empty()) SaveColumnSettings();
    m_columns.Clear();
}

std::string CGridInfoRun::SettingsPath() const {
    return m_strSettings.empty() ? AppFolder() + "GIRF.ini" : m_strSettings;
}

void CGridInfoRun::SetupColumns() {
    // A row count of 1 leaves only the title row. SetRowCountTyped also drops the row data of
    // every earlier row.
    SetRowCountTyped(1);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    for (int c = 0; c < kRunGridColumns; ++c) {
        tagGRID_COLUMN& d = m_descriptors[static_cast<std::size_t>(c)];
        d.title = Text(kRunColumns[c].title, "IDC_GRID_INFO_RUN", kRunColumns[c].key);
        d.weight = kRunColumns[c].weight;
        // Columns 1 ("Sel.") and 2 ("Downloaded") hold check boxes; every other column is
        // read-only.
        d.kind = (c == 1 || c == 2) ? GRIDCELL_CHECK : GRIDCELL_READONLY;
        d.colours = kRunGridColours;
        d.editable = TRUE;
    }
    // Both containers are emptied first, so calling SetupColumns again does not duplicate the
    // column records.
    m_columns.Clear();
    m_ownedColumns.clear();
    for (int c = 0; c < kRunGridColumns; ++c) {
        const tagGRID_COLUMN& d = m_descriptors[static_cast<std::size_t>(c)];
        // Columns 8 to 15 (logger type through max temp. 2) start hidden. The saved settings
        // loaded below can show them again.
        BOOL visible = d.weight > 0 && !(c >= 8 && c <= 15);
        m_ownedColumns.push_back(std::make_unique<CInfoColGrid>(c, d.title, visible));
        m_columns.Add(c, m_ownedColumns.back().get());
    }
    // Order matters. SetColumns gives every column its descriptor weight, LoadColumnSettings then
    // changes only the records' visibility, and ApplyColumnVisibility turns that visibility into
    // widths.
    SetColumns(kRunGridColumns, m_descriptors.data());
    LoadColumnSettings();
    ApplyColumnVisibility();
}

void CGridInfoRun::LoadColumnSettings() {
    const std::string file = SettingsPath();
    for (const auto& [key, value] : m_columns.GetItems()) {
        auto* rec = static_cast<CInfoColGrid*>(value);
        char name[16];
        // For example, column 7 gives the key "COL_007".
        std::snprintf(name, sizeof name, "COL_%0.3d", rec->m_nColumn);
        std::string text = GetPrivateProfileString("GIRColInfo", name, "", file);
        // A missing or empty key leaves the column at its starting visibility. A saved width of 0
        // hides the column and any positive width shows it; the saved width itself is not
        // restored.
        if (text.empty()) continue;
        int width = static_cast<int>(GetPrivateProfileInt("GIRColInfo", name, 0, file));
        rec->m_bVisible = width > 0;
    }
}

void CGridInfoRun::SaveColumnSettings() {
    const std::string file = SettingsPath();
    for (const auto& [key, value] : m_columns.GetItems()) {
        auto* rec = static_cast<CInfoColGrid*>(value);
        char name[16];
        std::snprintf(name, sizeof name, "COL_%0.3d", rec->m_nColumn);
        // Writes each column's current width, so a hidden column is stored as 0 and loads back
        // hidden.
        WritePrivateProfileString("GIRColInfo", name, Printf("%lld", GetColumnWidth(rec->m_nColumn)), file);
    }
}

void CGridInfoRun::ApplyColumnVisibility() {
    for (int c = 0; c < kRunGridColumns; ++c) {
        CInfoColGrid* rec = m_columns.Get(c);
        if (!rec) continue;
        // A shown column with no width gets its descriptor weight back, or 100 when that weight is
        // 0. A hidden column that still has width gets weight 0. Then the columns are refitted to
        // the grid's width.
        if (rec->m_bVisible && GetColumnWidth(c) < 1) {
            int w = m_descriptors[static_cast<std::size_t>(c)].weight;
            SetColumnWeight(c, w != 0 ? w : 100);
        } else if (!rec->m_bVisible && GetColumnWidth(c) > 0) {
            SetColumnWeight(c, 0);
        }
    }
    FitColumnsToWidth(FALSE);
    RefreshGrid();
}

void CGridInfoRun::CaptureColumnVisibility() {
    for (const auto& [key, value] : m_columns.GetItems()) {
        auto* rec = static_cast<CInfoColGrid*>(value);
        // Brings the records in line with the widths, including columns removed through the
        // header's "Remove column" button.
        rec->m_bVisible = GetColumnWidth(rec->m_nColumn) > 0;
    }
}

void CGridInfoRun::SetSortColumn(int column) {
    // Any value outside 0 to 16 sorts by the date column. Choosing the column sorted last reverses
    // the direction (see SortRecords).
    m_nSortColumn = (column > 16 || column < 0) ? kRunGridDateColumn : column;
    SortRecords();
    FillRows();
}

void CGridInfoRun::FillSortCombo(CComboBox& combo, int column) {
    int chosen = -1;
    // Only columns with a positive descriptor weight are listed; each item's data holds its column
    // number. When column is not listed, the first entry is selected.
    for (int c = 0; c < kRunGridColumns; ++c) {
        const tagGRID_COLUMN& d = m_descriptors[static_cast<std::size_t>(c)];
        if (d.weight <= 0) continue;
        int i = combo.AddString(d.title);
        combo.SetItemData(i, static_cast<DWORD_PTR>(c));
        if (c == column) chosen = i;
    }
    combo.SetCurSel(chosen >= 0 ? chosen : 0);
}

void CGridInfoRun::SortRecords() {
    m_sortList.clear();
    if (m_pRuns) {
        // i counts runs in the record map's order, so column 0 sorts by each run's place in the
        // map. Null entries are skipped and not counted.
        std::int64_t i = 0;
        for (const auto& [key, value] : m_pRuns->GetItems()) {
            auto* run = static_cast<CInfoRun*>(value);
            if (!run) continue;
            GridSortKey k;
            std::tm tm{};
            switch (m_nSortColumn) {
            case 0:
                k = i;
                break;
            case 1:
                k = std::int64_t{run->m_selected != 0};
                break;
            case 2:
                k = std::int64_t{run->m_downloaded != 0};
                break;
            case 3:
                k = run->m_driver;
                break;
            case 4:
                LocalDay(run->m_date, tm);
                // Each month gets 31 slots and each year 12 times 31, that is 372, so keys rise
                // with the date. For example, January 31 gives 31 + 31 = 62 within its year, below
                // February 1 at 62 + 1 = 63. A date that fails to convert keeps the zeroed tm.
                k = std::int64_t{(tm.tm_year + 1900) * 372LL + (tm.tm_mon + 1) * 31LL + tm.tm_mday};
                break;
            case 5:
                k = std::int64_t{run->m_laps};
                break;
            case 6:
                k = run->m_track;
                break;
            case 7:
                LocalDay(run->m_startTime, tm);
                // Seconds since local midnight, so runs are ordered by time of day whatever their
                // date.
                k = std::int64_t{tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec};
                break;
            case 8:
                k = std::int64_t{run->m_loggerModel};
                break;
            case 9:
                k = std::int64_t{run->m_loggerId};
                break;
            case 10:
                k = std::int64_t{run->m_runNumber};
                break;
            case 11:
                k = std::int64_t{run->m_bestLapTime};
                break;
            case 12:
                k = std::int64_t{run->m_maxRpm};
                break;
            case 13:
                k = std::int64_t{run->m_maxSpeed};
                break;
            case 14:
                k = std::int64_t{run->m_maxTemp1};
                break;
            case 15:
                k = std::int64_t{run->m_maxTemp2};
                break;
            default:
                // Reached by column 16, the file name, and by any other value, including a
                // negative column from OnHeaderClick.
                k = run->m_runFileName;
                break;
            }
            m_sortList.emplace_back(std::move(k), run);
            ++i;
        }
    }
    bool ascending;
    // The column sorted last, by any run grid, is reversed. A new column sorts ascending, except
    // the date column, which starts descending so that the latest runs come first.
    if (m_nSortColumn == g_lastSortColumn)
        ascending = !g_lastSortAscending;
    else
        ascending = m_nSortColumn != kRunGridDateColumn;
    // A stable sort, so runs with equal keys keep the record map's order.
    StableSortPairs(m_sortList, ascending);
    g_lastSortColumn = m_nSortColumn;
    g_lastSortAscending = ascending;
}

void CGridInfoRun::FillRows() {
    // The grid is hidden while rows are rebuilt. Cutting back to the fixed rows removes the old
    // data rows and their row data.
    ShowWindow(SW_HIDE);
    SetRowCountTyped(GetFixedRowCount());
    for (auto& [key, run] : m_sortList) {
        AppendRow();
        SetRowFromRecord(GetRowCount() - 1, *run);
    }
    ShowWindow(SW_SHOW);
    RefreshGrid();
    SetEditable(FALSE);
}

void CGridInfoRun::SetRowFromRecord(int row, CInfoRun& run) {
    // RunOfRow later looks up this id as a key of the record map.
    SetRowData(row, run.m_id);
    // Column 0 shows the row number; with one title row, the first run shows 1.
    SetCellText(row, 0, Printf("%lli", row));
    // Check cells get empty text; their state is set through SetCellCheck.
    SetCellText(row, 1, "");
    SetCellCheck(row, 1, run.m_selected);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(run.m_loggerId));
    SetCellText(row, 9, buf);
    SetCellText(row, 8,
                GetLanguageManager(kLanguageDb)->GetTextById("UNKNOWN", "NOMI_LOGGER", run.m_loggerModel));
    SetCellText(row, 4, RunDateText(run.m_date, platform::Clock().NowSeconds()));
    SetCellText(row, 7, platform::FormatLocalTime(run.m_startTime, " %H: %M: %S"));
    SetCellText(row, 6, run.m_track);
    SetCellText(row, 3, run.m_driver);
    SetCellText(row, 10, Printf("%lld", run.m_runNumber));
    SetCellText(row, 5, Printf("%lld", run.m_laps));
    SetCellText(row, 16, run.m_runFileName);
    int h, m, s, ms;
    run.SplitBestLap(h, m, s, ms);
    // For example, 1 min 23 s 456 ms shows as " 00: 01: 23. 456".
    std::snprintf(buf, sizeof buf, " %0.2d: %0.2d: %0.2d. %0.3d", h, m, s, ms);
    SetCellText(row, 11, buf);
    SetCellText(row, 12, Printf("%lld", run.m_maxRpm));
    SetCellText(row, 13, Printf("%lld", run.m_maxSpeed));
    SetCellText(row, 14, Printf("%lld", run.m_maxTemp1));
    SetCellText(row, 15, Printf("%lld", run.m_maxTemp2));
    SetCellText(row, 2, "");
    SetCellCheck(row, 2, run.m_downloaded);
    // The row's colour depends on whether its run is ticked and whether the row holds the focus
    // cell.
    ColourRow(row, run.m_selected, row == GetFocusCell().row);
}

// Returns null when no map is set or no run has the row's id, which includes rows with no row data
// (id -1).
CInfoRun* CGridInfoRun::RunOfRow(int row) const {
    if (!m_pRuns) return nullptr;
    int id = GetRowData(row);
    auto it = m_pRuns->GetItems().find(id);
    return it == m_pRuns->GetItems().end() ? nullptr : static_cast<CInfoRun*>(it->second);
}

void CGridInfoRun::OnSelChanged(int row, int column) {
    // tickOf gives -1 for a row with no run, which stops MoveTickSelection from flipping that row.
    // flipTick is reached only after tickOf has found a run, so record is not null there.
    MoveTickSelection(
        row, column,
        [this](int r) {
            const CInfoRun* record = RunOfRow(r);
            return record ? (record->m_selected ? 1 : 0) : -1;
        },
        [this](int r) {
            CInfoRun* record = RunOfRow(r);
            record->m_selected = record->m_selected ? 0 : 1;
            return static_cast<BOOL>(record->m_selected);
        });
}

void CGridInfoRun::OnHeaderClick(int row, int column) {
    if (row != 0) return;
    // Only title-row clicks sort. Columns past 16 fall back to the date column, and clicking the
    // column sorted last reverses the direction.
    m_nSortColumn = column > 16 ? kRunGridDateColumn : column;
    SortRecords();
    FillRows();
}

void CGridInfoRun::OnHeaderRightClick(int row, int column) {
    // Counts the shown columns. With fewer than two, or for a click outside the title row, no
    // button appears, so at least one column always stays.
    int visible = 0;
    for (const auto& [key, value] : m_columns.GetItems())
        if (GetColumnWidth(static_cast<CInfoColGrid*>(value)->m_nColumn) > 0) ++visible;
    if (row != 0 || visible < 2) {
        RefreshGrid();
        return;
    }
    ShowRemoveColumnButton(0, column, Text("Remove column", "CONF_APP_MESSAGES", "IDS_MSGAPP_429_REM_COL"));
}

void CGridInfoRun::OnColumnButton() {
    // Visibility is captured first so the chooser sees columns removed since the last time. Only
    // OK applies the chooser's changes as widths.
    CDlg_GridColManager chooser(this);
    CaptureColumnVisibility();
    chooser.SetRecordMap(&m_columns);
    if (chooser.DoModal() == IDOK) ApplyColumnVisibility();
}

} // namespace scarvon
