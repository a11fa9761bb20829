// The spreadsheet writer: the exact bytes of its records, and a written file
// read back by an independent BIFF reader (python3 with xlrd).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/controls/MiniExcel.h"
#include "tests/support/TempDir.h"

namespace {

using trelvo::CMiniExcel;
using Bytes = std::vector<unsigned char>;

// Every record is a 16-bit type and a 16-bit payload length, both little-endian, then the payload;
// this opening record carries 4 payload bytes.
const Bytes kBof = {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00};
// The closing record has no payload, so every serialized sheet ends with these 4 bytes.
const Bytes kEof = {0x0A, 0x00, 0x00, 0x00};

// Joins expected records in order, so each expectation reads as the sequence of records in the
// file.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Reads the written file back as raw bytes for a byte-for-byte comparison.
Bytes FileBytes(const std::string& path) {
    const std::string s = testsupport::TempDir::Read(path);
    return Bytes(s.begin(), s.end());
}

TEST(MiniExcel, EmptySheetIsBofAndEof) {
    testsupport::TempDir dir;
    CMiniExcel sheet;
    ASSERT_TRUE(sheet.Save(dir.File("empty.xls")));
    // With no cells the file holds only the opening and closing records.
    EXPECT_EQ(FileBytes(dir.File("empty.xls")), Concat({kBof, kEof}));
}

TEST(MiniExcel, LabelRecordBytesAndSparseCells) {
    CMiniExcel sheet;
    // Cells are set out of row order and one twice, so the output shows that records are ordered
    // by row and column and that only the last text of a cell is kept.
    sheet.SetText(sheet.GetCell(3, 1), "zz");
    sheet.SetText(sheet.GetCell(1, 2), "first");
    sheet.SetText(sheet.GetCell(1, 2), "ab");  // the second text holds
    sheet.SetText(sheet.GetCell(0, 0), "");
    // A label payload is row, column (16 bits each), three attribute bytes, one length byte, then
    // the text; the empty text at (0, 0) is still written, with length 8 = 2 + 2 + 3 + 1 and no
    // text bytes.
    const Bytes label00 = {0x04, 0x00, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes label12 = {0x04, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x02, 0x00, 0, 0, 0, 0x02, 'a', 'b'};
    const Bytes label31 = {0x04, 0x00, 0x0A, 0x00, 0x03, 0x00, 0x01, 0x00, 0, 0, 0, 0x02, 'z', 'z'};
    // Rows 1..2 and cell (3, 0) were created empty and write nothing.
    EXPECT_EQ(sheet.GetKind(sheet.GetCell(3, 0)), CMiniExcel::kEmpty);
    // Order is (0, 0), (1, 2), (3, 1): by row, then column, whatever order SetText was called in.
    EXPECT_EQ(sheet.Serialize(), Concat({kBof, label00, label12, label31, kEof}));
}

TEST(MiniExcel, NumbersAreWrittenBeforeTexts) {
    CMiniExcel sheet;
    sheet.SetText(sheet.GetCell(0, 0), "x");
    sheet.SetNumber(sheet.GetCell(2, 5), 1.5);
    // A number record has type 3 and length 15 = 7 bytes of row, column and attributes + an 8-byte
    // IEEE double; 1.5 is 0x3FF8000000000000, written lowest byte first.
    const Bytes number = {0x03, 0x00, 0x0F, 0x00, 0x02, 0x00, 0x05, 0x00, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    const Bytes label = {0x04, 0x00, 0x09, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x01, 'x'};
    // The number at row 2 comes before the text at row 0, so all numbers go out before all texts,
    // not in row order across the two kinds.
    EXPECT_EQ(sheet.Serialize(), Concat({kBof, number, label, kEof}));
}

TEST(MiniExcel, LongTextIsCutTo255Bytes) {
    CMiniExcel sheet;
    const std::string longText(300, 'q');
    sheet.SetText(sheet.GetCell(0, 0), longText.c_str());
    const Bytes bytes = sheet.Serialize();
    // 4 header bytes + 8 label fields + 255 text bytes: the 300-character text is cut to what the
    // one-byte length can hold.
    ASSERT_EQ(bytes.size(), kBof.size() + 4 + 8 + 255 + kEof.size());
    // Bytes 10 and 11 are the label's payload length, little-endian: 255 + 8 = 263.
    EXPECT_EQ(bytes[8 + 2] | (bytes[8 + 3] << 8), 255 + 8);
    // Byte 19 is the text length byte: 8 bytes of BOF + 4 of record header + 7 of row, column and
    // attributes.
    EXPECT_EQ(bytes[8 + 4 + 7], 255);
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), kEof);
}

TEST(MiniExcel, UnwritableFileIsReportedWithTheSystemsReason) {
    testsupport::TempDir dir;
    CMiniExcel sheet;
    sheet.SetText(sheet.GetCell(0, 0), "a");
    int reason = 0;
    // The reason is the system's error number: a path into a folder that does not exist gives
    // ENOENT.
    EXPECT_FALSE(sheet.Save(dir.File("missing-folder/out.xls"), &reason));
    EXPECT_EQ(reason, ENOENT);
    EXPECT_FALSE(sheet.Save(dir.Path(), &reason)); // a folder, not a file
    EXPECT_EQ(reason, EISDIR);
    // An empty path fails too; the reason pointer is optional.
    EXPECT_FALSE(sheet.Save(""));
    // Only where /dev/full exists: opening it succeeds but every write fails with ENOSPC, so this
    // reaches the write errors rather than the open errors.
    if (std::filesystem::is_character_file("/dev/full")) {
        EXPECT_FALSE(sheet.Save("/dev/full", &reason)); // every byte refused: a full disk
        EXPECT_EQ(reason, ENOSPC);
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "the device is left alone";
    }
    // A successful save sets the reason back to 0, overwriting the ENOSPC or EISDIR left by the
    // earlier calls.
    EXPECT_TRUE(sheet.Save(dir.File("ok.xls"), &reason));
    EXPECT_EQ(reason, 0);
}

// With a code page set, the CODEPAGE record follows BOF and the texts are in
// that code page, cut at the last whole character within 255 bytes.
TEST(MiniExcel, CodePageRecordAndTextsInItsCodePage) {
    const Bytes japanese = {0x42, 0x00, 0x02, 0x00, 0xA4, 0x03}; // 932
    const Bytes western = {0x42, 0x00, 0x02, 0x00, 0x01, 0x80};  // Windows-1252 as BIFF2 numbers it
    {
        CMiniExcel sheet;
        sheet.SetCodePage(platform::CodePage::kJapanese);
        // The two characters, 6 bytes of UTF-8, become 4 bytes in code page 932, so the length
        // byte is 4 and the payload 12.
        sheet.SetText(sheet.GetCell(0, 1), "\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
        const Bytes label = {0x04, 0x00, 0x0C, 0x00, 0, 0, 1, 0, 0, 0, 0, 0x04, 0x93, 0xFA, 0x96, 0x7B};
        EXPECT_EQ(sheet.Serialize(), Concat({kBof, japanese, label, kEof}));
        // 200 two-byte characters: 127 of them fit, never half of the 128th.
        std::string longText;
        for (int i = 0; i < 200; ++i)
            longText += "\xE6\x97\xA5";
        sheet.SetText(sheet.GetCell(0, 1), longText.c_str());
        const Bytes bytes = sheet.Serialize();
        // 254 text bytes, not 255: 127 two-byte characters fill 254, and a 128th would need 256.
        ASSERT_EQ(bytes.size(), kBof.size() + japanese.size() + 12 + 254 + kEof.size());
        // Offset 14 skips BOF (8) and CODEPAGE (6); byte 11 of the label is its length byte.
        EXPECT_EQ(bytes[14 + 11], 254);
        // The last two text bytes form one whole character, the same pair as each of the repeated
        // ones.
        EXPECT_EQ(bytes[14 + 12 + 252], 0x93);
        EXPECT_EQ(bytes[14 + 12 + 253], 0xFA);
    }
    CMiniExcel sheet;
    sheet.SetCodePage(platform::CodePage::kWestern);
    // The ü, two bytes of UTF-8, becomes the single byte 0xFC in Windows-1252, so "Müller" is 6
    // bytes long.
    sheet.SetText(sheet.GetCell(0, 0), "M\xC3\xBCller");
    const Bytes label = {0x04, 0x00, 0x0E, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x06, 'M', 0xFC, 'l', 'l', 'e', 'r'};
    EXPECT_EQ(sheet.Serialize(), Concat({kBof, western, label, kEof}));
}

// Returns the first interpreter that can import xlrd, trying the fixed path before the one found
// on PATH; returns empty when neither can, and the reader tests then skip.
std::string FindPythonWithXlrd() {
    for (const char* py : {"/usr/bin/python3", "python3"}) {
        const std::string cmd = std::string(py) + " -c \"import xlrd\" >/dev/null 2>&1";
        // std::system returns 0 only when the import succeeded; all output is sent to /dev/null so
        // the probe prints nothing.
        if (std::system(cmd.c_str()) == 0) return py;
    }
    return {};
}

TEST(MiniExcel, IndependentReaderSeesTheCells) {
    const std::string python = FindPythonWithXlrd();
    if (python.empty()) GTEST_SKIP() << "python3 with xlrd is not installed";
    testsupport::TempDir dir;
    CMiniExcel sheet;
    sheet.SetText(sheet.GetCell(0, 0), "Lap");
    sheet.SetText(sheet.GetCell(0, 3), "Best [s]");
    sheet.SetText(sheet.GetCell(4, 1), "01.23.456");
    sheet.SetNumber(sheet.GetCell(2, 2), -12.25);
    // Row 300 is beyond 255, so it needs both bytes of the 16-bit row field.
    sheet.SetNumber(sheet.GetCell(300, 0), 1e6);
    // 400 characters are written and expected back as 255.
    sheet.SetText(sheet.GetCell(5, 0), std::string(400, 'w').c_str());
    // Exported under a .txt name the content is the same worksheet.
    const std::string path = dir.File("laps.txt");
    ASSERT_TRUE(sheet.Save(path));

    // The script prints each non-empty cell as row, column, xlrd cell type (1 text, 2 number) and
    // value; cp1252 is given as the encoding because no code page was set on this sheet.
    const std::string script =
        "import xlrd,sys\n"
        "s=xlrd.open_workbook(sys.argv[1],encoding_override='cp1252').sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        " for c in range(s.ncols):\n"
        "  t=s.cell_type(r,c)\n"
        "  if t!=xlrd.XL_CELL_EMPTY: print(r,c,t,repr(s.cell_value(r,c)))\n";
    const std::string scriptPath = dir.Write("read.py", script);
    const std::string cmd = python + " " + scriptPath + " " + path + " 2>&1";
    // popen and pclose are POSIX; stderr is merged into the captured text so a reader error
    // appears in the assertion message.
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
    // Rows come out in order, and 1e6 prints as 1000000.0 because xlrd reads every number as a
    // float.
    const std::string expected =
        "0 0 1 'Lap'\n"
        "0 3 1 'Best [s]'\n"
        "2 2 2 -12.25\n"
        "4 1 1 '01.23.456'\n"
        "5 0 1 '" + std::string(255, 'w') + "'\n"
        "300 0 2 1000000.0\n";
    EXPECT_EQ(out, expected);
}

using Attributes = CMiniExcel::excelValueAttributes;

TEST(MiniExcel, CellAttributesPackIntoTheirThreeBytes) {
    struct Case {
        const char* what;
        bool (*set)(Attributes&);
        std::uint32_t packed; // byte 0 lowest
        std::uint32_t field;  // the bits the setter may change
    };
    // From the cases, the 24 bits are: byte 0 bit 6 locked, bit 7 hidden; byte 1 bits 0-5 number
    // format, bits 6-7 font; byte 2 bits 0-2 alignment, bits 3-6 borders, bit 7 shaded.
    const Case cases[] = {
        {"hidden", [](Attributes& a) { a.SetHidden(true); return a.IsHidden(); }, 0x000080, 0x000080},
        {"locked", [](Attributes& a) { a.SetLocked(true); return a.IsLocked(); }, 0x000040, 0x000040},
        {"format 63", [](Attributes& a) { return a.SetNumberFormat(63) && a.GetNumberFormat() == 63; }, 0x003F00,
         0x003F00},
        {"font 3", [](Attributes& a) { return a.SetFontIndex(3) && a.GetFontIndex() == 3; }, 0x00C000, 0x00C000},
        {"right", [](Attributes& a) { return a.SetAlignment(Attributes::kRight) && a.GetAlignment() == 3; },
         0x030000, 0x070000},
        {"left+bottom",
         [](Attributes& a) {
             // The two border flags together make 9, which shifted into bits 19-22 is 0x480000.
             return a.SetBorders(Attributes::kBorderLeft | Attributes::kBorderBottom) && a.GetBorders() == 9;
         },
         0x480000, 0x780000},
        {"shaded", [](Attributes& a) { a.SetShaded(true); return a.IsShaded(); }, 0x800000, 0x800000},
        // A value a field cannot hold is refused and leaves the field.
        {"format 64", [](Attributes& a) { return !a.SetNumberFormat(64) && a.GetNumberFormat() == 0; }, 0, 0},
        {"font -1", [](Attributes& a) { return !a.SetFontIndex(-1); }, 0, 0},
        {"alignment 8", [](Attributes& a) { return !a.SetAlignment(8); }, 0, 0},
        {"borders 16", [](Attributes& a) { return !a.SetBorders(16); }, 0, 0},
    };
    for (const Case& c : cases) {
        Attributes a;
        EXPECT_TRUE(c.set(a)) << c.what;
        EXPECT_EQ(a.GetPackedAttributes(), c.packed) << c.what;
        // On a cell with every bit set, a setter leaves the other fields alone.
        Attributes full(0, 0, 0xFFFFFF);
        c.set(full);
        EXPECT_EQ(full.GetPackedAttributes() & ~c.field, 0xFFFFFFu & ~c.field) << c.what;
        EXPECT_EQ(full.GetPackedAttributes() & c.field, c.packed) << c.what;
    }
    // The constructor takes row, column and a 32-bit attribute word, of which only the low 24 bits
    // are kept: 0xAB80C042 gives 0x80C042.
    const Attributes packed(7, 9, 0xAB80C042);
    EXPECT_EQ(packed.m_row, 7u);
    EXPECT_EQ(packed.m_column, 9u);
    EXPECT_EQ(packed.GetPackedAttributes(), 0x80C042u); // the top byte is not used
    // 0x42 has the locked bit 0x40 but not hidden 0x80; 0xC0 is font 3 with format 0; 0x80 is
    // shaded with no borders.
    EXPECT_TRUE(packed.IsLocked());
    EXPECT_FALSE(packed.IsHidden());
    EXPECT_EQ(packed.GetFontIndex(), 3);
    EXPECT_EQ(packed.GetNumberFormat(), 0);
    EXPECT_TRUE(packed.IsShaded());
    EXPECT_EQ(packed.GetBorders(), 0);

    // A cell's attributes go into its record as they are.
    CMiniExcel sheet;
    CMiniExcel::excelCell& cell = sheet.GetCell(0, 1);
    sheet.SetText(cell, "a");
    cell.SetAlignment(Attributes::kCentre);
    cell.SetBorders(Attributes::kBorderTop);
    cell.SetLocked(true);
    // Attribute bytes 0x40, 0x00, 0x22: locked in byte 0, and in byte 2 centre alignment 2 plus
    // the top border bit 0x20.
    const Bytes label = {0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0x40, 0x00, 0x22, 0x01, 'a'};
    EXPECT_EQ(sheet.Serialize(), Concat({kBof, label, kEof}));
}

TEST(MiniExcel, ThirtyTwoBitValuesAreWrittenLittleEndian) {
    testsupport::TempDir dir;
    const std::string path = dir.File("words.bin");
    // Writes three values to a plain binary file to check the byte order apart from any sheet
    // record.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(CMiniExcel::WriteU32(f, 0x12345678u));
    EXPECT_TRUE(CMiniExcel::WriteI32(f, -2));
    EXPECT_TRUE(CMiniExcel::WriteU32(f, 0));
    ASSERT_EQ(std::fclose(f), 0);
    // -2 is 0xFFFFFFFE in two's complement, stored lowest byte first.
    EXPECT_EQ(FileBytes(path), (Bytes{0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    // A null file pointer gives false.
    EXPECT_FALSE(CMiniExcel::WriteU32(nullptr, 1));
    // A file opened for reading takes nothing.
    std::FILE* r = std::fopen(path.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(CMiniExcel::WriteI32(r, 5));
    std::fclose(r);
}

TEST(MiniExcel, IndependentReaderSeesTheCellAttributes) {
    const std::string python = FindPythonWithXlrd();
    if (python.empty()) GTEST_SKIP() << "python3 with xlrd is not installed";
    testsupport::TempDir dir;
    CMiniExcel sheet;
    CMiniExcel::excelCell& a = sheet.GetCell(0, 0);
    sheet.SetText(a, "right, boxed");
    a.SetAlignment(Attributes::kRight);
    a.SetBorders(Attributes::kBorderLeft | Attributes::kBorderRight | Attributes::kBorderTop |
                 Attributes::kBorderBottom);
    a.SetHidden(true);
    CMiniExcel::excelCell& b = sheet.GetCell(1, 0);
    sheet.SetNumber(b, 2.5);
    b.SetShaded(true);
    b.SetAlignment(Attributes::kCentre);
    b.SetLocked(true);
    b.SetBorders(Attributes::kBorderBottom);
    const std::string path = dir.File("attr.xls");
    ASSERT_TRUE(sheet.Save(path));
    // For column 0 of each row the script prints the horizontal alignment, the left, right, top
    // and bottom line styles, the fill pattern, and the locked and formula-hidden flags of the
    // cell's XF record.
    const std::string script =
        "import xlrd,sys\n"
        "bk=xlrd.open_workbook(sys.argv[1],formatting_info=True,encoding_override='cp1252')\n"
        "s=bk.sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        " x=bk.xf_list[s.cell_xf_index(r,0)]\n"
        " d=x.border\n"
        " print(r,x.alignment.hor_align,d.left_line_style,d.right_line_style,d.top_line_style,"
        "d.bottom_line_style,x.background.fill_pattern,x.protection.cell_locked,x.protection.formula_hidden)\n";
    const std::string scriptPath = dir.Write("attr.py", script);
    const std::string cmd = python + " " + scriptPath + " " + path + " 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
    // Row 0: alignment 3, all four borders at style 1, no fill, not locked, hidden; row 1:
    // alignment 2, bottom border only, fill pattern 17, locked, not hidden.
    EXPECT_EQ(out, "0 3 1 1 1 1 0 0 1\n"
                   "1 2 0 0 0 1 17 1 0\n");
}

}  // namespace
