// Lock files, opened one way for every lock: with the write bits of their
// folder and no wider, never anything but a regular file, never blocking;
// and a wait for one settings file's lock that holds up no other file.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/FileChangeLock.h"
#include "platform/FolderLock.h"
#include "platform/HeldFile.h"
#include "platform/Profile.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/LockFileHolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The umask for a scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A settings write, a folder lock and a held file in folders of each kind,
// under a mask that takes nothing away: each lock file (and the held file)
// is writable by group and others exactly where its folder is, never in a
// folder with the sticky bit.
TEST(LockFile, WriteBitsAreThoseOfTheFolderAndNoWider) {
    const ScopedUmask mask(0);
    const struct {
        mode_t folder;
        mode_t writeBits;
    } cases[] = {
        {0755, 0}, {0775, S_IWGRP}, {0777, S_IWGRP | S_IWOTH}, {01777, 0}, {0700, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.folder);
        const std::string folder = dir.File("f" + std::to_string(c.folder));
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        const std::string settings = folder + "/s.ini";
        ASSERT_TRUE(WritePrivateProfileString("S", "K", "1", settings.c_str()));
        ASSERT_EQ(platform::HoldFolderForProcess(folder), platform::FolderHold::Held);
        platform::HeldFile held;
        ASSERT_TRUE(held.Create(folder + "/t.saving", "x"));
        for (const std::string& made : {platform::FileChangeLock::LockPathFor(settings),
                                        folder + "/" + platform::kFolderLockName, folder + "/t.saving"}) {
            const mode_t mode = ModeOf(made);
            EXPECT_EQ(mode & (S_IWGRP | S_IWOTH), c.writeBits) << made << " " << std::oct << mode;
            EXPECT_NE(mode & S_IWUSR, 0u) << made;
        }
    }
}

// A lock file of this user's left wider than its folder allows (by an
// earlier version) is narrowed at its next use; another user's is used as
// it is (only its owner may change it) and the write is made all the same.
TEST(LockFile, AWiderLockFileIsNarrowedOnlyByItsOwner) {
    TempDir dir;
    const std::string folder = dir.File("program");
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const std::string settings = folder + "/s.ini";
    const std::string lock = platform::FileChangeLock::LockPathFor(settings);
    ::close(::open(lock.c_str(), O_CREAT | O_RDWR, 0666));
    ASSERT_EQ(::chmod(lock.c_str(), 0666), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "1", settings.c_str()));
    EXPECT_EQ(ModeOf(lock), 0644u);

    if (::geteuid() != 0) return; // another user's file needs root to be made here
    ASSERT_EQ(::chmod(lock.c_str(), 0666), 0);
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "2", settings.c_str()));
    EXPECT_EQ(ModeOf(lock), 0666u);
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", settings), "2");
}

// What a child told of a settings write: its result and the refusal text.
struct ChildWrite {
    int exit = -1;
    std::string told;
};

// Runs a settings write (and a take-over of the lock name as a held file) in
// a child process, so that a write that hung would fail the test at the
// bound instead of hanging it.
ChildWrite WriteInAChild(const std::string& settings, const std::string& lockPath) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // As root, the write is another user's, who may not write what this
        // user made (where a plain open of a FIFO falls back to reading).
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const BOOL written = WritePrivateProfileString("S", "K", "1", settings.c_str());
        const std::string told = platform::LastProfileWriteRefusal();
        (void)::write(out[1], told.data(), told.size());
        platform::HeldFile taker;
        const bool taken = taker.Take(lockPath) != platform::HeldFile::TakeOver::NotAFile;
        ::_exit(written ? 1 : taken ? 2 : 0);
    }
    ::close(out[1]);
    ChildWrite result;
    result.exit = testsupport::WaitForChildExit(child, "the settings write to end");
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.told.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    return result;
}

// Anything but a regular file at a settings file's lock name (made before
// the write, by this user or another) is refused, named, never opened to be
// waited on: a FIFO another user made would block a plain open for ever.
TEST(LockFile, AnythingButAFileAtTheLockNameIsRefusedNamed) {
    TempDir dir;
    for (fs::path p = dir.Path(); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    const std::string settings = dir.Write("s.ini", "[S]\nK=0\n");
    ASSERT_EQ(::chmod(settings.c_str(), 0644), 0);
    const std::string lock = platform::FileChangeLock::LockPathFor(settings);
    const std::string target = dir.Write("target", "");
    const struct {
        const char* word;
        std::function<bool()> make;
    } cases[] = {
        {"FIFO",
         [&] {
             // Not writable for the other user (run as root): a plain open
             // falls back to reading, which blocks on a FIFO.
             return ::mkfifo(lock.c_str(), 0644) == 0;
         }},
        {"folder", [&] { return ::mkdir(lock.c_str(), 0755) == 0; }},
        {"link", [&] { return ::symlink(target.c_str(), lock.c_str()) == 0; }},
        {"socket",
         [&] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (fd < 0 || lock.size() >= sizeof address.sun_path) return false;
             std::memcpy(address.sun_path, lock.c_str(), lock.size() + 1);
             const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         }},
        {"device", [&] { return ::mknod(lock.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::error_code ignored;
        fs::remove(lock, ignored);
        if (!c.make()) {
            // Devices are made only with the right to: elsewhere that case is left out.
            EXPECT_STREQ(c.word, "device") << "could not be made: " << std::strerror(errno);
            continue;
        }
        const ChildWrite child = WriteInAChild(settings, lock);
        EXPECT_EQ(child.exit, 0)
            << "1: the write was made; 2: the name was taken as a held file; 3: no other user";
        EXPECT_EQ(child.told, "the lock file " + lock + " is a " + c.word);
        EXPECT_EQ(TempDir::Read(settings), "[S]\nK=0\n");
    }
    std::error_code ignored;
    fs::remove(lock, ignored);
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "1", settings.c_str()));
    EXPECT_EQ(platform::LastProfileWriteRefusal(), "");
}

// A clock whose sleeps (a lock's wait) are counted and held until the test
// opens the gate; time does not pass meanwhile, so the wait never ends by
// itself.
class GateClock : public platform::IClock {
public:
    std::uint64_t TickMs() override { return 1000; }
    void SleepMs(std::uint32_t) override {
        ++m_sleeps;
        while (!m_open.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::int64_t NowSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
    int Sleeps() const { return m_sleeps.load(); }
    void Open() { m_open = true; }

private:
    std::atomic<int> m_sleeps{0};
    std::atomic<bool> m_open{false};
};

// A write waiting for another process's lock of one settings file holds up
// no other: a read and a write of another file are made while it still
// waits; once the lock is let go the waiting write is made too.
TEST(LockFile, AWaitForOneSettingsFileHoldsUpNoOther) {
    TempDir dir;
    const std::string waiting = dir.Write("a.ini", "[S]\nK=0\n");
    const std::string other = dir.Write("b.ini", "[S]\nK=0\n");
    GateClock clock;
    platform::ScopedClock scoped(clock);
    const pid_t holder = testsupport::ChildHoldingLockFile(platform::FileChangeLock::LockPathFor(waiting));
    ASSERT_GT(holder, 0);
    std::atomic<bool> waitingDone{false}, otherDone{false};
    BOOL waitingWritten = FALSE, otherWritten = FALSE;
    std::string otherRead;
    std::thread first([&] {
        waitingWritten = WritePrivateProfileString("S", "K", "1", waiting.c_str());
        waitingDone = true;
    });
    EXPECT_TRUE(
        testsupport::WaitFor("the write of a.ini to wait for its lock", [&] { return clock.Sleeps() > 0; }));
    std::thread second([&] {
        otherRead = GetPrivateProfileString("S", "K", "", other);
        otherWritten = WritePrivateProfileString("S", "K", "2", other.c_str());
        otherDone = true;
    });
    EXPECT_TRUE(testsupport::WaitFor("the read and the write of b.ini", [&] { return otherDone.load(); }));
    EXPECT_FALSE(waitingDone.load()) << "a.ini's write did not wait for its lock";
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    clock.Open();
    first.join();
    second.join();
    EXPECT_EQ(otherRead, "0");
    EXPECT_TRUE(otherWritten);
    EXPECT_TRUE(waitingWritten);
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", other), "2");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", waiting), "1");
}

} // namespace
