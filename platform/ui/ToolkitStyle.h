#pragma once
// The toolkit's own style with one change: the extension-button icons of menu
// bars and toolbars (the same pictures) are decoded by their signature. The
// style's own way reads them through the toolkit's image reader, which looks
// through every image-format plugin on the first menu bar of a process.

namespace platform::ui {

// Makes the running application use the style (once; later calls do nothing).
void InstallToolkitStyle();

} // namespace platform::ui
