#pragma once
// Dialog templates shown in every language of the text sources: the texts
// are set the way the programs' TranslateDialog sets them (a row whose id is
// the dialog's id, or whose key is the dialog key, is the caption; "IDOK" and
// "IDCANCEL" are buttons 1 and 2; any other id is the control with that id),
// the dialog is laid out, and every control's text is measured against its
// rectangle, and controls lying on each other are found.
#include <string>
#include <vector>

#include "platform/ui/windows/TextFit.h"
#include "tools/textsource/TextSource.h"

class CWnd;

namespace langcheck {

// The language table a template is translated from: the table of the
// database that holds the template's caption row (key = template name,
// id = the template's resource id). Empty when there is none.
std::string TemplateTable(const textsource::TextSet& texts, const std::string& database,
                          const std::string& templateName, long templateId);

// Sets the texts of one language (English where the language has none) on
// a built dialog; gives how many rows were applied.
int ApplyLanguage(CWnd& dialog, const textsource::TextSet& texts, const std::string& database,
                  const std::string& table, const std::string& dialogKey, long dialogId, int language);

struct DialogLayout {
    std::string templateName;
    int language = 0;
    CSize size;                                          // the dialog laid out in that language
    std::vector<platform::ui::ControlTextFit> controls;  // every measured control
    std::vector<platform::ui::ControlOverlap> overlaps;  // controls on top of each other or past the edge
    std::vector<platform::ui::ControlTextFit> Cut() const;
    long TextWidth() const; // the widths all texts need, added up
    std::string picture;                                 // PNG path, when asked for
};

// Builds the registered template, applies the language, shows it offscreen
// and measures it; a picture is saved as <pictureFolder>/<template>-<language>.png
// when a folder is given.
DialogLayout LayOutDialog(const std::string& templateName, const textsource::TextSet& texts,
                          const std::string& database, int language, const std::string& pictureFolder = {});

} // namespace langcheck
