/*
 * Looks up a logger's memory-layout family in one of two tables of key and family pairs, each
 * ended by a {-1, -1} entry. When memoryKind is 0 the first table is searched by family key,
 * otherwise the second by memory kind. The family goes out through the pointer and the status code
 * tells how the scan ended.
 */
#include "download/link/LoggerFamilies.h"

namespace scarvon {

namespace {

struct FamilyPair {
    SHORT key;
    SHORT family;
};

const FamilyPair kFamilyByKey[] = {
    {5, 11}, {9, 11},  {12, 11}, {13, 11}, {2, 12},  {1025, 19}, {6, 13},   {6, 13},  {7, 12},
    {8, 10}, {11, 12}, {21, 18}, {24, 18}, {22, 14}, {23, 18},   {769, 15}, {-1, -1},
};

const FamilyPair kFamilyByMemoryKind[] = {
    {1, 12},  {2, 12},  {40, 12}, {67, 19}, {69, 19}, {4, 11},  {11, 13}, {6, 10},  {7, 11},
    {8, 11},  {9, 12},  {5, 12},  {18, 12}, {13, 11}, {14, 12}, {41, 12}, {19, 11}, {33, 11},
    {35, 11}, {23, 12}, {21, 12}, {51, 14}, {22, 14}, {49, 14}, {66, 14}, {52, 14}, {50, 14},
    {54, 14}, {56, 14}, {55, 14}, {10, 12}, {36, 12}, {34, 12}, {38, 12}, {53, 14}, {35, 14},
    {37, 11}, {64, 14}, {57, 16}, {65, 15}, {68, 14}, {71, 14}, {-1, -1},
};

} // namespace

int FindLoggerFamily(SHORT familyKey, SHORT memoryKind, SHORT* family) {
    SHORT ignored;
    // A null family pointer is allowed: the result then goes to a local, and only the status code
    // is returned.
    if (!family) family = &ignored;
    *family = -1;
    const bool byKey = memoryKind == 0;
    const FamilyPair* table = byKey ? kFamilyByKey : kFamilyByMemoryKind;
    const int limit = byKey ? 200 : 250;
    const SHORT wanted = byKey ? familyKey : memoryKind;
    for (int i = 0; i < limit; ++i) {
        // The end mark is checked before the key, so a wanted value of -1 reports the end of the
        // table and is never matched.
        if (table[i].key == -1 && table[i].family == -1) return byKey ? 42 : 216;
        if (table[i].key == wanted) {
            *family = table[i].family;
            return 1;
        }
    }
    return 11;
}

} // namespace scarvon
