#pragma once
// The interface of the window-layer tests: one toolkit application object for
// the test process (offscreen), the embedded test templates, and a folder for
// screenshots that are looked at after the run.
#include <string>

class CWnd;

namespace uitest {

// The folder screenshots and printouts go to (made when missing).
std::string OutputFolder();
// Saves a widget's picture as PNG in the output folder; gives the path.
std::string Screenshot(CWnd& wnd, const std::string& name);

} // namespace uitest
