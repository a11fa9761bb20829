#pragma once
// A user in the toolkit's own save dialog: names typed into its name box
// and Save pressed, as the dialog meets them. Part of fenno_test_support_ui.
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Runs open, which shows the toolkit's save dialog, while a user types each
// of names in turn into the dialog's name box and presses Save; a dialog
// still open when the names are used up is cancelled. Gives, for each name
// typed, whether the dialog stayed open after it (it refused the name); the
// last is false when a name closed it.
std::vector<bool> TypeNamesIntoSaveDialog(const std::function<void()>& open,
                                          const std::vector<std::string>& names);

} // namespace testsupport
