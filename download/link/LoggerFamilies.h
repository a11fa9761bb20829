#pragma once
// The loggers' memory-layout families, looked up by the identification's
// family key or memory kind: the identification reads the rest of its record
// at the family's addresses.
#include "platform/WinTypes.h"

namespace scarvon {

// Family of a logger: with memoryKind 0 by the family key, else by the memory
// kind. family is set to -1 first. Result 1 found, 42 or 216 at the end mark
// of the first or second table, 11 at the search limit.
int FindLoggerFamily(SHORT familyKey, SHORT memoryKind, SHORT* family);

} // namespace scarvon
