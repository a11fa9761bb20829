/*
 * Holds the configuration memory of the loggers and moves it between the logger, the object and
 * the page file. A variant's constructor sets its buffer counts and its two layout tables, then
 * allocates the buffers. ApplyConfigBlock copies the parts of each block read from the logger into
 * those buffers, and BuildConfigPage lays them out again as the page with its marker and sums.
 * CConfMemHolder reads both blocks over USB, applies them, and may swap to the expansion variant
 * and apply them again. CQirGestioneIMDConfPage writes the resulting page to the file. The factory
 * is one lazily created object, guarded by a mutex.
 */
#include "download/logger/ConfMemLogger.h"
#include "download/logger/KvtConfigPage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "download/foundations/GestioneLingue.h"
#include "download/foundations/XMapQirLoggerData.h"
#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "platform/ByteOrder.h"
#include "platform/MessageBox.h"

namespace scarvon {

namespace {

// Whether a part of length bytes at offset lies inside a block of size bytes.
bool PartFits(std::int32_t offset, std::int32_t length, std::size_t size) {
    // Checking offset < size before subtracting keeps size - offset from wrapping. An offset equal
    // to size fails even for length 0. Example: size 8192, offset 7952, length 192 gives 7952 <
    // 8192 and 192 <= 240, so the part fits.
    return offset >= 0 && length >= 0 && static_cast<std::size_t>(offset) < size &&
           static_cast<std::size_t>(length) <= size - static_cast<std::size_t>(offset);
}

// A count of 0 or 1 leaves the buffer empty, so every later copy into it is skipped. A buffer that
// is already allocated is not reset. Example: 96 words at unit 2 give 192 bytes of 0xFF.
void Allocate(std::vector<BYTE>& buffer, LONG count, std::size_t unit, BYTE fill) {
    if (count >= 2 && buffer.empty()) buffer.assign(static_cast<std::size_t>(count) * unit, fill);
}

// Copies a part from the block into a buffer when it fits both.
void CopyPart(const BYTE* block, std::size_t size, std::int32_t offset, std::int32_t length, BYTE* to,
              std::size_t capacity) {
    // Unlike PutPart, a part that does not fit is not truncated: nothing at all is copied.
    if (!PartFits(offset, length, size) || static_cast<std::size_t>(length) > capacity || !to) return;
    std::memcpy(to, block + offset, static_cast<std::size_t>(length));
}

// Copies a buffer into the page at base + offset, as far as the pair's length,
// the buffer and the page allow.
void PutPart(std::vector<BYTE>& page, std::size_t base, std::int32_t offset, std::int32_t length,
             const BYTE* from, std::size_t available) {
    // Unlike CopyPart, this clips the copy to the shortest of the pair's length, the source and
    // the page. Example: KVT words at offset 7952 with length 192 and a 192-byte buffer copy 192
    // bytes to page offset 7952.
    if (offset < 0 || length <= 0 || !from) return;
    const std::size_t at = base + static_cast<std::size_t>(offset);
    if (at >= page.size()) return;
    const std::size_t n = std::min({static_cast<std::size_t>(length), available, page.size() - at});
    std::memcpy(page.data() + at, from, n);
}

// The expansion test of a general block.
// The one rule that picks the configuration variant, shared with the page reader.
int GeneralBlockHasExpansion(const BYTE* general) {
    return KvtConfigHasExpansion(general) ? 1 : 0;
}

// Guards creating and releasing g_factory; g_factory stays null until the first GetConfMemFactory.
std::mutex g_factoryMutex;
CConfMemFactory* g_factory = nullptr;

} // namespace

// An offset of -1 makes PartFits and PutPart skip the pair, so any part a variant never sets is
// neither read nor written.
void tagCONFMEM_LAYOUT::Clear() {
    for (int i = 0; i <= kPartVariant; ++i)
        Set(i, -1, 0);
}

// Runs before the derived constructor sets the counts, so the vectors are still empty here. The
// derived constructor allocates them through AllocateBuffers. The 0xFF bytes go at general offsets
// 79, 89, 99 and 109 and at every tenth byte of the 96-byte block, from 0 to 70.
CConfMemLogger::CConfMemLogger() {
    m_layoutA.Clear();
    m_layoutB.Clear();
    for (std::size_t e : {79u, 89u, 99u, 109u})
        m_general[e] = 0xFF;
    for (std::size_t i = 0; i < 8; ++i)
        m_block96[10 * i] = 0xFF;
}

// The matrix needs both dimensions above 1. Example for KVT: 51 x 20 gives 1020 bytes, the same as
// layout B's matrix length.
int CConfMemLogger::AllocateBuffers() {
    if (m_matrixColumns > 1 && m_matrixRows > 1 && m_matrix.empty())
        m_matrix.assign(static_cast<std::size_t>(m_matrixColumns) * static_cast<std::size_t>(m_matrixRows),
                        0);
    Allocate(m_words, m_wordCount, 2, 0xFF);
    // Each slot gets three parallel arrays: the first two start at 0, the third at 0xFF.
    if (m_slotCount >= 2 && m_expansionArrays[0].empty()) {
        m_expansionArrays[0].assign(static_cast<std::size_t>(m_slotCount), 0);
        m_expansionArrays[1].assign(static_cast<std::size_t>(m_slotCount), 0);
        m_expansionArrays[2].assign(static_cast<std::size_t>(m_slotCount), 0xFF);
    }
    if (m_secondSlotCount >= 2 && m_secondArrays[0].empty()) {
        m_secondArrays[0].assign(static_cast<std::size_t>(m_secondSlotCount), 0);
        m_secondArrays[1].assign(static_cast<std::size_t>(m_secondSlotCount), 0);
        m_secondArrays[2].assign(static_cast<std::size_t>(m_secondSlotCount), 0xFF);
    }
    Allocate(m_expansionRecords, m_slotCount, kChannelRecordSize, 0);
    Allocate(m_sequence, m_sequenceLength, 1, 0xFF);
    Allocate(m_secondRecords, m_secondRecordCount, kChannelRecordSize, 0);
    Allocate(m_records8, m_record8Count, 8, 0);
    if (m_entryCount < 2 || !m_entries.empty()) return 0;
    // Each 8-byte entry gets a 16-bit -1 at byte 0 and a 32-bit -1 at bytes 2..5; bytes 6 and 7
    // stay 0.
    m_entries.assign(static_cast<std::size_t>(m_entryCount) * 8, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(m_entryCount); ++i) {
        platform::le::PutI16(m_entries.data(), 8 * i, -1);
        platform::le::PutI32(m_entries.data(), 8 * i + 2, -1);
    }
    return 1;
}

// Each part is copied on its own, so a part that is absent or does not fit does not stop the
// others. Offsets are relative to the block passed in, so table B is applied to the 16 KB block
// itself.
void CConfMemLogger::ApplyConfigBlock(const BYTE* block, std::size_t length, const tagCONFMEM_LAYOUT& t) {
    if (!block) return;
    CopyPart(block, length, t.Offset(kPartGeneral), t.Length(kPartGeneral), m_general, sizeof m_general);
    CopyPart(block, length, t.Offset(kPartSequence), t.Length(kPartSequence), m_sequence.data(),
             m_sequence.size());
    CopyPart(block, length, t.Offset(kPartExpansionRecords), t.Length(kPartExpansionRecords),
             m_expansionRecords.data(), m_expansionRecords.size());
    // The 96-byte block: pair 6 gives the offset, pairs 6 and 7 the length.
    if (t.Offset(kPartBlock96) != -1) {
        // The sum is taken in 64 bits so that two 32-bit lengths cannot overflow. Example: 80 + 16
        // = 96, which is copied in one run from offset 6048; this works because the tail's 6128 is
        // exactly 6048 + 80.
        const std::int64_t total =
            static_cast<std::int64_t>(t.Length(kPartBlock96)) + t.Length(kPartBlock96Tail);
        if (total >= 0 && total <= static_cast<std::int64_t>(kBlock96Size))
            CopyPart(block, length, t.Offset(kPartBlock96), static_cast<std::int32_t>(total), m_block96,
                     sizeof m_block96);
    }
    CopyPart(block, length, t.Offset(kPartChannels), t.Length(kPartChannels), m_channels, sizeof m_channels);
    // The part holds three slot-sized arrays back to back and may be longer. Example: KVT has 64
    // slots at 7696 with length 256, so 192 <= 256, and the arrays come from 7696, 7760 and 7824.
    auto arrays = [&](int part, std::vector<BYTE>* three, LONG slots) {
        if (slots < 2 || three[0].empty() || three[1].empty() || three[2].empty()) return;
        const std::int32_t offset = t.Offset(part), partLength = t.Length(part);
        if (!PartFits(offset, partLength, length) || partLength < 3 * slots) return;
        for (int i = 0; i < 3; ++i)
            std::memcpy(three[i].data(), block + offset + i * slots, static_cast<std::size_t>(slots));
    };
    arrays(kPartExpansionArrays, m_expansionArrays, m_slotCount);
    CopyPart(block, length, t.Offset(kPartWords), t.Length(kPartWords), m_words.data(), m_words.size());
    CopyPart(block, length, t.Offset(kPartMatrix), t.Length(kPartMatrix), m_matrix.data(), m_matrix.size());
    CopyPart(block, length, t.Offset(kPartSecondRecords), t.Length(kPartSecondRecords),
             m_secondRecords.data(), m_secondRecords.size());
    arrays(kPartSecondArrays, m_secondArrays, m_secondSlotCount);
    CopyPart(block, length, t.Offset(kPartRecords8), t.Length(kPartRecords8), m_records8.data(),
             m_records8.size());
}

int CConfMemLogger::HasExpansion() const {
    return GeneralBlockHasExpansion(m_general);
}

WORD CConfMemLogger::GetExpansionModel() const {
    return platform::le::U16(m_general, 133);
}

// The first section counts even when it is all 0xFF, because the 0xFF test only applies for i > 0.
// A table shorter than 500 bytes sums to 0. Example: KVT's 2000-byte sequence stops at section
// 1000..3999, so at most bytes 0..999 count. The slave's 4000-byte sequence never reaches
// 4000..4999.
BYTE SectionedByteSum(const BYTE* table, std::size_t length) {
    if (!table) return 0;
    struct Section {
        std::size_t from, to;
    };
    static constexpr Section sections[] = {{0, 500}, {500, 1000}, {1000, 4000}, {4000, 5000}};
    BYTE sum = 0;
    for (std::size_t i = 0; i < std::size(sections); ++i) {
        const Section s = sections[i];
        if (s.to > length) break; // a section not wholly in the table ends the sum
        const BYTE* p = table + s.from;
        const std::size_t n = s.to - s.from;
        if (i > 0 && std::all_of(p, p + n, [](BYTE b) { return b == 0xFF; })) break;
        sum = static_cast<BYTE>(sum + ByteSum8(p, static_cast<DWORD>(n)));
    }
    return sum;
}

// This writes into m_general, so the object changes. The marker is written before the first sum,
// so byte 196 sums bytes 0..195 including the marker.
std::vector<BYTE> CConfMemLogger::BuildConfigPage(const tagZOZ_LOGGERINFO& record) {
    std::vector<BYTE> page(kPageSize, 0);
    // Page marker and the three sums, in the general block itself.
    const DWORD marker = ToBigEndian24(static_cast<LONG>(kConfigPageMarker));
    platform::le::PutU32(m_general, 192, marker);
    m_general[196] = ByteSum8(m_general, static_cast<DWORD>(196));
    m_general[197] = ByteSum8(m_channels, static_cast<DWORD>(sizeof m_channels));
    m_general[198] = SectionedByteSum(m_sequence.data(), m_sequence.size());

    const tagCONFMEM_LAYOUT& a = m_layoutA;
    PutPart(page, 0, a.Offset(kPartGeneral), a.Length(kPartGeneral), m_general, sizeof m_general);
    PutPart(page, 0, a.Offset(kPartSequence), a.Length(kPartSequence), m_sequence.data(), m_sequence.size());
    PutPart(page, 0, a.Offset(kPartChannels), a.Length(kPartChannels), m_channels, sizeof m_channels);
    // The arrays are written as three slot-count runs from the table offset, the same layout
    // ApplyConfigBlock reads.
    if (a.Offset(kPartExpansionArrays) >= 0 && m_slotCount >= 2 && !m_expansionArrays[0].empty())
        for (int i = 0; i < 3; ++i)
            PutPart(page, 0, a.Offset(kPartExpansionArrays) + i * m_slotCount, m_slotCount,
                    m_expansionArrays[i].data(), m_expansionArrays[i].size());
    PutPart(page, 0, a.Offset(kPartExpansionRecords), a.Length(kPartExpansionRecords),
            m_expansionRecords.data(), m_expansionRecords.size());
    PutPart(page, 0, a.Offset(kPartWords), a.Length(kPartWords), m_words.data(), m_words.size());

    const tagCONFMEM_LAYOUT& b = m_layoutB;
    // Table B's parts land 0x4000 into the page, matching the 16 KB block's logger address.
    const std::size_t base = kConfBlockBPageOffset;
    PutPart(page, base, b.Offset(kPartSecondRecords), b.Length(kPartSecondRecords), m_secondRecords.data(),
            m_secondRecords.size());
    if (b.Offset(kPartSecondArrays) >= 0 && m_secondSlotCount >= 2 && !m_secondArrays[0].empty())
        for (int i = 0; i < 3; ++i)
            PutPart(page, base, b.Offset(kPartSecondArrays) + i * m_secondSlotCount, m_secondSlotCount,
                    m_secondArrays[i].data(), m_secondArrays[i].size());
    PutPart(page, base, b.Offset(kPartRecords8), b.Length(kPartRecords8), m_records8.data(),
            m_records8.size());
    PutPart(page, base, b.Offset(kPartMatrix), b.Length(kPartMatrix), m_matrix.data(), m_matrix.size());

    std::memcpy(page.data() + kPageInfoOffset, record.bytes, kLoggerInfoSize);
    return page;
}

// The counts are set first and AllocateBuffers runs last, so each buffer matches its part.
// Examples: 64 x 60 = 3840 expansion records, 96 x 2 = 192 word bytes, 24 x 60 = 1440 channel
// bytes.
CConfMemLoggerKVT::CConfMemLoggerKVT() {
    SetWordCount(96);
    SetSlotCount(64);
    SetSequenceLength(2000);
    SetEntryCount(16);
    SetMatrixSize(51, 20);
    m_layoutA.Set(kPartGeneral, 0, 200);
    m_layoutA.Set(kPartChannels, 6144, 1440);
    m_layoutA.Set(kPartExpansionArrays, 7696, 256);
    m_layoutA.Set(kPartExpansionRecords, 2208, 3840);
    m_layoutA.Set(kPartSequence, 200, 2000);
    m_layoutA.Set(kPartWords, 7952, 192);
    m_layoutA.Set(kPartBlock96, 6048, 80);
    m_layoutA.Set(kPartBlock96Tail, 6128, 16);
    m_layoutA.Set(kPartVariant, 7584, 110);
    m_layoutB.Set(kPartMatrix, 15360, 1020);
    AllocateBuffers();
}

// The part lengths follow from the counts: 222 x 60 = 13320 records, 3 x 222 = 666 array bytes at
// 13568, and 32 x 8 = 256 at 14234 = 13568 + 666. Table A sets no expansion arrays or records, so
// those buffers keep their fill values.
CConfMemLoggerKVTSlave::CConfMemLoggerKVTSlave() {
    SetWordCount(256);
    SetSlotCount(222);
    SetSequenceLength(4000);
    SetEntryCount(16);
    SetMatrixSize(51, 20);
    SetSecondRecordCount(222);
    SetSecondSlotCount(222);
    SetRecord8Count(32);
    m_layoutA.Set(kPartGeneral, 0, 200);
    m_layoutA.Set(kPartChannels, 6144, 1440);
    m_layoutA.Set(kPartSequence, 200, 4000);
    m_layoutA.Set(kPartWords, 5456, 512);
    m_layoutA.Set(kPartBlock96, 6048, 80);
    m_layoutA.Set(kPartBlock96Tail, 6128, 16);
    m_layoutA.Set(kPartVariant, 7584, 110);
    m_layoutB.Set(kPartSecondRecords, 0, 13320);
    m_layoutB.Set(kPartSecondArrays, 13568, 666);
    m_layoutB.Set(kPartRecords8, 14234, 256);
    m_layoutB.Set(kPartMatrix, 15360, 1020);
    AllocateBuffers();
}

// The caller owns the new object; CConfMemHolder keeps it in a unique_ptr. The model's row must be
// of logger type 12, and the flag picks the slave variant.
CConfMemLogger* CConfMemFactory::Create(LONG model, BOOL expansion) {
    XMapQir_LoggerData* loggers = GetLoggerConfigData();
    if (!loggers) return nullptr;
    const CLoggerConfigData* row = loggers->FindLogger(model);
    if (!row || row->MODELLO_LOGGER != 12) return nullptr;
    if (expansion) return new CConfMemLoggerKVTSlave;
    return new CConfMemLoggerKVT;
}

// Create keeps nothing in the factory, so objects made before a release do not depend on it. A Get
// after ReleaseConfMemFactory builds a new factory.
CConfMemFactory* GetConfMemFactory() {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (!g_factory) g_factory = new CConfMemFactory;
    return g_factory;
}

CConfMemLogger* CreateConfMemLogger(CConfMemFactory* factory, LONG model, BOOL expansion) {
    return factory ? factory->Create(model, expansion) : nullptr;
}

void ReleaseConfMemFactory() {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    delete g_factory;
    g_factory = nullptr;
}

// With a null general block, expansion stays FALSE.
ConfMemVariant ChooseConfMemVariant(const tagZOZ_LOGGERINFO& record, const BYTE general[kGeneralBlockSize]) {
    ConfMemVariant v;
    v.model = static_cast<LONG>(record.ModelCode());
    if (general) v.expansion = GeneralBlockHasExpansion(general) ? TRUE : FALSE;
    return v;
}

void CConfMemHolder::Init() {
    m_record = tagZOZ_LOGGERINFO{};
    m_config.reset();
}

// The old object is destroyed even when the factory returns null, which leaves the holder without
// a configuration.
CConfMemLogger* CConfMemHolder::CreateConfig(LONG model, BOOL expansion) {
    m_config.reset(CreateConfMemLogger(GetConfMemFactory(), model, expansion));
    return m_config.get();
}

void CConfMemHolder::ApplyBlocks(const BYTE* block8k, const BYTE* block16k) {
    if (!m_config) return;
    tagCONFMEM_LAYOUT a, b;
    m_config->GetLayouts(a, b);
    // Block A is read with layout A and block B with layout B, each at its own size.
    m_config->ApplyConfigBlock(block8k, kConfBlockA, a);
    m_config->ApplyConfigBlock(block16k, kConfBlockB, b);
}

int CConfMemHolder::ReadLoggerConfiguration(BOOL showMessage) {
    std::vector<BYTE> blockA(kConfBlockA, 0xFF), blockB(kConfBlockB, 0xFF);
    // The && chain short-circuits: nothing is read without a driver handle, and block B is only
    // read after block A succeeds. Both buffers start as 0xFF.
    const bool read = CheckUsbDriver() && ReadBlocks32(blockA.data()) && ReadBlocks64(blockB.data());
    if (!read || !m_config) {
        if (showMessage) {
            std::string text;
            // Without a language manager the box still appears, with empty text.
            if (CGestioneLingue* language = GetLanguageManager(4))
                text = language->GetText("", "CONF_APP_MESSAGES", "ID_MSGAPP_COMUNIC_IMPOSSIBLE");
            AfxMessageBox(text, MB_OK);
        }
        return 0;
    }
    ApplyBlocks(blockA.data(), blockB.data());
    if (m_config->HasExpansion()) {
        // The expansion variant of the model the configuration names, when
        // that model has one; else the first object stays.
        const LONG model = static_cast<LONG>(m_config->GetExpansionModel());
        // The same two blocks are applied again to the new object. If the named model is not of
        // type 12, Create returns null and the first object stays.
        if (CConfMemLogger* other = CreateConfMemLogger(GetConfMemFactory(), model, TRUE)) {
            m_config.reset(other);
            ApplyBlocks(blockA.data(), blockB.data());
        }
    }
    return 1;
}

// The record is copied now, so a later SetRecord on the holder is not seen. m_config belongs to
// the holder: SetSource must run again after the holder replaces or destroys its object.
void CQirGestioneIMDConfPage::SetSource(CConfMemHolder& holder) {
    m_holder = &holder;
    m_record = holder.GetRecord();
    m_config = holder.GetConfig();
}

int CQirGestioneIMDConfPage::WritePage() {
    // Cleared first, so FoundDiskFull describes only this call.
    m_diskFull = false;
    CFile* file = GetFile();
    if (!file || !m_config) return 0;
    const std::vector<BYTE> page = m_config->BuildConfigPage(m_record);
    try {
        file->Seek(0, CFile::begin);
        file->Write(page.data(), static_cast<UINT>(page.size()));
    } catch (const CFileException& e) {
        m_diskFull =
            e.m_cause == CFileException::diskFull || e.m_lOsError == ENOSPC || e.m_lOsError == EDQUOT;
        return 0;
    }
    // The identification record is written after the page, and its result must be kImageOk. The
    // final seek leaves the file at the end of the page.
    if (WriteInfoRecord(m_record) != kImageOk) return 0;
    try {
        file->Seek(static_cast<std::int64_t>(kPageSize), CFile::begin);
    } catch (const CFileException&) {
        return 0;
    }
    return 1;
}

} // namespace scarvon
