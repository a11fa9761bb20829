#pragma once
// The instance messages through which the two programs find a running copy of
// themselves and of each other: one name per program, registered by both
// (the analysis program listens on its own and reaches the download program
// through the other). Exact texts, the GUID letters' case included.
//
// Each program keeps one copy per scope of its one-copy rule (a named lock);
// its instance channel carries the same scope, so that a copy is reached only
// by starts its rule counts as the same.
#include <string>

namespace trelvo {

// The analysis program's instance message.
inline constexpr char kAnalysisInstanceMessage[] = "ALTRA_ISTANZA-{2E2AEBB3-1D38-4d60-B727-D58A59083D3C}";
// The download program's instance message.
inline constexpr char kDownloadInstanceMessage[] = "ALTRA_ISTANZA-{75E82CA0-002E-47bb-BAAB-EFC2373EC66D}";
// The base name of the download program's one-copy rule.
inline constexpr char kDownloadSingleInstanceName[] =
    "ScarvonApp060307-{1EE143D4-4CBD-4346-A7D7-930DB59EA51B}";

// The scopes of a one-copy rule's name.
enum EInstanceScope {
    kInstanceScopeDesktop = 1,    // the desktop session ("-Win9x" when none is reported)
    kInstanceScopeLogon = 2,      // the logon session's identifier
    kInstanceScopeDomainUser = 3, // the domain (USERDOMAIN) and the user
};
// The name of a one-copy rule: base and the scope's suffix; base alone for
// another scope, or where the scope's parts cannot be read.
std::string InstanceRuleName(const std::string& base, int scope);
// The download program's rule (its domain and user): the scope of its instance channel too.
std::string DownloadInstanceScope();

} // namespace trelvo
