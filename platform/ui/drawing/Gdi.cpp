/*
 * Builds CFont records and turns them into toolkit fonts. CreateFont packs its arguments into a
 * LOGFONT, and both it and CreatePointFont end in CreateFontIndirect, which stores the record and
 * marks the font created. ToQFont reads that record when drawing.
 */
#include "platform/ui/drawing/Gdi.h"

#include <QFont>
#include <cstdlib>

#include "platform/ui/drawing/QtText.h"

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, std::string_view faceName) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // The face name keeps at most its first 31 characters.
    lf.lfFaceName = std::string(faceName.substr(0, 31));
    return CreateFontIndirect(lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT& font) {
    m_logFont = font;
    m_bCreated = TRUE;
    return TRUE;
}

BOOL CFont::CreatePointFont(int pointSize, std::string_view faceName, const platform::ui::IFontDevice* dc) {
    LOGFONT lf;
    // Tenths of a point to pixels at the device's (or the screen's) resolution.
    int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // Tenths of a point to pixels, rounded to nearest: 120 at 96 dpi gives (11520 + 360) / 720 =
    // 16.
    int pixels = (pointSize * dpi + 360) / 720;
    // Negative, so the height is the character height, in the device's logical units.
    lf.lfHeight = -(dc ? dc->LengthToLogical(pixels, true) : pixels);
    lf.lfFaceName = std::string(faceName.substr(0, 31));
    return CreateFontIndirect(lf);
}

QFont CFont::ToQFont() const {
    QFont f(
        platform::ui::ToQ(m_logFont.lfFaceName.empty() ? std::string("Sans Serif") : m_logFont.lfFaceName));
    // The sign only picks character or cell height; zero keeps the toolkit's default size.
    int h = std::abs(m_logFont.lfHeight);
    if (h > 0) f.setPixelSize(h);
    // A weight of 0 keeps the default; 600 and above is bold.
    if (m_logFont.lfWeight > 0) f.setWeight(m_logFont.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(m_logFont.lfItalic != 0);
    f.setUnderline(m_logFont.lfUnderline != 0);
    f.setStrikeOut(m_logFont.lfStrikeOut != 0);
    return f;
}
