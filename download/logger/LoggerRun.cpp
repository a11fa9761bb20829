/*
 * Copies one 128-byte run-table entry and reads its 32-byte name fields at offsets 18 and 50.
 */
#include "download/logger/LoggerRun.h"

#include <cstring>

#include "platform/Text.h"

namespace scarvon {

bool tagLOGGER_RUN::Assign(const BYTE* data, std::size_t size) {
    // Bytes beyond the first 128 are ignored.
    if (!data || size < kLoggerRunSize) return false;
    std::memcpy(bytes, data, kLoggerRunSize);
    return true;
}

std::string tagLOGGER_RUN::DriverName() const {
    return platform::ReadFixedField(bytes + 18, 32);
}
std::string tagLOGGER_RUN::TrackName() const {
    return platform::ReadFixedField(bytes + 50, 32);
}

} // namespace scarvon
