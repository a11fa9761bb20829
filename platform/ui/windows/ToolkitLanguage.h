#pragma once
// The language of the toolkit's own dialogs (file, folder, colour, print and
// print preview dialogs, the standard buttons, the print setup): the
// toolkit's translation catalogue for the language is installed in the
// application, replacing the one installed before. Texts a catalogue lacks
// stay English.
#include <string>

namespace platform::ui {

enum class ToolkitLanguage {
    kEnglish,
    kItalian,
    kSpanish,
    kGerman,
    kFrench,
    kJapanese,
    kFinnish,
    kDutch,
    kPortuguese
};

// The toolkit's language for a language index of the language databases
// (0 Italian, 1 English, 2 Spanish, 3 German, 4 French, 5 Japanese, 6
// Milanese, 7 Finnish, 8 Dutch, 9 Portuguese; the numbering of
// CodePageOfLanguage): Milanese has Italian's, any other index English.
ToolkitLanguage ToolkitLanguageOfIndex(long languageIndex);

// Installs the catalogue of language from folder (the toolkit's translations
// folder when empty). English needs none: the one installed before is taken
// away. Gives false, with English in place, when there is no toolkit
// application yet or no readable catalogue for the language; nothing is shown.
bool UseToolkitLanguage(ToolkitLanguage language, const std::string& folder = {});
// The language whose catalogue is installed (English when none is).
ToolkitLanguage CurrentToolkitLanguage();

} // namespace platform::ui
