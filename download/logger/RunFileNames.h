#pragma once
// The naming rules of run files: names built from texts that came from a
// logger or a user (driver, track, test name) stay plain file names inside
// the folder chosen for them; a name fits the run file's name field; a taken
// name is numbered on. One rule for every way to name a test: the test
// information dialogs, the run list, the naming dialog and the command line.
#include <cstddef>
#include <string>

namespace scarvon {

// A file title with no folder separator ("/" or "\"), no control character
// and no ".." in it, without leading dots and without trailing dots and
// blanks (a leading blank, as a composed name with an empty first item
// gives, is kept); "run" when nothing is left.
std::string SanitizeRunFileTitle(const std::string& title);
// What keeps a typed test name from being its run file's title as it
// stands (the name is never changed to fit: it is refused, naming this).
enum class TestNameFault {
    None,
    Slash,            // a folder separator
    Backslash,        // read as a folder separator by the other programs
    ControlCharacter, // a tab, a line break or another control character
    DotDot,           // ".." in it
    LeadingDot,       // a hidden file's name
    TrailingBlank,    // dropped by some file systems
    TrailingDot,      // dropped by some file systems
    BlanksOnly,       // no name at all
};
// The fault of a typed test name, the first of the list's order; None for an
// empty name (the callers' own default).
TestNameFault CheckTestName(const std::string& name);

// folder + "/" + the sanitised title + extension (".zoz", ".imd", ".dat").
std::string ComposeRunFilePath(const std::string& folder, const std::string& title,
                               const std::string& extension);


// The run file's name field holds the file name (test name + ".zoz") in the
// language's code page, at most this many bytes before its terminating NUL.
constexpr std::size_t kRunFileNameMaxBytes = 39;
// The bytes the run file's name field takes for fileName, in the files' code page.
std::size_t RunFileNameBytes(const std::string& fileName);

// Whether title is taken in folder (with its trailing "/"): a run file or an
// image copy (".imd", ".dat") of that title is there, or a save of it is in
// progress (its marker, its run file's ".part"); a file of such a name
// counts, a link does not (the save refuses it, naming it). A copy counts, so that a save never writes over data
// kept beside its run file.
bool RunTitleTaken(const std::string& folder, const std::string& title);
// The name a run file is written under until it is whole: runPath + ".part".
std::string RunFilePartName(const std::string& runPath);
// The first title of the folder that is not taken: title itself when free,
// else numbered on: "name_nnn" counts on from nnn, any other title from 0
// ("test" -> "test_001").
std::string FirstFreeNumberedTitle(const std::string& folder, const std::string& title);

// The one check of a run file's name, for every way to name a test (typed or
// composed), in folder (with its trailing "/"): its file name fits the run
// file's name field (kRunFileNameMaxBytes in the files' code page), or takes
// more (TooLong), or the name is taken and its numbered form, given in
// numbered, would take more (TakenTooLong). The texts that refuse a name are
// DownloadTexts' RunFileNameRefusal and TargetPathRefusal.
enum class RunNameFit { Fits, TooLong, TakenTooLong };
RunNameFit CheckRunFileName(const std::string& folder, const std::string& testName, std::string& numbered);
// Whether a test name's file name (test name + ".zoz") fits the run file's name field.
bool RunFileNameFits(const std::string& testName);

} // namespace scarvon
