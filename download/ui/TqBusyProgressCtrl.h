#pragma once
// A horizontal bar of equal blocks that shows the program is busy. In busy
// mode a thread of its own advances the position at a fixed interval and the
// control repaints; in progress mode the owner sets the position and the bar
// fills a share of its blocks. Driven by the BUSYM_ messages.
#include <atomic>
#include <memory>
#include <thread>

#include "platform/ui/windows/Controls.h"

class CDC;

namespace scarvon {

constexpr UINT BUSYM_SETBLOCKCOUNT = WM_USER + 1;
constexpr UINT BUSYM_SETPOS = WM_USER + 2;
constexpr UINT BUSYM_SETGAP = WM_USER + 3;
constexpr UINT BUSYM_SETINTERVAL = WM_USER + 4;
constexpr UINT BUSYM_SETRANGE = WM_USER + 5;
constexpr UINT BUSYM_SETMODE = WM_USER + 6;
constexpr UINT BUSYM_START = WM_USER + 7;
constexpr UINT BUSYM_STOP = WM_USER + 8;
constexpr UINT BUSYM_STEP = WM_USER + 9;
constexpr UINT BUSYM_SETBUSYSTYLE = WM_USER + 10;
constexpr UINT BUSYM_SETFILLSTYLE = WM_USER + 11;
constexpr UINT BUSYM_SETGRANULARITY = WM_USER + 12;
constexpr UINT BUSYM_SETBKCOLOR = WM_USER + 13;
constexpr UINT BUSYM_SETEMPTYFILL = WM_USER + 14;
constexpr UINT BUSYM_SETEMPTYBORDER = WM_USER + 15;
constexpr UINT BUSYM_SETFILLEDFILL = WM_USER + 16;
constexpr UINT BUSYM_SETFILLEDBORDER = WM_USER + 17;
constexpr UINT BUSYM_RECALC = WM_USER + 18;
constexpr UINT BUSYM_RESET = WM_USER + 19;
constexpr UINT BUSYM_USESYSBKCOLOR = WM_USER + 20;

constexpr int BUSY_MODE_BUSY = 1;
constexpr int BUSY_MODE_PROGRESS = 2;
constexpr int BUSY_STYLE_BOUNCE = 1;
constexpr int BUSY_STYLE_WRAP_FORWARD = 2;
constexpr int BUSY_STYLE_WRAP_BACKWARD = 4;
constexpr int FILL_STYLE_SINGLE = 1;
constexpr int FILL_STYLE_PROPORTIONAL = 2;

class CTqBusyProgressCtrl : public CStatic {
public:
    CTqBusyProgressCtrl(int blockCount, int position);
    ~CTqBusyProgressCtrl() override; // ends the animation thread first

    // A control window of its own (text "BusyProgressCtrl"); the layout is computed.
    virtual BOOL Create(const CRect& rect, CWnd* parent, UINT id);
    // Takes over a static control of a dialog; the layout is computed.
    BOOL SubclassBar(UINT id, CWnd* parent);

    virtual void DrawBackground(CDC& dc, const CRect& rect);
    virtual void DrawEmptyBlock(CDC& dc, const CRect& rect);
    virtual void DrawFilledBlock(CDC& dc, const CRect& rect);
    virtual void DrawPartialBlock(CDC& dc, const CRect& rect, int width);

    void SetMode(int mode);
    void SetBusyStyle(int style);
    void SetFillStyle(int style);
    void StartAnimation();
    void StopAnimation();
    void StepIt();
    void ResetPosition();
    void RecalcLayout();
    // Draws the background and the blocks into dc (the paint handler's work).
    void PaintBar(CDC& dc);

    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;

    int GetPosition() const { return m_nPosition.load(); }
    int GetDirection() const { return m_nDirection.load(); }
    int GetMode() const { return m_nMode; }
    int GetBlockCount() const { return m_nBlockCount; }
    int GetStepTotal() const { return m_nStepTotal; }
    double GetBlockWidth() const { return m_dBlockWidth; }
    bool IsAnimating() const { return m_thread.joinable(); }
    bool IsRunning() const { return m_bRunning.load(); }
    int GetInterval() const { return m_nInterval.load(); }
    COLORREF GetBkColor() const { return m_crBackground; }

protected:
    int m_nBlockCount;
    std::atomic<int> m_nDirection{1};
    std::atomic<int> m_nPosition;
    CRect m_rcClient;
    int m_nGap = 1;
    double m_dBlockHeight = 0.0;
    double m_dBlockWidth = 0.0;
    std::thread m_thread;
    std::atomic<bool> m_bRunning{false};
    std::atomic<int> m_nInterval{100};
    int m_nMode = BUSY_MODE_BUSY;
    int m_nRangeLower = 0;
    int m_nRangeUpper = 100;
    bool m_bSysBackground = true;
    int m_nBusyStyle = BUSY_STYLE_BOUNCE;
    int m_nFillStyle = FILL_STYLE_SINGLE;
    int m_nGranularity = 5;
    int m_nStepTotal;
    COLORREF m_crBackground;
    COLORREF m_crEmptyFill = RGB(160, 190, 220);
    COLORREF m_crEmptyBorder = RGB(50, 90, 135);
    COLORREF m_crFilledFill = RGB(190, 220, 255);
    COLORREF m_crFilledBorder = RGB(50, 90, 135);

private:
    void ThreadProc();
    void Repaint() { Invalidate(TRUE); }
};

// The suite's busy bar: red blocks on a dark red, 15 blocks, 50 ms steps.
class CQirProgressCtrl : public CTqBusyProgressCtrl {
public:
    CQirProgressCtrl() : CTqBusyProgressCtrl(10, 0) {}
    ~CQirProgressCtrl() override { StopAnimation(); }
    void InitAndStart();
    void Stop() { StopAnimation(); }

    int m_nSetInterval = 50;
    int m_nSetGap = 1;
    int m_nSetBlockCount = 15;
    int m_nBusyStyleIndex = 0;
    int m_nFillStyleIndex = 0;
    int m_nSetGranularity = 5;
};

} // namespace scarvon
