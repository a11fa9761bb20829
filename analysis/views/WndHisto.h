#pragma once
// CWndHisto: a child window drawing a bar chart, one vertical bar per entry,
// each bar split into up to ten coloured segments, with a scale on the left
// whose labels are lap times. CWndHistoRunGiri fills it with the shown laps
// of one run of a document slot. Draw paints into any device context, so the
// run views also print the chart with it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/Wnd.h"

namespace trelvo {

class CTrelvoDocSlots;

class CWndHisto : public CWnd {
public:
    DECLARE_DYNCREATE(CWndHisto)

    static constexpr int kSegments = 10;

    struct tagSEGMENT {
        double value = 0.0;
        double secondValue = 0.0; // not read by the chart
        COLORREF color = 0;
    };
    struct tagBAR {
        tagBAR();
        std::int32_t segmentCount = kSegments;
        double value = 0.0;
        double secondValue = 0.0; // not read by the chart
        COLORREF color = 0x0000FF; // red: the part above the last segment
        std::array<tagSEGMENT, kSegments> segments{};
    };

    CWndHisto() = default;

    // A visible child window of the parent.
    BOOL Create(CWnd* parent, const CRect& rect, UINT id);

    // Appends a copy; the index of the new bar.
    int AddBar(const tagBAR& bar);
    void RemoveAllBars() { m_bars.clear(); }
    int GetBarCount() const { return static_cast<int>(m_bars.size()); }
    const tagBAR& GetBar(int index) const { return m_bars.at(static_cast<std::size_t>(index)); }
    // Range modes: 0 no scale; 1 both from the bars; 2 both fixed; 3 minimum
    // fixed, maximum from the bars; 4 maximum fixed, minimum from the bars.
    // 1 for the modes 2, 3 and 4, 0 otherwise; the mode is always stored.
    BOOL SetRange(SHORT mode, double minimum, double maximum);
    // 0 without bars; else 1 with the smallest and largest bar value. Either
    // output may be null.
    BOOL GetDataRange(double* minimum, double* maximum) const;
    // Paints the whole chart into the rectangle.
    void Draw(CDC* dc, const CRect& rect);

    // The scale's label of a value: a lap time in milliseconds as
    // "%02ld.%02ld.%02ld.%03ld" (an hour or more) or "%02ld.%02ld.%03ld".
    static std::string FormatScaleLabel(double value);

    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;

    BYTE m_nCharSet = 0;
    int m_nGap = 2;
    COLORREF m_crBackground = 0xF0E7E0;
    SHORT m_bBottomBand = 0;
    std::int32_t m_nUnused = 5;
    SHORT m_nRangeMode = 1;
    double m_dMinimum = 0.0;
    double m_dMaximum = 0.0;
    std::int32_t m_nDivisions = 5;
    int m_nTickLength = 10;
    SHORT m_bTopBand = 0;

protected:
    std::vector<tagBAR> m_bars;

private:
    // Minimum and maximum from the bars as the range mode says (nothing
    // without bars).
    void UpdateRangeFromBars();
    // The range used for drawing: never empty, so nothing divides by zero.
    void DrawingRange(double* minimum, double* maximum) const;
    // Bars to scale, or (without bars) a minimum below the maximum.
    bool HasScale() const;
    void DrawScale(CDC* dc, const CRect& rect);
    void DrawBars(CDC* dc, const CRect& rect);
};

class CWndHistoRunGiri : public CWndHisto {
public:
    DECLARE_DYNCREATE(CWndHistoRunGiri)
    CWndHistoRunGiri() = default;

    void SetRunData(CTrelvoDocSlots* document) { m_pDocument = document; }
    // One bar per lap of the run id in that slot that is enabled and shown,
    // in file order; the scale from 0 to the longest lap; redraws at once.
    // The number of bars.
    int FillFromRun(int slot, int runId);
    // A bar of the lap time with the ten split marks as its segments.
    int AddLapBar(std::uint32_t lapTime, const std::array<std::uint32_t, kSegments>& marks);

private:
    CTrelvoDocSlots* m_pDocument = nullptr;
};

} // namespace trelvo
