/*
 * Defines the run-record map's destructor out of line, defaulted, doing nothing of its own.
 */
#include "download/logger/XMapInfoRun.h"

namespace scarvon {

XMapInfoRun::~XMapInfoRun() = default;

} // namespace scarvon
