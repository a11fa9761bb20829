/*
 * Draws the shared page furniture of printouts: the band layout, thick frames, a header with a
 * title and two logos, and a footer with the team's name, information and logo. Fonts are created
 * on each call in the character set fixed at construction, and every drawing call restores the
 * device context's previous pen, font or brush. DrawTeamFooter fills a tagPRINT_FOOTER from the
 * CQirGestioneRunInfo base getters and hands it to DrawPageFooter. Logos are drawn only on devices
 * that report bit-block transfer.
 */
#include "analysis/views/QirGestionePrintout.h"

#include <algorithm>
#include <cstdlib>

#include "analysis/foundations/QirPicture.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/ui/drawing/Gdi.h"

namespace trelvo {

namespace {

// With no application object the character set is 0.
BYTE ProgramCharSet() {
    CTrelvoApp* app = GetTrelvoApp();
    return app ? app->Core().m_nFontCharset : BYTE{0};
}

void MakeFont(CFont& font, int height, int weight, BYTE charSet) {
    font.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, charSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
}

constexpr int kSemibold = 600;

// Pictures are drawn only when the device reports the RC_BITBLT raster capability.
bool TakesPictures(const CDC& dc) { return (dc.GetDeviceCaps(RASTERCAPS) & RC_BITBLT) != 0; }

} // namespace

CQirGestionePrintout::CQirGestionePrintout() : CQirGestionePrintout(ProgramCharSet()) {}

CQirGestionePrintout::CQirGestionePrintout(BYTE charSet)
    : CQirGestioneRunInfo(nullptr),
      m_labels{"Run", "Championship", "Track", "Vehicle", "Racer", "Date/Time"},
      m_nCharSet(charSet) {}

// Heights are negative with y growing upward. Worked: a page (0, 0, 21000, -29700) gives m = 420.
// The header runs from -495 to -2351, the body from -2350 to -24750, and the footer from -24749 to
// -29205. Null outputs are skipped.
void CQirGestionePrintout::ComputePageLayout(const CRect& page, CRect* header, CRect* body, CRect* footer) {
    const LONG H = page.bottom - page.top;
    const LONG W = page.right - page.left;
    const LONG m = W / 50;
    const CRect h(page.left + m, page.top + H / 60, page.right - m, page.top + H / 60 + H / 16);
    const CRect b(page.left + m, h.bottom + 1, page.right - m, page.bottom - H / 6);
    const CRect f(page.left + m, page.bottom - H / 6 + 1, page.right - m, page.bottom - H / 60);
    if (header) *header = h;
    if (body) *body = b;
    if (footer) *footer = f;
}

void CQirGestionePrintout::DrawFrame(CDC* dc, const CRect& rect) {
    if (!dc) return;
    // Width 5 in colour 0 draws a black frame; the previous pen is put back afterwards.
    CPen pen(PS_SOLID, 5, 0);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right, rect.top);
    dc->LineTo(rect.right, rect.bottom);
    dc->LineTo(rect.left, rect.bottom);
    dc->LineTo(rect.left, rect.top);
    dc->SelectObject(old);
}

CRect CQirGestionePrintout::DrawPageHeader(const tagPRINT_HEADER& header) {
    const CRect rect = header.Rect();
    CDC* dc = header.pDC;
    if (!dc) return rect;
    // Hh is negative, so the font heights below are negative too and request a character height.
    const LONG Hh = rect.bottom - rect.top;

    CFont normal, semibold, title;
    MakeFont(normal, Hh / 7, FW_NORMAL, m_nCharSet);
    MakeFont(semibold, Hh / 7, kSemibold, m_nCharSet);
    MakeFont(title, 2 * (Hh / 7), kSemibold, m_nCharSet);

    CFont* oldFont = dc->SelectObject(&title);
    const std::string line = header.programName + " - " + header.title;
    const LONG c = dc->GetTextExtent(line).cy;
    // The title sits between the two logos: 2450 units in from the left edge past the program
    // logo, and 5540 from the right edge before the product logo. Its bottom is one text height
    // below its top.
    CRect titleRect(rect.left + 2450, rect.top + Hh / 20, rect.right - 5540, rect.top + Hh / 20 - c);
    dc->DrawText(line, &titleRect, DT_CENTER);

    if (TakesPictures(*dc)) {
        CQirPicture logo;
        if (logo.LoadFromFile(header.logoPath))
            logo.Draw(*dc, CRect(rect.left + 200, rect.top - 200, rect.left + 2450, rect.top - 1325));
        CQirPicture product;
        if (product.LoadFromFile(header.productLogoPath))
            product.DrawFitted(*dc, rect.right - 5540, rect.top - 200, rect.right - 200, rect.top - 1355);
    }
    dc->SelectObject(oldFont);
    return rect;
}

void CQirGestionePrintout::DrawPageFooter(const tagPRINT_FOOTER& footer) {
    CDC* dc = footer.pDC;
    if (!dc) return;
    const CRect rect = footer.Rect();
    const LONG Fh = rect.bottom - rect.top;
    const LONG W = rect.right - rect.left;
    const LONG p = W / 40;

    CFont normal, semibold;
    MakeFont(normal, Fh / 20, FW_NORMAL, m_nCharSet);
    MakeFont(semibold, 2 * (Fh / 20), kSemibold, m_nCharSet);

    CBrush white(RGB(255, 255, 255));
    CBrush* oldBrush = dc->SelectObject(&white);
    CFont* oldFont = dc->SelectObject(&semibold);
    dc->SetTextColor(0);
    dc->SetBkColor(RGB(255, 255, 255));

    // The name box starts past the logo third and is p units tall, from top - p down to top - 2p.
    CRect nameRect(rect.left + W / 3 + p, rect.top - p, rect.right - p, rect.top - 2 * p);
    // A name wider than its place is drawn smaller, never cut. Widths do not
    // follow the font size exactly (sizes round to device pixels): measured
    // again, a size that is still too wide is made a pixel smaller.
    CFont narrower;
    LONG nameWidth = dc->GetTextExtent(footer.teamName).cx;
    const LONG room = nameRect.right - nameRect.left;
    // One device pixel in logical units, at least 1. Each round shrinks by that much at minimum,
    // so the loop always makes progress.
    const int pixel = std::max(1, dc->LengthToLogical(1, true));
    const int height = 2 * (Fh / 20); // negative (y upward): a character height
    int size = std::abs(height);
    for (int round = 0; round < 8 && nameWidth > room && room > 0 && size > pixel; ++round) {
        // The size scales by room / width in 64 bits, so size * room cannot overflow. Worked: size
        // 400, room 5000, width 6000 gives min(333, 399) = 333.
        size = std::min(static_cast<int>(static_cast<long long>(size) * room / nameWidth), size - pixel);
        narrower.DeleteObject();
        // The sign of the original height is kept, so the font still requests a character height.
        MakeFont(narrower, height < 0 ? -size : size, kSemibold, m_nCharSet);
        dc->SelectObject(&narrower);
        nameWidth = dc->GetTextExtent(footer.teamName).cx;
    }
    // The row is a line of the font in use at least (and a device pixel for
    // rounding): faces differ in line height, and a taller line grows the row
    // about the same middle.
    const LONG line = dc->GetTextExtent(footer.teamName).cy + dc->LengthToLogical(1, true);
    // The box is p tall, so grow is the line height plus a pixel minus p. An odd grow puts the
    // larger half on top: grow 5 raises top by 3 and lowers bottom by 2.
    const LONG grow = line - (nameRect.top - nameRect.bottom);
    if (grow > 0) {
        nameRect.top += grow - grow / 2;
        nameRect.bottom -= grow / 2;
    }
    dc->DrawText(footer.teamName, &nameRect, DT_CENTER | DT_VCENTER);
    dc->SelectObject(&normal);
    // The information text fills the rest of the right two-thirds, down to p above the band's
    // bottom.
    CRect infoRect(rect.left + W / 3 + p, rect.top - 3 * p, rect.right - p, rect.bottom + p);
    dc->DrawText(footer.teamInfo, &infoRect, DT_CENTER | DT_VCENTER);

    if (TakesPictures(*dc)) {
        CQirPicture logo;
        if (logo.LoadFromFile(footer.teamLogoPath))
            logo.DrawFitted(*dc, rect.left + p, rect.top - p, rect.left + W / 3, rect.bottom + p);
    }
    // The old font and brush are restored before the local CFont and CBrush objects go out of
    // scope.
    dc->SelectObject(oldFont);
    dc->SelectObject(oldBrush);
}

// The footer rectangle is copied into the struct, and the three texts come from the base getters
// in the given languages.
void CQirGestionePrintout::DrawTeamFooter(CDC* dc, const CRect& footer, CQirGestioneLingue* languages) {
    tagPRINT_FOOTER foot;
    foot.pDC = dc;
    foot.SetRect(footer);
    GetTeamLogoPath(foot.teamLogoPath);
    GetTeamInfo(foot.teamInfo, languages);
    GetTeamName(foot.teamName, languages);
    DrawPageFooter(foot);
}

} // namespace trelvo
