/*
 * Draws a histogram window of bars, each a value with a fixed number of coloured segments drawn
 * over it. The bars sit beside an optional time scale and between optional red bands. The range
 * mode set by SetRange chooses which bounds are given and which UpdateRangeFromBars takes from the
 * bars before each scale or bar drawing; DrawingRange then turns the bounds into a range of
 * nonzero height. Draw derives gaps, tick length and scale width from the rectangle, then calls
 * DrawScale and DrawBars. CWndHistoRunGiri fills the bars from the enabled laps of one run in a
 * document slot and redraws.
 */
#include "analysis/views/WndHisto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analysis/shell/TrelvoDocSlots.h"
#include "platform/ui/drawing/Gdi.h"

namespace trelvo {

IMPLEMENT_DYNCREATE(CWndHisto, CWnd)
IMPLEMENT_DYNCREATE(CWndHistoRunGiri, CWndHisto)

namespace {

// Segment k of every new bar starts with entry k of this table as its colour.
constexpr std::array<COLORREF, CWndHisto::kSegments> kSegmentColors = {
    0xFFFA00, 0xC8A000, 0xAA7800, 0x8C6E00, 0x6E5A00, 0x645000, 0x645000, 0x645000, 0x645000, 0x645000};
constexpr COLORREF kRed = 0x0000FF;

} // namespace

CWndHisto::tagBAR::tagBAR() {
    for (int k = 0; k < kSegments; ++k)
        segments[static_cast<std::size_t>(k)].color = kSegmentColors[static_cast<std::size_t>(k)];
}

BOOL CWndHisto::Create(CWnd* parent, const CRect& rect, UINT id) {
    return CreateChild(parent, rect, id, TRUE);
}

// Bars are appended in order, so the first bar's index is 0.
int CWndHisto::AddBar(const tagBAR& bar) {
    m_bars.push_back(bar);
    return static_cast<int>(m_bars.size()) - 1;
}

// The mode is stored even when the call returns 0. Mode 2 fixes both bounds, 3 the minimum and 4
// the maximum, leaving the other bound to UpdateRangeFromBars. Mode 1 takes both from the bars and
// mode 0 hides the scale, each returning 0.
BOOL CWndHisto::SetRange(SHORT mode, double minimum, double maximum) {
    m_nRangeMode = mode;
    switch (mode) {
    case 2:
        m_dMinimum = minimum;
        m_dMaximum = maximum;
        return 1;
    case 3:
        m_dMinimum = minimum;
        return 1;
    case 4:
        m_dMaximum = maximum;
        return 1;
    default:
        return 0;
    }
}

// Starts from extreme sentinels so the first bar replaces them; with no bars it returns 0 and
// leaves the sentinels, and either pointer may be null.
BOOL CWndHisto::GetDataRange(double* minimum, double* maximum) const {
    if (minimum) *minimum = 1.7e308;
    if (maximum) *maximum = -1.7e308;
    if (m_bars.empty()) return 0;
    for (const tagBAR& bar : m_bars) {
        if (minimum) *minimum = std::min(*minimum, bar.value);
        if (maximum) *maximum = std::max(*maximum, bar.value);
    }
    return 1;
}

void CWndHisto::UpdateRangeFromBars() {
    // With no bars the bounds stay as given, so the scale keeps its range.
    if (m_bars.empty()) return;
    double lo = 0.0, hi = 0.0;
    GetDataRange(&lo, &hi);
    if (m_nRangeMode == 1 || m_nRangeMode == 4) m_dMinimum = lo;
    if (m_nRangeMode == 1 || m_nRangeMode == 3) m_dMaximum = hi;
}

void CWndHisto::DrawingRange(double* minimum, double* maximum) const {
    // A non-finite minimum becomes 0 and a non-finite maximum the minimum. Equal bounds are
    // widened: 500 and 500 give 0 to 500, -3 and -3 give -3 to 0, 0 and 0 give 0 to 1, so hi never
    // equals lo afterwards.
    double lo = m_dMinimum, hi = m_dMaximum;
    if (!std::isfinite(lo)) lo = 0.0;
    if (!std::isfinite(hi)) hi = lo;
    if (hi == lo) {
        // One bar, or equal values: the bars reach from zero to the value;
        // all zero: a scale of one millisecond over flat bars.
        if (lo > 0.0) lo = 0.0;
        else if (hi < 0.0) hi = 0.0;
        else hi = lo + 1.0;
    }
    *minimum = lo;
    *maximum = hi;
}

std::string CWndHisto::FormatScaleLabel(double value) {
    const unsigned long v = value <= 0.0 ? 0UL
                            : value >= 4294967295.0 ? 4294967295UL
                                                    : static_cast<unsigned long>(value);
    const long ms = static_cast<long>(v % 1000);
    const long s = static_cast<long>((v / 1000) % 60);
    const long min = static_cast<long>((v / 60000) % 60);
    const long h = static_cast<long>(v / 3600000);
    char buf[64];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%02ld.%02ld.%02ld.%03ld", h, min, s, ms);
    else
        std::snprintf(buf, sizeof buf, "%02ld.%02ld.%03ld", min, s, ms);
    return buf;
}

void CWndHisto::Draw(CDC* dc, const CRect& rect) {
    if (!dc) return;
    const int W = rect.right - rect.left;
    const int H = rect.bottom - rect.top;

    CFont font;
    // Font height 20 in MM_TEXT and 250 logical units in any other mapping mode.
    font.CreateFont(dc->GetMapMode() == MM_TEXT ? 20 : 250, 0, 0, 0, FW_NORMAL, 0, 0, 0, m_nCharSet,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* oldFont = dc->SelectObject(&font);

    // Gap, tick length and margins scale with the rectangle: width 890 and height 400 give gap 2,
    // tick 8, dx 3 and dy 2.
    m_nGap = W / 445;
    m_nTickLength = W / 99;
    const int dx = W / 250;
    const int dy = H / 200;
    dc->FillSolidRect(rect, m_crBackground);

    int plotTop = rect.top;
    // The top band takes a fifth of the height and pushes the plot down below it.
    if (m_bTopBand) {
        dc->FillSolidRect(CRect(rect.left + dx, rect.top + dy, rect.right - dx, rect.top + dy + H / 5), kRed);
        plotTop = rect.top + dy + H / 5;
    }
    const int scaleBottom = rect.bottom - dy - (m_bBottomBand ? H / 10 : 0);
    // The scale is a thirteenth of the width, widened when its labels would
    // not fit in it.
    int scaleWidth = W / 13;
    // The scale widens so the wider of the bottom and top labels fits with two tick lengths and a
    // margin; this matters only when a scale is shown.
    if (m_nRangeMode != 0 && HasScale()) {
        UpdateRangeFromBars();
        double lo = 0.0, hi = 0.0;
        DrawingRange(&lo, &hi);
        const int widest = std::max(dc->GetTextExtent(FormatScaleLabel(lo)).cx,
                                    dc->GetTextExtent(FormatScaleLabel(hi)).cx);
        scaleWidth = std::max(scaleWidth, widest + 2 * m_nTickLength + dx);
    }
    const CRect scale(rect.left + dx, plotTop + dy, rect.left + dx + scaleWidth, scaleBottom);
    DrawScale(dc, scale);

    // In mode 0 no scale is drawn and the bars start at the left margin.
    const int barsLeft = (m_nRangeMode != 0 ? scale.right : rect.left) + dx;
    int barsBottom = rect.bottom;
    // The bottom band, a tenth of the height, lies under the bars only, not under the scale.
    if (m_bBottomBand) {
        dc->FillSolidRect(CRect(barsLeft, rect.bottom - dy - H / 10, rect.right - dx, rect.bottom - dy), kRed);
        barsBottom = rect.bottom - dy - H / 10;
    }
    DrawBars(dc, CRect(barsLeft, plotTop + dy, rect.right - dx, barsBottom - dy));

    // The old font goes back before the local CFont is destroyed at return.
    dc->SelectObject(oldFont);
}

void CWndHisto::DrawScale(CDC* dc, const CRect& rect) {
    if (m_nRangeMode == 0) return;
    dc->FillSolidRect(rect, m_crBackground);
    // Without bars the scale shows the range it was given; with no range
    // given it stays blank.
    if (!HasScale() || m_nDivisions <= 0) return;
    UpdateRangeFromBars();
    double lo = 0.0, hi = 0.0;
    DrawingRange(&lo, &hi);
    const double range = hi - lo;
    // Step is negative when y grows downward: top 0, bottom 200 and four divisions give ticks at
    // 200, 150, 100, 50 and 0, with label 0 at the bottom showing the minimum and the last at the
    // top showing the maximum.
    const float step = static_cast<float>(rect.top - rect.bottom) / static_cast<float>(m_nDivisions);
    const bool flipped = rect.bottom < rect.top;

    CPen pen(PS_SOLID, 1, kColorBlack);
    CPen* oldPen = dc->SelectObject(&pen);
    struct Label {
        std::string text;
        int left = 0, top = 0, y = 0, height = 0;
        bool shown = false;
    };
    std::vector<Label> labels(static_cast<std::size_t>(m_nDivisions) + 1);
    for (int i = 0; i <= m_nDivisions; ++i) {
        Label& label = labels[static_cast<std::size_t>(i)];
        label.y = rect.bottom + static_cast<int>(static_cast<float>(i) * step + 0.5f);
        label.text = FormatScaleLabel(lo + i * range / m_nDivisions);
        const CSize size = dc->GetTextExtent(label.text);
        // The top label hangs below its tick, the bottom label sits wholly above its tick, and
        // labels between are centred on theirs.
        if (i == m_nDivisions) label.top = label.y;
        else if (i == 0) label.top = flipped ? label.y + size.cy : label.y - size.cy;
        else label.top = flipped ? label.y + size.cy / 2 : label.y - size.cy / 2;
        // Labels are right-aligned, ending two tick lengths from the scale's right edge.
        label.left = rect.right - (2 * m_nTickLength + size.cx);
        label.height = size.cy;
    }
    // Which labels show: the bottom and top ones first, then those between. A
    // label that would lie on one already chosen or reach out of the scale is
    // left out, so that a low chart shows fewer labels, each whole.
    const int low = std::min(rect.top, rect.bottom), high = std::max(rect.top, rect.bottom);
    std::vector<std::pair<int, int>> taken; // the chosen labels' vertical spans
    // The order 0, last, then 1 to last-1 gives the two ends first claim on their place.
    std::vector<int> order{0, m_nDivisions};
    for (int i = 1; i < m_nDivisions; ++i) order.push_back(i);
    for (const int i : order) {
        Label& label = labels[static_cast<std::size_t>(i)];
        // The text runs from its top down the device: towards smaller y when flipped.
        const std::pair<int, int> span = flipped ? std::pair(label.top - label.height, label.top)
                                                 : std::pair(label.top, label.top + label.height);
        // A label left out here still gets its tick below.
        if (label.shown || span.first < low || span.second > high || label.left < rect.left) continue;
        // Spans are half-open, so labels that just touch both show.
        if (std::any_of(taken.begin(), taken.end(),
                        [&](const auto& t) { return span.first < t.second && t.first < span.second; }))
            continue;
        taken.push_back(span);
        label.shown = true;
    }
    // Every division gets a tick; only chosen labels get text.
    for (const Label& label : labels) {
        dc->MoveTo(rect.right - m_nTickLength, label.y);
        dc->LineTo(rect.right, label.y);
        if (label.shown) dc->TextOut(label.left, label.top, label.text);
    }
    dc->SelectObject(oldPen);
}

bool CWndHisto::HasScale() const {
    // True with any bar, or with no bar but a finite given range whose maximum exceeds its
    // minimum.
    return !m_bars.empty() || (std::isfinite(m_dMinimum) && std::isfinite(m_dMaximum) && m_dMaximum > m_dMinimum);
}

void CWndHisto::DrawBars(CDC* dc, const CRect& rect) {
    if (m_bars.empty()) return;
    const int n = static_cast<int>(m_bars.size());
    UpdateRangeFromBars();
    double lo = 0.0, hi = 0.0;
    DrawingRange(&lo, &hi);
    const int plotHeight = rect.bottom - rect.top;
    // DrawingRange leaves hi different from lo, so the divisor is never zero.
    const double scale = static_cast<double>(plotHeight) / (hi - lo);
    dc->FillSolidRect(rect, m_crBackground);

    const int width = rect.right - rect.left;
    const int withGaps = width - (n - 1) * m_nGap;
    // Width 100, four bars and gap 2 leave 94 pixels and bars 23 wide, placed at 0, 25, 50 and 75.
    // When gaps would leave n pixels or fewer they are ignored and each bar gets width/n.
    const int barWidth = withGaps > n ? withGaps / n : width / n;

    // A y of the plot, kept inside the bar rectangle (a minimum above zero
    // puts the zero line below the plot).
    const int yLow = std::min(rect.top, rect.bottom);
    const int yHigh = std::max(rect.top, rect.bottom);
    auto clampY = [&](double y) {
        return static_cast<int>(std::clamp(y, static_cast<double>(yLow), static_cast<double>(yHigh)));
    };
    // With lo 0 the zero line is rect.bottom; values are truncated to whole units before clamping.
    const int y0 = clampY(rect.bottom + static_cast<double>(static_cast<long long>(lo * scale)));
    auto valueY = [&](double v) {
        return clampY(rect.bottom - static_cast<double>(static_cast<long long>((v - lo) * scale)));
    };

    CBrush frame(kColorBlack);
    for (int i = 0; i < n; ++i) {
        tagBAR& bar = m_bars[static_cast<std::size_t>(i)];
        const int left = rect.left + static_cast<int>(static_cast<double>(width) / n * i);
        const int right = left + barWidth;
        // The first segment at index 1 or above whose value is 0 gives its colour to the bar body,
        // kept in the bar for later draws too. For example, segments 0 and 1 set and segment 2
        // zero give the body segment 2's colour; a zero segment 0, or no zero segment, leaves the
        // colour as it was.
        for (int j = 0; j < kSegments; ++j) {
            if (bar.segments[static_cast<std::size_t>(j)].value == 0.0) {
                if (j >= 1) bar.color = bar.segments[static_cast<std::size_t>(j)].color;
                break;
            }
        }
        // The body runs from the zero line to the bar value. Segments are then drawn from last to
        // first, each from the zero line to its own value, so lower-index segments end up on top.
        const CRect body(left, y0, right, valueY(bar.value));
        dc->FillSolidRect(body, bar.color);
        dc->FrameRect(body, &frame);
        for (int k = kSegments - 1; k >= 0; --k) {
            const tagSEGMENT& seg = bar.segments[static_cast<std::size_t>(k)];
            if (seg.value == 0.0) continue;
            const CRect part(left, y0, right, valueY(seg.value));
            dc->FillSolidRect(part, seg.color);
            dc->FrameRect(part, &frame);
        }
    }
}

void CWndHisto::OnPaint() {
    // The toolkit paints windows through a backing store, so drawing straight
    // into the paint context does not flicker.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The whole client area is drawn in one pass.
    Draw(&dc, client);
}

int CWndHistoRunGiri::AddLapBar(std::uint32_t lapTime, const std::array<std::uint32_t, kSegments>& marks) {
    // The lap time is the bar value and mark k the value of segment k.
    tagBAR bar;
    bar.value = static_cast<double>(lapTime);
    for (int k = 0; k < kSegments; ++k)
        bar.segments[static_cast<std::size_t>(k)].value = static_cast<double>(marks[static_cast<std::size_t>(k)]);
    return AddBar(bar);
}

int CWndHistoRunGiri::FillFromRun(int slot, int runId) {
    // Rebuilds the bars for one run of a slot. A lap counts when it is enabled and its runId
    // matches runId in the low 16 bits, and each such lap updates the longest time. Only laps
    // flagged histogramShown in lapExts become bars, and a lap with no entry there counts as
    // hidden.
    RemoveAllBars();
    double longest = 0.0;
    if (m_pDocument && slot >= 0 && slot < CTrelvoDocSlots::kSlots) {
        const CQirGestioneZOZrunlap& run = m_pDocument->Slot(slot);
        for (std::size_t i = 0; i < run.GetRunData().laps.size(); ++i) {
            const tagZOZ_LAP& lap = run.GetRunData().laps[i];
            const bool shown = i < run.GetRunData().lapExts.size() && run.GetRunData().lapExts[i].histogramShown != 0;
            if (static_cast<WORD>(lap.runId) != static_cast<WORD>(runId) || !lap.enabled) continue;
            longest = std::max(longest, static_cast<double>(lap.lapTime));
            if (!shown) continue;
            std::array<std::uint32_t, kSegments> marks{};
            std::copy(lap.splitMarks.begin(), lap.splitMarks.end(), marks.begin());
            AddLapBar(lap.lapTime, marks);
        }
    }
    // Mode 3: minimum fixed at 0, maximum taken from the bars.
    SetRange(3, 0.0, 0.0);
    // With every lap hidden the chart keeps its scale: up to the run's
    // longest enabled lap, the scale its bars come back to.
    if (m_bars.empty()) m_dMaximum = longest;
    // Redraws only when the window exists, and returns the number of bars added.
    if (IsWindow()) RedrawWindow();
    return GetBarCount();
}

} // namespace trelvo
