#pragma once
// TAB_PROVE's columns and the tagPROVA_DB members that hold them, listed once
// for the record sets of both programs. Reading a row fills every member from
// its column (the counter is not carried); an insert or an update writes every
// column but the counter and the code (the code rule gives a new row its code,
// and a rewrite keeps the row's own).
//
// visit(column, member) is called once per column in the table's order, with
// the prove_col index and a pointer to the row's member. A column's kind is
// kTabProve.columns[column].type: yes/no and long columns both have LONG-sized
// members, so a visitor that binds by kind asks the schema.
#include "suite/TestsDatabaseRows.h"
#include "suite/TestsDatabaseSchema.h"

namespace trelvo {

// The columns an insert or an update writes: all but the counter and the code.
template <class Visit> constexpr void VisitProveWriteColumns(Visit&& visit) {
    visit(prove_col::NOME_PROVA, &tagPROVA_DB::NOME_PROVA);
    visit(prove_col::NOME_FILE, &tagPROVA_DB::NOME_FILE);
    visit(prove_col::PATH_FILE, &tagPROVA_DB::PATH_FILE);
    visit(prove_col::DATAORA_FILE, &tagPROVA_DB::DATAORA_FILE);
    visit(prove_col::IS_IMPORTATO, &tagPROVA_DB::IS_IMPORTATO);
    visit(prove_col::CODICE_TIPOPROVA, &tagPROVA_DB::CODICE_TIPOPROVA);
    visit(prove_col::CODICE_VEICOLO, &tagPROVA_DB::CODICE_VEICOLO);
    visit(prove_col::CODICE_PILOTA, &tagPROVA_DB::CODICE_PILOTA);
    visit(prove_col::CODICE_CAMPIONATO, &tagPROVA_DB::CODICE_CAMPIONATO);
    visit(prove_col::CODICE_PISTA, &tagPROVA_DB::CODICE_PISTA);
    visit(prove_col::COMMENTO, &tagPROVA_DB::COMMENTO);
    visit(prove_col::DATAORA_PROVA, &tagPROVA_DB::DATAORA_PROVA);
    visit(prove_col::NUMERO_GIRI_PROVA, &tagPROVA_DB::NUMERO_GIRI_PROVA);
    visit(prove_col::NUMERO_GIRO_BEST, &tagPROVA_DB::NUMERO_GIRO_BEST);
    visit(prove_col::TEMPO_GIRO_BEST, &tagPROVA_DB::TEMPO_GIRO_BEST);
    visit(prove_col::NOME_MAPPA, &tagPROVA_DB::NOME_MAPPA);
}

// The columns a read fills: the code, then the written ones.
template <class Visit> constexpr void VisitProveReadColumns(Visit&& visit) {
    visit(prove_col::CODICE_PROVA, &tagPROVA_DB::CODICE_PROVA);
    VisitProveWriteColumns(visit);
}

} // namespace trelvo
