#pragma once
// The toolkit's own style with one change: the standard icons the first
// widgets of a program ask for (extension buttons of menu bars and toolbars,
// child windows' menu and maximise buttons, tab close buttons) are made of the
// same pictures decoded by their signature. The style's own way reads them
// through the toolkit's image reader, which loads every image-format plugin
// on the first such icon of a process. They are decoded when first drawn or
// measured, not when a widget asks for them.
#include <string>
#include <vector>

namespace platform::ui {

// Makes the running application use the style (once; later calls do nothing).
void InstallToolkitStyle();

// The toolkit's picture resources the style reads (":/..." paths). They are
// the toolkit's internal resources: a missing one makes its icon fall back to
// the toolkit's own way, so the tests check that each one is there.
std::vector<std::string> ToolkitStylePictures();

} // namespace platform::ui
