#pragma once
// The toolkit's language for one of the suite's language numbers (0 Italian,
// 1 English, 2 Spanish, 3 German, 4 French, 5 Japanese, 6 Milanese, 7 Finnish,
// 8 Dutch, 9 Portuguese), as both programs install it for the toolkit's own
// dialogs: Milanese has Italian's, any other number English.
#include <cstddef>
#include <iterator>

#include "platform/ui/windows/ToolkitLanguage.h"

namespace trelvo {

constexpr platform::ui::ToolkitLanguage ToolkitLanguageOf(long number) {
    using platform::ui::ToolkitLanguage;
    constexpr ToolkitLanguage kByNumber[] = {ToolkitLanguage::kItalian, ToolkitLanguage::kEnglish,
                                             ToolkitLanguage::kSpanish, ToolkitLanguage::kGerman,
                                             ToolkitLanguage::kFrench,  ToolkitLanguage::kJapanese,
                                             ToolkitLanguage::kItalian, ToolkitLanguage::kFinnish,
                                             ToolkitLanguage::kDutch,   ToolkitLanguage::kPortuguese};
    return number >= 0 && static_cast<std::size_t>(number) < std::size(kByNumber)
               ? kByNumber[static_cast<std::size_t>(number)]
               : ToolkitLanguage::kEnglish;
}

} // namespace trelvo
