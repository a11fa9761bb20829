// The test support's user played while a modal dialog runs (tests/support/
// toolkit/ModalUser.h), where it cannot be seen in the window tests that use
// it: a wait in vain fails once, naming what it waited for, and the user then
// gives up and rejects the dialog, so that its loop ends and the test goes on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>

#include "tests/support/toolkit/ModalUser.h"
#include "tests/support/toolkit/ToolkitWidgets.h"

namespace {

using namespace std::chrono_literals;

TEST(ModalUser, AWaitInVainFailsOnceAndEndsTheModalLoop) {
    QDialog dialog;
    int result = -1, stepsAfterGivingUp = 0;
    bool gaveUp = false;
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::ModalUser user(
                [&](testsupport::ModalUser& u) {
                    if (u.GaveUp()) ++stepsAfterGivingUp;
                    u.Await<QMessageBox>("a box that never comes");
                },
                5ms, 1s);
            result = dialog.exec();
            gaveUp = user.GaveUp();
        },
        "waited 1 s for a box that never comes, in vain");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(gaveUp);
    EXPECT_EQ(stepsAfterGivingUp, 0) << "the step runs no more once the user has given up";
}

// A box awaited and painted is answered; a wait met ends without a failure.
TEST(ModalUser, AnAwaitedBoxIsAnsweredOnceItHasPainted) {
    bool painted = false;
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        QMessageBox* box = u.Await<QMessageBox>("the question");
        if (!box || !u.Until("the question to paint", u.Painted(box))) return;
        painted = true;
        u.Stop();
        testsupport::ClickLater(box->button(QMessageBox::Yes));
    });
    QMessageBox question(QMessageBox::Question, "Question", "Go on?", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.exec(), QMessageBox::Yes);
    EXPECT_TRUE(painted);
    EXPECT_FALSE(user.GaveUp());
}

} // namespace
