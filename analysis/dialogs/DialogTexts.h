#pragma once
// What the run and lap dialogs share: their texts from the language database
// (English defaults when there is none), the Japanese font on their text
// boxes, the run-information texts in the current language, radio groups
// exchanged as an index, and the box given the focus with its text selected.
#include <initializer_list>
#include <string>

#include "analysis/foundations/RunInfoTexts.h"
#include "platform/Text.h"
#include "platform/WinTypes.h"

class CDataExchange;
class CFont;
class CWnd;

namespace trelvo {

class CQirGestioneLingue;

class CDialogTexts {
public:
    static constexpr int kJapanese = 5;

    // Sets the dialog's caption and control texts from section (nothing without a database).
    static void Translate(CQirGestioneLingue* languages, CWnd& dialog, const std::string& section,
                          const std::string& dialogKey, LONG dialogId);
    static std::string Lookup(CQirGestioneLingue* languages, const std::string& defaultText,
                              const std::string& section, const std::string& key);
    static bool IsJapanese(CQirGestioneLingue* languages);
    // In Japanese: creates the shared Japanese font and sets it on the controls.
    static void ApplyJapaneseFont(CQirGestioneLingue* languages, CFont& font, CWnd& dialog,
                                  std::initializer_list<int> ids);
    // Gives the control the focus, with its whole text selected when it is a box.
    static void FocusAndSelect(CWnd& dialog, int id);
    // Cuts a box's text to at most maxBytes (on a character boundary); true when it was cut.
    static bool LimitText(CWnd& dialog, int id, std::size_t maxBytes);
    // A typed text the run file's code page (the program's language) cannot
    // hold: shows the message naming its characters, gives the box the focus
    // and answers true. False when the code page holds it all.
    static bool RefuseOutsideCodePage(CQirGestioneLingue* languages, CWnd& dialog, int id,
                                      const std::string& text);
    // The same against a given code page: that of the run whose text it is.
    static bool RefuseOutsideCodePage(CQirGestioneLingue* languages, CWnd& dialog, int id,
                                      const std::string& text, platform::CodePage codePage);
};

// A radio group as the index of its ticked button (-1 when none); loading an
// index outside the group leaves every button clear.
void DDX_RadioGroup(CDataExchange* pDX, std::initializer_list<int> ids, int& index);

// The run-information texts from the language manager (English without one).
class CDialogRunInfoTexts : public IRunInfoTexts {
public:
    explicit CDialogRunInfoTexts(CQirGestioneLingue* languages) : m_pLanguages(languages) {}
    std::string LookupText(const std::string& defaultText, const std::string& section,
                           const std::string& key) override;
    int GetLanguage() override;

private:
    CQirGestioneLingue* m_pLanguages;
};

} // namespace trelvo
