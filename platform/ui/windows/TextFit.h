#pragma once
// Whether the controls of a window show their whole texts: for every visible
// control with a text (label, push button, check box, radio button, group
// box title) the size the text needs, measured with the control's own font
// and its decoration (button frame, check mark, group box title margin),
// against the control's size. A word-wrapped label needs its longest word in
// width and its wrapped lines in height.
#include <string>
#include <vector>

#include "platform/ui/drawing/UiTypes.h"

class CWnd;
class CRecordingDC;
class QWidget;

namespace platform::ui {

struct ControlTextFit {
    int id = 0;       // control id
    std::string name; // the control's resource symbol
    std::string text; // as shown, without '&' mnemonics
    CSize needed;
    CSize has;
    bool Fits() const { return needed.cx <= has.cx && needed.cy <= has.cy; }
};

// The controls below the window, in creation order; the window's own caption
// is not measured. A control reaching past the window's edge has only its
// part inside the window. Lay the window out (show it) first.
std::vector<ControlTextFit> MeasureControlTexts(const CWnd& window);
// The same for a dialog of the toolkit's own (file, colour, print and print
// preview dialogs, the print setup), which is no window of the suite; a tool
// button that shows only its picture is not measured.
std::vector<ControlTextFit> MeasureDialogTexts(const QWidget& dialog);

// Two visible controls (widgets with a control id, neither inside the other)
// whose rectangles share pixels, or one control (second empty) that reaches
// past the window's edge.
struct ControlOverlap {
    std::string first;
    std::string second;
    CRect shared; // in window coordinates; the whole control when it reaches past the edge
};
std::vector<ControlOverlap> FindOverlappingControls(const CWnd& window);

// A text drawn into a recording device (views and printouts drawn through
// CDC) that does not show whole: wider or higher than the rectangle DrawText
// was given ("cut"), reaching past the area the caller names ("outside"),
// lying on another drawn text ("on"), or filled over by something drawn
// after it ("covered"). Record with SetToolkitTextMeasures(true), so that
// what the drawing code measured is what is checked here.
struct DrawnTextProblem {
    std::string text;
    std::string problem; // "cut", "outside", "on", "covered"
    std::string other;   // the text it lies on ("on")
    CSize needed;        // device pixels the text takes
    CRect place;         // its rectangle, or the text's own for TextOut (device units)
};
std::vector<DrawnTextProblem> FindDrawnTextProblems(const CRecordingDC& dc, const CRect& area);

// The family the toolkit draws a face name in on this machine ("Arial" may
// be one face on one machine and another elsewhere), for checks that must
// know which font set they ran under.
std::string ResolvedFontFamily(const std::string& face);

} // namespace platform::ui
