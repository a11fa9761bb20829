#pragma once
// The download program's process-wide values: the registered message
// numbers, constant file, section and key names, and the naming-item labels.
// InitScarvonGlobals registers the messages and clears the labels; the
// application framework calls it first thing at start-up, before any window
// exists, so every message map can rely on the numbers.
#include <array>
#include <string>

#include "platform/WinTypes.h"
#include "suite/InstanceMessages.h"

namespace scarvon {

// Names of the registered messages.
// The instance message, shared with the analysis program.
inline constexpr const auto& kMsgOtherInstanceName = trelvo::kDownloadInstanceMessage;
inline constexpr char kMsgScaricoResultName[] = "WM_SCARICOPROCESS_RESULT";
inline constexpr char kMsgScaricoUpdateName[] = "WM_SCARICOPROCESS_UPDATE";

// Base name of the single-instance lock (its scope's suffix is added).
inline constexpr const auto& kSingleInstanceName = trelvo::kDownloadSingleInstanceName;

// Registered message numbers; 0 until InitScarvonGlobals.
extern UINT g_uMsgOtherInstance;
extern UINT g_uMsgScaricoResult;
extern UINT g_uMsgScaricoUpdate;

// Constant texts.
inline constexpr char g_strIniFileName[] = "QIR_scaricocentraline.ini";
inline constexpr char g_strIniSectionNameItems[] = "ZOZ_Name_Items";
inline constexpr char g_strIniKeyItem[] = "item";
inline constexpr char g_strIniSectionPathFolder[] = "ZOZ_Path_Folder";
inline constexpr char g_strIniKeyPath[] = "path";
inline constexpr char g_strRunListFile[] = "dwld.irf";
inline constexpr char g_strNameBlank[] = " ";
inline constexpr char g_strNameDash[] = "-";
inline constexpr char g_strNameOpen[] = "<";
inline constexpr char g_strNameClose[] = ">";
inline constexpr char g_strGridIniFile[] = "GIRF.ini";
inline constexpr char g_strGridIniSection[] = "GIRColInfo";
inline constexpr char g_strDsnFileName[] = "VIDAR.dsn";

// Labels of the run-file naming items 0 to 6, empty until the naming dialog
// loads them from the language database.
inline constexpr int kNameItemLabelCount = 7;
extern std::array<std::string, kNameItemLabelCount> g_astrNameItemLabels;

// Registers the three messages (in a fixed order, so every copy of the
// program numbers them alike) and empties the labels. Repeating it is harmless.
void InitScarvonGlobals();

} // namespace scarvon
