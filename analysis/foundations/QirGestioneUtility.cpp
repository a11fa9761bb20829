/*
 * Static helpers of the program: folders relative to the program folder, checks on files and
 * folders, shell launching of files, folders, the browser and PDF manuals, exception message
 * texts, and small text and number helpers. Folder getters concatenate the program folder with a
 * CTrelvoGlobals folder constant. The getters built on Created make the last folder when it is
 * missing, without reporting a failure. ShellOpenFile, OpenFolder and OpenInDefaultBrowser return
 * 0 when started, 1 when the target or its program is not found, and 2 when the shell fails.
 * FindManual picks the highest-numbered manual file of a kind and language in that kind's folder,
 * and OpenManual starts the program associated with it.
 */
#include "analysis/foundations/QirGestioneUtility.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/AtomicRewrite.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/db/DBException.h"

namespace trelvo {

std::string CQirGestioneUtility::GetExeFolder() {
    return platform::GetProgramFolder();
}

std::string CQirGestioneUtility::GetExeFolderFile(const std::string& name) {
    return platform::JoinPath(GetExeFolder(), name);
}

bool CQirGestioneUtility::FileExists(const std::string& path) {
    return platform::PathIsFile(path);
}

// For "/data/" the folder checked is "/data", while "/" stays "/"; an empty path is never a
// folder.
bool CQirGestioneUtility::DirectoryExists(const std::string& path) {
    std::string p = path;
    // One trailing separator is dropped, but the root folder stays the root.
    if (p.size() > 1 && platform::IsSeparator(p.back())) p.pop_back();
    return !p.empty() && platform::PathIsFolder(p);
}

// A null sum gives null. An empty or null buffer sets the sum to 0 but still returns null, so
// callers testing the return see no sum. Bytes 0xFF and 0x01 sum to 256.
std::int32_t* CQirGestioneUtility::ByteSum(const unsigned char* buffer, std::size_t length,
                                           std::int32_t* sum) {
    if (!sum) return nullptr;
    if (length == 0 || !buffer) {
        *sum = 0;
        return nullptr;
    }
    // Accumulated unsigned and wrapped to 32 bits, so very long buffers give the
    // two's-complement result instead of overflowing a signed integer.
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < length; ++i)
        total += buffer[i];
    *sum = static_cast<std::int32_t>(total);
    return sum;
}

// ---------------------------------------------------------------------------
// Folders

namespace {

// An empty name gives the folder itself, with no trailing separator.
std::string WithName(const std::string& folder, const std::string& name) {
    return name.empty() ? folder : folder + "/" + name;
}

// Creates one missing folder (not its parents); failures are not reported.
const std::string& Created(const std::string& folder) {
    if (!CQirGestioneUtility::DirectoryExists(folder)) platform::CreateFolder(folder);
    return folder;
}

// Joined by plain concatenation, with no separator added between the program folder and the
// constant.
std::string Sub(const char* folderConstant) {
    return CQirGestioneUtility::GetExeFolder() + folderConstant;
}

// Only the folder is created; the named file is just appended to the path.
std::string CreatedWithName(const char* folderConstant, const std::string& name) {
    return WithName(Created(Sub(folderConstant)), name);
}

} // namespace

std::string CQirGestioneUtility::GetExeSubPath(const std::string& name) {
    return WithName(GetExeFolder(), name);
}

std::string CQirGestioneUtility::GetDataFolder() {
    return Created(Sub(CTrelvoGlobals::kFolderData));
}

// The data folder already exists through GetDataFolder, so creating the one level below is enough
// for a single name.
std::string CQirGestioneUtility::MakeDataSubfolder(const std::string& name) {
    const std::string data = GetDataFolder();
    if (name.empty()) return data;
    return Created(data + "/" + name);
}

// data/sub is created but name is not; an empty name leaves a trailing "/".
std::string CQirGestioneUtility::MakeDataSubfolders(const std::string& sub, const std::string& name) {
    const std::string data = GetDataFolder();
    return Created(data + "/" + sub) + "/" + name;
}

std::string CQirGestioneUtility::GetDatabaseFolder() {
    return Created(Sub(CTrelvoGlobals::kFolderDatabase));
}

std::string CQirGestioneUtility::GetDatabaseFolderSlash() {
    return GetDatabaseFolder() + "/";
}

std::string CQirGestioneUtility::GetLanguagesFolder() {
    return Created(Sub(CTrelvoGlobals::kFolderLanguages)) + "/";
}

// These four folders are only named, never created.
std::string CQirGestioneUtility::GetHelpFolder(const std::string& name) {
    return WithName(Sub(CTrelvoGlobals::kFolderHelp), name);
}
std::string CQirGestioneUtility::GetProductsFolder(const std::string& name) {
    return WithName(Sub(CTrelvoGlobals::kFolderQirProducts), name);
}
std::string CQirGestioneUtility::GetAcrobatReaderFolder(const std::string& name) {
    return WithName(Sub(CTrelvoGlobals::kFolderAcrobatReader), name);
}
std::string CQirGestioneUtility::GetPicturesFolder(const std::string& name) {
    return WithName(Sub(CTrelvoGlobals::kFolderPictures), name);
}
std::string CQirGestioneUtility::GetContactUsFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderContactUs, name);
}
std::string CQirGestioneUtility::GetColorsFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderColors, name);
}
std::string CQirGestioneUtility::GetEngineAnalysisFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderEngineAnalysis, name);
}
std::string CQirGestioneUtility::GetSplitReportFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderSplitReport, name);
}
std::string CQirGestioneUtility::GetXYFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderXY, name);
}
std::string CQirGestioneUtility::GetChanReportFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderChanReport, name);
}
std::string CQirGestioneUtility::GetWindowsStatusFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderWindowsStatus, name);
}
std::string CQirGestioneUtility::GetTracksFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderTracks, name);
}
std::string CQirGestioneUtility::GetDashboardFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderDashboard, name);
}
std::string CQirGestioneUtility::GetCarSetupFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderCarSetup, name);
}
std::string CQirGestioneUtility::GetTimeCompareFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderTimeCompare, name);
}
std::string CQirGestioneUtility::GetSuspAnalysisFolder(const std::string& name) {
    return CreatedWithName(CTrelvoGlobals::kFolderSuspAnalysis, name);
}

// ---------------------------------------------------------------------------
// Shell

namespace {

// An empty .htm file in the program folder, used only to ask the shell which program opens that
// type.
constexpr const char* kBrowserProbeFile = "tmpmy.htm";

// Kinds 4, 5, 11 and 14 share one prefix, as do 6, 12 and 15.
constexpr const char* kManualPrefixes[CQirGestioneUtility::kManualKinds] = {
    "FennoTrelvo_",      // 1
    "Download_",         // 2
    "MathChannels_",     // 3
    "LoggerManual_",     // 4
    "LoggerManual_",     // 5
    "QuickGuide_",       // 6
    "SensorGuide_",      // 7
    "DriverSetup_",      // 8
    "ExpansionModules_", // 9
    "ReleaseNotes_",     // 10
    "LoggerManual_",     // 11
    "QuickGuide_",       // 12
    "Drevix_",           // 13
    "LoggerManual_",     // 14
    "QuickGuide_",       // 15
};

enum class ManualPlace { help, products, program };

// Kinds 5, 9, 11 and 14 are searched in the products folder, 6, 10, 12 and 15 in the program
// folder, and every other kind in the help folder.
ManualPlace SearchPlace(int kind) {
    switch (kind) {
    case 5:
    case 9:
    case 11:
    case 14:
        return ManualPlace::products;
    case 6:
    case 10:
    case 12:
    case 15:
        return ManualPlace::program;
    default:
        return ManualPlace::help;
    }
}

std::string PlaceFolder(ManualPlace place) {
    switch (place) {
    case ManualPlace::products:
        return CQirGestioneUtility::GetProductsFolder();
    case ManualPlace::program:
        return CQirGestioneUtility::GetExeFolder();
    default:
        return CQirGestioneUtility::GetHelpFolder();
    }
}

// The version of a manual file name: prefix, decimal digits, "_", code, ".pdf"
// (compared without regard to case, as the file system of the manuals did); -1
// when the name does not have that form.
long ManualVersion(const std::string& fileName, const std::string& prefix, const std::string& code) {
    if (!platform::StartsWithNoCase(fileName, prefix)) return -1;
    const std::string tail = "_" + code + ".pdf";
    // At least one character must lie between prefix and tail, so "QuickGuide__EN.pdf" is refused.
    if (fileName.size() <= prefix.size() + tail.size()) return -1;
    if (!platform::EqualsNoCase(std::string_view(fileName).substr(fileName.size() - tail.size()), tail))
        return -1;
    const std::string digits = fileName.substr(prefix.size(), fileName.size() - prefix.size() - tail.size());
    // At most 9 digits keeps std::stol within a 32-bit long; "quickguide_12_en.PDF" with prefix
    // "QuickGuide_" and code "EN" gives 12.
    if (digits.empty() || digits.size() > 9) return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    return std::stol(digits);
}

int StartWithProgramFor(const std::string& document, const std::string& argument) {
    std::string exe;
    // The document is only used to find its associated program; argument, not the document, is
    // what that program is started with.
    const int found = platform::Shell().FindExecutable(document, "", exe);
    exe = platform::TrimSpaces(exe);
    // Results at or below kShellFailureMax count as failure; a blank program path counts as not
    // found.
    if (found <= kShellFailureMax || exe.empty()) return 1;
    const int started = platform::Shell().ShellExecute("open", exe, argument, "", SW_SHOWNORMAL);
    return started <= kShellFailureMax ? 2 : 0;
}

} // namespace

int CQirGestioneUtility::ShellOpenFile(const std::string& path) {
    if (!FileExists(path)) return 1;
    return platform::Shell().ShellExecute("open", path, "", "", SW_SHOWNORMAL) <= kShellFailureMax ? 2 : 0;
}

int CQirGestioneUtility::OpenFolder(const std::string& path) {
    if (!DirectoryExists(path)) return 1;
    return platform::Shell().ShellExecute("open", path, "", "", SW_SHOWNORMAL) <= kShellFailureMax ? 2 : 0;
}

int CQirGestioneUtility::OpenInDefaultBrowser(const std::string& address) {
    // The program that opens an .htm file is the browser.
    const std::string probe = GetExeSubPath(kBrowserProbeFile);
    // The probe is written once, empty, when missing; its own result is not checked.
    if (!FileExists(probe)) platform::AtomicRewrite(probe, "", 0);
    return StartWithProgramFor(probe, address);
}

int CQirGestioneUtility::OpenContactUsPage() {
    const std::string path = GetContactUsFolder("contact_us.htm");
    const int result = OpenInDefaultBrowser(path);
    if (result == 1)
        AfxMessageBox(
            "Microsoft Windows is unable to locate your default internet browser.\nPlease open file '" +
            path + "'");
    else if (result == 2)
        AfxMessageBox("Your default internet browser is unable to open file '" + path +
                      "'\nPlease try to locate and open the file.");
    // Maps the shell codes to 1 for started and 0 for any failure, after showing a message for
    // failures 1 and 2.
    return result == 0 ? 1 : 0;
}

std::string CQirGestioneUtility::GetManualPrefix(int kind) {
    if (kind < 1 || kind > kManualKinds) return {};
    return kManualPrefixes[kind - 1];
}

std::string CQirGestioneUtility::GetManualFolder(int kind) {
    if (kind < 1 || kind > kManualKinds) return {};
    return PlaceFolder(SearchPlace(kind));
}

int CQirGestioneUtility::IsManualFile(int kind, const std::string& path) {
    if (kind < 1 || kind > kManualKinds) return -1;
    // Product manuals are searched in QIR_PRODUCTS but recognised in HELP.
    const std::string expectedFolder =
        SearchPlace(kind) == ManualPlace::program ? GetExeFolder() : GetHelpFolder();
    const std::string expected = expectedFolder + "/" + GetManualPrefix(kind);
    // Separators are normalised first; unlike ManualVersion, this match is case-sensitive.
    return platform::NormalizeSeparators(path).find(expected) != std::string::npos ? 1 : 0;
}

int CQirGestioneUtility::FindManual(int kind, const std::string& languageCode, std::string& file) {
    file.clear();
    if (kind < 1 || kind > kManualKinds || languageCode.empty()) return 0;
    const std::string prefix = GetManualPrefix(kind);
    const std::string folder = GetManualFolder(kind);
    // best starts at 0, so a version-0 file is never chosen. Equal versions keep the first found
    // in directory order.
    long best = 0;
    std::error_code ec;
    // The error_code overloads end the loop on a missing or unreadable folder instead of throwing,
    // giving 0.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        const long version = ManualVersion(name, prefix, languageCode);
        if (version > best) {
            best = version;
            file = folder + "/" + name;
        }
    }
    return static_cast<int>(best);
}

int CQirGestioneUtility::OpenManual(const void* /*owner*/, int kind, const std::string& languageCode) {
    if (kind < 1 || kind > kManualKinds) return -1;
    std::string manual;
    // 3 when no versioned manual exists; the manual path serves both as the document to find a
    // program for and as its argument.
    if (FindManual(kind, languageCode, manual) < 1) return 3;
    return StartWithProgramFor(manual, manual);
}

std::string CQirGestioneUtility::BuildExceptionText(const std::string& text, const std::string& function,
                                                    const std::exception_ptr& failure) {
    std::string kind;
    std::string details;
    std::string cause;
    if (!failure) {
        kind = "Unidentified system exception";
    } else {
        // Rethrowing is the only way to learn the stored exception's type. std::bad_alloc must be
        // caught before std::exception, since it derives from it.
        try {
            std::rethrow_exception(failure);
        } catch (const CDBException& e) {
            kind = "System DB exception";
            details = platform::Format("ODBC return code: %d\nError description: %s\nODBC error code: %s",
                                       static_cast<int>(e.m_nRetCode), e.m_strError.c_str(),
                                       e.m_strStateNativeOrigin.c_str());
            cause = e.GetErrorMessage();
        } catch (const CFileException& e) {
            kind = "System File exception";
            details = "File: " + e.m_strFileName;
            cause = e.GetErrorMessage();
        } catch (const std::bad_alloc& e) {
            kind = "System Memory exception";
            cause = e.what();
        } catch (const std::exception& e) {
            // A plain std::exception gives no "Error:" line, only its cause; an unknown type gives
            // an empty "Cause:" line.
            cause = e.what();
        } catch (...) {
        }
    }
    std::string message = text + "\n\n";
    if (!kind.empty()) message += "Error: " + kind + "\n";
    // The Cause line appears for any stored exception and is cut to kExceptionMessageMax by
    // TruncateUtf8.
    if (failure) message += "Cause: " + platform::TruncateUtf8(cause, CTrelvoGlobals::kExceptionMessageMax) + "\n";
    message += "Qir Function: " + function;
    if (!details.empty()) message += "\n" + details;
    return message;
}

void CQirGestioneUtility::ExceptionToText(const std::string& text, const std::string& function,
                                          const std::exception_ptr& failure) {
    AfxMessageBox(BuildExceptionText(text, function, failure), MB_ICONWARNING);
}

std::string CQirGestioneUtility::BuildFileExceptionText(const std::string& text, const std::string& function,
                                                        const CFileException& failure) {
    // A cause with no text leaves an empty line between the text and the function.
    const char* cause = CFileException::CauseText(failure.m_cause);
    return text + "\n\n" + (cause ? cause : "") + "\n" + "Qir Function: " + function + "\n" +
           "Qir File: " + failure.m_strFileName;
}

void CQirGestioneUtility::ReportFileException(const std::string& text, const std::string& function,
                                              const CFileException& failure) {
    AfxMessageBox(BuildFileExceptionText(text, function, failure), MB_ICONWARNING);
}

// ---------------------------------------------------------------------------
// Small helpers

bool CQirGestioneUtility::HasNoApostrophe(const std::string& text) {
    return text.find('\'') == std::string::npos;
}

void CQirGestioneUtility::SplitPath(const std::string& path, std::string& drive, std::string& dir,
                                    std::string& fname, std::string& ext) {
    const platform::PathParts parts = platform::SplitPath(path);
    drive = parts.drive;
    dir = parts.dir;
    fname = parts.fname;
    ext = parts.ext;
}

std::string CQirGestioneUtility::GetExeBaseName() {
    const platform::PathParts parts = platform::SplitPath(platform::GetProgramFile());
    // A Windows-style ".exe" goes; a name without extension stays whole.
    return parts.ext.size() == 4 ? parts.fname : parts.fname + parts.ext;
}

bool CQirGestioneUtility::IsValidFileName(const std::string& name) {
    // The dot is refused too, so a name with an extension fails, while an empty name passes.
    return name.find_first_of("\\/:*?\"<>|.") == std::string::npos;
}

int CQirGestioneUtility::ReplaceControlChars(char* buffer, std::size_t length, char replacement) {
    if (!buffer) return 0;
    int count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(buffer[i]);
        // Bytes 1 to 31 are replaced; NUL and 127 stay. The result is the number of replacements.
        if (c >= 1 && c <= 31) {
            buffer[i] = replacement;
            ++count;
        }
    }
    return count;
}

int CQirGestioneUtility::ReplaceControlChars(std::string& text, char replacement) {
    return ReplaceControlChars(text.data(), text.size(), replacement);
}

double CQirGestioneUtility::RoundToDecimals(double value, int decimals) {
    switch (decimals) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
        break;
    // 3 and every count outside 0 to 6 round to 3 decimals.
    default:
        decimals = 3;
    }
    const double factor = std::pow(10.0, decimals);
    const double scaled = value * factor;
    // Halves round away from zero: -1.25 to 1 decimal scales to -12.5, ceil(-13.0) gives -13, so
    // the result is -1.3.
    return (scaled >= 0.0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5)) / factor;
}

} // namespace trelvo
