/*
 * Builds SQLite test databases by writing each SQL text to a temporary part file beside the target
 * path, running the project's SQL builder on them as a child process, then removing the part
 * files. The shipped variants read the sorted .sql files of a resources/sql folder, append the
 * test's non-empty extra SQL, and for a folder directly under LANGUAGES put the text-source
 * arguments between the shipped and the extra texts.
 */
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

// The child gets the database path and then the given arguments; it exits with 127 if execv fails,
// so only a normal exit with status 0 counts as success.
bool RunBuilder(const std::string& path, const std::vector<std::string>& files) {
    std::vector<std::string> args = {SqlBuilderPath(), path};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must outlive execv; data() gives the writable
    // char* that execv takes.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork or a waitpid that does not return this child also yields false.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string SourceFolder() {
    const char* source = std::getenv("FENNO_SOURCE_DIR");
    // An empty variable counts as unset and falls back to the build-time folder.
    return source && *source ? source : FENNO_SUPPORT_SOURCE_DIR;
}

std::string SqlBuilderPath() {
    return FENNO_SQLBUILD_PATH;
}

namespace {

// Runs the builder on the SQL texts; textArgs ("--texts", folder, database)
// go between the first textsBefore texts and the rest.
bool BuildWithTexts(const std::string& path, const std::vector<std::string>& sqlTexts, std::size_t textsBefore,
                    const std::vector<std::string>& textArgs) {
    std::vector<std::string> files;
    std::vector<std::string> args;
    for (std::size_t i = 0; i < sqlTexts.size(); ++i) {
        // Example: three texts with textsBefore 2 give part0, part1, the text arguments, then
        // part2.
        if (i == textsBefore) args.insert(args.end(), textArgs.begin(), textArgs.end());
        std::string file = path + ".part" + std::to_string(i) + ".sql";
        std::ofstream(file, std::ios::binary) << sqlTexts[i];
        files.push_back(file);
        args.push_back(file);
    }
    // BuildDatabase passes the text count, so the text arguments (empty there) go after every
    // part.
    if (textsBefore >= sqlTexts.size()) args.insert(args.end(), textArgs.begin(), textArgs.end());
    const bool ok = RunBuilder(path, args);
    std::error_code ec;
    for (const std::string& f : files)
        std::filesystem::remove(f, ec);
    return ok;
}

} // namespace

bool BuildDatabase(const std::string& path, const std::vector<std::string>& sqlTexts) {
    return BuildWithTexts(path, sqlTexts, sqlTexts.size(), {});
}

std::string ShippedTextsFolder() {
    return (std::filesystem::path(SourceFolder()) / "resources/texts").string();
}

std::vector<std::string> ShippedSqlFiles(const std::string& relativeFolder) {
    std::vector<std::string> files;
    const std::filesystem::path dir =
        std::filesystem::path(SourceFolder()) / "resources/sql" / relativeFolder;
    std::error_code ec;
    // A missing folder sets ec and yields no files, which BuildShipped turns into false.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".sql") files.push_back(entry.path().string());
    // directory_iterator's order is unspecified, so sorting gives the name order the SQL must run
    // in.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

bool BuildShipped(const std::string& path, const std::string& relativeFolder, const std::vector<std::string>& extraSql,
                  bool withTexts) {
    const std::vector<std::string> files = ShippedSqlFiles(relativeFolder);
    if (files.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::vector<std::string> texts;
    for (const std::string& file : files)
        texts.push_back(TempDir::Read(file));
    // The shipped count marks where the text arguments go, before the extra SQL.
    const std::size_t shipped = texts.size();
    for (const std::string& sql : extraSql)
        if (!sql.empty()) texts.push_back(sql);
    // The language databases take their rows from the text sources, before
    // the test's own rows.
    std::vector<std::string> textArgs;
    std::string relative = relativeFolder;
    // Trailing slashes are stripped so that "LANGUAGES/X/" has parent path "LANGUAGES" and a
    // non-empty filename.
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    const std::filesystem::path folder(relative);
    if (withTexts && folder.parent_path() == "LANGUAGES")
        textArgs = {"--texts", ShippedTextsFolder(), folder.filename().string()};
    return BuildWithTexts(path, texts, shipped, textArgs);
}

} // namespace

bool BuildShippedDatabase(const std::string& path, const std::string& relativeFolder,
                          const std::vector<std::string>& extraSql) {
    return BuildShipped(path, relativeFolder, extraSql, true);
}

bool BuildShippedSchema(const std::string& path, const std::string& relativeFolder,
                        const std::vector<std::string>& extraSql) {
    return BuildShipped(path, relativeFolder, extraSql, false);
}

} // namespace testsupport
