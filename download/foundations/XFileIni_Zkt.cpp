/*
 * Reads and writes keys of one .ini file through the profile functions, keeping its folder, file
 * name, full path and a current section. WriteString and ReadString set that section; WriteInt,
 * ReadInt and ReadUInt use whichever section was set last, so one of those calls or SetSection
 * must come first.
 */
#include "download/foundations/XFileIni_Zkt.h"

#include <cstdio>

#include "download/foundations/PathHelpers.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace scarvon {

void XFileIni_Zkt::SetFile(std::string folder, std::string fileName) {
    // Folder "cfg" and name "a.ini" give "cfg", then a separator, then "a.ini"; an empty folder
    // gives "a.ini" alone.
    if (!folder.empty()) folder = AddTrailingBackslash(folder);
    m_strFolder = folder;
    m_strFileName = fileName;
    m_strPath = folder + fileName;
}

void XFileIni_Zkt::SetPath(std::string path) {
    m_strPath = path;
    std::string drive, folder, name, extension;
    SplitPath(path, drive, folder, name, extension);
    m_strFolder = drive + folder;
    m_strFileName = name + extension;
}

BOOL XFileIni_Zkt::WriteString(std::string section, std::string key, std::string value) {
    SetSection(std::move(section));
    return WritePrivateProfileString(m_strSection, key, value, m_strPath);
}

BOOL XFileIni_Zkt::WriteInt(std::string key, int value) {
    return WritePrivateProfileString(m_strSection, key, platform::Format("%d", value), m_strPath);
}

std::string XFileIni_Zkt::ReadRaw(const std::string& key) const {
    return GetPrivateProfileString(m_strSection, key, std::string(), m_strPath, kReadBuffer);
}

BOOL XFileIni_Zkt::ReadString(std::string section, std::string key, std::string& value) {
    SetSection(std::move(section));
    value = ReadRaw(key);
    return TRUE;
}

BOOL XFileIni_Zkt::ReadInt(std::string key, int& value) {
    std::string text = ReadRaw(key);
    // A missing key and a key with an empty value both read as empty text, so both give 0 and
    // FALSE.
    if (text.empty()) {
        value = 0;
        return FALSE;
    }
    int n = 0;
    // "12abc" gives 12. "abc" converts nothing, so value keeps what the caller passed while the
    // result is still TRUE.
    if (std::sscanf(text.c_str(), "%d", &n) == 1) value = n;
    return TRUE;
}

BOOL XFileIni_Zkt::ReadUInt(std::string key, unsigned int& value) {
    std::string text = ReadRaw(key);
    if (text.empty()) {
        value = 0;
        return FALSE;
    }
    unsigned int n = 0;
    if (std::sscanf(text.c_str(), "%u", &n) == 1) value = n;
    return TRUE;
}

} // namespace scarvon
