/*
 * Reads the logger's 128-byte identification record with the open device's protocol generation,
 * then completes it from logger memory at addresses chosen by the memory-layout family.
 * ReadLoggerHeader dispatches to the older or newer reader. Each reader ends with
 * DecodeLoggerInfo, which gives the model code or 0, and then applies the memory-kind rename. Any
 * failed command closes the device and yields 0.
 */
#include "download/link/LoggerInfo.h"

#include <cstring>

#include "download/link/LoggerFamilies.h"
#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"

namespace scarvon {

namespace {

void ApplyRename(tagZOZ_LOGGERINFO& record) {
    if (record.MemoryKind() == 85) record.SetModelCode(kRenamedModelCode);
}

DWORD Fail() {
    CloseLoggerDevice();
    return 0;
}

} // namespace

// Byte 14 of 0xFF becomes 0 first. Leading bytes 2 1 1 give model code 10 and zero bytes 8 to 31,
// whatever the logger sent there. Otherwise bytes 0 to 3 must all be 0, and the model code comes
// from bytes 4 to 7.
DWORD DecodeLoggerInfo(tagZOZ_LOGGERINFO& record) {
    BYTE* b = record.bytes;
    if (b[14] == 0xFF) b[14] = 0;
    if (b[0] == 2 && b[1] == 1 && b[2] == 1) {
        record.SetModelCode(10);
        std::memset(b + 8, 0, 24);
        return 10;
    }
    if (b[0] || b[1] || b[2] || b[3]) return 0;
    return record.ModelCode();
}

DWORD ReadHeaderOlder(tagZOZ_LOGGERINFO& record) {
    // The older reader closes the device first, so CheckUsbDriver below opens it afresh.
    CloseLoggerDevice();
    if (!CheckUsbDriver()) return 0;
    if (!SendLoggerCommand(14, kSubIdentification, 0, 0, 0, 0, 0, 0) ||
        !SendLoggerCommand(12, 1, 0, 128, 0, 0, 0, 0) || ReadPipe81(record.bytes, kLoggerInfoSize) == -1)
        return Fail();

    SHORT family = -1;
    bool haveFamily = true;
    // The low byte of the memory kind picks the family unless it is 0xFF; failing that, the family
    // key does, unless byte 30 is 0xFF. A family that is not found stays -1 and is read at
    // 0xFFA000.
    if ((record.MemoryKind() & 0xFF) != 0xFF)
        FindLoggerFamily(0, static_cast<SHORT>(record.MemoryKind() & 0xFF), &family);
    else if (record.bytes[30] != 0xFF)
        FindLoggerFamily(static_cast<SHORT>(record.FamilyKey()), 0, &family);
    else
        haveFamily = false;

    BYTE memory[128];
    std::memset(memory, 0xFF, sizeof memory);
    if (haveFamily) {
        const DWORD address = (family == 10 || family == 11) ? 0xFFBF00 : 0xFFA000;
        // Generation 0 reads these 96 bytes as six 16-byte chunks; only bytes 4 and 5 of the model
        // code and the texts at 48 to 95 are kept.
        if (!ReadLoggerMemoryOrFill(0, 1, address, 96, memory, sizeof memory)) return Fail();
        record.bytes[4] = memory[4];
        record.bytes[5] = memory[5];
    }
    // Without a family there is nothing more to read: the model code stays as
    // the logger sent it, the memory texts and settings are unknown.
    std::memcpy(record.bytes + 48, memory + 48, 48);
    DWORD model = DecodeLoggerInfo(record);
    ApplyRename(record);
    return model;
}

DWORD ReadHeaderNewer(tagZOZ_LOGGERINFO& record) {
    if (!CheckUsbDriver()) return 0;
    tagZOZ_LOGGERINFO h;
    std::memset(h.bytes, 0xFF, sizeof h.bytes);
    if (!SendLoggerCommand(14, kSubIdentification, 0, 0, 0, 0, 0, 0) ||
        !SendLoggerCommand(12, 1, 0, 128, 0, 0, 0, 0) || ReadPipe82(h.bytes, kLoggerInfoSize) == -1)
        return Fail();

    SHORT family = -1;
    FindLoggerFamily(static_cast<SHORT>(h.FamilyKey()), 0, &family);
    if (family != 19) {
        BYTE r[128];
        DWORD base;
        if (family == 10 || family == 11) {
            std::memset(r, 0xFF, sizeof r);
            // Eighty is not a length the newer generation reads as asked, so this reads 128 bytes,
            // the whole buffer, and only the first 80 are kept.
            if (!ReadLoggerMemoryChunked(1, 1, 0xFFBF30, 80, r, sizeof r)) return Fail();
            std::memcpy(h.bytes + 48, r, 80);
            if (!ReadLoggerMemoryOrFill(1, 1, 0xFF000A, 16, r, sizeof r)) return Fail();
            h.bytes[62] = r[0];
            h.bytes[63] = r[1];
            base = 0xFFBF30;
        } else {
            base = family == 14 ? 0xF030 : 0xFFA030;
            const DWORD second = family == 14 ? 0x0E000A : 0xFE000A;
            if (!ReadLoggerMemoryOrFill(1, 1, base, 128, r, sizeof r)) return Fail();
            std::memcpy(h.bytes + 48, r, 80);
            if (!ReadLoggerMemoryOrFill(1, 1, second, 128, r, sizeof r)) return Fail();
            h.bytes[62] = r[1];
            h.bytes[63] = r[0];
            h.bytes[25] = r[22];
        }
        if (h.bytes[28] == 16) {
            // Example: base 0xFFA030 reads at 0xFFA000 and base 0xF030 at 0xF000; the 48 bytes
            // asked are read as 128.
            if (!ReadLoggerMemoryOrFill(1, 1, base - 0x30, 48, r, sizeof r)) return Fail();
            std::memcpy(h.bytes + 4, r + 4, 4);
            std::memcpy(h.bytes + 16, r + 16, 4);
            std::memcpy(h.bytes + 40, r + 40, 4);
            std::memcpy(h.bytes + 32, r + 32, 2);
        }
    }
    // The caller's record is replaced only here, after every read succeeded; a failure leaves it
    // as it was.
    record = h;
    DWORD model = DecodeLoggerInfo(record);
    ApplyRename(record);
    return model;
}

DWORD ReadLoggerHeader(tagZOZ_LOGGERINFO& record) {
    OpenLoggerDevice(); // the generation below is the one of the device found now
    DWORD model =
        GetUsbLinkState().protocolGeneration != 0 ? ReadHeaderNewer(record) : ReadHeaderOlder(record);
    if (model != 0) {
        // Example: bytes 24 to 27 holding xx 01 02 03 become the value 0x010203.
        record.PutU32(24, FromBigEndian24(record.U32(24)));
        record.PutU32(12, FromBigEndian24(record.U32(12)));
    }
    return model;
}

} // namespace scarvon
