#include "platform/Temporaries.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/FileSteps.h"
#include "platform/Folders.h"

namespace platform {

using namespace file_internal;

namespace {

bool AllOf(std::string_view s, const char* set) {
    return !s.empty() && s.find_first_not_of(set) == std::string_view::npos;
}

// Our temporaries are named "." + name + ".tmp-<pid>-<counter>-<hex time>".
// Gives the pid of such a name, or -1 for any other name.
long TemporaryOwner(std::string_view entry) {
    const std::size_t at = entry.rfind(".tmp-");
    if (entry.size() < 2 || entry[0] != '.' || at == std::string_view::npos || at < 2) return -1;
    const std::string_view rest = entry.substr(at + 5);
    const std::size_t d1 = rest.find('-');
    const std::size_t d2 = d1 == std::string_view::npos ? d1 : rest.find('-', d1 + 1);
    if (d2 == std::string_view::npos) return -1;
    const std::string_view pid = rest.substr(0, d1), counter = rest.substr(d1 + 1, d2 - d1 - 1),
                           time = rest.substr(d2 + 1);
    if (!AllOf(pid, "0123456789") || pid.size() > 9 || !AllOf(counter, "0123456789") ||
        !AllOf(time, "0123456789abcdef"))
        return -1;
    return std::strtol(std::string(pid).c_str(), nullptr, 10);
}

} // namespace

namespace file_internal {

// Removes the temporaries a killed or failed write left in folder: files of
// our naming pattern, owned by this user, that no process holds. A writer
// holds a lock on its temporary from its creation until it is renamed into
// place (or removed), so a temporary nobody can lock is one in use, whatever
// its pid names (pids are reused, and each program may run under its own pid
// numbering). Nothing else is touched; failures are ignored.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const struct dirent* entry = ::readdir(dir)) {
        if (TemporaryOwner(entry->d_name) < 0) continue;
        // Opened for writing where allowed, so that every file system grants the lock.
        int fd = ::openat(dirFd, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {
        }, again{};
        const bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        if (candidate && LockExclusive(fd, false) == 0 &&
            ::fstatat(dirFd, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && SameObject(again, st))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

int CreateTemporaryBeside(const std::string& target, std::string& tempPath) {
    const std::string folder = FolderOf(target);
    if (const int refused = SimulatedReadOnlyError(folder)) {
        errno = refused;
        return -1;
    }
    RemoveStaleTemporaries(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryNameBeside(target);
        // The lock waits only for a cleaner that took the new file meanwhile;
        // without locks on this file system nothing can clean it either.
        int lockError = 0;
        const int fd = CreateNewAndHold(tempPath, 0666, 1, lockError);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace file_internal

std::string TemporaryNameBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%lx", static_cast<long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned long>(std::time(nullptr)));
    return JoinPath(FolderOf(target), "." + NameOf(target) + suffix);
}

void RemoveStaleTemporariesIn(const std::string& folder) {
    if (!SimulatedReadOnlyError(NormalizeSeparators(folder))) RemoveStaleTemporaries(folder);
}

} // namespace platform
