#include "platform/AtomicRewrite.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/FileIdentity.h"
#include "platform/KeptFile.h"
#include "platform/SimulatedDisk.h"
#include "platform/Temporaries.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "tests/support/ChildTestRun.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::size_t EntryCount(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

TEST(FileException, CausesAndTexts) {
    EXPECT_STREQ(CFileException::CauseText(CFileException::none), "No error occurred.");
    EXPECT_STREQ(CFileException::CauseText(CFileException::badPath), "All or part of the path is invalid.");
    EXPECT_STREQ(CFileException::CauseText(CFileException::sharingViolation),
                 "SHARE.EXE was not loaded, or a shared region was locked.");
    EXPECT_STREQ(CFileException::CauseText(CFileException::endOfFile), "The end of file was reached.");
    EXPECT_EQ(CFileException::endOfFile, 14);
    EXPECT_STREQ(CFileException::CauseText(15), "");
    EXPECT_STREQ(CFileException::CauseText(-1), "");
    EXPECT_EQ(CFileException(99, 0, "x").GetErrorMessage(), "An unspecified error occurred.");
    EXPECT_EQ(CFileException(CFileException::diskFull, ENOSPC, "x").GetErrorMessage(), "The disk is full.");

    struct Case {
        int err;
        int cause;
    };
    const Case cases[] = {
        {0, CFileException::none},
        {ENOENT, CFileException::fileNotFound},
        {ENOTDIR, CFileException::badPath},
        {EMFILE, CFileException::tooManyOpenFiles},
        {EACCES, CFileException::accessDenied},
        {EISDIR, CFileException::accessDenied},
        {EBADF, CFileException::invalidFile},
        {ESPIPE, CFileException::badSeek},
        {EIO, CFileException::hardIO},
        {ENOSPC, CFileException::diskFull},
        {EDEADLK, CFileException::lockViolation},
        {EPROTO, CFileException::genericException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileException::OsErrorToCause(c.err), c.cause) << "errno " << c.err;
}

TEST(File, OpenFailuresGiveTheirCauses) {
    testsupport::TempDir dir;
    std::string file = dir.Write("a.zoz", "RD");
    struct Case {
        std::string path;
        unsigned flags;
        int cause;
    };
    const Case cases[] = {
        {dir.File("missing.zoz"), CFile::modeRead, CFileException::fileNotFound},
        {dir.File("missing.zoz"), CFile::modeWrite, CFileException::fileNotFound},
        {dir.File("nofolder/a.zoz"), CFile::modeRead, CFileException::badPath},
        {dir.File("nofolder/a.zoz"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath},
        {file + "/x", CFile::modeRead, CFileException::badPath}, // a file used as a folder
        // A folder is not a file, for writing or reading, whoever asks.
        {dir.Path(), CFile::modeWrite, CFileException::accessDenied},
        {dir.Path(), CFile::modeRead, CFileException::accessDenied},
        {"", CFile::modeRead, CFileException::badPath},
    };
    for (const Case& c : cases) {
        CFile f;
        CFileException e;
        EXPECT_FALSE(f.Open(c.path, c.flags, &e)) << c.path;
        EXPECT_EQ(e.m_cause, c.cause) << c.path;
        EXPECT_EQ(e.m_strFileName, c.path);
        EXPECT_FALSE(f.IsOpen());
    }
    try {
        CFile f(dir.File("missing.zoz"), CFile::modeRead);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_lOsError, ENOENT);
    }
}

TEST(File, PermissionDeniedIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root is not stopped by file permissions";
    testsupport::TempDir dir;
    std::string file = dir.Write("locked.ini", "x");
    chmod(file.c_str(), 0);
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(file, CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
}

TEST(File, CreateTruncatesUnlessNoTruncate) {
    testsupport::TempDir dir;
    std::string path = dir.Write("a.bin", "0123456789");
    {
        CFile f(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetLength(), 10u);
        f.SeekToEnd();
        f.Write("AB", 2);
    }
    EXPECT_EQ(testsupport::TempDir::Read(path), "0123456789AB");
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 0u);
        f.Write("xy", 2);
        f.Close();
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(testsupport::TempDir::Read(path), "xy");
    {
        // Plain modeWrite opens an existing file without truncating it.
        CFile f(path, CFile::modeWrite);
        f.Write("Z", 1);
    }
    EXPECT_EQ(testsupport::TempDir::Read(path), "Zy");
}

TEST(File, ReadSeekAndLength) {
    testsupport::TempDir dir;
    std::string path = dir.Write("a.bin", "0123456789");
    CFile f(path, CFile::modeReadWrite);
    EXPECT_EQ(f.GetFileName(), "a.bin");
    EXPECT_EQ(f.GetFilePath(), path);

    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(f.GetPosition(), 4u);
    EXPECT_EQ(f.Seek(-2, CFile::end), 8u);
    EXPECT_EQ(f.Read(buf, 16), 2u); // fewer at the end of the file
    EXPECT_EQ(f.Read(buf, 16), 0u);
    EXPECT_EQ(f.Seek(-3, CFile::current), 7u);
    EXPECT_EQ(f.SeekToBegin(), 0u);

    // Before the start of the file: badSeek, position unchanged.
    try {
        f.Seek(-1, CFile::begin);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
    EXPECT_EQ(f.GetPosition(), 0u);

    f.SetLength(3);
    EXPECT_EQ(f.GetLength(), 3u);
    f.SetLength(6);
    EXPECT_EQ(f.GetLength(), 6u);
    f.Flush();
    f.Close();
    EXPECT_EQ(testsupport::TempDir::Read(path), std::string("012\0\0\0", 6));
}

TEST(File, ErrorsDuringUseThrowTheirCauses) {
    CFile closed;
    char buf[4];
    try {
        closed.Read(buf, 4);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
    }
    EXPECT_THROW(closed.GetLength(), CFileException);
    closed.Close(); // closing a closed file is harmless

    // /dev/full accepts the open and refuses every byte: a full disk.
    CFile full;
    ASSERT_TRUE(full.Open("/dev/full", CFile::modeWrite));
    try {
        full.Write("x", 1);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_EQ(e.m_strFileName, "/dev/full");
    }
}

TEST(File, ReadWholeFile) {
    testsupport::TempDir dir;
    std::vector<unsigned char> content(100000);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<unsigned char>(i * 7);
    std::string path = dir.Write("big.zoz", content);
    std::vector<unsigned char> out{1, 2, 3};
    EXPECT_TRUE(ReadWholeFile(path, out));
    EXPECT_EQ(out, content);

    EXPECT_TRUE(ReadWholeFile(dir.Write("empty", ""), out));
    EXPECT_TRUE(out.empty());

    CFileException e;
    out = {1};
    EXPECT_FALSE(ReadWholeFile(dir.File("none.zoz"), out, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ReadWholeFile(dir.Path(), out, &e));
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
}

TEST(File, CopyFile) {
    testsupport::TempDir dir;
    std::string src = dir.Write("src.zoz", "new");
    chmod(src.c_str(), 0640);
    std::string dst = dir.Write("dst.zoz", "old");

    EXPECT_FALSE(CopyFile(src, dst, true)); // fail-if-exists keeps the target
    EXPECT_EQ(testsupport::TempDir::Read(dst), "old");

    EXPECT_TRUE(CopyFile(src, dst, false));
    EXPECT_EQ(testsupport::TempDir::Read(dst), "new");

    std::string fresh = dir.File("fresh.zoz");
    EXPECT_TRUE(CopyFile(src, fresh, true));
    EXPECT_EQ(testsupport::TempDir::Read(fresh), "new");
    EXPECT_EQ(ModeOf(fresh), 0640u);

    EXPECT_FALSE(CopyFile(dir.File("none"), dir.File("x"), false));
    EXPECT_FALSE(fs::exists(dir.File("x")));
    EXPECT_FALSE(CopyFile(src, src, false));
    EXPECT_EQ(testsupport::TempDir::Read(src), "new");
    EXPECT_FALSE(CopyFile(dir.Path(), dir.File("y"), false)); // a folder is not copied

    // A read-only target stays as it is, even for root.
    std::string ro = dir.Write("ro.zoz", "keep");
    ASSERT_TRUE(SetReadOnly(ro, true));
    EXPECT_FALSE(CopyFile(src, ro, false));
    EXPECT_EQ(testsupport::TempDir::Read(ro), "keep");

    EXPECT_EQ(EntryCount(dir.Path()), 4u); // src, dst, fresh, ro: no temporaries left
}

TEST(File, DeleteMoveAndReadOnly) {
    testsupport::TempDir dir;
    std::string a = dir.Write("a.ini", "a");
    std::string b = dir.Write("b.ini", "b");

    EXPECT_FALSE(IsReadOnly(a));
    EXPECT_TRUE(SetReadOnly(a, true));
    EXPECT_TRUE(IsReadOnly(a));
    EXPECT_EQ(ModeOf(a) & 0222, 0u);
    EXPECT_FALSE(DeleteFile(a));         // the attribute protects it
    EXPECT_FALSE(MoveFileReplace(b, a)); // also from being replaced
    EXPECT_EQ(testsupport::TempDir::Read(a), "a");
    EXPECT_TRUE(SetReadOnly(a, false));
    EXPECT_FALSE(IsReadOnly(a));
    EXPECT_FALSE(IsReadOnly(dir.File("none")));
    EXPECT_FALSE(SetReadOnly(dir.File("none"), true));

    EXPECT_TRUE(MoveFileReplace(b, a));
    EXPECT_EQ(testsupport::TempDir::Read(a), "b");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(MoveFileReplace(b, a)); // the source is gone
    EXPECT_FALSE(MoveFileReplace(a, dir.Path()));
    EXPECT_TRUE(fs::exists(a));

    EXPECT_FALSE(DeleteFile(dir.Path()));
    EXPECT_TRUE(DeleteFile(a));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(DeleteFile(a));

    EXPECT_EQ(FileSize(dir.Write("five", "12345")), 5);
    EXPECT_EQ(FileSize(dir.File("none")), -1);
    EXPECT_EQ(FileSize(dir.Path()), -1);
}

// A write into a folder removes the temporaries that killed writes left there
// (our naming pattern, nobody holding them, whatever pid they carry and however
// new they are: a writer holds its temporary locked from its creation until it
// is renamed into place) and touches nothing else.
TEST(File, WritesRemoveStaleTemporariesOnly) {
    testsupport::TempDir dir;
    // A save killed mid-way: its process is gone, its copy stays.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string name = ".QIR_AnalysisZoz.bak.tmp-" + std::to_string(getpid()) + "-0-6576a1b2";
        const int fd = open(dir.File(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        _exit(fd >= 0 && write(fd, "partial", 7) == 7 ? 0 : 1);
    }
    ASSERT_EQ(testsupport::WaitForChildExit(child, "the killed save's process to end"), 0);
    const std::string killed = dir.File(".QIR_AnalysisZoz.bak.tmp-" + std::to_string(child) + "-0-6576a1b2");
    const std::string self = std::to_string(getpid());
    // Our own pid (as a program in its own pid numbering may carry a killed
    // one's): free is stale, old or fresh; held is not.
    const std::string old = dir.Write(".run.zoz.tmp-" + self + "-7-1", "old");
    const struct timespec dayAgo[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), dayAgo, 0), 0);
    const std::string fresh = dir.Write(".run.zoz.tmp-" + self + "-8-2", "fresh");
    const std::string held = dir.Write(".run.zoz.tmp-" + self + "-9-3", "held");
    ASSERT_EQ(utimensat(AT_FDCWD, held.c_str(), dayAgo, 0), 0);
    const int heldFd = open(held.c_str(), O_RDONLY);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(flock(heldFd, LOCK_EX), 0);
    // Names that only look alike.
    const std::string others[] = {
        dir.Write("run.zoz.tmp-1-2-3", "no dot"),     dir.Write(".run.zoz.tmp-1-2", "short"),
        dir.Write(".run.zoz.tmp-1-2-3x", "not hex"),  dir.Write(".tmp-1-2-3", "no name"),
        dir.Write(".run.zoz.tmp-a-2-3", "not a pid"), dir.Write("run.zoz", "the file"),
        dir.Write(".run.zoz.bak", "a hidden copy"),
    };
    for (const std::string& f : others)
        ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), dayAgo, 0), 0);

    ASSERT_TRUE(AtomicRewrite(dir.File("other.ini"), Bytes("[A]\n")));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(held));
    for (const std::string& f : others)
        EXPECT_TRUE(fs::exists(f)) << f;
    close(heldFd);

    // Copies through a temporary clean up the same way.
    ASSERT_EQ(utimensat(AT_FDCWD, held.c_str(), dayAgo, 0), 0);
    ASSERT_TRUE(platform::CopyFile(dir.File("run.zoz"), dir.File("QIR_AnalysisZoz.bak"), false));
    EXPECT_FALSE(fs::exists(held));
}

// A save removes the temporaries that killed writes left in its folder, of its
// own file and of others, whatever pid they carry (a new process may have the
// killed one's pid, or a live process another's) and however new they are,
// unless a writer holds one.
TEST(File, SaveRemovesItsOwnFilesStaleTemporaries) {
    testsupport::TempDir dir;
    const std::string self = std::to_string(getpid());
    const std::string run = dir.Write("run.zoz", "old");
    struct Entry {
        std::string name;
        bool removed;
    };
    const Entry entries[] = {
        {".run.zoz.tmp-" + self + "-3-6576a1b2", true}, // this process's pid: reused after a kill
        {".run.zoz.tmp-1-0-6576a1b2", true},            // a live pid that is not the writer
        {".run.zoz.tmp-" + self + "-4-1", false},       // held by a writer (locked below)
        {".lap.zoz.tmp-" + self + "-5-1", true},        // another file's, its pid alive
        {".run.zoz.bak.tmp-" + self + "-6-1", true},    // the backup's
        {".run.zoz.tmp-1-2-3.tmp-" + self + "-7-1", true},
        {".run.zoz.tmp-" + self + "-8", false}, // not our naming
        {"run.zoz.tmp-" + self + "-9-1", false},
    };
    for (const Entry& e : entries)
        dir.Write(e.name, "partial");
    const int heldFd = open(dir.File(entries[2].name).c_str(), O_RDONLY);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(flock(heldFd, LOCK_EX), 0);

    ASSERT_TRUE(AtomicRewrite(run, Bytes("new")));
    EXPECT_EQ(testsupport::TempDir::Read(run), "new");
    for (const Entry& e : entries)
        EXPECT_EQ(fs::exists(dir.File(e.name)), !e.removed) << e.name;
    close(heldFd);

    // The backup copy, written through a temporary too, cleans up the same way.
    ASSERT_TRUE(platform::CopyFile(run, dir.File("run.zoz.bak"), false));
    EXPECT_FALSE(fs::exists(dir.File(entries[2].name)));
    // Nothing of ours is left behind by the saves themselves.
    std::vector<std::string> left;
    for (const auto& f : fs::directory_iterator(dir.Path()))
        left.push_back(f.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {"run.zoz", "run.zoz.bak"};
    for (std::size_t i : {6u, 7u})
        expected.push_back(entries[i].name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// A file kept aside while it is replaced comes back with its very bytes and
// its permissions, through a link in its place too, also on a full disk; the
// second name goes with the object, and a cleaner leaves it while it is kept.
TEST(File, KeptFileComesBackByteForByte) {
    testsupport::TempDir dir;
    const std::string run = dir.Write("run.zoz", "version 550 bytes");
    ASSERT_EQ(chmod(run.c_str(), 0640), 0);
    ASSERT_EQ(symlink(run.c_str(), dir.File("link.zoz").c_str()), 0);
    for (const std::string& path : {run, dir.File("link.zoz")}) {
        SCOPED_TRACE(path);
        {
            KeptFile kept;
            ASSERT_TRUE(kept.Keep(path));
            ASSERT_TRUE(AtomicRewrite(dir.File("other.ini"), Bytes("x"))); // a cleaner runs
            ASSERT_TRUE(AtomicRewrite(path, Bytes("version 600, longer bytes")));
            SimulateFullDisk(dir.Path(), 0);
            EXPECT_TRUE(kept.PutBack());
            SimulateFullDisk("", 0);
        }
        EXPECT_EQ(testsupport::TempDir::Read(run), "version 550 bytes");
        struct stat st {};
        ASSERT_EQ(stat(run.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_TRUE(fs::is_symlink(dir.File("link.zoz")));
    }
    {
        // Kept and not needed: the file stays as written.
        KeptFile kept;
        ASSERT_TRUE(kept.Keep(run));
        ASSERT_TRUE(AtomicRewrite(run, Bytes("new")));
    }
    EXPECT_EQ(testsupport::TempDir::Read(run), "new");
    std::vector<std::string> left;
    for (const auto& f : fs::directory_iterator(dir.Path()))
        left.push_back(f.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"link.zoz", "other.ini", "run.zoz"}));
    KeptFile none;
    EXPECT_FALSE(none.Keep(dir.File("missing.zoz")));
    EXPECT_TRUE(none.PutBack());
}

// A folder that takes no second name cannot take the new file either: the
// file is not kept aside, nothing is made there and the file stays as it is;
// a folder beside it, or below it, is not concerned.
TEST(File, AFileIsNotKeptAsideWhereItsFolderTakesNoName) {
    testsupport::TempDir dir;
    const std::string run = dir.Write("run.zoz", "old bytes");
    fs::create_directory(dir.File("below"));
    const std::string below = dir.Write("below/run.zoz", "below");
    for (const std::string& spelt : {dir.Path(), dir.Path() + "/"}) {
        SCOPED_TRACE(spelt);
        SimulateReadOnlyFolder(spelt);
        KeptFile kept;
        errno = 0;
        EXPECT_FALSE(kept.Keep(run));
        EXPECT_EQ(errno, EACCES);
        EXPECT_FALSE(kept.IsKept());
        CFileException e;
        EXPECT_FALSE(AtomicRewrite(run, Bytes("new"), &e));
        EXPECT_EQ(e.m_lOsError, EACCES);
        KeptFile other;
        EXPECT_TRUE(other.Keep(below));
        SimulateReadOnlyFolder("");
    }
    EXPECT_EQ(testsupport::TempDir::Read(run), "old bytes");
    std::vector<std::string> left;
    for (const auto& f : fs::directory_iterator(dir.Path()))
        left.push_back(f.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"below", "run.zoz"}));
}

// A second name a killed write left is a link of the very file it kept:
// the next keep, write or load in the folder removes it (a lock taken on the
// file first would make it look held), and the file stays whole.
TEST(File, ASecondNameAKilledWriteLeftGoesAtTheNextWriteOrLoad) {
    testsupport::TempDir dir;
    const std::string run = dir.Write("run.zoz", "old bytes");
    const std::string stale = dir.File(".run.zoz.tmp-" + std::to_string(getpid()) + "-1073741824-6576a1b2");
    auto hidden = [&] {
        std::vector<std::string> out;
        for (const auto& f : fs::directory_iterator(dir.Path()))
            if (f.path().filename().string().rfind('.', 0) == 0) out.push_back(f.path().filename().string());
        return out;
    };
    ASSERT_EQ(link(run.c_str(), stale.c_str()), 0);
    {
        KeptFile kept;
        ASSERT_TRUE(kept.Keep(run));
        ASSERT_TRUE(AtomicRewrite(run, Bytes("new bytes")));
    }
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_EQ(testsupport::TempDir::Read(run), "new bytes");
    // At a load: the folder is cleaned without a write.
    ASSERT_EQ(link(run.c_str(), stale.c_str()), 0);
    RemoveStaleTemporariesIn(dir.Path());
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_EQ(testsupport::TempDir::Read(run), "new bytes");
    // One a live keep holds stays.
    KeptFile held;
    ASSERT_TRUE(held.Keep(run));
    RemoveStaleTemporariesIn(dir.Path());
    EXPECT_EQ(hidden().size(), 1u);
}

// Where the file system has no hard links the file is kept in memory: a
// file that never left is not rewritten to be put back, one replaced comes
// back with its bytes and permissions, and a put-back its folder refuses is
// not reported done.
TEST(File, AFileKeptInMemoryIsPutBackOnlyWhenItLeft) {
    testsupport::TempDir dir;
    const std::string run = dir.Write("run.zoz", "version 550 bytes");
    ASSERT_EQ(chmod(run.c_str(), 0640), 0);
    SimulateFolderWithoutLinks(dir.Path());
    struct stat before {
    }, after{};
    ASSERT_EQ(stat(run.c_str(), &before), 0);
    {
        KeptFile kept;
        ASSERT_TRUE(kept.Keep(run));
        SimulateReadOnlyFolder(dir.Path()); // a rewrite would fail: there is none
        EXPECT_TRUE(kept.PutBack());
        SimulateReadOnlyFolder("");
    }
    ASSERT_EQ(stat(run.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not rewritten";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    {
        KeptFile kept;
        ASSERT_TRUE(kept.Keep(run));
        ASSERT_TRUE(AtomicRewrite(run, Bytes("version 600, longer bytes")));
        SimulateReadOnlyFolder(dir.Path());
        errno = 0;
        EXPECT_FALSE(kept.PutBack());
        EXPECT_EQ(errno, EACCES);
        SimulateReadOnlyFolder("");
        EXPECT_EQ(testsupport::TempDir::Read(run), "version 600, longer bytes");
        EXPECT_TRUE(kept.PutBack());
    }
    SimulateFolderWithoutLinks("");
    EXPECT_EQ(testsupport::TempDir::Read(run), "version 550 bytes");
    ASSERT_EQ(stat(run.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    std::vector<std::string> left;
    for (const auto& f : fs::directory_iterator(dir.Path()))
        left.push_back(f.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"run.zoz"});
}

TEST(File, AtomicRewriteReplacesAndKeepsPermissions) {
    testsupport::TempDir dir;
    std::string path = dir.Write("run.zoz", "old contents");
    chmod(path.c_str(), 0604);
    CFileException e;
    EXPECT_TRUE(AtomicRewrite(path, Bytes("new"), &e));
    EXPECT_EQ(e.m_cause, CFileException::none);
    EXPECT_EQ(testsupport::TempDir::Read(path), "new");
    EXPECT_EQ(ModeOf(path), 0604u);

    // A new file gets the usual mode for new files.
    mode_t mask = umask(0);
    umask(mask);
    std::string fresh = dir.File("Fenno.ini");
    EXPECT_TRUE(AtomicRewrite(fresh, Bytes("[Main]\n")));
    EXPECT_EQ(testsupport::TempDir::Read(fresh), "[Main]\n");
    EXPECT_EQ(ModeOf(fresh), 0666u & ~mask);

    EXPECT_TRUE(AtomicRewrite(fresh, nullptr, 0));
    EXPECT_EQ(FileSize(fresh), 0);

    // Through a symbolic link the file it names is rewritten; the link stays.
    std::string link = dir.File("link.zoz");
    fs::create_symlink(path, link);
    EXPECT_TRUE(AtomicRewrite(link, Bytes("via link")));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testsupport::TempDir::Read(path), "via link");

    EXPECT_EQ(EntryCount(dir.Path()), 3u); // no temporaries left
}

TEST(File, AtomicRewriteFailureLeavesEverythingAsItWas) {
    testsupport::TempDir dir;
    // The target is a folder with something in it: the rename cannot happen,
    // and the temporary written beside it must go.
    std::string folder = dir.File("run.zoz");
    dir.Write("run.zoz/inside.txt", "keep");
    CFileException e;
    EXPECT_FALSE(AtomicRewrite(folder, Bytes("data"), &e));
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    EXPECT_EQ(e.m_strFileName, folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(testsupport::TempDir::Read(folder + "/inside.txt"), "keep");

    // A read-only target is not rewritten.
    std::string ro = dir.Write("ro.zoz", "original");
    ASSERT_TRUE(SetReadOnly(ro, true));
    EXPECT_FALSE(AtomicRewrite(ro, Bytes("changed"), &e));
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    EXPECT_EQ(testsupport::TempDir::Read(ro), "original");

    // No folder to put it in.
    EXPECT_FALSE(AtomicRewrite(dir.File("nofolder/x.zoz"), Bytes("x"), &e));
    EXPECT_EQ(e.m_cause, CFileException::badPath);

    EXPECT_EQ(EntryCount(dir.Path()), 2u); // the folder and ro.zoz: no temporaries left
}

// The simulated full disk: writes into its folder fail with ENOSPC once its
// free bytes are used up, through every writer; other folders write on; a
// failed copy or rewrite leaves nothing of itself; an empty folder ends it.
TEST(File, SimulatedFullDiskFailsTheWritesOfItsFolder) {
    testsupport::TempDir dir;
    const std::string full = dir.File("full"), other = dir.File("other");
    std::filesystem::create_directories(full);
    std::filesystem::create_directories(other);
    const std::string source = dir.Write("source", std::string(100, 's'));
    platform::SimulateFullDisk(full, 150);

    CFile file;
    ASSERT_TRUE(file.Open(full + "/a", CFile::modeCreate | CFile::modeWrite));
    file.Write("0123456789", 10);                                    // 140 left
    EXPECT_TRUE(platform::CopyFile(source, full + "/copy1", false)); // 40 left
    EXPECT_FALSE(platform::CopyFile(source, full + "/copy2", false));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(platform::CopyFile(source, full + "/copy3", true));
    EXPECT_EQ(errno, ENOSPC);
    try {
        file.Write("x", 1);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
    file.Abort();
    CFileException error;
    EXPECT_FALSE(platform::AtomicRewrite(full + "/b", "y", 1, &error));
    EXPECT_EQ(error.m_cause, CFileException::diskFull);
    // Nothing of the failed writes is left.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(full))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a", "copy1"}));
    // Another folder is not full.
    EXPECT_TRUE(platform::CopyFile(source, other + "/copy", false));
    platform::SimulateFullDisk("", 0);
    EXPECT_TRUE(platform::AtomicRewrite(full + "/b", "y", 1));
}

TEST(File, StampsShowChangesAndSettleWithTime) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("a.txt", std::string("one"));
    platform::FileStamp first, again;
    ASSERT_TRUE(platform::GetFileStamp(path, first));
    ASSERT_TRUE(platform::GetFileStamp(path, again));
    EXPECT_EQ(first, again);
    EXPECT_EQ(first.size, 3);
    EXPECT_FALSE(platform::GetFileStamp(dir.File("missing.txt"), again));
    EXPECT_FALSE(platform::GetFileStamp(dir.Path(), again)) << "a folder has no stamp";

    // Just written: not settled now, settled for a read two seconds later.
    const std::int64_t now = platform::WallClockNs();
    EXPECT_FALSE(platform::StampSettled(first, now));
    EXPECT_TRUE(platform::StampSettled(first, first.modifiedNs + 2000000000));

    // Replaced with the same size and its old times put back: still another stamp.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_TRUE(platform::AtomicRewrite(path, "two", 3));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(platform::GetFileStamp(path, again));
    EXPECT_EQ(again.size, first.size);
    EXPECT_EQ(again.modifiedNs, first.modifiedNs);
    EXPECT_NE(again, first);
}
