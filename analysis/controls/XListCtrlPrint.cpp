// CXListCtrl output without the screen: one printed page of the list, and the
// export of all its texts to a spreadsheet (or tab-separated text) file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "analysis/controls/MiniExcel.h"
#include "analysis/controls/XListCtrl.h"
#include "platform/ui/Dc.h"

namespace trelvo {

namespace {

std::string FormatValue(const std::string& format, float value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format.empty() ? "%.3f" : format.c_str(), static_cast<double>(value));
    return buffer;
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

} // namespace

std::string CXListCtrl::GetCellDisplayText(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    if (cell && cell->bValueBar) return FormatValue(cell->strValueFormat, cell->fValue);
    return InRange(row, column) ? GetItemText(row, column) : std::string();
}

void CXListCtrl::PrintPage(CDC* dc, const CRect& rect, int page, int fontHeight, WORD colsPerPage,
                           WORD rowsPerPage) {
    if (!dc || page < 1 || colsPerPage == 0 || rowsPerPage == 0) return;
    CFont font;
    const int height = dc->GetMapMode() == MM_HIMETRIC ? fontHeight * 10 : fontHeight;
    font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, m_charSet, 0, 0, 0, 0, "Arial");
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
            const COLORREF background = cell ? cell->crBackground : RGB(255, 255, 255);
            COLORREF textColor = cell ? cell->crText : RGB(0, 0, 0);
            dc->FillSolidRect(CRect(left, top, right, bottom), background);
            dc->MoveTo(left, top);
            dc->LineTo(right, top);
            dc->LineTo(right, bottom);
            dc->LineTo(left, bottom);
            dc->LineTo(left, top);

            if (cell && !span && cell->bProgress) {
                const int end = left + (right - left) * cell->nPercent / 100;
                dc->FillSolidRect(CRect(left + 8, top - 4, end, bottom + 2), cell->crBar);
            } else if (cell && !span && cell->bValueBar) {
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
                    dc->FillSolidRect(CRect(from, top - 4, to, bottom + 2),
                                      value >= 0 ? cell->crText : cell->crPressedText);
                }
                text = FormatValue(cell->strValueFormat, value);
                textColor = cell->crValueText == static_cast<COLORREF>(-1) ? RGB(0, 0, 0) : cell->crValueText;
            }
            if (!text.empty()) {
                dc->SetTextColor(textColor);
                CRect r(left, top, right, bottom);
                dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            }
            if (span) break;
        }
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
}

bool CXListCtrl::ExportToSpreadsheet(const std::string& path, const tagEXPORT_CELL* cells, int count) {
    if (path.empty()) return false;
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
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const auto& line : sheet) {
            for (std::size_t c = 0; c < line.size(); ++c)
                out << (c ? "\t" : "") << OneField(line[c].value_or(std::string()));
            out << "\n";
        }
        out.close();
        if (out) return true;
        std::error_code ec; // a partly written file goes; nothing else is removed
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
        return false;
    }
    CMiniExcel excel;
    for (std::size_t r = 0; r < sheet.size(); ++r)
        for (std::size_t c = 0; c < sheet[r].size(); ++c)
            if (sheet[r][c])
                excel.SetText(excel.GetCell(static_cast<unsigned>(r), static_cast<unsigned>(c)), sheet[r][c]->c_str());
    return excel.Save(path);
}

} // namespace trelvo
