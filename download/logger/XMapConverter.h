#pragma once
// The maps of the run-file converters, each the framework map with its own
// destructor only: none of them owns its values.
#include "download/foundations/XMap_Zkt.h"

namespace scarvon {

#define SCARVON_CONVERTER_MAP(Name)                                                                          \
    class Name : public XMap_Zkt {                                                                           \
    public:                                                                                                  \
        Name() = default;                                                                                    \
        ~Name() override = default;                                                                          \
    };

SCARVON_CONVERTER_MAP(XMapULong)                     // key -> 32-bit counter
SCARVON_CONVERTER_MAP(XMapPtUShort)                  // channel key -> sample buffer
SCARVON_CONVERTER_MAP(XMapInfoByDatiPerGiro_Tesqa)   // lap position -> lap data from the stream
SCARVON_CONVERTER_MAP(XMapInfoByDatiPerMisura_Tesqa) // channel key -> store index and sample count
SCARVON_CONVERTER_MAP(XMapInfoMisAdd_Tesqa)          // channel key -> channel description
SCARVON_CONVERTER_MAP(XMapMisureExp)                 // module key -> expansion module
SCARVON_CONVERTER_MAP(XMapDatiRun_Dwen)              // run number -> run record
SCARVON_CONVERTER_MAP(XMapDatiGiro_Dwen)             // lap-entry index -> lap entry

#undef SCARVON_CONVERTER_MAP

} // namespace scarvon
