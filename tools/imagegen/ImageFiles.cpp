/*
 * Turns a LoggerMemory into one of three file layouts and writes it. WriteImageFile picks the
 * layout by which parts of the memory are filled: data pages first, then a memory header,
 * otherwise the block memory. Both .IMD images start from ImageHeader, which holds three letters,
 * a zero byte, a 32-bit word and the host-order identification at 256, and they end with the six
 * stamp bytes right after the copied memory. The page file instead puts the configuration parts at
 * their own offsets and the identification at 0x8000, then appends data pages up to the one that
 * ends the data.
 */
#include "tools/imagegen/ImageFiles.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/ByteOrder.h"

namespace imagegen {

namespace {

// The block memory is placed at this offset in the block image.
constexpr std::size_t kMemoryOffset = 0x10000;

// The image starts all zero. Its length must reach past byte 256 plus the record.
std::vector<std::uint8_t> ImageHeader(std::size_t length, const LoggerMemory& m) {
    std::vector<std::uint8_t> image(length, 0);
    image[0] = 'I';
    image[1] = 'M';
    image[2] = 'D';
    image[3] = 0;
    PutU32(image, 4, 600);
    auto record = HostOrderIdentification(m);
    std::copy(record.begin(), record.end(), image.begin() + 256);
    return image;
}

// The sum wraps at 256; for example, 0xFF plus 0x02 gives 0x01.
std::uint8_t Sum8(const std::uint8_t* p, std::size_t n) {
    std::uint8_t s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s = static_cast<std::uint8_t>(s + p[i]);
    return s;
}

bool AllFF(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0xFF; });
}

// A page ends the data when its window at 0xE000 holds 256 erased words in a row.
bool EndsData(const std::uint8_t* page) {
    // Any word that is not erased resets the run. The 512 words scanned cover 1024 bytes from
    // 0xE000, so if words 100 to 355 are erased the scan returns true at word 355.
    int run = 0;
    for (std::size_t i = 0; i < 512; ++i) {
        const std::uint8_t* w = page + 0xE000 + 2 * i;
        run = (w[0] == 0xFF && w[1] == 0xFF) ? run + 1 : 0;
        if (run >= 256) return true;
    }
    return false;
}

} // namespace

std::vector<std::uint8_t> BuildBlockImage(const LoggerMemory& m, const TimeStamp& stamp) {
    const std::size_t data = m.memory.size();
    // For the 0x20000-byte block memory, the file is 0x30006 bytes long and the stamp sits at
    // 0x30000.
    auto image = ImageHeader(data + kMemoryOffset + 6, m);
    std::copy(m.memory.begin(), m.memory.end(), image.begin() + kMemoryOffset);
    std::copy(stamp.bytes, stamp.bytes + 6, image.begin() + static_cast<long>(kMemoryOffset + data));
    return image;
}

std::vector<std::uint8_t> BuildRecordAreaImage(const LoggerMemory& m, const TimeStamp& stamp) {
    const auto& h = m.memoryHeader;
    if (h.size() < 144) return {};
    const std::uint32_t ringRecords = platform::le::U32(h, 128), sampleRing = platform::le::U32(h, 132);
    const std::uint32_t nameCount = platform::le::U32(h, 136), nameSize = platform::le::U32(h, 140);
    const std::uint32_t first = platform::le::U16(h, 64), last = platform::le::U16(h, 66);
    // The ring may wrap. For example, first 10, last 4 and a ring of 100 give 94 records; the
    // sample count follows the same rule.
    const std::uint32_t records = last >= first ? last - first : last - first + ringRecords;
    const std::uint32_t start = platform::le::U32(h, 72), end = platform::le::U32(h, 76);
    const std::uint32_t samples = end >= start ? end - start : end - start + sampleRing;
    // For example, 3 records make 192 bytes, which round up to 256.
    const std::uint32_t recordBytes = RoundUp256(records * 64), sampleBytes = RoundUp256(samples);
    const std::uint32_t namesBytes = RoundUp256(nameCount * nameSize);

    // The image holds the whole sample ring; a ring larger than the memory
    // holds comes from a damaged header and gives no image.
    if (sampleRing > m.sampleArea.size()) return {};
    // The sample ring always starts at 0x150000, so the file is the ring size plus 0x150006 bytes.
    auto image = ImageHeader(std::size_t{sampleRing} + 0x150006, m);
    std::copy(h.begin(), h.begin() + 32, image.begin() + 0x10000);
    for (std::uint32_t i = 0; i < 51; ++i) {
        const std::size_t e = std::size_t{i} * nameSize;
        std::string text;
        // Each name entry holds a length byte at e, the Sum8 of the text at e+1, and length-1
        // characters from e+2. For example, length 6 means 5 characters, whose sum must match byte
        // e+1. Length 0 is a valid empty name.
        bool valid = e + 2 <= m.namesArea.size();
        if (valid) {
            const std::uint32_t length = m.namesArea[e];
            valid = length <= nameSize && (length == 0 || e + 2 + (length - 1) <= m.namesArea.size());
            if (valid && length > 0) {
                text.assign(m.namesArea.begin() + static_cast<long>(e + 2),
                            m.namesArea.begin() + static_cast<long>(e + 2 + length - 1));
                valid = Sum8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) ==
                        m.namesArea[e + 1];
            }
        }
        // An unreadable entry gets a numbered placeholder, "No Name #07" for slot 7, and the 51st
        // slot gets "Racer".
        if (!valid) {
            char fallback[16];
            std::snprintf(fallback, sizeof fallback, "No Name #%02u", i);
            text = i < 50 ? fallback : "Racer";
        }
        // Slots 0 to 49 are 255 bytes apart from 0x10080, and slot 50 stands alone at 0x13300.
        PutText(image, i < 50 ? 0x10080 + 255 * i : 0x13300, 255, text);
    }
    // Header bytes 64 to 89 fill 0x13500 to 0x13519, and bytes 128 to 143 follow at 0x1351A, so
    // the derived sizes start right after at 0x1352A.
    std::copy(h.begin() + 64, h.begin() + 90, image.begin() + 0x13500);
    std::copy(h.begin() + 128, h.begin() + 144, image.begin() + 0x1351A);
    PutU32(image, 0x1352A, recordBytes);
    PutU32(image, 0x1352E, sampleBytes);
    PutU32(image, 0x13532, namesBytes);
    PutU32(image, 0x13536, recordBytes + sampleBytes + namesBytes);
    // There is room for 20000 records of 64 bytes, ending before 0x150000. Any record not copied
    // below stays 0xFF.
    std::fill(image.begin() + 0x13600, image.begin() + 0x13600 + 20000 * 64, 0xFF);
    // The copy is bounded by the rounded record bytes, the bytes the area holds, and the room,
    // whichever is least.
    const std::size_t copyRecords = std::min<std::size_t>({recordBytes, m.recordArea.size(), 20000 * 64});
    std::copy(m.recordArea.begin(), m.recordArea.begin() + static_cast<long>(copyRecords),
              image.begin() + 0x13600);
    // Samples are copied from the start of the sample area, bounded by the rounded count, the area
    // and the ring.
    const std::size_t copySamples = std::min<std::size_t>({sampleBytes, m.sampleArea.size(), sampleRing});
    std::copy(m.sampleArea.begin(), m.sampleArea.begin() + static_cast<long>(copySamples),
              image.begin() + 0x150000);
    std::copy(stamp.bytes, stamp.bytes + 6,
              image.begin() + static_cast<long>(0x150000 + std::size_t{sampleRing}));
    return image;
}

std::vector<std::uint8_t> BuildPageFile(const LoggerMemory& m) {
    // The first 64 KB page holds the configuration; data pages are appended after it.
    std::vector<std::uint8_t> file(kPage, 0);
    const auto& cfg = m.configMemory;
    // The configuration parts where the logger keeps them: general block,
    // sequence table, channel records, expansion arrays and records, word
    // table, and the matrix of the second block.
    const std::pair<std::size_t, std::size_t> parts[] = {
        {0, 200}, {200, 2000}, {6144, 1440}, {7696, 192}, {2208, 3840}, {7952, 192}, {0x4000 + 15360, 1020}};
    // Each part is copied to the same offset. This needs configMemory to reach 0x7FFC bytes, as
    // the 0x8000 bytes that BuildPageLogger fills do.
    for (auto [offset, length] : parts)
        std::copy(cfg.begin() + static_cast<long>(offset), cfg.begin() + static_cast<long>(offset + length),
                  file.begin() + static_cast<long>(offset));
    // Page marker and the three sums of the general block.
    file[192] = 0x00;
    file[193] = 0x02;
    file[194] = 0x20;
    file[195] = 0x20;
    // This sum covers bytes 0 to 195, including the marker, so the marker has to be written first.
    file[196] = Sum8(file.data(), 196);
    file[197] = Sum8(file.data() + 6144, 1440);
    const std::uint8_t* seq = file.data() + 200;
    std::uint8_t seqSum = Sum8(seq, 500);
    // For example, with 300 sequence entries, bytes 500 to 999 are all 0xFF and only the first 500
    // bytes are summed.
    if (!AllFF(seq + 500, 500)) seqSum = static_cast<std::uint8_t>(seqSum + Sum8(seq + 500, 500));
    file[198] = seqSum; // the later sections lie beyond a 2000-byte table
    auto record = HostOrderIdentification(m);
    // The identification lies inside the configuration page, past the configuration's 0x8000
    // bytes.
    std::copy(record.begin(), record.end(), file.begin() + 0x8000);

    // Only whole pages count; a trailing partial page is left out.
    const std::size_t pages = m.pages.size() / kPage;
    for (std::size_t i = 0; i < pages && i < 512; ++i) {
        const std::uint8_t* page = m.pages.data() + i * kPage;
        file.insert(file.end(), page, page + kPage);
        // The page that ends the data is kept in the file, and no page after it is.
        if (EndsData(page)) break;
    }
    return file;
}

bool WriteImageFile(const LoggerMemory& m, const std::string& path, const TimeStamp& stamp) {
    std::vector<std::uint8_t> bytes;
    // Pages win over a header, and a header wins over the block memory, so a memory with several
    // parts filled gets only one layout.
    if (!m.pages.empty())
        bytes = BuildPageFile(m);
    else if (!m.memoryHeader.empty())
        bytes = BuildRecordAreaImage(m, stamp);
    else
        bytes = BuildBlockImage(m, stamp);
    if (bytes.empty()) return false; // the memory gives no image
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This is false when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

} // namespace imagegen
