/*
 * Turns a crash, captured as a signal and its fault state, into a report laid out like a Windows
 * crash report. CodeForSignal maps the signal and its si_code to one of the table's codes. The
 * handler keeps that code together with the fault state, and GetDescription, WriteMiniDump and the
 * Format helpers read both to write text through SafeWriter. DumpSystemInfo and DumpModuleList
 * write the machine facts and the mapped program files, taken from /proc files and system calls.
 * Dates come from ToCivil rather than the C library, and memory is read through LoadByte only
 * after a readability check.
 */
#include "analysis/foundations/XExceptionHandler.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace trelvo {

namespace {

using platform::crash::FaultState;
using platform::crash::SafeWriter;

struct CodeEntry {
    DWORD code;
    const char* text;
};

// Searched from the top by CodeText. A code not listed gets no text, and GetDescription then
// writes "Unknown exception." and returns 0.
const CodeEntry kCodes[] = {
    {0x80000001, "EXCEPTION_GUARD_PAGE"},
    {0x80000002,
     "EXCEPTION_DATATYPE_MISALIGNMENT: The thread tried to read or write data that is misaligned on "
     "hardware that does not provide alignment. For example, 16-bit values must be aligned on 2-byte "
     "boundaries; 32-bit values on 4-byte boundaries, and so on."},
    {0x80000003, "EXCEPTION_BREAKPOINT: A breakpoint was encountered."},
    {0x80000004,
     "EXCEPTION_SINGLE_STEP: A trace trap or other single-instruction mechanism signaled that one "
     "instruction has been executed."},
    {0xC0000005,
     "EXCEPTION_ACCESS_VIOLATION: The thread tried to read from or write to a virtual address for "
     "which it does not have the appropriate access."},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR: The thread tried to access a page that was not present, and the "
                 "system was unable to load the page. For example, this exception might occur if a network "
                 "connection is lost while running a program over the network."},
    {0xC0000008, "EXCEPTION_INVALID_HANDLE"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION: The thread tried to execute an invalid instruction."},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION: The thread tried to continue execution after a "
                 "noncontinuable exception occurred."},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION: An exception handler returned an invalid disposition to the "
                 "exception dispatcher. Programmers using a high-level language such as C should never "
                 "encounter this exception."},
    {0xC000008C,
     "EXCEPTION_ARRAY_BOUNDS_EXCEEDED: The thread tried to access an array element that is out of "
     "bounds and the underlying hardware supports bounds checking."},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND: One of the operands in a floating-point operation is "
                 "denormal. A denormal value is one that is too small to represent as a standard "
                 "floating-point value."},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO: The thread tried to divide a floating-point value by a "
                 "floating-point divisor of zero."},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT: The result of a floating-point operation cannot be "
                 "represented exactly as a decimal fraction."},
    {0xC0000090,
     "EXCEPTION_FLT_INVALID_OPERATION: This exception represents any floating-point exception not "
     "included in this list."},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW: The exponent of a floating-point operation is greater than the "
                 "magnitude allowed by the corresponding type."},
    {0xC0000092, "EXCEPTION_FLT_STACK_CHECK: The stack overflowed or underflowed as the result of a "
                 "floating-point operation."},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW: The exponent of a floating-point operation is less than the "
                 "magnitude allowed by the corresponding type."},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO: The thread tried to divide an integer value by an integer "
                 "divisor of zero."},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW: The result of an integer operation caused a carry out of the most "
                 "significant bit of the result."},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION: The thread tried to execute an instruction whose operation is "
                 "not allowed in the current machine mode."},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW: The thread used up its stack."},
};

const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

struct CivilTime {
    long year;
    int month; // 1..12
    int day;
    int weekday; // 0 Sunday
    int hour, minute, second;
};

// Seconds since 1970 to a calendar date (proleptic Gregorian), without the C library.
CivilTime ToCivil(long long seconds) {
    // Division truncates toward zero, so a time before 1970 borrows one day: -1 second gives days
    // 0 and rest -1, which is corrected to day -1 at 23:59:59.
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilTime t{};
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    // days % 7 can be as low as -6, so adding 11 keeps the sum positive: day 0 gives 4 (Thursday)
    // and day -1 gives (-1 + 11) % 7 = 3 (Wednesday).
    t.weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    // Days are counted in 146097-day eras of 400 Gregorian years. Worked for day 0: z is 719468,
    // era 4, doe 135080, yoe 369, doy 306 and mp 10, which gives day 1, month 1 and year 369 +
    // 1600 + 1 = 1970.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March: 0 to 9 are March to December, and 10 and 11 are January and
    // February, which fall in the next year; hence the +1 to the year.
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<long>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

// Reads one byte at any address. The sanitizers are off for this function because the stack dump
// and the module scan read memory outside the program's own objects. The function makes no check
// of its own, so callers test IsReadable first.
__attribute__((no_sanitize("address", "undefined"))) unsigned char LoadByte(std::uintptr_t address) {
    return *reinterpret_cast<const volatile unsigned char*>(address);
}

// Rounds up to whole mebibytes: 0 gives 0, 1 byte gives 1, 1048576 gives 1 and 1048577 gives 2.
long long MegaBytes(unsigned long long bytes) {
    return static_cast<long long>((bytes + 1048575ull) / 1048576ull);
}

// The process's maps, read once per report; static so the handler's stack stays small.
char g_maps[512 * 1024];

} // namespace

// Only the pointer to the fault state is kept, so the state must outlive the handler; the return
// addresses are copied at once.
CXExceptionHandler::CXExceptionHandler(DWORD code, const FaultState* state) : m_code(code), m_state(state) {
    if (state)
        for (int i = 0; i < platform::crash::kReturnAddresses; ++i)
            m_ReturnAddresses[i] = state->returnAddresses[i];
}

DWORD CXExceptionHandler::CodeForSignal(const FaultState& state) {
    switch (state.signal) {
    case SIGSEGV: {
        // A fault just below (or at) the stack pointer is the stack running out.
        const std::uintptr_t sp = state.stackPointer;
        // The window runs from 64 KiB below the stack pointer to 256 bytes above it. With sp at
        // 0x70000000, a fault at 0x6FFFF000 counts as a stack overflow and a fault at 0x1000 as an
        // access violation. A zero fault address or stack pointer always gives an access
        // violation.
        if (state.faultAddress != 0 && sp != 0 && state.faultAddress + 65536 >= sp &&
            state.faultAddress <= sp + 256)
            return kStackOverflow;
        return kAccessViolation;
    }
    case SIGBUS:
        // BUS_ADRALN, a misaligned access, takes the alignment entry; every other bus error takes
        // the page-error entry.
        return state.code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGFPE:
        // Each FPE code takes the entry whose text names the same condition. FPE_FLTSUB, a
        // subscript out of range, takes the array-bounds entry, and any other code takes the
        // catch-all invalid-operation entry.
        switch (state.code) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return 0xC0000090;
        }
    case SIGILL:
        return state.code == ILL_PRVOPC || state.code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
        return state.code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    default:
        return kAbort;
    }
}

const char* CXExceptionHandler::CodeText(DWORD code) {
    for (const CodeEntry& e : kCodes)
        if (e.code == code) return e.text;
    return nullptr;
}

// A given help context is set to 0. A known code writes its text, the code in hex and the
// instruction address. A signal sent by another process then names the sender, while a real access
// violation names the read or write and the address it touched.
BOOL CXExceptionHandler::GetDescription(SafeWriter& out, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    const char* text = CodeText(m_code);
    if (!text) {
        out.Text("Unknown exception.");
        return 0;
    }
    const std::uintptr_t address = m_state ? m_state->instructionPointer : 0;
    out.Text("Exception ").Text(text).Text(" (0x").Hex(m_code, 8).Text(") at address 0x").Hex(address, 8);
    if (m_state && m_state->sent) {
        // Not a fault of the program: another process sent the signal.
        out.Text(" sent by process ").Dec(m_state->senderPid);
    } else if (m_code == kAccessViolation && m_state) {
        out.Text(" trying to ").Text(m_state->writeAccess ? "write" : "read").Text(" address 0x");
        out.Hex(m_state->faultAddress, 8);
    }
    out.Char('.');
    return 1;
}

std::string CXExceptionHandler::GetDescription() const {
    char buffer[1024];
    SafeWriter out(buffer, sizeof(buffer));
    GetDescription(out);
    return buffer;
}

// FALSE without writing when the buffer is null or has size 0, and FALSE with an emptied buffer
// when the writer reports a failure. An unknown code still gives TRUE, because GetDescription's
// own result is not checked.
BOOL CXExceptionHandler::GetErrorMessage(char* buffer, UINT size, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    if (!buffer || size == 0) return FALSE;
    SafeWriter out(buffer, size);
    GetDescription(out);
    if (out.Failed()) {
        buffer[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

void CXExceptionHandler::FormatExceptionRecord(SafeWriter& out) const {
    // Only a real access violation, not one sent by another process, shows an access type and
    // address. When the fault state does not know the direction, "read" is shown.
    const bool access = m_code == kAccessViolation && m_state && !m_state->sent;
    out.Text("Exception      : ").Hex(m_code, 8).Text("\r\n");
    out.Text("Address        : ").Hex(m_state ? m_state->instructionPointer : 0, 8).Text("\r\n");
    out.Text("Access Type    : ");
    if (access && m_state->accessKnown)
        out.Text(m_state->writeAccess ? "write" : "read");
    else if (access)
        out.Text("read");
    else
        out.Text("NA");
    out.Text("\r\n");
    out.Text("Access Address : ").Hex(access ? m_state->faultAddress : 0, 8).Text("\r\n");
}

void CXExceptionHandler::FormatRegisters(SafeWriter& out) const {
    out.Text("Registers      : ");
    const int count = m_state ? m_state->registerCount : 0;
    for (int i = 0; i < count; ++i) {
        // Four registers per line. Continuation lines start with 17 spaces, the width of
        // "Registers      : ", so the columns line up.
        if (i > 0 && i % 4 == 0) out.Text("\r\n").Repeat(' ', 17);
        const platform::crash::Register& r = m_state->registers[i];
        // Names shorter than six characters are padded to six, so "rip" gets three spaces; longer
        // names get none.
        const int pad = 6 - static_cast<int>(std::strlen(r.name));
        out.Text(r.name).Repeat(' ', pad > 0 ? pad : 0).Text("= 0x").Hex(r.value, 16).Text("  ");
    }
    out.Text("\r\n");
}

void CXExceptionHandler::FormatStackTrace(SafeWriter& out) const {
    out.Text("Stack Trace    : ");
    for (int i = 0; i < platform::crash::kReturnAddresses; ++i) {
        if (i > 0 && i % 4 == 0) out.Text("\r\n").Repeat(' ', 17);
        out.Text("0x").Hex(m_ReturnAddresses[i], 8).Char(' ');
    }
    out.Text("\r\n");
}

void CXExceptionHandler::FormatStackDump(SafeWriter& out) const {
    out.Text("\r\n\r\nStack:\r\n");
    if (!m_state || m_state->stackPointer == 0) return;
    // The dump starts from the stack pointer rounded down to a multiple of 4 and covers at most 12
    // KiB, which is 768 lines of 16 bytes.
    const std::uintptr_t start = m_state->stackPointer & ~static_cast<std::uintptr_t>(3);
    for (std::uintptr_t line = start; line < start + 12 * 1024; line += 16) {
        int words = 0;
        // A line holds as many 4-byte words as are readable from its start. The dump ends at the
        // first line with none, and after the first short line.
        while (words < 4 && platform::crash::IsReadable(reinterpret_cast<const void*>(line + 4 * words), 4))
            ++words;
        if (words == 0) break;
        out.Text("0x").Hex(line, 8).Text(": ");
        for (int w = 0; w < words; ++w) {
            std::uint32_t value = 0;
            // Bytes are assembled from the highest address down, so each word is shown
            // little-endian: bytes 01 02 03 04 print as 04030201.
            for (int b = 3; b >= 0; --b)
                value = (value << 8) | LoadByte(line + 4 * w + b);
            out.Hex(value, 8).Text(w == 3 ? ": " : " ");
        }
        // Nine spaces stand in for each missing word's eight digits and separator. Only bytes of
        // readable words are shown, with non-printing bytes as '.'.
        out.Repeat(' ', 9 * (4 - words));
        for (int b = 0; b < 4 * words; ++b) {
            const unsigned char c = LoadByte(line + b);
            out.Char(c < 32 || c >= 127 ? '.' : static_cast<char>(c));
        }
        out.Text("\r\n");
        if (words < 4) break;
    }
}

// When the file cannot be opened, nothing is written, not even the note on standard error. The
// writer's block ends with Flush before CopyFileTo, so the header and dumps land ahead of the
// copied memory map, and the descriptor is closed last.
void CXExceptionHandler::WriteMiniDump(const char* path) const {
    const int fd = platform::crash::OpenForWrite(path);
    if (fd < 0) return;
    {
        SafeWriter err(2);
        err.Text("writing minidump\r\n");
    }
    {
        SafeWriter out(fd);
        out.Text("Signal         : ");
        out.Dec(m_state ? m_state->signal : 0)
            .Text(" (")
            .Text(platform::crash::SignalName(m_state ? m_state->signal : 0));
        out.Text("), code ").Dec(m_state ? m_state->code : 0);
        if (m_state && m_state->sent) out.Text(", sent by process ").Dec(m_state->senderPid);
        out.Text("\r\n");
        FormatExceptionRecord(out);
        FormatRegisters(out);
        FormatStackTrace(out);
        FormatStackDump(out);
        out.Text("\r\nMemory map:\r\n");
        out.Flush();
    }
    platform::crash::CopyFileTo("/proc/self/maps", fd);
    platform::crash::CloseFile(fd);
}

// Local time is the clock's UTC seconds plus facts.utcOffsetSeconds, converted by ToCivil. After
// it come the program and user, the system name, the processor count and the memory figures.
void DumpSystemInfo(SafeWriter& out, const tagCRASH_SYSTEM_FACTS& facts) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime t = ToCivil(static_cast<long long>(now.tv_sec) + facts.utcOffsetSeconds);
    out.Text("Error occurred at ").Text(kWeekdays[t.weekday]).Text(", ").Text(kMonths[t.month - 1]).Char(' ');
    out.Dec(t.day).Text(", ").Dec(t.year, 4).Text(" [").Dec(t.hour, 2).Char(':').Dec(t.minute, 2).Char(':');
    out.Dec(t.second, 2).Text("]\r\n");
    out.Text(facts.programFile.c_str()).Text(", run by ").Text(facts.userName.c_str()).Text(".\r\n");

    struct utsname names {};
    if (uname(&names) == 0)
        out.Text("Operating system:  ").Text(names.sysname).Text(" (").Text(names.release).Text(").\r\n");
    else
        out.Text("Operating system:  unknown version ().\r\n");
#if defined(__x86_64__)
    const int processorType = 8664;
#elif defined(__aarch64__)
    const int processorType = 0xAA64;
#else
    const int processorType = 0;
#endif
    out.Dec(facts.processors).Text(" processor(s), type ").Dec(processorType).Text(".\r\n");

    struct sysinfo info {};
    sysinfo(&info);
    const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    const unsigned long long total = info.totalram * unit;
    const unsigned long long freeBytes = info.freeram * unit;
    // The share of RAM that is not free: with 8192 MB total and 2048 MB free it prints 75. A total
    // of zero prints 0, and a mem_unit of 0 counts as 1 byte.
    const long long load = total ? static_cast<long long>((total - freeBytes) * 100 / total) : 0;
    out.Dec(load).Text("% memory in use.\r\n");
    out.Dec(MegaBytes(total)).Text(" MBytes physical memory.\r\n");
    out.Dec(MegaBytes(freeBytes)).Text(" MBytes physical memory free.\r\n");
    out.Dec(MegaBytes(info.totalswap * unit)).Text(" MBytes paging file.\r\n");
    out.Dec(MegaBytes(info.freeswap * unit)).Text(" MBytes paging file free.\r\n");
    // The user address space of a 64-bit process, and what this one has not mapped.
    const unsigned long long space = 1ull << 47;
    char statm[128];
    unsigned long long used = 0;
    // Only the first number in statm, the process size in pages, is parsed, and parsing stops at
    // the first non-digit. A failed read leaves 0, so the whole space is reported free.
    if (platform::crash::ReadFileInto("/proc/self/statm", statm, sizeof(statm)) > 0)
        for (const char* p = statm; *p >= '0' && *p <= '9'; ++p)
            used = used * 10 + static_cast<unsigned>(*p - '0');
    used *= static_cast<unsigned long long>(facts.pageSize);
    // 2^47 bytes prints as 134217728 MBytes. The free part is that space minus the size counted
    // above, and 0 when the size would exceed it.
    out.Dec(MegaBytes(space)).Text(" MBytes user address space.\r\n");
    out.Dec(MegaBytes(used < space ? space - used : 0)).Text(" MBytes user address space free.\r\n");
}

namespace {

// Reads hex digits of either case and leaves p on the first other character. With no digits it
// returns 0 and p stays where it was.
unsigned long long ParseHex(const char*& p, const char* end) {
    unsigned long long v = 0;
    for (; p < end; ++p) {
        const char c = *p;
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0) break;
        v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
}

// Moves from inside a field past it and the spaces after it, to the start of the next field; at
// the end of the line it stays there.
void SkipField(const char*& p, const char* end) {
    while (p < end && *p != ' ')
        ++p;
    while (p < end && *p == ' ')
        ++p;
}

void WriteModule(SafeWriter& out, int number, const char* path, std::size_t pathLength, std::uintptr_t base,
                 std::uintptr_t end, const tagCRASH_SYSTEM_FACTS& facts) {
    char file[1024];
    std::size_t n = pathLength < sizeof(file) - 1 ? pathLength : sizeof(file) - 1;
    std::memcpy(file, path, n);
    file[n] = '\0';
    out.Text("Module ").Dec(number).Text("\r\n").Text(file).Text("\r\n");
    out.Text("Image Base: 0x").Hex(base, 8).Text("  Image Size: 0x").Hex(end - base, 8).Text("\r\n");
    // Program files carry no checksum or link time stamp of their own.
    out.Text("Checksum:   0x").Hex(0, 8).Text("  Time Stamp: 0x").Hex(0, 8).Text("\r\n");
    struct stat st {};
    if (stat(file, &st) == 0) {
        const CivilTime t = ToCivil(static_cast<long long>(st.st_mtime) + facts.utcOffsetSeconds);
        out.Text("File Size:  ").Dec(static_cast<long long>(st.st_size), 1, 10).Text("  File Time:  ");
        out.Dec(t.month).Char('/').Dec(t.day).Char('/').Dec(t.year).Char(' ').Dec(t.hour, 2).Char(':');
        // Seconds are rounded down to an even number, so 37 prints as 36; the date reads
        // month/day/year.
        out.Dec(t.minute, 2).Char(':').Dec(t.second & ~1, 2).Text("\r\n");
    } else {
        out.Text("File Size:  ").Dec(0, 1, 10).Text("  File Time:  \r\n");
    }
    out.Text("Version Information:\r\n");
    out.Text("   Company:    \r\n   Product:    \r\n   FileDesc:   \r\n");
    out.Text("   FileVer:    0.0.0.0\r\n   ProdVer:    0.0.0.0\r\n\r\n");
}

} // namespace

void DumpModuleList(SafeWriter& out, const tagCRASH_SYSTEM_FACTS& facts) {
    // At most the 512 KiB of g_maps is examined. Nothing is written when the read gives no text.
    const long length = platform::crash::ReadFileInto("/proc/self/maps", g_maps, sizeof(g_maps));
    if (length <= 0) return;
    const char* const textEnd = g_maps + length;
    int number = 0;
    const char* modulePath = nullptr;
    std::size_t modulePathLength = 0;
    std::uintptr_t moduleBase = 0, moduleEnd = 0, lastBase = 0;
    for (const char* line = g_maps; line < textEnd;) {
        const char* lineEnd = line;
        while (lineEnd < textEnd && *lineEnd != '\n')
            ++lineEnd;
        const char* p = line;
        const std::uintptr_t start = ParseHex(p, lineEnd);
        if (p < lineEnd && *p == '-') ++p;
        const std::uintptr_t end = ParseHex(p, lineEnd);
        SkipField(p, lineEnd); // to the permissions
        SkipField(p, lineEnd); // to the offset
        // The offset is read through a copy of p, so SkipField still starts from the beginning of
        // the offset.
        const char* offsetAt = p;
        const unsigned long long offset = ParseHex(offsetAt, lineEnd);
        SkipField(p, lineEnd); // to the device
        SkipField(p, lineEnd); // to the inode
        SkipField(p, lineEnd); // to the path
        const char* path = p;
        const std::size_t pathLength = static_cast<std::size_t>(lineEnd - path);
        // Only lines naming an absolute path count as files, so anonymous maps and bracketed names
        // such as [heap] never start or extend a module.
        const bool file = pathLength > 0 && *path == '/';
        // Consecutive lines of the same path extend the current module to the largest end; any
        // other line closes the module and is then tested as a new start. Example: /lib/a.so at
        // 1000-2000 with offset 0, followed by 2000-5000, gives one module at 0x1000 of size
        // 0x4000.
        if (modulePath && file && pathLength == modulePathLength &&
            std::memcmp(path, modulePath, pathLength) == 0) {
            if (end > moduleEnd) moduleEnd = end;
        } else {
            if (modulePath)
                WriteModule(out, ++number, modulePath, modulePathLength, moduleBase, moduleEnd, facts);
            // Besides the mark, the line must map offset 0 of its file and lie above the last
            // module's base, and its first four bytes must be readable before LoadByte touches
            // them.
            modulePath = nullptr;
            // A program file starts where its first part is mapped with the ELF mark.
            if (file && offset == 0 && start > lastBase &&
                platform::crash::IsReadable(reinterpret_cast<const void*>(start), 4) &&
                LoadByte(start) == 0x7F && LoadByte(start + 1) == 'E' && LoadByte(start + 2) == 'L' &&
                LoadByte(start + 3) == 'F') {
                modulePath = path;
                modulePathLength = pathLength;
                moduleBase = lastBase = start;
                moduleEnd = end;
            }
        }
        line = lineEnd < textEnd ? lineEnd + 1 : lineEnd;
    }
    // The module still open when the text ends is written here, numbered after the others.
    if (modulePath) WriteModule(out, ++number, modulePath, modulePathLength, moduleBase, moduleEnd, facts);
}

} // namespace trelvo
