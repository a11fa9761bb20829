#pragma once
// Pictures held in memory, decoded (internal to the window classes; includes Qt).
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace platform::ui {

// Decodes a PNG, BMP, GIF or JPEG picture by the format its signature names,
// so that the toolkit does not load every image plugin to guess the format;
// other bytes are decoded by their content. False when they do not decode.
bool DecodeImageBytes(const std::uint8_t* data, std::size_t size, QImage& image);

} // namespace platform::ui
