/*
 * Builds the name of a one-copy rule by adding a suffix for its scope. The suffix comes from the
 * desktop session in the environment, the logon session in /proc/self/sessionid, or the domain and
 * user name.
 */
#include "suite/InstanceMessages.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/Text.h"

namespace trelvo {

namespace {

// Looks up the effective user's account name, falling back to USER and then to an empty string.
std::string UserName() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

} // namespace

std::string InstanceRuleName(const std::string& base, int scope) {
    switch (scope) {
    case kInstanceScopeDesktop: {
        const char* desktop = std::getenv("XDG_SESSION_DESKTOP");
        // An empty variable counts as unset, the same as a missing one.
        if (!desktop || !*desktop) desktop = std::getenv("XDG_CURRENT_DESKTOP");
        return base + "-" + (desktop && *desktop ? std::string(desktop) : std::string("Win9x"));
    }
    case kInstanceScopeLogon: {
        // High part first; none when unreadable.
        std::ifstream in("/proc/self/sessionid");
        unsigned long long id = 0;
        if (!(in >> id)) return base;
        // Session id 5 gives the suffix -0000000000000005, 16 hex digits in all.
        return base + platform::Format("-%08x%08x", static_cast<unsigned>(id >> 32),
                                       static_cast<unsigned>(id & 0xFFFFFFFFu));
    }
    case kInstanceScopeDomainUser: {
        const std::string user = platform::TruncateUtf8(UserName(), 64);
        // Without a user name no suffix is added, even when USERDOMAIN is set.
        if (user.empty()) return base;
        // An unset variable stays as written, as its expansion would leave it.
        const char* domain = std::getenv("USERDOMAIN");
        return base + "-" + platform::TruncateUtf8(domain ? domain : "%USERDOMAIN%", 64) + "-" + user;
    }
    default:
        return base;
    }
}

std::string DownloadInstanceScope() {
    return InstanceRuleName(kDownloadSingleInstanceName, kInstanceScopeDomainUser);
}

} // namespace trelvo
