#pragma once
// The test side's byte writers: little-endian fields (through the platform's
// byte-order header) and fixed text fields put into a byte vector at a given
// offset. Fixtures, images and generated files are laid out by hand: a field
// past the end is a bug of the layout and throws std::out_of_range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"

namespace testsupport {

using ByteVector = std::vector<std::uint8_t>;

inline void PutU8(ByteVector& b, std::size_t at, std::uint8_t v) {
    b.at(at) = v;
}
inline void PutU16(ByteVector& b, std::size_t at, std::uint16_t v) {
    b.at(at + 1);
    platform::le::PutU16(b.data(), at, v);
}
inline void PutU32(ByteVector& b, std::size_t at, std::uint32_t v) {
    b.at(at + 3);
    platform::le::PutU32(b.data(), at, v);
}
inline void PutU64(ByteVector& b, std::size_t at, std::uint64_t v) {
    b.at(at + 7);
    platform::le::PutU64(b.data(), at, v);
}
inline void PutF32(ByteVector& b, std::size_t at, float v) {
    b.at(at + 3);
    platform::le::PutF32(b.data(), at, v);
}
// A text field of `size` bytes: the text's bytes, cut to leave a closing
// zero, then zeros to the end of the field.
inline void PutText(ByteVector& b, std::size_t at, std::size_t size, const std::string& text) {
    if (size == 0) return;
    b.at(at + size - 1);
    for (std::size_t i = 0; i < size; ++i)
        b[at + i] = i < text.size() && i + 1 < size ? static_cast<std::uint8_t>(text[i]) : 0;
}

} // namespace testsupport
