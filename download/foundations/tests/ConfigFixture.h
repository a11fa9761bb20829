#pragma once
// A program folder of its own with a configuration database built from the
// shipped table definitions and the test's own rows, and a clean slate of
// the process-wide configuration objects before and after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDatabases.h"
#include "suite/runfile/SampleRates.h"
#include "download/foundations/DbQir.h"
#include "download/foundations/ScanSlots.h"
#include "download/foundations/XMapQirLoggerData.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/support/TempDir.h"

namespace dltest {

// The sample rates of the one sampling-frequency table, as the logger layer
// installs them.
inline bool TestSampleRate(LONG code, scarvon::SampleRateInfo& out) {
    const trelvo::SampleRateRow* row = trelvo::FindSampleRateRow(code);
    if (!row) return false;
    out.hz = row->rateHz;
    out.periodMs = row->periodMs;
    return true;
}

class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::CreateFolder(m_program.File("DATABASE"));
        FreeAll();
        scarvon::SetSampleRateLookup(&TestSampleRate);
    }
    void TearDown() override {
        FreeAll();
        scarvon::SetSampleRateLookup(nullptr);
    }
    static void FreeAll() {
        scarvon::FreeLoggerConfigData();
        scarvon::FreeSlaveConfigData();
        scarvon::FreeConfigDb();
    }
    std::string DbPath() const { return m_program.File("DATABASE/Configs_20800QIR.mdb"); }
    // The shipped table definitions (no rows) and the given rows.
    void BuildConfig(const std::string& rows) {
        const std::string dir = ResourcesSqlFolder() + "DATABASE/Configs_20800QIR.mdb/";
        ASSERT_TRUE(BuildDatabase(DbPath(), {ReadText(dir + "10-shared-tables.sql"),
                                             ReadText(dir + "60-download-tables.sql"), rows}));
    }
    // The whole shipped database.
    void BuildShippedConfig() {
        ASSERT_TRUE(BuildShippedDatabase(DbPath(), "DATABASE/Configs_20800QIR.mdb"));
    }

    testsupport::TempDir m_program;
    testsupport::ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.Path().c_str()};
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_handler{m_boxes};
};

} // namespace dltest
