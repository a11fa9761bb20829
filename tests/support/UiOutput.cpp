/*
 * Picks the folder for screenshots and printouts; an empty FENNO_UI_OUTPUT_DIR counts as unset,
 * and the folder is made, parents included, on each call.
 */
#include "tests/support/UiOutput.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

std::string UiOutputFolder() {
    const char* env = std::getenv("FENNO_UI_OUTPUT_DIR");
    const std::filesystem::path dir =
        env && *env ? std::filesystem::path(env) : std::filesystem::current_path() / "ui-output";
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace testsupport
