/*
 * Implements the busy bar. The constructor maps each BUSYM_ message to a handler that changes one
 * setting and, where that setting affects drawing, recomputes the layout and repaints, so owners
 * drive the control by sending messages. StepIt moves the shared atomic position by the direction,
 * bouncing or wrapping at the block limit in busy mode. A worker thread started by StartAnimation
 * calls StepIt once per interval and posts a repaint message, so painting stays on the window's
 * thread. PaintBar turns the position into filled blocks, single or proportional, using the block
 * width RecalcLayout derives from the client rectangle, and the destructors call StopAnimation so
 * the thread ends first.
 */
#include "download/ui/TqBusyProgressCtrl.h"

#include <chrono>

#include "download/ui/XButton_Zkt.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Gdi.h"

namespace scarvon {

namespace {
// Posted by the animation thread: the window repaints on its own thread.
constexpr UINT kBusyRepaint = WM_USER + 21;
} // namespace

// The step total starts at five steps per block, matching the default granularity of 5: a 15-block
// bar gives 75.
CTqBusyProgressCtrl::CTqBusyProgressCtrl(int blockCount, int position)
    : m_nBlockCount(blockCount), m_nPosition(position), m_nStepTotal(5 * blockCount),
      m_crBackground(kSysBtnFace) {
    // Wraps each handler so the message returns 0; every handler below is registered on this
    // control's message map during construction.
    auto set = [this](UINT msg, std::function<void(WPARAM, LPARAM)> fn) {
        OnMessageId(msg, [fn](WPARAM w, LPARAM l) -> LRESULT {
            fn(w, l);
            return 0;
        });
    };
    set(BUSYM_SETBLOCKCOUNT, [this](WPARAM w, LPARAM) {
        // A new block count changes the block width, so the layout is recomputed before the
        // repaint.
        m_nBlockCount = static_cast<int>(w);
        RecalcLayout();
        Repaint();
    });
    set(BUSYM_SETPOS, [this](WPARAM w, LPARAM) {
        m_nPosition = static_cast<int>(w);
        Repaint();
    });
    set(BUSYM_SETGAP, [this](WPARAM w, LPARAM) {
        m_nGap = static_cast<int>(w);
        RecalcLayout();
        Repaint();
    });
    set(BUSYM_SETINTERVAL, [this](WPARAM w, LPARAM) { m_nInterval = static_cast<int>(w); });
    set(BUSYM_SETRANGE, [this](WPARAM w, LPARAM l) {
        m_nRangeLower = static_cast<int>(w);
        m_nRangeUpper = static_cast<int>(l);
    });
    set(BUSYM_SETMODE, [this](WPARAM w, LPARAM) { SetMode(static_cast<int>(w)); });
    set(BUSYM_START, [this](WPARAM, LPARAM) { StartAnimation(); });
    set(BUSYM_STOP, [this](WPARAM, LPARAM) { StopAnimation(); });
    set(BUSYM_STEP, [this](WPARAM, LPARAM) {
        StepIt();
        Repaint();
    });
    set(BUSYM_SETBUSYSTYLE, [this](WPARAM w, LPARAM) { SetBusyStyle(static_cast<int>(w)); });
    set(BUSYM_SETFILLSTYLE, [this](WPARAM w, LPARAM) { SetFillStyle(static_cast<int>(w)); });
    set(BUSYM_SETGRANULARITY, [this](WPARAM w, LPARAM) {
        // In busy mode a new granularity restarts the position, and with proportional fill the
        // step total becomes blocks times granularity, e.g. 15 × 4 = 60; in progress mode only the
        // stored value changes.
        m_nGranularity = static_cast<int>(w);
        if (m_nMode == BUSY_MODE_BUSY) {
            ResetPosition();
            if (m_nFillStyle == FILL_STYLE_PROPORTIONAL) m_nStepTotal = m_nBlockCount * m_nGranularity;
        }
    });
    set(BUSYM_SETBKCOLOR, [this](WPARAM w, LPARAM) {
        m_crBackground = static_cast<COLORREF>(w);
        Repaint();
    });
    set(BUSYM_SETEMPTYFILL, [this](WPARAM w, LPARAM) {
        m_crEmptyFill = static_cast<COLORREF>(w);
        Repaint();
    });
    set(BUSYM_SETEMPTYBORDER, [this](WPARAM w, LPARAM) {
        m_crEmptyBorder = static_cast<COLORREF>(w);
        Repaint();
    });
    set(BUSYM_SETFILLEDFILL, [this](WPARAM w, LPARAM) {
        m_crFilledFill = static_cast<COLORREF>(w);
        Repaint();
    });
    set(BUSYM_SETFILLEDBORDER, [this](WPARAM w, LPARAM) {
        m_crFilledBorder = static_cast<COLORREF>(w);
        Repaint();
    });
    set(BUSYM_RECALC, [this](WPARAM, LPARAM) { RecalcLayout(); });
    set(BUSYM_RESET, [this](WPARAM, LPARAM) { ResetPosition(); });
    set(BUSYM_USESYSBKCOLOR, [this](WPARAM w, LPARAM) {
        // Turning the system background on also restores the button-face colour; turning it off
        // keeps whatever colour is current.
        m_bSysBackground = w != 0;
        if (m_bSysBackground) m_crBackground = kSysBtnFace;
        Repaint();
    });
    set(kBusyRepaint, [this](WPARAM, LPARAM) { Repaint(); });
}

CTqBusyProgressCtrl::~CTqBusyProgressCtrl() {
    // The thread touches this object: it ends before the object does.
    StopAnimation();
}

BOOL CTqBusyProgressCtrl::Create(const CRect& rect, CWnd* parent, UINT id) {
    if (!CreateChild(parent, rect, id)) return FALSE;
    SetWindowText("BusyProgressCtrl");
    RecalcLayout();
    return TRUE;
}

BOOL CTqBusyProgressCtrl::SubclassBar(UINT id, CWnd* parent) {
    if (!SubclassDlgItem(id, parent)) return FALSE;
    RecalcLayout();
    return TRUE;
}

void CTqBusyProgressCtrl::RecalcLayout() {
    // The client rectangle is read here only while the stored one is empty; after that OnSize
    // keeps it current.
    if (m_rcClient.Width() <= 0 || m_rcClient.Height() <= 0) GetClientRect(&m_rcClient);
    // Each block takes one gap in this sum: a 150-pixel bar with 15 blocks and gap 1 leaves 135
    // pixels, so each block is 9.0 wide.
    const int usable = m_rcClient.right - m_rcClient.left - m_nGap * m_nBlockCount;
    // No blocks: nothing to share the width among.
    m_dBlockWidth = m_nBlockCount > 0 ? static_cast<double>(usable) / m_nBlockCount : 0.0;
    m_dBlockHeight = m_rcClient.bottom - m_rcClient.top;
}

void CTqBusyProgressCtrl::SetMode(int mode) {
    // The thread is stopped before the mode changes so it never steps under the new mode; the mode
    // is replaced only while the current mode is busy or progress, and progress mode always counts
    // upward.
    StopAnimation();
    if (m_nMode != BUSY_MODE_BUSY && m_nMode != BUSY_MODE_PROGRESS) return;
    m_nMode = mode;
    if (mode == BUSY_MODE_PROGRESS) m_nDirection = 1;
}

void CTqBusyProgressCtrl::SetBusyStyle(int style) {
    m_nBusyStyle = style;
    // The direction follows a wrap style only in busy mode; bounce keeps whatever direction is
    // current.
    if (m_nMode == BUSY_MODE_BUSY) {
        if (style == BUSY_STYLE_WRAP_FORWARD)
            m_nDirection = 1;
        else if (style == BUSY_STYLE_WRAP_BACKWARD)
            m_nDirection = -1;
    }
}

void CTqBusyProgressCtrl::SetFillStyle(int style) {
    // Fill styles apply only in busy mode. Proportional fill takes granularity steps per block, so
    // its total is the product.
    if (m_nMode != BUSY_MODE_BUSY) return;
    m_nFillStyle = style;
    ResetPosition();
    if (style == FILL_STYLE_PROPORTIONAL) m_nStepTotal = m_nGranularity * m_nBlockCount;
}

void CTqBusyProgressCtrl::StepIt() {
    // Bit 1 is busy mode: only there does the position bounce or wrap at the limit; in progress
    // mode it just moves by the direction.
    if (m_nMode & 1) {
        int limit = m_nFillStyle == FILL_STYLE_SINGLE         ? m_nBlockCount
                    : m_nFillStyle == FILL_STYLE_PROPORTIONAL ? m_nStepTotal
                                                              : 0;
        int pos = m_nPosition.load();
        switch (m_nBusyStyle) {
        case BUSY_STYLE_BOUNCE:
            // Bounce with 15 single blocks: at 14 the direction turns to -1 and the position
            // becomes 13; at 0 it turns back to 1.
            if (pos >= limit - 1) m_nDirection = -1;
            if (pos <= 0) m_nDirection = 1;
            break;
        case BUSY_STYLE_WRAP_FORWARD:
            // Forward wrap sets -1 at the last step, so the increment below lands on 0.
            if (pos == limit - 1) m_nPosition = -1;
            break;
        case BUSY_STYLE_WRAP_BACKWARD:
            // Backward wrap sets the limit at 0, so the decrement below lands on limit - 1, the
            // last block.
            if (pos == 0) m_nPosition = limit;
            break;
        default:
            break;
        }
    }
    // Position and direction are atomics because the animation thread and the message handlers
    // both step the bar.
    m_nPosition += m_nDirection.load();
}

void CTqBusyProgressCtrl::ResetPosition() {
    // Backward wrap starts at the far end and counts down: 15 blocks at granularity 5 with
    // proportional fill start at 75. Every other case starts at 0 going up.
    if (m_nMode == BUSY_MODE_BUSY && m_nBusyStyle == BUSY_STYLE_WRAP_BACKWARD) {
        m_nPosition =
            m_nFillStyle == FILL_STYLE_PROPORTIONAL ? m_nGranularity * m_nBlockCount : m_nBlockCount;
        m_nDirection = -1;
    } else {
        m_nPosition = 0;
        m_nDirection = 1;
    }
}

void CTqBusyProgressCtrl::DrawBackground(CDC& dc, const CRect& rect) {
    dc.FillSolidRect(rect, m_crBackground);
}

void CTqBusyProgressCtrl::DrawEmptyBlock(CDC& dc, const CRect& rect) {
    dc.Rectangle(rect);
}

void CTqBusyProgressCtrl::DrawFilledBlock(CDC& dc, const CRect& rect) {
    CPen pen(PS_SOLID, 0, m_crFilledBorder);
    CBrush brush(m_crFilledFill);
    CPen* op = dc.SelectObject(&pen);
    CBrush* ob = dc.SelectObject(&brush);
    dc.Rectangle(rect);
    dc.SelectObject(op);
    dc.SelectObject(ob);
}

void CTqBusyProgressCtrl::DrawPartialBlock(CDC& dc, const CRect& rect, int width) {
    // The partial fill stays inside the block's one-pixel outline and never exceeds its inner
    // width.
    CRect r(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    r.right = std::min(r.left + width, rect.right - 1);
    if (r.right > r.left && r.bottom > r.top) dc.FillSolidRect(r, m_crFilledFill);
}

void CTqBusyProgressCtrl::PaintBar(CDC& dc) {
    DrawBackground(dc, m_rcClient);
    CPen pen(PS_SOLID, 0, m_crEmptyBorder);
    CBrush brush(m_crEmptyFill);
    CPen* op = dc.SelectObject(&pen);
    CBrush* ob = dc.SelectObject(&brush);
    // The position is read once, so a step from the thread cannot change it partway through the
    // paint.
    const int pos = m_nPosition.load();
    const bool busy = (m_nMode & 1) != 0;
    const bool progress = !busy && (m_nMode & 2) != 0;
    double f = 0.0;
    bool proportional = false;
    if (busy && m_nFillStyle == FILL_STYLE_PROPORTIONAL) {
        proportional = true;
        // f is the number of filled blocks, possibly fractional: position 37 of 75 steps on 15
        // blocks gives 7.4.
        f = m_nStepTotal != 0 ? static_cast<double>(pos) / m_nStepTotal * m_nBlockCount : 0.0;
    } else if (progress) {
        proportional = true;
        const int span = m_nRangeUpper - m_nRangeLower;
        // Progress mode divides the position by the width of the range only: position 50 over
        // 0..100 on 10 blocks gives 5.
        f = span != 0 ? static_cast<double>(pos) / span * m_nBlockCount : 0.0;
    }
    const int k = static_cast<int>(f);
    // For f = 7.4 and blocks 9 wide, k is 7 and the partial fill is 3 pixels.
    const int partial = static_cast<int>((f - k) * m_dBlockWidth);
    double acc = 0.0;
    for (int i = 0; i < m_nBlockCount; ++i) {
        // Offsets accumulate as doubles and are truncated per block, so fractional widths do not
        // add up into drift across the bar.
        if (i > 0) acc += m_nGap + m_dBlockWidth;
        const int left = i == 0 ? 0 : static_cast<int>(acc);
        const int right = i == 0 ? static_cast<int>(m_dBlockWidth)
                                 : static_cast<int>(acc) + static_cast<int>(m_dBlockWidth);
        const CRect block(left, 0, right, static_cast<int>(m_dBlockHeight));
        // Single fill lights only the block whose index equals the position; a position of -1 or
        // past the last block lights none.
        if (busy && m_nFillStyle == FILL_STYLE_SINGLE) {
            if (i == pos)
                DrawFilledBlock(dc, block);
            else
                DrawEmptyBlock(dc, block);
        } else if (proportional) {
            // Blocks 0 to k-1 are full; block k is drawn empty and then partly filled.
            if (i <= k - 1) {
                DrawFilledBlock(dc, block);
            } else {
                DrawEmptyBlock(dc, block);
                if (i == k && partial != 0) DrawPartialBlock(dc, block, partial);
            }
        }
    }
    // The empty-block pen and brush selected above are swapped back out so the device context gets
    // its own objects again.
    dc.SelectObject(op);
    dc.SelectObject(ob);
}

void CTqBusyProgressCtrl::OnPaint() {
    // The window layer paints double-buffered already; no memory bitmap of our own.
    CPaintDC dc(this);
    PaintBar(dc);
}

void CTqBusyProgressCtrl::OnSize(UINT type, int cx, int cy) {
    CStatic::OnSize(type, cx, cy);
    // Keeps the stored client rectangle current so the next RecalcLayout works on the new size.
    GetClientRect(&m_rcClient);
}

void CTqBusyProgressCtrl::ThreadProc() {
    // The running flag was set before the thread began, so a stop that comes
    // at once is never overwritten.
    do {
        // Each pass steps at least once, then posts the repaint instead of painting from this
        // thread.
        StepIt();
        PostMessage(kBusyRepaint);
        // An interval of 0 or less still sleeps 1 ms, so the loop never spins without pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, m_nInterval.load())));
    } while (m_bRunning.load());
}

void CTqBusyProgressCtrl::StartAnimation() {
    // Animation runs only in busy mode; any running thread is joined first, so at most one exists.
    if (!(m_nMode & 1)) return;
    StopAnimation();
    m_bRunning = true;
    // The thread uses this object directly, which is why both destructors stop it.
    m_thread = std::thread([this] { ThreadProc(); });
}

void CTqBusyProgressCtrl::StopAnimation() {
    m_bRunning = false;
    // One sleep and one step at most; the thread never outlives the control.
    if (m_thread.joinable()) m_thread.join();
}

// Applies the m_nSet fields and the style indexes, sets the bar's colours, and starts the busy
// animation.
void CQirProgressCtrl::InitAndStart() {
    m_nGap = m_nSetGap;
    m_crEmptyBorder = RGB(193, 98, 57);
    m_crFilledBorder = RGB(255, 255, 0);
    m_crEmptyFill = RGB(80, 0, 0);
    m_crFilledFill = RGB(255, 0, 0);
    m_nInterval = m_nSetInterval;
    // The layout is recomputed once after the gap changes and again after the block count changes.
    RecalcLayout();
    m_nBlockCount = m_nSetBlockCount;
    RecalcLayout();
    // Index 0, 1 or 2 picks bounce, forward wrap or backward wrap; any other index keeps the
    // current style.
    switch (m_nBusyStyleIndex) {
    case 0:
        SetBusyStyle(BUSY_STYLE_BOUNCE);
        break;
    case 1:
        SetBusyStyle(BUSY_STYLE_WRAP_FORWARD);
        break;
    case 2:
        SetBusyStyle(BUSY_STYLE_WRAP_BACKWARD);
        break;
    default:
        break;
    }
    if (m_nFillStyleIndex == 0)
        SetFillStyle(FILL_STYLE_SINGLE);
    else if (m_nFillStyleIndex == 1)
        SetFillStyle(FILL_STYLE_PROPORTIONAL);
    m_nGranularity = m_nSetGranularity;
    // Re-applying the fill style after the granularity changes recomputes the position and step
    // total with the new granularity.
    SetFillStyle(m_nFillStyle);
    // The range is read only in progress mode; this method leaves the bar in busy mode.
    m_nRangeLower = -100;
    m_nRangeUpper = 100;
    SetMode(BUSY_MODE_BUSY);
    StartAnimation();
}

} // namespace scarvon
