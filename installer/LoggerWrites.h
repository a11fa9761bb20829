#pragma once
// The logger module's commands that write to the logger, over the device the
// logger-present test opened with the maker's driver: bulk writes on the OUT
// pipes, 256-byte memory writes, the configuration pages, the slave check, the
// memory-type probe and the firmware commands; and the file loader with its
// open dialog. Everything the logger answers is checked for length.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace drevix {

// Bulk writes on pipe 1 and pipe 2 under the watchdog: the bytes written (all
// of them), -1 when nothing is open, the write fails or comes short, or the
// watchdog ran out meanwhile.
int WriteBulkPipe1(const BYTE* data, DWORD length);
int WriteBulkPipe2(const BYTE* data, DWORD length);

// The sub-commands of type 13 that store a written block.
constexpr DWORD kMemoryWriteSubCommands[] = {1, 20, 4, 24, 21, 22};
constexpr DWORD kMemoryBlockSize = 256;
// Results of the step-by-step memory write.
constexpr int kWriteAnnounceFailed = 102; // command 12 (or no device, bad block address)
constexpr int kWriteBulkFailed = 103;     // the bulk write
constexpr int kWriteStoreFailed = 104;    // the storing command 13
// Writes one 256-byte block at a 256-aligned logger address (below 0x1000000):
// command 12 announces 256 bytes, the block goes out on the generation's OUT
// pipe (2 newer, 1 older), command 13 with the sub-command stores it at
// address / 256. 1 when done, else the step that failed (102, 103, 104).
int WriteMemoryBlockStep(DWORD address, const BYTE block[kMemoryBlockSize], DWORD subCommand);
// The same, 1 or 0.
int WriteMemoryBlock(DWORD address, const BYTE block[kMemoryBlockSize], DWORD subCommand);

// The two configuration pages and the block area read after them.
constexpr DWORD kConfigPageAddresses[2] = {0xFF9F00, 0xFFBF00};
constexpr DWORD kConfigBlocksAddress = 0xFFA100;
constexpr DWORD kConfigBlockCount = 32;
// Writes configuration page 0 (0xFF9F00) or 1 (0xFFBF00): 1 or 0.
int WriteConfigurationPage(int page, const BYTE data[kMemoryBlockSize]);
// Reads 32 blocks of 256 bytes from 0xFFA100 into a buffer of at least 8,192
// bytes, in chunks of 128 bytes (16 on the older generation): 1, or 0 when
// the buffer is too small or any chunk does not come whole.
int ReadConfigurationBlocks(BYTE* buffer, DWORD bufferSize);

// The slave (expansion) check, command 14/60 and a 128-byte answer: 1 when
// the slave is fine, 108 when the answer starts 0xCC, 0x02, 0 when no whole
// answer came.
constexpr int kSlaveError = 108;
int CheckSlave();
// The same with the error box "ERROR on SLAVE" (and none when no answer
// came): TRUE only for a slave that is fine.
BOOL CheckSlaveWithMessage();

// The memory-type probe: command 14/33, one second for the logger, then a
// 128-byte answer whose first 8 bytes are compared with the two patterns:
// 1 or 2 for the pattern met, 0 for neither, -1 when no whole answer came.
constexpr BYTE kMemoryTypePattern1[8] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
constexpr BYTE kMemoryTypePattern2[8] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
int ProbeMemoryType();

// The firmware commands: 14/49, 14/51, 14/52, 14/53, 14/55 to 14/59, 15/7 and
// 15/9 with their values b and c. 1 when sent; on failure the system-modal
// "USB ERROR" box (caption "USB - Driver") and 101 (no logger open), 102 (not
// a firmware command) or 103 (the logger refused it).
constexpr int kFirmwareNoDevice = 101;
constexpr int kFirmwareNotACommand = 102;
constexpr int kFirmwareRefused = 103;
bool IsFirmwareCommand(DWORD type, DWORD subCommand);
int SendFirmwareCommand(DWORD type, DWORD subCommand, DWORD b, DWORD c);

// The file loader. The caller id chooses the dialog's title and filter:
// 1002 firmware images, 1003 configurations, 1004 sensor files.
struct LoadedFile {
    std::string path;
    std::vector<BYTE> bytes;
    std::string time; // last change, local time, "%H%M%d%m%Y"
};
constexpr int kLoadOk = 1;
constexpr int kLoadCancelled = 2;
constexpr int kLoadCannotOpen = 11;
constexpr int kLoadEmpty = 15;
constexpr int kLoadTooLarge = 17; // above 16 MB
constexpr int kLoadReadShort = 18;
constexpr int kLoadUnknownCaller = 21;
int LoadFileWithDialog(int callerId, LoadedFile& file);

} // namespace drevix
