#include "tests/support/ShippedSql.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/db/Database.h"
#include "tests/support/TempDir.h"

namespace testsupport {

std::string SourceFolder() {
    const char* source = std::getenv("FENNO_SOURCE_DIR");
    return source && *source ? source : FENNO_SUPPORT_SOURCE_DIR;
}

std::vector<std::string> ShippedSqlFiles(const std::string& relativeFolder) {
    std::vector<std::string> files;
    const std::filesystem::path dir =
        std::filesystem::path(SourceFolder()) / "resources/sql" / relativeFolder;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".sql") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

bool BuildShippedDatabase(const std::string& path, const std::string& relativeFolder,
                          const std::vector<std::string>& extraSql) {
    const std::vector<std::string> files = ShippedSqlFiles(relativeFolder);
    if (files.empty()) return false;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc).close(); // an empty file is an empty database
    try {
        CDatabase db;
        db.OpenEx("DBQ={" + path + "}");
        for (const std::string& file : files)
            db.ExecuteSQL(TempDir::Read(file));
        for (const std::string& sql : extraSql)
            if (!sql.empty()) db.ExecuteSQL(sql);
        db.Close();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace testsupport
