#pragma once
// CXListCtrlGiriRun: the lap list of the Run laps view. Per run a black header
// row with the test name, then one row per enabled lap of that run with its
// lap time in a push-button cell: a pressed button is a lap shown in the
// histogram. A click on a lap's button shows or hides that lap (the shown
// flag lives in the run file's lap record, and the run is marked changed);
// the parent hears it through "WM_XLISTCTRLGIRIRUN_LAPSHOWNCHANGED-...".
//
// Every row keeps its slot, run id and lap index in a record of its own, so
// no run id or lap count can make two rows look alike.
#include <array>
#include <vector>

#include "analysis/controls/XListCtrl.h"
#include "platform/ui/drawing/Gdi.h"

namespace trelvo {

class CTrelvoDocSlots;

// What a row of the lap list is: a run's header row (lap -1) or a lap row.
struct tagGIRI_ROW {
    int slot = -1;
    int runId = -1;
    int lap = -1; // index into the slot's laps; -1 for the header row
    bool IsLap() const { return lap >= 0; }
};

class CXListCtrlGiriRun : public CXListCtrl {
public:
    DECLARE_DYNAMIC(CXListCtrlGiriRun)
    static constexpr int kTimeColumn = 1;
    static constexpr WPARAM kLapShownCode = 28;

    explicit CXListCtrlGiriRun(BYTE charSet = 0);
    ~CXListCtrlGiriRun() override;

    // A report list without column header, with its two centred columns and
    // its font "MS Shell Dlg 2" (18 pixels) in the list's character set.
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) override;

    void SetDocument(CTrelvoDocSlots* document) { m_pDocument = document; }
    // Empties the list and fills it for the document's selection: the compare
    // pair (both set) in compare mode, else the current run of a loaded slot.
    void Refill();
    // Appends the header row and the rows of the enabled laps of one run.
    void FillRun(int slot, int runId);
    // Shows (1) or hides (0) every listed lap, then tells the parent.
    void ShowAllLaps(int flag);

    // What a row is; null for a row out of range.
    const tagGIRI_ROW* GetRowInfo(int row) const;

    BOOL DeleteItem(int row) override;
    BOOL DeleteAllItems() override;
    // After the list toggled a button: a press on a lap's button shows or hides the lap.
    BOOL OnMouse(UINT message, UINT keys, CPoint point) override;

private:
    // Sets the lap's shown flag in its run file and marks the run changed.
    void SetLapShown(const tagGIRI_ROW& row, int shown);
    // The notification: {slot, -1, lap, state}, read by the parent during the call.
    void NotifyLapShown(int slot, int lap, int state);

    CFont m_font;
    CTrelvoDocSlots* m_pDocument = nullptr;
    std::vector<tagGIRI_ROW> m_rows; // one per list row, in row order
};

} // namespace trelvo
