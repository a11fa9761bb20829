/*
 * Checks two download-window helpers: the Japanese UI font (height 14, Shift-JIS, Arial face, made
 * anew on each call) and the folder browser, which is driven by scripted common dialogs that
 * answer one folder and then a cancel.
 */
#include <gtest/gtest.h>

#include "download/logger/QirGestioneUtility.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Seams.h"

namespace {

TEST(DownloadWindowHelpers, JapaneseFontAndFolderBrowser) {
    scarvon::CQirGestioneUtility utility;
    CFont font;
    utility.CreateJapaneseUiFont(font);
    LOGFONT lf;
    ASSERT_EQ(font.GetLogFont(&lf), 1);
    EXPECT_EQ(lf.lfHeight, 14);
    EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(lf.lfFaceName, "Arial");
    utility.CreateJapaneseUiFont(font); // anew on every call
    EXPECT_TRUE(font.IsCreated());

    platform::ui::ScriptedCommonDialogs dialogs;
    platform::ui::SetCommonDialogs(&dialogs);
    dialogs.AddFolder("/home/team/runs");
    EXPECT_EQ(utility.BrowseForFolder(nullptr, "Choose ZOZ folder"), "/home/team/runs");
    EXPECT_EQ(utility.BrowseForFolder(nullptr, "Choose ZOZ folder"), ""); // cancelled
    EXPECT_EQ(dialogs.Titles().size(), 2u);
    // The hook is reset so later tests never reach this local dialogs object after it is
    // destroyed.
    platform::ui::SetCommonDialogs(nullptr);
}

} // namespace
