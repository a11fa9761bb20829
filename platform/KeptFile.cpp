#include "platform/KeptFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "platform/AtomicRewrite.h"
#include "platform/File.h"
#include "platform/FileSteps.h"
#include "platform/Temporaries.h"

namespace platform {

using namespace file_internal;

namespace {

// Whether a failed link says that the file system has no hard links there
// (rather than that the folder takes no new name: no permission, no space).
bool NoLinksHere(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == EXDEV || err == EMLINK ||
           err == ENOSYS;
}

} // namespace

bool KeptFile::Keep(const std::string& path) {
    Release();
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const std::string folder = FolderOf(target);
    if (const int refused = SimulatedReadOnlyError(folder)) {
        errno = refused;
        return false;
    }
    // Second names a killed write left behind go first: one may name this
    // very file, and once it is locked here no cleaner could tell it from ours.
    RemoveStaleTemporaries(folder);
    int linkError = SimulatedNoLinksError(folder);
    if (linkError == 0) linkError = EEXIST;
    for (int attempt = 0; attempt < 100 && linkError == EEXIST; ++attempt) {
        // Named like the temporaries of a write, so that the next write in
        // the folder removes it should the program be killed meanwhile; its
        // lock keeps every cleaner off while it is ours.
        const std::string second = TemporaryNameBeside(target);
        if (::link(target.c_str(), second.c_str()) != 0) {
            linkError = errno;
            continue;
        }
        // Opened for writing where allowed, so that every file system grants the lock.
        int fd = ::open(second.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::open(second.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat mine {};
        if (fd >= 0 && LockExclusive(fd, false) == 0 && NameIsDescriptor(fd, second) && ::fstat(fd, &mine) == 0 &&
            SameObject(mine, st)) {
            m_target = target;
            m_second = second;
            m_fd = fd;
            SyncFolder(folder);
            return true;
        }
        if (fd >= 0) ::close(fd);
        ::unlink(second.c_str());
        linkError = EEXIST; // taken meanwhile: another name
    }
    // A folder that takes no second name (no permission, no space, every
    // name taken) could not take the new file either: nothing is kept, and
    // the caller leaves the file alone.
    if (!NoLinksHere(linkError)) {
        errno = linkError;
        return false;
    }
    // No hard links on this file system: the bytes are kept in memory.
    try {
        if (!ReadWholeFile(target, m_bytes)) return false;
    } catch (const std::bad_alloc&) {
        m_bytes.clear();
        errno = ENOMEM;
        return false;
    }
    m_target = target;
    m_mode = static_cast<unsigned>(st.st_mode & 07777);
    m_device = static_cast<std::uint64_t>(st.st_dev);
    m_inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool KeptFile::PutBack() {
    if (m_target.empty()) return true;
    struct stat now {};
    const bool present = ::stat(m_target.c_str(), &now) == 0;
    if (!m_second.empty()) {
        struct stat kept {};
        if (present && ::fstat(m_fd, &kept) == 0 && now.st_ino == kept.st_ino && now.st_dev == kept.st_dev)
            return true; // never left
        if (const int refused = SimulatedReadOnlyError(FolderOf(m_target))) {
            errno = refused;
            return false;
        }
        if (::rename(m_second.c_str(), m_target.c_str()) != 0) return false;
        m_second.clear();
        SyncFolder(FolderOf(m_target));
        return true;
    }
    // Kept in memory: a file still in its place is never rewritten.
    if (present && static_cast<std::uint64_t>(now.st_dev) == m_device &&
        static_cast<std::uint64_t>(now.st_ino) == m_inode)
        return true;
    CFileException failure;
    if (!AtomicRewrite(m_target, m_bytes, &failure)) {
        errno = failure.m_lOsError != 0 ? static_cast<int>(failure.m_lOsError) : EIO;
        return false;
    }
    ::chmod(m_target.c_str(), static_cast<mode_t>(m_mode));
    // Put back once: the file in place is the kept one from now on.
    struct stat back {};
    if (::stat(m_target.c_str(), &back) == 0) {
        m_device = static_cast<std::uint64_t>(back.st_dev);
        m_inode = static_cast<std::uint64_t>(back.st_ino);
    }
    return true;
}

void KeptFile::Release() {
    if (!m_second.empty()) ::unlink(m_second.c_str());
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_second.clear();
    m_target.clear();
    m_bytes.clear();
    m_device = m_inode = 0;
}

} // namespace platform
