/*
 * Converts between the logger driver's identifiers and text, and between its transfer request
 * records and a decoded struct. GuidToText and MakeInterfacePath build the lower-case interface
 * path, and ParseInterfacePath reads it back, taking hex digits of either case. DecodeUsbRequest
 * reads the in fields of a 48- or 56-byte record. CompleteUsbRequest later writes the bytes
 * transferred and the status back into the same record, at the offsets that belong to its size.
 */
#include "platform/usb/UsbDriverRequest.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ByteOrder.h"

namespace platform {

namespace {

// Reads exactly four hex digits at pos, in either case, into *out. It returns false, leaving *out
// untouched, when fewer than four characters remain or any of them is not a hex digit. Four digits
// give at most 0xFFFF, so the cast never cuts bits.
bool ParseHex4(const std::string& s, std::size_t pos, std::uint16_t* out) {
    if (pos + 4 > s.size()) return false;
    unsigned v = 0;
    for (std::size_t i = pos; i < pos + 4; ++i) {
        char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        v = v * 16 + d;
    }
    *out = static_cast<std::uint16_t>(v);
    return true;
}

} // namespace

std::string GuidToText(const GUID& g) {
    char text[40];
    // Every field prints as zero-padded lower-case hex, so the text is 38 characters plus the
    // terminator and fits the 40-byte buffer.
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

bool IsLoggerDeviceId(std::uint16_t vendorId, std::uint16_t productId) {
    return (vendorId == 0x11CC || vendorId == 0x0471) && (productId == 0x0101 || productId == 0x0222);
}

std::string MakeInterfacePath(std::uint16_t vendorId, std::uint16_t productId, const std::string& location,
                              const std::string& guidText) {
    char head[40];
    // Ids print lower-case and four wide, so vendor 0x11CC becomes vid_11cc. The 26-character head
    // fits its buffer.
    std::snprintf(head, sizeof head, "\\\\?\\usb#vid_%04x&pid_%04x#", vendorId, productId);
    return std::string(head) + location + "#" + guidText;
}

bool ParseInterfacePath(const std::string& path, std::uint16_t* vendorId, std::uint16_t* productId,
                        std::string* location) {
    static const std::string prefix = "\\\\?\\usb#vid_";
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t pos = prefix.size();
    std::uint16_t vid = 0, pid = 0;
    if (!ParseHex4(path, pos, &vid)) return false;
    pos += 4;
    // After a successful ParseHex4, pos is at most the size, so compare does not throw. A path
    // that ends here simply compares unequal.
    if (path.compare(pos, 5, "&pid_") != 0) return false;
    pos += 5;
    if (!ParseHex4(path, pos, &pid)) return false;
    pos += 4;
    if (pos >= path.size() || path[pos] != '#') return false;
    ++pos;
    std::size_t end = path.find('#', pos);
    // The location must be non-empty and followed by a second '#'. The text after that '#' is not
    // checked.
    if (end == std::string::npos || end == pos) return false;
    // The outputs are written only once the whole shape has matched, and each may be null to skip
    // it.
    if (vendorId) *vendorId = vid;
    if (productId) *productId = pid;
    if (location) *location = path.substr(pos, end - pos);
    return true;
}

bool DecodeUsbRequest(const std::uint8_t* r, std::size_t size, UsbDriverRequest& out) {
    if (!r) return false;
    // Reset comes before the size check, so a rejected record leaves default fields. A null record
    // returns before the reset and leaves out as it was.
    out = UsbDriverRequest{};
    if (size == kUsbRequestSize32) {
        // A 32-bit address can only name a buffer in a 32-bit process.
        if (sizeof(void*) != 4) return false;
        out.pipe = le::U32(r, 4);
        out.direction = le::U32(r, 8);
        out.option = le::U32(r, 12);
        // The address is 32 bits at offset 16 here, so length sits at 20 and the setup bytes at
        // 32, between the out fields at 28 and 40.
        out.buffer = le::U32(r, 16);
        out.length = le::U32(r, 20);
        for (int i = 0; i < 8; ++i)
            out.setup[i] = r[32 + i];
        return true;
    }
    if (size == kUsbRequestSize64) {
        out.pipe = le::U32(r, 4);
        out.direction = le::U32(r, 8);
        out.option = le::U32(r, 12);
        // The 64-bit address moves length to 24 and setup to 36, between the out fields at 32 and
        // 44.
        out.buffer = le::U64(r, 16);
        out.length = le::U32(r, 24);
        for (int i = 0; i < 8; ++i)
            out.setup[i] = r[36 + i];
        return true;
    }
    return false;
}

void CompleteUsbRequest(std::uint8_t* record, std::size_t size, std::uint32_t transferred,
                        std::uint32_t status) {
    if (!record) return;
    // A record of any other size gets nothing written.
    if (size == kUsbRequestSize32) {
        le::PutU32(record, kUsbRequest32Transferred, transferred);
        le::PutU32(record, kUsbRequest32Status, status);
    } else if (size == kUsbRequestSize64) {
        le::PutU32(record, kUsbRequest64Transferred, transferred);
        le::PutU32(record, kUsbRequest64Status, status);
    }
}

} // namespace platform
