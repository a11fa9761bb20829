#pragma once
// A child run of this test program on one of its tests (a disabled one, run
// with --gtest_also_run_disabled_tests), for tests of another process: a
// program holding a database, or killed while it writes. Two pipes: the
// child writes what it reached on descriptor 3 and waits on descriptor 4
// until the parent lets go (Release) or kills it (Kill: SIGKILL).
// Header only, for test programs (it reports through GoogleTest).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class CChildTestRun {
public:
    CChildTestRun(const std::string& test, const std::vector<std::string>& environment) {
        int reached[2], held[2];
        // Closed on exec: the child keeps only its descriptors 3 and 4.
        EXPECT_EQ(::pipe2(reached, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(held, O_CLOEXEC), 0);
        std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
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
    // The next byte the child wrote, or 0 when it ended without one.
    char Next() {
        char c = 0;
        ssize_t n;
        do
            n = ::read(m_reached, &c, 1);
        while (n < 0 && errno == EINTR);
        return n == 1 ? c : 0;
    }
    void Release() {
        if (m_held >= 0) ::close(m_held);
        m_held = -1;
    }
    // The child's exit status (-1 when it did not exit by itself).
    int Wait() {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid) return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() {
        ::kill(m_pid, SIGKILL);
        Wait();
    }

private:
    pid_t m_pid = -1;
    int m_reached = -1;
    int m_held = -1;
};

} // namespace testsupport
