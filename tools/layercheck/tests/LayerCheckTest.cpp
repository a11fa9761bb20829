// The layering check on small made-up trees, then on this source tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"
#include "tools/layercheck/LayerCheck.h"

namespace {

using layercheck::CheckTree;
using layercheck::Finding;
using testsupport::TempDir;

std::string Describe(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings)
        out += f.file + ":" + std::to_string(f.line) + ": " + f.message + "\n";
    return out;
}

TEST(LayerCheck, ReadsTheBacktickedNamesOfTheRuleParagraph) {
    std::vector<std::string> problems;
    const auto names = layercheck::ForbiddenNames("# x\n\nDepends on: `platform/`.\n"
                                                  "Must not depend on: the views (`analysis/views/`),\n"
                                                  "`Qt` or `SQLite` directly.\n\nLater: `download/`.\n",
                                                  problems);
    EXPECT_EQ(names, (std::vector<std::string>{"analysis/views/", "Qt", "SQLite"}));
    EXPECT_TRUE(problems.empty());

    // A rule that names nothing, or something unknown, is itself a finding.
    layercheck::ForbiddenNames("Must not depend on: program code.\n", problems);
    layercheck::ForbiddenNames("Must not depend on: `CFile`.\n", problems);
    EXPECT_EQ(problems.size(), 2u);
    problems.clear();
    EXPECT_TRUE(layercheck::ForbiddenNames("No rule here.\n", problems).empty());
    // Only a line that starts with the words is a rule.
    EXPECT_TRUE(layercheck::ForbiddenNames("The \"Must not depend on\" line, `x`.\n", problems).empty());
    EXPECT_TRUE(problems.empty());
}

TEST(LayerCheck, MatchesFoldersAndLibraryHeaders) {
    const struct {
        const char* name;
        const char* header;
        bool angle, matches;
    } cases[] = {
        {"download/", "download/logger/InfoRun.h", false, true},
        {"download/", "downloads/x.h", false, false},
        {"download/", "download/x.h", true, false}, // a system header of that name is not ours
        {"Qt", "QString", true, true},
        {"Qt", "QtWidgets/QWidget", true, true},
        {"Qt", "Queue.h", true, false},
        {"Qt", "QString", false, false},
        {"SQLite", "sqlite3.h", true, true},
        {"libusb", "libusb-1.0/libusb.h", true, true},
        {"libusb", "vector", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layercheck::IncludeMatches(c.name, c.header, c.angle), c.matches)
            << c.name << " " << c.header;

    const auto includes = layercheck::Includes("// #include \"no.h\" in a comment line\n"
                                               "#include <vector>\n  #  include \"a/b.h\" // why\n");
    ASSERT_EQ(includes.size(), 2u);
    EXPECT_EQ(includes[0].header, "vector");
    EXPECT_TRUE(includes[0].angle);
    EXPECT_EQ(includes[1].header, "a/b.h");
    EXPECT_EQ(includes[1].line, 3);
}

// A made-up tree: a core with a rule, a library below it with its own rule.
class SyntheticTree : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("README.md", "# top\n\nNo rules at the top.\n");
        dir.Write("core/README.md", "Must not depend on: `app/`, `Qt`.\n");
        dir.Write("core/Core.h", "#pragma once\n#include <vector>\n#include \"core/Other.h\"\n");
        dir.Write("core/db/README.md", "Must not depend on any other core folder (`core/`).\n");
        dir.Write("core/db/Db.cpp", "#include \"core/db/Db.h\"\n#include <sqlite3.h>\n");
        dir.Write("app/README.md", "Depends on: `core/`.\n");
        dir.Write("app/App.cpp", "#include \"core/Core.h\"\n#include <QWidget>\n");
    }
    TempDir dir;
};

TEST_F(SyntheticTree, AKeptTreeGivesNoFinding) {
    const auto findings = CheckTree(dir.Path());
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

TEST_F(SyntheticTree, EveryBrokenRuleIsFound) {
    dir.Write("core/Bad.cpp", "#include \"core/Core.h\"\n#include \"app/App.h\"\n");
    dir.Write("core/db/Worse.h", "#pragma once\n#include \"core/Core.h\"\n#include <QString>\n");
    const auto findings = CheckTree(dir.Path());
    ASSERT_EQ(findings.size(), 3u) << Describe(findings);
    EXPECT_EQ(findings[0].file, "core/Bad.cpp");
    EXPECT_EQ(findings[0].line, 2);
    EXPECT_NE(findings[0].message.find("`app/`"), std::string::npos);
    // The subfolder keeps its own rule and the rules of the folders above it.
    EXPECT_EQ(findings[1].file, "core/db/Worse.h");
    EXPECT_EQ(findings[1].line, 2);
    EXPECT_NE(findings[1].message.find("core/db/README.md"), std::string::npos);
    EXPECT_EQ(findings[2].line, 3);
    EXPECT_NE(findings[2].message.find("`Qt`"), std::string::npos);
}

TEST_F(SyntheticTree, TestsFoldersAndBuildTreesAreLeftOut) {
    dir.Write("core/tests/CoreTest.cpp", "#include \"app/App.h\"\n");
    dir.Write("build/asan/core/Gen.cpp", "#include \"app/App.h\"\n");
    dir.Write("core/out/CMakeCache.txt", "");
    dir.Write("core/out/Gen.cpp", "#include \"app/App.h\"\n");
    const auto findings = CheckTree(dir.Path());
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// A tests rule checks the tests/ folders at and below its README's folder,
// and nothing else; library rules leave tests alone.
TEST_F(SyntheticTree, TestsKeepTheirOwnRule) {
    dir.Write("core/README.md",
              "Must not depend on: `app/`, `Qt`.\n\nIts tests must not depend on: `app/`.\n");
    dir.Write("core/tests/Fine.cpp",
              "#include <QString>\n#include \"tools/x.h\"\n#include \"core/Core.h\"\n");
    dir.Write("core/tests/BadTest.cpp", "#include \"core/Core.h\"\n#include \"app/App.h\"\n");
    dir.Write("core/db/tests/deeper/Bad.h", "#include \"app/x.h\"\n");
    // A README inside a tests folder makes no rule.
    dir.Write("core/db/tests/README.md", "Must not depend on: `core/`.\n");
    const auto findings = CheckTree(dir.Path());
    ASSERT_EQ(findings.size(), 2u) << Describe(findings);
    EXPECT_EQ(findings[0].file, "core/db/tests/deeper/Bad.h");
    EXPECT_EQ(findings[1].file, "core/tests/BadTest.cpp");
    EXPECT_EQ(findings[1].line, 2);
    EXPECT_NE(findings[1].message.find("core/README.md says its tests must not depend on `app/`"),
              std::string::npos)
        << findings[1].message;

    std::vector<std::string> problems;
    EXPECT_EQ(layercheck::TestsForbiddenNames("Must not depend on: `a/`.\n\nIts tests must not depend on: "
                                              "`b/` or\n`Qt`.\n",
                                              problems),
              (std::vector<std::string>{"b/", "Qt"}));
    EXPECT_EQ(layercheck::ForbiddenNames("Its tests must not depend on: `b/`.\n", problems),
              std::vector<std::string>{});
    EXPECT_TRUE(problems.empty());
    layercheck::TestsForbiddenNames("Its tests must not depend on anything.\n", problems);
    EXPECT_EQ(problems.size(), 1u);
}

// The suite's own rules, read from this tree's READMEs into a made-up tree
// that breaks each of them once: the download program and the installer
// (library and tests) include nothing of the analysis program, the installer
// and the USB link nothing of the download engine, the shared library nothing
// of the programs, the installer or the platform's window and USB halves (its
// run-file codec neither), the platform layer (library and tests)
// nothing of the system.
TEST(LayerCheck, TheSuitesRulesFindEachBreak) {
    TempDir dir;
    for (const char* readme :
         {"download/README.md", "download/foundations/README.md", "download/ui/README.md",
          "download/link/README.md", "installer/README.md", "suite/README.md", "platform/README.md"})
        dir.Write(readme, TempDir::Read(testsupport::SourceFolder() + "/" + readme));
    const struct {
        const char* file;
        const char* include;
    } breaks[] = {
        {"download/foundations/Rows.h", "analysis/foundations/TestsDatabaseRows.h"},
        {"download/foundations/tests/RowsTest.cpp", "analysis/foundations/QirGestioneDBProveTrelvo.h"},
        {"download/logger/Writer.cpp", "analysis/rundata/RunFileRecords.h"},
        {"download/logger/tests/WriterTest.cpp", "analysis/rundata/QirGestioneTestZOZ.h"},
        {"download/main.cpp", "analysis/shell/TrelvoApp.h"},
        {"download/ui/tests/RoadTest.cpp", "analysis/views/ViewFormPrincipale.h"},
        {"installer/Kit.cpp", "analysis/foundations/TrelvoGlobals.h"},
        {"installer/tests/KitTest.cpp", "analysis/rundata/SampleRates.h"},
        {"installer/Downloads.cpp", "download/logger/ThreadScarico.h"},
        {"download/link/Transport.cpp", "download/logger/ModelTables.h"},
        {"download/link/Protocol.cpp", "suite/runfile/SampleRates.h"},
        {"suite/Schema.cpp", "analysis/foundations/KXDbProve.h"},
        {"suite/Messages.h", "download/foundations/ScarvonGlobals.h"},
        {"suite/runfile/Codec.cpp", "installer/DriverKit.h"},
        {"suite/Language.h", "platform/ui/windows/ToolkitLanguage.h"},
        {"suite/runfile/Reader.cpp", "platform/usb/SimulatedUsbBus.h"},
        {"suite/tests/SchemaTest.cpp", "download/foundations/KXDbTests.h"},
        {"suite/runfile/tests/CodecTest.cpp", "analysis/rundata/QirGestioneTestZOZ.h"},
        {"platform/Clock.cpp", "suite/TestsDatabaseRows.h"},
        {"platform/db/Database.cpp", "download/foundations/DbQir.h"},
        {"platform/tests/ClockTest.cpp", "installer/DriverKit.h"},
        {"platform/ui/tests/WndTest.cpp", "analysis/views/RunManagerInstall.h"},
    };
    for (const auto& b : breaks)
        dir.Write(b.file, std::string("#pragma once\n#include \"") + b.include + "\"\n");
    // What the rules allow: the platform's tests use tools, the installer the
    // USB link, the download engine the link, the download tests the suite,
    // the suite the platform's core and databases.
    dir.Write("platform/usb/tests/BusTest.cpp", "#include \"tools/simlogger/SimulatedLogger.h\"\n");
    dir.Write("installer/Presence.cpp", "#include \"download/link/UsbTransport.h\"\n");
    dir.Write("download/logger/Engine.cpp", "#include \"download/link/LoggerProtocol.h\"\n");
    dir.Write("download/foundations/tests/SuiteTest.cpp", "#include \"suite/ProveRowBinding.h\"\n");
    dir.Write("suite/Schema.h", "#include \"platform/db/Database.h\"\n#include \"platform/Text.h\"\n");

    const auto findings = CheckTree(dir.Path());
    std::vector<std::string> found;
    for (const Finding& f : findings) {
        EXPECT_EQ(f.line, 2) << f.file << ": " << f.message;
        found.push_back(f.file);
    }
    std::vector<std::string> expected;
    for (const auto& b : breaks)
        expected.push_back(b.file);
    std::sort(expected.begin(), expected.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    EXPECT_EQ(found, expected) << Describe(findings);
}

// The exceptions to a folder's rule are named in its own README: a place
// below it that a name does not bind, while its siblings, the folder itself
// and the rules of other READMEs still apply there. A subfolder cannot lift
// its parent's rule, and an exception that is no place below the folder, or
// lifts what the rule does not forbid, is a finding of the README.
TEST_F(SyntheticTree, AFolderNamesTheExceptionsToItsRule) {
    dir.Write("core/README.md", "Must not depend on: `app/`, `Qt`.\n\n"
                                "Exceptions:\n"
                                "- `core/look/`: `Qt`, for the toolkit's own\n  dialogs;\n"
                                "- `core/db/tests/`:\n  `app/`.\n");
    dir.Write("core/look/Look.cpp", "#include <QDialog>\n#include \"core/Core.h\"\n");
    dir.Write("core/look/deeper/Look.cpp", "#include <QDialog>\n");
    dir.Write("core/look/Bad.cpp", "#include <QDialog>\n#include \"app/App.h\"\n");
    dir.Write("core/lookalike/Other.cpp", "#include <QDialog>\n");
    dir.Write("core/Other.cpp", "#include <QDialog>\n");
    dir.Write("core/db/Grid.cpp", "#include <QWidget>\n");
    // The subfolder's own rule binds the place all the same.
    dir.Write("core/look/own/README.md", "Must not depend on: `Qt`.\n");
    dir.Write("core/look/own/Own.cpp", "#include <QWidget>\n");
    // A subfolder's "May depend on" lifts nothing and is a finding of its README.
    dir.Write("core/db/README.md", "Must not depend on any other core folder (`core/`).\n\n"
                                   "May depend on: `Qt`.\n");
    const auto findings = CheckTree(dir.Path());
    std::vector<std::string> found;
    for (const Finding& f : findings)
        found.push_back(f.file + ":" + std::to_string(f.line));
    EXPECT_EQ(found, (std::vector<std::string>{"core/db/README.md:0", "core/Other.cpp:1",
                                               "core/db/Grid.cpp:1", "core/look/Bad.cpp:2",
                                               "core/look/own/Own.cpp:1", "core/lookalike/Other.cpp:1"}))
        << Describe(findings);

    std::vector<std::string> problems;
    const auto exceptions =
        layercheck::Exceptions(TempDir::Read(dir.File("core/README.md")), "core/", problems);
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_EQ(exceptions[0].folder, "core/look/");
    EXPECT_EQ(exceptions[0].names, std::vector<std::string>{"Qt"});
    EXPECT_EQ(exceptions[1].folder, "core/db/tests/");
    EXPECT_EQ(exceptions[1].names, std::vector<std::string>{"app/"});
    EXPECT_TRUE(problems.empty());
    const struct {
        const char* readme;
        const char* problem;
    } wrong[] = {
        {"Must not depend on: `Qt`.\n\nExceptions:\n- `app/`: `Qt`.\n", "no folder below core/"},
        {"Must not depend on: `Qt`.\n\nExceptions:\n- `core/`: `Qt`.\n", "no folder below core/"},
        {"Must not depend on: `Qt`.\n\nExceptions:\n- `core/a/`: `SQLite`.\n", "do not forbid"},
        {"Must not depend on: `Qt`.\n\nExceptions:\n- `core/a/` for now.\n", "names nothing it lifts"},
        {"Must not depend on: `Qt`.\n\nExceptions: none.\n", "lists no exception"},
    };
    for (const auto& w : wrong) {
        problems.clear();
        layercheck::Exceptions(w.readme, "core/", problems);
        ASSERT_EQ(problems.size(), 1u) << w.readme;
        EXPECT_NE(problems[0].find(w.problem), std::string::npos) << problems[0];
    }
}

TEST_F(SyntheticTree, ARuleThatChecksNothingIsAFinding) {
    dir.Write("app/README.md", "Must not depend on: the core's insides.\n");
    const auto findings = CheckTree(dir.Path());
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    EXPECT_EQ(findings[0].file, "app/README.md");
}

// Components (.h/.cpp pairs) that include each other, anywhere in the tree.
TEST(LayerCheck, FindsIncludeCyclesBetweenComponents) {
    TempDir dir;
    // A's source includes B's header, B's header includes A's: a cycle.
    dir.Write("lib/A.h", "#pragma once\n");
    dir.Write("lib/A.cpp", "#include \"lib/A.h\"\n#include \"lib/B.h\"\n");
    dir.Write("lib/B.h", "#pragma once\n#include \"lib/A.h\"\n");
    // One way only, a header nobody has, a system header: no cycle.
    dir.Write("lib/C.h", "#pragma once\n#include \"lib/B.h\"\n");
    dir.Write("lib/C.cpp", "#include \"lib/C.h\"\n#include \"missing/X.h\"\n#include <vector>\n");
    // Angle includes name no component of the tree.
    dir.Write("lib/E.h", "#pragma once\n#include <lib/F.h>\n");
    dir.Write("lib/F.h", "#pragma once\n#include \"lib/E.h\"\n");
    // Three components of a tests/ folder, included from their own folder.
    dir.Write("app/tests/P.h", "#pragma once\n");
    dir.Write("app/tests/P.cpp", "#include \"P.h\"\n#include \"Q.h\"\n");
    dir.Write("app/tests/Q.h", "#pragma once\n#include \"R.h\"\n");
    dir.Write("app/tests/R.h", "#pragma once\n");
    dir.Write("app/tests/R.cpp", "// R\n#include \"app/tests/P.h\"\n");
    // Build trees are not the tree.
    dir.Write("build/gen/M.h", "#include \"build/gen/N.h\"\n");
    dir.Write("build/gen/N.h", "#include \"build/gen/M.h\"\n");

    auto findings = CheckTree(dir.Path());
    ASSERT_EQ(findings.size(), 2u) << Describe(findings);
    EXPECT_EQ(findings[0].file, "app/tests/P.cpp");
    EXPECT_EQ(findings[0].line, 2);
    EXPECT_NE(findings[0].message.find("app/tests/P -> app/tests/Q -> app/tests/R -> app/tests/P"),
              std::string::npos)
        << findings[0].message;
    EXPECT_NE(findings[0].message.find("app/tests/R.cpp:2 includes app/tests/P.h"), std::string::npos)
        << findings[0].message;
    EXPECT_EQ(findings[1].file, "lib/A.cpp");
    EXPECT_EQ(findings[1].line, 2);
    EXPECT_NE(findings[1].message.find("lib/A -> lib/B -> lib/A"), std::string::npos) << findings[1].message;

    // A third component joins the group: the shortest cycle is named, with the group's size.
    dir.Write("lib/B.cpp", "#include \"lib/B.h\"\n#include \"lib/C.h\"\n");
    findings = CheckTree(dir.Path());
    ASSERT_EQ(findings.size(), 2u) << Describe(findings);
    EXPECT_NE(findings[1].message.find("lib/A -> lib/B -> lib/A"), std::string::npos) << findings[1].message;
    EXPECT_NE(findings[1].message.find("3 components reach each other"), std::string::npos)
        << findings[1].message;

    // Broken one way, the cycle is gone.
    dir.Write("lib/B.h", "#pragma once\nclass A;\n");
    dir.Write("lib/B.cpp", "#include \"lib/B.h\"\n");
    dir.Write("app/tests/R.cpp", "// R\n");
    findings = CheckTree(dir.Path());
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// This source tree keeps every folder's rule and has no include cycle.
TEST(LayerCheck, TheSourceTreeKeepsEveryRule) {
    const std::vector<Finding> findings = CheckTree(testsupport::SourceFolder());
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

} // namespace
