#pragma once
// Shared pieces of the run-data tests: a temporary folder with the unit
// settings, and helpers to write fixtures and reopen files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "tests/support/RunFileBuilder.h"
#include "tests/support/TempDir.h"

namespace rundatatest {

struct RunFolder {
    testsupport::TempDir dir;
    BYTE units[3] = {0, 0, 0};

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return dir.Write(name, bytes);
    }
    std::string Write(const testsupport::RunFilePlan& plan, const std::string& name = "run.zoz") const {
        return dir.Write(name, testsupport::BuildRunFile(plan));
    }
    std::vector<std::uint8_t> Read(const std::string& path) const {
        std::string s = testsupport::TempDir::Read(path);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }
    // Opens with processing; gives the result and the error code.
    BOOL Open(trelvo::CQirGestioneTestZOZ& run, const std::string& path, LONG* error,
              BOOL process = TRUE) const {
        return run.OpenRunFile(path, process, FALSE, FALSE, error, units);
    }
};

// A run written from a plan and opened with processing.
struct OpenedRun {
    RunFolder folder;
    trelvo::CQirGestioneTestZOZ run;
    std::string path;
    explicit OpenedRun(const testsupport::RunFilePlan& plan) {
        path = folder.Write(plan);
        LONG error = -1;
        EXPECT_TRUE(folder.Open(run, path, &error)) << error;
    }
    std::vector<DWORD> Durations() const {
        std::vector<DWORD> out;
        for (const trelvo::tagZOZ_LAP& l : run.GetRunData().laps)
            out.push_back(l.duration);
        return out;
    }
};

inline std::vector<WORD> RawOf(const trelvo::CQirGestioneTestZOZ& run, int measure) {
    const WORD* p = run.GetRawSamples(measure);
    if (!p) return {};
    return std::vector<WORD>(p, p + run.GetRunData().measures[static_cast<std::size_t>(measure)].sampleCount);
}

} // namespace rundatatest
