/*
 * Turns logger operations into vendor control transfers and pipe reads. BuildLoggerCommand lays
 * out a packet, and SendLoggerCommand sends it through the shared link state and enforces its
 * time-out. Most readers follow a command with an announce of type 12 giving the length, then read
 * that many bytes from pipe 0x81 on the older generation or 0x82 on the newer. Every sender opens
 * the device on demand. The byte-sum and byte-order helpers work on the logger's data without
 * touching the device.
 */
#include "download/link/LoggerProtocol.h"

#include <cstring>

#include "download/link/UsbTransport.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

namespace scarvon {

namespace {

BOOL Announce(DWORD length) {
    return SendLoggerCommand(12, 1, 0, length, 0, 0, 0, 0);
}

} // namespace

// Type 14 splits b: its low 16 bits go into the data stage at 1 and its high 16 bits into the
// setup index, so address 0xFFBF30 becomes index 0x00FF and data 0xBF30. Types 12 and 15 carry b
// as 24 bits in the data and use index 0x0471. Type 13 uses index 0 and four 16-bit words.
bool BuildLoggerCommand(DWORD type, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g,
                        LoggerCommandPacket& out) {
    out = LoggerCommandPacket{};
    DWORD index = 0;
    switch (type) {
    case 12:
        index = 0x0471;
        platform::le::PutU24(out.dataStage, 0, b);
        platform::le::PutU16(out.dataStage, 3, static_cast<std::uint16_t>(c));
        out.dataStage[5] = static_cast<BYTE>(a);
        out.dataLength = 6;
        out.timeoutMs = kCommandTimeoutMs;
        break;
    case 13:
        out.dataStage[0] = static_cast<BYTE>(a);
        platform::le::PutU16(out.dataStage, 1, static_cast<std::uint16_t>(d));
        platform::le::PutU16(out.dataStage, 3, static_cast<std::uint16_t>(e));
        platform::le::PutU16(out.dataStage, 5, static_cast<std::uint16_t>(f));
        platform::le::PutU16(out.dataStage, 7, static_cast<std::uint16_t>(g));
        out.dataLength = 9;
        out.timeoutMs = a == 7 ? kLongCommandTimeoutMs : kCommandTimeoutMs;
        break;
    case 14:
        index = (b >> 16) & 0xFFFF;
        out.dataStage[0] = static_cast<BYTE>(a);
        platform::le::PutU16(out.dataStage, 1, static_cast<std::uint16_t>(b & 0xFFFF));
        out.dataStage[3] = static_cast<BYTE>(d);
        platform::le::PutU16(out.dataStage, 4, static_cast<std::uint16_t>(c));
        out.dataLength = 6;
        out.timeoutMs = (a == 25 || a == 53 || a == 63) ? kLongCommandTimeoutMs : kCommandTimeoutMs;
        break;
    case 15:
        index = 0x0471;
        out.dataStage[0] = static_cast<BYTE>(a);
        platform::le::PutU24(out.dataStage, 1, b);
        platform::le::PutU16(out.dataStage, 4, static_cast<std::uint16_t>(c));
        out.dataLength = 6;
        out.timeoutMs = (a == 1 || a == 3 || a == 5) ? kLongCommandTimeoutMs : kCommandTimeoutMs;
        break;
    default:
        return false;
    }
    // 0x40 is the USB request type of a vendor request from host to device. The command type goes
    // in the request byte, the value is 0, and the length field matches the data stage.
    out.setup[0] = 0x40;
    out.setup[1] = static_cast<BYTE>(type);
    platform::le::PutU16(out.setup, 2, 0);
    platform::le::PutU16(out.setup, 4, static_cast<std::uint16_t>(index));
    platform::le::PutU16(out.setup, 6, static_cast<std::uint16_t>(out.dataLength));
    return true;
}

BOOL SendLoggerCommand(DWORD type, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g) {
    if (!OpenLoggerDevice()) return FALSE;
    UsbLinkState& state = GetUsbLinkState();
    const DWORD sent = GetTickCount();
    state.lastCommandTime = sent;
    LoggerCommandPacket packet;
    if (!BuildLoggerCommand(type, a, b, c, d, e, f, g, packet)) {
        CloseLoggerDevice();
        return FALSE;
    }
    {
        // The last command, kept in the link state under its lock; the
        // transfer sends this thread's own packet.
        std::lock_guard<std::recursive_mutex> lock(UsbLinkMutex());
        std::memcpy(state.commandDataStage, packet.dataStage, sizeof state.commandDataStage);
        std::memcpy(state.setupPacket, packet.setup, sizeof state.setupPacket);
    }
    if (SendVendorRequest(packet.dataStage, packet.dataLength, packet.setup) == -1) {
        CloseLoggerDevice();
        return FALSE;
    }
    // The transfer is synchronous: its time is judged once it has returned.
    const DWORD elapsed = GetTickCount() - sent;
    // Unsigned subtraction keeps elapsed correct across a wrap of the tick count. A transfer that
    // succeeded but took too long still fails and closes the device.
    if (elapsed > packet.timeoutMs) {
        CloseLoggerDevice();
        return FALSE;
    }
    state.lastCommandTime = GetTickCount();
    return TRUE;
}

BOOL ReadMemoryBlock(BYTE* buffer, DWORD bufferSize, DWORD block, DWORD mode) {
    DWORD d = 0, e = 0, f = 0, announce = 0, read = 0;
    bool withAnnounce = true;
    switch (mode) {
    case 0:
        e = block;
        f = 256;
        announce = read = 256;
        break;
    case 1:
        e = block;
        read = 65536;
        withAnnounce = false;
        break;
    case 2:
    case 3:
    case 16:
    case 48:
        // Example: block 64 gives address 0x4000 and block 127 gives 0x7F00; the mask wraps block
        // 256 back to 0.
        d = (block * 256) & 0xFFFF;
        f = 256;
        announce = read = 256;
        break;
    default:
        break; // reads nothing, which fails
    }
    // Checked before any command is sent, so a short buffer fails without touching the device.
    if (!buffer || bufferSize < read) return FALSE;
    if (!SendLoggerCommand(13, kSubBlockRead, 0, 0, d, e, f, mode)) return FALSE;
    if (withAnnounce && !Announce(announce)) return FALSE;
    return ReadPipe82(buffer, read) != -1;
}

BOOL ReadBlocks32(BYTE* buffer) {
    if (!buffer) return FALSE;
    for (DWORD i = 0; i < 32; ++i)
        if (!ReadMemoryBlock(buffer + 256 * i, 256, i, 2)) return FALSE;
    return TRUE;
}

BOOL ReadBlocks64(BYTE* buffer) {
    if (!buffer) return FALSE;
    for (DWORD i = 0; i < 64; ++i)
        if (!ReadMemoryBlock(buffer + 256 * i, 256, 64 + i, 2)) return FALSE;
    return TRUE;
}

BYTE IsLoggerMemoryUsed() {
    if (!OpenLoggerDevice()) return 255;
    if (GetUsbLinkState().protocolGeneration != 0) {
        BYTE block[256];
        if (!ReadMemoryBlock(block, sizeof block, 0, 0)) return 255;
        // Only the first 128 bytes of block 0 are checked; all 0xFF counts as erased.
        return IsAllFF128(block) ? 0 : 1;
    }
    BYTE status[256];
    if (!SendLoggerCommand(14, kSubMemoryStatus, 0, 0, 0, 0, 0, 0)) return 255;
    if (!Announce(256)) return 255;
    if (ReadPipe81(status, 256) == -1) return 255;
    return status[0] != 0xFF ? 1 : 0;
}

DWORD ReadLoggerStatusWord() {
    if (!OpenLoggerDevice()) return 0xFFFFFFFFu;
    if (GetUsbLinkState().protocolGeneration == 0) {
        BYTE status[256];
        if (!SendLoggerCommand(14, kSubMemoryStatus, 0, 0, 0, 0, 0, 0) || !Announce(256) ||
            ReadPipe81(status, 256) == -1)
            return 0x80000000u;
        return platform::le::U32(status, 0);
    }
    // The newer generation only tells whether the block read works.
    BYTE block[256];
    return ReadMemoryBlock(block, sizeof block, 0, 0) ? 0 : 0xFFFFFFFFu;
}

BOOL EraseLoggerMemory() {
    if (!OpenLoggerDevice()) return FALSE;
    BOOL ok = GetUsbLinkState().protocolGeneration != 0
                  ? SendLoggerCommand(13, kSubEraseNewer, 0, 0, 0, 0, 0, 0)
                  : SendLoggerCommand(14, kSubEraseOlder, 0, 0, 0, 0, 0, 0);
    // The device is closed after an erase whether the erase succeeded or not.
    CloseLoggerDevice();
    return ok;
}

BOOL ReadLoggerMemoryChunked(BYTE generation, DWORD mode, DWORD address, DWORD length, BYTE* buffer,
                             DWORD bufferSize) {
    (void)mode; // every caller reads in mode 1
    if (!buffer) return FALSE;
    DWORD total;
    // Examples: on the newer generation a length of 80 or 48 reads 128 bytes; on the older one a
    // length of 96 reads 96 and a length of 13 reads 8.
    if (generation != 0)
        total = (length == 8 || length == 16 || length == 128 || length == 256) ? length : 128;
    else
        total = length & ~7u;
    // On the older generation a length below 8 rounds down to 0, reads nothing and succeeds.
    if (total == 0) return TRUE;
    if (total > bufferSize) return FALSE;
    const DWORD maxChunk = generation != 0 ? 128 : 16;
    DWORD done = 0;
    while (done < total) {
        // Chunks are at most 128 bytes on the newer generation and 16 on the older, with the
        // address advancing by each chunk; a 96-byte older read takes six round trips.
        const DWORD chunk = total - done < maxChunk ? total - done : maxChunk;
        if (generation != 0) {
            // Only the newer generation puts the chunk size in the command; the older one sends 0
            // there and gives the size only in the announce.
            if (!SendLoggerCommand(14, kSubMemoryRequest, address, chunk, 0, 0, 0, 0)) return FALSE;
            if (!Announce(chunk)) return FALSE;
            if (ReadPipe82(buffer + done, chunk) == -1) return FALSE;
        } else {
            if (!SendLoggerCommand(14, kSubMemoryRequest, address, 0, 0, 0, 0, 0)) return FALSE;
            if (!Announce(chunk)) return FALSE;
            if (ReadPipe81(buffer + done, chunk) == -1) return FALSE;
        }
        address += chunk;
        done += chunk;
    }
    return TRUE;
}

BOOL ReadLoggerMemoryOrFill(BYTE generation, DWORD mode, DWORD address, DWORD length, BYTE* buffer,
                            DWORD bufferSize) {
    if (ReadLoggerMemoryChunked(generation, mode, address, length, buffer, bufferSize)) return TRUE;
    if (buffer) {
        // The fill uses the asked length, not the rounded total, cut to 16 bits and to bufferSize.
        DWORD n = length & 0xFFFF;
        std::memset(buffer, 0x55, n < bufferSize ? n : bufferSize);
    }
    return FALSE;
}

BOOL IsAllFF128(const BYTE* buffer) {
    if (!buffer) return FALSE;
    for (int i = 0; i < 128; ++i)
        if (buffer[i] != 0xFF) return FALSE;
    return TRUE;
}

DWORD* ByteSum32(const BYTE* data, DWORD length, DWORD* sum) {
    if (!sum) return nullptr;
    *sum = 0;
    if (length == 0 || !data) return nullptr;
    DWORD s = 0;
    for (DWORD i = 0; i < length; ++i)
        s += data[i];
    *sum = s;
    return sum;
}

BYTE ByteSum8(const BYTE* data, SHORT length) {
    if (length < 1 || !data) return 0;
    return ByteSum8(data, static_cast<DWORD>(length));
}

BYTE ByteSum8(const BYTE* data, DWORD length) {
    if (!data) return 0;
    BYTE s = 0;
    for (DWORD i = 0; i < length; ++i)
        s = static_cast<BYTE>(s + data[i]);
    return s;
}

DWORD FromBigEndian24(DWORD value) {
    // Example: 0x563412AB, with bytes AB 12 34 56 in memory, gives 0x123456.
    const DWORD x1 = (value >> 8) & 0xFF, x2 = (value >> 16) & 0xFF, x3 = (value >> 24) & 0xFF;
    return x1 * 65536 + x2 * 256 + x3;
}

DWORD ToBigEndian24(LONG value) {
    const DWORD b1 = static_cast<DWORD>(value / 65536) & 0xFF;
    const DWORD b2 = static_cast<DWORD>((value % 65536) / 256) & 0xFF;
    const DWORD b3 = static_cast<DWORD>(value % 256) & 0xFF;
    // Example: 0x123456 gives 0x56341200, which FromBigEndian24 turns back into 0x123456.
    return (b1 << 8) | (b2 << 16) | (b3 << 24);
}

std::uint64_t RoundUpToWholeBlocks(std::uint64_t bytes) {
    if (bytes % 256 == 0) return bytes;
    // Above the last whole count, the result is held at the largest multiple of 256 instead of
    // wrapping.
    if (bytes > UINT64_MAX - 255) return UINT64_MAX & ~std::uint64_t{0xFF};
    // Example: 300 becomes 511 plus 1, that is 512.
    return (bytes | 0xFF) + 1;
}

} // namespace scarvon
