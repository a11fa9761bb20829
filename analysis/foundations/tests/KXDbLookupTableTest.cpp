// The four lookup-table record sets against a real tests database: every
// navigation and search code, the code rule, and the writes.
#include "analysis/foundations/KXDbLookupTable.h"

#include <gtest/gtest.h>

#include <map>

#include "TestsDbFixture.h"

namespace {

using namespace trelvo;

// Runs one typed test suite over the four lookup-table record sets. Lookup binds each one as a
// record-set type, a row struct, the manager member that holds the record set, and the row's code
// and name members. LookupTableTest reaches the record set through L::Of and rewrites {T}/{C}/{N}
// marks into that table's real names, so the same SQL checks every table. It also seeds three rows
// with plain SQL and walks forward. The tests expect 1 for a row, 0 for none, -1 for a refused
// request and -2 when the table cannot be opened.
template <class Rs, class Row, auto RsMember, LONG Row::*Code, std::string Row::*Name> struct Lookup {
    using Recordset = Rs;
    using Record = Row;
    // Dereferences the manager's record-set pointer, so that pointer must be non-null when a test
    // runs.
    static Rs& Of(CQirGestioneDBProveTrelvo& m) { return *(m.*RsMember); }
    // Only the code and name are set; every other field keeps whatever Row's default construction
    // gives it.
    static Row Make(LONG code, std::string name) {
        Row r;
        r.*Code = code;
        r.*Name = std::move(name);
        return r;
    }
    static LONG CodeOf(const Row& r) { return r.*Code; }
    static const std::string& NameOf(const Row& r) { return r.*Name; }
};

using Campionati = Lookup<CKXDbCampionati, tagCAMPIONATO_DB, &CQirGestioneDBProveTrelvo::m_pDbCampionati,
                          &tagCAMPIONATO_DB::CODICE_CAMPIONATO, &tagCAMPIONATO_DB::NOME_CAMPIONATO>;
using Piloti = Lookup<CKXDbPiloti, tagPILOTA_DB, &CQirGestioneDBProveTrelvo::m_pDbPiloti,
                      &tagPILOTA_DB::CODICE_PILOTA, &tagPILOTA_DB::NOME_PILOTA>;
using Piste = Lookup<CKXDbPiste, tagPISTA_DB, &CQirGestioneDBProveTrelvo::m_pDbPiste,
                     &tagPISTA_DB::CODICE_PISTA, &tagPISTA_DB::NOME_PISTA>;
using Veicoli = Lookup<CKXDbVeicoli, tagVEICOLO_DB, &CQirGestioneDBProveTrelvo::m_pDbVeicoli,
                       &tagVEICOLO_DB::CODICE_VEICOLO, &tagVEICOLO_DB::NOME_VEICOLO>;

template <class L> class LookupTableTest : public testsdb::TestsDbTest {
protected:
    using Row = typename L::Record;
    // Goes back through the manager on each call, so all calls in a test share one record-set
    // object and its open or closed state.
    typename L::Recordset& Rs() { return L::Of(m_manager); }
    const STestsDbTable& Table() { return Rs().Table(); }
    // "{T}", "{C}", "{N}": the table, code and name columns.
    std::string Sql(std::string text) {
        // The name column comes from columns[lookup_col::NAME], while the code column has its own
        // accessor.
        const std::pair<const char*, const char*> names[] = {{"{T}", Table().name},
                                                             {"{C}", Table().CodeColumn()},
                                                             {"{N}", Table().columns[lookup_col::NAME].name}};
        // Each replace cuts exactly three characters, which only works because every mark is three
        // characters long; the inner loop repeats until that mark no longer appears, so "{C} > 2"
        // becomes "<code column> > 2".
        for (auto [mark, name] : names)
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, 3, name);
        return text;
    }
    // Fixture rows written with plain SQL: codes in an order unlike the names.
    void Seed() {
        // Codes 3, 1, 7 are inserted in that order, which is neither code order nor name order, so
        // a walk returning them in this order follows storage order. The third name carries an
        // apostrophe, and each value is bound to a "?" placeholder.
        for (auto [code, name] :
             std::vector<std::pair<int, const char*>>{{3, "Carla"}, {1, "Anna"}, {7, "O'Brien"}})
            Exec(Sql("INSERT INTO {T} ({C}, {N}) VALUES (?, ?)"), {code, name});
    }
    // Walks from first to last with -2 then -4.
    std::vector<std::string> Walk() {
        // The loop stops at the first result other than 1, so both the 0 at the end and any error
        // end the walk.
        std::vector<std::string> names;
        Row row;
        for (int r = Rs().FindRecord(&row, find_code::kFirst, nullptr); r == 1;
             r = Rs().FindRecord(&row, find_code::kNext, nullptr))
            names.push_back(L::NameOf(row));
        return names;
    }
};

using LookupTypes = ::testing::Types<Campionati, Piloti, Piste, Veicoli>;
TYPED_TEST_SUITE(LookupTableTest, LookupTypes);

TYPED_TEST(LookupTableTest, WalksInBothDirections) {
    using Row = typename TypeParam::Record;
    auto& rs = this->Rs();
    Row row;
    // On an empty table the first move finds nothing and returns 0, not an error.
    EXPECT_EQ(rs.FindRecord(&row, find_code::kFirst, nullptr), 0); // empty table
    this->Seed();
    EXPECT_EQ(this->Walk(), (std::vector<std::string>{"Carla", "Anna", "O'Brien"}));
    // -4 after the last row: 0, and the record set stays open.
    EXPECT_EQ(rs.FindRecord(&row, find_code::kNext, nullptr), 0);
    EXPECT_TRUE(rs.IsOpen());

    std::vector<LONG> backwards;
    // kLast followed by kPrev visits the rows in reverse storage order, which for the seeded codes
    // is 7, 1, 3.
    for (int r = rs.FindRecord(&row, find_code::kLast, nullptr); r == 1;
         r = rs.FindRecord(&row, find_code::kPrev, nullptr))
        backwards.push_back(TypeParam::CodeOf(row));
    EXPECT_EQ(backwards, (std::vector<LONG>{7, 1, 3}));

    // -1 copies the current row without moving.
    ASSERT_EQ(rs.FindRecord(&row, find_code::kFirst, nullptr), 1);
    ASSERT_EQ(rs.FindRecord(&row, find_code::kNext, nullptr), 1);
    Row current;
    EXPECT_EQ(rs.FindRecord(&current, find_code::kCurrent, nullptr), 1);
    EXPECT_EQ(TypeParam::NameOf(current), "Anna");

    // The sort text is kept for the walk.
    ASSERT_EQ(rs.FindRecord(&row, find_code::kFirst, nullptr, this->Sql("{N} DESC").c_str()), 1);
    EXPECT_EQ(TypeParam::NameOf(row), "O'Brien");
    rs.CloseIfOpen();
}

TYPED_TEST(LookupTableTest, SearchesByNameCodeAndFilter) {
    using Row = typename TypeParam::Record;
    auto& rs = this->Rs();
    this->Seed();

    Row row = TypeParam::Make(-1, "O'Brien");
    // -5 searches by name. The key's code of -1 does not stop the match, and the found row's code
    // 7 overwrites it.
    ASSERT_EQ(rs.FindRecord(&row, -5, nullptr), 1);
    EXPECT_EQ(TypeParam::CodeOf(row), 7);

    // Text that would change a query built by pasting matches nothing and
    // leaves the record as it was.
    for (const char* text : {"x' OR '1'='1", "Anna'--", "Zeno"}) {
        // Code 42 matches no seeded row, so seeing both fields come back unchanged shows that a
        // failed search leaves the record untouched.
        Row probe = TypeParam::Make(42, text);
        EXPECT_EQ(rs.FindRecord(&probe, -5, nullptr), 0) << text;
        EXPECT_EQ(TypeParam::CodeOf(probe), 42);
        EXPECT_EQ(TypeParam::NameOf(probe), text);
    }

    // -6 searches by code. The key's empty name still finds code 3, and the search fills in that
    // row's name.
    row = TypeParam::Make(3, "");
    ASSERT_EQ(rs.FindRecord(&row, -6, nullptr), 1);
    EXPECT_EQ(TypeParam::NameOf(row), "Carla");

    // The filter is SQL condition text. Code > 2 keeps codes 3 and 7, which arrive in storage
    // order, and then kNext returns 0.
    const std::string filter = this->Sql("{C} > 2");
    ASSERT_EQ(rs.FindRecord(&row, find_code::kFilter, filter.c_str()), 1);
    EXPECT_EQ(TypeParam::NameOf(row), "Carla");
    ASSERT_EQ(rs.FindRecord(&row, find_code::kNext, nullptr), 1);
    EXPECT_EQ(TypeParam::NameOf(row), "O'Brien");
    EXPECT_EQ(rs.FindRecord(&row, find_code::kNext, nullptr), 0);

    // Codes the table does not list, and a null filter or row.
    for (int code : {-7, -12, -14, 1})
        EXPECT_EQ(rs.FindRecord(&row, code, nullptr), -1) << code;
    // kFilter with no condition text is refused.
    EXPECT_EQ(rs.FindRecord(&row, find_code::kFilter, nullptr), -1);
    // A null row is refused with -1 even for a plain move.
    EXPECT_EQ(rs.FindRecord(nullptr, find_code::kFirst, nullptr), -1);
    rs.CloseIfOpen();
}

// Empty table -> 1; after 1, 2, 7 -> 8; after deleting 8 -> 8 again.
TYPED_TEST(LookupTableTest, CodeRule) {
    auto& rs = this->Rs();
    // Reads the stored code for a name straight from the table, bypassing the record set.
    auto codeOf = [&](const std::string& name) {
        return this->Int(this->Sql("SELECT {C} FROM {T} WHERE {N} = ?"), {name});
    };
    ASSERT_EQ(rs.AddRecord(TypeParam::Make(99, "first")), 1); // the record's code is not used
    EXPECT_EQ(codeOf("first"), 1);
    // With codes 1, 2 and 7 stored, the next add takes the maximum plus one, 8, and leaves the gap
    // from 3 to 6 unused.
    this->Exec(this->Sql("INSERT INTO {T} ({C}, {N}) VALUES (2, 'two'), (7, 'seven')"));
    ASSERT_EQ(rs.AddRecord(TypeParam::Make(-1, "eighth")), 1);
    EXPECT_EQ(codeOf("eighth"), 8);
    // Delete goes by code alone. Once 8 is gone the maximum is 7 again, so the next add takes 8
    // once more.
    ASSERT_EQ(rs.DeleteRecord(TypeParam::Make(8, "")), 1);
    ASSERT_EQ(rs.AddRecord(TypeParam::Make(-1, "again")), 1);
    EXPECT_EQ(codeOf("again"), 8);

    // No 32-bit code left: refused, nothing written.
    this->Exec(this->Sql("INSERT INTO {T} ({C}, {N}) VALUES (2147483647, 'last')"));
    EXPECT_EQ(rs.AddRecord(TypeParam::Make(-1, "over")), 0);
    EXPECT_EQ(this->Int(this->Sql("SELECT COUNT(*) FROM {T} WHERE {N} = 'over'")), 0);
    EXPECT_FALSE(rs.IsOpen());
}

TYPED_TEST(LookupTableTest, WritesAndTheirRefusals) {
    auto& rs = this->Rs();
    this->Seed();
    // An empty name is refused with -1 before anything is written, and the count stays at the
    // three seeded rows.
    EXPECT_EQ(rs.AddRecord(TypeParam::Make(-1, "")), -1);
    EXPECT_EQ(this->Int(this->Sql("SELECT COUNT(*) FROM {T}")), 3);

    // A name with an apostrophe is stored as it stands.
    ASSERT_EQ(rs.AddRecord(TypeParam::Make(-1, "D'Ambrosio")), 1);
    EXPECT_EQ(this->Text(this->Sql("SELECT {N} FROM {T} WHERE {C} = 8")), "D'Ambrosio");

    // setFilter TRUE finds the row by its code and rewrites its name.
    ASSERT_EQ(rs.UpdateRecord(TypeParam::Make(1, "Anna Maria"), TRUE), 1);
    EXPECT_EQ(this->Text(this->Sql("SELECT {N} FROM {T} WHERE {C} = 1")), "Anna Maria");
    // Renaming to the same name is a good write too.
    EXPECT_EQ(rs.UpdateRecord(TypeParam::Make(1, "Anna Maria"), TRUE), 1);
    // An unknown code with setFilter TRUE gives -1.
    EXPECT_EQ(rs.UpdateRecord(TypeParam::Make(55, "nobody"), TRUE), -1);
    rs.CloseIfOpen();
    EXPECT_EQ(rs.UpdateRecord(TypeParam::Make(1, "x"), FALSE), -1); // closed: no current row

    // setFilter 0 rewrites the current row of a walk.
    typename TypeParam::Record row;
    // The last row in storage order is code 8 from the add above. It is renamed in place while the
    // walk stands on it.
    ASSERT_EQ(rs.FindRecord(&row, find_code::kLast, nullptr), 1);
    EXPECT_EQ(rs.UpdateRecord(TypeParam::Make(TypeParam::CodeOf(row), "Renamed"), FALSE), 1);
    rs.CloseIfOpen();
    EXPECT_EQ(this->Text(this->Sql("SELECT {N} FROM {T} WHERE {C} = 8")), "Renamed");

    // Delete needs the code to exist and ignores the name in the key.
    EXPECT_EQ(rs.DeleteRecord(TypeParam::Make(55, "")), -1);
    EXPECT_EQ(rs.DeleteRecord(TypeParam::Make(3, "not used")), 1);
    EXPECT_EQ(this->Int(this->Sql("SELECT COUNT(*) FROM {T} WHERE {C} = 3")), 0);

    std::map<LONG, std::string> map;
    // The map holds every remaining row keyed by code: code 3 is gone, and codes 1 and 8 show
    // their new names.
    ASSERT_EQ(rs.LoadCodeNameMap(map), 1);
    EXPECT_EQ(map, (std::map<LONG, std::string>{{1, "Anna Maria"}, {7, "O'Brien"}, {8, "Renamed"}}));
}

// A table that cannot be opened gives -2 and shows the driver's text.
TYPED_TEST(LookupTableTest, UnopenableTable) {
    auto& rs = this->Rs();
    // Dropping the table makes every open fail, so each of the five calls below must return -2.
    this->Exec(this->Sql("DROP TABLE {T}"));
    typename TypeParam::Record row;
    EXPECT_EQ(rs.FindRecord(&row, find_code::kFirst, nullptr), -2);
    EXPECT_EQ(rs.AddRecord(TypeParam::Make(-1, "name")), -2);
    EXPECT_EQ(rs.DeleteRecord(TypeParam::Make(1, "")), -2);
    EXPECT_EQ(rs.UpdateRecord(TypeParam::Make(1, "n"), TRUE), -2);
    std::map<LONG, std::string> map;
    EXPECT_EQ(rs.LoadCodeNameMap(map), -2);

    // Each failing call shows exactly one box, five in all. Each box begins with the fixed header,
    // carries the driver state S0002 and is system-modal.
    const auto boxes = this->m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 5u);
    for (const auto& box : boxes) {
        EXPECT_EQ(
            box.text.rfind(
                "ERROR opening recordset in QIR Database 'ZozTest_DB_fenno.mdb'.\nReturn code: -1\n", 0),
            0u)
            << box.text;
        EXPECT_NE(box.text.find("State:S0002"), std::string::npos) << box.text;
        EXPECT_TRUE(box.type & MB_SYSTEMMODAL);
    }
    // The record set keeps the text of its last error, and it equals the text of the last box
    // shown.
    EXPECT_EQ(rs.GetLastErrorText(), boxes.back().text);
}

} // namespace
