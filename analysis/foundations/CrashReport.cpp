/*
 * Prepares, at install time, every path, number and system fact the fatal-signal handler needs, so
 * the handler itself only reads them. Install builds a Prepared record, publishes it through
 * g_prepared, sets or clears the notice command and registers g_reporter. On a fatal signal,
 * OnFatalSignal wraps the fault state in a CXExceptionHandler and calls WriteCrashReport.
 * WriteCrashReport writes the text report, the dump, the next number in the settings file and the
 * end notice on standard error. Before the first Install it writes nothing.
 */
#include "analysis/foundations/CrashReport.h"

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/File.h"
#include "platform/FileChangeLock.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// What the handler reads: built once by Install, never changed afterwards
// while the handler may run.
struct Prepared {
    CCrashReportSettings settings;
    tagCRASH_SYSTEM_FACTS facts;
    std::string reportPath;
    std::string dumpPath;
    std::string iniTempPath;
    std::string iniLockPath;
    long nextNumber = 1;
};

Prepared* g_prepared = nullptr;

class Reporter : public platform::crash::ICrashReporter {
public:
    void OnFatalSignal(const platform::crash::FaultState& state) noexcept override {
        // CodeForSignal derives the fault code from the state, and the handler keeps a pointer to
        // that state for the description and the dump.
        const CXExceptionHandler fault(CXExceptionHandler::CodeForSignal(state), &state);
        CCrashReport::WriteCrashReport(fault);
    }
};

Reporter g_reporter;

tagCRASH_SYSTEM_FACTS GatherFacts() {
    tagCRASH_SYSTEM_FACTS facts;
    const std::string program = platform::GetProgramFile();
    if (!program.empty()) facts.programFile = program;
    // Buffer for the strings getpwuid_r fills in; when the lookup fails or finds no name, the USER
    // variable is used, and if that is unset too the name keeps its default.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        facts.userName = found->pw_name;
    else if (const char* user = std::getenv("USER"))
        facts.userName = user;
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, so anything below 1 falls back to one processor.
    facts.processors = processors > 0 ? processors : 1;
    const long page = ::sysconf(_SC_PAGESIZE);
    facts.pageSize = page > 0 ? page : 4096;
    const time_t now = ::time(nullptr);
    struct tm local {};
    // tm_gmtoff is the offset east of UTC in seconds; when localtime_r fails the fact keeps its
    // default.
    if (::localtime_r(&now, &local)) facts.utcOffsetSeconds = local.tm_gmtoff;
    return facts;
}

} // namespace

std::string CCrashReport::ReportFileName(int number, const std::string& suffix) {
    // For example, number 42 with "_Error.loe" gives "000042_Error.loe".
    return platform::Format("%06d%s", number, suffix.c_str());
}

bool CCrashReport::Install(const CCrashReportSettings& settings) {
    // Replaced whole, once per start: a previous one stays valid for a
    // handler that might be running on another thread.
    auto* prepared = new Prepared;
    prepared->settings = settings;
    // The number is clamped to 0..10000, so -3 becomes 0 and 12000 becomes 10000, which keeps the
    // name at six digits.
    const int number =
        settings.reportNumber < 0 ? 0 : (settings.reportNumber > 10000 ? 10000 : settings.reportNumber);
    prepared->reportPath =
        platform::JoinPath(settings.programFolder, ReportFileName(number, settings.reportSuffix));
    prepared->dumpPath =
        platform::JoinPath(settings.programFolder, ReportFileName(number, settings.dumpSuffix));
    prepared->iniTempPath = settings.iniPath + ".crash";
    prepared->iniLockPath = platform::FileChangeLock::LockPathFor(settings.iniPath);
    // Wraps after 10000: number 41 stores 42 for the next start, and number 10000 stores 0.
    prepared->nextNumber = number + 1 > 10000 ? 0 : number + 1;
    prepared->facts = GatherFacts();
    g_prepared = prepared;
    // The box is shown by a fresh process: the handler only starts it.
    if (settings.noticeProgram.empty() ||
        !platform::crash::SetCrashNotice(
            platform::crash::CrashNoticeCommandFor(settings.noticeProgram, settings.noticeCaption,
                                                   settings.endNotice + "\n" + prepared->reportPath),
            settings.sentNotice))
        platform::crash::ClearCrashNotice();
    return platform::crash::InstallCrashHandler(&g_reporter);
}

void CCrashReport::WriteCrashReport(const CXExceptionHandler& fault) noexcept {
    // Read once, so the whole report uses one Prepared even if Install publishes a new one
    // meanwhile.
    const Prepared* p = g_prepared;
    if (!p) return;
    using platform::crash::SafeWriter;
    const int fd = platform::crash::OpenForWrite(p->reportPath.c_str());
    // When the report cannot be opened, the text is skipped but the dump, the number and the
    // notice are still written.
    if (fd >= 0) {
        {
            SafeWriter out(fd);
            out.Text(p->settings.heading.c_str()).Text("\r\n");
            out.Text("\r\n\r\n\r\n\r\n");
            fault.GetDescription(out);
            out.Text("\r\n");
            out.Text("\r\n\r\n\r\n\r\n\r\n\r\n");
            DumpSystemInfo(out, p->facts);
            out.Text("\r\n");
            out.Text("\r\n");
            DumpModuleList(out, p->facts);
            out.Text("\r\n");
        }
        platform::crash::CloseFile(fd);
    }
    fault.WriteMiniDump(p->dumpPath.c_str());
    // The next number is stored only when a settings file was given, using the temporary and lock
    // paths built by Install.
    if (!p->settings.iniPath.empty())
        platform::crash::StoreProfileNumber(p->settings.iniPath.c_str(), p->iniTempPath.c_str(),
                                            p->iniLockPath.c_str(), "Bug_Trace", "ErrorNumber",
                                            p->nextNumber);
    // Descriptor 2 is standard error.
    SafeWriter err(2);
    err.Text(p->settings.endNotice.c_str()).Text("\n");
    const platform::crash::FaultState* state = fault.GetExceptionPointers();
    // The sender's note is added only for a signal another process sent, and only when a sent
    // notice is configured.
    if (state && state->sent && !p->settings.sentNotice.empty()) {
        platform::crash::WriteNote(err, p->settings.sentNotice.c_str(), state->senderPid);
        err.Text("\n");
    }
}

} // namespace trelvo
