/*
 * Checks whether texts fit where they are shown, for a window's controls and for texts drawn
 * through a recording device context. MeasureDialogTexts walks the visible child widgets of one
 * window and, for labels, buttons and group boxes with a text, pairs the size the text needs
 * (LabelNeeds, ButtonNeeds, GroupBoxNeeds) with the part of the widget inside the window.
 * FindOverlappingControls compares the window-relative rectangles of controls that have an id,
 * pair by pair. FindDrawnTextProblems replays the recorded operations, works out where each text's
 * glyphs land, and reports texts that are cut, outside an area, on top of each other or painted
 * over later.
 */
#include "platform/ui/windows/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <QWidget>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/UiInternal.h"
#include "platform/ui/windows/Wnd.h"

namespace platform::ui {

namespace {

// Strips mnemonic markers as they are shown: "&&" becomes "&", "&x" becomes "x", and a lone "&" at
// the end stays; for example "Save && &Exit" gives "Save & Exit".
QString WithoutMnemonics(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&') {
                out += text[i];
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QSize TextSize(const QWidget* w, const QString& text) {
    // TextShowMnemonic measures the text as displayed, so the marking ampersands add no width.
    return w->fontMetrics().size(Qt::TextShowMnemonic, text);
}

// A label: its text and margins; wrapped, its widest word and its wrapped height.
QSize LabelNeeds(const QLabel* label) {
    const QString text = label->text();
    const QMargins m = label->contentsMargins();
    // Frame and margin sit on both sides, the indent on one; a negative margin or indent counts as
    // zero.
    const int frame = 2 * label->frameWidth() + 2 * std::max(label->margin(), 0) + std::max(label->indent(), 0);
    if (!label->wordWrap()) {
        const QSize t = TextSize(label, text);
        return {t.width() + frame + m.left() + m.right(), t.height() + frame + m.top() + m.bottom()};
    }
    int widest = 0;
    // A wrapped label can shrink to its widest word, so that word sets the width it needs.
    for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(word));
    // The height is the wrapped height at the label's current width; when that gives nothing, one
    // unwrapped line's height stands in.
    const int height = label->heightForWidth(label->width());
    return {widest + frame + m.left() + m.right(), height > 0 ? height : TextSize(label, text).height()};
}

QSize ButtonNeeds(const QAbstractButton* button) {
    const QString text = button->text();
    QSize t = TextSize(button, text);
    QStyle* style = button->style();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    // A check box or radio button needs its indicator and the gap before the text beside it; its
    // height is the text's alone.
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
        const int indicator =
            style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &option, button);
        const int spacing =
            style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &option,
                               button);
        return {t.width() + indicator + spacing, t.height()};
    }
    // A push button: the text inside the button's margin and frame, without
    // the style's minimum width for buttons.
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    // The margin is taken once as given, the frame on each side.
    return {t.width() + margin + 2 * frame, t.height() + 2 * frame};
}

QSize GroupBoxNeeds(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (box->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.lineWidth = 1;
    // The title rectangle the style places inside a box as wide as the title
    // asks: where it ends, plus the same margin on the right.
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QSize t = TextSize(box, box->title());
    // The label's left offset is doubled so the right side gets the same margin: a title starting
    // at 8 and 60 wide needs 76.
    return {label.left() * 2 + t.width(), t.height()};
}

// The widget's rectangle in the window's coordinates.
QRect InWindow(const QWidget* w, const QWidget* root) {
    // Maps the top left into the window's coordinates; the size stays the widget's own.
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

CRect ToCRect(const QRect& r) {
    // CRect's right and bottom lie just past the rectangle, whereas QRect::right() is the last
    // pixel, hence the width and height added to the left and top.
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

} // namespace

std::vector<ControlTextFit> MeasureControlTexts(const CWnd& window) {
    QWidget* root = window.GetSafeHwnd();
    // A window without a widget has nothing to measure: the list is empty.
    return root ? MeasureDialogTexts(*root) : std::vector<ControlTextFit>{};
}

std::vector<ControlTextFit> MeasureDialogTexts(const QWidget& dialog) {
    std::vector<ControlTextFit> out;
    const QWidget* root = &dialog;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Widgets of other top-level windows, such as child dialogs, and those hidden relative to
        // this window are skipped.
        if (w->window() != root->window() || !w->isVisibleTo(root)) continue;
        QString text;
        QSize needed;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Rich text and blank texts are not measured.
            if (label->textFormat() == Qt::RichText || label->text().trimmed().isEmpty()) continue;
            text = label->text();
            needed = LabelNeeds(label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().trimmed().isEmpty()) continue;
            // An icon-only tool button with an icon shows no text, so its text cannot be cut.
            if (auto* tool = qobject_cast<QToolButton*>(button);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            text = button->text();
            needed = ButtonNeeds(button);
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            if (box->title().trimmed().isEmpty()) continue;
            text = box->title();
            needed = GroupBoxNeeds(box);
        } else {
            continue;
        }
        ControlTextFit fit;
        fit.id = ControlIdOf(w);
        fit.name = FromQ(w->objectName());
        fit.text = FromQ(WithoutMnemonics(text));
        fit.needed = CSize(needed.width(), needed.height());
        // Only the part of the control inside the window counts as room the text has.
        const QRect shown = InWindow(w, root).intersected(root->rect());
        fit.has = CSize(shown.width(), shown.height());
        out.push_back(std::move(fit));
    }
    return out;
}

std::vector<ControlOverlap> FindOverlappingControls(const CWnd& window) {
    std::vector<ControlOverlap> out;
    QWidget* root = window.GetSafeHwnd();
    if (!root) return out;
    std::vector<QWidget*> controls;
    // Only visible controls of this window with a nonzero id and a non-empty size take part.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->window() == root->window() && w->isVisibleTo(root) && ControlIdOf(w) != 0 && !w->size().isEmpty())
            controls.push_back(w);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QRect a = InWindow(controls[i], root);
        // A control reaching past the window is reported alone, with no second name, and its whole
        // rectangle.
        if (!root->rect().contains(a))
            out.push_back({FromQ(controls[i]->objectName()), {}, ToCRect(a)});
        // Each pair is compared once, since k starts after i.
        for (std::size_t k = i + 1; k < controls.size(); ++k) {
            // A control nested in another, such as a button in a group box, does not count as
            // overlapping it.
            if (controls[i]->isAncestorOf(controls[k]) || controls[k]->isAncestorOf(controls[i])) continue;
            const QRect shared = a.intersected(InWindow(controls[k], root));
            if (!shared.isEmpty())
                out.push_back({FromQ(controls[i]->objectName()), FromQ(controls[k]->objectName()), ToCRect(shared)});
        }
    }
    return out;
}

} // namespace platform::ui

// --- Texts drawn through a device context.

namespace platform::ui {

namespace {

// op keeps the operation's index so that only operations drawn after this text are checked for
// covering it.
struct DrawnText {
    std::size_t op;
    std::string text;
    CRect place;
    CRect ink; // where the glyphs lie
    CSize needed;
};

CRect Normalized(const CRect& r) {
    return CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

// For example a.right 10 and b.left 9 share one pixel, which is not yet an overlap.
bool Overlap(const CRect& a, const CRect& b) {
    // One pixel of rounding at each edge is no overlap.
    return std::min(a.right, b.right) - std::max(a.left, b.left) > 1 &&
           std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > 1;
}

// Allows one pixel past each edge of the outer rectangle.
bool Inside(const CRect& inner, const CRect& outer) {
    return inner.left >= outer.left - 1 && inner.right <= outer.right + 1 && inner.top >= outer.top - 1 &&
           inner.bottom <= outer.bottom + 1;
}

std::string Shown(const std::string& text, UINT format) {
    // With DT_NOPREFIX the ampersands are drawn as they stand, so nothing is stripped.
    if (format & DT_NOPREFIX) return text;
    return FromQ(WithoutMnemonics(ToQ(text)));
}

} // namespace

std::vector<DrawnTextProblem> FindDrawnTextProblems(const CRecordingDC& dc, const CRect& area) {
    const auto& ops = dc.Ops();
    std::vector<DrawnText> texts;
    std::vector<DrawnTextProblem> out;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const CRecordingDC::Op& op = ops[i];
        // Only text and drawtext operations with a text are checked.
        if (op.text.empty() || (op.kind != "text" && op.kind != "drawtext")) continue;
        LOGFONT font;
        font.lfHeight = op.fontHeight;
        font.lfWeight = op.fontWeight;
        font.lfFaceName = op.fontFace;
        DrawnText t;
        t.op = i;
        t.text = op.text;
        if (op.kind == "text") {
            // A plain text operation is placed at its point with exactly its extent, so it is
            // never reported as cut.
            t.needed = ToolkitTextExtent(font, op.text);
            t.place = CRect(op.rect.left, op.rect.top, op.rect.left + t.needed.cx, op.rect.top + t.needed.cy);
            t.ink = t.place;
        } else {
            // A DT_CALCRECT call only measures and draws nothing.
            if (op.format & DT_CALCRECT) continue;
            t.place = Normalized(op.rect);
            const std::string shown = Shown(op.text, op.format);
            if (op.format & DT_SINGLELINE)
                t.needed = ToolkitTextExtent(font, shown);
            else
                t.needed = ToolkitTextBlock(font, shown, (op.format & DT_WORDBREAK) ? t.place.Width() : 1 << 20,
                                            op.format);
            LONG x = t.place.left;
            // Places the glyphs as the format aligns them: a place 100 wide holding text 60 wide
            // puts the centred text 20 in from the left.
            if (op.format & DT_CENTER)
                x = t.place.left + (t.place.Width() - t.needed.cx) / 2;
            else if (op.format & DT_RIGHT)
                x = t.place.right - t.needed.cx;
            LONG y = t.place.top;
            // Vertical centring and bottom alignment apply only to a single line, so otherwise the
            // text starts at the top.
            if ((op.format & DT_SINGLELINE) && (op.format & DT_VCENTER))
                y = t.place.top + (t.place.Height() - t.needed.cy) / 2;
            else if ((op.format & DT_SINGLELINE) && (op.format & DT_BOTTOM))
                y = t.place.bottom - t.needed.cy;
            t.ink = CRect(x, y, x + t.needed.cx, y + t.needed.cy);
            // A pixel either way is the rounding of logical units to the device's.
            if (t.needed.cx > t.place.Width() + 1 || t.needed.cy > t.place.Height() + 1)
                out.push_back({t.text, "cut", {}, t.needed, t.place});
        }
        // An empty area turns the outside check off.
        if (!area.IsRectEmpty() && !Inside(t.ink, area)) out.push_back({t.text, "outside", {}, t.needed, t.place});
        texts.push_back(std::move(t));
    }
    for (std::size_t a = 0; a < texts.size(); ++a) {
        // The line height holds the font's leading: only the glyphs' middle
        // part counts when texts meet.
        CRect inkA = texts[a].ink;
        inkA.DeflateRect(0, texts[a].needed.cy / 6);
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            CRect inkB = texts[b].ink;
            inkB.DeflateRect(0, texts[b].needed.cy / 6);
            // The same text at the same place is a repeat of the drawing, not two texts on each
            // other.
            const bool same = texts[a].text == texts[b].text && texts[a].ink == texts[b].ink;
            if (!same && Overlap(inkA, inkB))
                out.push_back({texts[a].text, "on", texts[b].text, texts[a].needed, texts[a].place});
        }
        // Only operations after the text can paint over it, and one covering is reported per text.
        for (std::size_t k = texts[a].op + 1; k < ops.size(); ++k) {
            const CRecordingDC::Op& op = ops[k];
            // Fills, images and filled rectangles count as covering; lines and frames do not.
            const bool covers = op.kind == "fill" || op.kind == "image" || (op.kind == "rect" && op.filled);
            if (covers && Overlap(inkA, Normalized(op.rect))) {
                out.push_back({texts[a].text, "covered", {}, texts[a].needed, texts[a].place});
                break;
            }
        }
    }
    return out;
}

std::string ResolvedFontFamily(const std::string& face) {
    // The family the toolkit uses for the requested face, which may differ from the face asked
    // for.
    return FromQ(QFontInfo(QFont(ToQ(face))).family());
}

} // namespace platform::ui
