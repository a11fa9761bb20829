// Settings files changed by several processes at once: each change is read,
// made and written under the file's change lock, which every process honours.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FileChangeLock.h"
#include "platform/HeldFile.h"
#include "platform/Profile.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/LockFileHolder.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;
using Kind = platform::ProfileChange::Kind;

// Reads what a child wrote to its pipe until the child closes it.
std::string ReadAll(int fd) {
    std::string out;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

} // namespace

// Two processes change one settings file many times at once, one key by key,
// the other in change sets of two keys, each key of its own twice, with
// rising values: at the end every key holds the last value its process was
// told was saved.
TEST(ProfileChangeLock, TwoProcessesAtOnceKeepEveryWriteToldSaved) {
    TempDir dir;
    const std::string file = dir.Write("shared.ini", "; both programs\r\n[Common]\r\nKeep=1\r\n");
    constexpr int kProcesses = 2, kRounds = 60, kKeys = 30;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    std::vector<int> results;
    for (int p = 0; p < kProcesses; ++p) {
        int result[2];
        ASSERT_EQ(::pipe(result), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(go[1]);
            ::close(result[0]);
            char start = 0;
            (void)::read(go[0], &start, 1); // both begin together
            std::map<std::string, int> saved;
            const std::string section = "Process" + std::to_string(p);
            for (int round = 1; round <= kRounds; ++round) {
                const std::string key = "K" + std::to_string(round % kKeys);
                if (p == 0) {
                    if (WritePrivateProfileString(section, key, std::to_string(round), file)) saved[key] = round;
                } else {
                    const std::string next = "K" + std::to_string((round + 1) % kKeys);
                    if (platform::WriteProfileChanges({{Kind::Value, section, key, std::to_string(round)},
                                                       {Kind::Value, section, next, std::to_string(round)}},
                                                      file))
                        saved[key] = saved[next] = round;
                }
            }
            std::string report;
            for (const auto& [key, value] : saved)
                report += key + " " + std::to_string(value) + "\n";
            (void)::write(result[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(result[1]);
        children.push_back(child);
        results.push_back(result[0]);
    }
    ::close(go[0]);
    ::close(go[1]); // let both go
    for (int p = 0; p < kProcesses; ++p) {
        EXPECT_EQ(testsupport::WaitForChildExit(children[p], "writer " + std::to_string(p) + " to end"), 0);
        std::istringstream report(ReadAll(results[p]));
        ::close(results[p]);
        const std::string section = "Process" + std::to_string(p);
        int keys = 0;
        std::string key;
        int value = 0;
        while (report >> key >> value) {
            ++keys;
            EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(section, key, -1, file)), value)
                << section << " " << key << ": a write told saved was undone";
        }
        EXPECT_EQ(keys, kKeys) << section << ": every key was saved at least once";
    }
    EXPECT_EQ(GetPrivateProfileInt("Common", "Keep", 0, file), 1u);
}

// A lock another process keeps beyond the wait refuses the write, whole,
// with the file as it was; a change that leaves the file as it reads needs
// no lock. The lock goes with its holder, even a killed one: the next write
// has it at once.
TEST(ProfileChangeLock, HeldBeyondTheWaitRefusesTheWriteUntilItsHolderIsGone) {
    TempDir dir;
    const std::string original = "[S]\r\nA=1\r\nB=2\r\n";
    const std::string file = dir.Write("held.ini", original);
    const pid_t holder = testsupport::ChildHoldingLockFile(platform::FileChangeLock::LockPathFor(file));
    ASSERT_GT(holder, 0) << "another program holding the change lock";
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    const std::uint64_t before = clock.TickMs();
    EXPECT_FALSE(WritePrivateProfileString("S", "A", "9", file.c_str()));
    EXPECT_GE(clock.TickMs() - before, 1000u) << "refused before waiting for the holder";
    EXPECT_FALSE(platform::WriteProfileChanges(
        {{Kind::Value, "S", "A", "9"}, {Kind::Text, "S", "C", "two\nlines"}}, file));
    EXPECT_FALSE(platform::WriteProfileText("S", "C", "x", file));
    EXPECT_EQ(TempDir::Read(file), original);
    EXPECT_TRUE(WritePrivateProfileString("S", "B", "2", file.c_str())) << "a value as it is needs no lock";

    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    const std::uint64_t afterKill = clock.TickMs();
    EXPECT_TRUE(WritePrivateProfileString("S", "A", "9", file.c_str()));
    EXPECT_EQ(clock.TickMs(), afterKill) << "the killed holder's lock was waited for";
    EXPECT_EQ(GetPrivateProfileString("S", "A", "", file), "9");

    // A lock refused for another reason than a holder is a refusal too.
    platform::SimulateLockRefusal(ENOLCK, false);
    EXPECT_FALSE(WritePrivateProfileString("S", "A", "10", file.c_str()));
    platform::SimulateLockRefusal(0, false);
    EXPECT_EQ(GetPrivateProfileString("S", "A", "", file), "9");
}

// The lock file is made beside the file (beside the file a link names; its
// bits are those of LockFileTest); a read-only folder gets none: reads and
// writes that change nothing take no lock, a change is refused.
TEST(ProfileChangeLock, LockFileBesideTheFileAndNeverMadeInAReadOnlyFolder) {
    TempDir dir;
    const std::string file = dir.File("a.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "1", file.c_str()));
    const std::string lockFile = platform::FileChangeLock::LockPathFor(file);
    EXPECT_EQ(lockFile, dir.File(".a.ini.lock"));
    EXPECT_TRUE(fs::is_regular_file(lockFile));

    fs::create_directory(dir.File("real"));
    const std::string real = dir.Write("real/b.ini", "[S]\nK=1\n");
    fs::create_symlink(real, dir.File("link.ini"));
    EXPECT_EQ(platform::FileChangeLock::LockPathFor(dir.File("link.ini")), dir.File("real/.b.ini.lock"));

    const std::string readOnly = dir.File("ro");
    fs::create_directory(readOnly);
    const std::string settings = dir.Write("ro/c.ini", "[S]\nK=1\n");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", settings), "1");
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "1", settings.c_str()));
    EXPECT_TRUE(platform::WriteProfileChanges({{Kind::Value, "S", "K", "1"}}, settings));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "2", settings.c_str()));
    fs::permissions(readOnly, fs::perms::owner_all);
    EXPECT_EQ(TempDir::Read(settings), "[S]\nK=1\n");
    EXPECT_FALSE(fs::exists(platform::FileChangeLock::LockPathFor(settings)));
}

// Another user sharing the folder on a network file system (exclusive locks
// only on descriptors open for writing) opens the lock file the first user
// made for writing, so its change is locked and made (run as root, the other
// user is "nobody").
TEST(ProfileChangeLock, AnotherUserOnANetworkFileSystemLocksTheSameFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be started here";
    TempDir dir;
    for (fs::path p = dir.Path(); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
    const std::string file = dir.File("shared.ini");
    const mode_t mask = ::umask(022);
    const bool written = WritePrivateProfileString("S", "First", "1", file.c_str());
    ::umask(mask);
    ASSERT_TRUE(written);
    fs::permissions(file, fs::perms::all, fs::perm_options::add); // the settings file is shared too
    platform::SimulateLockRefusal(EBADF, true);
    const pid_t other = ::fork();
    if (other == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(WritePrivateProfileString("S", "Second", "2", file.c_str()) ? 0 : 3);
    }
    platform::SimulateLockRefusal(0, false);
    EXPECT_EQ(testsupport::WaitForChildExit(other, "the other user's write to end"), 0)
        << "2: the other user could not be taken on; 3: its write was refused";
    EXPECT_EQ(GetPrivateProfileString("S", "Second", "", file), "2");
}
