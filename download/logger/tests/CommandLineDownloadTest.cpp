// The download program's command-line road, end to end: the real program,
// started with "-download-to" on a copy of the program folder, downloads the
// simulated logger and saves one test (run file, image copy, TAB_PROVE row);
// a failed download or an unrecorded test ends with a non-zero status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "download/foundations/PathHelpers.h"
#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/QirGestioneIMDtoZOZ.h"
#include "download/logger/RunBuildingGlobals.h"
#include "download/logger/RunFileNames.h"
#include "download/logger/SampleRateLookup.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/FolderLock.h"
#include "platform/HeldFile.h"
#include "platform/MessageBox.h"
#include "platform/db/Database.h"
#include "suite/runfile/ZozReader.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/LaterFile.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnopenableFile.h"
#include "tests/support/WaitFor.h"
#include "tools/imagegen/Session.h"

namespace fs = std::filesystem;
using namespace scarvon;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// A program's arguments and environment as exec takes them: the extra
// environment first (the first of equal names wins over the test's own).
struct ProgramCommand {
    std::vector<std::string> argvText, envText;
    std::vector<char*> argv, envp;
    ProgramCommand(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnv)
        : envText(extraEnv) {
        envText.push_back(testsupport::ChildSanitizerOptions());
        for (char** e = environ; *e; ++e)
            envText.emplace_back(*e);
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        argvText = {program};
        argvText.insert(argvText.end(), args.begin(), args.end());
        for (std::string& a : argvText)
            argv.push_back(a.data());
        argv.push_back(nullptr);
    }
};

// Starts the program with args and the extra environment (which wins over
// the test's own) in folder cwd (the test's own when empty), its standard
// output and error into files of temp; descriptors 3 and 4, when given, are
// handed to it as 3 and 4. Its pid, or -1.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnv, const testsupport::TempDir& temp,
                   const std::string& cwd = std::string(), int reached = -1, int held = -1,
                   const std::string& outputName = "std") {
    ProgramCommand command(program, args, extraEnv);
    const std::string out = temp.File(outputName + "out.txt"), err = temp.File(outputName + "err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (reached >= 0) posix_spawn_file_actions_adddup2(&actions, reached, 3);
    if (held >= 0) posix_spawn_file_actions_adddup2(&actions, held, 4);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int rc =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, command.argv.data(), command.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for a started program to end (bounded: one that does not is killed
// and the wait fails): its run.
ProgramRun EndOf(pid_t pid, const testsupport::TempDir& temp, const std::string& outputName = "std") {
    ProgramRun run;
    if (pid <= 0) return run;
    run.status = testsupport::WaitForChildExit(pid, "the end of the program " + std::to_string(pid));
    run.out = testsupport::TempDir::Read(temp.File(outputName + "out.txt"));
    run.err = testsupport::TempDir::Read(temp.File(outputName + "err.txt"));
    return run;
}

// Runs the program to its end (see StartProgram).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv, const testsupport::TempDir& temp,
                      const std::string& cwd = std::string()) {
    return EndOf(StartProgram(program, args, extraEnv, temp, cwd), temp);
}

// Starts the program as the user uid (its group the same number), as
// StartProgram does: a process forked, given that user, then the program.
pid_t StartProgramAs(uid_t uid, const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv, const testsupport::TempDir& temp,
                     const std::string& outputName) {
    ProgramCommand command(program, args, extraEnv);
    const int out =
        ::open(temp.File(outputName + "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err =
        ::open(temp.File(outputName + "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = out >= 0 && err >= 0 ? ::fork() : -1;
    if (pid == 0) {
        if (::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 ||
            ::setuid(uid) != 0)
            ::_exit(126);
        ::execve(program.c_str(), command.argv.data(), command.envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    return pid;
}

// A folder tree the user uid owns, and the folders above path opened to every user.
void GiveToUser(const fs::path& path, uid_t uid) {
    for (fs::path p = path.parent_path(); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    ::chown(path.c_str(), uid, uid);
    for (const auto& entry : fs::recursive_directory_iterator(path))
        ::lchown(entry.path().c_str(), uid, uid);
}

// A copy of the built program folder (its databases without their logs).
class CommandLineDownload : public ::testing::Test {
protected:
    void SetUp() override {
        const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
        ASSERT_NE(built, nullptr);
        program = (fs::path(built) / "download").string();
        ASSERT_TRUE(fs::exists(program)) << program;
        folder = fs::path(temp.Path()) / "program";
        CopyProgramFolder(folder);
        ASSERT_TRUE(fs::exists(folder / "DATABASE" / "ZozTest_DB_fenno.mdb"));
        fs::create_directories(temp.Path() + "/run");
        fs::permissions(temp.Path() + "/run", fs::perms::owner_all, fs::perm_options::replace);
    }

    ProgramRun Download(const std::string& plan, const std::vector<std::string>& args,
                        std::vector<std::string> extraEnv = {}, const std::string& cwd = std::string()) {
        for (const std::string& e :
             {"FENNO_PROGRAM_FOLDER=" + folder.string(), "FENNO_SIMULATED_LOGGER=" + plan,
              "HOME=" + temp.Path(), "XDG_RUNTIME_DIR=" + temp.Path() + "/run"})
            extraEnv.push_back(e);
        return RunProgram(program, args, extraEnv, temp, cwd);
    }

    // A copy of the built program folder at to, without the shipped sample run.
    static void CopyProgramFolder(const fs::path& to) {
        const fs::path built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
        fs::create_directories(to);
        for (const auto& entry : fs::recursive_directory_iterator(built)) {
            const fs::path copy = to / fs::relative(entry.path(), built);
            const std::string name = entry.path().filename().string();
            if (entry.is_directory())
                fs::create_directories(copy);
            else if (entry.is_regular_file() && name != "download" && name != "FennoTrelvo" &&
                     name != "Drevix" && name.find("-wal") == std::string::npos &&
                     name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
                fs::copy_file(entry.path(), copy);
        }
        fs::remove_all(to / "DATA");
    }

    // The files of a folder with the extension.
    static std::vector<std::string> FilesWith(const fs::path& dir, const std::string& extension) {
        std::vector<std::string> out;
        if (!fs::exists(dir)) return out;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == extension) out.push_back(entry.path().filename().string());
        return out;
    }

    // The TAB_PROVE rows of the program folder's tests database.
    std::vector<tagPROVA_DB> Rows(const fs::path& programFolder = fs::path()) {
        CQirGestioneDBProveFenno db;
        std::string error;
        std::vector<tagPROVA_DB> rows;
        if (!db.OpenDb(((programFolder.empty() ? folder : programFolder) / "DATABASE").string(), error)) {
            ADD_FAILURE() << error;
            return rows;
        }
        tagPROVA_DB row;
        for (int r = db.ReadTest(&row, read_mode::kFirst, -1); r == 1;
             r = db.ReadTest(&row, read_mode::kNext, -1))
            rows.push_back(row);
        db.Close();
        return rows;
    }

    testsupport::TempDir temp;
    std::string program;
    fs::path folder;
};

// Saves caught midway (killed, paused, raced) and their recovery: a suite of
// its own, so that CTest runs it beside the other command-line downloads.
class CommandLineSaveRecovery : public CommandLineDownload {
protected:
    static constexpr uid_t kOther = 65534; // the other user ("nobody")

    // A save of test "t" by this user (root) killed before its row in
    // `shared`, under the usual mask; the killed save's tests database opened
    // to the other user, who gets a program folder `other` of their own.
    void KillASaveForTheOtherUser(const fs::path& shared, const fs::path& other);
    // A save of test name into `into` killed at step (1 the image copy, 2 the
    // run file, 3 after the row), then saved again: the next save finishes
    // the killed one, keeps the name (numbered on after the row, the killed
    // save's test kept whole with its row) and leaves nothing of its own.
    // rowsIn counts the rows of a run file of a folder.
    void KillThenSaveAgain(const fs::path& into, const std::string& name, int step,
                           const std::function<std::size_t(const fs::path&, const std::string&)>& rowsIn);
    // The other user's save of test "t" into `shared` from program folder `other`.
    ProgramRun OtherUsersSave(const fs::path& shared, const fs::path& other, std::vector<std::string> env);
};

std::size_t LapsOf(int model) {
    std::size_t n = 0;
    for (const auto& r : imagegen::DefaultSession(model).runs)
        n += r.laps.size();
    return n;
}

// Each family's road: the memory image of the block and record-area loggers,
// the page file of the page loggers.
TEST_F(CommandLineDownload, SavesOneTestFromEachFamily) {
    struct Case {
        int model;
        const char* copyExtension;
        int measures; // channels of the default session's run file (the block logger's has none)
    };
    for (const Case c : {Case{301, ".imd", 0}, Case{320, ".imd", 4}, Case{311, ".dat", 4}}) {
        SCOPED_TRACE(c.model);
        const std::size_t rowsBefore = Rows().size();
        const ProgramRun run = Download("model=" + std::to_string(c.model), {"-download-to"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;

        // One run file in DATA, named after the time, its image copy beside it.
        const fs::path data = folder / "DATA";
        std::vector<std::string> runs = FilesWith(data, ".zoz");
        ASSERT_EQ(runs.size(), 1u);
        const std::string title = fs::path(runs[0]).stem().string();
        EXPECT_EQ(title.rfind("test_", 0), 0u) << title;
        EXPECT_NE(run.out.find("saved " + (data / runs[0]).string()), std::string::npos) << run.out;
        ASSERT_TRUE(fs::exists(data / (title + c.copyExtension)));
        const fs::path source =
            folder / (c.copyExtension == std::string(".imd") ? "scaricoDatiTmp.IMD" : "OFFXJ3.DAT");
        EXPECT_EQ(fs::file_size(data / (title + c.copyExtension)), fs::file_size(source));

        // The run-file reader opens it with the session's laps and channels.
        trelvo::RunData zoz;
        const LONG error = trelvo::ReadZozFile((data / runs[0]).string(), zoz);
        ASSERT_EQ(error, trelvo::kZozOk) << error;
        EXPECT_EQ(zoz.header.version, 600);
        EXPECT_EQ(zoz.header.lapCount, static_cast<SHORT>(LapsOf(c.model)));
        EXPECT_GT(zoz.header.lapCount, 0);
        EXPECT_EQ(zoz.header.measureCount, c.measures);

        // One new TAB_PROVE row names the file and its folder.
        const std::vector<tagPROVA_DB> rows = Rows();
        ASSERT_EQ(rows.size(), rowsBefore + 1);
        const tagPROVA_DB& row = rows.back();
        EXPECT_EQ(row.NOME_FILE, title + ".zoz");
        EXPECT_EQ(row.NOME_PROVA, title);
        EXPECT_EQ(row.PATH_FILE, data.string() + "/");
        EXPECT_EQ(row.NUMERO_GIRI_PROVA, static_cast<LONG>(LapsOf(c.model)));
        if (c.model == 301) {
            // The block logger's stored driver and track are the test's, added to their tables.
            const auto session = imagegen::DefaultSession(301);
            EXPECT_EQ(trelvo::ZozText(zoz.testInfo.driver), session.driver);
            EXPECT_EQ(trelvo::ZozText(zoz.testInfo.track), session.track);
            CQirGestioneDBProveFenno db;
            std::string error;
            ASSERT_TRUE(db.OpenDb((folder / "DATABASE").string(), error)) << error;
            tagPILOTA_DB driver;
            tagPISTA_DB track;
            ASSERT_EQ(db.ReadDriver(&driver, read_mode::kByName, -1, session.driver), 1);
            ASSERT_EQ(db.ReadTrack(&track, read_mode::kByName, -1, session.track), 1);
            EXPECT_EQ(row.CODICE_PILOTA, driver.CODICE_PILOTA);
            EXPECT_EQ(row.CODICE_PISTA, track.CODICE_PISTA);
            db.Close();
        }

        fs::remove_all(data); // the next model starts from an empty DATA
    }
}

// A chosen folder and test name; the same name again is numbered on, and
// both tests are recorded. A missing folder is made one level deep, as every
// save makes it; a deeper one is refused.
TEST_F(CommandLineDownload, ChosenFolderAndNameAreNumberedOnWhenTaken) {
    const ProgramRun deep = Download(
        "model=302", {"-download-to", (fs::path(temp.Path()) / "runs" / "kart").string(), "Morning"});
    EXPECT_EQ(deep.status, 1);
    EXPECT_NE(deep.err.find("cannot be created"), std::string::npos) << deep.err;
    const fs::path target = fs::path(temp.Path()) / "kart";
    for (const char* expected : {"Morning", "Morning_001"}) {
        const ProgramRun run = Download("model=302", {"-download-to", target.string(), "Morning"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(fs::exists(target / (std::string(expected) + ".zoz"))) << expected;
        EXPECT_TRUE(fs::exists(target / (std::string(expected) + ".imd"))) << expected;
        if (std::string(expected) == "Morning_001") {
            // The question is told under the program's name, with its answer as a word.
            EXPECT_NE(run.err.find("download: Test Morning already exists."), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("\n  Click YES to modify the name in Morning_001.\n"), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("download: answered Yes\n"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("(answered"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("[]"), std::string::npos) << run.err;
        }
    }
    const std::vector<tagPROVA_DB> rows = Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2].NOME_FILE, "Morning.zoz");
    EXPECT_EQ(rows.back().NOME_FILE, "Morning_001.zoz");
    EXPECT_EQ(rows.back().PATH_FILE, target.string() + "/");
    EXPECT_TRUE(FilesWith(folder / "DATA", ".zoz").empty());

    // A test name with separators and ".." is refused: nothing leaves the folder.
    const ProgramRun run = Download("model=302", {"-download-to", target.string(), "../../escape"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("it holds a slash (/)"), std::string::npos) << run.err;
    EXPECT_EQ(FilesWith(target, ".zoz").size(), 2u);
    EXPECT_TRUE(FilesWith(target.parent_path(), ".zoz").empty());
    EXPECT_FALSE(fs::exists(target.parent_path().parent_path() / "escape.zoz"));
}

// Failures: a non-zero status with the reason on stderr; no run file where
// the download failed and never a row without a run file. Without a tests
// database nothing is saved either (the causes are told in
// ATestsDatabaseThatCannotBeOpenedIsNamedWithItsCause).
TEST_F(CommandLineDownload, FailuresAreReportedAndSaveNothing) {
    struct Case {
        const char* plan;
        const char* reason;
        bool removeTestsDb;
    };
    for (const Case c : {Case{"model=301;failread=40", "Error on download operation.", false},
                         Case{"none", "Logger is not connected.", false},
                         Case{"model=320", "ZozTest_DB_fenno.mdb cannot be opened", true}}) {
        SCOPED_TRACE(c.plan);
        if (c.removeTestsDb) fs::remove(folder / "DATABASE" / "ZozTest_DB_fenno.mdb");
        const std::size_t rowsBefore = c.removeTestsDb ? 0 : Rows().size();
        const ProgramRun run = Download(c.plan, {"-download-to"});
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_TRUE(FilesWith(folder / "DATA", ".zoz").empty());
        if (!c.removeTestsDb) EXPECT_EQ(Rows().size(), rowsBefore);
    }
}

// Every fault of the simulated logger ends with a message that says what
// happened (busy, identification failed, a failed or short read, a refused
// command, unplugged, the image not saved; no logger at all is above), status
// 1, no run file and no row. A logger that is there is never called "not
// connected".
TEST_F(CommandLineDownload, EachLoggerFaultIsNamed) {
    struct Case {
        const char* plan;
        const char* reason;
    };
    const Case cases[] = {
        {"model=320;busy=1", "download: Another program is using the logger"},
        {"model=320;failread=1", "download: The logger did not answer with its identification: reading its "
                                 "identification record failed."},
        {"model=311;emptyread=1", "download: The logger did not answer with its identification: reading its "
                                  "identification record failed."},
        {"model=311;shortread=5",
         "download: Error on download operation.\nThe logger did not answer with its "
         "identification when the download started."},
        {"model=320;failread=8", "download: Error on download operation.\nThe logger did not answer with its "
                                 "identification when the download started."},
        {"model=320;shortread=40", "download: Error on download operation.\nA read from the logger failed or "
                                   "came back short."},
        {"model=301;emptyread=40", "download: Error on download operation.\nA read from the logger failed or "
                                   "came back short."},
        {"model=301;failcmd=31", "download: Error on download operation.\nThe logger did not accept the "
                                 "command that starts the download."},
        {"model=301;failcmd=40",
         "download: Error on download operation.\nThe logger did not accept a request "
         "for its memory."},
        {"model=311;shortread=40", "download: Error on download operation.\nThe logger's memory could not be "
                                   "read."},
        {"model=320;unplug=40", "download: The logger was disconnected during the download."},
        {"model=311;unplug=40", "download: The logger was disconnected during the download."},
    };
    const std::size_t rowsBefore = Rows().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        const ProgramRun run = Download(c.plan, {"-download-to"});
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("not connected"), std::string::npos) << run.err;
        EXPECT_TRUE(FilesWith(folder / "DATA", ".zoz").empty());
    }
    EXPECT_EQ(Rows().size(), rowsBefore);

    // A busy logger is told in one sentence of the program's language, and nothing else.
    const ProgramRun busy = Download("model=320;busy=1", {"-download-to", "-LINGUA3"});
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.err, "download: Ein anderes Programm verwendet den Logger: Schlie\xC3\x9F"
                        "en Sie es und versuchen Sie es erneut.\n");

    // The downloaded image cannot be written: a folder stands in its place.
    fs::create_directories(folder / "scaricoDatiTmp.IMD");
    const ProgramRun run = Download("model=320", {"-download-to"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("download: Error on download operation.\nThe downloaded data could not be written "
                           "to the program folder."),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(FilesWith(folder / "DATA", ".zoz").empty());
}

// A test name whose file name (name + ".zoz") does not fit the run file's
// 39-byte name field, counted in the language's code page, is refused before
// anything is downloaded: nothing is written and the limit is named. A name
// that fits goes on to look for the logger (here: one another program holds).
TEST_F(CommandLineDownload, TestNameTooLongForTheRunFileIsRefusedFirst) {
    const fs::path target = fs::path(temp.Path()) / "runs";
    const std::string katakana = "\xE3\x83\x86"; // one character, 2 bytes in code page 932
    struct Case {
        std::string name;
        const char* language; // the command-line switch, or none
        bool refused;
        std::size_t bytes; // of the file name, when refused
    };
    const Case cases[] = {
        {std::string(35, 'a'), nullptr, false, 0},
        {std::string(36, 'a'), nullptr, true, 40},
        {std::string(60, 'b'), nullptr, true, 64},
        // 70 bytes of UTF-8, 35 in code page 1252.
        {testsupport::RepeatText("\xC3\xA9", 35), nullptr, false, 0},
        {testsupport::RepeatText("\xC3\xA9", 36), nullptr, true, 40},
        // Japanese characters take two bytes each in Japanese.
        {testsupport::RepeatText(katakana, 18), "-LINGUA5", true, 40},
        {testsupport::RepeatText(katakana, 17) + "a", "-LINGUA5", false, 0},
    };
    fs::remove(folder / "scaricoDatiTmp.IMD"); // none downloaded yet
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.language ? c.language : ""));
        std::vector<std::string> args = {"-download-to", target.string(), c.name};
        if (c.language) args.emplace_back(c.language);
        const ProgramRun run = Download("model=320;busy=1", args);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        if (c.refused) {
            // In the language's own words ("テスト名 <name> ... <name>.zoz は 40 ... 39 ...").
            const std::string expected =
                c.language ? "download: \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE5\x90\x8D " + c.name + " "
                           : "download: The test name " + c.name + " is too long: its file name " + c.name +
                                 ".zoz takes " + std::to_string(c.bytes) +
                                 " bytes, and a run file holds a file name of at most 39 bytes.";
            EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
            if (c.language) {
                EXPECT_NE(run.err.find(c.name + ".zoz \xE3\x81\xAF " + std::to_string(c.bytes) + " "),
                          std::string::npos)
                    << run.err;
                EXPECT_NE(run.err.find(" 39 "), std::string::npos) << run.err;
            }
            // The logger was not even looked for.
            EXPECT_EQ(run.err.find("ANOTHER PROGRAM UTILIZES USB"), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find("download: 0 %"), std::string::npos) << run.out;
        } else {
            // One sentence of the language: the logger is busy, nothing before it.
            if (!c.language)
                EXPECT_EQ(run.err,
                          "download: Another program is using the logger: close it and try again.\n");
            else
                EXPECT_EQ(run.err,
                          "download: \xE5\x88\xA5\xE3\x81\xAE\xE3\x83\x97\xE3\x83\xAD\xE3\x82\xB0"
                          "\xE3\x83\xA9\xE3\x83\xA0\xE3\x81\x8C\xE3\x83\xAD\xE3\x82\xAC\xE3\x83\xBC"
                          "\xE3\x82\x92\xE4\xBD\xBF\xE7\x94\xA8\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x84"
                          "\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82\xE3\x81\x9D\xE3\x81\xAE\xE3\x83\x97"
                          "\xE3\x83\xAD\xE3\x82\xB0\xE3\x83\xA9\xE3\x83\xA0\xE3\x82\x92\xE9\x96\x89"
                          "\xE3\x81\x98\xE3\x81\xA6\xE5\x86\x8D\xE8\xA9\xA6\xE8\xA1\x8C\xE3\x81\x97"
                          "\xE3\x81\xA6\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84\xE3\x80\x82\n");
        }
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(folder / "scaricoDatiTmp.IMD"));
        EXPECT_TRUE(FilesWith(folder / "DATA", ".zoz").empty());
    }

    // A name at the limit is saved whole in the run file's name field.
    const std::string name(35, 'z');
    const ProgramRun run = Download("model=320", {"-download-to", target.string(), name});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    trelvo::RunData zoz;
    ASSERT_EQ(trelvo::ReadZozFile((target / (name + ".zoz")).string(), zoz), trelvo::kZozOk);
    EXPECT_EQ(trelvo::ZozText(zoz.header.fileName), name + ".zoz");

    // Taken, the name would be numbered on beyond the field: refused as
    // taken, with the name typed, not as a name the user never typed.
    const ProgramRun again = Download("model=320", {"-download-to", target.string(), name});
    EXPECT_EQ(again.status, 1) << again.out << again.err;
    EXPECT_NE(again.err.find("download: The name " + name + " is taken, and its numbered form " + name +
                             "_001.zoz does not fit a run file"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(again.err.find("too long"), std::string::npos) << again.err;
    EXPECT_EQ(again.out.find("download: 0 %"), std::string::npos) << again.out;
    EXPECT_EQ(FilesWith(target, ".zoz").size(), 1u);
    EXPECT_EQ(FilesWith(target, ".imd").size(), 1u);
}

// The run file's texts are in the code page of the program's language: a
// Japanese test name is the same on disk, in the header and in TAB_PROVE; a
// Western one stays in Windows-1252; a name the code page cannot hold is
// refused before anything is downloaded or written.
// A disk that fills during the save: the message names the full folder and
// says where the downloaded data is kept: beside where the run file would
// have been, under a name no later download takes; no part of a copy or of a
// run file is left, no row; a later download leaves the kept data as it was.
TEST_F(CommandLineDownload, AFullDiskIsNamedWithWhereTheDataIs) {
    const fs::path runs = fs::path(temp.Path()) / "runs";
    fs::create_directories(runs);
    // The sizes of a whole save, measured once.
    const ProgramRun probe = Download("model=320", {"-download-to", (runs / "probe").string(), "probe"});
    ASSERT_EQ(probe.status, 0) << probe.out << probe.err;
    const std::uintmax_t image = fs::file_size(runs / "probe" / "probe.imd");
    const std::uintmax_t run = fs::file_size(runs / "probe" / "probe.zoz");
    const std::size_t rowsBefore = Rows().size();
    struct Case {
        const char* name;
        std::uintmax_t freeBytes;
        bool copyKept; // the image copy fitted, the run file did not
    };
    for (const Case& c : {Case{"nocopy", image / 2, false}, Case{"norun", image + run / 2, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path target = runs / c.name;
        const ProgramRun full =
            Download("model=320", {"-download-to", target.string(), c.name},
                     {"FENNO_SIMULATED_FULL_DISK=" + std::to_string(c.freeBytes) + ":" + target.string()});
        EXPECT_EQ(full.status, 1) << full.out << full.err;
        EXPECT_NE(full.err.find("No space left on the device: the folder " + target.string() + "/ is full."),
                  std::string::npos)
            << full.err;
        const fs::path kept = target / (std::string(c.name) + "_kept.imd");
        EXPECT_NE(full.err.find("The downloaded data is kept in " + kept.string() + "."), std::string::npos)
            << full.err;
        ASSERT_TRUE(fs::exists(kept));
        EXPECT_EQ(fs::file_size(kept), image); // whole
        // Nothing else is left in the folder: no run file, no part of one, no part of a copy.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(target))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{std::string(c.name) + "_kept.imd"});
        EXPECT_NE(full.err.find("download: The test was not saved.\n"), std::string::npos) << full.err;
        EXPECT_EQ(full.err.find("Error creating zoz file"), std::string::npos) << full.err;

        // A second download into the folder, once there is space: the kept data stays as it was.
        std::ifstream in(kept, std::ios::binary);
        const std::string keptBytes((std::istreambuf_iterator<char>(in)), {});
        const ProgramRun second = Download("model=320", {"-download-to", target.string(), c.name});
        EXPECT_EQ(second.status, 0) << second.out << second.err;
        std::ifstream after(kept, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), keptBytes);
        EXPECT_TRUE(fs::exists(target / (std::string(c.name) + ".zoz")));
    }
    EXPECT_EQ(Rows().size(), rowsBefore + 2); // the two second downloads
}

TEST_F(CommandLineDownload, TestNameInTheCodePageOfTheLanguage) {
    struct Case {
        std::vector<std::string> language;
        std::string name;
        std::string nameBytes; // in the header's test-name field
    };
    const std::vector<Case> cases = {
        {{"-LINGUA", "5"},
         "\xE5\xB1\xB1\xE7\x94\xB0\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", // 山田テスト
         "\x8E\x52\x93\x63\x83\x65\x83\x58\x83\x67"},
        {{}, "J\xC3\xB6rg M\xC3\xBCller", "J\xF6rg M\xFCller"},
    };
    const fs::path target = fs::path(temp.Path()) / "named";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.language;
        for (const std::string& a : {std::string("-download-to"), target.string(), c.name})
            args.push_back(a);
        const ProgramRun run = Download("model=302", args);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const fs::path file = target / (c.name + ".zoz");
        ASSERT_TRUE(fs::exists(file));
        trelvo::RunData zoz;
        ASSERT_EQ(trelvo::ReadZozFile(file.string(), zoz), trelvo::kZozOk);
        const auto bytes = [](const auto& field) {
            const std::string all(reinterpret_cast<const char*>(field.data()), field.size());
            return all.substr(0, all.find('\0'));
        };
        EXPECT_EQ(bytes(zoz.header.fileName), c.nameBytes + ".zoz");
        EXPECT_EQ(bytes(zoz.testInfo.testName), c.nameBytes);
        const std::vector<tagPROVA_DB> rows = Rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().NOME_FILE, c.name + ".zoz");
        EXPECT_EQ(rows.back().NOME_PROVA, c.name);
    }

    fs::remove(folder / "scaricoDatiTmp.IMD");
    const std::size_t rowsBefore = Rows().size();
    const fs::path refusedFolder = fs::path(temp.Path()) / "refused";
    const ProgramRun refused = Download(
        "model=302", {"-download-to", refusedFolder.string(), "\xC5\x81\xC3\xB3\x64\xC5\xBA"}); // Łódź
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the files cannot hold \xC5\x81 \xC5\xBA."), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(refusedFolder));
    EXPECT_TRUE(FilesWith(folder / "DATA", ".zoz").empty());
    EXPECT_FALSE(fs::exists(folder / "scaricoDatiTmp.IMD")); // nothing downloaded
    EXPECT_EQ(Rows().size(), rowsBefore);
}

// How long the whole save of a killed-save child that is not stopped takes,
// from its start to its end (for kills at random moments within it).
std::chrono::microseconds WholeSaveTime(testsupport::CChildTestRun& run) {
    EXPECT_EQ(run.Next(), 's');
    const auto start = std::chrono::steady_clock::now();
    char c = 0;
    while ((c = run.Next()) != 0 && c != 'd') {
    }
    EXPECT_EQ(c, 'd') << "the save ended";
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(run.Wait(), 0);
    return took;
}

// The rows of TAB_PROVE that name a run file.
std::size_t RowsNaming(const std::vector<tagPROVA_DB>& rows, const std::string& runName) {
    std::size_t n = 0;
    for (const tagPROVA_DB& row : rows)
        n += row.NOME_FILE == runName ? 1 : 0;
    return n;
}

// A tests database that cannot be opened, for each cause: the test cannot be
// recorded, so nothing is downloaded or saved; exit status 1 with the
// database and its cause on stderr. Once it opens again the same command saves.
TEST_F(CommandLineDownload, ATestsDatabaseThatCannotBeOpenedIsNamedWithItsCause) {
    const std::string database = (folder / "DATABASE" / "ZozTest_DB_fenno.mdb").string();
    const struct {
        testsupport::Unopenable how;
        const char* cause;
    } cases[] = {
        {testsupport::Unopenable::Missing, "No such file or directory"},
        {testsupport::Unopenable::FolderInItsPlace, "it is not a file"},
        {testsupport::Unopenable::Damaged, "file is not a database"},
        {testsupport::Unopenable::ChmodRefused, "Operation not permitted"},
        {testsupport::Unopenable::WriteRefused, "The file cannot be written: Operation not permitted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testsupport::UnopenableName(c.how));
        const std::string name = "t" + std::to_string(static_cast<int>(c.how));
        {
            testsupport::UnopenableFile unopenable(database, c.how);
            if (!unopenable.Made()) {
                std::printf("not tried here: %s\n", testsupport::UnopenableName(c.how));
                continue;
            }
            const ProgramRun refused =
                Download("model=320", {"-download-to", (folder / "DATA").string(), name});
            EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
            EXPECT_NE(refused.err.find("The tests database " + database + " cannot be opened"),
                      std::string::npos)
                << refused.err;
            EXPECT_NE(refused.err.find("the logger's memory is kept"), std::string::npos) << refused.err;
            EXPECT_NE(refused.err.find(c.cause), std::string::npos) << refused.err;
            EXPECT_EQ(refused.out.find("saved"), std::string::npos) << refused.out;
            EXPECT_FALSE(fs::exists(folder / "scaricoDatiTmp.IMD")) << "nothing downloaded";
            EXPECT_FALSE(fs::exists(folder / "DATA" / (name + ".zoz")));
        }
        const ProgramRun saved = Download("model=320", {"-download-to", (folder / "DATA").string(), name});
        EXPECT_EQ(saved.status, 0) << saved.out << saved.err;
        EXPECT_EQ(RowsNaming(Rows(), name + ".zoz"), 1u);
        fs::remove(folder / "scaricoDatiTmp.IMD");
    }
}

// A tests database file that lacks tables or columns of the tests database
// (an empty file holds none): the command names it and what it lacks before
// the logger is read, downloads and keeps nothing, and leaves the file's
// bytes as they were (no journal mode written into it, no log beside it).
TEST_F(CommandLineDownload, ATestsDatabaseLackingTablesIsNamedAndLeftAsItWas) {
    const fs::path database = folder / "DATABASE" / "ZozTest_DB_fenno.mdb";
    const std::string whole = testsupport::TempDir::Read(database.string());
    const auto alter = [&](const std::string& sql) {
        return [&, sql] {
            CDatabase db;
            ASSERT_TRUE(db.OpenFile(database.string()));
            db.ExecuteSQL(sql);
            db.Close();
        };
    };
    const struct {
        const char* name;
        std::function<void()> make;
        const char* lacks;
    } cases[] = {
        {"empty file", [&] { std::ofstream(database, std::ios::binary | std::ios::trunc); },
         "The file holds none of the tests database's tables: it is not a tests database."},
        {"another database",
         [&] {
             fs::remove(database);
             ASSERT_TRUE(testsupport::BuildDatabase(database.string(), {"CREATE TABLE OTHER (A INTEGER);"}));
         },
         "The file holds none of the tests database's tables: it is not a tests database."},
        {"two tables gone", alter("DROP TABLE TAB_PISTE; DROP TABLE TAB_RUN;"),
         "The file lacks these tables and columns of the tests database: TAB_PISTE, TAB_RUN."},
        {"a column gone", alter("ALTER TABLE TAB_PROVE DROP COLUMN NOME_MAPPA;"),
         "The file lacks these tables and columns of the tests database: TAB_PROVE.NOME_MAPPA."},
    };
    const fs::path target = fs::path(temp.Path()) / "lacking";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(database, std::ios::binary | std::ios::trunc) << whole; }
        c.make();
        const std::string before = testsupport::TempDir::Read(database.string());
        const ProgramRun refused = Download("model=320", {"-download-to", target.string(), "t"});
        EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
        EXPECT_NE(refused.err.find("download: The tests database " + database.string() + " cannot be opened"),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find(c.lacks), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out.find("download: 0 %"), std::string::npos) << "the logger was read";
        EXPECT_FALSE(fs::exists(folder / "scaricoDatiTmp.IMD")) << "nothing downloaded";
        EXPECT_FALSE(fs::exists(target)) << "nothing saved or kept";
        EXPECT_EQ(testsupport::TempDir::Read(database.string()), before) << "the file was written";
        EXPECT_FALSE(fs::exists(database.string() + "-wal"));
    }
    // Whole again, the same command saves.
    { std::ofstream(database, std::ios::binary | std::ios::trunc) << whole; }
    const ProgramRun saved = Download("model=320", {"-download-to", target.string(), "t"});
    EXPECT_EQ(saved.status, 0) << saved.out << saved.err;
    EXPECT_TRUE(fs::exists(target / "t.zoz"));
}

// A tests database or configuration database whose tables are all there but
// one of whose pages is lost (a table's root page zeroed): the command names
// the database and the damage once, before the logger's memory is read,
// saves and keeps nothing, and leaves both files' bytes as they were; never
// the layer's raw record-set text. Put back whole, the same command saves.
TEST_F(CommandLineDownload, ADatabaseWithAPageLostIsNamedOnceAndLeftAsItWas) {
    const fs::path tests = folder / "DATABASE" / "ZozTest_DB_fenno.mdb";
    const fs::path config = folder / "DATABASE" / "Configs_20800QIR.mdb";
    const std::string wholeTests = testsupport::TempDir::Read(tests.string());
    const std::string wholeConfig = testsupport::TempDir::Read(config.string());
    const auto putBack = [&] {
        std::ofstream(tests, std::ios::binary | std::ios::trunc) << wholeTests;
        std::ofstream(config, std::ios::binary | std::ios::trunc) << wholeConfig;
    };
    const struct {
        const fs::path& database;
        const char* table;
        const char* plan; // a model whose save reads that table
    } cases[] = {
        {tests, "TAB_CAMPIONATI", "model=320"},
        {tests, "TAB_PILOTI", "model=320"},
        {tests, "TAB_PISTE", "model=320"},
        {tests, "TAB_VEICOLI", "model=320"},
        {tests, "TAB_RUN", "model=320"},
        {tests, "TAB_PROVE", "model=320"},
        {config, "FW_SENSORI", "model=311"},
        {config, "FW_CONVERSIONI_UNITABASE", "model=311"},
        {config, "FW_UNITABASE", "model=311"},
        {config, "SET_SENSORI", "model=311"},
        {config, "SET_UNITAMISURA_VISUALIZ", "model=311"},
        {config, "ABBINAM_CENTRALINE_CANALI", "model=311"},
        {config, "DEFAULT_CONF_CANALI_LOGGER", "model=311"},
    };
    const fs::path target = fs::path(temp.Path()) / "damaged";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        putBack();
        std::string why;
        ASSERT_TRUE(testsupport::ZeroTableRootPage(c.database.string(), c.table, &why)) << why;
        const std::string damagedBefore = testsupport::TempDir::Read(c.database.string());
        const std::size_t rowsBefore = &c.database == &tests ? 0 : Rows().size();
        const ProgramRun refused = Download(c.plan, {"-download-to", target.string(), "t"});
        EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
        const std::size_t named = refused.err.find(c.database.string());
        ASSERT_NE(named, std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find(c.database.string(), named + 1), std::string::npos)
            << "told twice: " << refused.err;
        EXPECT_NE(refused.err.find("The file is damaged: "), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("ERROR opening recordset"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out.find("saved"), std::string::npos) << refused.out;
        EXPECT_EQ(refused.out.find("download: 0 %"), std::string::npos) << "the logger's memory was read";
        EXPECT_FALSE(fs::exists(target)) << "nothing saved or kept";
        EXPECT_TRUE(testsupport::TempDir::Read(c.database.string()) == damagedBefore)
            << "the file was written";
        // The tests database whole beside a damaged configuration: no row.
        if (&c.database != &tests) EXPECT_EQ(Rows().size(), rowsBefore);
    }
    putBack();
    for (const char* plan : {"model=320", "model=311"}) {
        SCOPED_TRACE(plan);
        const ProgramRun saved = Download(plan, {"-download-to", target.string(), plan + 6});
        EXPECT_EQ(saved.status, 0) << saved.out << saved.err;
        EXPECT_TRUE(fs::exists(target / (std::string(plan + 6) + ".zoz")));
    }
}

// A test name its run file's name cannot carry as it stands is refused before
// the logger is read, naming what it holds: never changed to fit, nothing
// downloaded or saved. An argument the program does not know is refused with
// the usage, never taken as another (the folder, the name).
TEST_F(CommandLineDownload, NamesAndArgumentsAreTakenAsTypedOrRefused) {
    const fs::path target = fs::path(temp.Path()) / "named";
    const struct {
        std::vector<std::string> args;
        std::string told;
    } cases[] = {
        {{"-download-to", target.string(), "Heat "},
         "download: The test name \"Heat \" cannot be its run file's name as it stands: it ends with a "
         "blank."},
        {{"-download-to", target.string(), "Heat\\1"},
         "\"Heat\\1\" cannot be its run file's name as it stands: "
         "it holds a backslash (\\)."},
        {{"-download-to", target.string(), "Heat\t1"}, "it holds a control character"},
        {{"-download-to", target.string(), "a..b"}, "it holds \"..\"."},
        {{"-download-to", target.string(), "a/b"}, "it holds a slash (/)."},
        {{"-download-to", target.string(), "   "}, "it holds only blanks."},
        {{"-download-to", target.string(), "Heat."}, "it ends with a dot."},
        {{"-download-to", target.string(), ".Heat"}, "it begins with a dot."},
        {{"-download-to", target.string(), "-x"},
         "download: The argument \"-x\" is not one the program knows.\nUsage: download "},
        {{"-download-to", "-dir", "Name"}, "The argument \"-dir\" is not one the program knows."},
        {{"-download-to", target.string(), "Name", "extra"}, "The argument \"extra\" is not one"},
        {{"-x", "-download-to", target.string(), "Name"}, "The argument \"-x\" is not one"},
        // In the language "-LINGUA5" chose: each argument quoted as given.
        {{"-download-to", target.string(), "Name", "-LINGUA5", "-x"}, "\"-x\""},
        {{"-download-to", target.string(), "Name", "-LINGUA5[#]-y z"}, "\"-LINGUA5[#]-y z\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        const ProgramRun run = Download("model=320", c.args);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("download: 0 %"), std::string::npos) << "the logger was read";
        EXPECT_FALSE(fs::exists(folder / "scaricoDatiTmp.IMD"));
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(folder / "DATA"));
    }
    EXPECT_TRUE(Rows().empty());
}

// FENNO_SAVE_PAUSE_AT acts only on two pipes handed over as descriptors 3
// and 4: with a file in either place it is ignored, said so, and the save
// runs through without writing into descriptor 3 or reading descriptor 4.
TEST_F(CommandLineDownload, TheSavePauseWithoutItsPipesIsIgnored) {
    for (const bool pipeOn4 : {false, true}) {
        SCOPED_TRACE(pipeOn4 ? "a file on 3, a pipe on 4" : "files on 3 and 4");
        const std::string three = temp.File("three"), four = temp.File("four");
        std::ofstream(three, std::ios::trunc);
        std::ofstream(four, std::ios::trunc) << "0123";
        const int fd3 = ::open(three.c_str(), O_RDWR | O_CLOEXEC);
        int fd4 = ::open(four.c_str(), O_RDONLY | O_CLOEXEC);
        int held[2] = {-1, -1};
        if (pipeOn4) {
            ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
            ::close(fd4);
            fd4 = held[0];
        }
        const std::string name = pipeOn4 ? "p1" : "p0";
        std::vector<std::string> env = {"FENNO_PROGRAM_FOLDER=" + folder.string(),
                                        "FENNO_SIMULATED_LOGGER=model=320", "HOME=" + temp.Path(),
                                        "XDG_RUNTIME_DIR=" + temp.Path() + "/run", "FENNO_SAVE_PAUSE_AT=0"};
        const pid_t pid = StartProgram(program, {"-download-to", (folder / "DATA").string(), name}, env, temp,
                                       std::string(), fd3, fd4);
        ::close(fd3);
        ::close(fd4);
        // The write end stays open: a pause would wait on it for ever.
        const ProgramRun run = EndOf(pid, temp);
        if (held[1] >= 0) ::close(held[1]);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.err.find("FENNO_SAVE_PAUSE_AT is ignored"), std::string::npos) << run.err;
        EXPECT_EQ(testsupport::TempDir::Read(three), "");
        EXPECT_TRUE(fs::exists(folder / "DATA" / (name + ".zoz")));
    }
}

// A disk that is full where the downloaded data is written (the program
// folder) is told as a full disk, for the memory image and the page file
// alike; an empty configuration database is told once.
TEST_F(CommandLineDownload, AFullDiskAndAnEmptyConfigurationAreEachToldOnce) {
    for (const char* plan : {"model=320", "model=311"}) {
        SCOPED_TRACE(plan);
        const ProgramRun full = Download(plan, {"-download-to", (folder / "DATA").string(), "f"},
                                         {"FENNO_SIMULATED_FULL_DISK=0:" + folder.string()});
        EXPECT_EQ(full.status, 1) << full.out << full.err;
        EXPECT_NE(full.err.find("No space left on the device: the folder " + folder.string() + "/ is full."),
                  std::string::npos)
            << full.err;
        EXPECT_FALSE(fs::exists(folder / "DATA" / "f.zoz"));
    }
    const fs::path config = folder / "DATABASE" / "Configs_20800QIR.mdb";
    std::ofstream(config, std::ios::binary | std::ios::trunc);
    const ProgramRun empty = Download("model=311", {"-download-to", (folder / "DATA").string(), "c"});
    EXPECT_EQ(empty.status, 1) << empty.out << empty.err;
    const std::string told = "The configuration database " + config.string() + " is missing or damaged";
    const std::size_t first = empty.err.find(told);
    ASSERT_NE(first, std::string::npos) << empty.err;
    EXPECT_EQ(empty.err.find(told, first + 1), std::string::npos) << "told twice: " << empty.err;
    EXPECT_EQ(empty.err.find("Error on download operation."), std::string::npos) << empty.err;
}

// A save of the downloaded memory image killed at each of its steps (the
// marker written, the image copied, the run file written, the row recorded)
// and at random moments, into DATA and into a folder of its own: the next
// start of the program (for DATA) or the next save into the folder leaves
// the whole test (run file, copy, one row) or nothing of it, and a new save
// under the same name gets that name unless the test is whole.
TEST_F(CommandLineSaveRecovery, AKilledSaveLeavesTheWholeTestOrNothing) {
    const fs::path data = folder / "DATA", other = folder / "OTHER";
    // The downloaded memory image the killed saves save, left by a first download.
    ASSERT_EQ(Download("model=320", {"-download-to", data.string(), "first"}).status, 0);
    ASSERT_TRUE(fs::exists(folder / "scaricoDatiTmp.IMD"));
    fs::create_directories(other);
    const auto save = [&](const fs::path& into, const std::string& name, int stopAt) {
        return std::make_unique<testsupport::CChildTestRun>(
            "SaveKilled.SaveTheDownloadedTest",
            std::vector<std::string>{"FENNO_PROGRAM_FOLDER=" + folder.string(),
                                     "FENNO_SAVE_FOLDER=" + into.string(), "FENNO_SAVE_NAME=" + name,
                                     "FENNO_SAVE_STOP_AT=" + std::to_string(stopAt), "HOME=" + temp.Path(),
                                     "XDG_RUNTIME_DIR=" + temp.Path() + "/run"});
    };
    const auto whole = [&](const fs::path& in, const std::string& name) {
        return fs::exists(in / (name + ".zoz")) && fs::exists(in / (name + ".imd")) &&
               RowsNaming(Rows(), name + ".zoz") == 1;
    };
    const auto nothing = [&](const fs::path& in, const std::string& name) {
        return !fs::exists(in / (name + ".zoz")) && !fs::exists(in / (name + ".imd")) &&
               RowsNaming(Rows(), name + ".zoz") == 0;
    };

    // How long a whole save takes, for the random moments.
    std::chrono::microseconds saveTime{};
    {
        auto run = save(data, "whole", -1);
        saveTime = WholeSaveTime(*run);
        EXPECT_TRUE(whole(data, "whole"));
        EXPECT_TRUE(FilesWith(data, kSaveMarkerExtension).empty());
    }

    std::mt19937 random(20261215);
    std::uniform_int_distribution<long long> moment(0, saveTime.count() + saveTime.count() / 4);
    constexpr int kStepRounds = 8, kRounds = kStepRounds + 8;
    int wholeAfterKill = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Even rounds save into DATA (the start-up finishes them), odd ones into a
        // folder of their own (the next save into it does).
        const bool inData = round % 2 == 0;
        const fs::path into = inData ? data : other;
        const std::string name = "k" + std::to_string(round);
        const int step = round < kStepRounds ? round / 2 : -1;
        {
            auto run = save(into, name, step);
            ASSERT_EQ(run->Next(), 's');
            if (step >= 0) {
                char c = 0;
                while ((c = run->Next()) != 0 && c != '0' + step) {
                }
                ASSERT_EQ(c, '0' + step) << "the save reached its step";
                // Killed there: the save's files are on disk, its marker with them.
                EXPECT_TRUE(fs::exists(into / (name + kSaveMarkerExtension)));
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            }
            run->Kill();
        }
        if (inData) {
            // The program started for another folder finishes the save in DATA.
            const ProgramRun elsewhere =
                Download("model=320", {"-download-to", temp.File("elsewhere"), "e" + std::to_string(round)});
            ASSERT_EQ(elsewhere.status, 0) << elsewhere.out << elsewhere.err;
            EXPECT_TRUE(FilesWith(data, kSaveMarkerExtension).empty());
            EXPECT_TRUE(whole(data, name) || nothing(data, name));
        }
        // The row is recorded last: a test with its row is whole.
        const bool wasWhole = whole(into, name);
        if (step >= 0) {
            EXPECT_EQ(wasWhole, step == 3);
        }
        // A new save under the same name.
        const ProgramRun again = Download("model=320", {"-download-to", into.string(), name});
        ASSERT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_TRUE(FilesWith(into, kSaveMarkerExtension).empty());
        const std::string expected = name + (wasWhole ? "_001" : "");
        EXPECT_NE(again.out.find("saved " + (into / (expected + ".zoz")).string()), std::string::npos)
            << again.out;
        EXPECT_TRUE(whole(into, name));
        if (expected != name) {
            EXPECT_TRUE(whole(into, expected));
            ++wholeAfterKill;
        } else {
            EXPECT_FALSE(fs::exists(into / (name + "_001.zoz")));
        }
    }
    // Every run file in the folders has its row, and every row its run file.
    for (const fs::path& in : {data, other})
        for (const std::string& run : FilesWith(in, ".zoz")) {
            SCOPED_TRACE(run);
            EXPECT_EQ(RowsNaming(Rows(), run), 1u);
            EXPECT_TRUE(fs::exists(in / (fs::path(run).stem().string() + ".imd")));
        }
    std::printf("%d of %d kills left the whole test\n", wholeAfterKill, kRounds);
}

// The save that AKilledSaveLeavesTheWholeTestOrNothing and
// SavesKilledInFoldersSpelledAnyWay kill: the program folder's downloaded
// memory image saved as FENNO_SAVE_NAME into FENNO_SAVE_FOLDER as given
// (relative to FENNO_SAVE_CWD, when set) with the program folder's tests
// database. It tells 's' as it starts, each step reached ('0' to '3') and
// 'd' when saved; at the step FENNO_SAVE_STOP_AT it waits to be killed.
FENNO_CHILD_BODY(SaveKilled, SaveTheDownloadedTest) {
    const char* into = std::getenv("FENNO_SAVE_FOLDER");
    const char* name = std::getenv("FENNO_SAVE_NAME");
    const char* stop = std::getenv("FENNO_SAVE_STOP_AT");
    ASSERT_TRUE(into && name && stop);
    if (const char* cwd = std::getenv("FENNO_SAVE_CWD")) ASSERT_EQ(::chdir(cwd), 0);
    const int stopAt = std::atoi(stop);
    InstallSampleRateLookup();
    InitRunBuildingGlobals();
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxGuard(boxes);
    CQirGestioneDBProveFenno db;
    std::string error;
    ASSERT_TRUE(db.OpenDb(AppFolder() + "DATABASE", error)) << error;
    const auto tell = [](char c) { ASSERT_EQ(::write(3, &c, 1), 1); };
    SetSaveStepObserver([&](SaveStep step) {
        tell(static_cast<char>('0' + static_cast<int>(step)));
        if (static_cast<int>(step) != stopAt) return;
        char ignored;
        while (::read(4, &ignored, 1) != 0) {
        }
    });
    tell('s');
    RunTarget target;
    std::string copy;
    int refused = 0;
    // The folder as given, as the command line saves into it.
    const SaveTestResult result =
        SaveDownloadedTest(ComposeRunFilePath(into, name, ".zoz"), into, SaveTestChoices{},
                           tagZOZ_LOGGERINFO{}, SaveFamily::MemoryImage, &db, target, copy, refused);
    SetSaveStepObserver(nullptr);
    EXPECT_EQ(result, SaveTestResult::Saved);
    EXPECT_EQ(target.title, name);
    EXPECT_EQ(target.folder, NormalFolder(into));
    tell('d');
    db.Close();
}

// A save of the program folder's downloaded memory image into the folder
// into as name (SaveKilled.SaveTheDownloadedTest), killed once it reached step.
::testing::AssertionResult KillSaveAt(const fs::path& programFolder, const fs::path& into,
                                      const std::string& name, int step, const testsupport::TempDir& temp) {
    testsupport::CChildTestRun run("SaveKilled.SaveTheDownloadedTest",
                                   {"FENNO_PROGRAM_FOLDER=" + programFolder.string(),
                                    "FENNO_SAVE_FOLDER=" + into.string(), "FENNO_SAVE_NAME=" + name,
                                    "FENNO_SAVE_STOP_AT=" + std::to_string(step), "HOME=" + temp.Path(),
                                    "XDG_RUNTIME_DIR=" + temp.Path() + "/run"});
    if (run.Next() != 's') return ::testing::AssertionFailure() << "the save did not start";
    char c = 0;
    while ((c = run.Next()) != 0 && c != '0' + step) {
    }
    run.Kill();
    if (c != '0' + step) return ::testing::AssertionFailure() << "the save did not reach its step " << step;
    return ::testing::AssertionSuccess();
}

// A marker's first line as a save writes it (its JSON record, built here):
// its run file and copy, its folder and tests database.
std::string HeadLine(const std::string& title, const std::string& folder, const std::string& database) {
    return R"({"version":2,"run":")" + title + R"(.zoz","copy":")" + title + R"(.imd","folder":")" + folder +
           R"(","database":")" + database + "\"}\n";
}

// A marker's line of a file a save made, as the file is now (size -1: any
// size; another size when given), with its birth time where the file system
// keeps one.
std::string MadeLine(const std::string& name, const fs::path& file, bool anySize = false,
                     long long size = -2) {
    struct statx x {};
    if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_SIZE | STATX_BTIME, &x) != 0)
        return R"({"made":")" + name + R"(","device":"0","inode":"0","size":0})" + "\n";
    const long long born = static_cast<long long>(x.stx_btime.tv_sec) * 1000000000 + x.stx_btime.tv_nsec;
    return R"({"made":")" + name + R"(","device":")" +
           std::to_string(makedev(x.stx_dev_major, x.stx_dev_minor)) + R"(","inode":")" +
           std::to_string(x.stx_ino) + R"(","size":)" +
           std::to_string(size != -2 ? size
                          : anySize  ? -1
                                     : static_cast<long long>(x.stx_size)) +
           ((x.stx_mask & STATX_BTIME) ? R"(,"born":)" + std::to_string(born) : std::string()) + "}\n";
}

// Markers that are not a save's own, damaged by their structure (cut short,
// a name with a folder in it, "..", another test's or an outside file's
// name, huge, empty, not a file): each is removed alone, and nothing outside
// the folder, nor any file but a marker's own test's, is ever deleted. A
// whole marker naming a folder elsewhere cannot be matched here: it stays,
// and so do its files. Without an open tests database nothing is touched.
TEST_F(CommandLineSaveRecovery, DamagedSaveMarkersDeleteNothingButThemselves) {
    const fs::path dir = folder / "DATA", outside = folder / "outside";
    fs::create_directories(dir);
    fs::create_directories(outside);
    const std::string d = dir.string() + "/";
    CQirGestioneDBProveFenno db;
    std::string error;
    ASSERT_TRUE(db.OpenDb((folder / "DATABASE").string(), error)) << error;
    const auto put = [](const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const std::vector<fs::path> bystanders = {outside / "t.zoz", outside / "t.imd", dir / "keep.zoz",
                                              dir / "keep.imd", folder / "t.zoz"};
    const std::string valid = "t.zoz\nt.imd\n" + d + "\n";
    std::vector<std::string> damaged;
    for (std::size_t cut = 0; cut < valid.size(); ++cut)
        damaged.push_back(valid.substr(0, cut)); // every prefix, the empty marker first
    for (const std::string& runName :
         std::vector<std::string>{"../t.zoz", "../outside/t.zoz", "/t.zoz", "keep.zoz", "t.imd", "..\\t.zoz",
                                  "t.zoz/", (outside / "t.zoz").string(), "t..zoz", "x/../t.zoz"})
        damaged.push_back(runName + "\nt.imd\n" + d + "\n");
    for (const std::string copyName : {"../outside/t.imd", "keep.imd", "t.zoz", "t.imd\\", "..", "t.txt"})
        damaged.push_back("t.zoz\n" + copyName + "\n" + d + "\n");
    damaged.push_back("t.zoz\nt.imd\n\n"); // no folder
    std::vector<std::string> elsewhere;
    for (const std::string& recorded :
         std::vector<std::string>{outside.string() + "/", d + "../outside/", "/"}) {
        elsewhere.push_back("t.zoz\nt.imd\n" + recorded + "\n");
        elsewhere.push_back(HeadLine("t", recorded, (folder / "DATABASE").string()) +
                            MadeLine("t.imd", dir / "t.imd") + MadeLine("t.zoz", dir / "t.zoz"));
    }
    damaged.push_back(valid + "extra\n");
    damaged.push_back("t.zoz\r\nt.imd\r\n" + d + "\r\n");
    damaged.push_back(std::string("t.zoz\0\nt.imd\n", 13) + d + "\n");
    damaged.push_back(testsupport::RepeatText(valid, 100000)); // a few megabytes

    const auto setUp = [&] {
        for (const fs::path& p : bystanders)
            put(p, "b");
        put(dir / "t.zoz", "run");
        put(dir / "t.imd", "copy");
    };
    const auto bystandersKept = [&] {
        for (const fs::path& p : bystanders)
            if (!fs::exists(p)) return ::testing::AssertionFailure() << p << " was deleted";
        return ::testing::AssertionSuccess();
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << damaged[i].substr(0, 80));
        setUp();
        put(dir / "t.saving", damaged[i]);
        EXPECT_EQ(FinishInterruptedSaves(d, &db), 1);
        EXPECT_FALSE(fs::exists(dir / "t.saving"));
        EXPECT_TRUE(fs::exists(dir / "t.zoz") && fs::exists(dir / "t.imd")) << "its own test kept too";
        EXPECT_TRUE(bystandersKept());
    }

    for (std::size_t i = 0; i < elsewhere.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "elsewhere " << i << ": " << elsewhere[i].substr(0, 80));
        setUp();
        put(dir / "t.saving", elsewhere[i]);
        EXPECT_EQ(FinishInterruptedSaves(d, &db), 0);
        EXPECT_EQ(testsupport::TempDir::Read((dir / "t.saving").string()), elsewhere[i]);
        EXPECT_TRUE(fs::exists(dir / "t.zoz") && fs::exists(dir / "t.imd")) << "its files kept with it";
        EXPECT_TRUE(bystandersKept());
        fs::remove(dir / "t.saving");
    }

    // Not a file: a folder, a link to a marker elsewhere.
    setUp();
    fs::create_directories(dir / "f.saving");
    put(outside / "l.saving", "t.zoz\nt.imd\n" + d + "\n");
    fs::create_symlink(outside / "l.saving", dir / "l.saving");
    EXPECT_EQ(FinishInterruptedSaves(d, &db), 0);
    EXPECT_TRUE(fs::is_directory(dir / "f.saving"));
    EXPECT_TRUE(fs::exists(outside / "l.saving") && fs::is_symlink(dir / "l.saving"));
    EXPECT_TRUE(fs::exists(dir / "t.zoz"));
    fs::remove(dir / "l.saving");

    // The valid marker of an older save (it names neither its tests
    // database nor what it made), without its row: nothing proves the files
    // its own, so they stay; the marker goes once a tests database is open.
    put(dir / "t.saving", valid);
    CQirGestioneDBProveFenno closed;
    EXPECT_EQ(FinishInterruptedSaves(d, &closed), 0);
    EXPECT_EQ(FinishInterruptedSaves(d, nullptr), 0);
    EXPECT_TRUE(fs::exists(dir / "t.saving") && fs::exists(dir / "t.zoz"));
    EXPECT_EQ(FinishInterruptedSaves(d, &db), 1);
    EXPECT_FALSE(fs::exists(dir / "t.saving"));
    EXPECT_TRUE(fs::exists(dir / "t.zoz") && fs::exists(dir / "t.imd"));
    EXPECT_TRUE(bystandersKept());

    // Damaged in what a save adds: its tests database and the files it made
    // (another test's name, an outside name, numbers that are none, a
    // relative database folder). Removed alone, its test kept.
    for (const std::string& line : std::vector<std::string>{
             "database=DATABASE\n", "database=" + (folder / "DATABASE").string() + "\nfile=keep.zoz 1 2 3\n",
             "database=" + (folder / "DATABASE").string() + "\nfile=../outside/t.zoz 1 2 3\n",
             "database=" + (folder / "DATABASE").string() + "\nfile=t.zoz 1 x 3\n",
             "database=" + (folder / "DATABASE").string() + "\nfile=t.zoz 1 2\n",
             "database=" + (folder / "DATABASE").string() + "\nfile=t.zoz 1 2 -5\n",
             "database=" + (folder / "DATABASE").string() + "\nextra\n"}) {
        SCOPED_TRACE(line);
        setUp();
        put(dir / "t.saving", valid + line);
        EXPECT_EQ(FinishInterruptedSaves(d, &db), 1);
        EXPECT_FALSE(fs::exists(dir / "t.saving"));
        EXPECT_TRUE(fs::exists(dir / "t.zoz") && fs::exists(dir / "t.imd"));
        EXPECT_TRUE(bystandersKept());
    }
    // A marker of the earlier kind naming the very files: nothing in it tells
    // them from files made later at their inodes, so they stay.
    {
        struct stat run {
        }, copy{};
        ASSERT_EQ(::lstat((dir / "t.zoz").c_str(), &run), 0);
        ASSERT_EQ(::lstat((dir / "t.imd").c_str(), &copy), 0);
        put(dir / "t.saving", valid + "database=" + (folder / "DATABASE").string() + "\nfile=t.imd " +
                                  std::to_string(copy.st_dev) + " " + std::to_string(copy.st_ino) +
                                  " -1\nfile=t.zoz " + std::to_string(run.st_dev) + " " +
                                  std::to_string(run.st_ino) + " " + std::to_string(run.st_size) + "\n");
        EXPECT_EQ(FinishInterruptedSaves(d, &db), 1);
        EXPECT_FALSE(fs::exists(dir / "t.saving"));
        EXPECT_TRUE(fs::exists(dir / "t.zoz") && fs::exists(dir / "t.imd"));
    }
    // Whole, naming the very files: they go (without their row), and only they.
    put(dir / "t.saving", HeadLine("t", d, (folder / "DATABASE").string()) +
                              MadeLine("t.imd", dir / "t.imd") + MadeLine("t.zoz", dir / "t.zoz"));
    EXPECT_EQ(FinishInterruptedSaves(d, &db), 1);
    EXPECT_FALSE(fs::exists(dir / "t.saving") || fs::exists(dir / "t.zoz") || fs::exists(dir / "t.imd"));
    EXPECT_TRUE(bystandersKept());
    db.Close();
}

// ---------------------------------------------------------------------------
// One owner per save, the folder in one form, no write through a link.

// The entries of a folder that a finished save must not leave: markers, run
// files being written, temporaries.
std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == kSaveMarkerExtension || entry.path().extension() == ".part" ||
            name.find(".tmp-") != std::string::npos)
            out.push_back(name);
    }
    return out;
}

// The row naming runName, or an empty row.
tagPROVA_DB RowNaming(const std::vector<tagPROVA_DB>& rows, const std::string& runName) {
    for (const tagPROVA_DB& row : rows)
        if (row.NOME_FILE == runName) return row;
    return tagPROVA_DB{};
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The folder given relative, with "./", "..", doubled or without its final
// separator: the row records it absolute and normal, once, and a later save
// spelling it otherwise finds the same test; ".." after a link goes where the
// system goes.
TEST_F(CommandLineDownload, AFolderSpelledAnyWayIsRecordedInOneForm) {
    const fs::path work = fs::path(temp.Path()) / "work";
    fs::create_directories(work / "x");
    const std::string normal = (work / "out").string() + "/";
    int n = 0;
    for (const std::string& spelled : std::vector<std::string>{"out", "./out", "./x/../out", "out//",
                                                               normal.substr(0, normal.size() - 1)}) {
        SCOPED_TRACE(spelled);
        const std::string name = "r" + std::to_string(n++);
        const ProgramRun run = Download("model=320", {"-download-to", spelled, name}, {}, work.string());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("saved " + normal + name + ".zoz"), std::string::npos) << run.out;
        EXPECT_EQ(RowNaming(Rows(), name + ".zoz").PATH_FILE, normal);
        EXPECT_TRUE(Leftovers(work / "out").empty());
    }
    EXPECT_FALSE(fs::exists(work / "x" / "out"));

    // Through a link to a folder, ".." is that folder's parent, where the
    // system goes, not the folder holding the link.
    fs::create_directories(work / "elsewhere" / "deep");
    fs::create_directory_symlink(work / "elsewhere" / "deep", work / "link");
    const ProgramRun linked = Download("model=320", {"-download-to", "link/../out", "l"}, {}, work.string());
    ASSERT_EQ(linked.status, 0) << linked.out << linked.err;
    const std::string there = (work / "elsewhere" / "out").string() + "/";
    EXPECT_NE(linked.out.find("saved " + there + "l.zoz"), std::string::npos) << linked.out;
    EXPECT_TRUE(fs::exists(work / "elsewhere" / "out" / "l.zoz"));
    EXPECT_FALSE(fs::exists(work / "out" / "l.zoz"));
    EXPECT_EQ(RowNaming(Rows(), "l.zoz").PATH_FILE, there);
}

// A marker left beside a whole test (a kill between its row and the
// marker's removal) naming its folder spelled otherwise: the test stays
// whole, after the recovery and after the next save into the folder alike.
TEST_F(CommandLineSaveRecovery, AMarkerSpellingItsFolderOtherwiseKeepsTheWholeTest) {
    const fs::path dir = folder / "DATA" / "whole";
    fs::create_directories(dir / "x");
    ASSERT_EQ(Download("model=320", {"-download-to", dir.string(), "w"}).status, 0);
    const std::string d = dir.string();
    const std::string run = Bytes(dir / "w.zoz"), copy = Bytes(dir / "w.imd");
    ASSERT_FALSE(run.empty());
    CQirGestioneDBProveFenno db;
    std::string error;
    int round = 0;
    for (const std::string& spelled : std::vector<std::string>{d, "/" + d + "//", d + "/x/../", d + "/./"}) {
        SCOPED_TRACE(spelled);
        for (const bool bySave : {false, true}) {
            std::ofstream(dir / "w.saving", std::ios::binary) << "w.zoz\nw.imd\n" << spelled << "\n";
            if (bySave) {
                const ProgramRun next =
                    Download("model=320", {"-download-to", d, "n" + std::to_string(round++)});
                ASSERT_EQ(next.status, 0) << next.out << next.err;
            } else {
                ASSERT_TRUE(db.OpenDb((folder / "DATABASE").string(), error)) << error;
                // Asked for the folder spelled otherwise too.
                EXPECT_EQ(FinishInterruptedSaves(spelled, &db), 1);
                db.Close();
            }
            EXPECT_FALSE(fs::exists(dir / "w.saving"));
            EXPECT_EQ(Bytes(dir / "w.zoz"), run);
            EXPECT_EQ(Bytes(dir / "w.imd"), copy);
            EXPECT_EQ(RowsNaming(Rows(), "w.zoz"), 1u);
        }
    }
}

// A link in the name of the marker, of the run file being written, of the
// run file or of the image copy, pointing outside: nothing is written
// outside, nothing through the link, and the message names the link.
TEST_F(CommandLineDownload, ALinkInASaveFilesNameIsRefusedAndNamed) {
    const fs::path dir = fs::path(temp.Path()) / "linked", outside = fs::path(temp.Path()) / "outside";
    fs::create_directories(dir);
    fs::create_directories(outside);
    std::ofstream(outside / "victim") << "victim";
    for (const std::string taken : {"t.saving", "t.zoz.part", "t.zoz", "t.imd"}) {
        SCOPED_TRACE(taken);
        for (const bool dangling : {false, true}) {
            const fs::path target = outside / (dangling ? "nowhere" : "victim");
            fs::create_symlink(target, dir / taken);
            const std::size_t rows = Rows().size();
            const ProgramRun run = Download("model=320", {"-download-to", dir.string(), "t"});
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_NE(run.err.find((dir / taken).string() + " is in the way"), std::string::npos) << run.err;
            EXPECT_EQ(Bytes(outside / "victim"), "victim");
            EXPECT_FALSE(fs::exists(outside / "nowhere"));
            EXPECT_TRUE(fs::is_symlink(dir / taken));
            EXPECT_EQ(fs::read_symlink(dir / taken), target);
            // Nothing of the refused save is left, no row recorded.
            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(dir))
                left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{taken});
            EXPECT_EQ(Rows().size(), rows);
            fs::remove(dir / taken);
        }
    }
}

// A target folder longer than a path's folder part may be (348 bytes): refused
// before the logger is read, with the folder and its length named; nothing
// made in it or in a parent folder.
TEST_F(CommandLineDownload, AFolderTooLongToUseWholeIsRefusedFirst) {
    const fs::path base = fs::path(temp.Path()) / "long";
    fs::create_directories(base);
    fs::path deep = base;
    while (deep.string().size() + 1 < 348)
        deep /= std::string(std::min<std::size_t>(200, 348 - deep.string().size() - 1), 'f');
    ASSERT_EQ(deep.string().size(), 348u);
    const std::string plan = "model=320";
    const ProgramRun run = Download(plan, {"-download-to", deep.string(), "Deep"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(
        run.err.find("The folder " + deep.string() + "/ cannot take the test: its name is 349 bytes long"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("%"), std::string::npos) << "no download began: " << run.out;
    EXPECT_TRUE(fs::is_empty(base));
    EXPECT_FALSE(fs::exists(folder / "scaricoDatiTmp.IMD"));
    EXPECT_TRUE(Rows().empty());
}

// Two users' downloads into one shared folder, under one name, the first
// stopped in its save (each user with a runtime folder of its own). With a
// program folder each, the second saves under the next name while the first
// holds its marker, and both tests are whole, each with its own logger's
// data. With one program folder, the second is told the folder is in use and
// saves nothing; the first ends whole.
TEST_F(CommandLineSaveRecovery, TwoUsersDownloadingIntoOneFolderEachKeepTheirOwnTest) {
    const fs::path shared = fs::path(temp.Path()) / "shared";
    const fs::path second = fs::path(temp.Path()) / "program2";
    CopyProgramFolder(second);
    fs::create_directories(temp.Path() + "/run2");
    fs::permissions(temp.Path() + "/run2", fs::perms::owner_all, fs::perm_options::replace);
    for (const bool ownFolders : {true, false}) {
        SCOPED_TRACE(ownFolders ? "a program folder each" : "one program folder");
        const std::string name = ownFolders ? "t" : "u";
        const fs::path secondFolder = ownFolders ? second : folder;
        int reached[2], held[2];
        ASSERT_EQ(::pipe2(reached, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
        // The first: stopped once its image copy is made.
        const pid_t first = StartProgram(program, {"-download-to", shared.string(), name},
                                         {"FENNO_PROGRAM_FOLDER=" + folder.string(),
                                          "FENNO_SIMULATED_LOGGER=model=320", "HOME=" + temp.Path(),
                                          "XDG_RUNTIME_DIR=" + temp.Path() + "/run", "FENNO_SAVE_PAUSE_AT=1"},
                                         temp, std::string(), reached[1], held[0], "first");
        ::close(reached[1]);
        ::close(held[0]);
        ASSERT_GT(first, 0);
        // A test that stops early kills the first rather than leave it waiting.
        struct Ender {
            pid_t pid;
            bool ended = false;
            ~Ender() {
                if (!ended) ::kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
            }
        } ender{first};
        char step = 0;
        struct pollfd told = {reached[0], POLLIN, 0};
        ASSERT_TRUE(testsupport::WaitFor("the first save to reach its step",
                                         [&] { return ::poll(&told, 1, 0) > 0; }));
        ASSERT_EQ(::read(reached[0], &step, 1), 1) << "the first save reached its step";
        EXPECT_EQ(step, '1');
        ASSERT_TRUE(fs::exists(shared / (name + ".saving")));

        const ProgramRun other =
            RunProgram(program, {"-download-to", shared.string(), name},
                       {"FENNO_PROGRAM_FOLDER=" + secondFolder.string(), "FENNO_SIMULATED_LOGGER=model=302",
                        "HOME=" + temp.Path(), "XDG_RUNTIME_DIR=" + temp.Path() + "/run2"},
                       temp);
        // The first's save is left as it was.
        EXPECT_TRUE(fs::exists(shared / (name + ".saving")));
        EXPECT_TRUE(fs::exists(shared / (name + ".imd")));
        ::close(held[1]);
        const ProgramRun firstRun = EndOf(first, temp, "first");
        ender.ended = true;
        ::close(reached[0]);
        EXPECT_EQ(firstRun.status, 0) << firstRun.out << firstRun.err;
        EXPECT_NE(firstRun.out.find("saved " + (shared / (name + ".zoz")).string()), std::string::npos);
        EXPECT_EQ(RowsNaming(Rows(), name + ".zoz"), 1u);
        // The first's test holds the first's logger's data.
        EXPECT_EQ(Bytes(shared / (name + ".imd")), Bytes(folder / "scaricoDatiTmp.IMD"));
        if (ownFolders) {
            EXPECT_EQ(other.status, 0) << other.out << other.err;
            EXPECT_NE(other.out.find("saved " + (shared / (name + "_001.zoz")).string()), std::string::npos)
                << other.out;
            EXPECT_EQ(RowsNaming(Rows(second), name + "_001.zoz"), 1u);
            EXPECT_TRUE(fs::exists(shared / (name + "_001.zoz")));
            EXPECT_EQ(Bytes(shared / (name + "_001.imd")), Bytes(second / "scaricoDatiTmp.IMD"));
            EXPECT_NE(Bytes(shared / (name + "_001.imd")), Bytes(shared / (name + ".imd")));
        } else {
            EXPECT_EQ(other.status, 1) << other.out << other.err;
            EXPECT_NE(other.err.find("The program folder " + folder.string() + "/ is in use by another copy"),
                      std::string::npos)
                << other.err;
            EXPECT_FALSE(fs::exists(shared / (name + "_001.zoz")));
        }
        EXPECT_TRUE(Leftovers(shared).empty());
    }
}

// Saves into a folder given relative, with "//", with "..", with and without
// its final separator, each killed at each of its steps; after each kill the
// recovery (asked with the folder spelled another way): the test whole (run
// file, copy, one row naming the folder absolute and normal) or wholly
// absent, and no marker, run file being written or temporary left. (Kills at
// random moments are AKilledSaveLeavesTheWholeTestOrNothing's.)
TEST_F(CommandLineSaveRecovery, SavesKilledInFoldersSpelledAnyWay) {
    const fs::path work = fs::path(temp.Path()) / "work";
    fs::create_directories(work / "x");
    const fs::path dir = work / "k";
    const std::string normal = dir.string() + "/";
    // The downloaded memory image the killed saves save, left by a first download.
    ASSERT_EQ(Download("model=320", {"-download-to", normal, "first"}).status, 0);
    const std::vector<std::string> spellings = {"k",         "k/",   ".//k//",    "x/../k",
                                                "./x/../k/", normal, dir.string()};
    const auto save = [&](const std::string& spelled, const std::string& name, int stopAt) {
        return std::make_unique<testsupport::CChildTestRun>(
            "SaveKilled.SaveTheDownloadedTest",
            std::vector<std::string>{"FENNO_PROGRAM_FOLDER=" + folder.string(),
                                     "FENNO_SAVE_FOLDER=" + spelled, "FENNO_SAVE_NAME=" + name,
                                     "FENNO_SAVE_STOP_AT=" + std::to_string(stopAt),
                                     "FENNO_SAVE_CWD=" + work.string(), "HOME=" + temp.Path(),
                                     "XDG_RUNTIME_DIR=" + temp.Path() + "/run"});
    };
    CQirGestioneDBProveFenno db;
    std::string error;
    constexpr int kSteps = 4;
    const int rounds = static_cast<int>(spellings.size()) * kSteps;
    int whole = 0, absent = 0, stoppedMidway = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const std::string spelled = spellings[static_cast<std::size_t>(round / kSteps)];
        const std::string name = "k" + std::to_string(round);
        const int step = round % kSteps;
        {
            auto run = save(spelled, name, step);
            ASSERT_EQ(run->Next(), 's');
            char c = 0;
            while ((c = run->Next()) != 0 && c != '0' + step) {
            }
            ASSERT_EQ(c, '0' + step) << "the save reached its step";
            run->Kill();
        }
        if (fs::exists(dir / (name + kSaveMarkerExtension))) ++stoppedMidway;
        ASSERT_TRUE(db.OpenDb((folder / "DATABASE").string(), error)) << error;
        // Asked with another spelling than the save's.
        const std::string recoveredAs =
            spellings[static_cast<std::size_t>(round / kSteps + 1 + step) % spellings.size()];
        FinishInterruptedSaves((work / recoveredAs).string(), &db);
        db.Close();
        const std::vector<tagPROVA_DB> rows = Rows();
        const bool runThere = fs::exists(dir / (name + ".zoz")),
                   copyThere = fs::exists(dir / (name + ".imd"));
        const std::size_t rowCount = RowsNaming(rows, name + ".zoz");
        if (runThere || copyThere || rowCount > 0) {
            EXPECT_TRUE(runThere && copyThere && rowCount == 1) << "a test half there";
            EXPECT_EQ(RowNaming(rows, name + ".zoz").PATH_FILE, normal);
            ++whole;
        } else {
            ++absent;
        }
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
        EXPECT_EQ(runThere, step == 3);
    }
    EXPECT_EQ(stoppedMidway, rounds) << "every kill within the save";
    std::printf("%d whole, %d absent, %d stopped within the save\n", whole, absent, stoppedMidway);
}

void CommandLineSaveRecovery::KillThenSaveAgain(
    const fs::path& into, const std::string& name, int step,
    const std::function<std::size_t(const fs::path&, const std::string&)>& rowsIn) {
    ASSERT_TRUE(KillSaveAt(folder, into, name, step, temp));
    ASSERT_TRUE(fs::exists(into / (name + kSaveMarkerExtension)));
    ASSERT_TRUE(fs::exists(into / (name + ".imd")));
    const std::string copy = Bytes(into / (name + ".imd"));
    const ProgramRun again = Download("model=320", {"-download-to", into.string(), name});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(Leftovers(into).empty());
    const std::string expected = name + (step == 3 ? "_001" : "");
    EXPECT_NE(again.out.find("saved " + (into / (expected + ".zoz")).string()), std::string::npos)
        << again.out;
    EXPECT_EQ(rowsIn(into, expected + ".zoz"), 1u);
    EXPECT_TRUE(fs::exists(into / (expected + ".zoz")) && fs::exists(into / (expected + ".imd")));
    if (step == 3) {
        // The killed save's test whole: its copy as it was, one row.
        EXPECT_EQ(Bytes(into / (name + ".imd")), copy);
        EXPECT_TRUE(fs::exists(into / (name + ".zoz")));
        EXPECT_EQ(rowsIn(into, name + ".zoz"), 1u);
    } else {
        EXPECT_NE(Bytes(into / (name + ".imd")), "") << "the new save's copy";
    }
}

// Saves of test names a user can type (blanks, two blanks, a leading blank,
// quotes, "=", non-ASCII) killed at the image copy and at the run file (before
// their row) and after their row: the next save of the name into the folder
// removes what the killed save made, leaves no marker and keeps the name;
// after the row the killed save's test stays whole and the next one is
// numbered on.
TEST_F(CommandLineSaveRecovery, SavesOfEveryTestNameKilledAreFinished) {
    const fs::path dir = fs::path(temp.Path()) / "names";
    // The downloaded memory image the killed saves save, left by a first download.
    ASSERT_EQ(Download("model=320", {"-download-to", dir.string(), "first"}).status, 0);
    const std::vector<std::string> names = {
        "My Test", "two  blanks", " leading blank", "a \"quoted\" 'one'", "k=v #1 100%", "Größe café"};
    // The rows of runName in a folder.
    const auto rowsIn = [&](const fs::path& in, const std::string& runName) {
        std::size_t n = 0;
        for (const tagPROVA_DB& row : Rows())
            n += row.NOME_FILE == runName && row.PATH_FILE == in.string() + "/";
        return n;
    };
    for (const std::string& name : names) {
        // After the row for a few names: what the marker says is not asked then.
        for (const int step : {1, 2, 3}) {
            if (step == 3 && name != names[0] && name != names[3]) continue;
            SCOPED_TRACE(testing::Message() << "[" << name << "] killed at step " << step);
            // A folder for each step: the rows of one step's tests stay.
            const fs::path into = dir / ("step" + std::to_string(step));
            KillThenSaveAgain(into, name, step, rowsIn);
            if (HasFatalFailure()) return;
        }
    }
}

// Saves into a folder whose name holds a byte that is not UTF-8 ("caf\xe9",
// as a file system of another encoding names it) killed at the image copy, at
// the run file and after the row: the marker keeps the folder's bytes, so the
// next save of the name finds its folder, removes what the killed save made
// (or keeps its whole test), keeps its own name and leaves no marker. A
// marker of the previous kind (every name as text, the byte lost) cannot be
// matched here: it stays with the killed save's files, the next save is told
// why before the name question, and the name is numbered on.
TEST_F(CommandLineSaveRecovery, SavesKilledInAFolderNamedWithBytesThatAreNotUtf8AreFinished) {
    const fs::path dir = fs::path(temp.Path()) / "caf\xe9";
    // The downloaded memory image the killed saves save, left by a first download.
    ASSERT_EQ(Download("model=320", {"-download-to", dir.string(), "first"}).status, 0);
    ASSERT_TRUE(fs::exists(dir / "first.zoz"));
    // The rows of runName naming the folder in, byte for byte.
    const auto rowsIn = [&](const fs::path& in, const std::string& runName) {
        std::size_t n = 0;
        for (const tagPROVA_DB& row : Rows())
            n += row.NOME_FILE == runName && row.PATH_FILE == in.string() + "/";
        return n;
    };
    for (const std::string& name : {std::string("Heat"), std::string("Größe café")})
        for (const int step : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "[" << name << "] killed at step " << step);
            const fs::path into = dir / ("\xff" + std::to_string(step) + "\xc3");
            KillThenSaveAgain(into, name, step, rowsIn);
            if (HasFatalFailure()) return;
        }

    // The previous kind's marker of a save killed at its run file: the
    // folder as text, its byte become U+FFFD.
    const fs::path left = dir / "left";
    fs::create_directories(left);
    std::ofstream(left / "t.zoz") << "run";
    std::ofstream(left / "t.imd") << "copy";
    std::string lossy = left.string() + "/";
    lossy.replace(lossy.find('\xe9'), 1, "\xef\xbf\xbd");
    std::ofstream(left / "t.saving") << R"({"version":2,"run":"t.zoz","copy":"t.imd","folder":")" + lossy +
                                            R"(","database":")" + (folder / "DATABASE").string() + "\"}\n" +
                                            MadeLine("t.imd", left / "t.imd") +
                                            MadeLine("t.zoz", left / "t.zoz");
    const ProgramRun next = Download("model=320", {"-download-to", left.string(), "t"});
    ASSERT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_NE(next.out.find("saved " + (left / "t_001.zoz").string()), std::string::npos) << next.out;
    // Told, before the name question, with the folder it names.
    const std::size_t why = next.err.find("The record " + (left / "t.saving").string() +
                                          " of a stopped save names its files in " +
                                          lossy.substr(0, lossy.size() - 1) + ", or another test's");
    ASSERT_NE(why, std::string::npos) << next.err;
    EXPECT_LT(why, next.err.find("Test t already exists.")) << next.err;
    EXPECT_TRUE(fs::exists(left / "t.saving")) << "kept: nothing in it names this folder";
    EXPECT_EQ(Bytes(left / "t.zoz"), "run");
    EXPECT_EQ(Bytes(left / "t.imd"), "copy");
}

// A save killed at its image copy, whose copy the user removed and replaced
// with a file of their own that the file system gave the copy's inode (its
// size unknown to the marker, as the copy was recorded before its bytes):
// the recovery keeps the user's file byte for byte. Left as the save made
// it, the copy goes.
TEST_F(CommandLineSaveRecovery, ALeftoverReplacedByTheUsersOwnFileAtItsInodeIsKept) {
    const fs::path dir = fs::path(temp.Path()) / "replaced";
    // The downloaded memory image the killed saves save, left by a first download.
    ASSERT_EQ(Download("model=320", {"-download-to", dir.string(), "first"}).status, 0);
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "left as made");
        const std::string name = replaced ? "A" : "B";
        ASSERT_TRUE(KillSaveAt(folder, dir, name, 1, temp)) << "killed once its copy is made";
        const std::string copy = (dir / (name + ".imd")).string();
        platform::FileIdentity made;
        ASSERT_TRUE(platform::GetFileIdentity(copy, made));
        if (!made.bornNs) GTEST_SKIP() << "this file system keeps no birth times";
        if (replaced) {
            ASSERT_TRUE(testsupport::PutLaterFile(copy, "the user's own", made));
            platform::SimulateInodeReuse(copy, made);
        }
        CQirGestioneDBProveFenno db;
        std::string error;
        ASSERT_TRUE(db.OpenDb((folder / "DATABASE").string(), error)) << error;
        EXPECT_EQ(FinishInterruptedSaves(dir.string(), &db), 1);
        db.Close();
        platform::SimulateInodeReuse(std::string(), platform::FileIdentity{});
        EXPECT_FALSE(fs::exists(dir / (name + kSaveMarkerExtension)));
        if (replaced)
            EXPECT_EQ(Bytes(copy), "the user's own");
        else
            EXPECT_FALSE(fs::exists(copy));
        EXPECT_TRUE(Leftovers(dir).empty());
    }
}

// Two downloads into a folder on a small file system that is full: neither
// can be saved, and each download's data is kept under a lasting name of
// its own in the program folder's DATA (a second name of the downloaded file
// there needs no space), named in the message; the second leaves the
// first's as it was.
TEST_F(CommandLineDownload, DownloadsOntoAFullFileSystemKeepTheirDataApart) {
    const fs::path small = fs::path(temp.Path()) / "small";
    fs::create_directories(small);
    if (::mount("fenno-small", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "a 1 MB file system cannot be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small.string()};
    const fs::path target = small / "runs";
    fs::create_directories(target);
    // Filled up to its last page.
    {
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    std::vector<std::string> kept;
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const ProgramRun full = Download("model=320", {"-download-to", target.string(), "full"});
        EXPECT_EQ(full.status, 1) << full.out << full.err;
        EXPECT_NE(full.err.find("No space left on the device: the folder " + target.string() + "/ is full."),
                  std::string::npos)
            << full.err;
        const fs::path keptHere = folder / "DATA" / (n == 0 ? "full_kept.imd" : "full_kept_001.imd");
        EXPECT_NE(full.err.find("The downloaded data is kept in " + keptHere.string() + "."),
                  std::string::npos)
            << full.err;
        ASSERT_TRUE(fs::exists(keptHere));
        EXPECT_EQ(Bytes(keptHere), Bytes(folder / "scaricoDatiTmp.IMD"));
        kept.push_back(Bytes(keptHere));
        EXPECT_EQ(Leftovers(target), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(target / "full.zoz") || fs::exists(target / "full.imd"));
    }
    // The first's kept data lasted through the second download.
    EXPECT_EQ(Bytes(folder / "DATA" / "full_kept.imd"), kept[0]);
    EXPECT_FALSE(kept[0].empty());
    EXPECT_TRUE(Rows().empty());
}

// The tests database held by another program while the command line saves:
// the test is not recorded, and the downloaded data is kept beside where the
// run file was to be under a lasting name, named in the message; the next
// save takes the name given and leaves the kept data as it was.
TEST_F(CommandLineDownload, ARefusedRowKeepsTheDownloadedData) {
    const fs::path target = fs::path(temp.Path()) / "held";
    CDatabase holder;
    ASSERT_TRUE(holder.OpenFile((folder / "DATABASE" / "ZozTest_DB_fenno.mdb").string()));
    ASSERT_TRUE(holder.BeginTrans()); // the write lock, as another program takes it
    // Refused at once rather than after the busy time-out.
    const ProgramRun refused =
        Download("model=320", {"-download-to", target.string(), "h"}, {"FENNO_DB_BUSY_TIMEOUT_MS=0"});
    ASSERT_TRUE(holder.Rollback());
    holder.Close();
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    const fs::path keptHere = target / "h_kept.imd";
    EXPECT_NE(refused.err.find("The downloaded data is kept in " + keptHere.string() + "."),
              std::string::npos)
        << refused.err;
    ASSERT_TRUE(fs::exists(keptHere));
    const std::string keptBytes = Bytes(keptHere);
    EXPECT_EQ(keptBytes, Bytes(folder / "scaricoDatiTmp.IMD"));
    EXPECT_FALSE(fs::exists(target / "h.zoz") || fs::exists(target / "h.imd"));
    EXPECT_EQ(Leftovers(target), std::vector<std::string>{});

    const ProgramRun again = Download("model=320", {"-download-to", target.string(), "h"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("saved " + (target / "h.zoz").string()), std::string::npos) << again.out;
    EXPECT_EQ(Bytes(keptHere), keptBytes);
    EXPECT_EQ(RowsNaming(Rows(), "h.zoz"), 1u);
}

// ---------------------------------------------------------------------------
// A recovery removes only what its own save made, asks the tests database
// that save recorded into, and a lock means only a lock.

// A started program stopped at a save step (FENNO_SAVE_PAUSE_AT), killed
// once the step is reached.
struct PausedProgram {
    pid_t pid = -1;
    int reached = -1, held = -1;
    ~PausedProgram() {
        if (pid > 0) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
        if (reached >= 0) ::close(reached);
        if (held >= 0) ::close(held);
    }
    // Waits for the step; true when it was reached.
    ::testing::AssertionResult Reach(char step) {
        struct pollfd told = {reached, POLLIN, 0};
        if (auto waited =
                testsupport::WaitFor("the save to reach its step", [&] { return ::poll(&told, 1, 0) > 0; });
            !waited)
            return waited;
        char c = 0;
        if (::read(reached, &c, 1) != 1 || c != step)
            return ::testing::AssertionFailure() << "the save told '" << c << "', not its step " << step;
        return ::testing::AssertionSuccess();
    }
    void Kill() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Lets the save go on; its run.
    ProgramRun Release(const testsupport::TempDir& temp, const std::string& outputName) {
        ::close(held);
        held = -1;
        const ProgramRun run = EndOf(pid, temp, outputName);
        pid = -1;
        return run;
    }
};

// Starts the program saving into folder as name, stopped at step, with the
// program folder and the extra environment given.
void StartPaused(PausedProgram& paused, const std::string& program, const fs::path& programFolder,
                 const fs::path& folder, const std::string& name, int step, const testsupport::TempDir& temp,
                 const std::string& outputName, std::vector<std::string> extraEnv = {}) {
    int reached[2], held[2];
    ASSERT_EQ(::pipe2(reached, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
    for (const std::string& e :
         {"FENNO_PROGRAM_FOLDER=" + programFolder.string(), std::string("FENNO_SIMULATED_LOGGER=model=320"),
          "HOME=" + temp.Path(), "XDG_RUNTIME_DIR=" + temp.Path() + "/run",
          "FENNO_SAVE_PAUSE_AT=" + std::to_string(step)})
        extraEnv.push_back(e);
    paused.pid = StartProgram(program, {"-download-to", folder.string(), name}, extraEnv, temp, std::string(),
                              reached[1], held[0], outputName);
    ::close(reached[1]);
    ::close(held[0]);
    paused.reached = reached[0];
    paused.held = held[1];
    ASSERT_GT(paused.pid, 0);
}

// A second copy of the program for the same user, while the first holds its
// save: one line says so (the start-up's own), and it ends with status 1,
// downloading nothing; the first copy's save ends whole.
TEST_F(CommandLineSaveRecovery, ASecondCopySaysSoInOneLine) {
    const fs::path into = fs::path(temp.Path()) / "first";
    PausedProgram first;
    StartPaused(first, program, folder, into, "f", 1, temp, "first");
    ASSERT_TRUE(first.Reach('1'));
    for (const fs::path& programFolder : {folder, fs::path(temp.Path()) / "program2"}) {
        SCOPED_TRACE(programFolder);
        if (programFolder != folder) CopyProgramFolder(programFolder);
        const ProgramRun second =
            RunProgram(program, {"-download-to", temp.File("second"), "s"},
                       {"FENNO_PROGRAM_FOLDER=" + programFolder.string(), "FENNO_SIMULATED_LOGGER=model=320",
                        "HOME=" + temp.Path(), "XDG_RUNTIME_DIR=" + temp.Path() + "/run"},
                       temp);
        EXPECT_EQ(second.status, 1) << second.out << second.err;
        EXPECT_EQ(second.err, "download: Sorry, another QIR-application is running.\n");
        EXPECT_EQ(second.out, "");
        EXPECT_FALSE(fs::exists(temp.File("second")));
    }
    const ProgramRun ended = first.Release(temp, "first");
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
    EXPECT_TRUE(fs::exists(into / "f.zoz") && fs::exists(into / "f.imd"));
}

// A save with another program folder killed after its row: the next save
// into the folder, with this program folder, asks the other's tests
// database, finds the row and keeps the test whole, its row as it was.
TEST_F(CommandLineSaveRecovery, AKilledSaveOfAnotherProgramFolderIsKeptWhole) {
    const fs::path shared = fs::path(temp.Path()) / "shared";
    const fs::path other = fs::path(temp.Path()) / "program2";
    CopyProgramFolder(other);
    {
        PausedProgram first;
        StartPaused(first, program, other, shared, "b", 3, temp, "first");
        ASSERT_TRUE(first.Reach('3'));
        first.Kill();
    }
    ASSERT_TRUE(fs::exists(shared / "b.saving"));
    const std::string run = Bytes(shared / "b.zoz"), copy = Bytes(shared / "b.imd");
    ASSERT_FALSE(run.empty());
    ASSERT_EQ(RowsNaming(Rows(other), "b.zoz"), 1u);

    const ProgramRun next = Download("model=302", {"-download-to", shared.string(), "a"});
    ASSERT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_EQ(Bytes(shared / "b.zoz"), run);
    EXPECT_EQ(Bytes(shared / "b.imd"), copy);
    EXPECT_FALSE(fs::exists(shared / "b.saving"));
    EXPECT_EQ(RowNaming(Rows(other), "b.zoz").PATH_FILE, shared.string() + "/");
    EXPECT_EQ(RowsNaming(Rows(), "b.zoz"), 0u);
    EXPECT_EQ(RowsNaming(Rows(), "a.zoz"), 1u);
    EXPECT_TRUE(Leftovers(shared).empty());
}

// Markers planted beside files they did not make, all older than the
// marker: naming no file, other files, the file at another size, an older
// save's marker, a tests database that is not there, or the very files of a
// test whose row spells the folder otherwise (no final separator, relative
// to the program folder, with ".."). Every such file is kept. A marker
// naming the very files of a test without its row removes them (and only them).
TEST_F(CommandLineSaveRecovery, PlantedMarkersKeepEveryFileTheirSaveDidNotMake) {
    const fs::path dir = folder / "DATA" / "planted";
    fs::create_directories(dir / "x");
    const std::string d = dir.string() + "/";
    const std::string database = (folder / "DATABASE").string();
    CQirGestioneDBProveFenno db;
    std::string error;
    ASSERT_TRUE(db.OpenDb(database, error)) << error;
    const auto put = [](const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    put(dir / "other.zoz", "other");
    struct Case {
        const char* what;
        std::string rowFolder; // the row's PATH_FILE; none when empty
        bool markerKept, filesKept;
    };
    const std::vector<Case> cases = {
        {"no file named", "", false, true},
        {"other files", "", false, true},
        {"another size", "", false, true},
        {"an older save", "", false, true},
        {"no such database", "", true, true},
        {"row without its final separator", dir.string(), false, true},
        {"row relative to the program folder", "DATA/planted", false, true},
        {"row with ..", (dir / "x" / "..").string() + "/", false, true},
        {"the very files, no row", "", false, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string t = "t" + std::to_string(i);
        put(dir / (t + ".zoz"), "run " + t);
        put(dir / (t + ".imd"), "copy " + t);
        std::string marker = HeadLine(t, d, database);
        const std::string own =
            MadeLine(t + ".imd", dir / (t + ".imd")) + MadeLine(t + ".zoz.part", dir / (t + ".zoz"), true);
        switch (i) {
        case 1:
            marker += MadeLine(t + ".zoz", dir / "other.zoz") + MadeLine(t + ".imd", dir / "other.zoz");
            break;
        case 2:
            marker += MadeLine(t + ".zoz", dir / (t + ".zoz"), false, 999);
            break;
        case 3:
            marker = t + ".zoz\n" + t + ".imd\n" + d + "\n";
            break;
        case 4:
            marker = HeadLine(t, d, (folder / "gone").string()) + own;
            break;
        case 0:
            break;
        default:
            marker += own;
            break;
        }
        if (!c.rowFolder.empty()) {
            tagPROVA_DB row;
            row.NOME_PROVA = t;
            row.NOME_FILE = t + ".zoz";
            row.PATH_FILE = c.rowFolder;
            ASSERT_EQ(db.AddTest(row), 1);
        }
        put(dir / (t + ".saving"), marker);
        EXPECT_EQ(FinishInterruptedSaves(d, &db), c.markerKept ? 0 : 1);
        EXPECT_EQ(fs::exists(dir / (t + ".saving")), c.markerKept);
        EXPECT_EQ(fs::exists(dir / (t + ".zoz")), c.filesKept);
        EXPECT_EQ(fs::exists(dir / (t + ".imd")), c.filesKept);
        if (c.filesKept) EXPECT_EQ(Bytes(dir / (t + ".zoz")), "run " + t);
        if (c.markerKept) fs::remove(dir / (t + ".saving"));
    }
    EXPECT_EQ(Bytes(dir / "other.zoz"), "other");
    db.Close();
}

// A killed save's marker waits in DATA beside a tests database that is no
// tests database (a file of 0 bytes): the command tells that once, naming
// the file, whether the program's start or the save meets it first; the
// marker and the copy it names wait for a whole database, which finishes
// them and saves.
TEST_F(CommandLineSaveRecovery, AnEmptyTestsDatabaseBesideAKilledSavesMarkerIsToldOnce) {
    const fs::path data = folder / "DATA";
    fs::create_directories(data);
    const fs::path database = folder / "DATABASE" / "ZozTest_DB_fenno.mdb";
    const std::string whole = testsupport::TempDir::Read(database.string());
    std::ofstream(data / "k.imd", std::ios::binary) << "copy";
    std::ofstream(data / "k.saving", std::ios::binary)
        << HeadLine("k", data.string() + "/", (folder / "DATABASE").string()) +
               MadeLine("k.imd", data / "k.imd");
    std::ofstream(database, std::ios::binary | std::ios::trunc);

    const ProgramRun refused = Download("model=320", {"-download-to"});
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    const std::size_t named =
        refused.err.find("The tests database " + database.string() + " cannot be opened");
    ASSERT_NE(named, std::string::npos) << refused.err;
    const std::string cause =
        "The file holds none of the tests database's tables: it is not a tests database.";
    const std::size_t told = refused.err.find(cause);
    ASSERT_NE(told, std::string::npos) << refused.err;
    EXPECT_GT(told, named) << "the cause is told before the file it belongs to: " << refused.err;
    EXPECT_EQ(refused.err.find(cause, told + 1), std::string::npos) << "told twice: " << refused.err;
    const std::size_t file = refused.err.find(database.string());
    EXPECT_EQ(refused.err.find(database.string(), file + 1), std::string::npos) << refused.err;
    EXPECT_TRUE(fs::exists(data / "k.saving"));
    EXPECT_TRUE(fs::exists(data / "k.imd"));
    EXPECT_EQ(fs::file_size(database), 0u);
    EXPECT_TRUE(FilesWith(data, ".zoz").empty());

    std::ofstream(database, std::ios::binary | std::ios::trunc) << whole;
    const ProgramRun saved = Download("model=320", {"-download-to"});
    EXPECT_EQ(saved.status, 0) << saved.out << saved.err;
    EXPECT_FALSE(fs::exists(data / "k.saving"));
    EXPECT_EQ(FilesWith(data, ".zoz").size(), 1u);
}

// The marker swapped between the take-over's opening and its lock (a new
// save made its own in the name meanwhile): the recovery leaves the new
// save's marker and files alone. Once that save has gone without its row,
// its files go.
TEST_F(CommandLineSaveRecovery, AMarkerSwappedBeforeItsLockIsLeftToItsNewSave) {
    const fs::path dir = folder / "DATA" / "swapped";
    fs::create_directories(dir);
    const std::string d = dir.string() + "/";
    const std::string head = HeadLine("t", d, (folder / "DATABASE").string());
    std::ofstream(dir / "t.saving", std::ios::binary) << head; // a killed save's, that made nothing yet
    CQirGestioneDBProveFenno db;
    std::string error;
    ASSERT_TRUE(db.OpenDb((folder / "DATABASE").string(), error)) << error;
    platform::HeldFile newSave;
    platform::HeldFile::SetTakeHook([&](const std::string& marker) {
        fs::remove(marker);
        std::ofstream(dir / "t.imd", std::ios::binary) << "new copy";
        std::ofstream(dir / "t.zoz", std::ios::binary) << "new run";
        ASSERT_TRUE(newSave.Create(marker, head + MadeLine("t.imd", dir / "t.imd") +
                                               MadeLine("t.zoz", dir / "t.zoz")));
    });
    EXPECT_EQ(FinishInterruptedSaves(d, &db), 0);
    platform::HeldFile::SetTakeHook(nullptr);
    EXPECT_EQ(Bytes(dir / "t.zoz"), "new run");
    EXPECT_EQ(Bytes(dir / "t.imd"), "new copy");
    EXPECT_TRUE(fs::exists(dir / "t.saving"));
    newSave.Release();
    EXPECT_EQ(FinishInterruptedSaves(d, &db), 1);
    EXPECT_FALSE(fs::exists(dir / "t.zoz") || fs::exists(dir / "t.imd") || fs::exists(dir / "t.saving"));
    db.Close();
}

// Locks refused on descriptors not open for writing, as a network file
// system refuses them: the program starts and saves, and the marker of a
// save killed before its row is taken over (its files go). A hold refused
// for any other reason than another holder is told as what it is.
TEST_F(CommandLineSaveRecovery, LocksRefusedOnReadOnlyDescriptorsStillHoldAndTakeOver) {
    const fs::path dir = fs::path(temp.Path()) / "network";
    {
        PausedProgram killed;
        StartPaused(killed, program, folder, dir, "k", 2, temp, "killed");
        ASSERT_TRUE(killed.Reach('2'));
        killed.Kill();
    }
    ASSERT_TRUE(fs::exists(dir / "k.saving") && fs::exists(dir / "k.zoz") && fs::exists(dir / "k.imd"));
    const ProgramRun run =
        Download("model=320", {"-download-to", dir.string(), "n"}, {"FENNO_SIMULATED_NETWORK_LOCKS=1"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("in use"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("could not be locked"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("saved " + (dir / "n.zoz").string()), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir / "k.saving") || fs::exists(dir / "k.zoz") || fs::exists(dir / "k.imd"));
    EXPECT_EQ(RowsNaming(Rows(), "n.zoz"), 1u);
    EXPECT_TRUE(Leftovers(dir).empty());

    // The program folder's hold refused for another reason (a link in the
    // lock file's name): told as what it is, and the program saves.
    fs::remove(folder / platform::kFolderLockName);
    fs::create_symlink(fs::path(temp.Path()) / "nowhere", folder / platform::kFolderLockName);
    const ProgramRun told = Download("model=320", {"-download-to", dir.string(), "l"});
    EXPECT_EQ(told.status, 0) << told.out << told.err;
    EXPECT_NE(told.err.find("The program folder " + folder.string() +
                            "/ could not be locked against a second copy of the program (" +
                            std::strerror(ELOOP) + ")"),
              std::string::npos)
        << told.err;
    EXPECT_FALSE(fs::exists(fs::path(temp.Path()) / "nowhere"));
    EXPECT_EQ(RowsNaming(Rows(), "l.zoz"), 1u);
}

// A file made at the run file's name while the save runs (the save paused
// after its copy; in the writer, once its ".part" is there) is kept byte for
// byte: the save is refused naming it, and takes back only what it made.
TEST_F(CommandLineSaveRecovery, AFileMadeAtTheRunFilesNameDuringTheSaveIsKept) {
    const fs::path dir = fs::path(temp.Path()) / "raced";
    {
        PausedProgram paused;
        StartPaused(paused, program, folder, dir, "t", 1, temp, "paused");
        ASSERT_TRUE(paused.Reach('1'));
        std::ofstream(dir / "t.zoz", std::ios::binary) << "a stranger's run";
        const ProgramRun run = paused.Release(temp, "paused");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find((dir / "t.zoz").string() + " is in the way"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Bytes(dir / "t.zoz"), "a stranger's run");
    EXPECT_FALSE(fs::exists(dir / "t.imd"));
    EXPECT_TRUE(Leftovers(dir).empty());
    EXPECT_EQ(RowsNaming(Rows(), "t.zoz"), 0u);

    // In the writer, after its checks: the final name is taken only while free.
    const std::string image = (folder / "scaricoDatiTmp.IMD").string();
    ASSERT_TRUE(fs::exists(image)) << "left by the download above";
    InstallSampleRateLookup();
    InitRunBuildingGlobals();
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxGuard(boxes);
    CQirGestioneDBProveFenno db;
    std::string error;
    ASSERT_TRUE(db.OpenDb((folder / "DATABASE").string(), error)) << error;
    const RunTarget target{dir.string() + "/w.zoz", dir.string() + "/", "w", ".zoz"};
    const RunFileWriter write = [&](tagPROVA_DB&, bool& diskFull, const std::function<std::string()>&,
                                    const std::function<bool(const platform::FileIdentity&)>& made) {
        CQirGestioneIMDtoZOZ builder;
        builder.SetRunFileMadeObserver([&](const platform::FileIdentity& identity) {
            std::ofstream(dir / "w.zoz", std::ios::binary) << "made meanwhile";
            return made(identity);
        });
        const bool ok = builder.CreateZozFromImd(image, target.path, tagINFO_PROVA{}) == 1;
        diskFull = builder.FoundDiskFull();
        return ok;
    };
    std::string copy;
    EXPECT_EQ(SaveMarkedTest(image, target, SaveFamily::MemoryImage, &db, tagPROVA_DB{}, write, copy),
              SaveTestResult::BuildFailed);
    db.Close();
    EXPECT_EQ(Bytes(dir / "w.zoz"), "made meanwhile");
    EXPECT_FALSE(fs::exists(dir / "w.imd"));
    EXPECT_TRUE(Leftovers(dir).empty());
    bool named = false;
    for (const auto& box : boxes.Boxes())
        named = named || box.text.find((dir / "w.zoz").string() + " is in the way") != std::string::npos;
    EXPECT_TRUE(named) << "the message names the file in the way";
}

// A save into the program folder's other tests database (the one a caller's
// switch picks, beside the usual one) killed after its row: the recovery that
// the usual database's program runs asks the database the save recorded into,
// so the recorded test stays whole; one killed before its row still goes.
TEST_F(CommandLineSaveRecovery, AKilledSaveIntoTheOtherTestsDatabaseOfTheFolderIsAskedThere) {
    const fs::path dir = fs::path(temp.Path()) / "other";
    const ProgramRun seed =
        Download("model=302", {"-download-to", (fs::path(temp.Path()) / "seed").string()});
    ASSERT_EQ(seed.status, 0) << seed.out << seed.err;
    const std::string image = (folder / "scaricoDatiTmp.IMD").string();
    ASSERT_TRUE(fs::exists(image)) << "left by the download above";
    const fs::path databases = folder / "DATABASE";
    fs::copy_file(databases / "ZozTest_DB_fenno.mdb", databases / "ZozTest_DB_20000.mdb");
    fs::copy_file(databases / "ZozTest_DB_fenno.dsn", databases / "ZozTest_DB_20000.dsn");
    InstallSampleRateLookup();
    InitRunBuildingGlobals();
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxGuard(boxes);
    struct Killed {};
    struct Case {
        SaveStep killedAt;
        bool kept;
    };
    for (const Case c : {Case{SaveStep::RowRecorded, true}, Case{SaveStep::RunFileWritten, false}}) {
        const std::string title = c.kept ? "recorded" : "unrecorded";
        SCOPED_TRACE(title);
        CQirGestioneDBProveFenno other;
        other.SetDbName("ZozTest_DB_20000");
        std::string error;
        ASSERT_TRUE(other.OpenDb(databases.string(), error)) << error;
        const RunTarget target{dir.string() + "/" + title + ".zoz", dir.string() + "/", title, ".zoz"};
        fs::create_directories(dir);
        const RunFileWriter write = [&](tagPROVA_DB&, bool& diskFull, const std::function<std::string()>&,
                                        const std::function<bool(const platform::FileIdentity&)>& made) {
            CQirGestioneIMDtoZOZ builder;
            builder.SetRunFileMadeObserver(made);
            const bool ok = builder.CreateZozFromImd(image, target.path, tagINFO_PROVA{}) == 1;
            diskFull = builder.FoundDiskFull();
            return ok;
        };
        // The kill: the save stops at the step, its marker left as it was.
        SetSaveStepObserver([&](SaveStep step) {
            if (step == c.killedAt) throw Killed{};
        });
        std::string copy;
        EXPECT_THROW(
            SaveMarkedTest(image, target, SaveFamily::MemoryImage, &other, tagPROVA_DB{}, write, copy),
            Killed);
        SetSaveStepObserver(nullptr);
        other.Close();
        ASSERT_TRUE(fs::exists(dir / (title + ".saving")));
        const std::string run = Bytes(dir / (title + ".zoz"));
        ASSERT_FALSE(run.empty());

        // The recovery as the program's start runs it, with the usual database.
        CQirGestioneDBProveFenno usual;
        ASSERT_TRUE(usual.OpenDb(databases.string(), error)) << error;
        EXPECT_EQ(FinishInterruptedSaves(dir.string(), &usual), 1);
        usual.Close();
        EXPECT_FALSE(fs::exists(dir / (title + ".saving")));
        EXPECT_EQ(fs::exists(dir / (title + ".zoz")), c.kept);
        EXPECT_EQ(fs::exists(dir / (title + ".imd")), c.kept);
        if (c.kept) EXPECT_TRUE(Bytes(dir / (title + ".zoz")) == run) << "the run file as its save wrote it";
        EXPECT_TRUE(Leftovers(dir).empty());
    }
}

void CommandLineSaveRecovery::KillASaveForTheOtherUser(const fs::path& shared, const fs::path& other) {
    const mode_t mask = ::umask(022); // the usual mask: new files are their owner's alone to write
    {
        PausedProgram killed;
        StartPaused(killed, program, folder, shared, "t", 2, temp, "killed");
        ASSERT_TRUE(killed.Reach('2'));
        killed.Kill();
    }
    ::umask(mask);
    ASSERT_TRUE(fs::exists(shared / "t.saving") && fs::exists(shared / "t.zoz") &&
                fs::exists(shared / "t.imd"));
    // The killed save's tests database, which the other user's recovery asks.
    fs::permissions(folder / "DATABASE", fs::perms::all, fs::perm_options::replace);
    for (const auto& entry : fs::directory_iterator(folder / "DATABASE"))
        fs::permissions(entry.path(),
                        fs::perms::all &
                            ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
                        fs::perm_options::replace);
    CopyProgramFolder(other);
    fs::create_directories(temp.Path() + "/home2");
    fs::create_directories(temp.Path() + "/run2");
    fs::permissions(temp.Path() + "/run2", fs::perms::owner_all, fs::perm_options::replace);
    for (const std::string& own : {other.string(), temp.Path() + "/home2", temp.Path() + "/run2"})
        GiveToUser(own, kOther);
}

ProgramRun CommandLineSaveRecovery::OtherUsersSave(const fs::path& shared, const fs::path& other,
                                                   std::vector<std::string> env) {
    env.insert(env.end(), {"FENNO_PROGRAM_FOLDER=" + other.string(), "FENNO_SIMULATED_LOGGER=model=302",
                           "HOME=" + temp.Path() + "/home2", "XDG_RUNTIME_DIR=" + temp.Path() + "/run2"});
    return EndOf(StartProgramAs(kOther, program, {"-download-to", shared.string(), "t"}, env, temp, "other"),
                 temp, "other");
}

// A save of one user (root) killed before its row in a folder shared with
// another user ("nobody"), each with a program folder of their own, on a
// network file system (exclusive locks only on descriptors open for
// writing): the other user's next save of that name into the folder takes
// the killed save's marker over, asks the tests database it names, removes
// its files and keeps the name.
TEST_F(CommandLineSaveRecovery, AnotherUsersSaveFinishesAKilledSaveOnANetworkFileSystem) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's program needs root to be started here";
    const fs::path shared = fs::path(temp.Path()) / "shared", other = fs::path(temp.Path()) / "program2";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all, fs::perm_options::replace);
    KillASaveForTheOtherUser(shared, other);
    if (HasFatalFailure()) return;

    const ProgramRun run = OtherUsersSave(shared, other, {"FENNO_SIMULATED_NETWORK_LOCKS=1"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("saved " + (shared / "t.zoz").string()), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(shared / "t.saving"));
    EXPECT_EQ(Bytes(shared / "t.imd"), Bytes(other / "scaricoDatiTmp.IMD")) << "the other user's test";
    EXPECT_EQ(RowsNaming(Rows(other), "t.zoz"), 1u);
    EXPECT_EQ(RowsNaming(Rows(), "t.zoz"), 0u);
    EXPECT_TRUE(Leftovers(shared).empty());
}

// A save of one user (root) killed before its row in a shared folder with
// the sticky bit (mode 1777, as /tmp): the other user ("nobody") may not
// remove root's files there, so its save of that name is told why, before
// the name question, and takes the next name; the killed save's marker and
// files stay whole for root, whose next save of the name finishes it.
TEST_F(CommandLineSaveRecovery, AKilledSaveAnotherUserMayNotRemoveIsNamedWithWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's program needs root to be started here";
    const fs::path shared = fs::path(temp.Path()) / "sticky", other = fs::path(temp.Path()) / "program2";
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    KillASaveForTheOtherUser(shared, other);
    if (HasFatalFailure()) return;
    const std::string marker = Bytes(shared / "t.saving"), copy = Bytes(shared / "t.imd");

    const ProgramRun run = OtherUsersSave(shared, other, {});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("saved " + (shared / "t_001.zoz").string()), std::string::npos) << run.out;
    const std::size_t why = run.err.find("A stopped save of t left files in " + shared.string() +
                                         " that only their owner, root, may remove in that folder. They are "
                                         "kept, and this test takes another name.");
    const std::size_t question = run.err.find("Test t already exists.");
    ASSERT_NE(why, std::string::npos) << run.err;
    ASSERT_NE(question, std::string::npos) << run.err;
    EXPECT_LT(why, question) << "told before the name question";
    EXPECT_EQ(Bytes(shared / "t.saving"), marker) << "kept for whoever may finish it";
    EXPECT_EQ(Bytes(shared / "t.imd"), copy);
    EXPECT_TRUE(fs::exists(shared / "t.zoz"));
    EXPECT_EQ(RowsNaming(Rows(other), "t_001.zoz"), 1u);

    // Root may: its next save of the name finishes the killed one and keeps the name.
    const ProgramRun owner = Download("model=320", {"-download-to", shared.string(), "t"});
    ASSERT_EQ(owner.status, 0) << owner.out << owner.err;
    EXPECT_NE(owner.out.find("saved " + (shared / "t.zoz").string()), std::string::npos) << owner.out;
    EXPECT_EQ(owner.err.find("you may not remove"), std::string::npos) << owner.err;
    EXPECT_EQ(RowsNaming(Rows(), "t.zoz"), 1u);
    EXPECT_TRUE(Leftovers(shared).empty());
}

// Two users' copies of the program on one program folder that its owner
// (root) may write and the other user ("nobody") may not: whichever starts
// first holds it, and the second is told it is in use. The other user's
// copy cannot download into that folder, so as the first it is the
// program's own hold of the folder, taken by a process of that user.
TEST_F(CommandLineSaveRecovery, TwoUsersOnOneProgramFolderInEitherOrder) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's program needs root to be started here";
    GiveToUser(folder, 0);
    fs::permissions(folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    fs::remove(folder / platform::kFolderLockName);
    fs::create_directories(temp.Path() + "/run2");
    fs::permissions(temp.Path() + "/run2", fs::perms::owner_all, fs::perm_options::replace);
    GiveToUser(temp.Path() + "/run2", kOther);
    const std::string inUse = "The program folder " + folder.string() + "/ is in use by another copy";
    const auto otherUsersProgram = [&] {
        return EndOf(
            StartProgramAs(kOther, program, {"-download-to", temp.File("elsewhere"), "o"},
                           {"FENNO_PROGRAM_FOLDER=" + folder.string(), "FENNO_SIMULATED_LOGGER=model=320",
                            "HOME=" + temp.Path() + "/run2", "XDG_RUNTIME_DIR=" + temp.Path() + "/run2"},
                           temp, "other"),
            temp, "other");
    };
    // The owner first: a save paused in its copy, the other user's program told.
    {
        PausedProgram first;
        StartPaused(first, program, folder, fs::path(temp.Path()) / "shared", "f", 1, temp, "first");
        ASSERT_TRUE(first.Reach('1'));
        const ProgramRun second = otherUsersProgram();
        EXPECT_EQ(second.status, 1) << second.out << second.err;
        EXPECT_NE(second.err.find(inUse), std::string::npos) << second.err;
        first.Kill();
    }
    // The other user first, before any lock file is there: the owner's program told.
    fs::remove(folder / platform::kFolderLockName);
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        char hold = 'x';
        if (::setgid(kOther) == 0 && ::setuid(kOther) == 0)
            hold = platform::HoldFolderForProcess(folder.string()) == platform::FolderHold::Held ? 'h' : 'n';
        (void)::write(ready[1], &hold, 1);
        char end = 0;
        (void)::read(done[0], &end, 1); // held until the test lets go
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char hold = 0;
    EXPECT_EQ(::read(ready[0], &hold, 1), 1);
    EXPECT_EQ(hold, 'h') << "the other user holds the folder";
    EXPECT_FALSE(fs::exists(folder / platform::kFolderLockName)) << "a user who may not write it makes none";
    const ProgramRun owner = Download("model=320", {"-download-to", temp.File("elsewhere"), "r"});
    EXPECT_EQ(owner.status, 1) << owner.out << owner.err;
    EXPECT_NE(owner.err.find(inUse), std::string::npos) << owner.err;
    ::close(done[1]);
    ::close(ready[0]);
    EXPECT_EQ(testsupport::WaitForChildExit(holder, "the other user's process to end"), 0);
}

} // namespace
