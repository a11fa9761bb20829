#pragma once
// Where the tests put what a person looks at: screenshots and printouts.
#include <string>

namespace testsupport {

// $FENNO_UI_OUTPUT_DIR, else "ui-output" in the working folder; made when missing.
std::string UiOutputFolder();

} // namespace testsupport
