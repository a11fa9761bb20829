#pragma once
// Looks at a dialog of the toolkit's own (file, colour, print preview
// dialogs, the print setup) as a user meets it, for the language layout
// checks: the action opens it modally; once it is shown its texts are taken,
// measured and pictured, then it is closed as with Cancel and the action
// returns. Part of fenno_test_support_ui.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/windows/TextFit.h"

namespace testsupport {

struct ToolkitDialogLook {
    bool shown = false;
    std::string title;
    // Every text shown: labels, buttons, group box titles, the actions of its
    // tool bars (without '&' marks where a control shows them as mnemonics).
    std::vector<std::string> texts;
    // The texts that do not fit their controls.
    std::vector<platform::ui::ControlTextFit> cut;
    std::string picture; // the saved picture, empty when none could be saved
    bool Shows(const std::string& text) const;
};

// Runs open (which shows one toolkit dialog modally), looks at the dialog and
// saves its picture as <name>.png in UiOutputFolder(). A dialog that does not
// show within the wait's bound is closed unseen (shown stays false).
ToolkitDialogLook LookAtToolkitDialog(const std::function<void()>& open, const std::string& name);

} // namespace testsupport
