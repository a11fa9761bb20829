/*
 * Checks the path helpers of platform/Folders.h against real files: the program's own file and
 * folder, taken from /proc/self/exe or from the FENNO_PROGRAM_FOLDER variable; joining and
 * splitting paths with either separator; finding a file in a folder whatever its case; telling
 * whether two paths name one file; and testing and creating files and folders. Each test builds
 * its files in its own TempDir, and the override variable is set by a ScopedEnv within a block.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

using namespace platform;

TEST(Folders, ProgramFolderFromExecutableOrOverride) {
    {
        // With the override unset, the expected values come from /proc/self/exe, the kernel's link
        // to the running binary.
        testsupport::ScopedEnv unset("FENNO_PROGRAM_FOLDER", nullptr);
        char buf[4096];
        // readlink writes no terminating null, so the name is built from exactly n bytes.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        ASSERT_GT(n, 0);
        std::string exe(buf, static_cast<std::size_t>(n));
        EXPECT_EQ(GetProgramFile(), exe);
        // For example, /build/tests/FoldersTest gives the folder /build/tests, with no trailing
        // separator.
        EXPECT_EQ(GetProgramFolder(), exe.substr(0, exe.find_last_of('/')));
        // The running executable is the program it is named after; another lies in the program folder.
        const std::string name = exe.substr(exe.find_last_of('/') + 1);
        EXPECT_EQ(GetSuiteProgramPath(name), exe);
        // Any other program name resolves to the program folder, a '/', and the name.
        EXPECT_EQ(GetSuiteProgramPath("FennoTrelvo"), GetProgramFolder() + "/FennoTrelvo");
    }
    // One temporary folder serves both override blocks below.
    testsupport::TempDir dir;
    {
        // Read on every call; a trailing separator is dropped.
        testsupport::ScopedEnv env("FENNO_PROGRAM_FOLDER", (dir.Path() + "/").c_str());
        EXPECT_EQ(GetProgramFolder(), dir.Path());
        std::string file = GetProgramFile();
        // Under the override the program file lies directly in the folder: the path begins with
        // the folder and a '/', and no further '/' follows, so only a bare file name remains.
        EXPECT_EQ(file.substr(0, dir.Path().size() + 1), dir.Path() + "/");
        EXPECT_EQ(file.find('/', dir.Path().size() + 1), std::string::npos);
        // Moved elsewhere, the running executable is still itself.
        EXPECT_EQ(GetSuiteProgramPath(file.substr(file.find_last_of('/') + 1)).rfind(dir.Path(), 0),
                  std::string::npos);
        EXPECT_EQ(GetSuiteProgramPath("download"), dir.Path() + "/download");
    }
    {
        // A root override stays "/"; dropping the trailing separator must not leave it empty.
        testsupport::ScopedEnv root("FENNO_PROGRAM_FOLDER", "/");
        EXPECT_EQ(GetProgramFolder(), "/");
    }
}

TEST(Folders, JoinAndNormalize) {
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    };
    // Doubled and backslash separators collapse to one '/'. An empty side yields the other side
    // unchanged, and "/" joined with "DATA" gives "/DATA", not "//DATA".
    const Case cases[] = {
        {"/p", "DATA", "/p/DATA"},
        {"/p/", "DATA", "/p/DATA"},
        {"/p", "/DATA", "/p/DATA"},
        {"/p//", "//DATA", "/p/DATA"},
        {"/p\\", "DATA", "/p/DATA"},
        {"", "DATA", "DATA"},
        {"/p", "", "/p"},
        {"/", "DATA", "/DATA"},
        {"/p", "a/b.zoz", "/p/a/b.zoz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
    EXPECT_EQ(NormalizeSeparators("C:\\Prog\\DATA\\x.zoz"), "C:/Prog/DATA/x.zoz");
    EXPECT_TRUE(IsSeparator('\\'));
    EXPECT_TRUE(IsSeparator('/'));
    EXPECT_FALSE(IsSeparator(':'));
}

TEST(Folders, SplitPath) {
    struct Case {
        const char* path;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // dir keeps its trailing '/' and normalised separators. ext starts at the last dot of the
    // final component, so "a/b.c.d" splits into "b.c" and ".d". A leading dot makes the whole name
    // the extension, and dots in folder names are ignored.
    const Case cases[] = {
        {"/prog/DATA/run.zoz", "/prog/DATA/", "run", ".zoz"},
        {"\\Prog\\DATA\\run.zoz", "/Prog/DATA/", "run", ".zoz"},
        {"/prog\\DATA/run.zoz", "/prog/DATA/", "run", ".zoz"},
        {"a/b.c.d", "a/", "b.c", ".d"},
        {"run.zoz", "", "run", ".zoz"},
        {"/prog/DATA/", "/prog/DATA/", "", ""},
        {"/prog/noext", "/prog/", "noext", ""},
        {"/prog/.hidden", "/prog/", "", ".hidden"},
        {"/prog/name.", "/prog/", "name", "."},
        {"/dir.v2/file", "/dir.v2/", "file", ""},
        {"/FennoTrelvo", "/", "FennoTrelvo", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        PathParts p = SplitPath(c.path);
        // None of these paths has a drive, so drive must always come back empty.
        EXPECT_EQ(p.drive, "") << c.path;
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.fname, c.fname) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
    }
}

TEST(Folders, FindFileNoCase) {
    testsupport::TempDir dir;
    dir.Write("Speed.QMC", "1");
    // Two names that differ only in case can coexist only on a case-sensitive file system, which
    // these tests need.
    dir.Write("speed.qmc", "2");
    dir.Write("Rpm.Qmc", "3");

    // An exact match wins; otherwise one of the case variants, the same every time.
    EXPECT_EQ(FindFileNoCase(dir.Path(), "speed.qmc"), dir.File("speed.qmc"));
    EXPECT_EQ(FindFileNoCase(dir.Path(), "Speed.QMC"), dir.File("Speed.QMC"));
    // With no exact match, Speed.QMC is expected, so the choice among variants must be fixed, not
    // left to listing order.
    EXPECT_EQ(FindFileNoCase(dir.Path(), "SPEED.qmc"), dir.File("Speed.QMC"));
    EXPECT_EQ(FindFileNoCase(dir.Path(), "rpm.QMC"), dir.File("Rpm.Qmc"));
    EXPECT_EQ(FindFileNoCase(dir.Path() + "/", "RPM.qmc"), dir.File("Rpm.Qmc"));
    EXPECT_EQ(FindFileNoCase(dir.Path(), "gear.qmc"), "");
    EXPECT_EQ(FindFileNoCase(dir.Path(), ""), "");
    // A folder that does not exist yields an empty result, as no match does.
    EXPECT_EQ(FindFileNoCase(dir.File("missing"), "rpm.qmc"), "");
}

TEST(Folders, IsSameFile) {
    testsupport::TempDir dir;
    const std::string run = dir.Write("sub/run.zoz", "1");
    dir.Write("sub/RUN.zoz", "2");
    // The link points at the folder sub, so link/run.zoz reaches the very file run names.
    ASSERT_EQ(::symlink(dir.File("sub").c_str(), dir.File("link").c_str()), 0);
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {run, true},
        {dir.File("sub/./run.zoz"), true},
        {dir.File("sub//../sub/run.zoz"), true},
        {dir.Path() + "\\sub\\run.zoz", true}, // either separator
        {dir.File("link/run.zoz"), true},      // the same file through a link
        {dir.File("sub/RUN.zoz"), false},      // another file, in another case
        {dir.File("sub/missing.zoz"), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameFile(run, c.other), c.same) << c.other;
    // Paths that name no file compare as normalised paths.
    EXPECT_TRUE(IsSameFile(dir.File("gone/a.zoz"), dir.File("gone/x/../a.zoz")));
    // Without files to compare, paths differing only in case stay different.
    EXPECT_FALSE(IsSameFile(dir.File("gone/a.zoz"), dir.File("gone/A.zoz")));
}

TEST(Folders, FileAndFolderTestsAndCreation) {
    testsupport::TempDir dir;
    std::string file = dir.Write("a.ini", "x");
    EXPECT_TRUE(PathIsFile(file));
    EXPECT_FALSE(PathIsFolder(file));
    EXPECT_TRUE(PathIsFolder(dir.Path()));
    EXPECT_FALSE(PathIsFile(dir.Path()));
    EXPECT_FALSE(PathIsFile(dir.File("none")));
    EXPECT_FALSE(PathIsFile(""));
    EXPECT_FALSE(PathIsFolder(""));

    std::string data = dir.File("DATA");
    EXPECT_TRUE(CreateFolder(data));
    EXPECT_TRUE(PathIsFolder(data));
    // A folder that already exists counts as success, even written with a trailing separator.
    EXPECT_TRUE(CreateFolder(data + "/"));       // already there
    EXPECT_FALSE(CreateFolder(file));            // a file is in the way
    // The parent x is missing, and only the last level is created, so this fails.
    EXPECT_FALSE(CreateFolder(dir.File("x/y"))); // one level only
    EXPECT_FALSE(PathIsFolder(dir.File("x")));
}
