#pragma once
// One language table as the download program reads it: the row record
// CStructRecLingue (a row counter, the control's name and id, and one text
// per language), its column list CFieldRecLingue, its record set CRecLingue
// and its map of rows XMapStructRecLingue. Made from the same descriptor
// machinery as the configuration tables; the table name is set per table.
#include <string>

#include "download/foundations/ConfigRecords.h"

namespace scarvon {

// Language indexes of the managers.
inline constexpr LONG kLanguageItalian = 0;
inline constexpr LONG kLanguageEnglish = 1;
inline constexpr LONG kLanguageJapanese = 5;

#define FENNO_CFG_COLUMNS_Lingue(C, A)                                                                       \
    C(Long, CONTATORE, -1)                                                                                   \
    C(Text, CONTROL_NAME, "")                                                                                \
    C(Long, CONTROL_ID, 0)                                                                                   \
    C(Text, ENGLISH_STRING, "")                                                                              \
    C(Text, ITALIAN_STRING, "")                                                                              \
    C(Text, SPANISH_STRING, "")                                                                              \
    C(Text, GERMAN_STRING, "")                                                                               \
    C(Text, FRENCH_STRING, "")                                                                               \
    C(Text, JAPANESE_STRING, "")                                                                             \
    C(Text, MILANESE_STRING, "")                                                                             \
    C(Text, FINNISH_STRING, "")                                                                              \
    C(Text, DUTCH_STRING, "")                                                                                \
    C(Text, PORTOGUESE_STRING, "")

FENNO_CFG_DECLARE_TABLE(Lingue, "", CONTATORE, CONTATORE, 0, 0)

// The text column of a language index: 0 Italian, 1 English, 2 Spanish, 3
// German, 4 French, 5 Japanese, 6 Milanese, 7 Finnish, 8 Dutch, 9
// Portuguese; English for any other index.
const std::string& GetLanguageText(const CStructRecLingue& row, LONG languageIndex);

} // namespace scarvon
