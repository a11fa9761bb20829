// The driver installer's start-up as its main runs it: with
// FENNO_SIMULATED_LOGGER naming a logger, the installer's own logger test
// finds the simulated logger and the flow asks for it to be disconnected;
// without one the flow goes straight on to the main dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installer/app/DrevixStartUp.h"
#include "installer/ui/InstallerWindows.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/ui/windows/Seams.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The templates a run of the first installation shows, with the logger as plan.
std::vector<std::string> RunFirstInstallation(const std::string& plan) {
    testsupport::TempDir temp;
    const std::string program = temp.File("program"), runtime = temp.File("runtime");
    fs::create_directories(program);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(temp.File("root"));
    testsupport::ScopedEnv programEnv("FENNO_PROGRAM_FOLDER", program.c_str());
    testsupport::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.c_str());
    testsupport::ScopedEnv rootEnv("FENNO_SYSTEM_ROOT", temp.File("root").c_str());
    testsupport::ScopedEnv loggerEnv("FENNO_SIMULATED_LOGGER", plan.c_str());
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scopedBoxes(boxes);

    platform::ui::ScriptedModalDialogs modal;
    testsupport::ScopedModalRunner scoped(modal);
    modal.Add([](CDialog& d) { d.GetDlgItemAs<CButton>(IDOK)->Click(); }); // first installation: START
    // The disconnect question, when it comes: abandon, which ends the flow.
    modal.Add([](CDialog& d) {
        if (std::string(d.GetTemplateName()) != "IDD_DISCONN") return;
        d.GetDlgItemAs<CButton>(drevix::IDC_ABANDON)->Click();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    std::string name = "Drevix", mode = "FROMINSTALL";
    char* argv[] = {name.data(), mode.data(), nullptr};
    EXPECT_EQ(drevix::RunDrevix(2, argv), 0);
    platform::SimulatedUsbBus::DetachAll();
    platform::SimulatedUsbBus::ClearFactory();
    return modal.Shown();
}

} // namespace

TEST(DrevixStartUp, TheLoggerTestFindsTheSimulatedLogger) {
    EXPECT_EQ(RunFirstInstallation("model=320"),
              (std::vector<std::string>{"IDD_INSTALLTYPE", "IDD_DISCONN"}));
    EXPECT_EQ(RunFirstInstallation("none"),
              (std::vector<std::string>{"IDD_INSTALLTYPE", "IDD_DRIVERINSTALL_DIALOG"}));
}
