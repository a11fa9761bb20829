#include "platform/Text.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

std::string FormatV(const char* fmt, va_list args) {
    if (!fmt) return {};
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (needed < 0) return {};
    if (static_cast<std::size_t>(needed) < sizeof small)
        return std::string(small, static_cast<std::size_t>(needed));
    std::vector<char> big(static_cast<std::size_t>(needed) + 1);
    va_copy(copy, args);
    std::vsnprintf(big.data(), big.size(), fmt, copy);
    va_end(copy);
    return std::string(big.data(), static_cast<std::size_t>(needed));
}

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = FormatV(fmt, args);
    va_end(args);
    return out;
}

namespace {

unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}
unsigned char UpperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

} // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
    // Compared as lower-case unsigned bytes, like _stricmp.
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        int ca = LowerAscii(static_cast<unsigned char>(a[i]));
        int cb = LowerAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

std::string ToUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(UpperAscii(static_cast<unsigned char>(c)));
    return out;
}

std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
    return out;
}

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the sequence a lead byte announces; 0 for a byte that cannot lead.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

} // namespace

std::string TruncateUtf8(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return std::string(s);
    std::size_t cut = maxBytes;
    // s[cut] is the first byte dropped; when it continues a sequence that starts
    // before the cut, the whole sequence goes.
    if (IsContinuation(static_cast<unsigned char>(s[cut]))) {
        for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
            unsigned char c = static_cast<unsigned char>(s[cut - back]);
            if (IsContinuation(c)) continue;
            std::size_t len = SequenceLength(c);
            if (len > back) cut -= back; // the sequence at cut-back runs past the cut
            break;
        }
    }
    return std::string(s.substr(0, cut));
}

namespace {

// Code points of the bytes 0x80..0x9F. The five bytes Windows-1252 leaves
// undefined map to the C1 control with the same value, so they survive a round trip.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int UnicodeToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return 0x80 + i;
    return -1;
}

// Decodes one well-formed UTF-8 sequence at s[i]; gives its length, or 0 for a
// malformed one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    unsigned char lead = static_cast<unsigned char>(s[i]);
    std::size_t len = SequenceLength(lead);
    if (len == 0 || i + len > s.size()) return 0;
    if (len == 1) {
        cp = lead;
        return 1;
    }
    char32_t value = lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(c)) return 0;
        value = (value << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMin[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    cp = value;
    return len;
}

} // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out.push_back(ch);
        else if (c < 0xA0)
            AppendUtf8(out, kCp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8(utf8, i, cp);
        if (len == 0) {
            out.push_back('?'); // one '?' per malformed byte
            ++i;
            continue;
        }
        int b = UnicodeToCp1252(cp);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        i += len;
    }
    return out;
}

std::string Utf8ToCodePage(std::string_view utf8, CodePage codePage, std::size_t maxBytes) {
    if (codePage != CodePage::kJapanese) {
        // One byte per character: any cut is a character boundary.
        std::string out = Utf8ToCp1252(utf8);
        if (out.size() > maxBytes) out.resize(maxBytes);
        return out;
    }
    std::string out;
    iconv_t cd = ::iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter in this C library: what ASCII the text holds survives.
        for (std::size_t i = 0; i < utf8.size() && out.size() < maxBytes;) {
            char32_t cp = 0;
            const std::size_t len = DecodeUtf8(utf8, i, cp);
            out.push_back(len != 0 && cp < 0x80 ? static_cast<char>(cp) : '?');
            i += len ? len : 1;
        }
        return out;
    }
    // Character by character, so a character that does not fit whole is left out.
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(utf8, i, cp);
        char encoded[8];
        std::size_t produced = 0;
        if (len != 0) {
            char* in = const_cast<char*>(utf8.data() + i);
            std::size_t inLeft = len;
            char* outPtr = encoded;
            std::size_t outLeft = sizeof encoded;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (::iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0)
                produced = sizeof encoded - outLeft;
        }
        if (produced == 0) {
            encoded[0] = '?';
            produced = 1;
        }
        if (out.size() + produced > maxBytes) break;
        out.append(encoded, produced);
        i += len ? len : 1;
    }
    ::iconv_close(cd);
    return out;
}

std::string ReadFixedField(const unsigned char* field, std::size_t fieldSize) {
    if (!field || fieldSize == 0) return {};
    const void* nul = std::memchr(field, 0, fieldSize);
    std::size_t len =
        nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - field) : fieldSize;
    return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field), len));
}

void WriteFixedField(unsigned char* field, std::size_t fieldSize, std::string_view utf8) {
    if (!field || fieldSize == 0) return;
    std::string bytes = Utf8ToCp1252(utf8);
    std::size_t len = bytes.size() < fieldSize - 1 ? bytes.size() : fieldSize - 1;
    std::memcpy(field, bytes.data(), len);
    std::memset(field + len, 0, fieldSize - len);
}

std::string TrimSpaces(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

} // namespace platform
