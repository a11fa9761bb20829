#pragma once
// Another process holding a lock file, as any program honouring it does: the
// file opened for writing (made when missing) and locked exclusively until
// the process is killed.
// Header only, for test programs.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// Forks a child that holds lockPath; returns once it is held: the child's
// pid (to be killed by the caller), or -1 when it could not hold it. The
// child makes only plain system calls, so a test process with threads may
// fork it.
inline pid_t ChildHoldingLockFile(const std::string& lockPath) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    const bool told = pid > 0 && ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    if (!told || ok != 'y') {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return -1;
    }
    return pid;
}

} // namespace testsupport
