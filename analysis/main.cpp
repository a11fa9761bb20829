// FennoTrelvo: the analysis program.
#include <string>
#include <vector>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/views/RunManagerInstall.h"

int main(int argc, char** argv) {
    trelvo::InstallRunManagerView();
    trelvo::CTrelvoApp app;
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    app.SetArguments(std::move(arguments));
    return platform::ui::RunWinApp(app, argc, argv);
}
