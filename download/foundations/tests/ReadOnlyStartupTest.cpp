// The download program starts from a write-protected program folder, with the
// shipped databases as they are and with a language database left in WAL mode,
// reaches its main dialog (which then waits for a logger) and writes nothing
// into the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "download/foundations/ScarvonGlobals.h"
#include "platform/InstanceChannel.h"
#include "platform/db/Database.h"
#include "suite/InstanceMessages.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/FolderListing.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Listing = testsupport::FolderListing;
using testsupport::FolderChanges;
using testsupport::ListFolder;
using testsupport::SetFolderWritable;

// Runs the program with the given extra environment until it answers the
// running-copy question (its main dialog waits on the event loop), then ends
// it; gives whether it answered (false when it could not run or ended first)
// and what it printed.
bool RunProgramToMainDialog(const std::string& program, const std::vector<std::string>& extraEnv,
                            const std::string& outputFile, std::string& output) {
    const pid_t pid = testsupport::SpawnWithOutput({program}, extraEnv, outputFile);
    if (pid < 0) return false;
    bool answered = false, ended = false;
    int status = 0;
    // The other process answers once its main dialog runs.
    EXPECT_TRUE(testsupport::WaitFor("the started program's answer from its main dialog", [&] {
        ended = waitpid(pid, &status, WNOHANG) == pid; // ended before its dialog
        answered = !ended && platform::SendInstanceMessage(scarvon::kMsgOtherInstanceName, 100, {},
                                                           trelvo::DownloadInstanceScope()) != 0;
        return answered || ended;
    }));
    if (ended) {
        output = testsupport::TempDir::Read(outputFile);
        return false;
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    output = testsupport::TempDir::Read(outputFile);
    return answered;
}

TEST(ReadOnlyStartup, StartsFromAWriteProtectedProgramFolderAndWritesNothingThere) {
    const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
    ASSERT_NE(built, nullptr);
    const fs::path source = built;
    const std::string program = (source / "download").string();
    ASSERT_TRUE(fs::exists(program)) << program;

    for (bool walLanguage : {false, true}) {
        SCOPED_TRACE(walLanguage ? "language database in WAL mode" : "shipped databases");
        testsupport::TempDir temp;
        const fs::path folder = fs::path(temp.Path()) / "program";
        for (const char* sub : {"LANGUAGES", "DATABASE"}) {
            fs::create_directories(folder / sub);
            for (const auto& entry : fs::directory_iterator(source / sub)) {
                const std::string name = entry.path().filename().string();
                if (entry.is_regular_file() && name.find("-wal") == std::string::npos &&
                    name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
                    fs::copy_file(entry.path(), folder / sub / name);
            }
        }
        const std::string language = (folder / "LANGUAGES" / "LanguageDownloaderFenno.mdb").string();
        ASSERT_TRUE(fs::exists(language));
        if (walLanguage) { // a writable connection switches it to WAL; closing removes the log
            CDatabase db;
            db.OpenEx("DBQ=" + language);
        }
        SetFolderWritable(folder, false);
        const Listing before = ListFolder(folder);

        // A runtime folder of its own: the running-copy channel is asked there.
        const std::string runtime = temp.Path() + "/run";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        testsupport::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.c_str());
        std::string output;
        const bool reachedDialog = RunProgramToMainDialog(
            program, {"FENNO_PROGRAM_FOLDER=" + folder.string(), "HOME=" + temp.Path() + "/home"},
            temp.File("output.txt"), output);
        EXPECT_TRUE(reachedDialog) << output;
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
        EXPECT_EQ(FolderChanges(before, ListFolder(folder)), "");

        SetFolderWritable(folder, true); // the temporary folder can be removed again
    }
}

} // namespace
