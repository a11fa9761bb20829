#pragma once
// The map of run records (CInfoRun) by run key: the run list's rows, the runs
// read back from the run-list file and the download queue. It does not own
// the records; whoever put them in deletes them.
#include "download/foundations/XMap_Zkt.h"

namespace scarvon {

class XMapInfoRun : public XMap_Zkt {
public:
    XMapInfoRun() = default;
    // Ends the map only; the records stay with their owner.
    ~XMapInfoRun() override;
};

} // namespace scarvon
