#pragma once
// The window-free half of the analysis program's application object: what
// start-up and shutdown do besides creating windows. It owns, for the life
// of the process, the tests database manager, the configuration database,
// the hand-off list paths, the language manager and the unit settings handed
// to every run-file open. The application object of the window layer owns
// one and calls its steps in the start-up order:
//   AcquireSingleInstance, InstallCrashReport, NoteFirstStart, OpenDatabases,
//   (profile, document template, main frame), HandleAddList,
// and ExitInstance once the document has closed (its run slots saved while
// the databases are still open); CTrelvoGlobals::ReleaseAtExit comes after.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/foundations/QirFileListKjs.h"
#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "platform/WinTypes.h"
#include "suite/InstanceMessages.h"

namespace platform {
class NamedLock;
}

namespace trelvo {

// The single-instance name: prefix, then by mode 1 the desktop session, 2 the
// logon session, 3 "-<domain>-<user>"; any other mode the prefix alone.
std::string BuildInstanceName(const std::string& prefix, int mode);

// The manuals' screenshot size on the command line: when it contains
// "Zerodizozi", it is read as a word of up to ten characters, "_", the width,
// "_" and the height. FALSE (the window is left as it is) otherwise, or when a
// size is not a positive number.
BOOL ParseScreenshotCommandLine(const std::string& commandLine, int* width, int* height);

// The buttons of every message box in the current language of languages.
void ApplyMessageBoxTexts(CQirGestioneLingue& languages);

class CTrelvoAppCore {
public:
    static constexpr const char* kInstancePrefix = "CTrelvoApp-{18ED78DC-57C2-4140-ACA6-A6C569E3435C}";
    static constexpr int kInstanceModeDesktop = kInstanceScopeDesktop;
    static constexpr int kInstanceModeLogon = kInstanceScopeLogon;
    static constexpr int kInstanceModeDomainUser = kInstanceScopeDomainUser;
    static constexpr DWORD kInstanceTimeoutMs = 200;
    // How long a second start waits for the running copy to take its run
    // files: that copy answers on its event loop, which a run being loaded
    // holds up, and the user waits for the file anyway.
    static constexpr DWORD kHandOverTimeoutMs = 20000;
    // How often, within that time, a second start looks again for a copy
    // that holds the one-copy rule but does not listen yet.
    static constexpr DWORD kStartingCopyPollMs = 50;

    CTrelvoAppCore();
    ~CTrelvoAppCore();
    CTrelvoAppCore(const CTrelvoAppCore&) = delete;
    CTrelvoAppCore& operator=(const CTrelvoAppCore&) = delete;

    // Takes the per-user single-instance lock (held for the process's life).
    // False when another copy holds it: the run files given are handed to
    // that copy (HandOverRunFiles), which comes forward. A lock that cannot
    // be made at all does not stop the program.
    bool AcquireSingleInstance(const std::vector<std::string>& runFiles = {});
    // After a refused start: true when another copy was running and every run
    // file was handed over (the start did its work).
    bool HandedToRunningCopy() const { return m_bHandedToRunningCopy; }
    // Hands the run files (absolute paths) to the running copy with its
    // instance message, whatever program folder that copy runs from, and asks
    // it to come forward; nothing is written to any list. False, with the
    // files named to the user, when no copy took them in time.
    bool HandOverRunFiles(const std::vector<std::string>& runFiles);
    // Asks the running copy to come forward; true when one answered.
    static bool ActivateRunningInstance();
    // The scope of the instance channel: the name of the one-copy rule (domain
    // and user), so that a start hands over only to the copy that rule found.
    static std::string InstanceChannelScope();

    // Installs the crash report for fatal signals (numbered report and dump
    // in the program folder). Opening the databases installs it again, so
    // that its end notice is in the user's language.
    bool InstallCrashReport();

    // The first start is one that finds no FennoTrelvoMain.ini file in the
    // program folder (a folder of that name counts as none).
    void NoteFirstStart();
    bool IsFirstStart() const { return m_bFirstStart; }

    // Opens the language, tests and configuration databases in that order and
    // sets the font character set; on a failure shows its text and gives FALSE.
    BOOL OpenDatabases();

    // On the first start imports FileToAdd.kjs, otherwise deletes it unread.
    // Neither when the list, its folder, DATA, DATABASE or the tests database
    // is write-protected: the program then starts without it. A first start
    // whose tests database was not whole notes in the main settings file that
    // the list is still to be taken in: the next start imports it as the
    // first would have.
    void HandleAddList();
    bool IsAddListWriteProtected() const;
    // Imports the run files listed in FileToAdd.kjs into the tests database,
    // then deletes the list. Entries are absolute paths, or paths inside DATA;
    // entries that climb out with ".." are refused. Before the first file is
    // added the tests database is checked whole (tables, the columns used,
    // every page readable): one that is not is named once with what it lacks
    // or its damage, nothing is written and the list stays (false).
    bool ImportAddList();
    // The lines naming the tests database and what keeps it from being whole
    // (tables or columns lacking, damage, unreadable); empty when it is whole.
    std::string TestsDbFaultText();
    // The fault last told of the tests database (by the first-start import),
    // so that a window meeting the same fault does not tell it again.
    const std::string& GetTestsDbFaultTold() const { return m_strTestsDbFaultTold; }

    // Closes the language, tests and configuration databases, in this order.
    int ExitInstance();

    // The unit settings: 0, 0, 0 (metric) for the program's whole life.
    const BYTE* GetUnitSettings() const { return m_unitSettings.data(); }

    std::array<BYTE, 3> m_unitSettings{};
    CQirGestioneDBProveTrelvo m_testDatabase;
    CQirFWGestioneDBConf m_configDatabase;
    CQirFileListKjs m_kjsFiles;
    CQirGestioneLingue m_languages;
    void* m_pRunManagerView = nullptr;
    BYTE m_nFontCharset = 0;

private:
    // The code of the lookup row with name in the table, added when missing;
    // 0 (the table's default value) when none can be found or added.
    template <class Table, class Row, LONG Row::*Code, std::string Row::*Name>
    LONG LookupCode(Table* table, std::string name);
    // The run file an entry of the add list names, or empty when refused.
    static std::string ResolveAddListEntry(const std::string& entry);

    std::unique_ptr<platform::NamedLock> m_instanceLock;
    bool m_bFirstStart = false;
    bool m_bHandedToRunningCopy = false;
    bool m_bCrashReportInstalled = false;
    std::string m_strTestsDbFaultTold;
};

} // namespace trelvo
