// The printout page: its bands, what the header, frames and footer draw on the
// recording device (with and without picture transfer, without a device),
// and a whole page printed to PDF through the print command, as PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/views/QirGestionePrintout.h"
#include "analysis/views/WndHisto.h"
#include "platform/ui/frames/DocView.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/windows/TextFit.h"
#include "platform/ui/drawing/UiTypes.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"

namespace {

using namespace trelvo;
using Op = CRecordingDC::Op;

// Keeps the recorded operations of one kind in the order they were drawn, so the tests can index
// them: for example, the header's title is the first "drawtext" and the team name the second.
std::vector<Op> OpsOf(const CRecordingDC& dc, const std::string& kind) {
    std::vector<Op> out;
    for (const Op& op : dc.Ops())
        if (op.kind == kind) out.push_back(op);
    return out;
}

// Three small pictures: the default logo (BMP), the product logo and the team logo.
struct Logos {
    Logos() {
        CImageDC a(120, 60);
        a.FillSolidRect(CRect(0, 0, 120, 60), RGB(200, 30, 30));
        a.FillSolidRect(CRect(20, 10, 100, 50), RGB(255, 255, 255));
        // A failed save is recorded as a test failure, but the object is still built; the later
        // image checks then fail on their own.
        EXPECT_TRUE(a.SaveBmp(logo));
        CImageDC b(200, 50);
        b.FillSolidRect(CRect(0, 0, 200, 50), RGB(20, 60, 160));
        EXPECT_TRUE(b.SavePng(product));
        CImageDC c(80, 80);
        c.FillSolidRect(CRect(0, 0, 80, 80), RGB(30, 150, 60));
        c.FillSolidRect(CRect(25, 25, 55, 55), RGB(250, 220, 0));
        EXPECT_TRUE(c.SavePng(team));
    }
    // Members are initialised in declaration order, so dir must stay above the three paths that
    // are built from it.
    testsupport::TempDir dir;
    std::string logo = dir.File("Logo_03.bmp");
    std::string product = dir.File("product_logo.png");
    std::string team = dir.File("team.png");
};

// On a 19000 by -27700 page the bands keep 380 units of margin at left and right (18620 = 19000 -
// 380) and 461 at top and bottom (-27239 = -27700 + 461). Neighbouring bands overlap by one unit,
// so the header ends at -2192 and the body starts at -2191.
TEST(Printout, PageBands) {
    CRect header, body, footer;
    CQirGestionePrintout::ComputePageLayout(CRect(0, 0, 19000, -27700), &header, &body, &footer);
    EXPECT_EQ(header, CRect(380, -461, 18620, -2192));
    EXPECT_EQ(body, CRect(380, -2191, 18620, -23084));
    EXPECT_EQ(footer, CRect(380, -23083, 18620, -27239));
}

TEST(Printout, HeaderFramesAndFooterOnTheDevice) {
    Logos logos;
    // The same page is drawn twice: once on a device that takes pictures and once on a device that
    // does not.
    for (const bool pictures : {true, false}) {
        CRecordingDC dc(600, 600, CSize(4488, 6543));
        // In MM_HIMETRIC, y grows upward, so the page rectangles have negative y and top is
        // greater than bottom.
        dc.SetMapMode(MM_HIMETRIC);
        // With no raster capabilities reported, the printout draws no pictures, but its texts and
        // lines stay the same.
        if (!pictures) dc.SetRasterCaps(0);
        CRect header, body, footer;
        CQirGestionePrintout::ComputePageLayout(CRect(0, 0, 19000, -27700), &header, &body, &footer);
        CQirGestionePrintout printout(0);

        tagPRINT_HEADER head;
        head.pDC = &dc;
        head.SetRect(header);
        head.programName = "FennoTrelvo";
        head.title = "Lap Times Analysis";
        head.logoPath = logos.logo;
        head.productLogoPath = logos.product;
        // The header comes back as the rectangle it was given.
        EXPECT_EQ(printout.DrawPageHeader(head), header);
        for (const CRect& r : {header, body, footer}) CQirGestionePrintout::DrawFrame(&dc, r);
        tagPRINT_FOOTER foot;
        foot.pDC = &dc;
        foot.SetRect(footer);
        foot.teamLogoPath = logos.team;
        foot.teamName = "Team Name";
        foot.teamInfo = "Information";
        printout.DrawPageFooter(foot);

        const auto texts = OpsOf(dc, "drawtext");
        // Streaming pictures into the message tells which pass failed.
        ASSERT_EQ(texts.size(), 3u) << pictures;
        EXPECT_EQ(texts[0].text, "FennoTrelvo - Lap Times Analysis");
        EXPECT_EQ(texts[0].format & DT_CENTER, DT_CENTER);
        EXPECT_EQ(texts[0].fontFace, "Arial");
        EXPECT_GT(texts[0].fontHeight, 0);
        EXPECT_EQ(texts[1].text, "Team Name");
        EXPECT_EQ(texts[2].text, "Information");
        EXPECT_GT(texts[1].fontHeight, texts[2].fontHeight); // semibold twice the normal height

        // Three frames of four black lines each.
        const auto lines = OpsOf(dc, "line");
        ASSERT_EQ(lines.size(), 12u);
        for (const Op& l : lines) EXPECT_EQ(l.penColor, 0u);
        CRect dev = header;
        dc.LPtoDP(&dev);
        // The first frame drawn is the header's, and it starts with its top edge, drawn from left
        // to right in device coordinates.
        EXPECT_EQ(lines[0].points[0], CPoint(dev.left, dev.top));
        EXPECT_EQ(lines[0].points[1], CPoint(dev.right, dev.top));

        const auto images = OpsOf(dc, "image");
        if (!pictures) {
            EXPECT_TRUE(images.empty());
            continue;
        }
        ASSERT_EQ(images.size(), 3u);
        // The default logo stretched at the header's left, the product logo at
        // its right, the team logo in the footer's left third.
        CRect logoRect(header.left + 200, header.top - 200, header.left + 2450, header.top - 1325);
        dc.LPtoDP(&logoRect);
        // LPtoDP flips y, so the rectangle is normalised before it is compared with the recorded
        // one.
        logoRect.NormalizeRect();
        EXPECT_EQ(images[0].rect, logoRect);
        CPoint headerRight(header.right - 200, header.top);
        dc.LPtoDP(&headerRight);
        // The extra 1 allows for rounding in the conversion to device units.
        EXPECT_LE(images[1].rect.right, headerRight.x + 1);
        CPoint third(footer.left + footer.Width() / 3, footer.top);
        dc.LPtoDP(&third);
        EXPECT_LE(images[2].rect.right, third.x + 1);
        CPoint footerTop(0, footer.top);
        dc.LPtoDP(&footerTop);
        // Device y grows downward, so a larger top means the team logo lies inside the footer.
        EXPECT_GT(images[2].rect.top, footerTop.y);
    }
}

TEST(Printout, MissingPicturesEmptyTextsAndNoDevice) {
    CRecordingDC dc(600, 600, CSize(4488, 6543));
    dc.SetMapMode(MM_HIMETRIC);
    CQirGestionePrintout printout(0);
    tagPRINT_HEADER head;
    head.SetRect(CRect(380, -461, 18620, -2192));
    // With no device, DrawPageHeader still returns its rectangle, and neither it nor
    // DrawPageFooter records anything.
    EXPECT_EQ(printout.DrawPageHeader(head), CRect(380, -461, 18620, -2192)); // no device
    tagPRINT_FOOTER foot;
    foot.SetRect(CRect(380, -23083, 18620, -27239));
    printout.DrawPageFooter(foot);
    EXPECT_TRUE(dc.Ops().empty());
    // A null device must be accepted by DrawFrame without drawing.
    CQirGestionePrintout::DrawFrame(nullptr, CRect(0, 0, 10, -10));

    head.pDC = &dc;
    head.logoPath = "/nonexistent/Logo_03.bmp";
    head.productLogoPath = "";
    foot.pDC = &dc;
    foot.teamLogoPath = "/nonexistent/team.jpg";
    printout.DrawPageHeader(head);
    printout.DrawPageFooter(foot);
    // Missing files and an empty path yield no image at all.
    EXPECT_TRUE(OpsOf(dc, "image").empty());
    for (const Op& t : OpsOf(dc, "drawtext"))
        if (t.text != " - ") EXPECT_TRUE(t.text.empty()) << t.text;
}

TEST(Printout, ATeamNameWiderThanItsPlaceIsDrawnSmallerNotCut) {
    CRecordingDC dc(600, 600, CSize(4488, 6543));
    dc.SetMapMode(MM_HIMETRIC);
    CRect footer;
    CQirGestionePrintout::ComputePageLayout(CRect(0, 0, 19000, -27700), nullptr, nullptr, &footer);
    CQirGestionePrintout printout(0);
    int heights[2] = {};
    for (int i = 0; i < 2; ++i) {
        // Clearing between passes keeps texts[0] as this pass's team name.
        dc.Clear();
        tagPRINT_FOOTER foot;
        foot.pDC = &dc;
        foot.SetRect(footer);
        foot.teamName = i == 0 ? "Team" : "insert your name here use menu File->preferences, then print again";
        printout.DrawPageFooter(foot);
        const auto texts = OpsOf(dc, "drawtext");
        ASSERT_FALSE(texts.empty());
        heights[i] = texts[0].fontHeight;
        EXPECT_EQ(texts[0].text, foot.teamName); // whole, in a smaller font
    }
    // The long name is fitted by a smaller font height that is still above zero, not by cutting
    // the text.
    EXPECT_LT(heights[1], heights[0]);
    EXPECT_GT(heights[1], 0);
}

// The team name's row holds a line of whatever face "Arial" resolves to: on
// the A4 band, and on a tall narrow band where the line is far taller than
// the row the rule gives it.
TEST(Printout, TheTeamNameRowHoldsALineOfTheFontInUse) {
    CRect a4;
    CQirGestionePrintout::ComputePageLayout(CRect(0, 0, 19000, -27700), nullptr, nullptr, &a4);
    // This band has the same height as the A4 footer band, but it is 8000 wide instead of 18240.
    const CRect narrow(380, -23083, 8380, -27239);
    CQirGestionePrintout printout(0);
    for (const CRect& band : {a4, narrow}) {
        for (const char* name : {"Team", "To insert your name here use menu File->preferences."}) {
            CRecordingDC dc(600, 600, CSize(4488, 6543));
            dc.SetMapMode(MM_HIMETRIC);
            // Text is measured with the toolkit's real font, so whatever face "Arial" resolves to
            // is what gets checked.
            dc.SetToolkitTextMeasures(true);
            tagPRINT_FOOTER foot;
            foot.pDC = &dc;
            foot.SetRect(band);
            foot.teamName = name;
            foot.teamInfo = "Information";
            printout.DrawPageFooter(foot);
            CRect area = band;
            dc.LPtoDP(&area);
            area.NormalizeRect();
            std::string found;
            // Each problem is written with the size its text needed and the size of the place it
            // got, for the failure message.
            for (const auto& p : platform::ui::FindDrawnTextProblems(dc, area))
                found += "\n  '" + p.text + "' " + p.problem + " " + std::to_string(p.needed.cx) + "x" +
                         std::to_string(p.needed.cy) + " in " + std::to_string(p.place.Width()) + "x" +
                         std::to_string(p.place.Height());
            EXPECT_TRUE(found.empty()) << band.Width() << " wide band, " << name << found;
        }
    }
}

// A view printing one page: the framed page with a bar chart as its body.
class CPrintedView : public CView {
    // This pairs with IMPLEMENT_DYNCREATE below it.
    DECLARE_DYNCREATE(CPrintedView)
public:
    CPrintedView() {
        // The print command is routed to the framework's print path, which calls OnPreparePrinting
        // and then OnPrint.
        OnCommandId(ID_FILE_PRINT, [this] { OnFilePrint(); });
        for (int i = 0; i < 12; ++i) {
            // The lap times run from 61000 to 64999. For example, i = 2 gives 7142 % 4000 = 3142,
            // so 64142, split into a third and two thirds.
            const std::uint32_t t = 61000 + static_cast<std::uint32_t>((i * 3571) % 4000);
            chart.AddLapBar(t, {t / 3, t * 2 / 3});
        }
        chart.SetRange(3, 0.0, 0.0);
    }
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        // With one page, OnPrint runs once, and the test checks this through pages.
        info->SetMaxPage(1);
        return DoPreparePrinting(info);
    }
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override {
        CView::OnPrepareDC(dc, info);
        // The mapping mode is set after the base class prepares the device, so this setting is the
        // one that stays.
        dc->SetMapMode(MM_HIMETRIC);
    }
    // Only printing draws; the view shows nothing on screen.
    void OnDraw(CDC*) override {}
    void OnPrint(CDC* dc, CPrintInfo* info) override {
        CQirGestionePrintout printout(0);
        CRect header, body, footer;
        CQirGestionePrintout::ComputePageLayout(info->m_rectDraw, &header, &body, &footer);
        tagPRINT_HEADER head;
        head.pDC = dc;
        head.SetRect(header);
        head.programName = "FennoTrelvo";
        head.title = "Run Laps";
        head.logoPath = logos->logo;
        head.productLogoPath = logos->product;
        printout.DrawPageHeader(head);
        // The chart is drawn before the frames, so the frame lines lie on top of it.
        chart.Draw(dc, body);
        for (const CRect& r : {header, body, footer}) CQirGestionePrintout::DrawFrame(dc, r);
        tagPRINT_FOOTER foot;
        foot.pDC = dc;
        foot.SetRect(footer);
        foot.teamLogoPath = logos->team;
        foot.teamName = "Scuderia Example";
        foot.teamInfo = "Test day - circuit practice";
        printout.DrawPageFooter(foot);
        ++pages;
    }
    // This must point to live Logos before printing, because OnPrint reads through it.
    Logos* logos = nullptr;
    CWndHistoRunGiri chart;
    int pages = 0;
};
IMPLEMENT_DYNCREATE(CPrintedView, CView)

TEST(Printout, PageIsPrintedToPdf) {
    Logos logos;
    platform::ui::ScriptedCommonDialogs dialogs;
    // The scripted dialogs answer the print dialog, so no user is needed.
    platform::ui::SetCommonDialogs(&dialogs);
    CPrintedView view;
    view.logos = &logos;
    ASSERT_TRUE(view.Create(nullptr, 1, nullptr));
    const std::string out = testsupport::UiOutputFolder();
    const std::string pdf = out + "/printout-page.pdf";
    // Removing any older file makes the size and header checks read this run's output.
    std::filesystem::remove(pdf);
    dialogs.SetPdfOutput(pdf);
    view.SendMessage(WM_COMMAND, ID_FILE_PRINT);
    // The dialogs are unregistered before any fatal assertion, so an early return cannot leave a
    // pointer to the local object.
    platform::ui::SetCommonDialogs(nullptr);
    EXPECT_EQ(view.pages, 1);
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // Checking for the converter only after the PDF checks keeps those checks counted when the PNG
    // step is skipped.
    if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    // At 50 dpi with -singlefile, pdftoppm writes printout-page.png with no page-number suffix,
    // which is the name checked below.
    const std::string cmd = "pdftoppm -png -r 50 -singlefile '" + pdf + "' '" + out + "/printout-page'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(out + "/printout-page.png"));
}

} // namespace
