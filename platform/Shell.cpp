/*
 * Carries Windows-style shell calls over to POSIX: Shell() hands out the installed IShell, or a
 * process-wide SystemShell when none is set, and ScopedShell swaps one in for a scope. SystemShell
 * first sorts a target with Classify into missing, address, program or other. Programs are spawned
 * directly; documents and addresses go to the desktop's xdg tools through RunDesktopHelper, and
 * FindExecutable queries xdg-mime through RunCapture. Every child gets /dev/null for its unused
 * standard streams and is waited for, in the background if need be, so none stays a zombie.
 * RecordingShell logs each call and answers from a queue, then from a default.
 */
#include "platform/Shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Folders.h"
#include "platform/Text.h"

extern char** environ;

namespace platform {

namespace {

// Null selects the process-wide SystemShell.
std::atomic<IShell*> g_shell{nullptr};

SystemShell& TheSystemShell() {
    static SystemShell shell;
    return shell;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Rooted paths are returned as they stand. Relative ones are joined to the directory, or to the
// current folder when the directory is empty: "setup/a.exe" with "" in /home/u gives
// JoinPath("/home/u", "setup/a.exe"). An empty result means the current folder could not be read,
// and callers treat that as missing.
std::string Absolute(const std::string& file, const std::string& directory) {
    std::string path = NormalizeSeparators(file);
    if (!path.empty() && path.front() == '/') return path;
    std::string base = NormalizeSeparators(directory);
    if (base.empty()) {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return {};
        base = cwd;
    }
    return JoinPath(base, path);
}

// A program is an executable regular file that starts like one (an ELF image or
// a script line): a document that merely carries the execute bit is opened, not run.
bool LooksLikeProgram(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return false;
    // Only the first four bytes are read. A file of two or three bytes can still pass as a script
    // when it starts with "#!".
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char head[4] = {};
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
    return n >= 2 && head[0] == '#' && head[1] == '!';
}

// Waits for a started program in the background so that it leaves no zombie.
void ReapLater(int pid) {
    // The detached thread retries waitpid when a signal interrupts it, so the child is collected
    // exactly once.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Starts a desktop helper that may keep running (an opener can stay with the
// program it opened). Its early exit status, within a short grace time, tells
// whether it failed; still running counts as success.
int RunDesktopHelper(const std::vector<std::string>& argv) {
    int pid = 0;
    int err = shell_detail::Spawn(argv, {}, -1, pid);
    // No desktop helper installed: nothing can open the file.
    if (err != 0) return err == ENOENT ? SE_ERR_NOASSOC : shell_detail::StartErrorToCode(err);
    // Polls every 20 ms for up to 1.5 s. Exit 0 is success, exit 2 is a missing file, and any
    // other exit or a death by signal counts as no association.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        int rc = ::waitpid(pid, &status, WNOHANG);
        if (rc == pid) {
            if (WIFEXITED(status)) {
                switch (WEXITSTATUS(status)) {
                case 0:
                    return kShellOk;
                case 2:
                    return SE_ERR_FNF; // the file does not exist
                default:
                    return SE_ERR_NOASSOC; // no tool or program for it, or it failed
                }
            }
            return SE_ERR_NOASSOC;
        }
        // A waitpid failure other than an interruption leaves no status to judge, so the start
        // counts as successful.
        if (rc < 0 && errno != EINTR) return kShellOk;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running after the grace time: a background waiter collects the helper later.
    ReapLater(pid);
    return kShellOk;
}

// True when the desktop names a program for mailto: addresses. Without one the
// mail helpers fail only after a while (or not at all, as far as their exit
// status tells in time), so the hand-over is refused up front.
bool HasMailProgram() {
    std::string handler;
    // A failed start, a non-zero exit or a run past 5 s all count as no mail program.
    if (shell_detail::RunCapture({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, 5000,
                                 handler) != 0)
        return false;
    // Any line that is not all spaces names a handler: the output "\n" gives false,
    // "mail.desktop\n" gives true.
    for (std::size_t start = 0; start < handler.size();) {
        std::size_t end = handler.find('\n', start);
        if (end == std::string::npos) end = handler.size();
        if (!TrimSpaces(handler.substr(start, end - start)).empty()) return true;
        start = end + 1;
    }
    return false;
}

bool IsMailAddress(const std::string& address) {
    // Compares the seven-character "mailto:" prefix without regard to case.
    return address.size() >= 7 && EqualsNoCase(address.substr(0, 7), "mailto:");
}

std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // Used only when PATH is unset.
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t pos = 0;
    // Running while pos <= size visits the empty entry after a trailing colon. Only absolute
    // entries are searched, so empty or relative ones are skipped, and the first executable that
    // is not a folder wins.
    while (pos <= dirs.size()) {
        std::size_t colon = dirs.find(':', pos);
        if (colon == std::string::npos) colon = dirs.size();
        std::string dir = dirs.substr(pos, colon - pos);
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0 && !IsFolder(candidate)) return candidate;
        }
        pos = colon + 1;
    }
    return {};
}

} // namespace

// ---- seam ----

IShell& Shell() {
    // Read on every call, so a shell installed later applies to later calls.
    IShell* s = g_shell.load();
    return s ? *s : TheSystemShell();
}

void SetShell(IShell* shell) {
    g_shell.store(shell);
}

// Restores the pointer it found, so nested scoped shells must end in reverse order of creation for
// each layer to come back.
ScopedShell::ScopedShell(IShell& shell) : m_previous(g_shell.load()) {
    SetShell(&shell);
}
ScopedShell::~ScopedShell() {
    SetShell(m_previous);
}

// ---- pieces ----

namespace shell_detail {

bool IsAddress(const std::string& text) {
    // scheme ":" with a scheme of two or more characters ("C:" is a drive, not a scheme)
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!alpha(text[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Addresses are recognised before the file system is touched, so "mailto:x" is never passed to
// stat. An existing target that is not a program, such as a folder or a document, is Other.
Target Classify(const std::string& file, const std::string& directory, std::string& resolved) {
    resolved.clear();
    if (file.empty()) return Target::Missing;
    if (IsAddress(file)) {
        resolved = file;
        return Target::Address;
    }
    resolved = Absolute(file, directory);
    struct stat st {};
    if (resolved.empty() || ::stat(resolved.c_str(), &st) != 0) return Target::Missing;
    return LooksLikeProgram(resolved) ? Target::Program : Target::Other;
}

std::vector<std::string> StartArgv(const std::string& program, const std::string& argument) {
    std::vector<std::string> argv{program};
    // The parameters travel as one argument and are not split on spaces: "/S /D=x" arrives as a
    // single argv entry.
    if (!argument.empty()) argv.push_back(argument);
    return argv;
}

std::vector<std::string> OpenArgv(const std::string& target) {
    return {"xdg-open", target};
}

// Keeps letters, digits and "-._~@" and writes every other byte, including each byte of a UTF-8
// character, as %XX in upper case. "a b" becomes "a%20b" and "," becomes "%2C", so a comma inside
// one address cannot split it.
std::string PercentEncode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '@';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            // Four bytes hold "%", two hex digits and the terminator.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Options come first, then one mailto: argument joining the trimmed, non-empty recipients with
// commas: {" a@x ", "", "b@y"} gives "mailto:a@x,b@y". With no recipients, no address argument is
// added.
std::vector<std::string> MailArgv(const std::vector<std::string>& to, const std::string& subject,
                                  const std::string& body, const std::vector<std::string>& attachments) {
    std::vector<std::string> argv{"xdg-email", "--utf8"};
    if (!subject.empty()) argv.insert(argv.end(), {"--subject", subject});
    if (!body.empty()) argv.insert(argv.end(), {"--body", body});
    for (const std::string& a : attachments)
        argv.insert(argv.end(), {"--attach", a});
    std::string address;
    for (const std::string& t : to) {
        std::string one = TrimSpaces(t);
        if (one.empty()) continue;
        address += address.empty() ? "mailto:" : ",";
        address += PercentEncode(one);
    }
    if (!address.empty()) argv.push_back(address);
    return argv;
}

// Errors not listed map to 0, which callers return unchanged.
int StartErrorToCode(int err) {
    switch (err) {
    case ENOENT:
        return SE_ERR_FNF;
    case ENOTDIR:
        return SE_ERR_PNF;
    case EACCES:
    case EPERM:
    case EISDIR:
        return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
        return kShellBadFormat;
    case ENOMEM:
    case EAGAIN:
        return SE_ERR_OOM;
    default:
        return 0;
    }
}

// Returns an errno value, not -1, and sets pid only when the start succeeded. Standard input reads
// /dev/null, standard output goes to outFd or /dev/null, and errors go to /dev/null.
int Spawn(const std::vector<std::string>& argv, const std::string& folder, int outFd, int& pid) {
    pid = 0;
    if (argv.empty() || argv[0].empty()) return ENOENT;
    std::vector<char*> args;
    // The pointers refer to argv's own strings, which stay alive for the whole call.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The child starts with no blocked signals and default handlers.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    // A name containing a slash is run as a path; a bare name is looked up in PATH by
    // posix_spawnp.
    int rc = argv[0].find('/') != std::string::npos
                 ? posix_spawn(&child, args[0], &actions, &attr, args.data(), environ)
                 : posix_spawnp(&child, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc == 0) pid = child;
    return rc;
}

// Returns the child's exit status, or -1 when it could not start, died by a signal or outlived
// timeoutMs. The pipe is close-on-exec, and the parent closes its write end at once, so the read
// sees end of file when the child closes its output.
int RunCapture(const std::vector<std::string>& argv, int timeoutMs, std::string& out) {
    out.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    int pid = 0;
    int err = Spawn(argv, {}, fds[1], pid);
    ::close(fds[1]);
    if (err != 0) {
        ::close(fds[0]);
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Milliseconds left until the deadline, never below 0, so poll returns at once when time is
    // up.
    auto remaining = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    };
    bool timedOut = false;
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        int rc = ::poll(&p, 1, remaining());
        if (rc < 0 && errno == EINTR) continue;
        // Zero means poll timed out and a negative value means it failed; both end the reading as
        // a timeout.
        if (rc <= 0) {
            timedOut = true;
            break;
        }
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Output past 64 KiB is still read but dropped, so the child never blocks on a full pipe.
        // With 65000 bytes kept and 4096 read, only 536 are appended.
        std::size_t room = out.size() < 65536 ? 65536 - out.size() : 0;
        std::size_t take = static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
        out.append(buf, take);
    }
    ::close(fds[0]);
    int status = 0;
    for (;;) {
        int rc = ::waitpid(pid, &status, WNOHANG);
        if (rc == pid) break;
        if (rc < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // Output closed but still running: it gets what is left of the time.
        if (timedOut || remaining() == 0) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A timeout gives -1 even though a status was collected after the kill.
    if (timedOut) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace shell_detail

// ---- system shell ----

int SystemShell::ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters,
                              const std::string& directory, int) {
    // Only an empty verb, "open" or "explore" is served; any other verb gets no association.
    if (!verb.empty() && !EqualsNoCase(verb, "open") && !EqualsNoCase(verb, "explore")) return SE_ERR_NOASSOC;
    std::string resolved;
    switch (shell_detail::Classify(file, directory, resolved)) {
    case shell_detail::Target::Missing:
        return SE_ERR_FNF;
    case shell_detail::Target::Program:
        return StartProgram(resolved, parameters, directory);
    case shell_detail::Target::Address:
        // A mailto: address with no mail handler is refused before xdg-open is tried. Other
        // addresses and existing non-programs go to xdg-open.
        if (IsMailAddress(resolved) && !HasMailProgram()) return SE_ERR_NOASSOC;
        [[fallthrough]];
    case shell_detail::Target::Other:
        return RunDesktopHelper(shell_detail::OpenArgv(resolved));
    }
    return SE_ERR_NOASSOC;
}

// A program answers for itself and an address has no executable. For a document, two xdg-mime
// queries, each limited to 5 s, ask for its type and then for its default handler; only the first
// line of each answer counts.
int SystemShell::FindExecutable(const std::string& file, const std::string& directory, std::string& exe) {
    exe.clear();
    std::string resolved;
    shell_detail::Target target = shell_detail::Classify(file, directory, resolved);
    if (target == shell_detail::Target::Missing) return SE_ERR_FNF;
    if (target == shell_detail::Target::Address) return SE_ERR_NOASSOC;
    if (target == shell_detail::Target::Program) {
        exe = resolved;
        return kShellOk;
    }
    std::string mime, desktopEntry;
    if (shell_detail::RunCapture({"xdg-mime", "query", "filetype", resolved}, 5000, mime) != 0)
        return SE_ERR_NOASSOC;
    mime = TrimSpaces(mime.substr(0, mime.find('\n')));
    if (mime.empty()) return SE_ERR_NOASSOC;
    if (shell_detail::RunCapture({"xdg-mime", "query", "default", mime}, 5000, desktopEntry) != 0)
        return SE_ERR_NOASSOC;
    if (TrimSpaces(desktopEntry.substr(0, desktopEntry.find('\n'))).empty()) return SE_ERR_NOASSOC;
    // The desktop opener starts the associated program with the file given to it,
    // so it stands for that program (field codes and wrappers stay its business).
    std::string opener = FindInPath("xdg-open");
    if (opener.empty()) return SE_ERR_NOASSOC;
    exe = opener;
    return kShellOk;
}

// The working folder is checked first, so a missing folder reports path-not-found before the
// program is looked at. A relative program path is resolved against that folder: "setup.exe" with
// "/media/cd" runs "/media/cd/setup.exe" from inside /media/cd.
int SystemShell::StartProgram(const std::string& path, const std::string& argument,
                              const std::string& workingFolder) {
    if (path.empty()) return SE_ERR_FNF;
    std::string folder = NormalizeSeparators(workingFolder);
    if (!folder.empty() && !IsFolder(folder)) return SE_ERR_PNF;
    std::string program = Absolute(path, folder);
    struct stat st {};
    if (program.empty() || ::stat(program.c_str(), &st) != 0) return SE_ERR_FNF;
    // Folders and devices are refused as access denied. A missing execute bit surfaces from the
    // spawn as EACCES, which maps to the same code.
    if (!S_ISREG(st.st_mode)) return SE_ERR_ACCESSDENIED;
    int pid = 0;
    int err = shell_detail::Spawn(shell_detail::StartArgv(program, argument), folder, -1, pid);
    if (err != 0) return shell_detail::StartErrorToCode(err);
    ReapLater(pid);
    return kShellOk;
}

int SystemShell::SendMail(const std::vector<std::string>& to, const std::string& subject,
                          const std::string& body, const std::vector<std::string>& attachments) {
    std::vector<std::string> files;
    // Attachments are resolved against the current folder. The first one that is missing or not a
    // regular file stops the mail with file-not-found, before the mail program is checked.
    for (const std::string& a : attachments) {
        std::string abs = Absolute(a, {});
        struct stat st {};
        if (abs.empty() || ::stat(abs.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return SE_ERR_FNF;
        files.push_back(abs);
    }
    if (!HasMailProgram()) return SE_ERR_NOASSOC;
    return RunDesktopHelper(shell_detail::MailArgv(to, subject, body, files));
}

// ---- recording fake ----

void RecordingShell::QueueAnswer(int code, std::string exe) {
    // Answers are used first in, first out, one for each call of any kind.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back({code, std::move(exe)});
}

void RecordingShell::SetDefaultAnswer(int code, std::string exe) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = {code, std::move(exe)};
}

std::vector<RecordingShell::Call> RecordingShell::Calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

// The call is logged before its answer is chosen, so calls answered from the default also show up
// in Calls().
RecordingShell::Answer RecordingShell::Record(Call call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
    if (m_answers.empty()) return m_default;
    Answer a = std::move(m_answers.front());
    m_answers.pop_front();
    return a;
}

int RecordingShell::ShellExecute(const std::string& verb, const std::string& file,
                                 const std::string& parameters, const std::string& directory, int showCmd) {
    return Record({"ShellExecute", {verb, file, parameters, directory}, showCmd, {}, {}}).code;
}

int RecordingShell::FindExecutable(const std::string& file, const std::string& directory, std::string& exe) {
    Answer a = Record({"FindExecutable", {file, directory}, 0, {}, {}});
    // The executable is handed back only for codes above 32, the success range of these shell
    // codes.
    exe = a.code > 32 ? a.exe : std::string();
    return a.code;
}

int RecordingShell::StartProgram(const std::string& path, const std::string& argument,
                                 const std::string& workingFolder) {
    return Record({"StartProgram", {path, argument, workingFolder}, 0, {}, {}}).code;
}

int RecordingShell::SendMail(const std::vector<std::string>& to, const std::string& subject,
                             const std::string& body, const std::vector<std::string>& attachments) {
    // The subject and body go in the text list; recipients and attachments keep their own fields.
    return Record({"SendMail", {subject, body}, 0, to, attachments}).code;
}

} // namespace platform

std::intptr_t ShellExecuteA(const void*, const char* verb, const char* file, const char* parameters,
                            const char* directory, int showCmd) {
    // Null texts become empty strings before they reach the current shell, so SystemShell treats a
    // null verb like "open".
    return platform::Shell().ShellExecute(verb ? verb : "", file ? file : "", parameters ? parameters : "",
                                          directory ? directory : "", showCmd);
}

std::intptr_t FindExecutableA(const char* file, const char* directory, std::string& result) {
    return platform::Shell().FindExecutable(file ? file : "", directory ? directory : "", result);
}
