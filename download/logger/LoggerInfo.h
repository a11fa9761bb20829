#pragma once
// The link's header under its former path, for the engine's files that still
// include it here; new code includes download/link/LoggerInfo.h.
#include "download/link/LoggerInfo.h"
