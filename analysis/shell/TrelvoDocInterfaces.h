#pragma once
// What the document's run slots need of the windows around them: the views
// (update hints, the three run views), the run tab and combo controls of the
// run views, and the weather and general-information dialogs. The window
// layer implements these; tests script them.
#include <string>

#include "platform/Text.h"
#include "platform/WinTypes.h"

namespace trelvo {

struct tagZOZ_RUN;

// View kinds of the run views (stored in their child frames).
inline constexpr SHORT kViewKindRunManager = -1;
inline constexpr SHORT kViewKindRunLoaded = 3;
inline constexpr SHORT kViewKindRunLaps = 4;
inline constexpr SHORT kViewKindSplitAnalysis = 5;

// Update hints sent to all views.
inline constexpr LPARAM kHintRunManagerFront = 30;
inline constexpr LPARAM kHintDatabaseChanged = 50;
inline constexpr LPARAM kHintRunsLoaded = 53;
inline constexpr LPARAM kHintRunsUnloaded = 54;
inline constexpr LPARAM kHintWeatherChanged = 67;
inline constexpr LPARAM kHintGeneralInfoChanged = 69;
inline constexpr LPARAM kHintCurrentRunChanged = 70;

class ITrelvoDocViews {
public:
    virtual ~ITrelvoDocViews() = default;
    virtual void UpdateAllViews(LPARAM hint) = 0;
    // Makes sure the run view of a kind (3, 4 or 5) exists; true when it had
    // to be created.
    virtual bool EnsureRunView(SHORT kind) = 0;
    // Closes the frames of the run views.
    virtual void CloseRunViews() = 0;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
};

// A run tab control (the tab strip of the Run laps and Lap split analysis views).
class ILapTabControl {
public:
    virtual ~ILapTabControl() = default;
    virtual int GetItemCount() const = 0;
    virtual std::string GetItemText(int index) const = 0;
    virtual void SetItemText(int index, const std::string& text) = 0;
    // Inserts a tab, flagged or not.
    virtual void InsertItem(int index, const std::string& text, BYTE flag) = 0;
    virtual void DeleteItem(int index) = 0;
    virtual int GetCurSel() const = 0;
    virtual void SetCurSel(int index) = 0;
};

// A compare combo box of the Run laps view.
class ILapComboBox {
public:
    virtual ~ILapComboBox() = default;
    virtual int GetCount() const = 0;
    virtual std::string GetItemText(int index) const = 0;
};

// The weather dialog's texts, as shown and as left by the user.
struct tagWEATHER_TEXTS {
    std::string airTemperature;
    std::string humidity;
    std::string pressure;
    std::string windDirection;
    std::string windSpeed;
    BYTE sky = 0;
    std::string correctedAir;
    std::string densityAltitude;
    std::string airDensityRatio;
    std::string dewPoint;
    std::string notes;
    // The code page of the run's texts: typed texts are checked against it.
    platform::CodePage codePage = platform::FileCodePage();
    // Shown again after the write of what was typed was refused (the user
    // told why): the texts are those typed.
    bool shownAgain = false;
};

// The general-information dialog's texts.
struct tagGENERAL_INFO_TEXTS {
    std::string eventDate;
    std::string runName;
    std::string wheelCircumferenceInches;
    BYTE runType = 0;
    std::string notes;
    // The code page of the run's texts: typed texts are checked against it.
    platform::CodePage codePage = platform::FileCodePage();
    // Shown again after the write of what was typed was refused (the user
    // told why): the texts are those typed.
    bool shownAgain = false;
};

class IRunInfoDialogs {
public:
    virtual ~IRunInfoDialogs() = default;
    // Run modally with the texts filled in; IDOK leaves the user's texts in
    // texts, anything else is a cancel. focus chooses the box with the focus.
    virtual int RunWeatherDialog(const tagZOZ_RUN& run, int focus, tagWEATHER_TEXTS& texts) = 0;
    virtual int RunGeneralInfoDialog(const tagZOZ_RUN& run, int focus, tagGENERAL_INFO_TEXTS& texts) = 0;
};

} // namespace trelvo
