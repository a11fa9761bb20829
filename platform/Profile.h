#pragma once
// Profile functions: our own reader and writer of .ini files with the lookup
// and write rules the suite's settings code relies on.
//
// Reads: sections and keys are compared without regard to ASCII case; values
// lose the blanks around them and one pair of enclosing double quotes; lines
// whose first non-blank character is ';' are comments. A line ends at CR, LF
// or CRLF. A missing file, section or key gives the default (its trailing
// blanks removed). A file is parsed once per change (its stat tells) into an
// index of sections and keys, so reading every key costs time linear in the
// file's size.
//
// Writes go straight to the file: each call reads it, changes the lines
// concerned and rewrites it atomically, so every other byte stays as it was.
// A missing file or section is created. A write that changes the file holds
// the file's change lock (FileChangeLock.h) from its read to its rewrite, so
// that writes of other threads, processes and users are never undone; a
// write that cannot have it in its time is refused (FALSE, nothing written;
// LastProfileWriteRefusal tells why). A wait for one file's lock holds up no
// read or write of another file. Reads take only the short lock of the
// process's parse cache: a rewrite replaces the file whole.
//
// Paths are used exactly as given.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

// Copies the value of key into buffer (at most size-1 characters, then a NUL)
// and gives the number of characters copied.
// A null or empty section lists the section names, a null or empty key the key
// names of the section: each name NUL-terminated, one more NUL at the end; a
// list that does not fit is cut and closed with two NULs, giving size-2.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* file);
// The same read through a buffer of size characters (the cut is the same).
// Lists come back with their NUL separators, without the final extra NUL.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file,
                                    DWORD size = 256);

// The value as a decimal number: an optional sign, then digits up to the first
// other character; a value without digits gives 0. A missing key, or one whose
// value is empty, gives defaultValue.
UINT GetPrivateProfileInt(const char* section, const char* key, INT defaultValue, const char* file);
UINT GetPrivateProfileInt(const std::string& section, const std::string& key, INT defaultValue,
                          const std::string& file);

// Writes key=value into section. A null key deletes the whole section, a null
// value deletes the key. FALSE when the file cannot be read or written, or when
// the names cannot be written as a profile line (empty, a section with ']', a
// key with '=' or starting with '[' or ';', line breaks). Line breaks inside a
// value become blanks: a value never adds lines to the file.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);
BOOL WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file);

// The section names, as GetPrivateProfileString with a null section gives them.
DWORD GetPrivateProfileSectionNames(char* buffer, DWORD size, const char* file);

inline DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, DWORD size, const char* file) {
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, file);
}
inline UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* file) {
    return GetPrivateProfileInt(section, key, defaultValue, file);
}
inline BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                       const char* file) {
    return WritePrivateProfileString(section, key, value, file);
}

namespace platform {

// Section names and key names of a section as lists, in file order, each name
// once (its first spelling).
std::vector<std::string> ProfileSectionNames(const std::string& file);
std::vector<std::string> ProfileKeyNames(const std::string& file, const std::string& section);

// A text of several lines kept whole in one profile value, for a key written
// and read only through these. A text of one line is stored as it is, so
// that every plain read (GetPrivateProfileString, older programs) gives it
// back alike; a text with line breaks is escaped: each line break ("\r\n",
// "\n" or "\r") as the two characters "\n", read back as "\r\n", a
// backslash as "\\", and the key "<key>.Escaped" beside it holds the
// fingerprint of that value, written in the same rewrite of the file. Only a
// value whose mark matches is read as escaped: values written before texts
// were escaped, or rewritten plainly by another program, read as they were.
// The value is quoted when blanks or quotes at its ends would otherwise be
// lost. A text holding a NUL is refused (FALSE, nothing written); a text
// whose value already reads back so leaves the file untouched. A missing key
// reads as defaultValue (as GetPrivateProfileString gives it); a value
// longer than size-1 bytes is cut there at a whole character, as a read
// through a buffer of size bytes is. ProfileTextBytes: the bytes of a text's
// value as read back (what such a buffer must hold), for the caller's limit.
std::size_t ProfileTextBytes(std::string_view text);
BOOL WriteProfileText(const std::string& section, const std::string& key, std::string_view text,
                      const std::string& file);
std::string ReadProfileText(const std::string& section, const std::string& key,
                            const std::string& defaultValue, const std::string& file, DWORD size);
// Removes a text written by WriteProfileText: its key and its mark, in one
// rewrite (none when neither is there). FALSE when the file cannot be read
// or written.
BOOL DeleteProfileText(const std::string& section, const std::string& key, const std::string& file);

// One change of a settings file for WriteProfileChanges.
struct ProfileChange {
    enum class Kind {
        Value,     // key=value as WritePrivateProfileString writes it (a NUL is refused)
        Text,      // a text as WriteProfileText writes it
        RemoveText // a text's key and mark removed, as DeleteProfileText does
    };
    Kind kind = Kind::Value;
    std::string section;
    std::string key;
    std::string value; // Value and Text
};
// Makes the changes in order in one rewrite of the file, so that all of
// them are written or none is: FALSE, with the file untouched, when a change
// is refused (as its own function would refuse it) or the file cannot be read
// or written. Changes that leave every value as it reads already leave the
// file untouched (TRUE).
BOOL WriteProfileChanges(const std::vector<ProfileChange>& changes, const std::string& file);

// A settings file's values as a computed change finds them.
class ProfileValues {
public:
    virtual ~ProfileValues() = default;
    // The value as GetPrivateProfileString reads it; false when the key is missing.
    virtual bool Value(const std::string& section, const std::string& key, std::string& value) const = 0;
};
// Changes made from the file as it is under its change lock, so that a value
// read (a count) and the changes made from it are one change no other
// writer comes between: compute is given the file's values and gives the
// changes, made as WriteProfileChanges makes them, or false to refuse
// (FALSE, nothing written). It is asked again under the lock, on the file as
// it is then, whenever its first answer changes the file.
BOOL WriteProfileChangesFrom(
    const std::string& file,
    const std::function<bool(const ProfileValues&, std::vector<ProfileChange>&)>& compute);

// Why the calling thread's last write that would have changed a file was
// refused at the file's change lock, naming the lock file: "the lock file
// <path> is a FIFO" (a device, a folder, a socket, a link: never waited
// on), "... is held by another process", "... cannot be made", "... cannot be
// locked"; empty when that write was not refused there.
std::string LastProfileWriteRefusal();

} // namespace platform
