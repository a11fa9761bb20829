/*
 * Device helpers that read the module-wide logger state left by the logger test (open kind,
 * handles, device path, device kind, protocol generation). They send transfers and vendor requests
 * to the maker's driver (open kind 1) or the older kit (open kind 2), and return failure when the
 * matching device is not open. Commands are built into a setup packet and data stage by
 * BuildLoggerCommand, then sent as vendor requests. ReadAfterCommand chains two commands and one
 * read. The data helpers (sums, the packed configuration word, hex parsing, firmware address
 * checks, diagnosis texts, bounded lookups) keep no state. The file helpers use std::filesystem
 * with error codes.
 */
#include "installer/LoggerHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "installer/LoggerPresence.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/usb/SetupApi.h"

namespace drevix {

bool IsUsableHandle(HANDLE h) {
    // Both values are rejected: CreateFileA fails with INVALID_HANDLE_VALUE, while unset state
    // holds null.
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

std::uint32_t GetLoggerDeviceKind() {
    return GetLoggerPresenceState().deviceKind;
}

void CloseAllLoggerDevices() {
    CloseLoggerDevices();
}

int ProbeLoggerDevice() {
    const std::string path = FirstLoggerInterfacePath();
    if (path.empty()) return 0;
    // Opened without sharing and closed at once; the module state is not touched.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!IsUsableHandle(h)) return 0;
    CloseHandle(h);
    return 1;
}

namespace {

// A vendor request over the maker's driver: false when nothing is open there or it fails.
bool MakerVendorRequest(const BYTE setup[8], BYTE* data, DWORD length) {
    LoggerPresenceState& s = GetLoggerPresenceState();
    if (!IsUsableHandle(s.makerHandle)) return false;
    scarvon::UsbTransferRequest request;
    request.buffer = data;
    request.length = length;
    std::memcpy(request.setup, setup, sizeof request.setup);
    // Any result other than -1 counts as success, including a zero-byte answer.
    return scarvon::GetTransferResult(
               scarvon::SubmitUsbRequest(s.makerHandle, scarvon::IoctlVendorRequest, request), request) != -1;
}

} // namespace

BOOL SendDeviceCommand(DWORD type, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g) {
    // The handle is checked before the packet is built, so nothing is built without a device. Only
    // the maker's driver is used, unlike SendCommandAnyDriver.
    if (!IsUsableHandle(GetLoggerPresenceState().makerHandle)) return FALSE;
    scarvon::LoggerCommandPacket packet;
    if (!scarvon::BuildLoggerCommand(type, a, b, c, d, e, f, g, packet)) return FALSE;
    return MakerVendorRequest(packet.setup, packet.dataStage, packet.dataLength) ? TRUE : FALSE;
}

HANDLE OpenDeviceSubPath(const std::string& name) {
    const LoggerPresenceState& s = GetLoggerPresenceState();
    if (!s.devicePath[0]) return nullptr;
    const std::string path = std::string(s.devicePath) + "\\" + name;
    // Share mode 3 is FILE_SHARE_READ | FILE_SHARE_WRITE. On failure null is returned instead of
    // INVALID_HANDLE_VALUE, so callers test one value.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    return IsUsableHandle(h) ? h : nullptr;
}

int MakerDriverTransfer(BYTE pipe, BYTE* data, DWORD length) {
    LoggerPresenceState& s = GetLoggerPresenceState();
    // The pipe is not checked here; TransferAnyDriver allows only the four bulk pipes.
    if (!IsUsableHandle(s.makerHandle) || !data || length == 0) return -1;
    scarvon::UsbTransferRequest request;
    request.pipe = pipe;
    // Bit 7 of the pipe gives the direction: 0x81 and 0x82 read, 0x01 and 0x02 write. Only pipe
    // 0x81 carries the two extra option values.
    request.direction = (pipe & 0x80) ? 1 : 0;
    request.option = pipe == 0x81 ? 0x55 : 0;
    request.option2 = pipe == 0x81 ? 102 : 0;
    request.buffer = data;
    request.length = length;
    return scarvon::GetTransferResult(
        scarvon::SubmitUsbRequest(s.makerHandle, scarvon::IoctlPipeTransfer, request), request);
}

namespace {

// One transfer request on the older kit's open device: the bytes moved, or -1.
int KitTransfer(DWORD pipe, BYTE* data, DWORD length, const BYTE setup[8]) {
    LoggerPresenceState& s = GetLoggerPresenceState();
    if (s.openKind != 2 || !s.winDriver || !IsUsableHandle(s.winDriver->driverFile)) return -1;
    // A zero length with no buffer is allowed, which is the form a control transfer without a data
    // stage takes.
    if (length > 0 && !data) return -1;
    BYTE record[kKitTransferSize] = {};
    platform::le::PutU32(record, 0, s.winDriver->deviceHandle);
    platform::le::PutU32(record, 4, pipe);
    platform::le::PutU32(record, 8, (pipe & 0x80) ? 1 : 0);
    platform::le::PutU32(record, 12, length);
    // The address is stored as 64 bits whatever the pointer width.
    platform::le::PutU64(record, 16, reinterpret_cast<std::uintptr_t>(data));
    if (setup) std::memcpy(record + 24, setup, 8);
    // The device kind picks both the request code and the flag passed to SendKitRequest.
    const bool generation5 = IsGeneration5Kind(s.deviceKind);
    // Success needs both the request to go through and the done word at +36 to equal 1.
    if (!SendKitRequest(s.winDriver->driverFile, generation5, generation5 ? kWdTransfer5 : kWdTransfer6,
                        record, sizeof record) ||
        platform::le::U32(record, 36) != 1)
        return -1;
    // The kit never reports more than it was given room for.
    return static_cast<int>(std::min<DWORD>(platform::le::U32(record, 32), length));
}

// Pipe 0, the control pipe, is excluded, so a plain transfer cannot reach the kit's control path;
// vendor requests call KitTransfer with pipe 0 directly.
bool IsBulkPipe(BYTE pipe) {
    return pipe == 0x81 || pipe == 0x82 || pipe == 0x01 || pipe == 0x02;
}

} // namespace

int WinDriverTransfer(BYTE pipe, BYTE* data, DWORD length) {
    if (!IsBulkPipe(pipe)) return -1;
    return KitTransfer(pipe, data, length, nullptr);
}

int TransferAnyDriver(BYTE pipe, BYTE* data, DWORD length) {
    switch (GetLoggerPresenceState().openKind) {
    case 1:
        return IsBulkPipe(pipe) ? MakerDriverTransfer(pipe, data, length) : -1;
    case 2:
        return WinDriverTransfer(pipe, data, length);
    // Any other open kind, including 0 when nothing is open, fails.
    default:
        return -1;
    }
}

BOOL SendVendorRequestAnyDriver(const BYTE setup[8], BYTE* data, DWORD length) {
    switch (GetLoggerPresenceState().openKind) {
    case 1:
        return MakerVendorRequest(setup, data, length) ? TRUE : FALSE;
    case 2:
        // The older kit carries a vendor request as a control transfer.
        return KitTransfer(0, data, length, setup) != -1 ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

BOOL SendCommandAnyDriver(DWORD type, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f, DWORD g) {
    scarvon::LoggerCommandPacket packet;
    // A type that BuildLoggerCommand rejects fails before any device is touched.
    if (!scarvon::BuildLoggerCommand(type, a, b, c, d, e, f, g, packet)) return FALSE;
    return SendVendorRequestAnyDriver(packet.setup, packet.dataStage, packet.dataLength);
}

int ReadAfterCommand(DWORD type, DWORD sub, BYTE* buffer, DWORD length) {
    // The command selects what to read, command 12 asks for that many bytes.
    if ((type != 13 && type != 14) || !SendCommandAnyDriver(type, sub, 0, 0, 0, 0, 0, 0) ||
        !SendCommandAnyDriver(12, 1, 0, length, 0, 0, 0, 0))
        return -1;
    // The count read may be smaller than length.
    return TransferAnyDriver(GetLoggerPresenceState().protocolGeneration ? 0x82 : 0x81, buffer, length);
}

int CloseLoggerSession() {
    const BOOL sent = SendDeviceCommand(15, 15, 0, 0, 0, 0, 0, 0);
    // The devices are closed and the 5 s wait happens even when the command failed, so the call
    // always blocks about 5 seconds.
    CloseLoggerDevices();
    platform::Clock().SleepMs(5000);
    return sent ? 1 : 0;
}

int ReconnectLogger() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The wait comes only between attempts: 5 tries with 4 pauses of 1,000 ms, and the message
        // appears only after the last one fails.
        if (attempt) platform::Clock().SleepMs(1000);
        if (OpenLoggerAnyDriver()) return 1;
    }
    MessageBox(nullptr, "USB NOT CONNECTED", "USB - Driver", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    return 0;
}

int ByteSumInt(const BYTE* data, int length) {
    int sum = 0;
    for (int i = 0; i < length; ++i)
        sum += data[i];
    return sum;
}

int CheckStoredSum8(const BYTE* data, int length, BYTE stored) {
    // Only the low 8 bits of the sum are compared. Example: bytes 0xFF and 0x02 sum to 0x101,
    // which is compared as 0x01.
    return static_cast<BYTE>(ByteSumInt(data, length)) == stored ? 1 : 53;
}

ConfigWord UnpackConfigWord(std::int32_t word) {
    ConfigWord config;
    // -1 has every bit set. Without this case it would unpack as 3, 7, 7, 1, 1, 3, 7, 3, 1.
    if (word == -1) {
        // An unset word: the defaults.
        const unsigned defaults[9] = {0, 7, 2, 0, 0, 3, 0, 0, 0};
        std::memcpy(config.field, defaults, sizeof defaults);
        return config;
    }
    const auto bits = static_cast<std::uint32_t>(word);
    int shift = 0;
    // The widths total 18 bits, so bits 18 to 31 are ignored. Example: 0x25 (binary 100101) gives
    // fields 1, 1, 1 and zeros.
    for (int i = 0; i < 9; ++i) {
        config.field[i] = (bits >> shift) & ((1u << kConfigFieldBits[i]) - 1);
        shift += kConfigFieldBits[i];
    }
    return config;
}

std::int32_t PackConfigWord(const ConfigWord& config) {
    std::uint32_t bits = 0;
    int shift = 0;
    // Shifts run 0, 2, 5, 8, 9, 10, 12, 15, 17, and the top 14 bits stay 0. Example: the defaults
    // pack to 28 + 64 + 3072 = 3164, not -1.
    for (int i = 0; i < 9; ++i) {
        bits |= (config.field[i] & ((1u << kConfigFieldBits[i]) - 1)) << shift;
        shift += kConfigFieldBits[i];
    }
    return static_cast<std::int32_t>(bits);
}

int FindConfigurationSum(const std::vector<BYTE>& data, int& length) {
    for (int n : {500, 1000, 2000, 4000, 5000}) {
        // The sum byte sits at index n, so the data needs more than n bytes. Candidates ascend, so
        // the first one too long ends the search. Example: 1,001 bytes tries 500 and 1,000 only.
        if (static_cast<std::size_t>(n) >= data.size()) break;
        if (CheckStoredSum8(data.data(), n, data[static_cast<std::size_t>(n)]) == 1) {
            // The smallest matching n wins. On 107, length is left unchanged.
            length = n;
            return 1;
        }
    }
    return 107;
}

int ParseHexPair(const char* text, BYTE& value) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (!text) return 54;
    const int hi = digit(text[0]);
    // The second digit is read only after a valid first one, so a string that ends at once is not
    // read past its terminator. Any characters after two digits are ignored ("3F7" gives 0x3F).
    const int lo = hi < 0 ? -1 : digit(text[1]);
    if (hi < 0 || lo < 0) return 54;
    value = static_cast<BYTE>(hi * 16 + lo);
    return 1;
}

int CheckFirmwareImage(const std::vector<FirmwareRecord>& records, std::string& message) {
    // The first record must be the booter and is exempt from the range check below.
    if (records.empty() || records.front().address != kBooterAddress) {
        message = "BOOTER SCONOSCIUTO!";
        return 0;
    }
    bool entry = false;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const FirmwareRecord& r = records[i];
        // The end is computed in 64 bits so that address + length cannot wrap in 32.
        const std::uint64_t end = static_cast<std::uint64_t>(r.address) + r.length;
        if (r.address < kFirmwareStart || end > kFirmwareEnd) {
            message = platform::Format("INDIRIZZI FIRMWARE FUORI LIMITI!\nAddress=0x%08x", r.address);
            return 0;
        }
        // Ranges are half-open. Example: a record at 0xFFC000 with length 8 ends at 0xFFC008 and
        // does not hold the entry; length 9 does.
        if (r.address <= kFirmwareEntry && kFirmwareEntry < end) entry = true;
    }
    if (!entry) {
        message = platform::Format("INDIRIZZI FIRMWARE FUORI LIMITI!\nAddress=0x%08x", kFirmwareEntry);
        return 0;
    }
    return 1;
}

std::string DiagnosisMessage(int code) {
    static const struct {
        int code;
        const char* text;
    } table[] = {
        {11, "The file cannot be deleted"},
        {44, "File not found"},
        {53, "Wrong check sum"},
        {54, "Wrong hexadecimal digit"},
        {101, "USB ERROR: the command was not sent"},
        {102, "USB ERROR: the memory write failed"},
        {103, "USB ERROR: the memory write was not confirmed"},
        {104, "USB ERROR: the answer could not be read"},
        {107, "Wrong configuration sum"},
        {108, "ERROR on SLAVE"},
    };
    // The pass codes are checked before the table.
    if (code == 1 || code == 5 || code == 0x8000) return {};
    for (const auto& row : table)
        if (row.code == code) return row.text;
    return "DIAGNOSTICO NON NOTO";
}

std::string FormatModelList(const std::vector<std::pair<unsigned, std::string>>& models) {
    std::string out;
    for (const auto& [model, name] : models)
        out += platform::Format("%.3u    %s", model, name.c_str()) + "\n";
    return out;
}

namespace {
int LookupBounded(const std::vector<DWORD>& table, std::size_t bound, DWORD value) {
    // Only the first min(size, bound) entries are searched. The index of the first match is
    // returned, so in a 300-entry table a value found only at 200 is absent for LookupTable200.
    const std::size_t n = std::min(table.size(), bound);
    for (std::size_t i = 0; i < n; ++i)
        if (table[i] == value) return static_cast<int>(i);
    return -1;
}
} // namespace

int LookupTable200(const std::vector<DWORD>& table, DWORD value) {
    return LookupBounded(table, 200, value);
}

int LookupTable250(const std::vector<DWORD>& table, DWORD value) {
    return LookupBounded(table, 250, value);
}

WORD GetSystemDefaultLCID() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string lang;
    // The first non-empty variable of LC_ALL, LC_MESSAGES and LANG is used.
    for (const char* n : names)
        if (const char* v = std::getenv(n); v && *v) {
            lang = v;
            break;
        }
    static const struct {
        const char* prefix;
        WORD lcid;
    } table[] = {{"it", 0x0410}, {"de", 0x0407}, {"fr", 0x040C}, {"es", 0x0C0A}, {"ja", 0x0411}};
    for (const auto& row : table)
        if (lang.rfind(row.prefix, 0) == 0) return row.lcid;
    return 0x0409;
}

std::string SensorsDatabasePath() {
    const char* programs = GetSystemDefaultLCID() == 0x0410 ? "Programmi" : "Program Files";
    return platform::JoinPath(platform::SystemRoot(), std::string(programs) + "/Qir/DATABASE/Qirsensors.bin");
}

bool ReadSensorsDatabase(std::vector<BYTE>& bytes) {
    const std::string path = SensorsDatabasePath();
    std::uint64_t size = 0;
    // The size is checked before reading: a file over 16,777,216 bytes is refused, and bytes is
    // left unchanged on any failure.
    if (!FileExistsWithSize(path, size) || size > 16u * 1024 * 1024) return false;
    std::vector<unsigned char> data;
    if (!platform::ReadWholeFile(path, data)) return false;
    bytes.assign(data.begin(), data.end());
    return true;
}

int DeleteFolderFile(const std::string& folder, const std::string& name) {
    // Plain concatenation, so the folder must end with a separator, as FolderOfPath's result does.
    return platform::DeleteFile(folder + name) ? 1 : 11;
}

bool FileExistsWithSize(const std::string& path, std::uint64_t& size) {
    std::error_code ec;
    // The error-code overloads do not throw; missing paths and directories give false.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    size = std::filesystem::file_size(path, ec);
    return !ec;
}

std::string NewestFile(const std::string& folder, const std::string& extension) {
    std::string newest;
    std::filesystem::file_time_type newestTime{};
    std::error_code ec;
    // A folder that cannot be read yields no entries and so an empty result.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file(ec) || name.size() < extension.size() ||
            platform::CompareNoCase(name.substr(name.size() - extension.size()), extension) != 0)
            continue;
        const auto t = e.last_write_time(ec);
        // Equal times go to the smaller full path, so the result does not depend on the order of
        // the listing.
        if (newest.empty() || t > newestTime || (t == newestTime && e.path().string() < newest)) {
            newest = e.path().string();
            newestTime = t;
        }
    }
    return newest;
}

std::string FolderOfPath(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    // The last of either separator counts; a bare name such as "c.txt" gives an empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace drevix
