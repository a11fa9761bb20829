#include "platform/CrashHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/FileSteps.h"

namespace platform::crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
// Large enough for the sanitizers' own frames as well.
constexpr std::size_t kAltStackSize = 256 * 1024;
alignas(16) char g_altStack[kAltStackSize];

std::atomic<ICrashReporter*> g_reporter{nullptr};

// The notice command: its words one after the other in one buffer, and the
// argument list pointing into it. Ready only while complete.
constexpr int kNoticeWords = 15;
constexpr std::size_t kNoticeBytes = 16 * 1024;
constexpr std::size_t kSentNoteBytes = 1024;
struct NoticeCommand {
    char text[kNoticeBytes];
    char* argv[kNoticeWords + 1];
    int words = 0;
    // The line added to the last word for a signal a process sent ("%d" its id); empty: none.
    char sentNote[kSentNoteBytes];
    std::atomic<bool> ready{false};
};
NoticeCommand g_notice;
// The command as started for a sent signal: its last word with the note.
char g_sentText[kNoticeBytes + kSentNoteBytes + 32];
char* g_sentArgv[kNoticeWords + 1];
std::atomic<int> g_inHandler{0};
// A pipe the readability probe writes into: the kernel answers EFAULT for
// memory that cannot be read, where a plain read would fault.
int g_probe[2] = {-1, -1};

long RawWrite(int fd, const void* data, std::size_t n) {
    return ::syscall(SYS_write, fd, data, n);
}
long RawRead(int fd, void* data, std::size_t n) {
    return ::syscall(SYS_read, fd, data, n);
}

// Loads from memory that was checked readable; the sanitizers' shadow must
// not judge them (a stack's red zones are part of what a dump shows).
__attribute__((no_sanitize("address", "undefined"))) std::uintptr_t LoadWord(std::uintptr_t address) {
    return *reinterpret_cast<const volatile std::uintptr_t*>(address);
}

[[noreturn]] void EndBySignal(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // A fault would come back on return; send it again for every other cause.
    ::raise(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::_exit(3);
}

void FillState(int sig, const siginfo_t* info, const void* context, FaultState& state) {
    state.signal = sig;
    state.code = info ? info->si_code : 0;
    // A sent signal carries the sender's id where a fault has its address.
    state.sent = info && (info->si_code == SI_USER || info->si_code == SI_QUEUE || info->si_code == SI_TKILL);
    state.senderPid = state.sent ? static_cast<long>(info->si_pid) : 0;
    state.faultAddress = info && !state.sent ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc) return;
    const greg_t* g = uc->uc_mcontext.gregs;
    static constexpr struct {
        const char* name;
        int index;
    } kRegs[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX},
                 {"RSI", REG_RSI}, {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP},
                 {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
                 {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
                 {"RIP", REG_RIP}, {"EFL", REG_EFL}, {"ERR", REG_ERR}, {"TRAPNO", REG_TRAPNO}};
    for (const auto& r : kRegs) {
        if (state.registerCount >= kMaxRegisters) break;
        state.registers[state.registerCount++] = {r.name, static_cast<std::uint64_t>(g[r.index])};
    }
    state.instructionPointer = static_cast<std::uintptr_t>(g[REG_RIP]);
    state.stackPointer = static_cast<std::uintptr_t>(g[REG_RSP]);
    state.framePointer = static_cast<std::uintptr_t>(g[REG_RBP]);
    if (sig == SIGSEGV && g[REG_TRAPNO] == 14) { // page fault: bit 1 of the error code is a write
        state.accessKnown = true;
        state.writeAccess = (g[REG_ERR] & 2) != 0;
    }
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc) return;
    static const char* const kNames[] = {"X0",  "X1",  "X2",  "X3",  "X4",  "X5",  "X6",  "X7",
                                         "X8",  "X9",  "X10", "X11", "X12", "X13", "X14", "X15",
                                         "X16", "X17", "X18", "X19", "X20", "X29", "X30"};
    static const int kIndex[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                 12, 13, 14, 15, 16, 17, 18, 19, 20, 29, 30};
    for (int i = 0; i < 23 && state.registerCount < kMaxRegisters; ++i)
        state.registers[state.registerCount++] = {kNames[i], uc->uc_mcontext.regs[kIndex[i]]};
    state.instructionPointer = uc->uc_mcontext.pc;
    state.stackPointer = uc->uc_mcontext.sp;
    state.framePointer = uc->uc_mcontext.regs[29];
#else
    (void)context;
#endif
    WalkFrameChain(state.framePointer, state.returnAddresses, kReturnAddresses);
}

void Handler(int sig, siginfo_t* info, void* context) {
    if (g_inHandler.exchange(1) != 0) EndBySignal(sig); // a fault while reporting, or a second thread
    FaultState state;
    FillState(sig, info, context, state);
    if (ICrashReporter* reporter = g_reporter.load()) reporter->OnFatalSignal(state);
    StartCrashNotice(&state);
    EndBySignal(sig);
}

} // namespace

bool InstallCrashHandler(ICrashReporter* reporter) {
    g_reporter.store(reporter);
    if (g_probe[0] < 0 && ::pipe2(g_probe, O_CLOEXEC | O_NONBLOCK) != 0) g_probe[0] = g_probe[1] = -1;
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) return false;
    struct sigaction action {};
    action.sa_sigaction = Handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : kSignals)
        if (sigaction(sig, &action, nullptr) != 0) return false;
    return true;
}

void UninstallCrashHandler() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &dfl, nullptr);
    g_reporter.store(nullptr);
}

bool SetCrashNotice(const std::vector<std::string>& command, const std::string& sentNote) {
    g_notice.ready.store(false);
    if (command.empty() || command.size() > static_cast<std::size_t>(kNoticeWords) || command[0].empty() ||
        command[0][0] != '/' || sentNote.size() >= kSentNoteBytes)
        return false;
    std::memcpy(g_notice.sentNote, sentNote.c_str(), sentNote.size() + 1);
    g_notice.words = static_cast<int>(command.size());
    std::size_t used = 0;
    for (const std::string& word : command)
        used += word.size() + 1;
    if (used > kNoticeBytes) return false;
    used = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        // A word with a NUL inside ends there, as the program would read it.
        std::memcpy(g_notice.text + used, command[i].c_str(), command[i].size() + 1);
        g_notice.argv[i] = g_notice.text + used;
        used += command[i].size() + 1;
    }
    g_notice.argv[command.size()] = nullptr;
    g_notice.ready.store(true);
    return true;
}

void ClearCrashNotice() {
    g_notice.ready.store(false);
}

std::vector<std::string> CrashNoticeCommand() {
    std::vector<std::string> command;
    if (!g_notice.ready.load()) return command;
    for (char* const* word = g_notice.argv; *word; ++word)
        command.emplace_back(*word);
    return command;
}

void WriteNote(SafeWriter& out, const char* note, long number) {
    const char* at = std::strstr(note, "%d");
    if (!at) {
        out.Text(note);
        return;
    }
    out.Text(note, static_cast<std::size_t>(at - note)).Dec(number).Text(at + 2);
}

long StartCrashNotice(const FaultState* state) noexcept {
    if (!g_notice.ready.load()) return -1;
    char* const* argv = g_notice.argv;
    // A signal another process sent: its sender's id is told on a line of
    // its own at the text's end (the plain text when that does not fit).
    if (state && state->sent && g_notice.sentNote[0] != '\0') {
        SafeWriter text(g_sentText, sizeof g_sentText);
        text.Text(g_notice.argv[g_notice.words - 1]).Char('\n');
        WriteNote(text, g_notice.sentNote, state->senderPid);
        if (!text.Failed()) {
            for (int i = 0; i <= g_notice.words; ++i)
                g_sentArgv[i] = g_notice.argv[i];
            g_sentArgv[g_notice.words - 1] = g_sentText;
            argv = g_sentArgv;
        }
    }
    // fork() would run the fork handlers and take the allocator's locks.
    const long child = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (child != 0) return child; // the faulting process, or -1
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
        for (int fd = 3; fd < 4096; ++fd)
            ::syscall(SYS_close, fd);
    ::syscall(SYS_execve, argv[0], argv, environ);
    ::_exit(127);
}

std::vector<std::string> CrashNoticeCommandFor(const std::string& programPath, const std::string& caption,
                                               const std::string& text) {
    return {programPath, kCrashNoticeArgument, caption, text};
}

bool IsCrashNoticeCall(int argc, const char* const* argv, std::string& caption, std::string& text) {
    if (argc != 4 || !argv || !argv[1] || std::strcmp(argv[1], kCrashNoticeArgument) != 0) return false;
    caption = argv[2] ? argv[2] : "";
    text = argv[3] ? argv[3] : "";
    return true;
}

bool IsReadable(const void* address, std::size_t n) {
    if (g_probe[1] < 0 && ::pipe2(g_probe, O_CLOEXEC | O_NONBLOCK) != 0) g_probe[0] = g_probe[1] = -1;
    if (!address || n == 0 || n > 4096 || g_probe[1] < 0) return false;
    const long written = RawWrite(g_probe[1], address, n);
    // Drain what went in, so the pipe never fills.
    char sink[4096];
    if (written > 0) RawRead(g_probe[0], sink, static_cast<std::size_t>(written));
    return written == static_cast<long>(n);
}

void WalkFrameChain(std::uintptr_t framePointer, std::uintptr_t* out, int count) {
    std::uintptr_t fp = framePointer;
    bool ended = false;
    for (int i = 0; i < count; ++i) {
        out[i] = 0;
        if (ended || fp == 0 || fp % sizeof(std::uintptr_t) != 0 ||
            !IsReadable(reinterpret_cast<const void*>(fp), 2 * sizeof(std::uintptr_t))) {
            ended = true;
            continue;
        }
        const std::uintptr_t saved = LoadWord(fp);
        if (saved == 0) {
            ended = true;
            continue;
        }
        out[i] = LoadWord(fp + sizeof(std::uintptr_t));
        // Callers' frames lie above; anything else is not a chain.
        if (saved <= fp) ended = true;
        fp = saved;
    }
}

// ---------------------------------------------------------------------------

SafeWriter& SafeWriter::Text(const char* text) {
    return text ? Text(text, std::strlen(text)) : *this;
}

SafeWriter& SafeWriter::Text(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        Char(text[i]);
    return *this;
}

SafeWriter& SafeWriter::Char(char c) {
    if (m_memory) {
        if (m_memoryUsed + 1 < m_capacity) {
            m_memory[m_memoryUsed++] = c;
            m_memory[m_memoryUsed] = '\0';
        } else {
            m_failed = true;
        }
        return *this;
    }
    if (m_used == sizeof(m_buffer)) Flush();
    m_buffer[m_used++] = c;
    return *this;
}

SafeWriter& SafeWriter::Hex(std::uint64_t value, int minDigits) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0 && n < 16);
    for (int i = n; i < minDigits; ++i)
        Char('0');
    while (n > 0)
        Char(digits[--n]);
    return *this;
}

SafeWriter& SafeWriter::Dec(std::int64_t value, int minDigits, int width) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    int written = 0;
    if (negative) {
        Char('-');
        ++written;
    }
    for (int i = n; i < minDigits; ++i, ++written)
        Char('0');
    written += n;
    while (n > 0)
        Char(digits[--n]);
    for (; written < width; ++written)
        Char(' ');
    return *this;
}

SafeWriter& SafeWriter::Repeat(char c, int n) {
    for (int i = 0; i < n; ++i)
        Char(c);
    return *this;
}

void SafeWriter::Flush() {
    std::size_t done = 0;
    while (m_fd >= 0 && done < m_used) {
        const long n = RawWrite(m_fd, m_buffer + done, m_used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    m_used = 0;
}

int OpenForWrite(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void CloseFile(int fd) {
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool CopyFileTo(const char* path, int fd) {
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const long n = RawRead(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (RawWrite(fd, buffer, static_cast<std::size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

long ReadFileInto(const char* path, char* buffer, std::size_t size) {
    if (size == 0) return -1;
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    std::size_t used = 0;
    while (used + 1 < size) {
        const long n = RawRead(in, buffer + used, size - 1 - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(in);
    buffer[used] = '\0';
    return static_cast<long>(used);
}

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(const char* a, std::size_t n, const char* b) {
    std::size_t i = 0;
    for (; i < n && b[i]; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return i == n && b[i] == '\0';
}

// Blanks are spaces and tabs, as the profile functions read them.
void Trim(const char*& begin, const char*& end) {
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
}

// The profile file being changed; static so that the handler needs no stack for it.
char g_profile[256 * 1024];

} // namespace

namespace {

// The change lock of a profile file, taken as its other writers take it (the
// lock file opened as every lock file is: OpenLockFile; locked exclusively),
// without blocking: tries over about half a second, as a fault's handler
// cannot wait for long. The descriptor, or -1.
int TakeChangeLock(const char* lockPath) {
    file_internal::LockFileRefusal refusal = file_internal::LockFileRefusal::None;
    const int fd = file_internal::OpenLockFile(lockPath, true, refusal);
    if (fd < 0) return -1;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        const struct timespec pause = {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::close(fd);
    return -1;
}

bool StoreProfileNumberLocked(const char* path, const char* tempPath, const char* section, const char* key,
                              long value);

} // namespace

bool StoreProfileNumber(const char* path, const char* tempPath, const char* lockPath, const char* section,
                        const char* key, long value) {
    const int lock = TakeChangeLock(lockPath);
    if (lock < 0) return false;
    const bool stored = StoreProfileNumberLocked(path, tempPath, section, key, value);
    ::close(lock);
    return stored;
}

namespace {

bool StoreProfileNumberLocked(const char* path, const char* tempPath, const char* section, const char* key,
                              long value) {
    long length = ReadFileInto(path, g_profile, sizeof(g_profile));
    if (length < 0)
        length = 0; // a missing file is made
    else if (static_cast<std::size_t>(length) + 1 >= sizeof(g_profile))
        return false; // too long to be changed whole
    const char* text = g_profile;
    const char* const textEnd = g_profile + length;
    const char* eol = "\r\n";
    for (const char* p = text; p < textEnd; ++p)
        if (*p == '\n') {
            eol = (p > text && p[-1] == '\r') ? "\r\n" : "\n";
            break;
        }

    // Find the key's line, or the end of the section's last non-blank line.
    const char* replaceBegin = nullptr; // the value to replace
    const char* replaceEnd = nullptr;
    const char* insertAt = nullptr; // where a new key line goes
    bool needsEquals = false;
    bool inSection = false;
    for (const char* line = text; line < textEnd;) {
        // CR, LF and CR LF end a line, as the profile functions read it.
        const char* lineEnd = line;
        while (lineEnd < textEnd && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        const char* next = lineEnd;
        if (next < textEnd) next += (*next == '\r' && next + 1 < textEnd && next[1] == '\n') ? 2 : 1;
        const char* contentEnd = lineEnd;
        const char* b = line;
        const char* e = contentEnd;
        Trim(b, e);
        if (b < e && *b == '[') {
            const char* close = b;
            while (close < e && *close != ']')
                ++close;
            const char* nb = b + 1;
            const char* ne = close;
            Trim(nb, ne);
            inSection = SameNoCase(nb, static_cast<std::size_t>(ne - nb), section);
            if (inSection) insertAt = next;
        } else if (inSection && b < e) {
            const char* eq = b;
            while (eq < e && *eq != '=')
                ++eq;
            const char* kb = b;
            const char* ke = eq;
            Trim(kb, ke);
            if (*b != ';' && SameNoCase(kb, static_cast<std::size_t>(ke - kb), key)) {
                // A key line without "=" holds an empty value, as the profile functions read it.
                needsEquals = eq == e;
                replaceBegin = needsEquals ? e : eq + 1;
                replaceEnd = contentEnd;
                break;
            }
            insertAt = next;
        }
        line = next;
    }

    const int fd = OpenForWrite(tempPath);
    if (fd < 0) return false;
    {
        SafeWriter out(fd);
        if (replaceBegin) {
            out.Text(text, static_cast<std::size_t>(replaceBegin - text));
            if (needsEquals) out.Char('=');
            out.Dec(value);
            out.Text(replaceEnd, static_cast<std::size_t>(textEnd - replaceEnd));
        } else if (insertAt) {
            out.Text(text, static_cast<std::size_t>(insertAt - text));
            if (insertAt > text && insertAt[-1] != '\n' && insertAt[-1] != '\r') out.Text(eol);
            out.Text(key).Char('=').Dec(value).Text(eol);
            out.Text(insertAt, static_cast<std::size_t>(textEnd - insertAt));
        } else {
            out.Text(text, static_cast<std::size_t>(length));
            if (length > 0 && textEnd[-1] != '\n' && textEnd[-1] != '\r') out.Text(eol);
            out.Char('[').Text(section).Char(']').Text(eol).Text(key).Char('=').Dec(value).Text(eol);
        }
        out.Flush();
        if (out.Failed()) {
            ::close(fd);
            ::unlink(tempPath);
            return false;
        }
    }
    CloseFile(fd);
    return ::rename(tempPath, path) == 0;
}

} // namespace

const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

} // namespace platform::crash
