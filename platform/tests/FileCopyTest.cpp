#include "platform/FileCopy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "tests/support/TempDir.h"

namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// The copy holds the source's bytes and dates as they were at the start, also
// when a new file is renamed over the source while it is made; a second Wait
// gives the same answer.
TEST(BackgroundCopy, CopiesTheSourceAsItWasAtTheStart) {
    testsupport::TempDir dir;
    const std::string original = RandomBytes((9u << 20) + 123, 1); // several copy steps' worth
    const std::string from = dir.Write("run.zoz", original);
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
    const std::string replacement = dir.Write("new.zoz", RandomBytes(4096, 2));

    platform::CBackgroundCopy copy;
    ASSERT_TRUE(copy.Start(from, dir.File("run.bak")));
    ASSERT_EQ(std::rename(replacement.c_str(), from.c_str()), 0);
    EXPECT_TRUE(copy.Wait());
    EXPECT_TRUE(copy.Wait());
    EXPECT_TRUE(testsupport::TempDir::Read(dir.File("run.bak")) == original);
    struct stat st;
    ASSERT_EQ(::stat(dir.File("run.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);

    platform::CBackgroundCopy empty; // an empty file copies to an empty file
    ASSERT_TRUE(empty.Start(dir.Write("empty.zoz", std::string()), dir.File("empty.bak")));
    EXPECT_TRUE(empty.Wait());
    EXPECT_TRUE(Exists(dir.File("empty.bak")));
}

// A copy that cannot start leaves an existing target as it was and makes
// none where there is no source, a folder as source or no folder for the target.
TEST(BackgroundCopy, RefusedCopiesChangeNothing) {
    testsupport::TempDir dir;
    const std::string from = dir.Write("run.zoz", "new bytes");
    const std::string kept = dir.Write("run.bak", "earlier backup");
    struct Case {
        std::string from, to;
    } cases[] = {{from, kept},
                 {dir.File("missing.zoz"), dir.File("missing.bak")},
                 {dir.Path(), dir.File("folder.bak")},
                 {from, dir.File("no/such/folder.bak")}};
    for (const Case& c : cases) {
        platform::CBackgroundCopy copy;
        EXPECT_FALSE(copy.Start(c.from, c.to)) << c.to;
        EXPECT_FALSE(copy.Wait()) << c.to;
    }
    EXPECT_EQ(testsupport::TempDir::Read(kept), "earlier backup");
    EXPECT_FALSE(Exists(dir.File("missing.bak")));
    EXPECT_FALSE(Exists(dir.File("folder.bak")));
    platform::CBackgroundCopy never; // waiting without a start
    EXPECT_FALSE(never.Wait());
}

// Where the system cannot copy between the files (a pipe as source) the bytes
// are read and written; a target that takes no bytes is a failure.
TEST(BackgroundCopy, FallsBackToReadingAndWritingAndReportsWriteFailures) {
    testsupport::TempDir dir;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const std::string bytes = RandomBytes(3000, 3);
    ASSERT_EQ(::write(pipeFds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(pipeFds[1]);
    const int out = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(out, 0);
    int err = 0;
    EXPECT_TRUE(platform::CopyFileContents(pipeFds[0], out, err));
    ::close(pipeFds[0]);
    ::close(out);
    EXPECT_TRUE(testsupport::TempDir::Read(dir.File("out")) == bytes);

    const int in = ::open(dir.Write("src", bytes).c_str(), O_RDONLY);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(in, 0);
    if (full >= 0) {
        err = 0;
        EXPECT_FALSE(platform::CopyFileContents(in, full, err));
        EXPECT_EQ(err, ENOSPC);
        ::close(full);
    }
    ::close(in);
}
