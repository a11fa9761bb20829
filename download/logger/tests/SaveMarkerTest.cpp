// A save's marker read back: every test name a user can type, the markers
// the previous kind of program wrote, and damaged markers, which are refused
// (so that the recovery keeps their files).
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "download/logger/SaveMarker.h"
#include "tests/support/TempDir.h"

using namespace scarvon;

namespace {

// The names the test name boxes and the command line take.
const std::vector<std::string> kTitles = {
    "My Test", "two  blanks",     " leading blank", "a \"quoted\" 'test'", "k=v", "100%",
    "#3",      "Größe Łódź 試験", "plain",          "#=% \"x\" ü"};

platform::FileIdentity Identity(std::uint64_t device, std::uint64_t inode, std::int64_t size,
                                std::optional<std::int64_t> bornNs = std::nullopt) {
    platform::FileIdentity identity;
    identity.bornNs = bornNs;
    identity.device = device;
    identity.inode = inode;
    identity.size = size;
    return identity;
}

// A marker as the save writes it, for title in folder.
std::string MarkerOf(const std::string& title, const std::string& folder, const std::string& database) {
    return SaveMarkerHead(title + ".zoz", title + ".imd", folder, database) +
           SaveMarkerMadeLine(title + ".imd", Identity(2049, 12, -1, 1797413359508301213)) +
           SaveMarkerMadeLine(title + ".zoz.part", Identity(2049, 13, -1)) +
           SaveMarkerMadeLine(title + ".zoz", Identity(18446744073709551615u, 9223372036854775808u, 4096));
}

class SaveMarkerTest : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    std::string folder = temp.Path() + "/";
};

TEST_F(SaveMarkerTest, EveryTestNameComesBackWhole) {
    for (const std::string& title : kTitles) {
        SCOPED_TRACE(title);
        SaveMarker marker;
        ASSERT_TRUE(ParseSaveMarker(MarkerOf(title, folder, "/p/DATABASE/ZozTest_DB_20000.mdb"), folder,
                                    title, marker));
        EXPECT_EQ(marker.runName, title + ".zoz");
        EXPECT_EQ(marker.copyName, title + ".imd");
        EXPECT_EQ(marker.recordedFolder, folder);
        EXPECT_TRUE(marker.namesDatabase);
        EXPECT_EQ(marker.databaseFolder, "/p/DATABASE");
        EXPECT_EQ(marker.databaseName, "ZozTest_DB_20000");
        ASSERT_EQ(marker.made.size(), 3u);
        EXPECT_EQ(marker.made[0].first, title + ".imd");
        EXPECT_EQ(marker.made[1].first, title + ".zoz.part");
        EXPECT_EQ(marker.made[2].first, title + ".zoz");
        EXPECT_EQ(marker.made[0].second.inode, 12u);
        EXPECT_EQ(marker.made[0].second.size, -1);
        EXPECT_EQ(marker.made[0].second.bornNs, 1797413359508301213) << "its birth time exact";
        EXPECT_FALSE(marker.made[1].second.bornNs) << "none where none was kept";
        EXPECT_EQ(marker.made[2].second.device, 18446744073709551615u);
        EXPECT_EQ(marker.made[2].second.inode, 9223372036854775808u);
        EXPECT_EQ(marker.made[2].second.size, 4096);
        // Another test's marker, or this one in another folder, is not this one's.
        EXPECT_FALSE(ParseSaveMarker(MarkerOf(title, folder, ""), folder, title + " ", marker));
        EXPECT_FALSE(ParseSaveMarker(MarkerOf(title, "/elsewhere/", ""), folder, title, marker));
    }
}

// The lines the previous kind of program wrote, names with blanks among them:
// read whole, the identities without the later fields.
TEST_F(SaveMarkerTest, AMarkerOfThePreviousKindIsStillRead) {
    for (const std::string& title : kTitles) {
        SCOPED_TRACE(title);
        const std::string earlier = title + ".zoz\n" + title + ".dat\n" + folder + "\n" +
                                    "database=/p/DATABASE\n" + "file=" + title + ".dat 2049 12 -1\n" +
                                    "file=" + title + ".zoz.part 2049 13 -1\n" + "file=" + title +
                                    ".zoz 2049 13 8192\n";
        SaveMarker marker;
        ASSERT_TRUE(ParseSaveMarker(earlier, folder, title, marker));
        EXPECT_EQ(marker.copyName, title + ".dat");
        EXPECT_EQ(marker.databaseFolder, "/p/DATABASE");
        EXPECT_EQ(marker.databaseName, "");
        ASSERT_EQ(marker.made.size(), 3u);
        EXPECT_EQ(marker.made[1].first, title + ".zoz.part");
        EXPECT_EQ(marker.made[2].second.inode, 13u);
        EXPECT_EQ(marker.made[2].second.size, 8192);
        // The oldest kind: three lines, no database, no identity.
        ASSERT_TRUE(
            ParseSaveMarker(title + ".zoz\n" + title + ".imd\n" + folder + "\n", folder, title, marker));
        EXPECT_FALSE(marker.namesDatabase);
        EXPECT_TRUE(marker.made.empty());
        // A numbers part that is none.
        EXPECT_FALSE(ParseSaveMarker(earlier + "file=" + title + ".zoz 1 2\n", folder, title, marker));
        EXPECT_FALSE(ParseSaveMarker(earlier + "file=" + title + ".zoz  1 2 3\n", folder, title, marker));
        EXPECT_FALSE(ParseSaveMarker(earlier + "file=" + title + "x.zoz 1 2 3\n", folder, title, marker));
    }
}

// Damage by structure: fields missing, of another type, numbers out of
// range, another version, fields added, the text cut anywhere, lines
// swapped. Every one is refused.
TEST_F(SaveMarkerTest, DamagedMarkersAreRefused) {
    const std::string title = "My Test";
    const std::string head = R"({"version":2,"run":"My Test.zoz","copy":"My Test.imd","folder":")" + folder +
                             R"(","database":"/p/DATABASE"})";
    const std::string made = R"({"made":"My Test.imd","device":"2049","inode":"12","size":-1})";
    SaveMarker marker;
    ASSERT_TRUE(ParseSaveMarker(head + "\n" + made + "\n", folder, title, marker)) << "the undamaged marker";
    std::vector<std::string> damaged;
    const auto replaced = [&](const std::string& line, const std::string& from, const std::string& to) {
        std::string out = line;
        out.replace(out.find(from), from.size(), to);
        return out;
    };
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {R"("version":2,)", ""},
             {R"("version":2)", R"("version":"2")"},
             {R"("version":2)", R"("version":3)"},
             {R"("version":2)", R"("version":1e999)"},
             {R"("run":"My Test.zoz",)", ""},
             {R"("run":"My Test.zoz")", R"("run":["My Test.zoz"])"},
             {R"("run":"My Test.zoz")", R"("run":"My  Test.zoz")"},
             {R"("run":"My Test.zoz")", R"("run":"../My Test.zoz")"},
             {R"("copy":"My Test.imd")", R"("copy":"My Test.txt")"},
             {R"("copy":"My Test.imd")", R"("copy":null)"},
             {R"("folder":")", R"("folder":"/x)"},
             {R"("database":"/p/DATABASE")", R"("database":"DATABASE")"},
             {R"("database":"/p/DATABASE")", R"("database":7)"},
             {R"("database":"/p/DATABASE"})", R"("database":"/p/DATABASE","more":1})"}})
        damaged.push_back(replaced(head, from, to) + "\n" + made + "\n");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {R"("made":"My Test.imd",)", ""},
             {R"("made":"My Test.imd")", R"("made":"Other.imd")"},
             {R"("device":"2049")", R"("device":2049)"},
             {R"("device":"2049")", R"("device":"-2049")"},
             {R"("inode":"12")", R"("inode":"99999999999999999999999")"},
             {R"("inode":"12")", R"("inode":"1 2")"},
             {R"("size":-1)", R"("size":-2)"},
             {R"("size":-1)", R"("size":1.5)"},
             {R"("size":-1)", R"("size":99999999999999999999999)"},
             {R"("size":-1)", R"("size":"-1")"},
             {R"("size":-1})", R"("size":-1,"extra":true})"},
             {R"("size":-1})", R"("size":-1,"born":"1797413359508301213"})"},
             {R"("size":-1})", R"("size":-1,"born":17974133595.5})"},
             {R"("size":-1})", R"("size":-1,"born":1e999})"}})
        damaged.push_back(head + "\n" + replaced(made, from, to) + "\n");
    const std::string whole = head + "\n" + made + "\n";
    for (std::size_t cut = 0; cut + 1 < whole.size(); ++cut)
        if (cut == 0 || whole[cut - 1] != '\n')
            damaged.push_back(whole.substr(0, cut)); // cut short within a line
    damaged.push_back(made + "\n" + head + "\n");
    damaged.push_back(head + "\n\n" + made + "\n");
    damaged.push_back(head + made + "\n");
    damaged.push_back(head + "\n" + made + "\n" + std::string(kSaveMarkerMaxBytes, ' ') + "\n");
    for (std::size_t i = 0; i < damaged.size(); ++i)
        EXPECT_FALSE(ParseSaveMarker(damaged[i], folder, title, marker)) << i << ": " << damaged[i];
}

// Random bytes changed, dropped or added, over many rounds: refused, or read
// as a marker of this very test.
TEST_F(SaveMarkerTest, RandomDamageIsRefusedOrReadAsItsOwnTest) {
    const std::string title = "a \"b\" = c";
    const std::string whole = MarkerOf(title, folder, "/p/DATABASE");
    std::mt19937 random(20261216);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = whole;
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                text.erase(at, 1 + random() % 8);
                break;
            default:
                text.insert(at, 1, "{}[]\",:\\ 0-9\n"[random() % 14]);
                break;
            }
            if (text.empty()) text = "x";
        }
        SaveMarker marker;
        if (!ParseSaveMarker(text, folder, title, marker)) {
            ++refused;
            continue;
        }
        EXPECT_EQ(marker.runName, title + ".zoz") << text;
        for (const auto& [name, identity] : marker.made)
            EXPECT_TRUE(name == title + ".imd" || name == title + ".zoz" || name == title + ".zoz.part")
                << name;
    }
    EXPECT_GT(refused, 2000);
}

} // namespace
