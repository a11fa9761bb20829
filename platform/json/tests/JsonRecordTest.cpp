// Records written as one JSON line and read back: every text a user can
// type, whole numbers over their range; anything else is refused by type.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

namespace {

// Writes texts, signed and unsigned numbers under keys t0, i0, u0 and so on, turns the record into
// a line, parses that into a fresh record and reads each value back by its type. The texts cover
// blanks, quotes, line breaks, non-ASCII letters, an embedded NUL and text that looks like JSON.
// The integers include both ends of the range and 9007199254740993, one above 2^53, which a double
// cannot hold.
TEST(JsonRecord, TextsAndNumbersComeBackAsTheyWent) {
    const std::vector<std::string> texts = {"",
                                            "My Test",
                                            "two  blanks",
                                            " leading",
                                            "trailing ",
                                            "a \"quote\" and 'one'",
                                            "k=v",
                                            "100%",
                                            "#1",
                                            "Größe Łódź 試験",
                                            "line\nbreak\r\ttab",
                                            "back\\slash",
                                            std::string("nul\0inside", 10),
                                            "{\"json\":1}"};
    const std::vector<std::int64_t> integers = {0,
                                                -1,
                                                1,
                                                std::numeric_limits<std::int64_t>::max(),
                                                std::numeric_limits<std::int64_t>::min(),
                                                9007199254740993};
    // Includes the top of the range and 2^63, one past the int64 maximum.
    const std::vector<std::uint64_t> unsignedOnes = {0, 1, std::numeric_limits<std::uint64_t>::max(),
                                                     9223372036854775808u};
    platform::JsonRecord record;
    for (std::size_t i = 0; i < texts.size(); ++i)
        record.SetText("t" + std::to_string(i), texts[i]);
    for (std::size_t i = 0; i < integers.size(); ++i)
        record.SetInteger("i" + std::to_string(i), integers[i]);
    for (std::size_t i = 0; i < unsignedOnes.size(); ++i)
        record.SetUnsigned("u" + std::to_string(i), unsignedOnes[i]);
    record.SetText("a key with = and blanks", "x");
    const std::string line = record.ToLine();
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";

    platform::JsonRecord back;
    ASSERT_TRUE(platform::JsonRecord::FromText(line, back)) << line;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string text;
        EXPECT_TRUE(back.Text("t" + std::to_string(i), text));
        EXPECT_EQ(text, texts[i]);
    }
    for (std::size_t i = 0; i < integers.size(); ++i) {
        // Starting n at 7, a value not among the inputs, shows a getter that returns true without
        // writing.
        std::int64_t n = 7;
        EXPECT_TRUE(back.Integer("i" + std::to_string(i), n));
        EXPECT_EQ(n, integers[i]);
    }
    for (std::size_t i = 0; i < unsignedOnes.size(); ++i) {
        std::uint64_t n = 7;
        EXPECT_TRUE(back.Unsigned("u" + std::to_string(i), n));
        EXPECT_EQ(n, unsignedOnes[i]);
    }
    std::string text;
    EXPECT_TRUE(back.Text("a key with = and blanks", text));
    // Every key written is there exactly once, the one with blanks and an equals sign included, so
    // the generated keys never collide.
    EXPECT_EQ(back.Keys().size(), texts.size() + integers.size() + unsignedOnes.size() + 1);
}

// Names of the file system are bytes: every one comes back byte for byte,
// UTF-8 or not (each single byte, cut and overlong sequences, surrogates,
// beyond U+10FFFF, a NUL, a long path of them), as text where it is UTF-8.
TEST(JsonRecord, NamesComeBackByteForByte) {
    std::vector<std::string> names = {"",
                                      "plain",
                                      "Größe Łódź 試験",
                                      "caf\xe9",
                                      "/tmp/caf\xe9/run \xff.zoz",
                                      "cut \xc3",
                                      "\xed\xa0\x80",
                                      "\xc0\xaf",
                                      "\xf4\x90\x80\x80",
                                      std::string("nul\0\xfe", 5),
                                      "\xef\xbf\xbd"};
    // Then every single byte value as a name of its own.
    for (int byte = 0; byte < 256; ++byte)
        names.push_back(std::string(1, static_cast<char>(byte)));
    // And one long name: all 256 byte values from high to low, four times over.
    std::string everyByte;
    for (int round = 0; round < 4; ++round)
        for (int byte = 255; byte >= 0; --byte)
            everyByte.push_back(static_cast<char>(byte));
    names.push_back(everyByte);
    platform::JsonRecord record;
    for (std::size_t i = 0; i < names.size(); ++i)
        record.SetName("n" + std::to_string(i), names[i]);
    platform::JsonRecord back;
    ASSERT_TRUE(platform::JsonRecord::FromText(record.ToLine(), back));
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(names[i]));
        // Starting name at "x" shows a getter that succeeds without writing.
        std::string name = "x";
        EXPECT_TRUE(back.Name("n" + std::to_string(i), name));
        EXPECT_EQ(name, names[i]);
        // Text where it is UTF-8, so that a record stays readable.
        std::string text;
        // Text succeeds only for names stored as strings: the first three, the encoding of U+FFFD,
        // and single bytes below 0x80, tested here as a non-negative char.
        EXPECT_EQ(back.Text("n" + std::to_string(i), text),
                  i < 3 || names[i] == "\xef\xbf\xbd" || (names[i].size() == 1 && names[i][0] >= 0));
    }
    // A name's bytes object: its one field in canonical base64, nothing else.
    ASSERT_TRUE(platform::JsonRecord::FromText(
        R"({"ok":{"bytes":"/w=="},"text":"t","short":{"bytes":"/w"},"loose":{"bytes":"/x=="},)"
        R"("blank":{"bytes":"/w= ="},"more":{"bytes":"/w==","x":"y"},"number":{"bytes":1},"empty":{},)"
        R"("list":["/w=="],"none":null,"num":1,"wide":{"bytes":"/w==\u00ff"}})",
        record));
    // FromText replaced the object, so record now holds only these hand-written fields.
    std::string name;
    EXPECT_TRUE(record.Name("ok", name));
    EXPECT_EQ(name, "\xff");
    EXPECT_TRUE(record.Name("text", name));
    EXPECT_EQ(name, "t");
    // Refused in turn are missing padding, non-zero leftover bits, and a blank inside the base64.
    // So are a second field, a number instead of a string, an empty object, an array, null, a bare
    // number, a non-ASCII character and a key that is not there.
    for (const char* key :
         {"short", "loose", "blank", "more", "number", "empty", "list", "none", "num", "wide", "missing"})
        EXPECT_FALSE(record.Name(key, name)) << key;
    // A bytes object is no text, so Text refuses it even where Name accepts it.
    EXPECT_FALSE(record.Text("ok", name));
}

// Reads hand-written JSON so each getter meets values of every other type, then tries whole
// documents that are not one object.
TEST(JsonRecord, AFieldOfAnotherTypeOrNoRecordIsRefused) {
    platform::JsonRecord record;
    ASSERT_TRUE(platform::JsonRecord::FromText(
        R"({"text":"1","number":1,"half":1.5,"huge":1e300,"beyond":9223372036854775808,"negative":"-1",)"
        R"("zero":"01","blank":" 1","tooLong":"184467440737095516150","list":[1],"object":{},"none":null})",
        record));
    std::string text;
    std::int64_t n = 0;
    std::uint64_t u = 0;
    EXPECT_FALSE(record.Integer("text", n));
    EXPECT_FALSE(record.Text("number", text));
    // Unsigned takes only its decimal string form, never a JSON number.
    EXPECT_FALSE(record.Unsigned("number", u));
    // Integer refuses a fraction, values beyond the int64 range (1e300, and 2^63, one past the
    // maximum) and non-numbers; Text refuses all of these too.
    for (const char* key : {"half", "huge", "beyond", "list", "object", "none", "missing"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(record.Integer(key, n));
        EXPECT_FALSE(record.Text(key, text));
    }
    // Unsigned refuses a sign, a leading zero, a leading blank, a 21-digit text and a missing key.
    for (const char* key : {"negative", "zero", "blank", "tooLong", "text2"})
        EXPECT_FALSE(record.Unsigned(key, u)) << key;
    // The string "1" is an unsigned number even though Integer refused it.
    EXPECT_TRUE(record.Unsigned("text", u));
    EXPECT_EQ(u, 1u);

    // Not one whole object: cut short, two, an array, not UTF-8, trailing bytes.
    for (const std::string& damaged :
         {std::string(), std::string("{"), std::string(R"({"a":"b)"), std::string(R"({"a":1}{"b":2})"),
          std::string("[1]"), std::string("\"text\""), std::string("{\"a\":\"\xff\"}"),
          std::string(R"({"a":1} x)"), std::string(R"({"a":01})"), std::string(R"({a:1})")}) {
        // The damaged texts also hold a number with a leading zero, an unquoted key and a byte
        // 0xFF in a string, none of which JSON allows.
        platform::JsonRecord refused;
        EXPECT_FALSE(platform::JsonRecord::FromText(damaged, refused)) << damaged;
    }
}

} // namespace
