// Pictures in memory decode by the format their signature names, and by their
// content otherwise; damaged or foreign bytes give no picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/drawing/ImageBytes.h"

namespace {

// Saves the image through Qt's writer for the named format into an in-memory buffer and copies its
// bytes out; a failed save is reported with the format's name.
std::vector<std::uint8_t> Encode(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            reinterpret_cast<const std::uint8_t*>(data.constData()) + data.size()};
}

TEST(ImageBytes, DecodesEachFormatAndRefusesDamagedBytes) {
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    picture.setPixel(3, 2, qRgb(200, 100, 50));
    // Each format is checked by the one pixel set apart at (3,2) and by a corner, so a decode that
    // gets only the size right, or fills one colour, fails.
    for (const char* format : {"PNG", "BMP", "PPM", "XPM"}) {
        SCOPED_TRACE(format);
        const std::vector<std::uint8_t> bytes = Encode(picture, format);
        QImage decoded;
        ASSERT_TRUE(platform::ui::DecodeImageBytes(bytes.data(), bytes.size(), decoded));
        EXPECT_EQ(decoded.size(), picture.size());
        EXPECT_EQ(decoded.pixel(3, 2), picture.pixel(3, 2));
        EXPECT_EQ(decoded.pixel(0, 0), picture.pixel(0, 0));

        // A cut picture does not decode to the whole one.
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 3));
        // Some formats may still decode a third of their bytes; the test only requires that such a
        // result lacks the marked pixel.
        QImage damaged;
        if (platform::ui::DecodeImageBytes(cut.data(), cut.size(), damaged))
            EXPECT_NE(damaged.pixel(3, 2), picture.pixel(3, 2));
    }
    // Starts non-null, so the isNull check shows a failed decode clears the output.
    QImage none(3, 3, QImage::Format_RGB32);
    const std::string text = "BMnot a picture at all";
    EXPECT_FALSE(platform::ui::DecodeImageBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), none));
    EXPECT_TRUE(none.isNull());
    // A PNG signature followed by a chunk length and nothing more must fail.
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    EXPECT_FALSE(platform::ui::DecodeImageBytes(png, sizeof png, none));
    EXPECT_FALSE(platform::ui::DecodeImageBytes(nullptr, 0, none));
}

} // namespace
