#include <gtest/gtest.h>

#include <string>

#include "platform/db/Database.h"
#include "platform/db/SafeMoves.h"
#include "platform/db/tests/DbFixture.h"
#include "tests/support/TempDir.h"

using dbtest::MakeDb;
using dbtest::PeopleSet;
using platform::SafeMove;
using platform::SafeMoveGuard;
using platform::SafeMoveRecordset;

namespace {

enum class Start { Closed, Empty, FirstRow, BeginningMark, EndMark };

class SafeMovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("people.mdb");
        MakeDb(path, std::string(dbtest::kPeopleSchema) + dbtest::kPeopleRows);
        db.OpenEx("DBQ=" + path);
    }
    // Opens rs (rows by CODE: Carla, Anna, Ezio, Bruno, Dario) at a position.
    void Place(PeopleSet& rs, Start start) {
        if (start == Start::Closed) return;
        rs.m_strSort = "CODE";
        if (start == Start::Empty) rs.m_strFilter = "CODE < 0";
        rs.Open();
        if (start == Start::BeginningMark) rs.MovePrev();
        if (start == Start::EndMark) {
            rs.MoveLast();
            rs.MoveNext();
        }
    }
    // Where the record set stands: a row's name or a mark.
    static std::string Where(const PeopleSet& rs) {
        if (!rs.IsOpen()) return "closed";
        if (rs.IsBOF() && rs.IsEOF()) return "empty";
        if (rs.IsBOF()) return "<bof>";
        if (rs.IsEOF()) return "<eof>";
        return rs.m_name;
    }

    testsupport::TempDir dir;
    std::string path;
    CDatabase db;
};

// Next and previous refuse at their marks under both guards; first and last
// differ only at the opposite marks, where the empty-result guard still moves.
TEST_F(SafeMovesTest, EachMoveFromEachPositionUnderBothGuards) {
    struct Case {
        Start start;
        SafeMove move;
        int emptyResult, positionMarks; // results under the two guards
        const char* movedTo;            // where a move of 1 ends
    };
    const Case cases[] = {
        {Start::Closed, SafeMove::First, 0, 0, ""},         {Start::Closed, SafeMove::Next, 0, 0, ""},
        {Start::Closed, SafeMove::Prev, 0, 0, ""},          {Start::Closed, SafeMove::Last, 0, 0, ""},
        {Start::Empty, SafeMove::First, 0, 0, ""},          {Start::Empty, SafeMove::Next, 0, 0, ""},
        {Start::Empty, SafeMove::Prev, 0, 0, ""},           {Start::Empty, SafeMove::Last, 0, 0, ""},
        {Start::FirstRow, SafeMove::First, 1, 1, "Carla"},  {Start::FirstRow, SafeMove::Next, 1, 1, "Anna"},
        {Start::FirstRow, SafeMove::Prev, 1, 1, "<bof>"},   {Start::FirstRow, SafeMove::Last, 1, 1, "Dario"},
        {Start::BeginningMark, SafeMove::First, 1, 0, "Carla"},
        {Start::BeginningMark, SafeMove::Next, 1, 1, "Carla"},
        {Start::BeginningMark, SafeMove::Prev, 0, 0, ""},
        {Start::BeginningMark, SafeMove::Last, 1, 1, "Dario"},
        {Start::EndMark, SafeMove::First, 1, 1, "Carla"},   {Start::EndMark, SafeMove::Next, 0, 0, ""},
        {Start::EndMark, SafeMove::Prev, 1, 1, "Dario"},    {Start::EndMark, SafeMove::Last, 1, 0, "Dario"},
    };
    for (const Case& c : cases) {
        for (const SafeMoveGuard guard : {SafeMoveGuard::EmptyResult, SafeMoveGuard::PositionMarks}) {
            SCOPED_TRACE(testing::Message() << "start " << static_cast<int>(c.start) << " move "
                                            << static_cast<int>(c.move) << " guard " << static_cast<int>(guard));
            PeopleSet rs(&db);
            Place(rs, c.start);
            const std::string before = Where(rs);
            const int expected = guard == SafeMoveGuard::EmptyResult ? c.emptyResult : c.positionMarks;
            EXPECT_EQ(SafeMoveRecordset(rs, c.move, guard), expected);
            EXPECT_EQ(Where(rs), expected ? std::string(c.movedTo) : before) << "a refused move stays put";
        }
    }
}

// A database failure during the move gives 0 instead of leaving the helper,
// with the database's error text for a caller that asks (a row that could not
// be read is no end of the rows); a move refused at a mark gives none.
TEST_F(SafeMovesTest, AFailedMoveGivesZero) {
    PeopleSet rs(&db), plain(&db);
    Place(rs, Start::FirstRow);
    Place(plain, Start::FirstRow);
    {
        CDatabase other;
        other.OpenEx("DBQ=" + path);
        other.ExecuteSQL("DROP TABLE PEOPLE");
    }
    EXPECT_THROW(plain.MoveNext(), CDBException) << "the plain move fails here";
    for (const SafeMoveGuard guard : {SafeMoveGuard::EmptyResult, SafeMoveGuard::PositionMarks})
        EXPECT_EQ(SafeMoveRecordset(rs, SafeMove::Next, guard), 0);
    std::string failure;
    EXPECT_EQ(SafeMoveRecordset(rs, SafeMove::Next, SafeMoveGuard::PositionMarks, &failure), 0);
    EXPECT_NE(failure.find("no such table"), std::string::npos) << failure;

    PeopleSet empty(&db);
    Place(empty, Start::Closed);
    std::string none;
    EXPECT_EQ(SafeMoveRecordset(empty, SafeMove::Next, SafeMoveGuard::PositionMarks, &none), 0);
    EXPECT_EQ(none, "") << "a closed set is no failure";
}

} // namespace
