#pragma once
// What the download dialogs share: their texts from the language database 4
// (a dialog offered to the lookup's translation), and the look of their
// owner-drawn buttons.
#include <string>

#include "download/foundations/GestioneLingue.h"
#include "download/ui/XButton_Zkt.h"
#include "platform/ui/windows/Dialog.h"

namespace scarvon {

constexpr LONG kDownloadLanguageDb = 4;
constexpr LONG kJapaneseLanguage = 5;

// A dialog as the text lookup relabels it.
class TranslatableWnd : public ITranslatableDialog {
public:
    explicit TranslatableWnd(CWnd& wnd) : m_wnd(wnd) {}
    void SetCaption(const std::string& text) override { m_wnd.SetWindowText(text); }
    bool SetControlText(int controlId, const std::string& text) override;

private:
    CWnd& m_wnd;
};

// The language text of table / key with its English default.
std::string DownloadText(const std::string& def, const std::string& table, const std::string& key);
// Whether the download program's texts are in Japanese (language 5).
bool UsesJapaneseFont();

// Attaches an owner-drawn button to the dialog's control id with a face
// colour (none: the default face), white text when coloured, and an icon of
// 32 pixels.
void SetupButton(XButton_Zkt& button, CDialog& dialog, int id, int icon, bool coloured = false,
                 COLORREF face = 0, bool bold = false);

} // namespace scarvon
