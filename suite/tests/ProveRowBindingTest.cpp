// The one list of TAB_PROVE's columns and the row members that hold them.
#include "suite/ProveRowBinding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace trelvo;

// The schema kind a member's type can hold.
template <class Member> bool HoldsKind(ETestsDbType kind) {
    if constexpr (std::is_same_v<Member, std::string>) return kind == ETestsDbType::Text;
    if constexpr (std::is_same_v<Member, std::int64_t>) return kind == ETestsDbType::Date;
    if constexpr (std::is_same_v<Member, LONG>)
        return kind == ETestsDbType::Long || kind == ETestsDbType::YesNo;
    return false;
}

template <class Walk> std::vector<int> Columns(Walk walk) {
    std::vector<int> columns;
    walk([&](int column, auto member) {
        using Member = std::remove_cvref_t<decltype(tagPROVA_DB().*member)>;
        EXPECT_TRUE(HoldsKind<Member>(kTabProve.columns[static_cast<std::size_t>(column)].type))
            << kTabProve.columns[static_cast<std::size_t>(column)].name;
        columns.push_back(column);
    });
    return columns;
}

// A read fills every column but the counter, once and in the table's order;
// a write leaves the code out as well. Each member holds its column's kind.
TEST(ProveRowBinding, ReadAndWriteListsCoverTheTable) {
    std::vector<int> everyColumn;
    for (int c = prove_col::CODICE_PROVA; c < prove_col::COUNT; ++c)
        everyColumn.push_back(c);
    EXPECT_EQ(Columns([](auto visit) { VisitProveReadColumns(visit); }), everyColumn);
    everyColumn.erase(everyColumn.begin());
    EXPECT_EQ(Columns([](auto visit) { VisitProveWriteColumns(visit); }), everyColumn);
}

// Each column lands in the member of its own name: values made from the
// column are put through the list, then read back member by member.
TEST(ProveRowBinding, EachColumnIsItsNamedMember) {
    tagPROVA_DB row;
    VisitProveReadColumns([&](int column, auto member) {
        auto& value = row.*member;
        using Member = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<Member, std::string>)
            value = kTabProve.columns[static_cast<std::size_t>(column)].name;
        else
            value = static_cast<Member>(1000 + column);
    });
    const struct {
        const char* column;
        long long value;
    } numbers[] = {
        {"CODICE_PROVA", row.CODICE_PROVA},           {"DATAORA_FILE", row.DATAORA_FILE},
        {"IS_IMPORTATO", row.IS_IMPORTATO},           {"CODICE_TIPOPROVA", row.CODICE_TIPOPROVA},
        {"CODICE_VEICOLO", row.CODICE_VEICOLO},       {"CODICE_PILOTA", row.CODICE_PILOTA},
        {"CODICE_CAMPIONATO", row.CODICE_CAMPIONATO}, {"CODICE_PISTA", row.CODICE_PISTA},
        {"DATAORA_PROVA", row.DATAORA_PROVA},         {"NUMERO_GIRI_PROVA", row.NUMERO_GIRI_PROVA},
        {"NUMERO_GIRO_BEST", row.NUMERO_GIRO_BEST},   {"TEMPO_GIRO_BEST", row.TEMPO_GIRO_BEST},
    };
    for (const auto& n : numbers) {
        const long long column = n.value - 1000;
        ASSERT_GE(column, 0) << n.column;
        ASSERT_LT(column, prove_col::COUNT) << n.column;
        EXPECT_STREQ(kTabProve.columns[static_cast<std::size_t>(column)].name, n.column);
    }
    EXPECT_EQ(row.NOME_PROVA, "NOME_PROVA");
    EXPECT_EQ(row.NOME_FILE, "NOME_FILE");
    EXPECT_EQ(row.PATH_FILE, "PATH_FILE");
    EXPECT_EQ(row.COMMENTO, "COMMENTO");
    EXPECT_EQ(row.NOME_MAPPA, "NOME_MAPPA");
}

} // namespace
