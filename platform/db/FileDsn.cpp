/*
 * Reads and writes the "ODBC" section of a file data source through the profile functions.
 * WriteFileDsn stores the driver and the database path. ReadFileDsn resolves the database path
 * from DBQ, or else from DefaultDir joined with DATABASE, and places a relative result under the
 * .dsn file's folder.
 */
#include "platform/db/FileDsn.h"

#include <vector>

#include "platform/Folders.h"
#include "platform/Profile.h"

namespace platform {

namespace {

constexpr const char* kSection = "ODBC";

std::string ReadKey(const std::string& dsnPath, const char* key) {
    // A missing key yields the empty default; a value longer than the buffer comes back cut short.
    std::vector<char> buffer(4096);
    GetPrivateProfileString(kSection, key, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                            dsnPath.c_str());
    return std::string(buffer.data());
}

} // namespace

bool WriteFileDsn(const std::string& dsnPath, const std::string& databasePath) {
    // The && stops after a failed DRIVER write, so DBQ is written only when DRIVER was.
    return WritePrivateProfileString(kSection, "DRIVER", kSqliteDriverName, dsnPath.c_str()) &&
           WritePrivateProfileString(kSection, "DBQ", NormalizeSeparators(databasePath).c_str(),
                                     dsnPath.c_str());
}

std::string ReadFileDsn(const std::string& dsnPath) {
    if (!PathIsFile(dsnPath)) return {};
    std::string path = ReadKey(dsnPath, "DBQ");
    if (path.empty()) {
        std::string database = ReadKey(dsnPath, "DATABASE");
        if (database.empty()) return {};
        std::string defaultDir = ReadKey(dsnPath, "DefaultDir");
        // A DATABASE that starts with a separator is taken as given even when DefaultDir is set.
        path =
            defaultDir.empty() || IsSeparator(database.front()) ? database : JoinPath(defaultDir, database);
    }
    path = NormalizeSeparators(path);
    // Only "/" is tested, after normalising, so "db/x.db" in a file under "/home/a" becomes
    // "/home/a/db/x.db".
    if (!path.empty() && path.front() != '/')
        path = JoinPath(SplitPath(NormalizeSeparators(dsnPath)).dir, path);
    return path;
}

} // namespace platform
