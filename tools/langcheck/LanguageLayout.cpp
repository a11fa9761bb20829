/*
 * Translates and measures dialog templates one language at a time. TemplateTable finds the table
 * holding a template's caption row, and LayOutDialog builds the dialog, hands that table to
 * ApplyLanguage, shows it and processes pending events, then records its size, each control's text
 * fit, overlaps and optionally a picture. Cut and TextWidth then summarise the measured controls.
 */
#include "tools/langcheck/LanguageLayout.h"

#include <algorithm>
#include <filesystem>

#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/DialogTemplates.h"
#include "platform/ui/windows/Wnd.h"

namespace langcheck {

std::string TemplateTable(const textsource::TextSet& texts, const std::string& database,
                          const std::string& templateName, long templateId) {
    // The first row matching database, template name and id gives the table; an empty string means
    // no caption row.
    for (const auto& [key, values] : texts.rows)
        if (key.database == database && key.key == templateName && key.id == templateId) return key.table;
    return {};
}

int ApplyLanguage(CWnd& dialog, const textsource::TextSet& texts, const std::string& database,
                  const std::string& table, const std::string& dialogKey, long dialogId, int language) {
    int applied = 0;
    for (const auto& [key, values] : texts.rows) {
        if (key.database != database || key.table != table) continue;
        // values is indexed by language number, so language must index every row; an empty text
        // falls back to English.
        const std::string& own = values[static_cast<std::size_t>(language)];
        const std::string& text = own.empty() ? values[textsource::kEnglish] : own;
        // Rows with id 0 match by key: IDOK and IDCANCEL go to those buttons, the dialog key to
        // the caption, and any other key is skipped uncounted.
        if (key.id == 0) {
            if (key.key == "IDOK") dialog.SetDlgItemText(IDOK, text);
            else if (key.key == "IDCANCEL") dialog.SetDlgItemText(IDCANCEL, text);
            else if (key.key == dialogKey) dialog.SetWindowText(text);
            else continue;
        } else if (key.id == dialogId) {
            dialog.SetWindowText(text);
        } else if (CWnd* control = dialog.GetDlgItem(key.id)) {
            control->SetWindowText(text);
        } else {
            continue;
        }
        ++applied;
    }
    return applied;
}

std::vector<platform::ui::ControlTextFit> DialogLayout::Cut() const {
    std::vector<platform::ui::ControlTextFit> cut;
    // Only controls whose text does not fit their rectangle are kept, in measurement order.
    std::copy_if(controls.begin(), controls.end(), std::back_inserter(cut), [](const auto& c) { return !c.Fits(); });
    return cut;
}

long DialogLayout::TextWidth() const {
    long width = 0;
    for (const auto& c : controls)
        width += c.needed.cx;
    return width;
}

DialogLayout LayOutDialog(const std::string& templateName, const textsource::TextSet& texts,
                          const std::string& database, int language, const std::string& pictureFolder) {
    DialogLayout layout;
    layout.templateName = templateName;
    layout.language = language;
    CDialog dialog(templateName);
    // A template that cannot be built gives a layout with only name and language set and no
    // controls or overlaps.
    if (!dialog.BuildWindow()) return layout;
    const UINT id = platform::ui::DialogTemplateId(templateName);
    const std::string table = TemplateTable(texts, database, templateName, static_cast<long>(id));
    ApplyLanguage(dialog, texts, database, table, templateName, static_cast<long>(id), language);
    dialog.ShowWindow(SW_SHOW);
    // Measurement follows showing the window and processing pending events, so the texts just set
    // are laid out first.
    platform::ui::ProcessPendingEvents();
    CRect rect;
    dialog.GetWindowRect(&rect);
    layout.size = CSize(rect.Width(), rect.Height());
    layout.controls = platform::ui::MeasureControlTexts(dialog);
    layout.overlaps = platform::ui::FindOverlappingControls(dialog);
    if (!pictureFolder.empty()) {
        std::error_code ec;
        // Directory errors go to ec and are ignored; a failed save clears picture, so an empty
        // picture means no file.
        std::filesystem::create_directories(pictureFolder, ec);
        // The language's file name stem names the picture: template X in a language whose file is
        // german.txt gives <folder>/X-german.png.
        layout.picture = pictureFolder + "/" + templateName + "-" +
                         std::filesystem::path(textsource::Languages()[static_cast<std::size_t>(language)].file)
                             .stem()
                             .string() +
                         ".png";
        if (!dialog.SavePicture(layout.picture)) layout.picture.clear();
    }
    dialog.DestroyWindow();
    return layout;
}

} // namespace langcheck
