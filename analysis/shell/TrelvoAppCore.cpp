#include "analysis/shell/TrelvoAppCore.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "analysis/foundations/CrashReport.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/NamedLock.h"
#include "platform/Text.h"
#include "suite/InstanceMessages.h"
#include "suite/TestsDatabaseSchema.h"

namespace trelvo {

namespace {

// A name of the run file as the lookup tables keep it: what fits 39 bytes of
// the run's code page (the fields it goes back into hold that many), on whole
// characters; "None" when empty.
std::string LookupName(const std::string& text, platform::CodePage codePage) {
    std::string name = platform::TruncateToCodePageBytes(text, codePage, 39);
    return name.empty() ? "None" : name;
}

} // namespace

std::string BuildInstanceName(const std::string& prefix, int mode) {
    return InstanceRuleName(prefix, mode);
}

BOOL ParseScreenshotCommandLine(const std::string& commandLine, int* width, int* height) {
    if (commandLine.find("Zerodizozi") == std::string::npos) return FALSE;
    std::size_t at = 0;
    while (at < commandLine.size() && std::isspace(static_cast<unsigned char>(commandLine[at])))
        ++at;
    // The word: up to ten characters that are not blanks.
    std::size_t wordEnd = at;
    while (wordEnd < commandLine.size() && wordEnd - at < 10 &&
           !std::isspace(static_cast<unsigned char>(commandLine[wordEnd])))
        ++wordEnd;
    if (wordEnd == at) return FALSE;
    long values[2] = {0, 0};
    const char* p = commandLine.c_str() + wordEnd;
    for (long& value : values) {
        if (*p != '_') return FALSE;
        ++p;
        char* end = nullptr;
        errno = 0;
        value = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || value <= 0 || value > 32767) return FALSE;
        p = end;
    }
    if (width) *width = static_cast<int>(values[0]);
    if (height) *height = static_cast<int>(values[1]);
    return TRUE;
}

void ApplyMessageBoxTexts(CQirGestioneLingue& languages) {
    static constexpr struct {
        int id;
        const char* key;
        const char* english;
    } kButtons[] = {{IDOK, "MSG_BUTTON_OK", "OK"},
                    {IDCANCEL, "MSG_BUTTON_CANCEL", "Cancel"},
                    {IDYES, "MSG_BUTTON_YES", "&Yes"},
                    {IDNO, "MSG_BUTTON_NO", "&No"},
                    {IDABORT, "MSG_BUTTON_ABORT", "&Abort"},
                    {IDRETRY, "MSG_BUTTON_RETRY", "&Retry"},
                    {IDIGNORE, "MSG_BUTTON_IGNORE", "&Ignore"}};
    std::vector<std::pair<int, std::string>> texts;
    for (const auto& button : kButtons)
        texts.emplace_back(button.id, languages.LookupText(button.english, "APPLICATION_WISE", button.key));
    platform::SetMessageBoxButtonTexts(texts);
}

CTrelvoAppCore::CTrelvoAppCore() = default;

CTrelvoAppCore::~CTrelvoAppCore() {
    ExitInstance();
}

bool CTrelvoAppCore::AcquireSingleInstance(const std::vector<std::string>& runFiles) {
    m_instanceLock = std::make_unique<platform::NamedLock>(InstanceChannelScope());
    if (m_instanceLock->Acquire() == platform::NamedLock::Result::AlreadyExists) {
        m_instanceLock.reset();
        m_bHandedToRunningCopy = HandOverRunFiles(runFiles);
        return false;
    }
    return true;
}

bool CTrelvoAppCore::HandOverRunFiles(const std::vector<std::string>& runFiles) {
    if (runFiles.empty()) {
        ActivateRunningInstance();
        return true; // nothing to hand over
    }
    // The names travel with the instance message itself: the running copy,
    // whatever its program folder, takes them as they are and comes forward.
    // A copy that holds the one-copy rule but does not listen yet is still
    // starting (many starts at once, from a file manager): it is waited for,
    // within the same time, while it holds the rule.
    platform::IClock& clock = platform::Clock();
    const std::uint64_t deadline = clock.TickMs() + kHandOverTimeoutMs;
    for (;;) {
        const std::uint64_t now = clock.TickMs();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (left > 0 && platform::SendInstanceMessage(CTrelvoGlobals::kMsgAltraIstanza, left, runFiles,
                                                      InstanceChannelScope()) != 0)
            return true;
        if (left == 0 ||
            platform::InstanceChannelListening(CTrelvoGlobals::kMsgAltraIstanza, InstanceChannelScope()))
            break; // not taken in time, or refused
        platform::NamedLock rule(InstanceChannelScope());
        if (rule.Acquire() != platform::NamedLock::Result::AlreadyExists) break; // the copy has ended
        rule.Release();
        clock.SleepMs(kStartingCopyPollMs);
    }
    std::string text = GetProgramName() + ": the run files could not be handed to the running program:";
    for (const std::string& path : runFiles)
        text += "\n'" + path + "'";
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CTrelvoAppCore::ActivateRunningInstance() {
    // The running copy's frame answers with the message's id and comes forward.
    return platform::SendInstanceMessage(CTrelvoGlobals::kMsgAltraIstanza, kInstanceTimeoutMs, {},
                                         InstanceChannelScope()) != 0;
}

std::string CTrelvoAppCore::InstanceChannelScope() {
    return BuildInstanceName(kInstancePrefix, kInstanceModeDomainUser);
}

bool CTrelvoAppCore::InstallCrashReport() {
    CCrashReportSettings settings;
    settings.programFolder = CQirGestioneUtility::GetExeFolder();
    settings.iniPath = GetMainIniPath();
    settings.heading = GetProgramName() + GetReleaseText();
    settings.reportSuffix = GetErrorReportSuffix();
    settings.dumpSuffix = GetErrorDumpSuffix();
    int number = 0;
    ReadErrorNumber(number);
    settings.reportNumber = number;
    settings.endNotice =
        m_languages.LookupText("An internal error occurred:", "APPLICATION_WISE", "MSG_ERROR") + "\n" +
        GetProgramName() + " " + m_languages.LookupText("will be terminated!", "APPLICATION_WISE", "MSG_END");
    settings.sentNotice = m_languages.LookupText("The signal was sent by process %d.", "APPLICATION_WISE",
                                                 "MSG_SENT_BY_PROCESS");
    settings.noticeProgram = platform::GetSuiteProgramPath(GetProgramName());
    settings.noticeCaption = GetProgramName();
    m_bCrashReportInstalled = CCrashReport::Install(settings);
    return m_bCrashReportInstalled;
}

void CTrelvoAppCore::NoteFirstStart() {
    m_bFirstStart = !CQirGestioneUtility::FileExists(GetMainIniPath());
}

BOOL CTrelvoAppCore::OpenDatabases() {
    std::string error;
    if (!m_languages.OpenLanguageDatabase(CQirGestioneUtility::GetLanguagesFolder(), error,
                                          "LanguageFenno.dsn", "LanguageFenno.mdb", FALSE)) {
        AfxMessageBox(error, MB_OK);
        return FALSE;
    }
    m_nFontCharset = m_languages.GetLanguage() == 5 ? 128 : 0;
    // The texts of the files this program reads and writes follow its language
    // (again at each language change; a run read keeps its own code page), and
    // so does the decimal separator of the numbers the user types.
    platform::SetProgramLanguage(static_cast<long>(m_languages.GetLanguage()));
    ApplyMessageBoxTexts(m_languages);
    error.clear();
    if (!m_testDatabase.OpenTestDatabase(CQirGestioneUtility::GetDatabaseFolder(), error)) {
        AfxMessageBox(error, MB_OK);
        return FALSE;
    }
    error.clear();
    if (m_configDatabase.OpenConfigDatabase(CQirGestioneUtility::GetDatabaseFolderSlash(), &error) != 1) {
        AfxMessageBox(error, MB_OK);
        return FALSE;
    }
    if (m_bCrashReportInstalled) InstallCrashReport(); // the end notice in the current language
    return TRUE;
}

namespace {

bool IsWriteProtected(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false; // nothing there to protect
    if (::access(path.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    struct statvfs fs {};
    return ::statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

} // namespace

bool CTrelvoAppCore::IsAddListWriteProtected() const {
    // The list goes away, the runs get backup copies in their folder and rows
    // in the tests database: all of that must be writable. Write bits are
    // looked at as well, so that a folder write-protected by its owner stays
    // untouched even by a user whom permissions do not stop.
    const std::string list = platform::JoinPath(platform::GetProgramFolder(), CQirFileListKjs::kAddListFile);
    return IsWriteProtected(platform::SplitPath(list).dir) || IsWriteProtected(list) ||
           IsWriteProtected(CQirGestioneUtility::GetDataFolder()) ||
           IsWriteProtected(CQirGestioneUtility::GetDatabaseFolder()) ||
           IsWriteProtected(TestsDbPath(CQirGestioneUtility::GetDatabaseFolder(),
                                        CQirGestioneDBProveTrelvo::GetDefaultDatabaseName()));
}

void CTrelvoAppCore::HandleAddList() {
    // From a write-protected folder the list stays for a start that can take it in.
    const std::string list = platform::JoinPath(platform::GetProgramFolder(), CQirFileListKjs::kAddListFile);
    const bool pending = ReadAddListPending(); // a first start's import still to be made
    if (!CQirGestioneUtility::FileExists(list)) {
        if (pending) WriteAddListPending(false); // nothing left to take in
        return;
    }
    if (IsAddListWriteProtected()) return;
    if (!m_bFirstStart && !pending) {
        m_kjsFiles.DeleteAddList();
        return;
    }
    // Taken in, or noted for the next start (whose main settings file this
    // start may well create).
    const bool imported = ImportAddList();
    if (imported != !pending) WriteAddListPending(!imported);
}

std::string CTrelvoAppCore::ResolveAddListEntry(const std::string& entry) {
    const std::string text = platform::NormalizeSeparators(entry);
    // A ".." part could name any file of the user's: refused.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    if (!text.empty() && text[0] == '/') return text;
    return platform::JoinPath(CQirGestioneUtility::GetDataFolder(), text);
}

template <class Table, class Row, LONG Row::*Code, std::string Row::*Name>
LONG CTrelvoAppCore::LookupCode(Table* table, std::string name) {
    if (!table) return 0;
    Row row;
    row.*Name = name;
    if (table->FindRecord(&row, -5, nullptr) == 1) return row.*Code;
    Row added;
    added.*Name = name;
    if (table->AddRecord(added) != 1) return 0;
    Row again;
    again.*Name = name;
    if (table->FindRecord(&again, -5, nullptr) == 1) return again.*Code;
    return 0;
}

std::string CTrelvoAppCore::TestsDbFaultText() {
    const std::string file = TestsDbPath(CQirGestioneUtility::GetDatabaseFolder(),
                                         CQirGestioneDBProveTrelvo::GetDefaultDatabaseName());
    const auto text = [this](const char* key, const char* english) {
        return m_languages.LookupText(english, "APPLICATION_WISE", key);
    };
    STestsDbFaults faults;
    try {
        faults = CheckTestsDbWhole(m_testDatabase, true);
    } catch (const CDBException& e) {
        faults.damage = e.m_strError.empty() ? e.GetErrorMessage() : e.m_strError;
    }
    std::vector<std::string> lines;
    if (faults.noTables)
        lines.push_back(platform::FillPlaceholders(
            text("MSG_TESTS_DB_NO_TABLES",
                 "The file %s holds none of the tests database's tables: it is not a tests database."),
            {file}));
    else if (!faults.missing.empty())
        lines.push_back(platform::FillPlaceholders(
            text("MSG_TESTS_DB_LACKS", "The tests database %s lacks these tables and columns: %s."),
            {file, faults.missing}));
    if (!faults.damage.empty())
        lines.push_back(platform::FillPlaceholders(
            text("MSG_TESTS_DB_DAMAGED", "The tests database %s cannot be read whole: %s."),
            {file, faults.damage}));
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : "\n") + line;
    return out;
}

bool CTrelvoAppCore::ImportAddList() {
    bool checked = false;
    for (int i : m_kjsFiles.GetAddListEntryNumbers()) {
        std::string entry;
        if (!m_kjsFiles.GetAddListEntry(i, entry) || entry.empty()) continue;
        const std::string path = ResolveAddListEntry(entry);
        if (path.empty() || !CQirGestioneUtility::FileExists(path)) continue;
        if (!m_testDatabase.m_pDbProve) return false;
        // Before the first file goes in, the database is looked at whole, as
        // the download program does: one lacking tables or columns, or
        // damaged, takes nothing, and the list waits for a later start.
        if (!checked) {
            const std::string fault = TestsDbFaultText();
            if (!fault.empty()) {
                m_strTestsDbFaultTold = fault;
                AfxMessageBox(
                    fault + "\n" +
                        m_languages.LookupText("The run files installed with the program were not added "
                                               "to it; they will be at a later start, once it is whole.",
                                               "APPLICATION_WISE", "MSG_ADD_LIST_WAITS"),
                    MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
            checked = true;
        }
        // A read-only copy must open and be rewritable.
        platform::SetReadOnly(path, false);

        const platform::PathParts parts = platform::SplitPath(path);
        tagPROVA_DB existing;
        existing.NOME_FILE = parts.fname + parts.ext;
        existing.PATH_FILE = parts.dir;
        if (m_testDatabase.m_pDbProve->FindRecord(&existing, -5, nullptr) == 1) continue;

        auto run = std::make_unique<CQirGestioneZOZrunlap>();
        run->AttachConfigDatabase(&m_configDatabase);
        LONG error = 0;
        BOOL loaded = FALSE;
        try {
            loaded = run->LoadRun(path, TRUE, TRUE, FALSE, &error, m_unitSettings.data());
        } catch (const std::exception&) {
            loaded = FALSE;
            if (error == 0) error = CQirGestioneTestZOZ::kGenericError;
        }
        if (!loaded) {
            std::string key, text, table;
            CQirGestioneTestZOZ::GetErrorText(error, key, text, table);
            AfxMessageBox(m_languages.LookupText(text, table, key), MB_OK);
            continue;
        }

        tagPROVA_DB row;
        row.NOME_PROVA = ZozText(run->GetRunData().testInfo.testName, run->GetRunData().codePage);
        row.COMMENTO = ZozText(run->GetRunData().testInfo.comment, run->GetRunData().codePage);
        row.NOME_FILE = parts.fname + parts.ext; // the name on disk, not the header's text
        row.PATH_FILE = run->GetFolderPath();
        row.DATAORA_FILE = run->GetRunDateTime();
        row.DATAORA_PROVA = row.DATAORA_FILE;
        row.IS_IMPORTATO = 1;
        row.CODICE_TIPOPROVA = 0;
        row.NUMERO_GIRI_PROVA = static_cast<SHORT>(run->GetRunData().header.lapCount);
        row.NUMERO_GIRO_BEST = 0;
        row.TEMPO_GIRO_BEST = 0;
        row.NOME_MAPPA.clear();

        const bool noChampionship = run->GetRunData().testInfoExt.championship[0] == 0xCC;
        const platform::CodePage codePage = run->GetRunData().codePage;
        auto lookupName = [codePage](const std::string& text) { return LookupName(text, codePage); };
        row.CODICE_VEICOLO = LookupCode<CKXDbVeicoli, tagVEICOLO_DB, &tagVEICOLO_DB::CODICE_VEICOLO,
                                        &tagVEICOLO_DB::NOME_VEICOLO>(
            m_testDatabase.m_pDbVeicoli.get(),
            lookupName(ZozText(run->GetRunData().testInfo.vehicle, codePage)));
        row.CODICE_PILOTA =
            LookupCode<CKXDbPiloti, tagPILOTA_DB, &tagPILOTA_DB::CODICE_PILOTA, &tagPILOTA_DB::NOME_PILOTA>(
                m_testDatabase.m_pDbPiloti.get(),
                lookupName(ZozText(run->GetRunData().testInfo.driver, codePage)));
        row.CODICE_CAMPIONATO =
            LookupCode<CKXDbCampionati, tagCAMPIONATO_DB, &tagCAMPIONATO_DB::CODICE_CAMPIONATO,
                       &tagCAMPIONATO_DB::NOME_CAMPIONATO>(
                m_testDatabase.m_pDbCampionati.get(),
                lookupName(noChampionship ? std::string()
                                          : ZozText(run->GetRunData().testInfoExt.championship, codePage)));
        row.CODICE_PISTA =
            LookupCode<CKXDbPiste, tagPISTA_DB, &tagPISTA_DB::CODICE_PISTA, &tagPISTA_DB::NOME_PISTA>(
                m_testDatabase.m_pDbPiste.get(),
                lookupName(ZozText(run->GetRunData().testInfo.track, codePage)));
        m_testDatabase.m_pDbProve->AddRecord(row);
    }
    m_kjsFiles.DeleteAddList();
    return true;
}

int CTrelvoAppCore::ExitInstance() {
    m_languages.CloseLanguageDatabase();
    m_testDatabase.CloseTestDatabase();
    m_configDatabase.CloseConfigDatabase();
    return 0;
}

} // namespace trelvo
