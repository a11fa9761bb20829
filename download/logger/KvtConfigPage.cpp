/*
 * Reads a logger configuration page into typed parts. Init picks a variant: counts, the offset and
 * length of each part within the page's two 16 KB blocks, and initial fill bytes. Apply then
 * copies each part that lies wholly inside its block and fits its buffer; any part it skips keeps
 * its initial contents. LoadKvtConfiguration runs the plain variant first only to read the general
 * block, and switches to the expansion variant when that block asks for it.
 */
#include "download/logger/KvtConfigPage.h"

#include <algorithm>
#include <cstring>

namespace scarvon {

bool KvtConfigHasExpansion(const BYTE* general) {
    // Worked example: byte 146 = 1 and byte 174 = 5 give a count of 0, so there is no expansion.
    int count = general[146];
    if (general[174] == 5) --count;
    return count > 0;
}

void KvtConfiguration::Init(bool withExpansion) {
    expansion = withExpansion;
    tableA = KvtLayout{};
    tableB = KvtLayout{};
    // Pairs not set here keep offset −1, which CopyPart ignores, so each variant copies only the
    // parts it lists.
    auto set = [](KvtLayout& t, int pair, int offset, int length) { t.pairs[pair] = {offset, length}; };
    if (!withExpansion) {
        slotCount = 64;
        sequenceLength = 2000;
        secondSlotCount = secondRecordCount = 0;
        set(tableA, 0, 0, 200);
        set(tableA, 1, 6144, 1440);
        set(tableA, 2, 7696, 256);
        set(tableA, 3, 2208, 3840);
        set(tableA, 4, 200, 2000);
        set(tableA, 5, 7952, 192);
        set(tableB, 13, 15360, 1020);
    } else {
        slotCount = 222;
        sequenceLength = 4000;
        secondSlotCount = secondRecordCount = 222;
        set(tableA, 0, 0, 200);
        set(tableA, 1, 6144, 1440);
        set(tableA, 4, 200, 4000);
        set(tableA, 5, 5456, 512);
        set(tableB, 9, 0, 13320);
        set(tableB, 10, 13568, 666);
        set(tableB, 11, 14234, 256);
        set(tableB, 13, 15360, 1020);
    }
    general.fill(0);
    for (std::size_t e : {79u, 89u, 99u, 109u})
        general[e] = 0xFF;
    channels.assign(kKvtLoggerChannels * kKvtChannelRecordSize, 0);
    sequence.assign(sequenceLength, 0xFF);
    expansionArrays.assign(3 * slotCount, 0);
    // The last third of each array starts as 0xFF and the first two as zero. With 64 slots, bytes
    // 128 to 191 of the 192-byte array are 0xFF.
    std::fill(expansionArrays.begin() + static_cast<long>(2 * slotCount), expansionArrays.end(), 0xFF);
    expansionRecords.assign(slotCount * kKvtChannelRecordSize, 0);
    secondArrays.assign(3 * secondSlotCount, 0);
    std::fill(secondArrays.begin() + static_cast<long>(2 * secondSlotCount), secondArrays.end(), 0xFF);
    secondRecords.assign(secondRecordCount * kKvtChannelRecordSize, 0);
}

namespace {

// Copies a part when it lies wholly in the block and fits the buffer.
void CopyPart(const BYTE* block, std::size_t blockSize, const KvtLayoutPair& p, BYTE* to, std::size_t room,
              std::size_t length) {
    if (p.offset < 0 || p.length < 0) return;
    const std::size_t off = static_cast<std::size_t>(p.offset);
    // The last test also skips zero-length parts, such as a pair never set by the layout.
    if (off >= blockSize || length > blockSize - off || length > room || length == 0) return;
    std::memcpy(to, block + off, length);
}

} // namespace

void KvtConfiguration::Apply(const BYTE* page, std::size_t pageSize) {
    const BYTE* a = page;
    // A 65536-byte page gives block a as bytes 0 to 16383 and block b as the next 16384 bytes. A
    // page of 16384 bytes or fewer has no block b.
    const std::size_t aSize = std::min<std::size_t>(pageSize, kKvtSecondBlockOffset);
    const BYTE* b = pageSize > kKvtSecondBlockOffset ? page + kKvtSecondBlockOffset : nullptr;
    const std::size_t bSize = b ? std::min<std::size_t>(pageSize - kKvtSecondBlockOffset, 0x4000) : 0;
    auto len = [](const KvtLayoutPair& p) { return static_cast<std::size_t>(std::max(0, p.length)); };
    const auto& A = tableA.pairs;
    CopyPart(a, aSize, A[0], general.data(), general.size(), std::min(len(A[0]), general.size()));
    CopyPart(a, aSize, A[4], sequence.data(), sequence.size(), std::min(len(A[4]), sequence.size()));
    CopyPart(a, aSize, A[3], expansionRecords.data(), expansionRecords.size(), len(A[3]));
    CopyPart(a, aSize, A[1], channels.data(), channels.size(), len(A[1]));
    // The arrays are copied only when the layout's part covers all three arrays. The plain
    // variant's 256-byte part covers 3 × 64 = 192 bytes; the expansion variant has no such part.
    if (len(A[2]) >= 3 * slotCount)
        CopyPart(a, aSize, A[2], expansionArrays.data(), expansionArrays.size(), 3 * slotCount);
    if (!b) return;
    const auto& B = tableB.pairs;
    CopyPart(b, bSize, B[9], secondRecords.data(), secondRecords.size(), len(B[9]));
    if (secondSlotCount && len(B[10]) >= 3 * secondSlotCount)
        CopyPart(b, bSize, B[10], secondArrays.data(), secondArrays.size(), 3 * secondSlotCount);
}

const BYTE* KvtConfiguration::ExpansionRecord(std::size_t j) const {
    const std::vector<BYTE>& records = secondRecordCount ? secondRecords : expansionRecords;
    const std::size_t at = j * kKvtChannelRecordSize;
    // Null when record j would run past the end of the buffer.
    return at + kKvtChannelRecordSize <= records.size() ? records.data() + at : nullptr;
}

BYTE KvtConfiguration::ExpansionByte(int array, std::size_t j) const {
    const std::vector<BYTE>& arrays = secondRecordCount ? secondArrays : expansionArrays;
    const std::size_t slots = ExpansionSlots();
    const std::size_t at = static_cast<std::size_t>(array) * slots + j;
    // Gives 0 for a slot or array beyond the buffers rather than reading out of range.
    return j < slots && at < arrays.size() ? arrays[at] : 0;
}

void LoadKvtConfiguration(const BYTE* page, std::size_t pageSize, KvtConfiguration& config) {
    config.Init(false);
    config.Apply(page, pageSize);
    if (KvtConfigHasExpansion(config.general.data())) {
        // Init clears everything the first pass copied, so only the first pass's general block
        // decides the variant.
        config.Init(true);
        config.Apply(page, pageSize);
    }
}

} // namespace scarvon
