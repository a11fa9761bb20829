// The sky pictures the build draws into the program folder, as the weather
// dialog shows them in each language.
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "analysis/controls/SkyPictures.h"
#include "analysis/dialogs/Dlg_WeatherCondition.h"
#include "analysis/dialogs/tests/DialogTestSupport.h"

using namespace trelvo;
using namespace dialogtest;

namespace {

using W = CDlg_WeatherCondition;

TEST(ShippedSkyPictures, TheWeatherDialogShowsTheFourSkiesOfTheProgramFolder) {
    // Fails at once when FENNO_BUILD_PROGRAM_DIR is unset, because every picture path is built
    // from it.
    const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
    ASSERT_NE(built, nullptr);
    ProgramFolder folder;
    for (const char* file : kSkyPictureFiles) {
        SCOPED_TRACE(file);
        const std::string shipped = std::string(built) + "/" + file;
        QImage image(QString::fromStdString(shipped));
        ASSERT_FALSE(image.isNull()) << shipped;
        EXPECT_EQ(image.width(), kSkyPictureWidth);
        EXPECT_EQ(image.height(), kSkyPictureHeight);
        // Each built picture is checked for its size and copied into a fresh folder. Since the
        // folder is new, copy_file with default options finds no file in the way.
        std::filesystem::copy_file(shipped, folder.File(file));
    }
    // Where each sky is told apart, in picture pixels: a point and a test of its colour.
    const int places[4] = {W::IDC_PICTURE_SUNNY, W::IDC_PICTURE_PARTLY, W::IDC_PICTURE_CLOUDY, W::IDC_PICTURE_RAINY};
    // x and y are in the picture's own pixels, kSkyPictureWidth by kSkyPictureHeight, and are
    // scaled below to where the dialog draws that picture.
    const struct {
        int x, y;
        bool (*looks)(const QColor&);
        const char* what;
    } marks[4] = {
        {96, 54, [](const QColor& c) { return c.red() > 200 && c.green() > 170 && c.blue() < 110; }, "the sun"},
        {8, 6, [](const QColor& c) { return c.blue() > c.red() + 80; }, "a blue sky"},
        {120, 62, [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }, "a white cloud"},
        {126, 45,
         [](const QColor& c) {
             return c.red() > 140 && c.red() < 215 && std::abs(c.red() - c.blue()) < 30;
         },
         "a grey cloud"},
    };
    const tagZOZ_RUN run;
    // The same default run is shown in three languages, so only the dialog's texts and layout
    // change between screenshots.
    for (DWORD language : {DWORD{1}, kGerman, kJapanese}) {
        folder.languages.SetLanguage(language);
        W dlg(run, 0, nullptr, &folder.languages);
        RunScripted(dlg, [&](CDialog& d) {
            const std::string path =
                DialogScreenshot(d, "analysis-weather-skies-" + std::to_string(language));
            const QImage shot(QString::fromStdString(path));
            CRect dr;
            // The screenshot starts at the dialog window's top-left, so each control's screen
            // rectangle is shifted by dr to get screenshot pixels.
            d.GetWindowRect(&dr);
            for (int sky = 0; sky < 4; ++sky) {
                SCOPED_TRACE(kSkyPictureFiles[sky]);
                CRect r;
                d.GetDlgItem(places[sky])->GetWindowRect(&r);
                // The picture fills its place keeping its shape, centred.
                const double scale = std::min(static_cast<double>(r.Width()) / kSkyPictureWidth,
                                              static_cast<double>(r.Height()) / kSkyPictureHeight);
                const int left = r.left - dr.left + (r.Width() - static_cast<int>(kSkyPictureWidth * scale)) / 2;
                const int top = r.top - dr.top + (r.Height() - static_cast<int>(kSkyPictureHeight * scale)) / 2;
                const QColor c = shot.pixelColor(left + static_cast<int>(marks[sky].x * scale),
                                                 top + static_cast<int>(marks[sky].y * scale));
                EXPECT_TRUE(marks[sky].looks(c)) << marks[sky].what << ": " << c.name().toStdString();
            }
            // Closing the dialog ends RunScripted, so the next language starts with a new dialog.
            d.EndDialog(IDCANCEL);
        });
    }
}

} // namespace
