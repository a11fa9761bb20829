// The backup copy of a save and its note: the note reads back every run file
// name whole and refuses damage; a load removes only the copy a killed save's
// note shows, and leaves every other file of that name.
#include "analysis/rundata/SaveBackup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/rundata/tests/RunDataTestAccess.h"
#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/Folders.h"
#include "platform/HeldFile.h"

using namespace trelvo;
using rundatatest::RunFolder;
using testsupport::SmallRun;

namespace {

// The hidden notes of a folder.
std::vector<std::string> Notes(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".QIR_AnalysisZoz.bak.note", 0) == 0)
            out.push_back(entry.path().string());
    return out;
}

} // namespace

// A note's name holds the copy's identity and tells which run file it is of,
// whatever bytes that file's name holds, and stays a file name (no '/', at
// most 255 bytes) for the longest values.
TEST(SaveBackupNote, ItsNameHoldsTheCopyAndTellsItsRunFile) {
    platform::FileIdentity copy;
    copy.device = 0xFFFFFFFFFFFFFFFFull;
    copy.inode = 1234567890123ull;
    copy.size = INT64_MAX;
    copy.bornNs = INT64_MAX;
    const std::vector<std::string> names = {
        "run.zoz",         "two  blanks .zoz",    "\"quoted\".zoz", "a=b#c;d.zoz", "perch\xC3\xA9.zoz",
        "\xE9t\xE9.zoz", // not UTF-8
        "line\nbreak.zoz", std::string(255, 'x'), "RUN.ZOZ",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (bool born : {true, false}) {
            platform::FileIdentity given = copy;
            if (!born) given.bornNs.reset();
            const std::string note = SaveBackupNoteName(name, given);
            EXPECT_LE(note.size(), 255u);
            EXPECT_EQ(note.find('/'), std::string::npos);
            EXPECT_NE(SaveBackupNoteName(name, given), note) << "each save's note its own";
            std::uint64_t runHash = 0;
            platform::FileIdentity back;
            ASSERT_TRUE(ParseSaveBackupNoteName(note, runHash, back));
            EXPECT_EQ(back.device, given.device);
            EXPECT_EQ(back.inode, given.inode);
            EXPECT_EQ(back.size, given.size);
            EXPECT_EQ(back.bornNs, given.bornNs);
            for (const std::string& other : names)
                EXPECT_EQ(SaveBackupNoteIsOf(runHash, other), other == name) << other;
        }
    }
}

// A name that is no note's is refused, never read as another copy's.
TEST(SaveBackupNote, OtherNamesAreRefused) {
    platform::FileIdentity copy;
    copy.device = 7;
    copy.inode = 8;
    copy.size = 9;
    copy.bornNs = 10;
    const std::string good = SaveBackupNoteName("run.zoz", copy);
    std::uint64_t runHash = 0;
    platform::FileIdentity back;
    const std::string prefix = ".QIR_AnalysisZoz.bak.note1-";
    const std::vector<std::string> others = {
        "",
        "QIR_AnalysisZoz.bak",
        prefix,
        prefix + "7-8-9-a-b-c",                    // a field short
        prefix + "7-8-9-a-b-c-d-e",                // a field more
        prefix + "7-8-9-a-b-c-",                   // an empty field
        prefix + "7-8-9-A-b-c-d",                  // upper case
        prefix + "7-8-9-y-b-c-d",                  // not hex
        prefix + "7-8-8000000000000000-a-b-c-d",   // a size beyond 64-bit signed
        prefix + "17-8-9-a-b-c-d0000000000000000", // a field too long
        ".QIR_AnalysisZoz.bak.note2-7-8-9-a-b-c-d",
        ".QIR_AnalysisZoz.bak.tmp-1-2-3",
    };
    for (const std::string& name : others)
        EXPECT_FALSE(ParseSaveBackupNoteName(name, runHash, back)) << name;
    ASSERT_TRUE(ParseSaveBackupNoteName(good, runHash, back));
    // Random byte damage: refused or read, never a crash.
    std::mt19937 random(42);
    for (int round = 0; round < 2000; ++round) {
        std::string name = good;
        for (int n = 1 + round % 4; n > 0; --n)
            name[random() % name.size()] = static_cast<char>(random() % 256);
        ParseSaveBackupNoteName(name, runHash, back);
    }
}

namespace {

// A run whose file replacement fails, as on a full disk.
class RunThatCannotReplace : public CQirGestioneTestZOZ {
protected:
    BOOL CommitFile(const std::string&, const std::vector<BYTE>&, LONG* error) override {
        *error = kErrorWriting;
        return FALSE;
    }
};

// Saves the run at path and stops the save once its copy is made, leaving
// what a kill there leaves: the copy, and its note held by nobody (the
// note's bytes under a name of its own, as the killed process held it).
void SaveKilledAfterTheCopy(const RunFolder& f, const std::string& path) {
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error)) << error;
    SetSaveBackupObserver([&](ESaveBackupStep step) {
        if (step != ESaveBackupStep::kMade) return;
        const std::vector<std::string> notes = Notes(f.dir.Path());
        ASSERT_EQ(notes.size(), 1u);
        // The same record under a name of its own (another counter), held by nobody.
        const std::string held = notes[0];
        f.dir.Write(std::filesystem::path(held.substr(0, held.rfind('-')) + "-ffffff").filename().string(),
                    std::string());
        throw std::runtime_error("killed");
    });
    EXPECT_FALSE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
    SetSaveBackupObserver(nullptr);
}

} // namespace

// A save's copy goes once the save succeeded, with its note; a failed save
// leaves the copy (the user's way back) and no note, and a load keeps it.
TEST(SaveBackup, ASaveLeavesNothingAndAFailedOneItsCopyWithoutANote) {
    RunFolder f;
    const std::string path = f.Write(SmallRun(600), "run.zoz");
    const std::string backup = f.dir.File(CSaveBackup::kFileName);
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error));
    std::vector<std::string> notesWhileSaving;
    SetSaveBackupObserver([&](ESaveBackupStep step) {
        if (step == ESaveBackupStep::kMade) notesWhileSaving = Notes(f.dir.Path());
    });
    ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion)) << error;
    SetSaveBackupObserver(nullptr);
    EXPECT_EQ(notesWhileSaving.size(), 1u) << "the save notes its copy";
    EXPECT_FALSE(platform::PathIsFile(backup));
    EXPECT_TRUE(Notes(f.dir.Path()).empty());

    RunThatCannotReplace failing;
    ASSERT_TRUE(f.Open(failing, path, &error));
    EXPECT_FALSE(failing.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
    EXPECT_TRUE(platform::PathIsFile(backup));
    EXPECT_TRUE(Notes(f.dir.Path()).empty());
    RemoveKilledSaveBackup(path);
    EXPECT_TRUE(platform::PathIsFile(backup)) << "a failed save's copy stays";
}

// What a load of a run file removes of a killed save's leftovers: only the
// copy the note of a save of that very file shows, known by its birth time.
TEST(SaveBackup, ALoadRemovesOnlyTheCopyAKilledSaveOfThatFileNoted) {
    struct Case {
        const char* what;
        std::function<void(RunFolder&, const std::string& run, const std::string& other)> make;
        bool copyStays, noteStays;
    };
    const std::string userBytes = "the user's own file";
    const Case cases[] = {
        {"a killed save of the file loaded",
         [](RunFolder& f, auto& run, auto&) { SaveKilledAfterTheCopy(f, run); }, false, false},
        {"the user's own file of that name, no note",
         [&](RunFolder& f, auto&, auto&) { f.dir.Write(CSaveBackup::kFileName, userBytes); }, true, false},
        {"the copy replaced by the user's file since",
         [&](RunFolder& f, auto& run, auto&) {
             SaveKilledAfterTheCopy(f, run);
             std::filesystem::remove(f.dir.File(CSaveBackup::kFileName));
             f.dir.Write(CSaveBackup::kFileName, userBytes);
         },
         true, false},
        {"a killed save of another file of the folder",
         [](RunFolder& f, auto&, auto& other) { SaveKilledAfterTheCopy(f, other); }, true, true},
        {"a copy noted without its birth time",
         [](RunFolder& f, auto& run, auto&) {
             platform::SimulateNoBirthTimes(true);
             SaveKilledAfterTheCopy(f, run);
             platform::SimulateNoBirthTimes(false);
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f;
        const std::string run = f.Write(SmallRun(600), "run.zoz");
        const std::string other = f.Write(SmallRun(600), "other.zoz");
        c.make(f, run, other);
        const std::string backup = f.dir.File(CSaveBackup::kFileName);
        ASSERT_TRUE(platform::PathIsFile(backup));
        const std::string bytes = testsupport::TempDir::Read(backup);
        RemoveKilledSaveBackup(run);
        EXPECT_EQ(platform::PathIsFile(backup), c.copyStays);
        if (c.copyStays) EXPECT_EQ(testsupport::TempDir::Read(backup), bytes);
        EXPECT_EQ(Notes(f.dir.Path()).size(), c.noteStays ? 1u : 0u);
        if (c.noteStays) {
            RemoveKilledSaveBackup(other); // that file's load
            EXPECT_FALSE(platform::PathIsFile(backup));
            EXPECT_TRUE(Notes(f.dir.Path()).empty());
        }
    }
}

// A save in progress holds its note: a load in the folder meanwhile (another
// copy of the program) leaves its copy alone.
TEST(SaveBackup, ASaveInProgressKeepsItsCopy) {
    RunFolder f;
    const std::string path = f.Write(SmallRun(600), "run.zoz");
    const std::string backup = f.dir.File(CSaveBackup::kFileName);
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error));
    bool copyStayed = false;
    SetSaveBackupObserver([&](ESaveBackupStep step) {
        if (step != ESaveBackupStep::kFileReplaced) return;
        RemoveKilledSaveBackup(path);
        copyStayed = platform::PathIsFile(backup) && Notes(f.dir.Path()).size() == 1;
    });
    ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion)) << error;
    SetSaveBackupObserver(nullptr);
    EXPECT_TRUE(copyStayed);
    EXPECT_FALSE(platform::PathIsFile(backup));
}
