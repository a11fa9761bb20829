// The command lines of the tools: every tool answers --help with its usage on
// the standard output (exit 0), and refuses an option it does not know with
// its usage on the standard error (exit 2), writing nothing.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/ChildTestRun.h"

namespace {

// exitCode stays -1 when the fork failed; out and err hold what the child wrote to its standard
// output and error.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program in folder with the arguments; its outputs go to files there.
Outcome RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
    // Both files sit beside the work folder rather than in it, so the emptiness checks after each
    // run see only what the tool created.
    const std::string outPath = folder + "/../stdout.txt", errPath = folder + "/../stderr.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        // The files are opened before the chdir below, because a relative folder would otherwise
        // make these paths point somewhere else.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 marks a failed setup and 127 a failed exec, so neither can pass for the 0 or 2 the
        // tests expect; _exit keeps the forked copy from running the parent's exit handlers.
        if (out < 0 || err < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // argv[0] is the program path; the const_cast only fits execv's signature, and the strings
        // live until exec replaces the process.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    Outcome outcome;
    if (child > 0) outcome.exitCode = testsupport::WaitForChildExit(child, "the layering check to end");
    outcome.out = testsupport::TempDir::Read(outPath);
    outcome.err = testsupport::TempDir::Read(errPath);
    return outcome;
}

TEST(ToolCommandLine, EveryToolAnswersHelpAndRefusesUnknownOptions) {
    const struct {
        const char* name;
        const char* path;
    } tools[] = {
        {"rungen", FENNO_TOOL_RUNGEN},         {"imagegen", FENNO_TOOL_IMAGEGEN},
        {"layercheck", FENNO_TOOL_LAYERCHECK}, {"fenno_sqlbuild", FENNO_TOOL_SQLBUILD},
        {"draw_logo", FENNO_TOOL_DRAW_LOGO},
    };
    // Each list breaks the usage in its own way: an unknown long or short option, an argument
    // after --help, a single-dash -help, and an unknown option after a file name, which only a
    // check of every argument catches.
    const std::vector<std::vector<std::string>> refused = {
        {"--bogus"}, {"-x"}, {"--help", "extra"}, {"--version"}, {"-help", "out.file"}, {"out.file", "--bogus"},
    };
    testsupport::TempDir dir;
    const std::string work = dir.File("work");
    std::filesystem::create_directory(work);
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        for (const char* help : {"--help", "-h"}) {
            const Outcome o = RunTool(tool.path, {help}, work);
            EXPECT_EQ(o.exitCode, 0) << help;
            // rfind at position 0 only matches at the start, so the usage must open the standard
            // output.
            EXPECT_EQ(o.out.rfind(std::string("usage: ") + tool.name + " ", 0), 0u) << o.out;
            EXPECT_EQ(o.err, "");
        }
        for (const auto& args : refused) {
            SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
            const Outcome o = RunTool(tool.path, args, work);
            EXPECT_EQ(o.exitCode, 2);
            EXPECT_EQ(o.out, "");
            EXPECT_NE(o.err.find(std::string("usage: ") + tool.name + " "), std::string::npos) << o.err;
        }
        // No arguments at all: the usage, as a refusal.
        const Outcome none = RunTool(tool.path, {}, work);
        // With no arguments each tool prints its usage and exits 2, just as for a refusal.
        EXPECT_EQ(none.exitCode, 2);
        EXPECT_NE(none.err.find("usage: "), std::string::npos) << none.err;
        // Nothing was written: no file named after an option, no output file.
        EXPECT_TRUE(std::filesystem::is_empty(work)) << std::filesystem::directory_iterator(work)->path();
    }
}

TEST(ToolCommandLine, RungenRefusesArgumentsThatAreNoNumbers) {
    testsupport::TempDir dir;
    const std::string work = dir.File("work");
    std::filesystem::create_directory(work);
    // A last value of 10 is refused while a last 0 is accepted below; a fifth value after the file
    // name and a lone option are refused too.
    const std::vector<std::vector<std::string>> refused = {
        {"a.zoz", "two"}, {"a.zoz", "0"}, {"a.zoz", "1", "0"}, {"a.zoz", "1", "2.5"},
        {"a.zoz", "1", "2", "10"}, {"a.zoz", "1", "2", "5", "more"}, {"--sample"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome o = RunTool(FENNO_TOOL_RUNGEN, args, work);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_NE(o.err.find("usage: rungen "), std::string::npos) << o.err;
    }
    // No refused call may leave a file behind, not even a partly written run.
    EXPECT_TRUE(std::filesystem::is_empty(work));
    // A short run is written as asked.
    const Outcome o = RunTool(FENNO_TOOL_RUNGEN, {"short.zoz", "0.01", "2", "0"}, work);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // The run lands in the work folder because the child runs with that folder as its current
    // folder.
    EXPECT_GT(std::filesystem::file_size(work + "/short.zoz"), 0u);
}

} // namespace
