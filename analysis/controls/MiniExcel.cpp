/*
 * Holds one worksheet as rows of cells that grow on demand and turns it into a BIFF2 byte stream.
 * Serialize writes a BOF record, then a CODEPAGE record when a code page was set, a NUMBER record
 * for each number cell, a LABEL record for each text cell and an EOF record; every record is a
 * little-endian id and length followed by its body. Serialize also stamps each written cell with
 * its row and column, so cells need no position before then. Save serializes first and only then
 * opens the file, and removes it again when writing or closing fails.
 */
#include "analysis/controls/MiniExcel.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/ByteOrder.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

constexpr std::uint16_t kBofId = 0x0009;
constexpr std::uint16_t kEofId = 0x000A;
constexpr std::uint16_t kNumberId = 0x0003;
constexpr std::uint16_t kLabelId = 0x0004;
constexpr std::uint16_t kCodePageId = 0x0042;
constexpr std::uint16_t kBiff2Cp1252 = 0x8001;

// Every record starts with four bytes: the id, then the body length, both little-endian 16-bit
// values.
void PutRecordHeader(std::vector<unsigned char>& out, std::uint16_t id, std::uint16_t length) {
    unsigned char h[4];
    platform::le::PutU16(h, 0, id);
    platform::le::PutU16(h, 2, length);
    out.insert(out.end(), h, h + 4);
}

// Row, column (cut to 16 bits) and the three attribute bytes.
void PutCellHead(std::vector<unsigned char>& out, const CMiniExcel::excelCell& cell) {
    unsigned char b[7];
    platform::le::PutU16(b, 0, static_cast<std::uint16_t>(cell.m_row));
    platform::le::PutU16(b, 2, static_cast<std::uint16_t>(cell.m_column));
    std::memcpy(b + 4, cell.m_attributes, 3);
    out.insert(out.end(), b, b + 7);
}

}  // namespace

CMiniExcel::excelValueAttributes::excelValueAttributes(std::uint32_t row, std::uint32_t column,
                                                       std::uint32_t packed)
    : m_row(row), m_column(column) {
    m_attributes[0] = static_cast<unsigned char>(packed & 0xFF);
    m_attributes[1] = static_cast<unsigned char>((packed >> 8) & 0xFF);
    m_attributes[2] = static_cast<unsigned char>((packed >> 16) & 0xFF);
}

// Byte 0 is lowest: bytes {0x40, 0x01, 0x83} pack to 0x830140, the inverse of the packing
// constructor.
std::uint32_t CMiniExcel::excelValueAttributes::GetPackedAttributes() const {
    return static_cast<std::uint32_t>(m_attributes[0]) | (static_cast<std::uint32_t>(m_attributes[1]) << 8) |
           (static_cast<std::uint32_t>(m_attributes[2]) << 16);
}

void CMiniExcel::excelValueAttributes::SetBit(int byte, unsigned char bit, bool on) {
    if (on)
        m_attributes[byte] = static_cast<unsigned char>(m_attributes[byte] | bit);
    else
        m_attributes[byte] = static_cast<unsigned char>(m_attributes[byte] & ~bit);
}

// Clears the field's bits and puts the value in them. Example: a font index of 2 in byte 1 keeps
// bits 0-5 by ANDing with ~0xC0 and ORs in 0x80; a value of 4 exceeds the mask 3 and leaves the
// byte unchanged.
bool CMiniExcel::excelValueAttributes::SetField(int byte, int shift, int mask, int value) {
    if (value < 0 || value > mask) return false;
    const int kept = m_attributes[byte] & ~(mask << shift);
    m_attributes[byte] = static_cast<unsigned char>(kept | (value << shift));
    return true;
}

bool CMiniExcel::WriteU32(std::FILE* file, std::uint32_t value) {
    if (!file) return false;
    unsigned char b[4];
    platform::le::PutU32(b, 0, value);
    return std::fwrite(b, 1, sizeof b, file) == sizeof b;
}

bool CMiniExcel::WriteI32(std::FILE* file, std::int32_t value) {
    return WriteU32(file, static_cast<std::uint32_t>(value));
}

// Grows the row list and the row as needed, so asking for (3, 5) in an empty sheet makes four rows
// and six cells in row 3. Growing a vector may move its elements, so a reference from an earlier
// call should not be kept across a call that grows the same row or the row list.
CMiniExcel::excelCell& CMiniExcel::GetCell(unsigned row, unsigned column) {
    if (m_rows.size() <= row) m_rows.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = m_rows[row];
    if (cells.size() <= column) cells.resize(static_cast<std::size_t>(column) + 1);
    return cells[column];
}

void CMiniExcel::SetText(excelCell& cell, const char* text) {
    cell.m_kind = kText;
    // A null text is kept apart from an empty one, so GetText can give back null later.
    cell.m_hasText = text != nullptr;
    cell.m_text = text ? text : "";
}

void CMiniExcel::SetNumber(excelCell& cell, double value) {
    cell.m_kind = kNumber;
    cell.m_number = value;
}

void CMiniExcel::ClearCell(excelCell& cell) {
    cell.m_kind = kEmpty;
    cell.m_number = 0.0;
    cell.m_text.clear();
    cell.m_hasText = false;
}

std::vector<unsigned char> CMiniExcel::Serialize() {
    std::vector<unsigned char> out;
    PutRecordHeader(out, kBofId, 4);
    unsigned char bof[4];
    platform::le::PutU16(bof, 0, 2);
    platform::le::PutU16(bof, 2, 0x0010);
    out.insert(out.end(), bof, bof + 4);
    if (m_codePage) {
        PutRecordHeader(out, kCodePageId, 2);
        unsigned char cp[2];
        platform::le::PutU16(cp, 0, CodePageRecordValue(*m_codePage));
        out.insert(out.end(), cp, cp + 2);
    }

    // All number cells first, then all text cells, each in row/column order.
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        for (std::size_t c = 0; c < m_rows[r].size(); ++c) {
            excelCell& cell = m_rows[r][c];
            if (cell.m_kind != kNumber) continue;
            cell.m_row = static_cast<std::uint32_t>(r);
            cell.m_column = static_cast<std::uint32_t>(c);
            // Body length 15: the seven bytes of the cell head plus the eight bytes of the double.
            PutRecordHeader(out, kNumberId, 15);
            PutCellHead(out, cell);
            std::uint64_t bits;
            static_assert(sizeof bits == sizeof cell.m_number);
            // The double's bit pattern is copied into an integer so it can be written
            // little-endian, byte by byte.
            std::memcpy(&bits, &cell.m_number, sizeof bits);
            unsigned char v[8];
            platform::le::PutU64(v, 0, bits);
            out.insert(out.end(), v, v + 8);
        }
    }
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        for (std::size_t c = 0; c < m_rows[r].size(); ++c) {
            excelCell& cell = m_rows[r][c];
            if (cell.m_kind != kText) continue;
            cell.m_row = static_cast<std::uint32_t>(r);
            cell.m_column = static_cast<std::uint32_t>(c);
            // Cells hold UTF-8; the file holds bytes of its code page. The
            // length is one byte: longer texts are cut to the last whole
            // character within 255 bytes.
            const std::string bytes = platform::Utf8ToCodePage(
                cell.m_text, m_codePage.value_or(platform::CodePage::kWestern), kMaxLabelLength);
            const std::size_t n = bytes.size();
            // Body length: seven bytes of cell head, one length byte and the text, so "abc" gives
            // 11.
            PutRecordHeader(out, kLabelId, static_cast<std::uint16_t>(n + 8));
            PutCellHead(out, cell);
            out.push_back(static_cast<unsigned char>(n));
            out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    PutRecordHeader(out, kEofId, 0);
    return out;
}

std::uint16_t CMiniExcel::CodePageRecordValue(platform::CodePage codePage) {
    return codePage == platform::CodePage::kWestern ? kBiff2Cp1252 : static_cast<std::uint16_t>(codePage);
}

bool CMiniExcel::Save(const std::string& path, int* osError) {
    int scratch = 0;
    // err refers to the caller's variable or to a local one, so the code below can always set it.
    int& err = osError ? *osError : scratch;
    err = 0;
    if (path.empty()) {
        err = ENOENT;
        return false;
    }
    const std::vector<unsigned char> bytes = Serialize();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        // A failing call may leave errno at 0; EIO is reported then.
        err = errno ? errno : EIO;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!ok) err = errno ? errno : EIO;
    // A close error only counts when the write succeeded, so the first error number is the one
    // reported.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno ? errno : EIO;
    }
    if (!ok) {
        // A partly written file goes; a device or anything else that is not
        // a plain file is never removed.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    }
    return ok;
}

}  // namespace trelvo
