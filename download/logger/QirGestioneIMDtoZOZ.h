#pragma once
// CQirGestioneIMDtoZOZ: turns a memory image into a run file. It opens the
// image, picks the converter of the logger's model, has it fill the run file
// in memory (CQirGestioneDatiZOZ) and writes that file.
#include <functional>
#include <string>

#include "download/foundations/TestsDbRows.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMD.h"
#include "platform/FileIdentity.h"

namespace scarvon {

class CQirGestioneIMDtoZOZ {
public:
    // 1 written; otherwise the first failure: 38, 17, 37 from the image,
    // 0 model without a converter or sizing, no memory, corrupted or
    // over-capacity memory, 38 / 17 for the run file, kZozWriteFailed. Every
    // refusal after the image is open is told to the user (GetLastMessage).
    int CreateZozFromImd(const std::string& imagePath, const std::string& runPath, tagINFO_PROVA info);
    int GetLapCount() const { return m_lapCount; }
    // The message shown by the last build, empty when none.
    const std::string& GetLastMessage() const { return m_lastMessage; }
    // Called when the run file's device is full: keeps the downloaded data
    // and gives where, which the message names; none by default.
    void SetDiskFullKeeper(std::function<std::string()> keep) { m_keepOnDiskFull = std::move(keep); }
    // Told the identity of the run file being written as soon as it exists
    // (see CQirGestioneDatiZOZ::m_partMade).
    void SetRunFileMadeObserver(std::function<bool(const platform::FileIdentity&)> made) {
        m_zoz.m_partMade = std::move(made);
    }
    // Whether the last build failed for want of space on the run file's device.
    bool FoundDiskFull() const { return m_zoz.WriteFoundDiskFull(); }

    CQirGestioneIMD m_image;
    CQirGestioneDatiZOZ m_zoz;

private:
    void Warn(const std::string& text);
    int m_lapCount = 0;
    std::string m_lastMessage;
    std::function<std::string()> m_keepOnDiskFull;
};

} // namespace scarvon
