// A save's marker read back: every test name a user can type, the markers
// the previous kind of program wrote, and damaged markers, which are refused
// (so that the recovery keeps their files).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "download/logger/SaveMarker.h"
#include "tests/support/TempDir.h"

using namespace scarvon;

namespace {

// The names the test name boxes and the command line take, and names a file
// system of another encoding holds: bytes that are not UTF-8 (a Latin-1 "é",
// a cut sequence, a surrogate, an overlong form, beyond U+10FFFF).
const std::vector<std::string> kTitles = {"My Test",
                                          "two  blanks",
                                          " leading blank",
                                          "a \"quoted\" 'test'",
                                          "k=v",
                                          "100%",
                                          "#3",
                                          "Größe Łódź 試験",
                                          "plain",
                                          "#=% \"x\" ü",
                                          "caf\xe9",
                                          "\xff\xfe",
                                          "cut \xc3",
                                          "\xed\xa0\x80 surrogate",
                                          "\xc0\xaf overlong",
                                          "\xf4\x90\x80\x80"};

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
    void SetUp() override { std::filesystem::create_directories(notUtf8); }
    testsupport::TempDir temp;
    std::string folder = temp.Path() + "/";
    // A folder whose name is not UTF-8.
    std::string notUtf8 = temp.Path() + "/caf\xe9/\xff\xc3 x/";
};

TEST_F(SaveMarkerTest, EveryTestNameComesBackWhole) {
    for (const auto& [title, folder] : [&] {
             std::vector<std::pair<std::string, std::string>> cases;
             for (const std::string& title : kTitles)
                 cases.emplace_back(title, this->folder);
             for (const std::string& title : {kTitles[0], kTitles[10], kTitles[11]})
                 cases.emplace_back(title, notUtf8);
             return cases;
         }()) {
        SCOPED_TRACE(testing::PrintToString(title) + " in " + testing::PrintToString(folder));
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
        // The database's file keeps its bytes too.
        ASSERT_TRUE(ParseSaveMarker(MarkerOf(title, folder, folder + "DATABASE/" + title + ".mdb"), folder,
                                    title, marker));
        EXPECT_EQ(marker.databaseFolder, folder + "DATABASE");
        EXPECT_EQ(marker.databaseName, title);
    }
}

// Each name is written as its text where its bytes are UTF-8 (a marker stays
// readable), else as its bytes, one spelling each. A marker the previous
// program wrote, its names text only, is read; where it lost a byte of its
// folder (U+FFFD in its place) it names no folder here, and reading it says
// so: it is whole, but not this folder's.
TEST_F(SaveMarkerTest, NamesAreWrittenAsTextOrAsTheirBytes) {
    EXPECT_EQ(SaveMarkerHead("a.zoz", "a.imd", "/x/", ""),
              R"({"copy":"a.imd","database":"","folder":"/x/","run":"a.zoz","version":3})"
              "\n");
    EXPECT_EQ(SaveMarkerHead("a.zoz", "a.imd", "/caf\xe9/", ""),
              R"({"copy":"a.imd","database":"","folder":{"bytes":"L2NhZukv"},"run":"a.zoz","version":3})"
              "\n");
    EXPECT_EQ(SaveMarkerMadeLine("\xff.zoz", Identity(1, 2, 3)),
              R"({"device":"1","inode":"2","made":{"bytes":"/y56b3o="},"size":3})"
              "\n");

    SaveMarker marker;
    const std::string lossy = temp.Path() + "/caf\xef\xbf\xbd/\xef\xbf\xbd\xef\xbf\xbd x/";
    const std::string previous = R"({"version":2,"run":"t.zoz","copy":"t.imd","folder":")" + lossy +
                                 R"(","database":"/p/DATABASE"})"
                                 "\n" +
                                 R"({"made":"t.imd","device":"2049","inode":"12","size":-1,"born":7})"
                                 "\n";
    EXPECT_EQ(ReadSaveMarker(previous, notUtf8, "t", marker), SaveMarkerReading::NotItsOwn);
    std::filesystem::create_directories(lossy);
    ASSERT_EQ(ReadSaveMarker(previous, lossy, "t", marker), SaveMarkerReading::Read);
    EXPECT_EQ(marker.made.size(), 1u);
    // Another title's whole marker is not this one's either; a damaged one is damaged.
    EXPECT_EQ(ReadSaveMarker(MarkerOf("u", folder, ""), folder, "t", marker), SaveMarkerReading::NotItsOwn);
    EXPECT_EQ(ReadSaveMarker("{}\n", folder, "t", marker), SaveMarkerReading::Damaged);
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
             {R"("version":2)", R"("version":4)"},
             {R"("version":2)", R"("version":1)"},
             {R"("run":"My Test.zoz")",
              R"("run":{"bytes":"TXkgVGVzdC56b3o="})"}, // bytes in a text-only version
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
    // A name's bytes object in the current version: only its one field, in
    // canonical base64, is read ("My Test.zoz" as bytes reads as the name).
    const std::string current = replaced(head, R"("version":2)", R"("version":3)");
    ASSERT_TRUE(
        ParseSaveMarker(replaced(current, R"("run":"My Test.zoz")", R"("run":{"bytes":"TXkgVGVzdC56b3o="})") +
                            "\n" + made + "\n",
                        folder, title, marker))
        << "the name as its bytes";
    for (const std::string value :
         {R"({"bytes":"TXkgVGVzdC56b3o"})", R"({"bytes":"TXkgVGVzdC56b3o=="})",
          R"({"bytes":"TXkgVGVzdC56b3p="})", R"({"bytes":"TXkg VGVzdC56b3o="})",
          R"({"bytes":"TXkg\nVGVzdC56b3o="})", R"({"bytes":"TXkgVGVzdC56b3o=","x":1})",
          R"({"Bytes":"TXkgVGVzdC56b3o="})", R"({"bytes":7})", R"({"bytes":["TXkgVGVzdC56b3o="]})", R"({})",
          R"({"bytes":"TXkgVGVzdC56b3o=\u00e9"})", R"(["TXkgVGVzdC56b3o="])", R"(7)", R"(null)"})
        damaged.push_back(replaced(current, R"("run":"My Test.zoz")", std::string(R"("run":)") + value) +
                          "\n" + made + "\n");
    damaged.push_back(current + "\n" +
                      replaced(made, R"("made":"My Test.imd")", R"("made":{"bytes":"TXkgVGVzdC5pbWQ"})") +
                      "\n");
    for (std::size_t i = 0; i < damaged.size(); ++i)
        EXPECT_FALSE(ParseSaveMarker(damaged[i], folder, title, marker)) << i << ": " << damaged[i];
}

// Random bytes changed, dropped or added, over many rounds: refused, or read
// as a marker of this very test.
TEST_F(SaveMarkerTest, RandomDamageIsRefusedOrReadAsItsOwnTest) {
    // A title of text, and one of bytes in a folder of bytes (their base64 damaged too).
    for (const auto& [title, folder] : {std::pair<std::string, std::string>{"a \"b\" = c", folder},
                                        std::pair<std::string, std::string>{"caf\xe9 \xff", notUtf8}}) {
        SCOPED_TRACE(testing::PrintToString(title));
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
}

} // namespace
