// Files one process holds (created new and locked, or taken over once their
// holder is gone), renames that never replace, files made new, folders held
// for a process's life.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/File.h"
#include "tests/support/TempDir.h"
#include "tests/support/ChildTestRun.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A child process that holds path (HeldFile::Create) until it is killed;
// the parent resumes once the file is held.
pid_t ChildHolding(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        platform::HeldFile held;
        const char ok = held.Create(path, "child\n") ? 'y' : 'n';
        (void)::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    const bool told = ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    if (!told || ok != 'y') {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

} // namespace

// Held by a live process the file is left alone, whoever asks; once that
// process is gone it is taken over and removed. A link or a taken name is
// never created through or over.
TEST(HeldFile, HeldWhileItsHolderLivesTakenOverAfter) {
    testsupport::TempDir dir;
    const std::string path = dir.File("t.saving");
    const pid_t holder = ChildHolding(path);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(Read(path), "child\n");
    platform::HeldFile other;
    EXPECT_EQ(other.Take(path), platform::HeldFile::TakeOver::Held);
    EXPECT_FALSE(other.Create(path, "mine\n"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read(path), "child\n");

    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_EQ(other.Take(path), platform::HeldFile::TakeOver::Taken);
    // Held here now: a second holder in this process is refused too.
    platform::HeldFile second;
    EXPECT_EQ(second.Take(path), platform::HeldFile::TakeOver::Held);
    EXPECT_TRUE(other.Remove());
    EXPECT_FALSE(fs::exists(path));

    // A link in the name, dangling or not: not followed, not replaced.
    const std::string outside = dir.File("outside");
    std::ofstream(outside) << "outside";
    for (const std::string& target : {outside, dir.File("nowhere")}) {
        fs::create_symlink(target, path);
        platform::HeldFile mine;
        EXPECT_FALSE(mine.Create(path, "mine\n"));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(mine.Take(path), platform::HeldFile::TakeOver::NotAFile);
        EXPECT_TRUE(fs::is_symlink(path));
        fs::remove(path);
    }
    EXPECT_EQ(Read(outside), "outside");
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));

    // Created and held here: another process's removal would have to wait.
    platform::HeldFile made;
    ASSERT_TRUE(made.Create(path, "mine\n"));
    EXPECT_EQ(Read(path), "mine\n");
    platform::HeldFile taker;
    EXPECT_EQ(taker.Take(path), platform::HeldFile::TakeOver::Held);
    made.Release();
    EXPECT_EQ(taker.Take(path), platform::HeldFile::TakeOver::Taken);
}

// A rename to a taken name (a file, a link) fails and changes nothing; to a
// free name it moves the file. A file made new refuses a taken name the same way.
TEST(MoveFileNoReplace, NeverReplacesAndNewFilesNeverFollow) {
    testsupport::TempDir dir;
    const std::string from = dir.Write("from", "data"), taken = dir.Write("taken", "old");
    const std::string link = dir.File("link");
    fs::create_symlink(dir.File("nowhere"), link);
    for (const std::string& to : {taken, link}) {
        errno = 0;
        EXPECT_FALSE(platform::MoveFileNoReplace(from, to));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(Read(from), "data");
    }
    EXPECT_EQ(Read(taken), "old");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(platform::MoveFileNoReplace(from, dir.File("free")));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(Read(dir.File("free")), "data");

    CFile file;
    CFileException error;
    for (const std::string& name : {taken, link}) {
        EXPECT_FALSE(file.Open(name, CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite, &error));
        EXPECT_EQ(error.m_lOsError, EEXIST);
    }
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));
    EXPECT_EQ(Read(taken), "old");
    ASSERT_TRUE(file.Open(dir.File("new"), CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite, &error));
    file.Write("n", 1);
    file.Close();
    EXPECT_EQ(Read(dir.File("new")), "n");
}

// A folder held by a process is refused to another until that one ends; the
// holder may hold it again.
TEST(HoldFolderForProcess, OneProcessAtATime) {
    testsupport::TempDir dir;
    const std::string folder = dir.Path();
    ASSERT_TRUE(platform::HoldFolderForProcess(folder));
    EXPECT_TRUE(platform::HoldFolderForProcess(folder + "/"));
    const pid_t child = ::fork();
    if (child == 0) {
        // Another holder: the folder opened anew and locked.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
    }
    EXPECT_EQ(testsupport::WaitForChildExit(child, "the other holder to end"), 0)
        << "the folder was held against another lock";
}

// The hold counts for every user: another account's process finds the file
// and the folder held (run as root, the other account is "nobody").
TEST(HeldFile, HeldAgainstAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be started here";
    testsupport::TempDir dir;
    // A folder every user reaches, as a shared folder is.
    for (fs::path p = dir.Path(); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
    const std::string path = dir.File("t.saving");
    platform::HeldFile held;
    ASSERT_TRUE(held.Create(path, "mine\n"));
    ASSERT_TRUE(platform::HoldFolderForProcess(dir.Path()));
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        platform::HeldFile other;
        const bool fileHeld = other.Take(path) == platform::HeldFile::TakeOver::Held;
        // The folder opened anew (this forked copy shares the parent's own hold).
        const int fd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool folderHeld = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::_exit(!fileHeld ? 3 : !folderHeld ? 4 : 0);
    }
    EXPECT_EQ(testsupport::WaitForChildExit(child, "the other user's process to end"), 0) << "2: the other user could not be taken on; 3: it found the file free; 4: the folder";
}
