/*
 * Expands the language table's definitions and maps a language index to that row's text column,
 * with English as the fallback for index 1 and for every index not listed.
 */
#include "download/foundations/RecLingue.h"

namespace scarvon {

FENNO_CFG_DEFINE_TABLE(Lingue, "", CONTATORE, CONTATORE, 0, 0)

const std::string& GetLanguageText(const CStructRecLingue& row, LONG languageIndex) {
    switch (languageIndex) {
    case 0:
        return row.ITALIAN_STRING;
    case 2:
        return row.SPANISH_STRING;
    case 3:
        return row.GERMAN_STRING;
    case 4:
        return row.FRENCH_STRING;
    case 5:
        return row.JAPANESE_STRING;
    case 6:
        return row.MILANESE_STRING;
    case 7:
        return row.FINNISH_STRING;
    case 8:
        return row.DUTCH_STRING;
    case 9:
        return row.PORTOGUESE_STRING;
    // Negative indexes and indexes above 9 also land here.
    default:
        return row.ENGLISH_STRING;
    }
}

} // namespace scarvon
