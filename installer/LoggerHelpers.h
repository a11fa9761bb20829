#pragma once
// Commands and helpers of the logger-present module that the installer's flow
// does not call: the device probe and the closing command over the maker's
// driver, commands with one answer read, the data helpers (sums, the packed
// configuration word, the hex pair parser, firmware image checks, the diagnosis
// table, the model list) and the file helpers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/usb/DeviceIo.h"

namespace drevix {

// --- Device helpers over the module state of LoggerPresence.
// A handle that is neither 0 nor -1.
bool IsUsableHandle(HANDLE h);
// The device kind of the last test (0xA0471, 0xA11CC, 0x50471 ... or 0).
std::uint32_t GetLoggerDeviceKind();
// The twin of CloseLoggerDevices.
void CloseAllLoggerDevices();
// Enumerates the maker's driver's interfaces, opens the first and closes it
// again: 1 when a logger could be opened, else 0. Touches no open device.
int ProbeLoggerDevice();
// A command of the logger protocol (types 12 to 15) over the device opened by
// the test: FALSE without a device or when the request fails.
BOOL SendDeviceCommand(DWORD type, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g);
// A command of type 13 or 14 with the sub-command, command 12 asking for
// length bytes, then one read of the answer (pipe 0x82 on the newer protocol,
// 0x81 on the older), over either driver: the bytes read, -1 on failure.
int ReadAfterCommand(DWORD type, DWORD sub, BYTE* buffer, DWORD length);
// Opens a named sub-path of the device path of the last open ("path\name"),
// shared for reading and writing; null when it does not open.
HANDLE OpenDeviceSubPath(const std::string& name);
// A transfer over the maker's driver: pipes 0x81 and 0x82 read, 1 and 2
// write. The bytes moved, -1 when nothing is open there or the request fails.
int MakerDriverTransfer(BYTE pipe, BYTE* data, DWORD length);

// The older kit's transfer request (48 bytes) as the installer fills it: +0
// the kit's device handle, +4 the pipe (0: a control transfer with the setup
// packet), +8 1 for a read, +12 the length, +16 the buffer's address (64
// bits), +24 the setup packet; the kit answers the bytes moved at +32 and
// 1 at +36 when the transfer was done.
constexpr std::size_t kKitTransferSize = 48;
// A transfer over the older kit's device the test opened: pipes 0x81 and 0x82
// read, 1 and 2 write. The bytes moved, -1 when no kit device is open, the
// pipe is none of those, or the request fails.
int WinDriverTransfer(BYTE pipe, BYTE* data, DWORD length);

// The dispatchers: over the driver the test opened the logger with, the
// maker's driver (open kind 1) or the older kit (open kind 2).
// A transfer (as above): the bytes moved or -1.
int TransferAnyDriver(BYTE pipe, BYTE* data, DWORD length);
// A vendor request (the kit's control transfer); FALSE when nothing is open
// or the request fails.
BOOL SendVendorRequestAnyDriver(const BYTE setup[8], BYTE* data, DWORD length);
// A command of the logger protocol (types 12 to 15); FALSE when nothing is
// open, the command is not one, or the request fails.
BOOL SendCommandAnyDriver(DWORD type, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g);
// The closing command (15, sub-command 15), then the device is closed and the
// logger is given 5 seconds; 1 when the command went through.
int CloseLoggerSession();
// The reconnect loop: up to 5 tests 1,000 ms apart; 1 as soon as a logger
// answers, else the "USB NOT CONNECTED" message and 0.
int ReconnectLogger();

// --- Data helpers.
int ByteSumInt(const BYTE* data, int length);                   // 0 for a length below 1
int CheckStoredSum8(const BYTE* data, int length, BYTE stored); // 1 when equal, else 53

// The configuration word: nine fields of 2, 3, 3, 1, 1, 2, 3, 2 and 1 bits from bit 0 up.
struct ConfigWord {
    unsigned field[9] = {};
};
constexpr int kConfigFieldBits[9] = {2, 3, 3, 1, 1, 2, 3, 2, 1};
// An unset word (-1) gives the defaults 0, 7, 2, 0, 0, 3, 0, 0, 0.
ConfigWord UnpackConfigWord(std::int32_t word);
std::int32_t PackConfigWord(const ConfigWord& config); // each field cut to its width

// The configuration's sum: the 8-bit sum of its first n bytes stored in the
// byte after them, n tried as 500, 1,000, 2,000, 4,000 and 5,000. 1 with n,
// or 107 when none matches within the data.
int FindConfigurationSum(const std::vector<BYTE>& data, int& length);
// Two hex digits ("3F", "a0"): 1 with the value, 54 on a bad digit.
int ParseHexPair(const char* text, BYTE& value);

// A firmware image: its records' logger addresses and lengths.
struct FirmwareRecord {
    DWORD address = 0;
    DWORD length = 0;
};
constexpr DWORD kBooterAddress = 0xFFA000;
constexpr DWORD kFirmwareStart = 0xFFC000;
constexpr DWORD kFirmwareEntry = 0xFFC008;
constexpr DWORD kFirmwareEnd = 0x1000000;
// 1 when the image starts with the booter at 0xFFA000, holds the entry 0xFFC008
// and keeps every other record within 0xFFC000..0xFFFFFF; else 0 with the
// message ("BOOTER SCONOSCIUTO!" or "INDIRIZZI FIRMWARE FUORI LIMITI!" and "Address=0x%08x").
int CheckFirmwareImage(const std::vector<FirmwareRecord>& records, std::string& message);

// The text for a result code; empty for the codes that pass silently (1, 5,
// 0x8000); "DIAGNOSTICO NON NOTO" for a code the table does not know.
std::string DiagnosisMessage(int code);
// One line per model: "%.3u    %s".
std::string FormatModelList(const std::vector<std::pair<unsigned, std::string>>& models);
// The index of a value in a table of at most 200 (or 250) entries, -1 when absent.
int LookupTable200(const std::vector<DWORD>& table, DWORD value);
int LookupTable250(const std::vector<DWORD>& table, DWORD value);
// The system's language as a locale id (from LANG: 0x0410 Italian, 0x0407
// German, 0x040C French, 0x0C0A Spanish, 0x0411 Japanese, else 0x0409).
WORD GetSystemDefaultLCID();

// --- File helpers.
// The sensors database below the system root: "Programmi" on an Italian
// system, else "Program Files", + "/Qir/DATABASE/Qirsensors.bin".
std::string SensorsDatabasePath();
// Reads the sensors database whole (at most 16 MB); false when it is missing or larger.
bool ReadSensorsDatabase(std::vector<BYTE>& bytes);
// Deletes folder + name ("%s%s"): 1, or 11 when it cannot be deleted.
int DeleteFolderFile(const std::string& folder, const std::string& name);
// True with the size when the path is a file.
bool FileExistsWithSize(const std::string& path, std::uint64_t& size);
// The newest file of a folder whose name ends with the extension (any case); empty when none.
std::string NewestFile(const std::string& folder, const std::string& extension);
// The folder part of a path, with its separator ("a/b/c.txt" gives "a/b/").
std::string FolderOfPath(const std::string& path);

} // namespace drevix
