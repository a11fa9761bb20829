#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/tests/DbFixture.h"
#include "tests/support/TempDir.h"

using dbtest::Column;
using dbtest::MakeDb;
using dbtest::PeopleSet;
using dbtest::WalkNames;
using Names = std::vector<std::string>;

namespace {

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("people.mdb");
        MakeDb(path, std::string(dbtest::kPeopleSchema) + dbtest::kPeopleRows);
        db.OpenEx("DBQ=" + path);
    }
    // Changes the file through a second connection, as the other program would.
    void OtherProgram(const std::string& sql) {
        CDatabase other;
        other.OpenEx("DBQ=" + path);
        other.ExecuteSQL(sql);
    }

    testsupport::TempDir dir;
    std::string path;
    CDatabase db;
};

// Asserts that f throws CDBException with the given state.
template <typename F> void ExpectState(F&& f, const char* state) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected state " << state;
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_nRetCode, SQL_ERROR);
        EXPECT_EQ(e.GetState(), state) << e.m_strError;
    }
}

TEST_F(RecordsetTest, ReadsEveryKindOfMember) {
    PeopleSet rs(&db);
    ASSERT_TRUE(rs.Open());
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_id, 1);
    EXPECT_EQ(rs.m_code, 10);
    EXPECT_EQ(rs.m_name, "Carla");
    EXPECT_EQ(rs.m_score, 1.5f);
    EXPECT_EQ(rs.m_active, TRUE);
    EXPECT_EQ(rs.m_born, 0);
    EXPECT_EQ(rs.m_level, 1);
    rs.MoveLast();
    EXPECT_EQ(rs.m_name, "Dario");
    EXPECT_EQ(rs.m_born, 4102444800LL); // beyond 2038
    EXPECT_EQ(rs.m_grade, 255);
    EXPECT_EQ(rs.GetRecordCount(), 5);
}

TEST_F(RecordsetTest, FilterAndSortSelectRows) {
    struct Case {
        const char* sql; // null: the table name from GetDefaultSQL
        const char* filter;
        const char* sort;
        Names expected;
    };
    const char* custom =
        "select ID, CODE, NAME, SCORE, ACTIVE, BORN, LEVEL, GRADE from [PEOPLE] where LEVEL > 1";
    const Case cases[] = {
        {nullptr, "", "", {"Carla", "Anna", "Ezio", "Bruno", "Dario"}},
        {nullptr, "CODE >= 30", "", {"Ezio", "Bruno", "Dario"}},
        {nullptr, "", "NAME", {"Anna", "Bruno", "Carla", "Dario", "Ezio"}},
        {nullptr, "ACTIVE = 1", "[CODE] DESC", {"Dario", "Ezio", "Carla"}},
        {nullptr, "CODE = 99", "", {}},
        {custom, "", "", {"Anna", "Ezio", "Bruno", "Dario"}},
        {custom, "ACTIVE = 0", "NAME DESC", {"Bruno", "Anna"}},
        {"SELECT * FROM PEOPLE ORDER BY SCORE DESC;", "CODE < 40", "", {"Ezio", "Anna", "Carla"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql ? c.sql : "[PEOPLE]") + " / " + c.filter + " / " + c.sort);
        PeopleSet rs(&db);
        rs.m_strFilter = c.filter;
        rs.m_strSort = c.sort;
        rs.Open(CRecordset::dynaset, c.sql);
        EXPECT_TRUE(rs.CanUpdate());
        EXPECT_EQ(WalkNames(rs), c.expected);
        if (*c.filter) {
            EXPECT_NE(rs.GetSQL().find(c.filter), std::string::npos) << rs.GetSQL();
        }
    }
}

TEST_F(RecordsetTest, MovesBothWaysAndMarksBofAndEof) {
    PeopleSet rs(&db);
    rs.m_strSort = "CODE";
    rs.Open();
    rs.MovePrev(); // before the first row
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_FALSE(rs.IsEOF());
    ExpectState([&] { rs.MovePrev(); }, "24000");
    rs.MoveNext(); // back onto the first row
    EXPECT_EQ(rs.m_name, "Carla");
    rs.MoveLast();
    EXPECT_EQ(rs.m_name, "Dario");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.IsBOF());
    ExpectState([&] { rs.MoveNext(); }, "24000");
    ExpectState([&] { rs.Edit(); }, "24000");
    rs.MovePrev();
    EXPECT_EQ(rs.m_name, "Dario");
    rs.Move(-3);
    EXPECT_EQ(rs.m_name, "Anna");
    rs.Move(10);
    EXPECT_TRUE(rs.IsEOF());
    rs.MoveFirst();
    EXPECT_EQ(rs.m_name, "Carla");
    OtherProgram("UPDATE PEOPLE SET NAME = 'Carlina' WHERE CODE = 10");
    rs.Move(0); // reads the current row again
    EXPECT_EQ(rs.m_name, "Carlina");
}

TEST_F(RecordsetTest, EmptyResultHasBofAndEofAndRefusesMoves) {
    PeopleSet rs(&db);
    rs.m_strFilter = "CODE < 0";
    rs.Open();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    ExpectState([&] { rs.MoveNext(); }, "24000");
    ExpectState([&] { rs.MovePrev(); }, "24000");
    ExpectState([&] { rs.MoveFirst(); }, "24000");
    ExpectState([&] { rs.MoveLast(); }, "24000");
    ExpectState([&] { rs.Delete(); }, "24000");
}

TEST_F(RecordsetTest, AddNewLeavesTheCounterToTheDatabase) {
    PeopleSet rs(&db);
    rs.Open();
    rs.AddNew();
    EXPECT_EQ(rs.m_name, ""); // members cleared for the new row
    rs.m_code = 60;
    rs.m_name = "Franco";
    rs.m_score = 6.25f;
    rs.m_active = 7; // any non-zero is stored as 1
    rs.m_born = -5000000000LL;
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(rs.m_name, "Carla"); // the row current before AddNew
    EXPECT_EQ(
        Column(path, "SELECT ID || '|' || NAME || '|' || ACTIVE || '|' || BORN FROM PEOPLE WHERE CODE = 60"),
        Names{"6|Franco|1|-5000000000"});

    // The new row joins the end of the open set.
    rs.MoveLast();
    EXPECT_EQ(rs.m_name, "Franco");
    EXPECT_EQ(rs.m_id, 6);
    EXPECT_EQ(rs.m_score, 6.25f);

    // A counter the caller sets explicitly is written.
    rs.AddNew();
    rs.m_id = 100;
    rs.m_code = 70;
    rs.m_name = "Gino";
    rs.Update();
    EXPECT_EQ(Column(path, "SELECT ID FROM PEOPLE WHERE CODE = 70"), Names{"100"});

    // An empty set: the added row is reached from EOF and by MoveFirst.
    PeopleSet empty(&db);
    empty.m_strFilter = "CODE > 1000";
    empty.Open();
    empty.AddNew();
    empty.m_code = 2000;
    empty.m_name = "Zeno";
    empty.Update();
    EXPECT_TRUE(empty.IsEOF());
    empty.MoveFirst();
    EXPECT_EQ(empty.m_name, "Zeno");
}

TEST_F(RecordsetTest, EditWritesOnlyChangedColumnsAndTheRowStaysInTheSet) {
    PeopleSet rs(&db);
    rs.m_strFilter = "ACTIVE = 1";
    rs.Open();
    ASSERT_EQ(rs.m_name, "Carla");
    rs.Edit();
    rs.m_active = FALSE; // no longer matches the filter
    // Meanwhile the other program renames the row.
    OtherProgram("UPDATE PEOPLE SET NAME = 'Carlotta' WHERE CODE = 10");
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(rs.m_name, "Carlotta"); // the rename survived: only ACTIVE was written
    EXPECT_EQ(Column(path, "SELECT NAME || ACTIVE FROM PEOPLE WHERE CODE = 10"), Names{"Carlotta0"});

    rs.MoveNext();
    rs.MoveFirst();
    EXPECT_EQ(rs.m_name, "Carlotta"); // still in the set
    EXPECT_EQ(WalkNames(rs), (Names{"Carlotta", "Ezio", "Dario"}));

    // An edit that changes nothing writes nothing.
    rs.MoveFirst();
    rs.Edit();
    EXPECT_FALSE(rs.Update());

    // CancelUpdate restores the members.
    rs.Edit();
    rs.m_name = "Nobody";
    rs.CancelUpdate();
    EXPECT_EQ(rs.m_name, "Carlotta");
    ExpectState([&] { rs.Update(); }, "HY010");

    rs.Requery(); // now the filter applies again
    EXPECT_EQ(WalkNames(rs), (Names{"Ezio", "Dario"}));
}

TEST_F(RecordsetTest, DeletedRowsAreSkipped) {
    PeopleSet rs(&db);
    rs.m_strSort = "CODE";
    rs.Open();
    rs.Move(2);
    ASSERT_EQ(rs.m_name, "Ezio");
    rs.Delete();
    EXPECT_TRUE(rs.IsDeleted());
    ExpectState([&] { rs.Edit(); }, "24000");
    rs.MoveNext();
    EXPECT_EQ(rs.m_name, "Bruno");
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{"4"});

    // Rows deleted by another connection after the open are skipped both ways.
    OtherProgram("DELETE FROM PEOPLE WHERE CODE IN (10, 50)");
    rs.MoveFirst();
    EXPECT_EQ(WalkNames(rs), (Names{"Anna", "Bruno"}));
    rs.MoveLast();
    EXPECT_EQ(rs.m_name, "Bruno");
    rs.MovePrev();
    EXPECT_EQ(rs.m_name, "Anna");
    rs.MovePrev();
    EXPECT_TRUE(rs.IsBOF());

    // Editing or deleting a row that another connection removed meanwhile fails cleanly.
    rs.MoveNext();
    rs.Edit();
    OtherProgram("DELETE FROM PEOPLE WHERE CODE = 20");
    rs.m_level = 9;
    ExpectState([&] { rs.Update(); }, "HY000");

    // When every row is gone the set behaves as empty.
    OtherProgram("DELETE FROM PEOPLE");
    rs.MoveFirst();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(RecordsetTest, RequeryUsesTheCurrentFilterAndSeesNewRows) {
    PeopleSet rs(&db);
    rs.m_strFilter = "CODE <= 20";
    rs.Open();
    EXPECT_EQ(WalkNames(rs), (Names{"Carla", "Anna"}));
    OtherProgram("INSERT INTO PEOPLE (CODE, NAME) VALUES (15, 'Ugo')");
    rs.m_strSort = "NAME";
    ASSERT_TRUE(rs.Requery());
    EXPECT_EQ(WalkNames(rs), (Names{"Anna", "Carla", "Ugo"}));
    rs.m_strFilter = "";
    rs.Requery();
    EXPECT_EQ(rs.GetRecordCount(), 6);
}

// A record set that also binds a parameter member, as field exchange allows.
class ByNameSet : public PeopleSet {
public:
    using PeopleSet::PeopleSet;
    void DoFieldExchange(CFieldExchange* pFX) override {
        PeopleSet::DoFieldExchange(pFX);
        pFX->SetFieldType(CFieldExchange::param);
        RFX_Text(pFX, "NameParam", m_nameParam);
    }
    std::string m_nameParam;
};

TEST_F(RecordsetTest, OutsideTextTravelsAsBoundParameters) {
    const std::string apostrophe = "D'Angelo";
    {
        PeopleSet rs(&db);
        rs.Open();
        rs.AddNew();
        rs.m_code = 60;
        rs.m_name = apostrophe;
        rs.Update();
    }
    EXPECT_EQ(Column(path, "SELECT NAME FROM PEOPLE WHERE CODE = 60"), Names{apostrophe});

    struct Case {
        std::string value;
        Names expected;
    };
    const Case cases[] = {
        {apostrophe, {apostrophe}},
        {"x' OR '1'='1", {}},
        {"Anna' --", {}},
        {"Anna", {"Anna"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        PeopleSet rs(&db);
        rs.m_strFilter = "NAME = ?";
        rs.m_filterParams = {c.value};
        rs.Open();
        EXPECT_EQ(WalkNames(rs), c.expected);

        ByNameSet byMember(&db);
        byMember.m_strFilter = "NAME = ? AND CODE > ?";
        byMember.m_nameParam = c.value;
        byMember.m_filterParams = {0};
        byMember.Open();
        EXPECT_EQ(WalkNames(byMember), c.expected);
    }
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{"6"});

    // A filter whose placeholders and values disagree is refused.
    PeopleSet wrong(&db);
    wrong.m_strFilter = "NAME = ? AND CODE = ?";
    wrong.m_filterParams = {std::string("Anna")};
    ExpectState([&] { wrong.Open(); }, "07002");
    EXPECT_FALSE(wrong.IsOpen());
}

TEST_F(RecordsetTest, FailuresCarryReturnCodeErrorTextAndState) {
    class MissingSet : public PeopleSet {
    public:
        using PeopleSet::PeopleSet;
        std::string GetDefaultSQL() override { return "[NO_SUCH_TABLE]"; }
    };
    MissingSet missing(&db);
    try {
        missing.Open();
        FAIL() << "opened a missing table";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_nRetCode, SQL_ERROR);
        EXPECT_NE(e.m_strError.find("no such table: NO_SUCH_TABLE"), std::string::npos) << e.m_strError;
        EXPECT_EQ(e.m_strStateNativeOrigin, "State:S0002,Native:1,Origin:[SQLite]");
        EXPECT_NE(e.GetErrorMessage().find("S0002"), std::string::npos);
    }
    EXPECT_FALSE(missing.IsOpen());

    struct Case {
        const char* sql;
        const char* state;
    };
    const Case cases[] = {
        {"select ID, CODE, NOPE, SCORE, ACTIVE, BORN, LEVEL, GRADE from PEOPLE", "S0022"},
        {"select ID from PEOPLE", "07009"}, // fewer columns than bound members
        {"DELETE FROM PEOPLE", "42000"},    // not a query: never run
        {"select * fro PEOPLE", "42000"},
        {"", "42000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        PeopleSet rs(&db);
        ExpectState([&] { rs.Open(CRecordset::dynaset, c.sql); }, c.state);
        EXPECT_FALSE(rs.IsOpen());
    }
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{"5"});

    // A constraint failure leaves the record set usable.
    PeopleSet rs(&db);
    rs.Open();
    rs.AddNew();
    rs.m_code = 10; // the code column is unique
    ExpectState([&] { rs.Update(); }, "23000");
    rs.CancelUpdate();
    EXPECT_EQ(rs.m_name, "Carla");
    rs.MoveNext();
    EXPECT_EQ(rs.m_name, "Anna");

    // The number of bound columns must match m_nFields when that is set.
    PeopleSet miscounted(&db);
    miscounted.m_nFields = 3;
    ExpectState([&] { miscounted.Open(); }, "HY000");

    // Opening twice, or on a closed connection, is refused.
    ExpectState([&] { rs.Open(); }, "HY010");
    CDatabase closed;
    PeopleSet noConnection(&closed);
    ExpectState([&] { noConnection.Open(); }, "08003");
}

// Binds NAME with a short limit and LEVEL as a 16-bit member.
class NarrowSet : public CRecordset {
public:
    explicit NarrowSet(CDatabase* db) : CRecordset(db) { m_nDefaultType = dynaset; }
    std::string GetDefaultSQL() override { return "PEOPLE"; }
    void DoFieldExchange(CFieldExchange* pFX) override {
        RFX_Text(pFX, "NAME", m_name, 5);
        RFX_Int(pFX, "LEVEL", m_level);
        RFX_Long(pFX, "CODE", m_code);
        RFX_Single(pFX, "SCORE", m_score);
    }
    std::string m_name;
    SHORT m_level = 0;
    LONG m_code = 0;
    float m_score = 0;
};

TEST_F(RecordsetTest, NullsReadAsZeroAndOversizedValuesAreRefused) {
    OtherProgram(
        "INSERT INTO PEOPLE (CODE, NAME, LEVEL, SCORE) VALUES (60, NULL, NULL, NULL), (70, 'àààà', 1, 1),"
        " (80, 'x', 70000, 1), (90, 'y', 1, 1e300), (100, 'z', ' 12 ', 1), (110, 'w', 'abc', 1)");
    NarrowSet rs(&db);
    rs.m_strFilter = "CODE >= 60";
    rs.m_strSort = "CODE";
    rs.Open();
    EXPECT_EQ(rs.m_name, "");
    EXPECT_EQ(rs.m_level, 0);
    EXPECT_EQ(rs.m_score, 0.0f);
    rs.MoveNext();
    EXPECT_EQ(rs.m_name, "àà");                   // 5 bytes allowed: the third character would be split
    ExpectState([&] { rs.MoveNext(); }, "22003"); // 70000 does not fit 16 bits
    ExpectState([&] { rs.MoveNext(); }, "22003"); // 1e300 does not fit a float
    rs.MoveNext();
    EXPECT_EQ(rs.m_level, 12); // a number stored as text
    ExpectState([&] { rs.MoveNext(); }, "22018");

    // Reading keeps at most the limit; writing stores the whole text.
    rs.MoveFirst();
    rs.Edit();
    rs.m_name = "a much longer name";
    rs.Update();
    EXPECT_EQ(Column(path, "SELECT NAME FROM PEOPLE WHERE CODE = 60"), Names{"a much longer name"});
    EXPECT_EQ(rs.m_name, "a muc");
}

TEST_F(RecordsetTest, QueriesBeyondOneTableAreReadOnly) {
    OtherProgram("CREATE VIEW ACTIVE_PEOPLE AS SELECT * FROM PEOPLE WHERE ACTIVE = 1");
    struct Case {
        const char* sql;
        UINT type;
        DWORD options;
        Names expected;
    };
    const char* grouped =
        "select min(ID), max(CODE), NAME, 0.0, 0, 0, 0, 0 from PEOPLE group by NAME order by NAME";
    const Case cases[] = {
        {grouped, CRecordset::dynaset, CRecordset::none, {"Anna", "Bruno", "Carla", "Dario", "Ezio"}},
        {"[ACTIVE_PEOPLE]", CRecordset::dynaset, CRecordset::none, {"Carla", "Ezio", "Dario"}},
        {"select a.* from PEOPLE a join PEOPLE b on a.ID = b.ID where a.CODE > 30 order by a.CODE",
         CRecordset::snapshot,
         CRecordset::none,
         {"Bruno", "Dario"}},
        {nullptr, CRecordset::dynaset, CRecordset::readOnly, {"Carla", "Anna", "Ezio", "Bruno", "Dario"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql ? c.sql : "readOnly");
        PeopleSet rs(&db);
        rs.Open(c.type, c.sql, c.options);
        EXPECT_FALSE(rs.CanUpdate());
        EXPECT_FALSE(rs.CanAppend());
        ExpectState([&] { rs.AddNew(); }, "HY000");
        ExpectState([&] { rs.Edit(); }, "HY000");
        EXPECT_EQ(WalkNames(rs), c.expected);
    }

    // A filter and sort apply to a read-only query as a whole.
    PeopleSet rs(&db);
    rs.m_strFilter = "NAME > ?";
    rs.m_filterParams = {std::string("C")};
    rs.m_strSort = "NAME DESC";
    rs.Open(CRecordset::snapshot, grouped);
    EXPECT_EQ(WalkNames(rs), (Names{"Ezio", "Dario", "Carla"}));
}

TEST_F(RecordsetTest, SnapshotKeepsItsValuesWhileDynasetRereads) {
    PeopleSet dyn(&db), snap(&db);
    dyn.Open(CRecordset::dynaset);
    snap.Open(CRecordset::snapshot);
    OtherProgram("UPDATE PEOPLE SET NAME = 'Anita' WHERE CODE = 20");
    dyn.MoveNext();
    snap.MoveNext();
    EXPECT_EQ(dyn.m_name, "Anita");
    EXPECT_EQ(snap.m_name, "Anna");
    // Writing through a snapshot updates what it holds.
    snap.Edit();
    snap.m_level = 42;
    snap.Update();
    snap.MoveFirst();
    snap.MoveNext();
    EXPECT_EQ(snap.m_level, 42);
    EXPECT_EQ(snap.m_name, "Anita");
}

TEST_F(RecordsetTest, ClosingTheConnectionClosesItsRecordSets) {
    auto rs = std::make_unique<PeopleSet>(&db);
    rs->Open();
    db.Close();
    EXPECT_FALSE(rs->IsOpen());
    ExpectState([&] { rs->MoveNext(); }, "HY010");
    rs.reset(); // destroying it afterwards is harmless
    // Reopening the connection and the set works.
    db.OpenEx("DBQ=" + path);
    PeopleSet again(&db);
    again.Open();
    EXPECT_EQ(again.m_name, "Carla");
    again.Close();
    again.Close();
    EXPECT_FALSE(again.IsOpen());
}

} // namespace
