#pragma once
// The configuration memory of the KVT-family loggers: two blocks at the start
// of their memory (8 KB at logger address 0, 16 KB at 0x4000) described by two
// layout tables. CConfMemLogger holds the parts; its two variants differ by
// the expansion channels; CConfMemHolder pairs one with the logger's
// identification record and reads it from the logger; CQirGestioneIMDConfPage
// writes it as the configuration page, the first 64 KB of the page file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "download/link/LoggerInfo.h"
#include "download/logger/QirGestioneIMD.h"
#include "platform/WinTypes.h"

namespace scarvon {

constexpr int kConfMemLayoutPairs = 17;
constexpr std::size_t kConfBlockA = 8192;
constexpr std::size_t kConfBlockB = 16384;
constexpr std::size_t kConfBlockBPageOffset = 0x4000;
constexpr std::size_t kGeneralBlockSize = 200;
constexpr std::size_t kBlock96Size = 96;
constexpr std::size_t kChannelRecordCount = 24;
constexpr std::size_t kChannelRecordSize = 60;
constexpr DWORD kConfigPageMarker = 139296; // 0x022020, stored big-endian at general 192..195

// Layout-table pairs.
enum ConfMemPart : int {
    kPartGeneral = 0,
    kPartChannels = 1,
    kPartExpansionArrays = 2,
    kPartExpansionRecords = 3,
    kPartSequence = 4,
    kPartWords = 5,
    kPartBlock96 = 6,
    kPartBlock96Tail = 7,
    kPartSecondRecords = 9,
    kPartSecondArrays = 10,
    kPartRecords8 = 11,
    kPartMatrix = 13,
    kPartVariant = 14,
};

// 17 (offset, length) pairs; offset -1 = the part is absent.
struct tagCONFMEM_LAYOUT {
    std::int32_t pair[kConfMemLayoutPairs][2] = {};
    // Pairs 0..14 become (-1, 0); 15 and 16 stay as they are.
    void Clear();
    void Set(int part, std::int32_t offset, std::int32_t length) {
        pair[part][0] = offset;
        pair[part][1] = length;
    }
    std::int32_t Offset(int part) const { return pair[part][0]; }
    std::int32_t Length(int part) const { return pair[part][1]; }
};

class CConfMemLogger {
public:
    CConfMemLogger();
    virtual ~CConfMemLogger() = default;
    CConfMemLogger(const CConfMemLogger&) = delete;
    CConfMemLogger& operator=(const CConfMemLogger&) = delete;

    void SetWordCount(LONG n) { m_wordCount = n; }
    void SetSlotCount(LONG n) { m_slotCount = n; }
    void SetSequenceLength(LONG n) { m_sequenceLength = n; }
    void SetSecondRecordCount(LONG n) { m_secondRecordCount = n; }
    void SetSecondSlotCount(LONG n) { m_secondSlotCount = n; }
    void SetRecord8Count(LONG n) { m_record8Count = n; }
    void SetEntryCount(LONG n) { m_entryCount = n; }
    void SetMatrixSize(LONG columns, LONG rows) {
        m_matrixColumns = columns;
        m_matrixRows = rows;
    }
    LONG GetSlotCount() const { return m_slotCount; }
    LONG GetSequenceLength() const { return m_sequenceLength; }
    LONG GetWordCount() const { return m_wordCount; }
    LONG GetSecondSlotCount() const { return m_secondSlotCount; }

    void SetLayouts(const tagCONFMEM_LAYOUT& a, const tagCONFMEM_LAYOUT& b) {
        m_layoutA = a;
        m_layoutB = b;
    }
    void GetLayouts(tagCONFMEM_LAYOUT& a, tagCONFMEM_LAYOUT& b) const {
        a = m_layoutA;
        b = m_layoutB;
    }

    // Allocates every buffer whose count is at least 2 and that is not
    // allocated yet; the result of the entry table's allocation (1, or 0 when
    // it was allocated already or its count is below 2).
    int AllocateBuffers();
    // Copies the parts the table places inside the block; a part that does not
    // fit the block or its buffer stays as it was.
    void ApplyConfigBlock(const BYTE* block, std::size_t length, const tagCONFMEM_LAYOUT& table);
    // 1 when general byte 146, less 1 when general byte 174 is 5, is above 0.
    int HasExpansion() const;
    WORD GetExpansionModel() const;

    // The parts.
    BYTE* General() { return m_general; }
    const BYTE* General() const { return m_general; }
    const BYTE* Block96() const { return m_block96; }
    const BYTE* Channels() const { return m_channels; }
    BYTE* Channels() { return m_channels; }
    const std::vector<BYTE>& ExpansionArray(int i) const { return m_expansionArrays[i]; }
    const std::vector<BYTE>& SecondArray(int i) const { return m_secondArrays[i]; }
    const std::vector<BYTE>& Words() const { return m_words; }
    const std::vector<BYTE>& SecondRecords() const { return m_secondRecords; }
    const std::vector<BYTE>& Records8() const { return m_records8; }
    const std::vector<BYTE>& Entries() const { return m_entries; }
    const std::vector<BYTE>& Matrix() const { return m_matrix; }
    const std::vector<BYTE>& Sequence() const { return m_sequence; }
    std::vector<BYTE>& Sequence() { return m_sequence; }
    const std::vector<BYTE>& ExpansionRecords() const { return m_expansionRecords; }

    // The configuration page (65536 bytes): the parts at their table offsets
    // (table B's at 0x4000 on), the page marker and the three sums in the
    // general block (which they change), the record at 0x8000.
    std::vector<BYTE> BuildConfigPage(const tagZOZ_LOGGERINFO& record);

protected:
    tagCONFMEM_LAYOUT m_layoutA, m_layoutB;
    BYTE m_general[kGeneralBlockSize] = {};
    BYTE m_block96[kBlock96Size] = {};
    BYTE m_channels[kChannelRecordCount * kChannelRecordSize] = {};
    std::vector<BYTE> m_expansionArrays[3];
    std::vector<BYTE> m_words;
    std::vector<BYTE> m_secondArrays[3];
    std::vector<BYTE> m_secondRecords;
    std::vector<BYTE> m_records8;
    std::vector<BYTE> m_entries; // entry count x 8 bytes
    std::vector<BYTE> m_matrix;
    std::vector<BYTE> m_sequence;
    std::vector<BYTE> m_expansionRecords;
    LONG m_wordCount = 0, m_slotCount = 0, m_sequenceLength = 0, m_secondRecordCount = 0,
         m_secondSlotCount = 0, m_record8Count = 0, m_entryCount = 0, m_matrixColumns = 0, m_matrixRows = 0;
};

class CConfMemLoggerKVT : public CConfMemLogger {
public:
    CConfMemLoggerKVT();
};

class CConfMemLoggerKVTSlave : public CConfMemLogger {
public:
    CConfMemLoggerKVTSlave();
};

// The sectioned 8-bit sum of a sequence table: bytes 0..499 always; then
// 500..999, 1000..3999 and 4000..4999, each only while it lies wholly in the
// table, is not all 0xFF and every earlier section counted.
BYTE SectionedByteSum(const BYTE* table, std::size_t length);

// The factory of the configuration variants; one for the process.
class CConfMemFactory {
public:
    // A new object of the variant, or null when the model is no logger of the
    // configuration family (no LOGGERS row of type 12).
    CConfMemLogger* Create(LONG model, BOOL expansion);
};
CConfMemFactory* GetConfMemFactory();
CConfMemLogger* CreateConfMemLogger(CConfMemFactory* factory, LONG model, BOOL expansion);
void ReleaseConfMemFactory();

// The configuration variant of a page file read back: the logger's own model
// code (from its identification record) and the expansion test of the general
// block. (A download reading the logger takes the expansion model that the
// configuration names instead, see ReadLoggerConfiguration.)
struct ConfMemVariant {
    LONG model = 0;
    BOOL expansion = FALSE;
};
ConfMemVariant ChooseConfMemVariant(const tagZOZ_LOGGERINFO& record, const BYTE general[kGeneralBlockSize]);

class CConfMemHolder {
public:
    CConfMemHolder() = default;
    ~CConfMemHolder() { DestroyConfig(); }
    CConfMemHolder(const CConfMemHolder&) = delete;
    CConfMemHolder& operator=(const CConfMemHolder&) = delete;

    void Init();
    void SetRecord(const tagZOZ_LOGGERINFO& record) { m_record = record; }
    const tagZOZ_LOGGERINFO& GetRecord() const { return m_record; }
    // Replaces the held object by the factory's for the model and flag.
    CConfMemLogger* CreateConfig(LONG model, BOOL expansion);
    CConfMemLogger* GetConfig() const { return m_config.get(); }
    void DestroyConfig() { m_config.reset(); }
    void ApplyBlocks(const BYTE* block8k, const BYTE* block16k);
    // Reads both blocks from the logger and applies them, switching to the
    // expansion variant of the model the general block names (offset 133)
    // when the blocks ask for it; 1 on success, 0 on a
    // failed read or without a configuration object (with the communication
    // message when asked for).
    int ReadLoggerConfiguration(BOOL showMessage);

private:
    tagZOZ_LOGGERINFO m_record;
    std::unique_ptr<CConfMemLogger> m_config;
};

// The page file's writer of the configuration page.
class CQirGestioneIMDConfPage : public CQirGestioneIMD {
public:
    void SetSource(CConfMemHolder& holder);
    // Writes the 64 KB page at offset 0 of the open file and leaves the file
    // at 0x10000; 1, or 0 without a file or configuration or on a write error.
    int WritePage();
    // Whether the last WritePage failed for want of space on the disk.
    bool FoundDiskFull() const { return m_diskFull; }

private:
    tagZOZ_LOGGERINFO m_record;
    CConfMemHolder* m_holder = nullptr;
    CConfMemLogger* m_config = nullptr;
    bool m_diskFull = false;
};

} // namespace scarvon
