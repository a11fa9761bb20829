#pragma once
// The memory-image files a download of the session's logger produces: the
// block image and the record-area image "scaricoDatiTmp.IMD", and the page file
// "OFFXJ3.DAT". Written from the layouts, field by field.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/imagegen/LoggerMemory.h"

namespace imagegen {

// Six packed-decimal bytes: hour, minute, day, month, century, year.
struct TimeStamp {
    std::uint8_t bytes[6] = {0x14, 0x30, 0x25, 0x03, 0x20, 0x06};
};

std::vector<std::uint8_t> BuildBlockImage(const LoggerMemory& memory, const TimeStamp& stamp = {});
// Empty when the memory header is cut short or names a sample ring larger
// than the memory holds (a damaged header).
std::vector<std::uint8_t> BuildRecordAreaImage(const LoggerMemory& memory, const TimeStamp& stamp = {});
// Configuration page (with the page marker and sums in the general block) and
// the used data pages.
std::vector<std::uint8_t> BuildPageFile(const LoggerMemory& memory);

// The file of the memory's family; false, with no file written, when the
// memory gives no image, and false when the file cannot be written.
bool WriteImageFile(const LoggerMemory& memory, const std::string& path, const TimeStamp& stamp = {});

} // namespace imagegen
