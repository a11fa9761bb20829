/*
 * Checks the defaults of the tests-database row records. Each record is built with the process
 * clock swapped for a fixed one, so its default timestamps can be compared exactly; most codes
 * that refer to other rows start at -1.
 */
#include "suite/TestsDatabaseRows.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

using namespace trelvo;

// New records refer to nothing and carry the process clock's time.
TEST(TestsDatabaseRows, NewRecords) {
    platform::ManualClock clock(1000, 1234567890);
    // While the guard lives, the manual clock is the process clock, so every default timestamp
    // below must read 1234567890.
    platform::ScopedClock guard(clock);

    const tagPROVA_DB test;
    EXPECT_EQ(test.CODICE_PROVA, -1);
    for (LONG code : {test.CODICE_TIPOPROVA, test.CODICE_VEICOLO, test.CODICE_PILOTA, test.CODICE_CAMPIONATO,
                      test.CODICE_PISTA, test.NUMERO_GIRI_PROVA, test.NUMERO_GIRO_BEST, test.TEMPO_GIRO_BEST})
        EXPECT_EQ(code, -1);
    EXPECT_EQ(test.DATAORA_FILE, 1234567890);
    EXPECT_EQ(test.DATAORA_PROVA, 1234567890);
    EXPECT_EQ(test.IS_IMPORTATO, 0);

    // Unlike the test record, a run record starts its own code and its test code at 0, not -1.
    const tagRUN_DB run;
    EXPECT_EQ(run.CODICE_RUN, 0);
    EXPECT_EQ(run.CODICE_PROVA, 0);
    EXPECT_EQ(run.DATE_TIME, 1234567890);
    EXPECT_EQ(run.WHEEL_CIRC, 0.0f);

    EXPECT_EQ(tagCAMPIONATO_DB().CODICE_CAMPIONATO, -1);
    EXPECT_EQ(tagPILOTA_DB().CODICE_PILOTA, -1);
    EXPECT_EQ(tagPISTA_DB().CODICE_PISTA, -1);
    EXPECT_EQ(tagVEICOLO_DB().CODICE_VEICOLO, -1);
}

} // namespace
