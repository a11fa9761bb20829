// The colour swatch: its colour, its "..." button, the colour dialog through
// the common-dialog seam and the message to its parent.
#include "analysis/controls/WndChooseColor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <vector>

#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/windows/MouseMessages.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/UiOutput.h"

namespace {

using trelvo::CWndChooseColor;

// A dialog-like parent with one static (id 1703) that notes the colour messages.
class CParent : public CWnd {
public:
    // The parent owns a 120 x 40 widget with one label whose controlId property is 1703, the id
    // the swatch attaches to; each colour-changed message is stored as its (wParam, lParam).
    CParent() {
        auto* w = new QWidget;
        w->resize(120, 40);
        auto* label = new QLabel("Static", w);
        label->setProperty("controlId", 1703);
        label->setGeometry(10, 10, 100, 20);
        AttachOwned(w);
        OnMessageId(RegisterWindowMessageA(trelvo::CTrelvoGlobals::kMsgWndChooseColorColorChanged),
                    [this](WPARAM w, LPARAM l) {
                        got.push_back({w, l});
                        return LRESULT(0);
                    });
    }
    std::vector<std::pair<WPARAM, LPARAM>> got;
};

class Swatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Scripted dialogs are installed before attaching, so the colour dialog takes its answers
        // from AddColor; TearDown removes them again.
        platform::ui::SetCommonDialogs(&dialogs);
        // Attaches to the static 1703 with the start colour RGB(0, 128, 255).
        ASSERT_TRUE(swatch.SubclassDlgItem(1703, RGB(0, 128, 255), &parent));
    }
    void TearDown() override { platform::ui::SetCommonDialogs(nullptr); }

    platform::ui::ScriptedCommonDialogs dialogs;
    CParent parent;
    CWndChooseColor swatch;
};

TEST(SwatchAlone, StartsRedAndAttachesOnlyToAnExistingControl) {
    CWndChooseColor swatch;
    // 255 is RGB(255, 0, 0): the RGB macro puts red in the lowest byte.
    EXPECT_EQ(swatch.GetColor(), 255u);
    EXPECT_EQ(swatch.SetColor(RGB(1, 2, 3)), 1); // no window yet: stored only
    EXPECT_EQ(swatch.GetColor(), RGB(1, 2, 3));
    CParent parent;
    // Attaching fails for an id the parent does not have, and for a null parent.
    EXPECT_FALSE(swatch.SubclassDlgItem(9999, 0, &parent));
    EXPECT_FALSE(swatch.SubclassDlgItem(1703, 0, nullptr));
}

TEST_F(Swatch, PaintsItsColourWithTheButtonOverItsRightHalf) {
    EXPECT_EQ(swatch.GetDlgCtrlID(), 1703);
    CWnd* button = swatch.GetDlgItem(CWndChooseColor::kButtonId);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetWindowText(), "...");
    CRect client, rect;
    swatch.GetClientRect(&client);
    button->GetWindowRect(&rect);
    // The button covers the right half; for an odd width it gets the extra pixel, since width / 2
    // rounds down for the left part.
    EXPECT_EQ(rect.Width(), client.Width() - client.Width() / 2);
    EXPECT_EQ(rect.Height(), client.Height());

    swatch.SetColor(RGB(10, 200, 30));
    const QImage picture = swatch.GetSafeHwnd()->grab().toImage();
    // A pixel near the left edge at mid height lies outside the button and shows the swatch
    // colour.
    const QColor left = picture.pixelColor(2, picture.height() / 2);
    EXPECT_EQ(left, QColor(10, 200, 30));
    std::filesystem::create_directories("ui-output");
    EXPECT_TRUE(swatch.SavePicture(testsupport::UiOutputFolder() + "/WndChooseColor.png"));
}

TEST_F(Swatch, ButtonAndDoubleClickChooseAColourAndTellTheParent) {
    dialogs.AddColor(TRUE, RGB(9, 8, 7));
    swatch.Button().Click();
    EXPECT_EQ(swatch.GetColor(), RGB(9, 8, 7));
    ASSERT_EQ(parent.got.size(), 1u);
    // The parent gets the new colour in wParam and the swatch's control id 1703 in lParam.
    EXPECT_EQ(parent.got[0].first, static_cast<WPARAM>(RGB(9, 8, 7)));
    EXPECT_EQ(parent.got[0].second, 1703);

    dialogs.AddColor(TRUE, RGB(1, 1, 1));
    // A double click on the swatch opens the dialog too, taking the next scripted answer.
    platform::ui::SimulateDoubleClick(swatch, CPoint(2, 2));
    EXPECT_EQ(swatch.GetColor(), RGB(1, 1, 1));
    EXPECT_EQ(parent.got.size(), 2u);
}

TEST_F(Swatch, CancelChangesNothingAndSendsNothing) {
    dialogs.AddColor(FALSE, RGB(9, 9, 9));
    // A cancelled dialog makes ChooseColor return false.
    EXPECT_FALSE(swatch.ChooseColor());
    swatch.Button().Click(); // no answer left: cancelled too
    EXPECT_EQ(swatch.GetColor(), RGB(0, 128, 255));
    EXPECT_TRUE(parent.got.empty());
}

} // namespace
