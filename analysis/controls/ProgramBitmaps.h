#pragma once
// The analysis program's bitmaps and icons, drawn at start-up and registered
// as resources: the toolbar image strips (images of 60 x 19 pixels side by
// side) of toolbars 128, 149, 152, 174 and 181 ("BITMAP"), the logo button's
// bitmap 164 (90 x 39, it only sizes the button) and the child frames' icons
// 183, 184, 205 and 275 ("ICON").
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace trelvo {

inline constexpr int kToolBarImageWidth = 60;
inline constexpr int kToolBarImageHeight = 19;
inline constexpr UINT IDR_MAINFRAME_BAR = 128;
inline constexpr UINT IDR_RUN_LOADED_BAR = 149;
inline constexpr UINT IDR_RUN_MANAGER_BAR = 152;
inline constexpr UINT IDR_LAP_TIMES_CHART_BAR = 174;
inline constexpr UINT IDR_LAP_TIMES_ANALYSIS_BAR = 181;
inline constexpr UINT IDB_LOGO = 164;
inline constexpr UINT IDI_LAP_TIMES = 183;
inline constexpr UINT IDI_RUN_LAPS = 184;
inline constexpr UINT IDI_RUN_MANAGER = 205;
inline constexpr UINT IDI_RUN_LOADED = 275;

// Draws and registers them all (once per process).
void RegisterProgramBitmaps();
// The number of images of a toolbar strip (0 for an unknown id).
int ToolBarImageCount(UINT stripId);
// The BMP bytes of a strip or icon, drawn anew; empty for an unknown id.
std::vector<std::uint8_t> DrawToolBarStrip(UINT stripId);
std::vector<std::uint8_t> DrawIcon(UINT iconId);
// The program's default logo picture (a BMP file of 180 x 78 pixels): a
// chequered flag and the program's name. False when it cannot be written.
bool WriteDefaultLogo(const std::string& path);

} // namespace trelvo
