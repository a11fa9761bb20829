#pragma once
// A processor fault of the analysis program as its crash report describes it:
// the fault's code (in the numbering the report has always used: 0xC0000005
// an access violation, 0xC0000094 an integer division by zero, ...), the
// state the kernel gave (signal, fault address, registers), the return
// addresses of the faulting thread, and the report's text blocks.
//
// Everything that writes runs inside the fatal-signal handler: it writes
// through platform::crash::SafeWriter and allocates nothing.
#include <cstdint>
#include <string>

#include "platform/CrashHandler.h"
#include "platform/WinTypes.h"

namespace trelvo {

// What the system block tells that cannot be asked safely inside the handler:
// gathered when the crash report is installed.
struct tagCRASH_SYSTEM_FACTS {
    std::string programFile = "Unknown";
    std::string userName = "Unknown";
    long processors = 1;
    long pageSize = 4096;
    long utcOffsetSeconds = 0; // local time = UTC + offset
};

class CXExceptionHandler {
public:
    static constexpr DWORD kExceptionNoncontinuable = 1;
    static constexpr DWORD kAccessViolation = 0xC0000005;
    static constexpr DWORD kStackOverflow = 0xC00000FD;
    static constexpr DWORD kIntDivideByZero = 0xC0000094;
    static constexpr DWORD kAbort = 0x40000015; // a program that ended itself: no description

    // state may be null (no processor context).
    CXExceptionHandler(DWORD code, const platform::crash::FaultState* state);
    CXExceptionHandler(const CXExceptionHandler&) = default;
    virtual ~CXExceptionHandler() = default;

    // The code of a fatal signal.
    static DWORD CodeForSignal(const platform::crash::FaultState& state);
    // The code's text, or null for a code the report does not know.
    static const char* CodeText(DWORD code);

    DWORD GetExceptionCode() const { return m_code; }
    const platform::crash::FaultState* GetExceptionPointers() const { return m_state; }
    // A fatal signal is never resumed: the record is always non-continuable.
    BOOL IsContinuable() const { return m_flags != kExceptionNoncontinuable; }

    // The one-line description; 1 for a known code, 0 ("Unknown exception.").
    // A signal another process sent names it ("sent by process <pid>") where
    // a fault names the address it tried to reach.
    BOOL GetDescription(platform::crash::SafeWriter& out, UINT* helpContext = nullptr) const;
    std::string GetDescription() const; // the same as a text (not inside the handler)
    // Copies the description when it is shorter than the buffer: TRUE; else
    // the buffer is emptied and the result is FALSE.
    BOOL GetErrorMessage(char* buffer, UINT size, UINT* helpContext = nullptr) const;

    // The four blocks the dump carries.
    void FormatExceptionRecord(platform::crash::SafeWriter& out) const;
    void FormatRegisters(platform::crash::SafeWriter& out) const;
    void FormatStackTrace(platform::crash::SafeWriter& out) const;
    void FormatStackDump(platform::crash::SafeWriter& out) const;

    // Writes the dump file (signal, fault record, registers, return
    // addresses, the raw stack and the memory map); nothing when it cannot
    // be created.
    void WriteMiniDump(const char* path) const;

    std::uintptr_t m_ReturnAddresses[platform::crash::kReturnAddresses] = {};

private:
    DWORD m_code;
    DWORD m_flags = kExceptionNoncontinuable;
    const platform::crash::FaultState* m_state;
};

// The system block: time of the fault, program and user, operating system,
// processors and memory. Written through out.
void DumpSystemInfo(platform::crash::SafeWriter& out, const tagCRASH_SYSTEM_FACTS& facts);
// One block per program file mapped into the process (the program and its
// shared libraries), numbered from 1.
void DumpModuleList(platform::crash::SafeWriter& out, const tagCRASH_SYSTEM_FACTS& facts);

} // namespace trelvo
