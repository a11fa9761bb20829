// The committed SQL of the shared configuration tables is what the descriptor
// makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "suite/ConfigDatabaseSchema.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

namespace {

const char kSharedSql[] = "resources/sql/DATABASE/Configs_20800QIR.mdb/10-shared-tables.sql";

// FENNO_WRITE_CONFIG_SQL=1 rewrites the committed file from the descriptor.
TEST(ConfigDatabaseSchema, CommittedSqlMatchesTheDescriptor) {
    const std::string path = testsupport::SourceFolder() + "/" + kSharedSql;
    const std::string expected = trelvo::BuildSharedConfigTablesSql();
    if (const char* write = std::getenv("FENNO_WRITE_CONFIG_SQL"); write && std::string(write) == "1")
        std::ofstream(path, std::ios::binary) << expected;
    EXPECT_EQ(testsupport::TempDir::Read(path), expected)
        << kSharedSql << " differs from the descriptor; run this test with "
        << "FENNO_WRITE_CONFIG_SQL=1 to write it again";
}

// The made SQL builds: every column, default and check is valid SQL.
TEST(ConfigDatabaseSchema, TheMadeSqlBuildsADatabase) {
    testsupport::TempDir dir;
    EXPECT_TRUE(testsupport::BuildDatabase(dir.File("Configs.mdb"), {trelvo::BuildSharedConfigTablesSql()}));
}

TEST(ConfigDatabaseSchema, NumberedColumnNames) {
    EXPECT_EQ(trelvo::ConfigNumberedColumn("SENSORE_", 0, 2), "SENSORE_01");
    EXPECT_EQ(trelvo::ConfigNumberedColumn("UNITA_", 9, 2), "UNITA_10");
    EXPECT_EQ(trelvo::ConfigNumberedColumn("X", 99, 2), "X100");
}

} // namespace
