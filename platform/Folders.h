#pragma once
// Program folder and path helpers. Paths use "/"; paths handed in may use
// either "/" or "\" (stored paths from settings and databases).
#include <string>
#include <string_view>

namespace platform {

// The folder of the running executable (/proc/self/exe), or the folder named by
// the environment variable FENNO_PROGRAM_FOLDER. No trailing separator.
std::string GetProgramFolder();
// The running executable's full path (under the override: the folder + the executable's own name).
std::string GetProgramFile();
// The executable of one of the suite's programs ("FennoTrelvo"): the running
// executable when it is that program, else the file of that name in the
// program folder.
std::string GetSuiteProgramPath(std::string_view programName);

// a + "/" + b, with exactly one separator between them; an empty side gives the other.
std::string JoinPath(std::string_view a, std::string_view b);
// Backslashes become "/".
std::string NormalizeSeparators(std::string_view path);
bool IsSeparator(char c);

// The parts _splitpath gives: drive ("" here), folder with its trailing
// separator, file name without extension, extension with its leading dot.
struct PathParts {
    std::string drive;
    std::string dir;
    std::string fname;
    std::string ext;
};
PathParts SplitPath(std::string_view path);

// Looks a name up case-insensitively among the entries of folder; gives the
// full path of the entry as it is on disk, or an empty text when there is none.
// An exact match wins over a case-insensitive one.
std::string FindFileNoCase(std::string_view folder, std::string_view name);

// Whether two paths name the same file: the same file on disk (device and
// inode, so other spellings, "." and "..", links and separators all match) when
// both exist; otherwise the same absolute path once separators, "." and ".."
// are normalised. Names compare with their case, as the file system does.
bool IsSameFile(std::string_view a, std::string_view b);

bool PathIsFile(std::string_view path);
bool PathIsFolder(std::string_view path);
// Creates one folder (not its parents); true when it exists afterwards.
bool CreateFolder(std::string_view path);

} // namespace platform
