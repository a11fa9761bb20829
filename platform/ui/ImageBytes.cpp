/*
 * Decodes a byte buffer into a QImage, trying the format its leading bytes name before letting Qt
 * detect one.
 */
#include "platform/ui/ImageBytes.h"

#include <cstring>
#include <limits>

namespace platform::ui {

namespace {

// Checking the size first keeps memcmp from reading past a buffer shorter than the signature.
bool StartsWith(const std::uint8_t* data, std::size_t size, const char* signature, std::size_t length) {
    return size >= length && std::memcmp(data, signature, length) == 0;
}

// The format a picture's first bytes name, or null.
const char* FormatOf(const std::uint8_t* data, std::size_t size) {
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return "PNG";
    if (StartsWith(data, size, "BM", 2)) return "BMP";
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return "GIF";
    if (StartsWith(data, size, "\xff\xd8\xff", 3)) return "JPEG";
    return nullptr;
}

} // namespace

bool DecodeImageBytes(const std::uint8_t* data, std::size_t size, QImage& image) {
    image = QImage();
    // Qt takes an int length, so larger buffers fail; the reset above leaves image null on every
    // false return.
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    const int length = static_cast<int>(size);
    if (const char* format = FormatOf(data, size); format && image.loadFromData(data, length, format))
        return !image.isNull();
    // Falls back to Qt's own detection when no signature matched or that decoder failed, such as
    // data that merely starts with "BM".
    return image.loadFromData(data, length) && !image.isNull();
}

} // namespace platform::ui
