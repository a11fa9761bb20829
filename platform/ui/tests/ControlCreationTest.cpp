#include "platform/ui/ControlCreation.h"

#include <gtest/gtest.h>

namespace {

// A parent that counts its child's clicks.
class CParent : public CWnd {
public:
    CParent() {
        CreateChild(nullptr, CRect(0, 0, 100, 40), 0, FALSE);
        OnNotification(BN_CLICKED, 1500, [this] { ++clicks; });
    }
    int clicks = 0;
};

TEST(ControlCreation, PushButtonIsAChildWithItsIdAndNotifiesItsParent) {
    CParent parent;
    CButton button;
    ASSERT_TRUE(CreatePushButton(button, "...", &parent, CRect(50, 0, 100, 40), 1500));
    EXPECT_EQ(button.GetDlgCtrlID(), 1500);
    EXPECT_EQ(button.GetWindowText(), "...");
    EXPECT_EQ(button.GetParent(), &parent);
    EXPECT_EQ(parent.GetDlgItem(1500), &button);
    button.Click();
    EXPECT_EQ(parent.clicks, 1);

    EXPECT_FALSE(CreatePushButton(button, "again", &parent, CRect(0, 0, 1, 1), 1501)); // has a window
    CButton orphan;
    EXPECT_FALSE(CreatePushButton(orphan, "x", nullptr, CRect(0, 0, 1, 1), 1));
}

} // namespace
