// The list's printed pages (on a recording device) and its export to a
// spreadsheet or text file, read back by a small independent BIFF reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "analysis/controls/XListCtrl.h"
#include "analysis/controls/tests/ControlsTestSupport.h"
#include "platform/ui/drawing/Dc.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/TempDir.h"

using trelvo::CXListCtrl;
using trelvo::tagEXPORT_CELL;

namespace {

class XListCtrlPrintTest : public ::testing::Test {
protected:
    void MakeList(int rows, int columns) {
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &parent, 1301));
        for (int c = 0; c < columns; ++c)
            list.InsertColumn(c, "", LVCFMT_CENTER, 40);
        for (int r = 0; r < rows; ++r) {
            list.InsertItem(r, "r" + std::to_string(r) + "c0");
            for (int c = 1; c < columns; ++c)
                list.SetItemText(r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
        }
    }
    // The texts drawn on one page.
    std::set<std::string> PageTexts(int page, WORD cols, WORD rows, std::vector<CRecordingDC::Op>* ops = nullptr) {
        CRecordingDC dc(100, 100, CSize(2000, 3000));
        dc.SetMapMode(MM_HIMETRIC);
        list.PrintPage(&dc, CRect(0, 0, 19000, -27700), page, 32, cols, rows);
        std::set<std::string> texts;
        for (const auto& op : dc.Ops())
            if (op.kind == "drawtext") texts.insert(op.text);
        if (ops) *ops = dc.Ops();
        return texts;
    }
    controlstest::CRecordingParent parent{{}, CRect(0, 0, 420, 220)};
    CXListCtrl list;
};

TEST_F(XListCtrlPrintTest, PagesRunAcrossTheColumnsFirst) {
    MakeList(45, 25);
    // 25 columns at 10 per page: three column pages for each band of 30 rows.
    struct Case {
        int page;
        int firstRow, lastRow, firstColumn, lastColumn;
    };
    for (const Case& c : {Case{1, 0, 29, 0, 9}, Case{2, 0, 29, 10, 19}, Case{3, 0, 29, 20, 24},
                          Case{4, 30, 44, 0, 9}, Case{6, 30, 44, 20, 24}}) {
        std::set<std::string> expected;
        for (int r = c.firstRow; r <= c.lastRow; ++r)
            for (int col = c.firstColumn; col <= c.lastColumn; ++col)
                expected.insert("r" + std::to_string(r) + "c" + std::to_string(col));
        EXPECT_EQ(PageTexts(c.page, 10, 30), expected) << "page " << c.page;
    }
    EXPECT_TRUE(PageTexts(7, 10, 30).empty()); // past the last page nothing is drawn
}

TEST_F(XListCtrlPrintTest, CellsAreFilledFramedAndTheFontIsInHundredthsOfAMillimetre) {
    MakeList(2, 3);
    list.SetItemText(1, 2, "x", RGB(10, 20, 30), RGB(200, 100, 50));
    std::vector<CRecordingDC::Op> ops;
    PageTexts(1, 3, 2, &ops);
    bool coloured = false;
    int lines = 0;
    for (const auto& op : ops) {
        if (op.kind == "fill" && op.fillColor == RGB(200, 100, 50)) coloured = true;
        if (op.kind == "line") ++lines;
        if (op.kind == "drawtext" && op.text == "x") {
            EXPECT_EQ(op.textColor, RGB(10, 20, 30));
            // 3.2 mm at 100 dots per inch: about 12.6 device pixels.
            EXPECT_NEAR(op.fontHeight, 13, 1);
            EXPECT_EQ(op.fontFace, "Arial");
        }
    }
    EXPECT_TRUE(coloured);
    EXPECT_EQ(lines, 6 * 4); // four sides of every cell
}

TEST_F(XListCtrlPrintTest, SpanRowsProgressAndValueBarsOnAPage) {
    MakeList(3, 25);
    list.DeleteItem(0);
    list.InsertItem(0, "Title across", 0, 0xFFFFFF, TRUE);
    // A value outside its range still prints its value; an empty range draws no bar.
    list.SetValueBar(1, 12, -1.0f, 1.0f, TRUE, "", RGB(0, 200, 0), RGB(200, 0, 0), RGB(1, 1, 1), RGB(0, 0, 9));
    list.SetValueBarValue(1, 12, 5.25f);
    list.SetValueBar(1, 13, 0.0f, 0.0f);
    list.SetValueBarValue(1, 13, 0.0f);
    list.SetProgress(1, 14, TRUE, "01.02.345", RGB(0, 0, 200), RGB(2, 2, 2));
    list.SetProgressPercent(1, 14, 50);
    std::vector<CRecordingDC::Op> ops;
    const std::set<std::string> page2 = PageTexts(2, 10, 30, &ops);
    // The span row's column-0 text on a page that starts at column 10.
    EXPECT_TRUE(page2.count("Title across"));
    EXPECT_TRUE(page2.count("5.250"));
    EXPECT_TRUE(page2.count("0.000"));
    EXPECT_TRUE(page2.count("r1c14")); // a progress cell keeps its text
    bool positiveBar = false, progressBar = false;
    for (const auto& op : ops) {
        if (op.kind == "fill" && op.fillColor == RGB(0, 200, 0)) positiveBar = true;
        if (op.kind == "fill" && op.fillColor == RGB(0, 0, 200)) progressBar = true;
        if (op.kind == "drawtext" && op.text == "5.250") {
            EXPECT_EQ(op.textColor, RGB(0, 0, 9));
        }
    }
    EXPECT_TRUE(positiveBar);
    EXPECT_TRUE(progressBar);
}

// LABEL records of a BIFF2 file as (row, column) -> text.
std::map<std::pair<int, int>, std::string> ReadLabels(const std::string& bytes) {
    std::map<std::pair<int, int>, std::string> out;
    std::size_t at = 0;
    auto u16 = [&](std::size_t p) { return static_cast<unsigned char>(bytes[p]) | (static_cast<unsigned char>(bytes[p + 1]) << 8); };
    while (at + 4 <= bytes.size()) {
        const int id = u16(at), length = u16(at + 2);
        if (id == 0x0004) {
            const std::size_t n = static_cast<unsigned char>(bytes[at + 4 + 7]);
            out[{u16(at + 4), u16(at + 6)}] = bytes.substr(at + 4 + 8, n);
        }
        at += 4 + static_cast<std::size_t>(length);
    }
    return out;
}

TEST_F(XListCtrlPrintTest, ExportPutsTheListBelowTheExtraCellsInBothForms) {
    MakeList(3, 3);
    list.DeleteItem(1);
    list.InsertItem(1, "Title", 0, 0xFFFFFF, TRUE);
    list.SetItemText(1, 1, "hidden by the span");
    list.SetItemText(2, 2, "");
    list.SetValueBar(2, 1, -1.0f, 1.0f);
    list.SetValueBarValue(2, 1, -0.5f);
    list.SetItemText(0, 2, "tab\there");
    const tagEXPORT_CELL extra[] = {{0, 0, "Test A"}, {1, 0, "03-07-09"}, {0, 2, "Müller"}};
    testsupport::TempDir dir;

    ASSERT_TRUE(list.ExportToSpreadsheet(dir.File("t.xls"), extra, 3));
    const auto labels = ReadLabels(testsupport::TempDir::Read(dir.File("t.xls")));
    const std::map<std::pair<int, int>, std::string> expected = {
        {{0, 0}, "Test A"}, {{1, 0}, "03-07-09"}, {{0, 2}, "M\xFCller"}, // Windows-1252 in the file
        {{2, 0}, "r0c0"},   {{2, 1}, "r0c1"},     {{2, 2}, "tab\there"},
        {{3, 0}, "Title"},  {{4, 0}, "r2c0"},     {{4, 1}, "-0.500"}};
    EXPECT_EQ(labels, expected);

    ASSERT_TRUE(list.ExportToSpreadsheet(dir.File("t.TXT"), extra, 3));
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("t.TXT")),
              "Test A\t\tMüller\n03-07-09\nr0c0\tr0c1\ttab here\nTitle\nr2c0\t-0.500\n");

    EXPECT_FALSE(list.ExportToSpreadsheet("", extra, 3));
    EXPECT_FALSE(list.ExportToSpreadsheet(dir.File("no-folder/t.txt"), nullptr, 0));
    EXPECT_FALSE(list.ExportToSpreadsheet(dir.File("no-folder/t.xls"), nullptr, 0));
}

TEST_F(XListCtrlPrintTest, EveryExtraCellIsWrittenAnEmptyOneReplacingAnEarlierText) {
    MakeList(1, 2);
    list.SetItemText(0, 1, "");
    // The list's own empty cells stay unwritten; an extra cell is written
    // whatever its text, and the later of two at one place is the one kept.
    const tagEXPORT_CELL extra[] = {{0, 0, "Old"}, {0, 0, ""}, {0, 2, ""}, {1, 1, "x"}, {1, 1, "y"}};
    testsupport::TempDir dir;
    ASSERT_TRUE(list.ExportToSpreadsheet(dir.File("e.xls"), extra, 5));
    const std::map<std::pair<int, int>, std::string> expected = {
        {{0, 0}, ""}, {{0, 2}, ""}, {{1, 1}, "y"}, {{2, 0}, "r0c0"}};
    EXPECT_EQ(ReadLabels(testsupport::TempDir::Read(dir.File("e.xls"))), expected);

    ASSERT_TRUE(list.ExportToSpreadsheet(dir.File("e.txt"), extra, 5));
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("e.txt")), "\t\t\n\ty\nr0c0\n");
}

// Output of a shell command and whether it exited with 0.
bool RunCommand(const std::string& command, std::string& output) {
    output.clear();
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return false;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        output += buf;
    return pclose(p) == 0;
}

// Under Japanese (the program's file code page) the texts go out in code page 932 with the CODEPAGE record
// that tells a spreadsheet program so; both an independent reader and a
// spreadsheet program, where installed, read the Japanese texts back.
TEST_F(XListCtrlPrintTest, JapaneseExportIsReadBackInItsCodePage) {
    const std::string driver = "\xE5\xB1\xB1\xE7\x94\xB0";            // 山田
    const std::string lap = "\xE3\x83\xA9\xE3\x83\x83\xE3\x83\x97 1"; // ラップ 1
    MakeList(1, 2);
    list.SetItemText(0, 0, lap);
    list.SetItemText(0, 1, "01.02.345");
    list.m_charSet = SHIFTJIS_CHARSET;
    const testsupport::ScopedFileCodePage japanese(platform::CodePage::kJapanese); // the files' under Japanese
    const tagEXPORT_CELL extra[] = {{0, 0, driver}};
    testsupport::TempDir dir;
    const std::string path = dir.File("jp.xls");
    ASSERT_TRUE(list.ExportToSpreadsheet(path, extra, 1));
    const std::string bytes = testsupport::TempDir::Read(path);
    // BOF, then CODEPAGE 932.
    EXPECT_EQ(bytes.substr(8, 6), std::string("\x42\x00\x02\x00\xA4\x03", 6));
    const std::map<std::pair<int, int>, std::string> expected = {
        {{0, 0}, "\x8E\x52\x93\x63"}, {{1, 0}, "\x83\x89\x83\x62\x83\x76 1"}, {{1, 1}, "01.02.345"}};
    EXPECT_EQ(ReadLabels(bytes), expected);

    std::string out;
    if (RunCommand("/usr/bin/python3 -c 'import xlrd'", out)) {
        const std::string script =
            dir.Write("read.py", "import xlrd,sys\n"
                                 "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                 "for r in range(s.nrows):\n"
                                 " print('|'.join(s.row_values(r)))\n");
        ASSERT_TRUE(RunCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + script + " " + path, out)) << out;
        EXPECT_EQ(out, driver + "|\n" + lap + "|01.02.345\n");
    }
    if (!RunCommand("command -v soffice", out)) GTEST_SKIP() << "LibreOffice is not installed";
    // Its own profile folder, so a running LibreOffice of the user is never involved.
    const std::string command =
        "HOME=" + dir.Path() + " soffice -env:UserInstallation=file://" + dir.Path() +
        "/lo --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " + dir.Path() +
        " " + path;
    ASSERT_TRUE(RunCommand(command, out)) << out;
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("jp.csv")), driver + ",\n" + lap + ",01.02.345\n");
}

// A sheet of texts that only the other code page holds (a run read under
// German, exported after the language became Japanese) goes out in that code
// page, with its CODEPAGE record, never as '?'.
TEST_F(XListCtrlPrintTest, ExportTakesTheCodePageThatHoldsItsTexts) {
    const struct {
        platform::CodePage program;
        std::string text;
        std::string record; // CODEPAGE record
        std::string bytes;
    } cases[] = {
        {platform::CodePage::kJapanese, "M\xC3\xBCller", std::string("\x42\x00\x02\x00\x01\x80", 6),
         "M\xFCller"},
        {platform::CodePage::kWestern, "\xE5\xB1\xB1\xE7\x94\xB0", std::string("\x42\x00\x02\x00\xA4\x03", 6),
         "\x8E\x52\x93\x63"},
        {platform::CodePage::kJapanese, "\xE5\xB1\xB1\xE7\x94\xB0",
         std::string("\x42\x00\x02\x00\xA4\x03", 6), "\x8E\x52\x93\x63"},
        // ¥ and £: Shift-JIS writes them as other characters ('\\' and ￡),
        // so a Western run's prices go out in Windows-1252 under Japanese.
        {platform::CodePage::kJapanese, "\xC2\xA5 12 \xC2\xA3", std::string("\x42\x00\x02\x00\x01\x80", 6),
         "\xA5 12 \xA3"},
        {platform::CodePage::kWestern, "\xC2\xA5 12 \xC2\xA3", std::string("\x42\x00\x02\x00\x01\x80", 6),
         "\xA5 12 \xA3"},
    };
    testsupport::ScopedFileCodePage codePage;
    MakeList(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        codePage.Set(c.program);
        list.SetItemText(0, 0, c.text);
        testsupport::TempDir dir;
        const std::string path = dir.File("sheet.xls");
        ASSERT_TRUE(list.ExportToSpreadsheet(path, nullptr, 0));
        const std::string bytes = testsupport::TempDir::Read(path);
        EXPECT_EQ(bytes.substr(8, 6), c.record);
        const std::map<std::pair<int, int>, std::string> expected = {{{0, 0}, c.bytes}};
        EXPECT_EQ(ReadLabels(bytes), expected);
    }
}

} // namespace
