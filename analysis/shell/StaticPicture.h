#pragma once
// The static picture control lives with the analysis program's controls
// (the Preferences dialog shows the team logo in one).
#include "analysis/controls/StaticPicture.h"
