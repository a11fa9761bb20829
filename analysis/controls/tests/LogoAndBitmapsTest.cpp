/*
 * Checks the program's bitmap resources and the logo button. It verifies each toolbar strip's
 * image count and pixel size, and that the icons and the logo bitmap load. A press on the logo
 * must post one registered message to the application's main window and never a button click. The
 * logo paints a picture file fitted into its face, or nothing when the file cannot be read. Each
 * test calls RegisterProgramBitmaps before loading any resource, and strips and screenshots are
 * written to the UI output folder for viewing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/controls/BitmapButtonLogo.h"
#include "analysis/controls/ProgramBitmaps.h"
#include "analysis/controls/tests/ControlsTestSupport.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/Resources.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Picture.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"

using namespace trelvo;

namespace {

TEST(ProgramBitmaps, StripsHoldOneImageOfSixtyByNineteenPerButtonAndIconsAreDrawn) {
    RegisterProgramBitmaps();
    // Each pair is a toolbar resource id and its button count; a strip is 60 px wide per image and
    // 19 px high, so the nine-image run manager strip must be 540 x 19.
    const std::pair<UINT, int> strips[] = {{IDR_MAINFRAME_BAR, 4},
                                           {IDR_RUN_LOADED_BAR, 4},
                                           {IDR_RUN_MANAGER_BAR, 9},
                                           {IDR_LAP_TIMES_CHART_BAR, 5},
                                           {IDR_LAP_TIMES_ANALYSIS_BAR, 4}};
    for (const auto& [id, images] : strips) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ToolBarImageCount(id), images);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(platform::LoadBinaryResource("BITMAP", id, bytes));
        platform::ui::Picture picture;
        ASSERT_TRUE(picture.LoadFromMemory(bytes));
        EXPECT_EQ(picture.PixelSize(), CSize(60 * images, 19));
        // The raw resource bytes are written out unchanged as a .bmp named after the numeric id,
        // so the strips can be looked at.
        std::ofstream(testsupport::UiOutputFolder() + "/toolbar-strip-" + std::to_string(id) + ".bmp",
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // An id with no strip gives a count of 0 and an empty drawing rather than a failure.
    EXPECT_EQ(ToolBarImageCount(999), 0);
    EXPECT_TRUE(DrawToolBarStrip(999).empty());
    for (UINT id : {IDI_LAP_TIMES, IDI_RUN_LAPS, IDI_RUN_MANAGER, IDI_RUN_LOADED}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(platform::LoadBinaryResource("ICON", id, bytes));
        platform::ui::Picture picture;
        EXPECT_TRUE(picture.LoadFromMemory(bytes));
    }
    std::vector<std::uint8_t> logo;
    ASSERT_TRUE(platform::LoadBinaryResource("BITMAP", IDB_LOGO, logo));
    platform::ui::Picture picture;
    ASSERT_TRUE(picture.LoadFromMemory(logo));
    EXPECT_EQ(picture.PixelSize(), CSize(90, 39));
}

TEST(BitmapButtonLogo, APressSendsOneMessageToTheMainWindowAndNeverClicksTheButton) {
    RegisterProgramBitmaps();
    // The logo message is a registered window message, so its id is only known at run time.
    const UINT logoMsg = RegisterWindowMessageA(CTrelvoGlobals::kMsgOnLogoClick);
    controlstest::CRecordingParent main({logoMsg, WM_COMMAND}, CRect(0, 0, 300, 120));
    CWinApp app("LogoTest");
    // The logo's message goes to the application's main window, so the recording window is
    // installed as m_pMainWnd; it is set back to null at the end, before main goes out of scope.
    app.m_pMainWnd = &main;
    controlstest::CRecordingParent parent({WM_COMMAND}, CRect(0, 0, 200, 80));
    CBitmapButtonLogo logo;
    ASSERT_TRUE(logo.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(), &parent,
                            CBitmapButtonLogo::kButtonId));
    ASSERT_TRUE(logo.LoadBitmaps(CBitmapButtonLogo::kBitmapId, CBitmapButtonLogo::kBitmapId));
    // SizeToContent takes the button's size from the loaded bitmap, the 90 x 39 logo.
    logo.SizeToContent();
    CRect r;
    logo.GetClientRect(&r);
    EXPECT_EQ(r, CRect(0, 0, 90, 39));

    platform::ui::SimulateClick(&logo, CPoint(30, 20));
    platform::ui::ProcessPendingEvents();
    // One click gives exactly one logo message, with wParam and lParam both 0.
    EXPECT_EQ(main.Of(logoMsg), (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}}));
    EXPECT_TRUE(parent.Of(WM_COMMAND).empty()); // no BN_CLICKED
    // The second press of a double click is no new press.
    platform::ui::SimulateMouse(&logo, WM_LBUTTONDOWN, CPoint(30, 20), MK_LBUTTON);
    platform::ui::SimulateMouse(&logo, WM_LBUTTONUP, CPoint(30, 20));
    platform::ui::SimulateMouse(&logo, WM_LBUTTONDBLCLK, CPoint(30, 20), MK_LBUTTON);
    platform::ui::SimulateMouse(&logo, WM_LBUTTONUP, CPoint(30, 20));
    // Down, up, double-click, up adds only one message to the earlier one, for a total of 2.
    EXPECT_EQ(main.Of(logoMsg).size(), 2u);

    // Its parent is no dock bar: never moved, shown or hidden by PlaceInDockBar.
    EXPECT_EQ(logo.GetDockBar(), nullptr);
    // The logo is first moved to 7, 5 and hidden by hand, so any move or show by PlaceInDockBar
    // would show up in the checks below.
    logo.MoveWindow(7, 5, 90, 39);
    logo.ShowWindow(SW_HIDE);
    logo.PlaceInDockBar();
    CRect w;
    logo.GetWindowRect(&w);
    // GetWindowRect gives screen coordinates; converting to the parent's client coordinates makes
    // them comparable with the 7, 5 passed to MoveWindow.
    parent.ScreenToClient(&w);
    EXPECT_EQ(w.TopLeft(), CPoint(7, 5));
    EXPECT_FALSE(logo.IsWindowVisible());
    app.m_pMainWnd = nullptr;
}

TEST(BitmapButtonLogo, PaintsThePictureFittedOrNothingWhenItCannotBeRead) {
    RegisterProgramBitmaps();
    testsupport::TempDir dir;
    const std::string path = dir.File("logo.png");
    {
        // A 200 x 50 solid red PNG is written as the picture file; the block ends the DC's life
        // before the file is used.
        CImageDC dc(200, 50);
        dc.FillSolidRect(CRect(0, 0, 200, 50), RGB(200, 30, 30));
        ASSERT_TRUE(dc.SavePng(path));
    }
    controlstest::CRecordingParent parent({}, CRect(0, 0, 120, 60));
    CBitmapButtonLogo logo;
    ASSERT_TRUE(logo.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(), &parent,
                            CBitmapButtonLogo::kButtonId));
    ASSERT_TRUE(logo.LoadBitmaps(CBitmapButtonLogo::kBitmapId));
    logo.SizeToContent();
    struct Case {
        std::string picture;
        bool red;
    } cases[] = {{path, true}, {dir.File("missing.bmp"), false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        logo.SetPicturePath(c.picture);
        const std::string shot = dir.File("shot.png");
        // Each case saves what the button paints, loads it back and redraws it into a 90 x 39
        // probe to read pixels.
        ASSERT_TRUE(logo.SavePicture(shot));
        platform::ui::Picture picture;
        ASSERT_TRUE(picture.LoadFromFile(shot));
        // Drawn fitted: 200 x 50 into 90 x 39 is 90 x 22.5, centred; the middle row is red.
        CImageDC probe(90, 39);
        probe.DrawPicture(picture, CRect(0, 0, 90, 39));
        // The fitted picture is 22.5 px high, centred in 39, so it covers rows 8.25 to 30.75: row
        // 19 falls inside it and row 2 above it.
        EXPECT_EQ(probe.GetPixel(45, 19) == RGB(200, 30, 30), c.red);
        EXPECT_NE(probe.GetPixel(45, 2), RGB(200, 30, 30)); // above the fitted picture
    }
    // The empty path from the last case is still set, so this is the blank button; the red picture
    // is then set for the second screenshot.
    ASSERT_TRUE(logo.SavePicture(testsupport::UiOutputFolder() + "/BitmapButtonLogo-blank.png"));
    logo.SetPicturePath(path);
    ASSERT_TRUE(logo.SavePicture(testsupport::UiOutputFolder() + "/BitmapButtonLogo.png"));
}

} // namespace
