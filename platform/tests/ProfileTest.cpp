#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "platform/SimulatedDisk.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::TempDir;

// A settings file as other programs and hand editors leave them: comments,
// blanks around names and values, quotes, a repeated section in another case,
// keys that differ only in case, a line without '='.
const char* const kFixture = "; written by hand\r\n"
                             "[General]\r\n"
                             "Name =  Alpha  \r\n"
                             "Path=\"  C:\\x\\  \"\r\n"
                             "Empty=\r\n"
                             "NoEquals\r\n"
                             "Count=42\r\n"
                             "Negative=-17abc\r\n"
                             "Letters=abc\r\n"
                             "Plus= +8 \r\n"
                             "Half=\"abc\r\n"
                             "\r\n"
                             "[ Other ]\r\n"
                             ";Hidden=1\r\n"
                             "KEY=upper\r\n"
                             "key=lower\r\n"
                             "Long=0123456789ABCDEF\r\n"
                             "[general]\r\n"
                             "Extra=1\r\n";

struct ReadCase {
    const char* what;
    const char* section; // null: section list
    const char* key;     // null: key list
    const char* def;
    DWORD size;
    std::string expected; // the value; for lists the buffer through its closing double NUL
    DWORD count;
    bool list;
};

TEST(Profile, ReadsFollowTheProfileRules) {
    using namespace std::string_literals;
    const ReadCase cases[] = {
        {"value loses surrounding blanks", "General", "Name", "d", 64, "Alpha", 5, false},
        {"enclosing quotes removed, inner blanks kept", "General", "Path", "d", 64, "  C:\\x\\  ", 9, false},
        {"one quote alone stays", "General", "Half", "d", 64, "\"abc", 4, false},
        {"section and key without regard to case", "GENERAL", "nAmE", "d", 64, "Alpha", 5, false},
        {"blanks inside the brackets do not count", "other", "Long", "d", 64, "0123456789ABCDEF", 16, false},
        {"keys differing only in case: the first wins", "Other", "key", "d", 64, "upper", 5, false},
        {"a present empty value is not the default", "General", "Empty", "d", 64, "", 0, false},
        {"a repeated section adds its keys", "General", "Extra", "d", 64, "1", 1, false},
        {"a comment is no key", "Other", ";Hidden", "dflt", 64, "dflt", 4, false},
        {"missing key: default without trailing blanks", "General", "Nope", "  dflt  ", 64, "  dflt", 6,
         false},
        {"missing section: default", "Nope", "Name", "dflt", 64, "dflt", 4, false},
        {"null default reads as empty", "Nope", "Name", nullptr, 64, "", 0, false},
        {"value longer than the buffer: size-1 characters", "Other", "Long", "d", 8, "0123456", 7, false},
        {"default longer than the buffer is cut too", "General", "Nope", "abcdefgh", 4, "abc", 3, false},
        {"buffer of one holds only the terminator", "General", "Name", "d", 1, "", 0, false},
        {"section list", nullptr, "ignored", "d", 64, "General\0Other\0\0"s, 14, true},
        {"empty section lists too", "", nullptr, "d", 64, "General\0Other\0\0"s, 14, true},
        {"section list cut: size-2", nullptr, nullptr, "d", 11, "General\0O\0\0"s, 9, true},
        {"section list that just fits", nullptr, nullptr, "d", 15, "General\0Other\0\0"s, 14, true},
        {"key list, comments left out", "OTHER", nullptr, "d", 64, "KEY\0Long\0\0"s, 9, true},
        {"key list of a repeated section", "general", "", "d", 128,
         "Name\0Path\0Empty\0NoEquals\0Count\0Negative\0Letters\0Plus\0Half\0Extra\0\0"s, 64, true},
        {"key list cut: size-2", "Other", nullptr, "d", 8, "KEY\0Lo\0\0"s, 6, true},
        {"key list of a missing section is empty", "Nope", nullptr, "d", 8, "\0\0"s, 0, true},
    };
    TempDir dir;
    std::string file = dir.Write("a.ini", kFixture);
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> buffer(c.size + 8, '\x7f');
        DWORD n = GetPrivateProfileString(c.section, c.key, c.def, buffer.data(), c.size, file.c_str());
        EXPECT_EQ(n, c.count);
        if (c.list) {
            // The list as a caller walks it: names up to the first double NUL.
            std::size_t end = 0;
            while (end + 1 < c.size && !(buffer[end] == '\0' && buffer[end + 1] == '\0'))
                ++end;
            ASSERT_LT(end + 1, c.size) << "no double NUL";
            EXPECT_EQ(std::string(buffer.data(), end + 2), c.expected);
        } else {
            EXPECT_EQ(std::string(buffer.data(), n), c.expected);
            EXPECT_EQ(buffer[n], '\0');
        }
        for (std::size_t i = c.size; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '\x7f') << "written past the buffer";
    }
}

TEST(Profile, MissingFileGivesDefaultsAndEmptyLists) {
    TempDir dir;
    std::string file = dir.File("none.ini");
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("S", "K", "def ", buffer, sizeof buffer, file.c_str()), 3u);
    EXPECT_STREQ(buffer, "def");
    EXPECT_EQ(GetPrivateProfileSectionNames(buffer, sizeof buffer, file.c_str()), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("S", "K", -5, file.c_str())), -5);
}

TEST(Profile, StringOverloadCutsLikeItsBuffer) {
    TempDir dir;
    std::string file = dir.Write("a.ini", kFixture);
    EXPECT_EQ(GetPrivateProfileString("General", "Name", "d", file), "Alpha");
    EXPECT_EQ(GetPrivateProfileString("Other", "Long", "d", file, 5), "0123");
    EXPECT_EQ(GetPrivateProfileString("", "", "", file), std::string("General\0Other\0", 14));
    EXPECT_EQ(platform::ProfileSectionNames(file), (std::vector<std::string>{"General", "Other"}));
    EXPECT_EQ(platform::ProfileKeyNames(file, "other"), (std::vector<std::string>{"KEY", "Long"}));

    // A 300-character value written whole comes back as 254 through a 255 buffer.
    std::string longText(300, 'x');
    ASSERT_TRUE(WritePrivateProfileString("T", "Text", longText, file));
    EXPECT_EQ(GetPrivateProfileString("T", "Text", "", file, 255), std::string(254, 'x'));
}

TEST(Profile, IntegerReads) {
    struct Case {
        const char* key;
        int def;
        int expected;
    } cases[] = {
        {"Count", 7, 42},                       // plain
        {"Negative", 7, -17},                   // sign, then parsing stops at the first non-digit
        {"Letters", 7, 0},                      // present without digits
        {"Plus", 7, 8},                         // blanks gone, plus sign
        {"Empty", 7, 7},                        // empty value reads as missing
        {"NoEquals", 7, 7},   {"Nope", -1, -1}, // missing key
    };
    TempDir dir;
    std::string file = dir.Write("a.ini", kFixture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("general", c.key, c.def, file.c_str())), c.expected);
    }
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(std::string("Other"), std::string("Long"), 3, file)),
              123456789);
}

struct WriteCase {
    const char* what;
    const char* before; // null: no file
    const char* section;
    const char* key;
    const char* value;
    BOOL result;
    const char* after; // null: no file afterwards
};

TEST(Profile, WritesChangeOnlyTheirLines) {
    const WriteCase cases[] = {
        {"create on write", nullptr, "Sec", "Key", "Val", TRUE, "[Sec]\r\nKey=Val\r\n"},
        {"new key into a new section of a file without final line end", "[A]\nx=1", "B", "k", "v", TRUE,
         "[A]\nx=1\n[B]\nk=v\n"},
        {"rewritten key keeps its place, spelling and line end", "; c\r\n[A]\r\n;note\r\n  x = 1\r\ny=2\r\n",
         "a", "X", "9", TRUE, "; c\r\n[A]\r\n;note\r\nx=9\r\ny=2\r\n"},
        {"new key goes after the section's last key", "[A]\nx=1\n\n;next\n[B]\nz=3\n", "A", "new", "5", TRUE,
         "[A]\nx=1\nnew=5\n\n;next\n[B]\nz=3\n"},
        {"new key into an empty section", "[A]\n[B]\n", "a", "k", "v", TRUE, "[A]\nk=v\n[B]\n"},
        {"new key of a repeated section goes into its last part", "[A]\nx=1\n[B]\n[a]\ny=2\n", "A", "z", "3",
         TRUE, "[A]\nx=1\n[B]\n[a]\ny=2\nz=3\n"},
        {"null value deletes the key", "[A]\nx=1\ny=2\n[B]\nx=3\n", "A", "X", nullptr, TRUE,
         "[A]\ny=2\n[B]\nx=3\n"},
        {"null key deletes the section, every part of it", "[A]\nx=1\n[B]\ny=2\n[a]\nz=1\n", "a", nullptr,
         nullptr, TRUE, "[B]\ny=2\n"},
        {"deleting a missing key leaves the file alone", "[A]\nx=1", "A", "q", nullptr, TRUE, "[A]\nx=1"},
        {"the value it holds already leaves the file alone", "[A]\n  x = 1 \ny=2", "a", "X", "1", TRUE,
         "[A]\n  x = 1 \ny=2"},
        {"a repeated key takes a new value in its first line", "[A]\nx=1\nx=2\n", "A", "x", "2", TRUE,
         "[A]\nx=2\nx=2\n"},
        {"deleting from a missing file creates nothing", nullptr, "A", nullptr, nullptr, TRUE, nullptr},
        {"line breaks in a value add no lines", "[A]\n", "A", "x", "1\r\n[Evil]\nk=v", TRUE,
         "[A]\nx=1 [Evil] k=v\n"},
        {"empty value", "[A]\nx=1\n", "A", "x", "", TRUE, "[A]\nx=\n"},
        {"section name with ']' refused", "[A]\n", "a]b", "k", "v", FALSE, "[A]\n"},
        {"key with '=' refused", "[A]\n", "A", "k=v", "v", FALSE, "[A]\n"},
        {"key that would read as a section refused", "[A]\n", "A", "[k", "v", FALSE, "[A]\n"},
        {"key that would read as a comment refused", "[A]\n", "A", ";k", "v", FALSE, "[A]\n"},
        {"empty key refused (only null deletes)", "[A]\nx=1\n", "A", "", "v", FALSE, "[A]\nx=1\n"},
        {"null section refused", "[A]\n", nullptr, "k", "v", FALSE, "[A]\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string file = c.before ? dir.Write("w.ini", c.before) : dir.File("w.ini");
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, file.c_str()), c.result);
        if (c.after)
            EXPECT_EQ(TempDir::Read(file), c.after);
        else
            EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(Profile, WriteThenReadBack) {
    TempDir dir;
    std::string file = dir.Write("w.ini", kFixture);
    ASSERT_TRUE(WritePrivateProfileString("General", "Name", "Beta", file));
    ASSERT_TRUE(WritePrivateProfileString("New", "Quoted", "\" spaced \"", file));
    EXPECT_EQ(GetPrivateProfileString("general", "NAME", "", file), "Beta");
    EXPECT_EQ(GetPrivateProfileString("new", "quoted", "", file), " spaced ");
    EXPECT_EQ(platform::ProfileSectionNames(file), (std::vector<std::string>{"General", "Other", "New"}));
}

// A text of several lines comes back whole: its line breaks (as "\r\n"),
// backslashes, blanks and quotes at its ends; the file keeps one line per
// key. A missing key gives the default as it is; a stored form past the
// buffer is cut at a whole character.
TEST(Profile, TextsOfSeveralLinesComeBackWhole) {
    TempDir dir;
    const std::string file = dir.Write("t.ini", kFixture);
    const std::pair<std::string, std::string> cases[] = {
        {"Team\r\nKart 125\r\n\r\nrookies", "Team\r\nKart 125\r\n\r\nrookies"},
        {"lf\nonly\rcr", "lf\r\nonly\r\ncr"},
        {"C:\\new\\\\n", "C:\\new\\\\n"},
        {"  blanks at both ends\t", "  blanks at both ends\t"},
        {"\"quoted\"", "\"quoted\""},
        {"\"", "\""},
        {"", ""},
        {"\r\n", "\r\n"},
        {"trailing\\", "trailing\\"},
    };
    for (const auto& [text, back] : cases) {
        ASSERT_TRUE(platform::WriteProfileText("Team", "Info", text, file)) << text;
        EXPECT_EQ(platform::ReadProfileText("team", "info", "default", file, 512), back) << text;
        EXPECT_EQ(platform::ProfileTextBytes(text),
                  GetPrivateProfileString("Team", "Info", "", file, 4096).size())
            << text;
    }
    EXPECT_EQ(GetPrivateProfileString("General", "Name", "", file), "Alpha") << "the other lines stay";
    EXPECT_EQ(platform::ReadProfileText("Team", "Missing", "To insert \\n here", file, 512),
              "To insert \\n here");
    // 511 bytes come back from a 512-byte read; an umlaut across the cut is left out whole.
    ASSERT_TRUE(platform::WriteProfileText("Team", "Info", std::string(510, 'x') + "\xC3\xA4", file));
    EXPECT_EQ(platform::ReadProfileText("Team", "Info", "", file, 512), std::string(510, 'x'));
}

// Team texts saved one after another, each read back as written (line
// breaks as "\r\n") or refused with the file as it was: a changed value is
// always written, however the value before it was quoted; a text of one line
// reads alike through a plain read, as older programs read it.
TEST(Profile, TextsSavedOneAfterAnotherReadBackAsWrittenOrRefused) {
    using namespace std::string_literals;
    TempDir dir;
    const std::string file = dir.Write("t.ini", "[Team]\r\nName=first\r\n");
    std::string longText; // 600 bytes with a backslash and an umlaut in every 30
    for (int i = 0; longText.size() < 600; ++i)
        longText +=
            i % 15 == 0 ? "\\" : (i % 15 == 7 ? "\xC3\xA4" : std::string(1, static_cast<char>('a' + i % 26)));
    struct Case {
        std::string text;
        bool refused;
    };
    const Case cases[] = {
        {"\" a\"", false},
        {" a", false},
        {"\" a\"", false},
        {"\"a\"", false},
        {"a", false},
        {"\"", false},
        {"\"a", false},
        {"  leading blanks", false},
        {"trailing blanks\t ", false},
        {"Results in C:\\new\\runs \\\\server\\share", false},
        {"two\r\nlines with C:\\new", false},
        {"two\r\nlines with C:\\new ", false},
        {"Results in C:\\new\\runs \\\\server\\share", false},
        {"\\n", false},
        {"\r\n\"quoted line\"\r\n", false},
        {"NUL\0inside"s, true},
        {"\" a\0\""s, true},
        {"\0"s, true},
        {longText, false},
        {longText + "\r\n" + longText, false},
        {"", false},
    };
    std::string expected = "first";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const std::string before = TempDir::Read(file);
        EXPECT_EQ(platform::WriteProfileText("Team", "Name", c.text, file), c.refused ? FALSE : TRUE);
        if (c.refused) {
            EXPECT_EQ(TempDir::Read(file), before);
        } else {
            expected = c.text;
        }
        EXPECT_EQ(platform::ReadProfileText("Team", "Name", "default", file, 4096), expected);
        if (expected.find_first_of("\r\n") == std::string::npos) {
            EXPECT_EQ(GetPrivateProfileString("Team", "Name", "", file, 4096), expected) << "a plain read";
        }
        EXPECT_EQ(platform::ProfileTextBytes(expected),
                  GetPrivateProfileString("Team", "Name", "", file, 4096).size());
    }
    // The same text again leaves the file untouched: no rewrite.
    ASSERT_TRUE(platform::WriteProfileText("Team", "Name", "one\r\ntwo", file));
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    ASSERT_TRUE(platform::WriteProfileText("Team", "Name", "one\ntwo", file));
    struct stat second {};
    ASSERT_EQ(::stat(file.c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino) << "an unchanged text was written again";
}

// A settings file written before texts were escaped reads exactly as
// before; so does a value another program rewrote plainly after an escaped
// one (its mark no longer fits it). A plain write tells a changed value by
// what it reads back as.
TEST(Profile, ValuesWithoutTheirMarkReadAsBefore) {
    TempDir dir;
    const std::string old =
        dir.Write("old.ini", "[TeamInfo]\r\nInfo=Results in C:\\new\\runs \\\\server\\share\r\n"
                             "[TeamName]\r\nName=\"  Kart \\n Team  \"\r\n");
    EXPECT_EQ(platform::ReadProfileText("TeamInfo", "Info", "", old, 512),
              "Results in C:\\new\\runs \\\\server\\share");
    EXPECT_EQ(platform::ReadProfileText("TeamName", "Name", "", old, 512), "  Kart \\n Team  ");

    const std::string file = dir.File("new.ini");
    ASSERT_TRUE(platform::WriteProfileText("TeamInfo", "Info", "one\r\nC:\\two", file));
    EXPECT_EQ(platform::ReadProfileText("TeamInfo", "Info", "", file, 512), "one\r\nC:\\two");
    // An older program writes the key plainly and leaves the mark it does not know.
    ASSERT_TRUE(WritePrivateProfileString("TeamInfo", "Info", "C:\\new\\\\n", file));
    EXPECT_EQ(platform::ReadProfileText("TeamInfo", "Info", "", file, 512), "C:\\new\\\\n");
    // Its text of one line written again takes the mark away.
    ASSERT_TRUE(platform::WriteProfileText("TeamInfo", "Info", "C:\\new\\\\n", file));
    EXPECT_EQ(platform::ProfileKeyNames(file, "TeamInfo"), std::vector<std::string>{"Info"});

    // Removing the text takes its mark with it and leaves the other keys.
    ASSERT_TRUE(platform::WriteProfileText("TeamInfo", "Info", "one\r\ntwo", file));
    ASSERT_TRUE(WritePrivateProfileString("TeamInfo", "Other", "kept", file));
    ASSERT_TRUE(platform::DeleteProfileText("TeamInfo", "Info", file));
    EXPECT_EQ(platform::ProfileKeyNames(file, "TeamInfo"), std::vector<std::string>{"Other"});
    EXPECT_EQ(platform::ReadProfileText("TeamInfo", "Info", "default", file, 512), "default");
    EXPECT_TRUE(platform::DeleteProfileText("TeamInfo", "Info", file)) << "nothing left to remove";

    // A plain write: "\"x\"" reads as x, "\"\"x\"\"" as "x": written, not taken for unchanged.
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "\"x\"", file));
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "\"\"x\"\"", file));
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", file), "\"x\"");
    ASSERT_TRUE(WritePrivateProfileString("S", "K", " \"x\" ", file));
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", file), "x");
}

// Several changes in one rewrite: every one written, or, when one is refused
// or the disk is full, none and the file byte for byte as it was.
TEST(Profile, ChangesAreAllWrittenOrNone) {
    using namespace std::string_literals;
    using Kind = platform::ProfileChange::Kind;
    TempDir dir;
    const std::string original = "; settings\r\n[TeamInfo]\r\nInfo=old\r\n[TeamName]\r\nName=\"  old \"\r\n"
                                 "[TeamLogo]\r\nFile=/old.bmp\r\n";
    const std::vector<platform::ProfileChange> good = {
        {Kind::Text, "TeamInfo", "Info", "two\r\nlines C:\\new"},
        {Kind::RemoveText, "TeamName", "Name", ""},
        {Kind::Value, "TeamLogo", "File", "/logo.bmp"},
    };
    struct Case {
        const char* name;
        std::vector<platform::ProfileChange> changes;
        bool written;
    };
    const Case cases[] = {
        {"all valid", good, true},
        {"a NUL in the last text", {good[0], good[2], {Kind::Text, "TeamName", "Name", "a\0b"s}}, false},
        {"a NUL in a value", {good[0], {Kind::Value, "TeamLogo", "File", "/a\0.bmp"s}}, false},
        {"a key no line can hold", {good[0], {Kind::Value, "TeamLogo", "=File", "x"}}, false},
        {"a section no line can hold", {good[0], {Kind::Text, "Team]", "Name", "x"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write("t.ini", original);
        EXPECT_EQ(platform::WriteProfileChanges(c.changes, file), c.written ? TRUE : FALSE);
        if (!c.written) {
            EXPECT_EQ(TempDir::Read(file), original);
            continue;
        }
        EXPECT_EQ(platform::ReadProfileText("TeamInfo", "Info", "", file, 512), "two\r\nlines C:\\new");
        EXPECT_EQ(platform::ReadProfileText("TeamName", "Name", "none", file, 512), "none");
        EXPECT_EQ(GetPrivateProfileString("TeamLogo", "File", "", file), "/logo.bmp");
        EXPECT_EQ(GetPrivateProfileString("", "", "", file, 4096), "TeamInfo\0TeamName\0TeamLogo\0"s);
    }

    // One rewrite: a disk with room for the new file once takes the lot; a
    // full one takes nothing.
    const std::string file = dir.Write("t.ini", original);
    ASSERT_TRUE(platform::WriteProfileChanges(good, file));
    const std::string after = TempDir::Read(file);
    dir.Write("t.ini", original);
    platform::SimulateFullDisk(dir.Path(), after.size());
    EXPECT_TRUE(platform::WriteProfileChanges(good, file));
    EXPECT_EQ(TempDir::Read(file), after);
    dir.Write("t.ini", original);
    platform::SimulateFullDisk(dir.Path(), after.size() - 1);
    EXPECT_FALSE(platform::WriteProfileChanges(good, file));
    platform::SimulateFullDisk("", 0);
    EXPECT_EQ(TempDir::Read(file), original);

    // A later change sees the earlier ones; changes that leave every value
    // as it reads leave the file untouched.
    ASSERT_TRUE(platform::WriteProfileChanges(
        {{Kind::Text, "New", "Info", "a\nb"}, {Kind::RemoveText, "New", "Info", ""}}, file));
    EXPECT_EQ(platform::ProfileKeyNames(file, "New"), std::vector<std::string>{});
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    EXPECT_TRUE(platform::WriteProfileChanges({{Kind::Text, "TeamInfo", "Info", "old"},
                                               {Kind::Value, "TeamLogo", "File", "/old.bmp"},
                                               {Kind::RemoveText, "Other", "Key", ""}},
                                              file));
    struct stat second {};
    ASSERT_EQ(::stat(file.c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino) << "unchanged values were written again";
}

TEST(Profile, WriteFailures) {
    TempDir dir;
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", dir.File("missing/folder/x.ini").c_str()));
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", dir.Path().c_str())); // a folder, not a file
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", ""));
}

TEST(Profile, ConcurrentWritersLoseNothing) {
    TempDir dir;
    std::string file = dir.File("c.ini");
    constexpr int kThreads = 4, kKeys = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k)
                WritePrivateProfileString("S" + std::to_string(t % 2),
                                          "K" + std::to_string(t) + "_" + std::to_string(k),
                                          std::to_string(k), file);
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("S" + std::to_string(t % 2),
                                                            "K" + std::to_string(t) + "_" + std::to_string(k),
                                                            -1, file)),
                      k);
}

// Damaged files read without overrunning buffers, and a write on any content
// reads back what was written.
// A file changed behind the profile functions' back (same size, same folder
// entry, at once) is read as it is now, never as it was parsed before.
TEST(Profile, ReadsSeeFilesChangedInPlace) {
    TempDir dir;
    const std::string path = dir.Write("a.ini", "[S]\nK=aaaa\n");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", path), "aaaa");
    for (int i = 0; i < 12; ++i)
        dir.Write("f" + std::to_string(i) + ".ini", "[S]\nK=x\n");
    for (int i = 0; i < 12; ++i) // more files than are kept parsed
        EXPECT_EQ(GetPrivateProfileString("S", "K", "", dir.File("f" + std::to_string(i) + ".ini")), "x");
    dir.Write("a.ini", "[S]\nK=bbbb\n");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", path), "bbbb");
    dir.Write("a.ini", "[S]\nK=cccc\n");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", path), "cccc");
    EXPECT_EQ(GetPrivateProfileInt("S", "N", 7, path), 7u);
    dir.Write("a.ini", "[S]\nN=1234\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "N", 7, path), 1234u);
    std::filesystem::remove(path);
    EXPECT_EQ(GetPrivateProfileString("S", "N", "gone", path), "gone");
}

// CR, LF and CRLF all end a line, so a value never carries a CR that a later
// write would turn into a blank; untouched lines keep their endings.
TEST(Profile, LoneCarriageReturnsEndLines) {
    TempDir dir;
    const std::string file = dir.Write("m.qmc", "[Channel]\r\nFormula=a+b\rUnit=km/h\r\n[Other]\rK=1\n");
    EXPECT_EQ(GetPrivateProfileString("Channel", "Formula", "", file), "a+b");
    EXPECT_EQ(GetPrivateProfileString("Channel", "Unit", "", file), "km/h");
    EXPECT_EQ(GetPrivateProfileString("Other", "K", "", file), "1");
    EXPECT_EQ(GetPrivateProfileString("", "", "", file), std::string("Channel\0Other\0", 14));
    ASSERT_TRUE(WritePrivateProfileString("Channel", "Name", "Sum", file));
    EXPECT_EQ(GetPrivateProfileString("Channel", "Formula", "", file), "a+b");
    EXPECT_EQ(TempDir::Read(file), "[Channel]\r\nFormula=a+b\rUnit=km/h\r\nName=Sum\r\n[Other]\rK=1\n");
    ASSERT_TRUE(WritePrivateProfileString("Other", "K", "2", file));
    EXPECT_EQ(TempDir::Read(file), "[Channel]\r\nFormula=a+b\rUnit=km/h\r\nName=Sum\r\n[Other]\rK=2\n");
    // A lone CR as the last line's end, then a new section after it.
    const std::string last = dir.Write("l.ini", "[A]\rx=1\r");
    ASSERT_TRUE(WritePrivateProfileString("B", "y", "2", last));
    EXPECT_EQ(TempDir::Read(last), "[A]\rx=1\r[B]\r\ny=2\r\n");
    EXPECT_EQ(GetPrivateProfileString("A", "x", "", last), "1");
}

TEST(Profile, DamagedFilesStayUsable) {
    TempDir dir;
    // The fixture with a text of several lines and its mark.
    const std::string marked = dir.Write("base.ini", kFixture);
    ASSERT_TRUE(platform::WriteProfileText("Team", "Info", " C:\\kart\r\n\"125\" ", marked));
    std::string base = TempDir::Read(marked);
    std::mt19937 rng(20240331);
    const char specials[] = {'[', ']', '=', ';', '"', '\r', '\n', '\0', ' ', '\t'};
    for (int round = 0; round < 300; ++round) {
        std::string bytes = base;
        int damage = 1 + static_cast<int>(rng() % 8);
        for (int d = 0; d < damage; ++d) {
            std::size_t at = rng() % bytes.size();
            bytes[at] = (rng() % 2) ? specials[rng() % sizeof specials] : static_cast<char>(rng() % 256);
        }
        std::string file = dir.Write("d.ini", bytes);
        for (DWORD size : {2u, 7u, 64u}) {
            std::vector<char> buffer(size + 4, '\x7f');
            DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buffer.data(), size, file.c_str());
            ASSERT_LE(n, size - 1);
            n = GetPrivateProfileString("General", nullptr, "", buffer.data(), size, file.c_str());
            ASSERT_LE(n, size - 1);
            n = GetPrivateProfileString("Other", "Long", "x", buffer.data(), size, file.c_str());
            ASSERT_LE(n, size - 1);
            for (std::size_t i = size; i < buffer.size(); ++i)
                ASSERT_EQ(buffer[i], '\x7f');
        }
        GetPrivateProfileInt("General", "Count", 0, file.c_str());
        // A damaged text or mark reads as escaped or plainly, never past the buffer's cut.
        ASSERT_LE(platform::ReadProfileText("Team", "Info", "", file, 16).size(), 15u);
        ASSERT_TRUE(WritePrivateProfileString("General", "Probe", "value " + std::to_string(round), file));
        ASSERT_EQ(GetPrivateProfileString("General", "Probe", "", file), "value " + std::to_string(round));
        const std::string text = "line " + std::to_string(round) + "\r\n\\ ";
        ASSERT_TRUE(platform::WriteProfileText("Team", "Info", text, file));
        ASSERT_EQ(platform::ReadProfileText("Team", "Info", "", file, 512), text);
    }
}

} // namespace
