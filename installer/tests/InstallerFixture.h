/*
 * Builds a throwaway installation for each test: a temporary folder holding a program folder
 * copied from the source tree's resources and an empty system root. Environment variables, the
 * clock and the message-box handler are pointed at objects the fixture owns for its lifetime.
 * Members are built in declaration order, so each temporary folder exists before the guard that
 * names it. The system root is set only in the constructor body, after the copies are done. The
 * destructor clears the system root and log path for the next fixture. Helpers write files under
 * the emulated system folder, set registry version values and read the install log back, while
 * RecordingView keeps whatever a page asks of its view.
 */
#pragma once
// A temporary program folder with the suite's driver packages, removal INFs and
// udev rule, a temporary system root, a manual clock and scripted boxes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/DlgDriverInstall.h"
#include "installer/InstallLog.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

namespace installertest {

// create_directories makes any missing parent folders first. overwrite_existing lets files land on
// ones already there instead of raising an error.
inline void CopyTree(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

// Records each view call in order. scrolled keeps only the last line count passed to ScrollLog.
struct RecordingView : drevix::IInstallPageView {
    std::vector<int> ended;
    std::vector<unsigned> timers;
    std::vector<std::string> fileErrors;
    int scrolled = 0;
    void ScrollLog(int lines) override { scrolled = lines; }
    void SetBlinkTimer(unsigned ms) override { timers.push_back(ms); }
    void EndDialog(int result) override { ended.push_back(result); }
    void ReportFileError(const std::string& text) override { fileErrors.push_back(text); }
};

struct InstallerFixture {
    testsupport::TempDir dir;
    std::string program, root;
    // Declared after dir, program and root, so the initializer list can build its value from dir
    // before the guard exists.
    testsupport::ScopedEnv programEnv;
    // A runtime folder of its own: the one-copy lock lives there, so tests run
    // side by side never see each other's installer as a running copy.
    testsupport::TempDir runtime;
    // Declared after runtime, so runtime.Path() is valid when this guard is built.
    testsupport::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.Path().c_str()};
    platform::ManualClock clock;
    // Must follow clock, since the guard is built from that member.
    platform::ScopedClock scopedClock{clock};
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scopedBoxes{boxes};

    InstallerFixture()
        : program(dir.File("suite/program")), root(dir.File("root")),
          programEnv("FENNO_PROGRAM_FOLDER", (dir.Path() + "/suite/program").c_str()) {
        const std::string source = testsupport::SourceFolder();
        CopyTree(source + "/resources/program/DriverDEL", program + "/DriverDEL");
        for (const char* inf : {"Qir_USBdrv471.inf", "Qir_USBdrv11CC.inf"})
            std::filesystem::copy_file(source + "/resources/program/" + inf, program + "/" + inf);
        std::filesystem::create_directories(program + "/udev");
        std::filesystem::copy_file(source + "/resources/udev/60-fenno-loggers.rules",
                                   program + "/udev/60-fenno-loggers.rules");
        std::filesystem::create_directories(root);
        // The root is set only after its folder has been created.
        platform::SetSystemRoot(root);
        // An empty path drops any install log path an earlier test left behind.
        drevix::SetInstallLogPath({});
    }
    ~InstallerFixture() {
        platform::SetSystemRoot({});
        drevix::SetInstallLogPath({});
    }

    // The folder of the older packages: the program folder without its last seven characters.
    std::string Older() const { return program.substr(0, program.size() - 7); }
    // Puts the suite's older packages where the build ships them.
    void ShipOlderPackages() const {
        // Skips README.md. overwrite_existing lets this run more than once in the same fixture.
        for (const auto& e :
             std::filesystem::directory_iterator(testsupport::SourceFolder() + "/resources/olderpackages"))
            if (e.path().filename() != "README.md")
                std::filesystem::copy_file(e.path(), Older() + e.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
    }
    // Sets the emulated system's version.
    void SetVersion(DWORD platformId, DWORD major, DWORD minor) {
        HKEY k = nullptr;
        // Creates the key if it is missing, then stores each value as a 4-byte DWORD.
        RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", &k);
        RegSetValueExA(k, "PlatformId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&platformId), 4);
        RegSetValueExA(k, "MajorVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&major), 4);
        RegSetValueExA(k, "MinorVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&minor), 4);
        RegCloseKey(k);
    }
    static bool KeyExists(HKEY rootKey, const std::string& name) {
        HKEY k = nullptr;
        // Opens the key with KEY_READ only to test that it exists, and closes it at once so no
        // handle is left open.
        if (RegOpenKeyExA(rootKey, name.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
        RegCloseKey(k);
        return true;
    }
    static void CreateKey(const std::string& name) {
        HKEY k = nullptr;
        RegCreateKeyA(HKEY_LOCAL_MACHINE, name.c_str(), &k);
        RegCloseKey(k);
    }
    std::string Windows() const { return root + "/WINDOWS"; }
    std::string Inf(const std::string& name) const { return Windows() + "/inf/" + name; }
    std::string Drv(const std::string& name) const { return Windows() + "/System32/Drivers/" + name; }
    // Creates the parent folders first. Binary mode writes the text bytes unchanged, with no
    // newline translation.
    void Put(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Log() const { return testsupport::TempDir::Read(program + "/Qir_USBinstall.txt"); }
    // The log's lines without the header's time stamp line.
    std::vector<std::string> LogLines() const {
        // Splits the log on LF and strips trailing CRs, so CRLF lines compare as plain text. It
        // drops empty lines, any line containing "log from", and lines that start with "Command
        // line:". Example: "A\r\n\r\nB" gives {"A", "B"}.
        std::vector<std::string> lines;
        std::string text = Log();
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t j = text.find('\n', i);
            if (j == std::string::npos) j = text.size();
            std::string line = text.substr(i, j - i);
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.find("log from") == std::string::npos && !line.empty() &&
                line.find("Command line:") != 0)
                lines.push_back(line);
            // Stepping past the LF, or past the end when there is none, ends the loop after the
            // last line.
            i = j + 1;
        }
        return lines;
    }
};

} // namespace installertest
