#pragma once
// The link's header under its former path, for the engine's files that still
// include it here; new code includes download/link/LoggerProtocol.h.
#include "download/link/LoggerProtocol.h"
