#pragma once
// What a multi-line box limited to maxBytes bytes of a code page keeps of a
// text entered into an empty box, a line break costing the two bytes
// ("\r\n") the box hands it over as; in the form the box hands it over.
// Typed key by key, each character that still fits is taken (a letter may
// follow a kanji that was not); pasted, the text's start up to the first
// character that does not fit. Header only; written apart from the window
// layer's own counting, so that a test compares the two.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace testsupport {

enum class EnteredBy { kKeys, kPaste };

inline std::string EnteredToLimit(std::string_view typed, platform::CodePage codePage, std::size_t maxBytes,
                                  EnteredBy how = EnteredBy::kKeys) {
    std::string kept;
    std::size_t bytes = 0;
    for (std::size_t at = 0; at < typed.size();) {
        const unsigned char lead = static_cast<unsigned char>(typed[at]);
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string character(typed.substr(at, length));
        const std::string handed = character == "\n" ? "\r\n" : character;
        const std::size_t cost = platform::Utf8ToCodePage(handed, codePage).size();
        at += length;
        if (bytes + cost > maxBytes) {
            if (how == EnteredBy::kPaste) break;
            continue;
        }
        bytes += cost;
        kept += handed;
    }
    return kept;
}

} // namespace testsupport
