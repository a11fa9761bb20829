#pragma once
// CQirGestioneIMDtoZOZ: turns a memory image into a run file. It opens the
// image, picks the converter of the logger's model, has it fill the run file
// in memory (CQirGestioneDatiZOZ) and writes that file.
#include <string>

#include "download/foundations/TestsDbRows.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMD.h"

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
    // The copy of the image kept beside the run file, which the message of a
    // full disk names; none by default.
    void SetImageCopyPath(std::string path) { m_imageCopyPath = std::move(path); }
    // Whether the last build failed for want of space on the run file's device.
    bool FoundDiskFull() const { return m_zoz.WriteFoundDiskFull(); }

    CQirGestioneIMD m_image;
    CQirGestioneDatiZOZ m_zoz;

private:
    void Warn(const std::string& text);
    int m_lapCount = 0;
    std::string m_lastMessage;
    std::string m_imageCopyPath;
};

} // namespace scarvon
