// Tiny committed run files of versions 451 and 600: reading and writing them
// back leaves them byte for byte, and the writer still produces them.
#include <gtest/gtest.h>

#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "tests/support/ShippedSql.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

using namespace trelvo;
using rundatatest::RunFolder;

namespace {

std::vector<std::uint8_t> Golden(int version) {
    std::string bytes = testsupport::TempDir::Read(testsupport::SourceFolder() + "/analysis/rundata/tests/data/smallrun_" +
                                                   std::to_string(version) + ".zoz");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

TEST(GoldenFiles, OpenAndSaveLeaveThemByteForByte) {
    for (int version : {451, 600}) {
        SCOPED_TRACE(version);
        const std::vector<std::uint8_t> golden = Golden(version);
        ASSERT_FALSE(golden.empty());
        RunFolder f;
        std::string path = f.Write("run.zoz", golden);
        CQirGestioneTestZOZ run;
        LONG error = -1;
        ASSERT_TRUE(f.Open(run, path, &error));
        EXPECT_EQ(run.GetChanged(), 0) << "nothing to correct";
        EXPECT_EQ(run.GetRunData().header.version, version);
        EXPECT_EQ(run.GetRunData().header.bestLapNumber, 2);
        EXPECT_EQ(run.FormatLapTime(1), "00.00.980");
        EXPECT_EQ(rundatatest::RawOf(run, 0).front(), 1000);
        ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
        EXPECT_TRUE(f.Read(path) == golden);

        // The writer makes the golden file from the builder's file too.
        testsupport::RunFilePlan plan = testsupport::SmallRun(version);
        plan.laps[1].selected = 1;
        std::string built = f.Write(plan, "built.zoz");
        CQirGestioneTestZOZ fromBuilder;
        ASSERT_TRUE(f.Open(fromBuilder, built, &error));
        SetZozText(trelvo::RunDataTestAccess::Edit(fromBuilder).header.fileName,
                   "run.zoz"); // the name the golden file carries
        ASSERT_TRUE(fromBuilder.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
        EXPECT_TRUE(f.Read(built) == golden);
    }
}
