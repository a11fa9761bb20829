/*
 * Exercises the application classes and path helpers against a program folder and runtime folder
 * private to each test, with message boxes recorded instead of shown. The switch test drives whole
 * InitInstance runs from command lines and compares every switch field with its expected value,
 * while the split test calls SplitCommandLine directly. The instance tests start a first copy with
 * a listener and check that a second copy of the same user and domain is refused and reaches it. A
 * copy under another USERDOMAIN starts beside the first. The remaining tests pin down numbered
 * file names, separator handling, folder normalisation and file checks.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "download/foundations/PathHelpers.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XQirWinApp_Zkt.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/RegisteredMessages.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

using scarvon::XQirWinApp_Zkt;
using scarvon::XWinApp_Zkt;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Each test runs with a program folder and a runtime folder of its own.
class AppFrameworkTest : public ::testing::Test {
protected:
    // Both folders are removed with the fixture, and the ScopedEnv members point
    // FENNO_PROGRAM_FOLDER and XDG_RUNTIME_DIR at them, so the program folder and the instance
    // lock of one test never meet another's.
    TempDir m_program;
    TempDir m_runtime;
    ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.Path().c_str()};
    ScopedEnv m_xdg{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    // Every message box the code raises goes to m_boxes instead of the screen, so a test can count
    // the boxes and read their text and type.
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_handler{m_boxes};
};

// The defaults equal the members' initial values in XQirWinApp_Zkt. Because aggregate
// initialisation is positional, a case lists fields only up to the last one its command line
// changes.
struct SwitchCase {
    const char* commandLine;
    int normalMode = 1;
    int controlMode = 0;
    const char* callerVersion = "";
    int doNotErase = 0;
    int newDriver = 1;
    int displayMode = 0;
    int fromKx = 0;
    int language = -1;
    int installationId = -1;
    int download = 0;
};

TEST_F(AppFrameworkTest, SwitchesOfTheCommandLine) {
    // Matching ignores case ("-Ver", "-lingua3"). A prefix switch takes the rest of its token, so
    // "-VERBOSE" gives the version "BOSE". Of two QIR switches the later wins. Control or recovery
    // mode also sets do-not-erase. An unreadable or overflowing number, as in "-LINGUAx" or
    // "-LINGUA99999999999", leaves the default -1.
    const SwitchCase cases[] = {
        {""},
        {"[#][#]control[#]", 1, 1, "", 1},
        {"RECOVERIMD", 0, 0, "", 1},
        {"RecoverDat[#]DO_NOT_ERASE", 0, 0, "", 1},
        {"DO_NOT_ERASE", 1, 0, "", 1},
        // The analysis program's string: version, separator, language.
        {"-verFennoTrelvo 2.1[#]-LINGUA 3", 1, 0, "FennoTrelvo 2.1", 0, 1, 0, 0, 3},
        {"-Ver[#]-lingua3", 1, 0, "", 0, 1, 0, 0, 3},
        {"-VERBOSE", 1, 0, "BOSE"},
        {"-LINGUAx", 1, 0, ""},
        {"-LINGUA -2[#]-IDINST 17", 1, 0, "", 0, 1, 0, 0, -2, 17},
        {"-LINGUA99999999999", 1, 0, ""},
        {"DISNEWDRIVER[#]FROMKX[#]DOWNLOAD", 1, 0, "", 0, 0, 0, 1, -1, -1, 1},
        {"QIR1024[#]QIR800", 1, 0, "", 0, 1, 800},
        {"QIR800[#]QIR1024", 1, 0, "", 0, 1, 1024},
        // A blank in front of a switch matches nothing; so does a lone separator's neighbour.
        {" CONTROL[#]CONTROL ", 1, 0, ""},
        // Blanks do not separate switches.
        {"CONTROL DO_NOT_ERASE", 1, 0, ""},
        // Scanning stops at the first empty token: there is none between stored tokens.
        {"-LINGUA1[#][#]-LINGUA2", 1, 0, "", 0, 1, 0, 0, 2},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.commandLine);
        XQirWinApp_Zkt app;
        app.m_bSingleInstance = 0;
        app.SetCommandLine(c.commandLine);
        // InitInstance runs the whole path, splitting at the object's "[#]" separator and then
        // scanning the switches, so each case tests both steps together.
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.m_bNormalMode, c.normalMode);
        EXPECT_EQ(app.m_bControlMode, c.controlMode);
        EXPECT_EQ(app.m_strCallerVersion, c.callerVersion);
        EXPECT_EQ(app.m_bDoNotErase, c.doNotErase);
        EXPECT_EQ(app.m_bNewDriver, c.newDriver);
        EXPECT_EQ(app.m_nDisplayMode, c.displayMode);
        EXPECT_EQ(app.m_bFromKx, c.fromKx);
        EXPECT_EQ(app.m_nLanguage, c.language);
        EXPECT_EQ(app.m_nInstallationId, c.installationId);
        EXPECT_EQ(app.m_bDownload, c.download);
    }
    // No case, malformed numbers included, may raise a message box.
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST(CommandLineSplit, TokensBetweenSeparators) {
    struct Case {
        std::string source;
        std::string separator;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", "[#]", {}},
        {"[#][#]", "[#]", {}},
        {"a[#]b", "[#]", {"a", "b"}},
        {"[#]a[#][#] b [#]", "[#]", {"a", " b "}},
        {"a b  c", "", {"a", "b", "c"}},
        {"x[#", "[#]", {"x[#"}},
        {"é[#]ü", "[#]", {"é", "ü"}},
    };
    // An empty separator falls back to a blank, a partial separator such as "[#" stays inside its
    // token, and the bytes of multibyte letters are never split apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string tokens[XWinApp_Zkt::kTokenCount];
        // A stale value in slot 5 shows that every slot is emptied first, not only the slots
        // written.
        tokens[5] = "old";
        int n = XWinApp_Zkt::SplitCommandLine(c.source, tokens, XWinApp_Zkt::kTokenCount, c.separator);
        ASSERT_EQ(n, static_cast<int>(c.tokens.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(tokens[i], c.tokens[static_cast<std::size_t>(i)]);
        EXPECT_EQ(tokens[5], n > 5 ? c.tokens[5] : "");
    }
}

TEST_F(AppFrameworkTest, ThreeHundredTokensKeepTheFirst256AndTheFolders) {
    std::string line;
    for (int i = 0; i < 300; ++i)
        line += "t" + std::to_string(i) + "[#]";
    // CONTROL is the 301st piece, so only t0..t255 are stored and the switch is never seen.
    line += "CONTROL";
    XQirWinApp_Zkt app;
    app.m_bSingleInstance = 0;
    app.SetCommandLine(line);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.GetToken(0), "t0");
    EXPECT_EQ(app.GetToken(255), "t255");
    // Indexes outside 0..255 give the shared empty text rather than touching the array.
    EXPECT_EQ(app.GetToken(256), "");
    EXPECT_EQ(app.GetToken(-1), "");
    EXPECT_EQ(app.m_bControlMode, 0) << "the switch lies beyond the 256 tokens";
    EXPECT_EQ(app.m_strTokenSeparator, "[#]");
    // The folder comes from FENNO_PROGRAM_FOLDER, which the fixture set, with one "/" appended.
    EXPECT_EQ(app.GetAppFolder(), m_program.Path() + "/");
    EXPECT_EQ(app.GetAppDir(), m_program.Path());
}

TEST_F(AppFrameworkTest, SecondCopyOfTheSameUserIsSentToTheFirst) {
    std::atomic<int> raised{0};
    XQirWinApp_Zkt first;
    ASSERT_TRUE(first.InitInstance());
    ASSERT_TRUE(first.StartInstanceListener([&] { ++raised; }));

    XQirWinApp_Zkt second;
    second.SetCommandLine("CONTROL");
    // The first copy still holds the lock, so the second is refused. It shows a system-modal
    // notice and reaches the first copy, whose callback runs once. InitInstance returns FALSE
    // before the switches are read.
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.m_bControlMode, 0) << "the switches are not read";
    auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Sorry, another QIR-application is running.");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONINFORMATION | MB_SYSTEMMODAL));
    // The callback runs on the listener's thread, and the count is read only after the listener
    // stops.
    first.StopInstanceListener();
    EXPECT_EQ(raised.load(), 1);

    // Without an answering window the second copy still ends.
    XQirWinApp_Zkt third;
    // The first copy is still alive and holding the lock, so this copy is refused too. With no
    // listener running, nothing answers and BringRunningInstanceToFront reports false.
    EXPECT_FALSE(third.InitInstance());
    EXPECT_FALSE(XQirWinApp_Zkt::BringRunningInstanceToFront());
}

// The one-copy rule and the channel have one scope, the user and the domain:
// a copy of another domain starts beside the first and is reached apart.
TEST_F(AppFrameworkTest, ACopyOfAnotherDomainStartsApartAndIsReachedApart) {
    std::atomic<int> raisedTeam{0}, raisedOther{0};
    ScopedEnv team("USERDOMAIN", "TEAM");
    XQirWinApp_Zkt first;
    ASSERT_TRUE(first.InitInstance());
    ASSERT_TRUE(first.StartInstanceListener([&] { ++raisedTeam; }));
    {
        ScopedEnv other("USERDOMAIN", "OTHER");
        // While USERDOMAIN is OTHER, the search looks only for a copy of that domain, and the TEAM
        // copy does not count.
        EXPECT_FALSE(XQirWinApp_Zkt::BringRunningInstanceToFront()) << "no copy of this domain runs";
        XQirWinApp_Zkt second;
        ASSERT_TRUE(second.InitInstance());
        ASSERT_TRUE(second.StartInstanceListener([&] { ++raisedOther; }));
        // A send that some copy answers returns non-zero. Here it can reach only the OTHER copy,
        // whose callback then runs on its listener thread, hence the wait.
        EXPECT_NE(platform::SendInstanceMessage(scarvon::kMsgOtherInstanceName, 60000, {},
                                                trelvo::DownloadInstanceScope()),
                  0u);
        ASSERT_TRUE(testsupport::WaitFor("the other domain's copy raised", [&] { return raisedOther == 1; }));
        second.StopInstanceListener();
    }
    // Leaving the scope restores USERDOMAIN to TEAM, so the same message now reaches the first
    // copy.
    EXPECT_NE(platform::SendInstanceMessage(scarvon::kMsgOtherInstanceName, 60000, {},
                                            trelvo::DownloadInstanceScope()),
              0u);
    ASSERT_TRUE(testsupport::WaitFor("the first copy raised", [&] { return raisedTeam == 1; }));
    first.StopInstanceListener();
    // The second message did not reach the stopped OTHER copy.
    EXPECT_EQ(raisedOther.load(), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
}

TEST_F(AppFrameworkTest, InstanceNamePerDomainUser) {
    const std::string base = "ScarvonApp060307-{1EE143D4-4CBD-4346-A7D7-930DB59EA51B}";
    {
        ScopedEnv domain("USERDOMAIN", nullptr);
        // With USERDOMAIN unset, scope 3 keeps the literal %USERDOMAIN% in the name, followed by a
        // further non-empty part.
        std::string name = XQirWinApp_Zkt::MakeInstanceName(base, 3);
        EXPECT_EQ(name.rfind(base + "-%USERDOMAIN%-", 0), 0u) << name;
        EXPECT_GT(name.size(), (base + "-%USERDOMAIN%-").size());
    }
    {
        ScopedEnv domain("USERDOMAIN", "TEAM");
        EXPECT_EQ(XQirWinApp_Zkt::MakeInstanceName(base, 3).rfind(base + "-TEAM-", 0), 0u);
    }
    // Scope 7 adds no suffix at all.
    EXPECT_EQ(XQirWinApp_Zkt::MakeInstanceName(base, 7), base);
    ScopedEnv desktop("XDG_SESSION_DESKTOP", nullptr);
    ScopedEnv current("XDG_CURRENT_DESKTOP", nullptr);
    // With both desktop variables unset, scope 1 appends "-Win9x".
    EXPECT_EQ(XQirWinApp_Zkt::MakeInstanceName(base, 1), base + "-Win9x");
}

TEST(ScarvonGlobals, MessagesAreRegisteredOnceAndLabelsStartEmpty) {
    scarvon::InitScarvonGlobals();
    const UINT ids[] = {scarvon::g_uMsgOtherInstance, scarvon::g_uMsgScaricoResult,
                        scarvon::g_uMsgScaricoUpdate};
    for (UINT id : ids)
        EXPECT_GE(id, 0xC000u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(platform::RegisteredMessageName(ids[0]), scarvon::kMsgOtherInstanceName);
    scarvon::g_astrNameItemLabels[3] = "left over";
    // A second initialisation keeps the message numbers it has and empties every label, including
    // the one just set.
    scarvon::InitScarvonGlobals();
    EXPECT_EQ(scarvon::g_uMsgOtherInstance, ids[0]);
    for (const std::string& label : scarvon::g_astrNameItemLabels)
        EXPECT_TRUE(label.empty());
}

// A trailing number after the separator is incremented only when it has exactly the given count of
// digits ("_999" becomes "_1000", but "_1000" gets "_001" appended). Text that is not such a
// number, such as "x1" or "-12", gets a fresh number appended.
TEST(PathHelpers, NumberedFileNames) {
    struct Case {
        const char* path;
        const char* separator;
        int digits;
        const char* expected;
    } cases[] = {
        {"/D/test.zoz", "_", 3, "/D/test_001.zoz"},
        {"/D/test_001.zoz", "_", 3, "/D/test_002.zoz"},
        {"/D/test_999.zoz", "_", 3, "/D/test_1000.zoz"},
        {"/D/lap_x1.zoz", "_", 3, "/D/lap_x1_001.zoz"},
        {"/D/test_1000.zoz", "_", 3, "/D/test_1000_001.zoz"},
        {"/D/run_-12.zoz", "_", 3, "/D/run_-12_001.zoz"},
        {"/D/ab.zoz", "_", 3, "/D/ab_001.zoz"},
        {"/D/test007", "", 3, "/D/test008"},
        {"/D/a_9", "_", 1, "/D/a_10"},
        {"C:\\D\\test_041.zoz", "_", 3, "C:/D/test_042.zoz"}, // read with either separator, written with "/"
        {"/D/t.zoz", "_", 12, "/D/t_000000000001.zoz"},       // as many digits as asked for
        {"/D/t_000000000041.zoz", "_", 12, "/D/t_000000000042.zoz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(scarvon::MakeNumberedFileName(c.path, c.separator, c.digits), c.expected);
    }
}

TEST(PathHelpers, SeparatorsAndParts) {
    EXPECT_EQ(scarvon::RemoveTrailingBackslash("/p/DATA/"), "/p/DATA");
    // Only one final separator is removed, whether it is "/" or "\".
    EXPECT_EQ(scarvon::RemoveTrailingBackslash("/p/DATA//"), "/p/DATA/");
    EXPECT_EQ(scarvon::RemoveTrailingBackslash("C:\\"), "C:");
    EXPECT_EQ(scarvon::RemoveTrailingBackslash("/p"), "/p");
    EXPECT_EQ(scarvon::AddTrailingBackslash("/p"), "/p/");
    EXPECT_EQ(scarvon::AddTrailingBackslash("C:\\Prog\\"), "C:\\Prog\\");
    EXPECT_TRUE(scarvon::EndsWithBackslash("x\\"));
    EXPECT_FALSE(scarvon::EndsWithBackslash(""));
    EXPECT_EQ(scarvon::GetPathFolder("/p/DATA/run.zoz"), "/p/DATA/");
    std::string drive, folder, name, ext;
    // A 400-character name is cut to kPathPartMax, while the extension is kept whole.
    scarvon::SplitPath("/p/" + std::string(400, 'n') + ".zoz", drive, folder, name, ext);
    EXPECT_EQ(name.size(), scarvon::kPathPartMax);
    EXPECT_EQ(ext, ".zoz");
}

// The one form of a folder: absolute, normal, one final "/"; a ".." goes to
// the parent the system goes to: through a link to a folder, that folder's
// parent. Links without a ".." after them keep their names, and a part that
// does not exist yet is normalised by its text.
TEST(PathHelpers, NormalFolderResolvesDotDotAsTheSystemDoes) {
    namespace fs = std::filesystem;
    TempDir dir;
    // The temporary folder may itself pass through a link, so results that resolve a ".." are
    // compared with the canonical path real. Results that keep link names use base.
    const std::string base = dir.Path(), real = fs::canonical(dir.Path()).string();
    fs::create_directories(base + "/elsewhere/deep/sub");
    fs::create_directories(base + "/plain");
    fs::create_directory_symlink(base + "/elsewhere/deep", base + "/link");
    const struct {
        std::string given, expected;
    } cases[] = {
        {base + "/link/../DATA", real + "/elsewhere/DATA/"},
        {base + "\\link\\..\\DATA\\", real + "/elsewhere/DATA/"},
        {base + "/link/sub/../..", real + "/elsewhere/"},
        {base + "/link/./sub/..//x/", real + "/elsewhere/deep/x/"},
        {base + "/plain/../DATA", real + "/DATA/"},
        {base + "/missing/../DATA", real + "/DATA/"},
        {base + "/link/missing/../../DATA", real + "/elsewhere/DATA/"},
        {base + "/link/sub", base + "/link/sub/"},
        {base + "/link//./sub/", base + "/link/sub/"},
        {base + "/new/./folder//", base + "/new/folder/"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(scarvon::NormalFolder(c.given), c.expected);
    }
    // Relative to the working folder.
    const fs::path here = fs::current_path();
    // The working folder is process-wide, so it is put back afterwards. EXPECT rather than ASSERT
    // keeps that restore reachable.
    fs::current_path(base);
    EXPECT_EQ(scarvon::NormalFolder("link/../out"), real + "/elsewhere/out/");
    EXPECT_EQ(scarvon::NormalFolder("./plain"), base + "/plain/");
    fs::current_path(here);
}

TEST(PathHelpers, FileAndFolderTests) {
    TempDir dir;
    const std::string file = dir.Write("run.zoz", "x");
    ASSERT_TRUE(platform::CreateFolder(dir.File("DATA")));
    EXPECT_TRUE(scarvon::FileExists(file));
    // FileExists is false for a folder, while FolderExists is true for any path whose status can
    // be read.
    EXPECT_FALSE(scarvon::FileExists(dir.File("DATA")));
    EXPECT_FALSE(scarvon::FileExists(dir.File("none")));
    // The folder itself is tested, with or without its final separator.
    EXPECT_TRUE(scarvon::FolderExists(dir.File("DATA")));
    EXPECT_TRUE(scarvon::FolderExists(dir.File("DATA") + "/"));
    EXPECT_TRUE(scarvon::FolderExists(dir.File("DATA") + "\\"));
    EXPECT_FALSE(scarvon::FolderExists(dir.File("NEW"))) << "its parent exists, the folder does not";
    EXPECT_TRUE(scarvon::FolderExists(file)) << "a path whose status can be read";
    EXPECT_FALSE(scarvon::FolderExists(""));
    // A file standing where a folder should be is no folder to write into.
    EXPECT_FALSE(scarvon::CreateTargetFolder(file));
    EXPECT_TRUE(scarvon::CreateTargetFolder(dir.File("NEW")));
    EXPECT_TRUE(platform::PathIsFolder(dir.File("NEW")));

    ASSERT_TRUE(platform::SetReadOnly(file, true));
    EXPECT_TRUE(scarvon::ClearFileAttributes(file));
    EXPECT_FALSE(platform::IsReadOnly(file));
    // ClearFileAttributes fails for a missing path and for a folder, and succeeds only on the
    // existing file.
    EXPECT_FALSE(scarvon::ClearFileAttributes(dir.File("none")));
    EXPECT_FALSE(scarvon::ClearFileAttributes(dir.File("DATA")));
}

} // namespace
