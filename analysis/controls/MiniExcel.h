#pragma once
// CMiniExcel: one worksheet held in memory and written as a BIFF2 file
// (BOF, every number cell, every text cell, EOF). The back end of the table
// exports.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace trelvo {

class CMiniExcel {
public:
    // The part every cell record repeats: position and three attribute bytes.
    struct excelValueAttributes {
        std::uint32_t m_row = 0;
        std::uint32_t m_column = 0;
        unsigned char m_attributes[3] = {0, 0, 0};
    };

    enum CellKind : std::int32_t { kEmpty = 0, kNumber = 1, kText = 2 };

    struct excelCell : excelValueAttributes {
        std::string m_text;       // owned copy; empty when no text
        bool m_hasText = false;
        double m_number = 0.0;
        std::int32_t m_kind = kEmpty;
    };

    // Longest text a LABEL record holds (its length is one byte).
    static constexpr std::size_t kMaxLabelLength = 255;

    CMiniExcel() = default;

    // The cell at (row, column), creating empty rows and cells up to it.
    excelCell& GetCell(unsigned row, unsigned column);
    void SetText(excelCell& cell, const char* text);
    void SetNumber(excelCell& cell, double value);
    double GetNumber(const excelCell& cell) const { return cell.m_number; }
    const char* GetText(const excelCell& cell) const {
        return cell.m_hasText ? cell.m_text.c_str() : nullptr;
    }
    std::int32_t GetKind(const excelCell& cell) const { return cell.m_kind; }
    void ClearCell(excelCell& cell);

    // Writes the sheet to the file (created or emptied). False when the file
    // cannot be created or written; a partly written file is removed.
    bool Save(const std::string& path);

    // The file's bytes as Save writes them.
    std::vector<unsigned char> Serialize();

private:
    std::vector<std::vector<excelCell>> m_rows;
};

}  // namespace trelvo
