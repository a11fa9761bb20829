#include "tests/support/ShippedSql.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"

namespace testsupport {

namespace {

bool RunBuilder(const std::string& path, const std::vector<std::string>& files) {
    std::vector<std::string> args = {SqlBuilderPath(), path};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string SourceFolder() {
    const char* source = std::getenv("FENNO_SOURCE_DIR");
    return source && *source ? source : FENNO_SUPPORT_SOURCE_DIR;
}

std::string SqlBuilderPath() {
    return FENNO_SQLBUILD_PATH;
}

bool BuildDatabase(const std::string& path, const std::vector<std::string>& sqlTexts) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < sqlTexts.size(); ++i) {
        std::string file = path + ".part" + std::to_string(i) + ".sql";
        std::ofstream(file, std::ios::binary) << sqlTexts[i];
        files.push_back(file);
    }
    const bool ok = RunBuilder(path, files);
    std::error_code ec;
    for (const std::string& f : files)
        std::filesystem::remove(f, ec);
    return ok;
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
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::vector<std::string> texts;
    for (const std::string& file : files)
        texts.push_back(TempDir::Read(file));
    for (const std::string& sql : extraSql)
        if (!sql.empty()) texts.push_back(sql);
    return BuildDatabase(path, texts);
}

} // namespace testsupport
