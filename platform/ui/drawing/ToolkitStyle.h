#pragma once
// The toolkit's own style with one change: the standard icons the first
// widgets of a program ask for (extension buttons of menu bars and toolbars,
// child windows' menu and maximise buttons, tab close buttons) are made of the
// same pictures decoded by their signature. The style's own way reads them
// through the toolkit's image reader, which loads every image-format plugin
// on the first such icon of a process. They are decoded when first drawn or
// measured, not when a widget asks for them.

namespace platform::ui {

// Makes the running application use the style (once; later calls do nothing).
void InstallToolkitStyle();

} // namespace platform::ui
