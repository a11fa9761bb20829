#include "analysis/foundations/QirFileListKjs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/File.h"
#include "platform/Folders.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/TempDir.h"

using trelvo::CQirFileListKjs;

namespace {

// Writes a list file the way outside software does: plain profile text.
std::string ListText(const std::string& count,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "[GENERAL]\r\nNFILES=" + count + "\r\n";
    char key[32];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::snprintf(key, sizeof key, "PATH_%04zu", i + 1);
        text += std::string(key) + "=" + entries[i].first + "\r\n";
        std::snprintf(key, sizeof key, "NAME_%04zu", i + 1);
        text += std::string(key) + "=" + entries[i].second + "\r\n";
    }
    return text;
}

class QirFileListKjsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv env{"FENNO_PROGRAM_FOLDER", dir.Path().c_str()};
    CQirFileListKjs lists;
};

} // namespace

TEST_F(QirFileListKjsTest, PathsComeFromTheProgramFolder) {
    EXPECT_TRUE(lists.GetOpenListPath().empty()); // nothing until first use
    lists.BuildPaths();
    EXPECT_EQ(lists.GetOpenListPath(), dir.File("FileToOpen.kjs"));
    EXPECT_EQ(lists.GetAddListPath(), dir.File("FileToAdd.kjs"));
    EXPECT_EQ(lists.GetRunListPath(), dir.File("DATA/FileRD.kjs"));
}

TEST_F(QirFileListKjsTest, MissingListsReadAsEmptyAndDeleteHarmlessly) {
    EXPECT_EQ(lists.GetOpenListCount(), 0);
    EXPECT_EQ(lists.GetAddListCount(), 0);
    std::string path = "stale";
    EXPECT_FALSE(lists.GetOpenListEntry(1, path));
    EXPECT_EQ(path, "");
    lists.DeleteOpenList();
    lists.DeleteAddList();
    EXPECT_FALSE(platform::PathIsFile(dir.File("FileToOpen.kjs")));
}

TEST_F(QirFileListKjsTest, ReadsEntriesAsFolderFollowedByName) {
    dir.Write("FileToOpen.kjs", ListText("4", {{"/runs/a/", "one.zoz"},
                                               {"C:\\Runs\\", "two.zoz"},
                                               {"/runs/nosep", "three.zoz"},
                                               {"", ""}}));
    ASSERT_EQ(lists.GetOpenListCount(), 4);
    const struct {
        int i;
        bool ok;
        const char* path;
    } expected[] = {
        {1, true, "/runs/a/one.zoz"},
        {2, true, "C:\\Runs\\two.zoz"},
        {3, true, "/runs/nosepthree.zoz"}, // no separator added: that joined text is what is tried
        {4, false, ""},
        {5, false, ""},
        {0, false, ""},
        {-1, false, ""},
    };
    for (const auto& e : expected) {
        std::string path;
        EXPECT_EQ(lists.GetOpenListEntry(e.i, path) != FALSE, e.ok) << e.i;
        EXPECT_EQ(path, e.path) << e.i;
    }
    // The add list is a separate file.
    EXPECT_EQ(lists.GetAddListCount(), 0);
}

TEST_F(QirFileListKjsTest, CountIsHeldToTheEntriesWritten) {
    // Entries 1 and 3 present, NFILES larger: the count stops at the highest entry.
    dir.Write("FileToAdd.kjs",
              "[GENERAL]\nNFILES=2000000000\nPATH_0001=/a/\nNAME_0001=x.zoz\nNAME_0003=y.zoz\n");
    EXPECT_EQ(lists.GetAddListCount(), 3);
    std::string path;
    EXPECT_FALSE(lists.GetAddListEntry(2, path));
    EXPECT_TRUE(lists.GetAddListEntry(3, path));
    EXPECT_EQ(path, "y.zoz");

    dir.Write("FileToAdd.kjs", "[GENERAL]\nNFILES=-4\nPATH_0001=/a/\nNAME_0001=x.zoz\n");
    EXPECT_EQ(lists.GetAddListCount(), 0);
    dir.Write("FileToAdd.kjs", "[GENERAL]\nNFILES=1\nPATH_0001=/a/\nNAME_0001=x.zoz\nNAME_0002=y.zoz\n");
    EXPECT_EQ(lists.GetAddListCount(), 1);
}

TEST_F(QirFileListKjsTest, OverLongValuesAreRefusedNotCut) {
    const std::string folder254 = "/" + std::string(252, 'f') + "/";
    const std::string name255 = std::string(251, 'n') + ".zoz";
    dir.Write("FileToOpen.kjs",
              ListText("3", {{folder254, "ok.zoz"}, {"/a/", name255}, {folder254 + "x", "b"}}));
    std::string path;
    EXPECT_TRUE(lists.GetOpenListEntry(1, path));
    EXPECT_EQ(path, folder254 + "ok.zoz");
    EXPECT_FALSE(lists.GetOpenListEntry(2, path));
    EXPECT_EQ(path, "");
    EXPECT_FALSE(lists.GetOpenListEntry(3, path));
    EXPECT_EQ(path, "");
}

TEST_F(QirFileListKjsTest, AppendWritesTheNextEntry) {
    EXPECT_TRUE(lists.AppendOpenListEntry("/runs/", "a.zoz"));
    EXPECT_TRUE(lists.AppendOpenListEntry("/other/", "b.zoz"));
    EXPECT_EQ(testsupport::TempDir::ReadWithoutCr(dir.File("FileToOpen.kjs")),
              "[GENERAL]\nNFILES=2\nPATH_0001=/runs/\nNAME_0001=a.zoz\nPATH_0002=/other/\nNAME_0002=b.zoz\n");
    EXPECT_FALSE(lists.AppendOpenListEntry("/runs/", std::string(255, 'n')));
    EXPECT_EQ(lists.GetOpenListCount(), 2);

    // The reader's delete: the open list is gone afterwards.
    lists.DeleteOpenList();
    EXPECT_FALSE(platform::PathIsFile(dir.File("FileToOpen.kjs")));
}

// Two processes appending to one list at once: the count is read and
// written in the same locked change, so every append told done is in the
// list, each under a number of its own, and the count covers them all.
TEST_F(QirFileListKjsTest, AppendsOfTwoProcessesAreAllKept) {
    constexpr int kEach = 40;
    const std::string list = dir.File("FileToOpen.kjs");
    int told[2][2];
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(::pipe(told[p]), 0);
        pids[p] = ::fork();
        ASSERT_GE(pids[p], 0);
        if (pids[p] == 0) {
            ::close(told[p][0]);
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i) + ".zoz";
                if (CQirFileListKjs::AppendEntryTold(list, "/runs/", name) ==
                    CQirFileListKjs::AppendOutcome::Appended) {
                    const std::string line = name + "\n";
                    (void)::write(told[p][1], line.data(), line.size());
                }
            }
            ::_exit(0);
        }
        ::close(told[p][1]);
    }
    std::vector<std::string> done;
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(testsupport::WaitForChildExit(pids[p], "an appending process to end"), 0);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(told[p][0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(told[p][0]);
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            done.push_back(text.substr(at, end - at));
    }
    EXPECT_EQ(done.size(), 2u * kEach) << "appends waiting for each other's lock are made, not refused";
    std::vector<std::string> listed;
    for (const int i : CQirFileListKjs::ReadEntryNumbers(list)) {
        std::string path;
        ASSERT_TRUE(CQirFileListKjs::ReadEntry(list, i, path)) << i;
        listed.push_back(path.substr(std::string("/runs/").size()));
    }
    EXPECT_EQ(CQirFileListKjs::ReadCount(list), static_cast<int>(listed.size()));
    std::sort(done.begin(), done.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, done);
}

// An entry number the readers would not take (more than nine digits) is
// never written: the append is refused as a full list and the list stays as
// it was; a damaged (negative) count likewise. The last number taken is given.
TEST_F(QirFileListKjsTest, AppendPastTheLastEntryNumberIsRefused) {
    const std::string list = dir.File("FileToOpen.kjs");
    for (const char* count : {"999999999", "2147483647", "-3"}) {
        SCOPED_TRACE(count);
        const std::string text = ListText(count, {{"/runs/", "a.zoz"}});
        dir.Write("FileToOpen.kjs", text);
        EXPECT_EQ(CQirFileListKjs::AppendEntryTold(list, "/runs/", "b.zoz"),
                  CQirFileListKjs::AppendOutcome::ListFull);
        EXPECT_FALSE(lists.AppendOpenListEntry("/runs/", "b.zoz"));
        EXPECT_EQ(testsupport::TempDir::Read(list), text);
    }
    dir.Write("FileToOpen.kjs", ListText("999999998", {{"/runs/", "a.zoz"}}));
    EXPECT_EQ(CQirFileListKjs::AppendEntryTold(list, "/runs/", "b.zoz"),
              CQirFileListKjs::AppendOutcome::Appended);
    std::string path;
    EXPECT_TRUE(CQirFileListKjs::ReadEntry(list, 999999999, path));
    EXPECT_EQ(path, "/runs/b.zoz");
    EXPECT_EQ(CQirFileListKjs::ReadEntryNumbers(list), (std::vector<int>{1, 999999999}));
}

// Every name a user can give a file comes back from the list as written:
// blanks anywhere, quotes, '=', '#', ';', backslashes, non-ASCII. Names that
// could not come back (line breaks, NUL) are refused with the list as it was.
TEST_F(QirFileListKjsTest, NamesRoundTripThroughTheList) {
    using namespace std::string_literals;
    const struct {
        std::string folder;
        std::string name;
    } names[] = {
        {"/d/", " lead.zoz"},
        {"/d/", "trail .zoz "},
        {" /lead folder/ ", "\t tab\t.zoz"},
        {"/d/", "\"quoted\""},
        {"/d/\"", "\""},
        {"/d/", "\" half.zoz"},
        {"/d/", "a=b==c.zoz"},
        {"/d/", "=starts.zoz"},
        {"/d/", "#hash ;semi.zoz"},
        {"/d/", ";first.zoz"},
        {"C:\\new\\runs \\\\server\\", "share\\.zoz"},
        {"/d/", "\\n not a break\\"},
        {"/d/\xC3\xA4\xC3\xB6/", "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x80\x94 run.zoz"},
        {"/d/", "  \"  "},
        {"", "only name"},
    };
    std::vector<std::string> expected;
    for (const auto& n : names) {
        SCOPED_TRACE(n.folder + n.name);
        ASSERT_TRUE(lists.AppendOpenListEntry(n.folder, n.name));
        expected.push_back(n.folder + n.name);
    }
    for (const std::string& refused : {"line\nbreak.zoz"s, "cr\rreturn"s, "nul\0inside"s}) {
        const std::string before = testsupport::TempDir::Read(dir.File("FileToOpen.kjs"));
        EXPECT_FALSE(lists.AppendOpenListEntry("/d/", refused));
        EXPECT_FALSE(lists.AppendOpenListEntry(refused, "x.zoz"));
        EXPECT_EQ(testsupport::TempDir::Read(dir.File("FileToOpen.kjs")), before);
    }
    ASSERT_EQ(lists.GetOpenListCount(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::string path;
        EXPECT_TRUE(lists.GetOpenListEntry(static_cast<int>(i + 1), path));
        EXPECT_EQ(path, expected[i]) << i + 1;
    }
}

// Lists written before, unquoted, read exactly as they did: blanks around a
// value go, one pair of enclosing quotes goes, inner quotes and backslashes stay.
TEST_F(QirFileListKjsTest, UnquotedListsReadAsBefore) {
    dir.Write("FileToOpen.kjs", ListText("4", {{"C:\\new\\runs \\\\server\\", "share.zoz"},
                                               {"/d/", "say \"hi\" \\n.zoz"},
                                               {"  /d/  ", "  padded.zoz\t"},
                                               {"\"/q/\"", "\"x.zoz\""}}));
    const char* expected[] = {"C:\\new\\runs \\\\server\\share.zoz", "/d/say \"hi\" \\n.zoz", "/d/padded.zoz",
                              "/q/x.zoz"};
    for (int i = 1; i <= 4; ++i) {
        std::string path;
        EXPECT_TRUE(lists.GetOpenListEntry(i, path));
        EXPECT_EQ(path, expected[i - 1]) << i;
    }
}

TEST_F(QirFileListKjsTest, DeleteOpenListUsesThePathsAlreadyBuilt) {
    dir.Write("FileToOpen.kjs", ListText("1", {{"/a/", "b.zoz"}}));
    CQirFileListKjs fresh;
    fresh.DeleteOpenList(); // paths not built yet: nothing to delete
    EXPECT_TRUE(platform::PathIsFile(dir.File("FileToOpen.kjs")));
    EXPECT_EQ(fresh.GetOpenListCount(), 1);
    fresh.DeleteOpenList();
    EXPECT_FALSE(platform::PathIsFile(dir.File("FileToOpen.kjs")));
}

TEST_F(QirFileListKjsTest, RunListAppendWorksOnACopy) {
    ASSERT_TRUE(platform::CreateFolder(dir.File("DATA")));
    testsupport::TempDir other;
    other.Write("FileRD.kjs", ListText("1", {{"", "first.zoz"}}));

    EXPECT_TRUE(lists.AppendRunListEntry(other.Path() + "/", "second.zoz"));
    EXPECT_FALSE(platform::PathIsFile(dir.File("DATA/FileRD.kjs"))); // working copy removed
    EXPECT_EQ(CQirFileListKjs::ReadCount(other.File("FileRD.kjs")), 2);
    std::string path;
    EXPECT_TRUE(CQirFileListKjs::ReadEntry(other.File("FileRD.kjs"), 2, path));
    EXPECT_EQ(path, "second.zoz");

    // Appending to the run list in DATA itself keeps it.
    EXPECT_TRUE(lists.AppendRunListEntry(dir.File("DATA"), "third.zoz"));
    EXPECT_TRUE(lists.AppendRunListEntry(dir.File("DATA"), "fourth.zoz"));
    EXPECT_EQ(lists.GetRunListCount(), 2);
    EXPECT_TRUE(lists.GetRunListEntry(2, path));
    EXPECT_EQ(path, "fourth.zoz");
    lists.DeleteRunList();
    EXPECT_EQ(lists.GetRunListCount(), 0);
}

// Damaged list files give a clean count and entries, never a crash or an over-long path.
TEST_F(QirFileListKjsTest, SeededCorruption) {
    const std::string fixtures[] = {
        ListText("3", {{"/runs/a/", "one.zoz"}, {"/runs/b/", "two.zoz"}, {"/runs/c/", "three.zoz"}}),
        ListText("1", {{"/" + std::string(250, 'p') + "/", std::string(240, 'q') + ".zoz"}}),
    };
    std::mt19937 rng(7);
    for (const std::string& fixture : fixtures) {
        for (int round = 0; round < 200; ++round) {
            std::string damaged = fixture;
            const std::size_t hits = 1 + damaged.size() / 50;
            for (std::size_t h = 0; h < hits; ++h)
                damaged[rng() % damaged.size()] = static_cast<char>(rng() % 256);
            dir.Write("FileToOpen.kjs", damaged);
            const int count = lists.GetOpenListCount();
            ASSERT_GE(count, 0);
            ASSERT_LE(count, 9999);
            for (int i = 1; i <= count; ++i) {
                std::string path;
                const bool ok = lists.GetOpenListEntry(i, path) != FALSE;
                EXPECT_EQ(ok, !path.empty());
                EXPECT_LE(path.size(), 2 * CQirFileListKjs::kMaxValueLength);
            }
        }
    }
}

// Lists damaged in their structure: the count tampered (huge, negative, no
// number), keys missing or doubled, values past their length, quotes broken,
// a list of many thousand entries. A clean count and entries every time.
TEST_F(QirFileListKjsTest, StructureAwareDamage) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back({"/runs/" + std::to_string(i) + "/", "\" run " + std::to_string(i) + " .zoz\""});
    std::mt19937 rng(71);
    const std::string counts[] = {"6", "2147483647", "-2147483648", "99999999999999999999", "x", "", "3"};
    for (int round = 0; round < 300; ++round) {
        // The list as lines, damaged one to three times.
        std::vector<std::string> lines;
        {
            const std::string text = ListText(counts[rng() % std::size(counts)], entries);
            std::size_t at = 0;
            for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
                lines.push_back(text.substr(at, end - at));
        }
        for (unsigned hits = 1 + rng() % 3; hits > 0 && lines.size() > 1; --hits) {
            const std::size_t line = 1 + rng() % (lines.size() - 1);
            const std::size_t equals = lines[line].find('=');
            switch (rng() % 6) {
            case 0:
                lines.erase(lines.begin() + static_cast<long>(line));
                break; // a key missing
            case 1:
                lines.push_back(lines[line]);
                break; // a key doubled
            case 2:
                lines[line] += std::string(200 + rng() % 5000, 'L');
                break; // past its length
            case 3:
                if (equals != std::string::npos) lines[line].insert(equals + 1, "\""); // a quote alone
                break;
            case 4:
                if (equals != std::string::npos) // a line break inside the value
                    lines[line].insert(std::min<std::size_t>(equals + 1 + rng() % 4, lines[line].size()),
                                       "\r");
                break;
            case 5:
                lines[line] = "NAME_" + std::to_string(rng()) + "=far.zoz";
                break; // a far entry number
            }
        }
        std::string damaged;
        for (const std::string& line : lines)
            damaged += line + "\r\n";
        dir.Write("FileToOpen.kjs", damaged);
        const int count = lists.GetOpenListCount();
        ASSERT_GE(count, 0);
        ASSERT_LE(count, 999999999);
        // The entries worth reading are the keys really there, whatever the count says.
        const std::vector<int> numbers = lists.GetOpenListEntryNumbers();
        ASSERT_LE(numbers.size(), lines.size());
        for (int i : numbers) {
            ASSERT_GE(i, 1);
            ASSERT_LE(i, count);
            std::string path;
            const bool ok = lists.GetOpenListEntry(i, path) != FALSE;
            EXPECT_EQ(ok, !path.empty());
            EXPECT_LE(path.size(), 2 * CQirFileListKjs::kMaxValueLength);
        }
    }
    // Many thousand entries: all read, in time linear in the list.
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back({"/m/", " " + std::to_string(i) + ".zoz"});
    dir.Write("FileToOpen.kjs", ListText("20000", many));
    ASSERT_EQ(lists.GetOpenListCount(), 20000);
    EXPECT_EQ(lists.GetOpenListEntryNumbers().size(), 20000u);
    std::string path;
    EXPECT_TRUE(lists.GetOpenListEntry(20000, path));
    EXPECT_EQ(path, "/m/19999.zoz"); // unquoted: its leading blank is not kept, as before
}
