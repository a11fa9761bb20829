#pragma once
// What the run and lap dialogs share: their texts from the language database
// (English defaults when there is none), the Japanese font on their text
// boxes, the run-information texts in the current language, radio groups
// exchanged as an index, and the box given the focus with its text selected.
#include <initializer_list>
#include <optional>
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
    // A box for a text field of a file: typing stops where the text would take
    // more than maxBytes bytes in the file code page (what the field holds).
    static void LimitBytes(CWnd& dialog, int id, std::size_t maxBytes,
                           std::optional<platform::CodePage> codePage = std::nullopt);
    // A typed text the run file's code page (the program's language) does not
    // keep as typed (characters it cannot hold or writes as others, private-use
    // ones): shows the message naming them, gives the box the focus and
    // answers true. False when the code page keeps it all.
    static bool RefuseOutsideCodePage(CQirGestioneLingue* languages, CWnd& dialog, int id,
                                      const std::string& text);
    // The same for a box that showed `read` from a file: a text left as it
    // was read is not checked (it is written back as it came).
    static bool RefuseTypedText(CQirGestioneLingue* languages, CWnd& dialog, int id, const std::string& text,
                                const std::string& read,
                                platform::CodePage codePage = platform::FileCodePage());
    // The same against a given code page: that of the run whose text it is.
    static bool RefuseOutsideCodePage(CQirGestioneLingue* languages, CWnd& dialog, int id,
                                      const std::string& text, platform::CodePage codePage);

    // A control's text as a name in messages: accelerator '&'s taken out, a
    // trailing ':' and blanks dropped ("&Temperature:" names "Temperature").
    static std::string ControlName(CWnd& dialog, int id);
    // Why a number typed in the box called name is refused: it is not one
    // number in the program language's decimal separator, not a whole number
    // (whole), or outside lo to hi. For a text refused by the box's own parse.
    static std::string NumberRefusal(CQirGestioneLingue* languages, const std::string& name,
                                     const std::string& text, bool whole, double lo, double hi);
    // A number box of at most maxChars characters (the box labelled by
    // labelId): typing stops there, and a paste or drop that does not fit is
    // refused whole with a tip naming the box, never cut into another number.
    static void LimitNumberBox(CQirGestioneLingue* languages, CWnd& dialog, int id, int labelId,
                               std::size_t maxChars);
    // Shows the refusal of what a box holds and gives the box the focus, its
    // whole text selected; nothing is changed.
    static void RefuseBox(CWnd& dialog, int id, const std::string& message);
    // What a save box says to a file name it cannot take as typed (one that
    // holds a double quote), "%s" standing for the name.
    static std::string QuotedFileNameRefusal(CQirGestioneLingue* languages);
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
