#pragma once
// The driver installer's start-up, as its main runs it: the simulated logger
// when FENNO_SIMULATED_LOGGER asks for one, the window layer's session, the
// installer's dialog templates, then the installer's flow with the real
// windows and the real logger test. The command line is the arguments after
// the program's name, joined by blanks ("FROMINSTALL", empty, "DEBUG"). The
// exit code is 0 whatever the flow did.
namespace drevix {

int RunDrevix(int argc, char** argv);

} // namespace drevix
