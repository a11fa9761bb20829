// Controls laid out inside a group box belong to the dialog, as when the
// group box is only a frame drawn around them.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/ui/windows/Controls.h"

namespace {

class CDialogLike : public CWnd {
public:
    CDialogLike() {
        auto* w = new QWidget;
        auto* group = new QGroupBox("Team", w);
        group->setProperty("controlId", 1612);
        auto* layout = new QVBoxLayout(group);
        auto* button = new QPushButton("Choose", group);
        button->setProperty("controlId", 1613);
        layout->addWidget(button);
        AttachOwned(w);
        OnNotification(BN_CLICKED, 1613, [this] { ++clicks; });
    }
    int clicks = 0;
};

TEST(GroupBoxParent, ControlsInAGroupBoxNotifyTheDialog) {
    CDialogLike dlg;
    CWnd* group = dlg.GetDlgItem(1612);
    auto* button = dlg.GetDlgItemAs<CButton>(1613);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetParent(), &dlg);
    EXPECT_EQ(group->GetParent(), &dlg);
    button->Click();
    EXPECT_EQ(dlg.clicks, 1);
}

} // namespace
