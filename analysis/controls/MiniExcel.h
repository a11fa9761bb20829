#pragma once
// CMiniExcel: one worksheet held in memory and written as a BIFF2 file
// (BOF, the code page when one is set, every number cell, every text cell,
// EOF). The back end of the table exports.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace trelvo {

class CMiniExcel {
public:
    // The part every cell record repeats: position and three attribute bytes.
    // Byte 0: bit 6 locked, bit 7 hidden. Byte 1: bits 0-5 the number format,
    // bits 6-7 the font. Byte 2: bits 0-2 the alignment, bits 3-6 the borders
    // (left, right, top, bottom), bit 7 shaded. The writer keeps them 0.
    struct excelValueAttributes {
        enum Border : int { kBorderLeft = 1, kBorderRight = 2, kBorderTop = 4, kBorderBottom = 8 };
        enum Alignment : int { kGeneral = 0, kLeft = 1, kCentre = 2, kRight = 3, kFill = 4 };

        excelValueAttributes() = default;
        // From the three bytes packed in one value, byte 0 lowest; the top
        // byte is not used.
        excelValueAttributes(std::uint32_t row, std::uint32_t column, std::uint32_t packed);
        std::uint32_t GetPackedAttributes() const;

        bool IsHidden() const { return (m_attributes[0] & 0x80) != 0; }
        void SetHidden(bool hidden) { SetBit(0, 0x80, hidden); }
        bool IsLocked() const { return (m_attributes[0] & 0x40) != 0; }
        void SetLocked(bool locked) { SetBit(0, 0x40, locked); }
        bool IsShaded() const { return (m_attributes[2] & 0x80) != 0; }
        void SetShaded(bool shaded) { SetBit(2, 0x80, shaded); }
        // The Border bits of the cell's lines.
        int GetBorders() const { return (m_attributes[2] >> 3) & 0x0F; }
        int GetAlignment() const { return m_attributes[2] & 0x07; }
        int GetFontIndex() const { return (m_attributes[1] >> 6) & 0x03; }
        int GetNumberFormat() const { return m_attributes[1] & 0x3F; }
        // Each setter refuses (false, the field unchanged) a value its bits
        // cannot hold: borders 0-15, alignment 0-7, font 0-3, format 0-63.
        bool SetBorders(int borders) { return SetField(2, 3, 0x0F, borders); }
        bool SetAlignment(int alignment) { return SetField(2, 0, 0x07, alignment); }
        bool SetFontIndex(int font) { return SetField(1, 6, 0x03, font); }
        bool SetNumberFormat(int format) { return SetField(1, 0, 0x3F, format); }

        std::uint32_t m_row = 0;
        std::uint32_t m_column = 0;
        unsigned char m_attributes[3] = {0, 0, 0};

    private:
        void SetBit(int byte, unsigned char bit, bool on);
        bool SetField(int byte, int shift, int mask, int value);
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

    // The code page of the text cells, written as the file's CODEPAGE record
    // so that a reader knows it. Without one, texts are Windows-1252 and the
    // file has no CODEPAGE record.
    void SetCodePage(platform::CodePage codePage) { m_codePage = codePage; }
    // The CODEPAGE record's value of a code page (BIFF2 gives Windows-1252 its own number).
    static std::uint16_t CodePageRecordValue(platform::CodePage codePage);

    // Writes the sheet to the file (created or emptied). False when the file
    // cannot be created or written, with the system's error number in
    // *osError when given; a partly written file is removed.
    bool Save(const std::string& path, int* osError = nullptr);

    // The file's bytes as Save writes them.
    std::vector<unsigned char> Serialize();

    // A 32-bit value written little-endian to an open file; false when the
    // file takes fewer than four bytes.
    static bool WriteU32(std::FILE* file, std::uint32_t value);
    static bool WriteI32(std::FILE* file, std::int32_t value);

private:
    std::vector<std::vector<excelCell>> m_rows;
    std::optional<platform::CodePage> m_codePage;
};

}  // namespace trelvo
