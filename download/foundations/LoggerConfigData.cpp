/*
 * Implements the logger configuration's constructor, which copies the table row and marks every
 * sensor, ECU and display slot free with -1. Also implements the two cursors that walk default
 * channels in ascending channel number: the logger's keeps a row pointer, the slave's keeps a map
 * iterator.
 */
#include "download/foundations/LoggerConfigData.h"

namespace scarvon {

CLoggerConfigData::CLoggerConfigData(const CStructRecLoggersTab& row) : CStructRecLoggersTab(row) {
    for (auto& channel : m_anSensorCodes)
        channel.fill(-1);
    m_anEcuCodes.fill(-1);
    m_anDisplayCodes.fill(-1);
}

// Resets the cursor to the smallest channel number. On an empty map it is set to null, which also
// makes GetNextDefaultChannel return null.
const CStructRecDefaultConfCanaleloggerTab* CLoggerConfigData::GetFirstDefaultChannel() {
    m_pCurDefaultChannel =
        m_mapDefaultChannels.empty() ? nullptr : m_mapDefaultChannels.begin()->second.get();
    return m_pCurDefaultChannel;
}

const CStructRecDefaultConfCanaleloggerTab* CLoggerConfigData::GetNextDefaultChannel() {
    if (!m_pCurDefaultChannel) return nullptr;
    // The cursor's entry is found again by its channel number.
    auto it = m_mapDefaultChannels.upper_bound(m_pCurDefaultChannel->NUM_CANALE);
    // At the end the cursor stays on the last entry, so repeated calls keep returning null.
    if (it == m_mapDefaultChannels.end()) return nullptr;
    m_pCurDefaultChannel = it->second.get();
    return m_pCurDefaultChannel;
}

const CStructRecSlaveCanaliDefaultConf* CSlaveConfigData::GetFirstChannel() {
    m_itDefaultChannel = m_mapDefaultChannels.cbegin();
    m_bCursorSet = true;
    return m_itDefaultChannel == m_mapDefaultChannels.cend() ? nullptr : m_itDefaultChannel->second.get();
}

const CStructRecSlaveCanaliDefaultConf* CSlaveConfigData::GetNextChannel() {
    // Before GetFirstChannel, or once past the end, null is returned without moving. Erasing the
    // current entry between calls invalidates the stored iterator.
    if (!m_bCursorSet || m_itDefaultChannel == m_mapDefaultChannels.cend()) return nullptr;
    ++m_itDefaultChannel;
    return m_itDefaultChannel == m_mapDefaultChannels.cend() ? nullptr : m_itDefaultChannel->second.get();
}

} // namespace scarvon
