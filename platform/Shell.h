#pragma once
// Process and shell seam: opening files and addresses with the desktop's
// programs, finding the program for a file, starting a program, handing a mail
// to the mail program. Results use the shell's codes: above 32 is success,
// 32 or below names the failure (SE_ERR_*).
//
// The system implementation never goes through a command interpreter: every
// program is started from an argument vector, so outside text (file names,
// addresses, argument strings) can never change which command runs.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// Failure codes of the shell calls.
constexpr int SE_ERR_FNF = 2; // file not found
constexpr int SE_ERR_PNF = 3; // folder not found
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_NOASSOC = 31; // no program for that kind of file (or verb)
// Shell results at or below this are failures.
constexpr int kShellFailureMax = 32;

namespace platform {

constexpr int kShellOk = 42;        // any value above 32 means success
constexpr int kShellBadFormat = 11; // not a program that can be started

class IShell {
public:
    virtual ~IShell() = default;
    // verb "open" (or empty) opens a document, folder or address with the
    // desktop's program for it, or starts a program with parameters as its one
    // argument; directory is the program's working folder.
    virtual int ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters,
                             const std::string& directory, int showCmd) = 0;
    // The program that opens file (above 32), or a failure code; exe is empty on failure.
    virtual int FindExecutable(const std::string& file, const std::string& directory, std::string& exe) = 0;
    // Starts the program with argument as ONE argument (none when empty), in workingFolder.
    virtual int StartProgram(const std::string& path, const std::string& argument,
                             const std::string& workingFolder) = 0;
    // Hands a message to the user's mail program for sending; a failure (no
    // mail program set up, or it could not be started) when it cannot.
    virtual int SendMail(const std::vector<std::string>& to, const std::string& subject,
                         const std::string& body, const std::vector<std::string>& attachments) = 0;
};

// The process's shell: the system one unless another is installed.
IShell& Shell();
// Installs a shell (not owned); nullptr restores the system shell.
void SetShell(IShell* shell);

class ScopedShell {
public:
    explicit ScopedShell(IShell& shell);
    ~ScopedShell();
    ScopedShell(const ScopedShell&) = delete;
    ScopedShell& operator=(const ScopedShell&) = delete;

private:
    IShell* m_previous;
};

// The desktop implementation (xdg-open, xdg-mime, xdg-email, posix_spawn). Mail
// and mailto: addresses need a mailto handler named by xdg-mime.
class SystemShell : public IShell {
public:
    int ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters,
                     const std::string& directory, int showCmd) override;
    int FindExecutable(const std::string& file, const std::string& directory, std::string& exe) override;
    int StartProgram(const std::string& path, const std::string& argument,
                     const std::string& workingFolder) override;
    int SendMail(const std::vector<std::string>& to, const std::string& subject, const std::string& body,
                 const std::vector<std::string>& attachments) override;
};

// A fake for tests: records every call and answers with scripted codes.
class RecordingShell : public IShell {
public:
    struct Call {
        std::string function;          // "ShellExecute", "FindExecutable", "StartProgram", "SendMail"
        std::vector<std::string> args; // the text arguments in declaration order (SendMail: subject, body)
        int showCmd = 0;
        std::vector<std::string> to;          // SendMail
        std::vector<std::string> attachments; // SendMail
    };

    // Answers are used in order, one per call; when none is left the default answers.
    void QueueAnswer(int code, std::string exe = {});
    void SetDefaultAnswer(int code, std::string exe = {});
    std::vector<Call> Calls() const;

    int ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters,
                     const std::string& directory, int showCmd) override;
    int FindExecutable(const std::string& file, const std::string& directory, std::string& exe) override;
    int StartProgram(const std::string& path, const std::string& argument,
                     const std::string& workingFolder) override;
    int SendMail(const std::vector<std::string>& to, const std::string& subject, const std::string& body,
                 const std::vector<std::string>& attachments) override;

private:
    struct Answer {
        int code;
        std::string exe;
    };
    Answer Record(Call call);

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::deque<Answer> m_answers;
    Answer m_default{kShellOk, {}};
};

// The pieces the system shell is built from, open to tests.
namespace shell_detail {

// What a file argument names.
enum class Target { Address, Program, Other, Missing };
// Classifies file (relative names are taken in directory, else in the current
// folder) and gives its absolute path in resolved (the address itself for an address).
Target Classify(const std::string& file, const std::string& directory, std::string& resolved);
bool IsAddress(const std::string& text);

std::vector<std::string> StartArgv(const std::string& program, const std::string& argument);
std::vector<std::string> OpenArgv(const std::string& target);
std::vector<std::string> MailArgv(const std::vector<std::string>& to, const std::string& subject,
                                  const std::string& body, const std::vector<std::string>& attachments);
// Every byte but letters, digits, "-._~" and "@" as %XX.
std::string PercentEncode(const std::string& text);

// The shell code for an errno of a failed start.
int StartErrorToCode(int err);
// Starts argv (argv[0] searched in PATH when it holds no '/') in folder, its
// output to outFd when given (else nowhere). 0 and the pid, or the errno.
int Spawn(const std::vector<std::string>& argv, const std::string& folder, int outFd, int& pid);
// Runs argv, collects its output (at most 64 KiB) and waits at most timeoutMs.
// The exit status, or -1 when it could not run or was stopped at the time-out.
int RunCapture(const std::vector<std::string>& argv, int timeoutMs, std::string& out);

} // namespace shell_detail

} // namespace platform

// The Win32-shaped entry points, through platform::Shell().
std::intptr_t ShellExecuteA(const void* owner, const char* verb, const char* file, const char* parameters,
                            const char* directory, int showCmd);
inline std::intptr_t ShellExecute(const void* owner, const char* verb, const char* file,
                                  const char* parameters, const char* directory, int showCmd) {
    return ShellExecuteA(owner, verb, file, parameters, directory, showCmd);
}
std::intptr_t FindExecutableA(const char* file, const char* directory, std::string& result);
