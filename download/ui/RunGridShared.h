#pragma once
// What the run grid and its column chooser share: the row colours and the
// sort key with the stable sort of (key, item) pairs.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/WinTypes.h"

namespace scarvon {

// Row colours shared by the run grid and the column chooser: normal ticked,
// normal unticked, selected ticked, selected unticked.
constexpr std::array<COLORREF, 4> kRunGridColours{RGB(207, 207, 255), RGB(255, 255, 255), RGB(255, 255, 0),
                                                  RGB(255, 200, 90)};

// A sort key: a number or a text.
using GridSortKey = std::variant<std::int64_t, std::string>;
// Sorts (key, item) pairs stably: equal keys keep their order.
template <class T> void StableSortPairs(std::vector<std::pair<GridSortKey, T>>& list, bool ascending) {
    std::stable_sort(list.begin(), list.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
}

} // namespace scarvon
