#pragma once
// The page loggers' configuration as the page file's first 64 KB page holds
// it, read for the run-file writer: the general block, the channel records,
// the sampling sequence and the expansion channels, each taken from the
// offset and length its variant's layout gives and only when it fits.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace scarvon {

constexpr std::size_t kKvtGeneralSize = 200;
constexpr std::size_t kKvtChannelRecordSize = 60;
constexpr std::size_t kKvtLoggerChannels = 24;
constexpr std::size_t kKvtSecondBlockOffset = 0x4000;

// The one rule that picks the configuration variant, used wherever a
// configuration page is written or read: the variant with expansion
// channels when general byte 146, less 1 when byte 174 is 5, is above 0.
bool KvtConfigHasExpansion(const BYTE* general);

// One part of a layout: offset within its block (-1 absent) and length.
struct KvtLayoutPair {
    std::int32_t offset = -1;
    std::int32_t length = 0;
};
struct KvtLayout {
    std::array<KvtLayoutPair, 17> pairs{};
};

struct KvtConfiguration {
    bool expansion = false;
    std::size_t slotCount = 0, sequenceLength = 0, secondSlotCount = 0, secondRecordCount = 0;
    KvtLayout tableA, tableB;
    std::array<BYTE, kKvtGeneralSize> general{};
    std::vector<BYTE> channels;         // 24 x 60
    std::vector<BYTE> sequence;         // sequence length
    std::vector<BYTE> expansionArrays;  // 3 x slot count (zero, zero, 0xFF at first)
    std::vector<BYTE> expansionRecords; // slot count x 60
    std::vector<BYTE> secondArrays;     // 3 x second slot count
    std::vector<BYTE> secondRecords;    // second record count x 60

    // Sets the variant's counts and layouts and the parts' initial contents.
    void Init(bool withExpansion);
    // Copies the parts the layouts place in the page (65536 bytes).
    void Apply(const BYTE* page, std::size_t pageSize);

    // Expansion channels as the writer reads them: the second page's records
    // and arrays when the layout has them, else the first page's.
    std::size_t ExpansionSlots() const { return secondRecordCount ? secondSlotCount : slotCount; }
    const BYTE* ExpansionRecord(std::size_t j) const;
    BYTE ExpansionByte(int array, std::size_t j) const;
};

// Loads a configuration from a page: first the variant without expansion, then,
// when its general block asks for it, the variant with expansion.
void LoadKvtConfiguration(const BYTE* page, std::size_t pageSize, KvtConfiguration& config);

} // namespace scarvon
