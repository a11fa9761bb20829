#pragma once
// Static helpers of the analysis program: the program folder, paths in it,
// file and folder tests, the byte sum that checks run-file blocks, the
// program's subfolders, opening files, folders, web pages and manuals with the
// desktop's programs, and the texts of caught exceptions.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

class CFileException;
class CFont;
class CWnd;

namespace trelvo {

class CQirGestioneUtility {
public:
    // The program folder, without a trailing separator.
    static std::string GetExeFolder();
    // The program folder + "/" + name.
    static std::string GetExeFolderFile(const std::string& name);
    // True when the path exists and is not a folder.
    static bool FileExists(const std::string& path);
    // True when the path names an existing folder; one trailing separator is ignored.
    static bool DirectoryExists(const std::string& path);
    // Sum of the bytes as unsigned values into a signed 32-bit integer. A length
    // of 0 stores 0 and gives null; otherwise gives the pointer to the sum.
    static std::int32_t* ByteSum(const unsigned char* buffer, std::size_t length, std::int32_t* sum);

    // --- Folders. "Created" means: when missing, that one folder is created
    // (not its parents); a failure is not reported and the path is given anyway.

    // The program folder, + "/" + name when a name is given.
    static std::string GetExeSubPath(const std::string& name = "");
    // DATA, created.
    static std::string GetDataFolder();
    // DATA, created; + "/" + name (also created) when a name is given.
    static std::string MakeDataSubfolder(const std::string& name = "");
    // DATA/sub/name: DATA and DATA/sub are created, the last part is not.
    static std::string MakeDataSubfolders(const std::string& sub, const std::string& name);
    // DATABASE, created, without a trailing separator (the tests database).
    static std::string GetDatabaseFolder();
    // DATABASE/ with its trailing separator, created (the configuration database).
    static std::string GetDatabaseFolderSlash();
    // LANGUAGES/ with its trailing separator, created.
    static std::string GetLanguagesFolder();
    // Not created: HELP, QIR_PRODUCTS, ACROBATREADER, PICTURES (+ "/" + name when given).
    static std::string GetHelpFolder(const std::string& name = "");
    static std::string GetProductsFolder(const std::string& name = "");
    static std::string GetAcrobatReaderFolder(const std::string& name = "");
    static std::string GetPicturesFolder(const std::string& name = "");
    // CONTACT_US, created; + "/" + name (not created) when given.
    static std::string GetContactUsFolder(const std::string& name = "");
    // Further folders, created; + "/" + name (not created) when given.
    static std::string GetColorsFolder(const std::string& name = "");
    static std::string GetEngineAnalysisFolder(const std::string& name = "");
    static std::string GetSplitReportFolder(const std::string& name = "");
    static std::string GetXYFolder(const std::string& name = "");
    static std::string GetChanReportFolder(const std::string& name = "");
    static std::string GetWindowsStatusFolder(const std::string& name = "");
    static std::string GetTracksFolder(const std::string& name = "");
    static std::string GetDashboardFolder(const std::string& name = "");
    static std::string GetCarSetupFolder(const std::string& name = "");
    static std::string GetTimeCompareFolder(const std::string& name = "");
    static std::string GetSuspAnalysisFolder(const std::string& name = "");

    // --- Shell. Results are codes; the callers word the messages.

    // 1 missing file; 2 the shell failed; 0 opened.
    static int ShellOpenFile(const std::string& path);
    // 1 missing folder; 2 the shell failed; 0 opened.
    static int OpenFolder(const std::string& path);
    // 0 shown; 1 no browser found; 2 the browser did not start.
    static int OpenInDefaultBrowser(const std::string& address);
    // Opens CONTACT_US/contact_us.htm in the browser, telling the user when it
    // cannot: 1 when shown, else 0.
    static int OpenContactUsPage();

    // Manuals: kinds 1..15, each with a file-name prefix and a folder.
    static constexpr int kManualKinds = 15;
    // The kind's prefix, or an empty text for a kind outside 1..15.
    static std::string GetManualPrefix(int kind);
    // The folder a kind is searched in and opened from.
    static std::string GetManualFolder(int kind);
    // -1 kind outside 1..15; 1 when the path holds the expected folder + "/" + prefix; else 0.
    static int IsManualFile(int kind, const std::string& path);
    // The highest version of the kind's manual in that language (0 when none)
    // and, in file, its full path.
    static int FindManual(int kind, const std::string& languageCode, std::string& file);
    // 0 opened; 1 no program for PDF files; 2 it did not start; 3 no manual of
    // that kind and language; -1 kind outside 1..15.
    static int OpenManual(const void* owner, int kind, const std::string& languageCode);

    // --- Texts of caught exceptions, shown in a warning box.

    // The message for a caught exception (none: an unidentified one).
    static std::string BuildExceptionText(const std::string& text, const std::string& function,
                                          const std::exception_ptr& failure);
    static void ExceptionToText(const std::string& text, const std::string& function,
                                const std::exception_ptr& failure = nullptr);
    static std::string BuildFileExceptionText(const std::string& text, const std::string& function,
                                              const CFileException& failure);
    static void ReportFileException(const std::string& text, const std::string& function,
                                    const CFileException& failure);

    // --- Window helpers.

    // The interface font of the Japanese texts (Arial, height 14, normal weight,
    // character set 128), when the font object holds none yet: the create
    // result; 0 and nothing done when it already holds a font.
    static int CreateDefaultFont(CFont& font);
    // The folder browser (folders only): the chosen folder, or an empty text when cancelled.
    static std::string BrowseForFolder(const std::string& title, CWnd* owner = nullptr);

    // --- Small helpers.

    // True when the text holds no apostrophe.
    static bool HasNoApostrophe(const std::string& text);
    static void SplitPath(const std::string& path, std::string& drive, std::string& dir, std::string& fname,
                          std::string& ext);
    // The running program's file name without folder and extension.
    static std::string GetExeBaseName();
    // False when the name holds any of \ / : * ? " < > | or a full stop.
    static bool IsValidFileName(const std::string& name);
    // Replaces every character with a code from 1 to 31 by replacement; gives the count.
    static int ReplaceControlChars(char* buffer, std::size_t length, char replacement);
    static int ReplaceControlChars(std::string& text, char replacement);
    // Rounds half away from zero to 0, 1, 2, 4, 5 or 6 decimals, and to 3 for any other count.
    static double RoundToDecimals(double value, int decimals);
};

} // namespace trelvo
