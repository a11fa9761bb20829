#pragma once
// The installer window tests: one offscreen window-layer session for the test
// process with the installer's templates, and screenshots to look at.
#include <string>

class CWnd;

namespace installeruitest {

// The folder screenshots go to (FENNO_UI_OUTPUT_DIR, else ui-output/ here).
std::string OutputFolder();
// Saves the window's picture as PNG; gives the path.
std::string Screenshot(CWnd& wnd, const std::string& name);

} // namespace installeruitest
