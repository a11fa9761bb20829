#pragma once
// The page loggers' memory image ("OFFXJ3.DAT") turned into one run file:
// CQirGestioneKVTSL walks the sample stream of two-byte pairs window by
// window, twice over the same data (a counting pass that fills the lap and
// run tables and the per-slot counts, a writing pass that hands every sample
// to the writer); CQirGestioneKVTSLChild lays the run file out and writes it,
// each channel's samples as one stretch of the file.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/link/LoggerInfo.h"
#include "download/logger/ConfMemLogger.h"
#include "download/logger/KvtConfigPage.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/LargeBuffer.h"
#include "suite/runfile/RunFileRecords.h"

namespace scarvon {

// Why the parser gave up on a page file.
enum class PageFileRefusal {
    None,
    CannotOpen,              // the file cannot be opened
    NoConfigurationPage,     // shorter than its configuration page
    NoConfigurationObject,   // its model keeps no configuration in memory
    NoDataPage,              // no data page behind the configuration page
    ConfigurationUnreadable, // the configuration database could not be read whole
};

class CQirGestioneKVTSL {
public:
    static constexpr std::size_t kWindowSize = 1048576;
    static constexpr std::size_t kStagingSize = 65536;
    static constexpr std::size_t kPageSize = 65536;
    static constexpr int kPageLimit = 512;
    static constexpr std::size_t kLapSlots = 1024;
    static constexpr std::size_t kRunSlots = 4000;
    static constexpr std::size_t kBadFrameSlots = 2000;
    static constexpr std::size_t kSlots = 160;

    CQirGestioneKVTSL();
    virtual ~CQirGestioneKVTSL();
    CQirGestioneKVTSL(const CQirGestioneKVTSL&) = delete;
    CQirGestioneKVTSL& operator=(const CQirGestioneKVTSL&) = delete;

    // The image to parse (by default the program folder's "OFFXJ3.DAT").
    void SetImageFile(const std::string& path) { m_imagePath = path; }
    const std::string& GetImageFile() const { return m_imagePath; }

    // The configuration holder the parser fills (by default one of its own):
    // its configuration object and identification record are the parser's.
    void AttachConfiguration(CConfMemHolder& holder) { m_holder = &holder; }
    CConfMemHolder& GetConfigurationHolder() { return *m_holder; }

    // Reads the configuration page; 1, or 0 when the image cannot be read or
    // its model has no configuration object (no LOGGERS row of type 12).
    int PrepareConfiguration();
    // Builds the configuration page from the configuration object, as the
    // download writes it (the three sums in the general block first), and
    // writes it as the first 65536 bytes of the image file (created when
    // missing; the rest of the file stays). 1, or 0 without a configuration
    // or when the file cannot be written.
    int WriteConfigurationPage();
    int ResetParser();
    // The counting pass and the final lap; 1, or 0 when data page 0 cannot be read.
    int CountingPass();
    // Why the last PrepareConfiguration or CountingPass gave 0.
    PageFileRefusal GetRefusal() const { return m_refusal; }
    // Parses one window of the current pass: the position of the end of
    // data, or -1 when the window is exhausted.
    int ParseMemoryImage(const BYTE* window, std::size_t lookahead);
    void CloseFinalLap();
    void SelectBestLap();
    void EnableAllLaps();

    // After a creation.
    int GetLapCount() const { return m_lapIndex; }
    int GetRunCount() const { return m_runCount; }
    WORD GetBestLapIndex() const { return m_bestLap; }
    WORD GetBestLapRunId() const { return m_bestRunId; }
    DWORD GetBestLapTime() const { return m_bestTime; }
    std::uint32_t GetTotalSamples() const { return m_totalSamples; }
    std::uint32_t GetSlotCount(std::size_t slot) const { return slot < kSlots ? m_slotCount[slot] : 0; }
    std::size_t GetBadFrameCount() const { return m_badWrite; }
    const trelvo::tagZOZ_LAP& GetLap(std::size_t i) const { return m_laps[i]; }
    const KvtConfiguration& GetConfiguration() const { return m_config; }
    const scarvon::tagZOZ_LOGGERINFO& GetIdentification() const { return m_identification; }
    WORD GetSlotsPerSecond() const { return m_slotsPerSecond; }

protected:
    // Writing-pass sink of every sample.
    virtual void StoreSample(std::size_t slot, BYTE b0, BYTE b1) = 0;
    // Runs the writing pass; 1 when it ran.
    int WritingPass();
    DWORD TimeFromSamples(std::uint32_t count) const;

    std::string m_imagePath;
    std::unique_ptr<CFile> m_image;
    CConfMemHolder m_ownHolder;
    CConfMemHolder* m_holder = &m_ownHolder;
    KvtConfiguration m_config;
    scarvon::tagZOZ_LOGGERINFO m_identification;
    WORD m_slotsPerSecond = 0;

    std::vector<trelvo::tagZOZ_LAP> m_laps;
    std::vector<SHORT> m_runIds;
    std::array<std::uint32_t, kSlots> m_slotCount{};
    std::uint32_t m_totalSamples = 0;
    WORD m_bestLap = 0, m_bestRunId = 0;
    DWORD m_bestTime = 0;
    int m_lapIndex = 0, m_runCount = 0;
    int m_kind3 = 0, m_kind4 = 0;
    std::int32_t m_lapStart = 0;
    PageFileRefusal m_refusal = PageFileRefusal::None;
    std::string m_openError; // the system's reason when the file cannot be opened

private:
    bool ReadPair(const BYTE* w, std::size_t& pos, BYTE& b0, BYTE& b1);
    std::size_t NextSlot();
    std::size_t ParseSampleRun(const BYTE* w, std::size_t pos);
    bool EndTest(const BYTE* w, std::size_t from, std::size_t limit) const;
    void RecordBadFrame();
    void CheckBadFrame();
    void CloseLap();
    // One step of an event being read; false when the window ended first.
    bool ReadEventStep(const BYTE* w, std::size_t& pos);
    int RunPass(int pass);

    // Parse state.
    int m_pass = 1;
    BYTE m_prevSum = 0, m_sum = 0;
    int m_pendingD1 = 0;    // pairs of a 0xD1 record consumed
    int m_pendingSkip = 0;  // pairs of a skipped 0xD2 record consumed
    int m_pendingEvent = 0; // next event word due (1..5)
    int m_pendingD3 = 0;    // bytes of a 0xD3 record still to skip
    std::size_t m_seqIndex = 0;
    std::vector<BYTE> m_seqChannels; // sequence entries that are channels, in order
    std::size_t m_seqLength = 0;
    WORD m_badInLap = 0;
    int m_eventKind = 0, m_splitIndex = 0, m_splitMode = 0;
    std::uint32_t m_samplesInLap = 0;
    DWORD m_eventTime = 0;
    int m_currentRun = 0;
    int m_frameCounter = 0;
    bool m_frameValid = true;
    std::array<int, kBadFrameSlots> m_badFrames{};
    std::size_t m_badWrite = 0;
    std::vector<int> m_badSorted;
    BYTE m_lapMarkerFlag = 0;
    int m_pagesRead = 0;
};

class CQirGestioneKVTSLChild : public CQirGestioneKVTSL {
public:
    // Each stream collects its samples in a piece of this size before they are
    // written; the pieces of all streams together stay within the cache.
    static constexpr std::size_t kStreamBufferSize = 32768;
    static constexpr std::uint32_t kHeaderSizeLimit = 17935072;

    CQirGestioneKVTSLChild();
    ~CQirGestioneKVTSLChild() override;

    // Vehicle, track, driver, test name, comment.
    void SetTestTexts(const std::string& vehicle, const std::string& track, const std::string& driver,
                      const std::string& testName, const std::string& comment);
    void SetZozPath(const std::string& path) { m_zozPath = path; }
    // Where a copy of the parsed image goes afterwards; empty for none.
    void SetImagePath(const std::string& path) { m_imageCopyPath = path; }
    // In recovery the image parsed is the recovery image.
    void SetRecoveryImage(const std::string& path) { m_recoveryPath = path; }
    // Called when the run file's device is full: keeps the downloaded data
    // and gives where, which the message names; none by default.
    void SetDiskFullKeeper(std::function<std::string()> keep) { m_keepOnDiskFull = std::move(keep); }
    // Told the identity of the run file being written ("<name>.part") as soon
    // as it exists; a false answer ends the write.
    void SetRunFileMadeObserver(std::function<bool(const platform::FileIdentity&)> made) {
        m_partMade = std::move(made);
    }
    // Whether the last run file failed for want of space on its device.
    bool FoundDiskFull() const { return m_writeDiskFull; }

    // 1 when the run file was written, else 0 (the message shown in GetLastMessage).
    int CreateZozFromImage(BYTE headerCode);
    const std::string& GetLastMessage() const { return m_lastMessage; }

protected:
    void StoreSample(std::size_t slot, BYTE b0, BYTE b1) override;

private:
    struct Stream {
        std::size_t slot = 0;
        std::uint64_t fileOffset = 0;
        std::uint64_t bytesWritten = 0;
        std::uint64_t capacity = 0; // 2 x the slot's counted samples
        std::size_t inBuffer = 0;
        std::vector<BYTE, platform::LargeAllocator<BYTE>> buffer;
    };
    int EnabledChannelCount() const;
    void BuildChannelDescriptions();
    std::vector<BYTE> BuildRunFileHeaders(BYTE headerCode);
    void FlushStream(Stream& s);
    void Warn(const std::string& text, UINT icon);
    // The message for a page file the parser gave up on: the file and why.
    std::string PageFileRefusalText() const;
    void ReleaseBuffers();
    void NoteWriteFailure(const CFileException& error);

    trelvo::tagZOZ_TESTINFO m_testInfo;
    std::string m_zozPath, m_imageCopyPath, m_recoveryPath, m_tempPath;
    std::unique_ptr<CFile> m_runFile;
    std::vector<Stream> m_streams;
    std::array<int, kSlots> m_streamOfSlot{};
    std::uint64_t m_headerSize = 0;
    bool m_writeFailed = false;
    bool m_writeDiskFull = false;
    std::function<std::string()> m_keepOnDiskFull;
    std::function<bool(const platform::FileIdentity&)> m_partMade;
    std::string m_lastMessage;
};

// Column 18 of the model descriptor table for a model code (4001: the
// measure names carry a five-character prefix), 0 for a model not in it.
int FindModelDescriptor(LONG model);

// The texts of the language table "CONF_APP_MESSAGES" used as plain text:
// a "%s" placeholder and the two characters "\n" become line breaks.
std::string GetMessageText(const std::string& key, const std::string& defaultText);

} // namespace scarvon
