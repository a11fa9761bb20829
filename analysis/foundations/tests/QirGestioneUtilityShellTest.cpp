/*
 * Drives the shell-facing helpers of CQirGestioneUtility against a recording shell and scripted
 * message boxes, so no program is started and no box is shown. The fixture points
 * FENNO_PROGRAM_FOLDER at a temporary folder and installs the recorder and the box handler through
 * scoped guards. Each test queues shell answers in the order the helper will ask for them, calls
 * the helper, and then checks its integer return code together with the recorded calls or boxes.
 * Each test therefore pins down which code each shell answer maps to.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "analysis/foundations/QirGestioneUtility.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/db/DBException.h"
#include "tests/support/TempDir.h"

using trelvo::CQirGestioneUtility;

namespace {

// Members are built in declaration order and destroyed in reverse, and the fields rely on that
// order.
class QirGestioneUtilityShellTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Declared after dir so that the folder already exists when its path becomes the program
    // folder override.
    testsupport::ScopedEnv env{"FENNO_PROGRAM_FOLDER", dir.Path().c_str()};
    platform::RecordingShell shell;
    // The guard refers to shell, so it must follow it; being destroyed first, it stops using the
    // recorder before the recorder goes away.
    platform::ScopedShell shellGuard{shell};
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxGuard{boxes};
};

} // namespace

TEST_F(QirGestioneUtilityShellTest, OpeningFilesAndFolders) {
    const std::string file = dir.Write("run.zoz", "RD");
    // A missing file or folder gives 1 straight away, and the check below shows that the shell is
    // never asked.
    EXPECT_EQ(CQirGestioneUtility::ShellOpenFile(dir.File("missing.zoz")), 1);
    EXPECT_EQ(CQirGestioneUtility::OpenFolder(dir.File("nowhere")), 1);
    EXPECT_TRUE(shell.Calls().empty()); // nothing is tried for what does not exist

    // Answers are used one per shell call, in queue order: kShellOk maps to 0 and SE_ERR_NOASSOC
    // maps to 2.
    shell.QueueAnswer(platform::kShellOk);
    EXPECT_EQ(CQirGestioneUtility::ShellOpenFile(file), 0);
    shell.QueueAnswer(SE_ERR_NOASSOC);
    EXPECT_EQ(CQirGestioneUtility::ShellOpenFile(file), 2);
    // As with ShellExecute, where only values above 32 mean success, 32 counts as a failure (2)
    // and 33 as a success (0).
    shell.QueueAnswer(32);
    EXPECT_EQ(CQirGestioneUtility::OpenFolder(dir.Path()), 2);
    shell.QueueAnswer(33);
    // A trailing separator still counts as an existing folder.
    EXPECT_EQ(CQirGestioneUtility::OpenFolder(dir.Path() + "/"), 0);

    // Only the four calls with existing targets are recorded; the two missing ones at the top add
    // nothing.
    const auto calls = shell.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].function, "ShellExecute");
    // The verb, the file, no parameters and no working folder.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"open", file, "", ""}));
    EXPECT_EQ(calls[0].showCmd, SW_SHOWNORMAL);
    // The third call is the first OpenFolder, and it passes the folder path exactly as given.
    EXPECT_EQ(calls[2].args[1], dir.Path());
}

// The helper writes tmpmy.htm in the program folder and asks FindExecutable which program opens
// it. It trims blanks from that answer, then runs the program with the address as its parameter.
TEST_F(QirGestioneUtilityShellTest, OpeningInTheDefaultBrowser) {
    // Found, with blanks around the program's path, and started.
    shell.QueueAnswer(platform::kShellOk, "  /usr/bin/browser \t");
    shell.QueueAnswer(platform::kShellOk);
    EXPECT_EQ(CQirGestioneUtility::OpenInDefaultBrowser("https://example.com/a?b=c"), 0);
    EXPECT_TRUE(platform::PathIsFile(dir.File("tmpmy.htm")));
    auto calls = shell.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "FindExecutable");
    EXPECT_EQ(calls[0].args[0], dir.File("tmpmy.htm"));
    EXPECT_EQ(calls[1].args,
              (std::vector<std::string>{"open", "/usr/bin/browser", "https://example.com/a?b=c", ""}));

    // A result of 1 means no browser was found and 2 means the browser would not start; 0 (tested
    // above) is success.
    const struct {
        int findCode;
        const char* exe;
        int startCode;
        int result;
    } cases[] = {
        {SE_ERR_NOASSOC, "", 0, 1},                    // no browser
        {platform::kShellOk, "   ", 0, 1},             // an empty answer is no browser
        {platform::kShellOk, "/bin/b", SE_ERR_FNF, 2}, // did not start
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case stops the unused start answer of a no-browser case from
        // reaching the next case.
        platform::RecordingShell fresh;
        platform::ScopedShell guard(fresh);
        fresh.QueueAnswer(c.findCode, c.exe);
        fresh.QueueAnswer(c.startCode);
        EXPECT_EQ(CQirGestioneUtility::OpenInDefaultBrowser("page.htm"), c.result) << c.exe;
        // When no browser is found the start is never tried, so only the FindExecutable call is
        // recorded.
        EXPECT_EQ(fresh.Calls().size(), c.result == 1 ? 1u : 2u);
    }
}

// OpenContactUsPage returns 0 after showing a box on either failure and 1 on success. The page is
// CONTACT_US/contact_us.htm under the program folder.
TEST_F(QirGestioneUtilityShellTest, ContactPageTellsTheUserWhatFailed) {
    const std::string page = dir.File("CONTACT_US/contact_us.htm");
    shell.QueueAnswer(SE_ERR_NOASSOC);
    EXPECT_EQ(CQirGestioneUtility::OpenContactUsPage(), 0);
    shell.QueueAnswer(platform::kShellOk, "/bin/b");
    shell.QueueAnswer(SE_ERR_FNF);
    EXPECT_EQ(CQirGestioneUtility::OpenContactUsPage(), 0);
    shell.QueueAnswer(platform::kShellOk, "/bin/b");
    shell.QueueAnswer(platform::kShellOk);
    EXPECT_EQ(CQirGestioneUtility::OpenContactUsPage(), 1);

    // Only the two failures show a box; the successful third call adds none.
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text,
              "Microsoft Windows is unable to locate your default internet browser.\nPlease open file '" +
                  page + "'");
    EXPECT_EQ(shown[1].text, "Your default internet browser is unable to open file '" + page +
                                 "'\nPlease try to locate and open the file.");
}

// The HELP files mix a lower version, a valid higher version, another language, a non-numeric
// version, a wrong extension and a negative number. Only 2 and 10 qualify, and 10 wins because
// versions compare as numbers, not as text where "2" would sort after "10".
TEST_F(QirGestioneUtilityShellTest, ManualsOpenTheHighestVersion) {
    ASSERT_TRUE(platform::CreateFolder(dir.File("HELP")));
    ASSERT_TRUE(platform::CreateFolder(dir.File("QIR_PRODUCTS")));
    const std::string prefix = CQirGestioneUtility::GetManualPrefix(1);
    ASSERT_FALSE(prefix.empty());
    for (const std::string& name : {prefix + "2_eng.pdf", prefix + "10_eng.pdf", prefix + "11_ita.pdf",
                                    prefix + "x_eng.pdf", prefix + "12_eng.pdf.bak", prefix + "-13_eng.pdf"})
        dir.Write("HELP/" + name, "%PDF");
    const std::string p10 = dir.File("HELP/" + prefix + "10_eng.pdf");

    std::string found;
    // FindManual returns the highest version and stores the full path of that file in found.
    EXPECT_EQ(CQirGestioneUtility::FindManual(1, "eng", found), 10);
    EXPECT_EQ(found, p10);

    // OpenManual asks FindExecutable for the viewer of the manual itself, then runs that viewer
    // with the manual's path as its parameter.
    shell.QueueAnswer(platform::kShellOk, "/usr/bin/pdfviewer");
    shell.QueueAnswer(platform::kShellOk);
    EXPECT_EQ(CQirGestioneUtility::OpenManual(nullptr, 1, "eng"), 0);
    auto calls = shell.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "FindExecutable");
    EXPECT_EQ(calls[0].args[0], p10);
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"open", "/usr/bin/pdfviewer", p10, ""}));

    // No viewer gives 1 and a viewer that fails to start gives 2, as with the browser above.
    shell.QueueAnswer(SE_ERR_NOASSOC);
    EXPECT_EQ(CQirGestioneUtility::OpenManual(nullptr, 1, "eng"), 1);
    shell.QueueAnswer(platform::kShellOk, "/usr/bin/pdfviewer");
    shell.QueueAnswer(SE_ERR_ACCESSDENIED);
    EXPECT_EQ(CQirGestioneUtility::OpenManual(nullptr, 1, "eng"), 2);

    // Version 0 only, another language, an unknown kind.
    const std::string prefix2 = CQirGestioneUtility::GetManualPrefix(2);
    dir.Write("HELP/" + prefix2 + "0_eng.pdf", "%PDF");
    // A manual whose only version is 0 gives the same 3 as having no manual in the language at
    // all; kinds 0 and 16 are rejected with -1 before any search.
    EXPECT_EQ(CQirGestioneUtility::OpenManual(nullptr, 2, "eng"), 3);
    EXPECT_EQ(CQirGestioneUtility::OpenManual(nullptr, 1, "fin"), 3);
    EXPECT_EQ(CQirGestioneUtility::OpenManual(nullptr, 0, "eng"), -1);
    EXPECT_EQ(CQirGestioneUtility::OpenManual(nullptr, 16, "eng"), -1);

    // Kind 5 shares its prefix with kind 4 but lives in QIR_PRODUCTS.
    EXPECT_EQ(CQirGestioneUtility::GetManualPrefix(5), CQirGestioneUtility::GetManualPrefix(4));
    // The prefix is shared, so the folder alone decides which kind finds the file: kind 4 looks in
    // HELP, finds nothing there, and FindManual reports 0.
    dir.Write("QIR_PRODUCTS/" + CQirGestioneUtility::GetManualPrefix(5) + "3_eng.pdf", "%PDF");
    EXPECT_EQ(CQirGestioneUtility::FindManual(5, "eng", found), 3);
    EXPECT_EQ(CQirGestioneUtility::FindManual(4, "eng", found), 0);
}

// IsManualFile answers -1 for a rejected kind, 1 when the path sits in the folder it expects for
// that kind with that kind's prefix, and 0 otherwise. Kind 6 is expected directly in the program
// folder.
TEST_F(QirGestioneUtilityShellTest, ManualFilesAreRecognisedByFolderAndPrefix) {
    const std::string help = dir.Path() + "/HELP/";
    const std::string p1 = CQirGestioneUtility::GetManualPrefix(1);
    const std::string p5 = CQirGestioneUtility::GetManualPrefix(5);
    const std::string p6 = CQirGestioneUtility::GetManualPrefix(6);
    const struct {
        int kind;
        std::string path;
        int result;
    } cases[] = {
        {0, help + p1 + "1_eng.pdf", -1},
        {16, help + p1 + "1_eng.pdf", -1},
        {1, help + p1 + "1_eng.pdf", 1},
        {1, dir.Path() + "\\HELP\\" + p1 + "1_eng.pdf", 1}, // either separator
        {1, dir.Path() + "/QIR_PRODUCTS/" + p1 + "1_eng.pdf", 0},
        {5, help + p5 + "2_ita.pdf", 1}, // product manuals are expected in HELP
        {5, dir.Path() + "/QIR_PRODUCTS/" + p5 + "2_ita.pdf", 0},
        {6, dir.Path() + "/" + p6 + "1_eng.pdf", 1},
        {6, help + p6 + "1_eng.pdf", 0},
    };
    // The path is streamed so that a failure names the case.
    for (const auto& c : cases)
        EXPECT_EQ(CQirGestioneUtility::IsManualFile(c.kind, c.path), c.result) << c.path;
}

// With no exception, the text says the cause is unidentified. Each known kind adds its own Error
// line and details, always after the caller's title, a blank line, and before the Qir Function
// line.
TEST_F(QirGestioneUtilityShellTest, ExceptionTexts) {
    EXPECT_EQ(CQirGestioneUtility::BuildExceptionText("Saving failed", "SaveRun", nullptr),
              "Saving failed\n\nError: Unidentified system exception\nQir Function: SaveRun");

    // SQL_ERROR is -1 in ODBC, which is the "ODBC return code: -1" expected below.
    const CDBException db(SQL_ERROR, "no such table: T", "State:S0002,Native:1,Origin:[SQLite]");
    EXPECT_EQ(CQirGestioneUtility::BuildExceptionText("T", "F", std::make_exception_ptr(db)),
              "T\n\nError: System DB exception\nCause: " + db.GetErrorMessage() +
                  "\nQir Function: F\nODBC return code: -1\nError description: no such table: T\n"
                  "ODBC error code: State:S0002,Native:1,Origin:[SQLite]");

    // The file exception contributes its message as the cause and its file name on a line of its
    // own.
    const CFileException file(CFileException::diskFull, 28, "/runs/a.zoz");
    EXPECT_EQ(CQirGestioneUtility::BuildExceptionText("T", "F", std::make_exception_ptr(file)),
              "T\n\nError: System File exception\nCause: " + file.GetErrorMessage() +
                  "\nQir Function: F\nFile: /runs/a.zoz");

    EXPECT_EQ(CQirGestioneUtility::BuildExceptionText("T", "F", std::make_exception_ptr(std::bad_alloc())),
              std::string("T\n\nError: System Memory exception\nCause: ") + std::bad_alloc().what() +
                  "\nQir Function: F");

    // Another exception has no kind; its own message is cut to 255 bytes.
    const std::string longMessage(300, 'm');
    // 300 bytes in, 255 out, and with no Error line because the kind is not one of those
    // recognised.
    EXPECT_EQ(CQirGestioneUtility::BuildExceptionText(
                  "T", "F", std::make_exception_ptr(std::runtime_error(longMessage))),
              "T\n\nCause: " + std::string(255, 'm') + "\nQir Function: F");
    // A thrown value that is not an exception object still yields a Cause line, but empty.
    EXPECT_EQ(CQirGestioneUtility::BuildExceptionText("T", "F", std::make_exception_ptr(42)),
              "T\n\nCause: \nQir Function: F");

    // Called outside any handler, it shows the same text as the null case above, as a warning box.
    CQirGestioneUtility::ExceptionToText("Saving failed", "SaveRun");
    // The file report lays out differently from BuildExceptionText: the exception's message goes
    // in with no "Cause:" label, and the file follows as "Qir File:".
    CQirGestioneUtility::ReportFileException("Could not write", "WriteRun", file);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Saving failed\n\nError: Unidentified system exception\nQir Function: SaveRun");
    // Only the icon bits are compared, so the button flags of the box do not matter.
    EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(shown[1].text,
              "Could not write\n\nThe disk is full.\nQir Function: WriteRun\nQir File: /runs/a.zoz");
    EXPECT_EQ(shown[1].type & MB_ICONMASK, MB_ICONWARNING);
}
