#pragma once
// Typed single values of one .ini file in the program folder, read with a
// default and a permitted range and written straight back through the profile
// functions. Nothing is cached: every call goes to the file.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "platform/WinTypes.h"

namespace trelvo {

class CTypedIniFile {
public:
    // The file of the lap-time analysis settings.
    static constexpr const char* kLapTimeAnalysisFile = "LapTimeAnalysis.ini";
    // The file of the shared accessor.
    static constexpr const char* kSharedFile = "Filename.ini";
    // Longest text value: a read gives at most 254 bytes, a write stores at most 255.
    static constexpr std::size_t kReadTextMax = 254;
    static constexpr std::size_t kWriteTextMax = 255;

    // The path is the program folder + the file name.
    explicit CTypedIniFile(const std::string& fileName = kLapTimeAnalysisFile);
    virtual ~CTypedIniFile() = default;

    // The shared accessor on "Filename.ini", created on first use.
    static CTypedIniFile& Instance();
    // Deletes the shared accessor when it was created (program exit).
    static void ReleaseInstance();
    static bool HasInstance();

    const std::string& GetFileName() const { return m_strFileName; }

    // Reads give the value limited to [minimum, maximum]: at or below the
    // minimum gives the minimum, then at or above the maximum gives the maximum.
    // A missing or unreadable value gives the default (limited the same way).
    // A number beyond the type's own range is held at the type's limit, never
    // wrapped into another value.
    BYTE ReadU8(const std::string& section, const std::string& key, BYTE def, BYTE minimum,
                BYTE maximum) const;
    std::int8_t ReadI8(const std::string& section, const std::string& key, std::int8_t def,
                       std::int8_t minimum, std::int8_t maximum) const;
    WORD ReadU16(const std::string& section, const std::string& key, WORD def, WORD minimum,
                 WORD maximum) const;
    SHORT ReadI16(const std::string& section, const std::string& key, SHORT def, SHORT minimum,
                  SHORT maximum) const;
    DWORD ReadU32(const std::string& section, const std::string& key, DWORD def, DWORD minimum,
                  DWORD maximum) const;
    LONG ReadI32(const std::string& section, const std::string& key, LONG def, LONG minimum,
                 LONG maximum) const;
    float ReadFloat(const std::string& section, const std::string& key, float def, float minimum,
                    float maximum) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;

    // Writes give nonzero when the value was written.
    BOOL WriteU8(const std::string& section, const std::string& key, BYTE value) const;
    BOOL WriteI8(const std::string& section, const std::string& key, std::int8_t value) const;
    BOOL WriteU16(const std::string& section, const std::string& key, WORD value) const;
    BOOL WriteI16(const std::string& section, const std::string& key, SHORT value) const;
    BOOL WriteU32(const std::string& section, const std::string& key, DWORD value) const;
    BOOL WriteI32(const std::string& section, const std::string& key, LONG value) const;
    BOOL WriteFloat(const std::string& section, const std::string& key, float value) const;
    BOOL WriteString(const std::string& section, const std::string& key, const std::string& value) const;

    // The changes WriteU16 and WriteI32 make, for several values written
    // together by WriteChanges.
    static platform::ProfileChange U16Change(const std::string& section, const std::string& key, WORD value);
    static platform::ProfileChange I32Change(const std::string& section, const std::string& key, LONG value);
    // Makes the changes in one rewrite of the file: nonzero when all were
    // written, 0 with the file as it was when any could not be.
    BOOL WriteChanges(const std::vector<platform::ProfileChange>& changes) const;

private:
    template <typename T>
    T ReadInteger(const std::string& section, const std::string& key, T def, T minimum, T maximum) const;
    BOOL WriteText(const std::string& section, const std::string& key, const std::string& text) const;

    std::string m_strFileName;
};

} // namespace trelvo
