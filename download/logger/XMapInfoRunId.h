#pragma once
// The map of run keys (CInfoRunId) by key: the runs held in the logger and
// the keys read back from the run-list file. It does not own the keys;
// whoever put them in deletes them.
#include "download/foundations/XMap_Zkt.h"

namespace scarvon {

class XMapInfoRunId : public XMap_Zkt {
public:
    XMapInfoRunId() = default;
    // Ends the map only; the keys stay with their owner.
    ~XMapInfoRunId() override;
};

} // namespace scarvon
