/*
 * Exercises CKXNewRecSet through CTestRows, a subclass that binds ID and NAME of table T, on a
 * fresh database file for each test. The fixture creates T with a UNIQUE ID and an EMPTY_T that
 * never gets rows. It routes message boxes to a scripted handler so tests can check which errors
 * were shown. The tests cover defaults, opening, the guarded Safe moves and MoveToRow, update and
 * delete results, and boxes shown only when the flag argument is TRUE. They also check that
 * exceptions other than database and memory failures pass through the guards.
 */
#include "analysis/foundations/KXNewRecSet.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/MessageBox.h"
#include "tests/support/TempDir.h"

using trelvo::CKXNewRecSet;

namespace {

// A record set over the small test table T(ID, NAME).
class CTestRows : public CKXNewRecSet {
public:
    // The bracketed table name becomes the record set's SQL, which GetDefaultSQL hands back.
    explicit CTestRows(CDatabase* db) : CKXNewRecSet(db) { m_strSQL = "[T]"; }
    // Binds output columns in order, ID into m_ID and NAME into m_NAME, and leaves CONTATORE
    // unbound.
    void DoFieldExchange(CFieldExchange* pFX) override {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, "[ID]", m_ID);
        RFX_Text(pFX, "[NAME]", m_NAME);
    }
    LONG m_ID = 0;
    std::string m_NAME;
};

class KXNewRecSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty file is an empty SQLite database; the schema is written here, not by product code.
        const std::string path = dir.Write("Rows.mdb", "");
        db.OpenEx("DBQ=" + path);
        // ID is UNIQUE so that a duplicate add fails with the state 23000 checked later.
        db.ExecuteSQL("CREATE TABLE T (CONTATORE INTEGER PRIMARY KEY, ID INTEGER NOT NULL UNIQUE, NAME TEXT);"
                      "CREATE TABLE EMPTY_T (ID INTEGER, NAME TEXT);");
    }
    void AddRows(int n) {
        // Row i gets ID i*10 and NAME "row" followed by i.
        for (int i = 1; i <= n; ++i)
            db.ExecuteSQL("INSERT INTO T (ID, NAME) VALUES (?, ?)", {i * 10, "row" + std::to_string(i)});
    }

    testsupport::TempDir dir;
    CDatabase db;
    // The handler records boxes instead of showing them while it lives; it is declared after
    // boxes, so it is destroyed first.
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxHandler{boxes};
};

} // namespace

TEST_F(KXNewRecSetTest, ConstructionAndDefaults) {
    CKXNewRecSet rs(&db);
    EXPECT_EQ(rs.m_strSQL, "");
    EXPECT_EQ(rs.m_nDefaultType, static_cast<UINT>(CRecordset::dynaset));
    EXPECT_EQ(rs.GetDefaultConnect(), "ODBC;DSN=Database di Microsoft Access");
    rs.m_strSQL = "[T]";
    EXPECT_EQ(rs.GetDefaultSQL(), "[T]");
    EXPECT_EQ(rs.CloseIfOpen(), 0); // not open: nothing to do
}

TEST_F(KXNewRecSetTest, EmptyResult) {
    CTestRows rs(&db);
    // Opening an empty table succeeds with 1, and every move then returns 0 without throwing.
    ASSERT_EQ(rs.OpenRecordset(TRUE), 1);
    EXPECT_TRUE(rs.IsEmpty());
    EXPECT_EQ(rs.SafeMoveFirst(), 0);
    EXPECT_EQ(rs.SafeMoveNext(), 0);
    EXPECT_EQ(rs.SafeMovePrev(), 0);
    EXPECT_EQ(rs.SafeMoveLast(), 0);
    EXPECT_EQ(rs.CountRows(), 0);
    EXPECT_EQ(rs.MoveToRow(1), 0);
    EXPECT_TRUE(rs.IsEmpty());
    EXPECT_EQ(rs.CloseIfOpen(), 1);
    EXPECT_FALSE(rs.IsOpen());
    // None of these empty-table outcomes shows a box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(KXNewRecSetTest, OpeningAMissingTable) {
    CTestRows rs(&db);
    rs.m_strSQL = "[NO_SUCH_TABLE]";
    // With FALSE the failure returns 0 silently. With TRUE the same failure shows one system-modal
    // box that names the table and the state S0002.
    EXPECT_EQ(rs.OpenRecordset(FALSE), 0);
    EXPECT_TRUE(boxes.Boxes().empty());

    EXPECT_EQ(rs.OpenRecordset(TRUE), 0);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        shown[0].text.rfind("ERROR opening recordset in Qir Database 'Rows.mdb'.\nReturn code: -1\n", 0), 0u)
        << shown[0].text;
    EXPECT_NE(shown[0].text.find("NO_SUCH_TABLE"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("State:S0002"), std::string::npos) << shown[0].text;
    EXPECT_TRUE(shown[0].type & MB_SYSTEMMODAL);
}

TEST_F(KXNewRecSetTest, GuardedMoves) {
    AddRows(3);
    CTestRows rs(&db);
    ASSERT_EQ(rs.OpenRecordset(FALSE), 1);
    EXPECT_FALSE(rs.IsEmpty());

    // MoveToRow takes 1-based positions and returns the position reached; 5, past the three rows,
    // and 0 both give 0.
    EXPECT_EQ(rs.MoveToRow(1), 1);
    EXPECT_EQ(rs.m_ID, 10);
    EXPECT_EQ(rs.MoveToRow(3), 3);
    EXPECT_EQ(rs.m_NAME, "row3");
    EXPECT_EQ(rs.MoveToRow(5), 0);
    EXPECT_EQ(rs.MoveToRow(0), 0);

    // CountRows leaves the cursor on the end mark, as IsEOF then shows.
    EXPECT_EQ(rs.CountRows(), 3);
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.SafeMoveNext(), 0); // at the end mark: no move
    EXPECT_TRUE(rs.IsEOF());
    // From the end mark the last row can still be reached.
    EXPECT_EQ(rs.SafeMoveLast(), 1);
    EXPECT_EQ(rs.m_ID, 30);
    EXPECT_EQ(rs.SafeMovePrev(), 1);
    EXPECT_EQ(rs.m_ID, 20);
    EXPECT_EQ(rs.SafeMoveFirst(), 1);
    EXPECT_EQ(rs.m_ID, 10);
    EXPECT_EQ(rs.SafeMovePrev(), 1); // moves onto the beginning mark
    EXPECT_TRUE(rs.IsBOF());
    // From the beginning mark, a further move back is refused with 0.
    EXPECT_EQ(rs.SafeMovePrev(), 0);
    EXPECT_EQ(rs.SafeMoveFirst(), 1);
    EXPECT_EQ(rs.m_ID, 10);

    // Closed record sets never throw out of the guards.
    rs.CloseIfOpen();
    EXPECT_EQ(rs.SafeMoveFirst(), 0);
    EXPECT_EQ(rs.SafeMoveNext(), 0);
    EXPECT_EQ(rs.CountRows(), 0);
}

TEST_F(KXNewRecSetTest, UpdateAndDelete) {
    AddRows(3);
    CTestRows rs(&db);
    ASSERT_EQ(rs.OpenRecordset(TRUE), 1);

    rs.AddNew();
    rs.m_ID = 40;
    rs.m_NAME = "it's new";
    // The added row commits with 1, and its apostrophe name is stored as given.
    EXPECT_EQ(rs.UpdateRecordset(TRUE), 1);

    ASSERT_EQ(rs.MoveToRow(2), 2);
    rs.Edit();
    rs.m_NAME = "changed";
    EXPECT_EQ(rs.UpdateRecordset(TRUE), 1);

    // Deleting row 2 moves on to row 3.
    EXPECT_EQ(rs.DeleteRecordset(TRUE), 1);
    EXPECT_EQ(rs.m_ID, 30);
    EXPECT_TRUE(boxes.Boxes().empty());

    // IDs 10 and 30 and the added 40 remain, and the third row holds the added name.
    const auto rows = db.Query("SELECT ID, NAME FROM T ORDER BY ID");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].GetInt64(), 10);
    EXPECT_EQ(rows[1][0].GetInt64(), 30);
    EXPECT_EQ(rows[2][1].GetString(), "it's new");
}

TEST_F(KXNewRecSetTest, FailedUpdateAndDeleteReport) {
    AddRows(2);
    CTestRows rs(&db);
    ASSERT_EQ(rs.OpenRecordset(FALSE), 1);

    // A duplicate of a UNIQUE column is refused by the database.
    rs.AddNew();
    rs.m_ID = 10;
    // FALSE gives 0 with no box, and CancelUpdate drops the pending add before the next AddNew.
    EXPECT_EQ(rs.UpdateRecordset(FALSE), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    rs.CancelUpdate();

    rs.AddNew();
    rs.m_ID = 20;
    // 20 also duplicates a stored ID. With TRUE, one box reports the state 23000.
    EXPECT_EQ(rs.UpdateRecordset(TRUE), 0);
    rs.CancelUpdate();
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        shown[0].text.rfind("ERROR updating recordset in Qir Database 'Rows.mdb'.\nReturn code: -1\n", 0), 0u)
        << shown[0].text;
    EXPECT_NE(shown[0].text.find("State:23000"), std::string::npos) << shown[0].text;

    // Nothing to delete on an empty result.
    CTestRows none(&db);
    none.m_strSQL = "[EMPTY_T]";
    ASSERT_EQ(none.OpenRecordset(FALSE), 1);
    // Deleting with no current row fails with 0 and, because of TRUE, shows a second box.
    EXPECT_EQ(none.DeleteRecordset(TRUE), 0);
    shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(
        shown[1].text.rfind("ERROR deleting recordset in Qir Database 'Rows.mdb'.\nReturn code: -1\n", 0), 0u)
        << shown[1].text;
}

// The guards turn database and memory failures into 0; a programming error in
// a derived record set (here its field exchange) is not swallowed.
TEST_F(KXNewRecSetTest, OtherExceptionsPassThroughTheGuards) {
    // Throws from field exchange only while fail is set.
    class CFaultyRows : public CTestRows {
    public:
        using CTestRows::CTestRows;
        void DoFieldExchange(CFieldExchange* pFX) override {
            if (fail) throw std::logic_error("bound the wrong column");
            CTestRows::DoFieldExchange(pFX);
        }
        bool fail = false;
    };
    AddRows(2);
    CFaultyRows rs(&db);
    rs.fail = true;
    // The logic_error escapes OpenRecordset even with TRUE, and no box is shown for it.
    EXPECT_THROW(rs.OpenRecordset(TRUE), std::logic_error);
    EXPECT_TRUE(boxes.Boxes().empty());
    rs.fail = false;
    // Opening succeeds with fail cleared. Setting fail again makes the field exchange of the next
    // move throw out through SafeMoveNext.
    ASSERT_EQ(rs.OpenRecordset(FALSE), 1);
    rs.fail = true;
    EXPECT_THROW(rs.SafeMoveNext(), std::logic_error);
}
