// The kit's device steps on the emulated system: the in-use question of its
// virtual device, the update with its plug-in question, the package files an
// install copies, and INF reading whose work stays linear in the file's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "installer/DriverKit.h"
#include "installer/tests/InstallerFixture.h"

using namespace drevix;
using installertest::InstallerFixture;

namespace {

void SetKitDeviceUse(DWORD applications, DWORD devices) {
    HKEY k = nullptr;
    RegCreateKeyA(HKEY_LOCAL_MACHINE, kKitDeviceKey, &k);
    RegSetValueExA(k, "OpenApplications", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&applications), 4);
    RegSetValueExA(k, "ConnectedDevices", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&devices), 4);
    RegCloseKey(k);
}

// A user at the boxes: each box is answered by the next step, which may change the system first.
struct UserAtBoxes : platform::IMessageBoxHandler {
    std::vector<std::function<int()>> steps;
    std::vector<platform::MessageBoxRequest> shown;
    int Show(const platform::MessageBoxRequest& box) override {
        shown.push_back(box);
        const std::size_t i = shown.size() - 1;
        return i < steps.size() ? steps[i]() : IDCANCEL;
    }
};

int Kit(const InstallerFixture& f, const std::string& inf, const char* action) {
    const std::string log = f.program + "/Qir_USBinstall.txt";
    const char* argv[] = {"p", "-inf", inf.c_str(), "-log", log.c_str(), action};
    return WdregMain(6, argv);
}

} // namespace

TEST(KitDeviceSteps, TheVirtualDeviceInUseAsksRetryOrCancel) {
    struct Case {
        DWORD applications, devices;
        std::vector<int> answers; // IDRETRY frees the device before retrying
        int result;
        const char* firstText;
        const char* lastLogLine;
        bool created;
    } cases[] = {
        {0, 0, {}, 0, nullptr, nullptr, true},
        {2, 0, {IDRETRY}, 0, "There are currently 2 open applications using WinDriver.\n", "RETRY", true},
        {1, 0, {IDCANCEL}, 2, "There is currently 1 open application using WinDriver.\n", "CANCEL", false},
        {0, 3, {IDCANCEL}, 2, "There are currently 3 connected devices using WinDriver.\n", "CANCEL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.applications * 10 + c.devices);
        InstallerFixture f;
        f.ShipOlderPackages();
        SetKitDeviceUse(c.applications, c.devices);
        UserAtBoxes user;
        for (int answer : c.answers)
            user.steps.push_back([answer] {
                if (answer == IDRETRY) SetKitDeviceUse(0, 0);
                return answer;
            });
        platform::ScopedMessageBoxHandler scoped(user);
        EXPECT_EQ(Kit(f, f.Older() + "Windrvr6.inf", "install"), c.result);
        EXPECT_EQ(f.KeyExists(HKEY_LOCAL_MACHINE, DeviceKeyFor("*WINDRVR6")), c.created);
        // The package's files are installed either way.
        EXPECT_TRUE(std::filesystem::exists(f.Drv("Windrvr6.sys")));
        ASSERT_EQ(user.shown.size(), c.answers.size());
        if (c.firstText) {
            EXPECT_EQ(user.shown[0].text.rfind(c.firstText, 0), 0u) << user.shown[0].text;
            EXPECT_EQ(user.shown[0].caption, "WDREG Error");
            EXPECT_EQ(user.shown[0].type & MB_TYPEMASK, MB_RETRYCANCEL);
            const std::string log = f.Log();
            EXPECT_NE(log.find("\r\nPlease press 'R' to retry or 'C' to cancel...\r\n" +
                               std::string(c.lastLogLine)),
                      std::string::npos);
        }
        if (c.result == 2) {
            EXPECT_NE(f.Log().find("STATUS_REBOOT_REQUIRED"), std::string::npos);
        }
        // Removing the virtual device asks too; Cancel fails the removal.
        SetKitDeviceUse(1, 0);
        UserAtBoxes no;
        platform::ScopedMessageBoxHandler scopedNo(no);
        EXPECT_EQ(Kit(f, f.Older() + "Windrvr6.inf", "uninstall"), 1);
        ASSERT_FALSE(no.shown.empty());
        EXPECT_EQ(no.shown[0].text.rfind("There is currently 1 open application", 0), 0u);
    }
}

TEST(KitDeviceSteps, UpdateAsksToPlugInTheDeviceOnWindows2000Only) {
    const std::string key = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_11CC&PID_0101";
    struct Case {
        DWORD minor; // 5.0 Windows 2000, 5.1 XP
        bool device;
        std::vector<int> answers; // IDOK removes the device meanwhile
        std::vector<const char*> logged;
    } cases[] = {
        {0,
         false,
         {},
         {"FindDeviceInfoQvx :\n", "FindDeviceInfoQvx has returned FALSE\n",
          "ExistsDeviceInfoQvx = FALSE\n"}},
        {0,
         true,
         {IDCANCEL},
         {" __CM_Get_DevNode_Status has returned CR_NO_SUCH_DEVINST\n",
          "ExistsDeviceInfoQvx : the Device is not plugged in\n",
          "Plug in the Device and then Click on \"OK\" button.  Answer: CANCEL\n",
          "ExistsDeviceInfoQvx = TRUE\n"}},
        {0,
         true,
         {IDOK},
         {"Plug in the Device and then Click on \"OK\" button.  Answer: OK\n",
          "FindDeviceInfoQvx has returned FALSE\n", "ExistsDeviceInfoQvx = FALSE\n"}},
        {1,
         true,
         {},
         {" __CM_Get_DevNode_Status has returned CR_NO_SUCH_DEVINST\n", "ExistsDeviceInfoQvx = TRUE\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.size() * 10 + c.minor);
        InstallerFixture f;
        f.SetVersion(2, 5, c.minor);
        if (c.device) f.CreateKey(key);
        UserAtBoxes user;
        for (int answer : c.answers)
            user.steps.push_back([answer, &key] {
                if (answer == IDOK) RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
                return answer;
            });
        platform::ScopedMessageBoxHandler scoped(user);
        EXPECT_EQ(Kit(f, f.program + "/Qir_USBdrv11CC.inf", "update"), 0);
        ASSERT_EQ(user.shown.size(), c.answers.size());
        if (!c.answers.empty()) {
            EXPECT_EQ(user.shown[0].text, "Plug in the Device and then Click on \"OK\" button");
            EXPECT_EQ(user.shown[0].caption, "The Device is not plugged in");
        }
        // In the log's order.
        std::string log = f.Log();
        std::size_t at = 0;
        for (const char* line : c.logged) {
            std::string crlf = line;
            crlf.replace(crlf.size() - 1, 1, "\r\n");
            const std::size_t found = log.find(crlf, at);
            EXPECT_NE(found, std::string::npos) << line;
            if (found != std::string::npos) at = found + 1;
        }
        EXPECT_EQ(log.find("ExistsDeviceInfo = "), std::string::npos) << "update is not the install step";
        EXPECT_TRUE(std::filesystem::exists(f.Inf("Qir_USBdrv11CC.inf")));
    }
    // On XP a device that is not plugged in is marked for reinstalling.
    InstallerFixture f;
    f.CreateKey(key);
    Kit(f, f.program + "/Qir_USBdrv11CC.inf", "update");
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD flags = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(k, "ConfigFlags", nullptr, &type, reinterpret_cast<BYTE*>(&flags), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(flags, 0x20u);
    RegCloseKey(k);
}

TEST(KitDeviceSteps, InfReadingGrowsLinearlyAndGivesTheSameModels) {
    InstallerFixture f;
    // n Manufacturer entries, each naming its own models section with one model;
    // every third names a missing section and every fifth repeats a hardware id.
    auto write = [&](int n, std::string& text) {
        text = "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Manufacturer]\r\n";
        for (int i = 0; i < n; ++i)
            text += "%M" + std::to_string(i) + "%=Models" + std::to_string(i) + ",NTx86\r\n";
        for (int i = 0; i < n; ++i) {
            if (i % 3 == 2) continue;
            const int id = i % 5 == 4 ? i - 1 : i;
            text += "[models" + std::to_string(i) + "]\r\n%D%=Install, USB\\VID_11CC&PID_" +
                    std::to_string(id) + " , compatible\r\n";
        }
        const std::string path = f.program + "/big" + std::to_string(n) + ".inf";
        f.Put(path, text);
        return path;
    };
    auto expected = [](int n) {
        std::vector<std::string> ids;
        std::set<int> seen;
        for (int i = 0; i < n; ++i) {
            const int id = i % 5 == 4 ? i - 1 : i;
            if (i % 3 != 2 && seen.insert(id).second)
                ids.push_back("USB\\VID_11CC&PID_" + std::to_string(id));
        }
        return ids;
    };
    // The work counted, not timed: each line of the file is walked once and
    // each entry looks its section up once, so four times the entries cost
    // four times the work (a reading that rescans per entry costs sixteen).
    std::size_t work[2] = {};
    const int sizes[2] = {4000, 16000};
    for (int k = 0; k < 2; ++k) {
        std::string text;
        const std::string path = write(sizes[k], text);
        InfContents inf;
        std::string error;
        ASSERT_TRUE(ReadInf(path, inf, error)) << error;
        std::vector<std::string> ids;
        for (const InfContents::Model& m : inf.models)
            ids.push_back(m.hardwareId);
        EXPECT_EQ(ids, expected(sizes[k]));
        // CR and LF each end a line.
        const auto lineEnds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r') +
                                                       std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(inf.work.linesRead, lineEnds);
        EXPECT_EQ(inf.work.sectionLookups, static_cast<std::size_t>(sizes[k]) + 1)
            << "Manufacturer and each entry";
        work[k] = inf.work.linesRead + inf.work.sectionLookups;
        std::vector<std::string> again;
        ASSERT_TRUE(ReadInfHardwareIds(path, again, error)) << error;
        EXPECT_EQ(again, ids);
    }
    EXPECT_LE(work[1], 4 * work[0] + 16) << work[0] << " for 4000 entries, " << work[1] << " for 16000";
}
