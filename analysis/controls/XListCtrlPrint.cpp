// CXListCtrl output without the screen: one printed page of the list, and the
// export of all its texts to a spreadsheet (or tab-separated text) file.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <optional>
#include <vector>

#include "analysis/controls/MiniExcel.h"
#include "analysis/controls/XListCtrl.h"
#include "platform/Text.h"
#include "platform/ui/drawing/Dc.h"

namespace trelvo {

namespace {

// A value as the screen shows it: with the language's decimal separator.
std::string FormatValue(const std::string& format, float value) {
    return platform::FormatTypedNumber(format.empty() ? "%.3f" : format.c_str(), static_cast<double>(value));
}

bool EndsWithTxt(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".txt";
}

// A text cell of the tab-separated form keeps its line: tabs and line ends become blanks.
std::string OneField(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

void MakePrintFont(CFont& font, int height, BYTE charSet) {
    font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, charSet, 0, 0, 0, 0, "Arial");
}

// The pieces a text may be broken into: at its blanks and after its
// hyphens; a text without blanks also between its wide (three-byte, such as
// Japanese) characters. Each piece says whether a blank stood before it.
std::vector<std::pair<std::string, bool>> LinePieces(const std::string& text) {
    std::vector<std::pair<std::string, bool>> pieces;
    const bool wideBreaks = text.find(' ') == std::string::npos;
    std::string current;
    bool blankBefore = false;
    auto flush = [&](bool nextAfterBlank) {
        if (!current.empty()) pieces.emplace_back(current, blankBefore);
        current.clear();
        blankBefore = nextAfterBlank;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            flush(true);
        } else if (wideBreaks && c >= 0xE0 && c < 0xF0 && i + 2 < text.size()) {
            flush(false);
            current = text.substr(i, 3);
            i += 2;
            flush(false);
        } else {
            current += static_cast<char>(c);
            if (c == '-' && current.size() > 1) flush(false);
        }
    }
    flush(false);
    return pieces;
}

// A cell's text, whole: on one line in the printing font when it fits, else
// on one line in a font up to a fifth smaller, else broken at its blanks and
// hyphens over the lines the cell holds, and when that does not fit either,
// in a smaller font (down to a third of the printing size). Centred both ways.
void PrintCellText(CDC* dc, const std::string& text, const CRect& cell, int fontHeight, BYTE charSet) {
    const bool pixels = dc->GetMapMode() == MM_TEXT;
    const int margin = pixels ? 2 : 40;
    const int width = std::abs(cell.right - cell.left) - 2 * margin;
    // Measures in logical units round: a pixel or two is kept in hand.
    const int slack = pixels ? 1 : dc->LengthToLogical(2, true);
    const int height = std::abs(cell.bottom - cell.top) - slack;
    const int down = cell.bottom < cell.top ? -1 : 1; // y grows downward on the device
    if (width <= 0 || height <= 0) return;
    const int smallest = std::max(1, fontHeight / 3);
    const auto pieces = LinePieces(text);
    CFont font;
    auto select = [&](int size) -> CFont* {
        font.DeleteObject();
        MakePrintFont(font, size, charSet);
        return dc->SelectObject(&font);
    };
    // Lines centred as a block in the cell, each centred on its own.
    auto drawLines = [&](const std::vector<std::string>& lines, int lineHeight) {
        const int total = lineHeight * static_cast<int>(lines.size());
        int top = cell.top + down * (height + slack - total) / 2;
        for (const std::string& line : lines) {
            CRect r(cell.left + margin, top, cell.right - margin, top + down * lineHeight);
            dc->DrawText(line, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            top += down * lineHeight;
        }
    };
    auto oneLine = [&](int size, bool force) {
        CFont* previous = select(size);
        const CSize line = dc->GetTextExtent(text);
        const bool fits = line.cx <= width && line.cy <= height;
        if (fits || force) drawLines({text}, std::min<int>(line.cy, height));
        dc->SelectObject(previous);
        return fits;
    };
    auto wrapped = [&](int size) {
        if (pieces.size() < 2) return false;
        CFont* previous = select(size);
        std::vector<std::string> lines;
        std::string current;
        bool fits = true;
        for (const auto& [piece, blank] : pieces) {
            const std::string joined = current.empty() ? piece : current + (blank ? " " : "") + piece;
            if (dc->GetTextExtent(joined).cx <= width) {
                current = joined;
                continue;
            }
            if (!current.empty()) lines.push_back(current);
            current = piece;
            if (dc->GetTextExtent(piece).cx > width) fits = false;
        }
        lines.push_back(current);
        const int lineHeight = dc->GetTextExtent(text).cy;
        fits = fits && lineHeight * static_cast<int>(lines.size()) <= height;
        if (fits) drawLines(lines, lineHeight);
        dc->SelectObject(previous);
        return fits;
    };
    for (int size = fontHeight; size >= fontHeight * 4 / 5 && size >= smallest; size = size * 19 / 20 - 1)
        if (oneLine(size, false)) return;
    for (int size = fontHeight; size > smallest; size = size * 9 / 10) {
        if (wrapped(size)) return;
        if (size < fontHeight * 4 / 5 && oneLine(size, false)) return;
    }
    oneLine(smallest, true);
}

} // namespace

std::string CXListCtrl::GetCellDisplayText(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    if (cell && cell->bValueBar) return FormatValue(cell->strValueFormat, cell->fValue);
    return InRange(row, column) ? GetItemText(row, column) : std::string();
}

void CXListCtrl::PrintPage(CDC* dc, const CRect& rect, int page, int fontHeight, WORD colsPerPage,
                           WORD rowsPerPage) {
    if (!dc || page < 1 || colsPerPage == 0 || rowsPerPage == 0) return;
    const int height = dc->GetMapMode() == MM_HIMETRIC ? fontHeight * 10 : fontHeight;
    CFont font;
    MakePrintFont(font, height, m_charSet);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    const int oldMode = dc->SetBkMode(TRANSPARENT);

    const int columns = GetColumnCount();
    const int rows = GetItemCount();
    int firstRow = 0, firstColumn = 0;
    if (columns > 0) {
        const int columnPages = (columns + colsPerPage - 1) / colsPerPage;
        firstRow = rowsPerPage * ((page - 1) / columnPages);
        firstColumn = colsPerPage * ((page - 1) % columnPages);
    }
    const int rowHeight = rect.Height() / rowsPerPage;
    const int columnWidth = rect.Width() / colsPerPage;

    for (int row = firstRow; row < rows && row < firstRow + rowsPerPage; ++row) {
        const tagLIST_CELL* first = Cell(row, 0);
        const bool span = first && first->bSpanRow;
        for (int column = firstColumn; column < columns && column < firstColumn + colsPerPage; ++column) {
            const int top = rect.top + (row - firstRow) * rowHeight;
            const int bottom = top + rowHeight;
            int left, right;
            const tagLIST_CELL* cell = Cell(row, column);
            std::string text = GetItemText(row, column);
            if (span) {
                // The row's first cell across the page, whichever columns the page holds.
                cell = first;
                text = GetItemText(row, 0);
                left = rect.left;
                // Reaching the page's last column it ends where that column ends.
                right = firstColumn + colsPerPage >= columns
                            ? rect.right
                            : std::min(rect.left + (columns - firstColumn) * columnWidth, rect.right);
            } else {
                left = rect.left + (column - firstColumn) * columnWidth;
                const bool lastOfPage = column == firstColumn + colsPerPage - 1 || column == columns - 1;
                right = lastOfPage ? rect.right : left + columnWidth;
            }
            // Buttons belong to the screen: on paper their cells stay blank.
            const bool button = cell && !span && (cell->bPushButton || (cell->nCheck >= 0 && cell->bCheckAsButton));
            const COLORREF background = cell && !button ? cell->crBackground : RGB(255, 255, 255);
            COLORREF textColor = cell ? cell->crText : RGB(0, 0, 0);
            if (button) text.clear();
            dc->FillSolidRect(CRect(left, top, right, bottom), background);
            dc->MoveTo(left, top);
            dc->LineTo(right, top);
            dc->LineTo(right, bottom);
            dc->LineTo(left, bottom);
            dc->LineTo(left, top);

            // Bars are a band along the foot of their cell, under its
            // centred text, and stay inside the cell (a value past the range
            // ends at the cell's edge): no bar lies over a text.
            const int barTop = bottom - (bottom - top) / 4;
            const int barBottom = bottom - (bottom - top) / 16;
            auto clampX = [left, right](int x) { return std::clamp(x, std::min(left, right), std::max(left, right)); };
            if (cell && !span && !button && cell->bProgress) {
                const int end = left + (right - left) * std::clamp(cell->nPercent, 0, 100) / 100;
                if (end > left + 8) dc->FillSolidRect(CRect(clampX(left + 8), barTop, clampX(end), barBottom), cell->crBar);
            } else if (cell && !span && !button && cell->bValueBar) {
                // The screen's value-bar geometry over the cell; an empty range draws no bar.
                const float minimum = cell->fMinimum, maximum = cell->fMaximum, value = cell->fValue;
                if (maximum != minimum) {
                    const int barLeft = left + 2;
                    const float s = static_cast<float>(right - barLeft) / (maximum - minimum);
                    const int endX = barLeft + static_cast<int>((value - minimum) * s);
                    int from = barLeft, to = endX;
                    if (!(minimum * maximum > 0)) {
                        const int zero = barLeft - static_cast<int>(minimum * s);
                        if (value > 0) {
                            from = zero;
                            to = endX;
                        } else if (value < 0) {
                            from = endX;
                            to = zero;
                        } else {
                            from = zero;
                            to = zero + 1;
                        }
                    }
                    from = clampX(from);
                    to = clampX(to);
                    if (to > from)
                        dc->FillSolidRect(CRect(from, barTop, to, barBottom),
                                          value >= 0 ? cell->crText : cell->crPressedText);
                }
                text = FormatValue(cell->strValueFormat, value);
                textColor = cell->crValueText == static_cast<COLORREF>(-1) ? RGB(0, 0, 0) : cell->crValueText;
            }
            if (!text.empty()) {
                dc->SetTextColor(textColor);
                PrintCellText(dc, text, CRect(left, top, right, bottom), height, m_charSet);
            }
            if (span) break;
        }
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
}

bool CXListCtrl::ExportToSpreadsheet(const std::string& path, const tagEXPORT_CELL* cells, int count,
                                     int* osError) {
    int scratch = 0;
    int& err = osError ? *osError : scratch;
    err = 0; // an empty path is refused by the writer
    // The sheet as texts first, so both file forms hold the same cells. A cell
    // that was written holds a text, an empty one too (it replaces what an
    // earlier cell put there); a cell never written holds nothing.
    std::vector<std::vector<std::optional<std::string>>> sheet;
    auto put = [&sheet](int row, int column, const std::string& text) {
        if (row < 0 || column < 0) return;
        if (sheet.size() <= static_cast<std::size_t>(row)) sheet.resize(static_cast<std::size_t>(row) + 1);
        auto& line = sheet[static_cast<std::size_t>(row)];
        if (line.size() <= static_cast<std::size_t>(column)) line.resize(static_cast<std::size_t>(column) + 1);
        line[static_cast<std::size_t>(column)] = text;
    };
    // The list's own cells are written only when they show a text.
    auto putShown = [&put](int row, int column, const std::string& text) {
        if (!text.empty()) put(row, column, text);
    };
    int offset = 0;
    for (int i = 0; cells && i < count; ++i) {
        put(cells[i].row, cells[i].column, cells[i].text);
        offset = std::max(offset, cells[i].row + 1);
    }
    const int columns = GetColumnCount();
    for (int row = 0; row < GetItemCount(); ++row) {
        putShown(row + offset, 0, GetCellDisplayText(row, 0));
        const tagLIST_CELL* first = Cell(row, 0);
        if ((first && first->bSpanRow) || columns <= 1) continue;
        for (int column = 1; column < columns; ++column)
            putShown(row + offset, column, GetCellDisplayText(row, column));
    }

    if (EndsWithTxt(path)) {
        errno = 0;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) {
            err = errno ? errno : EIO;
            return false;
        }
        for (const auto& line : sheet) {
            for (std::size_t c = 0; c < line.size(); ++c)
                out << (c ? "\t" : "") << OneField(line[c].value_or(std::string()));
            out << "\n";
        }
        out.close();
        if (out) return true;
        err = errno ? errno : EIO;
        std::error_code ec; // a partly written file goes; nothing else is removed
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
        return false;
    }
    // A new file takes the program's code page; a sheet whose texts only the
    // other one keeps as they are (runs read before a language change: a
    // Western run's ¥ and £ would come back as '\\' and ￡ from Shift-JIS)
    // takes that one, which the file's CODEPAGE record names.
    auto holdsAll = [&sheet](platform::CodePage codePage) {
        for (const auto& line : sheet)
            for (const auto& text : line)
                if (text && !platform::CheckTypedText(*text, codePage).refused.empty()) return false;
        return true;
    };
    platform::CodePage codePage = platform::FileCodePage();
    const platform::CodePage other = codePage == platform::CodePage::kJapanese
                                         ? platform::CodePage::kWestern
                                         : platform::CodePage::kJapanese;
    if (!holdsAll(codePage) && holdsAll(other)) codePage = other;
    CMiniExcel excel;
    excel.SetCodePage(codePage);
    for (std::size_t r = 0; r < sheet.size(); ++r)
        for (std::size_t c = 0; c < sheet[r].size(); ++c)
            if (sheet[r][c])
                excel.SetText(excel.GetCell(static_cast<unsigned>(r), static_cast<unsigned>(c)), sheet[r][c]->c_str());
    return excel.Save(path, &err);
}

} // namespace trelvo
