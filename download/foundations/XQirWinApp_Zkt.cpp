/*
 * Starts the download application. InitInstance sets up globals, enforces a single running
 * instance through a named lock when m_bSingleInstance is set, runs InitApplication, then applies
 * the command-line switches. Switches are matched against kSwitches, either as whole words
 * compared case-insensitively or as an uppercase prefix whose rest feeds a member; IsKnownSwitch
 * and FirstUnknownSwitch check a command line against the same table. A listener lets a later
 * instance ask this one to come forward, and the destructor stops it.
 */
#include "download/foundations/XQirWinApp_Zkt.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "download/foundations/ScarvonGlobals.h"
#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/NamedLock.h"
#include "platform/Text.h"
#include "suite/InstanceMessages.h"

namespace scarvon {

namespace {

// "%d" of the text: blanks, a sign, digits; false when nothing converts (or
// the number does not fit an int).
bool ReadDecimal(const std::string& text, int& value) {
    // errno is cleared first because strtol sets it only on a range error, and a leftover value
    // would reject good input.
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    // strtol skips leading blanks and ignores trailing text, so " 12x" reads 12, while "" or "x"
    // convert nothing and return false.
    if (end == text.c_str() || errno != 0 || n < INT_MIN || n > INT_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

enum class Match { Whole, Prefix };

struct SwitchRow {
    const char* text;
    Match match;
    void (*apply)(XQirWinApp_Zkt& app, const std::string& rest);
    bool numeric = false; // a prefix switch whose rest is one decimal number
};

// The switch table, in the order the tokens are tested against it.
const SwitchRow kSwitches[] = {
    {"CONTROL", Match::Whole, [](XQirWinApp_Zkt& a, const std::string&) { a.m_bControlMode = 1; }},
    {"RECOVERDAT", Match::Whole, [](XQirWinApp_Zkt& a, const std::string&) { a.m_bNormalMode = 0; }},
    {"RECOVERIMD", Match::Whole, [](XQirWinApp_Zkt& a, const std::string&) { a.m_bNormalMode = 0; }},
    {"DO_NOT_ERASE", Match::Whole, [](XQirWinApp_Zkt& a, const std::string&) { a.m_bDoNotErase = 1; }},
    {"-VER", Match::Prefix, [](XQirWinApp_Zkt& a, const std::string& rest) { a.m_strCallerVersion = rest; }},
    {"DISNEWDRIVER", Match::Whole, [](XQirWinApp_Zkt& a, const std::string&) { a.m_bNewDriver = 0; }},
    {"QIR1024", Match::Whole, [](XQirWinApp_Zkt& a, const std::string&) { a.m_nDisplayMode = 1024; }},
    {"QIR800", Match::Whole, [](XQirWinApp_Zkt& a, const std::string&) { a.m_nDisplayMode = 800; }},
    {"FROMKX", Match::Whole, [](XQirWinApp_Zkt& a, const std::string&) { a.m_bFromKx = 1; }},
    {"-LINGUA", Match::Prefix,
     [](XQirWinApp_Zkt& a, const std::string& rest) { ReadDecimal(rest, a.m_nLanguage); }, true},
    {"-IDINST", Match::Prefix,
     [](XQirWinApp_Zkt& a, const std::string& rest) { ReadDecimal(rest, a.m_nInstallationId); }, true},
    {"DOWNLOAD", Match::Whole, [](XQirWinApp_Zkt& a, const std::string&) { a.m_bDownload = 1; }},
};

} // namespace

XQirWinApp_Zkt::XQirWinApp_Zkt() = default;

XQirWinApp_Zkt::~XQirWinApp_Zkt() {
    StopInstanceListener();
}

std::string XQirWinApp_Zkt::MakeInstanceName(const std::string& base, int scope) {
    return trelvo::InstanceRuleName(base, scope);
}

bool XQirWinApp_Zkt::BringRunningInstanceToFront() {
    return platform::SendInstanceMessage(kMsgOtherInstanceName, kInstanceTimeoutMs, {},
                                         trelvo::DownloadInstanceScope()) != 0;
}

BOOL XQirWinApp_Zkt::InitInstance() {
    InitScarvonGlobals();
    if (m_bSingleInstance) {
        m_instanceLock = std::make_unique<platform::NamedLock>(trelvo::DownloadInstanceScope());
        // A lock that cannot be made at all does not stop the program; only
        // another holder does.
        if (m_instanceLock->Acquire() == platform::NamedLock::Result::AlreadyExists) {
            AfxMessageBox("Sorry, another QIR-application is running.", MB_ICONINFORMATION | MB_SYSTEMMODAL);
            BringRunningInstanceToFront();
            // The lock is released before returning, so a refused start holds nothing.
            m_instanceLock.reset();
            return FALSE;
        }
    }
    // InitApplication's result is what gets returned, but the switches are scanned even when it
    // fails.
    BOOL result = InitApplication(m_strSeparator);
    ScanSwitches();
    return result;
}

namespace {

// The switch table's row that token matches, or null.
const SwitchRow* SwitchOf(const std::string& token) {
    for (const SwitchRow& row : kSwitches) {
        const std::string text = row.text;
        // The first row in table order that matches wins. Prefix rows compare the token's
        // uppercased start with the table text, so "-lingua3" matches "-LINGUA" with rest "3".
        if (row.match == Match::Whole
                ? platform::EqualsNoCase(token, text)
                : token.size() >= text.size() && platform::ToUpperAscii(token.substr(0, text.size())) == text)
            return &row;
    }
    return nullptr;
}

} // namespace

bool XQirWinApp_Zkt::IsKnownSwitch(const std::string& token) {
    const SwitchRow* row = SwitchOf(token);
    // Non-numeric rows count as known as soon as they match; numeric prefix rows also need a valid
    // number after the prefix.
    if (!row || !row->numeric) return row != nullptr;
    // One whole number, blanks around it allowed.
    const std::string rest = token.substr(std::strlen(row->text));
    const std::size_t first = rest.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    // "-IDINST 12 " gives rest " 12 " and number "12", which is known. "-IDINST" alone or "-IDINST
    // +" leaves nothing to check and is unknown, and "1 2" fails the digit test.
    std::string number = rest.substr(first, rest.find_last_not_of(' ') - first + 1);
    if (number[0] == '+' || number[0] == '-') number.erase(0, 1);
    int value = 0;
    return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
           ReadDecimal(rest, value);
}

std::string XQirWinApp_Zkt::FirstUnknownSwitch(const std::string& commandLine) {
    std::array<std::string, kTokenCount> tokens;
    // Returns the first token that fails IsKnownSwitch, or empty text when every split token
    // passes.
    const int count = SplitCommandLine(commandLine, tokens.data(), kTokenCount, "[#]");
    for (int i = 0; i < count; ++i)
        if (!IsKnownSwitch(tokens[static_cast<std::size_t>(i)])) return tokens[static_cast<std::size_t>(i)];
    return std::string();
}

void XQirWinApp_Zkt::ScanSwitches() {
    for (const std::string& token : m_astrTokens) {
        // The token list ends at the first empty entry.
        if (token.empty()) break;
        if (const SwitchRow* row = SwitchOf(token))
            row->apply(*this,
                       row->match == Match::Whole ? std::string() : token.substr(std::strlen(row->text)));
    }
    // Control mode or a cleared m_bNormalMode forces m_bDoNotErase. This is applied after all
    // tokens, so the order of switches does not matter.
    if (m_bControlMode || m_bNormalMode == 0) m_bDoNotErase = 1;
}

bool XQirWinApp_Zkt::StartInstanceListener(std::function<void()> bringForward) {
    // The listener is made once and reused; the message id is registered first if the globals have
    // not been set up yet.
    if (!m_instanceListener) m_instanceListener = std::make_unique<platform::InstanceListener>();
    if (g_uMsgOtherInstance == 0) InitScarvonGlobals();
    return m_instanceListener->Start(kMsgOtherInstanceName, g_uMsgOtherInstance, std::move(bringForward),
                                     trelvo::DownloadInstanceScope());
}

// Does nothing when no listener was ever created, which lets the destructor call it
// unconditionally.
void XQirWinApp_Zkt::StopInstanceListener() {
    if (m_instanceListener) m_instanceListener->Stop();
}

} // namespace scarvon
