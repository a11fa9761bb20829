#pragma once
// Fatal signals (a bad memory access, an arithmetic or illegal-instruction
// fault, a bus error, a trap or an abort) caught on an alternate stack and
// handed to the program's crash reporter, which writes its report; then the
// program always ends, by the same signal.
//
// Everything here that runs inside the handler is async-signal-safe: plain
// system calls on fixed buffers, no allocation, no locks, no stdio. The
// reporter must keep to the same rule: whatever it needs (paths, texts) is
// prepared when it is installed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::crash {

inline constexpr int kReturnAddresses = 32;
inline constexpr int kMaxRegisters = 24;

struct Register {
    const char* name = "";
    std::uint64_t value = 0;
};

// What the kernel tells about a fault, taken from the signal's context.
struct FaultState {
    int signal = 0;
    int code = 0; // si_code
    // A signal another process (or this one) sent (kill, sigqueue, tgkill):
    // no fault, and no fault address; the sender's process id.
    bool sent = false;
    long senderPid = 0;
    std::uintptr_t faultAddress = 0;
    std::uintptr_t instructionPointer = 0;
    std::uintptr_t stackPointer = 0;
    std::uintptr_t framePointer = 0;
    // The access that faulted, where the processor reports it (x86-64 page faults).
    bool accessKnown = false;
    bool writeAccess = false;
    Register registers[kMaxRegisters];
    int registerCount = 0;
    // Return addresses of the faulting thread's frame-pointer chain; 0 where it ended.
    std::uintptr_t returnAddresses[kReturnAddresses] = {};
};

class ICrashReporter {
public:
    virtual ~ICrashReporter() = default;
    // Runs inside the signal handler: async-signal-safe code only.
    virtual void OnFatalSignal(const FaultState& state) noexcept = 0;
};

// Installs the handler for the calling thread's alternate stack and the
// process's fatal signals, with reporter (not owned; null only ends the
// program). False when the handler could not be installed.
bool InstallCrashHandler(ICrashReporter* reporter);
// Restores the default actions (tests).
void UninstallCrashHandler();

// The notice that tells the user about the fault. A message box cannot be
// shown from inside the handler (the faulting process may be anywhere, its
// window support included), so the handler starts a fresh process that shows
// it, after the reporter has run, and then ends as always without waiting.
// The command is copied here into fixed storage; the handler forks by a plain
// system call (no fork handlers, no locks), and the new process keeps the
// standard descriptors, closes every other one, unblocks the signals and
// executes the command with the process's environment. False (and no notice)
// when the command is empty, its program is not an absolute path, or it does
// not fit (at most 15 words, 16 KiB in all). For a signal another process
// sent, sentNote (when given: at most 1023 bytes) is added to the command's
// last word (the notice's text) on a line of its own, its first "%d" replaced
// by the sender's process id.
bool SetCrashNotice(const std::vector<std::string>& command, const std::string& sentNote = {});
void ClearCrashNotice();
// The command stored (empty when none).
std::vector<std::string> CrashNoticeCommand();
// Starts the stored command as the handler does for state (async-signal-safe):
// the new process's id, or -1 when there is no command or the fork failed.
long StartCrashNotice(const FaultState* state = nullptr) noexcept;

// A program's own executable shows the notice when started with this word
// first: <program> --crash-notice <caption> <text>.
inline constexpr const char* kCrashNoticeArgument = "--crash-notice";
// That command for the executable at programPath.
std::vector<std::string> CrashNoticeCommandFor(const std::string& programPath, const std::string& caption,
                                               const std::string& text);
// True when the command line asks for a notice; gives its caption and text.
bool IsCrashNoticeCall(int argc, const char* const* argv, std::string& caption, std::string& text);

// Follows the frame-pointer chain from framePointer: each slot takes the
// return address of the frame record at the current frame pointer and the
// walk moves to the saved frame pointer; a record that cannot be read, a
// null or non-ascending saved frame pointer ends the walk (later slots 0).
void WalkFrameChain(std::uintptr_t framePointer, std::uintptr_t* out, int count);

// True when n bytes (at most 4096) at address can be read without faulting.
bool IsReadable(const void* address, std::size_t n);

// A text written to a file descriptor through a fixed buffer, or into a
// caller's memory (always NUL-terminated; what does not fit sets Failed).
class SafeWriter {
public:
    explicit SafeWriter(int fd) : m_fd(fd) {}
    SafeWriter(char* memory, std::size_t capacity) : m_memory(memory), m_capacity(capacity) {
        if (m_memory && m_capacity) m_memory[0] = '\0';
    }
    ~SafeWriter() { Flush(); }
    SafeWriter(const SafeWriter&) = delete;
    SafeWriter& operator=(const SafeWriter&) = delete;

    SafeWriter& Text(const char* text);
    SafeWriter& Text(const char* text, std::size_t n);
    SafeWriter& Char(char c);
    // Lower-case hexadecimal, at least minDigits digits ("%.8x" is 8).
    SafeWriter& Hex(std::uint64_t value, int minDigits);
    // Decimal, at least minDigits digits with leading zeros ("%06d" is 6);
    // width pads with blanks on the right when positive ("%-10d").
    SafeWriter& Dec(std::int64_t value, int minDigits = 1, int width = 0);
    SafeWriter& Repeat(char c, int n);
    void Flush();
    bool Failed() const { return m_failed; }

private:
    int m_fd = -1;
    char* m_memory = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_memoryUsed = 0;
    char m_buffer[4096];
    std::size_t m_used = 0;
    bool m_failed = false;
};

// Creates or truncates a file for writing; -1 on failure.
int OpenForWrite(const char* path);
void CloseFile(int fd);
// Copies a file (such as /proc/self/maps) to fd; false when it cannot be read.
bool CopyFileTo(const char* path, int fd);
// Reads a file into buffer (at most size - 1 bytes, NUL-terminated); the
// length read, or -1.
long ReadFileInto(const char* path, char* buffer, std::size_t size);

// Stores key=value (a decimal number) in section of a profile file, keeping
// every other line: the key's value is replaced, or the key is added to its
// section, or the section is appended. Written through tempPath and a rename,
// under the file's change lock (lockPath, as FileChangeLock::LockPathFor
// names it), so that no other process's change is undone; false, nothing
// stored, when the lock is not had within about half a second.
bool StoreProfileNumber(const char* path, const char* tempPath, const char* lockPath, const char* section,
                        const char* key, long value);

// Writes note with its first "%d" replaced by number (a note without one as
// it is); async-signal-safe.
void WriteNote(SafeWriter& out, const char* note, long number);

// The name of a signal ("SIGSEGV"), or "signal".
const char* SignalName(int signal);

} // namespace platform::crash
