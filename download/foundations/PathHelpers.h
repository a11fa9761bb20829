#pragma once
// Path helpers of the download program. Paths use "/"; paths handed in may
// use "/" or "\" (stored paths), and both count as the trailing separator.
#include <string>

#include "platform/WinTypes.h"

namespace scarvon {

// Longest part SplitPath gives back, in bytes.
inline constexpr std::size_t kPathPartMax = 255;

// True when the last character is a separator.
bool EndsWithBackslash(const std::string& path);
// The path without its final separator (only one is removed).
std::string RemoveTrailingBackslash(const std::string& path);
// The path ending in "/" (added only when it has no final separator).
std::string AddTrailingBackslash(const std::string& path);
// Drive (always empty here), folder with its trailing separator, file name
// without extension, extension with its dot; each part at most kPathPartMax bytes.
void SplitPath(const std::string& path, std::string& drive, std::string& folder, std::string& name,
               std::string& extension);
// Drive + folder of a path ("/p/DATA/" for "/p/DATA/run.zoz").
std::string GetPathFolder(const std::string& path);
// The next numbered variant of a file name: name + separator + number of at
// least digitCount digits, counting on from a name that is already numbered
// ("test.zoz" -> "test_001.zoz", "test_001.zoz" -> "test_002.zoz").
std::string MakeNumberedFileName(const std::string& path, const std::string& separator, int digitCount);

// TRUE when the path exists and is not a folder.
BOOL FileExists(const std::string& path);
// TRUE when the path, with or without its final separator, exists (a folder,
// or a file).
BOOL FolderExists(const std::string& path);
// The folder of a run file about to be written: created when missing, one
// level only (its parent must exist), as every save of the program does.
// TRUE when the folder exists afterwards.
BOOL CreateTargetFolder(const std::string& folder);
// Makes an existing file writable again (the read-only attribute cleared):
// TRUE; FALSE when there is no such file. Throws CFileException when the
// attribute cannot be changed.
BOOL ClearFileAttributes(const std::string& path);

// The folder absolute (from the working folder) and normal: no "." or ".."
// part, no doubled separator, "\\" as "/", one trailing "/". A ".." goes to
// the parent as the system goes there (through a link to a folder, the
// folder's parent); links elsewhere keep their names. The one form a save
// records, marks and looks its rows up by. Empty for an empty folder.
std::string NormalFolder(const std::string& folder);
// The bytes of the longest part of a path.
std::size_t LongestPathPart(const std::string& path);


} // namespace scarvon
