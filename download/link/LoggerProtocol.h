#pragma once
// The logger command protocol over the USB transport: vendor commands of types
// 12 to 15 with their time-outs, memory block reads of the newer generation,
// chunked reads at a 24-bit logger address on both generations, the memory
// status, erasing, and the byte sums and byte-order helpers of the logger's data.
// Every failed command closes the device; the next operation reopens it.
#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

namespace scarvon {

// Command time-outs in milliseconds.
constexpr DWORD kCommandTimeoutMs = 4800;
constexpr DWORD kLongCommandTimeoutMs = 12000;

// Sub-commands of type 14.
enum : DWORD {
    kSubMemoryRequest = 1,
    kSubIdentification = 7,
    kSubMemoryStatus = 16,
    kSubBeginSampleArea = 17,
    kSubEraseOlder = 18,
    kSubMemoryHeader = 19,
    kSubEndAreaRead = 21,
    kSubBeginRecordArea = 24,
    kSubBeginNamesArea = 25,
};
// Sub-commands of type 13.
enum : DWORD {
    kSubEraseNewer = 7,
    kSubBlockRead = 13,
};

// One command as it goes on the wire.
struct LoggerCommandPacket {
    BYTE setup[8] = {};
    BYTE dataStage[9] = {};
    DWORD dataLength = 0;
    DWORD timeoutMs = 0;
};

// Lays out the setup packet and data stage of a command; false for a type
// other than 12 to 15.
bool BuildLoggerCommand(DWORD type, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g,
                        LoggerCommandPacket& out);

BOOL SendLoggerCommand(DWORD type, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g);

// Newer generation. Mode 1 reads one 64 KB page, modes 0, 2, 3, 16 and 48 one
// 256-byte block; the buffer must hold what the mode reads.
BOOL ReadMemoryBlock(BYTE* buffer, DWORD bufferSize, DWORD block, DWORD mode);
BOOL ReadBlocks32(BYTE* buffer8192);
BOOL ReadBlocks64(BYTE* buffer16384);

BYTE IsLoggerMemoryUsed();    // 1 used, 0 erased, 255 failure
DWORD ReadLoggerStatusWord(); // see the two generations in the implementation
BOOL EraseLoggerMemory();

// Chunked read at a 24-bit logger address. The newer generation reads 8, 16,
// 128 or 256 bytes as asked and 128 for any other length; the older one the
// length rounded down to a multiple of 8. Fails when that total does not fit
// bufferSize.
BOOL ReadLoggerMemoryChunked(BYTE generation, DWORD mode, DWORD address, DWORD length, BYTE* buffer,
                             DWORD bufferSize);
// The same; on failure the first length bytes (at most bufferSize) become 0x55.
BOOL ReadLoggerMemoryOrFill(BYTE generation, DWORD mode, DWORD address, DWORD length, BYTE* buffer,
                            DWORD bufferSize);

BOOL IsAllFF128(const BYTE* buffer);

// Sum of the unsigned bytes written to *sum (not added); length 0 writes 0 and
// gives null, else sum.
DWORD* ByteSum32(const BYTE* data, DWORD length, DWORD* sum);
BYTE ByteSum8(const BYTE* data, SHORT length); // a length below 1 gives 0
BYTE ByteSum8(const BYTE* data, DWORD length);

// The value whose bytes in memory are x0 x1 x2 x3 read as x1 x2 x3 big-endian.
DWORD FromBigEndian24(DWORD value);
// The value whose bytes in memory are 0, v / 65536, (v mod 65536) / 256, v mod 256.
DWORD ToBigEndian24(LONG value);

// A byte count rounded up to whole 256-byte blocks; a whole count stays as it
// is, and the result never wraps.
std::uint64_t RoundUpToWholeBlocks(std::uint64_t bytes);

} // namespace scarvon
