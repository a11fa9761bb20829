// The texts the run data hands to the language lookup are in the shipped
// language database, so a translation can replace each of them.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "analysis/rundata/QirMathCompiler.h"
#include "platform/MessageBox.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

namespace {

using namespace trelvo;

class ShippedTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::BuildShippedDatabase(m_dir.File("LANGUAGES/Texts.mdb"),
                                                      "LANGUAGES/LanguageFenno.mdb"));
        std::string error;
        ASSERT_EQ(
            m_lingue.OpenLanguageDatabase(m_dir.File("LANGUAGES/"), error, "Texts.dsn", "Texts.mdb", FALSE),
            1)
            << error;
        m_lingue.SetLanguage(1);
    }

    testsupport::TempDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_handler{m_boxes};
    CQirGestioneLingue m_lingue;
};

TEST_F(ShippedTexts, EveryRunFileErrorHasItsRow) {
    std::vector<LONG> codes;
    for (LONG c = 0; c <= 26; ++c)
        codes.push_back(c);
    for (LONG c = 1001; c <= 1005; ++c)
        codes.push_back(c);
    for (LONG code : codes) {
        std::string key, text, table;
        CQirGestioneTestZOZ::GetErrorText(code, key, text, table);
        // A row that is missing gives back the default handed in.
        EXPECT_EQ(m_lingue.LookupText("<missing>", table, key), text) << code << " " << key;
    }
}

TEST_F(ShippedTexts, EveryMathMessageHasItsRow) {
    for (LONG code : {0L, 100L, 101L, 102L, 103L, 104L, 105L, 106L, 107L, 108L, 109L, 110L, -1L}) {
        std::string text, key, section;
        CQirMathCompiler::GetMathMessage(code, text, key, section);
        EXPECT_EQ(m_lingue.LookupText("<missing>", section, key), text) << code << " " << key;
    }
}

} // namespace
