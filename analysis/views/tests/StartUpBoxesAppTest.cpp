// What the program tells while it starts, each thing once: run files on the
// command line that cannot be loaded (a damaged file in a box of its own that
// names it, the files no such box named in one list), and a tests database
// whose reads fail, told once however often the Run manager fills again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/MessageBox.h"
#include "tests/support/UiTestSupport.h"

namespace rmtest {
namespace {

namespace fs = std::filesystem;
using namespace trelvo;

class StartUpBoxesAppTest : public ProgramAppTest {
protected:
    StartUpBoxesAppTest() : ProgramAppTest("STARTUPBOXESTEST") {}

    std::string Sample() const { return m_program + "/DATA/FennoSample.zoz"; }
    // The boxes whose text holds a piece.
    std::vector<platform::ScriptedMessageBoxes::Box> BoxesWith(const std::string& piece) const {
        std::vector<platform::ScriptedMessageBoxes::Box> found;
        for (const auto& box : m_boxes.Boxes())
            if (box.text.find(piece) != std::string::npos) found.push_back(box);
        return found;
    }
};

TEST_F(StartUpBoxesAppTest, CommandLineFilesThatCannotBeLoadedAreEachNamedOnce) {
    // Two damaged files, one missing, and five good ones for four slots: the
    // fifth is refused by the full document's box, which does not name it.
    const std::string damagedA = m_dir.Write("damaged A.zoz", std::string(300, 'Z'));
    const std::string damagedB = m_dir.Write("damaged B.zoz", std::string(2000, '\0'));
    const std::string gone = m_dir.File("gone.zoz");
    std::vector<std::string> good = {Sample()};
    for (int i = 2; i <= 5; ++i) {
        good.push_back(m_dir.File("good" + std::to_string(i) + ".zoz"));
        fs::copy_file(Sample(), good.back());
    }
    std::vector<std::string> arguments = {damagedA, gone, damagedB};
    arguments.insert(arguments.end(), good.begin(), good.end());
    const auto [frame, doc] = StartWith(arguments, 4);
    ASSERT_NE(doc, nullptr);

    const auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    // Each damaged file: its reason, its path, an error icon.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& path = i == 0 ? damagedA : damagedB;
        SCOPED_TRACE(boxes[i].text);
        ASSERT_GT(boxes[i].text.size(), path.size() + 1);
        EXPECT_EQ(boxes[i].text.substr(boxes[i].text.size() - path.size() - 1), "\n" + path);
        EXPECT_EQ(boxes[i].type & MB_ICONMASK, MB_ICONERROR);
    }
    EXPECT_EQ(boxes[2].text.rfind("You reached the maximum number of loadable runs.", 0), 0u)
        << boxes[2].text;
    // The list names only what no box named, with a warning icon.
    EXPECT_EQ(boxes[3].text, "These run files could not be opened:\n" + gone + "\n" + good[4]);
    EXPECT_EQ(boxes[3].type & MB_ICONMASK, MB_ICONWARNING);
    for (const std::string& path : {damagedA, damagedB, gone, good[4]})
        EXPECT_EQ(BoxesWith(path).size(), 1u) << path;
}

TEST_F(StartUpBoxesAppTest, ATestsDatabaseWhoseReadsFailIsToldOnce) {
    // A column of TAB_RUN renamed: the Run manager's reads fail at every fill,
    // and the tests database is named with the column it lacks (by the first
    // start's import, which then waits, or by the Run manager: not by both).
    auto renameColumn = [this](const char* from, const char* to) {
        CQirGestioneDBProveTrelvo db;
        std::string error;
        ASSERT_EQ(db.OpenTestDatabase(m_program + "/DATABASE", error), 1) << error;
        db.ExecuteSQL(std::string("ALTER TABLE TAB_RUN RENAME COLUMN ") + from + " TO " + to);
        db.CloseTestDatabase();
    };
    renameColumn("NOME_RUN", "NOME_RUN_RENAMED");
    CMainFrame* frame = StartWith({}).frame;
    ASSERT_NE(frame, nullptr);
    const std::string told = "ZozTest_DB_fenno.mdb lacks these tables and columns: TAB_RUN.";
    ASSERT_TRUE(testsupport::EventsUntil("the box of the failing reads, shown once the program is idle",
                                         [&] { return !BoxesWith(told).empty(); }));
    // The program made active again fills again, and again: nothing more is shown.
    for (int i = 0; i < 3; ++i) {
        frame->SendMessage(WM_ACTIVATEAPP, TRUE);
        platform::ui::ProcessPendingEvents();
    }
    const auto boxes = BoxesWith(told);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("NOME_RUN"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);

    // Mended, the fills read again; broken once more, it is told once more.
    CTrelvoAppCore& core = m_app.Core();
    core.m_testDatabase.ExecuteSQL("ALTER TABLE TAB_RUN RENAME COLUMN NOME_RUN_RENAMED TO NOME_RUN");
    frame->SendMessage(WM_ACTIVATEAPP, TRUE);
    platform::ui::ProcessPendingEvents();
    core.m_testDatabase.ExecuteSQL("ALTER TABLE TAB_RUN RENAME COLUMN NOTE_RUN TO NOTE_RUN_RENAMED");
    for (int i = 0; i < 2; ++i) {
        frame->SendMessage(WM_ACTIVATEAPP, TRUE);
        platform::ui::ProcessPendingEvents();
    }
    EXPECT_EQ(BoxesWith(told).size(), 2u);
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
    core.m_testDatabase.ExecuteSQL("ALTER TABLE TAB_RUN RENAME COLUMN NOTE_RUN_RENAMED TO NOTE_RUN");
}

} // namespace
} // namespace rmtest
