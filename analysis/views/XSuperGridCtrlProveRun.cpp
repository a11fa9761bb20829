#include "analysis/views/XSuperGridCtrlProveRun.h"

#include <cstring>
#include <ctime>
#include <unordered_map>

#include "analysis/shell/RunFileRows.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/FileIdentity.h"
#include "platform/Folders.h"
#include "platform/RegisteredMessages.h"
#include "platform/ScopedValueRollback.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// The grid's own message: show what the last fills could not do.
constexpr const char* kMsgFillReports = "FennoTrelvo-RunManagerFillReports";

struct RunRow {
    LONG numero = 0;
    std::string name;
    std::string notes;
    LONG type = 0;
    std::int64_t dateTime = 0;
};

const char* kRunColumns = "CODICE_PROVA, NUMERO_RUN, NOME_RUN, NOTE_RUN, CODICE_TIPO_RUN, DATE_TIME";

RunRow ToRunRow(const std::vector<CDBVariant>& r) {
    RunRow row;
    row.numero = VarLong(r[1]);
    row.name = VarText(r[2]);
    row.notes = VarText(r[3]);
    row.type = VarLong(r[4]);
    row.dateTime = VarInt64(r[5]);
    return row;
}

// Local dates of many runs: the offset from UTC is looked up once per
// quarter of an hour (zones change their offset only on such boundaries),
// the rest is plain arithmetic.
class RunDateFormatter {
public:
    explicit RunDateFormatter(const char* format) : m_format(format) {}
    std::string operator()(std::int64_t t) {
        const std::int64_t bucket = t - (((t % 900) + 900) % 900);
        auto it = m_offsets.find(bucket);
        if (it == m_offsets.end()) {
            const std::time_t tt = static_cast<std::time_t>(bucket);
            std::tm local{};
            const long offset = localtime_r(&tt, &local) ? local.tm_gmtoff : 0;
            it = m_offsets.emplace(bucket, std::make_pair(offset, local.tm_isdst)).first;
        }
        const std::time_t shifted = static_cast<std::time_t>(t + it->second.first);
        std::tm local{};
        if (!gmtime_r(&shifted, &local) || local.tm_year + 1900 < 2003) return {};
        local.tm_isdst = it->second.second;
        char buffer[64];
        const std::size_t n = std::strftime(buffer, sizeof buffer, m_format, &local);
        return std::string(buffer, n);
    }

private:
    const char* m_format;
    std::unordered_map<std::int64_t, std::pair<long, int>> m_offsets;
};

// A code of a lookup table by name (-1 when the name is empty or not found).
LONG CodeByName(CDatabase& db, const char* sql, const std::string& name) {
    if (name.empty()) return -1;
    const auto rows = db.Query(sql, {CDBVariant(name)});
    return rows.empty() ? -1 : VarLong(rows.front()[0]);
}

// The default texts a copy of a run file took (its texts that were empty,
// before: its records then) given to the loaded run where its own are empty;
// its other unsaved changes stay as they are.
void GiveDefaults(const std::vector<tagZOZ_RUN>& before, const CQirGestioneZOZrunlap& copy,
                  CQirGestioneZOZrunlap& loaded) {
    const LONG changed = loaded.GetChanged();
    const auto& runs = loaded.GetRunData().runs;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        int j = -1;
        if (copy.FindRunIndex(runs[index].runId, &j) != 1 || static_cast<std::size_t>(j) >= before.size())
            continue;
        const tagZOZ_RUN& filled = copy.GetRunData().runs[static_cast<std::size_t>(j)];
        const tagZOZ_RUN& was = before[static_cast<std::size_t>(j)];
        tagZOZ_RUN record = runs[index];
        auto give = [](auto& field, const auto& empty, const auto& from) {
            if (field[0] == 0 && empty[0] == 0) field = from;
        };
        give(record.name, was.name, filled.name);
        give(record.notes, was.notes, filled.notes);
        give(record.weatherNotes, was.weatherNotes, filled.weatherNotes);
        give(record.text953, was.text953, filled.text953);
        loaded.SetRunRecord(index, record);
    }
    loaded.SetChanged(changed);
}

// For its life, a connection that meets a lock another program holds gives
// up at once instead of waiting for it.
class NoBusyWait {
public:
    explicit NoBusyWait(CDatabase& db) : m_db(db), m_ms(db.GetBusyTimeout()) { db.SetBusyTimeout(0); }
    ~NoBusyWait() { m_db.SetBusyTimeout(m_ms); }
    NoBusyWait(const NoBusyWait&) = delete;
    NoBusyWait& operator=(const NoBusyWait&) = delete;

private:
    CDatabase& m_db;
    int m_ms;
};

// WriteRunFileAndRows for the grid's fill, which the user does not wait for:
// a tests database another program holds is not waited for (kDatabaseBusy at once).
tagRUN_ROWS_WRITE WriteWithoutWaiting(CQirGestioneDBProveTrelvo& db, CQirGestioneZOZrunlap* run,
                                      const std::function<ERunRowsFailure(std::string*)>& rows) {
    const NoBusyWait noWait(db);
    return WriteRunFileAndRows(db, run, rows);
}

// Whether the tests database can be written now (its write lock is free),
// found without waiting and without writing.
bool WritableNow(CDatabase& db) {
    const NoBusyWait noWait(db);
    try {
        if (!db.BeginTrans()) return false;
        db.Rollback();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void CXSuperGridCtrlProveRun::OnTimer(UINT_PTR id) {
    if (id != kRetryTimer) {
        CXSuperGridCtrl::OnTimer(id);
        return;
    }
    // The grid is filled again (which resets what the user selected) only
    // once the other program has let go of the database.
    CTrelvoAppCore* app = m_services.app;
    if (app && app->m_testDatabase.IsOpened() && !WritableNow(app->m_testDatabase)) return; // the timer runs on
    KillTimer(kRetryTimer);
    FillTestsAndRuns();
}

CXSuperGridCtrlProveRun::CXSuperGridCtrlProveRun() {
    OnMessageId(RegisterWindowMessageA(kMsgFillReports), [this](WPARAM, LPARAM) {
        ShowFillReports();
        return LRESULT(0);
    });
}

CXSuperGridCtrlProveRun::~CXSuperGridCtrlProveRun() = default;

BOOL CXSuperGridCtrlProveRun::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CXSuperGridCtrl::Create(style, rect, parent, id)) return FALSE;
    PaintRunManagerImages(m_images, 25);
    SetImageList(&m_images, LVSIL_SMALL);
    m_cxImage = m_images.GetImageSize().cx;
    m_cyImage = m_images.GetImageSize().cy;
    SetSubItemImageList(&m_images);
    return TRUE;
}

void CXSuperGridCtrlProveRun::SetServices(const tagRUN_MANAGER_SERVICES& services) {
    m_services = services;
    if (services.app) {
        m_texts = std::make_unique<CLanguageRunInfoTexts>(services.app->m_languages);
        m_runInfo = std::make_unique<CQirGestioneRunInfo>(&services.app->m_testDatabase, m_texts.get());
    }
}

void CXSuperGridCtrlProveRun::InitColumns() {
    SetExtendedStyle(LVS_EX_GRIDLINES);
    ModifyStyle(LVS_SINGLESEL, 0);
    while (GetColumnCount() > 0)
        DeleteColumn(0);
    CTrelvoAppCore* app = m_services.app;
    InsertColumn(0, RmText(app, "Run name", "MSG_RUN_NAME"), LVCFMT_LEFT, 150);
    InsertColumn(1, RmText(app, "Date and time", "MSG_DATE_AND_TIME"), LVCFMT_RIGHT, 150);
    InsertColumn(2, RmText(app, "Run type", "MSG_RUN_TYPE"), LVCFMT_LEFT, 150);
    InsertColumn(3, RmText(app, "Notes", "MSG_NOTES"), LVCFMT_LEFT, 150);
    InsertColumn(4, RmText(app, "Path", "MSG_PERCORSO"), LVCFMT_LEFT, 150);
    InsertColumn(5, RmText(app, "File name", "MSG_FILE_NAME"), LVCFMT_LEFT, 150);
}

void CXSuperGridCtrlProveRun::AutoSizeColumns() {
    AutoSizeAllColumns();
}

void CXSuperGridCtrlProveRun::FillTestsAndRuns() {
    if (m_bBusy) {
        m_bRefillAsked = true;
        return;
    }
    do {
        m_bRefillAsked = false;
        const platform::ScopedValueRollback<bool> busy(m_bBusy, true);
        FillOnce();
    } while (m_bRefillAsked);
    // What went wrong is shown once the program is idle: the windows being
    // built around the grid are up by then, with the tests listed.
    if (!m_fillReports.empty() && !m_bReportsPosted) {
        m_bReportsPosted = PostMessage(RegisterWindowMessageA(kMsgFillReports));
        if (!m_bReportsPosted) ShowFillReports();
    }
}

void CXSuperGridCtrlProveRun::ShowFillReports() {
    m_bReportsPosted = false;
    {
        // Answering a box makes the program active again, which asks for a
        // refill: it follows the boxes, once.
        const platform::ScopedValueRollback<bool> busy(m_bBusy, true);
        m_bRefillAsked = false;
        while (!m_fillReports.empty()) {
            std::vector<std::string> reports;
            reports.swap(m_fillReports);
            for (const std::string& text : reports)
                RmMessage(text, MB_OK | MB_ICONWARNING);
        }
    }
    if (m_bRefillAsked) FillTestsAndRuns();
}

void CXSuperGridCtrlProveRun::FillOnce() {
    if (!m_services.doc) {
        RmMessage("QIR: Document pointer NOT set!");
        return;
    }
    ++m_nFillCount;
    DeleteAllTreeItems();
    CTrelvoAppCore* app = m_services.app;
    if (!app || !app->m_testDatabase.IsOpened()) return;
    CDatabase& db = app->m_testDatabase;
    std::string championship, track;
    ReadSelectedChampionship(championship);
    ReadSelectedTrack(track);
    std::vector<std::vector<CDBVariant>> tests, runs;
    LONG champCode = -1, trackCode = -1;
    try {
        champCode = CodeByName(db, "SELECT CODICE_CAMPIONATO FROM TAB_CAMPIONATI WHERE NOME_CAMPIONATO = ?",
                               championship);
        trackCode = CodeByName(db, "SELECT CODICE_PISTA FROM TAB_PISTE WHERE NOME_PISTA = ?", track);
        // Every test from the last row back to the first, and every run in table
        // order: two reads, whatever the number of tests.
        tests =
            db.Query("SELECT CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, CODICE_CAMPIONATO, CODICE_PISTA "
                     "FROM TAB_PROVE ORDER BY COUNTER_TAB_PROVE DESC");
        runs = db.Query(std::string("SELECT ") + kRunColumns + " FROM TAB_RUN ORDER BY COUNTER_TAB_RUN");
    } catch (const std::exception& e) {
        // Told with the fill's other reports, once while the failure stays
        // the same: a database that is not whole is named with what it lacks
        // or its damage, and not again when the start-up told just that.
        const std::string fault = app->TestsDbFaultText();
        std::string text = fault.empty() ? std::string("Tests database: ") + e.what() : fault;
        if (text != m_strQueryFailure && text != app->GetTestsDbFaultTold()) m_fillReports.push_back(text);
        m_strQueryFailure = std::move(text);
        return;
    }
    m_strQueryFailure.clear();
    if (tests.empty()) return;
    const bool filtered = champCode != -1 && trackCode != -1;
    std::unordered_map<LONG, std::vector<RunRow>> runsByTest;
    runsByTest.reserve(tests.size());
    for (const auto& r : runs)
        runsByTest[VarLong(r[0])].push_back(ToRunRow(r));
    const DWORD language = app->m_languages.GetLanguage();
    RunDateFormatter formatDate((language == 1 || language == 5 || language > 9) ? "%a %m %d %y - %I:%M %p"
                                                                                 : "%a %d %m %y - %H:%M");

    SetRedraw(FALSE);
    BeginBulkFill();
    int shown = 0;
    for (const auto& t : tests) {
        const LONG code = VarLong(t[0]);
        if (filtered && (VarLong(t[4]) != champCode || VarLong(t[5]) != trackCode)) continue;
        const std::string folder = VarText(t[3]);
        const std::string name = VarText(t[2]);
        int slot = -1;
        auto* info = new CItemInfo;
        info->SetItemText(VarText(t[1]));
        info->m_iImage =
            m_services.doc->FindLoadedRun(folder, name, &slot, -1) ? kImageTestLoaded : kImageTest;
        info->m_nKind = code;
        for (const std::string& s : {std::string(), std::string(), std::string(), folder, name})
            info->AddSubItemText(s);
        CTreeItem* test = InsertRootItem(info);
        const int testRow = GetItemCount() - 1;
        ++shown;
        auto found = runsByTest.find(code);
        if (found == runsByTest.end() && CreateRunRows(code, folder, name, VarText(t[1]))) {
            try {
                for (const auto& r :
                     db.Query(std::string("SELECT ") + kRunColumns +
                                  " FROM TAB_RUN WHERE CODICE_PROVA = ? ORDER BY COUNTER_TAB_RUN",
                              {CDBVariant(static_cast<std::int64_t>(code))}))
                    runsByTest[code].push_back(ToRunRow(r));
            } catch (const std::exception&) {
            }
            found = runsByTest.find(code);
        }
        if (found != runsByTest.end()) {
            const bool fileLoaded = info->m_iImage == kImageTestLoaded;
            for (const RunRow& run : found->second) {
                auto* runInfo = new CItemInfo;
                runInfo->SetItemText(run.name);
                runInfo->m_iImage =
                    fileLoaded && m_services.doc->FindLoadedRun(folder, name, &slot, run.numero)
                        ? kImageRunShown
                        : kImageRun;
                runInfo->m_nKind = run.numero;
                runInfo->AddSubItemText(formatDate(run.dateTime));
                runInfo->AddSubItemText(m_runInfo ? m_runInfo->GetRunTypeText(run.type) : std::string());
                runInfo->AddSubItemText(run.notes);
                runInfo->AddSubItemText("");
                runInfo->AddSubItemText("");
                InsertChildItem(test, runInfo, FALSE);
            }
        }
        ExpandItem(test, testRow);
    }
    EndBulkFill();
    if (shown > 0) SelectTreeItem(GetTreeItem(0));
    AutoSizeColumns();
    SetRedraw(TRUE);
}

BOOL CXSuperGridCtrlProveRun::CreateRunRows(LONG codiceProva, const std::string& folder,
                                            const std::string& name, const std::string& testName) {
    CTrelvoAppCore* app = m_services.app;
    if (!app || !app->m_testDatabase.IsOpened() || !app->m_testDatabase.m_pDbRun) return FALSE;
    const std::string path = TestFilePath(folder, name);
    // A file reported before and unchanged since gives the same failure: it
    // is neither opened nor reported again. A file that appears or changes is
    // tried again, and reported again when it still cannot be read.
    const std::int64_t checkedAt = platform::WallClockNs();
    tagUNREADABLE_FILE now;
    now.present = !name.empty() && platform::GetFileStamp(path, now.stamp);
    now.settled = !now.present || platform::StampSettled(now.stamp, checkedAt);
    // A test without a file name has no file of its own: it is told by its code.
    const std::string fileKey = name.empty() ? "#" + std::to_string(codiceProva) : path;
    const auto known = m_unreadable.find(fileKey);
    const bool unchanged = known != m_unreadable.end() && known->second.present == now.present &&
                           known->second.stamp == now.stamp;
    if (unchanged && known->second.settled) return FALSE;
    CQirGestioneZOZrunlap run;
    AttachConfig(app, run);
    LONG error = 0;
    bool failed = true;
    std::string reason;
    if (!now.present) {
        // Missing, not a file, or a test without a file name.
        reason = RmText(app, "Unable to open file (file path or name do not exist).", "MSG_NOT_FILE");
    } else {
        ++m_nRunFileOpens;
        failed = !run.LoadRun(path, 1, 1, 0, &error, app->GetUnitSettings());
        if (failed) reason = RunFileErrorText(app, error);
    }
    if (failed) {
        m_unreadable[fileKey] = now;
        if (!unchanged) {
            std::string sentence = RmText(app, "The runs of the test '%s' could not be read from its file.",
                                          "MSG_RUNS_NOT_READ");
            if (const std::size_t at = sentence.find("%s"); at != std::string::npos)
                sentence.replace(at, 2, testName);
            m_fillReports.push_back(sentence + "\n" + reason + "\n" + path);
        }
        return FALSE;
    }
    m_unreadable.erase(fileKey);
    CQirGestioneDBProveTrelvo& db = app->m_testDatabase;
    bool defaults = false;
    // A loaded run without unsaved changes takes the defaults itself, so that
    // they are what its next save writes. A loaded run with unsaved changes
    // keeps them unsaved: the defaults are written from the copy read now and
    // then given to the loaded run too. The texts are read, and the defaults
    // written, in the loaded run's code page (else the current one). A
    // default that code page cannot hold goes in in English.
    int loadedSlot = -1;
    CQirGestioneZOZrunlap* loaded =
        m_services.doc && m_services.doc->FindLoadedRun(folder, name, &loadedSlot, -1)
            ? &m_services.doc->Slot(loadedSlot)
            : nullptr;
    CQirGestioneZOZrunlap& target = loaded && !loaded->GetChanged() ? *loaded : run;
    const platform::CodePage codePage = (loaded ? *loaded : run).GetRunData().codePage;
    auto defaultText = [&](const char* english, const char* key) {
        const std::string text = RmText(app, english, key);
        return platform::CharactersOutsideCodePage(text, codePage).empty() ? text : std::string(english);
    };
    const std::string runDefault = defaultText("Run %d", "MSG_RUN");
    const std::string notesDefault = defaultText("Insert here your run comments.", "MSG_COMMENTS");
    const std::string weatherDefault =
        defaultText("Insert here your weather information comments.", "MSG_INFO_WEATHER");
    const std::string readingsDefault =
        defaultText("Insert here your logger readings comments.", "MSG_INFO_READINGS");
    // A default is written first; the row then takes what the field holds.
    auto fill = [&](auto& field, std::string& column, const std::string& text) {
        if (!column.empty()) return;
        SetZozText(field, text, codePage);
        column = ZozText(field, codePage);
        defaults = true;
    };
    const std::vector<tagZOZ_RUN> before = target.GetRunData().runs;
    const LONG changedBefore = target.GetChanged();
    std::vector<tagRUN_DB> rows;
    for (std::size_t index = 0; index < before.size(); ++index) {
        tagZOZ_RUN record = before[index];
        tagRUN_DB row;
        row.CODICE_PROVA = codiceProva;
        row.NUMERO_RUN = static_cast<WORD>(record.runId);
        CopyRunRecordToRow(record, codePage, row);
        fill(record.name, row.NOME_RUN, platform::Format(runDefault.c_str(), static_cast<int>(row.NUMERO_RUN)));
        fill(record.notes, row.NOTE_RUN, notesDefault);
        fill(record.weatherNotes, row.NOTE_WEATHER, weatherDefault);
        fill(record.text953, row.USED_char_array_027, readingsDefault);
        row.LIGHT_CONDITION = 0;
        row.BALLAST = 0;
        row.TEMP_ASPHALT = 0;
        target.SetRunRecord(index, record); // the defaults filled in
        rows.push_back(row);
    }
    // The rows of all runs go in together or not at all.
    auto addRows = [&](std::string*) {
        for (const tagRUN_DB& row : rows) {
            LONG newCode = 0;
            if (db.m_pDbRun->AddRecord(row, newCode) != 1) return ERunRowsFailure::kDatabase;
        }
        return ERunRowsFailure::kNone;
    };
    auto putBack = [&] {
        for (std::size_t index = 0; index < before.size(); ++index)
            target.SetRunRecord(index, before[index]);
        target.SetChanged(changedBefore);
    };
    tagRUN_ROWS_WRITE written;
    if (defaults) {
        // The defaults reach the file and the rows together, or neither: a
        // file that cannot take them (write-protected, a full disk) gets no
        // rows either, and the fills try again.
        written = WriteWithoutWaiting(db, &target, addRows);
        if (written.Ok()) {
            target.SetChanged(0); // the file holds the run as it is now
            if (loaded && &target != loaded) GiveDefaults(before, target, *loaded);
        } else if (!written.fileWritten) {
            putBack();
        } else {
            target.SetChanged(changedBefore); // the file could not go back: the run holds what it holds
        }
    } else {
        putBack();
        written = WriteWithoutWaiting(db, nullptr, addRows);
    }
    if (written.failure == ERunRowsFailure::kDatabaseBusy) {
        // Another program holds the tests database: nothing is told, the
        // rows are tried again a moment later (and at every fill).
        SetTimer(kRetryTimer, kRetryMs);
        return FALSE;
    }
    if (!written.Ok()) {
        // Tried again at every fill, told once.
        if (m_notAdded.insert(fileKey).second) {
            std::string text = RmText(app, "The runs of this test could not be added to the database.",
                                      "MSG_RUNS_NOT_ADDED");
            if (written.failure == ERunRowsFailure::kFile) {
                text += "\n" + RunFileErrorText(app, written.fileError);
                if (written.osError != 0) text += "\n" + std::string(std::strerror(written.osError));
            }
            m_fillReports.push_back(text + "\n" + path);
        }
        return FALSE;
    }
    m_notAdded.erase(fileKey);
    return TRUE;
}

int CXSuperGridCtrlProveRun::UpdateSelectionInfo() {
    m_nSelectedRows = 0;
    m_nSelectedTest = -1;
    m_nSelectedRun = -1;
    m_bSelectedLoaded = FALSE;
    const int first = GetNextSelected(-1);
    if (first < 0) return 0;
    m_nSelectedRows = GetSelectedCount();
    CTreeItem* item = GetTreeItem(first);
    if (!item || !item->m_lpNodeInfo) return 1;
    switch (GetRowImage(item)) {
    case kImageTestLoaded:
    case kImageTest:
        m_nSelectedTest = item->m_lpNodeInfo->m_nKind;
        m_bSelectedLoaded = GetRowImage(item) == kImageTestLoaded;
        break;
    case kImageRunShown:
    case kImageRun:
        if (item->m_pParent && item->m_pParent->m_lpNodeInfo)
            m_nSelectedTest = item->m_pParent->m_lpNodeInfo->m_nKind;
        m_nSelectedRun = item->m_lpNodeInfo->m_nKind;
        m_bSelectedLoaded = GetRowImage(item) == kImageRunShown;
        break;
    default:
        break;
    }
    return 1;
}

CXSuperGridCtrl::CItemInfo* CXSuperGridCtrlProveRun::CloneItemInfo(CItemInfo* info) {
    auto* copy = new CItemInfo;
    if (info) copy->CopyFrom(*info);
    return copy;
}

int CXSuperGridCtrlProveRun::GetRowImage(CTreeItem* item) const {
    if (item && item->m_lpNodeInfo && item->m_lpNodeInfo->m_iImage != -1) return item->m_lpNodeInfo->m_iImage;
    if (item && ItemHasChildren(item)) return item->m_bHideChildren ? 1 : 0;
    return 2;
}

void CXSuperGridCtrlProveRun::OnCellClick(UINT, CPoint, const LVHITTESTINFO&) {
    // Only combo-box cells would open an editor; this grid has none.
}

std::unique_ptr<CGridImageList> CXSuperGridCtrlProveRun::MakeDragImage(int row) {
    return m_bDragAllowed ? CXSuperGridCtrl::MakeDragImage(row) : nullptr;
}

void CXSuperGridCtrlProveRun::OnDblClkNotify(const NMLISTVIEW& nm) {
    LVHITTESTINFO hit;
    hit.pt = nm.ptAction;
    const int row = SubItemHitTest(&hit);
    CTreeItem* item = row >= 0 ? GetTreeItem(row) : nullptr;
    CTrelvoAppCore* app = m_services.app;
    if (!item || !item->m_lpNodeInfo || !app || !m_services.doc || !app->m_testDatabase.m_pDbProve) return;
    const int image = GetRowImage(item);
    if (image != kImageTest && image != kImageRun) return;
    tagPROVA_DB test;
    const bool isRun = image == kImageRun;
    if (isRun && (!item->m_pParent || !item->m_pParent->m_lpNodeInfo)) return;
    test.CODICE_PROVA = isRun ? item->m_pParent->m_lpNodeInfo->m_nKind : item->m_lpNodeInfo->m_nKind;
    if (app->m_testDatabase.m_pDbProve->FindRecord(&test, -11, nullptr) != 1) return;
    const std::string path = TestFilePath(test.PATH_FILE, test.NOME_FILE);
    if (!platform::PathIsFile(path)) {
        RmMessage(isRun
                      ? RmText(app, "Unable to open run (Run file path or name do not exist).", "MSG_NOT_RUN")
                      : RmText(app, "Unable to open file (file path or name do not exist).", "MSG_NOT_FILE"));
        return;
    }
    int slot = -1;
    if (!isRun && m_services.doc->FindLoadedRun(test.PATH_FILE, test.NOME_FILE, &slot, -1)) {
        RmMessage(RmText(app, "Unable to open file (file is already loaded).", "MSG_NO_FILE"));
        return;
    }
    m_services.doc->LoadRun(path, isRun ? item->m_lpNodeInfo->m_nKind : -1);
}

} // namespace trelvo
