/*
 * Builds the texts the download program shows when a download fails or a name, folder or save is
 * refused. Each text is looked up by key through DownloadMessageText in the program's language and
 * falls back to the English default given beside it. A few texts also look at the hardware:
 * LookAtLogger opens and closes the logger's device to tell whether it is gone, free or held by
 * another program. DownloadEndedText waits for the download worker before that look, then lets
 * DownloadFailureText choose the text from the result code, the worker's own result and where the
 * logger is. The name checks turn the verdicts of CheckTestName and CheckRunFileName into
 * refusals.
 */
#include "download/logger/DownloadTexts.h"

#include <climits>
#include <cstring>
#include <string>

#include "download/foundations/DbQir.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/PathHelpers.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/link/UsbTransport.h"
#include "download/logger/DownloadWorker.h"
#include "download/logger/RunFileNames.h"
#include "download/logger/ThreadDwldMsg.h"
#include "download/logger/ThreadScarico.h"
#include "platform/Text.h"

namespace scarvon {

namespace {

enum class LoggerOnBus { Gone, Free, Busy };

// Where the logger is now: gone from the bus, there, or held by another program.
LoggerOnBus LookAtLogger() {
    // Any device left open is closed first, so the open below is a fresh attempt, and the busy
    // flag is cleared so a flag left from an earlier attempt is not read as this one's.
    CloseLoggerDevice();
    GetUsbLinkState().busy = 0;
    // The busy flag is read only after the open attempt, so only a flag set during this attempt
    // counts.
    const bool open = CheckUsbDriver() != nullptr;
    const bool busy = GetUsbLinkState().busy != 0;
    // The flag is cleared and the device closed again, so the look leaves nothing open or flagged
    // for the next open of the logger.
    GetUsbLinkState().busy = 0;
    CloseLoggerDevice();
    // An opened device wins over the flag: opened gives Free, not opened with the flag set gives
    // Busy, and neither gives Gone.
    return open ? LoggerOnBus::Free : busy ? LoggerOnBus::Busy : LoggerOnBus::Gone;
}

// Whether the logger is (still) on the bus: its device opens, or another
// program holds it.
bool LoggerStillThere() {
    // A logger held by another program still counts as there, because only Gone is false.
    return LookAtLogger() != LoggerOnBus::Gone;
}


} // namespace

std::string DownloadMessageText(const std::string& key, const std::string& defaultText) {
    // With no language manager the English default is returned as it stands; otherwise the default
    // is also handed to GetText.
    if (CGestioneLingue* language = GetLanguageManager(4))
        return language->GetText(defaultText, "CONF_APP_MESSAGES", key);
    return defaultText;
}

std::string LoggerBusyText() {
    return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_LOGGER_BUSY",
                               "Another program is using the logger: close it and try again.");
}

std::string IdentificationFailedText() {
    return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_IDENTIFICATION_FAILED",
                               "The logger did not answer with its identification: reading its "
                               "identification record failed.");
}

std::string NoLoggerText(bool busy, bool found) {
    if (busy) return LoggerBusyText();
    // Busy is checked first. A logger that was found only gets the identification text if a fresh
    // look at the bus still sees it; otherwise this falls through to "not connected".
    // LoggerStillThere closes any open logger device as it looks.
    if (found && LoggerStillThere()) return IdentificationFailedText();
    return DownloadResultText(kDwldNoLogger);
}

std::string NoSpaceLeftText(const std::string& folder, const std::string& keptData) {
    std::string text = platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_NO_SPACE_LEFT", "No space left on the device: the folder %s is full."),
        {folder});
    // The kept-data line is added on its own line only when a folder for the kept data is given.
    if (!keptData.empty())
        text += "\n" + platform::FillPlaceholders(DownloadMessageText("IDS_MSGAPP_DOWNLOAD_KEPT_IN",
                                                                      "The downloaded data is kept in %s."),
                                                  {keptData});
    return text;
}

// The refusal is built against the code page that platform::FileCodePage reports for the run
// files.
std::string RefusedCharactersText(const std::string& text) {
    return platform::RefusedCharactersMessage(
        DownloadMessageText("IDS_MSGAPP_CHARACTERS_NOT_IN_CODE_PAGE",
                   "\"%s\" cannot be saved in this language: the files cannot hold %s."),
        text, platform::FileCodePage());
}

std::string TestNameRefusal(const std::string& name, const std::string& box) {
    std::string fault;
    // None returns an empty text at once, before any lookup. For any other fault a short phrase is
    // chosen, e.g. "a/b" gives Slash, and the final text reads: The test name "a/b" cannot be its
    // run file's name as it stands: it holds a slash (/).
    switch (CheckTestName(name)) {
    case TestNameFault::None:
        return std::string();
    case TestNameFault::Slash:
        fault = DownloadMessageText("IDS_MSGAPP_NAME_HOLDS_SLASH", "it holds a slash (/)");
        break;
    case TestNameFault::Backslash:
        fault = DownloadMessageText("IDS_MSGAPP_NAME_HOLDS_BACKSLASH", "it holds a backslash (\\)");
        break;
    case TestNameFault::ControlCharacter:
        fault = DownloadMessageText("IDS_MSGAPP_NAME_HOLDS_CONTROL",
                                    "it holds a control character (a tab, a line break)");
        break;
    case TestNameFault::DotDot:
        fault = DownloadMessageText("IDS_MSGAPP_NAME_HOLDS_DOTDOT", "it holds \"..\"");
        break;
    case TestNameFault::LeadingDot:
        fault = DownloadMessageText("IDS_MSGAPP_NAME_LEADING_DOT", "it begins with a dot");
        break;
    case TestNameFault::TrailingBlank:
        fault = DownloadMessageText("IDS_MSGAPP_NAME_TRAILING_BLANK", "it ends with a blank");
        break;
    case TestNameFault::TrailingDot:
        fault = DownloadMessageText("IDS_MSGAPP_NAME_TRAILING_DOT", "it ends with a dot");
        break;
    case TestNameFault::BlanksOnly:
        fault = DownloadMessageText("IDS_MSGAPP_NAME_BLANKS_ONLY", "it holds only blanks");
        break;
    }
    const std::string text = platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_TEST_NAME_REFUSED",
                            "The test name \"%s\" cannot be its run file's name as it stands: %s."),
        {name, fault});
    // A given box label heads the message on a line of its own.
    return box.empty() ? text : box + "\n" + text;
}

std::string DownloadResultText(LONG code) {
    // A code not listed here gives an empty text, and callers treat an empty text as nothing to
    // show.
    switch (code) {
    case kDwldWorkerNotStarted:
        return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_START_FAILED", "Failure on starting download operation.");
    // An unanswered request and a time-out share one text, the one that asks for the logger to be
    // unplugged and switched off and on.
    case kDwldRequestUnanswered:
    case kDwldTimeout:
        return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_TIME_OUT",
                                   "TIME  OUT  ERROR\n\nPlease:\nunplug the USB-cable from PC,\nswitch your "
                                   "Logger OFF,\nwait 3 sec,\nreplug the USB-cable to PC,\nswitch your Logger ON.");
    case kDwldMemoryEmpty:
        return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_MEMORY_EMPTY", "Logger memory is empty.");
    case kDwldFailed:
        return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_ERROR", "Error on download operation.");
    case kDwldNoLogger:
        return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_NOT_CONNECTED", "Logger is not connected.");
    case kDwldFirmwareTooOld:
        return DownloadMessageText(
            "IDS_MSGAPP_DOWNLOAD_FIRMWARE_TOO_OLD",
            "Download operation requires firmware release 13.14 or later.\nPlease firmup your gauge.");
    default:
        return std::string();
    }
}

std::string DownloadCompletedText() {
    return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_COMPLETED", "Download operation completed!");
}

std::string DataNotSavedQuestion() {
    // The language's text takes the line breaks as its two arguments.
    const std::string text = DownloadMessageText("IDS_MSGAPP_405_DATA_NOT_SAVED_WANT_EXIT", std::string());
    if (text.empty()) return "You have NOT SAVED data!\n\nDo you really want to exit now?";
    // The language's text takes "\n\n" as its first argument and "\n" as its second.
    return platform::FillPlaceholders(text, {"\n\n", "\n"});
}

std::string DownloadFailureText(LONG code, int workerResult, bool loggerStillThere) {
    // These codes say everything by themselves, so they are answered before the logger's presence
    // or the worker's result is considered.
    switch (code) {
    case kDwldWorkerNotStarted:
    case kDwldMemoryEmpty:
    case kDwldFirmwareTooOld:
        return DownloadResultText(code);
    default:
        break;
    }
    // Once past those codes, a logger no longer on the bus is reported as unplugged, whatever the
    // code.
    if (!loggerStillThere)
        return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_UNPLUGGED",
                          "The logger was disconnected during the download.");
    // Only kDwldFailed and kDwldNoLogger go on to the worker's result. Any other code uses its own
    // text, and a code with no text gets a numbered line, e.g. code 7 gives "Download ended with
    // code 7.".
    if (code != kDwldFailed && code != kDwldNoLogger) {
        const std::string text = DownloadResultText(code);
        return text.empty() ? platform::Format("Download ended with code %ld.", static_cast<long>(code))
                            : text;
    }
    // The logger is still there: say which step of the download failed.
    std::string cause;
    // The worker's result names the step that failed. An unlisted result, such as the -1 passed
    // when the worker was not waited for, leaves cause empty, so only the generic error text is
    // shown.
    switch (workerResult) {
    case kWorkerNoLogger:
        cause = DownloadMessageText("IDS_MSGAPP_DOWNLOAD_NO_IDENTIFICATION",
                           "The logger did not answer with its identification when the download started.");
        break;
    case kWorkerStartFailed:
        cause = DownloadMessageText("IDS_MSGAPP_DOWNLOAD_START_REFUSED",
                           "The logger did not accept the command that starts the download.");
        break;
    case kWorkerBlockReadFailed:
        cause = DownloadMessageText("IDS_MSGAPP_DOWNLOAD_READ_FAILED",
                           "A read from the logger failed or came back short.");
        break;
    case kWorkerBlockRequestFailed:
        cause = DownloadMessageText("IDS_MSGAPP_DOWNLOAD_REQUEST_REFUSED",
                           "The logger did not accept a request for its memory.");
        break;
    case kWorkerFailed:
        cause = DownloadMessageText("IDS_MSGAPP_DOWNLOAD_MEMORY_NOT_READ", "The logger's memory could not be read.");
        break;
    case kWorkerConfigUnreadable:
        // With no configuration database, cause stays empty.
        if (CDbQir* config = GetConfigDb()) {
            // Its opening told it just now, whole: it is not told twice.
            if (config->TakeFailureJustTold()) return std::string();
            // The database's own failure text is preferred. When it has none, a text naming its
            // file path is used instead.
            cause = config->GetFailureText().empty() ? ConfigDbUnreadableText(config->FilePath())
                                                     : config->GetFailureText();
        }
        break;
    case kWorkerDiskFull:
        // The full disk is reported for the program folder, with no kept-data line.
        cause = NoSpaceLeftText(AppFolder(), std::string());
        break;
    case kWorkerNotSaved:
        cause = DownloadMessageText("IDS_MSGAPP_DOWNLOAD_IMAGE_NOT_SAVED",
                           "The downloaded data could not be written to the program folder.");
        break;
    case kWorkerNoDownload:
    case kWorkerMethodNotHandled:
        cause = DownloadMessageText("IDS_MSGAPP_DOWNLOAD_NO_METHOD", "This logger model has no download.");
        break;
    default:
        break;
    }
    const std::string text = DownloadResultText(kDwldFailed);
    // The cause follows the generic error text on its own line.
    return cause.empty() ? text : text + "\n" + cause;
}

std::string DownloadEndedText(LONG code, DWORD workerWaitMs) {
    switch (code) {
    case kDwldSuccess:
    case kDwldUnused:
        return std::string();
    case kDwldWorkerNotStarted:
        // A download that could not start because an earlier worker still hangs says so.
        if (!WaitForDownloadWorker(0)) return DownloadResultText(code) + "\n" + EarlierDownloadRunningText();
        return DownloadResultText(code);
    case kDwldMemoryEmpty:
    case kDwldFirmwareTooOld:
        // The -1 worker result is never read here: DownloadFailureText returns on these codes
        // before it uses the result.
        return DownloadFailureText(code, -1, true); // the code says it all
    default:
        break;
    }
    // The device is looked at only once the worker has let go of it; a worker
    // still stuck in a transfer leaves the logger counted as there. A time-out
    // comes while the worker may hang in its transfer: it is not waited for.
    const bool timedOut = code == kDwldTimeout || code == kDwldRequestUnanswered;

    // A worker that has not ended may still hold the device, so the bus is not looked at. The text
    // is built as if the logger were there, with result -1, which leaves only the code's text or
    // the generic error.
    if (!WaitForDownloadWorker(timedOut ? 0 : workerWaitMs)) return DownloadFailureText(code, -1, true);
    // The result is read only after the worker has ended, so it is that worker's final result.
    const int workerResult = GetLastWorkerResult();
    // A logger held by another program overrides whatever the code says.
    switch (LookAtLogger()) {
    case LoggerOnBus::Busy:
        return LoggerBusyText();
    case LoggerOnBus::Gone:
        return DownloadFailureText(code, workerResult, false);
    case LoggerOnBus::Free:
        break;
    }
    return DownloadFailureText(code, workerResult, true);
}

std::string TestNameTooLongText(const std::string& testName) {
    // The length check is made on the name the file would really take: the sanitised title plus
    // ".zoz".
    const std::string fileName = SanitizeRunFileTitle(testName) + ".zoz";
    const std::size_t bytes = RunFileNameBytes(fileName);
    // A byte count equal to kRunFileNameMaxBytes still fits.
    if (bytes <= kRunFileNameMaxBytes) return std::string();
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_TEST_NAME_TOO_LONG",
                   "The test name %s is too long: its file name %s takes %s bytes, and a run file "
                   "holds a file name of at most %s bytes."),
        {testName, fileName, std::to_string(bytes), std::to_string(kRunFileNameMaxBytes)});
}

std::string RunFileNameRefusal(const std::string& folder, const std::string& testName) {
    std::string numbered;
    // CheckRunFileName fills numbered with the numbered form the name would take, and
    // RunNameTakenText uses it when that form is too long.
    switch (CheckRunFileName(folder, testName, numbered)) {
    case RunNameFit::TooLong:
        return TestNameTooLongText(testName);
    case RunNameFit::TakenTooLong:
        return RunNameTakenText(testName, numbered);
    case RunNameFit::Fits:
        break;
    }
    return std::string();
}

std::string TargetPathRefusal(const std::string& targetPath, const std::string& defaultFolder) {
    std::string drive, folder, title, extension;
    SplitPath(targetPath, drive, folder, title, extension);
    // A path with no folder part is checked against defaultFolder, with a trailing backslash added
    // so that drive + folder + title forms a path.
    if (folder.empty()) folder = AddTrailingBackslash(defaultFolder);
    // Only the title is checked, so the extension from the target path plays no part in the
    // verdict.
    return RunFileNameRefusal(drive + folder, title);
}

std::string RunNameTakenText(const std::string& given, const std::string& numbered) {
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_RUN_NAME_TAKEN",
                            "The name %s is taken, and its numbered form %s does not fit a run file, "
                            "which holds a file name of at most %s bytes. Choose another name."),
        {given, numbered + ".zoz", std::to_string(kRunFileNameMaxBytes)});
}

std::string TestNotRecordedText(const std::string& title, const std::string& why) {
    std::string text = platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_TEST_NOT_RECORDED",
                            "The tests database did not accept the test %s: nothing of it was saved, and "
                            "it can be saved again under the same name."),
        {title});
    // The reason is added on a line of its own only when it is known.
    if (!why.empty()) text += "\n" + why;
    return text;
}

std::string TestsDbUnavailableText(const std::string& database, const std::string& cause) {
    std::string text = platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_TESTS_DB_UNAVAILABLE",
                            "The tests database %s cannot be opened, so the test cannot be recorded: it was "
                            "not saved, and the logger's memory is kept."),
        {database});
    // The cause follows on its own line only when one is given.
    if (!cause.empty()) text += "\n" + cause;
    return text;
}

std::string TestsDbReadFailedText(const std::string& database, const std::string& cause) {
    std::string text = platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_TESTS_DB_READ_FAILED",
                            "The tests database %s could not be read, so the test cannot be recorded: it was "
                            "not saved, and the logger's memory is kept."),
        {database});
    // The cause follows on its own line only when one is given.
    if (!cause.empty()) text += "\n" + cause;
    return text;
}

std::string TestsDbNotReadText(const std::string& database, const std::string& cause) {
    std::string text = platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_TESTS_DB_NOT_READ",
                            "The tests database %s could not be read: nothing more was changed."),
        {database});
    // The cause follows on its own line only when one is given.
    if (!cause.empty()) text += "\n" + cause;
    return text;
}

std::string EarlierDownloadRunningText() {
    return DownloadMessageText("IDS_MSGAPP_DOWNLOAD_EARLIER_RUNNING",
                               "The earlier download has not ended: the logger does not answer. Unplug the "
                               "logger and try again.");
}

std::string FolderTooLongText(const std::string& normalFolder) {
    // A folder fits only when its whole length is at most kPathPartMax and its longest part is at
    // most NAME_MAX. The message gives the whole length against kPathPartMax, even when the
    // refusal came from a single part that is too long.
    if (normalFolder.size() <= kPathPartMax && LongestPathPart(normalFolder) <= NAME_MAX) return std::string();
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_FOLDER_TOO_LONG",
                            "The folder %s cannot take the test: its name is %s bytes long, at most %s can be "
                            "used. Choose a shorter folder."),
        {normalFolder, std::to_string(normalFolder.size()), std::to_string(kPathPartMax)});
}

std::string NameInTheWayText(const std::string& path) {
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_NAME_IN_THE_WAY",
                            "%s is in the way: it is a link or a file this save did not make. Nothing was "
                            "written through it or over it; remove it or choose another folder."),
        {path});
}

std::string SaveLeftInStickyFolderText(const std::string& title, const std::string& folder,
                                       const std::string& owner) {
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_SAVE_LEFT_STICKY",
                            "A stopped save of %s left files in %s that only their owner, %s, may remove in "
                            "that folder. They are kept, and this test takes another name."),
        {title, folder, owner});
}

std::string SaveLeftInUnchangeableFolderText(const std::string& title, const std::string& folder, int err) {
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_SAVE_LEFT_FOLDER",
                            "A stopped save of %s left files in %s that you may not remove: the folder "
                            "cannot be changed (%s). They are kept, and this test takes another name."),
        {title, folder, std::strerror(err)});
}

std::string SaveLeftNamingElsewhereText(const std::string& marker, const std::string& recordedFolder) {
    // The marker and the folder it records are shown as given; nothing here checks them.
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_SAVE_LEFT_ELSEWHERE",
                            "The record %s of a stopped save names its files in %s, or another test's: "
                            "nothing of it is removed here. It is kept with any files of its name, and "
                            "this test takes another name."),
        {marker, recordedFolder});
}

std::string ProgramFolderInUseText(const std::string& folder) {
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_PROGRAM_FOLDER_IN_USE",
                            "The program folder %s is in use by another copy of the program (another "
                            "user's): download once it has ended."),
        {folder});
}

std::string ProgramFolderNotHeldText(const std::string& folder, int err) {
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_PROGRAM_FOLDER_NOT_HELD",
                            "The program folder %s could not be locked against a second copy of the program "
                            "(%s): do not start another copy on it while this one runs."),
        {folder, std::strerror(err)});
}

std::string DataKeptText(const std::string& keptData) {
    // This uses the same key and default as the kept-data line of NoSpaceLeftText, so both read
    // alike.
    return platform::FillPlaceholders(
        DownloadMessageText("IDS_MSGAPP_DOWNLOAD_KEPT_IN", "The downloaded data is kept in %s."), {keptData});
}

} // namespace scarvon
