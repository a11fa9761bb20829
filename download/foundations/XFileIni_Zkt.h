#pragma once
// One .ini file read and written through the profile functions: every read
// and write goes straight to the file, nothing is cached.
#include <string>

#include "platform/WinTypes.h"

namespace scarvon {

class XFileIni_Zkt {
public:
    // Reads give at most this many characters less one.
    static constexpr DWORD kReadBuffer = 255;

    XFileIni_Zkt() = default;
    virtual ~XFileIni_Zkt() = default;

    // folder (a "/" added when it has no final separator) + file name. An
    // empty folder leaves the bare file name.
    void SetFile(std::string folder, std::string fileName);
    // The full path as it is; folder and file name taken from it.
    void SetPath(std::string path);
    void SetSection(std::string section) { m_strSection = std::move(section); }

    // Sets the current section and writes key = value there; non-zero on success.
    BOOL WriteString(std::string section, std::string key, std::string value);
    // The value as "%d" under key of the current section.
    BOOL WriteInt(std::string key, int value);
    // Sets the current section and reads the key (empty when missing); TRUE always.
    BOOL ReadString(std::string section, std::string key, std::string& value);
    // The key of the current section as "%d": FALSE and 0 when missing or
    // empty; TRUE otherwise (a text that does not convert leaves value as it was).
    BOOL ReadInt(std::string key, int& value);
    // The same with "%u".
    BOOL ReadUInt(std::string key, unsigned int& value);

    std::string m_strFolder;
    std::string m_strFileName;
    std::string m_strPath;
    std::string m_strSection;

private:
    std::string ReadRaw(const std::string& key) const;
};

} // namespace scarvon
