#pragma once
// The page of every printout of the analysis program: a header band with the
// printout title and two logos, a body the view fills itself, and a footer
// band with the racing team's name, information text and logo, each framed by
// a thick line. Coordinates are logical units of the printing mapping mode
// (MM_HIMETRIC: 0.01 mm, y growing upward, so heights are negative).
//
// Page sequence of a view's OnPrint: ComputePageLayout of the drawing
// rectangle; DrawPageHeader; the body; DrawFrame around header, body and
// footer; DrawPageFooter.
#include <array>
#include <string>

#include "analysis/foundations/QirGestioneRunInfo.h"
#include "suite/runfile/RunFileRecords.h"
#include "platform/ui/drawing/Dc.h"

namespace trelvo {

class CQirGestioneLingue;

struct tagPRINT_HEADER {
    CDC* pDC = nullptr; // null: nothing is drawn
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    std::string logoPath;        // the program's default logo
    std::string productLogoPath; // the product logo
    std::string programName;
    std::string title;
    // The shown run (or the compare pair): kept for the views to fill.
    std::string testNameA;
    std::string testNameB;
    const tagZOZ_RUN* pRunA = nullptr;
    const tagZOZ_RUN* pRunB = nullptr;
    const tagZOZ_TESTINFO* pTestInfoA = nullptr;
    const tagZOZ_TESTINFO* pTestInfoB = nullptr;
    const tagZOZ_TESTINFO_EXT* pTestInfoExtA = nullptr;
    const tagZOZ_TESTINFO_EXT* pTestInfoExtB = nullptr;
    std::array<std::string, 7> textsA;
    std::array<std::string, 7> textsB;
    LONG value = 0;

    CRect Rect() const { return CRect(left, top, right, bottom); }
    void SetRect(const CRect& r) { left = r.left, top = r.top, right = r.right, bottom = r.bottom; }
};

struct tagPRINT_FOOTER {
    CDC* pDC = nullptr; // null: nothing is drawn
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    std::string teamLogoPath;
    std::string teamInfo;
    std::string teamName;

    CRect Rect() const { return CRect(left, top, right, bottom); }
    void SetRect(const CRect& r) { left = r.left, top = r.top, right = r.right, bottom = r.bottom; }
};

class CQirGestionePrintout : public CQirGestioneRunInfo {
public:
    // Fonts in the program's character set (the application's, ANSI without one).
    CQirGestionePrintout();
    explicit CQirGestionePrintout(BYTE charSet);

    // Header, body and footer bands of a page rectangle.
    static void ComputePageLayout(const CRect& page, CRect* header, CRect* body, CRect* footer);
    // A black frame 5 units wide around the rectangle.
    static void DrawFrame(CDC* dc, const CRect& rect);
    // The title line and the two logos (pictures only on devices that take
    // them); the header rectangle.
    CRect DrawPageHeader(const tagPRINT_HEADER& header);
    // The team's name and information on the right, its logo in the left third.
    void DrawPageFooter(const tagPRINT_FOOTER& footer);
    // The footer of every printout: the racing team's logo, information and
    // name from the main settings, in the languages' texts (null: English).
    void DrawTeamFooter(CDC* dc, const CRect& footer, CQirGestioneLingue* languages);

    // Label texts of the run blocks of the full header form.
    std::array<std::string, 6> m_labels;
    BYTE m_nCharSet = 0;
};

} // namespace trelvo
