#pragma once
// A child run of this test program on one of its child bodies, for tests of
// another process: a program holding a database, or killed while it writes.
// A child body (FENNO_CHILD_BODY) is a test only in the child run that names
// it (FENNO_CHILD_BODY in the environment): the test program lists and runs
// it nowhere else. Two pipes: the child writes what it reached on descriptor
// 3 and waits on descriptor 4 until the parent lets go (Release) or kills it
// (Kill: SIGKILL). Every wait on the child is bounded and, run out, fails
// saying what it waited for.
// Header only, for test programs (it reports through GoogleTest).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/WaitFor.h"

extern char** environ;

namespace testsupport {

inline constexpr char kChildBodyVariable[] = "FENNO_CHILD_BODY";

// The sanitizer options of a process a test starts: the test's own, without
// the leak check at exit (the test process itself checks the same code for
// leaks; each child paying it again only costs time). As an environment item.
inline std::string ChildSanitizerOptions() {
    const char* own = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (own && *own ? std::string(own) + ":" : std::string()) +
           "detect_leaks=0";
}

// Registers suite.name as a test when this process is the child run that
// names it; a no-op otherwise. Used by FENNO_CHILD_BODY.
inline bool RegisterChildBody(const char* suite, const char* name, void (*body)(), const char* file,
                              int line) {
    const char* wanted = std::getenv(kChildBodyVariable);
    if (!wanted || std::string(wanted) != std::string(suite) + "." + name) return false;
    class ChildBody : public ::testing::Test {
    public:
        explicit ChildBody(void (*body)()) : m_body(body) {}
        void TestBody() override { m_body(); }

    private:
        void (*m_body)();
    };
    ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line,
                            [body]() -> ::testing::Test* { return new ChildBody(body); });
    return true;
}

// Starts the program args[0] with args, extraEnv before this process's
// environment (the first of equal names wins), its output and errors into
// outputFile: its pid, or -1 (a failure naming it) when it could not start.
inline pid_t SpawnWithOutput(std::vector<std::string> args, std::vector<std::string> extraEnv,
                             const std::string& outputFile) {
    for (char** e = environ; *e; ++e)
        extraEnv.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : extraEnv)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << "could not start " << args[0];
    return rc == 0 ? pid : -1;
}

// Waits at most bound for the child process pid to end and reaps it: its exit
// status, or -1 when it did not exit by itself. A child that outlives the
// bound is a failure naming what was awaited, and is killed.
inline int WaitForChildExit(pid_t pid, const std::string& what,
                            std::chrono::milliseconds bound = kWaitBound) {
    int status = 0;
    pid_t got = 0;
    const ::testing::AssertionResult ended = WaitFor(
        what,
        [&] {
            got = ::waitpid(pid, &status, WNOHANG);
            return got != 0 && !(got < 0 && errno == EINTR);
        },
        {}, bound);
    if (!ended) {
        ADD_FAILURE() << ended.message();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0); // a killed child ends at once
        return -1;
    }
    if (got != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CChildTestRun {
public:
    // Runs the child body "Suite.Name" with the environment items added.
    CChildTestRun(const std::string& body, const std::vector<std::string>& environment) : m_body(body) {
        int reached[2], held[2];
        // Closed on exec: the child keeps only its descriptors 3 and 4.
        EXPECT_EQ(::pipe2(reached, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(held, O_CLOEXEC), 0);
        std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + body};
        std::vector<std::string> env = environment;
        env.push_back(std::string(kChildBodyVariable) + "=" + body);
        env.push_back(ChildSanitizerOptions()); // the first of equal names wins
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind(std::string(kChildBodyVariable) + "=", 0) != 0) env.push_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(reached[1], 3);
            ::dup2(held[0], 4);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(reached[1]);
        ::close(held[0]);
        m_reached = reached[0];
        m_held = held[1];
    }
    ~CChildTestRun() {
        Release();
        if (m_pid > 0) Kill();
        ::close(m_reached);
    }
    CChildTestRun(const CChildTestRun&) = delete;
    CChildTestRun& operator=(const CChildTestRun&) = delete;

    // The next byte the child wrote, or 0 when it ended without one (or wrote
    // nothing within the bound: a failure).
    char Next(std::chrono::milliseconds bound = kWaitBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ADD_FAILURE() << WaitedInVain("the child run " + m_body + " to tell the next step it reached",
                                              bound);
                return 0;
            }
            pollfd p{m_reached, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue; // the deadline is looked at again
            char c = 0;
            ssize_t n;
            do
                n = ::read(m_reached, &c, 1);
            while (n < 0 && errno == EINTR);
            return n == 1 ? c : 0;
        }
    }
    void Release() {
        if (m_held >= 0) ::close(m_held);
        m_held = -1;
    }
    // The child's exit status (-1 when it did not exit by itself). A child
    // that does not end within the bound is a failure, and is killed.
    int Wait(std::chrono::milliseconds bound = kWaitBound) {
        if (m_pid <= 0) return -1;
        const pid_t pid = m_pid;
        m_pid = -1;
        return WaitForChildExit(pid, "the child run " + m_body + " to end", bound);
    }
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        Wait();
    }

private:
    std::string m_body;
    pid_t m_pid = -1;
    int m_reached = -1;
    int m_held = -1;
};

} // namespace testsupport

// The body of a child run: registered as the test Suite.Name only in the
// child run that names it, so that no test program lists it as a test of
// its own. ASSERT_/EXPECT_ report in the child as in any test.
#define FENNO_CHILD_BODY(Suite, Name)                                                                        \
    static void FennoChildBody_##Suite##_##Name();                                                           \
    [[maybe_unused]] static const bool kFennoChildBodyRegistered_##Suite##_##Name =                          \
        ::testsupport::RegisterChildBody(#Suite, #Name, &FennoChildBody_##Suite##_##Name, __FILE__,          \
                                         __LINE__);                                                          \
    static void FennoChildBody_##Suite##_##Name()
