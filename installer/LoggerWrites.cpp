/*
 * Sends the logger's write-side commands over the maker's driver, each built from
 * SendDeviceCommand and MakerDriverTransfer with pipes chosen by the protocolGeneration the
 * presence code set. Bulk writes arm the shared watchdog before the transfer and take it after, so
 * a write that outlasted the countdown reads as -1. A block write is three ordered steps: command
 * 12 announces the length, the bulk write sends it, command 13 stores it; reads likewise announce
 * with command 12 before the IN transfer. LoadFileWithDialog needs no device: it picks a file,
 * checks its size, reads it whole and stamps its last change time.
 */
#include "installer/LoggerWrites.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "download/link/UsbTransport.h"
#include "installer/LoggerHelpers.h"
#include "installer/LoggerPresence.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Seams.h"

namespace drevix {

namespace {

int WriteBulkPipe(BYTE pipe, const BYTE* data, DWORD length) {
    // Arm before, take after; the take also resets the counter, so each write gets a fresh
    // countdown of 10.
    ArmUsbWatchdog();
    // The driver only reads the buffer of a write.
    const int n = MakerDriverTransfer(pipe, const_cast<BYTE*>(data), length);
    // An expiry overrides whatever count the transfer gave.
    return TakeUsbWatchdogExpired() ? -1 : n;
}

BYTE InPipe() {
    return GetLoggerPresenceState().protocolGeneration ? 0x82 : 0x81;
}

BYTE OutPipe() {
    return GetLoggerPresenceState().protocolGeneration ? 0x02 : 0x01;
}

// Announces length bytes and reads them whole: 1 or 0.
bool ReadAnnounced(BYTE* buffer, DWORD length) {
    // The announcing command 12 must come first; a short transfer counts as failure.
    return SendDeviceCommand(12, 1, 0, length, 0, 0, 0, 0) &&
           MakerDriverTransfer(InPipe(), buffer, length) == static_cast<int>(length);
}

} // namespace

int WriteBulkPipe1(const BYTE* data, DWORD length) {
    return WriteBulkPipe(0x01, data, length);
}

int WriteBulkPipe2(const BYTE* data, DWORD length) {
    return WriteBulkPipe(0x02, data, length);
}

int WriteMemoryBlockStep(DWORD address, const BYTE block[kMemoryBlockSize], DWORD subCommand) {
    // The storing command carries the block number in 16 bits.
    if (!block || (address & 0xFF) != 0 || address > 0xFFFF00) return kWriteAnnounceFailed;
    // 0xFF9F00 passes and is stored as block 0xFF9F; 0xFF9F80 fails alignment and returns 102
    // before anything is sent.
    if (!SendDeviceCommand(12, 1, 0, kMemoryBlockSize, 0, 0, 0, 0)) return kWriteAnnounceFailed;
    const int written =
        OutPipe() == 0x02 ? WriteBulkPipe2(block, kMemoryBlockSize) : WriteBulkPipe1(block, kMemoryBlockSize);
    // -1 from a failed or timed-out write, or any short count, gives 103.
    if (written != static_cast<int>(kMemoryBlockSize)) return kWriteBulkFailed;
    if (!SendDeviceCommand(13, subCommand, 0, 0, 0, address >> 8, kMemoryBlockSize, 0))
        return kWriteStoreFailed;
    return 1;
}

int WriteMemoryBlock(DWORD address, const BYTE block[kMemoryBlockSize], DWORD subCommand) {
    // Collapses 102, 103 and 104 to 0.
    return WriteMemoryBlockStep(address, block, subCommand) == 1 ? 1 : 0;
}

int WriteConfigurationPage(int page, const BYTE data[kMemoryBlockSize]) {
    // Any other page returns 0 without touching the device; both pages store with sub-command 1.
    if (page != 0 && page != 1) return 0;
    return WriteMemoryBlock(kConfigPageAddresses[page], data, kMemoryWriteSubCommands[0]);
}

int ReadConfigurationBlocks(BYTE* buffer, DWORD bufferSize) {
    const DWORD total = kConfigBlockCount * kMemoryBlockSize;
    if (!buffer || bufferSize < total) return 0;
    const bool newer = GetLoggerPresenceState().protocolGeneration != 0;
    const DWORD chunk = newer ? 128 : 16;
    // Newer: 64 chunks of 128 from 0xFFA100, 0xFFA180 and so on; older: 512 chunks of 16. Both
    // divide 8,192, so the last chunk ends exactly at the total.
    for (DWORD done = 0; done < total; done += chunk) {
        // The first failing chunk ends the read with 0, leaving earlier chunks in the buffer.
        if (!SendDeviceCommand(14, 1, kConfigBlocksAddress + done, newer ? chunk : 0, 0, 0, 0, 0) ||
            !ReadAnnounced(buffer + done, chunk))
            return 0;
    }
    return 1;
}

int CheckSlave() {
    BYTE answer[128] = {};
    // Only a full 128-byte answer is judged.
    if (ReadAfterCommand(14, 60, answer, sizeof answer) != static_cast<int>(sizeof answer)) return 0;
    return answer[0] == 0xCC && answer[1] == 0x02 ? kSlaveError : 1;
}

BOOL CheckSlaveWithMessage() {
    const int result = CheckSlave();
    if (result == kSlaveError) MessageBox(nullptr, "ERROR on SLAVE", "USB - Driver", MB_OK | MB_ICONERROR);
    return result == 1;
}

int ProbeMemoryType() {
    if (!SendDeviceCommand(14, 33, 0, 0, 0, 0, 0, 0)) return -1;
    // The logger gets a full second before its answer is announced and read.
    platform::Clock().SleepMs(1000);
    BYTE answer[128] = {};
    if (!ReadAnnounced(answer, sizeof answer)) return -1;
    if (std::memcmp(answer, kMemoryTypePattern1, sizeof kMemoryTypePattern1) == 0) return 1;
    if (std::memcmp(answer, kMemoryTypePattern2, sizeof kMemoryTypePattern2) == 0) return 2;
    return 0;
}

bool IsFirmwareCommand(DWORD type, DWORD subCommand) {
    if (type == 14)
        return subCommand == 49 || subCommand == 51 || subCommand == 52 || subCommand == 53 ||
               (subCommand >= 55 && subCommand <= 59);
    return type == 15 && (subCommand == 7 || subCommand == 9);
}

int SendFirmwareCommand(DWORD type, DWORD subCommand, DWORD b, DWORD c) {
    int result = 1;
    // The order picks the one error reported: no handle, then an unlisted command, then refusal;
    // 14/54 with a device open gives 102.
    if (!IsUsableHandle(GetLoggerPresenceState().makerHandle))
        result = kFirmwareNoDevice;
    else if (!IsFirmwareCommand(type, subCommand))
        result = kFirmwareNotACommand;
    else if (!SendDeviceCommand(type, subCommand, b, c, 0, 0, 0, 0))
        result = kFirmwareRefused;
    if (result != 1) MessageBox(nullptr, "USB ERROR", "USB - Driver", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    return result;
}

int LoadFileWithDialog(int callerId, LoadedFile& file) {
    // Cleared first, so a failed load leaves an empty record rather than an earlier file's.
    file = LoadedFile{};
    const char* title = nullptr;
    const char* filter = nullptr;
    switch (callerId) {
    case 1002:
        title = "Firmware";
        filter = "Firmware (*.hex)|*.hex|All files (*.*)|*.*||";
        break;
    case 1003:
        title = "Configuration";
        filter = "Configuration (*.cfg)|*.cfg|All files (*.*)|*.*||";
        break;
    case 1004:
        title = "Sensors";
        filter = "Sensors (*.bin)|*.bin|All files (*.*)|*.*||";
        break;
    default:
        return kLoadUnknownCaller;
    }
    const std::vector<std::string> chosen =
        platform::ui::CommonDialogs().GetOpenFileNames(nullptr, title, "", filter, false);
    if (chosen.empty() || chosen.front().empty()) return kLoadCancelled;
    file.path = chosen.front();
    std::error_code ec;
    // A directory and a missing path both give 11.
    if (!std::filesystem::is_regular_file(file.path, ec)) return kLoadCannotOpen;
    const std::uintmax_t size = std::filesystem::file_size(file.path, ec);
    if (ec) return kLoadCannotOpen;
    if (size == 0) return kLoadEmpty;
    // Sizes above 16,777,216 bytes are refused; exactly that size passes.
    if (size > 16u * 1024 * 1024) return kLoadTooLarge;
    const auto changed = std::filesystem::last_write_time(file.path, ec);
    if (ec) return kLoadCannotOpen;
    std::vector<unsigned char> data;
    if (!platform::ReadWholeFile(file.path, data)) return kLoadCannotOpen;
    // A file that changed size while it was read is not taken.
    if (data.size() != size) return kLoadReadShort;
    file.bytes.assign(data.begin(), data.end());
    // File-clock time goes to system clock, then time_t for localtime_r.
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(changed)));
    std::tm local{};
    localtime_r(&t, &local);
    char text[32] = {};
    // Twelve digits, hour, minute, day, month, then year, without separators.
    std::strftime(text, sizeof text, "%H%M%d%m%Y", &local);
    file.time = text;
    return kLoadOk;
}

} // namespace drevix
