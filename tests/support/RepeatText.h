#pragma once
// A text made of one piece said n times: the long names and full fields of
// the tests (n kanji, n umlauts). Header only.
#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

inline std::string RepeatText(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

} // namespace testsupport
