#pragma once
// What the Run manager's grids and view share: the services they work with
// (the application core with its databases, the document's run slots), the
// language texts of table "VIEW_TEST_RUN", the row pictures and the messages.
#include <string>

#include "analysis/controls/XSuperGridCtrl.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "analysis/shell/TrelvoAppCore.h"
#include "analysis/shell/TrelvoDocSlots.h"
#include "analysis/views/TestPropertiesDialog.h"
#include "platform/MessageBox.h"
#include "platform/db/DBVariant.h"

namespace trelvo {

inline constexpr const char* kRunManagerTextTable = "VIEW_TEST_RUN";

// Row images of the two grids.
inline constexpr int kImageShowAll = 0;
inline constexpr int kImageChampionship = 5;
inline constexpr int kImageTrack = 6;
inline constexpr int kImageTestLoaded = 20;
inline constexpr int kImageTest = 21;
inline constexpr int kImageRun = 23;
inline constexpr int kImageRunShown = 24;

// The program's services as the Run manager uses them. Both may be null
// (no document yet); the grids then do nothing.
struct tagRUN_MANAGER_SERVICES {
    CTrelvoAppCore* app = nullptr;
    CTrelvoDocSlots* doc = nullptr;
};

// LookupText(fallback, "VIEW_TEST_RUN", key), the fallback without a language database.
std::string RmText(CTrelvoAppCore* app, const char* fallback, const char* key);
// A message box with an OK button (or the given buttons); its answer.
int RmMessage(const std::string& text, UINT type = MB_OK);
// The run-data error text of a code, in the program's language.
std::string RunFileErrorText(CTrelvoAppCore* app, LONG code);
// That text in a message box.
void ShowRunFileError(CTrelvoAppCore* app, LONG code);
// Paints the grid pictures: count images of 16 × 16 (the test, run,
// championship and track pictures at their indices).
void PaintRunManagerImages(CGridImageList& list, int count);
// A run-data object for one command, handed the configuration database.
void AttachConfig(CTrelvoAppCore* app, CQirGestioneZOZrunlap& run);
// Column values of a query row.
LONG VarLong(const CDBVariant& v);
std::int64_t VarInt64(const CDBVariant& v);
std::string VarText(const CDBVariant& v);
// PATH_FILE + NOME_FILE with the platform's separators.
std::string TestFilePath(const std::string& folder, const std::string& name);
// The test information texts of an opened run file, and back.
tagTEST_PROPERTIES ReadTestProperties(const CQirGestioneTestZOZ& run);
void WriteTestProperties(CQirGestioneTestZOZ& run, const tagTEST_PROPERTIES& properties);

} // namespace trelvo
