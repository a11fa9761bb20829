#include "TestDatabases.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dltest {

namespace {

bool RunBuilder(const std::string& path, const std::vector<std::string>& files) {
    std::vector<std::string> args = {FENNO_SQLBUILD_PATH, path};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool BuildDatabase(const std::string& path, const std::vector<std::string>& sqlTexts) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < sqlTexts.size(); ++i) {
        std::string file = path + ".part" + std::to_string(i) + ".sql";
        std::ofstream(file, std::ios::binary) << sqlTexts[i];
        files.push_back(file);
    }
    bool ok = RunBuilder(path, files);
    for (const std::string& f : files)
        std::filesystem::remove(f);
    return ok;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace dltest
