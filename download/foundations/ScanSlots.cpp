#include "download/foundations/ScanSlots.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace scarvon {

namespace {

std::atomic<SampleRateLookup> g_sampleRateLookup{nullptr};

struct Entry {
    BYTE channel = 0;
    BYTE code = 0;
    LONG placed = 0;
    LONG hz = 0;
    LONG periodMs = 0;
};

} // namespace

void SetSampleRateLookup(SampleRateLookup lookup) {
    g_sampleRateLookup.store(lookup);
}

SampleRateLookup GetSampleRateLookup() {
    return g_sampleRateLookup.load();
}

bool BuildScanSlotTable(const std::vector<const CStructRecDefaultConfCanaleloggerTab*>& channels,
                        LONG freqLogger, SampleRateLookup lookup, std::vector<BYTE>& table) {
    table.clear();
    const std::size_t n = channels.size();
    if (n <= 1 || !lookup) return false;

    // The channels that take part, in channel order.
    std::vector<Entry> entries;
    for (const CStructRecDefaultConfCanaleloggerTab* ch : channels) {
        if (!ch || entries.size() >= n) continue;
        if (ch->ACQUISITO == 0 || ch->ENABLED != 1 || ch->CAN_VALIDO == 0) continue;
        if (ch->TIPO_FREQ == 10 || ch->TIPO_FREQ == 110) continue;
        Entry e;
        e.channel = static_cast<BYTE>(ch->NUM_CANALE & 0xFF);
        e.code = static_cast<BYTE>(ch->TIPO_FREQ & 0xFF);
        // A channel number that reads as a free slot cannot be placed.
        if (e.channel == kFreeScanSlot) continue;
        // An unknown frequency code, or one without samples, has no slots.
        SampleRateInfo rate;
        if (!lookup(e.code, rate) || rate.hz <= 0 || rate.periodMs < 0) continue;
        e.hz = rate.hz;
        e.periodMs = rate.periodMs;
        entries.push_back(e);
    }

    // Descending frequency; the same frequency code in ascending channel order.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        std::size_t b = i;
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].hz > entries[b].hz ||
                (entries[j].code == entries[b].code && entries[j].channel < entries[b].channel))
                b = j;
        if (b != i) std::swap(entries[i], entries[b]);
    }

    const LONG S = freqLogger;
    if (S <= 1 || S > kMaxScanSlots) return false;
    table.assign(static_cast<std::size_t>(S), kFreeScanSlot);

    // Slots are only ever filled, so the first free one only moves forward.
    LONG firstFree = 0;
    auto nextFree = [&]() {
        while (firstFree < S && table[static_cast<std::size_t>(firstFree)] != kFreeScanSlot)
            ++firstFree;
        return firstFree;
    };
    auto put = [&](LONG slot, Entry& e) {
        table[static_cast<std::size_t>(slot)] = e.channel;
        ++e.placed;
    };

    const float F = static_cast<float>(S);
    const double K = static_cast<double>(F) / 1000.0;

    // First pass: every channel from the first free slot on, a sample every
    // d slots; a taken slot gives way to the nearest free one around it.
    for (Entry& e : entries) {
        const float d = static_cast<float>(static_cast<double>(e.periodMs) * K);
        float x = static_cast<float>(nextFree());
        if (!(x < F)) break;
        put(static_cast<LONG>(x), e);
        for (LONG sample = 2; sample <= e.hz; ++sample) {
            x = x + d;
            if (!(x < F)) break;
            const LONG i = static_cast<LONG>(x);
            if (table[static_cast<std::size_t>(i)] == kFreeScanSlot) {
                put(i, e);
                continue;
            }
            const float ahead = x + d;
            const float behind = x - d;
            const LONG forwardEnd = std::min(static_cast<LONG>(ahead), S);
            const LONG backwardEnd = std::max(static_cast<LONG>(behind), LONG{0});
            LONG forward = -1;
            for (LONG j = i; j < forwardEnd; ++j)
                if (table[static_cast<std::size_t>(j)] == kFreeScanSlot) {
                    forward = j;
                    break;
                }
            LONG backward = -1;
            for (LONG j = i; j > backwardEnd; --j)
                if (table[static_cast<std::size_t>(j)] == kFreeScanSlot) {
                    backward = j;
                    break;
                }
            if (forward >= 0 && backward >= 0)
                put(i - backward < forward - i ? backward : forward, e);
            else if (forward >= 0)
                put(forward, e);
            else if (backward >= 0)
                put(backward, e);
            // The next sample counts on from x, not from the slot used.
        }
    }

    // Second pass: the samples still missing take the first free slots.
    for (Entry& e : entries)
        while (e.placed < e.hz) {
            const LONG slot = nextFree();
            if (slot >= S) break;
            put(slot, e);
        }
    return true;
}

} // namespace scarvon
