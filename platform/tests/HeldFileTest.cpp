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

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/FileIdentity.h"
#include "platform/FolderLock.h"
#include "platform/HeldFile.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/LaterFile.h"
#include "tests/support/WaitFor.h"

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
    ASSERT_TRUE(
        file.Open(dir.File("new"), CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite, &error));
    file.Write("n", 1);
    file.Close();
    EXPECT_EQ(Read(dir.File("new")), "n");
}

// A folder held by a process is refused to another until that one ends; the
// holder may hold it again. The hold is a lock on a lock file inside the
// folder, opened for writing.
TEST(HoldFolderForProcess, OneProcessAtATime) {
    testsupport::TempDir dir;
    const std::string folder = dir.Path();
    ASSERT_EQ(platform::HoldFolderForProcess(folder), platform::FolderHold::Held);
    EXPECT_EQ(platform::HoldFolderForProcess(folder + "/"), platform::FolderHold::Held);
    const std::string lockFile = dir.File(platform::kFolderLockName);
    const pid_t child = ::fork();
    if (child == 0) {
        // Another holder: the lock file opened anew and locked.
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1);
    }
    EXPECT_EQ(testsupport::WaitForChildExit(child, "the other holder to end"), 0)
        << "the folder was held against another lock";
}

namespace {

// Puts the lock refusals back as they were at the end of a scope.
struct LockRefusalGuard {
    LockRefusalGuard(int err, bool onlyNotOpenForWriting) {
        platform::SimulateLockRefusal(err, onlyNotOpenForWriting);
    }
    ~LockRefusalGuard() { platform::SimulateLockRefusal(0, false); }
};

// A file left by a holder that is gone (created and held by a child killed since).
bool LeaveUnheld(const std::string& path) {
    const pid_t holder = ChildHolding(path);
    if (holder <= 0) return false;
    ::kill(holder, SIGKILL);
    return ::waitpid(holder, nullptr, 0) == holder;
}

} // namespace

// Only a lock that would block means "held by another". A lock refused for
// another reason (a file system without locks) is told as such: a file to
// take over is not taken and not called held, a folder not called in use, a
// new file that cannot be held is not left. On a network file system, which
// refuses exclusive locks on descriptors not open for writing, everything is
// held as on a local one.
TEST(HeldFile, OnlyALockThatWouldBlockMeansHeld) {
    testsupport::TempDir dir;
    const std::string stale = dir.File("stale.saving");
    ASSERT_TRUE(LeaveUnheld(stale));
    {
        LockRefusalGuard refused(ENOLCK, false);
        platform::HeldFile taker;
        EXPECT_EQ(taker.Take(stale), platform::HeldFile::TakeOver::LockFailed);
        EXPECT_EQ(taker.LastError(), ENOLCK);
        EXPECT_FALSE(taker.IsHeld());
        EXPECT_EQ(Read(stale), "child\n");

        fs::create_directories(dir.File("nolocks"));
        errno = 0;
        EXPECT_EQ(platform::HoldFolderForProcess(dir.File("nolocks")), platform::FolderHold::Failed);
        EXPECT_EQ(errno, ENOLCK);

        platform::HeldFile made;
        errno = 0;
        EXPECT_FALSE(made.Create(dir.File("new.saving"), "new\n"));
        EXPECT_EQ(errno, ENOLCK);
        EXPECT_FALSE(fs::exists(dir.File("new.saving")));
    }
    {
        LockRefusalGuard network(EBADF, true);
        fs::create_directories(dir.File("network"));
        EXPECT_EQ(platform::HoldFolderForProcess(dir.File("network")), platform::FolderHold::Held);
        platform::HeldFile taker;
        EXPECT_EQ(taker.Take(stale), platform::HeldFile::TakeOver::Taken);
        platform::HeldFile made;
        ASSERT_TRUE(made.Create(dir.File("new.saving"), "new\n"));
        platform::HeldFile second;
        EXPECT_EQ(second.Take(dir.File("new.saving")), platform::HeldFile::TakeOver::Held);
    }
    // A link in the lock file's name is not followed: the hold fails, naming why.
    fs::create_directories(dir.File("linked"));
    fs::create_symlink(dir.File("elsewhere"), dir.File("linked/" + std::string(platform::kFolderLockName)));
    errno = 0;
    EXPECT_EQ(platform::HoldFolderForProcess(dir.File("linked")), platform::FolderHold::Failed);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(fs::exists(dir.File("elsewhere")));
}

// A take-over holds the file its name names once locked: a file put in the
// name between the opening and the lock (a save that made its own meanwhile)
// is not taken, nor touched. What is held is read from what is held.
TEST(HeldFile, TakeOverHoldsOnlyWhatTheNameStillNames) {
    testsupport::TempDir dir;
    const std::string path = dir.File("t.saving");
    ASSERT_TRUE(LeaveUnheld(path));
    platform::HeldFile newSave;
    platform::HeldFile::SetTakeHook([&](const std::string& taken) {
        fs::remove(taken);
        ASSERT_TRUE(newSave.Create(taken, "new save\n"));
    });
    platform::HeldFile taker;
    EXPECT_EQ(taker.Take(path), platform::HeldFile::TakeOver::Moved);
    platform::HeldFile::SetTakeHook(nullptr);
    EXPECT_FALSE(taker.IsHeld());
    EXPECT_FALSE(taker.Remove());
    EXPECT_EQ(Read(path), "new save\n");
    EXPECT_TRUE(newSave.Remove());

    ASSERT_TRUE(LeaveUnheld(path));
    ASSERT_EQ(taker.Take(path), platform::HeldFile::TakeOver::Taken);
    // Renamed away and replaced after the take-over: the text read is the held file's.
    fs::rename(path, dir.File("away"));
    std::ofstream(path) << "another";
    std::string text;
    EXPECT_TRUE(taker.ReadText(text, 100));
    EXPECT_EQ(text, "child\n");
    EXPECT_FALSE(taker.ReadText(text, 5)) << "longer than asked for";
    EXPECT_TRUE(taker.Append("more\n"));
    EXPECT_EQ(Read(dir.File("away")), "child\nmore\n");
    EXPECT_FALSE(taker.Remove()) << "the name no longer names the held file";
    EXPECT_EQ(Read(path), "another");
}

// "The same file as": a name is the very file of an identity only while it
// names that file itself, of the size the identity knows; a removal by
// identity leaves any other file in the name alone.
TEST(FileIdentity, TheVeryFileOnly) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("f", "bytes");
    platform::FileIdentity identity;
    ASSERT_TRUE(platform::GetFileIdentity(path, identity));
    EXPECT_EQ(identity.size, 5);
    EXPECT_TRUE(platform::IsSameFileAs(path, identity));
    platform::FileIdentity anySize = identity;
    anySize.size = -1;
    fs::create_symlink(path, dir.File("link"));
    fs::create_hard_link(path, dir.File("second"));
    struct Case {
        std::string name;
        platform::FileIdentity identity;
        bool same;
    };
    platform::FileIdentity otherSize = identity;
    otherSize.size = 6;
    for (const Case& c : {Case{path, anySize, true}, Case{dir.File("second"), identity, true},
                          Case{path, otherSize, false}, Case{dir.File("link"), identity, false},
                          Case{dir.File("missing"), anySize, false}, Case{dir.Path(), anySize, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::IsSameFileAs(c.name, c.identity), c.same);
    }
    // Another file in the name (the same size): kept.
    fs::remove(dir.File("second"));
    const std::string keep = dir.Write("keep", "other");
    ASSERT_TRUE(platform::MoveFileReplace(keep, path));
    EXPECT_FALSE(platform::RemoveIfSameFile(path, identity));
    EXPECT_EQ(Read(path), "other");
    ASSERT_TRUE(platform::GetFileIdentity(path, identity));
    EXPECT_TRUE(platform::RemoveIfSameFile(path, identity));
    EXPECT_FALSE(fs::exists(path));
}

// A file removed and a file of another made in its name, given its inode
// (as file systems do): the birth time tells the later file from it, so it
// is neither the same file nor removed by the earlier one's identity. Where
// no birth time is kept, an identity that has one names no file.
TEST(FileIdentity, ALaterFileAtTheSameInodeIsAnotherFile) {
    testsupport::TempDir dir;
    const std::string path = dir.File("a");
    platform::FileIdentity made;
    CFile file;
    ASSERT_TRUE(file.OpenNew(path, [&](const platform::FileIdentity& identity) {
        made = identity;
        return true;
    }));
    file.Close();
    if (!made.bornNs) GTEST_SKIP() << "this file system keeps no birth times";
    platform::FileIdentity byName;
    ASSERT_TRUE(platform::GetFileIdentity(path, byName));
    EXPECT_EQ(byName.bornNs, made.bornNs) << "told as it is read by name";
    EXPECT_TRUE(platform::IsSameFileAs(path, made));

    ASSERT_TRUE(testsupport::PutLaterFile(path, "the user's own", made));
    platform::SimulateInodeReuse(path, made);
    platform::FileIdentity reused;
    ASSERT_TRUE(platform::GetFileIdentity(path, reused));
    EXPECT_EQ(reused.inode, made.inode);
    EXPECT_EQ(reused.device, made.device);
    EXPECT_FALSE(platform::IsSameFileAs(path, made));
    EXPECT_FALSE(platform::RemoveIfSameFile(path, made));
    platform::SimulateInodeReuse(std::string(), platform::FileIdentity{});
    EXPECT_EQ(Read(path), "the user's own");

    platform::FileIdentity now;
    ASSERT_TRUE(platform::GetFileIdentity(path, now));
    platform::SimulateNoBirthTimes(true);
    platform::FileIdentity unborn;
    EXPECT_TRUE(platform::GetFileIdentity(path, unborn));
    EXPECT_FALSE(unborn.bornNs);
    EXPECT_FALSE(platform::IsSameFileAs(path, now)) << "its birth time cannot be compared";
    platform::SimulateNoBirthTimes(false);
    EXPECT_TRUE(platform::IsSameFileAs(path, now));
}

// A copy to a new file tells its identity before any byte is copied, and
// the file copied is that file; refused there, nothing is left; a taken
// name is never written.
TEST(FileIdentity, CopyToANewFileTellsWhatItMade) {
    testsupport::TempDir dir;
    const std::string from = dir.Write("from", std::string(100000, 'x'));
    platform::FileIdentity told;
    std::int64_t sizeWhenTold = 1;
    ASSERT_TRUE(platform::CopyFileToNew(from, dir.File("to"), [&](const platform::FileIdentity& made) {
        told = made;
        sizeWhenTold = platform::FileSize(dir.File("to"));
        return true;
    }));
    EXPECT_LE(sizeWhenTold, 0) << "told before a byte was copied (or before it had its name)";
    EXPECT_TRUE(platform::IsSameFileAs(dir.File("to"), told));
    EXPECT_EQ(Read(dir.File("to")), Read(from));

    errno = 0;
    EXPECT_FALSE(platform::CopyFileToNew(from, dir.File("refused"), [](const platform::FileIdentity&) {
        errno = ENOSPC;
        return false;
    }));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(fs::exists(dir.File("refused")));

    const std::string taken = dir.Write("taken", "old");
    bool called = false;
    EXPECT_FALSE(
        platform::CopyFileToNew(from, taken, [&](const platform::FileIdentity&) { return called = true; }));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(called);
    EXPECT_EQ(Read(taken), "old");
}

// A process killed as soon as it is told of its new file leaves nothing at
// the file's name, where the file system makes files without a name (the
// file gets its name only once told): a kill never leaves a file that its
// maker did not record. The same for a file opened new.
TEST(FileIdentity, AKillAsSoonAsToldLeavesNoFile) {
    testsupport::TempDir dir;
    const int unnamed = ::open(dir.Path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed < 0) GTEST_SKIP() << "no files without a name here: " << std::strerror(errno);
    ::close(unnamed);
    const std::string from = dir.Write("from", "data");
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "a copy" : "a file opened new");
        const std::string to = dir.File(copy ? "copy" : "opened");
        const pid_t child = ::fork();
        if (child == 0) {
            const auto die = [](const platform::FileIdentity&) {
                ::kill(::getpid(), SIGKILL);
                return true;
            };
            CFile file;
            if (copy)
                platform::CopyFileToNew(from, to, die);
            else
                file.OpenNew(to, die);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_FALSE(fs::exists(to));
    }
    // Opened new: refused over a taken name or a link, told nothing.
    CFile file;
    CFileException error;
    bool told = false;
    const auto tell = [&](const platform::FileIdentity&) { return told = true; };
    fs::create_symlink(dir.File("nowhere"), dir.File("link"));
    for (const std::string& name : {from, dir.File("link")}) {
        EXPECT_FALSE(file.OpenNew(name, tell, &error));
        EXPECT_EQ(error.m_lOsError, EEXIST);
    }
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));
    EXPECT_EQ(Read(from), "data");
    platform::FileIdentity made;
    ASSERT_TRUE(file.OpenNew(dir.File("new"), [&](const platform::FileIdentity& identity) {
        made = identity;
        return true;
    }));
    EXPECT_TRUE(platform::IsSameFileAs(dir.File("new"), made));
    file.Write("n", 1);
    file.Close();
    EXPECT_EQ(Read(dir.File("new")), "n");
}

// Where the file system has no no-replace rename, the move by a second name
// never replaces either, and never ends with two names: a first name that
// cannot be removed takes the second back, and the move is told failed.
TEST(MoveFileNoReplace, WithoutTheRenameOneNameInTheEnd) {
    struct Restore {
        ~Restore() { platform::SimulateNoReplaceRenameMissing(false); }
    } restore;
    testsupport::TempDir dir;
    const std::string from = dir.Write("from", "data"), taken = dir.Write("taken", "old");
    platform::SimulateNoReplaceRenameMissing(true);
    errno = 0;
    EXPECT_FALSE(platform::MoveFileNoReplace(from, taken));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read(taken), "old");
    EXPECT_EQ(Read(from), "data");

    platform::SimulateNoReplaceRenameMissing(true, EPERM);
    errno = 0;
    EXPECT_FALSE(platform::MoveFileNoReplace(from, dir.File("free")));
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(Read(from), "data");
    EXPECT_FALSE(fs::exists(dir.File("free"))) << "two names left";

    platform::SimulateNoReplaceRenameMissing(true);
    EXPECT_TRUE(platform::MoveFileNoReplace(from, dir.File("free")));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(Read(dir.File("free")), "data");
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
    ASSERT_EQ(platform::HoldFolderForProcess(dir.Path()), platform::FolderHold::Held);
    const std::string lockFile = dir.File(platform::kFolderLockName);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        platform::HeldFile other;
        const bool fileHeld = other.Take(path) == platform::HeldFile::TakeOver::Held;
        // The lock file opened anew (this forked copy shares the parent's own
        // hold), as the other user can: not for writing.
        const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        const bool folderHeld = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::_exit(!fileHeld ? 3 : !folderHeld ? 4 : 0);
    }
    EXPECT_EQ(testsupport::WaitForChildExit(child, "the other user's process to end"), 0)
        << "2: the other user could not be taken on; 3: it found the file free; 4: the folder";
}

// A folder shared by users on a network file system (exclusive locks only on
// descriptors open for writing): the lock file one user made is opened for
// writing by the next, so a copy of another user holding the folder is told
// as in use, not as a lock that failed (run as root, the other user is "nobody").
TEST(HoldFolderForProcess, AnotherUsersHoldOnANetworkFileSystemIsInUse) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be started here";
    testsupport::TempDir dir;
    for (fs::path p = dir.Path(); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
    LockRefusalGuard network(EBADF, true);
    const mode_t mask = ::umask(022); // the usual mask: new files are the owner's alone to write
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        const char ok = platform::HoldFolderForProcess(dir.Path()) == platform::FolderHold::Held ? 'y' : 'n';
        (void)::write(ready[1], &ok, 1);
        char end = 0;
        (void)::read(done[0], &end, 1); // held until the parent lets go
        ::_exit(0);
    }
    ::umask(mask);
    ::close(ready[1]);
    ::close(done[0]);
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, 'y') << "the first user holds the folder";
    const pid_t other = ::fork();
    if (other == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const platform::FolderHold hold = platform::HoldFolderForProcess(dir.Path());
        ::_exit(hold == platform::FolderHold::InUse ? 0 : hold == platform::FolderHold::Failed ? 3 : 4);
    }
    EXPECT_EQ(testsupport::WaitForChildExit(other, "the other user's process to end"), 0)
        << "2: the other user could not be taken on; 3: its hold failed; 4: it held the folder too";
    ::close(done[1]);
    EXPECT_EQ(testsupport::WaitForChildExit(holder, "the first user's process to end"), 0);
}

namespace {

// A child process of the user uid that holds folder (HoldFolderForProcess)
// until the parent lets go; the hold is read from ready ('h' held, 'u' in
// use, 'f' failed, 'x' not taken on as that user).
struct FolderHolder {
    pid_t pid = -1;
    int ready = -1, done = -1;
    FolderHolder(const std::string& folder, uid_t uid) {
        int r[2], d[2];
        if (::pipe(r) != 0 || ::pipe(d) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(r[0]);
            ::close(d[1]);
            char hold = 'x';
            if (uid == 0 || (::setgid(uid) == 0 && ::setuid(uid) == 0)) {
                const platform::FolderHold h = platform::HoldFolderForProcess(folder);
                hold = h == platform::FolderHold::Held ? 'h' : h == platform::FolderHold::InUse ? 'u' : 'f';
            }
            (void)::write(r[1], &hold, 1);
            char end = 0;
            (void)::read(d[0], &end, 1); // held until the parent lets go
            ::_exit(0);
        }
        ::close(r[1]);
        ::close(d[0]);
        ready = r[0];
        done = d[1];
    }
    char Hold() const {
        char hold = 0;
        return ::read(ready, &hold, 1) == 1 ? hold : 0;
    }
    ~FolderHolder() {
        ::close(done);
        ::close(ready);
        if (pid > 0) testsupport::WaitForChildExit(pid, "the holder to end");
    }
};

} // namespace

// A program folder its owner (root) may write and another user ("nobody")
// may not, without a lock file yet: whichever user starts first holds it,
// and the second is told it is in use. Again with the lock file the owner
// made, and where locks are granted only on descriptors open for writing.
TEST(HoldFolderForProcess, TwoUsersInEitherOrderOneHolds) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be started here";
    constexpr uid_t kOther = 65534;
    const mode_t mask = ::umask(022);
    for (const bool network : {false, true}) {
        for (const bool otherFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << (network ? "network locks, " : "")
                                            << (otherFirst ? "the other user" : "the owner") << " first");
            testsupport::TempDir dir;
            for (fs::path p = dir.Path(); p != p.root_path(); p = p.parent_path())
                fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
            const std::string folder = dir.File("program");
            fs::create_directories(folder);
            fs::permissions(folder,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::replace);
            if (network) {
                // The lock file the owner made at an earlier start.
                ::close(::open((folder + "/" + platform::kFolderLockName).c_str(), O_CREAT | O_RDWR, 0666));
                ::chmod((folder + "/" + platform::kFolderLockName).c_str(), 0666);
            }
            LockRefusalGuard locks(network ? EBADF : 0, network);
            FolderHolder first(folder, otherFirst ? kOther : 0);
            ASSERT_EQ(first.Hold(), 'h') << "the first holds the folder";
            FolderHolder second(folder, otherFirst ? 0 : kOther);
            EXPECT_EQ(second.Hold(), 'u') << "the second is told it is in use";
        }
    }
    ::umask(mask);
}

// A save's marker in a folder another user may write (umask 022): a save of
// that user that finds it left by a killed save takes it over, also where
// locks are granted only on descriptors open for writing. In a folder with
// the sticky bit, where nobody else could remove it, it stays its owner's.
TEST(HeldFile, AnotherUserWhoMayWriteTheFolderTakesItOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be started here";
    const mode_t mask = ::umask(022);
    for (const bool sticky : {false, true}) {
        SCOPED_TRACE(sticky ? "sticky folder" : "shared folder");
        testsupport::TempDir dir;
        for (fs::path p = dir.Path(); p != p.root_path(); p = p.parent_path())
            fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
        const std::string shared = dir.File("shared");
        fs::create_directories(shared);
        fs::permissions(shared, fs::perms::all | (sticky ? fs::perms::sticky_bit : fs::perms::none),
                        fs::perm_options::replace);
        const std::string marker = shared + "/t.saving";
        ASSERT_TRUE(LeaveUnheld(marker));
        LockRefusalGuard network(EBADF, true);
        const pid_t other = ::fork();
        if (other == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            platform::HeldFile taker;
            const platform::HeldFile::TakeOver took = taker.Take(marker);
            ::_exit(took == platform::HeldFile::TakeOver::Taken        ? 0
                    : took == platform::HeldFile::TakeOver::LockFailed ? 3
                                                                       : 4);
        }
        EXPECT_EQ(testsupport::WaitForChildExit(other, "the other user's take-over"), sticky ? 3 : 0)
            << "0: taken; 2: the other user could not be taken on; 3: its lock failed; 4: other";
    }
    ::umask(mask);
}
