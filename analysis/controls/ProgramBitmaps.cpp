/*
 * Draws the program's toolbar image strips, child-frame icons, logo button bitmap and default logo
 * picture with GDI calls into in-memory image DCs, and turns them into BMP bytes or files. A strip
 * or icon id maps to a list of glyphs. DrawGlyph paints one glyph in a 19 x 19 box through the Box
 * helpers, whose coordinates are relative to the box's top left. ToolBarImageCount and
 * DrawToolBarStrip read the same glyph list, so the image count and the strip's width agree.
 * RegisterProgramBitmaps draws every strip and icon and hands the bytes to the platform resource
 * table.
 */
#include "analysis/controls/ProgramBitmaps.h"

#include <initializer_list>

#include "platform/Resources.h"
#include "platform/ui/drawing/Dc.h"

namespace trelvo {

namespace {

// One picture each; None leaves its slot blank in the background colour.
enum class Glyph {
    None,
    PrintPreview,
    Print,
    Preferences,
    Download,
    RunInfo,
    Performance,
    VehicleSetup,
    Weather,
    Load,
    Unload,
    Properties,
    Import,
    Export,
    Remove,
    EMail,
    EnableDisable,
    ShowLaps,
    HideLaps,
    Settings
};

// kFace is the background of every strip and of the logo button bitmap; the Performance glyph also
// paints it over its dial.
constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kDark = RGB(60, 60, 60);
constexpr COLORREF kBlue = RGB(30, 90, 170);
constexpr COLORREF kGreen = RGB(40, 150, 60);
constexpr COLORREF kRed = RGB(200, 40, 40);
constexpr COLORREF kYellow = RGB(240, 190, 40);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(170, 170, 170);

// Small drawing helpers over a 19 x 19 box whose top left is (x, y).
struct Box {
    CDC& dc;
    int x, y;
    void Pen(COLORREF c, int w = 1) {
        pen.CreatePen(PS_SOLID, w, c);
        dc.SelectObject(&pen);
    }
    void Brush(COLORREF c) {
        brush.CreateSolidBrush(c);
        dc.SelectObject(&brush);
    }
    void Rect(int l, int t, int r, int b, COLORREF fill, COLORREF line = kDark) {
        Pen(line);
        Brush(fill);
        dc.Rectangle(x + l, y + t, x + r, y + b);
    }
    void Oval(int l, int t, int r, int b, COLORREF fill, COLORREF line = kDark, int w = 1) {
        Pen(line, w);
        Brush(fill);
        dc.Ellipse(x + l, y + t, x + r, y + b);
    }
    void Line(int x1, int y1, int x2, int y2, COLORREF c, int w = 1) {
        Pen(c, w);
        dc.MoveTo(x + x1, y + y1);
        dc.LineTo(x + x2, y + y2);
    }
    void Poly(std::initializer_list<CPoint> points, COLORREF fill, COLORREF line = kDark) {
        std::vector<CPoint> p;
        for (CPoint q : points)
            p.emplace_back(x + q.x, y + q.y);
        Pen(line);
        Brush(fill);
        dc.Polygon(p.data(), static_cast<int>(p.size()));
    }
    void Folder(COLORREF fill) { Poly({{1, 5}, {6, 5}, {8, 7}, {16, 7}, {16, 16}, {1, 16}}, fill); }
    // Three horizontal tracks at y = 4, 9 and 14, each with a blue knob 4 wide, stepped 4 pixels
    // to the right per track.
    void Sliders() {
        for (int i = 0; i < 3; ++i) {
            Line(2, 4 + i * 5, 17, 4 + i * 5, kDark);
            Rect(4 + i * 4, 2 + i * 5, 8 + i * 4, 7 + i * 5, kBlue, kBlue);
        }
    }
    void Eye() {
        Poly({{1, 9}, {5, 5}, {9, 4}, {13, 5}, {17, 9}, {13, 13}, {9, 14}, {5, 13}}, kWhite);
        Oval(6, 6, 13, 13, kBlue, kBlue);
    }
    // Pen and Brush create their objects in these members and select them into the DC, so the
    // members must outlive the drawing; DrawGlyph selects stock objects again before the Box goes
    // out of scope.
    CPen pen;
    CBrush brush;
};

void DrawGlyph(CDC& dc, Glyph g, int x, int y) {
    Box b{dc, x, y};
    switch (g) {
    case Glyph::None:
        break;
    case Glyph::PrintPreview:
        b.Rect(2, 1, 13, 18, kWhite);
        for (int i = 0; i < 3; ++i)
            b.Line(4, 4 + i * 3, 11, 4 + i * 3, kGrey);
        b.Oval(8, 8, 16, 16, RGB(200, 225, 250), kBlue, 2);
        b.Line(15, 15, 18, 18, kBlue, 2);
        break;
    case Glyph::Print:
        b.Rect(5, 1, 14, 8, kWhite);
        b.Rect(1, 7, 18, 14, kGrey);
        b.Rect(5, 11, 14, 18, kWhite);
        b.Line(7, 14, 12, 14, kGrey);
        break;
    case Glyph::Preferences:
    case Glyph::Settings:
        b.Sliders();
        break;
    case Glyph::Download:
        b.Poly({{6, 1}, {12, 1}, {12, 7}, {16, 7}, {9, 13}, {2, 7}, {6, 7}}, kGreen, kGreen);
        b.Line(1, 16, 17, 16, kDark, 2);
        break;
    case Glyph::RunInfo:
        b.Oval(1, 1, 18, 18, kBlue, kBlue);
        b.Rect(8, 4, 11, 7, kWhite, kWhite);
        b.Rect(8, 8, 11, 15, kWhite, kWhite);
        break;
    case Glyph::Performance:
        // The oval runs below the box to y = 20; the face-coloured rectangle over rows 13 to 19
        // then hides its lower part, leaving a half dial with its needle.
        b.Oval(1, 3, 18, 20, kWhite);
        b.Line(9, 12, 14, 6, kRed, 2);
        b.Rect(0, 13, 19, 19, kFace, kFace);
        break;
    case Glyph::VehicleSetup:
        b.Line(4, 15, 13, 6, kDark, 3);
        b.Oval(10, 1, 18, 9, kFace, kDark, 2);
        break;
    case Glyph::Weather:
        b.Oval(1, 1, 11, 11, kYellow, kYellow);
        b.Oval(5, 9, 13, 17, kWhite, kGrey);
        b.Oval(9, 7, 18, 17, kWhite, kGrey);
        break;
    case Glyph::Load:
        b.Folder(kYellow);
        b.Poly({{9, 10}, {13, 10}, {13, 7}, {18, 12}, {13, 17}, {13, 14}, {9, 14}}, kGreen, kGreen);
        break;
    case Glyph::Unload:
        b.Folder(kYellow);
        b.Rect(9, 10, 18, 14, kRed, kRed);
        break;
    case Glyph::Properties:
        b.Rect(3, 1, 16, 18, kWhite);
        for (int i = 0; i < 4; ++i)
            b.Line(5, 5 + i * 3, 14, 5 + i * 3, kBlue);
        break;
    case Glyph::Import:
        b.Rect(8, 2, 18, 17, kWhite);
        b.Poly({{1, 7}, {7, 7}, {7, 4}, {12, 9}, {7, 14}, {7, 11}, {1, 11}}, kGreen, kGreen);
        break;
    case Glyph::Export:
        b.Rect(1, 2, 11, 17, kWhite);
        b.Poly({{6, 7}, {12, 7}, {12, 4}, {18, 9}, {12, 14}, {12, 11}, {6, 11}}, kBlue, kBlue);
        break;
    case Glyph::Remove:
        b.Line(3, 3, 16, 16, kRed, 3);
        b.Line(16, 3, 3, 16, kRed, 3);
        break;
    case Glyph::EMail:
        b.Rect(1, 4, 18, 16, kWhite);
        b.Line(1, 4, 9, 11, kDark);
        b.Line(9, 11, 17, 4, kDark);
        break;
    case Glyph::EnableDisable:
        b.Rect(2, 2, 17, 17, kWhite);
        b.Line(5, 9, 8, 13, kGreen, 2);
        b.Line(8, 13, 14, 5, kGreen, 2);
        break;
    case Glyph::ShowLaps:
        b.Eye();
        break;
    case Glyph::HideLaps:
        b.Eye();
        b.Line(2, 17, 17, 2, kRed, 2);
        break;
    }
    // Stock objects go back into the DC so that the Box's pen and brush are no longer selected
    // when it is destroyed.
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(WHITE_BRUSH);
}

// The glyphs of a strip in toolbar-image order; the run manager's two None entries keep images 6
// and 7 blank, so the e-mail glyph is image 8.
std::vector<Glyph> StripGlyphs(UINT id) {
    switch (id) {
    case IDR_MAINFRAME_BAR:
        return {Glyph::PrintPreview, Glyph::Print, Glyph::Preferences, Glyph::Download};
    case IDR_RUN_LOADED_BAR:
        return {Glyph::RunInfo, Glyph::Performance, Glyph::VehicleSetup, Glyph::Weather};
    case IDR_RUN_MANAGER_BAR:
        return {Glyph::Load,   Glyph::Unload, Glyph::Properties, Glyph::Import, Glyph::Export,
                Glyph::Remove, Glyph::None,   Glyph::None,       Glyph::EMail};
    case IDR_LAP_TIMES_CHART_BAR:
        return {Glyph::Unload, Glyph::EnableDisable, Glyph::ShowLaps, Glyph::HideLaps, Glyph::Settings};
    case IDR_LAP_TIMES_ANALYSIS_BAR:
        return {Glyph::Unload, Glyph::EnableDisable, Glyph::Settings, Glyph::Export};
    default:
        return {};
    }
}

} // namespace

int ToolBarImageCount(UINT stripId) {
    return static_cast<int>(StripGlyphs(stripId).size());
}

std::vector<std::uint8_t> DrawToolBarStrip(UINT stripId) {
    const std::vector<Glyph> glyphs = StripGlyphs(stripId);
    std::vector<std::uint8_t> bytes;
    if (glyphs.empty()) return bytes;
    // The strip is one image wide per glyph: 5 glyphs give 300 x 19 pixels.
    CImageDC dc(kToolBarImageWidth * static_cast<int>(glyphs.size()), kToolBarImageHeight);
    dc.FillSolidRect(CRect(0, 0, kToolBarImageWidth * static_cast<int>(glyphs.size()), kToolBarImageHeight),
                     kFace);
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        DrawGlyph(dc, glyphs[i], static_cast<int>(i) * kToolBarImageWidth + (kToolBarImageWidth - 19) / 2, 0);
    dc.ToBmp(bytes);
    return bytes;
}

// Each icon is one glyph on its own background colour in a 23 x 23 image, drawn at (2, 2) to leave
// a two-pixel margin; an unknown id returns empty bytes.
std::vector<std::uint8_t> DrawIcon(UINT iconId) {
    Glyph g;
    COLORREF back;
    switch (iconId) {
    case IDI_LAP_TIMES:
        g = Glyph::Properties, back = RGB(215, 230, 245);
        break;
    case IDI_RUN_LAPS:
        g = Glyph::ShowLaps, back = RGB(220, 240, 220);
        break;
    case IDI_RUN_MANAGER:
        g = Glyph::Load, back = RGB(245, 235, 210);
        break;
    case IDI_RUN_LOADED:
        g = Glyph::RunInfo, back = RGB(230, 230, 230);
        break;
    default:
        return {};
    }
    std::vector<std::uint8_t> bytes;
    CImageDC dc(23, 23);
    dc.FillSolidRect(CRect(0, 0, 23, 23), back);
    DrawGlyph(dc, g, 2, 2);
    dc.ToBmp(bytes);
    return bytes;
}

bool WriteDefaultLogo(const std::string& path) {
    CImageDC dc(180, 78);
    dc.FillSolidRect(CRect(0, 0, 180, 78), RGB(255, 255, 255));
    // A chequered flag on a pole.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col)
            dc.FillSolidRect(CRect(14 + col * 8, 12 + row * 8, 22 + col * 8, 20 + row * 8),
                             (row + col) % 2 ? RGB(255, 255, 255) : RGB(20, 20, 20));
    CPen frame(PS_SOLID, 1, RGB(20, 20, 20));
    dc.SelectObject(&frame);
    dc.SelectStockObject(NULL_BRUSH);
    // The chequer covers 5 columns by 4 rows of 8-pixel squares from (14, 12) to (54, 44), dark
    // where row + col is even. Rectangle leaves out its right and bottom edges, so (55, 45) puts
    // the outline just round the squares.
    dc.Rectangle(14, 12, 55, 45);
    CPen pole(PS_SOLID, 3, RGB(90, 90, 90));
    dc.SelectObject(&pole);
    dc.MoveTo(13, 10);
    dc.LineTo(13, 68);
    // Speed lines and the name.
    CPen lines(PS_SOLID, 2, RGB(30, 90, 170));
    dc.SelectObject(&lines);
    // Three lines at y = 50, 56 and 62, running from x = 62 to 170, 152 and 134, each one 18
    // pixels shorter than the last.
    for (int i = 0; i < 3; ++i) {
        dc.MoveTo(62, 50 + i * 6);
        dc.LineTo(170 - i * 18, 50 + i * 6);
    }
    CFont font;
    // A negative height asks for a character height of 26 pixels rather than a cell height.
    font.CreateFont(-26, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(30, 90, 170));
    CRect name(60, 6, 178, 44);
    dc.DrawText("FENNO", &name, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Puts a stock pen back before the local pens go out of scope.
    dc.SelectStockObject(BLACK_PEN);
    return dc.SaveBmp(path);
}

// The static flag keeps a second call from drawing and registering everything again.
void RegisterProgramBitmaps() {
    static bool done = false;
    if (done) return;
    done = true;
    for (UINT id : {IDR_MAINFRAME_BAR, IDR_RUN_LOADED_BAR, IDR_RUN_MANAGER_BAR, IDR_LAP_TIMES_CHART_BAR,
                    IDR_LAP_TIMES_ANALYSIS_BAR})
        platform::SetBinaryResource("BITMAP", id, DrawToolBarStrip(id));
    for (UINT id : {IDI_LAP_TIMES, IDI_RUN_LAPS, IDI_RUN_MANAGER, IDI_RUN_LOADED})
        platform::SetBinaryResource("ICON", id, DrawIcon(id));
    // The logo button's bitmap only gives the button its size.
    CImageDC logo(90, 39);
    logo.FillSolidRect(CRect(0, 0, 90, 39), kFace);
    std::vector<std::uint8_t> bytes;
    logo.ToBmp(bytes);
    platform::SetBinaryResource("BITMAP", IDB_LOGO, bytes);
}

} // namespace trelvo
