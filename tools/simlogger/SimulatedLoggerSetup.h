#pragma once
// Puts a simulated logger on the simulated USB bus when FENNO_SIMULATED_LOGGER
// names one. The value is a list of "key=value" items separated by ';' or ',':
//   model=301|302|320|311..399   the logger and its default session (required;
//                                a bare number is read as the model)
//   busy=1                       another program holds it
//   unplug=<n>                   unplugged after n commands
//   slow=<n>                     the n-th command takes 5 s (0: every command)
//   failcmd=<n> failread=<n> failwrite=<n> shortread=<n> emptyread=<n>   the n-th transfer fails so
//   rate=<bytes per second>|full|high   the link's speed (full ~1.2 MB/s, high ~35 MB/s)
#include <memory>
#include <string>

#include "tools/simlogger/SimulatedLogger.h"

namespace simlogger {

// The logger a value describes, or null when it names none.
std::shared_ptr<SimulatedLogger> MakeLoggerFromPlan(const std::string& value);
// Registers MakeLoggerFromPlan as the bus's factory. Programs and tests that
// want the simulator call this once at start-up.
void InstallSimulatedLoggerFactory();

} // namespace simlogger
