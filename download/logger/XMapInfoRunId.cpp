/*
 * Defines the run-key map's destructor out of line, defaulted, doing nothing of its own.
 */
#include "download/logger/XMapInfoRunId.h"

namespace scarvon {

XMapInfoRunId::~XMapInfoRunId() = default;

} // namespace scarvon
