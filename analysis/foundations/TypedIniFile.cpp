/*
 * Reads and writes single typed values of one .ini file through the profile functions. Every read
 * passes the default to the profile read as its text, so a missing key parses back to the default.
 * Integers are then held to the type's range and to the caller's range, floats to the caller's
 * range, and texts are cut to a fixed length. Writes format the value and write it at once; the
 * 16-bit unsigned and 32-bit signed writes share their formatting with the change builders, so
 * single writes and WriteChanges store the same text. The shared accessor lives in a
 * function-local pointer that Instance creates and ReleaseInstance deletes.
 */
#include "analysis/foundations/TypedIniFile.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>

#include "platform/Folders.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// The profile read's buffer: 255 characters, the terminator included.
constexpr DWORD kValueBuffer = 255;

// Function-local, so it exists before its first use from any file. After ReleaseInstance, a later
// Instance call creates a fresh accessor.
std::unique_ptr<CTypedIniFile>& SharedInstance() {
    static std::unique_ptr<CTypedIniFile> instance;
    return instance;
}

// Parses one decimal number at the start of text (blanks skipped, a sign
// allowed, anything after the digits ignored). Numbers beyond 64 bits are held
// at the 64-bit limit. False when no number is there.
bool ParseLeadingInteger(const std::string& text, long long& value) {
    // end stays at begin only when no digit is found, as for "" or "abc"; "12kg" gives 12.
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtoll(begin, &end, 10);
    return end != begin;
}

// The minimum is applied first and the maximum last, so when the caller passes a minimum above the
// maximum, the maximum wins: Limit(5, 10, 3) first gives 10, then 3.
template <typename T> T Limit(T value, T minimum, T maximum) {
    if (value <= minimum) value = minimum;
    if (value >= maximum) value = maximum;
    return value;
}

} // namespace

CTypedIniFile::CTypedIniFile(const std::string& fileName)
    : m_strFileName(platform::JoinPath(platform::GetProgramFolder(), fileName)) {}

CTypedIniFile& CTypedIniFile::Instance() {
    auto& instance = SharedInstance();
    if (!instance) instance = std::make_unique<CTypedIniFile>(kSharedFile);
    return *instance;
}

void CTypedIniFile::ReleaseInstance() {
    SharedInstance().reset();
}

bool CTypedIniFile::HasInstance() {
    return SharedInstance() != nullptr;
}

template <typename T>
T CTypedIniFile::ReadInteger(const std::string& section, const std::string& key, T def, T minimum,
                             T maximum) const {
    // Formatted through 64-bit types so that every supported type prints in full. An absent key
    // returns this text, which parses back to def.
    const std::string defText = std::is_signed_v<T>
                                    ? platform::Format("%lld", static_cast<long long>(def))
                                    : platform::Format("%llu", static_cast<unsigned long long>(def));
    const std::string text = GetPrivateProfileString(section, key, defText, m_strFileName, kValueBuffer);
    T value = def;
    long long parsed = 0;
    if (ParseLeadingInteger(text, parsed)) {
        // Held at the type's own limits instead of being cut to its width.
        static_assert(sizeof(T) <= 4, "the limits below fit in long long");
        // For BYTE, "300" gives 255 and "-5" gives 0 before the caller's range applies. A text too
        // long for 64 bits already arrives held at the 64-bit limit by strtoll.
        const long long lo = static_cast<long long>(std::numeric_limits<T>::min());
        const long long hi = static_cast<long long>(std::numeric_limits<T>::max());
        if (parsed < lo) parsed = lo;
        if (parsed > hi) parsed = hi;
        value = static_cast<T>(parsed);
    }
    // A default outside the caller's range is limited too, so def never passes through unchecked.
    return Limit(value, minimum, maximum);
}

BYTE CTypedIniFile::ReadU8(const std::string& section, const std::string& key, BYTE def, BYTE minimum,
                           BYTE maximum) const {
    return ReadInteger<BYTE>(section, key, def, minimum, maximum);
}
std::int8_t CTypedIniFile::ReadI8(const std::string& section, const std::string& key, std::int8_t def,
                                  std::int8_t minimum, std::int8_t maximum) const {
    return ReadInteger<std::int8_t>(section, key, def, minimum, maximum);
}
WORD CTypedIniFile::ReadU16(const std::string& section, const std::string& key, WORD def, WORD minimum,
                            WORD maximum) const {
    return ReadInteger<WORD>(section, key, def, minimum, maximum);
}
SHORT CTypedIniFile::ReadI16(const std::string& section, const std::string& key, SHORT def, SHORT minimum,
                             SHORT maximum) const {
    return ReadInteger<SHORT>(section, key, def, minimum, maximum);
}
DWORD CTypedIniFile::ReadU32(const std::string& section, const std::string& key, DWORD def, DWORD minimum,
                             DWORD maximum) const {
    return ReadInteger<DWORD>(section, key, def, minimum, maximum);
}
LONG CTypedIniFile::ReadI32(const std::string& section, const std::string& key, LONG def, LONG minimum,
                            LONG maximum) const {
    return ReadInteger<LONG>(section, key, def, minimum, maximum);
}

float CTypedIniFile::ReadFloat(const std::string& section, const std::string& key, float def, float minimum,
                               float maximum) const {
    // %e keeps six digits after the point, so a default read back from this text may differ from
    // def in its last bits.
    const std::string defText = platform::Format("%e", static_cast<double>(def));
    const std::string text = GetPrivateProfileString(section, key, defText, m_strFileName, kValueBuffer);
    float value = def;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double parsed = std::strtod(begin, &end);
    if (end != begin) value = static_cast<float>(parsed); // beyond float range: infinity, limited below
    // Written as "not above / not below" so that a NaN ends at the minimum.
    if (!(value > minimum)) value = minimum;
    // With minimum 0 and maximum 10, the text "nan" is set to 0 by the first test and stays 0;
    // "15" passes the first test and becomes 10.
    if (!(value < maximum)) value = maximum;
    return value;
}

std::string CTypedIniFile::ReadString(const std::string& section, const std::string& key,
                                      const std::string& def) const {
    // Read wider than the limit, then cut on a character boundary.
    const std::string text = GetPrivateProfileString(section, key, def, m_strFileName, 4 * kValueBuffer);
    return platform::TruncateUtf8(text, kReadTextMax);
}

BOOL CTypedIniFile::WriteText(const std::string& section, const std::string& key,
                              const std::string& text) const {
    // Every typed write ends here, in one WritePrivateProfileString call whose result is returned
    // unchanged.
    return WritePrivateProfileString(section, key, text, m_strFileName);
}

BOOL CTypedIniFile::WriteU8(const std::string& section, const std::string& key, BYTE value) const {
    return WriteText(section, key, platform::Format("%u", static_cast<unsigned>(value)));
}
BOOL CTypedIniFile::WriteI8(const std::string& section, const std::string& key, std::int8_t value) const {
    return WriteText(section, key, platform::Format("%d", static_cast<int>(value)));
}
BOOL CTypedIniFile::WriteU16(const std::string& section, const std::string& key, WORD value) const {
    // Takes its text from U16Change, so this single write and a batch through WriteChanges store
    // the same digits.
    return WriteText(section, key, U16Change(section, key, value).value);
}
BOOL CTypedIniFile::WriteI16(const std::string& section, const std::string& key, SHORT value) const {
    return WriteText(section, key, platform::Format("%hd", value));
}
BOOL CTypedIniFile::WriteU32(const std::string& section, const std::string& key, DWORD value) const {
    return WriteText(section, key, platform::Format("%lu", static_cast<unsigned long>(value)));
}
BOOL CTypedIniFile::WriteI32(const std::string& section, const std::string& key, LONG value) const {
    return WriteText(section, key, I32Change(section, key, value).value);
}
BOOL CTypedIniFile::WriteFloat(const std::string& section, const std::string& key, float value) const {
    return WriteText(section, key, platform::Format("%e", static_cast<double>(value)));
}
BOOL CTypedIniFile::WriteString(const std::string& section, const std::string& key,
                                const std::string& value) const {
    return WriteText(section, key, platform::TruncateUtf8(value, kWriteTextMax));
}

platform::ProfileChange CTypedIniFile::U16Change(const std::string& section, const std::string& key,
                                                 WORD value) {
    // %hu prints the value as an unsigned short. The section and key travel inside the change, so
    // WriteChanges needs nothing else.
    return {platform::ProfileChange::Kind::Value, section, key, platform::Format("%hu", value)};
}
platform::ProfileChange CTypedIniFile::I32Change(const std::string& section, const std::string& key,
                                                 LONG value) {
    return {platform::ProfileChange::Kind::Value, section, key,
            platform::Format("%ld", static_cast<long>(value))};
}

// Every change goes to this accessor's file; the section and key come from each change.
BOOL CTypedIniFile::WriteChanges(const std::vector<platform::ProfileChange>& changes) const {
    return platform::WriteProfileChanges(changes, m_strFileName);
}

} // namespace trelvo
