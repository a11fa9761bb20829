// The record-set bases turn a database failure into their message and a
// result of 0; an exception that is not the database's passes on untouched,
// so that a fault of the program is not reported as a database error.
#include <gtest/gtest.h>

#include <stdexcept>

#include "download/foundations/RecordSetBase_Zkt.h"
#include "platform/MessageBox.h"
#include "platform/db/Database.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

namespace {

using namespace scarvon;

class ProbeSet : public NS_Db060203::CRecordSetBase_Zkt {
public:
    explicit ProbeSet(CDatabase* db) : CRecordSetBase_Zkt(db, "T", "ProbeSet") { SetSql("[T]"); }
    void DoFieldExchange(CFieldExchange* pFX) override {
        if (fail) throw std::logic_error("not a database failure");
        RFX_Long(pFX, "A", a);
    }
    bool fail = false;
    LONG a = 0;
};

TEST(RecordSetFailures, OnlyDatabaseFailuresAreTurnedIntoMessages) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::BuildDatabase(dir.File("probe.mdb"),
                                           {"CREATE TABLE T (A INTEGER); INSERT INTO T (A) VALUES (1), (2);"}));
    CDatabase db;
    ASSERT_TRUE(db.OpenEx("DBQ=" + dir.File("probe.mdb")));
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scope(boxes);

    // A database failure (no such table): the message and 0.
    {
        ProbeSet missing(&db);
        missing.SetSql("[NOPE]");
        EXPECT_EQ(missing.OpenRecordset(TRUE), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_NE(boxes.Boxes()[0].text.find("ERROR opening recordset ProbeSet"), std::string::npos)
            << boxes.Boxes()[0].text;
    }

    // Anything else passes on from every operation and is not told as a database error.
    enum class Step { Open, Move, Update };
    for (const Step step : {Step::Open, Step::Move, Step::Update}) {
        SCOPED_TRACE(static_cast<int>(step));
        ProbeSet set(&db);
        if (step == Step::Open) {
            set.fail = true;
            EXPECT_THROW(set.OpenRecordset(TRUE), std::logic_error);
            continue;
        }
        ASSERT_EQ(set.OpenRecordset(TRUE), 1);
        if (step == Step::Move) {
            set.fail = true;
            EXPECT_THROW(set.SafeMoveNext(), std::logic_error);
        } else {
            set.AddNew();
            set.a = 3;
            set.fail = true;
            EXPECT_THROW(set.UpdateRecordset(TRUE, FALSE), std::logic_error);
        }
        set.fail = false;
    }
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

} // namespace
