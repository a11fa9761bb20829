#pragma once
// One JSON object of named, typed fields: what the programs write for
// themselves and read back (a save's marker), through Qt's JSON.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class JsonRecord {
public:
    JsonRecord();
    ~JsonRecord();
    JsonRecord(const JsonRecord& other);
    JsonRecord& operator=(const JsonRecord& other);

    // A text, in UTF-8 (bytes that are not UTF-8 are written as U+FFFD, so
    // such a text never reads back as itself).
    void SetText(const std::string& key, const std::string& value);
    // A whole number, kept exact over its whole range.
    void SetInteger(const std::string& key, std::int64_t value);
    // An unsigned 64-bit number (a device or inode), written as decimal text.
    void SetUnsigned(const std::string& key, std::uint64_t value);
    // A name of the file system (a path, a folder or file name): any bytes,
    // UTF-8 or not. Written as text when the bytes are UTF-8, else as an
    // object {"bytes":"<base64>"}, so that every name reads back byte for byte.
    void SetName(const std::string& key, std::string_view bytes);

    // The field key as the type asked for; false when it is missing or of
    // another type (a number that is no whole number in range among them).
    bool Text(const std::string& key, std::string& out) const;
    bool Integer(const std::string& key, std::int64_t& out) const;
    bool Unsigned(const std::string& key, std::uint64_t& out) const;
    // A name written by SetName: its text, or the bytes of its object (that
    // object's one field, in canonical base64; anything else is refused).
    bool Name(const std::string& key, std::string& out) const;
    bool Has(const std::string& key) const;
    // The names of the fields.
    std::vector<std::string> Keys() const;

    // The record as one line of compact JSON, without a line break.
    std::string ToLine() const;
    // Reads text as one JSON object (blanks around it allowed); false for
    // anything else: damaged, cut short, not UTF-8, an array, two objects.
    static bool FromText(std::string_view text, JsonRecord& out);

private:
    struct Fields;
    std::unique_ptr<Fields> m_fields;
};

} // namespace platform
