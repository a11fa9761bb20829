/*
 * Builds a run file from a memory image in one call. It opens the image, reads its logger record,
 * and looks up the model's converter type and sizing row. It then sizes and allocates the
 * in-memory run file, lets the model's converter fill it from the open image, and writes the
 * result to runPath. Each refusal after the open closes the image, frees the arrays and goes
 * through Warn, which keeps the text for GetLastMessage. The image is always closed before the run
 * file is written.
 */
#include "download/logger/QirGestioneIMDtoZOZ.h"

#include <new>

#include "download/logger/ConverterType10.h"
#include "download/logger/ConverterType6.h"
#include "download/logger/ConverterType8.h"
#include "download/logger/ModelTables.h"
#include "download/logger/DownloadTexts.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace scarvon {

// The text is kept before the box is shown, so a caller can read afterwards what the user was
// told.
void CQirGestioneIMDtoZOZ::Warn(const std::string& text) {
    m_lastMessage = text;
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

int CQirGestioneIMDtoZOZ::CreateZozFromImd(const std::string& imagePath, const std::string& runPath,
                                           tagINFO_PROVA info) {
    m_lastMessage.clear();
    // A failed open returns its code (38 or 17) with no message, since nothing has been read yet.
    int result = m_image.Open(imagePath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
    if (result != 1) return result;
    result = m_image.ReadLoggerInfo();
    if (result != 1) {
        m_image.Close();
        Warn(platform::Format("The memory image %s cannot be used: its header or its logger "
                              "record cannot be read.\nNo ZOZ file was created.",
                              imagePath.c_str()));
        return result;
    }
    // The model code keys both the converter type and the sizing row looked up below.
    const LONG model = static_cast<LONG>(m_image.GetLoggerInfo().ModelCode());
    const LONG type = GetModelConverterType(model);
    const ModelZozParamRow* row = GetModelZozParams(model);
    if (!row) {
        m_image.Close();
        Warn(platform::Format("The memory image %s comes from logger model %ld, which this program does not "
                              "know.\nNo ZOZ file was created.",
                              imagePath.c_str(), static_cast<long>(model)));
        return kZozBuildFailed;
    }
    // A model without a converter of its own would give a run file with
    // nothing in it: refuse it rather than report an empty file as a success.
    if (type != 6 && type != 8 && type != 9 && type != 10) {
        m_image.Close();
        Warn(kMsgNoConverter);
        return kZozBuildFailed;
    }
    // The model row fixes the array sizes that Allocate reserves and that the converters fill.
    m_zoz.SetCapacities(row->measures, row->laps, row->runs, row->ccRecords, row->sampleBytes);
    if (!m_zoz.Allocate()) {
        m_image.Close();
        Warn(kMsgAllocateFailed);
        return kZozBuildFailed;
    }

    int converted = 1;
    CFile* file = m_image.GetFile();
    try {
        if (type == 6) {
            CQirConverterType6State converter;
            converted = converter.Convert(file, info, m_zoz);
        } else if (type == 8 || type == 9) {
            CQirConverterType8State converter;
            converter.SetImagePath(imagePath);
            converted = converter.Convert(file, info, m_zoz);
        } else {
            CQirConverterType10State converter;
            converted = converter.Convert(file, info, m_zoz);
        }
    } catch (const std::bad_alloc&) {
        // A failed allocation inside a converter takes the same path as a converter's own
        // no-memory result.
        converted = kConvertNoMemory;
    }
    m_image.Close();

    // Every result at or below kConvertCorruptMarks is a failure: over capacity and no memory get
    // their own texts, and any other is reported as corrupted memory.
    if (converted <= kConvertCorruptMarks) {
        if (converted == kConvertOverCapacity)
            Warn(kMsgOverCapacity);
        else if (converted == kConvertNoMemory)
            Warn(kMsgAllocateFailed);
        else
            Warn(kMsgMemoryCorrupted);
        m_zoz.FreeArrays();
        return kZozBuildFailed;
    }

    // A run file without laps opens nowhere: nothing is written for it.
    if (m_zoz.m_nLaps <= 0) {
        Warn(kMsgNoLaps);
        m_zoz.FreeArrays();
        return kZozBuildFailed;
    }

    // When SetTargetFile does not give 1, its code is returned with no message from here. The lap
    // count is kept either way.
    result = m_zoz.SetTargetFile(runPath);
    m_lapCount = m_zoz.m_nLaps;
    if (result == 1) {
        result = m_zoz.WriteZozFile();
        if (result == kZozWouldNotOpen)
            Warn(m_zoz.GetWriteError());
        else if (result != 1 && m_zoz.WriteFoundDiskFull())
            Warn(NoSpaceLeftText(platform::SplitPath(runPath).dir,
                                 m_keepOnDiskFull ? m_keepOnDiskFull() : std::string()));
        else if (result != 1)
            Warn(m_zoz.WriteFoundNameTaken() ? m_zoz.GetWriteError() : std::string(kMsgWriteFailed));
    }
    // The target is closed and the arrays freed in every outcome, and the sample writer pointer is
    // cleared.
    m_zoz.CloseTarget();
    m_zoz.FreeArrays();
    m_zoz.m_sampleWriter = nullptr;
    return result;
}

} // namespace scarvon
