#include "platform/ui/drawing/ImageBytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstring>
#include <limits>

namespace platform::ui {

namespace {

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
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    const int length = static_cast<int>(size);
    if (const char* format = FormatOf(data, size)) {
        // Only the named format's reader: with detection by content left on,
        // the toolkit loads every image-format plugin to ask each one first.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), length);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        if (reader.read(&image) && !image.isNull()) return true;
        image = QImage();
    }
    return image.loadFromData(data, length) && !image.isNull();
}

} // namespace platform::ui
