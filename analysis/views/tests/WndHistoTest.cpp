// The bar chart: what Draw paints on the recording device (bar colours from
// the split marks, gaps, scale labels, empty and degenerate ranges, a y-up
// mapping mode), the bars of a run slot, and a screenshot of the window.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "analysis/shell/TrelvoAppCore.h"
#include "analysis/shell/TrelvoDocSlots.h"
#include "analysis/views/WndHisto.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/TextFit.h"
#include "tests/support/UiOutput.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

namespace {

using namespace trelvo;
using Op = CRecordingDC::Op;
using Marks = std::array<std::uint32_t, CWndHisto::kSegments>;

std::vector<Op> OpsOf(const CRecordingDC& dc, const std::string& kind) {
    std::vector<Op> out;
    for (const Op& op : dc.Ops())
        if (op.kind == kind) out.push_back(op);
    return out;
}

// The fills after the background of the whole chart, the scale and the bar
// area: the bars and their segments.
std::vector<Op> BarFills(const CRecordingDC& dc, COLORREF background) {
    std::vector<Op> out;
    for (const Op& op : OpsOf(dc, "fill"))
        if (op.fillColor != background) out.push_back(op);
    return out;
}

TEST(WndHisto, SplitMarksColourTheBarFromTheBottomUp) {
    CWndHistoRunGiri chart;
    chart.AddLapBar(60000, Marks{20000, 40000, 50000});
    chart.AddLapBar(55000, Marks{});                       // no marks: plain red
    chart.AddLapBar(58000, Marks{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); // all ten: red above the last
    chart.SetRange(3, 0.0, 0.0);
    CRecordingDC dc;
    const CRect rect(0, 0, 890, 400);
    chart.Draw(&dc, rect);

    const auto fills = BarFills(dc, chart.m_crBackground);
    ASSERT_EQ(fills.size(), 1u + 3u + 1u + 1u + 10u);
    // Bar 1: the part above the third mark in segment 3's colour, then marks 2, 1, 0.
    EXPECT_EQ(fills[0].fillColor, 0x8C6E00u);
    EXPECT_EQ(fills[1].fillColor, 0xAA7800u);
    EXPECT_EQ(fills[2].fillColor, 0xC8A000u);
    EXPECT_EQ(fills[3].fillColor, 0xFFFA00u);
    EXPECT_EQ(chart.GetBar(0).color, 0x8C6E00u);
    // All reach down to the zero line; the bar's top is the longest (the scale maximum).
    const int zero = fills[0].rect.bottom;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fills[static_cast<std::size_t>(i)].rect.bottom, zero);
    EXPECT_LT(fills[0].rect.top, fills[1].rect.top);
    EXPECT_LT(fills[1].rect.top, fills[2].rect.top);
    EXPECT_LT(fills[2].rect.top, fills[3].rect.top);
    const int dy = rect.Height() / 200;
    EXPECT_EQ(fills[0].rect.top, rect.top + dy);
    EXPECT_EQ(zero, rect.bottom - dy);
    EXPECT_EQ(fills[4].fillColor, 0x0000FFu);
    EXPECT_EQ(fills[5].fillColor, 0x0000FFu);
    // Every filled part has a black frame.
    EXPECT_EQ(OpsOf(dc, "frame").size(), fills.size());
    // Gap 890 / 445 = 2 between the bars.
    EXPECT_EQ(chart.m_nGap, 2);
    const int area = (rect.right - rect.Width() / 250) - fills[0].rect.left;
    EXPECT_EQ(fills[0].rect.Width(), (area - 2 * 2) / 3);
    EXPECT_GE(fills[4].rect.left - fills[0].rect.right, 1);
}

TEST(WndHisto, NarrowChartsLetTheBarsTouch) {
    struct Case {
        int width;
        int bars;
    };
    for (const Case c : {Case{444, 5}, Case{900, 300}}) {
        CWndHisto chart;
        for (int i = 0; i < c.bars; ++i) {
            CWndHisto::tagBAR bar;
            bar.value = 1000.0 + i;
            chart.AddBar(bar);
        }
        CRecordingDC dc(96, 96, CSize(1000, 600));
        chart.Draw(&dc, CRect(0, 0, c.width, 300));
        const auto fills = BarFills(dc, chart.m_crBackground);
        ASSERT_EQ(fills.size(), static_cast<std::size_t>(c.bars)) << c.width;
        // No gap is taken off: each bar is a whole share of the bar area, and
        // neighbours are at most the share's rounding apart.
        EXPECT_EQ(chart.m_nGap, c.width / 445);
        const int area = (c.width - c.width / 250) - fills.front().rect.left;
        for (std::size_t i = 0; i < fills.size(); ++i) {
            EXPECT_EQ(fills[i].rect.Width(), area / c.bars) << c.width << " bar " << i;
            if (i + 1 < fills.size()) EXPECT_LE(fills[i + 1].rect.left - fills[i].rect.right, 1) << c.width;
        }
    }
}

TEST(WndHisto, ScaleLabelsAreLapTimes) {
    EXPECT_EQ(CWndHisto::FormatScaleLabel(83456.9), "01.23.456");
    EXPECT_EQ(CWndHisto::FormatScaleLabel(3723004.0), "01.02.03.004");
    EXPECT_EQ(CWndHisto::FormatScaleLabel(0.0), "00.00.000");

    CWndHistoRunGiri chart;
    chart.AddLapBar(90000, Marks{});
    chart.AddLapBar(45000, Marks{});
    chart.SetRange(3, 0.0, 0.0);
    CRecordingDC dc;
    chart.Draw(&dc, CRect(0, 0, 990, 500));
    const auto texts = OpsOf(dc, "text");
    std::vector<std::string> labels;
    for (const Op& t : texts) labels.push_back(t.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"00.00.000", "00.18.000", "00.36.000", "00.54.000",
                                                "01.12.000", "01.30.000"}));
    // Bottom label above its tick, top label below its tick, both ending left of the ticks.
    const auto ticks = OpsOf(dc, "line");
    ASSERT_EQ(ticks.size(), 6u);
    EXPECT_EQ(texts.front().rect.bottom, ticks.front().points[0].y);
    EXPECT_EQ(texts.back().rect.top, ticks.back().points[0].y);
    EXPECT_EQ(texts.back().rect.right, ticks.back().points[0].x - chart.m_nTickLength);
    // The scale widens so that its labels stay inside the chart.
    for (const Op& t : texts) EXPECT_GE(t.rect.left, 0) << t.text;
}

TEST(WndHisto, LowChartsLeaveOutTheLabelsThatDoNotFit) {
    // Lap times near a minute, as in a short tiled Run laps window; the labels measured with
    // the font the toolkit really draws in. Each height: how many labels stay at least and at
    // most (none in a chart lower than a line of text).
    struct Case {
        int height;
        std::size_t atLeast, atMost;
    };
    const Case cases[] = {{500, 6, 6}, {200, 3, 6}, {110, 2, 5}, {80, 2, 4}, {45, 1, 2}, {30, 0, 1}, {12, 0, 0}};
    CWndHistoRunGiri chart;
    chart.AddLapBar(61230, Marks{});
    chart.AddLapBar(48984, Marks{20000});
    chart.SetRange(3, 0.0, 0.0);
    for (const Case& c : cases) {
        CRecordingDC dc;
        dc.SetToolkitTextMeasures(true);
        const CRect client(0, 0, 450, c.height);
        chart.Draw(&dc, client);
        std::string problems;
        for (const auto& p : platform::ui::FindDrawnTextProblems(dc, client))
            problems += " '" + p.text + "' " + p.problem + (p.other.empty() ? "" : " '" + p.other + "'");
        EXPECT_EQ(problems, "") << c.height;
        const auto texts = OpsOf(dc, "text");
        EXPECT_GE(texts.size(), c.atLeast) << c.height;
        EXPECT_LE(texts.size(), c.atMost) << c.height;
        // Whatever is left out, every tick stays and the labels kept still rise from the bottom.
        EXPECT_EQ(OpsOf(dc, "line").size(), 6u) << c.height;
        for (std::size_t i = 1; i < texts.size(); ++i)
            EXPECT_LT(texts[i].rect.bottom, texts[i - 1].rect.bottom) << c.height;
        if (!texts.empty()) {
            EXPECT_EQ(texts.front().text, "00.00.000") << c.height;
        }
        if (texts.size() >= 2) {
            EXPECT_EQ(texts.back().text, "01.01.230") << c.height;
        }
    }
}

TEST(WndHisto, DegenerateRangesDrawFiniteBarsInsideTheChart) {
    struct Case {
        const char* name;
        std::vector<double> values;
        SHORT mode;
    };
    const std::vector<Case> cases = {
        {"one bar, range from the bars", {61000.0}, 1},
        {"equal values, range from the bars", {500.0, 500.0, 500.0}, 1},
        {"all zero, minimum fixed at 0", {0.0, 0.0}, 3},
        {"all zero, range from the bars", {0.0}, 1},
        {"fixed empty range", {10.0, 20.0}, 2},
    };
    const CRect rect(0, 0, 600, 300);
    for (const Case& c : cases) {
        CWndHisto chart;
        for (double v : c.values) {
            CWndHisto::tagBAR bar;
            bar.value = v;
            chart.AddBar(bar);
        }
        chart.SetRange(c.mode, 15.0, 15.0);
        CRecordingDC dc;
        chart.Draw(&dc, rect);
        const auto fills = BarFills(dc, chart.m_crBackground);
        ASSERT_EQ(fills.size(), c.values.size()) << c.name;
        for (const Op& f : fills) {
            EXPECT_GE(f.rect.top, rect.top) << c.name;
            EXPECT_LE(f.rect.bottom, rect.bottom) << c.name;
        }
        // A positive value standing alone fills the plot's height.
        if (c.values.front() > 0.0 && c.mode == 1) EXPECT_GT(fills[0].rect.Height(), rect.Height() / 2) << c.name;
        for (const Op& t : OpsOf(dc, "text")) EXPECT_EQ(t.text.find("-"), std::string::npos) << c.name;
        EXPECT_EQ(OpsOf(dc, "text").size(), 6u) << c.name;
    }
}

TEST(WndHisto, NoBarsDrawsNoLabels) {
    CWndHisto chart;
    CRecordingDC dc;
    chart.Draw(&dc, CRect(0, 0, 400, 200));
    EXPECT_TRUE(OpsOf(dc, "text").empty());
    EXPECT_TRUE(OpsOf(dc, "line").empty());
    EXPECT_TRUE(BarFills(dc, chart.m_crBackground).empty());
    EXPECT_FALSE(OpsOf(dc, "fill").empty()); // the background and the blank scale
    double lo = 0, hi = 0;
    EXPECT_EQ(chart.GetDataRange(&lo, &hi), 0);
    EXPECT_EQ(lo, 1.7e308);
    EXPECT_EQ(hi, -1.7e308);
}

TEST(WndHisto, RangeModes) {
    CWndHisto chart;
    EXPECT_EQ(chart.SetRange(2, 5.0, 9.0), 1);
    EXPECT_EQ(chart.m_dMinimum, 5.0);
    EXPECT_EQ(chart.m_dMaximum, 9.0);
    EXPECT_EQ(chart.SetRange(3, 1.0, 100.0), 1);
    EXPECT_EQ(chart.m_dMinimum, 1.0);
    EXPECT_EQ(chart.m_dMaximum, 9.0);
    EXPECT_EQ(chart.SetRange(4, 7.0, 50.0), 1);
    EXPECT_EQ(chart.m_dMinimum, 1.0);
    EXPECT_EQ(chart.m_dMaximum, 50.0);
    EXPECT_EQ(chart.SetRange(1, 7.0, 8.0), 0);
    EXPECT_EQ(chart.m_nRangeMode, 1);
    EXPECT_EQ(chart.m_dMaximum, 50.0);
    EXPECT_EQ(chart.SetRange(0, 7.0, 8.0), 0);

    // Mode 0: no scale, the bars start at the chart's left margin.
    CWndHisto::tagBAR bar;
    bar.value = 3.0;
    chart.AddBar(bar);
    chart.SetRange(2, 0.0, 6.0);
    CRecordingDC dc;
    chart.SetRange(0, 0.0, 0.0);
    chart.Draw(&dc, CRect(0, 0, 500, 200));
    EXPECT_TRUE(OpsOf(dc, "text").empty());
    const auto fills = BarFills(dc, chart.m_crBackground);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect.left, 500 / 250);
}

TEST(WndHisto, PrintedInHimetricTheBarsGrowUpward) {
    CWndHistoRunGiri chart;
    chart.AddLapBar(80000, Marks{30000});
    chart.AddLapBar(40000, Marks{});
    chart.SetRange(3, 0.0, 0.0);
    CRecordingDC dc(600, 600, CSize(4800, 6600));
    dc.SetMapMode(MM_HIMETRIC);
    chart.Draw(&dc, CRect(0, 0, 18000, -12000));
    const auto fills = BarFills(dc, chart.m_crBackground);
    ASSERT_EQ(fills.size(), 3u);
    // In device units (y down) the longer bar's top is higher and both share the zero line.
    EXPECT_EQ(fills[0].rect.bottom, fills[2].rect.bottom);
    EXPECT_LT(fills[0].rect.top, fills[2].rect.top);
    EXPECT_LT(fills[0].rect.top, fills[1].rect.top);
    const auto texts = OpsOf(dc, "text");
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts.front().text, "00.00.000");
    EXPECT_GT(texts.front().rect.top, texts.back().rect.top); // bottom label below the top one
    for (const Op& t : texts) EXPECT_GT(t.fontHeight, 0);
}

class HistoRunTest : public ::testing::Test {
protected:
    void AddLap(int slot, SHORT runId, DWORD time, bool enabled, bool shown, std::array<DWORD, 10> marks = {}) {
        tagZOZ_LAP lap;
        lap.runId = runId;
        lap.lapTime = time;
        lap.enabled = enabled ? 1 : 0;
        lap.splitMarks = marks;
        tagZOZ_LAP_EXT ext;
        ext.histogramShown = shown ? 1 : 0;
        trelvo::RunDataTestAccess::Edit(m_doc.Slot(slot)).laps.push_back(lap);
        trelvo::RunDataTestAccess::Edit(m_doc.Slot(slot)).lapExts.push_back(ext);
    }
    CTrelvoAppCore m_app;
    CTrelvoDocSlots m_doc{m_app, nullptr, nullptr};
};

TEST_F(HistoRunTest, ShownEnabledLapsOfTheRunBecomeBars) {
    AddLap(1, 2, 61000, true, true, {20000, 41000});
    AddLap(1, 2, 62000, true, false);  // hidden
    AddLap(1, 2, 63000, false, true);  // disabled
    AddLap(1, 3, 64000, true, true);   // another run
    AddLap(1, 2, 59500, true, true);
    CWndHistoRunGiri chart;
    EXPECT_EQ(chart.FillFromRun(1, 2), 0); // no document yet
    chart.SetRunData(&m_doc);
    ASSERT_EQ(chart.FillFromRun(1, 2), 2);
    EXPECT_EQ(chart.GetBar(0).value, 61000.0);
    EXPECT_EQ(chart.GetBar(0).segments[1].value, 41000.0);
    EXPECT_EQ(chart.GetBar(1).value, 59500.0);
    EXPECT_EQ(chart.m_nRangeMode, 3);
    EXPECT_EQ(chart.m_dMinimum, 0.0);
    EXPECT_EQ(chart.FillFromRun(0, 2), 0);
    EXPECT_EQ(chart.FillFromRun(7, 2), 0);
    // Every lap hidden: an empty chart.
    EXPECT_EQ(chart.FillFromRun(1, 9), 0);
}

TEST_F(HistoRunTest, ScreenshotOfTheWindow) {
    for (int i = 0; i < 14; ++i) {
        const DWORD t = 58000 + static_cast<DWORD>((i * 7919) % 6000);
        std::array<DWORD, 10> marks{};
        const int count = i % 5;
        for (int k = 0; k < count; ++k) marks[static_cast<std::size_t>(k)] = t * static_cast<DWORD>(k + 1) / static_cast<DWORD>(count + 1);
        AddLap(0, 1, t, true, i != 4, marks);
    }
    CWndHistoRunGiri chart;
    ASSERT_TRUE(chart.Create(nullptr, CRect(0, 0, 700, 360), 1717));
    chart.SetRunData(&m_doc);
    EXPECT_EQ(chart.FillFromRun(0, 1), 13);
    platform::ui::ProcessPendingEvents();
    const std::string path = testsupport::UiOutputFolder() + "/bar-chart.png";
    ASSERT_TRUE(chart.SavePicture(path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

} // namespace
