// The layering check on small made-up trees, then on this source tree.
#include <gtest/gtest.h>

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

TEST_F(SyntheticTree, ARuleThatChecksNothingIsAFinding) {
    dir.Write("app/README.md", "Must not depend on: the core's insides.\n");
    const auto findings = CheckTree(dir.Path());
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    EXPECT_EQ(findings[0].file, "app/README.md");
}

// This source tree keeps every folder's rule.
TEST(LayerCheck, TheSourceTreeKeepsEveryRule) {
    const auto findings = CheckTree(testsupport::SourceFolder());
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

} // namespace
