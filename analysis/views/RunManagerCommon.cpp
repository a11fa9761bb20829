/*
 * Helpers shared by the run-manager views. They keep one process-wide test-properties dialog
 * pointer and look up texts in the language manager, falling back to the given English text when
 * there is no application core. They also show run-file error messages, paint the 16×16 icons of
 * the grid image list, and convert database variants to numbers and text. Test properties are
 * copied between a run's record and a tagTEST_PROPERTIES, converting each text field with the
 * run's own code page.
 */
#include "analysis/views/RunManagerCommon.h"

#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Gdi.h"

namespace trelvo {

namespace {
// A single registration: each Set replaces the pointer, and nothing here deletes it. A null value
// means no dialog is registered.
ITestPropertiesDialog* g_propertiesDialog = nullptr;
} // namespace

void SetTestPropertiesDialog(ITestPropertiesDialog* dialog) {
    g_propertiesDialog = dialog;
}

ITestPropertiesDialog* GetTestPropertiesDialog() {
    return g_propertiesDialog;
}

// Texts come from the run-manager table by key. A null application gives back the fallback
// untranslated.
std::string RmText(CTrelvoAppCore* app, const char* fallback, const char* key) {
    if (!app) return fallback;
    return app->m_languages.LookupText(fallback, kRunManagerTextTable, key);
}

int RmMessage(const std::string& text, UINT type) {
    return AfxMessageBox(text, type);
}

// GetErrorText picks the key, the English fallback and the table for the code, so each error can
// come from a different table, unlike RmText.
std::string RunFileErrorText(CTrelvoAppCore* app, LONG code) {
    std::string key, fallback, table;
    CQirGestioneTestZOZ::GetErrorText(code, key, fallback, table);
    return app ? app->m_languages.LookupText(fallback, table, key) : fallback;
}

void ShowRunFileError(CTrelvoAppCore* app, LONG code) {
    RmMessage(RunFileErrorText(app, code));
}

void PaintRunManagerImages(CGridImageList& list, int count) {
    list.Create(16, 16);
    // Called once per index. box selects a brush for each rectangle and restores it, and the dark
    // outline pen is restored after each image. Indices not listed fall to the plain default
    // square.
    list.AddPainted(count, [](CDC& dc, int i) {
        CPen dark(PS_SOLID, 1, RGB(60, 60, 60));
        CPen* oldPen = dc.SelectObject(&dark);
        auto box = [&](COLORREF fill, const CRect& r) {
            CBrush brush(fill);
            CBrush* old = dc.SelectObject(&brush);
            dc.Rectangle(r);
            dc.SelectObject(old);
        };
        switch (i) {
        case kImageShowAll: // an open folder
        case 1:
            box(RGB(240, 200, 80), CRect(1, 4, 15, 14));
            box(RGB(250, 220, 120), CRect(1, 2, 7, 5));
            break;
        case kImageChampionship: { // a trophy
            box(RGB(230, 180, 30), CRect(4, 2, 12, 9));
            box(RGB(230, 180, 30), CRect(7, 9, 9, 12));
            box(RGB(120, 80, 20), CRect(4, 12, 12, 15));
            break;
        }
        case kImageTrack: { // a stretch of track with its kerb
            box(RGB(110, 110, 110), CRect(1, 5, 15, 11));
            // The kerb alternates 2-pixel red and white blocks, starting at x = 1, 5, 9 and 13.
            for (int x = 1; x < 15; x += 4) {
                dc.FillSolidRect(CRect(x, 11, x + 2, 13), RGB(220, 0, 0));
                dc.FillSolidRect(CRect(x + 2, 11, x + 4, 13), RGB(255, 255, 255));
            }
            break;
        }
        case kImageTestLoaded:
        case kImageTest: { // a document, green while its file is loaded
            box(i == kImageTestLoaded ? RGB(120, 210, 120) : RGB(255, 255, 255), CRect(3, 1, 13, 15));
            for (int y = 4; y < 13; y += 3)
                dc.FillSolidRect(CRect(5, y, 11, y + 1), RGB(60, 60, 60));
            break;
        }
        case kImageRun:
        case kImageRunShown: { // a flag, green while the run is shown
            dc.FillSolidRect(CRect(3, 1, 4, 15), RGB(60, 60, 60));
            box(i == kImageRunShown ? RGB(40, 180, 40) : RGB(180, 180, 180), CRect(4, 2, 13, 8));
            break;
        }
        default:
            box(RGB(200, 200, 230), CRect(3, 3, 13, 13));
        }
        dc.SelectObject(oldPen);
    });
}

void AttachConfig(CTrelvoAppCore* app, CQirGestioneZOZrunlap& run) {
    if (app && app->m_configDatabase.IsOpen()) run.AttachConfigDatabase(&app->m_configDatabase);
}

// The 64-bit value is narrowed to LONG.
LONG VarLong(const CDBVariant& v) {
    return static_cast<LONG>(VarInt64(v));
}

// Doubles are truncated toward zero. Strings are parsed by atoll from their leading digits, so
// non-numeric text gives 0. Any other variant type gives 0.
std::int64_t VarInt64(const CDBVariant& v) {
    switch (v.GetType()) {
    case CDBVariant::DBVT_LONG:
        return v.GetInt64();
    case CDBVariant::DBVT_DOUBLE:
        return static_cast<std::int64_t>(v.GetDouble());
    case CDBVariant::DBVT_STRING:
        return std::atoll(v.GetString().c_str());
    default:
        return 0;
    }
}

// Only strings and longs give text; doubles and every other type give an empty string.
std::string VarText(const CDBVariant& v) {
    switch (v.GetType()) {
    case CDBVariant::DBVT_STRING:
        return v.GetString();
    case CDBVariant::DBVT_LONG:
        return std::to_string(v.GetInt64());
    default:
        return {};
    }
}

// Separators are normalised and exactly one '/' is added when missing. An empty folder yields just
// the name.
std::string TestFilePath(const std::string& folder, const std::string& name) {
    std::string path = platform::NormalizeSeparators(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

tagTEST_PROPERTIES ReadTestProperties(const CQirGestioneTestZOZ& run) {
    tagTEST_PROPERTIES p;
    p.vehicle = ZozText(run.GetRunData().testInfo.vehicle, run.GetRunData().codePage);
    p.track = ZozText(run.GetRunData().testInfo.track, run.GetRunData().codePage);
    p.driver = ZozText(run.GetRunData().testInfo.driver, run.GetRunData().codePage);
    p.testName = ZozText(run.GetRunData().testInfo.testName, run.GetRunData().codePage);
    p.comments = ZozText(run.GetRunData().testInfo.comment, run.GetRunData().codePage);
    p.championship = ZozText(run.GetRunData().testInfoExt.championship, run.GetRunData().codePage);
    p.codePage = run.GetRunData().codePage;
    return p;
}

// The current info and extension are copied first, so every field other than the six texts keeps
// its value. Both are written back in one SetTestInfo call. p.codePage is not used: the texts are
// converted with the run's own code page.
void WriteTestProperties(CQirGestioneTestZOZ& run, const tagTEST_PROPERTIES& p) {
    tagZOZ_TESTINFO info = run.GetRunData().testInfo;
    tagZOZ_TESTINFO_EXT ext = run.GetRunData().testInfoExt;
    SetZozText(info.vehicle, p.vehicle, run.GetRunData().codePage);
    SetZozText(info.track, p.track, run.GetRunData().codePage);
    SetZozText(info.driver, p.driver, run.GetRunData().codePage);
    SetZozText(info.testName, p.testName, run.GetRunData().codePage);
    SetZozText(info.comment, p.comments, run.GetRunData().codePage);
    SetZozText(ext.championship, p.championship, run.GetRunData().codePage);
    run.SetTestInfo(info, ext);
}

} // namespace trelvo
