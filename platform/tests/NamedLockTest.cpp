/*
 * Tests NamedLock, a lock named by any string and kept as a file in the user's runtime folder. It
 * checks how names become file names, which holders see the lock taken within one process and
 * across processes, and which runtime folder is chosen. A lock ends with Release, with destruction
 * of its object, or with the exit of the holding process, even if the lock file is left behind.
 */
#include "platform/NamedLock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "platform/Shell.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/TempDir.h"

namespace {

using platform::NamedLock;
using Result = platform::NamedLock::Result;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Each test gets a runtime folder of its own.
class NamedLockTest : public ::testing::Test {
protected:
    TempDir m_dir;
    // Each test points XDG_RUNTIME_DIR at a fresh temporary folder, so lock files land there and
    // tests do not share locks.
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.Path().c_str()};
};

TEST(NamedLockNames, FileNamesAreSafeAndKeepNamesApart) {
    // The names include separators, a dot-dot path, and a space and underscores that plain
    // character replacement would merge. They also include a case difference, two 400-character
    // names differing only at the end, and the empty name. Each must give a distinct file name.
    const std::string names[] = {
        "ScarvonApp060307-{1EE143D4-4CBD-4346-A7D7-930DB59EA51B}-TEAM-bob",
        "Qir_USB_Automatic_Install",
        "a/b",
        "a_b",
        "a b",
        "../../etc/passwd",
        "A_B",
        std::string(400, 'x'),
        std::string(400, 'x') + "y",
        "",
    };
    std::set<std::string> files;
    for (const std::string& n : names) {
        std::string f = NamedLock::FileNameFor(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(f.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-{}"),
                  std::string::npos);
        // No file name is longer than 200 characters or starts with a dot, so the long names must
        // be shortened in a way that still keeps them apart.
        EXPECT_LE(f.size(), 200u);
        EXPECT_NE(f.substr(0, 1), ".");
        files.insert(f);
    }
    EXPECT_EQ(files.size(), std::size(names));
    // A name made only of allowed characters appears whole in its file name.
    EXPECT_NE(NamedLock::FileNameFor("Qir_USB_Automatic_Install").find("Qir_USB_Automatic_Install"),
              std::string::npos);
}

TEST_F(NamedLockTest, SecondHolderInTheProcessSeesItExists) {
    auto first = std::make_unique<NamedLock>("App-{GUID}-dom-user");
    EXPECT_EQ(first->Acquire(), Result::Acquired);
    EXPECT_FALSE(first->AlreadyExisted());
    EXPECT_EQ(first->Acquire(), Result::Acquired); // again by the holder
    EXPECT_EQ(first->Path().rfind(m_dir.Path(), 0), 0u);

    NamedLock second("App-{GUID}-dom-user");
    // A second object with the same name in the same process is refused, although the holder
    // itself may acquire again.
    EXPECT_EQ(second.Acquire(), Result::AlreadyExists);
    EXPECT_TRUE(second.AlreadyExisted());
    EXPECT_FALSE(second.IsHeld());

    NamedLock other("App-{GUID}-dom-otheruser");
    EXPECT_EQ(other.Acquire(), Result::Acquired);

    first.reset(); // released with its holder
    EXPECT_EQ(second.Acquire(), Result::Acquired);
    second.Release();
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(NamedLock("App-{GUID}-dom-user").Acquire(), Result::Acquired);
}

TEST_F(NamedLockTest, HeldByAnotherProcessUntilItEnds) {
    const char* name = "Qir_USB_Automatic_Install";
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedLock lock(name);
        char r = lock.Acquire() == Result::Acquired ? 'A' : 'x';
        (void)!write(ready[1], &r, 1);
        char c;
        (void)!read(go[0], &c, 1);
        _exit(0); // ends without releasing, as a crash would
    }
    char r = 0;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    EXPECT_EQ(r, 'A');
    NamedLock mine(name);
    EXPECT_EQ(mine.Acquire(), Result::AlreadyExists);
    (void)!write(go[1], "g", 1);
    EXPECT_EQ(testsupport::WaitForChildExit(child, "the lock holder's end"), 0);
    EXPECT_EQ(mine.Acquire(), Result::Acquired); // the lock file left behind does not block
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);
}

// A holder that ends while a program it started keeps running (the analysis
// program starting the download program) leaves the lock free.
TEST_F(NamedLockTest, StartedProgramsDoNotInheritTheLock) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        NamedLock lock("Inherit-Test");
        int pid = -1;
        // While holding the lock, the child starts a long-running sleep and sends back its pid, or
        // -1 if either step failed.
        if (lock.Acquire() != Result::Acquired ||
            platform::shell_detail::Spawn({"sleep", "30"}, {}, -1, pid) != 0)
            pid = -1;
        (void)!write(report[1], &pid, sizeof pid);
        _exit(0);
    }
    int started = -1;
    ASSERT_EQ(read(report[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
    EXPECT_EQ(testsupport::WaitForChildExit(holder, "the lock holder's end"), 0);
    ASSERT_GT(started, 0);
    // The sleep is still running at this point, so success shows the started program did not keep
    // the lock. The sleep is killed afterwards.
    EXPECT_EQ(NamedLock("Inherit-Test").Acquire(), Result::Acquired);
    kill(started, SIGKILL);
    close(report[0]);
    close(report[1]);
}

TEST(NamedLockFolder, RuntimeFolderMustBePrivate) {
    TempDir dir;
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
        EXPECT_EQ(platform::UserRuntimeFolder(), dir.Path());
    }
    std::string fallback = "/tmp/fenno-" + std::to_string(geteuid());
    // Once the folder is open to others it is not used. The fallback /tmp/fenno-<euid> is chosen
    // instead, just as when the variable is unset.
    chmod(dir.Path().c_str(), 0777); // open to others: not taken
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
        EXPECT_EQ(platform::UserRuntimeFolder(), fallback);
    }
    ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(platform::UserRuntimeFolder(), fallback);
    struct stat st {};
    // lstat looks at the fallback path itself. It must be a real directory and not a link to one,
    // with mode 0700 and owned by this user.
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}

} // namespace
